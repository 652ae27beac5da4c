// QuellinEngine.AudioSettings over the audio manager: the DSP clock scripts read, and the
// configuration event the manager raises through the script side after a reset.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "Kits/AudioKit/Output.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Bindings/Tests/BindingsTestEnvironment.h"
#include "ScriptAPI/AudioClip.h"
#include "ScriptAPI/AudioSettings.h"
#include "Tests/Support/StoredRecords.h"
#include "scriptrt/Delegate.h"

using QuellinEngine::AudioSettings;

namespace
{
constexpr int64_t kTicksPerSecond = 705600000;

// An audio manager in its slot, mixing into a WAV file in lockstep on a clock the test advances.
class AudioScope
{
public:
    AudioScope()
    {
        // The WAV output is one driver, so device-list changes are followed.
        audiokit::OutputConfig config;
        config.kind = audiokit::OutputKind::Wav;
        config.wavPath = testing::TempDir() + "audiosettings_script.wav";
        config.pacing = audiokit::Pacing::Lockstep;
        config.clockTicks = [this] { return m_Ticks.load(); };
        config.ticksPerSecond = kTicksPerSecond;
        audiokit::SetOutputConfig(config);
        manager = NewObject<AudioManager>();
        manager->ResetToDefaults();
        AudioManager::Settings settings;
        settings.sampleRate = 22050;
        manager->SetSettings(settings);
        SetManagerPtrInContext(ManagerContext::kAudioManager, manager);
        manager->AwakeAfterLoad(kAwakeFromLoadDefault);
    }
    ~AudioScope()
    {
        SetManagerPtrInContext(ManagerContext::kAudioManager, nullptr);
        DestroyObjectChecked(manager, true);
        audiokit::SetOutputConfig(audiokit::OutputConfig());
    }
    void Play(double seconds)
    {
        m_Ticks += static_cast<int64_t>(seconds * kTicksPerSecond);
        manager->Update();
    }
    AudioManager* manager;

private:
    std::atomic<int64_t> m_Ticks{0};
};

std::vector<bool> s_Changes;
} // namespace

TEST(AudioSettingsScript, DspTimeReadsTheManagersClock)
{
    EXPECT_EQ(AudioSettings::get_dspTime(), 0.0);
    AudioScope audio;
    ASSERT_NE(audio.manager->GetFMODSystem(), nullptr);
    audio.Play(1.5);
    EXPECT_NEAR(AudioSettings::get_dspTime(), 1.5, 0.05);
    EXPECT_EQ(AudioSettings::get_dspTime(), audio.manager->GetDSPTime());
}

TEST(AudioSettingsScript, ResetRaisesTheConfigurationEventOnce)
{
    AudioScope audio;
    ASSERT_NE(audio.manager->GetFMODSystem(), nullptr);
    s_Changes.clear();
    // Nobody listening: the reset raises nothing and logs nothing.
    LogRecorder log;
    audio.manager->ResetAudioSystem();
    EXPECT_EQ(log.lines.size(), 0u);

    AudioSettings::S().OnAudioConfigurationChanged =
        scriptrt::Lambda([](bool deviceWasChanged) { s_Changes.push_back(deviceWasChanged); });
    audio.manager->ResetAudioSystem();
    EXPECT_EQ(s_Changes, std::vector<bool>{false});
    // A device-list change is told at the next update, with the device flag.
    AudioManager::DeviceCallback(audio.manager->GetFMODSystem(), 0, nullptr, nullptr);
    audio.Play(0.1);
    AudioSettings::S().OnAudioConfigurationChanged = nullptr;
    EXPECT_EQ(s_Changes, (std::vector<bool>{false, true}));
}

TEST(AudioClipScript, FactsComeFromTheNativeClip)
{
    ::AudioClip* native = NewObject<::AudioClip>();
    native->m_Frequency = 22050;
    native->m_Channels = 1;
    native->m_Length = 3.0f;
    native->m_LoadType = SampleClip::kClipLoadStreamed;
    native->m_PreloadAudioData = false;
    auto* clip = static_cast<QuellinEngine::AudioClip*>(WrapperOf(native));
    ASSERT_NE(clip, nullptr);
    EXPECT_FLOAT_EQ(clip->get_length(), 3.0f);
    EXPECT_EQ(clip->get_samples(), 66150);
    EXPECT_EQ(clip->get_frequency(), 22050);
    EXPECT_EQ(clip->get_loadType(), 2);
    EXPECT_FALSE(clip->get_preloadAudioData());
    // Without an audio manager there is nothing to unload, and that is success.
    EXPECT_TRUE(clip->UnloadAudioData());

    // The callbacks the native side calls by name: nothing without a listener.
    clip->InvokePCMSetPositionCallback_Internal(5);
    std::vector<int32_t> positions;
    static std::vector<int32_t>* s_Positions = nullptr;
    s_Positions = &positions;
    clip->m_PCMSetPositionCallback = scriptrt::Lambda([](int32_t position) { s_Positions->push_back(position); });
    clip->InvokePCMSetPositionCallback_Internal(7);
    EXPECT_EQ(positions, std::vector<int32_t>{7});
    clip->m_PCMSetPositionCallback = nullptr;
    DestroyObjectChecked(native, true);
    // A destroyed clip raises instead of answering.
    EXPECT_NE(RaisedBy([&] { clip->get_length(); }), "");
}
