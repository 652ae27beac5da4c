#pragma once
// The noise field's value in double precision, written from its definition (the permutation, the
// gradient tables, the fade curve and the blends), for checking the derivatives the particle
// noise computes in float against central differences.

#include <cmath>
#include <cstdint>

#include "Runtime/ParticleModules/ParticleNoise.h"

namespace noise_reference
{
inline double Fade(double u)
{
    return u * u * u * (u * (u * 6.0 - 15.0) + 10.0);
}

inline void Lattice(double x, int& i0, int& i1, double& u)
{
    const double f = std::floor(x);
    u = x - f;
    i0 = static_cast<int>(static_cast<int64_t>(f) & 255);
    i1 = i0 + 1;
}

inline int P(int i)
{
    return GetNoisePermutationTable()[i];
}

inline double Lerp(double a, double b, double t)
{
    return a + t * (b - a);
}

// The noise value with its variant's scale (2, √2 or 1), at point (c0, c1, c2) and frequency f.
inline double Noise1(double c0, double f)
{
    int i0, i1;
    double u;
    Lattice(c0 * f, i0, i1, u);
    const double g0 = (P(i0) & 1) ? -1.0 : 1.0, g1 = (P(i1) & 1) ? -1.0 : 1.0;
    return 2.0 * Lerp(g0 * u, g1 * (u - 1.0), Fade(u));
}

inline double Noise2(double c0, double c1, double f)
{
    const double r = 0.70710677;
    const double g[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {r, r}, {-r, r}, {r, -r}, {-r, -r}};
    int i[2], j[2];
    double u, v;
    Lattice(c0 * f, i[0], i[1], u);
    Lattice(c1 * f, j[0], j[1], v);
    double p[2][2];
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b)
        {
            const double* gradient = g[P(P(i[a]) + j[b]) & 7];
            p[a][b] = gradient[0] * (u - a) + gradient[1] * (v - b);
        }
    return 1.4142135 * Lerp(Lerp(p[0][0], p[1][0], Fade(u)), Lerp(p[0][1], p[1][1], Fade(u)), Fade(v));
}

inline double Noise3(double c0, double c1, double c2, double f)
{
    const double g[16][3] = {{1, 1, 0},  {-1, 1, 0},  {1, -1, 0}, {-1, -1, 0}, {1, 0, 1},  {-1, 0, 1},
                             {1, 0, -1}, {-1, 0, -1}, {0, 1, 1},  {0, -1, 1},  {0, 1, -1}, {0, -1, -1},
                             {1, 1, 0},  {-1, 1, 0},  {0, -1, 1}, {0, -1, -1}};
    int i[2], j[2], k[2];
    double u, v, w;
    Lattice(c0 * f, i[0], i[1], u);
    Lattice(c1 * f, j[0], j[1], v);
    Lattice(c2 * f, k[0], k[1], w);
    double p[2][2][2];
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b)
            for (int c = 0; c < 2; ++c)
            {
                const double* gradient = g[P(P(P(i[a]) + j[b]) + k[c]) & 15];
                p[a][b][c] = gradient[0] * (u - a) + gradient[1] * (v - b) + gradient[2] * (w - c);
            }
    const double su = Fade(u), sv = Fade(v), sw = Fade(w);
    const double near = Lerp(Lerp(p[0][0][0], p[1][0][0], su), Lerp(p[0][1][0], p[1][1][0], su), sv);
    const double far = Lerp(Lerp(p[0][0][1], p[1][0][1], su), Lerp(p[0][1][1], p[1][1][1], su), sv);
    return Lerp(near, far, sw);
}

inline double Noise(int dimensions, double c0, double c1, double c2, double f)
{
    return dimensions == 1 ? Noise1(c0, f) : dimensions == 2 ? Noise2(c0, c1, f) : Noise3(c0, c1, c2, f);
}

// Central differences along c0 and c1 of the octave sum.
inline void Derivatives(int dimensions, double c0, double c1, double c2, double f, int octaves, double scale,
                        double multiplier, double& d0, double& d1)
{
    const double h = 1e-5;
    auto sum = [&](double x, double y) {
        double total = 0.0, amplitude = 1.0, weight = 0.0, frequency = f;
        for (int o = 0; o < (octaves < 1 ? 1 : octaves); ++o)
        {
            total += amplitude * Noise(dimensions, x, y, c2, frequency);
            weight += amplitude;
            amplitude *= multiplier;
            frequency *= scale;
        }
        return total / weight;
    };
    d0 = (sum(c0 + h, c1) - sum(c0 - h, c1)) / (2.0 * h);
    d1 = (sum(c0, c1 + h) - sum(c0, c1 - h)) / (2.0 * h);
}
} // namespace noise_reference
