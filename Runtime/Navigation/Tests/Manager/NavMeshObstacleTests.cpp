// NavMeshObstacle and the manager's obstacle side: the component's settings, stored layout and
// older versions, its movement tracking, its carve record, the registry, and carving driven by
// the two frame hooks over loaded navigation data.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshAlloc.h"
#include "Runtime/Navigation/NavMeshCarving.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavMeshObstacle.h"
#include "Runtime/Navigation/NavMeshQuery.h"
#include "Runtime/Navigation/NavMeshScriptQueries.h"
#include "Runtime/Navigation/Tests/Manager/NavManagerTestSupport.h"
#include "Tests/Support/LogRecorder.h"
#include "Tests/Support/StoredRecords.h"

namespace
{
constexpr float kFrame = 0.02f;

struct Placed
{
    GameObject* go = nullptr;
    NavMeshObstacle* obstacle = nullptr;
    Transform& transform() const { return *static_cast<Transform*>(go->GetTransformComponent()); }
};

class NavMeshObstacleTest : public testing::Test
{
protected:
    NavMeshManager& manager = *GetNavMeshManager();
    std::vector<NavMeshData*> assets;
    std::vector<GameObject*> objects;

    Placed Place(const Vector3f& position, bool carve = true)
    {
        Placed placed;
        placed.go = CreateGameObjectWithTransform("Obstacle");
        placed.transform().SetPosition(position);
        placed.obstacle = static_cast<NavMeshObstacle*>(AddComponentOfClass(*placed.go, 208));
        placed.obstacle->SetCarving(carve);
        objects.push_back(placed.go);
        return placed;
    }
    NavMeshData* Load(float x0, float z0, float x1, float z1)
    {
        assets.push_back(NewNavMeshData(SquareInput(x0, z0, x1, z1, kTestParams)));
        EXPECT_NE(manager.LoadData(assets.back()), 0u);
        return assets.back();
    }
    // One frame: hook 2 of this frame, then hook 1 of the next.
    void Frame()
    {
        manager.UpdateObstacles(kFrame);
        manager.UpdateCarving();
        manager.Update();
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
        const float centre[3] = {x, 0, z}, extents[3] = {0.05f, 2, 0.05f};
        dtPolyHandle handle = 0;
        float nearest[3];
        query->findNearestPoly(centre, extents, &filter, &handle, nearest);
        return handle != 0;
    }
    // Whether every loaded tile holds its baked blob.
    bool AllBaked() const
    {
        for (const auto& [id, surface] : manager.GetSurfaces())
            for (const auto& [x, y] : surface.tiles)
            {
                const dtTileHandle handle = manager.GetInternalNavMesh()->tileHandleAt(uint32_t(id), x, y);
                const dtMeshTile* tile = manager.GetInternalNavMesh()->tileFromHandle(handle);
                if (tile == nullptr || tile->data != manager.FindBakedTile(id, x, y))
                    return false;
            }
        return true;
    }
    ~NavMeshObstacleTest() override
    {
        for (GameObject* go : objects)
            DestroyObjectChecked(go, true);
        for (NavMeshData* data : assets)
            manager.RemoveData(data);
        for (NavMeshData* data : assets)
            DestroyObject(data);
        manager.Cleanup();
    }
};

std::vector<float> PathCorners(float x0, float z0, float x1, float z1)
{
    alignas(NavMeshPath) unsigned char storage[sizeof(NavMeshPath)];
    NavMeshPath* path = NavMeshPath::Create(storage);
    const float from[3] = {x0, 0, z0}, to[3] = {x1, 0, z1};
    NavMesh::CalculatePathInternal(GetNavMeshManager(), *path, from, to, NavMeshPathFilter(~0u));
    float corners[3 * 64];
    const int32_t count = NavMeshPath::CalculateCornersInternal(GetNavMeshManager(), corners, 64, *path);
    NavMeshPath::DestroyNavMeshPath(*path);
    return std::vector<float>(corners, corners + 3 * std::max(count, 0));
}
} // namespace

