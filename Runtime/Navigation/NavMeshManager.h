#pragma once
// NavMeshManager: the one run-time owner of navigation. Every loaded NavMeshData becomes a
// surface of one tiled mesh (its tiles added in place, its off-mesh links added), and a query
// over that mesh answers the script queries. Scenes reach it through the NavMeshSettings
// binding, which counts references by scene handle, so an asset named by two scenes loads once.
//
//     NavMeshManager* manager = GetNavMeshManager();   // null before start-up or after shut-down
//     manager->AddSceneData(sceneHandle, data);          // first reference loads it
//     manager->RemoveSceneData(sceneHandle);             // last reference removes it
//
// The first asset decides the bake parameters; later assets must match them (cell size aside).
// Surface identifiers start at 1 and restart at 1 once the last surface is gone.
// Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "Runtime/Navigation/NavMeshTypes.h"

class Crowd;
class NavMeshAgentInterface;
class NavMeshCarving;
class NavMeshLinkInterface;
class NavMeshData;
class NavMeshObstacle;
class dtNavMesh;
class dtNavMeshQuery;
class HeightMeshQuery;

struct NavMeshSurface
{
    NavMeshData* data = nullptr;            // not owned: the mesh uses its blobs in place
    std::vector<std::pair<int, int>> tiles; // (x, y) of the tiles added, in the asset's order
    std::vector<dtPolyHandle> offMeshLinks;
};

// A registered obstacle and where it is handed: to carving, to the crowd, or neither yet.
struct NavMeshObstacleRecord
{
    NavMeshObstacle* obstacle;
    int32_t carveHandle; // -1 while carving does not hold it
    int32_t crowdHandle; // -1 while the crowd does not hold it
};

struct NavMeshSceneReference
{
    int32_t sceneHandle;
    NavMeshData* data;
};

// A baked tile as the carving of the mesh sees it.
struct NavMeshTileInfo
{
    float boundsMin[3];
    float boundsMax[3];
    int32_t tileX;
    int32_t tileY;
    int32_t surfaceId;
};

class NavMeshManager
{
public:
    NavMeshManager();
    ~NavMeshManager();
    NavMeshManager(const NavMeshManager&) = delete;
    NavMeshManager& operator=(const NavMeshManager&) = delete;

    // The surface identifier, 0 when nothing was loaded (errors logged).
    uint32_t LoadData(NavMeshData* data);
    // Every surface made from the asset and every scene reference to it.
    void RemoveData(NavMeshData* data);
    void AddSceneData(int32_t sceneHandle, NavMeshData* data);
    void RemoveSceneData(int32_t sceneHandle);
    void RemoveSurface(int32_t surfaceId);
    // Drops the mesh, the query and every surface; scene references stay.
    void Cleanup();

    int32_t GetSurfaceCount() const { return int32_t(m_Surfaces.size()); }
    // Instance identifier of the asset of the index-th surface (ascending surface order); 0 when
    // the index is out of range.
    int32_t GetSurfaceDataInstanceID(int32_t index) const;
    const std::map<int32_t, NavMeshSurface>& GetSurfaces() const { return m_Surfaces; }
    const std::vector<NavMeshSceneReference>& GetSceneReferences() const { return m_SceneReferences; }

    dtNavMesh* GetInternalNavMesh() const { return m_NavMesh; }
    dtNavMeshQuery* GetInternalNavMeshQuery() const { return m_NavMeshQuery; }
    const HeightMeshQuery* GetHeightMeshQuery() const { return m_HeightMeshQuery; }
    const NavMeshParams& GetBakeParams() const { return m_BakeParams; }
    // Half-size of the box path queries search their end polygons in.
    const float* GetQueryExtents() const { return m_QueryExtents; }

    // Frame hook 1: applies the carving jobs of the previous frame, keeps the off-mesh links in
    // step with their transforms, steps the crowd and writes the members back to the agents.
    void Update();
    // The frame step the crowd takes: the scripts' frame time step.
    void UpdateWithDeltaTime(float deltaTime);
    // Frame hook 2: the obstacles' movement update and their hand-off to carving, then the
    // carving of what changed (applied at once outside play, at the next Update in play).
    void UpdateObstacles(float deltaTime);
    void UpdateCarving();

