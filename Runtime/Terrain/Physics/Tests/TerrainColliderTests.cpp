#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Core/Geometry/Ray.h"
#include "Runtime/Core/Interfaces/ModuleInterfaces.h"
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Physics/PhysicsQuery.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/Tests/PhysicsTestSupport.h"
#include "Runtime/Terrain/Physics/TerrainCollider.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainNoise.h"
#include "Tests/Support/AllocationFailures.h"
#include "Tests/Support/LogRecorder.h"
#include "Tests/Support/StoredRecords.h"

namespace
{
// A seeded hilly terrain of `resolution` samples over size metres, on a game object with a Terrain
// and a TerrainCollider.
struct TerrainFixture
{
    PhysicsScene scene;
    TerrainData* data = nullptr;
    Terrain* terrain = nullptr;
    TerrainCollider* collider = nullptr;
    GameObject* go = nullptr;

    explicit TerrainFixture(int resolution = 257, const Vector3f& size = Vector3f(512, 60, 512),
                            const Vector3f& position = Vector3f(-100, 5, -50), float amplitude = 0.6f,
                            float frequency = 0.012f)
    {
        data = TerrainData::CreateForScript();
        dataInstance = data->GetInstanceID();
        data->GetHeightmap().SetResolution(resolution);
        data->GetHeightmap().SetSize(size);
        TerrainNoise noise;
        noise.seed = 11;
        noise.octaves = 4;
        noise.frequency = frequency;
        noise.amplitude = amplitude;
        FillHeightsFromNoise(data->GetHeightmap(), noise, position);
        go = &scene.Make("Ground", position);
        terrain = static_cast<Terrain*>(AddComponentOfClass(*go, 218));
        terrain->SetTerrainData(data->GetInstanceID());
        collider = static_cast<TerrainCollider*>(AddComponentOfClass(*go, 154));
        collider->SetTerrainData(data);
    }
    ~TerrainFixture()
    {
        if (Object::IDToPointer(dataID()) != nullptr)
            Object::Destroy(data);
    }
    int32_t dataID() const { return dataInstance; }
    int32_t dataInstance = 0;
    float Surface(float x, float z) const
    {
        return terrain->SampleHeight(Vector3f(x, 0, z)) + terrain->GetPosition().y;
    }
};

bool CastDown(float x, float z, RaycastHit& hit)
{
    IRaycast* raycast = GetRaycastInterface();
    return raycast != nullptr &&
           raycast->Raycast(Ray(Vector3f(x, 500, z), Vector3f(0, -1, 0)), 0xFFFFFFFFu, kQueryTriggerIgnore, hit, 2000);
}

// A prefab with one collider of the class, for tree prototypes.
GameObject& MakeTreePrefab(PhysicsScene& scene, const char* colliderClass)
{
    // Far below the ground, where its own collider meets nothing.
    GameObject& prefab = scene.Make("Tree", Vector3f(0, -1000, 0));
    AddPhysicsComponent(prefab, colliderClass);
    return prefab;
}
} // namespace

TEST(TerrainCollider, DownwardRaysMeetTheSurfaceAndFollowWrites)
{
    TerrainFixture f;
    ASSERT_NE(f.collider->GetShape(), nullptr);
    std::mt19937 random(5);
    std::uniform_real_distribution<float> across(0.0f, 1.0f);
    const Vector3f origin = f.terrain->GetPosition();
    const float tolerance = 1e-4f * 60.0f;
    int worst = 0;
    for (int i = 0; i < 1000; ++i)
    {
        const float x = origin.x + across(random) * 512.0f, z = origin.z + across(random) * 512.0f;
        RaycastHit hit;
        ASSERT_TRUE(CastDown(x, z, hit)) << x << ", " << z;
        EXPECT_EQ(hit.collider, f.collider);
        const float expected = f.Surface(x, z);
        if (std::fabs(hit.point.y - expected) > tolerance)
            ++worst;
        EXPECT_NEAR(hit.point.y, expected, tolerance) << x << ", " << z;
    }
    EXPECT_EQ(worst, 0);
    // A raised block moves the hits over it, and only there.
    std::vector<float> block(9 * 9, 0.9f);
    ASSERT_TRUE(f.data->SetHeightsFromScript(100, 120, 9, 9, block.data(), block.size()));
    const float scale = 2.0f; // 512 m over 256 cells
    RaycastHit hit;
    ASSERT_TRUE(CastDown(origin.x + 104 * scale + 0.3f, origin.z + 124 * scale + 0.7f, hit));
    EXPECT_NEAR(hit.point.y, origin.y + 0.9f * 60.0f, 0.01f);
    ASSERT_TRUE(CastDown(origin.x + 10, origin.z + 10, hit));
    EXPECT_NEAR(hit.point.y, f.Surface(origin.x + 10, origin.z + 10), tolerance);
}

