#pragma once
// Run loop and timers. Each turn of a run loop:
//   1. pumps host events (the hook a host installs: window, input);
//   2. runs the blocks queued before this turn began (from any thread; a block queued during
//      a turn, delay 0 included, runs on the next one);
//   3. fires the due timers, in deadline order;
//   4. waits until the next timer deadline, the run's end date, or a wake-up (a block queued
//      from another thread wakes a waiting loop). On a real clock the wait goes to the
//      absolute deadline, so a repeating timer does not drift; on a virtual clock the loop
//      does not wait at all but moves the clock exactly to the next deadline.
//
//     plat::RunLoop& loop = plat::RunLoop::main();
//     auto tick = loop.scheduleTimer(1.0 / 60.0, true, [](plat::Timer&) { frame(); });
//     loop.performAfterDelay(0, [] { startEngine(); });               // next turn
//     loop.runUntil(loop.clock().now() + 1.0);                         // one second
//     tick->invalidate();
//
// Modes: timers and blocks belong to a mode (kDefaultMode, kTrackingMode) or to
// kCommonModes (both); a run in a mode serves only what belongs to it. The main thread's
// loop reads Clock::shared(); other threads' loops read a real clock, because worker threads
// keep real time even when the main clock is virtual.
// A repeating timer is rescheduled from its planned fire date, not from when it fired; if it
// fell behind by several intervals it fires once and skips to the next future date.

#include "Kits/SystemShell/Foundation/Clock.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace plat
{
class RunLoop;

class Timer
{
public:
    using Block = std::function<void(Timer&)>;

    // Not scheduled yet: add it to a run loop (its first fire date is then one interval on,
    // unless setFireDate chose one). An interval of 0 or less fires once per turn at most.
    static std::shared_ptr<Timer> create(double intervalSeconds, bool repeats, Block block);
    static std::shared_ptr<Timer> createWithTicks(int64_t intervalTicks, bool repeats, Block block);

    double timeInterval() const { return Clock::ticksToSeconds(m_IntervalTicks); }
    int64_t intervalTicks() const { return m_IntervalTicks; }
    bool repeats() const { return m_Repeats; }
    double fireDate() const { return Clock::ticksToSeconds(m_FireTicks.load()); }
    int64_t fireTicks() const { return m_FireTicks.load(); }
    // Moves the next fire date (clock seconds or ticks); wakes the loop that holds the timer.
    void setFireDate(double seconds);
    void setFireTicks(int64_t ticks);

    bool isValid() const { return m_Valid.load(); }
    // Stops the timer for good; the loop drops it. Any thread.
    void invalidate();
    // Runs the block now; a one-shot timer is invalid afterwards, a repeating one keeps its
    // schedule.
    void fire();

    Timer(int64_t intervalTicks, bool repeats, Block block);

private:
    friend class RunLoop;

    const int64_t m_IntervalTicks;
    const bool m_Repeats;
    Block m_Block;
    std::atomic<bool> m_Valid{true};
    std::atomic<int64_t> m_FireTicks{Clock::kNever};
    std::atomic<RunLoop*> m_Loop{nullptr};
    uint64_t m_Sequence = 0; // order of addition, for equal deadlines
};

class RunLoop
{
public:
    static constexpr const char* kDefaultMode = "kCFRunLoopDefaultMode";
    static constexpr const char* kTrackingMode = "UITrackingRunLoopMode";
    static constexpr const char* kCommonModes = "kCFRunLoopCommonModes";

    explicit RunLoop(Clock& clock);
    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // The main thread's loop (the process's first thread).
    static RunLoop& main();
    // The calling thread's loop, made on first use.
    static RunLoop& current();
    static bool isMainThread();

    Clock& clock() const { return m_Clock; }

    // Queues a block for the next turn; any thread. Wakes the loop.
    void performBlock(std::function<void()> block, std::string_view mode = kCommonModes);
    // Delay 0 or less: the next turn; otherwise a one-shot timer in the default mode.
    void performAfterDelay(double seconds, std::function<void()> block);

    // Adds the timer (any thread); its first fire date is one interval from now unless set.
    void addTimer(const std::shared_ptr<Timer>& timer, std::string_view mode = kDefaultMode);
    std::shared_ptr<Timer> scheduleTimer(double intervalSeconds, bool repeats, Timer::Block block);

    // Turns until the clock reaches `date` (clock seconds) or stop() is called. Whatever is due
    // at `date` itself still runs.
    void runUntil(double date, std::string_view mode = kDefaultMode);
    void runUntilTicks(int64_t ticks, std::string_view mode = kDefaultMode);
    // Turns until stop().
    void run(std::string_view mode = kDefaultMode);
    // One turn, waiting no later than `beforeDate`.
    void runMode(std::string_view mode, double beforeDate);
    // Makes the innermost run return after its current turn; any thread.
    void stop();
    // Pumps host events only: no blocks, no timers, no waiting.
    void acceptInput(std::string_view mode, double beforeDate);
    // The host's event pump, called at the start of every turn and by acceptInput.
    void setHostEventPump(std::function<void()> pump);
    // Ends a wait early; any thread.
    void wakeUp();

    // The mode of the innermost run, empty when not running. The loop's own thread only: the
    // stack of runs is that thread's, so entering and leaving a run takes no lock.
    std::string currentMode() const;
    // Turns begun so far.
    uint64_t turnCount() const { return m_Turn.load(); }
    size_t timerCount() const;

private:
    struct QueuedBlock
    {
        std::function<void()> block;
        std::string mode;
        uint64_t turn; // queued during (or after) this turn; runs on a later one
    };
    struct TimerEntry
    {
        std::shared_ptr<Timer> timer;
        std::string mode;
    };

    static bool modeMatches(const std::string& entryMode, std::string_view runMode);
    void runSteps(std::string_view mode);
    void fireTimers(std::string_view mode);
    void dropInvalidTimers();
    void waitStep(std::string_view mode, int64_t limitTicks);
    void detachTimer(Timer& timer);
    // Lowers m_EarliestFire to `ticks` unless it is already as early; any thread.
    void lowerEarliestFire(int64_t ticks);
    // A timer of this loop now fires at `ticks`: lowers the earliest fire date and wakes the loop.
    void timerMoved(int64_t ticks);

    friend class Timer;

    Clock& m_Clock;
    mutable std::mutex m_Lock;
    std::condition_variable m_Wake;
    bool m_WakePending = false;
    std::atomic<bool> m_StopRequested{false}; // written under m_Lock, read without it by the running loop
    std::deque<QueuedBlock> m_Blocks;
    // Whether a turn has anything to take under the lock: queued blocks or a host pump. Set
    // under m_Lock; read without it at the start of a turn, so that turns with neither (most
    // of them) do not take the lock for nothing.
    std::atomic<bool> m_BlocksOrPump{false};
    std::vector<TimerEntry> m_Timers;
    // No valid timer fires before this tick (kNever: none). Only a bound: whoever adds a timer or
    // moves one earlier lowers it, and only a look over all the timers under m_Lock raises it.
    std::atomic<int64_t> m_EarliestFire{Clock::kNever};
    // A timer was invalidated since the last look, which is then due to drop it.
    std::atomic<bool> m_TimerInvalidated{false};
    uint64_t m_NextTimerSequence = 1;
    std::atomic<uint64_t> m_Turn{0};
    // Stack of nested runs, touched by the loop's own thread only (no lock). Views of the
    // callers' modes: each lives as long as its run call.
    std::vector<std::string_view> m_Modes;
    std::function<void()> m_HostPump;
};
} // namespace plat
