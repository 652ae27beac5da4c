#include "Runtime/Core/Memory/StackAllocator.h"

#include "Runtime/Core/Memory/Tests/MemoryTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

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

// Out-of-order frees in every order over blocks of mixed alignment (a block above 16-byte
// alignment has a gap under its header): the figures follow each free, room comes back only
// when the top goes, and an emptied stack starts again at the same place.
TEST(StackAllocator, EveryFreeOrderEmptiesTheStack)
{
    struct Block
    {
        size_t size;
        size_t alignment;
    };
    const Block blocks[] = {{40, 16}, {100, 64}, {1, 16}, {300, 256}};
    int order[] = {0, 1, 2, 3};
    StackFixture f;
    char* const first = static_cast<char*>(f.stack.Allocate(8, 16));
    f.stack.Deallocate(first);
    do
    {
        SCOPED_TRACE(testing::Message() << order[0] << order[1] << order[2] << order[3]);
        char* p[4];
        size_t live = 0;
        for (int i = 0; i < 4; ++i)
        {
            p[i] = static_cast<char*>(f.stack.Allocate(blocks[i].size, blocks[i].alignment));
            ASSERT_TRUE(f.stack.InBuffer(p[i]));
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p[i]) % blocks[i].alignment, 0u);
            std::memset(p[i], 0xEE, blocks[i].size);
            live += blocks[i].size;
        }
        for (int step = 0; step < 4; ++step)
        {
            const int i = order[step];
            f.stack.Deallocate(p[i]);
            f.stack.Deallocate(p[i]); // a second free changes nothing
            live -= blocks[i].size;
            EXPECT_EQ(f.stack.GetAllocatedMemorySize(), live);
            EXPECT_EQ(f.stack.GetNumberOfAllocations(), 3 - step);
            EXPECT_EQ(f.stack.GetAllocatorOverhead(), size_t(3 - step) * 16);
            // The next block goes right above the highest block still live.
            int highest = -1;
            for (int later = step + 1; later < 4; ++later)
                highest = std::max(highest, order[later]);
            char* probe = static_cast<char*>(f.stack.Allocate(16, 16));
            if (highest < 0)
                EXPECT_EQ(probe, first);
            else
                EXPECT_GE(probe, p[highest] + blocks[highest].size);
            f.stack.Deallocate(probe);
        }
        EXPECT_TRUE(f.stack.IsEmpty());
    } while (std::next_permutation(order, order + 4));
    EXPECT_EQ(f.stack.GetPeakAllocatedMemorySize(), 456u); // 440 bytes and a probe of 16
}

// A block with a gap under its header stays such a block when it grows in place at the top
// and when plain blocks come and go above it: freeing it gives back the gap with the block,
// and the figures lose exactly its size.
TEST(StackAllocator, AnAlignedTopGrownInPlaceGivesBackItsGap)
{
    for (size_t alignment : {32, 64, 256})
    {
        SCOPED_TRACE(alignment);
        StackFixture f;
        char* const base = static_cast<char*>(f.stack.Allocate(24, 16));
        char* const roomStart = static_cast<char*>(f.stack.Allocate(16, 16));
        f.stack.Deallocate(roomStart); // where the next block's room begins
        char* const aligned = static_cast<char*>(f.stack.Allocate(40, alignment));
        ASSERT_TRUE(f.stack.InBuffer(aligned));
        ASSERT_EQ(f.stack.Reallocate(aligned, 400, alignment), aligned); // grows where it is
        for (int round = 0; round < 2; ++round)
        {
            char* above = static_cast<char*>(f.stack.Allocate(48, 16));
            EXPECT_GE(above, aligned + 400);
            f.stack.Deallocate(above);
        }
        EXPECT_EQ(f.stack.GetAllocatedMemorySize(), 424u);
        EXPECT_EQ(f.stack.GetNumberOfAllocations(), 2);
        f.stack.Deallocate(aligned);
        EXPECT_EQ(f.stack.GetAllocatedMemorySize(), 24u);
        EXPECT_EQ(f.stack.GetNumberOfAllocations(), 1);
        char* const next = static_cast<char*>(f.stack.Allocate(16, 16));
        EXPECT_EQ(next, roomStart); // the gap came back with the block
        f.stack.Deallocate(next);
        f.stack.Deallocate(base);
        EXPECT_TRUE(f.stack.IsEmpty());
        EXPECT_EQ(f.stack.GetAllocatedMemorySize(), 0u);
    }
}

