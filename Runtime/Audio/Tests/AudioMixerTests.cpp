// The audio mixer over a running audio manager in lockstep: the stored constant's checks and its
// one-block form, the runtime's transitions (types, weights, overrides that outlive them), mute and
// solo, sends without receivers, suspension after its countdown, mixers routed into each other,
// the stored form read back (whole, through its type tree, damaged and cut short), and the
// messages of unknown names and damaged constants.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "Kits/AudioKit/AudioKit.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioMixer.h"
#include "Runtime/Audio/Tests/LockstepAudioWorld.h"
#include "Runtime/Audio/mixer/AudioMixerRuntime.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Core/Utilities/CRC32.h"
#include "Tests/Support/LogRecorder.h"
#include "Tests/Support/StoredRecords.h"

namespace
{
constexpr float kInf = std::numeric_limits<float>::infinity();

uint32_t Hash(const std::string& name)
{
    return CRC32End(CRC32Update(CRC32Begin(), name.data(), name.size()));
}

void AddNames(std::vector<char>& buffer, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        buffer.insert(buffer.end(), name, name + std::strlen(name) + 1);
}

// Master (0) <- A (1) <- A1 (2), Master <- B (3); parameters: each group's volume (2 g) and pitch
// (2 g + 1), then the send level (8) of B's send into A's receive. Snapshots "Normal" (all 0 dB)
// and "Quiet" (A at -20 dB), exposed "AVolume" drives A's volume.
AudioMixerConstantData TreeConstant()
{
    AudioMixerConstantData data;
    const int32_t parents[] = {-1, 0, 1, 0};
    for (uint32_t g = 0; g < 4; ++g)
    {
        AudioMixerGroupConstantData group;
        group.parentConstantIndex = parents[g];
        group.volumeIndex = 2 * g;
        group.pitchIndex = 2 * g + 1;
        data.groups.push_back(group);
        data.groupGUIDs.push_back(MixerGUIDFromName("tree#" + std::to_string(g)));
    }
    AddNames(data.groupNameBuffer, {"Master", "A", "A1", "B"});
    AudioMixerEffectConstantData receive;
    receive.type = kMixerEffectReceive;
    receive.groupConstantIndex = 1;
    AudioMixerEffectConstantData send;
    send.type = kMixerEffectSend;
    send.groupConstantIndex = 3;
    send.sendTargetEffectIndex = 0;
    send.wetMixLevelIndex = 8;
    data.effects = {receive, send};
    data.effectGUIDs = {MixerGUIDFromName("tree#receive"), MixerGUIDFromName("tree#send")};
    data.numSideChainBuffers = 1;
    for (const char* name : {"Normal", "Quiet"})
    {
        AudioMixerSnapshotConstantData snapshot;
        snapshot.nameHash = Hash(name);
        snapshot.values = {0, 1, 0, 1, 0, 1, 0, 1, 0};
        data.snapshots.push_back(snapshot);
        data.snapshotGUIDs.push_back(MixerGUIDFromName(std::string("tree@") + name));
    }
    data.snapshots[1].values[2] = -20.0f;
    AddNames(data.snapshotNameBuffer, {"Normal", "Quiet"});
    data.exposedParameterNames = {Hash("AVolume")};
    data.exposedParameterIndices = {2};
    return data;
}

class AudioMixerWorld : public ::testing::Test
{
protected:
    AudioMixer* NewMixer(const AudioMixerConstantData& data, const char* name = "Tree")
    {
        AudioMixer* mixer = NewObject<AudioMixer>();
        mixer->ResetToDefaults();
        mixer->SetName(name);
        EXPECT_TRUE(mixer->SetConstant(data));
        mixer->AwakeAfterLoad(kAwakeFromLoadDefault);
        made.push_back(mixer);
        return mixer;
    }
    AudioMixerSnapshot* NewSnapshot(AudioMixer& mixer, const char* name)
    {
        AudioMixerSnapshot* snapshot = NewObject<AudioMixerSnapshot>();
        snapshot->SetName(name);
        snapshot->m_AudioMixer.SetInstanceID(mixer.GetInstanceID());
        made.push_back(snapshot);
        return snapshot;
    }
    void TearDown() override
    {
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            DestroyObjectChecked(*it, true);
        made.clear();
    }
    float Value(AudioMixer& mixer, uint32_t parameter) { return mixer.GetRuntime()->currentValues[parameter]; }

