#include "Runtime/Camera/IntermediateRenderer.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Core/Containers/MemoryPool.h"
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

// ==== The base ===================================================================================

IntermediateRenderer::IntermediateRenderer() : BaseRenderer(kRendererType)
{
}

IntermediateRenderer::~IntermediateRenderer()
{
    RendererBecameInvisible();
    if (m_OwnProperties != nullptr)
        m_OwnProperties->Release(kMemShader);
    m_OwnProperties = nullptr;
    if (m_Data.m_CustomProperties != nullptr)
        m_Data.m_CustomProperties->Release(kMemShader);
    m_Data.m_CustomProperties = nullptr;
}

void IntermediateRenderer::Initialize(const Matrix4x4f& matrix, const AABB& localBounds, int32_t materialID,
                                      int32_t layer, uint32_t castShadows, bool receiveShadows)
{
    m_MaterialID = materialID;
    m_Layer = layer >= 0 && layer <= 31 ? layer : 0;
    SetFlagBits(kShadowCastingShift, 3u, castShadows);
    SetFlagBits(8, 1u, receiveShadows ? 1u : 0u);
    SetFlagBits(9, 7u, 0u);
    m_Data.m_WorldMatrix = matrix;
    m_Data.m_TransformType = matrix.ComputeScaleType(1e-5f);
    m_Data.m_LocalAABB = localBounds;
    TransformAABB(localBounds, matrix, m_Data.m_WorldAABB);
    RendererBecameVisible();
    m_TransformDirty = 0;
    m_BoundsDirty = 0;
}

void IntermediateRenderer::SetPropertySheet(ShaderPropertySheet* sheet)
{
    if (sheet == m_Data.m_CustomProperties)
        return;
    if (m_Data.m_CustomProperties != nullptr)
        m_Data.m_CustomProperties->Release(kMemShader);
    m_Data.m_CustomProperties = sheet;
    if (sheet != nullptr)
        sheet->AddRef();
}

void IntermediateRenderer::CopyPropertiesFrom(ShaderPropertySheet& sheet)
{
    const uint32_t hash = sheet.ComputeHash();
    if (m_OwnProperties == nullptr || m_OwnProperties->ComputeHash() != hash)
    {
        if (m_OwnProperties == nullptr)
            m_OwnProperties = new (LabeledNew(sizeof(ShaderPropertySheet), kMemShader, 16, __FILE__, __LINE__))
                ShaderPropertySheet(kMemShader);
        else if (m_OwnProperties->GetRefCount() != 1)
        {
            // Shared with a render node still queued: write into a private copy.
            ShaderPropertySheet* copy =
                new (LabeledNew(sizeof(ShaderPropertySheet), kMemShader, 16, __FILE__, __LINE__))
                    ShaderPropertySheet(kMemShader, *m_OwnProperties);
            m_OwnProperties->Release(kMemShader);
            m_OwnProperties = copy;
        }
        m_OwnProperties->CopyFrom(sheet);
        m_OwnProperties->ComputeHash();
    }
    SetPropertySheet(m_OwnProperties);
}

// ==== Lists ======================================================================================

IntermediateRenderers::IntermediateRenderers() : m_Records(kMemRenderer), m_Bounds(kMemRenderer)
{
}

IntermediateRenderers::~IntermediateRenderers()
{
    Clear(0);
}

void IntermediateRenderers::Add(IntermediateRenderer* renderer)
{
    if (renderer == nullptr)
        return;
    SceneRendererRecord record = {};
    record.renderer = renderer;
    record.layer = renderer->GetLayer();
    record.staticIndex = -1;
    m_Records.push_back(record);
    AABB bounds;
    renderer->GetWorldAABB(bounds);
    m_Bounds.push_back(bounds);
}

IntermediateRenderer* IntermediateRenderers::GetRenderer(uint32_t index) const
{
    return static_cast<IntermediateRenderer*>(m_Records[index].renderer);
}

void IntermediateRenderers::Clear(uint32_t first)
{
    // A renderer's destruction may not add to the list; cut first, destroy after.
    const uint32_t count = GetCount();
    if (first >= count)
        return;
    dynamic_array<IntermediateRenderer*> doomed(kMemTempAlloc);
    for (uint32_t i = first; i < count; ++i)
        doomed.push_back(GetRenderer(i));
    m_Records.resize_uninitialized(first);
    m_Bounds.resize_uninitialized(first);
    for (IntermediateRenderer* renderer : doomed)
        renderer->Destroy();
}

namespace
{
std::unordered_map<const Camera*, IntermediateRenderers*>& CameraLists()
{
    static std::unordered_map<const Camera*, IntermediateRenderers*> s_Lists;
    return s_Lists;
}
} // namespace

