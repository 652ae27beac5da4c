#include "Runtime/Core/Math/Rand.h"

#include <ctime>
#include <random>

void SeedRandom4(Rand4& state, uint32_t seed)
{
    for (uint32_t j = 0; j < 4; ++j)
    {
        Rand r(seed + 367u * j);
        state.x[j] = r.x;
        state.y[j] = r.y;
        state.z[j] = r.z;
        state.w[j] = r.w;
    }
}

Rand& GetScriptingRand()
{
    // The clock's seconds alone gave two programs started in the same second the same draws (two
    // players on one machine drew the same player id); the system's entropy tells them apart.
    static Rand s_ScriptingRand(static_cast<uint32_t>(std::time(nullptr)) ^ std::random_device{}());
    return s_ScriptingRand;
}
