#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Meshes/BlendShapes.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshFilter.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/ParticleModules/ParticleSystemRuntimeState.h"
#include "Runtime/ParticleModules/ShapeModule.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/Tests/ParticleSystemTestSupport.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"

namespace
{
const ColorRGBA32 kWhite(255, 255, 255, 255);

// Meshes, objects and materials made by a test, destroyed at its end.
class ShapeMeshTest : public testing::Test
{
protected:
    void TearDown() override
    {
        for (GameObject* go : objects)
            DestroyGameObjectHierarchy(*go);
        for (Object* o : assets)
            DestroyObjectChecked(o, true);
    }

    Mesh* MakeMesh(const std::vector<Vector3f>& positions, const std::vector<std::vector<uint32_t>>& subMeshes,
                   const std::vector<int32_t>& topologies = {})
    {
        Mesh* mesh = NewMesh();
        assets.push_back(mesh);
        mesh->SetVertices(positions.data(), uint32_t(positions.size()));
        std::vector<Vector3f> normals(positions.size(), Vector3f(0, 0, 1));
        mesh->SetNormals(normals.data(), uint32_t(normals.size()));
        mesh->SetSubMeshCount(int32_t(subMeshes.size()), false);
        for (size_t j = 0; j < subMeshes.size(); ++j)
        {
            const int32_t topology = j < topologies.size() ? topologies[j] : kPrimitiveTriangles;
            mesh->SetIndices32(subMeshes[j].data(), uint32_t(subMeshes[j].size()), int32_t(j), topology, true);
        }
        return mesh;
    }

    // One triangle of area 2 (0-1-2) and one of area 0.02 (3-4-5), both in z = 0.
    Mesh* TwoTriangles()
    {
        return MakeMesh({Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(0, 2, 0), Vector3f(10, 0, 0),
                         Vector3f(10.2f, 0, 0), Vector3f(10, 0.2f, 0)},
                        {{0, 1, 2, 3, 4, 5}});
    }

    GameObject* MakeObject(const char* name)
    {
        GameObject* go = CreateGameObjectWithTransform(name);
        objects.push_back(go);
        return go;
    }

    MeshRenderer* MakeMeshRenderer(Mesh* mesh, const std::vector<Material*>& materials)
    {
        GameObject* go = MakeObject("Source");
        auto* filter = static_cast<MeshFilter*>(AddComponentChecked(*go, 33, nullptr, nullptr));
        auto* renderer = static_cast<MeshRenderer*>(AddComponentChecked(*go, 23, nullptr, nullptr));
        filter->SetSharedMesh(mesh->GetInstanceID());
        renderer->SetMaterialCount(int32_t(materials.size()));
        for (size_t j = 0; j < materials.size(); ++j)
            renderer->SetMaterial(materials[j]->GetInstanceID(), int32_t(j));
        return renderer;
    }

    Material* ColoredMaterial(const char* property, const ColorRGBAf& color)
    {
        Material* material = Material::CreateMaterial(nullptr, 0);
        assets.push_back(material);
        material->SetColor(FastPropertyName(property), color);
        return material;
    }

    // n particles at the origin moving along +z, started by the shape after its resolve, with
    // the snapshot let go afterwards as the system's finish does.
    ParticleSystemParticles& Start(ShapeModule& shape, size_t n)
    {
        particles.ResizeArrays((n + 3) & ~size_t(3));
        for (size_t i = 0; i < particles.GetParticleCount(); ++i)
        {
            for (int c = 0; c < 3; ++c)
            {
                particles.position[c][i] = 0.0f;
                particles.velocity[c][i] = c == 2 ? 1.0f : 0.0f;
            }
            particles.color[i] = kWhite;
        }
        ParticleSystemRuntimeState state;
        state.emitterScale = Vector3f(1, 1, 1);
        shape.ResolveMeshSource(Matrix4x4f::identity);
        shape.Start(state, particles, Matrix4x4f::identity, 0, true);
        shape.Clear();
        return particles;
    }

