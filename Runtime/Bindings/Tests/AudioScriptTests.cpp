// QuellinEngine.AudioSettings over the audio manager: the DSP clock scripts read, and the
// configuration event the manager raises through the script side after a reset. QuellinEngine.
// AudioSource over a native source: the starts scripts ask for, and values scripts cannot set.
// QuellinEngine.Audio.AudioMixer and AudioMixerSnapshot: transitions and their refusals.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <vector>

#include "Kits/AudioKit/Output.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioMixer.h"
#include "Runtime/Audio/mixer/AudioMixerRuntime.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Tests/Support/LogRecorder.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Bindings/Tests/BindingsTestEnvironment.h"
#include "ScriptAPI/AudioClip.h"
#include "ScriptAPI/AudioMixer.h"
#include "ScriptAPI/AudioSettings.h"
#include "ScriptAPI/AudioSource.h"
#include "Runtime/Core/Utilities/CRC32.h"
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

TEST(AudioSourceScript, DelayWarningAndRefusedValues)
{
    AudioScope audio;
    ASSERT_NE(audio.manager->GetFMODSystem(), nullptr);
    GameObject* go = CreateGameObjectWithTransform("Speaker");
    ::AudioSource* native = NewObject<::AudioSource>();
    go->AddComponentInternal(native);
    auto* source = static_cast<QuellinEngine::AudioSource*>(WrapperOf(native));
    ASSERT_NE(source, nullptr);
    LogRecorder log;

    // A delay given to Play is deprecated and says so; Play() and PlayScheduled do not.
    struct Case
    {
        const char* what;
        std::function<void()> play;
        size_t warnings;
    };
    const Case cases[] = {
        {"Play()", [&] { source->Play(); }, 0},
        {"Play(44100)", [&] { source->Play(uint64_t(44100)); }, 1},
        {"Play(22050)", [&] { source->Play(uint64_t(22050)); }, 1},
        {"PlayScheduled(-5)", [&] { source->PlayScheduled(-5); }, 0},
        {"PlayScheduled(3.25)", [&] { source->PlayScheduled(3.25); }, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        log.Clear();
        c.play();
        EXPECT_EQ(
            log.Count(kLogTypeWarning,
                      "Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!"),
            c.warnings);
    }

    // A scheduled time that is no number schedules nothing.
    source->Stop();
    source->PlayScheduled(std::numeric_limits<double>::quiet_NaN());
    source->PlayScheduled(std::numeric_limits<double>::infinity());
    EXPECT_FALSE(native->IsScheduled());

    // NaN and infinity from a script change nothing and say so.
    source->set_pitch(0.5f);
    log.Clear();
    source->set_pitch(std::numeric_limits<float>::infinity());
    source->set_pitch(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(source->get_pitch(), 0.5f);
    EXPECT_EQ(log.Count(kLogTypeWarning, "Attempt to set pitch to infinite value from script ignored!"), 1u);
    EXPECT_EQ(log.Count(kLogTypeWarning, "Attempt to set pitch to NaN value from script ignored!"), 1u);
    source->set_volume(1.5f);
    EXPECT_EQ(source->get_volume(), 1.0f);
    source->set_volume(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(source->get_volume(), 1.0f);
    source->set_spatialBlend(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(source->get_spatialBlend(), 1.0f);
    source->set_priority(300);
    EXPECT_EQ(native->GetPriority(), 256);
    EXPECT_EQ(source->get_clip().get(), nullptr);
    source->Stop();
    EXPECT_FALSE(source->get_isPlaying());
    DestroyGameObjectHierarchy(*go);
    EXPECT_NE(RaisedBy([&] { source->get_volume(); }), "");
}

namespace
{
// One group whose volume is the only parameter; snapshots "Loud" (0 dB) and "Soft" (-20 dB).
AudioMixer* NewScriptMixer(const char* name)
{
    AudioMixerConstantData data;
    AudioMixerGroupConstantData master;
    master.volumeIndex = 0;
    master.pitchIndex = 1;
    data.groups = {master};
    data.groupGUIDs = {MixerGUIDFromName(std::string(name) + "#Master")};
    data.groupNameBuffer = {'M', 0};
    for (const char* snapshotName : {"Loud", "Soft"})
    {
        AudioMixerSnapshotConstantData snapshot;
        snapshot.nameHash = CRC32End(CRC32Update(CRC32Begin(), snapshotName, std::strlen(snapshotName)));
        snapshot.values = {snapshotName[0] == 'L' ? 0.0f : -20.0f, 1.0f};
        data.snapshots.push_back(snapshot);
        data.snapshotGUIDs.push_back(MixerGUIDFromName(std::string(name) + "@" + snapshotName));
        data.snapshotNameBuffer.insert(data.snapshotNameBuffer.end(), snapshotName,
                                       snapshotName + std::strlen(snapshotName) + 1);
    }
    AudioMixer* mixer = NewObject<AudioMixer>();
    mixer->SetName(name);
    mixer->SetConstant(data);
    return mixer;
}

::AudioMixerSnapshot* NewScriptSnapshot(AudioMixer& mixer, const char* name)
{
    ::AudioMixerSnapshot* snapshot = NewObject<::AudioMixerSnapshot>();
    snapshot->SetName(name);
    snapshot->m_AudioMixer.SetInstanceID(mixer.GetInstanceID());
    return snapshot;
}
} // namespace

TEST(AudioMixerScript, TransitionsMoveTheMixerAndBadListsRaiseInOrder)
{
    using QuellinEngine::Audio::AudioMixerSnapshot;
    AudioScope audio;
    ASSERT_NE(audio.manager->GetFMODSystem(), nullptr);
    ::AudioMixer* native = NewScriptMixer("Music");
    ::AudioMixer* other = NewScriptMixer("Other");
    ::AudioMixerSnapshot* loud = NewScriptSnapshot(*native, "Loud");
    ::AudioMixerSnapshot* soft = NewScriptSnapshot(*native, "Soft");
    ::AudioMixerSnapshot* foreign = NewScriptSnapshot(*other, "Soft");
    auto* mixer = static_cast<QuellinEngine::Audio::AudioMixer*>(WrapperOf(native));
    auto* softScript = static_cast<AudioMixerSnapshot*>(WrapperOf(soft));
    ASSERT_NE(mixer, nullptr);
    EXPECT_EQ(softScript->get_audioMixer().get(), mixer);

    auto snapshots = [](std::initializer_list<Object*> natives) {
        auto array = scriptrt::Array<scriptrt::Ref<AudioMixerSnapshot>>::New(static_cast<int64_t>(natives.size()));
        int64_t i = 0;
        for (Object* n : natives)
            (*array)[i++] = scriptrt::Ref<AudioMixerSnapshot>(
                n != nullptr ? static_cast<AudioMixerSnapshot*>(WrapperOf(n)) : nullptr);
        return array;
    };
    auto weights = [](std::initializer_list<float> values) {
        auto array = scriptrt::Array<float>::New(static_cast<int64_t>(values.size()));
        int64_t i = 0;
        for (float v : values)
            (*array)[i++] = v;
        return array;
    };
    struct Case
    {
        const char* what;
        std::function<void()> call;
        const char* raised;
    };
    const Case cases[] = {
        {"a null snapshot",
         [&] {
             mixer->TransitionToSnapshots(snapshots({loud, nullptr}), weights({1}), 0);
         },
         "null Snapshot passed to AudioMixer.TransitionToSnapshots of AudioMixer 'Music'"},
        {"another mixer's snapshot before the count",
         [&] {
             mixer->TransitionToSnapshots(snapshots({foreign, loud}), weights({1}), 0);
         },
         "Snapshot 'Soft' passed to AudioMixer.TransitionToSnapshots is not a snapshot from AudioMixer 'Music'"},
        {"two snapshots and one weight",
         [&] {
             mixer->TransitionToSnapshots(snapshots({loud, soft}), weights({1}), 0);
         },
         "Number of items in name and weight lists don't match!"},
    };
    for (const Case& c : cases)
    {
        const std::string raised = RaisedBy(c.call);
        EXPECT_NE(raised.find(c.raised), std::string::npos) << c.what << ": " << raised;
    }
    ASSERT_TRUE(native->EnsureRuntime());
    EXPECT_EQ(native->GetRuntime()->currentValues[0], 0.0f);

    // A blend of both, then the one snapshot through its own call.
    mixer->TransitionToSnapshots(snapshots({loud, soft}), weights({1, 1}), 0);
    native->Update(0);
    EXPECT_NEAR(native->GetRuntime()->currentValues[0], -10.0f, 1e-4f);
    softScript->TransitionTo(1.0f);
    native->Update(0.5f);
    EXPECT_NEAR(native->GetRuntime()->currentValues[0], -15.0f, 1e-4f);

    for (Object* object : std::initializer_list<Object*>{foreign, soft, loud, other, native})
        DestroyObjectChecked(object, true);
}
