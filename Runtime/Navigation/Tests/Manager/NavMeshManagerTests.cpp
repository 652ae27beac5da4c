#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavMeshQuery.h"
#include "Runtime/Navigation/Tests/Manager/NavManagerTestSupport.h"
#include "Tests/Support/AllocationFailures.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
class NavMeshManagerTest : public testing::Test
{
protected:
    NavMeshManager& manager = *GetNavMeshManager();
    std::vector<NavMeshData*> assets;

    NavMeshData* Square(float x0, float z0, float x1, float z1, NavMeshParams params = kTestParams)
    {
        assets.push_back(NewNavMeshData(SquareInput(x0, z0, x1, z1, params)));
        return assets.back();
    }
    NavMeshData* Empty(NavMeshParams params = kTestParams)
    {
        assets.push_back(NewEmptyNavMeshData(params));
        return assets.back();
    }
    ~NavMeshManagerTest() override
    {
        for (NavMeshData* data : assets)
            DestroyObject(data);
        manager.Cleanup();
        while (!manager.GetSceneReferences().empty())
            manager.RemoveSceneData(manager.GetSceneReferences().back().sceneHandle);
    }

    bool HasPolygonAt(float x, float z) const
    {
        dtNavMeshQuery* query = manager.GetInternalNavMeshQuery();
        if (query == nullptr)
            return false;
        dtQueryFilter filter = {};
        for (float& c : filter.areaCost)
            c = 1.0f;
        filter.includeFlags = 0xFFFFFFFFu;
        const float centre[3] = {x, 0, z}, extents[3] = {0.5f, 2, 0.5f};
        dtPolyHandle handle = 0;
        float nearest[3];
        query->findNearestPoly(centre, extents, &filter, &handle, nearest);
        return handle != 0;
    }
};
} // namespace

TEST_F(NavMeshManagerTest, TheStartUpMadeTheManager)
{
    ASSERT_NE(GetNavMeshManager(), nullptr);
    EXPECT_EQ(manager.GetInternalNavMesh(), nullptr);
}

TEST_F(NavMeshManagerTest, LoadsAssetsAsSurfaces)
{
    struct Case
    {
        const char* label;
        NavMeshParams second;
        bool tilesInFirst;
        uint32_t firstId;
        uint32_t secondId;
        const char* error;
    };
    NavMeshParams climbOff = kTestParams;
    climbOff.walkableClimb += 2e-5f;
    NavMeshParams otherCell = kTestParams;
    otherCell.cellSize = 0.125f;
    NavMeshParams nanRadius = kTestParams;
    nanRadius.walkableRadius = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"same parameters", kTestParams, true, 1, 2, nullptr},
        {"cell size alone differs", otherCell, true, 1, 2, nullptr},
        {"climb 2e-5 off", climbOff, true, 1, 0,
         "Loading additional NavMesh failed. NavMeshes must be baked using identical bake settings."},
        {"NaN radius", nanRadius, true, 1, 0,
         "Loading additional NavMesh failed. NavMeshes must be baked using identical bake settings."},
        {"first without tiles makes no mesh", kTestParams, false, 0, 1, nullptr},
    };
    for (const Case& c : cases)
    {
        LogRecorder log;
        NavMeshData* first = c.tilesInFirst ? Square(0, 0, 8, 8) : Empty();
        EXPECT_EQ(manager.LoadData(first), c.firstId) << c.label;
        EXPECT_EQ(manager.GetInternalNavMesh() != nullptr, c.tilesInFirst) << c.label;
        NavMeshData* second = Square(20, 20, 28, 28, c.second);
        EXPECT_EQ(manager.LoadData(second), c.secondId) << c.label;
        EXPECT_EQ(log.Count(kLogTypeError, ""), c.error ? 1u : 0u) << c.label;
        if (c.error != nullptr)
        {
            EXPECT_EQ(log.Count(kLogTypeError, c.error), 1u) << c.label;
        }
        EXPECT_EQ(HasPolygonAt(24, 24), c.secondId != 0) << c.label;
        manager.Cleanup();
    }
}

