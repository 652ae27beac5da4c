#pragma once
// plat::Clock: the time everything in the shell reads (run-loop timers, the display link,
// touch and sensor timestamps, the engine's monotonic seconds). Two kinds:
//   Real     CLOCK_MONOTONIC, counted from the clock's creation.
//   Virtual  stands still until advanced; the run loop advances it exactly to the next
//            deadline whenever it would otherwise wait, so headless runs are deterministic.
// Time is kept as integer ticks of 1/705,600,000 s, a unit that divides every common frame
// and sample rate: 1/60 s is exactly 11,760,000 ticks, so tick k of a 60 Hz timer reads
// exactly k/60 seconds (the double nearest to k/60).
//
//     plat::Clock clock(plat::Clock::Kind::Virtual);
//     clock.advanceTo(plat::Clock::secondsToTicks(1.0 / 60.0));
//     double t = clock.now();                                   // == 1.0 / 60.0
//
//     plat::Clock& shared = plat::Clock::shared();   // "-clock virtual|real", else virtual when windowless
//     ("-headless", "-gfx-none")
//
// Reads are thread-safe; only one thread (the main run loop's) advances a virtual clock.

#include <atomic>
#include <cstdint>
#include <ctime>

namespace plat
{
class Clock
{
public:
    enum class Kind
    {
        Real,
        Virtual,
    };

    static constexpr int64_t kTicksPerSecond = 705600000;
    static constexpr int64_t kNever = INT64_MAX;

    // A paced clock is virtual (fixed steps, advanced by the frame loop) but never ahead of the
    // wall clock: an advance past the real time elapsed since its creation sleeps until the wall
    // clock catches up. Two programs that talk to each other keep their time in step with it.
    explicit Clock(Kind kind, bool paced = false);

    // The process's clock, made on first use: "-clock virtual", "-clock paced" or "-clock real"
    // when given; otherwise virtual for a windowless run ("-headless" or "-gfx-none"), real for
    // the rest.
    static Clock& shared();
    // A real clock for threads that must not follow the virtual one (worker run loops).
    static Clock& realClock();

    Kind kind() const { return m_Kind; }
    bool isVirtual() const { return m_Kind == Kind::Virtual; }
    bool isPaced() const { return m_Paced; }

    int64_t nowTicks() const;
    double now() const { return ticksToSeconds(nowTicks()); }

    // Virtual: moves the time forward to `ticks` (never backwards); paced, then waits until the
    // wall clock has reached it. Real: nothing.
    void advanceTo(int64_t ticks);
    void advanceBy(int64_t ticks);

    // Real: sleeps until the absolute deadline (clock_nanosleep with TIMER_ABSTIME, so that
    // repeated waits do not drift). Virtual: advances to the deadline at once.
    void sleepUntil(int64_t ticks);

    // The CLOCK_MONOTONIC instant of a real clock's tick (rounded up, so a wait to it never
    // wakes early).
    timespec monotonicDeadline(int64_t ticks) const;

    // Nearest tick; non-finite or out-of-range seconds saturate (NaN gives 0).
    static int64_t secondsToTicks(double seconds);
    static double ticksToSeconds(int64_t ticks)
    {
        return static_cast<double>(ticks) / static_cast<double>(kTicksPerSecond);
    }

private:
    void Pace(int64_t ticks) const;

    const Kind m_Kind;
    const bool m_Paced;
    int64_t m_OriginNanoseconds = 0; // real and paced: CLOCK_MONOTONIC at creation
    std::atomic<int64_t> m_VirtualTicks{0};
};
} // namespace plat
