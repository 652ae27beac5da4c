#include "Runtime/Core/Memory/QuellinDefaultAllocator.h"

#include "Runtime/Core/Memory/HeapHeader.h"
#include "Runtime/Core/Memory/LowLevelAllocator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <random>
#include <sys/mman.h>
#include <thread>
#include <vector>

namespace
{
typedef QuellinDefaultAllocator<LowLevelAllocator> DefaultAllocator;
}

TEST(QuellinDefaultAllocator, HeaderRecordsSizeGapAndFillsTheGap)
{
    struct Case
    {
        size_t offset; // of the system block inside an aligned buffer
        size_t alignment;
        size_t gap;
    };
    const Case cases[] = {{8, 16, 0}, {0, 16, 8}, {8, 64, 48}, {40, 64, 16}, {56, 64, 0}};
    for (const Case& c : cases)
    {
        alignas(64) unsigned char buffer[256];
        std::memset(buffer, 0x11, sizeof(buffer));
        void* system = buffer + c.offset;
        void* p = HeapHeader::Write(system, 1234, c.alignment);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.alignment, 0u);
        EXPECT_EQ(static_cast<unsigned char*>(p) - static_cast<unsigned char*>(system),
                  static_cast<ptrdiff_t>(c.gap + 8));
        EXPECT_EQ(HeapHeader::Word(p) & 1, c.gap ? 1u : 0u) << c.offset << "/" << c.alignment;
        EXPECT_EQ(HeapHeader::Size(p), 1234u);
        EXPECT_EQ(HeapHeader::Gap(p), c.gap);
        EXPECT_EQ(HeapHeader::SystemBlock(p), system);
        for (size_t i = 0; i < c.offset; ++i)
            ASSERT_EQ(buffer[i], 0x11); // nothing written before the system block
        for (size_t i = 0; i + 4 < c.gap; ++i)
            ASSERT_EQ(static_cast<unsigned char*>(system)[i], 0xAA); // the gap, up to its stored length
    }
    size_t total;
    EXPECT_FALSE(HeapHeader::SystemBlockSize(SIZE_MAX - 8, 16, &total));
}

TEST(QuellinDefaultAllocator, ContainsOnlyTheExactLivePointer)
{
    DefaultAllocator allocator("TEST_DEFAULT");
    char* p = static_cast<char*>(allocator.Allocate(100, 16));
    char* q = static_cast<char*>(allocator.Allocate(100, 64));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(q) % 64, 0u);
    EXPECT_TRUE(allocator.Contains(p));
    EXPECT_TRUE(allocator.Contains(q));
    for (const char* inside : {p + 1, p + 15, p + 16, p + 48, p - 16})
        EXPECT_FALSE(allocator.Contains(inside));
    EXPECT_FALSE(allocator.Contains(nullptr));
    EXPECT_EQ(allocator.GetPtrSize(p), 100u);
    EXPECT_FALSE(allocator.TryDeallocate(p + 16));
    EXPECT_TRUE(allocator.TryDeallocate(p));
    EXPECT_TRUE(allocator.TryDeallocate(nullptr));
    allocator.Deallocate(q);
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 0);
    EXPECT_EQ(allocator.GetIndexSegmentCount(), 0);
}

TEST(QuellinDefaultAllocator, StatisticsFollowTheLiveBlocks)
{
    DefaultAllocator allocator("TEST_DEFAULT");
    void* a = allocator.Allocate(1000, 16);
    void* b = allocator.Allocate(3000, 16);
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 4000u);
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 2);
    EXPECT_EQ(allocator.GetReservedMemorySize(), 4000u + 2 * 23);
    EXPECT_GT(allocator.GetAllocatorOverhead(), 2u * 23); // headers plus index nodes
    allocator.Deallocate(b);
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 1000u);
    EXPECT_EQ(allocator.GetPeakAllocatedMemorySize(), 4000u);
    a = allocator.Reallocate(a, 5000, 16);
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 5000u);
    EXPECT_EQ(allocator.GetPeakAllocatedMemorySize(), 5000u);
    allocator.Deallocate(a);
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(allocator.GetReservedMemorySize(), 0u);
}

