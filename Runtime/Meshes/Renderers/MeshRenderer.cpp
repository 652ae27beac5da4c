#include "Runtime/Meshes/Renderers/MeshRenderer.h"

#include <cmath>
#include <limits>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshRenderingData.h"
#include "Runtime/Serialize/SerializeTransfer.h"

IMPLEMENT_OBJECT_CLASS_FULL(MeshRenderer, 23, "", false, &MeshRenderer::InitializeClass, nullptr, nullptr)
IMPLEMENT_OBJECT_SERIALIZE(MeshRenderer)

namespace
{
enum
{
    kMeshRendererType = 1,
};

void HandleMeshModified(Component* receiver, int32_t, MessageData&)
{
    static_cast<MeshRenderer*>(receiver)->OnMeshModified();
}

void HandleMeshDeleted(Component* receiver, int32_t, MessageData& data)
{
    static_cast<MeshRenderer*>(receiver)->OnMeshDeleted(data.GetObject<Mesh>());
}

// Renderer type 1 is the mesh renderer's; another class built on type 1 goes through its own
// AddAsRenderNode on the main thread.
MeshRenderer* AsMeshRenderer(BaseRenderer* renderer)
{
    return dynamic_cast<MeshRenderer*>(renderer);
}

BaseRenderer* CurrentRenderer(const RenderNodeJobContext& context)
{
    return context.source[context.indices[context.position]].renderer;
}

// Both handlers walk the run of type-1 renderers from the context's position.
template<bool kJob>
void FlattenMeshRenderers(RenderNodeJobContext& context)
{
    const bool shadowCasters = (context.buildFlags & kRenderNodeShadowCastersOnly) != 0;
    for (; context.position < context.end; ++context.position)
    {
        BaseRenderer* base = CurrentRenderer(context);
        if (base == nullptr || base->GetRendererType() != kMeshRendererType)
            return;
        if (shadowCasters && base->GetShadowCastingMode() == 0)
            continue;
        MeshRenderer* renderer = AsMeshRenderer(base);
        if (renderer == nullptr)
        {
            if (kJob)
                context.Defer();
            else
            {
                const RenderNodeRequest request = {base, RenderNodeLODFade(context), context.nextNodeIndex,
                                                   context.cursor};
                const int32_t index = base->AddAsRenderNode(*context.queue, request);
                if (index != -1)
                    context.nextNodeIndex = static_cast<uint32_t>(index) + 1;
            }
            continue;
        }
        if (renderer->GetCachedMesh() == nullptr)
            continue;
        if (kJob)
        {
            // Uploads and transform refreshes touch the device and the renderer: main thread.
            if (renderer->HasPendingUploads() || renderer->IsTransformOrBoundsDirty())
            {
                context.Defer();
                continue;
            }
        }
        else
        {
            renderer->UploadPending();
            renderer->RefreshTransformData();
        }
        RenderNode& node = context.nodes[context.nextNodeIndex];
        FlattenBasicData(*renderer, node, RenderNodeLODFade(context));
        node.lightProbeTetrahedron = -1;
        if ((context.buildFlags & kRenderNodeProbeData) == 0)
            ClearProbeUsage(node);
        if (!FlattenSharedMaterialData(*renderer, *context.cursor, node, kJob))
        {
            if (kJob)
                context.Defer();
            continue;
        }
        if (!renderer->FinishRenderNode(node, *context.cursor))
        {
            // No page for the capture: give the materials back; the node is not counted.
            const RenderNodeMaterialHooks& hooks = GetRenderNodeMaterialHooks();
            for (int32_t m = 0; m < node.materialCount && hooks.release != nullptr; ++m)
                if (node.materials[m].materialData != nullptr)
                    hooks.release(node.materials[m].materialData);
            continue;
        }
        node.batchingFlags = renderer->GetRendererData().m_StaticBatchSubMeshCount == 0 ? 3u : 1u;
        ++context.nextNodeIndex;
    }
}
} // namespace

