#pragma once
// HeightMeshQuery: corrects the height of a point on the coarse navigation mesh from the baked
// height meshes of the loaded navigation data and from the terrains those data name. The
// navigation manager registers each surface's height data (the arrays stay the asset's) and asks
// for heights when it answers samples.
//
//     HeightMeshQuery heights;
//     heights.Init(walkableClimb * 1.05f, cellSize);
//     heights.AddTile(surfaceId, data.GetHeightMeshes(), data.GetHeightmaps());
//     float p[3] = {x, y, z};
//     if (heights.GetHeight(p)) ...     // p[1] is now the ground's height below (x, y + offset, z)
//
// Terrain heights come from the terrain module's manager (its interpolated-height slot); without
// the module terrains give nothing. Height meshes whose indices or tree nodes point outside their arrays are refused
// with an error when their tile is added, so a query never reads past them. Main thread only.

#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Navigation/NavMeshData.h"

class HeightMeshQuery
{
public:
    virtual ~HeightMeshQuery() = default;

    // The tolerance is raised to 0.001 when it is not greater.
    void Init(float verticalOffset, float tolerance);
    float GetVerticalOffset() const { return m_VerticalOffset; }
    float GetTolerance() const { return m_Tolerance; }

    // Registers the tile when it has a usable height mesh or a terrain; replaces an earlier entry.
    void AddTile(int32_t tileId, const dynamic_array<HeightMeshData>& meshes,
                 const dynamic_array<HeightmapData>& terrains);
    void RemoveTile(int32_t tileId);
    bool HasTile(int32_t tileId) const { return m_Tiles.count(tileId) != 0; }

    bool GetHeight(float* point) const;

private:
    struct Tile
    {
        std::vector<const HeightMeshData*> meshes;
        std::vector<const HeightmapData*> terrains;
    };
    bool SearchHeightMeshes(const float* q, float* height) const;
    bool SearchTerrains(const float* q, float* height) const;

    std::map<int32_t, Tile> m_Tiles;
    float m_VerticalOffset = 0;
    float m_Tolerance = 0.001f;
};