TEST(QuellinDefaultAllocator, ReallocateKeepsBytesAndMovesOwnership)
{
    DefaultAllocator allocator("TEST_DEFAULT");
    for (size_t alignment : {16, 64, 256})
    {
        unsigned char* p = static_cast<unsigned char*>(allocator.Allocate(64, alignment));
        for (int i = 0; i < 64; ++i)
            p[i] = static_cast<unsigned char>(i);
        void* wall = allocator.Allocate(64, 16); // makes in-place growth unlikely
        unsigned char* q = static_cast<unsigned char*>(allocator.Reallocate(p, 1 << 20, alignment));
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(q) % alignment, 0u);
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ(q[i], i) << alignment;
        EXPECT_TRUE(allocator.Contains(q));
        if (q != p)
        {
            EXPECT_FALSE(allocator.Contains(p));
        }
        EXPECT_EQ(allocator.GetPtrSize(q), size_t(1) << 20);
        allocator.Deallocate(q);
        allocator.Deallocate(wall);
    }
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 0);
    // A size the system cannot give leaves the old block registered and intact.
    unsigned char* p = static_cast<unsigned char*>(allocator.Allocate(32, 16));
    std::memset(p, 0x5E, 32);
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_EQ(allocator.Reallocate(p, size_t(1) << 62, 16), nullptr);
#endif
    EXPECT_TRUE(allocator.Contains(p));
    EXPECT_EQ(p[31], 0x5E);
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 32u);
    allocator.Deallocate(p);
}

// Linux spreads the heap, the mapping area and per-thread arenas over many 4 GiB ranges.
TEST(QuellinDefaultAllocator, IndexCoversAddressesInManyFourGigabyteRanges)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's heap does not map large blocks one by one";
#endif
    DefaultAllocator allocator("TEST_DEFAULT");
    const size_t fourGigabytes = size_t(1) << 32;
    std::vector<void*> blocks;
    std::vector<void*> reservations;
    for (int i = 0; i < 8; ++i)
    {
        blocks.push_back(allocator.Allocate(64u << 20, 16)); // its own mapping
        ASSERT_NE(blocks.back(), nullptr);
        // Push the next mapping into another 4 GiB range with unused address space.
        void* gap = mmap(nullptr, fourGigabytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        ASSERT_NE(gap, MAP_FAILED);
        reservations.push_back(gap);
    }
    EXPECT_GE(allocator.GetIndexSegmentCount(), 6);
    for (void* p : blocks)
        EXPECT_TRUE(allocator.Contains(p));
    for (void* p : blocks)
        EXPECT_TRUE(allocator.TryDeallocate(p));
    EXPECT_EQ(allocator.GetIndexSegmentCount(), 0);
    for (void* gap : reservations)
        munmap(gap, fourGigabytes);
}

TEST(QuellinDefaultAllocator, ThreadsAllocateAndFreeConcurrently)
{
    DefaultAllocator allocator("TEST_DEFAULT");
    std::vector<std::thread> threads;
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&allocator, &failures, t] {
            std::mt19937 random(t);
            std::vector<void*> live;
            for (int step = 0; step < 3000; ++step)
            {
                if (live.empty() || random() % 3)
                {
                    live.push_back(allocator.Allocate(16 + random() % 2000, 16));
                    failures[t] += allocator.Contains(live.back()) ? 0 : 1;
                }
                else
                {
                    const size_t index = random() % live.size();
                    failures[t] += allocator.TryDeallocate(live[index]) ? 0 : 1;
                    live[index] = live.back();
                    live.pop_back();
                }
            }
            for (void* p : live)
                allocator.Deallocate(p);
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures, std::vector<int>(4, 0));
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 0);
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(allocator.GetIndexSegmentCount(), 0);
}

// Blocks over many leaves, freed in an order that empties cached and uncached leaves alike:
// the index answers exactly throughout and is empty at the end.
TEST(QuellinDefaultAllocator, IndexStaysExactAsLeavesEmptyAndRefill)
{
    DefaultAllocator allocator("TEST_DEFAULT");
    std::vector<char*> blocks;
    for (int i = 0; i < 600; ++i)
        blocks.push_back(static_cast<char*>(allocator.Allocate(16 + (i % 7) * 1500, 16)));
    for (int round = 0; round < 3; ++round)
    {
        std::vector<bool> live(blocks.size(), true);
        for (size_t i = round; i < blocks.size(); i += 2 + round)
        {
            EXPECT_TRUE(allocator.TryDeallocate(blocks[i]));
            live[i] = false;
        }
        for (size_t i = 0; i < blocks.size(); ++i)
        {
            ASSERT_EQ(allocator.Contains(blocks[i]), live[i]) << round << "/" << i;
            if (!live[i])
            {
                EXPECT_FALSE(allocator.TryDeallocate(blocks[i]));
            }
        }
        for (size_t i = 0; i < blocks.size(); ++i)
            if (!live[i])
            {
                blocks[i] = static_cast<char*>(allocator.Allocate(32 + i, 16));
                EXPECT_TRUE(allocator.Contains(blocks[i]));
            }
    }
    for (size_t i = blocks.size(); i-- > 0;)
        allocator.Deallocate(blocks[i]);
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 0);
    EXPECT_EQ(allocator.GetIndexSegmentCount(), 0);
}