TEST(TerrainCollider, AShipSizedBoxComesToRestOnTheGround)
{
    TerrainFixture f(257, Vector3f(512, 60, 512), Vector3f(-100, 5, -50), 0.05f, 0.004f);
    const Vector3f origin = f.terrain->GetPosition();
    const Vector3f start(origin.x + 250, 0, origin.z + 260);
    // Dropped from a little above the ground, its keel laid along the slope under it.
    const float back = f.Surface(start.x, start.z - 50), front = f.Surface(start.x, start.z + 50);
    const float left = f.Surface(start.x - 6, start.z), right = f.Surface(start.x + 6, start.z);
    const float pitch = std::atan2(back - front, 100.0f), roll = std::atan2(right - left, 12.0f);
    const float mid = std::max(f.Surface(start.x, start.z), 0.5f * (back + front));
    GameObject& ship = f.scene.Make("Ship", Vector3f(start.x, mid + 4.3f, start.z));
    Quaternionf turn = EulerToQuaternion(Vector3f(pitch, 0, roll));
    ship.QueryComponent<Transform>()->SetRotation(turn);
    BoxCollider& hull = f.scene.Add<BoxCollider>(ship);
    hull.SetSize(Vector3f(12, 8, 100));
    Rigidbody& body = f.scene.Add<Rigidbody>(ship);
    body.SetMass(2000);
    PhysicsTracer& tracer = f.scene.Add<PhysicsTracer>(ship);
    tracer.SetMask(0xFFFFFFFFu);
    f.scene.Step(500);
    // At rest: over the last two seconds it moves by less than 0.1 m.
    const Vector3f settled = ship.QueryComponent<Transform>()->GetPosition();
    f.scene.Step(100);
    EXPECT_LT(Magnitude(ship.QueryComponent<Transform>()->GetPosition() - settled), 0.1f);
    int enters = 0;
    for (const std::string& line : PhysicsTracer::log)
        if (line.find("OnCollisionEnter") != std::string::npos)
        {
            ++enters;
            EXPECT_NE(line.find("Ground"), std::string::npos) << line;
        }
    EXPECT_EQ(enters, 1);
    if (enters != 1)
        for (const std::string& line : PhysicsTracer::log)
            if (line.find("Stay") == std::string::npos && line.find("Velocity") == std::string::npos)
                ADD_FAILURE() << line;
    // The lowest corners rest on the surface under them.
    Transform& t = *ship.QueryComponent<Transform>();
    int resting = 0;
    for (int c = 0; c < 8; ++c)
    {
        const Vector3f corner = t.TransformPoint(Vector3f((c & 1) ? 6 : -6, (c & 2) ? 4 : -4, (c & 4) ? 50 : -50));
        const float gap = corner.y - f.Surface(corner.x, corner.z);
        EXPECT_GT(gap, -0.1f) << c;
        if (std::fabs(gap) < 0.1f)
            ++resting;
    }
    EXPECT_GE(resting, 2);
}

TEST(TerrainCollider, ABoxDrivenIntoAHillsideNeverSinksBelowTheSurface)
{
    TerrainFixture f;
    const Vector3f origin = f.terrain->GetPosition();
    GameObject& ship =
        f.scene.Make("Ship", Vector3f(origin.x + 100, f.Surface(origin.x + 100, origin.z + 100) + 6, origin.z + 100));
    f.scene.Add<BoxCollider>(ship).SetSize(Vector3f(12, 8, 100));
    Rigidbody& body = f.scene.Add<Rigidbody>(ship);
    body.SetMass(2000);
    Transform& t = *ship.QueryComponent<Transform>();
    for (int step = 0; step < 300; ++step)
    {
        Vector3f v = body.GetVelocity();
        v.x = 20.0f; // driven across the hills
        body.SetVelocity(v);
        f.scene.Step(1);
        const Vector3f c = t.GetPosition();
        if (c.x > origin.x + 500)
            break;
        ASSERT_GT(c.y, f.Surface(c.x, c.z) - 0.1f) << "step " << step;
    }
}

