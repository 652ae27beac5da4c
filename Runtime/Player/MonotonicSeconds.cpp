#include "Runtime/Player/MonotonicSeconds.h"

#include <cstdint>

#include "Kits/SystemShell/Foundation/Clock.h"

namespace
{
plat::Clock* s_Clock = nullptr;
bool s_HasBase = false;
int64_t s_BaseTicks = 0;

plat::Clock& CurrentClock()
{
    return s_Clock != nullptr ? *s_Clock : plat::Clock::shared();
}
} // namespace

double GetMonotonicSeconds()
{
    const int64_t now = CurrentClock().nowTicks();
    if (!s_HasBase)
    {
        s_BaseTicks = now;
        s_HasBase = true;
    }
    // Whole ticks first, then one division: tick k of a 60 Hz clock reads exactly k / 60.
    return plat::Clock::ticksToSeconds(now - s_BaseTicks);
}

void SetMonotonicClock(plat::Clock* clock)
{
    s_Clock = clock;
    s_HasBase = false;
}
