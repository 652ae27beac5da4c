// The computer's turn planner: the step states, the purchases and the per-territory decisions.
// Filters, keys and sums are small functions of one node or one ship handed to the sequence
// operations, so each rule reads as the filter it applies.
#include "Game/ComputerOpponent/Campaign/AiTurnPlanner.h"

#include <algorithm>
#include <cmath>

#include "Game/BattleFlow/Campaign/CampaignMapController.h"
#include "Game/BattleUnits/ShipFactory.h"
#include "Game/ComputerOpponent/Campaign/CampaignAiController.h"
#include "Game/Records/AppBootstrap.h"
#include "ScriptAPI/Object.h"
#include "ScriptAPI/PlayerPrefs.h"
#include "ScriptAPI/Random.h"
#include "scriptrt/Linq.h"
#include "scriptrt/Reflect.h"

namespace Game
{
namespace
{
using QuellinEngine::PlayerPrefs;
using QuellinEngine::Random;
using System::String;
using System::Linq::Enumerable;
using NodeList = AiTurnPlanner::NodeList;
using ShipList = AiTurnPlanner::ShipList;
using IntList = AiTurnPlanner::IntList;

constexpr int32_t kOwner = TerritoryNode::kOwner;
constexpr int32_t kTransport = TerritoryNode::kTransport;
// The weighted types in their table order; the order the single-ship draw tries them.
constexpr int32_t kWeightedTypes[] = {4, 5, 3, 2, 6, 1};
constexpr float kTypeWeights[] = {0.2f, 0.2f, 0.5f, 0.5f, 0.3f, 0.2f};
constexpr int32_t kTemplateTypes[] = {4, 5, 3, 2, 6, 1, 7};

Ref<AppBootstrap> State()
{
    return AppBootstrap::get_Instance();
}

// ---- Node functions ----
bool OwnPort(Ref<TerritoryNode> n)
{
    return n->Owner() == kOwner && n->IsPort();
}
bool OwnAndStocked(Ref<TerritoryNode> n)
{
    return n->Owner() == kOwner && (n->AvailableWarshipStrength() > 0 || n->TransportCount() > 0);
}
bool Foreign(Ref<TerritoryNode> n)
{
    return n->Owner() != kOwner;
}
bool ExposedOwnPort(Ref<TerritoryNode> n)
{
    return OwnPort(n) && n->WarshipStrength() == 0 && n->DefenceStrength() + n->WarshipStrength() < n->ThreatLevel();
}
bool ForeignNeedingTransports(Ref<TerritoryNode> n)
{
    return Foreign(n) && n->TransportsNeeded() > 0;
}
bool ShortOfTransports(Ref<TerritoryNode> n)
{
    return n->TransportShortfall() > 0;
}
bool OwnPortWithRoom(Ref<TerritoryNode> n)
{
    return OwnPort(n) && n->ShipCount() < State()->maxShipsPerTerritory - 2;
}
int32_t WarshipStrengthOf(Ref<TerritoryNode> n)
{
    return n->WarshipStrength();
}
int32_t RequestCount(Ref<TerritoryNode> n)
{
    return n->get_TransportRequests();
}
int32_t FrontDistance(Ref<TerritoryNode> n)
{
    return TerritoryNode::DistanceTo(n, NodePredicates::Foreign());
}

// ---- Ship functions ----
bool IsTransport(Ref<ShipData> s)
{
    return s->typeId == kTransport;
}
bool IsWarship(Ref<ShipData> s)
{
    return s->typeId != kTransport;
}
bool FreeTransport(Ref<ShipData> s)
{
    return !s->movedThisTurn && s->typeId == kTransport;
}
bool Moved(Ref<ShipData> s)
{
    return s->movedThisTurn;
}
bool Cheap(Ref<ShipData> s)
{
    return s->scoreValue <= 200;
}
int32_t Cost(Ref<ShipData> s)
{
    return s->scoreValue;
}

Ref<NodeList> AllNodes(const Ref<TerritoryNode::NodeArray>& nodes)
{
    Ref<NodeList> list = NodeList::New();
    if (nodes != nullptr)
        list->AddRange(nodes);
    return list;
}

template<class F>
Ref<NodeList> NodesWhere(const Ref<TerritoryNode::NodeArray>& nodes, F f)
{
    return Enumerable::ToList(Enumerable::Where(AllNodes(nodes), f));
}

template<class F>
Ref<ShipList> ShipsWhere(const Ref<ShipList>& ships, F f)
{
    return Enumerable::ToList(Enumerable::Where(ships, f));
}

template<class F>
int32_t SumOf(const Ref<ShipList>& ships, F f)
{
    int32_t sum = 0;
    for (int32_t i = 0; i < ships->get_Count(); ++i)
        if (f(ships->get_Item(i)))
            sum += Cost(ships->get_Item(i));
    return sum;
}

Ref<TerritoryNode> FirstNeighbour(const Ref<TerritoryNode>& node, bool (*f)(Ref<TerritoryNode>, Ref<TerritoryNode>),
                                  const Ref<TerritoryNode>& with)
{
    if (node->neighbours == nullptr)
        return nullptr;
    for (int32_t i = 0; i < node->neighbours->get_Length(); ++i)
        if (f((*node->neighbours)[i], with))
            return (*node->neighbours)[i];
    return nullptr;
}

bool WeakerNeighbour(Ref<TerritoryNode> n, Ref<TerritoryNode> source)
{
    return Foreign(n) && n->WarshipStrength() <= source->AvailableWarshipStrength();
}
bool StrongerNeighbour(Ref<TerritoryNode> n, Ref<TerritoryNode> source)
{
    return n->WarshipStrength() > source->WarshipStrength();
}
bool SideThreat(Ref<TerritoryNode> n, Ref<TerritoryNode> target)
{
    return Foreign(n) && !n->Equals(target);
}

int32_t ForeignStrengthAround(const Ref<TerritoryNode>& node, const Ref<TerritoryNode>& except)
{
    int32_t sum = 0;
    if (node->neighbours != nullptr)
        for (int32_t i = 0; i < node->neighbours->get_Length(); ++i)
            if (SideThreat((*node->neighbours)[i], except))
                sum += WarshipStrengthOf((*node->neighbours)[i]);
    return sum;
}

int32_t Experience()
{
    Ref<AppBootstrap> state = State();
    return Random::Range(1, std::min(100, state->difficulty * 10 + state->turnNumber / 2));
}
} // namespace

void AiTurnPlanner::ctor()
{
    typeWeights = WeightTable::New();
    for (int32_t i = 0; i < 6; ++i)
        typeWeights->Add(kWeightedTypes[i], kTypeWeights[i]);
    repairThreshold = 0.5f;
    maxTransportBuys = 3;
    riskChance = 0.2f;
    attackMargin = 1.2f;
    maxAttacksPerTurn = 2;
}

Ref<String> AiTurnPlanner::PendingTypeKey()
{
    return "CampaignPlannerPendingType"_s;
}
Ref<String> AiTurnPlanner::CampaignKey()
{
    return "CampaignPlannerOpening"_s;
}

Ref<ITurnPlanner> AiTurnPlanner::CreatePlanner()
{
    return Ref<ITurnPlanner>(AiTurnPlanner::New());
}

// ---- ITurnPlanner ----

void AiTurnPlanner::ResetCampaign()
{
    openingDone = false;
    state = 0;
    PlayerPrefs::DeleteKey(CampaignKey());
    PlayerPrefs::Save();
}

void AiTurnPlanner::BeginTurn()
{
    state = 0;
}

void AiTurnPlanner::Finish()
{
    if (Ref<CampaignAiController> controller = CampaignAiController::S().Instance)
        controller->state = 2;
}

bool AiTurnPlanner::IsCampaignWon()
{
    return !Enumerable::Any(AllNodes(nodes), Foreign);
}

void AiTurnPlanner::Step()
{
    Ref<AppBootstrap> app = State();
    switch (state)
    {
        case 0:
        {
            player = app->players->get_Item(app->currentPlayerIndex);
            if (S().shipTemplates == nullptr)
            {
                Ref<ShipList> templates = ShipList::New();
                for (int32_t type : kTemplateTypes)
                    templates->Add(ShipFactory::get_Instance()->CreateShipData(type, false, player->faction));
                S().shipTemplates = templates;
            }
            auto found = QuellinEngine::Object::FindObjectsOfType<Territory>();
            nodes = NodeArray::New(found->get_Length());
            for (int32_t i = 0; i < found->get_Length(); ++i)
                (*nodes)[i] = TerritoryNode::New((*found)[i]);
            for (int32_t i = 0; i < nodes->get_Length(); ++i)
                (*nodes)[i]->BuildNeighbours(nodes);
            if (IsCampaignWon())
            {
                Finish();
                return;
            }
            baseTemplate = TemplateOf(1);
            pendingShipType = PlayerPrefs::GetInt(PendingTypeKey(), pendingShipType);
            state = 1;
            return;
        }
        case 1:
            if (IsCampaignWon())
            {
                Finish();
                return;
            }
            if (Enumerable::Any(AllNodes(nodes), OwnPort))
            {
                BuyOpeningShips();
                ReinforceThreatenedPorts();
                BuyTransports();
                BuyAtFrontPort();
            }
            state = 2;
            return;
        case 2:
        {
            if (IsCampaignWon())
            {
                Finish();
                return;
            }
            Ref<NodeList> moving =
                Enumerable::OrderByDescending(Enumerable::Where(AllNodes(nodes), OwnAndStocked), WarshipStrengthOf)
                    .ToList();
            for (int32_t i = 0; i < moving->get_Count(); ++i)
            {
                DecideTurn(moving->get_Item(i));
                Ref<CampaignAiController> controller = CampaignAiController::S().Instance;
                if (controller != nullptr && controller->state != 1)
                    return;
            }
            state = 3;
            return;
        }
        case 3: Finish(); return;
        default: return;
    }
}

// ---- Purchases ----

Ref<ShipData> AiTurnPlanner::TemplateOf(int32_t type)
{
    Ref<ShipList> templates = S().shipTemplates;
    if (templates != nullptr)
        for (int32_t i = 0; i < templates->get_Count(); ++i)
            if (Ref<ShipData> t = templates->get_Item(i); t != nullptr && t->typeId == type)
                return t;
    return nullptr;
}

Ref<NodeList> AiTurnPlanner::SortedByFrontDistance(Ref<NodeList> list)
{
    return Enumerable::OrderBy(list, FrontDistance).ToList();
}

void AiTurnPlanner::StorePendingType()
{
    PlayerPrefs::SetInt(PendingTypeKey(), pendingShipType);
    PlayerPrefs::Save();
}

void AiTurnPlanner::BuyOpeningShips()
{
    if (openingDone)
        return;
    Ref<AppBootstrap> app = State();
    openingDone = true;
    if (app->turnNumber > 0)
        return;
    Ref<NodeList> ports = SortedByFrontDistance(NodesWhere(nodes, OwnPort));
    if (ports->get_Count() == 0)
        return;
    if (app->campaignMapIndex == 0 || app->campaignMapIndex == 2)
    {
        if (Random::get_value() > 0.8f)
            return;
        for (int32_t i = 0; i < ports->get_Count(); ++i)
            BuySingleShip(ports->get_Item(i));
        return;
    }
    const int32_t share = player->money / ports->get_Count();
    const int32_t maxSmall = share > 999 ? 4 : 3;
    for (int32_t i = 0; i < ports->get_Count(); ++i)
    {
        Ref<IntList> types = IntList::New();
        if (share >= 600)
        {
            const float r = Random::get_value();
            types->Add(r > 0.6f ? 5 : r > 0.3f ? 4 : 3);
        }
        for (int32_t k = Random::Range(1, maxSmall); k > 0; --k)
        {
            const float r = Random::get_value();
            types->Add(r > 0.6f ? 2 : r > 0.2f ? 6 : 1);
        }
        for (int32_t k = Random::Range(1, 3); k > 0; --k)
            types->Add(kTransport);
        BuyShips(types, ports->get_Item(i));
    }
}

void AiTurnPlanner::ReinforceThreatenedPorts()
{
    Ref<NodeList> exposed = NodesWhere(nodes, ExposedOwnPort);
    for (int32_t i = 0; i < exposed->get_Count(); ++i)
        ReinforceTerritory(exposed->get_Item(i));
}

void AiTurnPlanner::ReinforceTerritory(Ref<TerritoryNode> node)
{
    const int32_t budget =
        std::max(ShipFactory::get_Instance()->minPurchaseBudget, node->ThreatLevel() - node->DefenceStrength());
    Ref<IntList> types = IntList::New();
    Ref<ShipList> templates = S().shipTemplates;
    for (int32_t i = 0; templates != nullptr && i < templates->get_Count(); ++i)
        if (Ref<ShipData> t = templates->get_Item(i);
            t->scoreValue < player->money && t->scoreValue <= budget && t->typeId != kTransport)
            types->Add(t->typeId);
    if (types->get_Count() == 0)
        return;
    Ref<IntList> one = IntList::New();
    one->Add(types->get_Item(Random::Range(0, types->get_Count())));
    BuyShips(one, node);
}

void AiTurnPlanner::BuyTransports()
{
    if (!Enumerable::Any(AllNodes(nodes), ForeignNeedingTransports))
        return;
    Ref<NodeList> list =
        Enumerable::OrderByDescending(Enumerable::Where(AllNodes(nodes), ShortOfTransports), RequestCount).ToList();
    int32_t ordered = 0;
    for (int32_t i = 0; i < list->get_Count(); ++i)
    {
        Ref<TerritoryNode> l = list->get_Item(i);
        if (l->TransportCount() >= 4)
            continue;
        if (ordered >= maxTransportBuys)
            return;
        Ref<TerritoryNode> p = l->FindNearest(NodePredicates::ForeignPort());
        if (p == nullptr)
            p = l->FindNearest(NodePredicates::Foreign());
        if (p == nullptr)
            return;
        Ref<TerritoryNode> s = l->FindNearest(NodePredicates::OwnPort());
        if (s == nullptr)
            return;
        if (!s->Equals(l))
        {
            Ref<NodeArray> path = l->PathTo(s);
            bool crossesForeign = path == nullptr;
            for (int32_t k = 0; path != nullptr && k < path->get_Length(); ++k)
                crossesForeign = crossesForeign || Foreign((*path)[k]);
            if (crossesForeign)
            {
                l->set_TransportRequests(std::max(0, l->get_TransportRequests() - 1));
                continue;
            }
        }
        const int32_t u = l->TransportCount();
        if (u >= 4 || u >= p->TransportsNeeded())
            continue;
        const int32_t count = std::min({p->TransportsNeeded() - u, 2, maxTransportBuys - ordered});
        Ref<IntList> types = IntList::New();
        for (int32_t k = 0; k < count; ++k)
            types->Add(kTransport);
        BuyShips(types, s);
        ordered += count;
    }
}

void AiTurnPlanner::BuyAtFrontPort()
{
    Ref<NodeList> ports = NodesWhere(nodes, OwnPortWithRoom);
    if (ports->get_Count() == 0)
        return;
    Ref<TerritoryNode> best = SortedByFrontDistance(ports)->get_Item(0);
    while (BuySingleShip(best))
    {
    }
}

bool AiTurnPlanner::BuySingleShip(Ref<TerritoryNode> node)
{
    if (pendingShipType == 0)
    {
        pendingShipType = PickShipType();
        StorePendingType();
    }
    Ref<ShipData> shipTemplate = TemplateOf(pendingShipType);
    if (shipTemplate == nullptr || player->money < shipTemplate->scoreValue)
        return false;
    if (node->territory->data->purchaseCount >= State()->portCapacity)
        return false;
    Ref<IntList> one = IntList::New();
    one->Add(pendingShipType);
    BuyShips(one, node);
    pendingShipType = 0;
    StorePendingType();
    return true;
}

int32_t AiTurnPlanner::PickShipType()
{
    for (int32_t pass = 0; pass < 10; ++pass)
        for (int32_t type : kWeightedTypes)
            if (typeWeights->get_Item(type) >= Random::get_value())
                return type;
    return 1;
}

void AiTurnPlanner::BuyShips(Ref<IntList> types, Ref<TerritoryNode> node)
{
    Ref<AppBootstrap> app = State();
    Ref<PlayerRecord> payer = app->players->get_Item(app->currentPlayerIndex);
    Ref<ShipList> bought = ShipList::New();
    Ref<TerritoryData> data = node->territory->data;
    for (int32_t i = 0; i < types->get_Count(); ++i)
    {
        Ref<ShipData> ship = ShipFactory::get_Instance()->CreateShipData(types->get_Item(i), false, player->faction);
        if (ship == nullptr || payer->money < ship->scoreValue || data->purchaseCount >= app->portCapacity)
            break;
        bought->Add(ship);
        payer->money -= ship->scoreValue;
        data->purchaseCount += 1;
        CampaignLog::Purchase(ship->typeId, data->id, ship->scoreValue, payer->money);
    }
    for (int32_t i = 0; i < bought->get_Count(); ++i)
    {
        Ref<ShipData> ship = bought->get_Item(i);
        ship->location = data->id;
        ship->owner = app->currentPlayerIndex;
        if (ship->extra == nullptr)
            ship->extra = ShipFactory::NewCampaignCaptain(player->faction, 1);
        ship->hasExtraData = true;
        ship->extra->cost = Experience();
        ship->movedThisTurn = true;
        app->allShips->Add(ship);
        node->territory->ships->Add(ship);
    }
    if (bought->get_Count() == 0)
        return;
    if (Enumerable::Any(bought, IsTransport))
        data->transportRequests = 0;
    CampaignMapController::RefreshLabel(node->territory);
}

// ---- Decisions ----

void AiTurnPlanner::DecideTurn(Ref<TerritoryNode> node)
{
    if (node == nullptr)
        return;
    if (node->TransportShortfall() <= 0 || node->WarshipStrength() <= 0)
        node->set_TransportRequests(0);
    CaptureUndefended(node);
    SendDamagedToPort(node);
    ForwardSpareTransports(node);
    if (SupportNearbyPort(node))
        return;
    if (State()->sceneCounter < maxAttacksPerTurn)
    {
        if (AttackWeakerNeighbour(node))
            return;
        if (AdvanceTowardEnemy(node))
            return;
    }
    ReinforceStrongerNeighbour(node);
}

bool AiTurnPlanner::CaptureUndefended(Ref<TerritoryNode> node)
{
    if (node->AvailableWarshipStrength() <= 0)
        return false;
    const int32_t k = node->TransportCount();
    for (int32_t i = 0; node->neighbours != nullptr && i < node->neighbours->get_Length(); ++i)
        if (Ref<TerritoryNode> n = (*node->neighbours)[i];
            Foreign(n) && n->WarshipStrength() == 0 && n->TransportsNeeded() <= k)
            return SendShips(node, n);
    return false;
}

bool AiTurnPlanner::SendDamagedToPort(Ref<TerritoryNode> node)
{
    const float threshold = repairThreshold;
    Ref<ShipList> damaged = ShipsWhere(node->territory->ships, [threshold](Ref<ShipData> s) {
        return !s->movedThisTurn && s->GetHealthFraction() <= threshold && s->typeId != kTransport;
    });
    if (damaged->get_Count() == 0)
        return false;
    Ref<TerritoryNode> port = node->FindNearest(NodePredicates::OwnPort());
    if (port == nullptr)
        return false;
    return IssueMove(node, port, damaged);
}

bool AiTurnPlanner::ForwardSpareTransports(Ref<TerritoryNode> node)
{
    Ref<ShipList> free = ShipsWhere(node->territory->ships, FreeTransport);
    Ref<ShipList> war = ShipsWhere(node->territory->ships, IsWarship);
    if (free->get_Count() <= 4 && war->get_Count() > 0)
        return false;
    Ref<NodeList> needy =
        Enumerable::OrderByDescending(Enumerable::Where(AllNodes(nodes), ShortOfTransports), RequestCount).ToList();
    if (needy->get_Count() == 0)
        return false;
    Ref<TerritoryNode> u = needy->get_Item(0);
    const int32_t n =
        std::min(war->get_Count() > 0 ? free->get_Count() - 4 : free->get_Count(), u->TransportShortfall());
    Ref<NodeArray> path = node->PathTo(u);
    if (path == nullptr || path->get_Length() == 0)
        return false; // the goal is this node or out of reach
    Ref<TerritoryNode> step = (*path)[0];
    Ref<ShipList> ships = Enumerable::ToList(Enumerable::Take(free, n));
    if (ships->get_Count() == 0 || Foreign(step))
        return false;
    return IssueMove(node, step, ships);
}

bool AiTurnPlanner::SupportNearbyPort(Ref<TerritoryNode> node)
{
    if (node->IsPort())
    {
        Ref<NodeArray> near = node->NodesWithin(2);
        int32_t enemy = 0;
        for (int32_t i = 0; i < near->get_Length(); ++i)
            if (Foreign((*near)[i]))
                enemy += WarshipStrengthOf((*near)[i]);
        if (node->DefenceStrength() + node->WarshipStrength() < enemy)
            return true;
    }
    Ref<NodeList> ports = NodesWhere(nodes, [node](Ref<TerritoryNode> m) {
        return OwnPort(m) && !m->Equals(node) && TerritoryNode::PathLength(m, node) < 3;
    });
    for (int32_t i = 0; i < ports->get_Count(); ++i)
    {
        Ref<TerritoryNode> m = ports->get_Item(i);
        if (m->WarshipStrength() + m->DefenceStrength() < ForeignStrengthAround(m, nullptr))
        {
            Ref<NodeArray> path = node->PathTo(m);
            if (path == nullptr || path->get_Length() == 0)
                return false;
            return SendShips(node, (*path)[0]);
        }
    }
    return false;
}

bool AiTurnPlanner::AttackWeakerNeighbour(Ref<TerritoryNode> node)
{
    if (node->AvailableWarshipStrength() <= 0)
        return false;
    Ref<TerritoryNode> weaker = FirstNeighbour(node, WeakerNeighbour, node);
    return weaker != nullptr && SendShips(node, weaker);
}

bool AiTurnPlanner::AdvanceTowardEnemy(Ref<TerritoryNode> node)
{
    if (node->AvailableWarshipStrength() <= 0)
        return false;
    Ref<TerritoryNode> goal = node->FindNearest(NodePredicates::ForeignPort());
    if (goal == nullptr)
        goal = node->FindNearest(NodePredicates::Foreign());
    Ref<NodeArray> path = node->PathTo(goal);
    if (path == nullptr || path->get_Length() == 0)
        return false;
    return SendShips(node, (*path)[0]);
}

bool AiTurnPlanner::ReinforceStrongerNeighbour(Ref<TerritoryNode> node)
{
    if (node->HasNeighbour(NodePredicates::Foreign()))
        return false;
    Ref<TerritoryNode> stronger = FirstNeighbour(node, StrongerNeighbour, node);
    return stronger != nullptr && SendShips(node, stronger);
}

bool AiTurnPlanner::SendShips(Ref<TerritoryNode> from, Ref<TerritoryNode> to)
{
    if (!from->IsOwn())
        return false;
    Ref<AppBootstrap> app = State();
    if (from->Owner() == to->Owner())
    {
        if (from->ShipCount() + to->ShipCount() < app->maxShipsPerTerritory)
            return MoveAllAvailable(from, to);
        return false;
    }
    Ref<ShipList> group = ChooseMovingShips(from, to);
    const int32_t strength = SumOf(group, IsWarship);
    const int32_t transports = int32_t(Enumerable::Count(group, IsTransport));
    if (transports < to->TransportsNeeded())
    {
        from->set_TransportRequests(from->get_TransportRequests() + 1);
        return false;
    }
    const int32_t defence = to->WarshipStrength();
    if (strength < int32_t(float(defence) * attackMargin) && app->difficulty != 0)
    {
        const bool risk = Random::get_value() <= riskChance;
        if (!(risk && float(strength) / float(defence) >= 0.7f))
            return false;
    }
    return IssueMove(from, to, group);
}

Ref<ShipList> AiTurnPlanner::ChooseMovingShips(Ref<TerritoryNode> from, Ref<TerritoryNode> to)
{
    Ref<ShipList> group = ShipList::New();
    group->AddRange(from->territory->ships);
    Ref<ShipList> kept = ShipsWhere(group, Moved);
    const int32_t movedCost = SumOf(kept, [](Ref<ShipData>) { return true; });
    group->RemoveAll(Moved);
    if (from->TransportsNeeded() > 0)
    {
        const int32_t threat = ForeignStrengthAround(from, to);
        if (threat != 0)
        {
            for (;;)
            {
                Ref<ShipData> first = Enumerable::FirstOrDefault(group, IsWarship);
                const int32_t keptCost = SumOf(kept, [](Ref<ShipData>) { return true; });
                if (first == nullptr || !(float(threat) * 0.7f > float(from->DefenceStrength() + keptCost)))
                    break;
                group->Remove(first);
                kept->Add(first);
            }
        }
        else if (from->IsPort() && baseTemplate != nullptr && movedCost < baseTemplate->scoreValue)
        {
            if (Ref<ShipData> cheap = Enumerable::FirstOrDefault(group, Cheap))
            {
                group->Remove(cheap);
                kept->Add(cheap);
            }
        }
    }
    if (Foreign(to))
    {
        if (!Enumerable::Any(group, IsWarship))
            group->Clear();
        return group;
    }
    if (to->TransportCount() >= 4)
        group->RemoveAll(IsTransport);
    return group;
}

bool AiTurnPlanner::MoveAllAvailable(Ref<TerritoryNode> from, Ref<TerritoryNode> to)
{
    if (Ref<CampaignMapController> map = CampaignMapController::get_Instance())
        map->selectedShips->Clear();
    Ref<ShipList> group = ChooseMovingShips(from, to);
    if (group->get_Count() == 0)
        return false;
    return IssueMove(from, to, group);
}

bool AiTurnPlanner::IssueMove(Ref<TerritoryNode> from, Ref<TerritoryNode> to, Ref<ShipList> ships)
{
    Ref<CampaignMapController> map = CampaignMapController::get_Instance();
    if (from->territory == nullptr || map == nullptr)
        return false;
    map->sourceObject = from->territory->get_gameObject();
    map->sourceTerritory = from->territory;
    map->targetObject = to->territory->get_gameObject();
    map->targetTerritory = to->territory;
    map->selectedShips->Clear();
    map->selectedShips->AddRange(ships);
    const int32_t strength = SumOf(ships, IsWarship);
    if (to->IsOwn())
    {
        CampaignLog::Move(from->id, to->id, ships->get_Count(), float(strength));
        map->MoveSelectedShips();
        map->ClearSelection();
    }
    else
    {
        CampaignLog::Attack(from->id, to->id, ships->get_Count(), float(strength), float(to->WarshipStrength()));
        State()->sceneCounter += 1;
        map->orderMode = 2;
        map->Attack();
        map->orderMode = 0;
    }
    return true;
}

bool AiTurnPlanner::ForwardTransportsToPort(Ref<TerritoryNode> node)
{
    if (node->IsPort())
        return false;
    Ref<ShipList> free = ShipsWhere(node->territory->ships, FreeTransport);
    Ref<ShipList> war = ShipsWhere(node->territory->ships, IsWarship);
    if (free->get_Count() <= 4 && war->get_Count() > 0)
        return false;
    Ref<TerritoryNode> port = node->FindNearest(NodePredicates::OwnPort());
    Ref<NodeArray> path = node->PathTo(port);
    if (path == nullptr || path->get_Length() == 0)
        return false;
    Ref<TerritoryNode> step = (*path)[0];
    Ref<ShipList> ships =
        Enumerable::ToList(Enumerable::Take(free, war->get_Count() > 0 ? free->get_Count() - 4 : free->get_Count()));
    if (ships->get_Count() == 0 || !step->IsOwn())
        return false;
    return IssueMove(node, step, ships);
}
} // namespace Game

