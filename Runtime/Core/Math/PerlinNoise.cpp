#include "Runtime/Core/Math/PerlinNoise.h"

#include <cmath>
#include <cstdint>

namespace
{
// The reference permutation of improved Perlin noise, stored twice so that P[i + 1] never wraps.
#define QUELLIN_PERLIN_PERMUTATION                                                                                     \
    151, 160, 137, 91, 90, 15, 131, 13, 201, 95, 96, 53, 194, 233, 7, 225, 140, 36, 103, 30, 69, 142, 8, 99, 37, 240,  \
        21, 10, 23, 190, 6, 148, 247, 120, 234, 75, 0, 26, 197, 62, 94, 252, 219, 203, 117, 35, 11, 32, 57, 177, 33,   \
        88, 237, 149, 56, 87, 174, 20, 125, 136, 171, 168, 68, 175, 74, 165, 71, 134, 139, 48, 27, 166, 77, 146, 158,  \
        231, 83, 111, 229, 122, 60, 211, 133, 230, 220, 105, 92, 41, 55, 46, 245, 40, 244, 102, 143, 54, 65, 25, 63,   \
        161, 1, 216, 80, 73, 209, 76, 132, 187, 208, 89, 18, 169, 200, 196, 135, 130, 116, 188, 159, 86, 164, 100,     \
        109, 198, 173, 186, 3, 64, 52, 217, 226, 250, 124, 123, 5, 202, 38, 147, 118, 126, 255, 82, 85, 212, 207, 206, \
        59, 227, 47, 16, 58, 17, 182, 189, 28, 42, 223, 183, 170, 213, 119, 248, 152, 2, 44, 154, 163, 70, 221, 153,   \
        101, 155, 167, 43, 172, 9, 129, 22, 39, 253, 19, 98, 108, 110, 79, 113, 224, 232, 178, 185, 112, 104, 218,     \
        246, 97, 228, 251, 34, 242, 193, 238, 210, 144, 12, 191, 179, 162, 241, 81, 51, 145, 235, 249, 14, 239, 107,   \
        49, 192, 214, 31, 181, 199, 106, 157, 184, 84, 204, 176, 115, 121, 50, 45, 127, 4, 150, 254, 138, 236, 205,    \
        93, 222, 114, 67, 29, 24, 72, 243, 141, 128, 195, 78, 66, 215, 61, 156, 180

const int32_t kPermutation[512] = {QUELLIN_PERLIN_PERMUTATION, QUELLIN_PERLIN_PERMUTATION};
#undef QUELLIN_PERLIN_PERMUTATION

float Fade(float t)
{
    return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

float Lerp(float a, float b, float t)
{
    return a + t * (b - a);
}

float Grad(int32_t hash, float a, float b)
{
    const int32_t h = hash & 15;
    const float g = h < 8 ? a : b;
    const float k = h < 4 ? b : (h == 12 || h == 14 ? a : 0.0f);
    return ((h & 1) ? -g : g) + ((h & 2) ? -k : k);
}

// Splits a non-negative coordinate into its cell (0-255) and the fraction (at most 1). The cell
// is taken from the float itself, so coordinates beyond the integer range still index the table.
void SplitCoordinate(float value, int32_t& cell, float& fraction)
{
    if (!std::isfinite(value))
    {
        cell = 0;
        fraction = std::nanf("");
        return;
    }
    const float whole = std::trunc(value);
    cell = static_cast<int32_t>(std::fmod(whole, 256.0f)) & 255;
    fraction = value - whole;
    if (fraction > 1.0f)
        fraction = 1.0f;
}
} // namespace

namespace Mathf
{
float PerlinNoise(float x, float y)
{
    int32_t X, Y;
    float fx, fy;
    SplitCoordinate(std::fabs(x), X, fx);
    SplitCoordinate(std::fabs(y), Y, fy);
    const float u = Fade(fx);
    const float v = Fade(fy);
    const int32_t* P = kPermutation;
    const int32_t A = P[X] + Y, AA = P[A], AB = P[A + 1];
    const int32_t B = P[X + 1] + Y, BA = P[B], BB = P[B + 1];
    const float g1 = Grad(P[AA], fx, fy);
    const float g2 = Grad(P[BA], fx - 1.0f, fy);
    const float g3 = Grad(P[AB], fx, fy - 1.0f);
    const float g4 = Grad(P[BB], fx - 1.0f, fy - 1.0f);
    return Lerp(Lerp(g1, g2, u), Lerp(g3, g4, u), v);
}
} // namespace Mathf

float PerlinNoiseScriptValue(float x, float y)
{
    return (Mathf::PerlinNoise(x, y) + 0.69f) / 1.483f;
}