TEST_F(NavMeshManagerTest, SurfaceIdsGrowAndRestartAfterTheLastRemoval)
{
    NavMeshData* a = Square(0, 0, 8, 8);
    NavMeshData* b = Square(20, 0, 28, 8);
    NavMeshData* c = Square(40, 0, 48, 8);
    EXPECT_EQ(manager.LoadData(a), 1u);
    EXPECT_EQ(manager.LoadData(b), 2u);
    EXPECT_EQ(manager.LoadData(c), 3u);
    EXPECT_EQ(manager.GetSurfaceDataInstanceID(1), b->GetInstanceID());
    manager.RemoveData(b);
    EXPECT_FALSE(HasPolygonAt(24, 4));
    EXPECT_TRUE(HasPolygonAt(4, 4));
    EXPECT_EQ(manager.GetSurfaceDataInstanceID(1), c->GetInstanceID());
    manager.RemoveData(a);
    manager.RemoveData(c);
    EXPECT_EQ(manager.GetInternalNavMesh(), nullptr);
    EXPECT_EQ(manager.LoadData(b), 1u);

    // An empty asset beside a mesh still gets its surface.
    EXPECT_EQ(manager.LoadData(Empty()), 2u);
    EXPECT_EQ(manager.GetSurfaces().at(2).tiles.size(), 0u);
}

TEST_F(NavMeshManagerTest, TileFailuresNameTheirCauseAndLeaveNoTileBehind)
{
    struct Case
    {
        const char* label;
        void (*damage)(NavMeshTileBytes& blob);
        const char* error;
    };
    const Case cases[] = {
        {"wrong magic", [](NavMeshTileBytes& blob) { blob[0] ^= 0xFF; },
         "Loading NavMesh failed - wrong format. Please rebake the NavMesh."},
        {"wrong version", [](NavMeshTileBytes& blob) { blob[4] = 99; },
         "Loading NavMesh failed - wrong format. Please rebake the NavMesh."},
        {"tile already there", nullptr, "Loading NavMesh tile #1 failed. Error code: "},
    };
    for (const Case& c : cases)
    {
        for (bool asSecond : {false, true})
        {
            LogRecorder log;
            if (asSecond)
            {
                ASSERT_EQ(manager.LoadData(Square(100, 100, 108, 108)), 1u);
            }
            // Two tiles: the second fails after the first went in.
            NavMeshData* data = Square(0, 0, 24, 8);
            ASSERT_EQ(data->GetNavMeshTiles().size(), 2u);
            if (c.damage)
                c.damage(data->GetNavMeshTiles()[1].m_MeshData);
            else
                data->GetNavMeshTiles()[1] = data->GetNavMeshTiles()[0];
            EXPECT_EQ(manager.LoadData(data), 0u) << c.label;
            EXPECT_EQ(log.Count(kLogTypeError, c.error), 1u) << c.label;
            EXPECT_FALSE(HasPolygonAt(4, 4)) << c.label << " " << asSecond;
            EXPECT_EQ(manager.GetInternalNavMesh() != nullptr, asSecond) << c.label;
            if (asSecond)
            {
                EXPECT_EQ(manager.GetInternalNavMesh()->getTileCount(), 1) << c.label;
            }
            manager.Cleanup();
        }
    }
}

TEST_F(NavMeshManagerTest, OutOfMemoryIsNamed)
{
    NavMeshData* first = Square(0, 0, 8, 8);
    NavMeshData* second = Square(40, 40, 48, 48);
    ASSERT_EQ(manager.LoadData(first), 1u);
    LogRecorder log;
    uint32_t id = 1;
    {
        // The first navigation allocation of the load belongs to adding the tile.
        AllocationFailures failures({kMemAI});
        failures.FailAt(1);
        id = manager.LoadData(second);
    }
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(log.Count(kLogTypeError, "Loading NavMesh failed - out of memory."), 1u);
    manager.Cleanup();
    {
        AllocationFailures failures({kMemAI});
        failures.FailAt(1);
        EXPECT_EQ(manager.LoadData(first), 0u);
    }
    EXPECT_EQ(log.Count(kLogTypeError, "Creating NavMesh failed: 'Out of memory'"), 1u);
    EXPECT_EQ(manager.GetInternalNavMesh(), nullptr);
}

TEST_F(NavMeshManagerTest, ScenesCountTheirReferences)
{
    NavMeshData* shared = Square(0, 0, 8, 8);
    NavMeshData* own = Square(20, 0, 28, 8);
    manager.AddSceneData(1, shared);
    manager.AddSceneData(2, shared);
    manager.AddSceneData(3, own);
    manager.AddSceneData(4, nullptr);
    EXPECT_EQ(manager.GetSurfaceCount(), 2);
    EXPECT_EQ(manager.GetSceneReferences().size(), 3u);
    manager.RemoveSceneData(1);
    EXPECT_TRUE(HasPolygonAt(4, 4));
    manager.RemoveSceneData(3);
    EXPECT_FALSE(HasPolygonAt(24, 4));
    manager.RemoveSceneData(2);
    EXPECT_EQ(manager.GetSurfaceCount(), 0);
    EXPECT_TRUE(manager.GetSceneReferences().empty());

    // A failed load keeps its reference; its unload finds nothing to remove.
    LogRecorder log;
    NavMeshData* broken = Square(0, 0, 8, 8);
    broken->GetNavMeshTiles()[0].m_MeshData[0] ^= 0xFF;
    manager.AddSceneData(5, broken);
    EXPECT_EQ(manager.GetSceneReferences().size(), 1u);
    manager.RemoveSceneData(5);
    EXPECT_TRUE(manager.GetSceneReferences().empty());
}

