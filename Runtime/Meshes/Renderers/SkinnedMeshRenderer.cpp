// SkinnedMeshRenderer: the component's fields, life cycle, messages, bounds and render nodes. The
// per-frame skinning is in SkinnedMeshSkinning.cpp.
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshSkinning.h"
#include "Runtime/Serialize/SerializeTransfer.h"
#include "Runtime/Serialize/TypeTreeConversions.h"

IMPLEMENT_OBJECT_CLASS_FULL(SkinnedMeshRenderer, 137, "", false, &SkinnedMeshRenderer::InitializeClass, nullptr,
                            &SkinnedMeshRenderer::CleanupClass)
IMPLEMENT_OBJECT_SERIALIZE(SkinnedMeshRenderer)

namespace
{
enum
{
    kSkinnedMeshRendererType = 2,
    // The skinning phase: after the render loops' preparation, before the queued messages.
    kSkinningPlayerLoopSlot = 74,
    // Bit 9 of a render node's renderer flags: the node draws skinned motion vectors.
    kSkinnedMotionVectorNodeBit = 1u << 9,
};

std::atomic<uint64_t> s_TemporaryScratchCount{0};

void HandleMeshDeleted(Component* receiver, int32_t, MessageData&)
{
    static_cast<SkinnedMeshRenderer*>(receiver)->OnMeshDeleted();
}

void HandleMeshModified(Component*, int32_t, MessageData&)
{
}

// Skinned renderers add their nodes on the main thread: they may have to skin first.
void FlattenSkinnedMeshRenderers(RenderNodeJobContext& context)
{
    const bool shadowCasters = (context.buildFlags & kRenderNodeShadowCastersOnly) != 0;
    for (; context.position < context.end; ++context.position)
    {
        BaseRenderer* renderer = context.source[context.indices[context.position]].renderer;
        if (renderer == nullptr || renderer->GetRendererType() != kSkinnedMeshRendererType)
            return;
        if (shadowCasters && renderer->GetShadowCastingMode() == 0)
            continue;
        const RenderNodeRequest request = {renderer, RenderNodeLODFade(context), context.nextNodeIndex, context.cursor};
        const int32_t index = renderer->AddAsRenderNode(*context.queue, request);
        if (index != -1)
            context.nextNodeIndex = static_cast<uint32_t>(index) + 1;
    }
}

bool IsOddNegativeScale(const Matrix4x4f& m)
{
    const float det = m.Get(0, 0) * (m.Get(1, 1) * m.Get(2, 2) - m.Get(1, 2) * m.Get(2, 1)) -
                      m.Get(0, 1) * (m.Get(1, 0) * m.Get(2, 2) - m.Get(1, 2) * m.Get(2, 0)) +
                      m.Get(0, 2) * (m.Get(1, 0) * m.Get(2, 1) - m.Get(1, 1) * m.Get(2, 0));
    return det < 0.0f;
}

// The transform-type bits of a local-to-world matrix: 1 uniform scale, 2 non-uniform scale,
// 4 odd negative scale.
int32_t TransformTypeOf(const Matrix4x4f& m)
{
    int32_t type = m.ComputeScaleType(1e-5f);
    if (IsOddNegativeScale(m))
        type |= 4;
    return type;
}

const AABB kZeroBox(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
} // namespace

// ---- SharedGfxBuffer -----------------------------------------------------------------------------

SharedGfxBuffer* SharedGfxBuffer::Create()
{
    if (!IsGfxDevice())
        return nullptr;
    GfxBuffer* buffer = GetGfxDevice().CreateVertexBuffer();
    if (buffer == nullptr)
        return nullptr;
    return new (LabeledNew(sizeof(SharedGfxBuffer), kMemGeometry, 16, __FILE__, __LINE__)) SharedGfxBuffer(buffer);
}

SharedGfxBuffer* SharedGfxBuffer::Unshare(SharedGfxBuffer* buffer)
{
    if (buffer == nullptr || buffer->GetRefCount() == 1)
        return buffer;
    SharedGfxBuffer* fresh = Create();
    buffer->Release(kMemGeometry);
    return fresh;
}

SharedGfxBuffer::~SharedGfxBuffer()
{
    if (m_Buffer != nullptr && IsGfxDevice())
        GetGfxDevice().DeleteBuffer(m_Buffer);
}

void SharedGfxBuffer::Reserve(int32_t usage, uint32_t size)
{
    if (m_Usage == usage && m_Size == size)
        return;
    m_Usage = usage;
    m_Size = size;
    if (m_Buffer != nullptr && IsGfxDevice())
        GetGfxDevice().UpdateBuffer(m_Buffer, usage, 0, size, nullptr, 0);
}

// ---- BoneMatrixScratch -------------------------------------------------------------------------

BoneMatrixScratch::BoneMatrixScratch(int32_t count) : m_Heap(nullptr)
{
    if (count >= kStackBones)
    {
        m_Heap = LabeledMalloc(size_t(count) * sizeof(Matrix4x4f), 16, kMemTempAlloc, 0, __FILE__, __LINE__);
        s_TemporaryScratchCount.fetch_add(1, std::memory_order_relaxed);
        m_Matrices = static_cast<Matrix4x4f*>(m_Heap);
    }
    else
        m_Matrices = reinterpret_cast<Matrix4x4f*>(m_Stack);
}

BoneMatrixScratch::~BoneMatrixScratch()
{
    if (m_Heap != nullptr)
        LabeledFree(m_Heap, kMemTempAlloc);
}

uint64_t BoneMatrixScratch::GetTemporaryAllocationCount()
{
    return s_TemporaryScratchCount.load(std::memory_order_relaxed);
}

// ---- class ------------------------------------------------------------------------------------------

void SkinnedMeshRenderer::InitializeClass()
{
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterMessageCallback(TypeOf<SkinnedMeshRenderer>(), kOnDidModifyMeshDelete, &HandleMeshDeleted, nullptr);
    handler.RegisterMessageCallback(TypeOf<SkinnedMeshRenderer>(), kOnDidModifyMesh, &HandleMeshModified, nullptr);
    RegisterAllowNameConversion("SkinnedMeshRenderer", "m_LodMesh", "m_Mesh");
    RegisterAllowNameConversion("SkinnedMeshRenderer", "m_Animation", "m_DisableAnimationWhenOffscreen");
    RegisterRenderNodeKindHandlers(kSkinnedMeshRendererType, &FlattenSkinnedMeshRenderers, nullptr);
    PlayerLoopCallbacks[kSkinningPlayerLoopSlot] = &SkinnedMeshRenderer::SkinningPhase;
}

void SkinnedMeshRenderer::CleanupClass()
{
    if (PlayerLoopCallbacks[kSkinningPlayerLoopSlot] == &SkinnedMeshRenderer::SkinningPhase)
        PlayerLoopCallbacks[kSkinningPlayerLoopSlot] = nullptr;
}

SkinnedMeshRenderer::SkinnedMeshRenderer(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(kSkinnedMeshRendererType, label, mode)
    , m_GeometryJobHandle(0)
    , m_CachedMesh(nullptr)
    , m_UserLink(nullptr)
    , m_Bones(kMemDynamicArray)
    , m_SkeletonBoneMap(kMemDynamicArray)
    , m_SkeletonRootIndex(0)
    , m_BlendShapeChannelCount(0)
    , m_BlendShapeWeights(label)
    , m_AABB(kZeroBox)
    , m_Quality(0)
    , m_UpdateWhenOffscreen(false)
    , m_SkinnedMotionVectors(true)
    , m_DirtyAABB(true)
    , m_Visible(false)
    , m_SkinNeeded(false)
    , m_CurrentBuffer(nullptr)
    , m_PreviousBuffer(nullptr)
    , m_ChannelMask(0)
    , m_GPUPoseBuffer(nullptr)
    , m_PendingJob{{nullptr, nullptr, 0, 0}, nullptr}
    , m_ReportedBadBones(false)
{
    m_SkinNode.owner = this;
}

SkinnedMeshRenderer::~SkinnedMeshRenderer()
{
    if (m_BoneJobFence.HasGroup())
        WaitForJobFence(m_BoneJobFence);
    EndPendingSkinJob();
    UnlinkVisibleSkin();
    if (m_UserLink != nullptr)
        m_UserLink->RemoveUser(this);
    m_UserLink = nullptr;
    for (SharedGfxBuffer** buffer : {&m_CurrentBuffer, &m_PreviousBuffer})
        if (*buffer != nullptr)
        {
            (*buffer)->Release(kMemGeometry);
            *buffer = nullptr;
        }
    if (m_GPUPoseBuffer != nullptr && IsGfxDevice())
        GetGfxDevice().DeleteGPUSkinPoseBuffer(m_GPUPoseBuffer);
}

void SkinnedMeshRenderer::CleanupBeforeDestroy()
{
    EndPendingSkinJob();
    m_Visible = false;
    UnlinkVisibleSkin();
    if (m_UserLink != nullptr)
        m_UserLink->RemoveUser(this);
    m_UserLink = nullptr;
    m_CachedMesh = nullptr;
    if (m_GPUPoseBuffer != nullptr && IsGfxDevice())
        GetGfxDevice().DeleteGPUSkinPoseBuffer(m_GPUPoseBuffer);
    m_GPUPoseBuffer = nullptr;
    for (SharedGfxBuffer** buffer : {&m_CurrentBuffer, &m_PreviousBuffer})
        if (*buffer != nullptr)
        {
            (*buffer)->Release(kMemGeometry);
            *buffer = nullptr;
        }
    Super::CleanupBeforeDestroy();
}

void SkinnedMeshRenderer::AwakeAfterLoad(int32_t mode)
{
    if (m_GPUPoseBuffer == nullptr && IsGfxDevice())
        m_GPUPoseBuffer = GetGfxDevice().CreateGPUSkinPoseBuffer();
    Super::AwakeAfterLoad(mode);
    RefreshCachedMesh();
    if (m_PreviousBuffer != nullptr)
    {
        m_PreviousBuffer->Release(kMemGeometry);
        m_PreviousBuffer = nullptr;
    }
    UpdateVisibleSkinMembership();
    MarkTransformDirty();
}

void SkinnedMeshRenderer::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Quality = 0;
    m_UpdateWhenOffscreen = false;
    m_SkinnedMotionVectors = true;
    m_AABB = kZeroBox;
}

void SkinnedMeshRenderer::Deactivate(int32_t mode)
{
    Super::Deactivate(mode);
    UpdateVisibleSkinMembership();
    UnbindFromAnimator();
}

void SkinnedMeshRenderer::UpdateVisibilityRegistration()
{
    GameObject* go = GetGameObjectPtr();
    if (GetEnabled() && go != nullptr && go->IsActiveInHierarchy() &&
        (m_UpdateWhenOffscreen || m_RootBone.GetInstanceID() != 0))
    {
        // Bones move without telling the renderer: its bounds are refreshed every frame.
        SetInUpdateList(true);
        MarkTransformDirty();
    }
    UpdateVisibleSkinMembership();
    Super::UpdateVisibilityRegistration();
}

void SkinnedMeshRenderer::RendererBecameVisible()
{
    Super::RendererBecameVisible();
    m_Visible = true;
    if (m_UpdateWhenOffscreen || m_RootBone.GetInstanceID() != 0)
        MarkTransformDirty();
    UpdateVisibleSkinMembership();
    m_SkinNeeded = true;
}

void SkinnedMeshRenderer::RendererBecameInvisible()
{
    Super::RendererBecameInvisible();
    m_Visible = false;
    UpdateVisibleSkinMembership();
}

void SkinnedMeshRenderer::StorePreviousWorldMatrix()
{
    Super::StorePreviousWorldMatrix();
    if (m_SkinnedMotionVectors)
        std::swap(m_CurrentBuffer, m_PreviousBuffer);
}

// ---- fields ---------------------------------------------------------------------------------------

Mesh* SkinnedMeshRenderer::GetMesh() const
{
    return m_Mesh.Resolve();
}

void SkinnedMeshRenderer::SetMesh(int32_t meshInstanceID)
{
    m_Mesh = PPtr<Mesh>(meshInstanceID);
    m_ReportedBadBones = false;
    m_DirtyAABB = true;
    MarkTransformDirty();
    RefreshCachedMesh();
}

void SkinnedMeshRenderer::SetBones(std::initializer_list<int32_t> transformInstanceIDs)
{
    SetBones(transformInstanceIDs.begin(), transformInstanceIDs.size());
}

void SkinnedMeshRenderer::SetBones(const int32_t* transformInstanceIDs, size_t count)
{
    UnbindFromAnimator();
    m_Bones.resize_uninitialized(count);
    for (size_t i = 0; i < count; ++i)
        m_Bones[i] = PPtr<Transform>(transformInstanceIDs[i]);
    m_ReportedBadBones = false;
    m_DirtyAABB = true;
    MarkTransformDirty();
}

void SkinnedMeshRenderer::SetRootBone(int32_t transformInstanceID)
{
    m_RootBone = PPtr<Transform>(transformInstanceID);
    m_DirtyAABB = true;
    MarkTransformDirty();
    QueueBoundsRefresh();
}

Transform* SkinnedMeshRenderer::GetRootBone() const
{
    // The instance map only: a root bone is never loaded for this.
    Object* root = Object::IDToPointer(m_RootBone.GetInstanceID());
    if (root != nullptr && root->IsDerivedFrom<Transform>())
        return static_cast<Transform*>(root);
    return GetTransformForRendering();
}

void SkinnedMeshRenderer::SetQuality(int32_t quality)
{
    m_Quality = quality == 1 || quality == 2 || quality == 4 ? quality : 0;
    MarkTransformDirty();
}

void SkinnedMeshRenderer::SetUpdateWhenOffscreen(bool on)
{
    m_UpdateWhenOffscreen = on;
    MarkTransformDirty();
    QueueBoundsRefresh();
}

void SkinnedMeshRenderer::SetStoredAABB(const AABB& bounds)
{
    m_AABB = bounds;
    m_DirtyAABB = false;
    MarkTransformDirty();
}

int32_t SkinnedMeshRenderer::GetBonesPerVertex() const
{
    int32_t bones = m_Quality;
    if (bones == 0)
    {
        QualitySettings* quality = GetQualitySettingsPtr();
        bones = quality != nullptr ? quality->GetCurrent().blendWeights : QualitySetting().blendWeights;
    }
    // Stored settings outside 1, 2 and 4 take the next count the kernels have.
    if (bones <= 1)
        return 1;
    return bones <= 2 ? 2 : 4;
}

float SkinnedMeshRenderer::GetBlendShapeWeight(int32_t index) const
{
    if (index < 0 || index >= int32_t(m_BlendShapeWeights.size()) || index >= m_BlendShapeChannelCount)
        return 0.0f;
    return m_BlendShapeWeights[size_t(index)];
}

void SkinnedMeshRenderer::SetBlendShapeWeight(int32_t index, float value)
{
    if (index < 0 || index >= m_BlendShapeChannelCount)
    {
        LogMessage(FormatString("Array index (%d) is out of bounds (size=%d)", index, m_BlendShapeChannelCount).c_str(),
                   0, "", __LINE__, kLogModeError, 0);
        return;
    }
    if (int32_t(m_BlendShapeWeights.size()) < m_BlendShapeChannelCount)
        m_BlendShapeWeights.resize_initialized(size_t(m_BlendShapeChannelCount), 0.0f);
    m_BlendShapeWeights[size_t(index)] = value;
}

// ---- mesh link ---------------------------------------------------------------------------------------

void SkinnedMeshRenderer::RefreshCachedMesh()
{
    Mesh* mesh = m_Mesh.Resolve();
    if (mesh != m_CachedMesh)
    {
        EndPendingSkinJob();
        m_CachedMesh = mesh;
        SetDirty();
        MarkTransformDirty();
        if (m_UserLink != mesh)
        {
            if (m_UserLink != nullptr)
                m_UserLink->RemoveUser(this);
            m_UserLink = mesh;
            if (mesh != nullptr)
                mesh->AddUser(this);
        }
    }
    m_BlendShapeChannelCount = m_CachedMesh != nullptr ? int32_t(m_CachedMesh->GetBlendShapeData().channels.size()) : 0;
    UnbindFromAnimator();
}

void SkinnedMeshRenderer::OnMeshDeleted()
{
    // The job reads the mesh's blend shapes: it finishes before they go.
    EndPendingSkinJob();
    m_CachedMesh = nullptr;
    m_UserLink = nullptr; // the deleted mesh has dropped its users
    m_BlendShapeChannelCount = 0;
    MarkTransformDirty();
}

// ---- visible-skin list ---------------------------------------------------------------------------

namespace
{
SkinnedListNode s_VisibleSkins;

void InitSkinList()
{
    if (s_VisibleSkins.next == nullptr)
        s_VisibleSkins.prev = s_VisibleSkins.next = &s_VisibleSkins;
}
} // namespace

bool SkinnedMeshRenderer::WantsVisibleSkin() const
{
    GameObject* go = GetGameObjectPtr();
    return m_Visible && GetEnabled() && go != nullptr && go->IsActiveInHierarchy();
}

void SkinnedMeshRenderer::UpdateVisibleSkinMembership()
{
    InitSkinList();
    const bool wanted = WantsVisibleSkin();
    if (wanted == IsInVisibleSkinList())
        return;
    if (wanted)
    {
        m_SkinNode.prev = &s_VisibleSkins;
        m_SkinNode.next = s_VisibleSkins.next;
        s_VisibleSkins.next->prev = &m_SkinNode;
        s_VisibleSkins.next = &m_SkinNode;
    }
    else
        UnlinkVisibleSkin();
}

void SkinnedMeshRenderer::UnlinkVisibleSkin()
{
    if (m_SkinNode.prev == nullptr)
        return;
    m_SkinNode.prev->next = m_SkinNode.next;
    m_SkinNode.next->prev = m_SkinNode.prev;
    m_SkinNode.prev = m_SkinNode.next = nullptr;
}

void SkinnedMeshRenderer::QueueBoundsRefresh()
{
    GameObject* go = GetGameObjectPtr();
    if (GetEnabled() && go != nullptr && go->IsActiveInHierarchy() &&
        (m_UpdateWhenOffscreen || m_RootBone.GetInstanceID() != 0))
        SetInUpdateList(true);
}

size_t SkinnedMeshRenderer::GetVisibleSkinCount()
{
    InitSkinList();
    size_t count = 0;
    for (SkinnedListNode* node = s_VisibleSkins.next; node != &s_VisibleSkins; node = node->next)
        ++count;
    return count;
}

// The list walk of the skinning phase (SkinnedMeshSkinning.cpp).
void ForEachVisibleSkin(void (*visit)(SkinnedMeshRenderer&, void*), void* user)
{
    InitSkinList();
    for (SkinnedListNode* node = s_VisibleSkins.next; node != &s_VisibleSkins;)
    {
        SkinnedListNode* next = node->next;
        visit(*node->owner, user);
        node = next;
    }
}

// ---- bounds ------------------------------------------------------------------------------------------

void SkinnedMeshRenderer::UpdateTransformData()
{
    Transform* root = GetRootBone();
    Vector3f position(0, 0, 0);
    Quaternionf rotation = Quaternionf::identity();
    Matrix4x4f rootToWorld;
    rootToWorld.SetIdentity();
    if (root != nullptr)
    {
        root->GetPositionAndRotation(position, rotation);
        rootToWorld = root->GetLocalToWorldMatrix();
    }
    const int32_t rootType = TransformTypeOf(rootToWorld);
    const bool skinned = m_CachedMesh == nullptr || !m_CachedMesh->GetBoneWeights().empty();
    const bool scaled = rootType != 0;
    Matrix4x4f rotationTranslation;
    rotationTranslation.SetTR(position, rotation);
    int32_t type;
    if (!skinned && scaled)
    {
        m_Data.m_WorldMatrix = rootToWorld;
        type = rootType;
    }
    else
    {
        m_Data.m_WorldMatrix = rotationTranslation;
        type = rootType & 4;
    }
    if (GetBonesPerVertex() != 1)
        type |= 2;
    m_Data.m_TransformType = type;

    if (m_UpdateWhenOffscreen && skinned && m_CachedMesh != nullptr)
    {
        const int32_t count = int32_t(m_CachedMesh->GetBindPose().size());
        BoneMatrixScratch scratch(count);
        AABB world;
        if (count > 0 && GetBoneMatrices(scratch.Get(), count) &&
            CalculateBonesBoundsUnion(scratch.Get(), count, world))
        {
            m_Data.m_WorldAABB = world;
            InverseTransformAABBByPositionRotation(world, position, rotation, m_Data.m_LocalAABB);
            return;
        }
    }
    if (m_DirtyAABB)
    {
        if (skinned)
        {
            AABB box;
            if (CalculateRootLocalBounds(box))
            {
                m_AABB = box;
                m_DirtyAABB = false;
            }
            else
                m_AABB = kZeroBox;
        }
        else
        {
            m_AABB = m_CachedMesh->GetBounds();
            m_DirtyAABB = false;
        }
    }
    m_Data.m_LocalAABB = m_AABB;
    if (scaled)
    {
        TransformAABB(m_AABB, rootToWorld, m_Data.m_WorldAABB);
        if (skinned)
        {
            // The world matrix has no scale: the local bounds carry it.
            Matrix4x4f inverse, local;
            Matrix4x4f::InvertAffine(rotationTranslation, inverse);
            MultiplyMatrices4x4(inverse, rootToWorld, local);
            TransformAABB(m_AABB, local, m_Data.m_LocalAABB);
        }
    }
    else
        TransformAABBByPositionRotation(m_Data.m_LocalAABB, position, rotation, m_Data.m_WorldAABB);
}

bool SkinnedMeshRenderer::GetBoneMatrices(Matrix4x4f* out, int32_t count) const
{
    // An empty bone list takes the bound animator's pose, computed at once.
    if (m_Bones.empty() && m_CachedMesh != nullptr && !m_CachedMesh->GetBindPose().empty() && count > 0)
    {
        SkinningPoseJobFunction job = GetSkinningPoseJob();
        SkinningPoseJobData* data =
            job != nullptr && int32_t(m_SkeletonBoneMap.size()) >= count ? NewPoseJobData(false, out) : nullptr;
        if (data == nullptr)
            return false;
        data->boneCount = count;
        job(data);
        return true;
    }
    if (count <= 0 || int32_t(m_Bones.size()) < count)
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        Transform* bone = m_Bones[size_t(i)].Resolve();
        if (bone == nullptr)
            return false;
        out[i] = bone->GetLocalToWorldMatrix();
    }
    return true;
}

