#pragma once
// BoundedSemaphore: a semaphore whose free permits never exceed a maximum. The job
// queue's idle workers block on one; signals beyond what can be used are dropped, so a
// burst of scheduling leaves at most one permit per worker behind.
//
//     BoundedSemaphore idle(workerCount);
//     // worker:                  // scheduler:
//     idle.Wait();                 idle.Signal(jobsAdded);
//
// The count is positive for free permits and negative for the number of blocked waiters.

#include "Runtime/Core/Threads/Semaphore.h"

#include <cstdint>

class BoundedSemaphore
{
public:
    explicit BoundedSemaphore(uint64_t maximum);
    BoundedSemaphore(const BoundedSemaphore&) = delete;
    BoundedSemaphore& operator=(const BoundedSemaphore&) = delete;

    // Adds n permits, at most up to the maximum, waking one blocked waiter per permit
    // taken below zero: with more waiters blocked than permits given, the rest stay blocked.
    void Signal(int32_t n = 1);
    // Adds one permit unless one is free already: wakes one blocked waiter, or lets the next
    // Wait through. However often it is called before that Wait, at most one waiter goes, so a
    // burst of calls does not wake every waiter. True when it added the permit.
    bool SignalOne();
    // Takes a permit, blocking while there is none.
    void Wait();

    int32_t GetCount() const { return __atomic_load_n(&m_Count, __ATOMIC_SEQ_CST); }
    uint64_t GetMaximum() const { return m_Maximum; }

private:
    volatile int32_t m_Count;
    uint64_t m_Maximum;
    Semaphore m_Semaphore;
};
