#include "Runtime/GfxDevice/Batching/Tests/BatchTestSupport.h"

#include <algorithm>

#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Tests/Support/EngineTestEnvironment.h"

namespace
{
EngineStartupOptions Options()
{
    EngineStartupOptions options;
    options.scriptRuntime = false;
    options.playerPreferences = false;
    options.graphicsDevice = false; // each test installs its own recording device
    return options;
}

const testing::Environment* const s_Engine = AddEngineTestEnvironment(Options());
} // namespace

void BatchTest::SetUp()
{
    SetGfxDevice(&device);
    SetRealGfxDevice(&device);
    SetBatchWorkerCountOverride(-1);
}

void BatchTest::TearDown()
{
    for (MeshRenderingData& data : captured)
        ReleaseMeshRenderingData(data);
    for (RenderNode& node : queue.GetNodeStorage())
        node.kindData = nullptr;
    queue.SetNodeCount(0);
    for (Mesh* mesh : meshes)
        Object::Destroy(mesh);
    ReleaseDefaultVertexBuffers();
    SetBatchWorkerCountOverride(-1);
    SetRealGfxDevice(nullptr);
    SetGfxDevice(nullptr);
}

Mesh* BatchTest::MakeMesh(uint32_t vertices, uint32_t indices, int32_t topology)
{
    Mesh* mesh = NewMesh();
    meshes.push_back(mesh);
    std::vector<Vector3f> v;
    for (uint32_t i = 0; i < vertices; ++i)
        v.push_back(Vector3f(float(i), float(i % 3), 0.0f));
    mesh->SetVertices(v.data(), vertices);
    std::vector<uint32_t> idx;
    for (uint32_t i = 0; i < indices; ++i)
        idx.push_back(i % vertices);
    // The sub-mesh spans every vertex.
    if (indices > 0)
        idx.back() = vertices - 1;
    mesh->SetIndices32(idx.data(), indices, 0, topology, true);
    return mesh;
}

Mesh* BatchTest::MakeCombined(uint32_t subMeshes, uint32_t verticesEach, uint32_t indicesEach)
{
    Mesh* mesh = NewMesh();
    meshes.push_back(mesh);
    std::vector<Vector3f> v;
    for (uint32_t i = 0; i < subMeshes * verticesEach; ++i)
        v.push_back(Vector3f(float(i), 1.0f, 0.0f));
    mesh->SetVertices(v.data(), uint32_t(v.size()));
    mesh->SetSubMeshCount(int32_t(subMeshes), false);
    for (uint32_t s = 0; s < subMeshes; ++s)
    {
        std::vector<uint32_t> idx;
        for (uint32_t i = 0; i < indicesEach; ++i)
            idx.push_back(s * verticesEach + i % verticesEach);
        mesh->SetIndices32(idx.data(), indicesEach, int32_t(s), kPrimitiveTriangles, true);
    }
    return mesh;
}

uint32_t BatchTest::AddNode(Mesh* mesh, const Matrix4x4f& world, uint32_t transformType)
{
    const uint32_t index = queue.GetNodeCount();
    queue.GetNodeStorage().resize_initialized(index + 1, RenderNode());
    queue.SetNodeCount(index + 1);
    RenderNode& node = queue.GetNode(index);
    node = RenderNode();
    node.rendererData.m_WorldMatrix = world;
    node.rendererData.m_TransformType = int32_t(transformType);
    node.rendererData.m_Flags = 1; // a mesh renderer
    node.drawOne = &DrawMeshRenderNode;
    node.drawBatch = &RenderNodeBatches;
    if (mesh != nullptr)
    {
        if ((mesh->GetStateFlags() & (kMeshVerticesDirty | kMeshIndicesDirty)) != 0)
            mesh->UploadMeshData();
        captured.emplace_back();
        CaptureMeshRenderingData(captured.back(), *mesh, nullptr, 0, nullptr, nullptr);
        node.kindData = &captured.back();
        node.meshBatchingID = mesh->GetMeshHandle();
    }
    return index;
}

void BatchTest::Draw(const std::vector<RenderNodeBatchItem>& items, uint32_t channels, bool batching)
{
    RenderNodeBatchState state = {channels, batching, nullptr};
    RenderNodeBatches(queue, items.data(), uint32_t(items.size()), &state);
}

size_t BatchTest::Count(const std::string& event) const
{
    return size_t(std::count(device.trace.begin(), device.trace.end(), event));
}
