#include "Runtime/Core/Utilities/TimeUtilities.h"

#include "Runtime/Core/Threads/Thread.h"

#include <gtest/gtest.h>

TEST(TimeUtilities, TicksNeverGoBackAndMeasureASleep)
{
    uint64_t previous = GetMonotonicTicks();
    for (int i = 0; i < 1000; ++i)
    {
        const uint64_t now = GetMonotonicTicks();
        ASSERT_GE(now, previous);
        previous = now;
    }
    const uint64_t start = GetMonotonicTicks();
    Thread::Sleep(0.01);
    EXPECT_GE(TicksToNanoseconds(GetMonotonicTicks() - start), 10000000u);
}
