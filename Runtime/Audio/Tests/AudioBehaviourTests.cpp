// The audio manager's walked lists over a recording audio behaviour: scheduled starts turned into
// DSP-clock samples at the next update, the playing list's order, listeners and sources updated
// in order (a member may leave while visited), the last enabled listener, pause changes passed on,
// and a destroyed member gone from every list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kits/AudioKit/Output.h"
#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Serialize/SerializeTransfer.h"
#include "Tests/Support/StoredRecords.h"

// A source or listener that writes down what the manager asks of it.
class RecordingAudioBehaviour : public AudioBehaviour
{
    QUELLIN_OBJECT_CLASS(RecordingAudioBehaviour, AudioBehaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    RecordingAudioBehaviour(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode) {}
    void AddToManager() override {}
    void RemoveFromManager() override {}
    void Update() override
    {
        log->push_back(name + ".Update");
        if (leaveOnUpdate)
            GetAudioManager().RemoveAudioSource(this);
    }
    void FixedUpdate() override { log->push_back(name + ".FixedUpdate"); }
    void UpdatePauseState() override { log->push_back(name + ".Pause"); }
    void UpdateAllChannels3D() override { log->push_back(name + ".3D"); }
    void ApplyScheduledStart(uint64_t start) override { scheduledAt = start; }

    std::string name;
    std::vector<std::string>* log = nullptr;
    uint64_t scheduledAt = 0;
    bool leaveOnUpdate = false;
};

template<class TransferFunction>
void RecordingAudioBehaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

IMPLEMENT_OBJECT_CLASS(RecordingAudioBehaviour, 990800, "")
IMPLEMENT_OBJECT_SERIALIZE(RecordingAudioBehaviour)

void RegisterAudioTestClasses()
{
    RegisterClass_RecordingAudioBehaviour();
}

namespace
{
constexpr int kRate = 22050;

class AudioManagerWalks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        audiokit::SetOutputConfig(audiokit::OutputConfig());
        manager = NewObject<AudioManager>();
        manager->ResetToDefaults();
        AudioManager::Settings settings;
        settings.sampleRate = kRate;
        manager->SetSettings(settings);
        SetManagerPtrInContext(ManagerContext::kAudioManager, manager);
        manager->AwakeAfterLoad(kAwakeFromLoadDefault);
        ASSERT_NE(manager->GetFMODSystem(), nullptr);
    }
    void TearDown() override
    {
        for (RecordingAudioBehaviour* member : members)
            if (member != nullptr)
                DestroyObjectChecked(member, true);
        SetManagerPtrInContext(ManagerContext::kAudioManager, nullptr);
        DestroyObjectChecked(manager, true);
    }
    RecordingAudioBehaviour* Make(const char* name)
    {
        RecordingAudioBehaviour* member = NewObject<RecordingAudioBehaviour>();
        member->name = name;
        member->log = &log;
        members.push_back(member);
        return member;
    }

    AudioManager* manager = nullptr;
    std::vector<RecordingAudioBehaviour*> members;
    std::vector<std::string> log;
};
} // namespace

TEST_F(AudioManagerWalks, ScheduledStartsBecomeDSPClockSamplesAtTheNextUpdate)
{
    RecordingAudioBehaviour* now = Make("now");
    RecordingAudioBehaviour* absolute = Make("absolute");
    RecordingAudioBehaviour* relative = Make("relative");
    manager->ScheduleSource(absolute, 2.0);
    manager->ScheduleSource(now, 0.0);
    manager->ScheduleSource(relative, -0.5);
    // A repeated Play moves the source to the end.
    manager->ScheduleSource(absolute, 2.0);
    EXPECT_EQ(manager->GetScheduledSourceCount(), 3u);
    EXPECT_EQ(manager->GetPlayingSourceCount(), 0u);

    const uint64_t clock = manager->GetCurrentDSPClock();
    manager->StartScheduledSources();
    EXPECT_EQ(manager->GetScheduledSourceCount(), 0u);
    EXPECT_EQ(manager->GetPlayingSourceCount(), 3u);
    EXPECT_FALSE(now->HasScheduledStart());
    EXPECT_EQ(now->scheduledAt, 0u);
    EXPECT_TRUE(absolute->HasScheduledStart());
    EXPECT_EQ(absolute->scheduledAt, 2u * kRate + manager->GetPausedDSPTotal());
    EXPECT_TRUE(relative->HasScheduledStart());
    EXPECT_EQ(relative->scheduledAt, clock + kRate / 2);
    const std::vector<std::string> started = {"now.3D",         "now.Pause",   "relative.3D",
                                              "relative.Pause", "absolute.3D", "absolute.Pause"};
    EXPECT_EQ(log, started);

    // The playing list keeps that order; a source may leave while it is visited.
    log.clear();
    relative->leaveOnUpdate = true;
    manager->Update();
    EXPECT_EQ(log, (std::vector<std::string>{"now.Update", "relative.Update", "absolute.Update"}));
    EXPECT_EQ(manager->GetPlayingSourceCount(), 2u);
    manager->RemoveAudioSource(now);
    log.clear();
    manager->FixedUpdate();
    EXPECT_EQ(log, (std::vector<std::string>{"absolute.FixedUpdate"}));
}

TEST_F(AudioManagerWalks, ListenersComeFirstAndTheLastEnabledIsTheListener)
{
    RecordingAudioBehaviour* source = Make("source");
    RecordingAudioBehaviour* first = Make("first");
    RecordingAudioBehaviour* second = Make("second");
    EXPECT_EQ(manager->GetListener(), nullptr);
    manager->AddAudioSource(source);
    manager->AddListener(first);
    manager->AddListener(second);
    EXPECT_EQ(manager->GetListener(), second);
    manager->Update();
    EXPECT_EQ(log, (std::vector<std::string>{"first.Update", "second.Update", "source.Update"}));
    manager->RemoveListener(second);
    EXPECT_EQ(manager->GetListener(), first);

    // A pause change reaches every playing source.
    log.clear();
    manager->SetPlayerPause(true);
    manager->SetPlayerPause(false);
    EXPECT_EQ(log, (std::vector<std::string>{"source.Pause", "source.Pause"}));

    // A destroyed member leaves every list.
    manager->ScheduleSource(source, 1.0);
    DestroyObjectChecked(source, true);
    members[0] = nullptr;
    DestroyObjectChecked(first, true);
    members[1] = nullptr;
    EXPECT_EQ(manager->GetListener(), nullptr);
    EXPECT_EQ(manager->GetPlayingSourceCount(), 0u);
    EXPECT_EQ(manager->GetScheduledSourceCount(), 0u);
    log.clear();
    manager->Update();
    EXPECT_TRUE(log.empty());
}
