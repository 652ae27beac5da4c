#pragma once
// Renderer: the abstract component behind every drawable component. It joins Component to
// BaseRenderer and adds what all renderer kinds share: material slots, lightmap, probe, shadow and
// sorting settings (serialized here), membership in the renderer scene, and the
// "OnBecameVisible" / "OnBecameInvisible" notifications.
//
// A renderer is in the scene exactly while it is enabled, renderable and its game object is active
// in the hierarchy. Entering is deferred through a pending-update list that culling
// (UpdatePendingRenderers(false)) and the pre-render step (UpdatePendingRenderers(true)) walk;
// leaving happens at once.
//
//     class HullRenderer : public Renderer { ... UpdateTransformData() computes bounds ... };
//     hull->SetEnabled(false);                 // leaves the scene now ("OnBecameInvisible" if seen)
//     hull->SetEnabled(true);                  // queued: in the scene after the next walk
//     Renderer::UpdatePendingRenderers(false);
//
// Main thread only.

#include <cstdint>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector4.h"

class Material;
class Transform;

// A reference stored under the material's type name; materials are their own module.
struct MaterialPPtr : PPtr<Object>
{
    MaterialPPtr() = default;
    explicit MaterialPPtr(int32_t instanceID) : PPtr<Object>(instanceID) {}
    static const char* GetTypeString() { return "PPtr<Material>"; }
};
struct TransformRefPPtr : PPtr<Object>
{
    TransformRefPPtr() = default;
    explicit TransformRefPPtr(int32_t instanceID) : PPtr<Object>(instanceID) {}
    static const char* GetTypeString() { return "PPtr<Transform>"; }
};
struct GameObjectRefPPtr : PPtr<Object>
{
    GameObjectRefPPtr() = default;
    explicit GameObjectRefPPtr(int32_t instanceID) : PPtr<Object>(instanceID) {}
    static const char* GetTypeString() { return "PPtr<GameObject>"; }
};

struct StaticBatchInfo
{
    uint16_t firstSubMesh;
    uint16_t subMeshCount;
    static const char* GetTypeString() { return "StaticBatchInfo"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return true; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(firstSubMesh, "firstSubMesh", 0);
        transfer.Transfer(subMeshCount, "subMeshCount", 0);
    }
};

struct RendererUpdateNode
{
    RendererUpdateNode* prev = nullptr; // null: in no list
    RendererUpdateNode* next = nullptr;
    class Renderer* owner = nullptr;
};

class Renderer : public Component, public BaseRenderer
{
    QUELLIN_OBJECT_CLASS(Renderer, Component)
    DECLARE_OBJECT_SERIALIZE()
public:
    Renderer(uint32_t rendererType, MemLabelIdentifier label, ObjectCreationMode mode);
    ~Renderer() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t mode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;
    void Deactivate(int32_t mode) override;
    void SupportedMessagesDidChange(uint32_t) override { OnComponentFlagsChanged(); }
    bool HasEnabledProperty() const override { return true; }
    bool GetEnabled() const override { return m_Enabled; }
    void SetEnabled(bool enabled) override;

    // ---- BaseRenderer ----
    void RendererBecameVisible() override;
    void RendererBecameInvisible() override;
    uint32_t GetLayer() const override;
    int32_t GetMaterialCount() const override { return static_cast<int32_t>(m_Materials.size()); }
    int32_t GetMaterialInstanceID(int32_t index) const override { return m_Materials[index].GetInstanceID(); }
    int32_t GetSubsetIndex(int32_t materialIndex) const override;
    void UpdateTransformData() override;
    int32_t GetRendererInstanceID() const override { return GetInstanceID(); }
    const char* GetRendererName() const override;
    void OnWillRenderObject() override;
    // The local bounds of the renderer kind (none: a zero box at the origin).
    virtual void UpdateLocalAABB() {}

    // ---- scene membership ----
    void SetRenderable(bool renderable);
    bool IsRenderable() const { return m_Renderable; }
    void SetInUpdateList(bool inList);
    bool IsInUpdateList() const { return m_UpdateNode.prev != nullptr; }
    static void UpdatePendingRenderers(bool includeDeferred);
    // Kinds that must hear every pending-list walk (bones that move their bounds) extend it.
    virtual void UpdateVisibilityRegistration();
    void AddToScene();
    void RemoveFromScene();
    void UpdateSceneRecord();
    // The level-of-detail group the renderer belongs to (0: none) and the levels it is part of.
    void SetLODReference(uint32_t group, uint8_t levelMask);
    uint32_t GetLODGroupIndex() const { return static_cast<uint32_t>(m_LODReference >> 16) & 0xFFFF; }
    void SetSceneHandle(int32_t handle) override { m_SceneHandle = handle; }
    int32_t GetSceneHandle() const { return m_SceneHandle; }

    // ---- dirty marking ----
    void SetDirty();
    void MarkTransformDirty();
    void ClearStaticBatchInfo();
    void OnLayersChanged();
    void OnComponentFlagsChanged();