TEST_F(NavMeshObstacleTest, SettingsDefaultsAndRepairs)
{
    Placed placed = Place(Vector3f(0, 0, 0), false);
    NavMeshObstacle& o = *placed.obstacle;
    EXPECT_EQ(o.GetShape(), NavMeshObstacle::kBox);
    EXPECT_EQ(o.GetExtents().y, 1.0f);
    EXPECT_EQ(o.GetExtents().x, 0.5f);
    EXPECT_FALSE(o.GetCarving());
    EXPECT_TRUE(o.GetCarveOnlyStationary());
    EXPECT_FLOAT_EQ(o.GetMoveThreshold(), 0.1f);
    EXPECT_FLOAT_EQ(o.GetTimeToStationary(), 0.5f);
    EXPECT_EQ(o.GetSupportedMessages(), 32u);

    struct Case
    {
        const char* what;
        int32_t shape;
        Vector3f extents;
        Vector3f center;
        float threshold;
        int32_t expectShape;
        Vector3f expectExtents;
        Vector3f expectCenter;
        float expectThreshold;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"shape 7", 7, Vector3f(1, 1, 1), Vector3f(0, 0, 0), 0.1f, 0, Vector3f(1, 1, 1), Vector3f(0, 0, 0), 0.1f},
        {"negative sizes and threshold", 1, Vector3f(-1, 0, 2), Vector3f(0, 0, 0), -3.0f, 1, Vector3f(1e-5f, 1e-5f, 2),
         Vector3f(0, 0, 0), 0.0f},
        {"a NaN extent", 1, Vector3f(nan, 1, 1), Vector3f(0, 0, 0), 0.1f, 1, Vector3f(0.5f, 0.5f, 0.5f),
         Vector3f(0, 0, 0), 0.1f},
        {"an infinite centre", 0, Vector3f(1, 2, 1), Vector3f(0, inf, 0), nan, 0, Vector3f(1, 2, 1), Vector3f(0, 0, 0),
         0.0f},
    };
    for (const Case& c : cases)
    {
        o.SetShape(c.shape);
        o.SetExtents(c.extents);
        o.SetCenter(c.center);
        o.SetMoveThreshold(c.threshold);
        o.CheckConsistency();
        EXPECT_EQ(o.GetShape(), c.expectShape) << c.what;
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_FLOAT_EQ(o.GetExtents()[i], c.expectExtents[i]) << c.what;
            EXPECT_FLOAT_EQ(o.GetCenter()[i], c.expectCenter[i]) << c.what;
        }
        EXPECT_FLOAT_EQ(o.GetMoveThreshold(), c.expectThreshold) << c.what;
    }

    // Fitting without a renderer takes the shape's defaults; an unknown shape is refused.
    o.SetShape(NavMeshObstacle::kCapsule);
    o.UserReset();
    EXPECT_EQ(o.GetExtents().y, 1.0f);
    o.SetShape(NavMeshObstacle::kBox);
    o.UserReset();
    EXPECT_EQ(o.GetExtents().y, 0.5f);
    // With a renderer: its world bounds, rounded to millimetres; a capsule takes the wider side.
    auto* renderer = static_cast<BoundsRenderer*>(
        AddComponentOfClass(*placed.go, TypeManager::Get().ClassNameToClassID("BoundsRenderer")));
    ASSERT_NE(renderer, nullptr);
    renderer->localBounds = AABB(Vector3f(1, 2, 3), Vector3f(0.5f, 1.00049f, 2));
    placed.transform().SetPosition(Vector3f(10, 0, 0)); // the bounds follow the transform
    o.SetShape(NavMeshObstacle::kBox);
    o.UserReset();
    EXPECT_NEAR(o.GetCenter().x, 11.0f, 1e-4f);
    EXPECT_NEAR(o.GetExtents().y, 1.0f, 1e-6f);
    EXPECT_NEAR(o.GetExtents().z, 2.0f, 1e-6f);
    o.SetShape(NavMeshObstacle::kCapsule);
    o.UserReset();
    EXPECT_NEAR(o.GetExtents().x, 2.0f, 1e-6f);
    EXPECT_NEAR(o.GetExtents().z, 2.0f, 1e-6f);
    EXPECT_NEAR(o.GetExtents().y, 1.0f, 1e-6f);
    DestroyObjectChecked(renderer, true);

    LogRecorder log;
    o.SetShape(4);
    o.SetExtents(Vector3f(3, 3, 3));
    o.UserReset();
    EXPECT_EQ(log.Count(kLogTypeError, "Unknown NavMeshObstacle shape"), 1u);
    EXPECT_EQ(o.GetExtents().x, 3.0f);
}