bool SkinnedMeshRenderer::GetSkinMatrices(const Matrix4x4f& root, Matrix4x4f* out, int32_t count) const
{
    if (m_CachedMesh == nullptr || int32_t(m_CachedMesh->GetBindPose().size()) < count)
        return false;
    if (!GetBoneMatrices(out, count))
        return false;
    const dynamic_array<Matrix4x4f>& poses = m_CachedMesh->GetBindPose();
    for (int32_t i = 0; i < count; ++i)
    {
        Matrix4x4f boneTimesPose;
        MultiplyMatrices4x4(out[i], poses[size_t(i)], boneTimesPose);
        MultiplyMatrices4x4(root, boneTimesPose, out[i]);
    }
    return true;
}

bool SkinnedMeshRenderer::CalculateBonesBoundsUnion(const Matrix4x4f* matrices, int32_t count, AABB& out) const
{
    if (m_CachedMesh == nullptr || !m_CachedMesh->ValidateBoneIndices(count))
        return false;
    const dynamic_array<MinMaxAABB>& boxes = m_CachedMesh->GetCachedBonesAABB();
    if (int32_t(boxes.size()) < count)
        return false;
    const float inf = std::numeric_limits<float>::infinity();
    Vector3f lo(inf, inf, inf), hi(-inf, -inf, -inf);
    for (int32_t i = 0; i < count; ++i)
    {
        const MinMaxAABB& box = boxes[size_t(i)];
        const Vector3f& mn = box.GetMin();
        const Vector3f& mx = box.GetMax();
        // A bone no vertex follows has an empty box.
        if ((mn.x == inf && mn.y == inf && mn.z == inf) || (mx.x == -inf && mx.y == -inf && mx.z == -inf))
            continue;
        AABB moved;
        TransformAABB(AABB((mn + mx) * 0.5f, (mx - mn) * 0.5f), matrices[i], moved);
        const Vector3f a = moved.GetCenter() - moved.GetExtent();
        const Vector3f b = moved.GetCenter() + moved.GetExtent();
        lo = Vector3f(std::min(lo.x, a.x), std::min(lo.y, a.y), std::min(lo.z, a.z));
        hi = Vector3f(std::max(hi.x, b.x), std::max(hi.y, b.y), std::max(hi.z, b.z));
    }
    if (lo.x > hi.x)
        out = kZeroBox;
    else
        out = AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f);
    return true;
}

