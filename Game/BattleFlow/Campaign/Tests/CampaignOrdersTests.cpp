// The campaign's orders and turns on the fixture map, driven through the controller's operations
// as the human's taps and the computer's campaign player drive them.
#include <string>
#include <vector>

#include "Game/BattleFlow/Campaign/Tests/CampaignFixture.h"
#include "Game/BattleUnits/FleetEditing.h"
#include "Kits/Packages/Console/CommandConsole.h"
#include "ScriptAPI/MeshRenderer.h"
#include "Tests/Support/LogRecorder.h"
#include "scriptrt/GC.h"
#include "scriptrt/Reflect.h"

namespace CampaignTest
{
using Game::ShipData;
using System::String;
template<class T>
using List = System::Collections::Generic::List<T>;

std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

// The computer's campaign player as the map sees it: records what it is told.
class RecordingPlayer : public System::Object, public Game::ICampaignPlayer
{
    SCRIPT_CLASS(RecordingPlayer, System::Object);

public:
    bool pending;
    bool get_battlePending() override { return pending; }
    void set_battlePending(bool value) override
    {
        pending = value;
        Calls().push_back(std::string("battlePending=") + (value ? "1" : "0"));
    }
    void ContinueTurn(bool wait) override
    {
        Calls().push_back(std::string("ContinueTurn(") + (wait ? "1" : "0") + ")");
    }
};

class RecordingPlanner : public System::Object, public Game::ITurnPlanner
{
    SCRIPT_CLASS(RecordingPlanner, System::Object);

public:
    void ResetCampaign() override { Calls().push_back("ResetCampaign"); }
    void BeginTurn() override { Calls().push_back("BeginTurn"); }
    void Step() override { Calls().push_back("Step"); }
};

// The fleet screens: a shipyard that sells what `stock` holds for 100 each.
class FakeFleetScreens : public System::Object, public Game::IFleetScreens
{
    SCRIPT_CLASS(FakeFleetScreens, System::Object);

public:
    int32_t mode;
    int32_t points;
    int32_t state;
    Ref<List<Ref<ShipData>>> bought;
    Ref<List<Ref<ShipData>>> loaded;

    void ShowShip(int32_t budget, int32_t faction, int32_t m) override
    {
        mode = m;
        points = budget;
        Calls().push_back("ShowShip(" + std::to_string(budget) + "," + std::to_string(faction) + "," +
                          std::to_string(m) + ")");
    }
    void LoadShips(Ref<List<Ref<ShipData>>> ships) override
    {
        loaded = ships;
        Calls().push_back("LoadShips(" + std::to_string(ships->get_Count()) + ")");
    }
    void Refresh() override { Calls().push_back("Refresh"); }
    void CloseEditor() override { Calls().push_back("CloseEditor"); }
    void SetFleetViewActive(bool) override {}
    int32_t GetState() override { return state; }
    bool IsPurchaseMode() override { return mode == 1; }
    int32_t GetPoints() override { return points; }
    Ref<List<Ref<ShipData>>> GetPurchasedShips() override { return bought; }
    Ref<List<Ref<ShipData>>> GetSlots() override { return bought; }
};

class CampaignOrders : public CampaignScene
{
protected:
    void SetUp() override
    {
        CampaignScene::SetUp();
        Calls().clear();
        Build();
        ClearShips();
        for (int32_t i = 0; i < 6; ++i)
            T(i)->data->scouted = false;
    }
    // Selects `from`, begins a move and picks `to`.
    void Order(int32_t from, int32_t to)
    {
        Click(from);
        map->BeginMove();
        Click(to);
    }
    std::string Message() { return Shown(screen->messageWindow) ? TextOf(screen->messageText) : std::string(); }
};

Ref<List<int32_t>> Actions(std::initializer_list<int32_t> values)
{
    Ref<List<int32_t>> list = List<int32_t>::New();
    for (int32_t v : values)
        list->Add(v);
    return list;
}

TEST_F(CampaignOrders, ASelectionOffersTheActionsOfItsTerritory)
{
    Station(0, 0, 2, "Alba");
    Station(4, 1, 2, "Corvo");
    struct Case
    {
        int32_t territory;
        bool move, shipyard, scout, fleetManager;
    };
    const Case cases[] = {
        {0, true, true, false, true},    // own, port and ships
        {1, false, false, false, false}, // own, empty, no port
        {4, false, false, true, false},  // enemy with ships, not scouted
        {3, false, false, false, false}, // enemy without ships
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.territory);
        Click(c.territory);
        EXPECT_EQ(map->sourceTerritory, T(c.territory));
        EXPECT_TRUE(T(c.territory)->IsSelected());
        EXPECT_EQ(Shown(screen->moveButton), c.move);
        EXPECT_EQ(Shown(screen->shipyardButton), c.shipyard);
        EXPECT_EQ(Shown(screen->scoutButton), c.scout);
        EXPECT_EQ(Shown(screen->fleetManagerButton), c.fleetManager);
        Click(c.territory); // the second click drops the selection
        EXPECT_EQ(map->sourceTerritory, nullptr);
        EXPECT_FALSE(T(c.territory)->IsSelected());
        EXPECT_EQ(map->orderMode, 0);
    }
    // A scouted enemy territory offers nothing more.
    T(4)->data->scouted = true;
    Click(4);
    EXPECT_FALSE(Shown(screen->scoutButton));
}

