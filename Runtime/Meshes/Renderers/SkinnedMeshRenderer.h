#pragma once
// SkinnedMeshRenderer (class 137, renderer type 2): draws a mesh deformed by bones and blend
// shapes. Every frame it is visible, enabled and active, the skinning phase recomputes its
// vertices into a vertex buffer it owns: on the CPU by a geometry job (the Meshes module's
// kernels) or on the GPU by the device's transform-feedback skinning. Its render nodes draw the
// mesh with that buffer in place of stream 0.
//
//     renderer->SetMesh(arm->GetInstanceID());
//     renderer->SetBones({shoulder->GetInstanceID(), elbow->GetInstanceID()});
//     renderer->SetRootBone(shoulder->GetInstanceID());
//     renderer->SetBlendShapeWeight(0, 50.0f);
//     SkinnedMeshRenderer::UpdateAllSkinning();        // the player loop's skinning phase
//
// Bones are bound by the transform list and the root bone. Binding to an animator's skeleton
// (an empty bone list, bones found by name hash) needs the animation module, which does not exist
// yet: such a renderer deforms by its blend shapes alone. Main thread only; skinning jobs run on
// workers against records that hold their own references.

#include <initializer_list>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Meshes/Renderers/MeshRenderingData.h"

class GfxBuffer;
class GfxDevice;
class Mesh;
class Transform;
struct GeometryJobInstruction;
struct GpuSkinPoseBuffer;
struct SkinMeshInfo;

// A counted device vertex buffer (a skinned renderer's output). The last reference deletes the
// device buffer; render nodes that captured it keep it alive past the renderer's next skinning.
class SharedGfxBuffer : public SharedGeometryBuffer
{
public:
    // A new vertex buffer in a new holder (memory label Geometry); null without a device.
    static SharedGfxBuffer* Create();
    // The buffer itself when this is its only holder; otherwise a new buffer of the same kind in
    // a new holder, and the old holder released.
    static SharedGfxBuffer* Unshare(SharedGfxBuffer* buffer);

    GfxBuffer* GetBuffer() const override { return m_Buffer; }
    int32_t GetUsage() const { return m_Usage; }
    uint32_t GetSize() const { return m_Size; }
    // Reallocates the device buffer when the usage or the size differ.
    void Reserve(int32_t usage, uint32_t size);

private:
    explicit SharedGfxBuffer(GfxBuffer* buffer) : m_Buffer(buffer) {}
    ~SharedGfxBuffer() override;

    GfxBuffer* m_Buffer;
    int32_t m_Usage = -1;
    uint32_t m_Size = 0;
};

// Scratch room for bone matrices: on the stack below 32 bones, else temporary memory.
class BoneMatrixScratch
{
public:
    explicit BoneMatrixScratch(int32_t count);
    ~BoneMatrixScratch();
    BoneMatrixScratch(const BoneMatrixScratch&) = delete;
    BoneMatrixScratch& operator=(const BoneMatrixScratch&) = delete;
    Matrix4x4f* Get() { return m_Matrices; }
    bool IsOnStack() const { return m_Heap == nullptr; }
    // How many scratch blocks have come from temporary memory since the program started.
    static uint64_t GetTemporaryAllocationCount();

    enum
    {
        kStackBones = 32,
    };

private:
    alignas(16) unsigned char m_Stack[kStackBones * sizeof(Matrix4x4f)];
    void* m_Heap;
    Matrix4x4f* m_Matrices;
};

// A pending CPU skinning job of one renderer: the device fills `output` (the mapped vertex
// buffer) before the job deforms `info` into it.
struct SkinGeometryJob
{
    GeometryJobData output; // first: the job receives its address
    SkinMeshInfo* info;
};

struct SkinnedListNode
{
    SkinnedListNode* prev = nullptr; // null: in no list
    SkinnedListNode* next = nullptr;
    class SkinnedMeshRenderer* owner = nullptr;
};

// What the animation module's bone-matrix job reads and writes for one renderer bound to an
// animator's skeleton: per bone its skeleton node, the root bone's node, and, with bind poses,
// skin matrices relative to the root node (rootRelative 0) or the global ones as they are. The
// job frees the record.
struct SkinningPoseJobData
{
    Component* animator = nullptr;
    const uint16_t* boneIndices = nullptr;
    int32_t rootIndex = 0;
    int32_t boneCount = 0;
    const Matrix4x4f* bindPoses = nullptr; // null: no bind poses applied
    int32_t rootRelative = 0;
    Matrix4x4f* output = nullptr;
    // Copies the record owns (the renderer may change its mesh before the job runs).
    dynamic_array<uint16_t> ownedIndices;
    dynamic_array<Matrix4x4f> ownedBindPoses;
};
using SkinningPoseJobFunction = void (*)(void* data);
// Installed by the animation module at start-up; null without it.
void SetSkinningPoseJob(SkinningPoseJobFunction function);
SkinningPoseJobFunction GetSkinningPoseJob();

