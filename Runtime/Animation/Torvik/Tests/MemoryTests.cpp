#include "Runtime/Animation/Torvik/Memory.h"

#include <cstring>

#include <gtest/gtest.h>

#include "Runtime/Animation/Torvik/OffsetPtr.h"

namespace
{
using torvik::memory::ChainedAllocator;
using torvik::memory::InPlaceAllocator;
using torvik::memory::TorvikAllocator;

int CountBlocks(const ChainedAllocator& chain)
{
    int n = 0;
    for (const ChainedAllocator::Block* b = chain.head; b != nullptr; b = b->next)
        ++n;
    return n;
}

bool InBlock(const ChainedAllocator::Block* block, const void* p, uint64_t size)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(p);
    return bytes >= block->dataStart && bytes + size <= block->dataStart + block->capacity;
}

TEST(ChainedAllocator, RequestAboveBlockSizeGetsItsOwnCapacityAndTheNextSmallOneANewBlock)
{
    ChainedAllocator chain(4096);
    void* big = chain.Allocate(10000, 16);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(chain.head->capacity, 10000u);
    EXPECT_TRUE(InBlock(chain.head, big, 10000));
    void* small = chain.Allocate(8, 4);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(CountBlocks(chain), 2);
    EXPECT_EQ(chain.tail->capacity, 4096u);
    EXPECT_TRUE(InBlock(chain.tail, small, 8));
}

TEST(ChainedAllocator, LargeAlignmentStillLeavesTheFullCapacity)
{
    ChainedAllocator chain(256);
    uint8_t* p = static_cast<uint8_t*>(chain.Allocate(256, 32));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 32, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(chain.head->dataStart) % 32, 0u);
    // The header room is exactly 24 rounded to the alignment, so the request covers the capacity.
    EXPECT_EQ(chain.head->dataStart - reinterpret_cast<uint8_t*>(chain.head), 32);
    // Every byte of the capacity is writable past the aligned start.
    std::memset(p, 0xab, 256);
    EXPECT_EQ(CountBlocks(chain), 1);
    EXPECT_EQ(chain.cursor, p + 256);
}

TEST(ChainedAllocator, ConsecutiveRequestsShareABlockAtTheirAlignment)
{
    ChainedAllocator chain(4096);
    uint8_t* a = static_cast<uint8_t*>(chain.Allocate(3, 1));
    uint8_t* b = static_cast<uint8_t*>(chain.Allocate(4, 4));
    uint8_t* c = static_cast<uint8_t*>(chain.Allocate(16, 16));
    EXPECT_EQ(b, a + 4);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(c) % 16, 0u);
    EXPECT_GT(c, b);
    EXPECT_EQ(CountBlocks(chain), 1);
}

TEST(ChainedAllocator, ReserveZeroDoesNothing)
{
    ChainedAllocator chain(4096);
    chain.Reserve(0);
    EXPECT_EQ(chain.head, nullptr);
    EXPECT_EQ(chain.cursor, nullptr);
    chain.Allocate(8, 8);
    ChainedAllocator::Block* before = chain.tail;
    uint8_t* cursor = chain.cursor;
    chain.Reserve(0);
    EXPECT_EQ(chain.tail, before);
    EXPECT_EQ(chain.cursor, cursor);
}

TEST(ChainedAllocator, ReservedBytesWithPaddingStayInOneBlockAndOneMoreByteOpensANewBlock)
{
    // Parts of 5 (align 1), 12 (align 4) and 32 (align 16): 5 + 3 padding + 12 + 12 padding + 32.
    const uint64_t n = 64;
    ChainedAllocator chain(4096);
    chain.Allocate(8, 8); // an earlier block: Reserve appends after it
    chain.Reserve(n);
    ASSERT_EQ(CountBlocks(chain), 2);
    ChainedAllocator::Block* reserved = chain.tail;
    EXPECT_EQ(reserved->capacity, n);
    void* a = chain.Allocate(5, 1);
    void* b = chain.Allocate(12, 4);
    void* c = chain.Allocate(32, 16);
    EXPECT_TRUE(InBlock(reserved, a, 5));
    EXPECT_TRUE(InBlock(reserved, b, 12));
    EXPECT_TRUE(InBlock(reserved, c, 32));
    EXPECT_EQ(chain.cursor, reserved->dataStart + n);
    EXPECT_EQ(CountBlocks(chain), 2);
    void* more = chain.Allocate(1, 1);
    EXPECT_EQ(CountBlocks(chain), 3);
    EXPECT_EQ(chain.tail->capacity, 4096u);
    EXPECT_TRUE(InBlock(chain.tail, more, 1));
}

