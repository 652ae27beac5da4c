#include "Runtime/Terrain/Trees/TreeInstanceRenderers.h"

#include <new>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Camera/Billboards/Billboard.h"
#include "Runtime/Camera/Billboards/BillboardAsset.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Meshes/Renderers/MeshRenderingData.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
constexpr int kBlockSize = 8192;

Mesh* ResolveMesh(int32_t id)
{
    return id != 0 ? dynamic_cast<Mesh*>(Object::IDToPointer(id)) : nullptr;
}

// The mesh node both mesh kinds add: the mesh's shared data and the mesh draw callbacks.
int32_t AddMeshNode(BaseRenderer& renderer, Mesh* mesh, uint32_t batchingFlags, RenderNodeQueue& queue,
                    const RenderNodeRequest& request)
{
    if (mesh == nullptr)
        return -1;
    if ((mesh->GetStateFlags() & (kMeshVerticesDirty | kMeshIndicesDirty)) != 0)
        mesh->UploadMeshData();
    auto* data = static_cast<MeshRenderingData*>(request.cursor->Allocate(sizeof(MeshRenderingData)));
    if (data == nullptr)
        return -1;
    const int32_t index = renderer.BaseRenderer::AddAsRenderNode(queue, request);
    if (index < 0)
        return index;
    RenderNode& node = queue.GetNode(uint32_t(index));
    node.meshBatchingID = mesh->GetMeshHandle();
    CaptureMeshRenderingData(*data, *mesh, nullptr, 0, nullptr, nullptr);
    node.kindData = data;
    node.batchingFlags = batchingFlags;
    node.drawOne = &DrawMeshRenderNode;
    node.drawBatch = MeshRenderer::GetRenderNodeBatchHook();
    node.cleanup = &ReleaseMeshRenderNode;
    return index;
}
} // namespace

TreeInstanceRendererPools::TreeInstanceRendererPools()
    : legacy(false, "LegacyTreeInstanceRenderer", int(sizeof(LegacyTreeInstanceRenderer)), kBlockSize, kMemTerrain)
    , lod(false, "LODTreeInstanceRenderer", int(sizeof(LODTreeInstanceRenderer)), kBlockSize, kMemTerrain)
    , billboard(false, "BillboardTreeInstanceRenderer", int(sizeof(BillboardTreeInstanceRenderer)), kBlockSize,
                kMemTerrain)
{
}

void TreeIntermediateRenderer::SetLightProbe(uint32_t usage, int32_t probeIndex)
{
    SetLightProbeUsage(usage);
    m_LightProbeIndex = usage != 0 ? probeIndex : -1;
    // A probe of its own: the render loops read that probe's coefficients instead of blending
    // the cell around the bounds.
    if (m_LightProbeIndex >= 0)
    {
        m_Data.m_Flags |= kOwnProbeDataBit;
        m_Data.m_TetrahedronHint = m_LightProbeIndex;
    }
    else
    {
        m_Data.m_Flags &= ~uint32_t(kOwnProbeDataBit);
        m_Data.m_TetrahedronHint = -1;
    }
}

// ---- legacy ----------------------------------------------------------------------------------------

LegacyTreeInstanceRenderer* LegacyTreeInstanceRenderer::Make(TreeInstanceRendererPools& pools, TreeRenderer* owner,
                                                             const Matrix4x4f& matrix, const AABB& localBounds,
                                                             Mesh* mesh, const std::vector<int32_t>& materials,
                                                             int32_t layer, int32_t instance)
{
    void* memory = pools.legacy.AllocateDefault();
    if (memory == nullptr)
        return nullptr;
    auto* renderer = new (memory) LegacyTreeInstanceRenderer(owner, pools.legacy);
    renderer->m_MeshID = mesh != nullptr ? mesh->GetInstanceID() : 0;
    renderer->m_Materials = materials;
    renderer->m_Instance = instance;
    renderer->Initialize(matrix, localBounds, materials.empty() ? 0 : materials[0], layer, 1, true);
    return renderer;
}

Mesh* LegacyTreeInstanceRenderer::GetMesh() const
{
    return ResolveMesh(m_MeshID);
}

int32_t LegacyTreeInstanceRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeRequest& request)
{
    return AddMeshNode(*this, GetMesh(), 3u, queue, request);
}

// ---- level of detail -------------------------------------------------------------------------------

LODTreeInstanceRenderer* LODTreeInstanceRenderer::Make(TreeInstanceRendererPools& pools, TreeRenderer* owner,
                                                       const Matrix4x4f& matrix, Mesh* mesh, int32_t materialID,
                                                       int32_t subMesh, int32_t layer, uint32_t castShadows,
                                                       bool receiveShadows, int32_t instance, bool windDisabled)
{
    void* memory = pools.lod.AllocateDefault();
    if (memory == nullptr)
        return nullptr;
    auto* renderer = new (memory) LODTreeInstanceRenderer(owner, pools.lod);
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
    renderer->m_WindDisabled = windDisabled;
    // The render loops take a node's sub-mesh as its first sub-mesh plus the material slot.
    renderer->m_Data.m_StaticBatchFirstSubMesh = uint16_t(subMesh);
    renderer->m_Data.m_StaticBatchSubMeshCount = 0;
    renderer->Initialize(matrix, localBounds, materialID, layer, castShadows, receiveShadows);
    return renderer;
}

Mesh* LODTreeInstanceRenderer::GetMesh() const
{
    return ResolveMesh(m_MeshID);
}

void LODTreeInstanceRenderer::SetWind(ShaderPropertySheet* sheet, bool active)
{
    m_WindActive = active && !m_WindDisabled && sheet != nullptr;
    SetPropertySheet(m_WindActive ? sheet : nullptr);
}

int32_t LODTreeInstanceRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeRequest& request)
{
    return AddMeshNode(*this, GetMesh(), m_WindActive ? 2u : 3u, queue, request);
}

// ---- billboard -------------------------------------------------------------------------------------

BillboardTreeInstanceRenderer* BillboardTreeInstanceRenderer::Make(TreeInstanceRendererPools& pools,
                                                                   TreeRenderer* owner, const Matrix4x4f& matrix,
                                                                   BillboardAsset& asset, int32_t materialID,
                                                                   const Parameters& parameters, int32_t layer,
                                                                   uint32_t castShadows, bool receiveShadows,
                                                                   int32_t instance, bool windDisabled)
{
    BillboardData* data = asset.GetData();
    if (data == nullptr)
        return nullptr;
    void* memory = pools.billboard.AllocateDefault();
    if (memory == nullptr)
        return nullptr;
    auto* renderer = new (memory) BillboardTreeInstanceRenderer(owner, pools.billboard);
    data->AddRef();
    renderer->m_Data = data;
    renderer->m_Parameters = parameters;
    renderer->m_Instance = instance;
    renderer->m_WindDisabled = windDisabled;
    renderer->Initialize(matrix, asset.GetBounds(), materialID, layer, castShadows, receiveShadows);
    return renderer;
}

BillboardTreeInstanceRenderer::~BillboardTreeInstanceRenderer()
{
    if (m_Data != nullptr)
        m_Data->Release(m_Data->GetLabel());
}

void BillboardTreeInstanceRenderer::SetWind(ShaderPropertySheet* sheet, bool active, float windTime)
{
    m_Parameters.windTime = windTime;
    SetPropertySheet(active && !m_WindDisabled ? sheet : nullptr);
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
