#include "Runtime/ParticleModules/ParticleRandom.h"

float4 RandomFromParticleSeed4(uint4 seeds, uint32_t offset)
{
    // The first step of four generators seeded with seed + offset, in the seeding's closed form.
    uint4 s = seeds + offset;
    uint4 w = s * 1790253981u + 1900727103u;
    uint4 t = s ^ (s << 11);
    return Random01(w ^ (w >> 19) ^ t ^ (t >> 8));
}
