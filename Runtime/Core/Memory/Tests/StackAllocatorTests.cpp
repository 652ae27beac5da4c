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
