#include "Kits/Tlsf/tlsf.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace
{
struct Pool
{
    explicit Pool(size_t bytes) : memory(bytes + 16), tlsf(tlsf_create(memory.data(), bytes)) {}
    ~Pool() { tlsf_destroy(tlsf); }
    std::vector<unsigned char> memory;
    tlsf_t tlsf;
};

struct WalkTotals
{
    size_t usedBlocks = 0;
    size_t freeBlocks = 0;
    size_t usedBytes = 0;
    size_t freeBytes = 0;
};

void CountBlock(void*, size_t size, int used, void* user)
{
    WalkTotals* totals = static_cast<WalkTotals*>(user);
    (used ? totals->usedBlocks : totals->freeBlocks)++;
    (used ? totals->usedBytes : totals->freeBytes) += size;
}

WalkTotals Walk(tlsf_t tlsf)
{
    WalkTotals totals;
    tlsf_walk_pool(tlsf_get_pool(tlsf), CountBlock, &totals);
    return totals;
}

struct Live
{
    unsigned char* ptr;
    size_t size;
    unsigned char fill;
};

bool Intact(const Live& block)
{
    for (size_t i = 0; i < block.size; ++i)
        if (block.ptr[i] != block.fill)
            return false;
    return true;
}
}

TEST(Tlsf, CreateRejectsRegionsTooSmallForControlAndOneBlock)
{
    std::vector<unsigned char> memory(tlsf_overhead());
    EXPECT_EQ(tlsf_create(memory.data(), tlsf_overhead() / 2), nullptr);
    EXPECT_EQ(tlsf_create(nullptr, 1 << 20), nullptr);
}

TEST(Tlsf, FreshPoolIsOneFreeBlockAndAllocationsAreAligned)
{
    Pool pool(1 << 16);
    ASSERT_NE(pool.tlsf, nullptr);
    EXPECT_EQ(tlsf_check(pool.tlsf), 0);
    WalkTotals fresh = Walk(pool.tlsf);
    EXPECT_EQ(fresh.freeBlocks, 1u);
    EXPECT_EQ(fresh.usedBlocks, 0u);

    for (size_t align : {1, 8, 16, 32, 64, 256, 4096})
    {
        void* p = tlsf_memalign(pool.tlsf, align, 24);
        ASSERT_NE(p, nullptr) << align;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % (align < 16 ? 16 : align), 0u) << align;
        EXPECT_GE(tlsf_block_size(p), 24u);
        EXPECT_EQ(tlsf_check(pool.tlsf), 0) << align;
        tlsf_free(pool.tlsf, p);
    }
    // Everything merged back into one block.
    WalkTotals after = Walk(pool.tlsf);
    EXPECT_EQ(after.freeBlocks, 1u);
    EXPECT_EQ(after.freeBytes, fresh.freeBytes);
}

TEST(Tlsf, ExhaustionReturnsNullAndFreeingRestoresTheWholePool)
{
    Pool pool(1 << 16);
    const size_t whole = Walk(pool.tlsf).freeBytes;
    EXPECT_EQ(tlsf_malloc(pool.tlsf, whole + 1), nullptr);
    EXPECT_EQ(tlsf_malloc(pool.tlsf, tlsf_block_size_max() + 1), nullptr);

    std::vector<void*> blocks;
    while (void* p = tlsf_malloc(pool.tlsf, 100))
        blocks.push_back(p);
    EXPECT_GT(blocks.size(), 300u);
    EXPECT_EQ(tlsf_check(pool.tlsf), 0);
    // Free every other block first: no two free blocks may stay neighbours.
    for (size_t i = 0; i < blocks.size(); i += 2)
        tlsf_free(pool.tlsf, blocks[i]);
    EXPECT_EQ(tlsf_check(pool.tlsf), 0);
    for (size_t i = 1; i < blocks.size(); i += 2)
        tlsf_free(pool.tlsf, blocks[i]);
    EXPECT_EQ(tlsf_check(pool.tlsf), 0);
    WalkTotals after = Walk(pool.tlsf);
    EXPECT_EQ(after.freeBlocks, 1u);
    EXPECT_EQ(after.freeBytes, whole);
}

