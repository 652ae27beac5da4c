#include "Kits/SystemShell/Foundation/RunLoop.h"

#include "Kits/SystemShell/Foundation/Tests/KitTestSupport.h"

#include <atomic>
#include <cmath>
#include <chrono>
#include <thread>

using plat::Clock;
using plat::RunLoop;
using plat::Timer;

TEST(Clock, TicksHoldCommonRatesExactly)
{
    EXPECT_EQ(Clock::secondsToTicks(1.0 / 60.0) * 60, Clock::kTicksPerSecond);
    EXPECT_EQ(Clock::secondsToTicks(1.0 / 30.0) * 30, Clock::kTicksPerSecond);
    EXPECT_EQ(Clock::secondsToTicks(1.0 / 48000.0) * 48000, Clock::kTicksPerSecond);
    EXPECT_EQ(Clock::secondsToTicks(std::nan("")), 0);
    EXPECT_EQ(Clock::secondsToTicks(1e300), Clock::kNever);

    Clock clock(Clock::Kind::Virtual);
    EXPECT_EQ(clock.now(), 0.0);
    clock.advanceTo(Clock::secondsToTicks(2.0));
    clock.advanceTo(Clock::secondsToTicks(1.0)); // never backwards
    EXPECT_EQ(clock.now(), 2.0);
}

TEST(Clock, RealClockSleepsToAnAbsoluteDeadline)
{
    Clock clock(Clock::Kind::Real);
    const int64_t deadline = clock.nowTicks() + Clock::secondsToTicks(0.02);
    clock.sleepUntil(deadline);
    EXPECT_GE(clock.nowTicks(), deadline);
}

TEST(Clock, PacedClockStepsLikeTheVirtualOneButNeverAheadOfTheWallClock)
{
    Clock paced(Clock::Kind::Virtual, true);
    EXPECT_TRUE(paced.isVirtual());
    EXPECT_TRUE(paced.isPaced());
    EXPECT_FALSE(Clock(Clock::Kind::Real, true).isPaced()) << "only a virtual clock is paced";
    const auto start = std::chrono::steady_clock::now();
    paced.advanceBy(Clock::secondsToTicks(0.03));
    paced.advanceTo(Clock::secondsToTicks(0.06));
    paced.sleepUntil(Clock::secondsToTicks(0.05)); // behind: neither backwards nor a wait
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(paced.nowTicks(), Clock::secondsToTicks(0.06)) << "the time is the steps', not the wall clock's";
    EXPECT_GE(waited, 0.055) << "the advance waited for the wall clock";
}

TEST(RunLoop, BlockQueuedWithDelayZeroRunsOnTheNextTurn)
{
    Clock clock(Clock::Kind::Virtual);
    RunLoop loop(clock);
    std::vector<std::string> order;
    std::vector<uint64_t> turns;
    loop.performBlock([&] {
        order.push_back("first");
        turns.push_back(loop.turnCount());
        loop.performAfterDelay(0, [&] {
            order.push_back("delayed");
            turns.push_back(loop.turnCount());
        });
        loop.performBlock([&] { order.push_back("queued"); });
    });
    loop.runMode(RunLoop::kDefaultMode, 0.0);
    EXPECT_EQ(order, (std::vector<std::string>{"first"}));
    loop.runMode(RunLoop::kDefaultMode, 0.0);
    EXPECT_EQ(order, (std::vector<std::string>{"first", "delayed", "queued"}));
    EXPECT_EQ(turns, (std::vector<uint64_t>{1, 2}));
}

TEST(RunLoop, BlockFromAnotherThreadWakesAWaitingLoop)
{
    for (Clock::Kind kind : {Clock::Kind::Real, Clock::Kind::Virtual})
    {
        SCOPED_TRACE(kind == Clock::Kind::Real ? "real clock" : "virtual clock");
        Clock clock(kind);
        RunLoop loop(clock);
        std::atomic<bool> ran{false};
        std::thread other([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            loop.performBlock([&] {
                ran = true;
                loop.stop();
            });
        });
        const auto started = std::chrono::steady_clock::now();
        loop.run(); // nothing scheduled: waits until the block arrives
        other.join();
        EXPECT_TRUE(ran.load());
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    }
}

