#include "Runtime/Core/Memory/IphoneNewLabelAllocator.h"

#include "Runtime/Core/Memory/DynamicHeapAllocator.h"
#include "Runtime/Core/Memory/LowLevelAllocator.h"
#include "Runtime/Core/Memory/Tests/MemoryTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <future>
#include <memory>
#include <thread>
#include <vector>

TEST(IphoneNewLabelAllocator, OwnsExactlyItsOwnBlocks)
{
    IphoneNewLabelAllocator allocator;
    EXPECT_STREQ(allocator.GetName(), "IOS new_delete");
    // Blocks of a pool, plain system blocks, stack memory and a pointer nothing in front of
    // which can be read are never claimed: only the allocator's own index is asked.
    DynamicHeapAllocator<LowLevelAllocator> pool(1 << 20, 0, true, "POOL");
    std::vector<void*> pooled;
    for (int i = 0; i < 64; ++i)
        pooled.push_back(pool.Allocate(16 + i * 8, 16));
    void* system = LowLevelAllocator::Malloc(256);
    alignas(16) unsigned char local[64] = {};
    MemoryTest::PointerAfterUnreadablePage unreadable;
    for (void* p : pooled)
        EXPECT_FALSE(allocator.Contains(p));
    EXPECT_FALSE(allocator.Contains(system));
    EXPECT_FALSE(allocator.Contains(local + 16));
    EXPECT_FALSE(allocator.Contains(unreadable.Get()));
    EXPECT_FALSE(allocator.Contains(nullptr));
    EXPECT_FALSE(allocator.TryDeallocate(pooled[0]));
    EXPECT_FALSE(allocator.TryDeallocate(unreadable.Get()));

    void* mine = allocator.Allocate(100, 16);
    EXPECT_TRUE(allocator.Contains(mine));
    EXPECT_FALSE(allocator.Contains(static_cast<char*>(mine) + 16));
    EXPECT_EQ(allocator.GetPtrSize(mine), 100u);
    EXPECT_TRUE(allocator.TryDeallocate(mine));
    EXPECT_FALSE(allocator.Contains(mine));
    EXPECT_FALSE(allocator.TryDeallocate(mine)) << "a second free finds nothing";

    // Blocks of other threads, freed on this one.
    std::vector<void*> fromThreads(4);
    std::vector<std::thread> threads;
    for (void*& p : fromThreads)
        threads.emplace_back([&] { p = allocator.Allocate(48, 16); });
    for (std::thread& t : threads)
        t.join();
    for (void* p : fromThreads)
        EXPECT_TRUE(allocator.TryDeallocate(p));

    for (void* p : pooled)
        pool.Deallocate(p);
    LowLevelAllocator::Free(system);
}

TEST(IphoneNewLabelAllocator, AlignsReallocatesAndKeepsNoStatistics)
{
    IphoneNewLabelAllocator allocator;
    for (size_t alignment : {16, 32, 64, 4096})
    {
        unsigned char* p = static_cast<unsigned char*>(allocator.Allocate(40, alignment));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u);
        std::memset(p, 0x6B, 40);
        unsigned char* q = static_cast<unsigned char*>(allocator.Reallocate(p, 100000, alignment));
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(q) % alignment, 0u);
        EXPECT_EQ(q[0], 0x6B);
        EXPECT_EQ(q[39], 0x6B);
        EXPECT_TRUE(allocator.Contains(q));
        EXPECT_EQ(allocator.GetPtrSize(q), 100000u);
        unsigned char* r = static_cast<unsigned char*>(allocator.Reallocate(q, 8, alignment));
        EXPECT_EQ(r[7], 0x6B);
        allocator.Deallocate(r);
    }
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 0);
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(allocator.Allocate(SIZE_MAX - 8, 16), nullptr);
}

