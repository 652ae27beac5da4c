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
};

struct NavMeshBakedTile
{
    int x = 0;
    int y = 0;
    std::vector<unsigned char> data; // the tile blob, native byte order
};

struct NavMeshBakeResult
{
    NavMeshParams params = {};
    std::vector<NavMeshBakedTile> tiles; // ordered by y, then x
    std::string error;
};

bool BakeNavMesh(const NavMeshBakeInput& input, NavMeshBakeResult& result);
