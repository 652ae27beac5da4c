#pragma once
// The particle code's random numbers. A module draws values at a particle's birth from its own
// Xorshift128x4 (one step gives the values of a group of four particles); values that must stay
// the same across updates come from RandomFromParticleSeed, stateless from the particle's seed
// and an offset constant of the use.
//
//     Xorshift128x4 random;
//     SeedRandom4(random, settings.randomSeed);      // generator k seeded with seed + 367·k
//     float4 r = Random01(random.Get4());
//     float stable = RandomFromParticleSeed(particleSeed, 0x1234u);

#include <cstdint>

#include "Runtime/Core/Math/Rand.h"
#include "Runtime/ParticleModules/PolynomialCurve.h"

// x = s, then each word 1812433253 times the previous plus 1; one step returns the new w.
typedef Rand Xorshift128;

// Four Xorshift128 side by side, word by word, stepped together.
struct Xorshift128x4 : Rand4
{
    // All four streams hold the seed-0 state until the module seeds them with SeedRandom4.
    Xorshift128x4()
    {
        const Xorshift128 zero(0);
        for (int k = 0; k < 4; ++k)
        {
            x[k] = zero.x;
            y[k] = zero.y;
            z[k] = zero.z;
            w[k] = zero.w;
        }
    }

    uint4 Get4()
    {
        uint4 vx, vw;
        __builtin_memcpy(&vx, x, sizeof(vx));
        __builtin_memcpy(&vw, w, sizeof(vw));
        uint4 t = vx ^ (vx << 11);
        uint4 next = vw ^ (vw >> 19) ^ t ^ (t >> 8);
        __builtin_memcpy(x, y, sizeof(x));
        __builtin_memcpy(y, z, sizeof(y));
        __builtin_memcpy(z, w, sizeof(z));
        __builtin_memcpy(w, &next, sizeof(w));
        return next;
    }
};

// The low 23 bits times the float just above 2^-23 (bits 0x34000001, nearest 1/8388607), so that
// 0x7FFFFF gives exactly 1.
inline float Random01(uint32_t bits)
{
    return static_cast<float>(bits & 0x7FFFFFu) * 1.1920930e-7f;
}

inline float4 Random01(uint4 bits)
{
    int4 masked = (int4)(bits & 0x7FFFFFu);
    return __builtin_convertvector(masked, float4) * 1.1920930e-7f;
}

// Random01 of the first step of an Xorshift128 seeded with seed + offset (modulo 2^32).
inline float RandomFromParticleSeed(uint32_t seed, uint32_t offset)
{
    Xorshift128 random(seed + offset);
    return Random01(random.Get());
}

float4 RandomFromParticleSeed4(uint4 seeds, uint32_t offset);