    // ---- materials ----
    void SetMaterialCount(int32_t count);
    void SetMaterial(int32_t materialID, int32_t index) { m_Materials[index] = MaterialPPtr(materialID); }
    // The renderer's own instance of the material in a slot (of the default material for an empty
    // slot or one beyond the array, which grows to cover it); stored in the slot. flags bit 0: no
    // edit-mode message.
    Material* GetMaterialArray(int32_t index, int32_t flags);
    // The slot's material as stored (no instance made); null when empty or not loadable.
    Material* GetSharedMaterial(int32_t index) const;
    // The renderer's own property sheet, ready to write: made when there is none, copied first
    // when another holder (a render node of the frame) still reads it. Its values override those
    // of the shared materials for this renderer only.
    ShaderPropertySheet& UnsharePropertySheet();
    void SetStaticBatchInfo(uint16_t firstSubMesh, uint16_t subMeshCount);

    // ---- sorting ----
    int32_t GetSortingLayerID() const { return m_SortingLayerID; }
    void SetSortingLayerID(int32_t id) { m_SortingLayerID = id; }
    int16_t GetSortingOrder() const { return m_SortingOrder; }
    void SetSortingOrder(int16_t order) { m_SortingOrder = order; }
    int16_t GetSortingLayerValue() const { return m_SortingLayerValue; }
    void SetSortingLayerValue(int16_t value) { m_SortingLayerValue = value; }
    void UpdateSortingKey();

    Transform* GetTransformForRendering() const;

private:
    static void InitializeClass();
    static void CleanupClass();
    bool WantsToBeInScene() const;
    void UnlinkFromUpdateList();
    void LinkFrontOfPending();

    int32_t m_SceneHandle;
    uint64_t m_LODReference = 0; // the scene record's form: group in bits 16-31, mask in 32-63
    dynamic_array<MaterialPPtr> m_Materials;
    TransformRefPPtr m_StaticBatchRoot;
    // Intrusive node of the pending-update or deferred-update list (circular, with sentinels).
    RendererUpdateNode m_UpdateNode;
    bool m_Enabled;
    bool m_Renderable;
    int32_t m_SortingLayerID;
    int16_t m_SortingOrder;
    int16_t m_SortingLayerValue;
};

template<class TransferFunction>
void Renderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    uint32_t& flags = m_Data.m_Flags;
    // A stored byte is read into its bits, masked to their width.
    auto bits = [&](const char* name, uint32_t shift, uint32_t mask, uint32_t meta) {
        uint8_t value = static_cast<uint8_t>((flags >> shift) & mask);
        transfer.Transfer(value, name, meta);
        flags = (flags & ~(mask << shift)) | ((uint32_t(value) & mask) << shift);
    };
    transfer.Transfer(m_Enabled, "m_Enabled", 1);
    bits("m_CastShadows", kShadowCastingShift, 3u, 0);
    bits("m_ReceiveShadows", 8, 1u, 0x100);
    bits("m_MotionVectors", kMotionVectorShift, 3u, 0);
    bits("m_LightProbeUsage", kLightProbeShift, 3u, 0);
    bits("m_ReflectionProbeUsage", kReflectionProbeShift, 3u, 0);
    transfer.Align();
    transfer.Transfer(m_Data.m_LightmapIndex, "m_LightmapIndex", 0x800001);
    transfer.Transfer(m_Data.m_LightmapIndexDynamic, "m_LightmapIndexDynamic", 0x800001);
    transfer.Transfer(m_Data.m_LightmapST, "m_LightmapTilingOffset", 0x800001);
    transfer.Transfer(m_Data.m_LightmapSTDynamic, "m_LightmapTilingOffsetDynamic", 0x800001);
    transfer.Transfer(m_Materials, "m_Materials");
    StaticBatchInfo batch = {m_Data.m_StaticBatchFirstSubMesh, m_Data.m_StaticBatchSubMeshCount};
    transfer.Transfer(batch, "m_StaticBatchInfo", 1);
    m_Data.m_StaticBatchFirstSubMesh = batch.firstSubMesh;
    m_Data.m_StaticBatchSubMeshCount = batch.subMeshCount;
    transfer.Transfer(m_StaticBatchRoot, "m_StaticBatchRoot", 1);
    TransformRefPPtr anchor(m_ProbeAnchor);
    transfer.Transfer(anchor, "m_ProbeAnchor");
    m_ProbeAnchor = anchor.GetInstanceID();
    GameObjectRefPPtr volume(m_LightProbeVolumeOverride);
    transfer.Transfer(volume, "m_LightProbeVolumeOverride");
    m_LightProbeVolumeOverride = volume.GetInstanceID();
    transfer.Align();
    transfer.Transfer(m_SortingLayerID, "m_SortingLayerID", 1);
    transfer.Transfer(m_SortingOrder, "m_SortingOrder", 1);
    transfer.Align();
}

void RegisterClass_Renderer();
