#pragma once
// The connect layer's wall clock in milliseconds since the Unix epoch (sessions, event time
// stamps, the custom-event window), and its monotonic nanoseconds (session identifiers). Tests
// install stepped functions; null goes back to the system's clocks.
//
//     SetConnectClockFunctions(&SteppedMs, nullptr);
//     uint64_t now = GetConnectWallClockMs();

#include <cstdint>

namespace QuellinEngine::Connect
{
typedef uint64_t ConnectClockFunction();

// Seconds x 1000 + microseconds / 1000 of the time of day; 0 when it cannot be read.
uint64_t GetConnectWallClockMs();
uint64_t GetConnectMonotonicNs();
void SetConnectClockFunctions(ConnectClockFunction* wallClockMs, ConnectClockFunction* monotonicNs);
} // namespace QuellinEngine::Connect
