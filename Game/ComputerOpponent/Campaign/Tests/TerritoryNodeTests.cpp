// The territory graph on small hand-made maps: lines, stars and a port behind foreign land.
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Game/BattleFlow/Campaign/Tests/CampaignFixture.h"
#include "Game/ComputerOpponent/Campaign/TerritoryNode.h"

namespace CampaignTest
{
namespace
{
using Game::ShipData;
using Game::Territory;
using Game::TerritoryNode;
using NodeArray = TerritoryNode::NodeArray;
template<class T>
using List = System::Collections::Generic::List<T>;

struct Spec
{
    int32_t id;
    int32_t owner;
    std::vector<int32_t> neighbours;
    bool port = false;
    int32_t transportsNeeded = 0;
};

class TerritoryNodeTest : public CampaignScene
{
protected:
    // Territories made from `specs`, and nodes over them in the order given, linked.
    void Make(const std::vector<Spec>& specs)
    {
        territories = List<Ref<Territory>>::New();
        nodes = NodeArray::New(int32_t(specs.size()));
        for (size_t i = 0; i < specs.size(); ++i)
        {
            const Spec& s = specs[i];
            Ref<QuellinEngine::GameObject> o =
                QuellinEngine::GameObject::New(System::String::FromUTF8("T" + std::to_string(s.id)));
            Ref<Territory> t = o->AddComponent<Territory>();
            t->id = s.id;
            t->data = Game::TerritoryData::New();
            t->data->id = s.id;
            t->data->owner = s.owner;
            t->data->hasPort = s.port;
            t->data->transportsNeeded = s.transportsNeeded;
            t->data->displayName = System::String::FromUTF8("Land" + std::to_string(s.id));
            t->data->neighbours = scriptrt::Array<int32_t>::New(int32_t(s.neighbours.size()));
            for (size_t k = 0; k < s.neighbours.size(); ++k)
                (*t->data->neighbours)[int32_t(k)] = s.neighbours[k];
            t->ships = List<Ref<ShipData>>::New();
            t->defences = List<Ref<ShipData>>::New();
            territories->Add(t);
            (*nodes)[int32_t(i)] = TerritoryNode::New(t);
        }
        for (int32_t i = 0; i < nodes->get_Length(); ++i)
            (*nodes)[i]->BuildNeighbours(nodes);
    }
    Ref<TerritoryNode> N(int32_t id)
    {
        for (int32_t i = 0; i < nodes->get_Length(); ++i)
            if ((*nodes)[i]->id == id)
                return (*nodes)[i];
        return nullptr;
    }
    Ref<ShipData> Ship(int32_t id, int32_t type, int32_t value, bool moved = false)
    {
        Ref<ShipData> s = ShipData::New();
        s->kind = ShipData::kShip;
        s->typeId = type;
        s->scoreValue = value;
        s->movedThisTurn = moved;
        s->health = s->maxHealth = 100;
        N(id)->territory->ships->Add(s);
        return s;
    }
    static auto Ids(const Ref<NodeArray>& a) -> std::vector<int32_t>
    {
        std::vector<int32_t> ids;
        for (int32_t i = 0; a != nullptr && i < a->get_Length(); ++i)
            ids.push_back((*a)[i]->id);
        return ids;
    }

    static inline Ref<List<Ref<Territory>>> territories;
    static inline Ref<NodeArray> nodes;