// A full stack sends requests to the overflow label's allocator; those blocks count there,
// not on the stack, and are freed through the stack in any order with the others.
TEST(StackAllocator, AFullStackOverflowsAndFreesTransparently)
{
    StackFixture f;
    BaseAllocator* overflow = f.manager->GetAllocator(kMemTempOverflow);
    const int overflowBefore = overflow->GetNumberOfAllocations();
    std::vector<void*> inside, outside;
    for (;;)
    {
        void* p = f.stack.Allocate(200, 16);
        if (!f.stack.InBuffer(p))
        {
            outside.push_back(p);
            break;
        }
        inside.push_back(p);
    }
    ASSERT_GT(inside.size(), 10u);
    outside.push_back(f.stack.Allocate(200, 64)); // aligned requests overflow too
    EXPECT_FALSE(f.stack.InBuffer(outside.back()));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(outside.back()) % 64, 0u);
    EXPECT_EQ(f.stack.GetNumberOfAllocations(), int(inside.size()));
    EXPECT_EQ(f.stack.GetAllocatedMemorySize(), inside.size() * 200);
    EXPECT_EQ(overflow->GetNumberOfAllocations(), overflowBefore + 2);
    EXPECT_TRUE(f.stack.Contains(outside[0]));
    EXPECT_EQ(f.manager->GetAllocatorContainingPtr(outside[0]), overflow);

    // Growing an overflow block stays with the overflow allocator.
    outside[0] = f.stack.Reallocate(outside[0], 5000, 16);
    EXPECT_EQ(overflow->GetPtrSize(outside[0]), 5000u);

    f.stack.Deallocate(inside.front()); // out of order: keeps its room
    f.stack.Deallocate(outside[0]);
    for (size_t i = inside.size() - 1; i > 0; --i)
        f.stack.Deallocate(inside[i]);
    f.stack.Deallocate(outside[1]);
    EXPECT_TRUE(f.stack.IsEmpty());
    EXPECT_EQ(f.stack.GetAllocatedMemorySize(), 0u);
    EXPECT_EQ(overflow->GetNumberOfAllocations(), overflowBefore);
}

// Without a buffer (its allocation failed) every request overflows and nothing is claimed.
TEST(StackAllocator, WithoutABufferEverythingOverflows)
{
    std::unique_ptr<MemoryManager> manager = MemoryTest::MakeManager();
    MemoryTest::FailingAllocator failing;
    BaseAllocator* threadAllocator = manager->GetAllocator(kMemThread);
    manager->SetLabelAllocator(kMemThread, &failing);
    {
        StackAllocator stack(4096, kMemTempOverflow, "ALLOC_TEMP_THREAD", *manager);
        manager->SetLabelAllocator(kMemThread, threadAllocator);
        EXPECT_EQ(stack.GetReservedMemorySize(), 0u);
        for (size_t alignment : {16, 128})
        {
            void* p = stack.Allocate(32, alignment);
            ASSERT_NE(p, nullptr);
            EXPECT_FALSE(stack.InBuffer(p));
            EXPECT_EQ(stack.GetNumberOfAllocations(), 0);
            stack.Deallocate(p);
        }
        EXPECT_TRUE(stack.IsEmpty());
    }
    manager->SetLabelAllocator(kMemThread, threadAllocator);
}

