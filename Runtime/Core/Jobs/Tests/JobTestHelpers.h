#pragma once
// Test helpers for the job system: the player's start-up, a gate a job can be held at, and a
// look at a group's state.

#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Jobs/JobGroup.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/Tests/SpinUntil.h"
#include "Runtime/Core/Threads/Thread.h"

#include <atomic>
#include <chrono>
#include <sched.h>

// The job system as the player runs it: the main thread recorded and the process-wide memory
// manager started, so queues, nodes and records come from the engine's allocators (a second
// call changes nothing).
inline void StartLikeThePlayer()
{
    Thread::SetMainThreadID();
    GetMemoryManager().InitializeThreadTempAllocator(MemoryManager::kMainThreadTempSize);
}

// A job that reports it started, then waits until the test opens the gate. The held worker
// sleeps meanwhile: spinning, it would take one of a small machine's cores from the threads
// the test is watching.
struct Gate
{
    std::atomic<bool> started{false};
    std::atomic<bool> open{false};
    std::atomic<bool> finished{false};

    static void Hold(void* data)
    {
        Gate* gate = static_cast<Gate*>(data);
        gate->started = true;
        while (!gate->open.load())
            gate->open.wait(false);
        gate->finished = true;
    }

    void Open()
    {
        open = true;
        open.notify_all();
    }
};

// Watches for something that must not happen for a fixed stretch of wall time, handing the
// processor to other threads between looks; true as soon as it is seen. The watch never takes
// longer on a busy machine (counted in yields, it would: each yield there waits out other
// programs' time slices), it only sees less.
template<class Condition>
bool SeenWithin(Condition condition, std::chrono::milliseconds window)
{
    const auto end = std::chrono::steady_clock::now() + window;
    while (std::chrono::steady_clock::now() < end)
    {
        if (condition())
            return true;
        sched_yield();
    }
    return condition();
}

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