TEST_F(CampaignOrders, AMoveRestationsTheSelectedShipsOnANeighbourOnly)
{
    Ref<ShipData> a = Station(0, 0, 2, "Alba");
    Ref<ShipData> b = Station(0, 0, 7, "Brig");
    Click(0);
    map->BeginMove();
    EXPECT_TRUE(T(1)->IsHighlighted());
    EXPECT_TRUE(T(2)->IsHighlighted());
    EXPECT_FALSE(T(3)->IsHighlighted());
    Click(5); // not a neighbour: ignored
    EXPECT_EQ(map->targetTerritory, nullptr);
    Click(1);
    EXPECT_EQ(map->targetTerritory, T(1));
    EXPECT_EQ(map->orderMode, 1);
    EXPECT_FALSE(T(2)->IsHighlighted());
    EXPECT_TRUE(Shown(screen->movementPanel));
    EXPECT_EQ(screen->movementEntries->get_Count(), 2);
    map->ConfirmOrder(); // nothing selected yet
    EXPECT_EQ(Message(), "campaign_select_ships");
    EXPECT_TRUE(Shown(screen->movementPanel));
    map->ToggleShipSelection(1);
    map->ToggleShipSelection(7); // no such ship: a warning, nothing else
    map->ConfirmOrder();
    EXPECT_FALSE(Shown(screen->movementPanel));
    EXPECT_EQ(map->orderMode, 0);
    EXPECT_EQ(map->sourceTerritory, nullptr);
    EXPECT_EQ(b->location, 1);
    EXPECT_TRUE(b->movedThisTurn);
    EXPECT_TRUE(T(1)->ships->Contains(b));
    EXPECT_FALSE(T(0)->ships->Contains(b));
    EXPECT_EQ(a->location, 0);
    // A moved ship cannot be picked again this turn.
    Order(1, 0);
    map->ToggleShipSelection(0);
    EXPECT_EQ(Message(), "campaign_already_moved");
    EXPECT_EQ(map->selectedShips->get_Count(), 0);
    map->CancelOrder();
    EXPECT_FALSE(Shown(screen->movementPanel));
    EXPECT_EQ(map->sourceTerritory, nullptr);
}

