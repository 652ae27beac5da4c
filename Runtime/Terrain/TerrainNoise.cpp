#include "Runtime/Terrain/TerrainNoise.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/Core/Math/PerlinNoise.h"
#include "Runtime/Terrain/Heightmap.h"

float TerrainNoise::Sample(float x, float z, const Vector3f& origin, const Vector3f& size) const
{
    // The seed moves the pattern within the noise's 256-unit period (away from its mirror axes).
    const uint32_t h = uint32_t(seed) * 2654435761u;
    const float dx = 17.0f + float(h % 9973u) * (200.0f / 9973.0f);
    const float dz = 23.0f + float((h >> 16) % 9967u) * (200.0f / 9967.0f);
    float sum = 0, weight = 1, scale = frequency;
    for (int32_t o = 0; o < octaves; ++o)
    {
        sum += weight * Mathf::PerlinNoise(x * scale + dx, z * scale + dz);
        weight *= persistence;
        scale *= lacunarity;
    }
    float value = base + amplitude * sum;
    if (falloffEdge != kNoEdge && falloffWidth > 0)
    {
        float distance = 0;
        switch (falloffEdge)
        {
            case kEdgeMinX: distance = x - origin.x; break;
            case kEdgeMaxX: distance = origin.x + size.x - x; break;
            case kEdgeMinZ: distance = z - origin.z; break;
            case kEdgeMaxZ: distance = origin.z + size.z - z; break;
            default: break;
        }
        float t = std::max(0.0f, std::min(distance / falloffWidth, 1.0f));
        t = t * t * (3 - 2 * t);
        value = base + (value - base) * t;
    }
    return !(value >= 0.0f) ? 0.0f : std::min(value, 1.0f);
}

void FillHeightsFromNoise(Heightmap& heightmap, const TerrainNoise& noise, const Vector3f& origin)
{
    const int32_t w = heightmap.GetWidth(), n = heightmap.GetHeight();
    const Vector3f& scale = heightmap.GetScale();
    const Vector3f size = heightmap.GetSize();
    std::vector<float> values(size_t(w) * size_t(n));
    for (int32_t z = 0; z < n; ++z)
        for (int32_t x = 0; x < w; ++x)
            values[size_t(z) * w + x] =
                noise.Sample(origin.x + float(x) * scale.x, origin.z + float(z) * scale.z, origin, size);
    heightmap.SetHeights(0, 0, w, n, values.data(), values.size());
}