    Vector3f At(size_t i) const
    {
        return Vector3f(particles.position[0][i], particles.position[1][i], particles.position[2][i]);
    }

    std::vector<GameObject*> objects;
    std::vector<Object*> assets;
    ParticleSystemParticles particles;
};

ShapeModule MeshShape(int type, int placement)
{
    ShapeModule shape;
    shape.type = type;
    shape.placementMode = placement;
    shape.ResetSeed(77);
    return shape;
}

TEST_F(ShapeMeshTest, PlacementsShareParticlesByTriangleOrByArea)
{
    Mesh* mesh = TwoTriangles();
    struct Case
    {
        const char* name;
        int placement;
        float expectedShareOfLarge;
    };
    const Case cases[] = {{"vertex: every triangle alike", kMeshPlacementVertex, 0.5f},
                          {"triangle: by area", kMeshPlacementTriangle, 2.0f / 2.02f},
                          {"edge: by area", kMeshPlacementEdge, 2.0f / 2.02f}};
    const size_t n = 4000;
    for (const Case& c : cases)
    {
        ShapeModule shape = MeshShape(kShapeMesh, c.placement);
        shape.mesh.SetInstanceID(mesh->GetInstanceID());
        shape.InitSeed(nullptr, 77);
        ASSERT_EQ(shape.GetTriangles().size(), 2u) << c.name;
        EXPECT_NEAR(shape.GetTotalTriangleArea(), 2.02f, 1e-5f);
        EXPECT_EQ(shape.GetTriangles()[0].area, 2.0f) << "largest first";
        Start(shape, n);
        size_t large = 0;
        for (size_t i = 0; i < n; ++i)
        {
            const Vector3f at = At(i);
            large += at.x < 5.0f;
            EXPECT_EQ(at.z, 0.0f);
            // On the triangle: x, y at least 0 and x + y within its leg.
            const float x = at.x < 5.0f ? at.x : at.x - 10.0f, leg = at.x < 5.0f ? 2.0f : 0.2f;
            EXPECT_GE(x, -1e-5f);
            EXPECT_GE(at.y, -1e-5f);
            EXPECT_LE(x + at.y, leg + 1e-4f) << c.name;
        }
        EXPECT_NEAR(float(large) / float(n), c.expectedShareOfLarge, 0.03f) << c.name;
        // Mesh normals +z become the directions; the speed stays 1.
        EXPECT_NEAR(particles.velocity[2][0], 1.0f, 1e-5f);
    }
}

TEST_F(ShapeMeshTest, EdgePlacementGivesEachEdgeAThird)
{
    // Long and thin: its edges are 10, ~10 and 0.1 long, and still each gets a third.
    Mesh* mesh = MakeMesh({Vector3f(0, 0, 0), Vector3f(10, 0, 0), Vector3f(10, 0.1f, 0)}, {{0, 1, 2}});
    ShapeModule shape = MeshShape(kShapeMesh, kMeshPlacementEdge);
    shape.mesh.SetInstanceID(mesh->GetInstanceID());
    shape.InitSeed(nullptr, 77);
    const size_t n = 3000;
    Start(shape, n);
    int onEdge[3] = {0, 0, 0};
    for (size_t i = 0; i < n; ++i)
    {
        const Vector3f p = At(i);
        if (std::fabs(p.y) < 1e-5f)
            ++onEdge[0]; // 0-1
        else if (std::fabs(p.x - 10.0f) < 1e-4f)
            ++onEdge[1]; // 1-2
        else
            ++onEdge[2]; // 2-0
    }
    for (int e = 0; e < 3; ++e)
        EXPECT_NEAR(onEdge[e] / float(n), 1.0f / 3.0f, 0.03f) << "edge " << e;
}

TEST_F(ShapeMeshTest, SubMeshesStripsAndTheMaterialIndex)
{
    const std::vector<Vector3f> quad = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0)};
    // A strip with a repeated index: 0 1 2 3 3 — two real triangles and degenerate ones.
    Mesh* strip = MakeMesh(quad, {{0, 1, 2, 3, 3}}, {kPrimitiveTriangleStrip});
    ShapeModule shape = MeshShape(kShapeMesh, kMeshPlacementTriangle);
    shape.mesh.SetInstanceID(strip->GetInstanceID());
    shape.InitSeed(nullptr, 1);
    EXPECT_EQ(shape.GetTriangles().size(), 2u);
    EXPECT_NEAR(shape.GetTotalTriangleArea(), 1.0f, 1e-6f);

    // Three sub-meshes: two triangles of different sizes, then a line.
    Mesh* three = MakeMesh({Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 0),
                            Vector3f(3, 0, 0), Vector3f(0, 3, 0)},
                           {{0, 1, 2}, {3, 4, 5}, {0, 1}}, {kPrimitiveTriangles, kPrimitiveTriangles, kPrimitiveLines});
    ShapeModule second = MeshShape(kShapeMesh, kMeshPlacementTriangle);
    second.mesh.SetInstanceID(three->GetInstanceID());
    second.useMeshMaterialIndex = true;
    second.meshMaterialIndex = 1;
    second.InitSeed(nullptr, 1);
    ASSERT_EQ(second.GetTriangles().size(), 1u);
    EXPECT_NEAR(second.GetTotalTriangleArea(), 4.5f, 1e-5f);
    // With every sub-mesh selected the line gives the mesh up: nothing cached, nothing moved.
    second.useMeshMaterialIndex = false;
    second.InitSeed(nullptr, 1);
    EXPECT_EQ(second.GetCachedMesh(), nullptr);
    EXPECT_TRUE(second.GetTriangles().empty());
    Start(second, 8);
    EXPECT_EQ(At(0), Vector3f(0, 0, 0));
    EXPECT_EQ(particles.velocity[2][0], 1.0f);
    // The index clamps to the sub-meshes while a mesh is cached.
    ShapeModule clamped = MeshShape(kShapeMesh, kMeshPlacementTriangle);
    clamped.mesh.SetInstanceID(strip->GetInstanceID());
    clamped.useMeshMaterialIndex = true;
    clamped.meshMaterialIndex = 5;
    clamped.InitSeed(nullptr, 1);
    EXPECT_EQ(clamped.meshMaterialIndex, 0);
}

