#include "Runtime/ParticleModules/ParticleNoise.h"

namespace
{
// The reference permutation of improved gradient noise.
const int32_t kPermutation[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142,
    8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203,
    117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165,
    71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,
    55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,
    18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250,
    124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189,
    28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,
    129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,
    242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114,
    67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180};

struct NoiseTables
{
    int32_t permutation[512];
    float gradients1D[2];
    float gradients2D[8][2];
    float gradients3D[16][3];

    NoiseTables()
    {
        for (int i = 0; i < 512; ++i)
            permutation[i] = kPermutation[i & 255];
        gradients1D[0] = 1.0f;
        gradients1D[1] = -1.0f;
        const float r = 0.70710677f;
        const float g2[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {r, r}, {-r, r}, {r, -r}, {-r, -r}};
        for (int i = 0; i < 8; ++i)
            for (int c = 0; c < 2; ++c)
                gradients2D[i][c] = g2[i][c];
        const float g3[16][3] = {{1, 1, 0},  {-1, 1, 0},  {1, -1, 0}, {-1, -1, 0}, {1, 0, 1},  {-1, 0, 1},
                                 {1, 0, -1}, {-1, 0, -1}, {0, 1, 1},  {0, -1, 1},  {0, 1, -1}, {0, -1, -1},
                                 {1, 1, 0},  {-1, 1, 0},  {0, -1, 1}, {0, -1, -1}};
        for (int i = 0; i < 16; ++i)
            for (int c = 0; c < 3; ++c)
                gradients3D[i][c] = g3[i][c];
    }
};

// Filled during static initialisation, before any particle system runs.
const NoiseTables s_Tables;

struct Lattice
{
    float4 u;
    int32_t i0[4];
    int32_t i1[4];
    float4 fade;
    float4 fadeDerivative;
};

inline Lattice MakeLattice(float4 coordinate, float4 frequency)
{
    Lattice l;
    const float4 x = coordinate * frequency;
    const int4 truncated = __builtin_convertvector(x, int4);
    float4 floorValue = __builtin_convertvector(truncated, float4);
    floorValue = floorValue > x ? floorValue - 1.0f : floorValue;
    l.u = x - floorValue;
    const int4 whole = __builtin_convertvector(floorValue, int4);
    for (int k = 0; k < 4; ++k)
    {
        l.i0[k] = whole[k] & 255;
        l.i1[k] = l.i0[k] + 1;
    }
    const float4 u = l.u;
    l.fade = u * u * u * (u * (u * 6.0f - 15.0f) + 10.0f);
    l.fadeDerivative = 30.0f * u * u * (u * (u - 2.0f) + 1.0f);
    return l;
}

inline float4 Lerp4(float4 a, float4 b, float4 t)
{
    return a + t * (b - a);
}
} // namespace

const int32_t* GetNoisePermutationTable()
{
    return s_Tables.permutation;
}

template<>
NoiseDerivatives PerlinNoiseDerivatives<1>(const NoisePoint& point, float4 frequency)
{
    const int32_t* P = s_Tables.permutation;
    const Lattice a = MakeLattice(point.c0, frequency);
    float4 g0, g1;
    for (int k = 0; k < 4; ++k)
    {
        g0[k] = s_Tables.gradients1D[P[a.i0[k]] & 1];
        g1[k] = s_Tables.gradients1D[P[a.i1[k]] & 1];
    }
    const float4 p0 = g0 * a.u;
    const float4 p1 = g1 * (a.u - 1.0f);
    const float4 dp = g0 + a.fade * (g1 - g0) + a.fadeDerivative * (p1 - p0);
    return {2.0f * frequency * dp, MakeFloat4(0.0f)};
}

template<>
NoiseDerivatives PerlinNoiseDerivatives<2>(const NoisePoint& point, float4 frequency)
{
    const int32_t* P = s_Tables.permutation;
    const Lattice a = MakeLattice(point.c0, frequency);
    const Lattice b = MakeLattice(point.c1, frequency);
    float4 g[2][2][2]; // [corner along c0][corner along c1][component]
    for (int k = 0; k < 4; ++k)
    {
        const int32_t i[2] = {a.i0[k], a.i1[k]};
        const int32_t j[2] = {b.i0[k], b.i1[k]};
        for (int ca = 0; ca < 2; ++ca)
            for (int cb = 0; cb < 2; ++cb)
            {
                const float* gradient = s_Tables.gradients2D[P[P[i[ca]] + j[cb]] & 7];
                g[ca][cb][0][k] = gradient[0];
                g[ca][cb][1][k] = gradient[1];
            }
    }
    const float4 u = a.u, v = b.u;
    const float4 p00 = g[0][0][0] * u + g[0][0][1] * v;
    const float4 p10 = g[1][0][0] * (u - 1.0f) + g[1][0][1] * v;
    const float4 p01 = g[0][1][0] * u + g[0][1][1] * (v - 1.0f);
    const float4 p11 = g[1][1][0] * (u - 1.0f) + g[1][1][1] * (v - 1.0f);
    const float4 su = a.fade, sv = b.fade;
    const float4 k1 = p10 - p00, k2 = p01 - p00, k3 = p00 - p10 - p01 + p11;
    float4 blended[2];
    for (int c = 0; c < 2; ++c)
        blended[c] = g[0][0][c] + su * (g[1][0][c] - g[0][0][c]) +
                     sv * ((g[0][1][c] - g[0][0][c]) + su * (g[0][0][c] - g[1][0][c] - g[0][1][c] + g[1][1][c]));
    const float4 d0 = blended[0] + a.fadeDerivative * (k1 + sv * k3);
    const float4 d1 = blended[1] + b.fadeDerivative * (k2 + su * k3);
    const float4 scale = 1.4142135f * frequency;
    return {scale * d0, scale * d1};
}

