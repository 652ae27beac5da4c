#include "Runtime/Camera/BaseRenderer.h"

#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Core/Logging/LogAssert.h"

BaseRenderer::BaseRenderer(uint32_t rendererType)
    : m_TransformDirty(1), m_BoundsDirty(1), m_LightProbeVolumeOverride(0), m_ProbeAnchor(0)
{
    m_Data.m_WorldMatrix.SetIdentity();
    m_Data.m_PreviousWorldMatrix.SetIdentity();
    m_Data.m_WorldAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    m_Data.m_LocalAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    m_Data.m_TransformType = 0;
    m_Data.m_StaticBatchFirstSubMesh = 0;
    m_Data.m_StaticBatchSubMeshCount = 0;
    m_Data.m_SortingKey = 0x80008000u;
    m_Data.m_CustomProperties = nullptr;
    m_Data.m_LightmapST = Vector4f(1, 1, 0, 0);
    m_Data.m_LightmapSTDynamic = Vector4f(1, 1, 0, 0);
    m_Data.m_LightmapIndex = 0xFFFF;
    m_Data.m_LightmapIndexDynamic = 0xFFFF;
    m_Data.m_TetrahedronHint = -1;
    m_Data.m_Flags = (rendererType & kTypeMask) | 0x540u;
}

BaseRenderer::~BaseRenderer()
{
}

void BaseRenderer::RefreshTransformData()
{
    if (m_TransformDirty == 0 && m_BoundsDirty == 0)
        return;
    UpdateTransformData();
    m_TransformDirty = 0;
    m_BoundsDirty = 0;
}

void BaseRenderer::GetWorldAABB(AABB& out)
{
    RefreshTransformData();
    out = m_Data.m_WorldAABB;
}

void BaseRenderer::GetLocalAABB(AABB& out)
{
    RefreshTransformData();
    out = m_Data.m_LocalAABB;
}

void BaseRenderer::SetLightmapIndexChecked(int32_t value, int32_t which)
{
    uint16_t stored = 0xFFFF;
    if (value >= 0 && value <= 65535)
        stored = static_cast<uint16_t>(value);
    else if (value > 65535)
    {
        char text[64];
        snprintf(text, sizeof(text), "Lightmap index must be less than %d", 65535);
        LogMessage(text, 0, "", __LINE__, kLogModeError, GetRendererInstanceID());
    }
    (which == 0 ? m_Data.m_LightmapIndex : m_Data.m_LightmapIndexDynamic) = stored;
}

void BaseRenderer::SetLightmapScaleOffset(const Vector4f& scaleOffset, int32_t which)
{
    (which == 0 ? m_Data.m_LightmapST : m_Data.m_LightmapSTDynamic) = scaleOffset;
}

int32_t BaseRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeRequest& request)
{
    RefreshTransformData();
    RenderNode& node = queue.GetNode(request.nodeIndex);
    FlattenBasicData(*this, node, request.lodFade);
    // Without light probes in the scene the probe coordinates say "none".
    node.lightProbeTetrahedron = (m_Data.m_Flags & kOwnProbeDataBit) != 0 ? m_Data.m_TetrahedronHint : -1;
    FlattenSharedMaterialData(*this, *request.cursor, node, false);
    // The kind fields (data, callbacks, batching flags) stay as the basic data left them: zero.
    return static_cast<int32_t>(request.nodeIndex);
}
