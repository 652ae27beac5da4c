#include "Runtime/Terrain/Terrain.h"

#include <cmath>

#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Core/Interfaces/ModuleInterfaces.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Serialize/SerializeTransfer.h"
#include "Runtime/Terrain/SplatMaterials.h"
#include "Runtime/Terrain/DetailRenderer.h"
#include "Runtime/Terrain/Trees/TreeRenderer.h"
#include "Runtime/Terrain/TerrainRenderer.h"

IMPLEMENT_OBJECT_CLASS(Terrain, 218, "")
IMPLEMENT_OBJECT_SERIALIZE(Terrain)

const char* const Terrain::kNoDataText = "Terrain has no valid TerrainData!";

namespace
{
// The 8-bit colour under the stored name "ColorRGBA" with its one "rgba" child.
} // namespace

Terrain::Terrain(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
    Terrain::ResetToDefaults();
}

Terrain::~Terrain()
{
    Flush();
    delete m_SplatMaterials;
}

void Terrain::CleanupBeforeDestroy()
{
    DestroyQuadMesh();
    Super::CleanupBeforeDestroy();
}

void Terrain::DestroyQuadMesh()
{
    if (Object* mesh = Object::IDToPointer(m_QuadMesh.GetInstanceID()))
        DestroyObjectChecked(mesh, true);
    m_QuadMesh = PPtr<Mesh>();
}

Mesh* Terrain::GetQuadMesh()
{
    if (Object* existing = Object::IDToPointer(m_QuadMesh.GetInstanceID()))
        return static_cast<Mesh*>(existing);
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (mesh == nullptr)
        return nullptr;
    mesh->SetHideFlags(61);
    const Vector3f positions[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(1, 0, 1)};
    const float uvs[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    mesh->SetVertices(positions, 4);
    mesh->SetUVs(0, uvs, 2, 4);
    // The meta pass places vertices by a lightmap coordinate set: both are the quad's own.
    mesh->SetUVs(1, uvs, 2, 4);
    mesh->SetUVs(2, uvs, 2, 4);
    mesh->SetIndices16(indices, 6, 0, 0, true);
    mesh->AwakeAfterLoad(kAwakeFromLoadCreatedOrCloned);
    m_QuadMesh = PPtr<Mesh>(mesh->GetInstanceID());
    return mesh;
}

void Terrain::ResetToDefaults()
{
    m_HeightmapPixelError = 5;
    m_HeightmapMaximumLOD = 0;
    m_SplatMapDistance = 1000;
    m_TreeDistance = 5000;
    m_TreeBillboardDistance = 50;
    m_TreeCrossFadeLength = 5;
    m_TreeMaximumFullLODCount = 50;
    m_DetailObjectDistance = 80;
    m_DetailObjectDensity = 1;
    m_CastShadows = true;
    m_DrawHeightmap = true;
    m_DrawTreesAndFoliage = true;
    m_ReflectionProbeUsage = 1;
    m_MaterialType = 0;
    m_LegacySpecular = ColorRGBA32(127, 127, 127, 255);
    m_LegacyShininess = 0.078125f;
    m_MaterialTemplate = PPtr<Material>();
    m_LightmapTilingOffset = Vector4f(1, 1, 0, 0);
    m_LightmapTilingOffsetDynamic = Vector4f(1, 1, 0, 0);
    m_LightmapIndex = 0xFFFF;
    m_LightmapIndexDynamic = 0xFFFF;
    m_DynamicUVST = Vector4f(1, 1, 0, 0);
    m_ChunkDynamicUVST = Vector4f(1, 1, 0, 0);
    m_BakeLightProbesForTrees = true;
    m_LeftNeighbor = m_RightNeighbor = m_BottomNeighbor = m_TopNeighbor = 0;
}

template<class TransferFunction>
void Terrain::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    PPtr<TerrainData> data = m_TerrainData;
    transfer.Transfer(data, "m_TerrainData");
    if constexpr (TransferFunction::IsReading())
        if (transfer.DidReadLastProperty())
            SetTerrainData(data.GetInstanceID());
    TRANSFER(m_TreeDistance);
    TRANSFER(m_TreeBillboardDistance);
    TRANSFER(m_TreeCrossFadeLength);
    TRANSFER(m_TreeMaximumFullLODCount);
    TRANSFER(m_DetailObjectDistance);
    TRANSFER(m_DetailObjectDensity);
    TRANSFER(m_HeightmapPixelError);
    TRANSFER(m_SplatMapDistance);
    TRANSFER(m_HeightmapMaximumLOD);
    TRANSFER(m_CastShadows);
    TRANSFER(m_DrawHeightmap);
    TRANSFER(m_DrawTreesAndFoliage);
    transfer.Align();
    TRANSFER(m_ReflectionProbeUsage);
    TRANSFER(m_MaterialType);
    TRANSFER(m_LegacySpecular);
    TRANSFER(m_LegacyShininess);
    PPtr<Material> materialTemplate = m_MaterialTemplate;
    transfer.Transfer(materialTemplate, "m_MaterialTemplate");
    if constexpr (TransferFunction::IsReading())
        if (transfer.DidReadLastProperty())
            SetMaterialTemplate(materialTemplate.GetInstanceID());
    transfer.Transfer(m_LightmapIndex, "m_LightmapIndex", kHideInEditorMask | kDontAnimateFlag);
    transfer.Transfer(m_LightmapIndexDynamic, "m_LightmapIndexDynamic", kHideInEditorMask | kDontAnimateFlag);
    transfer.Transfer(m_LightmapTilingOffset, "m_LightmapTilingOffset", kHideInEditorMask | kDontAnimateFlag);
    transfer.Transfer(m_LightmapTilingOffsetDynamic, "m_LightmapTilingOffsetDynamic",
                      kHideInEditorMask | kDontAnimateFlag);
    TRANSFER(m_BakeLightProbesForTrees);
    transfer.Align();
    transfer.Transfer(m_DynamicUVST, "m_DynamicUVST", kHideInEditorMask | kDontAnimateFlag);
    transfer.Transfer(m_ChunkDynamicUVST, "m_ChunkDynamicUVST", kHideInEditorMask | kDontAnimateFlag);
    // Before version 3 the material kind followed from whether a template was set.
    if constexpr (TransferFunction::IsReading())
        if (transfer.IsVersionSmallerOrEqual(2))
            m_MaterialType = m_MaterialTemplate.IsNull() ? 1 : 3;
}

