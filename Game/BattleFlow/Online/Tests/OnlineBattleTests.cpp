// The battle's online steps over the set-up's test scenes, with a recording match in the central
// state: no peer means no wait and no pickups; a peer still setting up holds the set-up a frame
// at a time, one log line each, before the pickups are placed and their layout sent; the guest
// scatters none of its own; and the host's layout applied on the guest, its bad records refused
// one by one with a single warning.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Game/BattleFlow/Online/OnlineBattle.h"
#include "Game/BattleFlow/Online/OnlineRecords.h"
#include "Game/BattleFlow/Online/Tests/RecordingMatch.h"
#include "Game/BattleFlow/Tests/SetupFixture.h"
#include "Game/BattleUnits/PowerUp.h"
#include "Tests/Support/LogRecorder.h"

namespace OnlineBattleTest
{
using BattleTest::Starting;
using BattleTest::TakeTrace;
using Game::OnlineBattle;
using Game::PickupLayoutRecord;
using QuellinEngine::GameObject;
using QuellinEngine::Vector3;
using System::Collections::Generic::List;

constexpr const char* kWaitLine = "waits for the opponent's device";

class OnlineBattleScene : public SetupTest::SetupScene
{
protected:
    void SetUp() override
    {
        SetupScene::SetUp();
        // Online, each ship stands on its group's online slot of its start slot.
        for (const char* name : {"A", "B"})
        {
            Ref<GameObject> group = Group(name, 2, false, 0, Vector3{name[0] == 'A' ? -3000.0f : 3000.0f, 0, 0});
            auto slots = scriptrt::Array<Ref<QuellinEngine::Transform>>::New(2);
            for (int32_t i = 0; i < 2; ++i)
                (*slots)[i] = group->get_transform()->GetChild(i);
            group->GetComponent<Game::FleetGroupMarker>()->onlineSlots = slots;
        }
        Ship(0, 1, 30)->startSlot = 0;
        Ship(1, 1, 20, false, {4})->startSlot = 1;
        state->matchInfo->flagA = true; // pickups on
        match = RecordingMatch::Install();
    }
    void TearDown() override
    {
        RecordingMatch::Uninstall();
        match = nullptr;
        SetupScene::TearDown();
    }
    std::vector<std::string> MatchCalls() { return RecordingMatch::TakeCalls(); }