class SkinnedMeshRenderer : public Renderer
{
    QUELLIN_OBJECT_CLASS(SkinnedMeshRenderer, Renderer)
    DECLARE_OBJECT_SERIALIZE()
public:
    SkinnedMeshRenderer(MemLabelIdentifier label, ObjectCreationMode mode);
    ~SkinnedMeshRenderer() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t mode) override;
    void ResetToDefaults() override;
    void Deactivate(int32_t mode) override;
    void UpdateVisibilityRegistration() override;
    void UpdateTransformData() override;
    void RendererBecameVisible() override;
    void RendererBecameInvisible() override;
    // The renderer scene's sync: the previous world matrix, then (with skinned motion vectors) the
    // current and previous skinned buffers trade places.
    void StorePreviousWorldMatrix() override;
    int32_t AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeRequest& request) override;

    // ---- fields ----
    Mesh* GetMesh() const;
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    int32_t GetMeshID() const { return m_Mesh.GetInstanceID(); }
    void SetMesh(int32_t meshInstanceID);
    const dynamic_array<PPtr<Transform>>& GetBones() const { return m_Bones; }
    void SetBones(std::initializer_list<int32_t> transformInstanceIDs);
    void SetBones(const int32_t* transformInstanceIDs, size_t count);
    int32_t GetRootBoneID() const { return m_RootBone.GetInstanceID(); }
    void SetRootBone(int32_t transformInstanceID);
    // The root bone when it names a live transform, else the renderer's transform for rendering.
    Transform* GetRootBone() const;
    int32_t GetQuality() const { return m_Quality; }
    void SetQuality(int32_t quality);
    bool GetUpdateWhenOffscreen() const { return m_UpdateWhenOffscreen; }
    void SetUpdateWhenOffscreen(bool on);
    bool GetSkinnedMotionVectors() const { return m_SkinnedMotionVectors; }
    void SetSkinnedMotionVectors(bool on) { m_SkinnedMotionVectors = on; }
    const AABB& GetStoredAABB() const { return m_AABB; }
    void SetStoredAABB(const AABB& bounds);
    bool IsAABBDirty() const { return m_DirtyAABB; }
    int32_t GetBlendShapeChannelCount() const { return m_BlendShapeChannelCount; }
    const dynamic_array<float>& GetBlendShapeWeights() const { return m_BlendShapeWeights; }
    float GetBlendShapeWeight(int32_t index) const;
    void SetBlendShapeWeight(int32_t index, float value);
    bool IsVisible() const { return m_Visible; }
    bool IsInVisibleSkinList() const { return m_SkinNode.prev != nullptr; }
    bool IsSkinNeeded() const { return m_SkinNeeded; }
    SharedGfxBuffer* GetCurrentSkinnedBuffer() const { return m_CurrentBuffer; }
    SharedGfxBuffer* GetPreviousSkinnedBuffer() const { return m_PreviousBuffer; }
    GpuSkinPoseBuffer* GetGPUPoseBuffer() const { return m_GPUPoseBuffer; }
    // The bones per vertex a skinning uses: the quality, or the current quality level's setting.
    int32_t GetBonesPerVertex() const;

    // ---- mesh messages ----
    void OnMeshDeleted();

    // ---- skinning (SkinnedMeshSkinning.cpp) ----
    // The player loop's skinning phase: every renderer in the visible-skin list, CPU jobs handed
    // to the device in one call, transform-feedback passes run with the last one.
    static void UpdateAllSkinning();
    // The phase itself: skins while the player renders and the device is in a valid state.
    static void SkinningPhase();
    // Null when nothing can be skinned. GPU skinning only when `gpuAllowed`.
    static SkinMeshInfo* PrepareSkinning(SkinnedMeshRenderer& renderer, bool gpuAllowed);
    // Hands a prepared record to the GPU (freed at once) or appends a CPU job entry.
    static void SubmitSkinning(SkinnedMeshRenderer& renderer, SkinMeshInfo* info, bool lastGPU, GfxDevice& device,
                               GeometryJobInstruction* entries, uint32_t& entryCount);
    static bool SkinOnDemand(SkinnedMeshRenderer& renderer);
    // Binding to an animator's skeleton. Checks what the renderer can check itself (the mesh's
    // bone name hashes against its bind poses); without an animation module it binds nothing.
    void BindToAnimator();
    void UnbindFromAnimator();
    bool IsBoundToAnimator() const { return !m_SkeletonBoneMap.empty(); }
    const dynamic_array<uint16_t>& GetSkeletonBoneMap() const { return m_SkeletonBoneMap; }
    int32_t GetSkeletonRootIndex() const { return m_SkeletonRootIndex; }
    // Each bone's local-to-world matrix; false when a bone is missing or there are fewer bones
    // than `count`.
    bool GetBoneMatrices(Matrix4x4f* out, int32_t count) const;
    // root x bone x bind pose for each bone.
    bool GetSkinMatrices(const Matrix4x4f& root, Matrix4x4f* out, int32_t count) const;
    bool CalculateBonesBoundsUnion(const Matrix4x4f* matrices, int32_t count, AABB& out) const;
    bool CalculateRootLocalBounds(AABB& out) const;
    // A CPU record whose skin matrices are relative to `matrix` (no GPU, no jobs, no output).
    static SkinMeshInfo* PrepareSkinningForShape(SkinnedMeshRenderer& renderer, const Matrix4x4f& matrix);
    // The renderers the next skinning phase visits.
    static size_t GetVisibleSkinCount();
    // Finishes the renderer's pending CPU skinning job.
    void EndPendingSkinJob();
    // Forgets the skinned vertices of a renderer that can no longer be skinned.
    void DropSkinnedOutput();

    static void InitializeClass();
    static void CleanupClass();