TEST_F(NavMeshObstacleTest, StoredLayoutInBothByteOrdersAndOlderVersions)
{
    NavMeshObstacle* source = NewObject<NavMeshObstacle>();
    source->SetShape(NavMeshObstacle::kBox);
    source->SetExtents(Vector3f(1.5f, 2.5f, 3.5f));
    source->SetMoveThreshold(0.25f);
    source->SetCarving(true);
    source->SetCarveOnlyStationary(false);
    source->SetCenter(Vector3f(4, 5, 6));
    source->SetTimeToStationary(0.75f);
    for (bool swapped : {false, true})
    {
        StoredBytes g(swapped);
        g.Ref().Bool(true).Align(); // the behaviour's game object and enabled flag
        g.I32(1).F32(1.5f).F32(2.5f).F32(3.5f).F32(0.25f).Bool(true).Bool(false).Align();
        g.F32(4).F32(5).F32(6).F32(0.75f);
        if (!swapped)
        {
            EXPECT_EQ(FirstDifference(WriteBytes(*source), g.bytes), -1);
        }
        NavMeshObstacle* read = NewObject<NavMeshObstacle>();
        ASSERT_TRUE(ReadBytes(*read, g.bytes, swapped)) << swapped;
        EXPECT_EQ(read->GetExtents().z, 3.5f) << swapped;
        EXPECT_EQ(read->GetCenter().y, 5.0f) << swapped;
        EXPECT_TRUE(read->GetCarving()) << swapped;
        EXPECT_FALSE(read->GetCarveOnlyStationary()) << swapped;
        EXPECT_EQ(read->GetTimeToStationary(), 0.75f) << swapped;
        DestroyObjectChecked(read, true);
    }

    // Older versions: version 1 stored a capsule's radius and height, version 2 a size.
    struct Old
    {
        const char* what;
        int version;
        int32_t shape;
        std::vector<std::pair<const char*, const char*>> renames; // current field -> stored name
        Vector3f expectExtents;
        float expectCenterY;
        int32_t expectShape;
    };
    const Old old[] = {
        // threshold 0.4 stands in for the radius, time 3 for the height.
        {"version 1",
         1,
         1,
         {{"m_MoveThreshold", "m_Radius"}, {"m_TimeToStationary", "m_Height"}},
         Vector3f(0.4f, 1.5f, 0.4f),
         1.5f,
         0},
        {"version 2 box", 2, 1, {{"m_Extents", "m_Size"}}, Vector3f(1, 2, 3), 5.0f, 1},
        {"version 2 capsule", 2, 0, {{"m_Extents", "m_Size"}}, Vector3f(2, 2, 6), 2.0f, 0},
    };
    for (const Old& c : old)
    {
        source->SetShape(c.shape);
        source->SetMoveThreshold(0.4f);
        source->SetTimeToStationary(3.0f);
        source->SetExtents(Vector3f(2, 4, 6)); // read as the size in version 2
        source->SetCenter(Vector3f(4, 5, 6));
        source->SetCarveOnlyStationary(true);
        TypeTree tree = TreeOf(*source);
        for (const auto& [field, stored] : c.renames)
        {
            const TypeTreeIterator node = tree.Root().FindByPath(field);
            ASSERT_FALSE(node.IsNull()) << field;
            tree.SetName(node, stored);
        }
        tree.GetNode(tree.Root()).m_Version = static_cast<int16_t>(c.version);
        const std::vector<uint8_t> bytes = WriteBytes(*source);
        NavMeshObstacle* read = NewObject<NavMeshObstacle>();
        ASSERT_TRUE(ReadThroughTree(*read, tree, bytes)) << c.what;
        EXPECT_EQ(read->GetShape(), c.expectShape) << c.what;
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(read->GetExtents()[i], c.expectExtents[i]) << c.what;
        EXPECT_FLOAT_EQ(read->GetCenter().y, c.expectCenterY) << c.what;
        EXPECT_FALSE(read->GetCarveOnlyStationary()) << c.what;
        DestroyObjectChecked(read, true);
    }
    DestroyObjectChecked(source, true);

    // Damaged records are read or refused, never more.
    NavMeshObstacle* sample = NewObject<NavMeshObstacle>();
    const DamagedReads damaged = ReadDamagedRecords(TypeOf<NavMeshObstacle>(), WriteBytes(*sample), TreeOf(*sample));
    EXPECT_EQ(damaged.binaryRefused, damaged.binaryReads);
    DestroyObjectChecked(sample, true);
}

