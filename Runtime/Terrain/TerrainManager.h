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

#include <vector>

#include "Runtime/Core/Interfaces/ModuleInterfaces.h"

class TerrainManager : public ITerrainManager
{
public:
    TerrainManager();
    ~TerrainManager() override;

    void* GetPhysicsHeightField(Heightmap& heightmap) override;
    Vector3f GetHeightmapSize(const Heightmap& heightmap) override;
    bool GetInterpolatedHeight(const Object* terrainData, const Vector3f& terrainPosition, const Vector3f& position,
                               float& out) override;
    void AddTerrain(Terrain& terrain) override;
    void RemoveTerrain(Terrain& terrain) override;
    Terrain* GetActiveTerrain() override;
    const std::vector<Terrain*>* GetActiveTerrains() override { return &m_ActiveTerrains; }
    void WalkActiveTerrains() override {}
    TerrainData* GetTerrainData(Terrain& terrain) override;
    Vector3f GetTerrainPosition(Terrain& terrain) override;
    GameObject* CreateTerrainGameObject(TerrainData* data) override;

private:
    std::vector<Terrain*> m_ActiveTerrains;
};

// Adds the module's creation and shut-down hooks (the "Terrain" entry of the module list).
void RegisterTerrainModule();
