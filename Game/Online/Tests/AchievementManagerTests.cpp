// The achievement manager: loading the table, progress and unlocking (rewards, the disabled stop,
// the unlocked-count chain, listeners before rewards, notices and platform reports), and the
// level and rank lookups.
#include <gtest/gtest.h>

#include "Game/Foundation/ProfileStore.h"
#include "Game/Online/Tests/AchievementTestSupport.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
using namespace Game;
using namespace AchievementTest;
using System::String;

using AchievementManagerTest = AchievementFixture;

std::string Utf8(const scriptrt::Ref<String>& s)
{
    return s.object() ? s->ToUTF8() : "<null>";
}

std::vector<int32_t> PointsSeen;
void RecordPoints(Ref<Achievement>)
{
    PointsSeen.push_back(ProfileStore::get_Instance()->get_Points());
}

int ChangesSeen = 0;
void RecordChange()
{
    ++ChangesSeen;
}
} // namespace

// The resets: without a signed-in player ResetAll changes nothing and the platform's screen is not
// asked for; ResetLocal locks every achievement and zeroes its progress in memory, once told to the
// listeners, and keeps the profile's points.
TEST_F(AchievementManagerTest, TheResetsNeedASignedInPlayerAndTheLocalOneLocksEverythingInMemory)
{
    Load({{11, 1, 2, 901}, {12, 3, 1, 902}});
    manager->ReportProgress(11, 2, true);
    manager->ReportProgress(12, 1, true);
    ASSERT_TRUE(manager->Achievements->get_Item(0)->Unlocked);
    ASSERT_EQ(manager->Achievements->get_Item(1)->Progress, 1);
    const int32_t points = ProfileStore::get_Instance()->get_Points();
    ChangesSeen = 0;
    auto handler = scriptrt::Bind<&RecordChange>();
    AchievementManager::add_AchievementsChanged(handler);

    manager->IsAuthenticated = false;
    LogRecorder log;
    manager->ResetAll();
    manager->ShowPlatformAchievements();
    EXPECT_TRUE(manager->Achievements->get_Item(0)->Unlocked) << "not signed in: nothing is reset";
    EXPECT_EQ(ChangesSeen, 0);
    EXPECT_EQ(log.Count("Showing the platform's achievements."), 0u);

    manager->ResetLocal();
    AchievementManager::remove_AchievementsChanged(handler);
    for (int32_t i = 0; i < manager->Achievements->get_Count(); ++i)
    {
        EXPECT_FALSE(manager->Achievements->get_Item(i)->Unlocked) << i;
        EXPECT_EQ(manager->Achievements->get_Item(i)->Progress, 0) << i;
    }
    EXPECT_EQ(ChangesSeen, 1);
    EXPECT_EQ(ProfileStore::get_Instance()->get_Points(), points) << "the points earned stay";
}

TEST_F(AchievementManagerTest, TheTableLoadsSeventySixLockedAchievementsInOrderAndFreshUnlockStates)
{
    manager->LoadDefinitions();
    auto flags = scriptrt::Array<AchievementFlag>::New(3);
    (*flags)[1].Unlocked = true;
    Statistics()->AchievementFlags = flags;
    (*manager->Achievements)[0]->Unlocked = true;

    manager->LoadDefinitions();
    ASSERT_EQ(manager->Achievements->get_Count(), 76);
    Ref<AchievementTable> table = AchievementTable::get_Instance();
    Ref<scriptrt::Array<AchievementFlag>> states = Statistics()->AchievementFlags;
    ASSERT_EQ(states->get_Length(), 76);
    for (int32_t i = 0; i < 76; ++i)
    {
        Ref<Achievement> a = manager->Achievements->get_Item(i);
        Ref<AchievementRow> row = table->rows->get_Item(i);
        EXPECT_EQ(a->Index, i);
        EXPECT_EQ(int32_t(a->Id), row->AchievementId);
        EXPECT_EQ(Utf8(a->Title), Utf8(row->Title));
        EXPECT_EQ(a->Goal, row->Goal);
        EXPECT_EQ(a->ProgressType, row->ProgressType);
        EXPECT_EQ(a->Enabled, row->Enabled);
        EXPECT_EQ(a->Progress, 0);
        EXPECT_FALSE(a->get_IsUnlocked());
        EXPECT_EQ(Utf8((*states)[i].Key), Utf8(a->Title));
        EXPECT_FALSE((*states)[i].Unlocked);
    }
    EXPECT_EQ(scriptrt::Box(manager->GetAchievement(AchievementId::Reward25)->Id)->ToString()->ToUTF8(), "Reward25");
}