TEST_F(CampaignOrders, ATargetHoldingOneShipBelowTheMaximumTakesExactlyOneMore)
{
    state->maxShipsPerTerritory = 3;
    for (const char* name : {"A", "B", "C"})
        Station(0, 0, 2, name);
    Station(1, 0, 2, "D");
    Station(1, 0, 2, "E");
    Station(1, 1, 2, "Foreign"); // not the current player's: not counted
    Order(0, 1);
    map->ToggleShipSelection(0);
    EXPECT_EQ(map->selectedShips->get_Count(), 1);
    map->ToggleShipSelection(1);
    EXPECT_EQ(map->selectedShips->get_Count(), 1);
    EXPECT_EQ(Message(), "campaign_territory_full");
    // ToggleAllShips stops at the same bound with the same message.
    map->selectedShips->Clear();
    map->ToggleAllShips();
    EXPECT_EQ(map->selectedShips->get_Count(), 1);
}

TEST_F(CampaignOrders, ToggleAllShipsSelectsTheShipsNotYetMovedAndThenClears)
{
    Station(0, 0, 2, "A");
    Station(0, 0, 2, "B")->movedThisTurn = true;
    Station(0, 0, 7, "C");
    Order(0, 1);
    map->ToggleAllShips();
    ASSERT_EQ(map->selectedShips->get_Count(), 2);
    EXPECT_EQ(map->selectedShips->get_Item(0)->name->ToUTF8(), "A");
    EXPECT_EQ(map->selectedShips->get_Item(1)->name->ToUTF8(), "C");
    map->ToggleAllShips();
    EXPECT_EQ(map->selectedShips->get_Count(), 0);
}

TEST_F(CampaignOrders, AnAttackWithTooFewTransportsIsRefusedOnAnUndefendedTerritoryAndQuestionedOnADefendedOne)
{
    Station(1, 0, 2, "Cruiser");
    Order(1, 3); // territory 3: the computer's, undefended, one transport needed
    EXPECT_EQ(map->orderMode, 2);
    map->ToggleShipSelection(0);
    map->ConfirmOrder();
    EXPECT_EQ(Message(), "campaign_few_transports");
    EXPECT_TRUE(Shown(screen->movementPanel));
    EXPECT_EQ(T(3)->data->owner, 1);
    map->CancelOrder();
    // Territory 4 holds a ship: the human is asked before the attack.
    Station(2, 0, 2, "Raider");
    Station(4, 1, 2, "Guard");
    Order(2, 4);
    map->ToggleShipSelection(0);
    map->ConfirmOrder();
    EXPECT_TRUE(Shown(screen->confirmationWindow));
    EXPECT_EQ(screen->confirmationAction, 1);
    EXPECT_TRUE(Shown(screen->movementPanel));
    EXPECT_EQ(state->selectedLevel, nullptr);
}

TEST_F(CampaignOrders, CapturingAnUndefendedTerritoryMovesTheShipsAndTakesTheDefences)
{
    Ref<ShipData> transport = Station(1, 0, 7, "Tender");
    Order(1, 3);
    map->ToggleShipSelection(0);
    map->ConfirmOrder();
    EXPECT_EQ(T(3)->data->owner, 0);
    EXPECT_EQ(T(3)->defences->get_Item(0)->owner, 0);
    EXPECT_EQ(transport->location, 3);
    EXPECT_EQ(Message(), "campaign_captured atlantic_3");
    EXPECT_FALSE(map->isGameOver);
    EXPECT_FALSE(Shown(screen->movementPanel));
}

