#pragma once
// QuellinEngine.Mathf: the float helpers the colour types use, and the native colour-space
// conversions and Perlin noise. (The rest of the class comes with the vector and matrix types.)
//
//     float linear = Mathf::GammaToLinearSpace(0.5f);
//     float height = Mathf::PerlinNoise(x * 0.05f, z * 0.05f);   // about 0 … 1
#include <cstdint>

#include "scriptrt/Object.h"

namespace QuellinEngine
{
class Mathf : public System::Object
{
    SCRIPT_CLASS(Mathf, System::Object);

public:
    // a when a > b, else b (so a NaN first argument gives b).
    static float Max(float a, float b) { return a > b ? a : b; }
    static float GammaToLinearSpace(float value);
    static float LinearToGammaSpace(float value);
    static float PerlinNoise(float x, float y);
};
} // namespace QuellinEngine
