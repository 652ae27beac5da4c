#pragma once
// Baked navigation fields for the tests: geometry helpers, the bake, and a mesh plus query
// loaded from the bake.

#include <memory>
#include <vector>

#include "Runtime/Navigation/NavMeshQuery.h"
#include "Tools/NavMeshBaker/NavMeshBaker.h"

// Appends a horizontal rectangle [x0, x1] × [z0, z1] at height y as two triangles.
void AddRect(std::vector<float>& verts, std::vector<int>& tris, float x0, float z0, float x1, float z1, float y);
// Appends a closed box (12 triangles).
void AddBox(std::vector<float>& verts, std::vector<int>& tris, const float* bmin, const float* bmax);

struct BakedField
{
    explicit BakedField(const NavMeshBakeInput& input, uint32_t surfaceId = 1, int maxNodes = 2048);
    ~BakedField();
    BakedField(const BakedField&) = delete;
    BakedField& operator=(const BakedField&) = delete;

    dtPolyHandle Nearest(float x, float y, float z, float* nearest = nullptr) const;

    NavMeshBakeResult bake;
    bool baked = false;
    int loaded = 0;
    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    dtQueryFilter filter = {};
};
