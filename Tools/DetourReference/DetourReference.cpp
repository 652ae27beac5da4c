#include "Tools/DetourReference/DetourReference.h"

#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>

namespace
{
int BuildTile(const DetourRefTile* t, unsigned char** data, int* size)
{
    dtNavMeshCreateParams p = {};
    p.verts = t->verts;
    p.vertCount = t->vertCount;
    p.polys = t->polys;
    p.polyFlags = t->polyFlags;
    p.polyAreas = t->polyAreas;
    p.polyCount = t->polyCount;
    p.nvp = t->nvp;
    p.detailMeshes = t->detailMeshes;
    p.detailVerts = t->detailVerts;
    p.detailVertsCount = t->detailVertCount;
    p.detailTris = t->detailTris;
    p.detailTriCount = t->detailTriCount;
    p.tileX = t->tileX;
    p.tileY = t->tileY;
    for (int c = 0; c < 3; ++c)
    {
        p.bmin[c] = t->bmin[c];
        p.bmax[c] = t->bmax[c];
    }
    p.walkableHeight = t->walkableHeight;
    p.walkableRadius = t->walkableRadius;
    p.walkableClimb = t->walkableClimb;
    p.cs = t->cellSize;
    p.ch = t->cellHeight;
    p.buildBvTree = true;
    return dtCreateNavMeshData(&p, data, size) ? 1 : 0;
}

void FreeTileData(unsigned char* data)
{
    dtFree(data);
}

void* CreateMesh(float tileSize, int maxTiles, int maxPolys)
{
    dtNavMesh* mesh = dtAllocNavMesh();
    dtNavMeshParams params = {};
    params.tileWidth = tileSize;
    params.tileHeight = tileSize;
    params.maxTiles = maxTiles;
    params.maxPolys = maxPolys;
    if (dtStatusFailed(mesh->init(&params)))
    {
        dtFreeNavMesh(mesh);
        return nullptr;
    }
    return mesh;
}

int AddTile(void* mesh, unsigned char* data, int size)
{
    return dtStatusSucceed(static_cast<dtNavMesh*>(mesh)->addTile(data, size, 0, 0, nullptr)) ? 1 : 0;
}

void DestroyMesh(void* mesh)
{
    dtFreeNavMesh(static_cast<dtNavMesh*>(mesh));
}

void* CreateQuery(void* mesh, int maxNodes)
{
    dtNavMeshQuery* query = dtAllocNavMeshQuery();
    if (dtStatusFailed(query->init(static_cast<dtNavMesh*>(mesh), maxNodes)))
    {
        dtFreeNavMeshQuery(query);
        return nullptr;
    }
    return query;
}

void DestroyQuery(void* query)
{
    dtFreeNavMeshQuery(static_cast<dtNavMeshQuery*>(query));
}

int FindRoute(void* q, const float* start, const float* end, const float* extents, float* corners, int maxCorners)
{
    auto* query = static_cast<dtNavMeshQuery*>(q);
    dtQueryFilter filter;
    filter.setIncludeFlags(0xFFFF);
    dtPolyRef a = 0, b = 0;
    float pa[3], pb[3];
    query->findNearestPoly(start, extents, &filter, &a, pa);
    query->findNearestPoly(end, extents, &filter, &b, pb);
    if (!a || !b)
        return 0;
    dtPolyRef path[256];
    int n = 0;
    query->findPath(a, b, start, end, &filter, path, &n, 256);
    if (n == 0)
        return 0;
    int count = 0;
    query->findStraightPath(start, end, path, n, corners, nullptr, nullptr, &count, maxCorners);
    return count;
}

void* CreateCrowd(void* mesh, int maxAgents, float maxRadius)
{
    dtCrowd* crowd = dtAllocCrowd();
    if (!crowd->init(maxAgents, maxRadius, static_cast<dtNavMesh*>(mesh)))
    {
        dtFreeCrowd(crowd);
        return nullptr;
    }
    // Adaptive sampling with divisions 7, rings 3 and depth 3, as the engine's highest quality.
    dtObstacleAvoidanceParams params = *crowd->getObstacleAvoidanceParams(0);
    params.velBias = 0.7f;
    params.adaptiveDivs = 7;
    params.adaptiveRings = 3;
    params.adaptiveDepth = 3;
    crowd->setObstacleAvoidanceParams(0, &params);
    return crowd;
}

void DestroyCrowd(void* crowd)
{
    dtFreeCrowd(static_cast<dtCrowd*>(crowd));
}

int AddCrowdAgent(void* c, const float* position, float radius, float height, float maxSpeed, float maxAcceleration)
{
    dtCrowdAgentParams p = {};
    p.radius = radius;
    p.height = height;
    p.maxAcceleration = maxAcceleration;
    p.maxSpeed = maxSpeed;
    p.collisionQueryRange = radius * 12.0f;
    p.pathOptimizationRange = radius * 30.0f;
    p.separationWeight = 2.0f;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                    DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
    p.obstacleAvoidanceType = 0;
    return static_cast<dtCrowd*>(c)->addAgent(position, &p);
}

int RequestCrowdMove(void* c, int agent, const float* target, const float* extents)
{
    dtCrowd* crowd = static_cast<dtCrowd*>(c);
    dtPolyRef ref = 0;
    float nearest[3];
    crowd->getNavMeshQuery()->findNearestPoly(target, extents, crowd->getFilter(0), &ref, nearest);
    return ref != 0 && crowd->requestMoveTarget(agent, ref, nearest) ? 1 : 0;
}

void UpdateCrowd(void* crowd, float dt)
{
    static_cast<dtCrowd*>(crowd)->update(dt, nullptr);
}

int CrowdAgentPosition(void* c, int agent, float* position)
{
    const dtCrowdAgent* a = static_cast<dtCrowd*>(c)->getAgent(agent);
    if (a == nullptr || !a->active)
        return 0;
    position[0] = a->npos[0];
    position[1] = a->npos[1];
    position[2] = a->npos[2];
    return 1;
}

const DetourRefApi kApi = {BuildTile,     FreeTileData,     CreateMesh,  AddTile,           DestroyMesh,
                           CreateQuery,   DestroyQuery,     FindRoute,   CreateCrowd,       DestroyCrowd,
                           AddCrowdAgent, RequestCrowdMove, UpdateCrowd, CrowdAgentPosition};
} // namespace

extern "C" __attribute__((visibility("default"))) const DetourRefApi* DetourReferenceApi()
{
    return &kApi;
}