TEST_F(NavMeshObstacleTest, MovementIsMeasuredPerChangeAgainstTheThreshold)
{
    Placed placed = Place(Vector3f(0, 0, 0), false);
    NavMeshObstacle& o = *placed.obstacle;
    o.SetExtents(Vector3f(1, 1, 1));
    o.UpdateState(kFrame); // the shape change of registration: a snapshot
    EXPECT_EQ(o.GetChangeFlags(), 0u);
    EXPECT_FALSE(o.HasMoved(0.1f));

    struct Case
    {
        const char* what;
        Vector3f position;
        float angle; // about y, radians
        Vector3f scale;
        bool moved;
    };
    // Scale 1 and extents (1, 1, 1): a turn counts once its angle passes a third of the threshold.
    const Case cases[] = {
        {"0.09 m", Vector3f(0.09f, 0, 0), 0, Vector3f(1, 1, 1), false},
        {"0.11 m", Vector3f(0, 0, 0.11f), 0, Vector3f(1, 1, 1), true},
        {"a turn just under t / 3", Vector3f(0, 0, 0), 0.032f, Vector3f(1, 1, 1), false},
        {"a turn just over t / 3", Vector3f(0, 0, 0), 0.035f, Vector3f(1, 1, 1), true},
        {"a slight scale", Vector3f(0, 0, 0), 0, Vector3f(1.05f, 1, 1), false},
        {"a larger scale", Vector3f(0, 0, 0), 0, Vector3f(1.07f, 1, 1), true},
    };
    for (const Case& c : cases)
    {
        placed.transform().SetPosition(c.position);
        placed.transform().SetRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), c.angle));
        placed.transform().SetLocalScale(c.scale);
        EXPECT_EQ(o.HasMoved(0.1f), c.moved) << c.what;
        // Back to the snapshot's pose without losing the change bits.
        placed.transform().SetPosition(Vector3f(0, 0, 0));
        placed.transform().SetRotation(Quaternionf(0, 0, 0, 1));
        placed.transform().SetLocalScale(Vector3f(1, 1, 1));
    }
    EXPECT_NE(o.GetChangeFlags(), 0u) << "the transform's messages set the change bits";
}

