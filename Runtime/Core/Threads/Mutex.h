#pragma once
// Mutex: the engine's one lock type, a recursive POSIX mutex. The owner may lock
// again and must unlock as often. MutexLockGuard holds it for a scope.
//
//     static Mutex s_Lock;
//     {
//         MutexLockGuard guard(s_Lock);
//         ... // guarded work
//     }

#include <pthread.h>

class Mutex
{
public:
    Mutex();
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void Lock();
    void Unlock();
    // True when the lock was taken without waiting.
    [[nodiscard]] bool TryLock();

private:
    pthread_mutex_t m_Mutex;
};

class MutexLockGuard
{
public:
    explicit MutexLockGuard(Mutex& mutex) : m_Mutex(mutex) { m_Mutex.Lock(); }
    ~MutexLockGuard() { m_Mutex.Unlock(); }
    MutexLockGuard(const MutexLockGuard&) = delete;
    MutexLockGuard& operator=(const MutexLockGuard&) = delete;

private:
    Mutex& m_Mutex;
};
