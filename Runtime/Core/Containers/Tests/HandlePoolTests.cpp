#include "Runtime/Core/Containers/HandlePool.h"

#include <gtest/gtest.h>

#include <vector>

TEST(HandlePool, HandlesCarryIndexAndGeneration)
{
    HandlePool pool(kMemDynamicArray);
    EXPECT_EQ(pool.Allocate(), 0x01000001u);
    EXPECT_EQ(pool.Allocate(), 0x01000002u);
    EXPECT_EQ(pool.Allocate(), 0x01000003u);
    pool.Free(0x01000002);
    EXPECT_FALSE(pool.IsValid(0x01000002));
    EXPECT_EQ(pool.Allocate(), 0x02000002u);
    EXPECT_FALSE(pool.IsValid(0x01000002)) << "the stale handle stays invalid";
    EXPECT_TRUE(pool.IsValid(0x02000002));
    EXPECT_FALSE(pool.IsValid(0)) << "slot 0 is reserved";
    EXPECT_FALSE(pool.IsValid(0x01000099)) << "an index beyond the slots";
    EXPECT_EQ(pool.AllocateIndex(), 4u);
}

TEST(HandlePool, FreedSlotsAreReusedLastFirstAndGenerationsWrap)
{
    HandlePool pool(kMemDynamicArray);
    uint32_t h1 = pool.Allocate();
    uint32_t h2 = pool.Allocate();
    uint32_t h3 = pool.Allocate();
    pool.Free(h1);
    pool.Free(h3);
    EXPECT_EQ(pool.Allocate() & HandlePool::kIndexMask, 3u);
    EXPECT_EQ(pool.Allocate() & HandlePool::kIndexMask, 1u);
    EXPECT_EQ(pool.Allocate() & HandlePool::kIndexMask, 4u);

    // Freeing a stale handle must not free the slot's new owner.
    pool.Free(h1);
    EXPECT_TRUE(pool.IsValid(0x02000001));
    pool.FreeIndex(2);
    EXPECT_FALSE(pool.IsValid(h2));
    pool.FreeIndex(2); // already free: ignored
    pool.FreeIndex(1000);
    EXPECT_EQ(pool.Allocate(), 0x02000002u);

    // The generation of one slot wraps after 255 to 0.
    HandlePool wrap(kMemDynamicArray);
    uint32_t handle = 0;
    for (int use = 1; use <= 257; ++use)
    {
        handle = wrap.Allocate();
        EXPECT_EQ(handle >> 24, static_cast<uint32_t>(use & 0xFF)) << "use " << use;
        wrap.Free(handle);
    }
    EXPECT_EQ(handle, 0x01000001u);
}

TEST(HandlePool, FreeAllAndClear)
{
    HandlePool pool(kMemDynamicArray);
    std::vector<uint32_t> handles;
    for (int i = 0; i < 5; ++i)
        handles.push_back(pool.Allocate());
    pool.Free(handles[1]);
    pool.FreeAll();
    for (uint32_t h : handles)
        EXPECT_FALSE(pool.IsValid(h));
    // The last slot freed heads the list; the slot free before comes after the others.
    const uint32_t order[] = {5, 4, 3, 1, 2, 6};
    for (uint32_t index : order)
        EXPECT_EQ(pool.Allocate() & HandlePool::kIndexMask, index);

    pool.Clear();
    EXPECT_EQ(pool.GetSlotCount(), 0u);
    EXPECT_EQ(pool.Allocate(), 0x01000001u) << "a cleared pool starts over";
}
