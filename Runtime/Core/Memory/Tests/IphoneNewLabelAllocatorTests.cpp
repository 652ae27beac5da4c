#include "Runtime/Core/Memory/IphoneNewLabelAllocator.h"

#include "Runtime/Core/Memory/DynamicHeapAllocator.h"
#include "Runtime/Core/Memory/LowLevelAllocator.h"
#include "Runtime/Core/Memory/Tests/MemoryTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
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