    void TearDown() override
    {
        territories = nullptr;
        nodes = nullptr;
        CampaignScene::TearDown();
    }
};

// A line 1-2-3, a star 1-(2, 3), 3-4, and an island 9.
const std::vector<Spec> kLine = {{1, 1, {2}}, {2, 1, {1, 3}}, {3, 0, {2}}, {9, 0, {}}};
const std::vector<Spec> kStar = {{1, 1, {2, 3}}, {2, 1, {1}}, {3, 1, {1, 4}}, {4, 0, {3}, true}};
} // namespace

TEST_F(TerritoryNodeTest, NeighboursFollowTheNodeArrayNotTheIdList)
{
    Make({{1, 1, {}}, {2, 1, {3, 1}}, {3, 1, {}}});
    EXPECT_EQ(Ids(N(2)->neighbours), (std::vector<int32_t>{1, 3}));
    Make({{3, 1, {}}, {2, 1, {1, 3}}, {1, 1, {}}});
    EXPECT_EQ(Ids(N(2)->neighbours), (std::vector<int32_t>{3, 1}));
    // A missing id list links nothing.
    N(1)->neighbourIds = nullptr;
    N(1)->BuildNeighbours(nodes);
    EXPECT_EQ(N(1)->neighbours->get_Length(), 0);
}

TEST_F(TerritoryNodeTest, DistancesCountExpansions)
{
    Ref<Game::NodePredicate> foreign = Game::NodePredicates::Foreign();
    Make(kLine);
    EXPECT_EQ(TerritoryNode::DistanceTo(N(1), foreign), 2);
    EXPECT_EQ(TerritoryNode::DistanceTo(N(3), foreign), 0);
    Make(kStar);
    EXPECT_EQ(TerritoryNode::DistanceTo(N(1), foreign), 3); // 1, 2 and 3 were expanded
    EXPECT_EQ(N(1)->DistanceToPort(), 3);
    Make({{1, 1, {2}}, {2, 1, {1}}});
    EXPECT_EQ(TerritoryNode::DistanceTo(N(1), foreign), -1);
}

TEST_F(TerritoryNodeTest, SearchesFindPathsAndNearestNodes)
{
    Make(kLine);
    EXPECT_EQ(N(3)->FindNearest(Game::NodePredicates::Foreign()), N(3)); // the node itself
    EXPECT_EQ(N(1)->FindNearest(Game::NodePredicates::Foreign())->id, 3);
    EXPECT_EQ(Ids(N(1)->PathTo(N(2))), (std::vector<int32_t>{2}));
    EXPECT_EQ(Ids(N(1)->PathTo(N(3))), (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(N(1)->PathTo(nullptr), nullptr);
    EXPECT_EQ(N(1)->PathTo(N(9)), nullptr);
    EXPECT_EQ(TerritoryNode::PathLength(N(1), N(1)), 0);
    EXPECT_EQ(TerritoryNode::PathLength(N(1), N(3)), 2);
    EXPECT_EQ(TerritoryNode::PathLength(N(1), N(9)), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(Ids(TerritoryNode::PathBetween(N(1), N(3))), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(TerritoryNode::PathBetween(N(1), N(9)), nullptr);
    EXPECT_EQ(TerritoryNode::SearchSteps(N(1), N(3), 5), 2);
    EXPECT_EQ(TerritoryNode::SearchSteps(N(1), N(3), 1), -1);
    EXPECT_EQ(TerritoryNode::SearchSteps(N(1), N(1), 0), 0);
    Make(kStar);
    // The node, its neighbours and the neighbours of its first neighbour (only 1 again).
    EXPECT_EQ(Ids(N(1)->NodesWithin(2)), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(Ids(N(1)->NodesWithin(3)), (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(Ids(N(1)->NodesWithin(0)), (std::vector<int32_t>{1}));
    EXPECT_EQ(Ids(TerritoryNode::NodesAtExpansion(N(1), 1)), (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(Ids(TerritoryNode::NodesAtExpansion(N(1), 3)), (std::vector<int32_t>{1, 4}));
}

TEST_F(TerritoryNodeTest, StrengthsSumShipValues)
{
    Make({{1, 1, {2, 3, 4}}, {2, 0, {1}}, {3, 1, {1}}, {4, 2, {1}}});
    Ship(1, 2, 100);
    Ship(1, 3, 250, true);
    Ship(1, 7, 40);
    Ship(2, 2, 110);
    Ship(2, 7, 999); // a foreign transport is no threat
    Ship(3, 5, 500); // an own neighbour is none either
    Ship(4, 1, 60);
    Ref<ShipData> battery = ShipData::New();
    battery->scoreValue = 70;
    N(1)->territory->defences->Add(battery);
    EXPECT_EQ(N(1)->WarshipStrength(), 350);
    EXPECT_EQ(N(1)->AvailableWarshipStrength(), 100);
    EXPECT_TRUE(N(1)->HasAvailableWarships());
    EXPECT_EQ(N(1)->TransportCount(), 1);
    EXPECT_EQ(N(1)->DefenceStrength(), 70);
    EXPECT_EQ(N(1)->TotalDefence(), 420);
    EXPECT_EQ(N(1)->ThreatLevel(), 170);
    EXPECT_TRUE(N(1)->HasForeignNeighbour());
    EXPECT_FALSE(N(1)->HasPortNeighbour());
    // Queries read the current lists.
    N(1)->territory->ships->Clear();
    EXPECT_EQ(N(1)->WarshipStrength(), 0);
    EXPECT_FALSE(N(1)->HasAvailableWarships());
}

TEST_F(TerritoryNodeTest, TransportShortfallTable)
{
    struct Case
    {
        const char* what;
        int32_t owner, need, transports;
        bool warships;
        int32_t expected;
    } cases[] = {
        {"short by one", 1, 2, 1, true, 1},
        {"exactly enough", 1, 2, 2, true, 0},
        {"no warships", 1, 2, 0, false, 0},
        {"not own", 0, 2, 0, true, 0},
        {"no neighbour needs transports", 1, 0, 0, true, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Make({{1, c.owner, {2, 3}}, {2, 1, {1}, false, 5}, {3, 0, {1}, false, c.need}});
        for (int32_t k = 0; k < c.transports; ++k)
            Ship(1, 7, 40);
        if (c.warships)
            Ship(1, 2, 100);
        EXPECT_EQ(N(1)->TransportShortfall(), c.expected);
    }
    // A shortfall is cached for the node's life; a computed 0 is not.
    Make({{1, 1, {3}}, {3, 0, {1}, false, 2}});
    Ship(1, 2, 100);
    EXPECT_EQ(N(1)->TransportShortfall(), 2);
    Ship(1, 7, 40);
    EXPECT_EQ(N(1)->TransportShortfall(), 2);
    Ref<TerritoryNode> fresh = TerritoryNode::New(N(1)->territory);
    fresh->BuildNeighbours(nodes);
    EXPECT_EQ(fresh->TransportShortfall(), 1);
}

TEST_F(TerritoryNodeTest, IdentityGoesByTheTerritoryId)
{
    Make(kLine);
    Ref<TerritoryNode> again = TerritoryNode::New(N(2)->territory);
    EXPECT_TRUE(N(2)->Equals(again));
    EXPECT_TRUE(N(2)->Equals(Ref<System::Object>(again)));
    EXPECT_FALSE(N(2)->Equals(N(3)));
    EXPECT_FALSE(N(2)->Equals(Ref<TerritoryNode>()));
    EXPECT_FALSE(N(2)->Equals(Ref<System::Object>(System::String::FromUTF8("2"))));
    EXPECT_EQ(N(2)->GetHashCode(), 2);
    EXPECT_EQ(N(2)->ToString()->ToUTF8(), "Node 2 (Land2)");
}
} // namespace CampaignTest
