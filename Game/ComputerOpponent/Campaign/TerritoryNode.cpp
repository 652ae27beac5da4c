// The computer's territory graph: strengths, neighbour tests and the breadth-first searches.
#include "Game/ComputerOpponent/Campaign/TerritoryNode.h"

#include <cmath>
#include <string>

#include "scriptrt/Collections.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace Game
{
namespace
{
using NodeList = System::Collections::Generic::List<Ref<TerritoryNode>>;
using System::String;

bool Listed(const Ref<NodeList>& list, const Ref<TerritoryNode>& node)
{
    for (int32_t i = 0; i < list->get_Count(); ++i)
        if (list->get_Item(i)->Equals(node))
            return true;
    return false;
}

int32_t NeighbourCount(const Ref<TerritoryNode>& node)
{
    return node->neighbours == nullptr ? 0 : node->neighbours->get_Length();
}

// One record of the path search: the node, the record it was reached from, its steps.
struct PathRecord
{
    Ref<TerritoryNode> node;
    int32_t previous; // index into the record table, -1 for the start
    int32_t steps;
};
} // namespace

void TerritoryNode::ctor(Ref<Territory> t)
{
    territory = t;
    id = t->data != nullptr ? t->data->id : t->id;
    neighbourIds = t->data != nullptr ? t->data->neighbours : nullptr;
}

Ref<TerritoryNode> TerritoryNode::Create(Ref<Territory> t)
{
    return TerritoryNode::New(t);
}

void TerritoryNode::BuildNeighbours(Ref<NodeArray> all)
{
    Ref<NodeList> found = NodeList::New();
    if (neighbourIds != nullptr && all != nullptr)
        for (int32_t i = 0; i < all->get_Length(); ++i)
        {
            Ref<TerritoryNode> n = (*all)[i];
            if (n == nullptr)
                continue;
            for (int32_t k = 0; k < neighbourIds->get_Length(); ++k)
                if ((*neighbourIds)[k] == n->id)
                {
                    found->Add(n);
                    break;
                }
        }
    neighbours = found->ToArray();
}

// ---- Ownership and territory data ----

int32_t TerritoryNode::Owner()
{
    return territory->data->owner;
}
bool TerritoryNode::IsPort()
{
    return territory->data->hasPort;
}
bool TerritoryNode::IsRevealed()
{
    return territory->data->scouted;
}
int32_t TerritoryNode::TransportsNeeded()
{
    return territory->data->transportsNeeded;
}
int32_t TerritoryNode::get_TransportRequests()
{
    return territory->data->transportRequests;
}
void TerritoryNode::set_TransportRequests(int32_t value)
{
    territory->data->transportRequests = value;
}
int32_t TerritoryNode::ShipCount()
{
    return territory->ships == nullptr ? 0 : territory->ships->get_Count();
}

// ---- Strengths ----

int32_t TerritoryNode::WarshipStrength()
{
    int32_t sum = 0;
    for (int32_t i = 0; i < ShipCount(); ++i)
        if (Ref<ShipData> s = territory->ships->get_Item(i); s->typeId != kTransport)
            sum += s->scoreValue;
    return sum;
}

int32_t TerritoryNode::AvailableWarshipStrength()
{
    int32_t sum = 0;
    for (int32_t i = 0; i < ShipCount(); ++i)
        if (Ref<ShipData> s = territory->ships->get_Item(i); s->typeId != kTransport && !s->movedThisTurn)
            sum += s->scoreValue;
    return sum;
}

bool TerritoryNode::HasAvailableWarships()
{
    for (int32_t i = 0; i < ShipCount(); ++i)
        if (Ref<ShipData> s = territory->ships->get_Item(i); s->typeId != kTransport && !s->movedThisTurn)
            return true;
    return false;
}

int32_t TerritoryNode::TransportCount()
{
    int32_t count = 0;
    for (int32_t i = 0; i < ShipCount(); ++i)
        if (territory->ships->get_Item(i)->typeId == kTransport)
            ++count;
    return count;
}

int32_t TerritoryNode::DefenceStrength()
{
    int32_t sum = 0;
    if (territory->defences != nullptr)
        for (int32_t i = 0; i < territory->defences->get_Count(); ++i)
            sum += territory->defences->get_Item(i)->scoreValue;
    return sum;
}

int32_t TerritoryNode::ThreatLevel()
{
    float sum = 0;
    for (int32_t i = 0; i < NeighbourCount(this); ++i)
        if (Ref<TerritoryNode> n = (*neighbours)[i]; n->IsForeign())
            sum += float(n->WarshipStrength());
    return int32_t(std::nearbyint(sum)); // halves to even, the default rounding mode
}

int32_t TerritoryNode::TransportShortfall()
{
    if (shortfallCache != 0)
        return shortfallCache;
    if (!IsOwn())
        return 0;
    Ref<TerritoryNode> needy;
    for (int32_t i = 0; i < NeighbourCount(this) && needy == nullptr; ++i)
        if (Ref<TerritoryNode> n = (*neighbours)[i]; n->IsForeign() && n->TransportsNeeded() > 0)
            needy = n;
    if (needy == nullptr)
        return 0;
    const int32_t have = TransportCount();
    const int32_t result =
        needy->TransportsNeeded() >= have && WarshipStrength() > 0 ? needy->TransportsNeeded() - have : 0;
    shortfallCache = result;
    return result;
}

// ---- Neighbour tests ----

bool TerritoryNode::HasNeighbour(Ref<NodePredicate> predicate)
{
    for (int32_t i = 0; i < NeighbourCount(this); ++i)
        if (predicate->Invoke((*neighbours)[i]))
            return true;
    return false;
}
bool TerritoryNode::HasPortNeighbour()
{
    return HasNeighbour(NodePredicates::Port());
}
bool TerritoryNode::HasForeignPortNeighbour()
{
    return HasNeighbour(NodePredicates::ForeignPort());
}
bool TerritoryNode::HasForeignNeighbour()
{
    return HasNeighbour(NodePredicates::Foreign());
}

// ---- Searches ----

Ref<TerritoryNode> TerritoryNode::FindNearest(Ref<NodePredicate> predicate)
{
    if (predicate->Invoke(this))
        return this;
    Ref<NodeList> visited = NodeList::New();
    Ref<NodeList> queue = NodeList::New();
    visited->Add(this);
    queue->Add(this);
    for (int32_t head = 0; head < queue->get_Count(); ++head)
    {
        Ref<TerritoryNode> at = queue->get_Item(head);
        for (int32_t i = 0; i < NeighbourCount(at); ++i)
        {
            Ref<TerritoryNode> n = (*at->neighbours)[i];
            if (predicate->Invoke(n))
                return n;
            if (!Listed(visited, n))
            {
                visited->Add(n);
                queue->Add(n);
            }
        }
    }
    return nullptr;
}

Ref<TerritoryNode::NodeArray> TerritoryNode::Path(Ref<TerritoryNode> from, Ref<TerritoryNode> target, bool dropStart)
{
    // The record table is a list of nodes beside plain ints: index i of `nodes`, `previous` and
    // `steps` is one record. The start has no record; it may be reached again and then gets one.
    Ref<NodeList> nodes = NodeList::New();
    auto previous = System::Collections::Generic::List<int32_t>::New();
    auto steps = System::Collections::Generic::List<int32_t>::New();
    auto recordOf = [&](const Ref<TerritoryNode>& n) {
        for (int32_t r = 0; r < nodes->get_Count(); ++r)
            if (nodes->get_Item(r)->Equals(n))
                return r;
        return -1;
    };
    Ref<NodeList> queue = NodeList::New();
    auto queueRecords = System::Collections::Generic::List<int32_t>::New();
    queue->Add(from);
    queueRecords->Add(-1);
    for (int32_t head = 0; head < queue->get_Count(); ++head)
    {
        Ref<TerritoryNode> at = queue->get_Item(head);
        const int32_t atRecord = queueRecords->get_Item(head);
        const int32_t atSteps = atRecord < 0 ? 0 : steps->get_Item(atRecord);
        for (int32_t i = 0; i < NeighbourCount(at); ++i)
        {
            Ref<TerritoryNode> n = (*at->neighbours)[i];
            const int32_t r = recordOf(n);
            if (r >= 0)
            {
                if (atSteps + 1 < steps->get_Item(r))
                {
                    previous->set_Item(r, atRecord);
                    steps->set_Item(r, atSteps + 1);
                }
                continue;
            }
            nodes->Add(n);
            previous->Add(atRecord);
            steps->Add(atSteps + 1);
            queue->Add(n);
            queueRecords->Add(nodes->get_Count() - 1);
        }
    }
    const int32_t end = recordOf(target);
    if (end < 0)
        return nullptr;
    Ref<NodeList> path = NodeList::New();
    for (int32_t r = end; r >= 0; r = previous->get_Item(r))
        path->Insert(0, nodes->get_Item(r));
    if (!dropStart)
        path->Insert(0, from);
    return path->ToArray();
}

Ref<TerritoryNode::NodeArray> TerritoryNode::PathTo(Ref<TerritoryNode> target)
{
    if (target == nullptr)
        return nullptr;
    return Path(this, target, true);
}

int32_t TerritoryNode::PathLength(Ref<TerritoryNode> a, Ref<TerritoryNode> b)
{
    if (a->id == b->id)
        return 0;
    Ref<NodeArray> path = a->PathTo(b);
    return path == nullptr ? kUnreachable : path->get_Length();
}

Ref<TerritoryNode::NodeArray> TerritoryNode::NodesWithin(int32_t count)
{
    Ref<NodeList> visited = NodeList::New();
    Ref<NodeList> queue = NodeList::New();
    visited->Add(this);
    queue->Add(this);
    int32_t expansions = 0;
    for (int32_t head = 0; count >= 1 && head < queue->get_Count() && expansions < count; ++head, ++expansions)
    {
        Ref<TerritoryNode> at = queue->get_Item(head);
        for (int32_t i = 0; i < NeighbourCount(at); ++i)
            if (Ref<TerritoryNode> n = (*at->neighbours)[i]; !Listed(visited, n))
            {
                visited->Add(n);
                queue->Add(n);
            }
    }
    return visited->ToArray();
}

int32_t TerritoryNode::DistanceTo(Ref<TerritoryNode> start, Ref<NodePredicate> predicate)
{
    if (predicate->Invoke(start))
        return 0;
    Ref<NodeList> visited = NodeList::New();
    Ref<NodeList> queue = NodeList::New();
    visited->Add(start);
    queue->Add(start);
    for (int32_t head = 0; head < queue->get_Count(); ++head)
    {
        Ref<TerritoryNode> at = queue->get_Item(head);
        for (int32_t i = 0; i < NeighbourCount(at); ++i)
        {
            Ref<TerritoryNode> n = (*at->neighbours)[i];
            if (predicate->Invoke(n))
                return head + 1;
            if (!Listed(visited, n))
            {
                visited->Add(n);
                queue->Add(n);
            }
        }
    }
    return -1;
}

int32_t TerritoryNode::DistanceToPort()
{
    return DistanceTo(this, NodePredicates::Port());
}

Ref<TerritoryNode::NodeArray> TerritoryNode::NodesAtExpansion(Ref<TerritoryNode> start, int32_t n)
{
    Ref<NodeList> visited = NodeList::New();
    Ref<NodeList> queue = NodeList::New();
    Ref<NodeList> result = NodeList::New();
    visited->Add(start);
    queue->Add(start);
    for (int32_t head = 0; head < queue->get_Count(); ++head)
    {
        const int32_t expansion = head + 1;
        Ref<TerritoryNode> at = queue->get_Item(head);
        for (int32_t i = 0; i < NeighbourCount(at); ++i)
        {
            Ref<TerritoryNode> nb = (*at->neighbours)[i];
            if (expansion == n)
            {
                if (!Listed(result, nb))
                    result->Add(nb);
            }
            else if (!Listed(visited, nb))
            {
                visited->Add(nb);
                queue->Add(nb);
            }
        }
        if (expansion >= n)
            break;
    }
    return result->ToArray();
}

int32_t TerritoryNode::SearchSteps(Ref<TerritoryNode> a, Ref<TerritoryNode> b, int32_t limit)
{
    if (a->Equals(b))
        return 0;
    if (limit < 1)
        return -1;
    Ref<NodeList> visited = NodeList::New();
    Ref<NodeList> queue = NodeList::New();
    visited->Add(a);
    queue->Add(a);
    for (int32_t head = 0; head < queue->get_Count(); ++head)
    {
        const int32_t count = head + 1;
        Ref<TerritoryNode> at = queue->get_Item(head);
        for (int32_t i = 0; i < NeighbourCount(at); ++i)
        {
            Ref<TerritoryNode> n = (*at->neighbours)[i];
            if (n->Equals(b))
                return count;
            if (!Listed(visited, n))
            {
                visited->Add(n);
                queue->Add(n);
            }
        }
        if (count >= limit)
            return -1;
    }
    return -1;
}

Ref<TerritoryNode::NodeArray> TerritoryNode::PathBetween(Ref<TerritoryNode> a, Ref<TerritoryNode> b)
{
    return Path(a, b, false);
}

// ---- Identity ----

bool TerritoryNode::Equals(Ref<TerritoryNode> other)
{
    if (other == nullptr)
        return false;
    return other.get() == this || other->id == id;
}

bool TerritoryNode::Equals(Ref<System::Object> other)
{
    Ref<TerritoryNode> node = scriptrt::As<TerritoryNode>(other);
    return node != nullptr && Equals(node);
}

Ref<String> TerritoryNode::ToString()
{
    Ref<String> name = territory != nullptr && territory->data != nullptr ? territory->data->displayName : nullptr;
    return String::Concat(String::Concat("Node "_s, String::FromUTF8(std::to_string(id)), " ("_s),
                          name == nullptr ? String::Empty() : name, ")"_s);
}

// ---- Predicates ----

namespace
{
TerritoryNode::Statics& Predicates()
{
    return TerritoryNode::S();
}
} // namespace

Ref<NodePredicate> NodePredicates::OwnPort()
{
    if (Predicates().ownPort == nullptr)
        Predicates().ownPort = scriptrt::Lambda([](Ref<TerritoryNode> n) { return n->IsOwn() && n->IsPort(); });
    return Predicates().ownPort;
}
Ref<NodePredicate> NodePredicates::Foreign()
{
    if (Predicates().foreign == nullptr)
        Predicates().foreign = scriptrt::Lambda([](Ref<TerritoryNode> n) { return n->IsForeign(); });
    return Predicates().foreign;
}
Ref<NodePredicate> NodePredicates::ForeignPort()
{
    if (Predicates().foreignPort == nullptr)
        Predicates().foreignPort = scriptrt::Lambda([](Ref<TerritoryNode> n) { return n->IsForeign() && n->IsPort(); });
    return Predicates().foreignPort;
}
Ref<NodePredicate> NodePredicates::Port()
{
    if (Predicates().port == nullptr)
        Predicates().port = scriptrt::Lambda([](Ref<TerritoryNode> n) { return n->IsPort(); });
    return Predicates().port;
}
} // namespace Game

