#include "Runtime/Core/Math/Rand.h"

#include <ctime>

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
    static Rand s_ScriptingRand(static_cast<uint32_t>(std::time(nullptr)));
    return s_ScriptingRand;
}
