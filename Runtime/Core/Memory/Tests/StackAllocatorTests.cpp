#include "Runtime/Core/Memory/StackAllocator.h"

#include "Runtime/Core/Memory/Tests/MemoryTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
struct StackFixture
{
    std::unique_ptr<MemoryManager> manager = MemoryTest::MakeManager();
    StackAllocator stack{4096, kMemTempOverflow, "ALLOC_TEMP_THREAD", *manager};
};
}

TEST(StackAllocator, OutOfOrderFreesKeepTheirRoomUntilTheTopGoes)
{
    StackFixture f;
    char* a = static_cast<char*>(f.stack.Allocate(100, 16));
    char* b = static_cast<char*>(f.stack.Allocate(100, 16));
    char* c = static_cast<char*>(f.stack.Allocate(100, 16));
    ASSERT_TRUE(a && b && c);
    EXPECT_TRUE(a < b && b < c);
    EXPECT_EQ(f.stack.GetNumberOfAllocations(), 3);

    f.stack.Deallocate(b); // not the top: only marked
    EXPECT_EQ(f.stack.GetAllocatedMemorySize(), 200u);
    char* d = static_cast<char*>(f.stack.Allocate(100, 16));
    EXPECT_GT(d, c);
    f.stack.Deallocate(d);
    char* d2 = static_cast<char*>(f.stack.Allocate(100, 16));
    EXPECT_EQ(d2, d); // the top's room comes back at once
    f.stack.Deallocate(d2);
    f.stack.Deallocate(c); // pops c and the freed b beneath it
    char* e = static_cast<char*>(f.stack.Allocate(100, 16));
    EXPECT_EQ(e, b);
    f.stack.Deallocate(e);
    f.stack.Deallocate(a);
    EXPECT_TRUE(f.stack.IsEmpty());
    EXPECT_EQ(f.stack.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(f.stack.GetNumberOfAllocations(), 0);
    EXPECT_EQ(f.stack.GetReservedMemorySize(), 4096u);
}

TEST(StackAllocator, RequestsThatDoNotFitGoToTheOverflowLabel)
{
    StackFixture f;
    BaseAllocator* overflow = f.manager->GetAllocator(kMemTempOverflow);
    const int before = overflow->GetNumberOfAllocations();
    void* inside = f.stack.Allocate(3000, 16);
    void* outside = f.stack.Allocate(2000, 16);
    EXPECT_TRUE(f.stack.InBuffer(inside));
    EXPECT_FALSE(f.stack.InBuffer(outside));
    EXPECT_EQ(overflow->GetNumberOfAllocations(), before + 1);
    EXPECT_TRUE(f.stack.Contains(outside)); // through the overflow label's allocator
    void* aligned = f.stack.Allocate(16, 4096);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 4096, 0u);
    f.stack.Deallocate(aligned);
    f.stack.Deallocate(outside);
    f.stack.Deallocate(inside);
    EXPECT_EQ(overflow->GetNumberOfAllocations(), before);
    EXPECT_FALSE(f.stack.Contains(inside)); // empty stack: no pointer inside is live
}

TEST(StackAllocator, ReallocateGrowsTheTopInPlaceAndMovesOthers)
{
    StackFixture f;
    unsigned char* a = static_cast<unsigned char*>(f.stack.Allocate(64, 16));
    std::memset(a, 0x21, 64);
    unsigned char* b = static_cast<unsigned char*>(f.stack.Allocate(64, 16));
    std::memset(b, 0x43, 64);
    EXPECT_EQ(f.stack.Reallocate(b, 1000, 16), b); // the top grows where it is
    EXPECT_EQ(f.stack.GetPtrSize(b), 1000u);
    EXPECT_EQ(f.stack.Reallocate(a, 32, 16), a); // shrinking stays too
    unsigned char* moved = static_cast<unsigned char*>(f.stack.Reallocate(a, 200, 16));
    EXPECT_NE(moved, a);
    EXPECT_EQ(moved[0], 0x21);
    EXPECT_EQ(moved[31], 0x21);
    unsigned char* spilled = static_cast<unsigned char*>(f.stack.Reallocate(b, 8000, 16)); // beyond the buffer
    EXPECT_FALSE(f.stack.InBuffer(spilled));
    EXPECT_EQ(spilled[63], 0x43);
    f.stack.Deallocate(spilled);
    f.stack.Deallocate(moved);
    EXPECT_TRUE(f.stack.IsEmpty());
    EXPECT_EQ(f.stack.GetAllocatedMemorySize(), 0u);
}

