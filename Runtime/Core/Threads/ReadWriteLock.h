#pragma once
// ReadWriteLock: many readers or one writer. Writer-preferring and not recursive: once a
// writer waits, new readers queue behind it, so a thread that takes the read side twice
// can deadlock against a waiting writer. Take it once and pass it down.
//
//     static ReadWriteLock s_HandlersLock;
//     { ReadLockGuard guard(s_HandlersLock);  ... read the handler chain ... }
//     { WriteLockGuard guard(s_HandlersLock); ... change it ... }
//
// The state is one 64-bit word changed only by compare-and-swap: bits 0-20 the active
// readers, 21-41 the waiting readers, 42-62 the writers (the holder plus those waiting).
// Uncontended, each call is one compare-and-swap; threads block on the two semaphores only
// when they must wait.

#include "Runtime/Core/Threads/Semaphore.h"

#include <cstdint>

class ReadWriteLock
{
public:
    ReadWriteLock() = default;
    ReadWriteLock(const ReadWriteLock&) = delete;
    ReadWriteLock& operator=(const ReadWriteLock&) = delete;

    void ReadLock();
    void ReadUnlock();
    void WriteLock();
    void WriteUnlock();

    // A snapshot of the counters, for diagnostics.
    uint32_t GetActiveReaderCount() const;
    uint32_t GetWaitingReaderCount() const;
    uint32_t GetWriterCount() const;

private:
    int64_t m_State = 0;
    Semaphore m_ReadersSemaphore;
    Semaphore m_WritersSemaphore;
};

class ReadLockGuard
{
public:
    explicit ReadLockGuard(ReadWriteLock& lock) : m_Lock(lock) { m_Lock.ReadLock(); }
    ~ReadLockGuard() { m_Lock.ReadUnlock(); }
    ReadLockGuard(const ReadLockGuard&) = delete;
    ReadLockGuard& operator=(const ReadLockGuard&) = delete;

private:
    ReadWriteLock& m_Lock;
};

class WriteLockGuard
{
public:
    explicit WriteLockGuard(ReadWriteLock& lock) : m_Lock(lock) { m_Lock.WriteLock(); }
    ~WriteLockGuard() { m_Lock.WriteUnlock(); }
    WriteLockGuard(const WriteLockGuard&) = delete;
    WriteLockGuard& operator=(const WriteLockGuard&) = delete;

private:
    ReadWriteLock& m_Lock;
};
