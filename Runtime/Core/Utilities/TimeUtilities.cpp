#include "Runtime/Core/Utilities/TimeUtilities.h"

#include <ctime>

// The system's monotonic clock already counts in nanoseconds: one tick is one nanosecond.
uint64_t GetMonotonicTicks()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000ull + static_cast<uint64_t>(now.tv_nsec);
}

uint64_t TicksToNanoseconds(uint64_t ticks)
{
    return ticks;
}