IntermediateRenderers& GetSceneIntermediateRenderers()
{
    static IntermediateRenderers* s_Scene = new IntermediateRenderers();
    return *s_Scene;
}

IntermediateRenderers* FindCameraIntermediateRenderers(const Camera& camera)
{
    auto found = CameraLists().find(&camera);
    return found != CameraLists().end() ? found->second : nullptr;
}

IntermediateRenderers& GetOrCreateCameraIntermediateRenderers(const Camera& camera)
{
    IntermediateRenderers*& list = CameraLists()[&camera];
    if (list == nullptr)
        list = new IntermediateRenderers();
    return *list;
}

void ClearCameraIntermediateRenderers(const Camera& camera)
{
    if (IntermediateRenderers* list = FindCameraIntermediateRenderers(camera))
        list->Clear(0);
}

void ForgetCameraIntermediateRenderers(const Camera& camera)
{
    auto found = CameraLists().find(&camera);
    if (found == CameraLists().end())
        return;
    IntermediateRenderers* list = found->second;
    CameraLists().erase(found);
    delete list;
}

void ClearAllIntermediateRenderers()
{
    GetSceneIntermediateRenderers().Clear(0);
    for (auto& entry : CameraLists())
        entry.second->Clear(0);
}

void AddIntermediateRenderer(IntermediateRenderer* renderer, const Camera* camera)
{
    if (camera != nullptr)
        GetOrCreateCameraIntermediateRenderers(*camera).Add(renderer);
    else
        GetSceneIntermediateRenderers().Add(renderer);
}

// ==== Canvas batches =============================================================================

namespace
{
struct CanvasBatchPool
{
    std::mutex lock;
    MemoryPool pool{true, "CanvasBatchIntermediateRenderer", int(sizeof(CanvasBatchIntermediateRenderer)), 65536,
                    kMemPoolAlloc};
};

CanvasBatchPool& GetCanvasBatchPool()
{
    static CanvasBatchPool* s_Pool = new CanvasBatchPool();
    return *s_Pool;
}

// What a canvas batch node draws from: its own references, so the renderer may go first.
struct CanvasBatchNodeData
{
    CanvasSharedBuffer* vertexBuffer;
    CanvasSharedBuffer* indexBuffer;
    int32_t vertexStride;
    VertexDeclaration* declaration;
    uint32_t subBatchCount;
    CanvasBatchIntermediateRenderer::SubBatch* subBatches;
};
} // namespace

void CanvasBatchOwner::NotifyUsersAssetDeleted()
{
    // Each user unlinks itself from the list while it is told.
    while (!m_Users.empty())
    {
        CanvasBatchIntermediateRenderer* user = m_Users.back();
        m_Users.pop_back();
        user->m_Owner = nullptr;
        user->OnAssetDeleted();
    }
}

CanvasBatchIntermediateRenderer::CanvasBatchIntermediateRenderer() : m_SubBatches(kMemDynamicArray)
{
}

CanvasBatchIntermediateRenderer::~CanvasBatchIntermediateRenderer()
{
    ReleaseBatches();
    Unlink();
}

CanvasBatchIntermediateRenderer* CanvasBatchIntermediateRenderer::Create(
    CanvasBatchOwner* owner, CanvasSharedBuffer* vertexBuffer, VertexDeclaration* declaration, int32_t vertexStride,
    CanvasSharedBuffer* indexBuffer, const Matrix4x4f& matrix, uint16_t sortTieBreaker, const AABB& worldBounds,
    int32_t materialID, int32_t layer, const Camera* camera)
{
    void* memory;
    {
        CanvasBatchPool& pool = GetCanvasBatchPool();
        std::lock_guard<std::mutex> hold(pool.lock);
        memory = pool.pool.AllocateDefault();
    }
    if (memory == nullptr)
        return nullptr;
    auto* renderer = new (memory) CanvasBatchIntermediateRenderer();
    renderer->m_Owner = owner;
    if (owner != nullptr)
        owner->m_Users.push_back(renderer);
    renderer->m_SortTieBreaker = sortTieBreaker;
    renderer->m_VertexBuffer = vertexBuffer;
    renderer->m_IndexBuffer = indexBuffer;
    if (vertexBuffer != nullptr)
        vertexBuffer->AddRef();
    if (indexBuffer != nullptr)
        indexBuffer->AddRef();
    renderer->m_VertexStride = vertexStride;
    renderer->m_Declaration = declaration;
    // The canvas gives its bounds in world space already: culling reads them as they are.
    renderer->Initialize(matrix, worldBounds, materialID, layer, 0, false);
    renderer->m_Data.m_WorldAABB = worldBounds;
    AddIntermediateRenderer(renderer, camera);
    return renderer;
}

