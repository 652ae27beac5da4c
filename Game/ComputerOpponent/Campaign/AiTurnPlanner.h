#pragma once
// AiTurnPlanner: plays the computer's turn on the campaign map (player 1), one step a frame while
// CampaignAiController plans. State 0 rebuilds the territory graph (one TerritoryNode per
// Territory found in the scene, in the order found), 1 buys ships (opening purchase, threatened
// ports, transports, the front port), 2 decides, own territory by own territory from the strongest,
// where ships move or attack (DecideTurn), 3 hands the turn back (the controller's state 2).
// Every move goes through the map (CampaignMapController::MoveSelectedShips and Attack), which
// may show a message or start a battle; planning then pauses and starts its candidates again.
//
//     AiTurnPlannerHolder::CreateNew();                 // the one planner of the run
//     planner->BeginTurn();  while (controller->state == 1) planner->Step();
//
// The ship type chosen for the next single purchase waits in the preferences until it is afforded.
#include <cstdint>

#include "Game/BattleFlow/Campaign/CampaignSeams.h"
#include "Game/ComputerOpponent/Campaign/TerritoryNode.h"
#include "Game/Records/PlayerRecord.h"
#include "scriptrt/Collections.h"

namespace Game
{
class AiTurnPlanner : public System::Object, public ITurnPlanner
{
    SCRIPT_CLASS(AiTurnPlanner, System::Object);

public:
    using NodeArray = TerritoryNode::NodeArray;
    using NodeList = System::Collections::Generic::List<Ref<TerritoryNode>>;
    using ShipList = System::Collections::Generic::List<Ref<ShipData>>;
    using IntList = System::Collections::Generic::List<int32_t>;
    using WeightTable = System::Collections::Generic::Dictionary<int32_t, float>;

    struct Statics
    {
        Ref<ShipList> shipTemplates; // one per type in the order 4, 5, 3, 2, 6, 1, 7
    };
    static Statics& S()
    {
        static Statics s;
        return s;
    }

    Ref<NodeArray> nodes;
    int32_t pendingShipType;
    Ref<ShipData> baseTemplate;
    Ref<WeightTable> typeWeights;
    float repairThreshold;
    int32_t maxTransportBuys;
    bool openingDone;
    float riskChance;
    float attackMargin;
    int32_t maxAttacksPerTurn;
    int32_t state;
    Ref<PlayerRecord> player;

    void ctor();
    Ref<NodeArray> get_Nodes() { return nodes; }
    void set_Nodes(Ref<NodeArray> value) { nodes = value; }

    // ---- ITurnPlanner ----
    void ResetCampaign() override;
    void BeginTurn() override;
    void Step() override;

    bool IsCampaignWon();

    // ---- Purchases ----
    virtual void BuyOpeningShips();
    virtual void ReinforceThreatenedPorts();
    virtual void BuyTransports();
    virtual void BuyAtFrontPort();
    void ReinforceTerritory(Ref<TerritoryNode> node);
    bool BuySingleShip(Ref<TerritoryNode> node);
    int32_t PickShipType();
    void BuyShips(Ref<IntList> types, Ref<TerritoryNode> node);

    // ---- Decisions ----
    void DecideTurn(Ref<TerritoryNode> node);
    bool CaptureUndefended(Ref<TerritoryNode> node);
    bool SendDamagedToPort(Ref<TerritoryNode> node);
    bool ForwardSpareTransports(Ref<TerritoryNode> node);
    bool SupportNearbyPort(Ref<TerritoryNode> node);
    bool AttackWeakerNeighbour(Ref<TerritoryNode> node);
    bool AdvanceTowardEnemy(Ref<TerritoryNode> node);
    bool ReinforceStrongerNeighbour(Ref<TerritoryNode> node);
    bool SendShips(Ref<TerritoryNode> from, Ref<TerritoryNode> to);
    Ref<ShipList> ChooseMovingShips(Ref<TerritoryNode> from, Ref<TerritoryNode> to);
    bool MoveAllAvailable(Ref<TerritoryNode> from, Ref<TerritoryNode> to);
    static bool IssueMove(Ref<TerritoryNode> from, Ref<TerritoryNode> to, Ref<ShipList> ships);
    static bool ForwardTransportsToPort(Ref<TerritoryNode> node);

    // The preference keys: the pending type, and the campaign's key deleted when it ends.
    static Ref<System::String> PendingTypeKey();
    static Ref<System::String> CampaignKey();
    // Creates the planner into the map's holder (installed as the holder's factory).
    static Ref<ITurnPlanner> CreatePlanner();

private:
    void Finish();
    void StorePendingType();
    Ref<ShipData> TemplateOf(int32_t type);
    Ref<NodeList> SortedByFrontDistance(Ref<NodeList> list);
};
} // namespace Game
