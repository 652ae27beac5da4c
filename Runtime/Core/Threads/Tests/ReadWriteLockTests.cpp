#include "Runtime/Core/Threads/ReadWriteLock.h"

#include "Runtime/Core/Threads/Tests/SpinUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
// Threads of one test, joined when the test body leaves by any path: declared after the
// state they share, they are joined before it goes away.
class Threads
{
public:
    ~Threads() { JoinAll(); }

    template<class Body>
    void Start(Body body)
    {
        m_Threads.emplace_back(body);
    }
    void JoinAll()
    {
        for (std::thread& t : m_Threads)
            t.join();
        m_Threads.clear();
    }

private:
    std::vector<std::thread> m_Threads;
};

// The test thread's own hold, released when the test body leaves by any path, so a
// failed check cannot leave the other threads blocked forever.
class Hold
{
public:
    Hold(ReadWriteLock& lock, bool write) : m_Lock(lock), m_Write(write)
    {
        m_Write ? m_Lock.WriteLock() : m_Lock.ReadLock();
    }
    ~Hold() { Release(); }
    void Release()
    {
        if (!m_Held)
            return;
        m_Held = false;
        m_Write ? m_Lock.WriteUnlock() : m_Lock.ReadUnlock();
    }

private:
    ReadWriteLock& m_Lock;
    bool m_Write;
    bool m_Held = true;
};

constexpr double kLimit = 10.0;
}

TEST(ReadWriteLock, ManyReadersHoldItAtOnce)
{
    ReadWriteLock lock;
    constexpr int kReaders = 4;
    std::atomic<int> inside{0};
    std::atomic<int> allMet{0};
    Threads threads;
    for (int i = 0; i < kReaders; ++i)
        threads.Start([&] {
            ReadLockGuard guard(lock);
            inside.fetch_add(1);
            if (SpinUntil([&] { return inside.load() == kReaders; }, kLimit))
                allMet.fetch_add(1);
        });
    threads.JoinAll();
    EXPECT_EQ(allMet.load(), kReaders);
    EXPECT_EQ(lock.GetActiveReaderCount(), 0u);
}

TEST(ReadWriteLock, AWaitingWriterQueuesNewReadersBehindIt)
{
    ReadWriteLock lock;
    std::atomic<int> sequence{0};
    std::atomic<int> writerTurn{-1}, readerTurn{-1};
    std::atomic<int> activeSeenByWriter{-1};

    Threads threads;
    Hold first(lock, false);
    threads.Start([&] {
        WriteLockGuard guard(lock);
        activeSeenByWriter = static_cast<int>(lock.GetActiveReaderCount());
        writerTurn = sequence.fetch_add(1);
    });
    ASSERT_TRUE(SpinUntil([&] { return lock.GetWriterCount() == 1; }, kLimit));

    threads.Start([&] {
        ReadLockGuard guard(lock);
        readerTurn = sequence.fetch_add(1);
    });
    ASSERT_TRUE(SpinUntil([&] { return lock.GetWaitingReaderCount() == 1; }, kLimit));
    EXPECT_EQ(lock.GetActiveReaderCount(), 1u) << "only the first reader is inside";
    EXPECT_EQ(sequence.load(), 0) << "nobody entered while the first reader holds it";

    first.Release();
    threads.JoinAll();
    EXPECT_EQ(writerTurn.load(), 0);
    EXPECT_EQ(readerTurn.load(), 1);
    EXPECT_EQ(activeSeenByWriter.load(), 0);
    EXPECT_EQ(lock.GetWriterCount(), 0u);
    EXPECT_EQ(lock.GetActiveReaderCount() + lock.GetWaitingReaderCount(), 0u);
}

TEST(ReadWriteLock, ReadersQueuedBehindAWriterEnterTogetherBeforeTheNextWriter)
{
    ReadWriteLock lock;
    constexpr int kReaders = 3;
    std::atomic<int> inside{0}, met{0}, left{0};
    std::atomic<int> leftSeenBySecondWriter{-1};

    Threads threads;
    Hold writer(lock, true);
    for (int i = 0; i < kReaders; ++i)
        threads.Start([&] {
            lock.ReadLock();
            inside.fetch_add(1);
            if (SpinUntil([&] { return inside.load() == kReaders; }, kLimit))
                met.fetch_add(1);
            left.fetch_add(1);
            lock.ReadUnlock();
        });
    ASSERT_TRUE(SpinUntil([&] { return lock.GetWaitingReaderCount() == kReaders; }, kLimit));
    threads.Start([&] {
        WriteLockGuard guard(lock);
        leftSeenBySecondWriter = left.load();
    });
    ASSERT_TRUE(SpinUntil([&] { return lock.GetWriterCount() == 2; }, kLimit));
    EXPECT_EQ(inside.load(), 0);

    writer.Release();
    threads.JoinAll();
    EXPECT_EQ(met.load(), kReaders) << "all queued readers were inside at once";
    EXPECT_EQ(leftSeenBySecondWriter.load(), kReaders) << "the next writer waits for them";
}

TEST(ReadWriteLock, ASecondWriterWaitsForTheFirstWithNoReaderAround)
{
    ReadWriteLock lock;
    std::atomic<bool> entered{false};
    Threads threads;
    Hold first(lock, true);
    threads.Start([&] {
        WriteLockGuard guard(lock);
        entered = true;
    });
    ASSERT_TRUE(SpinUntil([&] { return lock.GetWriterCount() == 2; }, kLimit));
    EXPECT_FALSE(entered.load());
    first.Release();
    threads.JoinAll();
    EXPECT_TRUE(entered.load());
}

TEST(ReadWriteLock, MixedLoadKeepsWritesWholeForReaders)
{
    ReadWriteLock lock;
    constexpr int kThreads = 6;
    constexpr int kRounds = 4000;
    long first = 0, second = 0; // a writer changes both; readers must never see them differ
    std::atomic<long> torn{0}, writes{0};
    Threads threads;
    for (int t = 0; t < kThreads; ++t)
        threads.Start([&, t] {
            for (int i = 0; i < kRounds; ++i)
            {
                if ((i + t) % 8 == 0)
                {
                    WriteLockGuard guard(lock);
                    ++first;
                    ++second;
                    writes.fetch_add(1);
                }
                else
                {
                    ReadLockGuard guard(lock);
                    if (first != second)
                        torn.fetch_add(1);
                }
            }
        });
    threads.JoinAll();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(first, writes.load());
    EXPECT_EQ(lock.GetWriterCount() + lock.GetActiveReaderCount() + lock.GetWaitingReaderCount(), 0u);
}
