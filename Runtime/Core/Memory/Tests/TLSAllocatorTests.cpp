#include "Runtime/Core/Memory/TLSAllocator.h"

#include "Runtime/Core/Memory/StackAllocator.h"
#include "Runtime/Core/Memory/Tests/MemoryTestSupport.h"
#include "Runtime/Core/Threads/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <new>
#include <random>
#include <thread>
#include <utility>
#include <vector>

namespace
{
StackAllocator* NewStack(MemoryManager& manager, size_t size)
{
    void* record = manager.Allocate(sizeof(StackAllocator), 16, kMemManager);
    return new (record) StackAllocator(size, kMemTempOverflow, "ALLOC_TEMP_THREAD", manager);
}
}

TEST(TLSAllocator, ServesOnlyThreadsThatHaveAStack)
{
    std::unique_ptr<MemoryManager> manager = MemoryTest::MakeManager(false);
    TLSAllocator<StackAllocator> tls("ALLOC_TEMP_THREAD", *manager);
    EXPECT_FALSE(tls.IsAssigned());
    EXPECT_EQ(tls.Allocate(16, 16), nullptr);
    EXPECT_EQ(tls.Reallocate(nullptr, 16, 16), nullptr);
    int local;
    EXPECT_FALSE(tls.Contains(&local));
    EXPECT_FALSE(tls.TryDeallocate(&local));

    tls.ThreadInitialize(NewStack(*manager, 8192));
    EXPECT_TRUE(tls.IsAssigned());
    void* p = tls.Allocate(100, 16);
    EXPECT_TRUE(tls.Contains(p));
    EXPECT_EQ(tls.GetPtrSize(p), 100u);
    EXPECT_EQ(tls.GetAllocatedMemorySize(), 100u);

    // Another thread sees nothing of this thread's stack, and its own is counted alongside.
    std::promise<void> ready, release;
    std::future<void> released = release.get_future();
    bool otherAssigned = true, otherSees = true;
    std::thread other([&] {
        otherAssigned = tls.IsAssigned();
        otherSees = tls.Contains(p);
        tls.ThreadInitialize(NewStack(*manager, 4096));
        void* q = tls.Allocate(50, 16);
        ready.set_value();
        released.wait();
        tls.Deallocate(q);
        tls.ThreadCleanup();
    });
    ready.get_future().wait();
    EXPECT_EQ(tls.GetAllocatedMemorySize(), 150u);
    EXPECT_EQ(tls.GetReservedMemorySize(), 8192u + 4096u);
    release.set_value();
    other.join();
    EXPECT_FALSE(otherAssigned);
    EXPECT_FALSE(otherSees);
    EXPECT_EQ(tls.GetReservedMemorySize(), 8192u);

    tls.Deallocate(p);
    tls.ThreadCleanup();
    EXPECT_FALSE(tls.IsAssigned());
    EXPECT_EQ(manager->GetFallbackAllocator()->GetNumberOfAllocations(), 0); // records and buffers freed
}

TEST(TLSAllocator, InstancesKeepSeparateThreadSlots)
{
    std::unique_ptr<MemoryManager> manager = MemoryTest::MakeManager(false);
    TLSAllocator<StackAllocator> first("FIRST", *manager);
    TLSAllocator<StackAllocator> second("SECOND", *manager);
    first.ThreadInitialize(NewStack(*manager, 4096));
    EXPECT_TRUE(first.IsAssigned());
    EXPECT_FALSE(second.IsAssigned());
    first.ThreadCleanup();

    // A thread that never cleaned up must not hand its dead stack to a later instance that
    // happens to get the same slot.
    std::promise<void> initialised, replaced;
    std::future<void> replacedFuture = replaced.get_future();
    bool seesOldStack = true;
    auto* shortLived = new TLSAllocator<StackAllocator>("SHORT", *manager);
    TLSAllocator<StackAllocator>* next = nullptr;
    std::thread worker([&] {
        shortLived->ThreadInitialize(NewStack(*manager, 4096));
        StackAllocator* stack = shortLived->GetCurrentAllocator();
        initialised.set_value();
        replacedFuture.wait();
        seesOldStack = next->IsAssigned();
        stack->~StackAllocator();
        manager->Deallocate(stack, kMemManager);
    });
    initialised.get_future().wait();
    delete shortLived;
    next = new TLSAllocator<StackAllocator>("NEXT", *manager);
    replaced.set_value();
    worker.join();
    EXPECT_FALSE(seesOldStack);
    delete next;
    EXPECT_EQ(manager->GetFallbackAllocator()->GetNumberOfAllocations(), 0);
}

