#include "Runtime/Core/Memory/DynamicHeapAllocator.h"

#include "Runtime/Core/Memory/LowLevelAllocator.h"
#include "Runtime/Core/Memory/Tests/MemoryTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace
{
typedef DynamicHeapAllocator<LowLevelAllocator> Heap;
constexpr size_t kPool = 1 << 20;
}

TEST(DynamicHeapAllocator, SmallRequestsShareAPoolThatGoesWithItsLastBlock)
{
    Heap heap(kPool, 0, true, "ALLOC_FALLBACK");
    std::vector<void*> blocks;
    for (int i = 0; i < 100; ++i)
        blocks.push_back(heap.Allocate(100, 16));
    EXPECT_EQ(heap.GetPoolCount(), 1);
    EXPECT_EQ(heap.GetLargeBlockCount(), 0);
    EXPECT_EQ(heap.GetReservedMemorySize(), kPool);
    EXPECT_EQ(heap.GetNumberOfAllocations(), 100);
    EXPECT_GE(heap.GetAllocatedMemorySize(), 100u * 100);
    EXPECT_GE(heap.GetPtrSize(blocks[0]), 100u);
    EXPECT_TRUE(heap.CheckIntegrity());
    for (void* p : blocks)
    {
        EXPECT_TRUE(heap.Contains(p));
        heap.Deallocate(p);
    }
    EXPECT_EQ(heap.GetPoolCount(), 0);
    EXPECT_EQ(heap.GetReservedMemorySize(), 0u);
    EXPECT_EQ(heap.GetAllocatedMemorySize(), 0u);
}

TEST(DynamicHeapAllocator, RequestsOfHalfAPoolOrMoreBecomeLargeBlocks)
{
    Heap heap(kPool, 0, true, "ALLOC_FALLBACK");
    void* small = heap.Allocate(64, 16); // a pool exists and has room
    struct Case
    {
        size_t size;
        bool large;
    };
    const Case cases[] = {
        {kPool / 4 - 1, false}, {kPool / 2 - 1, false}, {kPool / 2, true}, {kPool, true}, {3 * kPool, true}};
    for (const Case& c : cases)
    {
        const int poolsBefore = heap.GetPoolCount();
        void* p = heap.Allocate(c.size, 16);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(heap.GetLargeBlockCount(), c.large ? 1 : 0) << c.size;
        EXPECT_EQ(heap.GetPoolCount(), poolsBefore) << c.size;
        EXPECT_TRUE(heap.Contains(p));
        if (c.large)
        {
            EXPECT_EQ(heap.GetPtrSize(p), c.size);
            EXPECT_FALSE(heap.Contains(static_cast<char*>(p) + 16)); // large blocks match exactly
        }
        heap.Deallocate(p);
        EXPECT_EQ(heap.GetLargeBlockCount(), 0);
    }
    heap.Deallocate(small);

    // Between a quarter and a half, with no pool to try, it is a large block too.
    void* p = heap.Allocate(kPool / 3, 16);
    EXPECT_EQ(heap.GetLargeBlockCount(), 1);
    EXPECT_EQ(heap.GetPoolCount(), 0);
    heap.Deallocate(p);
    EXPECT_EQ(heap.GetReservedMemorySize(), 0u);
}

TEST(DynamicHeapAllocator, SmallListTakesRequestsBelowItsThreshold)
{
    Heap heap(64 * 1024, 256, true, "TEST_HEAP");
    void* small = heap.Allocate(100, 16);
    void* big = heap.Allocate(1000, 16);
    EXPECT_EQ(heap.GetPoolCount(), 2); // one per list
    heap.Deallocate(small);
    heap.Deallocate(big);
    EXPECT_EQ(heap.GetPoolCount(), 0);
}

TEST(DynamicHeapAllocator, RandomWorkKeepsPoolsConsistentAndBytesIntact)
{
    Heap heap(256 * 1024, 0, true, "TEST_HEAP");
    std::mt19937 random(99);
    struct Live
    {
        unsigned char* p;
        size_t size;
        unsigned char fill;
    };
    std::vector<Live> live;
    for (int step = 0; step < 5000; ++step)
    {
        const int action = random() % 10;
        if (action < 5 || live.empty())
        {
            const size_t size = 1 + random() % (random() % 20 == 0 ? 200000 : 2000);
            const size_t alignment = size_t(16) << (random() % 4);
            unsigned char* p = static_cast<unsigned char*>(heap.Allocate(size, alignment));
            ASSERT_NE(p, nullptr);
            ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u);
            const unsigned char fill = static_cast<unsigned char>(random());
            std::memset(p, fill, size);
            live.push_back({p, size, fill});
        }
        else if (action < 8)
        {
            const size_t index = random() % live.size();
            const Live& block = live[index];
            ASSERT_EQ(block.p[block.size - 1], block.fill);
            heap.Deallocate(block.p);
            live[index] = live.back();
            live.pop_back();
        }
        else
        {
            Live& block = live[random() % live.size()];
            const size_t size = 1 + random() % 100000;
            unsigned char* p = static_cast<unsigned char*>(heap.Reallocate(block.p, size, 16));
            ASSERT_NE(p, nullptr);
            const size_t kept = size < block.size ? size : block.size;
            ASSERT_EQ(p[0], block.fill);
            ASSERT_EQ(p[kept - 1], block.fill);
            std::memset(p, block.fill, size);
            block.p = p;
            block.size = size;
        }
        if (step % 250 == 0)
        {
            ASSERT_TRUE(heap.CheckIntegrity()) << step;
        }
    }
    for (const Live& block : live)
        heap.Deallocate(block.p);
    EXPECT_TRUE(heap.CheckIntegrity());
    EXPECT_EQ(heap.GetNumberOfAllocations(), 0);
    EXPECT_EQ(heap.GetReservedMemorySize(), 0u);
}

TEST(DynamicHeapAllocator, ForeignPointersAndOverflowingSizesAreRefused)
{
    Heap heap(kPool, 0, true, "TEST_HEAP");
    int local = 0;
    EXPECT_FALSE(heap.Contains(&local));
    EXPECT_FALSE(heap.TryDeallocate(&local));
    EXPECT_EQ(heap.Reallocate(&local, 100, 16), nullptr);
    testing::internal::CaptureStdout();
    EXPECT_EQ(heap.Allocate(SIZE_MAX - 20, 16), nullptr);
    EXPECT_TRUE(MemoryTest::Contains(testing::internal::GetCapturedStdout(), "Size overflow in allocator."));
    void* p = heap.Allocate(10, 16);
    EXPECT_EQ(heap.Reallocate(p, 0, 16), nullptr); // frees
    EXPECT_EQ(heap.GetNumberOfAllocations(), 0);
}
