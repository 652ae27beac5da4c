#pragma once
// The monotonic tick counter: for measuring intervals, never for wall-clock time.
//
//     const uint64_t start = GetMonotonicTicks();
//     ... // work
//     const double seconds = TicksToNanoseconds(GetMonotonicTicks() - start) * 1e-9;
//
// Ticks count from an arbitrary start and never go backwards; only differences mean
// anything. Callable from any thread.

#include <cstdint>

uint64_t GetMonotonicTicks();
// Converts a number of ticks (usually a difference of two readings) to nanoseconds.
uint64_t TicksToNanoseconds(uint64_t ticks);