TEST(TerrainCollider, TreeGridGrowsWithTheTreeCount)
{
    const struct
    {
        size_t trees;
        int32_t cells;
    } cases[] = {{1, 1}, {63, 1}, {64, 2}, {65, 2}, {100, 2}, {255, 2}, {256, 3}, {10000, 13}};
    for (const auto& c : cases)
        EXPECT_EQ(TerrainCollider::TreeGridSize(c.trees), c.cells) << c.trees;
}

TEST(TerrainCollider, TreesGetTheirPrefabsCollidersInGridCells)
{
    TerrainFixture f(129, Vector3f(256, 40, 256), Vector3f(0, 0, 0));
    GameObject& capsulePrefab = MakeTreePrefab(f.scene, "CapsuleCollider");
    static_cast<CapsuleCollider*>(capsulePrefab.QueryComponent<Collider>())->SetHeight(10);
    GameObject& meshPrefab = MakeTreePrefab(f.scene, "MeshCollider");
    TreePrototype prototypes[2];
    prototypes[0].prefab = &capsulePrefab;
    prototypes[1].prefab = &meshPrefab;
    LogRecorder log;
    f.data->SetTreePrototypes(prototypes, 2);
    std::vector<TreeInstance> trees(70);
    for (size_t i = 0; i < trees.size(); ++i)
    {
        trees[i].position = Vector3f(0.05f + 0.0125f * float(i), 0.3f, 0.5f);
        trees[i].widthScale = trees[i].heightScale = 1;
        trees[i].index = int32_t(i % 2);
    }
    trees[69].position = Vector3f(1, 0.3f, 1);
    trees[69].index = 0;
    f.data->SetTreeInstances(trees.data(), trees.size());
    f.data->GetTreeDatabase().RecalculateTreePositions();
    // The data's announcement did not rebuild the collider: it is made again by hand, as loading does.
    log.Clear();
    f.collider->Create(nullptr);
    EXPECT_EQ(log.Count(kLogTypeWarning, "TerrainCollider: MeshCollider is not supported on terrain at the moment."),
              1u);
    const std::vector<physkit::RigidStatic*>& actors = f.collider->GetTreeActors();
    ASSERT_EQ(actors.size(), 4u);  // 70 trees: 2 x 2
    EXPECT_NE(actors[3], nullptr); // the (1, 1) tree lands in the last cell
    // A ray onto the first tree meets the top of its capsule, named as the terrain collider.
    RaycastHit hit;
    ASSERT_TRUE(CastDown(12.8f, 128, hit));
    EXPECT_EQ(hit.collider, f.collider);
    EXPECT_NEAR(hit.point.y, f.Surface(12.8f, 128) + 5, 0.05f);
    // Disabling tree colliders leaves the ground alone.
    f.collider->SetEnableTreeColliders(false);
    f.collider->Create(nullptr);
    EXPECT_TRUE(f.collider->GetTreeActors().empty());
    EXPECT_NE(f.collider->GetShape(), nullptr);
}

TEST(TerrainCollider, ARolledSphereStopsAtTheTrees)
{
    TerrainFixture f(129, Vector3f(256, 1, 256), Vector3f(0, 0, 0));
    GameObject& prefab = MakeTreePrefab(f.scene, "CapsuleCollider");
    static_cast<CapsuleCollider*>(prefab.QueryComponent<Collider>())->SetHeight(10);
    TreePrototype prototype;
    prototype.prefab = &prefab;
    f.data->SetTreePrototypes(&prototype, 1);
    std::vector<TreeInstance> trees;
    for (int i = 0; i < 60; ++i)
    {
        TreeInstance tree;
        tree.position = Vector3f(0.5f, 0, 0.3f + 0.004f * float(i));
        tree.widthScale = tree.heightScale = 1;
        trees.push_back(tree);
    }
    f.data->SetTreeInstances(trees.data(), trees.size());
    f.data->GetTreeDatabase().RecalculateTreePositions();
    f.collider->Create(nullptr);
    GameObject& ball = f.scene.Make("Ball", Vector3f(100, f.Surface(100, 100) + 1.5f, 100));
    f.scene.Add<SphereCollider>(ball);
    Rigidbody& body = f.scene.Add<Rigidbody>(ball);
    body.SetVelocity(Vector3f(15, 0, 0));
    f.scene.Step(300);
    EXPECT_LT(ball.QueryComponent<Transform>()->GetPosition().x, 128.0f - 0.4f);
}

