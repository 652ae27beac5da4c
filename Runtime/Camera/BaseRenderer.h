#pragma once
// BaseRenderer: what every drawable thing shares, a ready-to-copy block of rendering data
// (matrices, bounds, lightmap data, sorting key, flags) that culling and the render-node queue
// read. The block is refreshed lazily: setters raise the dirty bytes, and the next bounds query or
// flattening runs UpdateTransformData.
//
//     AABB bounds;
//     renderer.GetWorldAABB(bounds);               // refreshes the block first when dirty
//     uint32_t mode = renderer.GetShadowCastingMode();
//
// Renderer types (flags bits 0-5): 1 mesh, 2 skinned mesh, 3 sprite, 5 trail, 6 line, 7 particle
// system, 9 intermediate. Types up to 8 are components with an instance identifier.

#include <cstdint>

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector4.h"

class ShaderPropertySheet;
class RenderNodeQueue;
struct RenderNodeRequest;

// Biased so that an unsigned comparison orders by layer value, then by order.
inline uint32_t ComputeSortingKey(int16_t layerValue, int16_t order)
{
    return (static_cast<uint32_t>(static_cast<uint16_t>(layerValue) ^ 0x8000u) << 16) |
           static_cast<uint16_t>(static_cast<uint16_t>(order) + 0x8000u);
}

struct RendererData
{
    Matrix4x4f m_WorldMatrix;
    Matrix4x4f m_PreviousWorldMatrix;
    AABB m_WorldAABB;
    AABB m_LocalAABB;
    int32_t m_TransformType;
    uint16_t m_StaticBatchFirstSubMesh;
    uint16_t m_StaticBatchSubMeshCount; // 0: not in a static batch
    uint32_t m_SortingKey;
    ShaderPropertySheet* m_CustomProperties; // one reference held; null when none
    Vector4f m_LightmapST;
    Vector4f m_LightmapSTDynamic;
    uint16_t m_LightmapIndex;        // 0xFFFF none; 0xFFFE and above sample no lightmap
    uint16_t m_LightmapIndexDynamic; // 0xFFFF none
    int32_t m_TetrahedronHint;
    uint32_t m_Flags; // 24 bits, see the accessors of BaseRenderer
};

class BaseRenderer
{
public:
    enum
    {
        kTypeMask = 0x3F,
        kShadowCastingShift = 6,
        kReceiveShadowsBit = 1u << 8,
        kMotionVectorShift = 10,
        kVisibleBit = 1u << 12,
        kOwnProbeDataBit = 1u << 13,
        kReflectionProbeShift = 14,
        kLightProbeShift = 16,
    };

    explicit BaseRenderer(uint32_t rendererType);
    virtual ~BaseRenderer();
    BaseRenderer(const BaseRenderer&) = delete;
    BaseRenderer& operator=(const BaseRenderer&) = delete;

    // Fills queue node request.nodeIndex; the node index, or -1 for none.
    virtual int32_t AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeRequest& request);
    virtual void RendererBecameVisible() { m_Data.m_Flags |= kVisibleBit; }
    virtual void RendererBecameInvisible() { m_Data.m_Flags &= ~kVisibleBit; }
    virtual uint32_t GetLayer() const = 0;
    virtual int32_t GetMaterialCount() const = 0;
    virtual int32_t GetMaterialInstanceID(int32_t index) const = 0;
    virtual int32_t GetSubsetIndex(int32_t materialIndex) const { return materialIndex; }
    virtual void StorePreviousWorldMatrix() { m_Data.m_PreviousWorldMatrix = m_Data.m_WorldMatrix; }
    // Recomputes world matrix, transform type, local and world bounds.
    virtual void UpdateTransformData() = 0;
    // The component's instance identifier (types up to 8), else 0.
    virtual int32_t GetRendererInstanceID() const { return 0; }
    // Culling found it visible for a camera and it asked for the per-camera callback.
    virtual void OnWillRenderObject() {}
    // The renderer scene moved this renderer's record to `handle`.
    virtual void SetSceneHandle(int32_t handle) {}
    // A name for messages ("<null>" when there is none).
    virtual const char* GetRendererName() const { return "<null>"; }

    void GetWorldAABB(AABB& out);
    void GetLocalAABB(AABB& out);
    // Runs UpdateTransformData when a dirty byte is set and clears both.
    void RefreshTransformData();

    const RendererData& GetRendererData() const { return m_Data; }
    RendererData& GetRendererData() { return m_Data; }
    uint32_t GetRendererType() const { return m_Data.m_Flags & kTypeMask; }
    uint32_t GetShadowCastingMode() const { return (m_Data.m_Flags >> kShadowCastingShift) & 3u; }
    void SetShadowCastingMode(uint32_t mode) { SetFlagBits(kShadowCastingShift, 3u, mode); }
    bool GetReceiveShadows() const { return (m_Data.m_Flags & kReceiveShadowsBit) != 0; }
    void SetReceiveShadows(bool on) { SetFlagBits(8, 1u, on ? 1u : 0u); }
    uint32_t GetMotionVectorMode() const { return (m_Data.m_Flags >> kMotionVectorShift) & 3u; }
    void SetMotionVectorMode(uint32_t mode) { SetFlagBits(kMotionVectorShift, 3u, mode); }
    uint32_t GetReflectionProbeUsage() const { return (m_Data.m_Flags >> kReflectionProbeShift) & 3u; }
    void SetReflectionProbeUsage(uint32_t usage) { SetFlagBits(kReflectionProbeShift, 3u, usage); }
    uint32_t GetLightProbeUsage() const { return (m_Data.m_Flags >> kLightProbeShift) & 3u; }
    void SetLightProbeUsage(uint32_t usage) { SetFlagBits(kLightProbeShift, 3u, usage); }
    bool IsVisibleInScene() const { return (m_Data.m_Flags & kVisibleBit) != 0; }
    // which 0: lightmap index, 1: real-time lightmap index. -1 stores none; above 65535 is refused
    // with an error and stores none.
    void SetLightmapIndexChecked(int32_t value, int32_t which);
    void SetLightmapScaleOffset(const Vector4f& scaleOffset, int32_t which);
    int32_t GetProbeAnchor() const { return m_ProbeAnchor; }
    int32_t GetLightProbeVolumeOverride() const { return m_LightProbeVolumeOverride; }

protected:
    void SetFlagBits(uint32_t shift, uint32_t mask, uint32_t value)
    {
        m_Data.m_Flags = (m_Data.m_Flags & ~(mask << shift)) | ((value & mask) << shift);
    }

    RendererData m_Data;
    uint8_t m_TransformDirty;
    uint8_t m_BoundsDirty;
    int32_t m_LightProbeVolumeOverride; // game object, 0 none
    int32_t m_ProbeAnchor;              // Transform, 0 none
};
