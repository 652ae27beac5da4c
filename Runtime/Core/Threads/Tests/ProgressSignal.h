#pragma once
// Test helper: a thread that finds nothing to do (an empty queue, an empty pool, a full ring)
// sleeps until another thread reports progress, instead of spinning. On a busy machine a
// spinning waiter burns the time slices that the thread it waits for needs, and a test's
// length then depends on how the scheduler happens to order them.
//
//     const uint32_t seen = signal.Snapshot();
//     if (!TryTheOperation() && !signal.WaitPast(seen))
//         ... nobody made progress for the whole limit: a hang, report it
//     signal.Signal(); // after every operation another thread may be waiting for
//
// While nobody waits, the counter is ordered against the structure under test by fences alone,
// which ThreadSanitizer does not model: the helper then adds no happens-before edge that could
// hide a missing one in the structure. Only a thread that goes to sleep meets the mutex.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

class ProgressSignal
{
public:
    // Read before the attempt that may find nothing to do.
    uint32_t Snapshot() const
    {
        const uint32_t seen = m_Count.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_seq_cst);
        return seen;
    }

    // After an operation that may let a waiting thread go on.
    void Signal()
    {
        std::atomic_thread_fence(std::memory_order_seq_cst);
        m_Count.fetch_add(1, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (m_Sleepers.load(std::memory_order_relaxed) != 0)
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Changed.notify_all();
        }
    }

    // Returns true once anyone has signalled since `seen` was taken (at once if someone already
    // has); false only if nobody did for `limitSeconds`, which turns a hang into a failure.
    bool WaitPast(uint32_t seen, double limitSeconds = 60.0)
    {
        m_Sleepers.fetch_add(1, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_seq_cst);
        std::unique_lock<std::mutex> lock(m_Mutex);
        const bool changed = m_Changed.wait_for(lock, std::chrono::duration<double>(limitSeconds),
                                                [&] { return m_Count.load(std::memory_order_relaxed) != seen; });
        m_Sleepers.fetch_sub(1, std::memory_order_relaxed);
        return changed;
    }

private:
    std::atomic<uint32_t> m_Count{0};
    std::atomic<uint32_t> m_Sleepers{0};
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
};