TEST(TerrainCollider, SettingTheSameDataRebuildsNothingAndTriggersAreRefused)
{
    TerrainFixture f(65, Vector3f(64, 10, 64), Vector3f(0, 0, 0));
    physkit::Shape* shape = f.collider->GetShape();
    ASSERT_NE(shape, nullptr);
    f.collider->SetTerrainData(f.data);
    EXPECT_EQ(f.collider->GetShape(), shape);
    LogRecorder log;
    f.collider->SetIsTrigger(true);
    EXPECT_EQ(log.Count(kLogTypeWarning, "TerrainColliders can no longer act as triggers since Quellin 5.0"), 1u);
    EXPECT_FALSE(f.collider->GetIsTrigger());
    EXPECT_EQ(f.collider->GetShape(), shape);
}

TEST(TerrainCollider, ATurnedAndScaledTerrainStaysAxisAlignedAtItsPosition)
{
    TerrainFixture f(65, Vector3f(64, 10, 64), Vector3f(10, 2, 20));
    Transform& t = *f.go->QueryComponent<Transform>();
    t.SetRotation(Quaternionf(0, 0.3826834f, 0, 0.9238795f)); // 45 degrees about Y
    t.SetLocalScale(Vector3f(3, 2, 0.5f));
    t.SetPosition(Vector3f(30, 4, 40));
    RaycastHit hit;
    ASSERT_TRUE(CastDown(30 + 63.5f, 40 + 1, hit));
    EXPECT_NEAR(hit.point.y, f.Surface(30 + 63.5f, 41), 1e-3f);
    EXPECT_FALSE(CastDown(30 - 1, 40 + 10, hit));
}

TEST(TerrainCollider, DestroyedDataReleaseTheShapeFirst)
{
    TerrainFixture f(65, Vector3f(64, 10, 64), Vector3f(0, 0, 0));
    ASSERT_NE(f.collider->GetShape(), nullptr);
    Object::Destroy(f.data);
    EXPECT_EQ(f.collider->GetShape(), nullptr);
    RaycastHit hit;
    EXPECT_FALSE(CastDown(10, 10, hit));
}

TEST(TerrainCollider, FailedSampleAllocationLeavesNoHeightField)
{
    PhysicsScene scene;
    TerrainData* data = TerrainData::CreateForScript();
    data->GetHeightmap().SetResolution(65);
    Heightmap& map = data->GetHeightmap();
    ASSERT_TRUE(map.HasPhysicsHeightField());
    // A new size rebuilds the height field: its sample buffer is the first allocation.
    AllocationFailures failures({kMemTerrain});
    failures.FailAt(1);
    LogRecorder log;
    map.SetSize(Vector3f(64, 10, 64));
    failures.FailAt(0);
    EXPECT_FALSE(map.HasPhysicsHeightField());
    EXPECT_EQ(log.Count(kLogTypeError, "Insufficient memory for allocating terrain physics data of 16900 bytes"), 1u);
    EXPECT_NE(map.GetPhysicsHeightField(), nullptr); // the next use tries again
    Object::Destroy(data);
}