TEST(RunLoop, TimersFireInDeadlineOrder)
{
    const struct
    {
        const char* name;
        std::vector<double> fireDates; // in the order the timers are added
        std::vector<int> expected;     // indices in firing order
    } cases[] = {
        {"added in order", {0.1, 0.2, 0.3}, {0, 1, 2}},
        {"added in reverse", {0.3, 0.2, 0.1}, {2, 1, 0}},
        {"equal deadlines keep the order of adding", {0.2, 0.1, 0.2, 0.1}, {1, 3, 0, 2}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (bool allDueAtOnce : {false, true})
        {
            Clock clock(Clock::Kind::Virtual);
            RunLoop loop(clock);
            std::vector<int> fired;
            for (size_t i = 0; i < c.fireDates.size(); ++i)
            {
                auto timer = Timer::create(0, false, [&fired, i](Timer&) { fired.push_back(static_cast<int>(i)); });
                timer->setFireDate(c.fireDates[i]);
                loop.addTimer(timer);
            }
            if (allDueAtOnce)
                clock.advanceTo(Clock::secondsToTicks(1.0)); // every timer is late: one turn fires all
            loop.runUntil(1.0);
            EXPECT_EQ(fired, c.expected) << (allDueAtOnce ? "all due in one turn" : "one by one");
        }
    }
}

// Turns before the earliest fire date do not look at the timers: a timer moved earlier, added
// early, or moved by another timer's block, while the loop turns, must still fire at its date.
TEST(RunLoop, TimersMovedOrAddedWhileTheLoopTurnsFireAtTheirNewDate)
{
    Clock clock(Clock::Kind::Virtual);
    RunLoop loop(clock);
    std::vector<std::pair<std::string, double>> fired;
    auto record = [&](const char* name) {
        return [&fired, &clock, name](Timer&) { fired.push_back({name, clock.now()}); };
    };
    auto late = loop.scheduleTimer(1.0, false, record("late"));
    auto heartbeat = loop.scheduleTimer(0.25, true, record("heartbeat"));
    loop.runUntil(0.3); // the loop has looked: nothing before 0.5
    late->setFireDate(0.4);
    loop.addTimer(Timer::create(0.05, false, record("added")));
    std::shared_ptr<Timer> moved = Timer::create(5.0, false, record("moved by a block"));
    loop.addTimer(moved);
    loop.addTimer(Timer::create(0.3, false, [&](Timer&) {
        fired.push_back({"mover", clock.now()});
        moved->setFireDate(clock.now());
    }));
    loop.runUntil(0.7);
    heartbeat->invalidate();
    // A date the clock passes without the loop turning is found on the loop's next turn.
    loop.scheduleTimer(0.1, false, record("overtaken"));
    clock.advanceTo(Clock::secondsToTicks(0.95));
    loop.runUntil(1.0);
    const std::vector<std::pair<std::string, double>> expected = {
        {"heartbeat", 0.25}, {"added", 0.35},           {"late", 0.4},       {"heartbeat", 0.5},
        {"mover", 0.6},      {"moved by a block", 0.6}, {"overtaken", 0.95},
    };
    ASSERT_EQ(fired.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(fired[i].first, expected[i].first) << i;
        EXPECT_NEAR(fired[i].second, expected[i].second, 1e-6) << expected[i].first;
    }
    EXPECT_EQ(loop.timerCount(), 0u);
}

TEST(RunLoop, VirtualClockRunsSixtyTicksPerSecondExactly)
{
    Clock clock(Clock::Kind::Virtual);
    RunLoop loop(clock);
    std::vector<double> times;
    auto timer = loop.scheduleTimer(1.0 / 60.0, true, [&](Timer&) { times.push_back(clock.now()); });
    loop.runUntil(1.0);
    ASSERT_EQ(times.size(), 60u);
    for (size_t k = 1; k <= times.size(); ++k)
        EXPECT_EQ(times[k - 1], static_cast<double>(k) / 60.0) << "tick " << k;
    EXPECT_EQ(clock.now(), 1.0);
    timer->invalidate();
    loop.runUntil(2.0);
    EXPECT_EQ(times.size(), 60u);
    EXPECT_EQ(loop.timerCount(), 0u);
}

TEST(RunLoop, RealClockTicksDoNotDrift)
{
    // Each tick works for half its interval, so every wake-up is late. The next date must
    // still be planned from the previous plan (an exact multiple of the interval from the
    // first), never from when the work ended, and no tick may fire before its plan.
    Clock clock(Clock::Kind::Real);
    RunLoop loop(clock);
    int ticks = 0;
    bool firedEarly = false;
    std::vector<int64_t> plans; // the plan of each fire
    auto timer = Timer::create(0.01, true, [&](Timer& self) {
        const int64_t planned = plans.empty() ? 0 : plans.back();
        firedEarly = firedEarly || (planned != 0 && clock.nowTicks() < planned);
        const auto busyUntil = std::chrono::steady_clock::now() + std::chrono::microseconds(5000);
        while (std::chrono::steady_clock::now() < busyUntil)
        {
        }
        plans.push_back(self.fireTicks()); // the next plan, set before the block runs
        if (++ticks == 100)
        {
            self.invalidate();
            loop.stop();
        }
    });
    loop.addTimer(timer);
    const int64_t first = timer->fireTicks();
    plans.insert(plans.begin(), first);
    loop.run();
    ASSERT_EQ(ticks, 100);
    EXPECT_FALSE(firedEarly);
    for (size_t k = 1; k < plans.size(); ++k)
    {
        const int64_t sinceFirst = plans[k] - first;
        EXPECT_EQ(sinceFirst % timer->intervalTicks(), 0) << "plan " << k << " drifted";
        EXPECT_GT(plans[k], plans[k - 1]);
    }
    // Under load a late tick skips dates it missed, so there may be more than 100 intervals.
    EXPECT_GE((plans.back() - first) / timer->intervalTicks(), 100);
}

TEST(RunLoop, ModesServeOnlyWhatBelongsToThem)
{
    Clock clock(Clock::Kind::Virtual);
    RunLoop loop(clock);
    std::vector<std::string> ran;
    loop.performBlock([&] { ran.push_back("default"); }, RunLoop::kDefaultMode);
    loop.performBlock([&] { ran.push_back("tracking"); }, RunLoop::kTrackingMode);
    loop.performBlock([&] { ran.push_back("common"); }, RunLoop::kCommonModes);
    loop.runMode(RunLoop::kTrackingMode, 0.0);
    EXPECT_EQ(ran, (std::vector<std::string>{"tracking", "common"}));
    loop.runMode(RunLoop::kDefaultMode, 0.0);
    EXPECT_EQ(ran, (std::vector<std::string>{"tracking", "common", "default"}));
}

TEST(RunLoop, AcceptInputPumpsHostEventsOnly)
{
    Clock clock(Clock::Kind::Virtual);
    RunLoop loop(clock);
    int pumps = 0;
    bool blockRan = false;
    loop.setHostEventPump([&] { ++pumps; });
    loop.performBlock([&] { blockRan = true; });
    auto timer = Timer::create(0, false, [](Timer&) {});
    timer->setFireDate(0.0);
    loop.addTimer(timer);
    loop.acceptInput(RunLoop::kDefaultMode, 0.0);
    EXPECT_EQ(pumps, 1);
    EXPECT_FALSE(blockRan);
    EXPECT_TRUE(timer->isValid());
    loop.runMode(RunLoop::kDefaultMode, 0.0);
    EXPECT_EQ(pumps, 2);
    EXPECT_TRUE(blockRan);
    EXPECT_FALSE(timer->isValid());
}

TEST(RunLoop, LateRepeatingTimerFiresOnceAndKeepsItsSchedule)
{
    Clock clock(Clock::Kind::Virtual);
    RunLoop loop(clock);
    int fired = 0;
    auto timer = loop.scheduleTimer(0.1, true, [&](Timer&) { ++fired; });
    clock.advanceTo(Clock::secondsToTicks(0.35)); // three fire dates passed
    loop.runMode(RunLoop::kDefaultMode, 0.35);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(timer->fireTicks(), Clock::secondsToTicks(0.4));
    timer->invalidate();
}

TEST(RunLoop, MainLoopBelongsToTheMainThread)
{
    EXPECT_TRUE(RunLoop::isMainThread());
    EXPECT_EQ(&RunLoop::current(), &RunLoop::main());
    RunLoop* workerLoop = nullptr;
    bool workerIsMain = true;
    std::thread worker([&] {
        workerLoop = &RunLoop::current();
        workerIsMain = RunLoop::isMainThread();
        EXPECT_FALSE(workerLoop->clock().isVirtual());
    });
    worker.join();
    EXPECT_FALSE(workerIsMain);
    EXPECT_NE(workerLoop, &RunLoop::main());
}
