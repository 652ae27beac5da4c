#include "Runtime/Core/Jobs/BoundedSemaphore.h"

#include "Runtime/Core/Threads/AtomicOps.h"

#include <climits>

BoundedSemaphore::BoundedSemaphore(uint64_t maximum) : m_Count(0), m_Maximum(maximum)
{
}

// The full barriers around both operations are their sequentially consistent
// compare-and-swaps on the count (and the semaphore's own wake-up), not separate fences.
void BoundedSemaphore::Signal(int32_t n)
{
    int32_t oldCount = AtomicLoad(&m_Count);
    int32_t newCount;
    for (;;)
    {
        // Compared as signed: a sum still below zero (more blocked waiters than permits given)
        // stays as it is, so that a signal wakes no more waiters than it gives permits and
        // leaves none behind for workers that were never blocked.
        const int64_t sum = static_cast<int64_t>(oldCount) + n;
        newCount = sum > static_cast<int64_t>(m_Maximum) ? static_cast<int32_t>(m_Maximum) : static_cast<int32_t>(sum);
        if (newCount == oldCount)
            return;
        if (AtomicCompareExchange(&m_Count, newCount, oldCount))
            break;
        oldCount = AtomicLoad(&m_Count);
    }
    // One wake-up per blocked waiter whose slot the new count covers.
    const int32_t lastNegative = newCount < 0 ? newCount : 0;
    if (oldCount < lastNegative)
        m_Semaphore.Signal(lastNegative - oldCount);
}

bool BoundedSemaphore::SignalOne()
{
    int32_t oldCount = AtomicLoad(&m_Count);
    for (;;)
    {
        if (oldCount > 0 || m_Maximum == 0)
            return false;
        if (AtomicCompareExchange(&m_Count, oldCount + 1, oldCount))
            break;
        oldCount = AtomicLoad(&m_Count);
    }
    if (oldCount < 0)
        m_Semaphore.Signal();
    return true;
}

void BoundedSemaphore::Wait()
{
    int32_t count;
    for (;;)
    {
        count = AtomicLoad(&m_Count);
        if (count == INT_MIN + 1)
            return; // no room to count one more waiter
        if (AtomicCompareExchange(&m_Count, count - 1, count))
            break;
    }
    if (count <= 0)
        m_Semaphore.WaitForSignal();
}