TEST_F(CampaignOrders, AHumanAttackOnADefendedTerritorySetsUpTheBattleAndLoadsItsScene)
{
    Ref<ShipData> raider = Station(2, 0, 2, "Raider");
    Ref<ShipData> tender = Station(2, 0, 7, "Tender");
    Ref<ShipData> tender2 = Station(2, 0, 7, "Tender2");
    Ref<ShipData> guard = Station(4, 1, 3, "Guard");
    Order(2, 4);
    map->ToggleAllShips();
    LogRecorder log;
    map->ConfirmOrder(); // two transports: no question
    EXPECT_EQ(state->selectedLevel, T(4)->data);
    EXPECT_EQ(state->attackSource, T(2)->data);
    EXPECT_TRUE(P(0)->attacker);
    EXPECT_TRUE(P(0)->inBattle);
    EXPECT_TRUE(P(1)->inBattle);
    ASSERT_EQ(P(1)->battleShips->get_Count(), 2); // the guard and the minefield
    EXPECT_EQ(P(1)->battleShips->get_Item(0), guard);
    EXPECT_EQ(P(0)->battleShips->get_Count(), 3);
    EXPECT_EQ(T(4)->ships->get_Count(), 0);
    EXPECT_EQ(T(2)->ships->get_Count(), 0);
    EXPECT_FALSE(state->allShips->Contains(guard));
    EXPECT_FALSE(state->allShips->Contains(raider));
    EXPECT_TRUE(raider->movedThisTurn);
    ASSERT_EQ(state->matchInfo->factions->get_Length(), 2);
    EXPECT_EQ((*state->matchInfo->factions)[0], 3); // the defender's units come first
    EXPECT_EQ(state->matchInfo->mode, 1);
    EXPECT_FALSE(state->matchInfo->flagB);
    EXPECT_EQ(state->matchInfo->levelSceneName->ToUTF8(), "OpenSea");
    EXPECT_TRUE(state->matchInfo->kind);
    EXPECT_EQ(state->matchInfo->sideTexts->get_Length(), 2);
    EXPECT_EQ(log.Count("[campaign] loading scene OpenSea"), 1u);
    (void)tender;
    (void)tender2;
}

TEST_F(CampaignOrders, TheComputerAttacksAtOnceAndWaitsForItsWindow)
{
    Ref<RecordingPlayer> player = RecordingPlayer::New();
    Game::CampaignPlayerHolder::set_Current(Ref<Game::ICampaignPlayer>(player));
    state->currentPlayerIndex = 1;
    Station(3, 1, 2, "Corvo"); // no transport: a computer is not asked
    Station(1, 0, 2, "Alba");
    Order(3, 1);
    map->ToggleShipSelection(0);
    LogRecorder log;
    map->ConfirmOrder();
    EXPECT_EQ(state->selectedLevel, T(1)->data);
    EXPECT_TRUE(Shown(screen->computerActionWindow));
    EXPECT_EQ(TextOf(screen->computerActionText), "faction_Calmora_attacks atlantic_1");
    EXPECT_EQ(Calls(), (std::vector<std::string>{"battlePending=1", "ContinueTurn(1)"}));
    EXPECT_EQ(log.Count("[campaign] loading scene"), 0u);
    Game::MainSceneController::OnComputerActionClose();
    EXPECT_FALSE(Shown(screen->computerActionWindow));
    EXPECT_EQ(Calls().back(), "ContinueTurn(0)");
    // Without a campaign player registered the window only shows what happened.
    Game::CampaignPlayerHolder::set_Current(nullptr);
    Game::MainSceneController::OnComputerActionClose();
}

TEST_F(CampaignOrders, CapturingTheLastEnemyTerritoryEndsTheCampaignAndEndTurnThenDoesNothing)
{
    Ref<RecordingPlanner> planner = RecordingPlanner::New();
    Game::AiTurnPlannerHolder::set_Current(Ref<Game::ITurnPlanner>(planner));
    for (int32_t id : {4, 5})
        T(id)->data->owner = 0;
    Station(1, 0, 7, "Tender");
    Order(1, 3);
    map->ToggleShipSelection(0);
    map->ConfirmOrder();
    EXPECT_TRUE(map->isGameOver);
    EXPECT_TRUE(Shown(screen->gameOverWindow));
    EXPECT_FALSE(Shown(screen->commandPanel));
    EXPECT_EQ(TextOf(screen->gameOverTitle), "campaign_victory");
    EXPECT_EQ(Calls(), (std::vector<std::string>{"ResetCampaign"}));
    map->EndTurn();
    EXPECT_EQ(state->currentPlayerIndex, 0);
    EXPECT_FALSE(map->isTurnTransition);
}

