// A whole battle in a small scene: two ships a side take their turns in initiative order, each
// firing its turret at the first enemy still afloat, through frames on a virtual clock (banners,
// delayed turn starts), until one side is sunk. The view sees the banners and then the game-over
// window, in order, and the battle ends exactly once.
#include <gtest/gtest.h>

#include "Game/BattleFlow/Tests/BattleFixture.h"

namespace
{
using namespace BattleTest;
using scriptrt::Ref;

using BattleEndToEnd = BattleScene;

TEST_F(BattleEndToEnd, FourShipsFightUntilOneSideIsSunk)
{
    scriptrt::vector<Ref<FakeUnit>> fleet = {AddUnit(0, 70, "A1"), AddUnit(0, 50, "A2"), AddUnit(1, 60, "B1"),
                                             AddUnit(1, 40, "B2")};
    const int32_t pointsPerSink = 100 / state->battleValue5;

    manager->NextTurn(); // the set-up's first turn
    int turns = 0;
    while (!manager->gameOver && turns < 40)
    {
        Run(1.6); // the banner's delay: the turn begins
        ASSERT_FALSE(manager->turnTimerPaused);
        Ref<FakeUnit> shooter = manager->activeUnit->GetComponent<FakeUnit>();
        shooter->target = nullptr;
        for (const Ref<FakeUnit>& enemy : fleet)
            if (shooter->target == nullptr && enemy->data->owner != shooter->data->owner && !enemy->IsOutOfPlay())
                shooter->target = enemy->get_gameObject();
        manager->SetSelectedObject(manager->activeUnit);
        manager->SelectTurret(0);
        manager->SetHeading(45);
        manager->SetPower(0.8f);
        manager->FireSelectedWeapon();
        Run(0.5);
        if (!manager->gameOver)
            manager->NextTurn();
        ++turns;
    }
    ASSERT_TRUE(manager->gameOver);

    std::vector<std::string> shown;
    for (const std::string& entry : TakeTrace())
        if (entry.rfind("view.ShowTurnBanner", 0) == 0 || entry.rfind("view.ShowGameOver", 0) == 0 ||
            entry.find(".TakeDamage") != std::string::npos)
            shown.push_back(entry);
    const std::string sides = "[" + std::to_string(2 * pointsPerSink) + "," + std::to_string(pointsPerSink) + "]";
    const std::vector<std::string> expected = {
        "view.ShowTurnBanner(1,A1,1,20,1)",   "B1.TakeDamage(60)",
        "view.ShowTurnBanner(2,B1,1,20,3)",   "A1.TakeDamage(60)",
        "view.ShowTurnBanner(1,A2,1,20,1)",   "B1.TakeDamage(60)", // B1 sinks
        "view.ShowTurnBanner(2,B2,1,20,3)",   "A1.TakeDamage(60)", // A1 sinks
        "view.ShowTurnBanner(1,A2,2,20,1)",   "B2.TakeDamage(60)",
        "view.ShowTurnBanner(2,B2,2,20,3)",   "A2.TakeDamage(60)",
        "view.ShowTurnBanner(1,A2,3,20,1)",   "B2.TakeDamage(60)", // B2 sinks: side 1 has no ship left
        "view.ShowGameOver(0," + sides + ")",
    };
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(manager->roundNumber, 2);
    EXPECT_EQ((*manager->damageTaken)[0], 180);
    EXPECT_EQ((*manager->damageTaken)[1], 240);

    // Nothing moves after the end, frames included.
    manager->NextTurn();
    Run(3);
    EXPECT_TRUE(Starting(TakeTrace(), "view.").empty());
}
} // namespace
