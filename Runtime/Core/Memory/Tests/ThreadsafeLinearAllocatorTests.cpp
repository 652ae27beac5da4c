#include "Runtime/Core/Memory/ThreadsafeLinearAllocator.h"

#include "Runtime/Core/Memory/Tests/MemoryTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <latch>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

TEST(ThreadsafeLinearAllocator, SecondFreeIsReportedAndIgnored)
{
    std::unique_ptr<MemoryManager> manager = MemoryTest::MakeManager();
    ThreadsafeLinearAllocator jobs(4096, 4, "ALLOC_TEMP_JOB", *manager);
    void* p = jobs.Allocate(100, 16);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(ThreadsafeLinearAllocator::HasTag(p));
    jobs.Deallocate(p);
    testing::internal::CaptureStdout();
    jobs.Deallocate(p);
    EXPECT_TRUE(MemoryTest::Contains(testing::internal::GetCapturedStdout(),
                                     "Invalid memory pointer was detected in ThreadsafeLinearAllocator::Deallocate!"));
}

// Its blocks by range, its label-3 blocks by an index of their own: other memory is never
// read, also while overflow memory is live.
TEST(ThreadsafeLinearAllocator, OwnsItsBlocksAndItsOverflowBlocksOnly)
{
    std::unique_ptr<MemoryManager> manager = MemoryTest::MakeManager();
    ThreadsafeLinearAllocator jobs(4096, 1, "ALLOC_TEMP_JOB", *manager);
    MemoryTest::PointerAfterUnreadablePage unreadable;
    void* inBlock = jobs.Allocate(100, 16);
    void* spilled = jobs.Allocate(8192, 16); // larger than a block: kMemTempOverflow
    void* otherLabel3 = manager->Allocate(8192, 16, kMemTempOverflow);
    ASSERT_TRUE(ThreadsafeLinearAllocator::CameFromOverflow(spilled));
    EXPECT_TRUE(jobs.Contains(inBlock));
    EXPECT_TRUE(jobs.Contains(spilled));
    EXPECT_FALSE(jobs.Contains(otherLabel3));
    EXPECT_FALSE(jobs.Contains(unreadable.Get()));
    EXPECT_FALSE(jobs.Contains(static_cast<char*>(spilled) + 16));
    jobs.Deallocate(spilled);
    EXPECT_FALSE(jobs.Contains(spilled));
    jobs.Deallocate(inBlock);
    manager->Deallocate(otherLabel3, kMemTempOverflow);
}

TEST(ThreadsafeLinearAllocator, FullBlocksFallIntoOverflowUntilABlockEmpties)
{
    std::unique_ptr<MemoryManager> manager = MemoryTest::MakeManager();
    ThreadsafeLinearAllocator jobs(4096, 2, "ALLOC_TEMP_JOB", *manager);
    EXPECT_EQ(jobs.GetBlockCount(), 1);
    EXPECT_EQ(jobs.GetReservedMemorySize(), 4096u);

    std::vector<void*> firstBlock, secondBlock;
    for (int i = 0; i < 8; ++i) // each takes a 256 + 16 + 15 byte range: 14 fit a block
        firstBlock.push_back(jobs.Allocate(256, 16));
    while (jobs.GetCurrentBlockIndex() == 0)
        firstBlock.push_back(jobs.Allocate(256, 16));
    secondBlock.push_back(firstBlock.back()); // the request that opened block 1
    firstBlock.pop_back();
    EXPECT_EQ(jobs.GetBlockCount(), 2);
    while (jobs.GetCurrentBlockIndex() == 1)
        secondBlock.push_back(jobs.Allocate(256, 16));
    EXPECT_EQ(jobs.GetCurrentBlockIndex(), -1);
    void* spilled = secondBlock.back(); // came from kMemTempOverflow
    secondBlock.pop_back();
    EXPECT_TRUE(ThreadsafeLinearAllocator::CameFromOverflow(spilled));
    EXPECT_EQ(jobs.GetOverflowCount(), 1);
    EXPECT_TRUE(jobs.Contains(spilled));

    for (void* p : firstBlock)
        jobs.Deallocate(p);
    EXPECT_EQ(jobs.GetCurrentBlockIndex(), 0); // emptied and current again
    void* again = jobs.Allocate(256, 16);
    EXPECT_FALSE(ThreadsafeLinearAllocator::CameFromOverflow(again));
    jobs.Deallocate(again);
    for (void* p : secondBlock)
        jobs.Deallocate(p);
    jobs.Deallocate(spilled);
    EXPECT_EQ(jobs.GetOverflowCount(), 0);
    EXPECT_EQ(jobs.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(jobs.GetBlockCount(), 2); // blocks are kept for reuse
}

TEST(ThreadsafeLinearAllocator, ReallocateShrinksInPlaceAndGrowsByMoving)
{
    std::unique_ptr<MemoryManager> manager = MemoryTest::MakeManager();
    ThreadsafeLinearAllocator jobs(65536, 4, "ALLOC_TEMP_JOB", *manager);
    unsigned char* p = static_cast<unsigned char*>(jobs.Allocate(200, 16));
    std::memset(p, 0x19, 200);
    EXPECT_EQ(jobs.Reallocate(p, 100, 16), p);
    EXPECT_EQ(jobs.GetPtrSize(p), 100u);
    unsigned char* q = static_cast<unsigned char*>(jobs.Reallocate(p, 5000, 64));
    EXPECT_NE(q, p);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(q) % 64, 0u);
    EXPECT_EQ(q[99], 0x19);
    jobs.Deallocate(q);
}

