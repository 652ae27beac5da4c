#pragma once
// LockstepAudioWorld: a running audio manager in the table's audio slot for a test, paced in
// lockstep by a clock the test advances frame by frame; with a path the mix goes to that float WAV
// file (complete once the world is closed), else to the no-sound output.
//
//     LockstepAudioWorld world(testing::TempDir() + "mix.wav");
//     world.Run(1.0);                 // 60 frames: the manager's and the sound manager's updates
//     world.Close();                  // the WAV file is complete
//
// Header only: the audio tests and the toolkit's script-filter test share it.

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Kits/AudioKit/Output.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Tests/Support/StoredRecords.h"
#include "Tools/WavCheck/WavCheck.h"

// A scratch file of this test process (two runs of a program at once do not share one); every
// name given out is removed when the process exits, so that runs leave no mixes behind.
inline std::string AudioTestPath(const std::string& name)
{
    static std::mutex lock;
    static std::set<std::string>* const given = [] {
        std::atexit([] {
            for (const std::string& path : *given)
                std::remove(path.c_str());
        });
        return new std::set<std::string>();
    }();
    const std::string path = testing::TempDir() + std::to_string(getpid()) + "_" + name;
    std::lock_guard<std::mutex> guard(lock);
    given->insert(path);
    return path;
}

// A mono 16-bit tone (amplitude 8000) as the bytes of a WAV file.
inline std::string ToneWavBytes(double seconds, double hz, int rate = 22050)
{
    const uint32_t frames = static_cast<uint32_t>(seconds * rate);
    std::string bytes;
    auto u32 = [&](uint32_t v) { bytes.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { bytes.append(reinterpret_cast<const char*>(&v), 2); };
    bytes += "RIFF";
    u32(36 + frames * 2);
    bytes += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(static_cast<uint32_t>(rate));
    u32(static_cast<uint32_t>(rate) * 2);
    u16(2);
    u16(16);
    bytes += "data";
    u32(frames * 2);
    for (uint32_t i = 0; i < frames; ++i)
        u16(static_cast<uint16_t>(static_cast<int16_t>(std::lrint(8000 * std::sin(2 * M_PI * hz * i / rate)))));
    return bytes;
}

// A mix the world wrote, read back (a failed read fails the test and answers no samples).
inline wavcheck::Audio ReadMix(const std::string& path)
{
    wavcheck::Audio audio;
    std::string why;
    EXPECT_EQ(wavcheck::ReadWav(path, audio, why), wavcheck::ReadStatus::Ok) << why;
    return audio;
}

class LockstepAudioWorld
{
public:
    static constexpr int64_t kTicksPerSecond = 705600000;

    explicit LockstepAudioWorld(const std::string& wav = std::string(), int32_t dspBufferSize = 0,
                                int32_t sampleRate = 22050)
    {
        audiokit::OutputConfig config;
        if (!wav.empty())
        {
            config.kind = audiokit::OutputKind::Wav;
            config.wavPath = wav;
            config.wavFloat = true;
        }
        config.pacing = audiokit::Pacing::Lockstep;
        config.clockTicks = [this] { return m_Ticks.load(); };
        config.ticksPerSecond = kTicksPerSecond;
        audiokit::SetOutputConfig(config);
        manager = NewObject<AudioManager>();
        manager->ResetToDefaults();
        settings.sampleRate = sampleRate;
        settings.dspBufferSize = dspBufferSize;
        manager->SetSettings(settings);
        SetManagerPtrInContext(ManagerContext::kAudioManager, manager);
        manager->AwakeAfterLoad(kAwakeFromLoadDefault);
    }
    ~LockstepAudioWorld() { Close(); }
    LockstepAudioWorld(const LockstepAudioWorld&) = delete;
    LockstepAudioWorld& operator=(const LockstepAudioWorld&) = delete;

    // Shuts the audio manager down (the WAV file is complete afterwards).
    void Close()
    {
        if (manager == nullptr)
            return;
        SetManagerPtrInContext(ManagerContext::kAudioManager, nullptr);
        DestroyObjectChecked(manager, true);
        manager = nullptr;
        audiokit::SetOutputConfig(audiokit::OutputConfig());
    }
    SoundManager& sounds() { return *manager->GetSoundManager(); }
    // One frame: the clock, the manager, the sound manager (as the module's update runs them;
    // the sound manager checks for the main thread, so a frame from another thread leaves it out).
    void Frame(double seconds = 1.0 / 60, bool withSoundManager = true)
    {
        BeginFrame(seconds);
        EndFrame(withSoundManager);
    }
    // A frame in two halves, as the player loop runs one: the clock moves on at its start, the
    // scripts run (what the test does in between), the audio updates come at its end.
    void BeginFrame(double seconds = 1.0 / 60) { m_Ticks += static_cast<int64_t>(seconds * kTicksPerSecond); }
    void EndFrame(bool withSoundManager = true)
    {
        manager->Update();
        if (SoundManager* sounds = manager->GetSoundManager(); sounds != nullptr && withSoundManager)
            sounds->Update();
    }
    // The clock's frame (samples at `rate`) now: what a sound played now starts at.
    int64_t ClockSample(int rate) const
    {
        return static_cast<int64_t>(static_cast<__int128>(m_Ticks.load()) * rate / kTicksPerSecond);
    }
    void Run(double seconds)
    {
        for (int i = 0, n = static_cast<int>(std::lround(seconds * 60)); i < n; ++i)
            Frame();
    }

    AudioManager* manager = nullptr;
    AudioManager::Settings settings;

private:
    std::atomic<int64_t> m_Ticks{0};
};