TEST_F(ShapeMeshTest, MeshAndMaterialColours)
{
    Mesh* mesh = TwoTriangles();
    Material* red = ColoredMaterial("_Color", ColorRGBAf(1, 0, 0, 1));
    MeshRenderer* renderer = MakeMeshRenderer(mesh, {red});
    struct Case
    {
        const char* name;
        int type;
        bool meshColors;
        ColorRGBA32 expected;
    };
    const Case cases[] = {
        {"renderer, mesh colours on: the material's red", kShapeMeshRenderer, true, ColorRGBA32(255, 0, 0, 255)},
        {"renderer, mesh colours off: unchanged", kShapeMeshRenderer, false, kWhite},
        {"mesh source: no material colour", kShapeMesh, true, kWhite},
    };
    for (const Case& c : cases)
    {
        ShapeModule shape = MeshShape(c.type, kMeshPlacementTriangle);
        shape.mesh.SetInstanceID(mesh->GetInstanceID());
        shape.meshRenderer.SetInstanceID(renderer->GetInstanceID());
        shape.useMeshColors = c.meshColors;
        shape.InitSeed(nullptr, 3);
        ASSERT_NE(shape.GetCachedMesh(), nullptr) << c.name;
        Start(shape, 16);
        for (size_t i = 0; i < 16; ++i)
            EXPECT_EQ(particles.color[i], c.expected) << c.name;
    }
    // Vertex colours replace the material's: a blue mesh is blue on the red material.
    std::vector<ColorRGBA32> blue(6, ColorRGBA32(0, 0, 255, 255));
    mesh->SetColors32(blue.data(), 6);
    ShapeModule shape = MeshShape(kShapeMeshRenderer, kMeshPlacementTriangle);
    shape.meshRenderer.SetInstanceID(renderer->GetInstanceID());
    shape.InitSeed(nullptr, 3);
    Start(shape, 16);
    for (size_t i = 0; i < 16; ++i)
    {
        EXPECT_EQ(particles.color[i].r, 0);
        EXPECT_GE(particles.color[i].b, 252); // the corners' weights are truncated to 1/255 steps
    }
}

