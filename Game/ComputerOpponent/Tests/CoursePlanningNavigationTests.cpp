// Course planning over real navigation data and physics: a sea baked around one island (a hole
// in the walkable area, with a solid obstacle collider in it).
#include <cmath>

#include <gtest/gtest.h>

#include "Game/ComputerOpponent/Tests/OpponentFixture.h"
#include "Runtime/Navigation/NavMeshData.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "ScriptAPI/AI/NavMesh.h"
#include "Tools/NavMeshBaker/NavMeshBaker.h"

namespace OpponentTest
{
using QuellinEngine::Vector3;

namespace
{
void AddRect(NavMeshBakeInput& input, float x0, float z0, float x1, float z1)
{
    const int b = int(input.walkableVerts.size() / 3);
    input.walkableVerts.insert(input.walkableVerts.end(), {x0, 0, z0, x0, 0, z1, x1, 0, z1, x1, 0, z0});
    input.walkableTris.insert(input.walkableTris.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
}

// The sea from -2000 to 2000 both ways, without the island's square x -200..200, z 300..700.
struct IslandSea
{
    IslandSea()
    {
        NavMeshBakeInput input;
        input.params = {512.0f, 2.0f, 0.5f, 0.4f, 16.0f}; // the open sea's cells
        AddRect(input, -2000, -2000, 2000, 300);
        AddRect(input, -2000, 700, 2000, 2000);
        AddRect(input, -2000, 300, -200, 700);
        AddRect(input, 200, 300, 2000, 700);
        data =
            static_cast<NavMeshData*>(Object::Produce(TypeOf<NavMeshData>(), 0, kMemBaseObject, kCreateObjectDefault));
        data->SetNavMeshParams(input.params);
        NavMeshBakeResult result;
        EXPECT_TRUE(BakeNavMesh(input, result)) << result.error;
        for (const NavMeshBakedTile& tile : result.tiles)
        {
            NavMeshTileData entry;
            entry.m_MeshData.assign(tile.data.data(), tile.data.data() + tile.data.size());
            data->GetNavMeshTiles().push_back(entry);
        }
        EXPECT_NE(GetNavMeshManager()->LoadData(data), 0u);
    }
    ~IslandSea()
    {
        GetNavMeshManager()->RemoveData(data);
        Object::Destroy(data);
    }
    NavMeshData* data = nullptr;
};
} // namespace

TEST_F(OpponentScene, ASteeredShipRoutesBesideTheIslandNeverIntoIt)
{
    IslandSea sea;
    Island(Vector3{0, 0, 500}, 180)->set_layer(state->layer2); // the obstacles' layer
    Ref<Game::ShipHull> own = Hull(1, "Own", Vector3{0, 0, 0}, 0, {});
    Ref<QuellinEngine::GameObject> behind = Waypoint("Behind", Vector3{0, 0, 1500});
    Hand(own, true, true);
    // The path's first corner after the start lies beside the island, not on the straight line.
    Ref<QuellinEngine::AI::NavMeshPath> path = QuellinEngine::AI::NavMeshPath::New();
    ASSERT_TRUE(QuellinEngine::AI::NavMesh::CalculatePath(Vector3{0, 0, 0}, Vector3{0, 0, 1500},
                                                          QuellinEngine::AI::NavMesh::kAllAreas, path));
    ASSERT_GE(path->get_corners()->get_Length(), 3);
    EXPECT_GE(std::fabs((*path->get_corners())[1].x), 190.0f);

    ASSERT_TRUE(ai->PlanCourse(behind->get_transform(), false));
    const float heading = manager->order.heading;
    EXPECT_TRUE(heading == 20.0f || heading == 340.0f) << heading; // a full turn toward a corner
    EXPECT_GT(manager->order.power, 0.0f);
}

TEST_F(OpponentScene, AShipFacingTheIslandAtFiftyBacksAway)
{
    IslandSea sea;
    Island(Vector3{0, 0, 250}, 200)->set_layer(state->layer2); // its shore 50 ahead of the bow
    Ref<Game::ShipHull> own = Hull(1, "Own", Vector3{0, 0, 0}, 0, {});
    Ref<QuellinEngine::GameObject> behind = Waypoint("Behind", Vector3{0, 0, 1500});
    Hand(own, true, true);
    ASSERT_TRUE(ai->PlanCourse(behind->get_transform(), false));
    EXPECT_LT(manager->order.power, 0.0f);
    EXPECT_EQ(manager->order.heading, 0.0f);
}
} // namespace OpponentTest
