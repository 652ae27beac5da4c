// Mesh colliders, the collision-mesh pipeline and the mesh's collision-data cache.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PhysicsGlue.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsQuery.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/Tests/PhysicsTestSupport.h"
#include "Tests/Support/LogRecorder.h"
#include "Tests/Support/StoredRecords.h"

namespace
{
Transform& TransformOf(GameObject& go)
{
    return *static_cast<Transform*>(go.GetTransformComponent());
}

// A mesh destroyed with the scope.
struct TestMesh
{
    Mesh* mesh = NewMesh();
    ~TestMesh()
    {
        if (Object::IDToPointer(mesh->GetInstanceID()) == mesh)
            DestroyObjectChecked(mesh, true);
    }
    Mesh* operator->() { return mesh; }
};

// A 2x2 plate in y = 0 of two triangles, centred on the origin; optionally a pyramid (five vertices,
// closed) for convex use.
void MakePlate(Mesh& mesh, float half = 1)
{
    const Vector3f v[] = {Vector3f(-half, 0, -half), Vector3f(half, 0, -half), Vector3f(half, 0, half),
                          Vector3f(-half, 0, half)};
    mesh.SetVertices(v, 4);
    const uint16_t i[] = {0, 2, 1, 0, 3, 2};
    mesh.SetIndices16(i, 6, 0, kPrimitiveTriangles, true);
}
void MakePyramid(Mesh& mesh)
{
    const Vector3f v[] = {Vector3f(-1, 0, -1), Vector3f(1, 0, -1), Vector3f(1, 0, 1), Vector3f(-1, 0, 1),
                          Vector3f(0, 1, 0)};
    mesh.SetVertices(v, 5);
    const uint16_t i[] = {0, 1, 2, 0, 2, 3, 0, 4, 1, 1, 4, 2, 2, 4, 3, 3, 4, 0};
    mesh.SetIndices16(i, 18, 0, kPrimitiveTriangles, true);
}
void DropCpuData(Mesh& mesh)
{
    mesh.SetIsReadable(false);
    mesh.UnshareMeshData();
    mesh.GetSharedMeshData().m_VertexData.FreeData();
}

MeshCollider& AddMeshCollider(PhysicsScene& scene, GameObject& go, Mesh& mesh, bool convex = false)
{
    MeshCollider& collider = scene.Add<MeshCollider>(go);
    collider.SetConvex(convex);
    collider.SetSharedMesh(mesh.GetInstanceID());
    return collider;
}
} // namespace