TEST_F(ShapeMeshTest, ScaleZeroWithNormalOffsetOnePlacesAtTheNormal)
{
    Mesh* mesh = TwoTriangles();
    ShapeModule shape = MeshShape(kShapeMesh, kMeshPlacementVertex);
    shape.mesh.SetInstanceID(mesh->GetInstanceID());
    shape.meshScale = 0.0f;
    shape.meshNormalOffset = 1.0f;
    shape.InitSeed(nullptr, 5);
    Start(shape, 8);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(At(i), Vector3f(0, 0, 1));
}

TEST_F(ShapeMeshTest, NoticesRebuildOrDropTheMesh)
{
    ParticleSystem* ps = CreateTestSystem("MeshShape", 9u);
    objects.push_back(&ps->GetGameObject());
    Mesh* mesh = TwoTriangles();
    ShapeModule& shape = ps->GetShapeModule();
    shape.enabled = true;
    shape.type = kShapeMesh;
    shape.placementMode = kMeshPlacementTriangle;
    shape.mesh.SetInstanceID(mesh->GetInstanceID());
    shape.InitSeed(ps, 9);
    ps->GetEmissionModule().rateOverTime.SetConstantScalar(100.0f);
    ps->Play(true);
    ps->UpdateNow(0, 0.1f);
    ASSERT_GT(ps->GetParticleCount(), 0u);
    // A modify notice while playing: the cache follows the mesh (now one large triangle only).
    const Vector3f big[3] = {Vector3f(0, 0, 0), Vector3f(4, 0, 0), Vector3f(0, 4, 0)};
    const uint32_t one[3] = {0, 1, 2};
    mesh->SetIndices32(one, 3, 0, kPrimitiveTriangles, true); // first, so that three vertices suffice
    mesh->SetVertices(big, 3);
    EXPECT_EQ(shape.GetTriangles().size(), 1u);
    EXPECT_NEAR(shape.GetTotalTriangleArea(), 8.0f, 1e-5f);
    ps->UpdateNow(0, 0.1f);
    // The delete notice: nothing from the mesh afterwards (the source no longer resolves).
    DestroyObjectChecked(mesh, true);
    assets.erase(std::find(assets.begin(), assets.end(), static_cast<Object*>(mesh)));
    EXPECT_EQ(shape.GetCachedMesh(), nullptr);
    ps->Clear();
    ps->UpdateNow(0, 0.1f);
    ASSERT_GT(ps->GetParticleCount(), 0u);
    for (size_t i = 0; i < ps->GetParticleCount(); ++i)
        EXPECT_EQ(ps->GetParticles().position[0][i], 0.0f) << "at the emitter";
}

