#pragma once
// TerritoryNode: the computer's view of one campaign territory for one turn. The turn planner wraps
// every territory of the scene in a node, links the nodes by the territories' neighbour ids and
// asks them for strengths (sums of ship values, recomputed on every query) and breadth-first
// searches. "Own" means owned by player 1, the campaign's computer player; every other owner is
// foreign. Transports (ship type 7) never count as warships.
//
//     Ref<NodeArray> nodes = ...;  for each node: node->BuildNeighbours(nodes);
//     Ref<TerritoryNode> port = node->FindNearest(NodePredicate::OwnPort());
//     int32_t steps = TerritoryNode::DistanceTo(node, NodePredicate::Foreign());   // -1 unreachable
//
// Equality, hash and text form go by the territory id. `PathLength` to an unreachable node is
// int32 max; `PathTo` gives null for a null or unreachable target.
#include <cstdint>
#include <limits>

#include "Game/BattleFlow/Campaign/Territory.h"
#include "scriptrt/Array.h"
#include "scriptrt/Delegate.h"

namespace Game
{
class TerritoryNode;
SCRIPT_DELEGATE(NodePredicate, "Game", bool(scriptrt::Ref<TerritoryNode>));

class TerritoryNode : public System::Object
{
    SCRIPT_CLASS(TerritoryNode, System::Object);

public:
    using NodeArray = scriptrt::Array<Ref<TerritoryNode>>;
    static constexpr int32_t kOwner = 1;
    static constexpr int32_t kTransport = 7;
    static constexpr int32_t kUnreachable = std::numeric_limits<int32_t>::max();

    struct Statics
    {
        // The shared predicates, made on first use.
        Ref<NodePredicate> ownPort, foreign, foreignPort, port;
    };
    static Statics& S()
    {
        static Statics s;
        return s;
    }

    Ref<Territory> territory;
    int32_t id;
    Ref<scriptrt::Array<int32_t>> neighbourIds;
    Ref<NodeArray> neighbours;
    int32_t spare;
    int32_t shortfallCache;

    void ctor(Ref<Territory> t);
    static Ref<TerritoryNode> Create(Ref<Territory> t);
    void BuildNeighbours(Ref<NodeArray> all);

    Ref<Territory> get_Territory() { return territory; }
    void set_Territory(Ref<Territory> value) { territory = value; }
    Ref<NodeArray> get_Neighbours() { return neighbours; }
    void set_Neighbours(Ref<NodeArray> value) { neighbours = value; }
    int32_t get_Spare() { return spare; }
    void set_Spare(int32_t value) { spare = value; }

    // ---- Ownership and territory data ----
    int32_t Owner();
    bool IsOwn() { return Owner() == kOwner; }
    bool IsForeign() { return Owner() != kOwner; }
    bool IsPort();
    bool IsRevealed();
    int32_t TransportsNeeded();
    int32_t get_TransportRequests();
    void set_TransportRequests(int32_t value);
    int32_t ShipCount();

    // ---- Strengths ----
    int32_t WarshipStrength();
    int32_t AvailableWarshipStrength();
    bool HasAvailableWarships();
    int32_t TransportCount();
    int32_t DefenceStrength();
    bool HasDefences() { return DefenceStrength() > 0; }
    int32_t TotalDefence() { return DefenceStrength() + WarshipStrength(); }
    int32_t ThreatLevel();
    int32_t TransportShortfall();

    // ---- Neighbour tests ----
    bool HasNeighbour(Ref<NodePredicate> predicate);
    bool HasPortNeighbour();
    bool HasForeignPortNeighbour();
    bool HasForeignNeighbour();

    // ---- Searches ----
    Ref<TerritoryNode> FindNearest(Ref<NodePredicate> predicate);
    Ref<NodeArray> PathTo(Ref<TerritoryNode> target);
    static int32_t PathLength(Ref<TerritoryNode> a, Ref<TerritoryNode> b);
    Ref<NodeArray> NodesWithin(int32_t count);
    static int32_t DistanceTo(Ref<TerritoryNode> start, Ref<NodePredicate> predicate);
    int32_t DistanceToPort();
    static Ref<NodeArray> NodesAtExpansion(Ref<TerritoryNode> start, int32_t n);
    static int32_t SearchSteps(Ref<TerritoryNode> a, Ref<TerritoryNode> b, int32_t limit);
    static Ref<NodeArray> PathBetween(Ref<TerritoryNode> a, Ref<TerritoryNode> b);

    // ---- Identity ----
    bool Equals(Ref<TerritoryNode> other);
    bool Equals(Ref<System::Object> other) override;
    int32_t GetHashCode() override { return id; }
    Ref<System::String> ToString() override;

private:
    static Ref<NodeArray> Path(Ref<TerritoryNode> from, Ref<TerritoryNode> target, bool dropStart);
};

// The node predicates the planner's rules pass to the searches, each made once.
struct NodePredicates
{
    static Ref<NodePredicate> OwnPort();
    static Ref<NodePredicate> Foreign();
    static Ref<NodePredicate> ForeignPort();
    static Ref<NodePredicate> Port();
};
} // namespace Game