TEST_F(CampaignOrders, TurnsPassWithIncomeScoutPointsRepairsAndTheNextTurnWindow)
{
    Ref<ShipData> docked = Station(0, 0, 2, "Docked");
    Ref<ShipData> away = Station(1, 0, 2, "Away");
    docked->health = away->health = 40;
    docked->movedThisTurn = true;
    map->EndTurn(); // the human ends the first turn
    EXPECT_EQ(docked->health, 100);
    EXPECT_EQ(away->health, 40);
    EXPECT_EQ(TextOf(screen->messageText), "1 campaign_repaired Home Port\n"); // the human sees the repairs
    EXPECT_FALSE(docked->movedThisTurn);
    EXPECT_EQ(state->currentPlayerIndex, 1);
    EXPECT_EQ(state->turnNumber, 0); // only the last player's end counts a turn
    EXPECT_EQ(map->turnIncome, 0);
    EXPECT_EQ(P(1)->money, 1000);
    EXPECT_TRUE(map->isTurnTransition);
    EXPECT_TRUE(Shown(screen->nextTurnWindow));
    EXPECT_EQ(TextOf(screen->nextTurnText), "campaign_player 2\ncampaign_turn 1");
    EXPECT_FALSE(Shown(screen->commandPanel)); // the computer's turn
    Run(2.9);
    EXPECT_TRUE(Shown(screen->nextTurnWindow));
    Run(0.2);
    EXPECT_FALSE(Shown(screen->nextTurnWindow));
    EXPECT_FALSE(map->isTurnTransition);
    map->EndTurn();
    EXPECT_EQ(state->turnNumber, 1);
    EXPECT_EQ(map->turnIncome, 200 + 50 + 30 + 20);
    EXPECT_EQ(P(0)->money, 1300);
    EXPECT_GE(P(0)->scoutPoints, 1);
    EXPECT_LT(P(0)->scoutPoints, state->maxScoutPoints);
    EXPECT_TRUE(Shown(screen->commandPanel));
    map->EndTurn(); // the computer's income is scaled by its difficulty factor
    EXPECT_EQ(map->turnIncome, int32_t(float(200 + 40 + 30 + 60) * (*state->computerMoneyFactorsA)[0]));
}

TEST_F(CampaignOrders, ScoutingSpendsAPointAndRevealsTheTerritory)
{
    Station(4, 1, 2, "Corvo");
    P(0)->scoutPoints = 1;
    Click(4);
    map->Scout();
    EXPECT_TRUE(T(4)->data->scouted);
    EXPECT_EQ(P(0)->scoutPoints, 0);
    EXPECT_TRUE(Shown(screen->territoryStatsPanel));
    EXPECT_EQ(screen->fleetRows->get_Count(), 2); // the ship and the minefield
    EXPECT_FALSE(Shown(screen->actionMenu));
    map->Scout();
    EXPECT_EQ(Message(), "campaign_no_scout_points");
}

TEST_F(CampaignOrders, TheShipyardSellsThroughTheFleetScreensAndStationsWhatWasBought)
{
    {
        LogRecorder log;
        Click(0);
        map->OpenShipyard(); // none registered: one warning, the map only hides itself
        EXPECT_EQ(log.Count(kLogTypeWarning, "No fleet screens are registered"), 1u);
        map->CloseFleetView();
    }
    Ref<FakeFleetScreens> screens = FakeFleetScreens::New();
    Game::FleetEditing::S().screens = Ref<Game::IFleetScreens>(screens);
    Click(0);
    map->OpenShipyard();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"ShowShip(1000,1,1)"}));
    EXPECT_TRUE(Shown(screen->fleetModePanel));
    EXPECT_FALSE(Shown(screen->commandPanel));
    EXPECT_TRUE(screen->uiHidden); // the fleet-view event reached the screen
    EXPECT_FALSE(Shown(screen->topBar));
    screens->bought = List<Ref<ShipData>>::New();
    Ref<ShipData> bought = ShipData::New();
    bought->kind = ShipData::kShip;
    bought->typeId = 2;
    screens->bought->Add(bought);
    screens->bought->Add(nullptr);
    screens->points = 600;
    screens->state = 2; // a sub-screen: back one screen only
    map->CloseFleetView();
    EXPECT_EQ(Calls().back(), "Refresh");
    EXPECT_TRUE(screen->uiHidden);
    screens->state = 1;
    map->CloseFleetView();
    EXPECT_EQ(P(0)->money, 600);
    EXPECT_EQ(bought->location, 0);
    EXPECT_TRUE(bought->movedThisTurn);
    EXPECT_NE(bought->extra, nullptr);
    EXPECT_TRUE(T(0)->ships->Contains(bought));
    EXPECT_TRUE(state->allShips->Contains(bought));
    EXPECT_EQ(T(0)->data->purchaseCount, 1);
    EXPECT_FALSE(screen->uiHidden);
    EXPECT_TRUE(Shown(screen->commandPanel));
    EXPECT_EQ(Calls().back(), "CloseEditor");
    // The fleet manager loads the territory's own list.
    Click(0);
    map->OpenFleetManager();
    EXPECT_EQ(screens->loaded, T(0)->ships);
}

