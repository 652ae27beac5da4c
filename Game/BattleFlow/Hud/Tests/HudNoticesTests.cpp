// The battle's game over through the HUD's view: a profile just below a rank's points that the
// battle's score carries past it queues one rank-up (the bar starting at the old rank) and shows
// it; the game-over window's continue (through the HUD) then hides it, and the press after that
// leaves the battle.
#include <gtest/gtest.h>

#include "Game/BattleFlow/Hud/Tests/HudFixture.h"
#include "Game/BattleFlow/Notices/ProgressNotices.h"
#include "Game/BattleUnits/Hud/BattleControls.h"
#include "Game/Foundation/ProfileStore.h"
#include "Game/Online/AchievementManager.h"
#include "Tests/Support/LogRecorder.h"

namespace HudTest
{
using BattleTest::Starting;
using BattleTest::TakeTrace;
using Game::AchievementManager;

using HudNoticesTest = HudScene;

TEST_F(HudNoticesTest, AGameOverThatCrossesARanksPointsQueuesAndShowsOneRankUpBeforeTheWayOut)
{
    Ref<Game::ProfileStore> profile = Game::ProfileStore::get_Instance();
    const int32_t savedPoints = profile->get_Points(), savedLevel = profile->get_Level();
    const int32_t level = 4;
    const int32_t threshold = AchievementManager::GetPointsForLevel(level);
    ASSERT_EQ(AchievementManager::GetLevelForPoints(threshold - 1), level - 1);
    profile->set_Points(threshold - 1);
    profile->set_Level(level - 1);

    Ref<QuellinEngine::GameObject> noticesObject = NewObject("Notices", nullptr);
    Ref<Game::ProgressNoticeQueue> queue = noticesObject->AddComponent<Game::ProgressNoticeQueue>();
    queue->rankPanel = NewObject("RankPanel", noticesObject->get_transform());
    queue->rankPanel->SetActive(false);
    queue->rankPanel->AddComponent<Game::RankProgressBar>();
    Ref<QuellinEngine::GameObject> controlsObject = NewObject("Controls", nullptr);
    Ref<Game::BattleControls> controls = controlsObject->AddComponent<Game::BattleControls>();
    ASSERT_EQ(Game::BattleControls::get_Instance(), controls) << "the controls the HUD's button reaches";

    AddUnit(0, 50, "A");
    AddUnit(1, 40, "B");
    (*manager->scores)[0] = 5;
    {
        LogRecorder log; // the save's and the sign-in's lines
        manager->GameOver(0, false);
    }
    // The score and the rewards of the achievements the win unlocks: one rank-up, to the level
    // of the new total, whatever it is; the bar starts at the old one.
    const int32_t reached = AchievementManager::GetLevelForPoints(profile->get_Points());
    ASSERT_GE(reached, level);
    EXPECT_EQ(profile->get_Level(), reached);
    Ref<Game::RankProgressBar> bar = queue->rankPanel->GetComponent<Game::RankProgressBar>();
    // The achievements the win unlocks queue up as well; one rank-up among them.
    const int32_t queued = queue->get_Count();
    int32_t rankUps = 0;
    for (int32_t i = 0; i < queued; ++i)
        if (queue->notices->get_Item(i).isAchievement == 0)
        {
            ++rankUps;
            EXPECT_EQ(queue->notices->get_Item(i).rankIndex, reached);
        }
    EXPECT_EQ(rankUps, 1);
    EXPECT_EQ(bar->rank, queue->notices->get_Item(0).isAchievement == 0 ? reached : level - 1);
    EXPECT_EQ(queue->cursor, 0) << "the first notice shown at the game over";
    TakeTrace();

    LogRecorder log; // the menu scene is not part of the tests' data
    // The presses come through the HUD, as the game-over window's continue button sends them.
    for (int32_t press = 0; press < queued; ++press)
    {
        hud->LeaveOrContinue();
        EXPECT_TRUE(Starting(TakeTrace(), "view.ShowLoadingIndicator").empty()) << press;
    }
    EXPECT_EQ(queue->get_Count(), 0);
    hud->LeaveOrContinue();
    EXPECT_EQ(Starting(TakeTrace(), "view.ShowLoadingIndicator").size(), 1u);

    profile->set_Points(savedPoints);
    profile->set_Level(savedLevel);
    QuellinEngine::Object::DestroyImmediate(controlsObject);
    QuellinEngine::Object::DestroyImmediate(noticesObject);
}
} // namespace HudTest