TerrainData* Terrain::GetTerrainData() const
{
    return m_TerrainData.IsNull() ? nullptr : static_cast<TerrainData*>(m_TerrainData);
}

Vector3f Terrain::GetPosition() const
{
    GameObject* go = GetGameObjectPtr();
    Transform* t = go != nullptr ? go->QueryComponent<Transform>() : nullptr;
    return t != nullptr ? t->GetPosition() : Vector3f(0, 0, 0);
}

float Terrain::SampleHeight(const Vector3f& worldPosition) const
{
    Object* object = Object::IDToPointer(m_TerrainData.GetInstanceID());
    TerrainData* data = object != nullptr && object->IsDerivedFrom<TerrainData>() ? static_cast<TerrainData*>(object)
                                                                                  : GetTerrainData();
    if (data == nullptr)
    {
        LogMessage(kNoDataText, 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
        return 0.0f;
    }
    const Heightmap& map = data->GetHeightmap();
    const Vector3f d = worldPosition - GetPosition();
    const float nx = d.x / (map.GetScale().x * float(map.GetWidth() - 1));
    const float nz = d.z / (map.GetScale().z * float(map.GetHeight() - 1));
    return map.GetInterpolatedHeight(nx, nz);
}

void Terrain::SetTerrainData(int32_t instanceID)
{
    if (instanceID == m_TerrainData.GetInstanceID())
        return;
    if (m_Registered && GetGameObjectPtr() != nullptr)
    {
        const int32_t self = GetGameObject().GetInstanceID();
        if (TerrainData* old = GetTerrainData())
            old->RemoveUser(self);
        PPtr<TerrainData> next(instanceID);
        if (TerrainData* data = instanceID != 0 ? static_cast<TerrainData*>(next) : nullptr)
            data->AddUser(self);
    }
    m_TerrainData.SetInstanceID(instanceID);
    if (m_SplatMaterials != nullptr)
        m_SplatMaterials->SetTerrainData(instanceID);
    Flush();
}

void Terrain::SetMaterialTemplate(int32_t instanceID)
{
    if (instanceID == m_MaterialTemplate.GetInstanceID())
        return;
    m_MaterialTemplate.SetInstanceID(instanceID);
    if (m_SplatMaterials != nullptr)
        m_SplatMaterials->SetTemplate(instanceID, m_MaterialType);
}

void Terrain::SetDetailObjectDensity(float density)
{
    // NaN reads as 0, as the clamp of a comparison would leave it.
    const float clamped = !(density >= 0.0f) ? 0.0f : (density > 1.0f ? 1.0f : density);
    if (clamped == m_DetailObjectDensity)
        return;
    m_DetailObjectDensity = clamped;
    // Patch meshes hold the objects of one density.
    for (TerrainRendererSet& set : m_RendererSets)
        set.details->ClearPatches();
}

void Terrain::SetNeighbors(Terrain* left, Terrain* top, Terrain* right, Terrain* bottom)
{
    m_LeftNeighbor = left != nullptr ? left->GetInstanceID() : 0;
    m_TopNeighbor = top != nullptr ? top->GetInstanceID() : 0;
    m_RightNeighbor = right != nullptr ? right->GetInstanceID() : 0;
    m_BottomNeighbor = bottom != nullptr ? bottom->GetInstanceID() : 0;
}

void Terrain::Flush()
{
    ++m_FlushCount;
    for (TerrainRendererSet& set : m_RendererSets)
    {
        delete set.trees;
        delete set.terrain;
        delete set.details;
    }
    m_RendererSets.clear();
}

TerrainRendererSet* Terrain::GetRenderersForCamera(const Camera& camera, bool create)
{
    if (GetGameObjectPtr() == nullptr || (camera.GetCullingMask() & (1u << (GetGameObject().GetLayer() & 31))) == 0)
        return nullptr;
    const int32_t frame = GetGameClock().GetFrameCount();
    for (TerrainRendererSet& set : m_RendererSets)
        if (set.camera == camera.GetInstanceID())
        {
            set.lastUsedFrame = frame;
            return &set;
        }
    TerrainData* data = GetTerrainData();
    if (!create || data == nullptr)
        return nullptr;
    TerrainRendererSet set;
    set.camera = camera.GetInstanceID();
    set.lastUsedFrame = frame;
    set.terrain = new TerrainRenderer(data->GetInstanceID(), GetPosition());
    set.terrain->m_LightmapIndex = m_LightmapIndex;
    set.terrain->m_LightmapIndexDynamic = m_LightmapIndexDynamic;
    set.terrain->m_LightmapST = GetRendererLightmapScaleOffset(0);
    set.terrain->m_LightmapSTDynamic = GetRendererLightmapScaleOffset(1);
    set.details = new DetailRenderer(data->GetInstanceID(), GetPosition());
    set.details->m_LightmapIndex = m_LightmapIndex;
    set.details->m_LightmapIndexDynamic = m_LightmapIndexDynamic;
    set.details->m_LightmapST = GetRendererLightmapScaleOffset(0);
    set.details->m_LightmapSTDynamic = GetRendererLightmapScaleOffset(1);
    const Heightmap& map = data->GetHeightmap();
    const Vector3f size(map.GetScale().x * float(map.GetWidth() - 1), map.GetScale().y,
                        map.GetScale().z * float(map.GetHeight() - 1));
    set.trees = new TreeRenderer(data->GetTreeDatabase(), GetPosition(), size);
    set.trees->SetLODBiasMultiplier(1.0f);
    m_RendererSets.push_back(set);
    return &m_RendererSets.back();
}

void Terrain::CollectUnusedRenderers()
{
    const int32_t frame = GetGameClock().GetFrameCount();
    size_t kept = 0;
    for (size_t i = 0; i < m_RendererSets.size(); ++i)
    {
        TerrainRendererSet& set = m_RendererSets[i];
        Object* camera = Object::IDToPointer(set.camera);
        if (camera == nullptr || !camera->IsDerivedFrom<Camera>() || frame - set.lastUsedFrame > 100)
        {
            delete set.trees;
            delete set.terrain;
            delete set.details;
            continue;
        }
        m_RendererSets[kept++] = set;
    }
    m_RendererSets.resize_uninitialized(kept);
}

Vector4f Terrain::GetRendererLightmapScaleOffset(int32_t which) const
{
    if (which == 0)
        return m_LightmapTilingOffset;
    const Vector4f& d = m_LightmapTilingOffsetDynamic;
    const Vector4f& u = m_DynamicUVST;
    return Vector4f(d.x * u.x, d.y * u.y, d.z + d.x * u.z, d.w + d.y * u.w);
}

void Terrain::ApplyLightmapsToRenderers()
{
    for (TerrainRendererSet& set : m_RendererSets)
    {
        set.terrain->m_LightmapIndex = m_LightmapIndex;
        set.terrain->m_LightmapIndexDynamic = m_LightmapIndexDynamic;
        set.terrain->m_LightmapST = GetRendererLightmapScaleOffset(0);
        set.terrain->m_LightmapSTDynamic = GetRendererLightmapScaleOffset(1);
        set.details->m_LightmapIndex = m_LightmapIndex;
        set.details->m_LightmapIndexDynamic = m_LightmapIndexDynamic;
        set.details->m_LightmapST = GetRendererLightmapScaleOffset(0);
        set.details->m_LightmapSTDynamic = GetRendererLightmapScaleOffset(1);
    }
}

void Terrain::SetLightmapIndices(uint32_t indices)
{
    const uint16_t baked = uint16_t(indices & 0xFFFFu), dynamic = uint16_t(indices >> 16);
    if (baked == m_LightmapIndex && dynamic == m_LightmapIndexDynamic)
        return;
    m_LightmapIndex = baked;
    m_LightmapIndexDynamic = dynamic;
    ApplyLightmapsToRenderers();
}

void Terrain::SetLightmapScaleOffset(int32_t which, const Vector4f& scaleOffset)
{
    Vector4f& stored = which == 0 ? m_LightmapTilingOffset : m_LightmapTilingOffsetDynamic;
    if (stored.x == scaleOffset.x && stored.y == scaleOffset.y && stored.z == scaleOffset.z &&
        stored.w == scaleOffset.w)
        return;
    stored = scaleOffset;
    ApplyLightmapsToRenderers();
}

void Terrain::OnTerrainChanged(int32_t flags)
{
    // The patches' changed marks last only while the layer write announces itself.
    if (flags & TerrainData::kDetailPatchesChanged)
        for (TerrainRendererSet& set : m_RendererSets)
            set.details->RemoveDirtyPatches();
    if (flags & TerrainData::kFlushAllRenderers)
    {
        Flush();
        return;
    }
    m_PendingChanges |= flags;
}

void Terrain::ApplyPendingChanges()
{
    if (GetTerrainData() == nullptr)
        Flush();
    if ((m_PendingChanges & (TerrainData::kHeightsChanged | TerrainData::kTreeInstancesChanged)) != 0)
        for (TerrainRendererSet& set : m_RendererSets)
            set.trees->ReloadTrees();
    if ((m_PendingChanges & TerrainData::kHeightsChanged) != 0)
        for (TerrainRendererSet& set : m_RendererSets)
        {
            set.details->ClearPatches();
            set.terrain->ReleaseDrawnNodes();
            set.terrain->RebuildNodes();
        }
    if (m_SplatMaterials != nullptr && m_PendingChanges != 0)
        m_SplatMaterials->Update();
    m_PendingChanges = 0;
}

AABB Terrain::GetWorldBounds() const
{
    const Vector3f position = GetPosition();
    TerrainData* data = GetTerrainData();
    if (data == nullptr || data->GetHeightmap().GetMinMaxPatchHeights().empty())
        return AABB(position, Vector3f(0, 0, 0));
    const Heightmap& map = data->GetHeightmap();
    AABB bounds = map.GetPatchBounds(0, 0, map.GetLevels());
    bounds.m_Center = bounds.m_Center + position;
    return bounds;
}

void Terrain::AddToManager()
{
    if (ITerrainManager* manager = GetTerrainManagerInterface())
        manager->AddTerrain(*this);
    m_Registered = true;
    delete m_SplatMaterials;
    m_SplatMaterials = new SplatMaterials(m_TerrainData.GetInstanceID(), m_MaterialType,
                                          m_MaterialTemplate.GetInstanceID(), m_LegacySpecular, m_LegacyShininess);
    if (TerrainData* data = GetTerrainData())
        if (GetGameObjectPtr() != nullptr)
            data->AddUser(GetGameObject().GetInstanceID());
}

void Terrain::RemoveFromManager()
{
    if (ITerrainManager* manager = GetTerrainManagerInterface())
        manager->RemoveTerrain(*this);
    m_Registered = false;
    if (TerrainData* data = GetTerrainData())
        if (GetGameObjectPtr() != nullptr)
            data->RemoveUser(GetGameObject().GetInstanceID());
    delete m_SplatMaterials;
    m_SplatMaterials = nullptr;
    Flush();
}