SCRIPT_REFLECT(Game::TerritoryNode, "Game", SCRIPT_FIELD(territory), SCRIPT_FIELD(id), SCRIPT_FIELD(neighbourIds),
               SCRIPT_FIELD(neighbours), SCRIPT_FIELD(spare), SCRIPT_FIELD(shortfallCache),
               SCRIPT_STATIC_FIELD(ownPort), SCRIPT_STATIC_FIELD(foreign), SCRIPT_STATIC_FIELD(foreignPort),
               SCRIPT_STATIC_FIELD(port), SCRIPT_METHOD(ctor), SCRIPT_METHOD(Create), SCRIPT_METHOD(BuildNeighbours),
               SCRIPT_PROPERTY(Territory), SCRIPT_PROPERTY(Neighbours), SCRIPT_PROPERTY(Spare), SCRIPT_METHOD(Owner),
               SCRIPT_METHOD(IsOwn), SCRIPT_METHOD(IsForeign), SCRIPT_METHOD(IsPort), SCRIPT_METHOD(IsRevealed),
               SCRIPT_METHOD(TransportsNeeded), SCRIPT_PROPERTY(TransportRequests), SCRIPT_METHOD(ShipCount),
               SCRIPT_METHOD(WarshipStrength), SCRIPT_METHOD(AvailableWarshipStrength),
               SCRIPT_METHOD(HasAvailableWarships), SCRIPT_METHOD(TransportCount), SCRIPT_METHOD(DefenceStrength),
               SCRIPT_METHOD(HasDefences), SCRIPT_METHOD(TotalDefence), SCRIPT_METHOD(ThreatLevel),
               SCRIPT_METHOD(TransportShortfall), SCRIPT_METHOD(HasNeighbour), SCRIPT_METHOD(HasPortNeighbour),
               SCRIPT_METHOD(HasForeignPortNeighbour), SCRIPT_METHOD(HasForeignNeighbour), SCRIPT_METHOD(FindNearest),
               SCRIPT_METHOD(PathTo), SCRIPT_METHOD(PathLength), SCRIPT_METHOD(NodesWithin), SCRIPT_METHOD(DistanceTo),
               SCRIPT_METHOD(DistanceToPort), SCRIPT_METHOD(NodesAtExpansion), SCRIPT_METHOD(SearchSteps),
               SCRIPT_METHOD(PathBetween), SCRIPT_METHOD(ToString), SCRIPT_METHOD(GetHashCode));