// Blocks cross threads: each of eight threads allocates, hands a share of its blocks to its
// neighbour to free, frees what it receives, and checks ownership along the way. Every count
// is back to zero at the end, and the statistics read while the threads run stay sane.
TEST(QuellinDefaultAllocator, EightThreadsFreeEachOthersBlocksAndEveryCountReturnsToZero)
{
    DefaultAllocator allocator("TEST_DEFAULT");
    const int kThreads = 8;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    struct Mailbox
    {
        std::mutex mutex;
        std::vector<void*> blocks;
    };
    std::vector<Mailbox> mailboxes(kThreads);
    std::vector<int> failures(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            std::mt19937 random(t + 100);
            std::vector<void*> live;
            std::vector<void*> received;
            while (std::chrono::steady_clock::now() < until)
            {
                for (int step = 0; step < 256; ++step)
                {
                    if (live.size() < 64 || random() % 2)
                    {
                        // Mostly small blocks; some large or over-aligned ones take the locked path.
                        const size_t size = random() % 8 ? 1 + random() % 512 : 513 + random() % 5000;
                        const size_t alignment = random() % 16 ? 16 : 64;
                        void* p = allocator.Allocate(size, alignment);
                        failures[t] += p && allocator.Contains(p) && allocator.GetPtrSize(p) == size ? 0 : 1;
                        std::memset(p, t, size < 32 ? size : 32);
                        live.push_back(p);
                    }
                    else
                    {
                        const size_t index = random() % live.size();
                        void* p = live[index];
                        live[index] = live.back();
                        live.pop_back();
                        if (random() % 3 == 0)
                        {
                            Mailbox& next = mailboxes[(t + 1) % kThreads];
                            std::lock_guard<std::mutex> lock(next.mutex);
                            next.blocks.push_back(p);
                        }
                        else
                        {
                            // (Contains may say yes again at once: another thread can get the
                            // same address from the system heap.)
                            failures[t] += allocator.TryDeallocate(p) ? 0 : 1;
                        }
                    }
                }
                {
                    std::lock_guard<std::mutex> lock(mailboxes[t].mutex);
                    received.swap(mailboxes[t].blocks);
                }
                for (void* p : received)
                {
                    failures[t] += allocator.Contains(p) ? 0 : 1;
                    allocator.Deallocate(p);
                }
                received.clear();
                // Statistics read while the other threads run.
                failures[t] += allocator.GetNumberOfAllocations() >= 0 ? 0 : 1;
            }
            for (void* p : live)
                allocator.Deallocate(p);
        });
    for (std::thread& thread : threads)
        thread.join();
    // Blocks sent after their receiver stopped are freed here, on yet another thread.
    for (Mailbox& mailbox : mailboxes)
        for (void* p : mailbox.blocks)
            allocator.Deallocate(p);
    EXPECT_EQ(failures, std::vector<int>(kThreads, 0));
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 0);
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(allocator.GetReservedMemorySize(), 0u);
    EXPECT_EQ(allocator.GetIndexSegmentCount(), 0);
    EXPECT_GT(allocator.GetPeakAllocatedMemorySize(), 0u);
}

// The thread caches keep freed blocks, but a freed block is never reported live, the peak of a
// single thread is exact, and a block reused from the cache carries its new size.
TEST(QuellinDefaultAllocator, CachedBlocksAreNotLiveAndStatisticsStayExact)
{
    DefaultAllocator allocator("TEST_DEFAULT");
    std::vector<void*> blocks;
    for (int i = 0; i < 100; ++i)
        blocks.push_back(allocator.Allocate(100, 16));
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 10000u);
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 100);
    EXPECT_EQ(allocator.GetReservedMemorySize(), 100u * (100 + 23));
    for (void* p : blocks)
    {
        EXPECT_TRUE(allocator.TryDeallocate(p));
        EXPECT_FALSE(allocator.Contains(p));
        EXPECT_FALSE(allocator.TryDeallocate(p)); // a second free is refused
    }
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(allocator.GetNumberOfAllocations(), 0);
    EXPECT_EQ(allocator.GetPeakAllocatedMemorySize(), 10000u);
    void* reused = allocator.Allocate(97, 16); // same 16-byte class: comes from the cache
    EXPECT_TRUE(allocator.Contains(reused));
    EXPECT_EQ(allocator.GetPtrSize(reused), 97u);
    EXPECT_EQ(HeapHeader::Word(reused) & 1, HeapHeader::Gap(reused) ? 1u : 0u);
    EXPECT_EQ(allocator.GetAllocatedMemorySize(), 97u);
    EXPECT_EQ(allocator.GetPeakAllocatedMemorySize(), 10000u);
    allocator.Deallocate(reused);
    EXPECT_EQ(allocator.GetIndexSegmentCount(), 0);
}