template<>
NoiseDerivatives PerlinNoiseDerivatives<3>(const NoisePoint& point, float4 frequency)
{
    const int32_t* P = s_Tables.permutation;
    const Lattice a = MakeLattice(point.c0, frequency);
    const Lattice b = MakeLattice(point.c1, frequency);
    const Lattice c = MakeLattice(point.c2, frequency);
    float4 g[2][2][2][3]; // [a][b][c][component]
    for (int k = 0; k < 4; ++k)
    {
        const int32_t i[2] = {a.i0[k], a.i1[k]};
        const int32_t j[2] = {b.i0[k], b.i1[k]};
        const int32_t l[2] = {c.i0[k], c.i1[k]};
        for (int ca = 0; ca < 2; ++ca)
            for (int cb = 0; cb < 2; ++cb)
                for (int cc = 0; cc < 2; ++cc)
                {
                    const float* gradient = s_Tables.gradients3D[P[P[P[i[ca]] + j[cb]] + l[cc]] & 15];
                    for (int n = 0; n < 3; ++n)
                        g[ca][cb][cc][n][k] = gradient[n];
                }
    }
    const float4 offsets[3][2] = {{a.u, a.u - 1.0f}, {b.u, b.u - 1.0f}, {c.u, c.u - 1.0f}};
    float4 p[2][2][2];
    for (int ca = 0; ca < 2; ++ca)
        for (int cb = 0; cb < 2; ++cb)
            for (int cc = 0; cc < 2; ++cc)
                p[ca][cb][cc] = g[ca][cb][cc][0] * offsets[0][ca] + g[ca][cb][cc][1] * offsets[1][cb] +
                                g[ca][cb][cc][2] * offsets[2][cc];
    const float4 su = a.fade, sv = b.fade, sw = c.fade;
    // Trilinear blend of the gradients' first and second components with the same weights.
    float4 blended[2];
    for (int n = 0; n < 2; ++n)
    {
        const float4 x00 = Lerp4(g[0][0][0][n], g[1][0][0][n], su);
        const float4 x10 = Lerp4(g[0][1][0][n], g[1][1][0][n], su);
        const float4 x01 = Lerp4(g[0][0][1][n], g[1][0][1][n], su);
        const float4 x11 = Lerp4(g[0][1][1][n], g[1][1][1][n], su);
        blended[n] = Lerp4(Lerp4(x00, x10, sv), Lerp4(x01, x11, sv), sw);
    }
    const float4 p000 = p[0][0][0], p100 = p[1][0][0], p010 = p[0][1][0], p110 = p[1][1][0];
    const float4 p001 = p[0][0][1], p101 = p[1][0][1], p011 = p[0][1][1], p111 = p[1][1][1];
    const float4 dBlendU = (p100 - p000) + sv * (p000 - p100 - p010 + p110) + sw * (p000 - p100 - p001 + p101) +
                           sv * sw * (p100 - p000 + p010 - p110 + p001 - p101 - p011 + p111);
    const float4 dBlendV = (p010 - p000) + su * (p000 - p010 - p100 + p110) + sw * (p000 - p010 - p001 + p011) +
                           su * sw * (p010 - p000 + p100 - p110 + p001 - p011 - p101 + p111);
    const float4 d0 = blended[0] + a.fadeDerivative * dBlendU;
    const float4 d1 = blended[1] + b.fadeDerivative * dBlendV;
    return {frequency * d0, frequency * d1};
}

template<int kDimensions>
NoiseDerivatives SampleNoiseOctaves(const NoisePoint& point, float4 frequency, int32_t octaves, float4 octaveScale,
                                    float4 octaveMultiplier)
{
    NoiseDerivatives sum = PerlinNoiseDerivatives<kDimensions>(point, frequency);
    float4 amplitude = MakeFloat4(1.0f);
    float4 total = MakeFloat4(1.0f);
    float4 f = frequency;
    for (int32_t octave = 1; octave < octaves; ++octave)
    {
        f = f * octaveScale;
        amplitude = amplitude * octaveMultiplier;
        total = total + amplitude;
        const NoiseDerivatives e = PerlinNoiseDerivatives<kDimensions>(point, f);
        sum.d0 = sum.d0 + amplitude * e.d0;
        sum.d1 = sum.d1 + amplitude * e.d1;
    }
    return {sum.d0 / total, sum.d1 / total};
}

template NoiseDerivatives SampleNoiseOctaves<1>(const NoisePoint&, float4, int32_t, float4, float4);
template NoiseDerivatives SampleNoiseOctaves<2>(const NoisePoint&, float4, int32_t, float4, float4);
template NoiseDerivatives SampleNoiseOctaves<3>(const NoisePoint&, float4, int32_t, float4, float4);
