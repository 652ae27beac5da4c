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
#include <string>

#include "Kits/AudioKit/Output.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Tests/Support/StoredRecords.h"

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
        m_Ticks += static_cast<int64_t>(seconds * kTicksPerSecond);
        manager->Update();
        if (SoundManager* sounds = manager->GetSoundManager(); sounds != nullptr && withSoundManager)
            sounds->Update();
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
