#include "Runtime/CloudServices/ConnectClock.h"

#include <atomic>
#include <sys/time.h>

#include "Runtime/Core/Utilities/TimeUtilities.h"

namespace QuellinEngine::Connect
{
namespace
{
std::atomic<ConnectClockFunction*> s_WallClock{nullptr};
std::atomic<ConnectClockFunction*> s_Monotonic{nullptr};
} // namespace

uint64_t GetConnectWallClockMs()
{
    if (ConnectClockFunction* function = s_WallClock.load(std::memory_order_acquire))
        return function();
    timeval now{};
    if (gettimeofday(&now, nullptr) != 0)
        return 0;
    return uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_usec) / 1000u;
}

uint64_t GetConnectMonotonicNs()
{
    if (ConnectClockFunction* function = s_Monotonic.load(std::memory_order_acquire))
        return function();
    return TicksToNanoseconds(GetMonotonicTicks());
}

void SetConnectClockFunctions(ConnectClockFunction* wallClockMs, ConnectClockFunction* monotonicNs)
{
    s_WallClock.store(wallClockMs, std::memory_order_release);
    s_Monotonic.store(monotonicNs, std::memory_order_release);
}
} // namespace QuellinEngine::Connect
