#pragma once
// AllocatorLock: guards an allocator's bookkeeping, which is held for a few dozen
// nanoseconds at a time. Spins briefly, then yields the processor; not recursive.
//
//     AllocatorLockGuard guard(m_Lock);

#include <atomic>
#include <sched.h>

class AllocatorLock
{
public:
    void Lock()
    {
        if (__builtin_expect(!m_Locked.exchange(true, std::memory_order_acquire), 1))
            return;
        LockContended();
    }
    void Unlock() { m_Locked.store(false, std::memory_order_release); }

private:
    // Kept out of line so the uncontended path saves no registers.
    __attribute__((noinline)) void LockContended()
    {
        do
        {
            int spins = 0;
            while (m_Locked.load(std::memory_order_relaxed))
            {
                if (++spins < 64)
                    __builtin_ia32_pause();
                else
                    sched_yield(); // the holder may have been preempted
            }
        } while (m_Locked.exchange(true, std::memory_order_acquire));
    }

    std::atomic<bool> m_Locked{false};
};

class AllocatorLockGuard
{
public:
    explicit AllocatorLockGuard(AllocatorLock& lock) : m_Lock(lock) { m_Lock.Lock(); }
    ~AllocatorLockGuard() { m_Lock.Unlock(); }
    AllocatorLockGuard(const AllocatorLockGuard&) = delete;
    AllocatorLockGuard& operator=(const AllocatorLockGuard&) = delete;

private:
    AllocatorLock& m_Lock;
};
