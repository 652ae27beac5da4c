// The fleet menu screen over the fleet-building scene: done without a ship, the hand-over from
// player to player by game mode and the battle after the last, back from the details, the
// nation decorations, and the campaign's way in through the registered fleet screens.
#include <gtest/gtest.h>

#include "Game/AppFlow/OnlineFlowController.h"
#include "Game/BattleFlow/Online/Tests/RecordingMatch.h"
#include "Game/BattleUnits/Fleet/FleetMenuController.h"
#include "Game/BattleUnits/Fleet/Tests/FleetFixture.h"
#include "Game/Cameras/Vr/IVrSceneActions.h"
#include "Game/Foundation/Tests/PlatformFlagsTestAccess.h"
#include "Game/BattleUnits/ShipFactory.h"
#include "Game/Records/AppBootstrap.h"
#include "ScriptAPI/Object.h"

namespace FleetTest
{
using Game::FleetBuilder;
using Game::FleetMenuController;
using Game::PlayerRecord;
using QuellinEngine::GameObject;

class FleetMenuControllerTest : public FleetScene
{
protected:
    void SetUp() override
    {
        FleetScene::SetUp();
        Ref<GameObject> object = Named("FleetMenu", nullptr);
        object->SetActive(false);
        menu = object->AddComponent<FleetMenuController>();
        menu->root = Named("FleetRoot", object);
        menu->root->SetActive(false);
        menu->doneButton = Named("Done", menu->root);
        menu->builderPrefab = builderPrefab;
        menu->nationDecorations = scriptrt::Array<Ref<GameObject>>::New(5);
        for (int32_t i = 0; i < 5; ++i)
        {
            (*menu->nationDecorations)[i] = Named("Decoration", menu->root);
            (*menu->nationDecorations)[i]->SetActive(false);
        }
        object->SetActive(true);
        // The navigator's screens with the fleet menu as screen 8.
        Ref<scriptrt::Array<Ref<Game::MenuScreenPanel>>> panels =
            scriptrt::Array<Ref<Game::MenuScreenPanel>>::New(navigator->panels->get_Length() + 1);
        for (int32_t i = 0; i < navigator->panels->get_Length(); ++i)
            (*panels)[i] = (*navigator->panels)[i];
        (*panels)[navigator->panels->get_Length()] = menu;
        navigator->panels = panels;
        flow->fleetBudget = 1000;
    }
    void TearDown() override
    {
        menu = nullptr;
        FleetScene::TearDown();
    }
    void Players(int32_t count, int32_t mode)
    {
        state->gameMode = mode;
        state->players = System::Collections::Generic::List<Ref<PlayerRecord>>::New();
        for (int32_t i = 0; i < count; ++i)
        {
            Ref<PlayerRecord> player = PlayerRecord::New();
            player->faction = i + 1;
            player->money = 1000;
            state->players->Add(player);
        }
    }
    std::vector<bool> Decorations()
    {
        std::vector<bool> shown;
        for (int32_t i = 0; i < menu->nationDecorations->get_Length(); ++i)
            shown.push_back((*menu->nationDecorations)[i]->get_activeSelf());
        return shown;
    }
    static inline Ref<FleetMenuController> menu;
};

TEST_F(FleetMenuControllerTest, InVrTheMenuRegistersTheSceneActionsThatReachItsSlots)
{
    EXPECT_EQ(Game::IVrSceneActions::Get(), nullptr) << "the flat menu registers nothing";
    Game::ScopedVrForm vr;
    Ref<GameObject> object = Named("VrFleetMenu", nullptr);
    object->SetActive(false);
    Ref<FleetMenuController> vrMenu = object->AddComponent<FleetMenuController>();
    vrMenu->root = Named("VrFleetRoot", object);
    vrMenu->builderPrefab = builderPrefab;
    object->SetActive(true);
    Ref<Game::IVrSceneActions> actions = Game::IVrSceneActions::Get();
    ASSERT_NE(actions, nullptr);
    EXPECT_TRUE(actions->FleetMenuPresent());
    EXPECT_FALSE(actions->FleetScreenPresent()) << "no builder open yet";
    EXPECT_FALSE(actions->MarkerShown());

    Players(2, 2);
    vrMenu->Show(true);
    ASSERT_NE(vrMenu->builder, nullptr);
    EXPECT_TRUE(actions->FleetScreenPresent());
    Ref<FleetBuilder> b = vrMenu->builder;
    int32_t destroyer = -1;
    for (int32_t k = 0; k < b->shipCatalog->get_Length() && destroyer < 0; ++k)
        if ((*b->shipCatalog)[k]->typeId == 1)
            destroyer = k;
    ASSERT_GE(destroyer, 0);
    b->AddShip(destroyer);
    ASSERT_EQ(b->selectedSlot, 0) << "the ship bought ends selected";
    Ref<GameObject> model = (*b->slotModels)[0];
    actions->SelectSlotObject(model);
    EXPECT_EQ(b->selectedSlot, -1) << "the ray on the selected slot's model takes the selection off";
    actions->SelectSlotObject(model);
    EXPECT_EQ(b->selectedSlot, 0);

    b->vrSlotRow = Named("VrSlotRow", nullptr)->get_transform();
    actions->ScrollFleetList(2);
    EXPECT_FLOAT_EQ(b->vrSlotRow->get_localPosition().x, 20) << "the grip's drag moves the slot row";

    vrMenu->Show(false);
    QuellinEngine::Object::DestroyImmediate(object);
    EXPECT_EQ(Game::IVrSceneActions::Get(), nullptr) << "the menu gone, its actions go";
}

TEST_F(FleetMenuControllerTest, DoneWithoutAShipShowsTheEmptyFleetPopupAndStays)
{
    Players(2, 2);
    menu->Show(true);
    ASSERT_TRUE(menu->builder != nullptr);
    Ref<FleetBuilder> first = menu->builder;
    TakePopups();
    menu->OnDone();
    EXPECT_EQ(TakePopups(), std::vector<std::string>{"fleet_empty"});
    EXPECT_TRUE(menu->builder.object() == first.object());
    EXPECT_EQ(menu->currentPlayer, 0);
    EXPECT_TRUE(menu->IsShown());
}

TEST_F(FleetMenuControllerTest, ThreePlayersBuildInTurnAndTheLastStartsTheBattle)
{
    Players(3, 2);
    menu->Show(true);
    for (int32_t player = 0; player < 3; ++player)
    {
        SCOPED_TRACE(player);
        ASSERT_TRUE(menu->builder != nullptr);
        EXPECT_EQ(menu->currentPlayer, player);
        EXPECT_EQ(menu->builder->nation, player + 1);
        EXPECT_EQ(menu->builder->points, 1000);
        menu->builder->AddShip(0);
        menu->builder->AddShip(1);
        Ref<Game::ShipData> second = (*menu->builder->slots)[1];
        const size_t beginLines = log.Count("begin the battle");
        menu->OnDone();
        Ref<PlayerRecord> record = state->players->get_Item(player);
        ASSERT_EQ(record->battleShips->get_Count(), 2);
        EXPECT_TRUE(record->battleShips->get_Item(1).object() == second.object());
        if (player < 2)
        {
            EXPECT_TRUE(menu->builder == nullptr); // torn down at once, rebuilt a frame later
            Frame();
            EXPECT_TRUE(menu->IsShown());
            EXPECT_EQ(log.Count("begin the battle"), beginLines);
        }
        else
        {
            EXPECT_FALSE(menu->IsShown());
            EXPECT_TRUE(menu->builder == nullptr);
            EXPECT_EQ(log.Count("begin the battle"), beginLines + 1);
        }
    }
}

// Online, a built fleet and a random one both go to the peer and the screen waits: the match
// starts the battle once every fleet is in, never this device alone.
TEST_F(FleetMenuControllerTest, OnlineTheLocalPlayersFleetIsSentAndTheScreenWaits)
{
    using OnlineBattleTest::RecordingMatch;
    for (const bool random : {false, true})
    {
        SCOPED_TRACE(random ? "random" : "built");
        RecordingMatch::Install();
        Players(2, 3);
        for (int32_t i = 0; i < 2; ++i)
            state->players->get_Item(i)->index = i;
        const int32_t savedIndex = state->currentPlayerIndex;
        state->currentPlayerIndex = 1;
        menu->Show(true);
        ASSERT_TRUE(menu->builder != nullptr);
        EXPECT_EQ(menu->currentPlayer, 1) << "the local player of the match";
        const size_t beginLines = log.Count("begin the battle");
        TakePopups();
        if (random)
        {
            menu->OnStartOnline();
        }
        else
        {
            menu->builder->AddShip(0);
            menu->builder->AddShip(1);
            menu->OnDone();
        }
        const int32_t ships = state->players->get_Item(1)->battleShips->get_Count();
        EXPECT_GT(ships, 0);
        EXPECT_EQ(RecordingMatch::TakeCalls(),
                  std::vector<std::string>{"match.SendFleet(1," + std::to_string(ships) + ")"});
        EXPECT_EQ(TakePopups().size(), 1u) << "the waiting popup";
        EXPECT_FALSE(menu->doneButton->get_activeSelf());
        EXPECT_EQ(log.Count("begin the battle"), beginLines);
        menu->Show(false);
        state->currentPlayerIndex = savedIndex;
        RecordingMatch::Uninstall();
    }
}

TEST_F(FleetMenuControllerTest, AgainstTheComputerTheNextFleetIsAskedFor)
{
    struct Case
    {
        bool confirm;
        bool builtByHand;
    };
    for (const Case& c : {Case{true, true}, Case{false, false}})
    {
        SCOPED_TRACE(c.confirm);
        Players(2, 1);
        menu->Show(true);
        menu->builder->AddShip(0);
        menu->OnDone();
        ASSERT_TRUE(confirm->IsShown());
        EXPECT_EQ(menu->currentPlayer, 1);
        if (c.confirm)
            confirm->OnConfirmClicked();
        else
            confirm->OnCancelClicked();
        Frame();
        EXPECT_EQ(menu->builder != nullptr, c.builtByHand);
        EXPECT_EQ(menu->IsShown(), c.builtByHand);
        if (!c.builtByHand) // a random fleet for the computer, then the battle
        {
            EXPECT_GT(state->players->get_Item(1)->battleShips->get_Count(), 0);
        }
        menu->Show(false);
    }
}

TEST_F(FleetMenuControllerTest, BackFromTheDetailsReturnsToTheOverview)
{
    Players(2, 2);
    navigator->ShowScreen(6, true);
    navigator->ShowScreen(8, true);
    ASSERT_TRUE(menu->IsShown());
    menu->builder->AddShip(0);
    menu->builder->OpenDetails();
    menu->OnBack();
    EXPECT_EQ(menu->builder->state, FleetBuilder::kOverview);
    EXPECT_TRUE(menu->IsShown());
    menu->OnBack(); // from the overview: back one screen
    EXPECT_FALSE(menu->IsShown());
    EXPECT_EQ(ShownPanels(), std::vector<int32_t>{6});
    EXPECT_TRUE(menu->builder == nullptr);
}

TEST_F(FleetMenuControllerTest, OnlyANationAboveZeroShowsItsDecoration)
{
    struct Case
    {
        int32_t faction;
        std::vector<bool> shown;
    };
    for (const Case& c : {Case{0, {false, false, false, false, false}}, Case{3, {false, false, false, true, false}}})
    {
        SCOPED_TRACE(c.faction);
        Players(2, 2);
        state->players->get_Item(0)->faction = c.faction;
        menu->Show(true);
        EXPECT_EQ(Decorations(), c.shown);
        menu->Show(false);
        EXPECT_EQ(Decorations(), std::vector<bool>(5, false));
    }
}

TEST_F(FleetMenuControllerTest, TheCampaignOpensTheEditorThroughTheFleetScreens)
{
    Ref<Game::IFleetScreens> screens = Game::FleetEditing::S().screens;
    ASSERT_TRUE(screens != nullptr);
    screens->ShowShip(800, 2, FleetBuilder::kReinforcementMode);
    EXPECT_TRUE(screens->IsPurchaseMode());
    EXPECT_EQ(screens->GetState(), FleetBuilder::kOverview);
    menu->builder->AddShip(0);
    EXPECT_EQ(screens->GetPurchasedShips()->get_Count(), 1);
    EXPECT_EQ(screens->GetPoints(), 800 - menu->builder->FilledSlots()->get_Item(0)->scoreValue);
    EXPECT_EQ(screens->GetSlots()->get_Count(), 10);

    auto ships = System::Collections::Generic::List<Ref<Game::ShipData>>::New();
    ships->Add(Game::ShipFactory::get_Instance()->CreateShipData(3, false, 2));
    screens->LoadShips(ships);
    screens->ShowShip(0, 2, FleetBuilder::kRefitMode);
    EXPECT_FALSE(screens->IsPurchaseMode());
    ASSERT_TRUE(screens->GetSlots()->get_Item(0).object() == ships->get_Item(0).object());
    screens->Refresh();
    Frame();
    ASSERT_TRUE(menu->builder != nullptr);
    EXPECT_EQ(menu->builder->mode, FleetBuilder::kRefitMode);
    screens->CloseEditor();
    EXPECT_TRUE(menu->builder == nullptr);
    EXPECT_EQ(screens->GetState(), FleetBuilder::kClosed);
}
// The campaign map's fleet view is a fleet menu in a scene without the menus: opening and closing
// its builder there makes no menu flow (whose wake-up would start the menus' managers).
TEST_F(FleetMenuControllerTest, OnTheCampaignMapTheEditorOpensAndClosesWithoutTheMenusFlow)
{
    QuellinEngine::Object::DestroyImmediate(flow->get_gameObject());
    ASSERT_TRUE(QuellinEngine::Object::FindObjectOfType<Game::OnlineFlowController>() == nullptr);
    Ref<Game::IFleetScreens> screens = Game::FleetEditing::S().screens;
    for (int32_t mode : {FleetBuilder::kReinforcementMode, FleetBuilder::kRefitMode})
    {
        SCOPED_TRACE(mode);
        screens->ShowShip(800, 2, mode);
        EXPECT_EQ(screens->GetState(), FleetBuilder::kOverview);
        screens->CloseEditor();
        EXPECT_EQ(screens->GetState(), FleetBuilder::kClosed);
        EXPECT_TRUE(QuellinEngine::Object::FindObjectOfType<Game::OnlineFlowController>() == nullptr);
    }
}

TEST_F(FleetMenuControllerTest, ASecondControllerGivesTheRegistrationsBackWhenItGoes)
{
    // A fleet editor made over the scene's fleet menu (the view-model fleet menu's) takes over the
    // registrations while it lives; destroyed, the scene's fleet menu is registered again, also
    // when two stacked editors go in either order.
    Ref<Game::IFleetScreens> own = Game::FleetEditing::S().screens;
    ASSERT_TRUE(own.object() == static_cast<System::Object*>(menu.object()));
    struct Case
    {
        const char* name;
        bool innerFirst;
    };
    for (const Case& c : {Case{"inner first", true}, Case{"outer first", false}})
    {
        SCOPED_TRACE(c.name);
        Ref<FleetMenuController> outer = Named("Editor", nullptr)->AddComponent<FleetMenuController>();
        EXPECT_TRUE(FleetMenuController::S().instance.object() == outer.object());
        Ref<FleetMenuController> inner = Named("Editor2", nullptr)->AddComponent<FleetMenuController>();
        EXPECT_TRUE(Game::FleetEditing::S().screens.object() == static_cast<System::Object*>(inner.object()));
        QuellinEngine::Object::DestroyImmediate((c.innerFirst ? inner : outer)->get_gameObject());
        EXPECT_TRUE(FleetMenuController::S().instance.object() == (c.innerFirst ? outer : inner).object());
        QuellinEngine::Object::DestroyImmediate((c.innerFirst ? outer : inner)->get_gameObject());
        EXPECT_TRUE(FleetMenuController::S().instance.object() == menu.object());
        EXPECT_TRUE(Game::FleetEditing::S().screens.object() == static_cast<System::Object*>(menu.object()));
        FleetMenuController::S().instance = menu;
        Game::FleetEditing::S().screens = own;
    }
}
} // namespace FleetTest