// The figures as read after each step: live bytes and blocks, 16 bytes of overhead a block,
// and the peak, through out-of-order frees, in-place reallocation and a repeated free.
TEST(StackAllocator, StatisticsFollowEveryStep)
{
    StackFixture f;
    char* a = static_cast<char*>(f.stack.Allocate(100, 16));
    char* b = static_cast<char*>(f.stack.Allocate(50, 16));
    char* c = static_cast<char*>(f.stack.Allocate(30, 16));
    struct Expected
    {
        size_t allocated;
        int blocks;
        size_t peak;
    };
    auto check = [&](const Expected& e, const char* step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(f.stack.GetAllocatedMemorySize(), e.allocated);
        EXPECT_EQ(f.stack.GetNumberOfAllocations(), e.blocks);
        EXPECT_EQ(f.stack.GetAllocatorOverhead(), size_t(e.blocks) * 16);
        EXPECT_EQ(f.stack.GetPeakAllocatedMemorySize(), e.peak);
    };
    check({180, 3, 180}, "three blocks");
    f.stack.Deallocate(b);
    check({130, 2, 180}, "middle block freed");
    f.stack.Deallocate(b);
    check({130, 2, 180}, "middle block freed again");
    ASSERT_EQ(f.stack.Reallocate(c, 300, 16), c); // the top grows in place
    check({400, 2, 400}, "top grown");
    char* d = static_cast<char*>(f.stack.Allocate(10, 16));
    EXPECT_GE(d, c + 300); // placed after the grown top, not over it
    check({410, 3, 410}, "block after the grown top");
    f.stack.Deallocate(d);
    f.stack.Deallocate(d);
    check({400, 2, 410}, "popped top freed twice");
    f.stack.Deallocate(c);
    check({100, 1, 410}, "top and the freed block beneath it popped");
    char* e = static_cast<char*>(f.stack.Allocate(20, 16));
    EXPECT_EQ(e, b); // the room above a is free again
    f.stack.Deallocate(e);
    f.stack.Deallocate(a);
    check({0, 0, 410}, "empty");
    EXPECT_TRUE(f.stack.IsEmpty());
}

// A block popped with the top is freed already: freeing it again changes nothing, even once
// a newer block covers its place.
TEST(StackAllocator, FreeingAPoppedBlockAgainChangesNothing)
{
    StackFixture f;
    char* a = static_cast<char*>(f.stack.Allocate(100, 16));
    char* b = static_cast<char*>(f.stack.Allocate(100, 16));
    f.stack.Deallocate(b);
    f.stack.Deallocate(a);
    char* c = static_cast<char*>(f.stack.Allocate(1000, 16));
    ASSERT_EQ(c, a);
    std::memset(c, 0, 1000); // b's old header lies inside c now
    f.stack.Deallocate(b);
    EXPECT_EQ(f.stack.GetAllocatedMemorySize(), 1000u);
    EXPECT_EQ(f.stack.GetNumberOfAllocations(), 1);
    char* d = static_cast<char*>(f.stack.Allocate(10, 16));
    EXPECT_GE(d, c + 1000); // c is still the top
    f.stack.Deallocate(d);
    f.stack.Deallocate(c);
    EXPECT_TRUE(f.stack.IsEmpty());
    EXPECT_EQ(f.stack.GetAllocatedMemorySize(), 0u);
}