// The owner allocates and frees (in and out of order, with in-place growth) while another
// thread reads the figures: every read is a value the owner passed through, and at each
// handshake the reader sees the owner's figures exactly.
TEST(StackAllocator, FiguresReadFromAnotherThreadAreExact)
{
    std::unique_ptr<MemoryManager> manager = MemoryTest::MakeManager();
    struct
    {
        StackAllocator stack;
    } f{{64 * 1024, kMemTempOverflow, "ALLOC_TEMP_THREAD", *manager}}; // roomy: nothing overflows
    constexpr int kRounds = 2000;
    // The owner stops for the exact check at every fortieth round only: each stop waits for the
    // reader to be scheduled, which on a busy machine costs far more than the rounds between.
    constexpr int kRoundsPerHandshake = 40;
    std::atomic<int> round{0};
    std::atomic<bool> done{false};
    struct Expected
    {
        size_t bytes;
        int blocks;
    };
    Expected expected[kRounds] = {};
    std::atomic<int> impossible{0}, mismatched{0};
    std::thread reader([&] {
        int seen = 0;
        while (!done.load(std::memory_order_acquire))
        {
            const int blocks = f.stack.GetNumberOfAllocations();
            const size_t bytes = f.stack.GetAllocatedMemorySize();
            const size_t overhead = f.stack.GetAllocatorOverhead();
            if (blocks < 0 || blocks > 8 || bytes > 8 * 400 || overhead % 16 != 0 || overhead > 8 * 16)
                impossible.fetch_add(1);
            const int now = round.load(std::memory_order_acquire);
            if (now > seen)
            {
                // The owner waits at each round's end until the reader has checked it.
                const Expected& e = expected[now - 1];
                if (f.stack.GetAllocatedMemorySize() != e.bytes || f.stack.GetNumberOfAllocations() != e.blocks ||
                    f.stack.GetAllocatorOverhead() != size_t(e.blocks) * 16)
                    mismatched.fetch_add(1);
                seen = now;
                round.store(-now, std::memory_order_release);
                round.notify_one();
            }
        }
    });
    std::mt19937 random(7);
    std::vector<std::pair<char*, size_t>> live;
    size_t bytes = 0;
    for (int r = 0; r < kRounds; ++r)
    {
        const int steps = 1 + int(random() % 6);
        for (int s = 0; s < steps; ++s)
        {
            if (live.size() < 8 && (live.empty() || random() % 2))
            {
                const size_t size = 1 + random() % 300;
                live.push_back({static_cast<char*>(f.stack.Allocate(size, random() % 4 ? 16 : 64)), size});
                bytes += size;
            }
            else if (random() % 4 == 0 && live.back().second < 350)
            {
                // The top grows in place.
                auto& top = live.back();
                const size_t size = top.second + 50;
                top.first = static_cast<char*>(f.stack.Reallocate(top.first, size, 16));
                bytes += size - top.second;
                top.second = size;
            }
            else
            {
                const size_t index = random() % 3 == 0 ? random() % live.size() : live.size() - 1;
                f.stack.Deallocate(live[index].first);
                bytes -= live[index].second;
                live.erase(live.begin() + long(index));
            }
        }
        expected[r] = {bytes, int(live.size())};
        if ((r + 1) % kRoundsPerHandshake != 0)
            continue;
        // Sleeps until the reader has checked the round: a yielding owner would keep taking
        // the time slices the reader needs to get there.
        round.store(r + 1, std::memory_order_release);
        while (round.load(std::memory_order_acquire) != -(r + 1))
            round.wait(r + 1, std::memory_order_acquire);
    }
    done.store(true, std::memory_order_release);
    reader.join();
    EXPECT_EQ(impossible.load(), 0);
    EXPECT_EQ(mismatched.load(), 0);
    for (auto& block : live)
        f.stack.Deallocate(block.first);
    EXPECT_TRUE(f.stack.IsEmpty());
    EXPECT_EQ(f.stack.GetAllocatedMemorySize(), 0u);
}

// Temporary memory as the engine uses it, through the manager: a few blocks, freed newest
// first, again and again, reuse the same room and never spill.
TEST(StackAllocator, NestedUseThroughTheManagerReusesTheSameRoom)
{
    std::unique_ptr<MemoryManager> manager = MemoryTest::MakeManager();
    BaseAllocator* temp = manager->GetThreadTempAllocator();
    void* first[4] = {};
    for (int round = 0; round < 1000; ++round)
    {
        void* p[4];
        for (int b = 0; b < 4; ++b)
        {
            p[b] = manager->Allocate(size_t(16 + (round * 7 + b * 61) % 241), 16, kMemTempAlloc);
            ASSERT_EQ(manager->GetAllocatorContainingPtr(p[b]), temp);
        }
        if (round == 0)
            std::copy(p, p + 4, first);
        EXPECT_EQ(p[0], first[0]);
        EXPECT_EQ(temp->GetNumberOfAllocations(), 0); // the front reports its stacks' bytes only
        EXPECT_GT(temp->GetAllocatedMemorySize(), 0u);
        for (int b = 3; b >= 0; --b)
            manager->Deallocate(p[b], kMemTempAlloc);
        ASSERT_EQ(temp->GetAllocatedMemorySize(), 0u) << round;
    }
}