bool SkinnedMeshRenderer::CalculateRootLocalBounds(AABB& out) const
{
    if (m_CachedMesh == nullptr)
        return false;
    const int32_t count = int32_t(m_CachedMesh->GetBindPose().size());
    if (count == 0)
        return false;
    BoneMatrixScratch scratch(count);
    Matrix4x4f* matrices = scratch.Get();
    if (!GetBoneMatrices(matrices, count))
        return false;
    Transform* root = GetRootBone();
    Matrix4x4f worldToRoot;
    if (root != nullptr)
        worldToRoot = root->GetWorldToLocalMatrix();
    else
        worldToRoot.SetIdentity();
    for (int32_t i = 0; i < count; ++i)
    {
        const Matrix4x4f bone = matrices[i];
        MultiplyMatrices4x4(worldToRoot, bone, matrices[i]);
    }
    return CalculateBonesBoundsUnion(matrices, count, out);
}

// ---- render nodes ------------------------------------------------------------------------------------

int32_t SkinnedMeshRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeRequest& request)
{
    if (m_CachedMesh == nullptr)
        return -1;
    if ((m_CachedMesh->GetStateFlags() & (kMeshVerticesDirty | kMeshIndicesDirty)) != 0)
        m_CachedMesh->UploadMeshData();
    if (m_SkinNeeded || m_CurrentBuffer == nullptr || m_CurrentBuffer->GetBuffer() == nullptr)
        if (!SkinOnDemand(*this))
            return -1;
    EndPendingSkinJob();
    if (m_CurrentBuffer == nullptr)
        return -1;
    // The first skinning moves the mesh to its skinned layout (uvs leave stream 0): upload that
    // layout now, or this frame's node would read the skinned output with the old stream strides.
    if ((m_CachedMesh->GetStateFlags() & (kMeshVerticesDirty | kMeshIndicesDirty)) != 0)
        m_CachedMesh->UploadMeshData();
    const int32_t index = BaseRenderer::AddAsRenderNode(queue, request);
    if (index < 0)
        return index;
    RenderNode& node = queue.GetNode(uint32_t(index));
    auto* data = static_cast<MeshRenderingData*>(request.cursor->Allocate(sizeof(MeshRenderingData)));
    if (data == nullptr)
        return index;
    CaptureMeshRenderingData(*data, *m_CachedMesh, nullptr, GetInstanceID(), m_CurrentBuffer,
                             m_SkinnedMotionVectors ? m_PreviousBuffer : nullptr);
    node.meshBatchingID = m_CachedMesh->GetMeshHandle();
    node.kindData = data;
    node.drawOne = &DrawMeshRenderNode;
    node.cleanup = &ReleaseMeshRenderNode;
    if (m_SkinnedMotionVectors)
        node.rendererData.m_Flags |= kSkinnedMotionVectorNodeBit;
    else
        node.rendererData.m_Flags &= ~kSkinnedMotionVectorNodeBit;
    return index;
}

void SkinnedMeshRenderer::EndPendingSkinJob()
{
    if (m_GeometryJobHandle != 0 && IsGfxDevice())
        GetGfxDevice().EndGeometryJob(m_GeometryJobHandle);
    m_GeometryJobHandle = 0;
}
