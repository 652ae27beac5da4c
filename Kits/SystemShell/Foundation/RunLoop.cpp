#include "Kits/SystemShell/Foundation/RunLoop.h"

#include <algorithm>
#include <chrono>
#include <sys/syscall.h>
#include <unistd.h>

namespace plat
{
// ---------------------------------------------------------------------------------------------
// Timer
// ---------------------------------------------------------------------------------------------

Timer::Timer(int64_t intervalTicks, bool repeats, Block block)
    : m_IntervalTicks(intervalTicks > 0 ? intervalTicks : 0), m_Repeats(repeats), m_Block(std::move(block))
{
}

std::shared_ptr<Timer> Timer::create(double intervalSeconds, bool repeats, Block block)
{
    return createWithTicks(Clock::secondsToTicks(intervalSeconds), repeats, std::move(block));
}

std::shared_ptr<Timer> Timer::createWithTicks(int64_t intervalTicks, bool repeats, Block block)
{
    return std::make_shared<Timer>(intervalTicks, repeats, std::move(block));
}

void Timer::setFireDate(double seconds)
{
    setFireTicks(Clock::secondsToTicks(seconds));
}

void Timer::setFireTicks(int64_t ticks)
{
    m_FireTicks.store(ticks);
    if (RunLoop* loop = m_Loop.load())
        loop->timerMoved(ticks);
}

void Timer::invalidate()
{
    m_Valid.store(false);
    if (RunLoop* loop = m_Loop.load())
        loop->m_TimerInvalidated.store(true);
}

void Timer::fire()
{
    if (!isValid())
        return;
    if (m_Block)
        m_Block(*this);
    if (!m_Repeats)
        invalidate();
}

// ---------------------------------------------------------------------------------------------
// RunLoop: construction, queues
// ---------------------------------------------------------------------------------------------

RunLoop::RunLoop(Clock& clock) : m_Clock(clock)
{
}

RunLoop::~RunLoop()
{
    std::lock_guard<std::mutex> guard(m_Lock);
    for (TimerEntry& entry : m_Timers)
        entry.timer->m_Loop.store(nullptr);
}

bool RunLoop::isMainThread()
{
    return static_cast<pid_t>(syscall(SYS_gettid)) == getpid();
}

RunLoop& RunLoop::main()
{
    static RunLoop s_Main(Clock::shared());
    return s_Main;
}

RunLoop& RunLoop::current()
{
    if (isMainThread())
        return main();
    thread_local std::unique_ptr<RunLoop> t_Loop;
    if (!t_Loop)
        t_Loop = std::make_unique<RunLoop>(Clock::realClock());
    return *t_Loop;
}

bool RunLoop::modeMatches(const std::string& entryMode, std::string_view runMode)
{
    if (entryMode == runMode)
        return true;
    return entryMode == kCommonModes && (runMode == kDefaultMode || runMode == kTrackingMode);
}

void RunLoop::performBlock(std::function<void()> block, std::string_view mode)
{
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Blocks.push_back(QueuedBlock{std::move(block), std::string(mode), m_Turn.load()});
        m_BlocksOrPump.store(true);
        m_WakePending = true;
    }
    m_Wake.notify_all();
}

void RunLoop::performAfterDelay(double seconds, std::function<void()> block)
{
    if (!(seconds > 0.0))
    {
        performBlock(std::move(block), kDefaultMode);
        return;
    }
    auto timer = Timer::create(seconds, false, [block = std::move(block)](Timer&) { block(); });
    addTimer(timer, kDefaultMode);
}

void RunLoop::addTimer(const std::shared_ptr<Timer>& timer, std::string_view mode)
{
    if (!timer || !timer->isValid())
        return;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        for (const TimerEntry& entry : m_Timers)
        {
            if (entry.timer == timer && entry.mode == mode)
                return;
        }
        if (timer->m_FireTicks.load() == Clock::kNever)
            timer->m_FireTicks.store(m_Clock.nowTicks() + timer->m_IntervalTicks);
        if (timer->m_Sequence == 0)
            timer->m_Sequence = m_NextTimerSequence++;
        timer->m_Loop.store(this);
        lowerEarliestFire(timer->m_FireTicks.load());
        m_Timers.push_back(TimerEntry{timer, std::string(mode)});
        m_WakePending = true;
    }
    m_Wake.notify_all();
}

std::shared_ptr<Timer> RunLoop::scheduleTimer(double intervalSeconds, bool repeats, Timer::Block block)
{
    auto timer = Timer::create(intervalSeconds, repeats, std::move(block));
    addTimer(timer, kDefaultMode);
    return timer;
}

size_t RunLoop::timerCount() const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    size_t count = 0;
    for (const TimerEntry& entry : m_Timers)
        count += entry.timer->isValid() ? 1 : 0;
    return count;
}

