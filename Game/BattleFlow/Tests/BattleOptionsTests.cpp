// What the battle manager does around the battle itself: the salvo size it takes from the ship
// table when it wakes, the game-speed option, and leaving to the menu when the match asked for it.
#include <algorithm>

#include <gtest/gtest.h>

#include "Game/BattleFlow/Tests/BattleFixture.h"
#include "Generated/GameTables.h"
#include "ScriptAPI/PlayerPrefs.h"
#include "Tests/Support/LogRecorder.h"

namespace BattleTest
{
// A second view, to tell the order views are called in.
class SecondView : public System::Object, public Game::IBattleView
{
    SCRIPT_CLASS(SecondView, System::Object);

public:
    void ShowTurnBanner(int32_t, Ref<System::String>, int32_t, int32_t, int32_t) override
    {
        Trace().push_back("second.ShowTurnBanner");
    }
};
} // namespace BattleTest

SCRIPT_REFLECT(BattleTest::SecondView, "BattleTest", SCRIPT_IMPLEMENTS(Game::IBattleView));

namespace
{
using namespace BattleTest;
using Game::BattleManager;
using QuellinEngine::PlayerPrefs;
using scriptrt::Ref;

using BattleOptions = BattleScene;

TEST_F(BattleOptions, TheSalvoFitsTheShipWithTheMostTurretMounts)
{
    int32_t most = 0;
    for (int32_t row = 0; row < Game::ShipTable::get_Instance()->RowCount(); ++row)
        most = std::max(most, Game::ShipTable::get_Instance()->GetTypedRow(row)->Weapons->get_Count());
    ASSERT_GT(most, 3) << "the table's largest ship carries more than the default three";
    EXPECT_EQ(state->shellsPerSalvo, most);
    EXPECT_EQ(manager->order.shellOffsets->get_Length(), most);
    EXPECT_EQ(manager->lastTurretOrder.shellOffsets->get_Length(), most);
}

TEST_F(BattleOptions, ViewsAreCalledInTheOrderTheyWereAddedUntilRemoved)
{
    AddUnit(0, 50, "Alpha");
    Ref<SecondView> second = SecondView::New();
    manager->AddView(Ref<Game::IBattleView>(second));
    manager->ShowTurnBanner();
    EXPECT_EQ(Starting(TakeTrace(), ""),
              (std::vector<std::string>{"view.ShowTurnBanner(1,Alpha,1,20,1)", "second.ShowTurnBanner"}));
    manager->RemoveView(Ref<Game::IBattleView>(view));
    manager->ShowTurnBanner();
    EXPECT_EQ(TakeTrace(), std::vector<std::string>{"second.ShowTurnBanner"});
    manager->RemoveView(Ref<Game::IBattleView>(second));
    manager->ShowTurnBanner();
    EXPECT_TRUE(TakeTrace().empty()) << "with no view the battle runs unseen";
}

TEST_F(BattleOptions, TheSpeedOptionPicksAPresetAndIsKeptExceptOnline)
{
    Ref<scriptrt::Array<float>> savedPresets = state->speedPresets;
    const float savedFactor = state->speedFactor;
    state->speedPresets = scriptrt::Array<float>::New(3);
    (*state->speedPresets)[0] = 1;
    (*state->speedPresets)[1] = 2;
    (*state->speedPresets)[2] = 3;
    struct Case
    {
        int32_t mode;
        const char* option;
        float expected;
    };
    const Case cases[] = {{1, "Fast", 3}, {2, "Slow", 1}, {0, "Normal", 2}, {1, "Warp", 2}, {3, "Fast", 2}};
    for (const Case& c : cases)
    {
        state->gameMode = c.mode;
        BattleManager::SetSpeedOption(System::String::FromUTF8(c.option));
        EXPECT_EQ(state->speedFactor, c.expected) << c.option << " in mode " << c.mode;
        EXPECT_EQ(PlayerPrefs::GetFloat(BattleManager::SpeedPreferenceKey()), c.expected);
        EXPECT_EQ(Starting(TakeTrace(), "view.ShowSpeedLocked").size(), c.mode == 3 ? 1u : 0u);
    }
    state->speedPresets = savedPresets;
    state->speedFactor = savedFactor;
}

TEST_F(BattleOptions, AReturnAskedForDuringTheTurnHappensAtTheNextTurnOffline)
{
    struct Case
    {
        int32_t mode;
        bool leaves;
    };
    const Case cases[] = {{0, true}, {1, true}, {2, false}, {3, false}};
    for (const Case& c : cases)
    {
        TearDown();
        SetUp();
        AddUnit(0, 50, "Alpha");
        state->gameMode = c.mode;
        state->set_SelectedLevel(Game::LevelRecord::New());
        manager->returnToMenuPending = true;
        LogRecorder log; // the menu scene is not part of the tests' data
        manager->NextTurn();
        EXPECT_EQ(manager->returnToMenuPending, !c.leaves) << "mode " << c.mode;
        EXPECT_EQ(Starting(TakeTrace(), "view.ShowLoadingIndicator").size(), c.leaves ? 1u : 0u) << "mode " << c.mode;
        EXPECT_EQ(state->get_SelectedLevel() == nullptr, c.leaves) << "mode " << c.mode;
        state->set_SelectedLevel(nullptr);
    }
}
} // namespace