TEST(ThreadsafeLinearAllocator, ThreadsShareBlocksWithoutOverlap)
{
    std::unique_ptr<MemoryManager> manager = MemoryTest::MakeManager();
    ThreadsafeLinearAllocator jobs(16384, 8, "ALLOC_TEMP_JOB", *manager);
    std::vector<int> corrupted(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            std::mt19937 random(t + 7);
            std::vector<std::pair<unsigned char*, size_t>> live;
            for (int step = 0; step < 4000; ++step)
            {
                if (live.size() < 16 && (live.empty() || random() % 2))
                {
                    const size_t size = 16 + random() % 600;
                    unsigned char* p = static_cast<unsigned char*>(jobs.Allocate(size, 16));
                    std::memset(p, t + 1, size);
                    live.push_back({p, size});
                }
                else
                {
                    const size_t index = random() % live.size();
                    auto [p, size] = live[index];
                    for (size_t i = 0; i < size; ++i)
                        corrupted[t] += p[i] != t + 1;
                    jobs.Deallocate(p);
                    live[index] = live.back();
                    live.pop_back();
                }
            }
            for (auto [p, size] : live)
                jobs.Deallocate(p);
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(corrupted, std::vector<int>(4, 0));
    EXPECT_EQ(jobs.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(jobs.GetOverflowCount(), 0);
}

// Block and overflow memory alike: live memory of a frame index is reported when the index
// is reused, once; memory allocated there again is reported at the next reuse.
TEST(ThreadsafeLinearAllocator, OldAllocationsAreReportedOncePerFrameIndexReuse)
{
    std::unique_ptr<MemoryManager> manager = MemoryTest::MakeManager();
    ThreadsafeLinearAllocator jobs(4096, 2, "ALLOC_TEMP_JOB", *manager);
    const std::string warning = "more than 4 frames old";
    auto warningsOver = [&](int frames) {
        testing::internal::CaptureStdout();
        for (int i = 0; i < frames; ++i)
            jobs.FrameMaintenance(false);
        const std::string output = testing::internal::GetCapturedStdout();
        int count = 0;
        for (size_t at = output.find(warning); at != std::string::npos; at = output.find(warning, at + 1))
            ++count;
        return count;
    };

    void* inBlock = jobs.Allocate(64, 16);   // frame index 0
    void* spilled = jobs.Allocate(8192, 16); // frame index 0, from kMemTempOverflow
    ASSERT_TRUE(ThreadsafeLinearAllocator::CameFromOverflow(spilled));
    EXPECT_EQ(warningsOver(3), 0);
    EXPECT_EQ(warningsOver(1), 1); // index 0 reused
    EXPECT_EQ(warningsOver(4), 0); // nothing new at index 0
    EXPECT_EQ(jobs.GetFrameIndex(), 0);
    void* again = jobs.Allocate(32, 16);
    EXPECT_EQ(warningsOver(4), 1);
    jobs.Deallocate(inBlock);
    jobs.Deallocate(spilled);
    jobs.Deallocate(again);
    EXPECT_EQ(warningsOver(8), 0);
    EXPECT_EQ(jobs.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(jobs.GetOverflowCount(), 0);
}

// A block that fills up after all its allocations were freed is started over in place: the
// allocator keeps to one block instead of walking through new ones.
TEST(ThreadsafeLinearAllocator, AnEmptiedFullBlockIsStartedOverInPlace)
{
    std::unique_ptr<MemoryManager> manager = MemoryTest::MakeManager();
    ThreadsafeLinearAllocator jobs(4096, 4, "ALLOC_TEMP_JOB", *manager);
    const int first = jobs.GetCurrentBlockIndex();
    ASSERT_GE(first, 0);
    for (int i = 0; i < 200; ++i) // many times a block's worth
        jobs.Deallocate(jobs.Allocate(200, 16));
    EXPECT_EQ(jobs.GetCurrentBlockIndex(), first);
    EXPECT_EQ(jobs.GetBlockCount(), 1);
    EXPECT_EQ(jobs.GetOverflowCount(), 0);

    // With an allocation still live in it, the full block is left for another.
    void* kept = jobs.Allocate(200, 16);
    while (jobs.GetCurrentBlockIndex() == first)
        jobs.Deallocate(jobs.Allocate(200, 16));
    EXPECT_EQ(jobs.GetBlockCount(), 2);
    jobs.Deallocate(kept);
    EXPECT_EQ(jobs.GetAllocatedMemorySize(), 0u);
}

// More threads than blocks, each keeping a few allocations live: groups run out of blocks,
// spill into overflow and take emptied blocks back, and no two live ranges ever overlap.
TEST(ThreadsafeLinearAllocator, ThreadsBeyondTheBlockCountNeverOverlap)
{
    std::unique_ptr<MemoryManager> manager = MemoryTest::MakeManager();
    ThreadsafeLinearAllocator jobs(4096, 3, "ALLOC_TEMP_JOB", *manager);
    constexpr int kThreads = 8;
    std::vector<int> corrupted(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            std::mt19937 random(t + 11);
            std::vector<std::pair<unsigned char*, size_t>> live;
            for (int step = 0; step < 3000; ++step)
            {
                if (live.size() < 6 && (live.empty() || random() % 2))
                {
                    const size_t size = 16 + random() % 300;
                    unsigned char* p = static_cast<unsigned char*>(jobs.Allocate(size, 16));
                    std::memset(p, t + 1, size);
                    live.push_back({p, size});
                    continue;
                }
                const size_t index = random() % live.size();
                auto [p, size] = live[index];
                for (size_t i = 0; i < size; ++i)
                    corrupted[t] += p[i] != t + 1;
                jobs.Deallocate(p);
                live[index] = live.back();
                live.pop_back();
            }
            for (auto [p, size] : live)
                jobs.Deallocate(p);
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(corrupted, std::vector<int>(kThreads, 0));
    EXPECT_EQ(jobs.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(jobs.GetOverflowCount(), 0);
    EXPECT_LE(jobs.GetBlockCount(), 3);
}

// More threads alive at once than there are groups of one owner: the rest share groups. Each
// thread frees some of its blocks itself and hands others to whichever thread takes them
// next, so blocks are also freed while another thread bumps them; no two live ranges overlap
// and everything comes back.
TEST(ThreadsafeLinearAllocator, ThreadsBeyondTheOwnGroupsShareGroupsAndFreeEachOthersBlocks)
{
    std::unique_ptr<MemoryManager> manager = MemoryTest::MakeManager();
    ThreadsafeLinearAllocator jobs(8192, 16, "ALLOC_TEMP_JOB", *manager);
    constexpr int kThreads = 24;
    struct Handed
    {
        unsigned char* p;
        size_t size;
        unsigned char fill;
    };
    std::mutex handedMutex;
    std::vector<Handed> handed;
    std::vector<int> corrupted(kThreads, 0);
    std::latch allAlive(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            const unsigned char fill = static_cast<unsigned char>(t + 1);
            auto check = [&](const Handed& h) {
                for (size_t i = 0; i < h.size; ++i)
                    corrupted[t] += h.p[i] != h.fill;
                jobs.Deallocate(h.p);
            };
            allAlive.arrive_and_wait();
            std::mt19937 random(t + 23);
            std::vector<Handed> live;
            for (int step = 0; step < 3000; ++step)
            {
                const unsigned choice = random() % 4;
                if (live.size() < 8 && (live.empty() || choice < 2))
                {
                    const size_t size = 16 + random() % 400;
                    unsigned char* p = static_cast<unsigned char*>(jobs.Allocate(size, 16));
                    std::memset(p, fill, size);
                    live.push_back({p, size, fill});
                    continue;
                }
                const size_t index = random() % live.size();
                const Handed mine = live[index];
                live[index] = live.back();
                live.pop_back();
                if (choice == 2)
                {
                    check(mine);
                    continue;
                }
                Handed other{};
                {
                    std::lock_guard<std::mutex> guard(handedMutex);
                    handed.push_back(mine);
                    if (handed.size() > 4)
                    {
                        other = handed.front();
                        handed.erase(handed.begin());
                    }
                }
                if (other.p)
                    check(other);
            }
            for (const Handed& h : live)
                check(h);
        });
    for (std::thread& thread : threads)
        thread.join();
    for (const Handed& h : handed)
        jobs.Deallocate(h.p);
    EXPECT_EQ(corrupted, std::vector<int>(kThreads, 0));
    EXPECT_EQ(jobs.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(jobs.GetOverflowCount(), 0);
}

// A thread that ends gives its group back with the group's block: the threads that follow one
// another take it over instead of opening blocks of their own. One block is the calling
// thread's; should other threads of the program hold every group of one owner, the followers
// go through the shared groups, a block each at most.
TEST(ThreadsafeLinearAllocator, ThreadsThatFollowOneAnotherTakeOverTheGroupAndItsBlock)
{
    std::unique_ptr<MemoryManager> manager = MemoryTest::MakeManager();
    ThreadsafeLinearAllocator jobs(4096, 64, "ALLOC_TEMP_JOB", *manager);
    void* mine = jobs.Allocate(64, 16);
    for (int t = 0; t < 40; ++t)
    {
        std::thread thread([&] {
            void* kept = jobs.Allocate(100, 16);
            for (int i = 0; i < 50; ++i) // more than a block's worth
                jobs.Deallocate(jobs.Allocate(200, 16));
            jobs.Deallocate(kept);
        });
        thread.join();
    }
    EXPECT_LE(jobs.GetBlockCount(), 1 + 4);
    jobs.Deallocate(mine);
    EXPECT_EQ(jobs.GetAllocatedMemorySize(), 0u);
}
