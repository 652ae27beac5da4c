#include "Runtime/Core/Memory/LiveBlockIndex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <new>
#include <thread>
#include <vector>

namespace
{
// The index never touches the addresses it holds, so made-up ones serve as well as real ones.
const void* At(uintptr_t address)
{
    return reinterpret_cast<const void*>(address);
}
}

TEST(LiveBlockIndex, HoldsExactlyTheAddressesInserted)
{
    LiveBlockIndex index;
    EXPECT_FALSE(index.Contains(At(0x7f0000001000))) << "empty";
    const uintptr_t inserted[] = {0x10, 0x55550000a010, 0x7f1234567890, 0x7ffffffff000, (uintptr_t(1) << 49) - 16};
    for (uintptr_t a : inserted)
        ASSERT_TRUE(index.Insert(At(a))) << std::hex << a;
    for (uintptr_t a : inserted)
    {
        EXPECT_TRUE(index.Contains(At(a))) << std::hex << a;
        EXPECT_FALSE(index.Contains(At(a + 16))) << "the next granule of " << std::hex << a;
        EXPECT_FALSE(index.Contains(At(a + 8))) << "inside the granule of " << std::hex << a;
        if (a > 16)
        {
            EXPECT_FALSE(index.Contains(At(a - 16))) << "the granule before " << std::hex << a;
        }
        EXPECT_FALSE(index.Contains(At(a ^ (uintptr_t(1) << 40)))) << "another root entry for " << std::hex << a;
    }
    // What cannot be a block start is refused and never found.
    for (uintptr_t a : {uintptr_t(0), uintptr_t(0x1008), uintptr_t(1) << 49, ~uintptr_t(15)})
    {
        EXPECT_FALSE(index.Insert(At(a))) << std::hex << a;
        EXPECT_FALSE(index.Contains(At(a))) << std::hex << a;
        EXPECT_FALSE(index.Remove(At(a))) << std::hex << a;
    }
    for (uintptr_t a : inserted)
    {
        EXPECT_TRUE(index.Remove(At(a))) << std::hex << a;
        EXPECT_FALSE(index.Remove(At(a))) << "a second removal of " << std::hex << a;
        EXPECT_FALSE(index.Contains(At(a))) << std::hex << a;
    }
    EXPECT_GT(index.GetOverheadBytes(), 0u) << "nodes stay until the index goes";
}

// Threads insert and remove interleaved addresses that share leaves and create paths at the
// same time; each address ends up present exactly when its last operation was an insert, and
// of two threads racing to remove one address exactly one succeeds.
TEST(LiveBlockIndex, ConcurrentUseKeepsEveryAddressExact)
{
    LiveBlockIndex index;
    constexpr int kThreads = 4;
    constexpr uintptr_t kPerThread = 20000;
    // Spread over many leaves and upper levels: granules of one thread sit between another's.
    auto address = [](int thread, uintptr_t i) {
        return At(0x100000000000 + (i * kThreads + thread) * 16 + (i % 7) * (uintptr_t(1) << 31));
    };
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (uintptr_t i = 0; i < kPerThread; ++i)
                if (!index.Insert(address(t, i)))
                    failures.fetch_add(1);
            for (uintptr_t i = 0; i < kPerThread; i += 2) // the even ones leave again
                if (!index.Remove(address(t, i)))
                    failures.fetch_add(1);
        });
    for (std::thread& t : threads)
        t.join();
    ASSERT_EQ(failures.load(), 0);
    for (int t = 0; t < kThreads; ++t)
        for (uintptr_t i = 0; i < kPerThread; ++i)
            ASSERT_EQ(index.Contains(address(t, i)), (i & 1) != 0) << t << " " << i;

    // Two removers per address: one wins each.
    std::atomic<int> removed{0};
    threads.clear();
    for (int r = 0; r < 2 * kThreads; ++r)
        threads.emplace_back([&, r] {
            for (uintptr_t i = 1; i < kPerThread; i += 2)
                if (index.Remove(address(r % kThreads, i)))
                    removed.fetch_add(1);
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(removed.load(), static_cast<int>(kThreads * kPerThread / 2));
}

// Each thread remembers the leaf it used last. An index built where a destroyed one lived
// must not be answered from that memory (the old leaf is freed).
TEST(LiveBlockIndex, ANewIndexInTheSameStorageStartsEmpty)
{
    alignas(LiveBlockIndex) unsigned char storage[sizeof(LiveBlockIndex)];
    LiveBlockIndex* first = new (storage) LiveBlockIndex();
    ASSERT_TRUE(first->Insert(At(0x7f0000002000)));
    EXPECT_TRUE(first->Contains(At(0x7f0000002000)));
    first->~LiveBlockIndex();

    LiveBlockIndex* second = new (storage) LiveBlockIndex();
    EXPECT_FALSE(second->Contains(At(0x7f0000002000)));
    EXPECT_FALSE(second->Remove(At(0x7f0000002000)));
    ASSERT_TRUE(second->Insert(At(0x7f0000002010)));
    EXPECT_TRUE(second->Contains(At(0x7f0000002010)));
    EXPECT_FALSE(second->Contains(At(0x7f0000002000)));
    second->~LiveBlockIndex();
}

// The remembered leaves are direct-mapped by address: leaves 128 KiB apart share a slot, and two
// indexes share every slot. Asking in turns that evict each other's memory (and asking one index
// about the other's blocks while its leaf is remembered) keeps every answer exact.
TEST(LiveBlockIndex, SharedRememberedLeavesKeepAnswersExact)
{
    LiveBlockIndex first;
    LiveBlockIndex second;
    constexpr uintptr_t kSlotStride = uintptr_t(8192) * 16; // same slot, another leaf
    const uintptr_t base = 0x7f0000040000;
    struct Block
    {
        LiveBlockIndex* owner;
        uintptr_t address;
    };
    const Block blocks[] = {
        {&first, base},
        {&first, base + kSlotStride},
        {&second, base + 16},
        {&second, base + 2 * kSlotStride},
        {&first, base + 3 * kSlotStride + 8192 - 16}, // the last granule of its leaf
        {&second, base + 3 * kSlotStride + 8192},     // the first of the next leaf (the next slot)
    };
    for (const Block& b : blocks)
        ASSERT_TRUE(b.owner->Insert(At(b.address))) << std::hex << b.address;
    for (int round = 0; round < 3; ++round)
        for (const Block& b : blocks)
            for (const Block& asked : blocks)
            {
                LiveBlockIndex* other = b.owner == &first ? &second : &first;
                EXPECT_EQ(b.owner->Contains(At(asked.address)), asked.owner == b.owner)
                    << std::hex << asked.address << " asked after " << b.address;
                EXPECT_EQ(other->Contains(At(asked.address)), asked.owner == other) << std::hex << asked.address;
                EXPECT_FALSE(b.owner->Contains(At(asked.address + 32))) << std::hex << asked.address + 32;
            }
    for (const Block& b : blocks)
    {
        EXPECT_TRUE(b.owner->Remove(At(b.address))) << std::hex << b.address;
        EXPECT_FALSE(b.owner->Contains(At(b.address))) << "removed " << std::hex << b.address;
    }
}