TEST_F(AchievementManagerTest, ACellThatDoesNotParseLogsTheColumnsTextAndKeepsTheDefault)
{
    LogRecorder log;
    Load({{1, 5}, {1, 0, 1, 0, true, "*", "seven"}});
    EXPECT_EQ(log.Count(kLogTypeError, "seven"), 1u);
    EXPECT_EQ(log.Count(kLogTypeError, "Goal"), 1u) << "the column's own text leads the line";
    EXPECT_EQ(manager->Achievements->get_Item(1)->Goal, 0);
    EXPECT_EQ(manager->Achievements->get_Item(0)->Goal, 5);
}

TEST_F(AchievementManagerTest, AddedProgressPastTheGoalPaysOnceAndStillReportsThePercentage)
{
    Load({{11, 2, 2, 900}});
    Ref<Achievement> a = manager->Achievements->get_Item(0);
    manager->ReportProgress(11, 1, true);
    manager->ReportProgress(11, 1, true);
    EXPECT_TRUE(a->get_IsUnlocked());
    EXPECT_EQ(ProfileStore::get_Instance()->get_Points(), 25);
    manager->ReportProgress(11, 1, true);
    EXPECT_EQ(a->Progress, 3);
    EXPECT_EQ(ProfileStore::get_Instance()->get_Points(), 25) << "no second reward";
    EXPECT_EQ(Calls(),
              (std::vector<std::string>{"platform t11 50", "notice 0", "platform t11 100", "platform t11 150"}));
}

