// Primitive creation: the six shapes with their built-in meshes, colliders and the default
// material, through the hooks the engine start-up installs.
#include <gtest/gtest.h>

#include "Runtime/Assets/Misc/BuiltinResourceManager.h"
#include "Runtime/Assets/Misc/PrimitiveCreation.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshFilter.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
const char* const kMeshNames[6] = {"New-Sphere.fbx", "New-Capsule.fbx", "New-Cylinder.fbx",
                                   "Cube.fbx",       "New-Plane.fbx",   "Quad.fbx"};

// Stand-ins for the built-in meshes, made under the rows' instance identifiers (so the resource
// manager answers them without a resource file): a box of half-extents (1, 0.5, 2) centred on
// (0, 0.5, 0) for every shape.
class PrimitiveCreation : public testing::Test
{
protected:
    void SetUp() override
    {
        BuiltinResourceManager* manager = GetBuiltinResourceManager();
        ASSERT_NE(manager, nullptr);
        ASSERT_TRUE(manager->IsReady());
        for (int i = 0; i < 6; ++i)
        {
            const int32_t id = manager->FindResource(TypeOf<Mesh>(), kMeshNames[i]);
            ASSERT_NE(id, 0) << kMeshNames[i];
            Object* made = Object::IDToPointer(id);
            if (made == nullptr)
            {
                made = Object::Produce(TypeOf<Mesh>(), id, kMemBaseObject, kCreateObjectDefault);
                made->ResetToDefaults();
            }
            Mesh* mesh = static_cast<Mesh*>(made);
            const Vector3f v[] = {Vector3f(-1, 0, -2), Vector3f(1, 0, -2), Vector3f(1, 1, 2), Vector3f(-1, 1, 2)};
            mesh->SetVertices(v, 4);
            const uint16_t indices[] = {0, 2, 1, 0, 3, 2};
            mesh->SetIndices16(indices, 6, 0, kPrimitiveTriangles, true);
            meshes[i] = mesh;
        }
        if (GetDefaultMaterialPointer() == nullptr)
            CreateDefaultMaterialPointer();
    }
    void TearDown() override
    {
        for (GameObject* go : made)
            DestroyObjectChecked(go, true);
    }
    GameObject* Make(int32_t type)
    {
        GameObject* go = CreatePrimitive(type);
        if (go != nullptr)
            made.push_back(go);
        return go;
    }
    Mesh* meshes[6] = {};
    std::vector<GameObject*> made;
};

TEST_F(PrimitiveCreation, RefusesTypesOutsideTheSix)
{
    LogRecorder log;
    EXPECT_EQ(Make(6), nullptr);
    EXPECT_EQ(Make(-1), nullptr);
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(PrimitiveCreation, GivesEachShapeItsNameMeshColliderAndTheDefaultMaterial)
{
    struct Row
    {
        const char* name;
        const char* collider;
    };
    const Row rows[6] = {{"Sphere", "SphereCollider"}, {"Capsule", "CapsuleCollider"}, {"Cylinder", "CapsuleCollider"},
                         {"Cube", "BoxCollider"},      {"Plane", "MeshCollider"},      {"Quad", "MeshCollider"}};
    for (int32_t type = 0; type < 6; ++type)
    {
        GameObject* go = Make(type);
        ASSERT_NE(go, nullptr) << type;
        EXPECT_STREQ(go->GetName(), rows[type].name);
        auto* filter = go->QueryComponent<MeshFilter>();
        ASSERT_NE(filter, nullptr) << type;
        EXPECT_EQ(filter->GetSharedMesh(), meshes[type]->GetInstanceID()) << type;
        Collider* collider = go->QueryComponent<Collider>();
        ASSERT_NE(collider, nullptr) << type;
        EXPECT_STREQ(collider->GetType()->className, rows[type].collider) << type;
        auto* renderer = go->QueryComponent<MeshRenderer>();
        ASSERT_NE(renderer, nullptr) << type;
        ASSERT_GE(renderer->GetMaterialCount(), 1);
        EXPECT_EQ(renderer->GetSharedMaterial(0), GetDefaultMaterialPointer()) << type;
        EXPECT_NE(GetDefaultMaterialPointer(), nullptr);
    }
}

TEST_F(PrimitiveCreation, FitsCollidersToTheShape)
{
    for (int32_t type : {kPrimitiveCapsule, kPrimitiveCylinder})
    {
        auto* capsule = Make(type)->QueryComponent<CapsuleCollider>();
        ASSERT_NE(capsule, nullptr);
        EXPECT_FLOAT_EQ(capsule->GetHeight(), 2.0f) << type;
    }
    auto* box = Make(kPrimitiveCube)->QueryComponent<BoxCollider>();
    ASSERT_NE(box, nullptr);
    // The stand-in mesh's bounds: size (2, 1, 4) around (0, 0.5, 0).
    EXPECT_NEAR(box->GetSize().x, 2, 1e-5);
    EXPECT_NEAR(box->GetSize().y, 1, 1e-5);
    EXPECT_NEAR(box->GetSize().z, 4, 1e-5);
    EXPECT_NEAR(box->GetCenter().y, 0.5, 1e-5);
    auto* plane = Make(kPrimitivePlane)->QueryComponent<MeshCollider>();
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(plane->GetSharedMesh(), meshes[kPrimitivePlane]->GetInstanceID());
}

TEST_F(PrimitiveCreation, CreatesANamedObjectWithTheListedComponents)
{
    GameObject* go = CreateGameObjectWithComponents("Probe", "MeshFilter", "MeshRenderer", nullptr);
    ASSERT_NE(go, nullptr);
    made.push_back(go);
    EXPECT_STREQ(go->GetName(), "Probe");
    EXPECT_NE(go->QueryComponent<MeshFilter>(), nullptr);
    EXPECT_NE(go->QueryComponent<MeshRenderer>(), nullptr);
    EXPECT_NE(go->GetTransformComponent(), nullptr); // required by both, added first
}
} // namespace
