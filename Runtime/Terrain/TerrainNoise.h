#pragma once
// Heights from summed gradient noise over world coordinates, so that neighbouring terrains made
// with the same settings meet at their shared edge.
//
//     TerrainNoise noise;
//     noise.seed = 7;
//     noise.octaves = 5;
//     noise.frequency = 0.004f;         // per metre
//     FillHeightsFromNoise(data->GetHeightmap(), noise, Vector3f(0, 0, 0));
//
// A normalised height is base + amplitude * sum over octaves o of persistence^o *
// Mathf::PerlinNoise(x * frequency * lacunarity^o + dx, z * frequency * lacunarity^o + dz), with
// (dx, dz) taken from the seed, optionally faded toward one edge, clamped to 0 .. 1.

#include <cstdint>

#include "Runtime/Core/Math/Vector3.h"

class Heightmap;

struct TerrainNoise
{
    enum Edge : int32_t
    {
        kNoEdge = 0,
        kEdgeMinX,
        kEdgeMaxX,
        kEdgeMinZ,
        kEdgeMaxZ,
    };
    int32_t seed = 0;
    int32_t octaves = 4;
    float frequency = 0.01f;
    float persistence = 0.5f;
    float lacunarity = 2.0f;
    float base = 0.5f;
    float amplitude = 0.5f;
    // Heights fade to `base` over `falloffWidth` metres toward the edge.
    Edge falloffEdge = kNoEdge;
    float falloffWidth = 0;

    // The normalised height at a world position (x, z) of a terrain of the given world size whose
    // origin is at `origin`.
    float Sample(float x, float z, const Vector3f& origin, const Vector3f& size) const;
};

// Writes every sample of the heightmap (its size already set) from the noise.
void FillHeightsFromNoise(Heightmap& heightmap, const TerrainNoise& noise, const Vector3f& origin);