// A freed small block waits in the freeing thread's cache: it serves the next request of its
// class, but until then neither Contains nor a second free takes it for a live block.
TEST(IphoneNewLabelAllocator, FreedBlocksAreServedAgainButNeverClaimed)
{
    IphoneNewLabelAllocator allocator;
    void* p = allocator.Allocate(48, 16);
    allocator.Deallocate(p);
    EXPECT_FALSE(allocator.Contains(p));
    EXPECT_FALSE(allocator.TryDeallocate(p));
    void* q = allocator.Allocate(40, 16); // same 16-byte class
    if (IphoneNewLabelAllocator::KeepsFreedBlocks())
    {
        EXPECT_EQ(q, p);
    }
    EXPECT_TRUE(allocator.Contains(q));
    EXPECT_EQ(allocator.GetPtrSize(q), 40u);
    void* other = allocator.Allocate(200, 16); // another class: not the cached block
    EXPECT_NE(other, q);
    allocator.Deallocate(other);

    // More blocks than a class keeps, made on other threads and freed here: every one is gone
    // (whether kept or given back), and new requests are live and distinct.
    std::vector<void*> made(200);
    std::thread maker([&] {
        for (void*& block : made)
            block = allocator.Allocate(40, 16);
    });
    maker.join();
    for (void* block : made)
        EXPECT_TRUE(allocator.TryDeallocate(block));
    for (void* block : made)
        EXPECT_FALSE(allocator.Contains(block));
    std::vector<void*> again(200);
    for (void*& block : again)
    {
        block = allocator.Allocate(33, 16);
        EXPECT_TRUE(allocator.Contains(block));
    }
    std::sort(again.begin(), again.end());
    EXPECT_EQ(std::adjacent_find(again.begin(), again.end()), again.end());
    for (void* block : again)
        allocator.Deallocate(block);
    allocator.Deallocate(q);
    allocator.ThreadCleanup();
    EXPECT_FALSE(allocator.Contains(q));
}

// Frees of one block racing on several threads: exactly one succeeds (fewer blocks than a
// thread's cache keeps of a class, so none goes back to the system heap meanwhile). A second
// free on another thread, later, finds nothing either, whether the block is still cached or
// has gone back.
TEST(IphoneNewLabelAllocator, OnlyOneOfSeveralFreesOfABlockSucceeds)
{
    // Without the caches the first free hands the block straight back to the system heap, and a
    // racing free reads its tag in memory the heap owns again: the promise needs the caches.
    if (!IphoneNewLabelAllocator::KeepsFreedBlocks())
        GTEST_SKIP() << "freed blocks are not kept (AddressSanitizer build)";
    IphoneNewLabelAllocator allocator;
    constexpr int kBlocks = 24;
    constexpr int kThreads = 4;
    std::vector<void*> blocks(kBlocks);
    for (void*& block : blocks)
        block = allocator.Allocate(64, 16);
    std::atomic<int> waiting{kThreads};
    std::atomic<int> finishing{kThreads};
    std::atomic<int> freed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            waiting.fetch_sub(1);
            while (waiting.load() > 0)
            {
            }
            int mine = 0;
            for (void* block : blocks)
                mine += allocator.TryDeallocate(block);
            freed.fetch_add(mine);
            // A thread's end gives its cache back: not while the others may still ask.
            finishing.fetch_sub(1);
            while (finishing.load() > 0)
            {
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(freed.load(), kBlocks);
    for (void* block : blocks)
        EXPECT_FALSE(allocator.Contains(block));

    std::vector<void*> many(100);
    for (void*& block : many)
        block = allocator.Allocate(64, 16);
    std::thread freer([&] {
        for (void* block : many)
            EXPECT_TRUE(allocator.TryDeallocate(block)); // more than its cache keeps
    });
    freer.join(); // the thread's end gives its cache back
    for (void* block : many)
        EXPECT_FALSE(allocator.TryDeallocate(block));
}

// A thread whose cache still holds blocks of an allocator that is destroyed meanwhile ends
// without touching it; a later allocator in the same place starts with nothing cached.
TEST(IphoneNewLabelAllocator, ThreadOutlivingItsAllocatorLeavesItAlone)
{
    auto allocator = std::make_unique<IphoneNewLabelAllocator>();
    std::vector<void*> blocks(8);
    for (void*& block : blocks)
        block = allocator->Allocate(96, 16);
    std::promise<void> freedAll, destroyed;
    std::thread holder([&] {
        for (void* block : blocks)
            allocator->Deallocate(block);
        freedAll.set_value();
        destroyed.get_future().wait();
    });
    freedAll.get_future().wait();
    allocator.reset();
    allocator = std::make_unique<IphoneNewLabelAllocator>();
    for (void* block : blocks)
        EXPECT_FALSE(allocator->Contains(block));
    destroyed.set_value();
    holder.join();
    void* p = allocator->Allocate(96, 16);
    EXPECT_TRUE(allocator->Contains(p));
    allocator->Deallocate(p);
}