TEST(ChainedAllocator, ReleaseEmptiesTheChainAndItCanGrowAgain)
{
    ChainedAllocator chain(128);
    chain.Allocate(100, 16);
    chain.Allocate(100, 16);
    chain.Release();
    EXPECT_EQ(chain.head, nullptr);
    EXPECT_EQ(chain.tail, nullptr);
    EXPECT_EQ(chain.cursor, nullptr);
    EXPECT_NE(chain.Allocate(100, 16), nullptr);
    EXPECT_EQ(CountBlocks(chain), 1);
}

TEST(InPlaceAllocator, CarvesAlignedPartsAndRefusesOneBytePastTheEnd)
{
    alignas(16) uint8_t buffer[64];
    InPlaceAllocator carve(buffer, sizeof(buffer));
    EXPECT_EQ(carve.Allocate(1, 1), buffer);
    EXPECT_EQ(carve.Allocate(16, 16), buffer + 16);
    EXPECT_EQ(carve.Allocate(33, 1), nullptr); // 32 + 33 = 65 > 64
    EXPECT_EQ(carve.cursor, buffer + 32);
    EXPECT_EQ(carve.Allocate(32, 1), buffer + 32);
    EXPECT_EQ(carve.Allocate(0, 1), buffer + 64);
    EXPECT_EQ(carve.Allocate(1, 1), nullptr);
}

TEST(TorvikAllocator, AllocatesAtTheAlignmentAndFreesUnderItsLabel)
{
    TorvikAllocator allocator(kMemAnimation);
    void* p = allocator.Allocate(100, 64);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u);
    allocator.DeallocateIfSet(p);
    allocator.DeallocateIfSet(static_cast<void*>(nullptr));
}

struct Holder
{
    uint32_t count;
    torvik::OffsetPtr<float> values;
    torvik::OffsetPtr<int32_t> single;
};

TEST(OffsetPtr, NullReadsBackNullAndARecordCopiedWithItsTargetsReadsTheSameValues)
{
    alignas(16) uint8_t block[64] = {};
    InPlaceAllocator carve(block, sizeof(block));
    Holder* holder = static_cast<Holder*>(carve.Allocate(sizeof(Holder), alignof(Holder)));
    float* values = static_cast<float*>(carve.Allocate(3 * sizeof(float), 4));
    values[0] = 1.5f;
    values[1] = -2.0f;
    values[2] = 8.25f;
    holder->count = 3;
    holder->values.Set(values);
    holder->single.Set(nullptr);
    EXPECT_TRUE(holder->single.IsNull());
    EXPECT_EQ(holder->single.Get(), nullptr);
    EXPECT_EQ(holder->values.Get(), values);

    alignas(16) uint8_t copy[64];
    std::memcpy(copy, block, sizeof(block));
    const Holder* moved = reinterpret_cast<const Holder*>(copy);
    ASSERT_EQ(moved->count, 3u);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(moved->values.Get()),
              copy + (reinterpret_cast<uint8_t*>(values) - block));
    EXPECT_EQ(moved->values[0], 1.5f);
    EXPECT_EQ(moved->values[1], -2.0f);
    EXPECT_EQ(moved->values[2], 8.25f);
    EXPECT_EQ(moved->single.Get(), nullptr);
}
} // namespace