    static inline Ref<RecordingMatch> match;
};

TEST_F(OnlineBattleScene, WithoutAConnectedPeerThereIsNoWaitNoPickupAndNoLayout)
{
    match->connected = false;
    LogRecorder log;
    RunSetup();
    ASSERT_TRUE(setup->routine->started);
    EXPECT_EQ(manager->units->get_Count(), 2);
    EXPECT_EQ(manager->crates->get_Count(), 0) << "neither scattered nor carried power-ups";
    EXPECT_EQ(PlayerAt(1)->powerUps->get_Count(), 0);
    EXPECT_EQ(MatchCalls(), std::vector<std::string>{});
    EXPECT_EQ(log.Count(kWaitLine), 0u);
}

TEST_F(OnlineBattleScene, APeerStillSettingUpHoldsTheSetUpAFrameAtATimeThenThePickupsAreSent)
{
    match->waiting = true;
    LogRecorder log;
    StartSetup();
    for (size_t frame = 1; frame <= 3; ++frame)
    {
        Frame();
        EXPECT_EQ(log.Count(kLogTypeLog, kWaitLine), frame) << "one line a frame";
        EXPECT_EQ(manager->units->get_Count(), 2) << "the fleets stand before the wait";
        EXPECT_EQ(PlayerAt(1)->powerUps->get_Count(), 1) << "carried power-ups with a connected peer";
        EXPECT_EQ(manager->crates->get_Count(), 1) << "no pickups while the peer sets up";
    }
    EXPECT_EQ(MatchCalls(), std::vector<std::string>{"match.StartBattleSync"});
    match->waiting = false;
    Frame();
    Frame();
    EXPECT_EQ(log.Count(kLogTypeLog, kWaitLine), 3u);
    // The carried one and 4 to 7 scattered ones.
    EXPECT_GE(manager->crates->get_Count(), 1 + 4);
    EXPECT_EQ(MatchCalls(), std::vector<std::string>{"match.SendPickupLayout"});
}

TEST_F(OnlineBattleScene, AReadyPeerLetsTheSetUpEndInItsFirstFrameAndOnlyTheHostScatters)
{
    struct Case
    {
        bool host;
        bool scattered;
    };
    for (const Case c : {Case{true, true}, Case{false, false}})
    {
        SCOPED_TRACE(c.host ? "host" : "guest");
        if (!c.host)
        {
            TearDown();
            SetUp();
        }
        match->host = c.host;
        LogRecorder log;
        RunSetup();
        EXPECT_EQ(log.Count(kWaitLine), 0u);
        const int32_t carried = 1;
        if (c.scattered)
            EXPECT_GE(manager->crates->get_Count(), carried + 4);
        else
            EXPECT_EQ(manager->crates->get_Count(), carried) << "the guest waits for the host's layout";
        EXPECT_EQ(MatchCalls(), (std::vector<std::string>{"match.StartBattleSync", "match.SendPickupLayout"}));
    }
}

// ---- The host's layout on the guest ----

Ref<PickupLayoutRecord> Record(int32_t kind, Vector3 at, int32_t owner = -1)
{
    Ref<PickupLayoutRecord> r = PickupLayoutRecord::New();
    r->kind = kind;
    r->position = at;
    r->owner = owner;
    return r;
}

TEST_F(OnlineBattleScene, TheHostsLayoutReplacesTheGuestsCratesAndRefusesBadRecordsOneByOne)
{
    match->host = false;
    RunSetup();
    ASSERT_EQ(manager->crates->get_Count(), 1);
    Ref<GameObject> own = manager->crates->get_Item(0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        Ref<PickupLayoutRecord> record;
        bool placed;
    };
    const Case cases[] = {
        {Record(4, Vector3{0, 0, 0}, 1), true},     // the carried one, owned by player 1
        {Record(2, Vector3{1500, 0, -300}), true},  // a floating one
        {Record(7, Vector3{0, 0, 0}), false},       // a kind past the last
        {Record(-1, Vector3{0, 0, 0}), false},      // a kind before the first
        {Record(1, Vector3{0, 0, 0}, 2), false},    // an owner this battle has not
        {Record(1, Vector3{0, 0, 0}, -2), false},   // an owner below nobody
        {Record(1, Vector3{nan, 0, 0}), false},     // a position that is not a number
        {Record(1, Vector3{0, 0, inf}), false},     // an infinite one
        {nullptr, false},                           // no record at all
        {Record(6, Vector3{-2000, 0, 2000}), true}, // the valid ones after the bad still count
    };
    auto records = scriptrt::Array<Ref<PickupLayoutRecord>>::New(int32_t(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i)
        (*records)[int32_t(i)] = cases[i].record;
    LogRecorder log;
    EXPECT_EQ(OnlineBattle::ApplyPickupLayout(records, crate), 3);
    EXPECT_EQ(log.Count(kLogTypeWarning, "pickup layout"), 1u) << "one warning for the whole layout";
    EXPECT_EQ(log.Count(kLogTypeWarning, "7 record(s) refused"), 1u);
    EXPECT_FALSE(manager->crates->Contains(own)) << "the guest's own crate gave way";
    ASSERT_EQ(manager->crates->get_Count(), 3);
    const int32_t kinds[] = {4, 2, 6};
    const float xs[] = {0, 1500, -2000};
    for (int32_t i = 0; i < 3; ++i)
    {
        Ref<GameObject> object = manager->crates->get_Item(i);
        Ref<Game::PowerUp> p = object->GetComponent<Game::PowerUp>();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->kind, kinds[i]);
        EXPECT_FALSE(p->randomKind) << "the host's kind is not drawn again";
        EXPECT_EQ(object->get_transform()->get_position().x, xs[i]);
        EXPECT_EQ(object->get_activeSelf(), i != 0) << "a held one is hidden";
    }
    ASSERT_EQ(PlayerAt(1)->powerUps->get_Count(), 1);
    EXPECT_EQ(PlayerAt(1)->powerUps->get_Item(0)->get_gameObject(), manager->crates->get_Item(0));
    EXPECT_EQ(PlayerAt(0)->powerUps->get_Count(), 0);

    // A second layout (a resent one) leaves the second, not both.
    LogRecorder again;
    auto one = scriptrt::Array<Ref<PickupLayoutRecord>>::New(1);
    (*one)[0] = Record(3, Vector3{10, 0, 10});
    EXPECT_EQ(OnlineBattle::ApplyPickupLayout(one, nullptr), 1);
    EXPECT_EQ(again.Count(kLogTypeWarning, ""), 0u);
    ASSERT_EQ(manager->crates->get_Count(), 1);
    EXPECT_EQ(manager->crates->get_Item(0)->GetComponent<Game::PowerUp>()->kind, 3);
    EXPECT_EQ(PlayerAt(1)->powerUps->get_Count(), 0);
}

// ---- The backend's records ----

TEST(OnlineScoreRecord, AFreshRecordCountsOneAndReadsAsItsSevenParts)
{
    Ref<System::Object> response = "response"_s;
    Ref<Game::OnlineScoreRecord> score = Game::OnlineScoreRecord::New("Rival"_s, response);
    EXPECT_EQ(score->count, 1);
    EXPECT_EQ(score->source, response);
    EXPECT_EQ(score->ToString()->ToUTF8(), " | Rival | 1 | 0") << "the second value is not set yet";
    score->value = "1200"_s;
    score->count = 12;
    score->score = -3;
    EXPECT_EQ(score->ToString()->ToUTF8(), "1200 | Rival | 12 | -3");

    Ref<Game::OnlineEntryRecord> entry = Game::OnlineEntryRecord::New(response);
    EXPECT_EQ(entry->count, 1);
    EXPECT_EQ(entry->source, response);
}
} // namespace OnlineBattleTest