TEST_F(NavMeshObstacleTest, CarvingOnlyWhenStationaryHandsAMovingObstacleBackAndForth)
{
    Load(-20, -20, 20, 20);
    Placed placed = Place(Vector3f(0, 0, 0), true);
    NavMeshObstacle& o = *placed.obstacle;
    auto carving = [&] { return manager.GetObstacles()[size_t(o.GetManagerHandle())].carveHandle != -1; };
    manager.UpdateObstacles(kFrame);
    EXPECT_TRUE(carving()) << "standing still";
    const uint32_t version = o.GetCarveVersion();

    placed.transform().SetPosition(Vector3f(1, 0, 0));
    manager.UpdateObstacles(kFrame);
    EXPECT_TRUE(o.IsMoving());
    EXPECT_FALSE(carving()) << "a moving obstacle leaves the carver at once";
    EXPECT_EQ(o.GetCarveVersion(), version + 1);
    // Still, for more than half a second, it carves again.
    for (int frame = 0; frame < 24; ++frame)
        manager.UpdateObstacles(kFrame);
    EXPECT_TRUE(o.IsMoving());
    manager.UpdateObstacles(kFrame);
    manager.UpdateObstacles(kFrame);
    EXPECT_FALSE(o.IsMoving());
    EXPECT_TRUE(carving());

    // Carving while moving: every move past the threshold is a new version, and it stays carving.
    o.SetCarveOnlyStationary(false);
    manager.UpdateObstacles(kFrame);
    const uint32_t before = o.GetCarveVersion();
    for (int step = 1; step <= 3; ++step)
    {
        placed.transform().SetPosition(Vector3f(1 + step * 0.5f, 0, 0));
        manager.UpdateObstacles(kFrame);
        EXPECT_TRUE(carving());
    }
    EXPECT_EQ(o.GetCarveVersion(), before + 3);

    // Not carving: never with the carver.
    o.SetCarving(false);
    manager.UpdateObstacles(kFrame);
    EXPECT_FALSE(carving());
}

TEST_F(NavMeshObstacleTest, CarveRecordsOfARotatedBoxAndATiltedCapsule)
{
    Placed box = Place(Vector3f(10, 1, 0));
    box.obstacle->SetExtents(Vector3f(2, 1, 1));
    box.transform().SetRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), 3.14159265f / 4));
    CarveRecord r;
    box.obstacle->FillCarveRecord(r);
    const float s = std::sqrt(0.5f);
    EXPECT_NEAR(r.bounds.m_Max.x - 10, 3 * s, 1e-4f);
    EXPECT_NEAR(r.bounds.m_Max.z, 3 * s, 1e-4f);
    EXPECT_NEAR(r.bounds.m_Max.y - 1, 1, 1e-4f);
    EXPECT_EQ(r.shape, 1);

    // A capsule of radius 0.5 and half height 2 laid along x, and scaled twice in y.
    Placed capsule = Place(Vector3f(0, 0, 0));
    capsule.obstacle->SetShape(NavMeshObstacle::kCapsule);
    capsule.obstacle->SetExtents(Vector3f(0.5f, 2, 0.5f));
    capsule.transform().SetRotation(AxisAngleToQuaternion(Vector3f(0, 0, 1), 3.14159265f / 2));
    capsule.obstacle->FillCarveRecord(r);
    EXPECT_NEAR(r.bounds.m_Max.x, 2.0f, 1e-4f);
    EXPECT_NEAR(r.bounds.m_Max.y, 0.5f, 1e-4f);
    EXPECT_NEAR(r.bounds.m_Max.z, 0.5f, 1e-4f);
    EXPECT_NEAR(std::fabs(r.axisY[0]), 1.0f, 1e-5f);
    capsule.transform().SetLocalScale(Vector3f(1, 2, 1));
    EXPECT_NEAR(capsule.obstacle->GetScaledExtents().y, 4.0f, 1e-5f);
}