TEST(Tlsf, ReallocGrowsInPlaceIntoAFreeNeighbourAndKeepsBytes)
{
    Pool pool(1 << 16);
    unsigned char* a = static_cast<unsigned char*>(tlsf_malloc(pool.tlsf, 64));
    std::memset(a, 0x5A, 64);
    unsigned char* grown = static_cast<unsigned char*>(tlsf_realloc(pool.tlsf, a, 16, 1000));
    EXPECT_EQ(grown, a); // the rest of the pool lies right behind it
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(grown[i], 0x5A);

    // A used neighbour forces a move; the bytes travel along.
    void* wall = tlsf_malloc(pool.tlsf, 16);
    unsigned char* moved = static_cast<unsigned char*>(tlsf_realloc(pool.tlsf, grown, 16, 4000));
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, grown);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(moved[i], 0x5A);

    // Shrinking stays in place; a mismatched alignment moves.
    EXPECT_EQ(tlsf_realloc(pool.tlsf, moved, 16, 32), moved);
    void* aligned = tlsf_realloc(pool.tlsf, moved, 1024, 32);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 1024, 0u);

    // Failure leaves the old block alone.
    EXPECT_EQ(tlsf_realloc(pool.tlsf, aligned, 16, 1 << 20), nullptr);
    EXPECT_EQ(tlsf_check(pool.tlsf), 0);
    EXPECT_EQ(tlsf_realloc(pool.tlsf, aligned, 16, 0), nullptr); // frees
    tlsf_free(pool.tlsf, wall);
    EXPECT_EQ(Walk(pool.tlsf).usedBlocks, 0u);
    EXPECT_EQ(tlsf_check(pool.tlsf), 0);
}

TEST(Tlsf, CheckFindsACorruptedHeader)
{
    Pool pool(1 << 14);
    void* a = tlsf_malloc(pool.tlsf, 64);
    void* b = tlsf_malloc(pool.tlsf, 64);
    tlsf_free(pool.tlsf, a);
    ASSERT_EQ(tlsf_check(pool.tlsf), 0);
    // Clear b's "previous block is free" flag behind the pool's back.
    size_t* sizeWord = reinterpret_cast<size_t*>(static_cast<char*>(b) - 8);
    *sizeWord &= ~size_t(2);
    EXPECT_LT(tlsf_check(pool.tlsf), 0);
    *sizeWord |= 2;
    EXPECT_EQ(tlsf_check(pool.tlsf), 0);
}

TEST(Tlsf, RandomAllocFreeReallocKeepsThePoolConsistent)
{
    Pool pool(1 << 20);
    std::mt19937 random(1234);
    std::vector<Live> live;
    const size_t alignments[] = {16, 16, 16, 32, 64, 128, 4096};
    for (int step = 0; step < 20000; ++step)
    {
        const int action = random() % 10;
        if (action < 5 || live.empty())
        {
            const size_t size = 1 + random() % (random() % 8 == 0 ? 20000 : 300);
            const size_t align = alignments[random() % 7];
            unsigned char* p = static_cast<unsigned char*>(tlsf_memalign(pool.tlsf, align, size));
            if (!p)
                continue;
            ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % align, 0u);
            ASSERT_GE(tlsf_block_size(p), size);
            const unsigned char fill = static_cast<unsigned char>(random());
            std::memset(p, fill, size);
            live.push_back({p, size, fill});
        }
        else if (action < 8)
        {
            const size_t index = random() % live.size();
            ASSERT_TRUE(Intact(live[index])) << step;
            tlsf_free(pool.tlsf, live[index].ptr);
            live[index] = live.back();
            live.pop_back();
        }
        else
        {
            Live& block = live[random() % live.size()];
            const size_t size = 1 + random() % 5000;
            unsigned char* p = static_cast<unsigned char*>(tlsf_realloc(pool.tlsf, block.ptr, 16, size));
            if (!p)
            {
                ASSERT_TRUE(Intact(block));
                continue;
            }
            const size_t kept = size < block.size ? size : block.size;
            for (size_t i = 0; i < kept; ++i)
                ASSERT_EQ(p[i], block.fill) << step;
            std::memset(p, block.fill, size);
            block.ptr = p;
            block.size = size;
        }
        if (step % 97 == 0)
        {
            ASSERT_EQ(tlsf_check(pool.tlsf), 0) << step;
            ASSERT_EQ(Walk(pool.tlsf).usedBlocks, live.size()) << step;
        }
    }
    for (const Live& block : live)
    {
        ASSERT_TRUE(Intact(block));
        tlsf_free(pool.tlsf, block.ptr);
    }
    EXPECT_EQ(tlsf_check(pool.tlsf), 0);
    EXPECT_EQ(Walk(pool.tlsf).freeBlocks, 1u);
}
