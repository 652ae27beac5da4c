#include "Runtime/Meshes/Renderers/Tests/Skinning/SkinningTestSupport.h"

#include <algorithm>
#include <cstring>

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Camera/Renderer.h"
#include "Tests/Support/EngineTestEnvironment.h"

namespace
{
EngineStartupOptions Options()
{
    EngineStartupOptions options;
    options.scriptRuntime = false;
    options.playerPreferences = false;
    return options;
}

const testing::Environment* const s_Engine = AddEngineTestEnvironment(Options());

Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 3) = x;
    m.Get(1, 3) = y;
    m.Get(2, 3) = z;
    return m;
}
} // namespace

void SkinningTest::SetUp()
{
    SetGfxDevice(&device);
    SetRealGfxDevice(&device);
    savedSettings = GetGlobalManager(ManagerContext::kPlayerSettings);
    settings = static_cast<PlayerSettings*>(
        Object::Produce(TypeOf<PlayerSettings>(), 0, kMemBaseObject, kCreateObjectDefault));
    SetManagerPtrInContext(ManagerContext::kPlayerSettings, settings);
}

void SkinningTest::TearDown()
{
    for (GameObject* go : objects)
        DestroyObjectChecked(go, true);
    objects.clear();
    Renderer::UpdatePendingRenderers(true);
    for (Mesh* mesh : meshes)
        Object::Destroy(mesh);
    meshes.clear();
    device.EndAllGeometryJobs();
    SetManagerPtrInContext(ManagerContext::kPlayerSettings, savedSettings);
    Object::Destroy(settings);
    ReleaseDefaultVertexBuffers();
    savedDevices.Restore();
}

void SkinningTest::SetGpuSkinning(bool on)
{
    settings->m_GpuSkinning = on;
}

GameObject* SkinningTest::MakeObject(const char* name, const Vector3f& position, GameObject* parent)
{
    GameObject* go = CreateGameObjectWithTransform(name);
    auto* t = static_cast<Transform*>(go->GetTransformComponent());
    if (parent != nullptr)
        t->SetParent(static_cast<Transform*>(parent->GetTransformComponent()));
    t->SetPosition(position);
    if (parent == nullptr)
        objects.push_back(go);
    return go;
}

SkinnedMeshRenderer* SkinningTest::AddSkinned(GameObject& go)
{
    return static_cast<SkinnedMeshRenderer*>(AddComponentChecked(go, 137, nullptr, nullptr));
}

Mesh* SkinningTest::MakeArm(int32_t bindPoses)
{
    Mesh* mesh = NewMesh();
    meshes.push_back(mesh);
    const Vector3f positions[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(2, 0, 0), Vector3f(3, 0, 0)};
    const Vector3f normals[4] = {Vector3f(0, 1, 0), Vector3f(0, 1, 0), Vector3f(0, 1, 0), Vector3f(0, 1, 0)};
    const float uvs[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    mesh->SetVertices(positions, 4);
    mesh->SetNormals(normals, 4);
    mesh->SetUVs(0, uvs, 2, 4);
    const uint32_t triangles[6] = {0, 1, 2, 1, 3, 2};
    mesh->SetIndices32(triangles, 6, 0, kPrimitiveTriangles, true);
    BoneInfluence weights[4] = {};
    for (int v = 0; v < 4; ++v)
    {
        weights[v].weight[0] = 1.0f;
        weights[v].boneIndex[0] = v < 2 ? 0 : 1;
    }
    mesh->SetBoneWeights(weights, 4);
    std::vector<Matrix4x4f> poses;
    for (int32_t b = 0; b < bindPoses; ++b)
        poses.push_back(Translation(-2.0f * float(std::min(b, 1)), 0, 0));
    mesh->SetBindPose(poses.data(), poses.size());
    return mesh;
}

Mesh* SkinningTest::MakeShapeQuad(int32_t channels)
{
    Mesh* mesh = NewMesh();
    meshes.push_back(mesh);
    const Vector3f positions[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0)};
    mesh->SetVertices(positions, 4);
    const uint32_t triangles[6] = {0, 1, 2, 1, 3, 2};
    mesh->SetIndices32(triangles, 6, 0, kPrimitiveTriangles, true);
    BlendShapeData shapes;
    for (int32_t c = 0; c < channels; ++c)
    {
        BlendShapeVertex delta = {};
        delta.vertex = Vector3f(0, 0, 1);
        delta.index = uint32_t(c % 4);
        shapes.vertices.push_back(delta);
        MeshBlendShape frame;
        frame.firstVertex = uint32_t(c);
        frame.vertexCount = 1;
        shapes.shapes.push_back(frame);
        MeshBlendShapeChannel channel;
        channel.frameIndex = c;
        channel.frameCount = 1;
        channel.nameHash = uint32_t(c + 1);
        shapes.channels.push_back(channel);
        shapes.fullWeights.push_back(100.0f);
    }
    mesh->SetBlendShapeData(shapes);
    return mesh;
}

SkinnedMeshRenderer* SkinningTest::MakeArmRenderer(Mesh* mesh, Transform** bonesOut)
{
    GameObject* root = MakeObject("Arm");
    GameObject* shoulder = MakeObject("Shoulder", Vector3f(0, 0, 0), root);
    GameObject* elbow = MakeObject("Elbow", Vector3f(2, 0, 0), shoulder);
    SkinnedMeshRenderer* renderer = AddSkinned(*root);
    renderer->SetMesh(mesh->GetInstanceID());
    renderer->SetBones(
        {shoulder->GetTransformComponent()->GetInstanceID(), elbow->GetTransformComponent()->GetInstanceID()});
    renderer->SetQuality(1);
    if (bonesOut != nullptr)
    {
        bonesOut[0] = static_cast<Transform*>(shoulder->GetTransformComponent());
        bonesOut[1] = static_cast<Transform*>(elbow->GetTransformComponent());
    }
    return renderer;
}

std::vector<Vector3f> SkinningTest::SkinnedPositions(SkinnedMeshRenderer& renderer)
{
    std::vector<Vector3f> out;
    if (!SkinnedMeshRenderer::SkinOnDemand(renderer))
        return out;
    renderer.EndPendingSkinJob();
    SharedGfxBuffer* buffer = renderer.GetCurrentSkinnedBuffer();
    if (buffer == nullptr)
        return out;
    const std::vector<uint8_t>& bytes = SkinningDevice::Bytes(buffer->GetBuffer());
    const VertexData& vertices = renderer.GetCachedMesh()->GetVertexData();
    const uint32_t stride = vertices.GetStream(0).stride;
    for (uint32_t v = 0; v < vertices.GetVertexCount() && (v + 1) * stride <= bytes.size(); ++v)
    {
        Vector3f p;
        std::memcpy(&p, bytes.data() + v * stride, sizeof(p));
        out.push_back(p);
    }
    return out;
}

void SkinningTest::DestroyMesh(Mesh* mesh)
{
    meshes.erase(std::remove(meshes.begin(), meshes.end(), mesh), meshes.end());
    Object::Destroy(mesh);
}