TEST_F(NavMeshObstacleTest, UnregisteringMovesTheLastObstacleIntoTheHole)
{
    const size_t before = manager.GetObstacles().size();
    Placed a = Place(Vector3f(0, 0, 0)), b = Place(Vector3f(1, 0, 0)), c = Place(Vector3f(2, 0, 0));
    ASSERT_EQ(manager.GetObstacles().size(), before + 3);
    const int32_t first = a.obstacle->GetManagerHandle();
    a.go->SetActive(false);
    EXPECT_EQ(a.obstacle->GetManagerHandle(), -1);
    EXPECT_EQ(c.obstacle->GetManagerHandle(), first);
    EXPECT_EQ(manager.GetObstacles()[size_t(first)].obstacle, c.obstacle);
    EXPECT_EQ(manager.GetObstacles().size(), before + 2);
    (void)b;
}

TEST_F(NavMeshObstacleTest, AStationaryBoxIsCarvedOnceAndTheBakedTilesReturnWhenItGoes)
{
    Load(-24, -24, 24, 24);
    manager.UpdateObstacles(kFrame);
    manager.UpdateCarving();
    EXPECT_FALSE(manager.GetCarving()->HasPendingJobs()) << "no obstacle: nothing to carve";

    // A wall across the sea between x -1..1, z -6..6 (the agent radius widens it by 0.5).
    Placed wall = Place(Vector3f(0, 0.5f, 0));
    wall.obstacle->SetExtents(Vector3f(1, 0.5f, 6));
    manager.UpdateObstacles(kFrame);
    manager.UpdateCarving();
    EXPECT_TRUE(manager.GetCarving()->HasPendingJobs());
    EXPECT_TRUE(HasPolygonAt(0, 0)) << "in play, carving shows at the next frame's update";
    manager.Update();
    EXPECT_FALSE(HasPolygonAt(0, 0));
    EXPECT_FALSE(HasPolygonAt(1.4f, 5.9f));
    EXPECT_TRUE(HasPolygonAt(1.7f, 0));
    EXPECT_TRUE(HasPolygonAt(0, 7));
    EXPECT_FALSE(AllBaked());

    // The path from west to east goes round the wall's end, clear of the widened wall.
    const std::vector<float> corners = PathCorners(-10, 0, 10, 0);
    ASSERT_GE(corners.size(), 9u);
    for (size_t i = 0; i < corners.size(); i += 3)
        EXPECT_FALSE(std::fabs(corners[i]) < 1.45f && std::fabs(corners[i + 2]) < 6.45f)
            << corners[i] << ", " << corners[i + 2];

    // Standing still: later frames schedule nothing.
    manager.UpdateObstacles(kFrame);
    manager.UpdateCarving();
    EXPECT_FALSE(manager.GetCarving()->HasPendingJobs());
    manager.Update();

    // Deactivated: the next frames put every baked tile back, and the straight path returns.
    wall.go->SetActive(false);
    Frame();
    EXPECT_TRUE(AllBaked());
    EXPECT_TRUE(HasPolygonAt(0, 0));
    const std::vector<float> straight = PathCorners(-10, 0, 10, 0);
    ASSERT_GE(straight.size(), 6u);
    for (size_t i = 0; i < straight.size(); i += 3)
        EXPECT_NEAR(straight[i + 2], 0.0f, 0.01f) << "corner at x " << straight[i];
}

TEST_F(NavMeshObstacleTest, CarvingSurvivesUnloadingMidBatchAndNewDataIsCarvedAtOnce)
{
    Placed wall = Place(Vector3f(0, 0.5f, 0));
    wall.obstacle->SetExtents(Vector3f(1, 0.5f, 1));
    manager.UpdateObstacles(kFrame); // no mesh yet: no carver either
    NavMeshData* data = Load(-24, -24, 24, 24);
    Frame();
    EXPECT_FALSE(HasPolygonAt(0, 0)) << "data loaded under a standing obstacle is carved";

    // Jobs scheduled, then the data removed before they are applied: they are waited for.
    wall.transform().SetPosition(Vector3f(5, 0.5f, 5));
    manager.UpdateObstacles(kFrame);
    manager.UpdateObstacles(kFrame);
    for (int frame = 0; frame < 30; ++frame)
        manager.UpdateObstacles(kFrame);
    manager.UpdateCarving();
    manager.RemoveData(data);
    EXPECT_EQ(manager.GetInternalNavMesh(), nullptr);
    manager.Update();

    // The same data again: the obstacle's new place is carved once it is applied.
    EXPECT_NE(manager.LoadData(data), 0u);
    Frame();
    EXPECT_TRUE(HasPolygonAt(0, 0));
    EXPECT_FALSE(HasPolygonAt(5, 5));
}

