// libFuzzer target: the stored form of a terrain data asset (heightmap, splat and detail data,
// trees), by the binary read in either byte order and by the type-tree read, then checked and
// awoken as loading does. The awoken asset must be one a terrain can live with: a square
// heightmap whose arrays fit its level count, trees of known prototypes inside the terrain, and
// height queries anywhere that touch only the samples.
//
// Input: one option byte (bit 0: swapped byte order, bit 1: through the type tree), then the record.

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "Runtime/Terrain/TerrainData.h"
#include "Tools/Fuzz/FuzzTypedReads.h"

namespace
{
void Use(Object& object)
{
    TerrainData& data = static_cast<TerrainData&>(object);
    const Heightmap& map = data.GetHeightmap();
    const size_t side = size_t(16 * (1 << map.GetLevels()) + 1);
    if (map.GetWidth() != map.GetHeight() || size_t(map.GetWidth()) != side ||
        map.GetRawHeights().size() != side * side || map.GetPrecomputedError().size() != size_t(map.GetNodeCount()) ||
        map.GetMinMaxPatchHeights().size() != 2 * size_t(map.GetNodeCount()))
        std::abort(); // arrays that do not fit the pyramid
    const size_t prototypes = data.GetTreeDatabase().GetTreePrototypes().size();
    for (const TreeInstance& tree : data.GetTreeDatabase().GetInstances())
        if (tree.index < 0 || size_t(tree.index) >= prototypes || !(tree.position.x >= 0 && tree.position.x <= 1))
            std::abort(); // a tree validation let through
    const float points[][2] = {{0, 0}, {1, 1}, {0.5f, 0.25f}, {-3, 7}, {NAN, INFINITY}, {-INFINITY, 0.5f}};
    float sum = 0;
    for (const auto& p : points)
    {
        sum += map.GetInterpolatedHeight(p[0], p[1]);
        sum += map.GetInterpolatedNormal(p[0], p[1]).y;
    }
    sum += map.GetPatchBounds(0, 0, map.GetLevels()).m_Extent.y;
    volatile float keep = sum;
    (void)keep;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartTypedReads();
    FuzzTypedRead(TypeOf<TerrainData>(), data, size, &Use);
    return 0;
}
