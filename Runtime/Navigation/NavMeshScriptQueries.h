#pragma once
// The native side of the script API's navigation calls: sampling the nearest point of the mesh,
// path finding into a NavMeshPath, and the path's corner points. They read the navigation
// manager's mesh and query, find nothing while no navigation data is loaded, and log nothing:
// failures show only in the results.
//
//     NavMeshHit hit;
//     dtQueryFilter filter = NavMeshSampleFilter(areaMask);
//     if (NavMesh::SamplePosition(GetNavMeshManager(), hit, position, filter, 2.0f)) ...
//
//     NavMeshPath* path = NavMeshPath::Create(storage);
//     NavMesh::CalculatePathInternal(manager, *path, from, to, NavMeshPathFilter(areaMask));
//     float corners[3 * 16];
//     int count = NavMeshPath::CalculateCornersInternal(manager, corners, 16, *path);
//
// Main thread only.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Navigation/NavMeshQuery.h"

class NavMeshManager;

// The record sampling writes, laid out as the script API's value type.
struct NavMeshHit
{
    float position[3];
    float normal[3];
    float distance;
    int32_t mask;
    int32_t hit;
};
static_assert(sizeof(NavMeshHit) == 36, "the script API's hit layout");

enum NavMeshPathStatus : int32_t
{
    kPathComplete = 0,
    kPathPartial = 1,
    kPathInvalid = 2,
};

struct NavMeshPath
{
    uint32_t offMeshVersion = 0;
    int32_t status = kPathInvalid;
    dynamic_array<dtPolyHandle> polygons = dynamic_array<dtPolyHandle>(kMemAI);
    float source[3] = {0, 0, 0};
    float target[3] = {0, 0, 0};

    // Constructs the record in the given storage.
    static NavMeshPath* Create(void* storage);
    // Frees the polygon array (the record's storage stays the caller's).
    static void DestroyNavMeshPath(NavMeshPath& path);
    // At most `capacity` corners (x, y, z each) from the source to the target; 0 when the
    // capacity is below 2, the buffer is null, nothing is loaded or the path has no polygons.
    static int32_t CalculateCornersInternal(const NavMeshManager* manager, float* corners, int32_t capacity,
                                            const NavMeshPath& path);
};

namespace NavMesh
{
bool SamplePosition(const NavMeshManager* manager, NavMeshHit& hit, const float* source, const dtQueryFilter& filter,
                    float maxDistance);
// The polygon count; 0 for an invalid path. Unusable input (nothing loaded, a coordinate that is
// not finite, no polygon near an end) returns 0 before the path is touched.
int32_t CalculatePathInternal(const NavMeshManager* manager, NavMeshPath& path, const float* source,
                              const float* target, const dtQueryFilter& filter);
} // namespace NavMesh

// Filters of the script calls: sampling costs every area 1; path finding takes the project
// settings' costs (1 for every area when they are missing).
dtQueryFilter NavMeshSampleFilter(uint32_t areaMask);
dtQueryFilter NavMeshPathFilter(uint32_t areaMask);

// Search iterations one path calculation may take.
constexpr int kNavMeshPathIterations = 65535;
