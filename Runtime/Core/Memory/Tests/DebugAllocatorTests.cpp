#include "Runtime/Core/Memory/DebugAllocator.h"

#include "Runtime/Core/Memory/LowLevelAllocator.h"
#include "Runtime/Core/Memory/Tests/MemoryTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>

TEST(DebugAllocator, BlocksEndAtAGuardPageAndAddressesAreNotReused)
{
    DebugAllocator allocator("ALLOC_DEBUG");
    const size_t page = static_cast<size_t>(getpagesize());
    char* p = static_cast<char*>(allocator.Allocate(100, 16));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    // The block's end lies within one alignment step of the page boundary.
    const uintptr_t end = reinterpret_cast<uintptr_t>(p + 100);
    EXPECT_LT((page - end % page) % page, 16u);
    std::memset(p, 0x42, 100);
    EXPECT_TRUE(allocator.Contains(p));
    EXPECT_FALSE(allocator.Contains(p + 16));
    EXPECT_EQ(allocator.GetPtrSize(p), 100u);
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 100u);
    EXPECT_GE(allocator.GetReservedMemorySize(), page);

    char* q = static_cast<char*>(allocator.Reallocate(p, 300, 64));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(q) % 64, 0u);
    EXPECT_EQ(q[99], 0x42);
    allocator.Deallocate(q);
    char* r = static_cast<char*>(allocator.Allocate(100, 16));
    EXPECT_NE(r, p);
    EXPECT_NE(r, q);
    allocator.Deallocate(r);
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 0);
    EXPECT_EQ(allocator.GetReservedMemorySize(), 0u);
}

TEST(DebugAllocator, WritingPastTheEndFaults)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            DebugAllocator allocator("ALLOC_DEBUG", DebugAllocator::kGuardInaccessible);
            volatile char* p = static_cast<char*>(allocator.Allocate(4096, 16));
            p[4096 + 15] = 1;
            p[4096 + 16] = 1;
        },
        "");
    EXPECT_DEATH(
        {
            DebugAllocator allocator("ALLOC_DEBUG", DebugAllocator::kGuardReadOnly);
            volatile char* p = static_cast<char*>(allocator.Allocate(64, 16));
            char value = p[64 + 16]; // reading the guard page is allowed
            p[64 + 16] = value;
        },
        "");
}

TEST(DebugAllocator, OwnsExactlyItsOwnBlocksWithoutReadingOthers)
{
    DebugAllocator allocator("ALLOC_DEBUG");
    MemoryTest::PointerAfterUnreadablePage unreadable;
    void* system = LowLevelAllocator::Malloc(64);
    char* mine = static_cast<char*>(allocator.Allocate(64, 16));
    ASSERT_NE(mine, nullptr);
    EXPECT_TRUE(allocator.Contains(mine));
    EXPECT_FALSE(allocator.Contains(mine + 16));
    EXPECT_FALSE(allocator.Contains(system));
    EXPECT_FALSE(allocator.Contains(unreadable.Get()));
    EXPECT_FALSE(allocator.TryDeallocate(unreadable.Get()));
    allocator.Deallocate(unreadable.Get()); // not its block: left alone
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 1);
    allocator.Deallocate(mine);
    EXPECT_FALSE(allocator.Contains(mine)) << "the address is unmapped now and never asked about";
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 0);
    LowLevelAllocator::Free(system);
}