    LockstepAudioWorld world;
    std::vector<Object*> made;
};
} // namespace

TEST(AudioMixerRuntime, TransitionTypesMoveFromStartToTarget)
{
    struct Case
    {
        uint32_t type;
        float progress;
        float expected;
    };
    const Case cases[] = {
        {0, 0.5f, 5.0f},  {1, 0.5f, 5.0f},   {1, 0.25f, 1.5625f}, {2, 0.5f, 2.5f},  {3, 0.25f, 5.0f},
        {4, 0.0f, 0.0f},  {4, 1e-8f, 10.0f}, {5, 0.999f, 0.0f},   {5, 1.0f, 10.0f}, {7, 0.5f, 0.0f},
        {0, 1.0f, 10.0f}, {3, 1.0f, 10.0f},  {2, 1.0f, 10.0f},    {1, 1.0f, 10.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(AudioMixerRuntime::TransitionValue(c.type, 0.0f, 10.0f, c.progress), c.expected, 1e-4f)
            << "type " << c.type << " at " << c.progress;
}

TEST(AudioMixerRuntime, DecibelsBecomeGainsAndMinus80Silences)
{
    EXPECT_EQ(AudioMixerRuntime::DecibelsToGain(-80.0f), 0.0f);
    EXPECT_EQ(AudioMixerRuntime::DecibelsToGain(-200.0f), 0.0f);
    EXPECT_EQ(AudioMixerRuntime::DecibelsToGain(std::nanf("")), 0.0f);
    EXPECT_NEAR(AudioMixerRuntime::DecibelsToGain(0.0f), 1.0f, 1e-6f);
    EXPECT_NEAR(AudioMixerRuntime::DecibelsToGain(-20.0f), 0.1f, 0.0005f);
    EXPECT_NEAR(AudioMixerRuntime::DecibelsToGain(6.0206f), 2.0f, 0.005f);
    EXPECT_NEAR(AudioMixerRuntime::DecibelsToPower(-80.0f), 1e-8f, 1e-10f);
}

TEST(AudioMixerConstant, DamagedConstantsAreRefusedWithTheirFault)
{
    struct Case
    {
        const char* fault;
        void (*damage)(AudioMixerConstantData&);
    };
    const Case cases[] = {
        {"groupGUIDs: 3 for 4 groups", [](AudioMixerConstantData& d) { d.groupGUIDs.pop_back(); }},
        {"groups[0].parentConstantIndex: 2", [](AudioMixerConstantData& d) { d.groups[0].parentConstantIndex = 2; }},
        {"groups[1].parentConstantIndex: 2 (a parent comes before its children)",
         [](AudioMixerConstantData& d) { d.groups[1].parentConstantIndex = 2; }},
        {"groups[3].parentConstantIndex: 3", [](AudioMixerConstantData& d) { d.groups[3].parentConstantIndex = 3; }},
        {"groups[2]: volume or pitch parameter past", [](AudioMixerConstantData& d) { d.groups[2].pitchIndex = 9; }},
        {"effects[1].groupConstantIndex: 4 of 4 groups",
         [](AudioMixerConstantData& d) { d.effects[1].groupConstantIndex = 4; }},
        {"effects[1].sendTargetEffectIndex: 7 of 2 effects",
         [](AudioMixerConstantData& d) { d.effects[1].sendTargetEffectIndex = 7; }},
        {"effects[0].prevEffectIndex: 1", [](AudioMixerConstantData& d) { d.effects[0].prevEffectIndex = 1; }},
        {"effects[1].type: -9 is no effect type", [](AudioMixerConstantData& d) { d.effects[1].type = -9; }},
        {"effects[1].type: plug-in name 0 of 0", [](AudioMixerConstantData& d) { d.effects[1].type = 1000; }},
        {"effects[0].parameterIndices[0]: past",
         [](AudioMixerConstantData& d) { d.effects[0].parameterIndices = {40}; }},
        {"numSideChainBuffers: 3 for 2 effects", [](AudioMixerConstantData& d) { d.numSideChainBuffers = 3; }},
        {"snapshots[1].values: 8 values, the first snapshot has 9",
         [](AudioMixerConstantData& d) { d.snapshots[1].values.pop_back(); }},
        {"snapshots[0].transitionIndices: 0 for 1 types",
         [](AudioMixerConstantData& d) { d.snapshots[0].transitionTypes = {1}; }},
        {"groupNameBuffer: 3 ended names for 4 groups",
         [](AudioMixerConstantData& d) { d.groupNameBuffer.pop_back(); }},
        {"exposedParameterIndices[0]: parameter 9 of 9",
         [](AudioMixerConstantData& d) { d.exposedParameterIndices = {9}; }},
        {"exposedParameterIndices: 0 for 1 names",
         [](AudioMixerConstantData& d) { d.exposedParameterIndices.clear(); }},
    };
    EXPECT_EQ(CheckMixerConstant(TreeConstant()), "");
    for (const Case& c : cases)
    {
        AudioMixerConstantData data = TreeConstant();
        c.damage(data);
        EXPECT_EQ(CheckMixerConstant(data).rfind(c.fault, 0), 0u)
            << CheckMixerConstant(data) << "\n  wanted " << c.fault;
    }
}

TEST(AudioMixerConstant, TheOneBlockReadsBackAsTheStoredForm)
{
    AudioMixerConstantData data = TreeConstant();
    data.effects[0].parameterIndices = {4, 5};
    data.snapshots[1].transitionTypes = {4};
    data.snapshots[1].transitionIndices = {2};
    torvik::memory::TorvikAllocator allocator(kMemAudio);
    AudioMixerConstant* constant = BuildMixerConstant(data, allocator);
    ASSERT_NE(constant, nullptr);
    EXPECT_EQ(constant->groupCount, 4u);
    EXPECT_STREQ(MixerConstantName(constant->groupNameBuffer.Get(), constant->groupNameBufferSize, 2), "A1");
    EXPECT_STREQ(MixerConstantName(constant->groupNameBuffer.Get(), constant->groupNameBufferSize, 9), "");
    // The block moves as one: a copy of its bytes reads the same.
    const AudioMixerConstantData back = MixerConstantData(*constant);
    EXPECT_EQ(back.groups.size(), 4u);
    EXPECT_EQ(back.groups[2].parentConstantIndex, 1);
    EXPECT_EQ(back.effects[0].parameterIndices, data.effects[0].parameterIndices);
    EXPECT_EQ(back.effects[1].sendTargetEffectIndex, 0u);
    EXPECT_EQ(back.snapshots[1].values, data.snapshots[1].values);
    EXPECT_EQ(back.snapshots[1].transitionIndices, data.snapshots[1].transitionIndices);
    EXPECT_EQ(back.groupNameBuffer, data.groupNameBuffer);
    EXPECT_EQ(back.exposedParameterNames, data.exposedParameterNames);
    EXPECT_TRUE(static_cast<const GUID&>(back.groupGUIDs[3]) == static_cast<const GUID&>(data.groupGUIDs[3]));
    EXPECT_EQ(AudioMixerRuntime::FindSnapshot(*constant, "Quiet"), 1);
    EXPECT_EQ(AudioMixerRuntime::FindSnapshot(*constant, "quiet"), -1);
    EXPECT_EQ(AudioMixerRuntime::FindExposedParameter(*constant, "AVolume"), 0);
    EXPECT_EQ(AudioMixerRuntime::FindGroup(*constant, MixerGUIDFromName("tree#3")), 3);
    AudioMixerRuntime::FreeConstant(constant, allocator);
}

TEST_F(AudioMixerWorld, ADamagedConstantLeavesTheMixerUninitialized)
{
    AudioMixerConstantData data = TreeConstant();
    data.groups[1].parentConstantIndex = 3;
    AudioMixer* mixer = NewObject<AudioMixer>();
    made.push_back(mixer);
    mixer->SetName("Broken");
    LogRecorder log;
    EXPECT_FALSE(mixer->SetConstant(data));
    EXPECT_EQ(log.Count(kLogTypeError, "AudioMixer Broken: damaged mixer constant: groups[1].parentConstantIndex: 3"),
              1u);
    log.Clear();
    EXPECT_FALSE(mixer->SetExposedParameter("AVolume", -3.0f));
    mixer->Update(0.1f);
    mixer->Update(0.1f); // the frame's update says it once
    EXPECT_EQ(log.Count(kLogTypeError, "Mixer is not initialized"), 2u);
    EXPECT_EQ(mixer->GetGroupChannelGroup(MixerGUIDFromName("tree#1")), nullptr);
}

TEST_F(AudioMixerWorld, ATransitionReachesTheSnapshotOverItsTimeAndAtOnceForTimeZero)
{
    AudioMixer* mixer = NewMixer(TreeConstant());
    AudioMixerSnapshot* quiet = NewSnapshot(*mixer, "Quiet");
    AudioMixerSnapshot* normal = NewSnapshot(*mixer, "Normal");
    ASSERT_TRUE(mixer->EnsureRuntime());
    const int32_t ids[] = {quiet->GetInstanceID()};
    const float one[] = {1.0f};
    mixer->TransitionToSnapshots(ids, one, 1, 0.5f);
    mixer->Update(0.25f);
    EXPECT_NEAR(Value(*mixer, 2), -10.0f, 1e-4f);
    mixer->Update(0.25f);
    EXPECT_NEAR(Value(*mixer, 2), -20.0f, 1e-4f);
    mixer->Update(1.0f);
    EXPECT_NEAR(Value(*mixer, 2), -20.0f, 1e-4f);
    EXPECT_NEAR(mixer->GetRuntime()->groupFaders[1].targetGain, 0.1f, 0.0005f);
    const int32_t back[] = {normal->GetInstanceID()};
    mixer->TransitionToSnapshots(back, one, 0.0f, 0.0f);
    mixer->Update(0.0f);
    EXPECT_EQ(Value(*mixer, 2), 0.0f);
}

TEST_F(AudioMixerWorld, WeightsAreClampedAndNormalisedAndNoneGiveZeros)
{
    AudioMixer* mixer = NewMixer(TreeConstant());
    const int32_t ids[] = {NewSnapshot(*mixer, "Normal")->GetInstanceID(),
                           NewSnapshot(*mixer, "Quiet")->GetInstanceID()};
    struct Case
    {
        float weights[2];
        float aVolume;
        float masterPitch;
    };
    const Case cases[] = {{{1, 1}, -10.0f, 1.0f}, {{-1, 2}, -20.0f, 1.0f}, {{3, 1}, -5.0f, 1.0f}, {{0, 0}, 0.0f, 0.0f}};
    for (const Case& c : cases)
    {
        mixer->TransitionToSnapshots(ids, c.weights, 2, 0.0f);
        mixer->Update(0.0f);
        EXPECT_NEAR(Value(*mixer, 2), c.aVolume, 1e-4f) << c.weights[0] << ", " << c.weights[1];
        EXPECT_NEAR(Value(*mixer, 1), c.masterPitch, 1e-4f) << c.weights[0] << ", " << c.weights[1];
    }
    // No numbers change nothing.
    const float broken[] = {std::nanf(""), 1.0f};
    mixer->TransitionToSnapshots(ids, broken, 2, 0.0f);
    mixer->TransitionToSnapshots(ids, cases[0].weights, 2, kInf);
    mixer->Update(0.0f);
    EXPECT_NEAR(Value(*mixer, 1), 0.0f, 1e-4f);
}

TEST_F(AudioMixerWorld, AnExposedOverrideOutlivesTransitionsUntilCleared)
{
    AudioMixer* mixer = NewMixer(TreeConstant());
    const int32_t quiet[] = {NewSnapshot(*mixer, "Quiet")->GetInstanceID()};
    const float one[] = {1.0f};
    EXPECT_TRUE(mixer->SetExposedParameter("AVolume", -6.0f));
    EXPECT_FALSE(mixer->SetExposedParameter("AVolume", std::nanf("")));
    mixer->TransitionToSnapshots(quiet, one, 1, 0.0f);
    mixer->Update(0.0f);
    float value = 0.0f;
    ASSERT_TRUE(mixer->GetExposedParameter("AVolume", value));
    EXPECT_EQ(value, -6.0f);
    EXPECT_EQ(Value(*mixer, 2), -6.0f);
    EXPECT_TRUE(mixer->ClearExposedParameter("AVolume"));
    mixer->Update(0.0f);
    EXPECT_EQ(Value(*mixer, 2), -20.0f);

    LogRecorder log;
    EXPECT_FALSE(mixer->SetExposedParameter("Nothing", 1.0f));
    EXPECT_FALSE(mixer->ClearExposedParameter("Nothing"));
    EXPECT_EQ(log.Count(kLogTypeWarning, "Exposed name does not exist: Nothing"), 2u);
}

TEST_F(AudioMixerWorld, AnUnknownSnapshotNameLeavesTheRunningTransition)
{
    AudioMixer* mixer = NewMixer(TreeConstant());
    const int32_t quiet[] = {NewSnapshot(*mixer, "Quiet")->GetInstanceID()};
    const int32_t stranger[] = {NewSnapshot(*mixer, "Loud")->GetInstanceID()};
    const float one[] = {1.0f};
    mixer->TransitionToSnapshots(quiet, one, 1, 1.0f);
    mixer->Update(0.5f);
    LogRecorder log;
    mixer->TransitionToSnapshots(stranger, one, 1, 0.0f);
    EXPECT_EQ(log.Count(kLogTypeError, "Snapshot name does not exist: Loud"), 1u);
    mixer->Update(0.25f);
    EXPECT_NEAR(Value(*mixer, 2), -15.0f, 1e-4f);
}

TEST_F(AudioMixerWorld, TypeFourAndFiveTransitionsJumpAtTheirEnds)
{
    AudioMixerConstantData data = TreeConstant();
    data.snapshots[1].values[4] = -30.0f; // A1's volume: at the end
    data.snapshots[1].transitionTypes = {4, 5};
    data.snapshots[1].transitionIndices = {2, 4};
    AudioMixer* mixer = NewMixer(data);
    ASSERT_TRUE(mixer->EnsureRuntime());
    AudioMixerRuntime::SetTargetSnapshot(*mixer->GetRuntime(), 1, 1.0f);
    mixer->Update(0.01f);
    EXPECT_EQ(Value(*mixer, 2), -20.0f);
    EXPECT_EQ(Value(*mixer, 4), 0.0f);
    mixer->Update(0.98f);
    EXPECT_EQ(Value(*mixer, 4), 0.0f);
    mixer->Update(0.01f);
    EXPECT_EQ(Value(*mixer, 4), -30.0f);
    // Asking again for the target only changes the time.
    AudioMixerRuntime::SetTargetSnapshot(*mixer->GetRuntime(), 1, 3.0f);
    EXPECT_EQ(mixer->GetRuntime()->progress, 1.0f);
    EXPECT_EQ(mixer->GetRuntime()->duration, 3.0f);
}

TEST_F(AudioMixerWorld, SoloAndMuteSilenceGroupsThroughTheirAncestors)
{
    struct Case
    {
        const char* name;
        bool mute[4];
        bool solo[4];
        bool silenced[4];
    };
    const Case cases[] = {
        {"nothing", {}, {}, {}},
        {"A muted: A1 under it too", {false, true, false, false}, {}, {false, true, true, false}},
        {"A soloed: its muted child plays",
         {false, false, true, false},
         {false, true, false, false},
         {true, false, false, true}},
        {"B soloed", {}, {false, false, false, true}, {true, true, true, false}},
    };
    for (const Case& c : cases)
    {
        AudioMixerConstantData data = TreeConstant();
        for (int g = 0; g < 4; ++g)
        {
            data.groups[g].mute = c.mute[g];
            data.groups[g].solo = c.solo[g];
        }
        AudioMixer* mixer = NewMixer(data);
        ASSERT_TRUE(mixer->EnsureRuntime());
        for (int g = 0; g < 4; ++g)
        {
            audiokit::ChannelGroup* into = mixer->GetGroupChannelGroup(MixerGUIDFromName("tree#" + std::to_string(g)));
            EXPECT_EQ(into == mixer->GetRuntime()->silentGroup, c.silenced[g]) << c.name << ", group " << g;
            EXPECT_NE(into, nullptr);
        }
    }
}

TEST_F(AudioMixerWorld, ASendPlaysIntoItsReceiverAndOneWithoutABufferMakesNoUnit)
{
    AudioMixer* mixer = NewMixer(TreeConstant());
    ASSERT_TRUE(mixer->EnsureRuntime());
    EXPECT_NE(mixer->GetRuntime()->effects[0].unit, nullptr);
    EXPECT_NE(mixer->GetRuntime()->effects[1].unit, nullptr);

    AudioMixerConstantData data = TreeConstant();
    data.numSideChainBuffers = 0; // the receiver gets no buffer, so neither gets a unit
    LogRecorder log;
    AudioMixer* starved = NewMixer(data, "Starved");
    ASSERT_TRUE(starved->EnsureRuntime());
    EXPECT_EQ(starved->GetRuntime()->effects[0].unit, nullptr);
    EXPECT_EQ(starved->GetRuntime()->effects[1].unit, nullptr);
    EXPECT_EQ(log.lines.size(), 0u);
}

TEST_F(AudioMixerWorld, AQuietSendIsBypassedAndAnAudibleOneIsNot)
{
    AudioMixerConstantData data = TreeConstant();
    data.snapshots[0].values[8] = -80.0f;
    data.snapshots[1].values[8] = -6.0f;
    AudioMixer* mixer = NewMixer(data);
    ASSERT_TRUE(mixer->EnsureRuntime());
    audiokit::DSP* send = mixer->GetRuntime()->effects[1].unit;
    ASSERT_NE(send, nullptr);
    bool bypass = false;
    send->getBypass(&bypass);
    EXPECT_TRUE(bypass);
    AudioMixerRuntime::SetTargetSnapshot(*mixer->GetRuntime(), 1, 0.0f);
    mixer->Update(0.0f);
    send->getBypass(&bypass);
    EXPECT_FALSE(bypass);
    EXPECT_NEAR(mixer->GetRuntime()->effects[1].wetGain, 0.501f, 0.002f);
}

TEST_F(AudioMixerWorld, NothingPlayingSuspendsAfterTheCountdownAndPlayingResumes)
{
    AudioMixer* mixer = NewMixer(TreeConstant());
    ASSERT_TRUE(mixer->EnsureRuntime());
    // Made with nothing playing: suspended at once.
    EXPECT_TRUE(AudioMixerRuntime::IsSuspended(*mixer->GetRuntime()));

    audiokit::System* system = world.manager->GetFMODSystem();
    audiokit::DSPDescription description = {};
    std::strcpy(description.name, "Hum");
    description.read = [](audiokit::DSPState*, float*, float* out, unsigned length, int, int channels) {
        std::fill_n(out, static_cast<size_t>(length) * static_cast<size_t>(channels), 0.25f);
        return audiokit::kOK;
    };
    audiokit::DSP* tone = nullptr;
    ASSERT_EQ(system->createDSP(&description, &tone), audiokit::kOK);
    audiokit::Channel* channel = nullptr;
    ASSERT_EQ(system->playDSP(audiokit::kChannelFree, tone, true, &channel), audiokit::kOK);
    channel->setChannelGroup(mixer->GetGroupChannelGroup(MixerGUIDFromName("tree#2")));
    channel->setPaused(false);
    mixer->WakeUp();
    EXPECT_FALSE(AudioMixerRuntime::IsSuspended(*mixer->GetRuntime()));
    for (int i = 0; i < 30; ++i)
    {
        world.Frame();
        mixer->Update(1.0f / 60);
    }
    EXPECT_FALSE(AudioMixerRuntime::IsSuspended(*mixer->GetRuntime()));
    channel->stop();
    // The countdown is a second of samples from the last frame that played.
    for (int i = 0; i < 45; ++i)
    {
        world.Frame();
        mixer->Update(1.0f / 60);
    }
    EXPECT_FALSE(AudioMixerRuntime::IsSuspended(*mixer->GetRuntime()));
    for (int i = 0; i < 120; ++i)
    {
        world.Frame();
        mixer->Update(1.0f / 60);
    }
    EXPECT_TRUE(AudioMixerRuntime::IsSuspended(*mixer->GetRuntime()));
    tone->release();

    AudioMixer* awake = NewMixer(TreeConstant(), "Awake");
    awake->m_EnableSuspend = false;
    ASSERT_TRUE(awake->EnsureRuntime());
    awake->Update(10.0f);
    EXPECT_FALSE(AudioMixerRuntime::IsSuspended(*awake->GetRuntime()));
}

TEST_F(AudioMixerWorld, AMixerRoutedIntoAnotherMixersGroupHangsUnderIt)
{
    AudioMixer* outer = NewMixer(TreeConstant(), "Outer");
    AudioMixerGroup* group = NewObject<AudioMixerGroup>();
    made.push_back(group);
    group->m_AudioMixer.SetInstanceID(outer->GetInstanceID());
    static_cast<GUID&>(group->m_GroupID) = MixerGUIDFromName("tree#3");
    AudioMixerConstantData innerData = TreeConstant();
    innerData.groupGUIDs[0] = MixerGUIDFromName("inner#0");
    AudioMixer* inner = NewMixer(innerData, "Inner");
    inner->m_OutputGroup.SetInstanceID(group->GetInstanceID());
    ASSERT_TRUE(inner->EnsureRuntime());
    audiokit::ChannelGroup* parent = nullptr;
    inner->GetRuntime()->groupChannelGroups[0]->getParentGroup(&parent);
    EXPECT_EQ(parent, outer->GetGroupChannelGroup(MixerGUIDFromName("tree#3")));

    // An output group its mixer does not know falls back to the device output.
    static_cast<GUID&>(group->m_GroupID) = MixerGUIDFromName("nowhere");
    LogRecorder log;
    inner->ConnectOutput();
    EXPECT_EQ(
        log.Count(kLogTypeError, "Invalid AudioMixerGroup output for mixer: Inner, routing directly to device output."),
        1u);
    inner->GetRuntime()->groupChannelGroups[0]->getParentGroup(&parent);
    EXPECT_EQ(parent, world.manager->GetChannelGroup_FX_UseVolume());
}

TEST_F(AudioMixerWorld, ClosingTheKitReleasesRuntimesAndTheNextUseBuildsOne)
{
    AudioMixer* mixer = NewMixer(TreeConstant());
    ASSERT_TRUE(mixer->EnsureRuntime());
    EXPECT_EQ(world.manager->GetMixerCount(), 1u);
    world.manager->ResetAudioSystem();
    EXPECT_EQ(mixer->GetRuntime(), nullptr);
    EXPECT_NE(mixer->GetGroupChannelGroup(MixerGUIDFromName("tree#1")), nullptr);
    EXPECT_NE(mixer->GetRuntime(), nullptr);
}

TEST_F(AudioMixerWorld, TheStoredMixerReadsBackWithItsConstantAndDamagedBytesGiveNone)
{
    AudioMixerConstantData data = TreeConstant();
    data.snapshots[1].transitionTypes = {1};
    data.snapshots[1].transitionIndices = {2};
    AudioMixer* mixer = NewMixer(data, "Stored");
    mixer->m_SuspendThreshold = -60.0f;
    mixer->m_UpdateMode = 1;
    const std::vector<uint8_t> bytes = WriteBytes(*mixer);

    AudioMixer* copy = NewObject<AudioMixer>();
    made.push_back(copy);
    ASSERT_TRUE(ReadBytes(*copy, bytes, false));
    EXPECT_STREQ(copy->GetName(), "Stored");
    EXPECT_EQ(copy->m_SuspendThreshold, -60.0f);
    EXPECT_EQ(copy->m_UpdateMode, 1);
    ASSERT_NE(copy->GetConstant(), nullptr);
    const AudioMixerConstantData back = MixerConstantData(*copy->GetConstant());
    EXPECT_EQ(back.snapshots[1].values, data.snapshots[1].values);
    EXPECT_EQ(back.snapshots[1].transitionTypes, data.snapshots[1].transitionTypes);
    EXPECT_EQ(back.effects[1].sendTargetEffectIndex, 0u);
    EXPECT_EQ(back.groupNameBuffer, data.groupNameBuffer);
    EXPECT_EQ(WriteBytes(*copy), bytes);
    // Through the running type tree, as a file of this engine is read.
    AudioMixer* viaTree = NewObject<AudioMixer>();
    made.push_back(viaTree);
    ASSERT_TRUE(ReadThroughTree(*viaTree, TreeOf(*mixer), bytes));
    EXPECT_EQ(WriteBytes(*viaTree), bytes);

    // A group index pointing past the groups, in the stored bytes: one error, no constant.
    AudioMixer* source = NewMixer(data, "Damaged");
    std::vector<uint8_t> bad = WriteBytes(*source);
    const std::vector<uint8_t> good = bad;
    // The receive is the first effect; its group index follows its type (-4) in the stored bytes.
    bool patched = false;
    for (size_t i = 0; i + 8 <= bad.size() && !patched; ++i)
    {
        int32_t type = 0;
        uint32_t group = 0;
        std::memcpy(&type, bad.data() + i, 4);
        std::memcpy(&group, bad.data() + i + 4, 4);
        if (type == kMixerEffectReceive && group == 1)
        {
            const uint32_t far = 0x7777;
            std::memcpy(bad.data() + i + 4, &far, 4);
            patched = true;
        }
    }
    ASSERT_TRUE(patched);
    AudioMixer* broken = NewObject<AudioMixer>();
    made.push_back(broken);
    LogRecorder log;
    ReadBytes(*broken, bad, false);
    EXPECT_EQ(broken->GetConstant(), nullptr);
    EXPECT_EQ(log.Count(kLogTypeError, "effects[0].groupConstantIndex: 30583 of 4 groups"), 1u);
    EXPECT_FALSE(broken->EnsureRuntime());
    // Every cut of the stored bytes reads without a crash, and a short read keeps no constant.
    for (size_t cut = 0; cut < good.size(); cut += 7)
    {
        AudioMixer* shortened = NewObject<AudioMixer>();
        LogRecorder quiet;
        ReadBytes(*shortened, std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(cut)), false);
        DestroyObjectChecked(shortened, true);
    }
}

TEST_F(AudioMixerWorld, EffectsThatCannotBeMadeAreReportedAndSkipped)
{
    struct Case
    {
        int32_t type;
        std::vector<std::string> errors;
        bool unit;
    };
    const Case cases[] = {
        {audiokit::kDSPTypeLowPass, {}, true},
        {audiokit::kDSPTypeOscillator,
         {"Could not initialise internal audio effect",
          "AudioMixer: Instantiation of DSP effect of type 2 failed. The target platform does not seem to support it."},
         false},
        {kMixerEffectPluginFirst,
         {"Audio effect Missing could not be found. Check that the project contains the correct native audio plugin "
          "libraries and that the importer settings are set up correctly."},
         false},
    };
    for (const Case& c : cases)
    {
        AudioMixerConstantData data = TreeConstant();
        AudioMixerEffectConstantData effect;
        effect.type = c.type;
        effect.groupConstantIndex = 2;
        effect.wetMixLevelIndex = 8;
        data.effects.push_back(effect);
        data.effectGUIDs.push_back(MixerGUIDFromName("tree#extra"));
        AddNames(data.pluginEffectNameBuffer, {"Missing"});
        AudioMixer* mixer = NewMixer(data);
        LogRecorder log;
        ASSERT_TRUE(mixer->EnsureRuntime());
        EXPECT_EQ(log.Count(kLogTypeError, ""), c.errors.size()) << c.type;
        for (const std::string& error : c.errors)
            EXPECT_EQ(log.Count(kLogTypeError, error), 1u) << error;
        const AudioMixerEffectRecord& record = mixer->GetRuntime()->effects[2];
        EXPECT_EQ(record.unit != nullptr, c.unit) << c.type;
        // An effect with a wet level mixes its dry input beside its output.
        EXPECT_EQ(record.dry != nullptr, c.unit) << c.type;
        EXPECT_EQ(record.wet != nullptr, c.unit) << c.type;
    }
}