// A stack keeps its state in its thread's storage while it serves the thread: blocks and
// figures from before it was installed carry over, and when the thread ends without cleaning
// up, the stack takes its state back, so its figures stay readable (and its blocks counted).
TEST(TLSAllocator, StackFiguresOutliveTheMoveInAndTheThreadsEnd)
{
    std::unique_ptr<MemoryManager> manager = MemoryTest::MakeManager(false);
    TLSAllocator<StackAllocator> tls("ALLOC_TEMP_THREAD", *manager);
    StackAllocator* stack = nullptr;
    std::thread worker([&] {
        stack = NewStack(*manager, 4096);
        void* early = stack->Allocate(300, 16);
        void* kept = stack->Allocate(100, 16);
        tls.ThreadInitialize(stack);
        EXPECT_EQ(tls.GetAllocatedMemorySize(), 400u);
        EXPECT_EQ(stack->GetPeakAllocatedMemorySize(), 400u);
        void* later = tls.Allocate(50, 16);
        tls.Deallocate(later);
        tls.Deallocate(early); // out of order: its room stays until the newer block goes
        EXPECT_EQ(stack->GetNumberOfAllocations(), 1);
        EXPECT_TRUE(tls.Contains(kept));
    });
    worker.join();
    EXPECT_EQ(tls.GetAllocatedMemorySize(), 100u);
    EXPECT_EQ(stack->GetNumberOfAllocations(), 1);
    EXPECT_EQ(stack->GetPeakAllocatedMemorySize(), 450u);
    EXPECT_EQ(tls.GetAllocatorOverhead(), 16u);
}

// Temporary memory through the process-wide manager on a thread of its own (the inline paths
// over the thread's state) while this thread reads the figures: every read is a value the
// owner passed through, and at each handshake the reader sees the owner's figures exactly.
TEST(TLSAllocator, ThreadFiguresReadFromAnotherThreadAreExact)
{
    Thread::SetMainThreadID();
    MemoryManager& manager = GetMemoryManager();
    manager.InitializeThreadTempAllocator(MemoryManager::kMainThreadTempSize);
    BaseAllocator* temp = manager.GetThreadTempAllocator();
    ASSERT_NE(temp, nullptr);
    const size_t base = temp->GetAllocatedMemorySize(); // this thread allocates nothing meanwhile
    constexpr int kRounds = 2000;
    // The owner stops for the exact check at every fortieth round only: each stop waits for the
    // reader to be scheduled, which on a busy machine costs far more than the rounds between.
    constexpr int kRoundsPerHandshake = 40;
    static_assert(kRounds % kRoundsPerHandshake == 0, "the last round is checked");
    std::atomic<int> round{0};
    std::vector<size_t> expected(kRounds);
    std::thread owner([&] {
        manager.InitializeThreadTempAllocator(64 * 1024);
        std::mt19937 random(11);
        std::vector<std::pair<void*, size_t>> live;
        size_t bytes = 0;
        for (int r = 0; r < kRounds; ++r)
        {
            for (int s = 1 + int(random() % 6); s > 0; --s)
            {
                if (live.size() < 6 && (live.empty() || random() % 2))
                {
                    const size_t size = 1 + random() % 300;
                    live.push_back({manager.Allocate(size, 16, kMemTempAlloc), size});
                    bytes += size;
                }
                else
                {
                    manager.Deallocate(live.back().first, kMemTempAlloc);
                    bytes -= live.back().second;
                    live.pop_back();
                }
            }
            expected[size_t(r)] = bytes;
            if ((r + 1) % kRoundsPerHandshake != 0)
                continue;
            // Sleeps until the reader has checked the round: a yielding owner would keep
            // taking the time slices the reader needs to get there.
            round.store(r + 1, std::memory_order_release);
            while (round.load(std::memory_order_acquire) != -(r + 1))
                round.wait(r + 1, std::memory_order_acquire);
        }
        for (; !live.empty(); live.pop_back())
            manager.Deallocate(live.back().first, kMemTempAlloc);
        manager.ThreadCleanup();
    });
    int impossible = 0, mismatched = 0;
    for (int seen = 0; seen < kRounds;)
    {
        const size_t bytes = temp->GetAllocatedMemorySize() - base;
        if (bytes > 6 * 300)
            ++impossible;
        const int now = round.load(std::memory_order_acquire);
        if (now > seen)
        {
            if (temp->GetAllocatedMemorySize() - base != expected[size_t(now - 1)])
                ++mismatched;
            seen = now;
            round.store(-now, std::memory_order_release);
            round.notify_one();
        }
    }
    owner.join();
    EXPECT_EQ(impossible, 0);
    EXPECT_EQ(mismatched, 0);
    EXPECT_EQ(temp->GetAllocatedMemorySize(), base);
}
