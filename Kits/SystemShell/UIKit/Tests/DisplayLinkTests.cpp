#include "Kits/SystemShell/UIKit/DisplayLink.h"

#include <gtest/gtest.h>

#include <vector>

#include "Kits/SystemShell/Foundation/Clock.h"
#include "Kits/SystemShell/Foundation/RunLoop.h"

using plat::Clock;
using plat::DisplayLink;
using plat::RunLoop;

namespace
{
// A run loop of its own on a virtual clock: the link's ticks are exact.
struct VirtualLoop
{
    Clock clock{Clock::Kind::Virtual};
    RunLoop loop{clock};
};
} // namespace

TEST(DisplayLink, VirtualSecondHoldsExactlyTheIntervalsTicks)
{
    struct Case
    {
        int interval;
        uint64_t ticks;
    };
    for (const Case& c : {Case{1, 60}, Case{2, 30}, Case{3, 20}, Case{0, 60}, Case{-4, 60}})
    {
        VirtualLoop v;
        std::vector<double> times;
        auto link = DisplayLink::create([&](DisplayLink& self) { times.push_back(self.timestamp()); });
        link->setFrameInterval(c.interval);
        link->addToRunLoop(v.loop, RunLoop::kCommonModes);
        v.loop.runUntil(1.0);
        EXPECT_EQ(link->tickCount(), c.ticks) << "interval " << c.interval;
        ASSERT_EQ(times.size(), c.ticks);
        // Each tick is an exact refresh boundary: k * interval / 60 seconds.
        const int step = c.interval < 1 ? 1 : c.interval;
        for (size_t k = 0; k < times.size(); ++k)
            EXPECT_EQ(Clock::secondsToTicks(times[k]),
                      static_cast<int64_t>(k + 1) * step * (Clock::kTicksPerSecond / 60));
        link->invalidate();
    }
}

TEST(DisplayLink, IntervalChangeTakesEffectFromTheLastTick)
{
    VirtualLoop v;
    std::vector<int64_t> ticks;
    auto link = DisplayLink::create([&](DisplayLink& self) {
        ticks.push_back(v.clock.nowTicks());
        if (ticks.size() == 2)
            self.setFrameInterval(3);
    });
    link->addToRunLoop(v.loop, RunLoop::kCommonModes);
    v.loop.runUntil(10.0 / 60.0);
    const int64_t refresh = Clock::kTicksPerSecond / 60;
    EXPECT_EQ(ticks, (std::vector<int64_t>{1 * refresh, 2 * refresh, 5 * refresh, 8 * refresh}));
}

TEST(DisplayLink, PausedSkipsAndInvalidateStopsForGood)
{
    VirtualLoop v;
    int calls = 0;
    auto link = DisplayLink::create([&](DisplayLink& self) {
        if (++calls == 3)
            self.invalidate(); // from inside its own tick
    });
    link->addToRunLoop(v.loop, RunLoop::kCommonModes);
    link->setPaused(true);
    v.loop.runUntil(0.5);
    EXPECT_EQ(calls, 0);
    link->setPaused(false);
    v.loop.runUntil(1.0);
    EXPECT_EQ(calls, 3);
    EXPECT_FALSE(link->isValid());
    EXPECT_EQ(v.loop.timerCount(), 0u);
}

TEST(DisplayLink, RealClockKeepsAbsoluteDeadlines)
{
    RunLoop loop(Clock::realClock());
    std::vector<int64_t> ticks;
    auto link =
        DisplayLink::create([&](DisplayLink& self) { ticks.push_back(Clock::secondsToTicks(self.timestamp())); });
    link->addToRunLoop(loop, RunLoop::kCommonModes);
    loop.runUntil(loop.clock().now() + 6.5 / 60.0);
    link->invalidate();
    ASSERT_GE(ticks.size(), 5u);
    // Whatever the wake-up latency, the ticks stay on the 60 Hz grid that began at the add.
    for (size_t i = 1; i < ticks.size(); ++i)
        EXPECT_EQ((ticks[i] - ticks[0]) % (Clock::kTicksPerSecond / 60), 0);
}
