#include "Runtime/Meshes/Renderers/MeshIntermediateRenderer.h"

#include <mutex>
#include <new>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Core/Containers/MemoryPool.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Meshes/Renderers/MeshRenderingData.h"

namespace
{
struct MeshIntermediatePool
{
    std::mutex lock;
    MemoryPool pool{true, "MeshIntermediateRenderer", int(sizeof(MeshIntermediateRenderer)), 65536, kMemPoolAlloc};
};

MeshIntermediatePool& GetPool()
{
    static MeshIntermediatePool* s_Pool = new MeshIntermediatePool();
    return *s_Pool;
}
} // namespace

MeshIntermediateRenderer* MeshIntermediateRenderer::Create(const Matrix4x4f& matrix, Mesh* mesh, int32_t materialID,
                                                           int32_t layer, uint32_t castShadows, bool receiveShadows,
                                                           int32_t subMesh, const Camera* camera)
{
    void* memory;
    {
        MeshIntermediatePool& pool = GetPool();
        std::lock_guard<std::mutex> hold(pool.lock);
        memory = pool.pool.AllocateDefault();
    }
    if (memory == nullptr)
        return nullptr;
    auto* renderer = new (memory) MeshIntermediateRenderer();
    AABB localBounds(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    if (mesh != nullptr)
    {
        renderer->m_MeshID = mesh->GetInstanceID();
        localBounds = mesh->GetBounds();
        if (subMesh < 0 || subMesh >= mesh->GetSubMeshCount())
            subMesh = 0;
    }
    else
        subMesh = 0;
    renderer->m_SubMesh = subMesh;
    // The render loops take a node's sub-mesh as its first sub-mesh plus the material slot.
    renderer->m_Data.m_StaticBatchFirstSubMesh = uint16_t(subMesh);
    renderer->m_Data.m_StaticBatchSubMeshCount = 0;
    renderer->Initialize(matrix, localBounds, materialID, layer, castShadows, receiveShadows);
    AddIntermediateRenderer(renderer, camera);
    return renderer;
}

Mesh* MeshIntermediateRenderer::GetMesh() const
{
    return m_MeshID != 0 ? dynamic_cast<Mesh*>(Object::IDToPointer(m_MeshID)) : nullptr;
}

void MeshIntermediateRenderer::Destroy()
{
    this->~MeshIntermediateRenderer();
    MeshIntermediatePool& pool = GetPool();
    std::lock_guard<std::mutex> hold(pool.lock);
    pool.pool.Deallocate(this);
}

int32_t MeshIntermediateRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeRequest& request)
{
    Mesh* mesh = GetMesh();
    if (mesh == nullptr)
        return -1;
    if ((mesh->GetStateFlags() & (kMeshVerticesDirty | kMeshIndicesDirty)) != 0)
        mesh->UploadMeshData();
    auto* data = static_cast<MeshRenderingData*>(request.cursor->Allocate(sizeof(MeshRenderingData)));
    if (data == nullptr)
        return -1;
    const int32_t index = BaseRenderer::AddAsRenderNode(queue, request);
    if (index < 0)
        return index;
    RenderNode& node = queue.GetNode(uint32_t(index));
    node.meshBatchingID = mesh->GetMeshHandle();
    CaptureMeshRenderingData(*data, *mesh, nullptr, 0, nullptr, nullptr);
    node.kindData = data;
    node.batchingFlags = 3;
    node.drawOne = &DrawMeshRenderNode;
    node.drawBatch = MeshRenderer::GetRenderNodeBatchHook();
    node.cleanup = &ReleaseMeshRenderNode;
    return index;
}
