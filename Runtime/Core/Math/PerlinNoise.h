#pragma once
// Two-dimensional gradient noise: improved Perlin noise (the 2002 revision) in the plane z = 0.
// Negative coordinates are mirrored (|x|, |y|), so the field is symmetric about both axes, and
// it repeats every 256 units. A pure function of its arguments: any thread may call it.
//
//     float raw = Mathf::PerlinNoise(x * 0.1f, y * 0.1f);          // about -0.7 … 0.8, 0 at integers
//     float scriptValue = PerlinNoiseScriptValue(x, y);            // (raw + 0.69) / 1.483
//
// NaN or infinite coordinates give NaN, never an out-of-range table index.

namespace Mathf
{
float PerlinNoise(float x, float y);
}

// The value script code sees: roughly 0 … 1, not clamped.
float PerlinNoiseScriptValue(float x, float y);