TEST_F(AchievementManagerTest, ProgressRulesAsTheTableSays)
{
    struct Case
    {
        const char* what;
        std::vector<RowSpec> table;
        std::vector<std::tuple<int32_t, int32_t, bool>> reports;
        std::vector<int32_t> progress; // per achievement afterwards
        std::vector<bool> unlocked;
        int32_t points;
    } cases[] = {
        {"set never lowers", {{19, 10}}, {{19, 5, false}, {19, 3, false}}, {5}, {false}, 0},
        {"goal 0 unlocks at the first report of either kind",
         {{3, 0}, {4, 0}},
         {{3, 0, true}, {4, 0, false}},
         {0, 0},
         {true, true},
         0},
        {"id 900 by added progress pays 25", {{11, 1, 2, 900}}, {{11, 1, true}}, {1}, {true}, 25},
        {"id 900 by set progress pays nothing", {{11, 1, 2, 900}}, {{11, 1, false}}, {1}, {true}, 0},
        {"id 903 pays 500", {{11, 1, 2, 903}}, {{11, 4, true}}, {1}, {true}, 500},
        {"a disabled achievement ends the walk for its type",
         {{5, 9}, {5, 9, 1, 0, false}, {5, 9}},
         {{5, 1, true}},
         {1, 0, 0},
         {false, false, false},
         0},
        {"a type nobody uses changes nothing", {{5, 9}}, {{17, 1, true}}, {0}, {false}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ProfileStore::get_Instance()->set_Points(0);
        Load(c.table);
        for (const auto& [type, amount, add] : c.reports)
            manager->ReportProgress(type, amount, add);
        for (size_t i = 0; i < c.progress.size(); ++i)
        {
            EXPECT_EQ(manager->Achievements->get_Item(int32_t(i))->Progress, c.progress[i]) << i;
            EXPECT_EQ(manager->Achievements->get_Item(int32_t(i))->Unlocked, c.unlocked[i]) << i;
        }
        EXPECT_EQ(ProfileStore::get_Instance()->get_Points(), c.points);
    }
}

TEST_F(AchievementManagerTest, AnUnlockOfTypeTwentySixAdvancesTheNextOneThroughTheCount)
{
    Load({{3, 1}, {26, 1}, {26, 2}});
    manager->ReportProgress(3, 1, true);
    EXPECT_TRUE(manager->Achievements->get_Item(1)->Unlocked);
    EXPECT_TRUE(manager->Achievements->get_Item(2)->Unlocked) << "the first count unlock counted as well";
    EXPECT_EQ(manager->get_UnlockedCount(), 3);
    // Each notice follows its unlock's recount, so the outer unlock's notice comes last.
    std::vector<std::string> notices;
    for (const std::string& call : Calls())
        if (call.rfind("notice", 0) == 0)
            notices.push_back(call);
    EXPECT_EQ(notices, (std::vector<std::string>{"notice 1", "notice 2", "notice 0"}));
    EXPECT_TRUE((*Statistics()->AchievementFlags)[2].Unlocked);
}

TEST_F(AchievementManagerTest, ListenersOfTheUnlockRunBeforeThePointsAreAdded)
{
    Load({{11, 1, 2, 901}});
    PointsSeen.clear();
    auto handler = scriptrt::Bind<&RecordPoints>();
    AchievementManager::add_AchievementUnlocked(handler);
    manager->ReportProgress(11, 1, true);
    AchievementManager::remove_AchievementUnlocked(handler);
    EXPECT_EQ(PointsSeen, (std::vector<int32_t>{0}));
    EXPECT_EQ(ProfileStore::get_Instance()->get_Points(), 50);
    manager->Achievements->get_Item(0)->CompleteSilently();
    EXPECT_EQ(PointsSeen.size(), 1u) << "removed listeners hear nothing";
}

TEST_F(AchievementManagerTest, WithoutNoticeQueueOrPlatformServiceTheStepsAreSkippedAndSaidOnce)
{
    AchievementServices::S() = {};
    Load({{3, 1}, {3, 1}});
    LogRecorder log;
    manager->ReportProgress(3, 1, true);
    manager->ReportProgress(3, 1, true);
    EXPECT_TRUE(manager->Achievements->get_Item(1)->Unlocked);
    EXPECT_EQ(log.Count("No reward notice queue"), 1u);
    EXPECT_EQ(log.Count("No platform achievement service"), 1u);
    // Achievements without a platform identifier are never reported.
    AchievementServices::S().platform = RecordingPlatform::New();
    Load({{3, 1, 1, 0, true, ""}});
    manager->ReportProgress(3, 1, true);
    EXPECT_TRUE(Calls().empty());
}

TEST_F(AchievementManagerTest, LookupsFindTheFirstMatchOrWarn)
{
    Load({{1, 5, 1, 700, true, "p.a"}, {2, 5, 1, 700, true, "p.b"}});
    LogRecorder log;
    EXPECT_EQ(manager->GetAchievement(AchievementId::Submarines)->Index, 0);
    EXPECT_EQ(manager->GetAchievementByIndex(1)->ProgressType, 2);
    EXPECT_EQ(manager->FindByPlatformId("p.b"_s)->Index, 1);
    EXPECT_FALSE(manager->IsUnlocked(AchievementId::Submarines));
    EXPECT_EQ(log.lines.size(), 0u);
    EXPECT_TRUE(manager->GetAchievement(AchievementId::Fjord) == nullptr);
    EXPECT_TRUE(manager->GetAchievementByIndex(9) == nullptr);
    EXPECT_FALSE(manager->IsUnlocked(AchievementId(12345)));
    EXPECT_TRUE(manager->FindByPlatformId("p.z"_s) == nullptr);
    EXPECT_EQ(log.Count(kLogTypeWarning, "Fjord"), 1u);
    EXPECT_EQ(log.Count(kLogTypeWarning, "9"), 1u);
    EXPECT_EQ(log.Count(kLogTypeWarning, "12345"), 1u);
    EXPECT_EQ(log.Count(kLogTypeLog, "p.z"), 1u);
}

TEST_F(AchievementManagerTest, TheLegacyUnlockCompletesMostAchievementsWithoutReward)
{
    Load({{1, 5}, {1, 5, 1, 801}, {1, 5, 10}, {1, 5, 1, 0, false}, {11, 5, 2, 903}});
    manager->UnlockAllForLegacyProfile();
    std::vector<bool> unlocked;
    for (int32_t i = 0; i < 5; ++i)
        unlocked.push_back(manager->Achievements->get_Item(i)->Unlocked);
    EXPECT_EQ(unlocked, (std::vector<bool>{true, false, false, false, true}));
    EXPECT_EQ(ProfileStore::get_Instance()->get_Points(), 0);
}

TEST_F(AchievementManagerTest, LevelsFollowThePointsThresholds)
{
    Ref<PlayerLevelTable> table = PlayerLevelTable::get_Instance();
    ASSERT_EQ(table->rows->get_Count(), 100);
    const int32_t row1 = table->rows->get_Item(1)->Points;
    const int32_t row5 = table->rows->get_Item(5)->Points;
    struct Case
    {
        int32_t points;
        int32_t level;
    } cases[] = {
        {row5, table->rows->get_Item(5)->Level},       {row5 - 1, table->rows->get_Item(4)->Level},
        {row1 - 1, table->rows->get_Item(0)->Level},   {-1000, table->rows->get_Item(0)->Level},
        {INT32_MAX, table->rows->get_Item(99)->Level},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AchievementManager::GetLevelForPoints(c.points), c.level) << c.points;

    LogRecorder log;
    EXPECT_EQ(AchievementManager::GetPointsForLevel(6), row5);
    EXPECT_EQ(AchievementManager::GetPointsForLevel(100), table->rows->get_Item(99)->Points);
    EXPECT_EQ(log.lines.size(), 0u);
    EXPECT_EQ(AchievementManager::GetPointsForLevel(101), 0);
    EXPECT_EQ(AchievementManager::GetPointsForLevel(0), 0);
    EXPECT_EQ(log.Count(kLogTypeError, "101"), 1u);
    EXPECT_EQ(log.Count(kLogTypeError, "level 0"), 1u);
}

TEST_F(AchievementManagerTest, RanksAreTheLastHighestGoalAtOrBelowTheLevel)
{
    Load({{19, 1, 5}, {1, 1, 1}, {19, 10, 5}, {19, 10, 5}, {19, 20, 5}});
    EXPECT_EQ(manager->GetRankAchievement(15)->Index, 3);
    EXPECT_EQ(manager->GetRankAchievement(20)->Index, 4);
    EXPECT_EQ(manager->GetRankAchievement(0)->Index, 0);
    EXPECT_EQ(Utf8(manager->GetRankTitle(15)), "TITLE_3") << "the term, untranslated";

    Load({{19, 5, 5}, {19, 10, 5}});
    EXPECT_EQ(manager->GetRankAchievement(3)->Index, 0);

    // No rank at all (no rank among the definitions, or none loaded yet): no rank, no title, no
    // icon, rather than a fault in the summary rows that ask.
    Load({{19, 5, 1}});
    EXPECT_TRUE(manager->GetRankAchievement(3) == nullptr);
    EXPECT_TRUE(manager->GetRankTitle(3) == nullptr);
    manager->Achievements = nullptr;
    EXPECT_TRUE(manager->GetRankAchievement(3) == nullptr);
    EXPECT_TRUE(manager->GetRankIcon(3) == nullptr);
    Load({{19, 5, 5}, {19, 10, 5}});
    // Through the profile store's service.
    EXPECT_EQ(Utf8(Ref<IProfileAchievements>(manager)->GetLevelTitle(12)), "TITLE_1");
}

TEST_F(AchievementManagerTest, TheStartUpRegistrationMakesTheManagerTheStoresServiceAndTheStoreLoadsIt)
{
    ProfileServices::S().achievements = nullptr;
    AchievementManager::RegisterWithProfileStore();
    EXPECT_EQ(ProfileServices::S().achievements->q_object(), static_cast<System::Object*>(manager.get()));
    ASSERT_EQ(QuellinEngine::Object::FindObjectsOfType<ProfileStore>()->get_Length(), 1);
    manager->Achievements = nullptr;
    Frame(); // the store starts
    ASSERT_TRUE(manager->Achievements != nullptr);
    EXPECT_EQ(manager->Achievements->get_Count(), 76);
    EXPECT_EQ(Statistics()->AchievementFlags->get_Length(), 76);
}
