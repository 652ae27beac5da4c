// libFuzzer target: the navigation data asset's stored form (tile blobs, parameters, height
// meshes and their bounding-volume trees, off-mesh links). Arbitrary bytes are read into a fresh
// NavMeshData as loading reads it (either byte order: the swapped read converts every tile blob in
// place), loaded into the navigation manager as a scene loads it, queried at a few points, then
// withdrawn, stored again and read back. A blob, tree or index the input damaged must be refused,
// never followed outside the asset's own arrays.
//
// Input: FuzzTypedReads' option byte, then the record.

#include <cstdint>

#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Navigation/NavMeshData.h"
#include "Runtime/Navigation/HeightMeshQuery.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavMeshScriptQueries.h"
#include "Tools/Fuzz/FuzzTypedReads.h"

namespace
{
void Load(Object& object)
{
    NavMeshManager* manager = GetNavMeshManager();
    if (manager == nullptr)
        return;
    NavMeshData& data = static_cast<NavMeshData&>(object);
    const uint32_t surface = manager->LoadData(&data);
    if (surface == 0)
        return;
    // Queries over what loaded: a sample, a path across the origin and the height mesh's answer.
    const float a[3] = {-3, 0, -3};
    const float b[3] = {3, 0, 3};
    NavMeshHit hit;
    NavMesh::SamplePosition(manager, hit, a, NavMeshSampleFilter(~0u), 100);
    NavMeshPath path;
    if (NavMesh::CalculatePathInternal(manager, path, a, b, NavMeshPathFilter(~0u)) > 0)
    {
        float corners[3 * 16];
        NavMeshPath::CalculateCornersInternal(manager, corners, 16, path);
    }
    if (const HeightMeshQuery* heights = manager->GetHeightMeshQuery())
    {
        float point[3] = {0, 10, 0};
        heights->GetHeight(point);
    }
    manager->RemoveSurface(int32_t(surface));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzTypedRead(TypeOf<NavMeshData>(), data, size, &Load);
    return 0;
}
