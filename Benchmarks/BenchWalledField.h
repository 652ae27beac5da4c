#pragma once
// The navigation benchmarks' field: 128 x 128 units of open ground (16 x 16 tiles of 8 units),
// crossed by seven staggered walls, so routes and crowds have corners to go round.
//
//     NavMeshBakeResult bake;
//     bool ok = BakeNavMesh(WalledFieldInput(), bake) && bake.tiles.size() == 256;

#include <vector>

#include "Tools/NavMeshBaker/NavMeshBaker.h"

inline NavMeshBakeInput WalledFieldInput()
{
    auto addBox = [](std::vector<float>& v, std::vector<int>& t, float x0, float z0, float x1, float z1) {
        const int b = int(v.size() / 3);
        for (int k = 0; k < 8; ++k)
            v.insert(v.end(), {(k & 1) ? x1 : x0, (k & 2) ? 3.0f : -1.0f, (k & 4) ? z1 : z0});
        const int faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
        for (const auto& f : faces)
            t.insert(t.end(), {b + f[0], b + f[1], b + f[2], b + f[0], b + f[2], b + f[3]});
    };
    NavMeshBakeInput in;
    in.params = {8.0f, 2.0f, 0.5f, 0.4f, 0.25f};
    in.keepRecastMeshes = true;
    in.walkableVerts = {0, 0, 0, 0, 0, 128, 128, 0, 128, 128, 0, 0};
    in.walkableTris = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 7; ++i)
    {
        const float x = 12.0f + 16.0f * float(i);
        if (i % 2)
            addBox(in.blockingVerts, in.blockingTris, x, 20, x + 3, 128);
        else
            addBox(in.blockingVerts, in.blockingTris, x, 0, x + 3, 108);
    }
    return in;
}
