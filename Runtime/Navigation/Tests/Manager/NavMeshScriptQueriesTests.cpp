#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavMeshScriptQueries.h"
#include "Runtime/Navigation/Tests/Manager/NavManagerTestSupport.h"
#include "Runtime/Navigation/Tests/NavBakedField.h"

namespace
{
// Two squares of sea, [0, 8] and [12, 20] along x, with nothing between them; and an L-shaped
// channel ([30, 46] × [0, 4] and [42, 46] × [0, 16]) whose path must turn a corner.
class ScriptQueriesTest : public testing::Test
{
protected:
    NavMeshManager& manager = *GetNavMeshManager();
    NavMeshData* data = nullptr;

    void SetUp() override
    {
        NavMeshBakeInput input;
        input.params = kTestParams;
        AddRect(input.walkableVerts, input.walkableTris, 0, 0, 8, 8, 0);
        AddRect(input.walkableVerts, input.walkableTris, 12, 0, 20, 8, 0);
        AddRect(input.walkableVerts, input.walkableTris, 30, 0, 46, 4, 0);
        AddRect(input.walkableVerts, input.walkableTris, 42, 4, 46, 16, 0);
        data = NewNavMeshData(input);
        ASSERT_NE(manager.LoadData(data), 0u);
    }
    void TearDown() override
    {
        DestroyObject(data);
        manager.Cleanup();
    }
};
} // namespace

TEST(NavMeshScriptQueries, NothingLoadedFindsNothing)
{
    ASSERT_EQ(GetNavMeshManager()->GetInternalNavMesh(), nullptr);
    NavMeshHit hit = {{1, 2, 3}, {4, 5, 6}, 7, 8, 1};
    const float at[3] = {0, 0, 0};
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_FALSE(NavMesh::SamplePosition(GetNavMeshManager(), hit, at, NavMeshSampleFilter(~0u), 100));
    EXPECT_EQ(hit.position[0], inf);
    EXPECT_EQ(hit.position[2], inf);
    EXPECT_EQ(hit.normal[1], 0.0f);
    EXPECT_EQ(hit.distance, inf);
    EXPECT_EQ(hit.mask, 0);
    EXPECT_EQ(hit.hit, 0);

    alignas(NavMeshPath) unsigned char storage[sizeof(NavMeshPath)];
    NavMeshPath* path = NavMeshPath::Create(storage);
    EXPECT_EQ(path->status, kPathInvalid);
    EXPECT_EQ(NavMesh::CalculatePathInternal(GetNavMeshManager(), *path, at, at, NavMeshPathFilter(~0u)), 0);
    float corners[6];
    EXPECT_EQ(NavMeshPath::CalculateCornersInternal(GetNavMeshManager(), corners, 2, *path), 0);
    NavMeshPath::DestroyNavMeshPath(*path);
}

TEST_F(ScriptQueriesTest, Sampling)
{
    // Where the eroded edge of the first square lies on the line z = 4.
    NavMeshHit edge;
    const float outside[3] = {-1.0f, 0, 4};
    ASSERT_TRUE(NavMesh::SamplePosition(&manager, edge, outside, NavMeshSampleFilter(~0u), 3.0f));

    struct Case
    {
        const char* label;
        float at[3];
        uint32_t mask;
        float maxDistance;
        bool found;
        float distanceBelow;
    };
    const Case cases[] = {
        {"on the surface", {4, 0, 4}, ~0u, 1.0f, true, 0.2f}, // the surface lies within a voxel of 0
        {"mask 0", {4, 0, 4}, 0u, 1.0f, false, 0},
        {"another area only", {4, 0, 4}, 2u, 1.0f, false, 0},
        // In the box's corner: 1.5 out and 2 up is 2.5 away, beyond a distance of 2.
        {"box corner beyond the distance", {edge.position[0] - 1.5f, edge.position[1] + 2.0f, 4}, ~0u, 2.0f, false, 0},
        {"same point, distance 3", {edge.position[0] - 1.5f, edge.position[1] + 2.0f, 4}, ~0u, 3.0f, true, 2.51f},
        {"between the squares", {10, 0, 4}, ~0u, 0.5f, false, 0},
    };
    for (const Case& c : cases)
    {
        NavMeshHit hit;
        EXPECT_EQ(NavMesh::SamplePosition(&manager, hit, c.at, NavMeshSampleFilter(c.mask), c.maxDistance), c.found)
            << c.label;
        EXPECT_EQ(hit.hit, c.found ? 1 : 0) << c.label;
        if (c.found)
        {
            EXPECT_LT(hit.distance, c.distanceBelow) << c.label;
            EXPECT_EQ(hit.mask, 1) << c.label; // the baked polygons' flags (area 0)
        }
        else
            EXPECT_TRUE(std::isinf(hit.distance)) << c.label;
    }
}

TEST_F(ScriptQueriesTest, PathsTheirStatusAndCorners)
{
    struct Case
    {
        const char* label;
        float from[3];
        float to[3];
        uint32_t mask;
        int32_t status; // -1: the path is left untouched
        bool onePolygon;
        float targetXBelow; // the target lies at x below this
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"same polygon", {3, 0, 3}, {3.2f, 0, 3.2f}, ~0u, kPathComplete, true, 4},
        {"across the gap", {4, 0, 4}, {16, 0, 4}, ~0u, kPathPartial, true, 8.01f}, // the square is one polygon
        {"around the corner", {32, 0, 2}, {44, 0, 14}, ~0u, kPathComplete, false, 100},
        {"NaN target", {4, 0, 4}, {nan, 0, 4}, ~0u, -1, false, 0},
        {"mask 0", {4, 0, 4}, {5, 0, 5}, 0u, -1, false, 0},
        {"end off the mesh", {4, 0, 4}, {10, 0, 4}, ~0u, -1, false, 0},
    };
    for (const Case& c : cases)
    {
        alignas(NavMeshPath) unsigned char storage[sizeof(NavMeshPath)];
        NavMeshPath* path = NavMeshPath::Create(storage);
        path->status = 77; // what the script left
        const int32_t count = NavMesh::CalculatePathInternal(&manager, *path, c.from, c.to, NavMeshPathFilter(c.mask));
        if (c.status < 0)
        {
            EXPECT_EQ(count, 0) << c.label;
            EXPECT_EQ(path->status, 77) << c.label;
            EXPECT_TRUE(path->polygons.empty()) << c.label;
        }
        else
        {
            EXPECT_EQ(path->status, c.status) << c.label;
            EXPECT_EQ(size_t(count), path->polygons.size()) << c.label;
            EXPECT_EQ(count == 1, c.onePolygon) << c.label;
            EXPECT_LT(path->target[0], c.targetXBelow) << c.label;
            EXPECT_EQ(path->offMeshVersion, manager.GetInternalNavMesh()->getOffMeshVersion()) << c.label;

            float corners[3 * 32];
            const int32_t n = NavMeshPath::CalculateCornersInternal(&manager, corners, 32, *path);
            ASSERT_GE(n, 1) << c.label;
            // The last corner is the path's target; a turn adds a corner inside the channel.
            EXPECT_NEAR(corners[3 * (n - 1)], path->target[0], 1e-3f) << c.label;
            EXPECT_NEAR(corners[3 * (n - 1) + 2], path->target[2], 1e-3f) << c.label;
            if (std::string(c.label) == "around the corner")
            {
                EXPECT_GE(n, 2) << c.label;
                EXPECT_EQ(NavMeshPath::CalculateCornersInternal(&manager, corners, 1, *path), 0) << c.label;
            }
        }
        NavMeshPath::DestroyNavMeshPath(*path);
    }
}
