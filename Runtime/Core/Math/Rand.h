#pragma once
// Rand: Marsaglia's xorshift128 generator (four 32-bit words x, y, z, w).
// Rand4: four generators side by side, laid out by word (x of generators 0-3, then y, z, w).
//
//     Rand r(1234);
//     uint32_t bits = r.Get();
//     float f = r.GetFloat();            // 0 … 1
//     Rand4 group;
//     SeedRandom4(group, 1234);          // generator j seeded with 1234 + 367·j
//     Rand& scriptRand = GetScriptingRand();

#include <cstdint>

class Rand
{
public:
    uint32_t x, y, z, w;

    explicit Rand(uint32_t seed = 0) { SetSeed(seed); }

    // x = s, then each word 1812433253 times the previous one plus 1 (modulo 2^32).
    void SetSeed(uint32_t seed)
    {
        x = seed;
        y = 1812433253u * seed + 1u;
        z = 88293849u * seed + 1812433254u;
        w = 1790253981u * seed + 1900727103u;
    }

    // One xorshift128 step; returns the new w.
    uint32_t Get()
    {
        uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }

    // One step, as a float in 0 … 1 from the low 23 bits.
    float GetFloat() { return static_cast<float>(Get() & 0x7FFFFFu) * 1.192093e-7f; }
};

struct Rand4
{
    uint32_t x[4];
    uint32_t y[4];
    uint32_t z[4];
    uint32_t w[4];
};

// Generator j (0-3) seeded as a Rand with seed + 367·j.
void SeedRandom4(Rand4& state, uint32_t seed);

// The script API's global generator, seeded from the time (seconds since the epoch) on first use.
Rand& GetScriptingRand();