void MeshRenderer::InitializeClass()
{
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterMessageCallback(TypeOf<MeshRenderer>(), kOnDidModifyMeshBounds, &HandleMeshModified, nullptr);
    handler.RegisterMessageCallback(TypeOf<MeshRenderer>(), kOnDidModifyMesh, &HandleMeshModified, nullptr);
    handler.RegisterMessageCallback(TypeOf<MeshRenderer>(), kOnDidModifyMeshDelete, &HandleMeshDeleted, nullptr);
    RegisterRenderNodeKindHandlers(kMeshRendererType, &FlattenMeshRenderers<false>, &FlattenMeshRenderers<true>);
}

MeshRenderer::MeshRenderer(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(kMeshRendererType, label, mode)
    , m_CachedMesh(nullptr)
    , m_CachedAdditionalStreams(nullptr)
    , m_MeshLink(nullptr)
    , m_StreamsLink(nullptr)
    , m_MeshID(0)
{
}

MeshRenderer::~MeshRenderer()
{
    SetUserLink(m_MeshLink, nullptr);
    SetUserLink(m_StreamsLink, nullptr);
}

void MeshRenderer::CleanupBeforeDestroy()
{
    SetUserLink(m_MeshLink, nullptr);
    SetUserLink(m_StreamsLink, nullptr);
    m_CachedMesh = nullptr;
    m_CachedAdditionalStreams = nullptr;
    Super::CleanupBeforeDestroy();
}

void MeshRenderer::AwakeAfterLoad(int32_t mode)
{
    Super::AwakeAfterLoad(mode);
    UpdateCachedMeshes();
}

// The mesh's user list holds each user once: a mesh linked in both roles stays linked until
// neither role holds it.
void MeshRenderer::SetUserLink(Mesh*& link, Mesh* mesh)
{
    if (link == mesh)
        return;
    Mesh* old = link;
    link = mesh;
    if (old != nullptr && old != m_MeshLink && old != m_StreamsLink)
        old->RemoveUser(this);
    if (mesh != nullptr)
        mesh->AddUser(this);
}

void MeshRenderer::SetSharedMesh(int32_t meshInstanceID)
{
    m_MeshID = meshInstanceID;
    UpdateCachedMeshes();
}

void MeshRenderer::SetAdditionalVertexStreams(int32_t meshInstanceID)
{
    m_AdditionalVertexStreams = PPtr<Mesh>(meshInstanceID);
    UpdateCachedMeshes();
}

void MeshRenderer::UpdateCachedMeshes()
{
    Mesh* mesh = PPtr<Mesh>(m_MeshID).Resolve();
    if (mesh != m_CachedMesh)
    {
        // A statically batched range belongs to the old mesh.
        if (m_CachedMesh != nullptr)
            ClearStaticBatchInfo();
        m_CachedMesh = mesh;
        SetUserLink(m_MeshLink, mesh);
        MarkTransformDirty();
    }
    Mesh* streams = m_AdditionalVertexStreams.Resolve();
    if (streams != m_CachedAdditionalStreams)
    {
        m_CachedAdditionalStreams = streams;
        SetUserLink(m_StreamsLink, streams);
    }
}

void MeshRenderer::OnMeshModified()
{
    MarkTransformDirty();
}

void MeshRenderer::OnMeshDeleted(Mesh* deleted)
{
    // The identifiers stay and resolve to null from now on. The bounds are refreshed too, so that
    // culling stops using the dead mesh's box.
    MarkTransformDirty();
    m_CachedMesh = nullptr;
    m_CachedAdditionalStreams = nullptr;
    if (m_MeshLink == deleted)
        m_MeshLink = nullptr;
    if (m_StreamsLink == deleted)
        m_StreamsLink = nullptr;
}

void MeshRenderer::UpdateLocalAABB()
{
    AABB& out = m_Data.m_LocalAABB;
    if (m_CachedMesh == nullptr)
    {
        out = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
        return;
    }
    const uint32_t first = m_Data.m_StaticBatchFirstSubMesh;
    const uint32_t count = m_Data.m_StaticBatchSubMeshCount;
    const uint32_t available = static_cast<uint32_t>(std::max(m_CachedMesh->GetSubMeshCount(), 0));
    // A batch range past the mesh's sub-meshes (a mesh edited after batching) keeps to what exists.
    const uint32_t end = std::min(first + count, available);
    if (count == 0 || first >= end)
    {
        out = m_CachedMesh->GetBounds();
        return;
    }
    if (end - first == 1)
    {
        out = m_CachedMesh->GetSubMesh(int32_t(first)).localAABB;
        return;
    }
    const float inf = std::numeric_limits<float>::infinity();
    Vector3f lo(inf, inf, inf);
    Vector3f hi(-inf, -inf, -inf);
    for (uint32_t i = first; i < end; ++i)
    {
        const AABB& box = m_CachedMesh->GetSubMesh(int32_t(i)).localAABB;
        const Vector3f a = box.GetCenter() - box.GetExtent();
        const Vector3f b = box.GetCenter() + box.GetExtent();
        lo = Vector3f(std::min(lo.x, a.x), std::min(lo.y, a.y), std::min(lo.z, a.z));
        hi = Vector3f(std::max(hi.x, b.x), std::max(hi.y, b.y), std::max(hi.z, b.z));
    }
    out = AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f);
}