void RunLoop::setHostEventPump(std::function<void()> pump)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    m_HostPump = std::move(pump);
    m_BlocksOrPump.store(m_HostPump || !m_Blocks.empty());
}

void RunLoop::lowerEarliestFire(int64_t ticks)
{
    int64_t earliest = m_EarliestFire.load();
    while (ticks < earliest && !m_EarliestFire.compare_exchange_weak(earliest, ticks))
    {
    }
}

void RunLoop::timerMoved(int64_t ticks)
{
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        lowerEarliestFire(ticks);
        m_WakePending = true;
    }
    m_Wake.notify_all();
}

void RunLoop::wakeUp()
{
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_WakePending = true;
    }
    m_Wake.notify_all();
}

void RunLoop::stop()
{
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_StopRequested = true;
        m_WakePending = true;
    }
    m_Wake.notify_all();
}

std::string RunLoop::currentMode() const
{
    return m_Modes.empty() ? std::string() : std::string(m_Modes.back());
}

// ---------------------------------------------------------------------------------------------
// RunLoop: one turn
// ---------------------------------------------------------------------------------------------

void RunLoop::runSteps(std::string_view mode)
{
    const uint64_t turn = m_Turn.fetch_add(1) + 1;

    // One look under the lock for both the pump and the blocks due this turn. A block queued
    // while the flag is read was queued during this turn at the earliest: it runs on the next.
    if (!m_BlocksOrPump.load())
    {
        fireTimers(mode);
        return;
    }
    std::function<void()> pump;
    std::vector<std::function<void()>> ready;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        if (m_HostPump)
            pump = m_HostPump;
        for (auto it = m_Blocks.begin(); it != m_Blocks.end();)
        {
            if (it->turn < turn && modeMatches(it->mode, mode))
            {
                ready.push_back(std::move(it->block));
                it = m_Blocks.erase(it);
            }
            else
                ++it;
        }
        m_BlocksOrPump.store(m_HostPump || !m_Blocks.empty());
    }
    if (pump)
        pump();
    for (std::function<void()>& block : ready)
    {
        if (block)
            block();
    }

    fireTimers(mode);
}

void RunLoop::fireTimers(std::string_view mode)
{
    const int64_t now = m_Clock.nowTicks();
    // Before the earliest fire date, with no timer invalidated since the last look, the look
    // would find nothing to fire and nothing to drop: most turns of a loop that waits for its
    // next frame skip it, and its lock.
    if (now < m_EarliestFire.load() && !m_TimerInvalidated.load())
        return;
    struct Due
    {
        int64_t fireTicks;
        uint64_t sequence;
        std::shared_ptr<Timer> timer;
    };
    // Most turns fire no timer or one (the display link): a few are kept without allocating.
    constexpr size_t kLocalDue = 4;
    Due localDue[kLocalDue];
    std::vector<Due> moreDue;
    size_t dueCount = 0;
    bool anyInvalid = false;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        // Cleared before validity is read: an invalidation the look misses sets it again. (Read
        // first: clearing is a locked write, and most looks find it clear.)
        if (m_TimerInvalidated.load())
            m_TimerInvalidated.store(false);
        // The timers left as they are (not due, or of another mode); those about to fire lower it
        // again as they are rescheduled.
        int64_t earliestLeft = Clock::kNever;
        for (const TimerEntry& entry : m_Timers)
        {
            const int64_t fireTicks = entry.timer->fireTicks();
            const bool valid = entry.timer->isValid();
            anyInvalid = anyInvalid || !valid;
            const bool due = fireTicks <= now && valid && modeMatches(entry.mode, mode);
            if (valid && !due)
                earliestLeft = std::min(earliestLeft, fireTicks);
            if (due)
            {
                if (dueCount < kLocalDue)
                    localDue[dueCount] = Due{fireTicks, entry.timer->m_Sequence, entry.timer};
                else
                {
                    if (dueCount == kLocalDue)
                    {
                        moreDue.reserve(m_Timers.size());
                        for (Due& early : localDue)
                            moreDue.push_back(std::move(early));
                    }
                    moreDue.push_back(Due{fireTicks, entry.timer->m_Sequence, entry.timer});
                }
                ++dueCount;
            }
        }
        // Every other thread lowers it under m_Lock, so a plain store loses none of theirs.
        m_EarliestFire.store(earliestLeft, std::memory_order_release);
    }
    if (dueCount == 0)
    {
        if (anyInvalid)
            dropInvalidTimers();
        return;
    }
    Due* const due = dueCount <= kLocalDue ? localDue : moreDue.data();
    std::sort(due, due + dueCount, [](const Due& a, const Due& b) {
        return a.fireTicks != b.fireTicks ? a.fireTicks < b.fireTicks : a.sequence < b.sequence;
    });
    for (size_t i = 0; i < dueCount; ++i)
    {
        Timer& timer = *due[i].timer;
        // A timer added in several modes is listed once per mode.
        if (i > 0 && due[i - 1].timer.get() == &timer)
            continue;
        const int64_t scheduled = timer.fireTicks();
        if (!timer.isValid() || scheduled > now)
            continue; // invalidated or moved by an earlier timer's block
        if (timer.m_Repeats)
        {
            const int64_t interval = std::max<int64_t>(timer.m_IntervalTicks, 1);
            int64_t next = scheduled + interval;
            if (next <= now)
                next = scheduled + ((now - scheduled) / interval + 1) * interval;
            timer.m_FireTicks.store(next);
            lowerEarliestFire(next);
        }
        if (timer.m_Block)
            timer.m_Block(timer);
        if (!timer.m_Repeats)
            timer.invalidate();
        anyInvalid = anyInvalid || !timer.isValid();
    }

    // Timers invalidated by blocks without firing are dropped at the next turn's look.
    if (anyInvalid)
        dropInvalidTimers();
}