TEST(StackAllocator, EmptyAndEdgeSizedRequestsStayExact)
{
    // A 4096-byte buffer serves blocks up to 4080 bytes with their header; size 0 is a
    // block of its own that holds no bytes.
    struct Case
    {
        size_t size;
        bool inBuffer;
    };
    for (const Case& c : {Case{0, true}, Case{1, true}, Case{4064, true}, Case{4065, false}, Case{size_t(-1), false}})
    {
        StackFixture f;
        void* p = f.stack.Allocate(c.size, 16);
        if (c.size == size_t(-1))
        {
            EXPECT_EQ(p, nullptr);
            EXPECT_TRUE(f.stack.IsEmpty());
            continue;
        }
        ASSERT_NE(p, nullptr) << c.size;
        EXPECT_EQ(f.stack.InBuffer(p), c.inBuffer) << c.size;
        EXPECT_EQ(f.stack.GetNumberOfAllocations(), c.inBuffer ? 1 : 0) << c.size;
        EXPECT_EQ(f.stack.GetAllocatedMemorySize(), c.inBuffer ? c.size : 0u) << c.size;
        void* next = f.stack.Allocate(0, 16);
        EXPECT_NE(next, p);
        f.stack.Deallocate(next);
        f.stack.Deallocate(p);
        EXPECT_TRUE(f.stack.IsEmpty());
        EXPECT_EQ(f.stack.GetAllocatedMemorySize(), 0u);
    }

    // Through the manager, size 0 counts as one byte on the calling thread's stack.
    std::unique_ptr<MemoryManager> manager = MemoryTest::MakeManager();
    BaseAllocator* temp = manager->GetThreadTempAllocator();
    const size_t before = temp->GetAllocatedMemorySize();
    void* p = manager->Allocate(0, 16, kMemTempAlloc);
    EXPECT_EQ(manager->GetAllocatorContainingPtr(p), temp);
    EXPECT_EQ(temp->GetAllocatedMemorySize(), before + 1);
    manager->Deallocate(p, kMemTempAlloc);
    EXPECT_EQ(temp->GetAllocatedMemorySize(), before);
}

// A stack's state moves into a thread entry and back: the inline paths serve from the entry
// meanwhile, blocks and figures carry over both ways, and an empty entry serves nothing. The
// inline allocation leaves a request that would lift the peak to the stack's own path.
TEST(StackAllocator, StateMovedIntoAThreadEntryAndBackKeepsBlocksAndFigures)
{
    StackFixture f;
    StackAllocatorState entry;
    StackAllocator::EmptyThreadState(entry);
    alignas(16) char outside[64] = {};
    EXPECT_EQ(StackAllocator::TryAllocateIn(entry, 16), nullptr);
    EXPECT_FALSE(StackAllocator::TryPopIn(entry, outside + 32));

    void* a = f.stack.Allocate(100, 16);
    f.stack.Deallocate(f.stack.Allocate(200, 16)); // peak 300
    f.stack.MoveStateTo(entry);
    void* b = StackAllocator::TryAllocateIn(entry, 40);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(f.stack.InBuffer(b));
    EXPECT_EQ(f.stack.GetAllocatedMemorySize(), 140u);
    EXPECT_EQ(f.stack.GetNumberOfAllocations(), 2);
    EXPECT_TRUE(StackAllocator::TryPopIn(entry, b));
    EXPECT_EQ(StackAllocator::TryAllocateIn(entry, 250), nullptr); // 350 bytes would be a new peak
    b = f.stack.Allocate(250, 16);                                 // the stack's own paths use the entry too
    EXPECT_EQ(f.stack.GetPeakAllocatedMemorySize(), 350u);

    f.stack.LeaveThreadState();
    EXPECT_EQ(StackAllocator::TryAllocateIn(entry, 16), nullptr);
    EXPECT_FALSE(StackAllocator::TryPopIn(entry, b));
    EXPECT_EQ(f.stack.GetAllocatedMemorySize(), 350u);
    EXPECT_EQ(f.stack.GetPeakAllocatedMemorySize(), 350u);
    f.stack.Deallocate(b);
    f.stack.Deallocate(a);
    EXPECT_TRUE(f.stack.IsEmpty());
    EXPECT_EQ(f.stack.GetNumberOfAllocations(), 0);
}

