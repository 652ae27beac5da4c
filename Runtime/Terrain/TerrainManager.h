#pragma once
// TerrainManager: the terrain module's one object, behind ITerrainManager. It keeps the active
// terrains in order of registration and answers, for physics, navigation and scripts, the
// questions the rest of the engine asks about terrains without depending on them.
//
//     RegisterTerrainModule();               // with the other module registrations
//     ITerrainManager* terrains = GetTerrainManagerInterface();
//     float y;
//     if (terrains != nullptr && terrains->GetInterpolatedHeight(data, terrainPos, point, y)) ...
//
// Main thread only.

#include <set>
#include <utility>
#include <vector>

#include "Runtime/Core/Interfaces/ModuleInterfaces.h"

class CullResults;
struct TerrainRendererSet;

class TerrainManager : public ITerrainManager
{
public:
    TerrainManager();
    ~TerrainManager() override;

    void* GetPhysicsHeightField(Heightmap& heightmap) override;
    Vector3f GetHeightmapSize(const Heightmap& heightmap) override;
    bool GetInterpolatedHeight(const Object* terrainData, const Vector3f& terrainPosition, const Vector3f& position,
                               float& out) override;
    bool CreatePatchMeshes(const Object* terrainData, const Vector3f& position, std::vector<Mesh*>& out) override;
    bool CollectPatchMeshData(const Object* terrainData, const Vector3f& position, std::vector<SharedMeshData*>& out,
                              std::vector<AABB>& outBounds, const AABB& bounds) override;
    void CullAllTerrains(Camera& camera, const CullingParameters& parameters) override;
    // The trees' lasting nodes for a cull: the near mesh trees and every level-of-detail node of
    // each terrain that draws trees and has renderers for the camera (none are made here).
    void CollectTreeSceneNodes(Camera& camera, std::vector<SceneRendererRecord>& records,
                               std::vector<AABB>& bounds) override;
    // Each such terrain's tree renderer takes the next LOD data set (from 1) and hands in its
    // groups' visible levels and fades there; terrains past the last set keep their nodes out of
    // level-of-detail culling's reach (they pass as without a set).
    void CollectTreeLODData(Camera& camera, const uint8_t** masks, const float** fades, uint32_t count) override;
    void ClearLightmapData() override;
    void ReleaseRenderResources() override;
    Material* GetBasemapMaterial(Terrain& terrain) override;
    bool GetWorldBounds(Terrain& terrain, AABB& out) override;
    bool GetProbeWorldBounds(Terrain& terrain, AABB& out) override;
    Mesh* GetQuadMesh(Terrain& terrain) override;
    void ShiftLightmapIndices(const std::vector<int32_t>& renderers, int32_t baked, int32_t realtime) override;
    void OffsetLightmapIndices(int32_t bakedThreshold, int32_t bakedDelta, int32_t realtimeThreshold,
                               int32_t realtimeDelta) override;
    void AddTerrain(Terrain& terrain) override;
    void RemoveTerrain(Terrain& terrain) override;
    Terrain* GetActiveTerrain() override;
    const std::vector<Terrain*>* GetActiveTerrains() override { return &m_ActiveTerrains; }
    void WalkActiveTerrains() override {}
    TerrainData* GetTerrainData(Terrain& terrain) override;
    Vector3f GetTerrainPosition(Terrain& terrain) override;
    GameObject* CreateTerrainGameObject(TerrainData* data) override;

    // The neighbour warnings: each text once per terrain for the whole run.
    static const char* const kNeighbourTexts[4];

private:
    void WarnNeighbour(int32_t side, int32_t terrainID);
    // The after-culling preparation of the trees culling kept (registered by the construction).
    static void PrepareVisibleTrees(const CullResults& results);
    // The terrains whose trees a cull of this camera reads.
    template<class F>
    void ForEachTreeRenderer(Camera& camera, F&& f);
    // The patches of one culled terrain: one renderer per pass material near, the base map far.
    void SubmitHeightmap(Camera& camera, Terrain& terrain, TerrainRendererSet& set, int32_t layer);
    std::vector<Terrain*> m_ActiveTerrains;
    std::set<std::pair<int32_t, int32_t>> m_Warned;
    // One mark a node of the last collection: the node was prepared.
    std::vector<uint8_t> m_TreeMarks;
};

// Adds the module's creation and shut-down hooks (the "Terrain" entry of the module list).
void RegisterTerrainModule();
