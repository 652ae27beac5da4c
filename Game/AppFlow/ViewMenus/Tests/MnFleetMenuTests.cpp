// The fleet menu view around its editor: the editor made on show and gone on hide with the
// filled slots kept, done refused for an empty fleet, the leave question answered both ways and
// abandoned by a hide, back from a ship's details, and the menu scene's fleet screen restored.
#include <gtest/gtest.h>

#include "Game/AppFlow/ViewMenus/Tests/ViewMenuFixture.h"
#include "Game/BattleFlow/GameSetupFlows.h"
#include "Game/BattleUnits/Fleet/FleetMenuController.h"
#include "Game/DataBinding/ConfirmRequest.h"
#include "Game/DataBinding/EventAggregator.h"
#include "scriptrt/Delegate.h"

namespace
{
using Game::FleetBuilder;
using Game::FleetMenuController;
using scriptrt::Ref;
using Strings = std::vector<std::string>;

class MnFleetMenuTest : public ViewMenuTest::ViewMenuScene
{
protected:
    void SetUp() override
    {
        ViewMenuScene::SetUp();
        asked = nullptr;
        Game::EventAggregator::Subscribe(
            Ref<System::Delegate>(Ref<System::Action1<Ref<System::Object>>>(
                scriptrt::Lambda([](Ref<System::Object> m) { asked = scriptrt::Cast<Game::ConfirmRequest>(m); }))),
            scriptrt::typeof<Game::ConfirmRequest>(), listener);
        // The players whose factions the two sides show.
        state->players = System::Collections::Generic::List<Ref<Game::PlayerRecord>>::New();
        state->players->Add(Game::GameSetupFlows::NewPlayer(0, Game::PlayerRecord::kHuman, 2, 0, 600));
        state->players->Add(Game::GameSetupFlows::NewPlayer(1, Game::PlayerRecord::kComputer, 4, 1, 600));
        fleetMenu->set_Budget(600);
        fleetMenu->set_EditorMode(Game::MnFleetMenu::kFirstSide);
    }
    void TearDown() override
    {
        asked = nullptr;
        ViewMenuScene::TearDown();
    }
    Ref<FleetBuilder> Builder() { return fleetMenu->Editor != nullptr ? fleetMenu->Editor->builder : nullptr; }