private:
    void RefreshCachedMesh();
    void UpdateVisibleSkinMembership();
    void UnlinkVisibleSkin();
    // Renderers whose bones drive their bounds go through the per-frame update list.
    void QueueBoundsRefresh();
    bool WantsVisibleSkin() const;
    int32_t CountActiveBlendShapes() const;
    static void OnAnimatorEvent(void* userData, Object* sender, int32_t event);
    // The bone-matrix record of the animator path (null when unbound).
    SkinningPoseJobData* NewPoseJobData(bool withBindPoses, Matrix4x4f* output) const;

    JobFence m_BoneJobFence;
    uint32_t m_GeometryJobHandle;
    PPtr<Mesh> m_Mesh;
    Mesh* m_CachedMesh;
    Mesh* m_UserLink; // the mesh whose user list holds this renderer
    dynamic_array<PPtr<Transform>> m_Bones;
    PPtr<Transform> m_RootBone;
    dynamic_array<uint16_t> m_SkeletonBoneMap;
    int32_t m_SkeletonRootIndex;
    int32_t m_BoundAnimatorID = 0;
    int32_t m_BlendShapeChannelCount;
    dynamic_array<float> m_BlendShapeWeights;
    AABB m_AABB;
    int32_t m_Quality;
    bool m_UpdateWhenOffscreen;
    bool m_SkinnedMotionVectors;
    bool m_DirtyAABB;
    bool m_Visible;
    bool m_SkinNeeded;
    SharedGfxBuffer* m_CurrentBuffer;
    SharedGfxBuffer* m_PreviousBuffer;
    uint32_t m_ChannelMask;
    GpuSkinPoseBuffer* m_GPUPoseBuffer;
    SkinnedListNode m_SkinNode;
    SkinGeometryJob m_PendingJob;
    // A bad bone list is reported once until the bones or the mesh change.
    bool m_ReportedBadBones;
};

template<class TransferFunction>
void SkinnedMeshRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Quality, "m_Quality");
    transfer.Transfer(m_UpdateWhenOffscreen, "m_UpdateWhenOffscreen");
    transfer.Transfer(m_SkinnedMotionVectors, "m_SkinnedMotionVectors");
    transfer.Align();
    transfer.Transfer(m_Mesh, "m_Mesh");
    transfer.Transfer(m_Bones, "m_Bones", 1);
    transfer.Align();
    transfer.Transfer(m_BlendShapeWeights, "m_BlendShapeWeights");
    transfer.Transfer(m_RootBone, "m_RootBone");
    transfer.Transfer(m_AABB, "m_AABB");
    transfer.Transfer(m_DirtyAABB, "m_DirtyAABB", 1);
    transfer.Align();
}

void RegisterClass_SkinnedMeshRenderer();
