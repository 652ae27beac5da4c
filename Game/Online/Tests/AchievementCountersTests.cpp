// The statistics counters: what each recording operation counts, reports and saves, kinds outside
// the arrays, restoring and re-deriving after a load, the rebuild, and a profile that survives a
// fresh process.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "Game/Foundation/ProfileStore.h"
#include "Game/Online/StatisticsSnapshot.h"
#include "Game/Online/Tests/AchievementTestSupport.h"
#include "ScriptAPI/JsonUtility.h"
#include "ScriptAPI/GameObject.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
using namespace Game;
using namespace AchievementTest;

constexpr const char* kSecondRunVariable = "QUELLIN_ACHIEVEMENTS_SECOND_RUN";

// One achievement per progress type 0..27, goals out of reach: the platform fake then spells out
// every reported type.
std::vector<RowSpec> EveryType()
{
    std::vector<RowSpec> rows;
    for (int32_t type = 0; type <= 27; ++type)
        rows.push_back({type, 1000000});
    return rows;
}

int32_t Saves(const std::vector<std::string>& calls)
{
    int32_t n = 0;
    for (const std::string& call : calls)
        n += call == "Backend.UploadStatistics()" ? 1 : 0;
    return n;
}

class AchievementCountersTest : public AchievementFixture
{
};
} // namespace

TEST_F(AchievementCountersTest, MatchEndsReportAsTheTableSays)
{
    struct Case
    {
        bool won;
        int32_t a, b;
        std::vector<int32_t> types;
    } cases[] = {
        {false, 1, 3, {12}},        {true, 1, 3, {12, 11, 16, 24, 27}}, {true, 2, 2, {12, 11, 16, 23}},
        {true, 0, 1, {12, 11, 15}}, {true, 1, 0, {12, 11, 15, 24}},     {true, 1, 5, {12, 11, 24}},
        {true, 0, 5, {12, 11}},
    };
    for (const Case& c : cases)
    {
        Load(EveryType());
        const int32_t before = manager->get_MatchWins();
        manager->RecordMatchEnd(c.won, c.a, c.b);
        EXPECT_EQ(ReportedTypes(), c.types) << c.won << " " << c.a << " " << c.b;
        EXPECT_EQ(manager->get_MatchWins(), before + (c.won ? 1 : 0));
    }
}

TEST_F(AchievementCountersTest, GameOversCountWhatTheirFlagsSay)
{
    Load(EveryType());
    manager->RecordGameOver(1, false, false);
    EXPECT_EQ(ReportedTypes(), (std::vector<int32_t>{14}));
    Ref<ProfileStatistics> s = Statistics();
    EXPECT_EQ(s->Total3, 1);
    EXPECT_EQ(s->Total1 + s->Total2 + s->Total6, 0);
    EXPECT_EQ(std::vector<int32_t>(s->CountsC->begin(), s->CountsC->end()), (std::vector<int32_t>{0, 0, 0, 0}));

    manager->RecordGameOver(2, true, true);
    EXPECT_EQ(ReportedTypes(), (std::vector<int32_t>{14, 13, 25}));
    EXPECT_EQ((*s->CountsC)[2], 1);
    EXPECT_EQ(s->Total6, 1);
    EXPECT_EQ(s->Total1, 1);
    manager->RecordGameOver(2, false, true);
    EXPECT_EQ(ReportedTypes(), (std::vector<int32_t>{14}));
    EXPECT_EQ(s->Total2, 1);
    EXPECT_EQ(s->Total3, 3);
}