TEST_F(ShapeMeshTest, SkinnedSourceEmitsOnItsPose)
{
    // A strip of two quads along x skinned to two bones; the second bone turns the far quad up
    // by 90° about z at x = 1.
    Mesh* mesh = MakeMesh({Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(1, 0, 1),
                           Vector3f(2, 0, 0), Vector3f(2, 0, 1)},
                          {{0, 1, 2, 1, 3, 2, 1, 4, 3, 4, 5, 3}});
    BoneInfluence weights[6] = {};
    for (int v = 0; v < 6; ++v)
    {
        weights[v].weight[0] = 1.0f;
        weights[v].boneIndex[0] = v == 4 || v == 5 ? 1 : 0;
    }
    mesh->SetBoneWeights(weights, 6);
    Matrix4x4f back = Matrix4x4f::identity;
    back.Get(0, 3) = -1.0f; // the elbow's bind pose: x = 1 moved to its origin
    const Matrix4x4f poses[2] = {Matrix4x4f::identity, back};
    mesh->SetBindPose(poses, 2);
    GameObject* root = MakeObject("Arm");
    GameObject* shoulder = CreateGameObjectWithTransform("Shoulder");
    GameObject* elbow = CreateGameObjectWithTransform("Elbow");
    auto* shoulderT = static_cast<Transform*>(shoulder->GetTransformComponent());
    auto* elbowT = static_cast<Transform*>(elbow->GetTransformComponent());
    shoulderT->SetParent(static_cast<Transform*>(root->GetTransformComponent()));
    elbowT->SetParent(shoulderT);
    elbowT->SetPosition(Vector3f(1, 0, 0));
    elbowT->SetLocalRotation(AxisAngleToQuaternion(Vector3f(0, 0, 1), 3.1415927f / 2));
    auto* skinned = static_cast<SkinnedMeshRenderer*>(AddComponentChecked(*root, 137, nullptr, nullptr));
    skinned->SetMesh(mesh->GetInstanceID());
    skinned->SetBones({shoulderT->GetInstanceID(), elbowT->GetInstanceID()});
    skinned->SetQuality(1);

    ShapeModule shape = MeshShape(kShapeSkinnedMeshRenderer, kMeshPlacementVertex);
    shape.skinnedMeshRenderer.SetInstanceID(skinned->GetInstanceID());
    shape.InitSeed(nullptr, 11);
    ASSERT_EQ(shape.GetTriangles().size(), 4u);
    Start(shape, 400);
    bool raised = false;
    for (size_t i = 0; i < 400; ++i)
    {
        const Vector3f at = At(i);
        // The far vertices (x = 2 at rest) now stand at (1, 1, z): nothing lies past x = 1.
        EXPECT_LE(at.x, 1.0f + 1e-4f);
        raised = raised || std::fabs(at.y - 1.0f) < 1e-4f;
    }
    EXPECT_TRUE(raised);
}
TEST_F(ShapeMeshTest, SkinnedSourceTakesItsBlendShapes)
{
    // A quad whose one blend-shape channel lifts vertex 0 by 1 in z at full weight (100).
    Mesh* mesh =
        MakeMesh({Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0)}, {{0, 1, 2, 1, 3, 2}});
    BlendShapeData shapes;
    BlendShapeVertex delta = {};
    delta.vertex = Vector3f(0, 0, 1);
    delta.index = 0;
    shapes.vertices.push_back(delta);
    MeshBlendShape frame;
    frame.firstVertex = 0;
    frame.vertexCount = 1;
    shapes.shapes.push_back(frame);
    MeshBlendShapeChannel channel;
    channel.frameIndex = 0;
    channel.frameCount = 1;
    channel.nameHash = 1;
    shapes.channels.push_back(channel);
    shapes.fullWeights.push_back(100.0f);
    mesh->SetBlendShapeData(shapes);
    GameObject* go = MakeObject("Shaped");
    auto* skinned = static_cast<SkinnedMeshRenderer*>(AddComponentChecked(*go, 137, nullptr, nullptr));
    skinned->SetMesh(mesh->GetInstanceID());
    skinned->SetBlendShapeWeight(0, 50.0f);

    ShapeModule shape = MeshShape(kShapeSkinnedMeshRenderer, kMeshPlacementVertex);
    shape.skinnedMeshRenderer.SetInstanceID(skinned->GetInstanceID());
    shape.InitSeed(nullptr, 13);
    Start(shape, 200);
    size_t lifted = 0;
    for (size_t i = 0; i < 200; ++i)
    {
        const Vector3f at = At(i);
        if (at.x == 0.0f && at.y == 0.0f)
        {
            EXPECT_NEAR(at.z, 0.5f, 1e-5f) << "vertex 0 at half weight";
            ++lifted;
        }
        else
            EXPECT_EQ(at.z, 0.0f);
    }
    EXPECT_GT(lifted, 0u);
}
} // namespace
