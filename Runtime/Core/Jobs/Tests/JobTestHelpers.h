#pragma once
// Test helpers for the job system: a gate a job can be held at, and a look at a group's state.

#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Jobs/JobGroup.h"
#include "Runtime/Core/Threads/Tests/SpinUntil.h"

#include <atomic>
#include <sched.h>

// A job that reports it started, then waits until the test opens the gate.
struct Gate
{
    std::atomic<bool> started{false};
    std::atomic<bool> open{false};
    std::atomic<bool> finished{false};

    static void Hold(void* data)
    {
        Gate* gate = static_cast<Gate*>(data);
        gate->started = true;
        while (!gate->open)
            sched_yield();
        gate->finished = true;
    }
};

inline bool IsFenceRunning(const JobFence& fence)
{
    return static_cast<uint32_t>(fence.group->head.LoadTag()) == fence.version - 1;
}

// True while something (a dependant's jobs or a blocked waiter) waits in a running group.
inline bool HasWaitersAttached(const JobFence& fence)
{
    uint64_t tag;
    void* list = fence.group->head.Load(tag);
    return static_cast<uint32_t>(tag) == fence.version - 1 && list != nullptr;
}