SCRIPT_REFLECT(Game::AiTurnPlanner, "Game", SCRIPT_FIELD(nodes), SCRIPT_FIELD(pendingShipType),
               SCRIPT_FIELD(baseTemplate), SCRIPT_FIELD(typeWeights), SCRIPT_FIELD(repairThreshold),
               SCRIPT_FIELD(maxTransportBuys), SCRIPT_FIELD(openingDone), SCRIPT_FIELD(riskChance),
               SCRIPT_FIELD(attackMargin), SCRIPT_FIELD(maxAttacksPerTurn), SCRIPT_FIELD(state), SCRIPT_FIELD(player),
               SCRIPT_STATIC_FIELD(shipTemplates), SCRIPT_IMPLEMENTS(Game::ITurnPlanner), SCRIPT_METHOD(ctor),
               SCRIPT_PROPERTY(Nodes), SCRIPT_METHOD(ResetCampaign), SCRIPT_METHOD(BeginTurn), SCRIPT_METHOD(Step),
               SCRIPT_METHOD(IsCampaignWon), SCRIPT_METHOD(BuyOpeningShips), SCRIPT_METHOD(ReinforceThreatenedPorts),
               SCRIPT_METHOD(BuyTransports), SCRIPT_METHOD(BuyAtFrontPort), SCRIPT_METHOD(ReinforceTerritory),
               SCRIPT_METHOD(BuySingleShip), SCRIPT_METHOD(PickShipType), SCRIPT_METHOD(BuyShips),
               SCRIPT_METHOD(DecideTurn), SCRIPT_METHOD(CaptureUndefended), SCRIPT_METHOD(SendDamagedToPort),
               SCRIPT_METHOD(ForwardSpareTransports), SCRIPT_METHOD(SupportNearbyPort),
               SCRIPT_METHOD(AttackWeakerNeighbour), SCRIPT_METHOD(AdvanceTowardEnemy),
               SCRIPT_METHOD(ReinforceStrongerNeighbour), SCRIPT_METHOD(SendShips), SCRIPT_METHOD(ChooseMovingShips),
               SCRIPT_METHOD(MoveAllAvailable), SCRIPT_METHOD(IssueMove), SCRIPT_METHOD(ForwardTransportsToPort),
               SCRIPT_METHOD(PendingTypeKey), SCRIPT_METHOD(CampaignKey), SCRIPT_METHOD(CreatePlanner));