TEST_F(NavMeshObstacleTest, TileServicesKeepALiveBakedTileAndFreeARefusedCarvedOne)
{
    Load(-8, -8, 8, 8);
    std::vector<NavMeshTileInfo> tiles;
    manager.GetTileInfos(tiles);
    ASSERT_FALSE(tiles.empty());
    const NavMeshTileInfo& t = tiles[0];
    const dtTileHandle before = manager.GetInternalNavMesh()->tileHandleAt(uint32_t(t.surfaceId), t.tileX, t.tileY);
    manager.RestoreBakedTile(t.surfaceId, t.tileX, t.tileY);
    EXPECT_EQ(manager.GetInternalNavMesh()->tileHandleAt(uint32_t(t.surfaceId), t.tileX, t.tileY), before)
        << "the baked blob was live: nothing removed or added";
    // A blob the mesh refuses (a tile is already at its place) is freed, not leaked.
    int32_t size = 0;
    const uint8_t* baked = manager.FindBakedTile(t.surfaceId, t.tileX, t.tileY, &size);
    auto* copy = static_cast<uint8_t*>(dtAllocate(size_t(size)));
    std::copy(baked, baked + size, copy);
    manager.AddCarvedTile(copy, size, t.surfaceId);
    EXPECT_EQ(manager.GetInternalNavMesh()->tileHandleAt(uint32_t(t.surfaceId), t.tileX, t.tileY), before);
}

TEST_F(NavMeshObstacleTest, CarvedTilesAreTheSameOnTheCallingThreadAndOnFourWorkers)
{
    if (GetJobQueue() != nullptr)
        GTEST_SKIP() << "the environment's job queue decides the workers";
    Load(-24, -24, 24, 24);
    std::vector<Placed> boxes;
    for (const Vector3f& at :
         {Vector3f(-9, 0.5f, 3), Vector3f(0, 0.5f, 0), Vector3f(7, 0.5f, -8), Vector3f(15.9f, 0.5f, 2)})
    {
        boxes.push_back(Place(at));
        boxes.back().obstacle->SetExtents(Vector3f(1.5f, 0.5f, 0.75f));
    }
    auto carvedTiles = [&] {
        for (const Placed& box : boxes)
            box.obstacle->SetExtents(box.obstacle->GetExtents()); // carve every tile again
        Frame();
        std::vector<std::vector<uint8_t>> tiles;
        for (const auto& [id, surface] : manager.GetSurfaces())
            for (const auto& [x, y] : surface.tiles)
            {
                const dtMeshTile* tile =
                    manager.GetInternalNavMesh()->tileFromHandle(manager.GetInternalNavMesh()->tileHandleAt(id, x, y));
                tiles.push_back(tile != nullptr ? std::vector<uint8_t>(tile->data, tile->data + tile->dataSize)
                                                : std::vector<uint8_t>());
            }
        return tiles;
    };
    const std::vector<std::vector<uint8_t>> inline_ = carvedTiles();
    EXPECT_FALSE(AllBaked());
    CreateJobQueue("Quellin Job System", "Worker Thread", 4);
    const std::vector<std::vector<uint8_t>> workers = carvedTiles();
    DestroyJobQueue();
    EXPECT_EQ(inline_, workers);
}