TEST(CollisionMeshData, ExtractionCases)
{
    struct Case
    {
        const char* name;
        int kind; // see below
        bool result;
        const char* errorText;    // "" for silent
        size_t vertices, indices; // on success
    };
    const Case cases[] = {
        {"empty mesh", 0, false, "", 0, 0},
        {"non-readable", 1, false, "marked as non-accessible", 0, 0},
        {"NaN at index 3", 2, false, "vertex at index 3 contains a non-finite value", 0, 0},
        {"quads", 3, false, "\"Keep Quads\"", 0, 0},
        {"lines", 4, false, "unsupported primitive type \"kPrimitiveLines\"", 0, 0},
        {"strip with degenerate triangles", 5, true, "", 5, 6},
        {"duplicate vertices welded", 6, true, "", 4, 6},
    };
    for (const Case& c : cases)
    {
        TestMesh mesh;
        mesh->SetName("Fixture");
        const Vector3f quad[] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 0, 1), Vector3f(0, 0, 1),
                                 Vector3f(2, 0, 2)};
        switch (c.kind)
        {
            case 1:
                MakePlate(*mesh.mesh);
                DropCpuData(*mesh.mesh);
                break;
            case 2:
            {
                Vector3f bad[5] = {quad[0], quad[1], quad[2], Vector3f(std::nanf(""), 0, 0), quad[4]};
                mesh->SetVertices(bad, 5);
                const uint16_t i[] = {0, 1, 2};
                mesh->SetIndices16(i, 3, 0, kPrimitiveTriangles, false);
                break;
            }
            case 3:
            case 4:
            {
                mesh->SetVertices(quad, 4);
                const uint16_t i[] = {0, 1, 2, 3};
                mesh->SetIndices16(i, 4, 0, c.kind == 3 ? kPrimitiveQuads : kPrimitiveLines, false);
                break;
            }
            case 5:
            {
                // 0 1 2 2 3 4: (1, 2, 2) and (2, 2, 3) repeat an index and are skipped.
                mesh->SetVertices(quad, 5);
                const uint16_t i[] = {0, 1, 2, 2, 3, 4};
                mesh->SetIndices16(i, 6, 0, kPrimitiveTriangleStrip, false);
                break;
            }
            case 6:
            {
                const Vector3f v[] = {quad[0], quad[1], quad[2], quad[0], quad[3]};
                mesh->SetVertices(v, 5);
                const uint16_t i[] = {0, 1, 2, 3, 2, 4};
                mesh->SetIndices16(i, 6, 0, kPrimitiveTriangles, false);
                break;
            }
            default: break;
        }
        LogRecorder log;
        dynamic_array<Vector3f> vertices;
        dynamic_array<uint16_t> indices, remap;
        EXPECT_EQ(ExtractCollisionMeshData(*mesh.mesh, vertices, indices, remap), c.result) << c.name;
        if (std::string(c.errorText).empty())
            EXPECT_EQ(log.Count(kLogTypeError, ""), 0u) << c.name;
        else
        {
            EXPECT_EQ(log.Count(kLogTypeError, c.errorText), 1u) << c.name;
            EXPECT_EQ(log.Count(kLogTypeError, "Mesh name \"Fixture\""), 1u) << c.name;
        }
        if (!c.result)
            continue;
        EXPECT_EQ(vertices.size(), c.vertices) << c.name;
        EXPECT_EQ(indices.size(), c.indices) << c.name;
        if (c.kind == 6)
        {
            EXPECT_EQ(std::vector<uint16_t>(remap.begin(), remap.end()), (std::vector<uint16_t>{0, 1, 2, 0, 3}));
            EXPECT_EQ(std::vector<uint16_t>(indices.begin(), indices.end()), (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
        }
    }
}

TEST(CollisionMeshData, CookedBytesRoundTripAndDamagedBytesAreRefused)
{
    TestMesh mesh;
    MakePyramid(*mesh.mesh);
    IPhysics* module = GetPhysicsModuleInterface();
    ASSERT_NE(module, nullptr);
    for (bool convex : {false, true})
    {
        std::vector<uint8_t> bytes;
        module->CookMeshToBytes(*mesh.mesh, convex, false, true, bytes);
        ASSERT_FALSE(bytes.empty());
        void* kitMesh = module->CreateKitMeshFromBytes(convex, bytes.data(), static_cast<uint32_t>(bytes.size()));
        ASSERT_NE(kitMesh, nullptr);
        if (convex)
            EXPECT_EQ(static_cast<physkit::ConvexMesh*>(kitMesh)->getNbVertices(), 5u);
        else
            EXPECT_EQ(static_cast<physkit::TriangleMesh*>(kitMesh)->getNbTriangles(), 6u);
        convex ? module->ReleaseConvexMesh(kitMesh) : module->ReleaseTriangleMesh(kitMesh);

        LogRecorder log;
        bytes.resize(bytes.size() / 2);
        EXPECT_EQ(module->CreateKitMeshFromBytes(convex, bytes.data(), static_cast<uint32_t>(bytes.size())), nullptr);
        EXPECT_EQ(log.Count(kLogTypeError, "cooked data is not valid"), 1u);
    }
    // The cooking parameters are back as they were after each cook.
    EXPECT_EQ(GetPhysicsGlobals().cooking->getParams().targetPlatform, 3u);
}