TEST(TerrainCollider, ScriptMadeTerrainObjectsGetACollider)
{
    PhysicsScene scene;
    TerrainData* data = TerrainData::CreateForScript();
    ITerrainManager* terrains = GetTerrainManagerInterface();
    ASSERT_NE(terrains, nullptr);
    GameObject* go = terrains->CreateTerrainGameObject(data);
    ASSERT_NE(go, nullptr);
    EXPECT_STREQ(go->GetName(), "Terrain");
    ASSERT_NE(go->QueryComponent<Terrain>(), nullptr);
    EXPECT_EQ(go->QueryComponent<Terrain>()->GetTerrainData(), data);
    TerrainCollider* collider = go->QueryComponent<TerrainCollider>();
    ASSERT_NE(collider, nullptr);
    EXPECT_EQ(collider->GetTerrainData(), data);
    EXPECT_NE(collider->GetShape(), nullptr);
    // The object with its transform, terrain and collider: destroying the object alone left them.
    DestroyGameObjectHierarchy(*go);
    Object::Destroy(data);
}

TEST(TerrainCollider, OldDataNamingCreateTreeCollidersLoad)
{
    PhysicsScene scene;
    GameObject& go = scene.Make("Old", Vector3f(0, 0, 0));
    TerrainCollider* collider = static_cast<TerrainCollider*>(AddComponentOfClass(go, 154));
    collider->SetEnableTreeColliders(false);
    const std::vector<uint8_t> bytes = WriteBytes(*collider);
    TypeTree tree = TreeOf(*collider);
    tree.SetName(tree.Root().FindByPath("m_EnableTreeColliders"), "m_CreateTreeColliders");
    TerrainCollider* copy = NewObject<TerrainCollider>();
    ASSERT_TRUE(copy->GetEnableTreeColliders());
    ASSERT_TRUE(ReadThroughTree(*copy, tree, bytes));
    EXPECT_FALSE(copy->GetEnableTreeColliders());
    Object::Destroy(copy);
}

TEST(TerrainCollider, TheShipsDropRepeatsPoseForPose)
{
    // The same drop twice in one process: the poses every 25 steps are equal bit for bit.
    std::vector<Vector3f> runs[2];
    for (std::vector<Vector3f>& poses : runs)
    {
        TerrainFixture f(129, Vector3f(256, 30, 256), Vector3f(0, 0, 0), 0.05f, 0.004f);
        GameObject& ship = f.scene.Make("Ship", Vector3f(128, f.Surface(128, 128) + 10, 128));
        f.scene.Add<BoxCollider>(ship).SetSize(Vector3f(12, 8, 100));
        f.scene.Add<Rigidbody>(ship).SetMass(2000);
        for (int i = 0; i < 8; ++i)
        {
            f.scene.Step(25);
            poses.push_back(ship.QueryComponent<Transform>()->GetPosition());
        }
    }
    ASSERT_EQ(runs[0].size(), runs[1].size());
    for (size_t i = 0; i < runs[0].size(); ++i)
        EXPECT_EQ(std::memcmp(&runs[0][i], &runs[1][i], sizeof(Vector3f)), 0) << i;
}

TEST(TerrainCollider, ACharacterControllerWalksOverTheGround)
{
    // Gentle hills (slopes well under the controller's limit): a walker dropped above the ground
    // lands on it, then walks 60 metres across, never below the surface and grounded at the end.
    TerrainFixture f(129, Vector3f(256, 20, 256), Vector3f(0, 0, 0), 0.4f, 0.008f);
    const float kFeet = 1.08f; // half the default height and the skin width above the feet
    GameObject& go = f.scene.Make("Walker", Vector3f(40, f.Surface(40, 100) + 3 + kFeet, 100));
    CharacterController& walker = f.scene.Add<CharacterController>(go);
    walker.SetRadius(0.3f);
    Transform& at = *go.QueryComponent<Transform>();
    for (int i = 0; i < 20; ++i)
        walker.Move(Vector3f(0, -0.5f, 0));
    EXPECT_NEAR(at.GetPosition().y - kFeet, f.Surface(40, 100), 0.1f);
    float lowest = 1e9f;
    for (int i = 0; i < 300; ++i)
    {
        walker.Move(Vector3f(0.2f, -0.3f, 0));
        const Vector3f p = at.GetPosition();
        lowest = std::min(lowest, p.y - kFeet - f.Surface(p.x, p.z));
    }
    EXPECT_GT(lowest, -0.05f);
    EXPECT_NEAR(at.GetPosition().x, 100, 0.5f);
    EXPECT_TRUE(walker.IsGrounded());
    EXPECT_NEAR(at.GetPosition().y - kFeet, f.Surface(at.GetPosition().x, 100), 0.1f);
}
