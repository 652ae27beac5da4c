#include "Runtime/Terrain/Trees/TreeInstanceRenderers.h"

#include <mutex>
#include <new>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Camera/Billboards/Billboard.h"
#include "Runtime/Camera/Billboards/BillboardAsset.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Core/Containers/MemoryPool.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Meshes/Renderers/MeshRenderingData.h"

namespace
{
constexpr int kBlockSize = 8192;

struct TreeRendererPools
{
    std::mutex lock;
    MemoryPool lod{true, "LODTreeInstanceRenderer", int(sizeof(LODTreeInstanceRenderer)), kBlockSize, kMemPoolAlloc};
    MemoryPool billboard{true, "BillboardTreeInstanceRenderer", int(sizeof(BillboardTreeInstanceRenderer)), kBlockSize,
                         kMemPoolAlloc};
};

TreeRendererPools& Pools()
{
    static TreeRendererPools* s_Pools = new TreeRendererPools();
    return *s_Pools;
}

void* Allocate(MemoryPool& pool)
{
    std::lock_guard<std::mutex> hold(Pools().lock);
    return pool.AllocateDefault();
}

void Free(MemoryPool& pool, void* memory)
{
    std::lock_guard<std::mutex> hold(Pools().lock);
    pool.Deallocate(memory);
}
} // namespace

LODTreeInstanceRenderer* LODTreeInstanceRenderer::Create(const Matrix4x4f& matrix, Mesh* mesh, int32_t materialID,
                                                         int32_t subMesh, int32_t layer, uint32_t castShadows,
                                                         bool receiveShadows, int32_t instance, bool windActive,
                                                         const Camera* camera)
{
    void* memory = Allocate(Pools().lod);
    if (memory == nullptr)
        return nullptr;
    auto* renderer = new (memory) LODTreeInstanceRenderer();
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
    renderer->m_Instance = instance;
    renderer->m_WindActive = windActive;
    // The render loops take a node's sub-mesh as its first sub-mesh plus the material slot.
    renderer->m_Data.m_StaticBatchFirstSubMesh = uint16_t(subMesh);
    renderer->m_Data.m_StaticBatchSubMeshCount = 0;
    renderer->Initialize(matrix, localBounds, materialID, layer, castShadows, receiveShadows);
    AddIntermediateRenderer(renderer, camera);
    return renderer;
}

Mesh* LODTreeInstanceRenderer::GetMesh() const
{
    return m_MeshID != 0 ? dynamic_cast<Mesh*>(Object::IDToPointer(m_MeshID)) : nullptr;
}

void LODTreeInstanceRenderer::Destroy()
{
    this->~LODTreeInstanceRenderer();
    Free(Pools().lod, this);
}

int32_t LODTreeInstanceRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeRequest& request)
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
    node.batchingFlags = m_WindActive ? 2u : 3u;
    node.drawOne = &DrawMeshRenderNode;
    node.drawBatch = MeshRenderer::GetRenderNodeBatchHook();
    node.cleanup = &ReleaseMeshRenderNode;
    return index;
}

BillboardTreeInstanceRenderer* BillboardTreeInstanceRenderer::Create(const Matrix4x4f& matrix, BillboardAsset& asset,
                                                                     int32_t materialID, const Parameters& parameters,
                                                                     int32_t layer, uint32_t castShadows,
                                                                     bool receiveShadows, int32_t instance,
                                                                     const Camera* camera)
{
    BillboardData* data = asset.GetData();
    if (data == nullptr)
        return nullptr;
    void* memory = Allocate(Pools().billboard);
    if (memory == nullptr)
        return nullptr;
    auto* renderer = new (memory) BillboardTreeInstanceRenderer();
    data->AddRef();
    renderer->m_Data = data;
    renderer->m_Parameters = parameters;
    renderer->m_Instance = instance;
    renderer->Initialize(matrix, asset.GetBounds(), materialID, layer, castShadows, receiveShadows);
    AddIntermediateRenderer(renderer, camera);
    return renderer;
}

BillboardTreeInstanceRenderer::~BillboardTreeInstanceRenderer()
{
    if (m_Data != nullptr)
        m_Data->Release(m_Data->GetLabel());
}

void BillboardTreeInstanceRenderer::Destroy()
{
    this->~BillboardTreeInstanceRenderer();
    Free(Pools().billboard, this);
}

int32_t BillboardTreeInstanceRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeRequest& request)
{
    if (m_Data == nullptr)
        return -1;
    auto* data = static_cast<BillboardRenderNodeData*>(request.cursor->Allocate(sizeof(BillboardRenderNodeData)));
    if (data == nullptr)
        return -1;
    const int32_t index = BaseRenderer::AddAsRenderNode(queue, request);
    if (index < 0)
        return index;
    RenderNode& node = queue.GetNode(uint32_t(index));
    m_Data->AddRef();
    new (data) BillboardRenderNodeData{
        m_Data, {m_Parameters.width, m_Parameters.height, m_Parameters.rotation, m_Parameters.windTime}};
    node.kindData = data;
    node.drawOne = &Billboard::DrawNode;
    node.drawBatch = &Billboard::DrawNodes;
    node.cleanup = &Billboard::ReleaseNode;
    node.batchingFlags = 1;
    return index;
}