TEST(PhysicsShapeCache, CooksOnceMarksDirtyOnlyWhenCookedAndReleasesBoth)
{
    TestMesh mesh;
    MakePyramid(*mesh.mesh);
    // Editing a mesh with nothing cooked leaves the flag clear.
    MakePyramid(*mesh.mesh);
    EXPECT_EQ(mesh->GetPhysicsShapeCache().dirty, 0);
    void* convex = mesh->GetPhysicsConvexData();
    ASSERT_NE(convex, nullptr);
    EXPECT_EQ(mesh->GetPhysicsConvexData(), convex);
    EXPECT_EQ(static_cast<physkit::ConvexMesh*>(convex)->getReferenceCount(), 1u);
    EXPECT_NE(mesh->GetPhysicsTriangleData(), nullptr);
    MakePyramid(*mesh.mesh);
    EXPECT_EQ(mesh->GetPhysicsShapeCache().dirty, 1);
    mesh->ReleasePhysicsData();
    EXPECT_EQ(mesh->GetPhysicsShapeCache().convexData, nullptr);
    EXPECT_EQ(mesh->GetPhysicsShapeCache().triangleData, nullptr);
}

TEST(MeshColliders, ConcaveOnlyOnStaticOrKinematicActorsAndSwitchesWithTheBody)
{
    PhysicsScene scene;
    TestMesh mesh;
    mesh->SetName("Ground");
    MakePlate(*mesh.mesh, 5);
    GameObject& ground = scene.Make("Ground", Vector3f(0, 0, 0));
    MeshCollider& staticCollider = AddMeshCollider(scene, ground, *mesh.mesh);
    ASSERT_NE(staticCollider.GetShape(), nullptr);
    EXPECT_EQ(staticCollider.GetShape()->getGeometryType(), physkit::kGeometryTriangleMesh);
    EXPECT_TRUE(staticCollider.UsesSharedKitMesh());

    GameObject& ship = scene.Make("Ship", Vector3f(0, 5, 0));
    Rigidbody& body = scene.Add<Rigidbody>(ship);
    BoxCollider& box = scene.Add<BoxCollider>(ship);
    {
        LogRecorder log;
        MeshCollider& hull = AddMeshCollider(scene, ship, *mesh.mesh);
        EXPECT_EQ(hull.GetShape(), nullptr);
        EXPECT_EQ(log.Count(kLogTypeError, ""), 0u);
        scene.Step();
        EXPECT_EQ(log.Count(kLogTypeError, "Non-convex MeshCollider with non-kinematic Rigidbody"), 1u);
        EXPECT_EQ(log.Count(kLogTypeError, "Scene hierarchy path \"Ship\""), 1u);
        EXPECT_EQ(log.Count(kLogTypeError, "Mesh name \"Ground\""), 1u);

        body.SetIsKinematic(true);
        ASSERT_NE(hull.GetShape(), nullptr);
        EXPECT_EQ(hull.GetShape()->getGeometryType(), physkit::kGeometryTriangleMesh);
        physkit::Shape* boxShape = box.GetShape();
        body.SetIsKinematic(false);
        EXPECT_EQ(hull.GetShape(), nullptr);
        EXPECT_EQ(box.GetShape(), boxShape);
        body.SetIsKinematic(true);
        EXPECT_NE(hull.GetShape(), nullptr);
        EXPECT_EQ(box.GetShape(), boxShape);
    }
}

TEST(MeshColliders, ConcaveTriggersAreRefused)
{
    PhysicsScene scene;
    TestMesh mesh;
    MakePyramid(*mesh.mesh);
    GameObject& go = scene.Make("Zone", Vector3f(0, 0, 0));
    MeshCollider& collider = AddMeshCollider(scene, go, *mesh.mesh, true);
    collider.SetIsTrigger(true);
    EXPECT_TRUE(collider.GetIsTrigger());
    LogRecorder log;
    collider.SetConvex(false);
    EXPECT_TRUE(collider.GetConvex());
    EXPECT_EQ(log.Count(kLogTypeError, "Triggers on concave MeshColliders are not supported"), 1u);

    GameObject& other = scene.Make("Other", Vector3f(5, 0, 0));
    MeshCollider& concave = AddMeshCollider(scene, other, *mesh.mesh);
    concave.SetIsTrigger(true);
    EXPECT_FALSE(concave.GetIsTrigger());
    EXPECT_EQ(log.Count(kLogTypeError, "Triggers on concave MeshColliders are not supported"), 2u);
}

