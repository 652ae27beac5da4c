// QuellinEngine.AI.NavMesh and NavMeshPath as script code uses them, over navigation data loaded
// into the engine's navigation manager.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Bindings/Tests/BindingsTestEnvironment.h"
#include "Runtime/Navigation/NavMeshData.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "ScriptAPI/AI/NavMesh.h"
#include "Tools/NavMeshBaker/NavMeshBaker.h"

using QuellinEngine::Vector3;
using QuellinEngine::AI::NavMesh;
using QuellinEngine::AI::NavMeshHit;
using QuellinEngine::AI::NavMeshPath;
using scriptrt::Ref;

namespace
{
const float kInf = std::numeric_limits<float>::infinity();

void AddRect(NavMeshBakeInput& input, float x0, float z0, float x1, float z1)
{
    const int b = int(input.walkableVerts.size() / 3);
    input.walkableVerts.insert(input.walkableVerts.end(), {x0, 0, z0, x0, 0, z1, x1, 0, z1, x1, 0, z0});
    input.walkableTris.insert(input.walkableTris.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
}

// Navigation data baked from rectangles and loaded for the test's life.
struct LoadedNavigation
{
    explicit LoadedNavigation(const NavMeshBakeInput& input)
    {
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
    ~LoadedNavigation() { Object::Destroy(data); }
    NavMeshData* data = nullptr;
};

// Two squares with a gap between them.
NavMeshBakeInput Squares()
{
    NavMeshBakeInput input;
    input.params = {16.0f, 2.0f, 0.5f, 0.4f, 0.25f};
    AddRect(input, 0, 0, 8, 8);
    AddRect(input, 12, 0, 20, 8);
    return input;
}
} // namespace

TEST(NavigationScript, NothingLoadedSamplesNothing)
{
    ASSERT_NE(GetNavMeshManager(), nullptr);
    ASSERT_EQ(GetNavMeshManager()->GetInternalNavMesh(), nullptr);
    NavMeshHit hit = {};
    hit.m_Mask = 5;
    EXPECT_FALSE(NavMesh::SamplePosition(Vector3{1, 0, 1}, hit, 10, NavMesh::kAllAreas));
    EXPECT_EQ(hit.get_position().x, kInf);
    EXPECT_EQ(hit.get_position().z, kInf);
    EXPECT_EQ(hit.m_Distance, kInf);
    EXPECT_EQ(hit.m_Mask, 0);
    Ref<NavMeshPath> path = NavMeshPath::New();
    EXPECT_FALSE(NavMesh::CalculatePath(Vector3{1, 0, 1}, Vector3{2, 0, 2}, NavMesh::kAllAreas, path));
    EXPECT_EQ(path->get_corners()->get_Length(), 0);
}

TEST(NavigationScript, SamplingAndPaths)
{
    LoadedNavigation loaded(Squares());
    NavMeshHit hit = {};
    EXPECT_TRUE(NavMesh::SamplePosition(Vector3{4, 0, 4}, hit, 1, NavMesh::kAllAreas));
    EXPECT_LT(hit.m_Distance, 0.2f);
    EXPECT_EQ(hit.m_Mask, 1);
    EXPECT_EQ(hit.m_Hit, 1);
    EXPECT_FALSE(NavMesh::SamplePosition(Vector3{4, 0, 4}, hit, 1, 0));

    Ref<NavMeshPath> path = NavMeshPath::New();
    ASSERT_TRUE(NavMesh::CalculatePath(Vector3{2, 0, 2}, Vector3{6, 0, 6}, NavMesh::kAllAreas, path));
    Ref<scriptrt::Array<Vector3>> corners = path->get_corners();
    ASSERT_GE(corners->get_Length(), 1);
    EXPECT_NEAR((*corners)[corners->get_Length() - 1].x, 6.0f, 0.01f);
    // The same array until the next calculation, then a new one.
    EXPECT_EQ(path->get_corners().get(), corners.get());
    EXPECT_TRUE(NavMesh::CalculatePath(Vector3{2, 0, 2}, Vector3{5, 0, 3}, NavMesh::kAllAreas, path));
    EXPECT_NE(path->get_corners().get(), corners.get());

    // Across the gap: still a path, ending on the first square.
    EXPECT_TRUE(NavMesh::CalculatePath(Vector3{4, 0, 4}, Vector3{16, 0, 4}, NavMesh::kAllAreas, path));
    Ref<scriptrt::Array<Vector3>> partial = path->get_corners();
    EXPECT_LT((*partial)[partial->get_Length() - 1].x, 8.01f);

    // A NaN target and a mask that no polygon passes find nothing and leave no corners.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(NavMesh::CalculatePath(Vector3{4, 0, 4}, Vector3{nan, 0, 4}, NavMesh::kAllAreas, path));
    EXPECT_EQ(path->get_corners()->get_Length(), 0);
    EXPECT_FALSE(NavMesh::CalculatePath(Vector3{4, 0, 4}, Vector3{5, 0, 5}, 0, path));
    EXPECT_EQ(path->get_corners()->get_Length(), 0);

    EXPECT_EQ(
        "System.NullReferenceException",
        RaisedBy([] { NavMesh::CalculatePath(Vector3{}, Vector3{}, NavMesh::kAllAreas, nullptr); }).substr(0, 29));
}

TEST(NavigationScript, ADestroyedPathIsNeverReadAgain)
{
    LoadedNavigation loaded(Squares());
    Ref<NavMeshPath> path = NavMeshPath::New();
    ASSERT_TRUE(NavMesh::CalculatePath(Vector3{2, 0, 2}, Vector3{6, 0, 6}, NavMesh::kAllAreas, path));
    auto destroy = ResolveStub<void(System::Object*)>("QuellinEngine.AI.NavMeshPath::DestroyNavMeshPath()");
    destroy(path.get());
    destroy(path.get()); // nothing left to free
    EXPECT_FALSE(NavMesh::CalculatePath(Vector3{2, 0, 2}, Vector3{6, 0, 6}, NavMesh::kAllAreas, path));
    EXPECT_EQ(path->get_corners()->get_Length(), 0);
}

TEST(NavigationScript, LongPathsTakeTheHeapCornerBuffer)
{
    // A strip of 2-unit tiles: a straight path across 200 tiles crosses at least 200 polygons.
    NavMeshBakeInput input;
    input.params = {2.0f, 2.0f, 0.25f, 0.4f, 0.25f};
    AddRect(input, 0, 0, 404, 2);
    LoadedNavigation loaded(input);
    Ref<NavMeshPath> path = NavMeshPath::New();
    ASSERT_TRUE(NavMesh::CalculatePath(Vector3{1, 0, 1}, Vector3{401, 0, 1}, NavMesh::kAllAreas, path));
    Ref<scriptrt::Array<Vector3>> corners = path->get_corners();
    ASSERT_GE(corners->get_Length(), 2);
    EXPECT_NEAR((*corners)[0].x, 1.0f, 0.3f);
    EXPECT_NEAR((*corners)[corners->get_Length() - 1].x, 401.0f, 0.01f);
}