TEST_F(AchievementCountersTest, EachSetterStoresReportsOneStepAndSaves)
{
    struct Case
    {
        const char* name;
        std::function<void(AchievementManager&, int32_t)> set;
        std::function<int32_t(ProfileStatistics&)> field;
        std::vector<int32_t> types;
    } cases[] = {
        {"OnlineWins", &AchievementManager::set_OnlineWins, [](ProfileStatistics& s) { return s.Total1; }, {25}},
        {"OnlineLosses", &AchievementManager::set_OnlineLosses, [](ProfileStatistics& s) { return s.Total2; }, {}},
        {"GameOvers", &AchievementManager::set_GameOvers, [](ProfileStatistics& s) { return s.Total3; }, {14}},
        {"PowerUpsUsed", &AchievementManager::set_PowerUpsUsed, [](ProfileStatistics& s) { return s.Total4; }, {20}},
        {"MatchWins", &AchievementManager::set_MatchWins, [](ProfileStatistics& s) { return s.Total5; }, {11}},
        {"GameOverWins", &AchievementManager::set_GameOverWins, [](ProfileStatistics& s) { return s.Total6; }, {13}},
        {"AirLaunches", &AchievementManager::set_AirLaunches, [](ProfileStatistics& s) { return s.Total7; }, {10}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Load(EveryType());
        c.set(*manager, 9);
        EXPECT_EQ(c.field(*Statistics()), 9);
        EXPECT_EQ(ReportedTypes(), c.types);
        for (int32_t type : c.types)
            EXPECT_EQ(manager->Achievements->get_Item(type)->Progress, 1) << "one step, whatever the value";
        EXPECT_EQ(Saves(ProfileFakes::TakeCalls()), 1);
    }
}

TEST_F(AchievementCountersTest, SinksAndPowerUpsCountByKind)
{
    Load(EveryType());
    const int32_t typeOfKind[] = {-1, 1, 2, 3, 6, 5, 4};
    for (int32_t kind = 0; kind <= 6; ++kind)
    {
        manager->RecordUnitSunk(kind);
        EXPECT_EQ((*manager->get_SunkCounts())[kind], 1);
        EXPECT_EQ(ReportedTypes(), kind == 0 ? std::vector<int32_t>{} : std::vector<int32_t>{typeOfKind[kind]});
        EXPECT_EQ(Saves(ProfileFakes::TakeCalls()), 1);
    }
    struct
    {
        int32_t kind;
        std::vector<int32_t> types;
    } powerUps[] = {{6, {20, 22}}, {4, {20, 21}}, {2, {20, 7}}, {0, {20}}};
    for (const auto& p : powerUps)
    {
        manager->RecordPowerUpUsed(p.kind);
        EXPECT_EQ((*manager->get_PowerUpCounts())[p.kind], 1);
        EXPECT_EQ(ReportedTypes(), p.types);
    }
    EXPECT_EQ(manager->get_PowerUpsUsed(), 4);
}

TEST_F(AchievementCountersTest, KindsOutsideTheArraysWarnOnceAndCountNothing)
{
    Load(EveryType());
    Ref<ProfileStatistics> s = Statistics();
    LogRecorder log;
    // Ship type 7 (the transport) has no place in a seven-element array.
    for (int32_t kind : {7, -1, INT32_MIN})
    {
        manager->RecordUnitSunk(kind);
        manager->RecordPowerUpUsed(kind);
    }
    EXPECT_EQ(log.Count(kLogTypeWarning, "Not counted"), 6u);
    EXPECT_TRUE(ReportedTypes().empty());
    EXPECT_EQ(Saves(ProfileFakes::TakeCalls()), 0);
    EXPECT_EQ(s->Total4, 0);
    for (int32_t v : *s->CountsA)
        EXPECT_EQ(v, 0);

    // A won game over of a kind the wins array has no place for still counts the win.
    log.Clear();
    manager->RecordGameOver(4, true, false);
    EXPECT_EQ(log.Count(kLogTypeWarning, "Not counted"), 1u);
    EXPECT_EQ(ReportedTypes(), (std::vector<int32_t>{14, 13}));
    EXPECT_EQ(s->Total6, 1);
    for (int32_t v : *s->CountsC)
        EXPECT_EQ(v, 0);
}

TEST_F(AchievementCountersTest, RestoringUnlocksByPositionWithoutRewardAndReDerivesFromCounters)
{
    Load({{11, 1, 2, 900}, {13, 3}, {12, 4}, {1, 2}, {7, 1}, {9, 1}, {26, 2}, {19, 5}});
    Ref<ProfileStatistics> s = Statistics();
    auto flags = scriptrt::Array<AchievementFlag>::New(9); // one more than there are achievements
    (*flags)[0].Unlocked = true;
    (*flags)[4].Unlocked = true;
    (*flags)[8].Unlocked = true;
    s->AchievementFlags = flags;
    s->Total6 = 3;                                    // games won
    s->Total5 = 2;                                    // matches won
    s->Total3 = 40;                                   // played: not what type 12 reads
    manager->Achievements->get_Item(3)->Progress = 1; // above its counter (0): never lowered
    ProfileStore::get_Instance()->set_Level(7);
    manager->Achievements->get_Item(7)->Unlocked = false; // the level report above already unlocked it
    s->Total8 = 2;                                        // after the recount that unlock made

    manager->RestoreAndSync();
    std::vector<bool> unlocked;
    std::vector<int32_t> progress;
    for (int32_t i = 0; i < 8; ++i)
    {
        unlocked.push_back(manager->Achievements->get_Item(i)->Unlocked);
        progress.push_back(manager->Achievements->get_Item(i)->Progress);
    }
    EXPECT_EQ(unlocked, (std::vector<bool>{true, true, false, false, true, true, true, true}));
    EXPECT_EQ(progress, (std::vector<int32_t>{1, 3, 2, 1, 1, 1, 2, 5}));
    EXPECT_EQ(ProfileStore::get_Instance()->get_Points(), 0) << "restoring pays no reward";
}

TEST_F(AchievementCountersTest, RebuildKeepsOnlyWhatTheCountersReach)
{
    Load({{7, 1}, {14, 2}, {14, 5}});
    manager->RecordPowerUpUsed(2);
    manager->set_GameOvers(1);
    manager->set_GameOvers(2);
    ASSERT_TRUE(manager->Achievements->get_Item(0)->Unlocked);
    ASSERT_TRUE(manager->Achievements->get_Item(1)->Unlocked);

    manager->LoadDefinitionsFrom(Rows({{7, 1}, {14, 2}, {14, 5}}));
    manager->RestoreAndSync(); // the rebuild's second step over the fixture table
    EXPECT_FALSE(manager->Achievements->get_Item(0)->Unlocked) << "type 7 has no counter";
    EXPECT_TRUE(manager->Achievements->get_Item(1)->Unlocked);
    EXPECT_EQ(manager->Achievements->get_Item(2)->Progress, 2);

    // The rebuild itself, over the game's table.
    manager->Rebuild();
    EXPECT_EQ(manager->Achievements->get_Count(), 76);
    EXPECT_EQ(manager->GetAchievement(AchievementId::Games10)->Progress, 2);
}

TEST_F(AchievementCountersTest, AFreshProcessShowsTheSameCountersAndUnlocksWithoutPayingTwice)
{
    if (const char* folder = std::getenv(kSecondRunVariable))
    {
        prefs.Remove();
        prefs.Attach(folder);
        ProfileFakes::RegisterFakes(false);
        manager = AchievementManager::get_Instance();
        ProfileServices::S().achievements = Ref<IProfileAchievements>(manager);
        Ref<ProfileStore> store = ProfileStore::get_Instance();
        Frame(); // the store starts: definitions, then the stored profile
        Ref<ProfileStatistics> s = store->get_Statistics();
        EXPECT_EQ((*s->CountsA)[1], 2);
        EXPECT_EQ(s->Total3, 1);
        EXPECT_EQ(s->Total6, 1);
        EXPECT_EQ(s->Total5, 10);
        EXPECT_EQ(store->get_Points(), 25) << "the reward is not paid again";
        EXPECT_TRUE(manager->IsUnlocked(AchievementId::Destroyer1));
        EXPECT_EQ(manager->GetAchievement(AchievementId::Destroyer10)->Progress, 2);
        EXPECT_TRUE(manager->IsUnlocked(AchievementId::Win1));
        EXPECT_TRUE(manager->IsUnlocked(AchievementId::Reward25));
        EXPECT_FALSE(manager->IsUnlocked(AchievementId::Reward50));
        EXPECT_EQ(manager->GetAchievement(AchievementId::Reward50)->Progress, 10);
        EXPECT_EQ(manager->get_UnlockedCount(), s->Total8);
        if (!HasFailure())
            std::ofstream(std::string(folder) + "/read-back") << "ok\n";
        prefs.root = "/nonexistent";
        return;
    }
    // The first run: the store placed in the boot scene, the manager registered before it starts.
    Ref<ProfileStore> store = QuellinEngine::GameObject::New("Profile"_s)->AddComponent<ProfileStore>();
    Frame();
    ASSERT_EQ(manager->Achievements->get_Count(), 76);
    manager->RecordUnitSunk(1);
    manager->RecordUnitSunk(1);
    manager->RecordGameOver(1, true, false);
    for (int i = 0; i < 10; ++i)
        manager->RecordMatchEnd(true, 0, 0);
    EXPECT_EQ(store->get_Points(), 25);
    EXPECT_TRUE(manager->IsUnlocked(AchievementId::Reward25));
    prefs.Restart();

    const int status = prefs.RunInFreshProcess(
        kSecondRunVariable, "quellin_game_online_tests",
        "AchievementCountersTest.AFreshProcessShowsTheSameCountersAndUnlocksWithoutPayingTwice");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the second run failed (status " << status << ")";
    EXPECT_TRUE(std::filesystem::exists(prefs.root + "/read-back")) << "the second run did not read the profile";
}

TEST_F(AchievementCountersTest, TheSnapshotHoldsTheRecordsJsonOrTheTextItWasGiven)
{
    Load(EveryType());
    manager->RecordUnitSunk(3);
    Ref<StatisticsSnapshot> snapshot = StatisticsSnapshot::New(Statistics());
    Ref<ProfileStatistics> back = QuellinEngine::JsonUtility::FromJson<ProfileStatistics>(snapshot->Json);
    EXPECT_EQ((*back->CountsA)[3], 1);
    EXPECT_EQ(StatisticsSnapshot::New("{}"_s)->Json->ToUTF8(), "{}");
}