// The fleet view's ships stand where the map lies: while it is open no territory is drawn (its
// hexagon would cover them), and the map comes back whole when it closes.
TEST_F(CampaignOrders, TheTerritoriesAreNotDrawnWhileTheFleetViewIsOpen)
{
    Ref<FakeFleetScreens> screens = FakeFleetScreens::New();
    Game::FleetEditing::S().screens = Ref<Game::IFleetScreens>(screens);
    scriptrt::vector<Ref<QuellinEngine::MeshRenderer>> hexagons;
    for (int32_t i = 0; i < map->mapTerritories->get_Count(); ++i)
    {
        Ref<Game::Territory> territory = map->mapTerritories->get_Item(i);
        territory->tintRenderer = territory->get_gameObject()->AddComponent<QuellinEngine::MeshRenderer>();
        hexagons.push_back(territory->get_gameObject()->GetComponent<QuellinEngine::MeshRenderer>());
    }
    auto drawn = [&] {
        std::vector<bool> on;
        for (const Ref<QuellinEngine::MeshRenderer>& hexagon : hexagons)
            on.push_back(hexagon->get_enabled());
        return on;
    };
    const std::vector<bool> all(hexagons.size(), true), none(hexagons.size(), false);
    ASSERT_EQ(drawn(), all);
    Click(0);
    map->OpenShipyard();
    EXPECT_EQ(drawn(), none);
    screens->state = 1;
    map->CloseFleetView();
    EXPECT_EQ(drawn(), all);
    Click(0);
    map->OpenFleetManager();
    EXPECT_EQ(drawn(), none);
    map->RestoreMapView();
    EXPECT_EQ(drawn(), all);
}

TEST_F(CampaignOrders, TheConsoleListsTheTerritoriesAndEndsTheTurn)
{
    Station(0, 0, 2, "Alba");
    LogRecorder log;
    CommandConsole::Console::Execute("territories"_s);
    EXPECT_EQ(log.Count("0: owner 0, ships 1, defences 0; 1: owner 0, ships 0, defences 0"), 1u);
    CommandConsole::Console::Execute("endturn"_s);
    EXPECT_EQ(log.Count("player 1, turn 0"), 1u);
}
} // namespace CampaignTest

SCRIPT_REFLECT(CampaignTest::RecordingPlayer, "CampaignTest", SCRIPT_FIELD(pending),
               SCRIPT_IMPLEMENTS(Game::ICampaignPlayer));
SCRIPT_REFLECT(CampaignTest::RecordingPlanner, "CampaignTest", SCRIPT_IMPLEMENTS(Game::ITurnPlanner));
SCRIPT_REFLECT(CampaignTest::FakeFleetScreens, "CampaignTest", SCRIPT_FIELD(mode), SCRIPT_FIELD(points),
               SCRIPT_FIELD(state), SCRIPT_FIELD(bought), SCRIPT_FIELD(loaded), SCRIPT_IMPLEMENTS(Game::IFleetScreens));