TEST_F(NavMeshManagerTest, DestroyingAnAssetWithdrawsIt)
{
    NavMeshData* data = Square(0, 0, 8, 8);
    NavMeshData* other = Square(20, 0, 28, 8);
    manager.AddSceneData(1, data);
    manager.AddSceneData(1, other);
    manager.AddSceneData(2, data);
    assets.erase(assets.begin());
    DestroyObject(data);
    EXPECT_FALSE(HasPolygonAt(4, 4));
    // Every reference of the scenes that named it goes with it.
    EXPECT_TRUE(manager.GetSceneReferences().empty());
    EXPECT_TRUE(HasPolygonAt(24, 4));
}

TEST_F(NavMeshManagerTest, OffMeshLinksFollowTheirSurface)
{
    NavMeshData* data = Square(0, 0, 24, 8);
    AutoOffMeshLinkData link;
    link.m_Start = Vector3f(2, 0, 2);
    link.m_End = Vector3f(20, 0, 6);
    link.m_Radius = 0.5f;
    link.m_Area = 35; // taken modulo 32 for the flags
    link.m_LinkType = 0x1234;
    data->GetOffMeshLinks().push_back(link);
    const uint32_t id = manager.LoadData(data);
    ASSERT_EQ(id, 1u);
    ASSERT_EQ(manager.GetSurfaces().at(1).offMeshLinks.size(), 1u);
    const dtPolyHandle handle = manager.GetSurfaces().at(1).offMeshLinks[0];
    const dtOffMeshLink* stored = manager.GetInternalNavMesh()->offMeshLinkFromHandle(handle);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->flags, 1u << 3);
    EXPECT_EQ(stored->linkType, 0x1234);
    EXPECT_EQ(stored->costOverride, -1.0f);

    // A second, runtime link: activation toggles its flags; the end points are the given ones.
    const float a[3] = {4, 0, 4}, b[3] = {10, 0, 4};
    const dtPolyHandle own = manager.AddOffMeshLink(a, b, 77, 1, 2);
    ASSERT_NE(own, 0u);
    manager.SetOffMeshLinkActivated(own, 0);
    EXPECT_EQ(manager.GetInternalNavMesh()->offMeshLinkFromHandle(own)->flags, 0u);
    manager.SetOffMeshLinkActivated(own, 1);
    EXPECT_EQ(manager.GetInternalNavMesh()->offMeshLinkFromHandle(own)->flags, 4u);
    float start[3], end[3], radius = 0;
    EXPECT_TRUE(manager.GetOffMeshLinkEndPoints(own, start, end, &radius));
    EXPECT_EQ(end[0], 10.0f);
    EXPECT_EQ(radius, kTestParams.walkableRadius);
    manager.RemoveOffMeshLink(own);
    EXPECT_FALSE(manager.GetOffMeshLinkEndPoints(own, start, end, &radius));

    manager.RemoveData(data);
    EXPECT_EQ(manager.AddOffMeshLink(a, b, 1, 1, 0), 0u);
    EXPECT_FALSE(manager.GetOffMeshLinkEndPoints(handle, start, end, &radius));
}

TEST_F(NavMeshManagerTest, BakedTilesCanBeTakenOutAndRestored)
{
    NavMeshData* data = Square(0, 0, 24, 8);
    ASSERT_EQ(manager.LoadData(data), 1u);
    std::vector<NavMeshTileInfo> infos;
    manager.GetTileInfos(infos);
    ASSERT_EQ(infos.size(), 2u);
    EXPECT_EQ(infos[1].tileX, 1);
    EXPECT_EQ(infos[1].surfaceId, 1);
    EXPECT_EQ(manager.FindBakedTile(1, 1, 0), data->GetNavMeshTiles()[1].m_MeshData.data());
    EXPECT_EQ(manager.FindBakedTile(2, 1, 0), nullptr);
    manager.RemoveTileAt(1, 1, 0);
    EXPECT_FALSE(HasPolygonAt(20, 4));
    manager.RestoreBakedTile(1, 1, 0);
    EXPECT_TRUE(HasPolygonAt(20, 4));
    manager.RestoreBakedTile(1, 1, 0); // already the baked tile: nothing changes
    EXPECT_EQ(manager.GetInternalNavMesh()->getTileCount(), 2);
}