int32_t MeshRenderer::GetStaticBatchMeshID() const
{
    return m_CachedMesh != nullptr && m_Data.m_StaticBatchSubMeshCount != 0 ? m_CachedMesh->GetInstanceID() : 0;
}

bool MeshRenderer::HasPendingUploads() const
{
    const uint8_t pending = kMeshVerticesDirty | kMeshIndicesDirty;
    return (m_CachedMesh != nullptr && (m_CachedMesh->GetStateFlags() & pending) != 0) ||
           (m_CachedAdditionalStreams != nullptr && (m_CachedAdditionalStreams->GetStateFlags() & pending) != 0);
}

void MeshRenderer::UploadPending()
{
    const uint8_t pending = kMeshVerticesDirty | kMeshIndicesDirty;
    for (Mesh* mesh : {m_CachedMesh, m_CachedAdditionalStreams})
        if (mesh != nullptr && (mesh->GetStateFlags() & pending) != 0)
            mesh->UploadMeshData();
}

namespace
{
MeshRenderer::BatchDrawFunc* s_RenderNodeBatchHook = nullptr;
}

void MeshRenderer::SetRenderNodeBatchHook(BatchDrawFunc* hook)
{
    s_RenderNodeBatchHook = hook;
}

MeshRenderer::BatchDrawFunc* MeshRenderer::GetRenderNodeBatchHook()
{
    return s_RenderNodeBatchHook;
}

bool MeshRenderer::FinishRenderNode(RenderNode& node, PageAllocatorCursor& cursor)
{
    auto* data = static_cast<MeshRenderingData*>(cursor.Allocate(sizeof(MeshRenderingData)));
    if (data == nullptr)
        return false;
    CaptureMeshRenderingData(*data, *m_CachedMesh, m_CachedAdditionalStreams, GetInstanceID(), nullptr, nullptr);
    node.meshBatchingID = m_CachedMesh->GetMeshHandle();
    node.kindData = data;
    node.drawOne = &DrawMeshRenderNode;
    node.drawBatch = s_RenderNodeBatchHook;
    node.cleanup = &ReleaseMeshRenderNode;
    return true;
}

int32_t MeshRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeRequest& request)
{
    if (m_CachedMesh == nullptr)
        return -1;
    UploadPending();
    const int32_t index = Super::AddAsRenderNode(queue, request);
    if (index >= 0)
        FinishRenderNode(queue.GetNode(uint32_t(index)), *request.cursor);
    return index;
}