TEST(MeshColliders, ScaleIsSharedWhenAxisAlignedAndBakedOtherwise)
{
    PhysicsScene scene;
    TestMesh mesh;
    MakePyramid(*mesh.mesh);
    GameObject& parent = scene.Make("Parent", Vector3f(0, 0, 0));
    TransformOf(parent).SetLocalScale(Vector3f(1, 3, 1));
    GameObject& child = scene.Make("Child", Vector3f(0, 0, 0), &parent);
    TransformOf(child).SetLocalScale(Vector3f(2, 1, 1));

    MeshCollider& aligned = AddMeshCollider(scene, child, *mesh.mesh, true);
    ASSERT_NE(aligned.GetShape(), nullptr);
    EXPECT_TRUE(aligned.UsesSharedKitMesh());
    const physkit::Vec3 s = aligned.GetShape()->getGeometry().meshScale.scale;
    EXPECT_FLOAT_EQ(s.x, 2);
    EXPECT_FLOAT_EQ(s.y, 3);
    EXPECT_EQ(aligned.GetShape()->getGeometry().convexMesh, mesh->GetPhysicsShapeCache().convexData);

    // A rotated child under a non-uniform parent is skewed: the scale is baked into a mesh of its own.
    GameObject& skewed = scene.Make("Skewed", Vector3f(0, 0, 0), &parent);
    TransformOf(skewed).SetLocalEulerAngles(Vector3f(0, 0, 30));
    MeshCollider& baked = AddMeshCollider(scene, skewed, *mesh.mesh, true);
    ASSERT_NE(baked.GetShape(), nullptr);
    EXPECT_FALSE(baked.UsesSharedKitMesh());
    EXPECT_NE(baked.GetShape()->getGeometry().convexMesh, mesh->GetPhysicsShapeCache().convexData);

    // Without readable data the skewed one cannot be baked.
    TestMesh locked;
    MakePyramid(*locked.mesh);
    locked->SetIsReadable(false);
    GameObject& skewed2 = scene.Make("Skewed2", Vector3f(0, 0, 0), &parent);
    TransformOf(skewed2).SetLocalEulerAngles(Vector3f(0, 0, 30));
    LogRecorder log;
    MeshCollider& refused = AddMeshCollider(scene, skewed2, *locked.mesh, true);
    EXPECT_EQ(refused.GetShape(), nullptr);
    EXPECT_EQ(log.Count(kLogTypeError, "requires the mesh to be marked as readable"), 1u);
}

TEST(MeshColliders, InflatedHullIsCookedAgainForANewSkinWidth)
{
    PhysicsScene scene;
    TestMesh mesh;
    MakePyramid(*mesh.mesh);
    GameObject& go = scene.Make("Hull", Vector3f(0, 0, 0));
    MeshCollider& collider = AddMeshCollider(scene, go, *mesh.mesh, true);
    collider.SetInflateMesh(true);
    ASSERT_NE(collider.GetShape(), nullptr);
    EXPECT_FALSE(collider.UsesSharedKitMesh());
    physkit::Vec3 lo, hi;
    collider.GetShape()->getGeometry().convexMesh->getLocalBounds(lo, hi);
    const float before = hi.x;
    collider.SetSkinWidth(0.3f);
    collider.GetShape()->getGeometry().convexMesh->getLocalBounds(lo, hi);
    EXPECT_GT(hi.x, before + 0.2f);
}

