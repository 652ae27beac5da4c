#include "Runtime/Navigation/Tests/NavBakedField.h"

void AddRect(std::vector<float>& verts, std::vector<int>& tris, float x0, float z0, float x1, float z1, float y)
{
    const int b = int(verts.size() / 3);
    verts.insert(verts.end(), {x0, y, z0, x0, y, z1, x1, y, z1, x1, y, z0});
    tris.insert(tris.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
}

void AddBox(std::vector<float>& verts, std::vector<int>& tris, const float* lo, const float* hi)
{
    const int b = int(verts.size() / 3);
    for (int k = 0; k < 8; ++k)
        verts.insert(verts.end(), {(k & 1) ? hi[0] : lo[0], (k & 2) ? hi[1] : lo[1], (k & 4) ? hi[2] : lo[2]});
    const int faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    for (const auto& f : faces)
        tris.insert(tris.end(), {b + f[0], b + f[1], b + f[2], b + f[0], b + f[2], b + f[3]});
}

BakedField::BakedField(const NavMeshBakeInput& input, uint32_t surfaceId, int maxNodes)
{
    baked = BakeNavMesh(input, bake);
    mesh = dtNewNavMesh();
    mesh->init(bake.params);
    for (NavMeshBakedTile& tile : bake.tiles)
        if (mesh->addTile(tile.data.data(), int(tile.data.size()), 0, surfaceId, nullptr) == kNavSuccess)
            ++loaded;
    query = dtNewNavMeshQuery(mesh, maxNodes);
    for (float& c : filter.areaCost)
        c = 1.0f;
    filter.includeFlags = 0xFFFFFFFFu;
}

BakedField::~BakedField()
{
    dtDeleteNavMeshQuery(query);
    dtDeleteNavMesh(mesh);
}

dtPolyHandle BakedField::Nearest(float x, float y, float z, float* nearest) const
{
    const float c[3] = {x, y, z}, e[3] = {1.0f, 2.0f, 1.0f};
    dtPolyHandle h = 0;
    float p[3];
    query->findNearestPoly(c, e, &filter, &h, nearest ? nearest : p);
    return h;
}
