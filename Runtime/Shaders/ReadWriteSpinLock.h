#pragma once
// ReadWriteSpinLock: a lock in one 64-bit word for tables read on many threads and changed
// rarely (the property-name table). 0 is free, n is n readers, kWriter is one writer. Readers
// count themselves in unless a writer holds the word; a writer waits for the word to be 0.
// No kernel wait: holds are meant to be a lookup or an insert long.
//
//     ReadWriteSpinLock lock;
//     {
//         ReadWriteSpinLock::ReadGuard read(lock);    // shared
//         ... look up ...
//     }
//     {
//         ReadWriteSpinLock::WriteGuard write(lock);  // exclusive
//         ... insert ...
//     }

#include <atomic>
#include <cstdint>

class ReadWriteSpinLock
{
public:
    static constexpr uint64_t kWriter = 0xFFFFFFF1u;

    ReadWriteSpinLock() = default;
    ReadWriteSpinLock(const ReadWriteSpinLock&) = delete;
    ReadWriteSpinLock& operator=(const ReadWriteSpinLock&) = delete;

    void AcquireRead();
    void ReleaseRead() { m_Word.fetch_sub(1, std::memory_order_release); }
    void AcquireWrite();
    void ReleaseWrite() { m_Word.store(0, std::memory_order_release); }
    // Back to free (static set-up only, before any other thread exists).
    void Reset() { m_Word.store(0, std::memory_order_relaxed); }
    uint64_t GetWord() const { return m_Word.load(std::memory_order_relaxed); }

    class ReadGuard
    {
    public:
        explicit ReadGuard(ReadWriteSpinLock& lock) : m_Lock(lock) { m_Lock.AcquireRead(); }
        ~ReadGuard() { m_Lock.ReleaseRead(); }
        ReadGuard(const ReadGuard&) = delete;
        ReadGuard& operator=(const ReadGuard&) = delete;

    private:
        ReadWriteSpinLock& m_Lock;
    };

    class WriteGuard
    {
    public:
        explicit WriteGuard(ReadWriteSpinLock& lock) : m_Lock(lock) { m_Lock.AcquireWrite(); }
        ~WriteGuard() { m_Lock.ReleaseWrite(); }
        WriteGuard(const WriteGuard&) = delete;
        WriteGuard& operator=(const WriteGuard&) = delete;

    private:
        ReadWriteSpinLock& m_Lock;
    };

private:
    std::atomic<uint64_t> m_Word{0};
};