    static inline Ref<Game::ConfirmRequest> asked;
};

TEST_F(MnFleetMenuTest, ShownTheEditorOpensForTheSideAndHiddenItKeepsTheFilledSlotsAndGoes)
{
    struct Case
    {
        int32_t mode;
        int32_t nation;
    };
    for (const Case& c : {Case{Game::MnFleetMenu::kFirstSide, 2}, Case{Game::MnFleetMenu::kSecondSide, 4}})
    {
        SCOPED_TRACE(c.mode);
        fleetMenu->set_EditorMode(c.mode);
        fleetMenu->Open();
        ASSERT_TRUE(Builder() != nullptr);
        EXPECT_EQ(fleetMenu->OpenCount, 1);
        EXPECT_FALSE(fleetMenu->IsDone);
        EXPECT_EQ(Builder()->points, 600);
        EXPECT_EQ(Builder()->nation, c.nation);
        EXPECT_EQ(Builder()->mode, FleetBuilder::kSetupMode);
        // While it lives the editor's controller is the fleet screen the builder's cards reach.
        EXPECT_TRUE(FleetMenuController::S().instance.object() == fleetMenu->Editor.object());
        Builder()->AddShip(0);
        Builder()->AddShip(1);
        Ref<Game::ShipData> second = (*Builder()->slots)[1];
        Ref<QuellinEngine::GameObject> editor = fleetMenu->EditorInstance;
        fleetMenu->DoneCommand();
        EXPECT_FALSE(fleetMenu->get_IsVisible());
        EXPECT_TRUE(fleetMenu->IsDone);
        ASSERT_EQ(fleetMenu->SelectedShips->get_Length(), 2);
        EXPECT_TRUE((*fleetMenu->SelectedShips)[1].object() == second.object());
        EXPECT_TRUE(fleetMenu->EditorInstance == nullptr);
        EXPECT_TRUE(editor == nullptr); // destroyed at once
        EXPECT_TRUE(FleetMenuController::S().instance == nullptr);
    }
    EXPECT_EQ(TakeNotices(), Strings{});
}

TEST_F(MnFleetMenuTest, DoneWithAnEmptyFleetWarnsAndKeepsTheEditorOpen)
{
    fleetMenu->Open();
    ASSERT_TRUE(Builder() != nullptr);
    fleetMenu->DoneCommand();
    EXPECT_EQ(TakeNotices(), Strings{"2:viewmenu_fleet_empty"});
    EXPECT_FALSE(fleetMenu->IsDone);
    EXPECT_TRUE(fleetMenu->get_IsVisible());
    EXPECT_TRUE(fleetMenu->EditorInstance != nullptr);
}

TEST_F(MnFleetMenuTest, TheLeaveQuestionKeepsTheFleetOnConfirmAndLeavesOnCancel)
{
    for (bool stay : {true, false})
    {
        SCOPED_TRACE(stay ? "stay" : "leave");
        asked = nullptr;
        fleetMenu->Open();
        ASSERT_TRUE(Builder() != nullptr);
        Builder()->AddShip(0);
        fleetMenu->IsDone = true;
        fleetMenu->LeaveCommand();
        ASSERT_TRUE(asked != nullptr);
        EXPECT_TRUE(fleetMenu->PendingQuestion.object() == asked.object());
        EXPECT_EQ(asked->Message->ToUTF8(), "viewmenu_leave_fleet_question");
        if (stay)
            asked->Confirm();
        else
            asked->Cancel();
        Frame();
        Frame();
        EXPECT_TRUE(fleetMenu->PendingQuestion == nullptr);
        EXPECT_EQ(fleetMenu->get_IsVisible(), stay);
        EXPECT_EQ(fleetMenu->IsDone, stay);
        if (stay)
        {
            ASSERT_TRUE(Builder() != nullptr);
            EXPECT_EQ(Builder()->FilledSlotCount(), 1);
            fleetMenu->Close();
        }
    }
}

TEST_F(MnFleetMenuTest, HidingTheViewAbandonsAnOpenLeaveQuestionSoItsWaiterEnds)
{
    fleetMenu->Open();
    fleetMenu->LeaveCommand();
    ASSERT_TRUE(asked != nullptr);
    fleetMenu->Close();
    EXPECT_FALSE(asked->IsPending);
    EXPECT_FALSE(asked->IsConfirmed);
    EXPECT_TRUE(fleetMenu->PendingQuestion == nullptr);
    Frame();
    Frame();
    EXPECT_FALSE(fleetMenu->get_IsVisible());
}

TEST_F(MnFleetMenuTest, BackFromAShipsDetailsReturnsToTheOverviewWithoutAQuestion)
{
    fleetMenu->Open();
    ASSERT_TRUE(Builder() != nullptr);
    Builder()->AddShip(0);
    Builder()->OpenDetails();
    ASSERT_EQ(Builder()->state, FleetBuilder::kDetails);
    fleetMenu->LeaveCommand();
    EXPECT_TRUE(asked == nullptr);
    EXPECT_EQ(Builder()->state, FleetBuilder::kOverview);
    EXPECT_EQ(Builder()->FilledSlotCount(), 1);
    EXPECT_TRUE(fleetMenu->get_IsVisible());
}

TEST_F(MnFleetMenuTest, TheMenuScenesOwnFleetScreenComesBackWhenTheEditorGoes)
{
    Ref<QuellinEngine::GameObject> own = Named("OwnFleetMenu", nullptr);
    Ref<FleetMenuController> scene = own->AddComponent<FleetMenuController>();
    ASSERT_TRUE(FleetMenuController::S().instance.object() == scene.object());
    fleetMenu->Open();
    EXPECT_FALSE(FleetMenuController::S().instance.object() == scene.object());
    fleetMenu->Close();
    EXPECT_TRUE(FleetMenuController::S().instance.object() == scene.object());
    EXPECT_TRUE(Game::FleetEditing::S().screens.object() == static_cast<System::Object*>(scene.get()));
}
} // namespace