// Requests right at the peak and one byte over it, on an empty stack, over blocks beneath, and
// right at the end of the buffer (where a request still fits exactly).
TEST(StackAllocator, PeakIsExactForRequestsAtAndJustOverIt)
{
    struct Case
    {
        const char* name;
        std::vector<int> steps; // n > 0: allocate n bytes; 0: free the newest block
    };
    const Case cases[] = {
        {"empty stack", {100, 0, 100, 0, 101, 0, 99, 0, 102}},
        {"blocks beneath", {40, 60, 0, 60, 0, 61, 0, 1, 0, 20, 41}},
        {"unrounded peak", {241, 0, 241, 0, 242, 0, 240, 0, 256}},
        {"buffer end", {4000, 0, 4064, 0, 4063, 0, 4064}}, // 4064 bytes fill the stack exactly
    };
    for (bool inEntry : {false, true})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.name << (inEntry ? ", thread entry" : ", own state"));
            StackFixture f;
            StackAllocatorState entry;
            StackAllocator::EmptyThreadState(entry);
            if (inEntry)
                f.stack.MoveStateTo(entry);
            std::vector<std::pair<void*, size_t>> live;
            size_t bytes = 0, peak = 0;
            for (size_t i = 0; i < c.steps.size(); ++i)
            {
                if (c.steps[i] > 0)
                {
                    live.push_back({f.stack.Allocate(size_t(c.steps[i]), 16), size_t(c.steps[i])});
                    bytes += live.back().second;
                }
                else
                {
                    f.stack.Deallocate(live.back().first);
                    bytes -= live.back().second;
                    live.pop_back();
                }
                peak = std::max(peak, bytes);
                EXPECT_EQ(f.stack.GetPeakAllocatedMemorySize(), peak) << "step " << i;
                EXPECT_EQ(f.stack.GetAllocatedMemorySize(), bytes) << "step " << i;
            }
            for (; !live.empty(); live.pop_back())
                f.stack.Deallocate(live.back().first);
            f.stack.LeaveThreadState();
        }
}

// The peak against a model through random allocations (plain and aligned), frees in and out of
// order, and reallocations, on the stack's own state and on a thread entry: after every step
// the peak is the highest live byte count so far, and the live figures are exact.
TEST(StackAllocator, PeakFollowsEveryRiseWhateverTheOrderOfRequests)
{
    for (bool inEntry : {false, true})
    {
        SCOPED_TRACE(inEntry ? "thread entry" : "own state");
        std::unique_ptr<MemoryManager> manager = MemoryTest::MakeManager();
        StackAllocator stack(256 * 1024, kMemTempOverflow, "ALLOC_TEMP_THREAD", *manager);
        StackAllocatorState entry;
        StackAllocator::EmptyThreadState(entry);
        if (inEntry)
            stack.MoveStateTo(entry);
        std::mt19937 random(inEntry ? 5 : 3);
        std::vector<std::pair<char*, size_t>> live;
        size_t bytes = 0, peak = 0;
        for (int step = 0; step < 4000; ++step)
        {
            const unsigned action = random() % 8;
            if (live.size() < 12 && (live.empty() || action < 4))
            {
                const size_t size = random() % 400; // size 0 counts as a block of 0 bytes here
                const size_t alignment = action == 0 ? 64 : 16;
                char* p = static_cast<char*>(stack.Allocate(size, alignment));
                ASSERT_TRUE(stack.InBuffer(p));
                live.push_back({p, size});
                bytes += size;
            }
            else if (action == 4)
            {
                // Reallocate one block: the top in place, a lower one in place when it shrinks,
                // any other moves.
                auto& block = live[random() % live.size()];
                const size_t size = random() % 400;
                char* p = static_cast<char*>(stack.Reallocate(block.first, size, 16));
                ASSERT_TRUE(stack.InBuffer(p));
                if (p != block.first)
                    peak = std::max(peak, bytes + size); // moved: both blocks lived for a moment
                bytes = bytes - block.second + size;
                block = {p, size};
            }
            else
            {
                // Mostly newest first, sometimes a block beneath.
                const size_t index = action == 5 ? random() % live.size() : live.size() - 1;
                stack.Deallocate(live[index].first);
                bytes -= live[index].second;
                live.erase(live.begin() + std::ptrdiff_t(index));
            }
            peak = std::max(peak, bytes);
            ASSERT_EQ(stack.GetAllocatedMemorySize(), bytes) << step;
            ASSERT_EQ(stack.GetNumberOfAllocations(), int(live.size())) << step;
            ASSERT_EQ(stack.GetPeakAllocatedMemorySize(), peak) << step;
        }
        for (; !live.empty(); live.pop_back())
            stack.Deallocate(live.back().first);
        EXPECT_TRUE(stack.IsEmpty());
        stack.LeaveThreadState();
    }
}