void RunLoop::dropInvalidTimers()
{
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Timers.erase(std::remove_if(m_Timers.begin(), m_Timers.end(),
                                  [](const TimerEntry& entry) {
                                      if (entry.timer->isValid())
                                          return false;
                                      entry.timer->m_Loop.store(nullptr);
                                      return true;
                                  }),
                   m_Timers.end());
}

void RunLoop::waitStep(std::string_view mode, int64_t limitTicks)
{
    std::unique_lock<std::mutex> lock(m_Lock);
    if (m_StopRequested)
        return;
    const uint64_t turn = m_Turn.load();
    for (const QueuedBlock& queued : m_Blocks)
    {
        if (queued.turn <= turn && modeMatches(queued.mode, mode))
        {
            m_WakePending = false;
            return; // runnable on the next turn
        }
    }
    int64_t deadline = limitTicks;
    for (const TimerEntry& entry : m_Timers)
    {
        if (entry.timer->isValid() && modeMatches(entry.mode, mode))
            deadline = std::min(deadline, entry.timer->fireTicks());
    }

    if (m_Clock.isVirtual() && deadline != Clock::kNever)
    {
        // Nothing to wait for in real time: the clock jumps to the deadline.
        m_WakePending = false;
        lock.unlock();
        m_Clock.advanceTo(deadline);
        return;
    }
    if (deadline != Clock::kNever && deadline <= m_Clock.nowTicks())
    {
        m_WakePending = false;
        return;
    }
    if (deadline == Clock::kNever)
    {
        m_Wake.wait(lock, [this] { return m_WakePending; });
    }
    else
    {
        // An absolute CLOCK_MONOTONIC deadline: waits do not accumulate late wake-ups.
        const timespec at = m_Clock.monotonicDeadline(deadline);
        const std::chrono::steady_clock::time_point until(std::chrono::seconds(at.tv_sec) +
                                                          std::chrono::nanoseconds(at.tv_nsec));
        m_Wake.wait_until(lock, until, [this] { return m_WakePending; });
    }
    m_WakePending = false;
}

// ---------------------------------------------------------------------------------------------
// RunLoop: running
// ---------------------------------------------------------------------------------------------

void RunLoop::runUntil(double date, std::string_view mode)
{
    runUntilTicks(Clock::secondsToTicks(date), mode);
}

void RunLoop::runUntilTicks(int64_t ticks, std::string_view mode)
{
    m_Modes.emplace_back(mode);
    for (;;)
    {
        runSteps(mode);
        // Read before it is consumed: most turns find no stop, and the exchange is a locked write.
        if (m_StopRequested.load(std::memory_order_relaxed) && m_StopRequested.exchange(false))
            break;
        if (m_Clock.nowTicks() >= ticks)
            break;
        waitStep(mode, ticks);
    }
    m_Modes.pop_back();
}

void RunLoop::run(std::string_view mode)
{
    runUntilTicks(Clock::kNever, mode);
}

void RunLoop::runMode(std::string_view mode, double beforeDate)
{
    const int64_t limit = Clock::secondsToTicks(beforeDate);
    m_Modes.emplace_back(mode);
    runSteps(mode);
    bool stopped;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        stopped = m_StopRequested.exchange(false);
    }
    if (!stopped && m_Clock.nowTicks() < limit)
        waitStep(mode, limit);
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_StopRequested = false;
    }
    m_Modes.pop_back();
}

void RunLoop::acceptInput(std::string_view mode, double beforeDate)
{
    std::function<void()> pump;
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        pump = m_HostPump;
    }
    if (pump)
        pump();
}
} // namespace plat