    // Obstacles register while enabled; `index` receives their place in the registry, and an
    // unregistering one's place goes to the last obstacle (whose stored index is rewritten).
    void RegisterObstacle(NavMeshObstacle* obstacle, int32_t& index);
    void UnregisterObstacle(int32_t& index);
    const std::vector<NavMeshObstacleRecord>& GetObstacles() const { return m_Obstacles; }
    NavMeshCarving* GetCarving() const { return m_Carving.get(); }

    // The crowd: made with the first mesh and kept until the manager goes.
    Crowd* GetCrowd() const { return m_Crowd.get(); }
    float GetPredictionHorizon() const { return m_PredictionHorizon; }
    int32_t GetSearchBudget() const { return m_SearchBudget; }
    void SetCrowdSettings(float predictionHorizon, int32_t searchBudget);

    // Agents and off-mesh links register while enabled, whether or not a mesh is loaded; an
    // agent gets its crowd member when navigation data loads.
    void RegisterAgent(NavMeshAgentInterface* agent);
    void UnregisterAgent(NavMeshAgentInterface* agent);
    void RegisterLink(NavMeshLinkInterface* link);
    void UnregisterLink(NavMeshLinkInterface* link);
    const std::vector<NavMeshAgentInterface*>& GetAgents() const { return m_Agents; }
    const std::vector<NavMeshLinkInterface*>& GetLinks() const { return m_Links; }
    // Write-back jobs of the last crowd step (0 when it did not step).
    int32_t GetLastWriteBackJobCount() const { return m_LastWriteBackJobs; }

    // Off-mesh links made at run time; without a mesh each does nothing and answers 0 / false.
    dtPolyHandle AddOffMeshLink(const float* start, const float* end, int32_t userId, int32_t direction, uint8_t area);
    void SetOffMeshLinkCostOverride(dtPolyHandle handle, float cost);
    void SetOffMeshLinkActivated(dtPolyHandle handle, int32_t activated);
    void RemoveOffMeshLink(dtPolyHandle handle);
    bool GetOffMeshLinkEndPoints(dtPolyHandle handle, float* start, float* end, float* radius) const;

    // Baked tiles and their replacement, for cutting the mesh.
    void GetTileInfos(std::vector<NavMeshTileInfo>& out) const;
    const uint8_t* FindBakedTile(int32_t surfaceId, int32_t x, int32_t y, int32_t* size = nullptr) const;
    void RemoveTileAt(int32_t surfaceId, int32_t x, int32_t y);
    void RestoreBakedTile(int32_t surfaceId, int32_t x, int32_t y);
    // Takes ownership of the data (freed through the navigation allocator when refused).
    void AddCarvedTile(uint8_t* data, int32_t size, int32_t surfaceId);

private:
    void CreateNavMesh(const NavMeshData& data);
    bool InitCrowd();
    void StepCrowd(float deltaTime);
    uint32_t AddSurface(NavMeshData& data);

    NavMeshParams m_BakeParams = {0, 0, 0, 0, 0};
    float m_QueryExtents[3] = {0, 0, 0};
    dtNavMesh* m_NavMesh = nullptr;
    dtNavMeshQuery* m_NavMeshQuery = nullptr;
    HeightMeshQuery* m_HeightMeshQuery = nullptr;
    uint32_t m_NextSurfaceId = 0;
    std::map<int32_t, NavMeshSurface> m_Surfaces;
    std::vector<NavMeshSceneReference> m_SceneReferences;
    std::vector<NavMeshObstacleRecord> m_Obstacles;
    // Made with the first mesh and kept until the manager goes.
    std::unique_ptr<NavMeshCarving> m_Carving;
    std::unique_ptr<Crowd> m_Crowd;
    float m_PredictionHorizon = 2.0f;
    int32_t m_SearchBudget = 100;
    std::vector<NavMeshAgentInterface*> m_Agents;
    std::vector<NavMeshLinkInterface*> m_Links;
    int32_t m_LastWriteBackJobs = 0;
};

// Search nodes of the manager's query.
constexpr int kNavMeshQueryNodes = 4096;

// Creates the global manager (and its frame hook); the clean-up destroys it.
void InitializeNavMeshManager();
void CleanupNavMeshManager();
NavMeshManager* GetNavMeshManager();
