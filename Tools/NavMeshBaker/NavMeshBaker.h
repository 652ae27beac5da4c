#pragma once
// NavMeshBaker: turns world-space triangles into navigation tile blobs (the format the runtime's
// dtNavMesh reads in place), one per tile of the tile grid, through Recast's voxel pipeline. Tools
// and tests only; the player never links it.
//
//     NavMeshBakeInput input;
//     input.params = {tileSize, walkableHeight, walkableRadius, walkableClimb, cellSize};
//     input.walkableVerts = {...};  input.walkableTris = {...};   // y up, indices into the verts
//     input.blockingVerts = {...};  input.blockingTris = {...};   // obstacles: never walkable
//     NavMeshBakeResult result;
//     if (!BakeNavMesh(input, result)) ...                        // result.error says why
//     for (NavMeshBakedTile& tile : result.tiles)
//         mesh->addTile(tile.data.data(), int(tile.data.size()), 0, surfaceId, nullptr);
//
// The same input gives the same bytes. Tile (x, y) covers world X in [x, x + 1) · tileSize and
// world Z in [y, y + 1) · tileSize; tiles without polygons are left out.

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Navigation/NavMeshTypes.h"

struct NavMeshBakeInput
{
    std::vector<float> walkableVerts;   // (x, y, z) per vertex, world units
    std::vector<int> walkableTris;      // three indices per triangle
    std::vector<uint8_t> walkableAreas; // per triangle, 0..31; empty means area 0 everywhere
    std::vector<float> blockingVerts;
    std::vector<int> blockingTris;
    NavMeshParams params = {16.0f, 2.0f, 0.5f, 0.4f, 0.25f};
    float maxSlopeDegrees = 45.0f; // steeper walkable triangles are not walkable
    float cellHeight = 0.0f;       // vertical voxel size; 0 means half the cell size
    bool keepRecastMeshes = false; // also hand out Recast's own meshes (for reference comparisons)
};

// Recast's polygon and detail mesh of one tile, as Recast produced them (vertices in cells,
// border edges marked 0x8000 | direction, areas as area + 1).
struct NavMeshRecastTile
{
    std::vector<uint16_t> verts;
    std::vector<uint16_t> polys; // 2 · nvp per polygon: vertex indices, then neighbours
    std::vector<uint16_t> flags;
    std::vector<uint8_t> areas;
    int nvp = 0;
    std::vector<uint32_t> detailMeshes; // 4 per polygon
    std::vector<float> detailVerts;
    std::vector<uint8_t> detailTris; // 4 per triangle
    float bmin[3] = {};
    float bmax[3] = {};
    float cellSize = 0;
    float cellHeight = 0;
};

struct NavMeshBakedTile
{
    int x = 0;
    int y = 0;
    std::vector<unsigned char> data; // the tile blob, native byte order
    NavMeshRecastTile recast;        // filled when keepRecastMeshes is set
};

struct NavMeshBakeResult
{
    NavMeshParams params = {};
    std::vector<NavMeshBakedTile> tiles; // ordered by y, then x
    std::string error;
};

bool BakeNavMesh(const NavMeshBakeInput& input, NavMeshBakeResult& result);
