#include "Runtime/Terrain/Terrain.h"

#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Core/Interfaces/ModuleInterfaces.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Serialize/SerializeTransfer.h"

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

Terrain::~Terrain() = default;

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
    Flush();
}

void Terrain::SetMaterialTemplate(int32_t instanceID)
{
    // Stored; the splat materials that use it come with the terrain renderer.
    if (instanceID != m_MaterialTemplate.GetInstanceID())
        m_MaterialTemplate.SetInstanceID(instanceID);
}

void Terrain::SetDetailObjectDensity(float density)
{
    // NaN reads as 0, as the clamp of a comparison would leave it.
    m_DetailObjectDensity = !(density >= 0.0f) ? 0.0f : (density > 1.0f ? 1.0f : density);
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
}

void Terrain::OnTerrainChanged(int32_t flags)
{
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
    Flush();
}