TEST(MeshColliders, RayHitReportsTheMeshTriangle)
{
    PhysicsScene scene;
    TestMesh mesh;
    MakePlate(*mesh.mesh, 5);
    GameObject& go = scene.Make("Floor", Vector3f(0, 0, 0));
    AddMeshCollider(scene, go, *mesh.mesh);
    RaycastHit hit;
    ASSERT_TRUE(PhysicsQuery::Raycast(Vector3f(3, 4, -1), Vector3f(0, -1, 0), 100, 0xFFFFFFFFu, 0, hit));
    EXPECT_NEAR(hit.distance, 4, 1e-4f);
    const int32_t first = hit.faceID;
    ASSERT_TRUE(PhysicsQuery::Raycast(Vector3f(-3, 4, 1), Vector3f(0, -1, 0), 100, 0xFFFFFFFFu, 0, hit));
    EXPECT_EQ(first + hit.faceID, 1); // triangles 0 and 1, one each
}

TEST(MeshColliders, DeletedMeshDropsTheShape)
{
    PhysicsScene scene;
    Mesh* mesh = NewMesh();
    MakePlate(*mesh);
    GameObject& go = scene.Make("Floor", Vector3f(0, 0, 0));
    MeshCollider& collider = AddMeshCollider(scene, go, *mesh);
    ASSERT_NE(collider.GetShape(), nullptr);
    DestroyObjectChecked(mesh, true);
    EXPECT_EQ(collider.GetShape(), nullptr);
    scene.Step();
}

TEST(PhysicsShapeCache, StoredCookedBytesBecomeTheSharedKitMeshes)
{
    TestMesh source;
    MakePyramid(*source.mesh);
    std::vector<uint8_t> hull;
    GetPhysicsModuleInterface()->CookMeshToBytes(*source.mesh, true, false, false, hull);
    ASSERT_FALSE(hull.empty());
    ASSERT_EQ(hull.size() % 4, 0u);
    std::vector<uint8_t> stored = WriteBytes(*source.mesh);
    // The stored mesh ends with the two cooked arrays, both empty: put the hull in the first.
    ASSERT_GE(stored.size(), 8u);
    stored.resize(stored.size() - 8);
    const uint32_t count = static_cast<uint32_t>(hull.size());
    const uint8_t* countBytes = reinterpret_cast<const uint8_t*>(&count);
    stored.insert(stored.end(), countBytes, countBytes + 4);
    stored.insert(stored.end(), hull.begin(), hull.end());
    stored.insert(stored.end(), 4, 0);
    TestMesh loaded;
    ASSERT_TRUE(ReadBytes(*loaded.mesh, stored, false));
    void* convex = loaded->GetPhysicsShapeCache().convexData;
    ASSERT_NE(convex, nullptr);
    EXPECT_EQ(static_cast<physkit::ConvexMesh*>(convex)->getNbVertices(), 5u);
    EXPECT_EQ(loaded->GetPhysicsShapeCache().triangleData, nullptr);
}

TEST(MeshColliders, ModuleInterfaceDescribesMeshCollidersAndMakesHeightFields)
{
    PhysicsScene scene;
    TestMesh mesh;
    MakePyramid(*mesh.mesh);
    GameObject& go = scene.Make("Rock", Vector3f(1, 2, 3));
    TransformOf(go).SetLocalScale(Vector3f(2, 3, 4));
    MeshCollider& collider = AddMeshCollider(scene, go, *mesh.mesh, true);
    PhysicsModule* module = static_cast<PhysicsModule*>(GetPhysicsModuleInterface());
    ColliderDescription description;
    ASSERT_TRUE(module->DescribeCollider(&collider, description));
    EXPECT_EQ(description.kind, 0);
    EXPECT_EQ(description.mesh, mesh.mesh);
    EXPECT_EQ(description.position, Vector3f(1, 2, 3));
    EXPECT_EQ(description.size, Vector3f(2, 3, 4));
    EXPECT_EQ(module->GetMeshColliderSharedMesh(collider), mesh->GetInstanceID());

    std::vector<physkit::HeightFieldSample> samples(9);
    physkit::HeightFieldDesc desc;
    desc.nbRows = 3;
    desc.nbColumns = 3;
    desc.samples = samples.data();
    void* field = module->CreateHeightField(desc);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(static_cast<physkit::HeightField*>(field)->getNbRows(), 3u);
    module->ReleaseHeightField(field);
}
