#include "Kits/SystemShell/Foundation/Clock.h"

#include "Kits/SystemShell/Foundation/Log.h"
#include "Kits/SystemShell/Foundation/ProcessInfo.h"

#include <cerrno>
#include <cmath>

namespace plat
{
namespace
{
constexpr int64_t kNanosecondsPerSecond = 1000000000;
// ticks = ns * 441 / 625 (705,600,000 / 1,000,000,000 reduced).
constexpr int64_t kTickNumerator = 441;
constexpr int64_t kNanosecondDenominator = 625;

int64_t MonotonicNanoseconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * kNanosecondsPerSecond + now.tv_nsec;
}

Clock::Kind SharedKind()
{
    const std::string requested = ProcessInfo::argumentValue("clock");
    if (requested == "virtual" || requested == "paced")
        return Clock::Kind::Virtual;
    if (requested == "real")
        return Clock::Kind::Real;
    if (!requested.empty())
        Log(LogLevel::Warning, "Unknown clock '%s' (use real, virtual or paced)", requested.c_str());
    // A run without a window has no display to keep time with: it runs as fast as it can.
    if (ProcessInfo::hasArgument("headless") || ProcessInfo::hasArgument("gfx-none"))
        return Clock::Kind::Virtual;
    return Clock::Kind::Real;
}
} // namespace

Clock::Clock(Kind kind, bool paced)
    : m_Kind(kind)
    , m_Paced(paced && kind == Kind::Virtual)
    , m_OriginNanoseconds(kind == Kind::Real || m_Paced ? MonotonicNanoseconds() : 0)
{
}

Clock& Clock::shared()
{
    static Clock s_Clock(SharedKind(), ProcessInfo::argumentValue("clock") == "paced");
    return s_Clock;
}

void Clock::Pace(int64_t ticks) const
{
    if (!m_Paced || ticks == kNever)
        return;
    const __int128 scaled = static_cast<__int128>(ticks) * kNanosecondDenominator;
    __int128 nanoseconds = scaled / kTickNumerator + m_OriginNanoseconds;
    const __int128 limit = static_cast<__int128>(INT64_MAX / 2);
    if (nanoseconds > limit)
        nanoseconds = limit;
    timespec deadline;
    deadline.tv_sec = static_cast<time_t>(nanoseconds / kNanosecondsPerSecond);
    deadline.tv_nsec = static_cast<long>(nanoseconds % kNanosecondsPerSecond);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR)
    {
    }
}

Clock& Clock::realClock()
{
    static Clock s_Clock(Kind::Real);
    return s_Clock;
}

int64_t Clock::nowTicks() const
{
    if (m_Kind == Kind::Virtual)
        return m_VirtualTicks.load(std::memory_order_acquire);
    const __int128 elapsed = MonotonicNanoseconds() - m_OriginNanoseconds;
    return static_cast<int64_t>(elapsed * kTickNumerator / kNanosecondDenominator);
}

void Clock::advanceTo(int64_t ticks)
{
    if (m_Kind != Kind::Virtual)
        return;
    int64_t current = m_VirtualTicks.load(std::memory_order_relaxed);
    while (ticks > current && !m_VirtualTicks.compare_exchange_weak(current, ticks, std::memory_order_acq_rel))
    {
    }
    Pace(ticks);
}

void Clock::advanceBy(int64_t ticks)
{
    if (m_Kind == Kind::Virtual && ticks > 0)
        Pace(m_VirtualTicks.fetch_add(ticks, std::memory_order_acq_rel) + ticks);
}

timespec Clock::monotonicDeadline(int64_t ticks) const
{
    // Round up: ns = ceil(ticks * 625 / 441).
    const __int128 scaled = static_cast<__int128>(ticks) * kNanosecondDenominator;
    __int128 nanoseconds = scaled / kTickNumerator;
    if (scaled % kTickNumerator > 0)
        ++nanoseconds;
    nanoseconds += m_OriginNanoseconds;
    if (nanoseconds < 0)
        nanoseconds = 0;
    const __int128 limit = static_cast<__int128>(INT64_MAX / 2);
    if (nanoseconds > limit)
        nanoseconds = limit;
    timespec result;
    result.tv_sec = static_cast<time_t>(nanoseconds / kNanosecondsPerSecond);
    result.tv_nsec = static_cast<long>(nanoseconds % kNanosecondsPerSecond);
    return result;
}

void Clock::sleepUntil(int64_t ticks)
{
    if (m_Kind == Kind::Virtual)
    {
        advanceTo(ticks);
        return;
    }
    if (ticks == kNever)
        return;
    const timespec deadline = monotonicDeadline(ticks);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR)
    {
    }
}

int64_t Clock::secondsToTicks(double seconds)
{
    if (std::isnan(seconds))
        return 0;
    const double ticks = std::nearbyint(seconds * static_cast<double>(kTicksPerSecond));
    if (ticks >= 9.2e18)
        return kNever;
    if (ticks <= -9.2e18)
        return -kNever;
    return static_cast<int64_t>(ticks);
}
} // namespace plat
