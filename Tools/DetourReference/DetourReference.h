#pragma once
// Detour (from librecast-dev) as a reference for the navigation benchmarks: a shared library with
// a plain C interface, loaded with dlopen (RTLD_NOW | RTLD_LOCAL). Detour defines the same global
// names as the engine's navigation core (dtNavMesh, dtNavMeshQuery, dtQueryFilter, dtMeshTile),
// so no program links both; only DetourReferenceApi is exported.

#include <cstdint>

extern "C"
{

    // One tile of Recast's polygon and detail meshes, as dtCreateNavMeshData takes them.
    struct DetourRefTile
    {
        const uint16_t* verts;
        int vertCount;
        const uint16_t* polys;
        const uint16_t* polyFlags;
        const uint8_t* polyAreas;
        int polyCount;
        int nvp;
        const uint32_t* detailMeshes;
        const float* detailVerts;
        int detailVertCount;
        const uint8_t* detailTris;
        int detailTriCount;
        int tileX;
        int tileY;
        float bmin[3];
        float bmax[3];
        float walkableHeight;
        float walkableRadius;
        float walkableClimb;
        float cellSize;
        float cellHeight;
    };

    struct DetourRefApi
    {
        // Detour's own tile blob for a Recast tile (with a BV tree); freed with freeTileData.
        int (*buildTile)(const DetourRefTile* tile, unsigned char** data, int* size);
        void (*freeTileData)(unsigned char* data);
        void* (*createMesh)(float tileSize, int maxTiles, int maxPolysPerTile);
        // Adds a tile the caller keeps (not freed by the mesh); 1 on success.
        int (*addTile)(void* mesh, unsigned char* data, int size);
        void (*destroyMesh)(void* mesh);
        void* (*createQuery)(void* mesh, int maxNodes);
        void (*destroyQuery)(void* query);
        // Nearest polygons at both ends, the path search and its straight path; the corner count
        // (0 when no path).
        int (*findRoute)(void* query, const float* start, const float* end, const float* extents, float* corners,
                         int maxCorners);
        // A crowd on the mesh (DetourCrowd); members with full avoidance and separation.
        void* (*createCrowd)(void* mesh, int maxAgents, float maxRadius);
        void (*destroyCrowd)(void* crowd);
        // The member index, -1 when it could not be added.
        int (*addCrowdAgent)(void* crowd, const float* position, float radius, float height, float maxSpeed,
                             float maxAcceleration);
        int (*requestCrowdMove)(void* crowd, int agent, const float* target, const float* extents);
        void (*updateCrowd)(void* crowd, float dt);
        // The member's position (3 floats); 0 for an inactive index.
        int (*crowdAgentPosition)(void* crowd, int agent, float* position);
    };

    const DetourRefApi* DetourReferenceApi();
}
