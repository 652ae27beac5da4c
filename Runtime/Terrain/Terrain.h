#pragma once
// Terrain (class 218): puts a TerrainData into the scene at its game object's position. It keeps
// the per-instance settings (pixel error, distances, shadows, material kind and template,
// lightmap data), registers with the terrain manager while active and enabled (and is then a user
// of its data), collects the change flags its data announce for the next cull, and answers height
// queries.
//
//     Terrain* terrain = go->QueryComponent<Terrain>();
//     terrain->SetTerrainData(data->GetInstanceID());
//     float y = terrain->SampleHeight(Vector3f(120, 0, 40));   // above the terrain's own Y
//
// Main thread only.

#include <cstdint>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Terrain/TerrainData.h"

class Camera;
class Mesh;
class DetailRenderer;
class TerrainRenderer;
class TreeRenderer;

// A camera's renderers of one terrain, made on the camera's first cull of it.
struct TerrainRendererSet
{
    int32_t camera = 0; // instance identifier: a destroyed camera resolves to nothing
    TerrainRenderer* terrain = nullptr;
    TreeRenderer* trees = nullptr;
    DetailRenderer* details = nullptr;
    int32_t lastUsedFrame = 0;
};

class Terrain : public Behaviour
{
    QUELLIN_OBJECT_CLASS(Terrain, Behaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    static const char* const kNoDataText;

    Terrain(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Terrain() override;

    void ResetToDefaults() override;
    void AddToManager() override;
    void CleanupBeforeDestroy() override;
    void RemoveFromManager() override;

    float SampleHeight(const Vector3f& worldPosition) const;
    void SetTerrainData(int32_t instanceID);
    int32_t GetTerrainDataID() const { return m_TerrainData.GetInstanceID(); }
    TerrainData* GetTerrainData() const;
    void SetMaterialTemplate(int32_t instanceID);
    int32_t GetMaterialTemplateID() const { return m_MaterialTemplate.GetInstanceID(); }
    void SetDetailObjectDensity(float density);
    float GetDetailObjectDensity() const { return m_DetailObjectDensity; }
    void SetNeighbors(Terrain* left, Terrain* top, Terrain* right, Terrain* bottom);
    int32_t GetLeftNeighbor() const { return m_LeftNeighbor; }
    int32_t GetTopNeighbor() const { return m_TopNeighbor; }
    int32_t GetRightNeighbor() const { return m_RightNeighbor; }
    int32_t GetBottomNeighbor() const { return m_BottomNeighbor; }
    // Drops every camera's renderers.
    void Flush();
    int32_t GetFlushCount() const { return m_FlushCount; }
    void OnTerrainChanged(int32_t flags);
    int32_t GetPendingChanges() const { return m_PendingChanges; }
    // The pending changes taken for a cull: a terrain whose data went away flushes; changed heights
    // release the drawn patches and rebuild the patch nodes.
    void ApplyPendingChanges();
    // The camera's renderers (made when `create` and the data resolve); null when the camera's
    // culling mask leaves out the terrain's layer.
    TerrainRendererSet* GetRenderersForCamera(const Camera& camera, bool create);
    // Drops the sets of cameras gone or unused for more than 100 frames.
    void CollectUnusedRenderers();
    const dynamic_array<TerrainRendererSet>& GetRendererSets() const { return m_RendererSets; }
    // Low half the baked index, high half the real-time one; copied into every renderer.
    void SetLightmapIndices(uint32_t indices);
    // which 0: baked, 1: real-time.
    void SetLightmapScaleOffset(int32_t which, const Vector4f& scaleOffset);
    // The scale-offset renderers get for lightmap `which` (the real-time one composed with the
    // dynamic UV scale-offset).
    Vector4f GetRendererLightmapScaleOffset(int32_t which) const;
    // The materials near patches draw with, in pass order, and the base-map material (instance
    // identifiers; see TerrainMaterials.h).
    class SplatMaterials* GetSplatMaterials() const { return m_SplatMaterials; }
    Mesh* GetQuadMesh();
    // The heightmap's root patch bounds at the terrain's position; without data an empty box there.
    AABB GetWorldBounds() const;
    Vector3f GetPosition() const;
    bool IsRegistered() const { return m_Registered; }

    // Plain settings: read at the next cull.
    float m_HeightmapPixelError;
    int32_t m_HeightmapMaximumLOD;
    float m_SplatMapDistance;
    float m_TreeDistance;
    float m_TreeBillboardDistance;
    float m_TreeCrossFadeLength;
    int32_t m_TreeMaximumFullLODCount;
    float m_DetailObjectDistance;
    bool m_CastShadows;
    bool m_DrawHeightmap;
    bool m_DrawTreesAndFoliage;
    int32_t m_ReflectionProbeUsage;
    int32_t m_MaterialType;
    ColorRGBA32 m_LegacySpecular;
    float m_LegacyShininess;
    Vector4f m_LightmapTilingOffset;
    Vector4f m_LightmapTilingOffsetDynamic;
    uint16_t m_LightmapIndex;
    uint16_t m_LightmapIndexDynamic;
    Vector4f m_DynamicUVST;
    Vector4f m_ChunkDynamicUVST;
    bool m_BakeLightProbesForTrees;

    // Where the terrain stood at its last cull: a move drops the renderers.
    Vector3f m_LastPosition = Vector3f(0, 0, 0);

private:
    PPtr<TerrainData> m_TerrainData;
    float m_DetailObjectDensity;
    PPtr<Material> m_MaterialTemplate;
    int32_t m_LeftNeighbor = 0, m_RightNeighbor = 0, m_BottomNeighbor = 0, m_TopNeighbor = 0;
    int32_t m_PendingChanges = 0;
    int32_t m_FlushCount = 0;
    dynamic_array<TerrainRendererSet> m_RendererSets = dynamic_array<TerrainRendererSet>(kMemTerrain);
    class SplatMaterials* m_SplatMaterials = nullptr;
    PPtr<Mesh> m_QuadMesh;
    void ApplyLightmapsToRenderers();
    void DestroyQuadMesh();
    bool m_Registered = false;
};

void RegisterClass_Terrain();
void RegisterClass_TerrainData();