void CanvasBatchIntermediateRenderer::AddSubBatch(const DrawBuffersRange& range, ShaderPropertySheet* properties)
{
    if (properties != nullptr)
        properties->AddRef();
    m_SubBatches.push_back(SubBatch{range, properties});
}

void CanvasBatchIntermediateRenderer::ReleaseBatches()
{
    if (m_VertexBuffer != nullptr)
        m_VertexBuffer->Release(kMemGfxDevice);
    if (m_IndexBuffer != nullptr)
        m_IndexBuffer->Release(kMemGfxDevice);
    m_VertexBuffer = m_IndexBuffer = nullptr;
    for (SubBatch& batch : m_SubBatches)
        if (batch.properties != nullptr)
            batch.properties->Release(kMemShader);
    m_SubBatches.clear();
}

void CanvasBatchIntermediateRenderer::Unlink()
{
    if (m_Owner == nullptr)
        return;
    auto& users = m_Owner->m_Users;
    users.erase(std::remove(users.begin(), users.end(), this), users.end());
    m_Owner = nullptr;
}

void CanvasBatchIntermediateRenderer::OnAssetDeleted()
{
    ReleaseBatches();
}

void CanvasBatchIntermediateRenderer::Destroy()
{
    this->~CanvasBatchIntermediateRenderer();
    CanvasBatchPool& pool = GetCanvasBatchPool();
    std::lock_guard<std::mutex> hold(pool.lock);
    pool.pool.Deallocate(this);
}

int32_t CanvasBatchIntermediateRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeRequest& request)
{
    if (m_SubBatches.empty())
        return -1;
    auto* data = static_cast<CanvasBatchNodeData*>(request.cursor->Allocate(sizeof(CanvasBatchNodeData)));
    auto* batches = static_cast<SubBatch*>(request.cursor->Allocate(sizeof(SubBatch) * m_SubBatches.size()));
    if (data == nullptr || batches == nullptr)
        return -1;
    const int32_t index = BaseRenderer::AddAsRenderNode(queue, request);
    if (index < 0)
        return index;
    RenderNode& node = queue.GetNode(uint32_t(index));
    node.sortTieBreaker = m_SortTieBreaker;
    data->vertexBuffer = m_VertexBuffer;
    data->indexBuffer = m_IndexBuffer;
    if (m_VertexBuffer != nullptr)
        m_VertexBuffer->AddRef();
    if (m_IndexBuffer != nullptr)
        m_IndexBuffer->AddRef();
    data->vertexStride = m_VertexStride;
    data->declaration = m_Declaration;
    data->subBatchCount = uint32_t(m_SubBatches.size());
    data->subBatches = batches;
    for (size_t i = 0; i < m_SubBatches.size(); ++i)
    {
        batches[i] = m_SubBatches[i];
        if (batches[i].properties != nullptr)
            batches[i].properties->AddRef();
    }
    node.kindData = data;
    node.drawOne = &DrawCanvasBatchRenderNode;
    node.cleanup = &ReleaseCanvasBatchRenderNode;
    return index;
}

void DrawCanvasBatchRenderNode(const RenderNodeQueue& queue, uint32_t nodeIndex, void*, int32_t)
{
    const auto* data = static_cast<const CanvasBatchNodeData*>(queue.GetNode(nodeIndex).kindData);
    if (data == nullptr || !IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    VertexStreamSource stream = {data->vertexBuffer != nullptr ? data->vertexBuffer->GetBuffer() : nullptr,
                                 uint32_t(data->vertexStride)};
    GfxBuffer* indices = data->indexBuffer != nullptr ? data->indexBuffer->GetBuffer() : nullptr;
    for (uint32_t i = 0; i < data->subBatchCount; ++i)
    {
        const CanvasBatchIntermediateRenderer::SubBatch& batch = data->subBatches[i];
        if (batch.properties != nullptr)
            device.SetShaderPropertiesCopied(*batch.properties);
        device.DrawBuffers(indices, &stream, 1, &batch.range, 1, data->declaration);
    }
}

void ReleaseCanvasBatchRenderNode(RenderNodeQueue& queue, uint32_t nodeIndex)
{
    RenderNode& node = queue.GetNode(nodeIndex);
    auto* data = static_cast<CanvasBatchNodeData*>(node.kindData);
    if (data == nullptr)
        return;
    if (data->vertexBuffer != nullptr)
        data->vertexBuffer->Release(kMemGfxDevice);
    if (data->indexBuffer != nullptr)
        data->indexBuffer->Release(kMemGfxDevice);
    for (uint32_t i = 0; i < data->subBatchCount; ++i)
        if (data->subBatches[i].properties != nullptr)
            data->subBatches[i].properties->Release(kMemShader);
    node.kindData = nullptr;
}
