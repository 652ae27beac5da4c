#include "Runtime/Core/Jobs/JobGroupRing.h"

#include "Runtime/Core/Jobs/Tests/JobTestHelpers.h"
#include "Runtime/Core/Threads/Tests/ProgressSignal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{
// The ring never looks at a group: numbered fake pointers stand for them.
JobGroup* FakeGroup(uintptr_t number)
{
    return reinterpret_cast<JobGroup*>((number + 1) * 16);
}

uintptr_t NumberOf(JobGroup* group)
{
    return reinterpret_cast<uintptr_t>(group) / 16 - 1;
}

struct RingDeleter
{
    void operator()(JobGroupRing* ring) const { JobGroupRing::Destroy(ring); }
};
using RingPointer = std::unique_ptr<JobGroupRing, RingDeleter>;
}

TEST(JobGroupRing, CapacityMustBeAPowerOfTwoOfAtLeastTwo)
{
    StartLikeThePlayer();
    const uint32_t refused[] = {0, 1, 3, 6, 1000};
    for (uint32_t capacity : refused)
        EXPECT_EQ(JobGroupRing::Create(capacity), nullptr) << capacity;
    RingPointer ring(JobGroupRing::Create(2));
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->GetCapacity(), 2u);
}

// Filled to the brim and drained, lap after lap: first in, first out, a full ring refuses,
// an empty one gives nothing, across the wrap of the positions.
TEST(JobGroupRing, FillsToCapacityAndDrainsInOrderOverManyLaps)
{
    StartLikeThePlayer();
    const uint32_t capacities[] = {2, 8, 64};
    for (uint32_t capacity : capacities)
    {
        RingPointer ring(JobGroupRing::Create(capacity));
        ASSERT_NE(ring, nullptr);
        uintptr_t pushed = 0, popped = 0;
        for (int lap = 0; lap < 5; ++lap)
        {
            EXPECT_TRUE(ring->IsEmpty());
            EXPECT_EQ(ring->TryPop(), nullptr);
            // A partial fill first, so the laps do not line up with the slots.
            for (uint32_t i = 0; i < capacity / 2 + 1; ++i)
                ASSERT_TRUE(ring->TryPush(FakeGroup(pushed++)));
            EXPECT_FALSE(ring->IsEmpty());
            ASSERT_EQ(NumberOf(ring->TryPop()), popped++);
            while (ring->TryPush(FakeGroup(pushed)))
                ++pushed;
            EXPECT_EQ(pushed - popped, capacity) << "capacity " << capacity;
            while (JobGroup* group = ring->TryPop())
                ASSERT_EQ(NumberOf(group), popped++) << "capacity " << capacity;
            EXPECT_EQ(popped, pushed);
        }
    }
}

// Claims: a claimed group never comes out of a pop, its slot stays taken (the ring still
// names it) until a pop passes it, and a claim needs the group still unpopped in exactly that
// slot: not popped, not of another position, not claimed twice.
TEST(JobGroupRing, AClaimedGroupIsSkippedByPopsAndItsSlotPassedInTurn)
{
    StartLikeThePlayer();
    RingPointer ring(JobGroupRing::Create(4));
    ASSERT_NE(ring, nullptr);
    uint64_t positions[4];
    for (uintptr_t i = 0; i < 4; ++i)
        ASSERT_TRUE(ring->TryPush(FakeGroup(i), &positions[i]));
    EXPECT_EQ(positions[0] + 3, positions[3]);
    EXPECT_FALSE(ring->TryPush(FakeGroup(9))) << "full";

    EXPECT_FALSE(ring->TryClaim(FakeGroup(1), positions[2])) << "another group's slot";
    EXPECT_TRUE(ring->TryClaim(FakeGroup(1), positions[1]));
    EXPECT_FALSE(ring->TryClaim(FakeGroup(1), positions[1])) << "claimed already";
    EXPECT_TRUE(ring->TryClaim(FakeGroup(2), positions[2]));
    EXPECT_FALSE(ring->IsPassed(positions[1]));
    EXPECT_FALSE(ring->TryPush(FakeGroup(9))) << "claimed slots still hold their groups";

    JobGroup* unclaimed[4] = {};
    uint32_t unclaimedCount = 9;
    EXPECT_EQ(ring->PassClaimed(unclaimed, 4, &unclaimedCount), 0u) << "the oldest slot is not claimed";
    EXPECT_EQ(unclaimedCount, 0u);
    bool passed = false;
    EXPECT_EQ(NumberOf(ring->TryPop(&passed)), 0u);
    EXPECT_FALSE(passed);
    EXPECT_FALSE(ring->TryClaim(FakeGroup(0), positions[0])) << "popped";

    // Group 2 goes back to the pops; group 1 is passed by the pass of claimed slots, which
    // stops at group 2.
    EXPECT_TRUE(ring->Unclaim(FakeGroup(2), positions[2]));
    EXPECT_EQ(ring->PassClaimed(unclaimed, 4, &unclaimedCount), 1u);
    EXPECT_EQ(unclaimedCount, 0u);
    EXPECT_TRUE(ring->IsPassed(positions[1]));
    EXPECT_FALSE(ring->Unclaim(FakeGroup(1), positions[1])) << "passed";
    EXPECT_EQ(NumberOf(ring->TryPop(&passed)), 2u);
    EXPECT_FALSE(passed);

    // A pop passes the claimed slots on its way to the next group.
    EXPECT_TRUE(ring->TryClaim(FakeGroup(3), positions[3]));
    ASSERT_TRUE(ring->TryPush(FakeGroup(4)));
    EXPECT_EQ(NumberOf(ring->TryPop(&passed)), 4u);
    EXPECT_TRUE(passed);
    EXPECT_TRUE(ring->IsPassed(positions[3]));
    EXPECT_TRUE(ring->IsEmpty());

    // A pass takes a whole run of claimed slots at once, at most as many as asked for, and
    // hands out a group given back after the run was seen.
    uint64_t run[4];
    for (uintptr_t i = 0; i < 4; ++i)
    {
        ASSERT_TRUE(ring->TryPush(FakeGroup(10 + i), &run[i]));
        ASSERT_TRUE(ring->TryClaim(FakeGroup(10 + i), run[i]));
    }
    EXPECT_EQ(ring->PassClaimed(unclaimed, 3, &unclaimedCount), 3u);
    EXPECT_EQ(unclaimedCount, 0u);
    EXPECT_TRUE(ring->IsPassed(run[2]));
    EXPECT_FALSE(ring->IsPassed(run[3]));
    EXPECT_EQ(ring->PassClaimed(unclaimed, 3, &unclaimedCount), 1u);
    EXPECT_TRUE(ring->IsEmpty());
}

// Slots of the caller's own claims are passed with plain stores, the others as before; either
// way they are free for the next lap's pushes.
TEST(JobGroupRing, PassingOwnClaimsLeavesTheSlotsReadyForTheNextLap)
{
    StartLikeThePlayer();
    const uint32_t capacity = 4;
    RingPointer ring(JobGroupRing::Create(capacity));
    ASSERT_NE(ring, nullptr);
    uintptr_t pushed = 0;
    for (int lap = 0; lap < 3; ++lap)
    {
        uint64_t positions[3];
        for (uint64_t& position : positions)
        {
            ASSERT_TRUE(ring->TryPush(FakeGroup(pushed), &position));
            ASSERT_TRUE(ring->TryClaim(FakeGroup(pushed++), position));
        }
        const uint64_t own[] = {positions[0], positions[2]}; // the middle one is another thread's
        JobGroup* unclaimed[capacity];
        uint32_t unclaimedCount = 99;
        EXPECT_EQ(ring->PassClaimed(unclaimed, capacity, &unclaimedCount, own, 2), 3u);
        EXPECT_EQ(unclaimedCount, 0u);
        for (uint64_t position : positions)
            EXPECT_TRUE(ring->IsPassed(position));
        EXPECT_TRUE(ring->IsEmpty());
        // A whole lap through the same slots.
        const uintptr_t first = pushed;
        while (ring->TryPush(FakeGroup(pushed)))
            ++pushed;
        EXPECT_EQ(pushed - first, capacity);
        for (uintptr_t i = first; i < pushed; ++i)
            EXPECT_EQ(NumberOf(ring->TryPop()), i);
    }
}

// A pop asked to leave the newest groups leaves the front group while fewer than
// kNewestGroups were pushed after it, and says which one it left; named back, that one is
// taken. Older groups, and pops not asked to, are taken at once; claimed slots in front are
// passed all the same.
TEST(JobGroupRing, APopLeavesTheNewestGroupsUntilToldToTakeThem)
{
    StartLikeThePlayer();
    const uint64_t newest = JobGroupRing::kNewestGroups;
    RingPointer ring(JobGroupRing::Create(32));
    ASSERT_NE(ring, nullptr);
    uintptr_t pushed = 0;
    auto pushUpTo = [&](uintptr_t count) {
        while (pushed < count)
            ASSERT_TRUE(ring->TryPush(FakeGroup(pushed++)));
    };
    // {groups pushed by then, position named to take, group expected (-1 none), position left}
    struct Case
    {
        uintptr_t pushedBy;
        uint64_t take;
        int expected;
        uint64_t left;
    };
    const uint64_t none = ~0ull;
    const Case cases[] = {
        {1, none, -1, 0},          // the only group
        {1, 5, -1, 0},             // another position named: still left
        {1, 0, 0, 0},              // named: taken
        {1 + newest, none, -1, 1}, // newest - 1 behind it
        {2 + newest, none, 1, 0},  // newest behind it: older, taken at once
        {2 + newest, none, -1, 2}, // the next is among the newest again
        {2 + newest, 2, 2, 0},
    };
    for (const Case& c : cases)
    {
        pushUpTo(c.pushedBy);
        uint64_t left = none;
        JobGroup* group = ring->TryPop(nullptr, &left, c.take);
        EXPECT_EQ(group == nullptr ? -1 : static_cast<int>(NumberOf(group)), c.expected) << c.pushedBy;
        if (c.expected < 0)
        {
            EXPECT_EQ(left, c.left) << c.pushedBy;
        }
    }
    EXPECT_EQ(NumberOf(ring->TryPop()), 3u) << "a pop not asked to leave any takes the newest";

    // A claimed slot in front is passed, and the group after it left.
    uint64_t position = 0;
    while (ring->TryPop() != nullptr)
    {
    }
    ASSERT_TRUE(ring->TryPush(FakeGroup(100), &position));
    ASSERT_TRUE(ring->TryPush(FakeGroup(101)));
    ASSERT_TRUE(ring->TryClaim(FakeGroup(100), position));
    bool passedClaimed = false;
    uint64_t left = none;
    EXPECT_EQ(ring->TryPop(&passedClaimed, &left), nullptr);
    EXPECT_TRUE(passedClaimed);
    EXPECT_TRUE(ring->IsPassed(position));
    EXPECT_EQ(left, position + 1);
    EXPECT_EQ(NumberOf(ring->TryPop(nullptr, &left, left)), 101u);
    EXPECT_TRUE(ring->IsEmpty());
}

// A pop of a run takes the oldest groups in order with one change of the pop position, never
// more than the share of the queued groups (past the newest ones, when asked to leave those)
// that falls to each of the threads taking, nor more than asked for; with plenty queued it
// takes all it was asked for. Claimed slots in the run are passed, not handed out.
TEST(JobGroupRing, APopOfARunTakesAFairShareOfTheQueuedGroupsInOrder)
{
    StartLikeThePlayer();
    const uint64_t newest = JobGroupRing::kNewestGroups;
    const uint32_t capacities[] = {1, 4, 8};
    const uint32_t takerCounts[] = {1, 3};
    for (uint32_t capacity : capacities)
        for (uint32_t takers : takerCounts)
            for (int leaveNewest = 0; leaveNewest < 2; ++leaveNewest)
                for (uint64_t queued = 1; queued <= 40; ++queued)
                {
                    RingPointer ring(JobGroupRing::Create(64));
                    ASSERT_NE(ring, nullptr);
                    for (uintptr_t i = 0; i < queued; ++i)
                        ASSERT_TRUE(ring->TryPush(FakeGroup(i)));
                    JobGroup* groups[8] = {};
                    uint64_t left = ~0ull;
                    const uint32_t count =
                        ring->TryPopRun(groups, capacity, takers, nullptr, leaveNewest ? &left : nullptr);
                    const uint64_t past = leaveNewest ? newest : 0;
                    const std::string what = "capacity " + std::to_string(capacity) + ", takers " +
                                             std::to_string(takers) + ", leaving " + std::to_string(past) +
                                             ", queued " + std::to_string(queued);
                    if (queued <= past)
                    {
                        EXPECT_EQ(count, 0u) << what;
                        EXPECT_EQ(left, 0u) << what;
                        continue;
                    }
                    const uint64_t share = (queued - past) / takers;
                    EXPECT_GE(count, 1u) << what;
                    EXPECT_LE(count, std::max<uint64_t>(1, std::min<uint64_t>(share, capacity))) << what;
                    if (share >= capacity)
                    {
                        EXPECT_EQ(count, capacity) << what;
                    }
                    for (uint32_t i = 0; i < count; ++i)
                        EXPECT_EQ(NumberOf(groups[i]), i) << what;
                    // The rest follows in order.
                    for (uintptr_t i = count; i < queued; ++i)
                        ASSERT_EQ(NumberOf(ring->TryPop()), i) << what;
                    EXPECT_TRUE(ring->IsEmpty()) << what;
                }

    // Claimed slots inside a run are passed; a run of claimed slots alone gives the groups after it.
    RingPointer ring(JobGroupRing::Create(64));
    ASSERT_NE(ring, nullptr);
    uint64_t positions[32];
    for (uintptr_t i = 0; i < 32; ++i)
        ASSERT_TRUE(ring->TryPush(FakeGroup(i), &positions[i]));
    for (uintptr_t claimed : {0u, 1u, 2u, 3u, 5u})
        ASSERT_TRUE(ring->TryClaim(FakeGroup(claimed), positions[claimed]));
    JobGroup* groups[8] = {};
    bool passedClaimed = false;
    ASSERT_EQ(ring->TryPopRun(groups, 4, 1, &passedClaimed), 3u);
    EXPECT_TRUE(passedClaimed);
    EXPECT_EQ(NumberOf(groups[0]), 4u);
    EXPECT_EQ(NumberOf(groups[1]), 6u);
    EXPECT_EQ(NumberOf(groups[2]), 7u);
    for (uintptr_t claimed : {0u, 1u, 2u, 3u, 5u})
        EXPECT_TRUE(ring->IsPassed(positions[claimed]));
    EXPECT_EQ(NumberOf(ring->TryPop()), 8u);
}

// Claimers race the consumers for every slot: each group is either popped or claimed, never
// both, never neither, and every claimed slot is passed in the end. A thread with nothing to do
// (the ring full or empty, nothing new to claim) sleeps until another makes progress, so the
// test's length does not hang on the scheduler letting the one producer in.
TEST(JobGroupRing, ClaimsRacingPopsTakeEachGroupExactlyOnce)
{
    StartLikeThePlayer();
    const int kClaimers = 3, kConsumers = 2;
    const uintptr_t kGroups = 60000;
    RingPointer ring(JobGroupRing::Create(64));
    ASSERT_NE(ring, nullptr);
    std::vector<std::atomic<int>> taken(kGroups);
    std::vector<std::atomic<uint64_t>> positionOf(kGroups);
    std::atomic<uintptr_t> published{0};
    std::atomic<bool> producing{true};
    std::atomic<bool> timedOut{false};
    ProgressSignal changed; // a push, a pop, a pass, a claim, a give-back, or the end of the pushes

    std::vector<std::thread> threads;
    threads.emplace_back([&] {
        // A stall ends the pushes too: the others have given up, so every later push would wait
        // out the whole limit again.
        for (uintptr_t i = 0; i < kGroups && !timedOut.load(); ++i)
        {
            uint64_t position;
            bool pushed = false;
            while (!pushed && !timedOut.load())
            {
                const uint32_t seen = changed.Snapshot();
                pushed = ring->TryPush(FakeGroup(i), &position);
                if (!pushed && !changed.WaitPast(seen))
                    timedOut = true;
            }
            if (!pushed)
                break;
            positionOf[i] = position;
            published = i + 1;
            changed.Signal();
        }
        producing = false;
        changed.Signal();
    });
    for (int c = 0; c < kClaimers; ++c)
        threads.emplace_back([&, c] {
            std::mt19937 random(c);
            uintptr_t lastSeen = 0;
            while (!timedOut.load())
            {
                // One claim attempt for each group published since the last look.
                const uint32_t seen = changed.Snapshot();
                if (!producing.load())
                    break;
                const uintptr_t count = published.load();
                if (count == lastSeen)
                {
                    if (!changed.WaitPast(seen))
                        timedOut = true;
                    continue;
                }
                lastSeen = count;
                const uintptr_t i = count - 1 - random() % std::min<uintptr_t>(count, 16);
                const uint64_t position = positionOf[i].load();
                if (!ring->TryClaim(FakeGroup(i), position))
                    continue;
                // Some claims are given back: the group then comes out of a pop or a pass,
                // unless one passed the slot first and the claim stands.
                if (random() % 4 != 0 || !ring->Unclaim(FakeGroup(i), position))
                    taken[i]++;
                // A claim that stands is progress too: the slot may be the head, which the pops
                // cannot take and only the passing consumer (perhaps asleep, with the ring full and
                // the producer waiting) moves past.
                changed.Signal();
            }
        });
    for (int c = 0; c < kConsumers; ++c)
        threads.emplace_back([&, c] {
            while (!timedOut.load())
            {
                const uint32_t seen = changed.Snapshot();
                const bool ended = !producing.load();
                uint32_t got = 0;
                JobGroup* unclaimed[8];
                uint32_t unclaimedCount = 0;
                // One consumer also passes runs of claimed slots.
                if (c == 0 && ring->PassClaimed(unclaimed, 8, &unclaimedCount) > 0)
                {
                    for (uint32_t k = 0; k < unclaimedCount; ++k)
                        taken[NumberOf(unclaimed[k])]++;
                    got = 1;
                }
                else if (c == 1)
                {
                    // The other takes runs of groups.
                    JobGroup* run[4];
                    got = ring->TryPopRun(run, 4, kConsumers);
                    for (uint32_t k = 0; k < got; ++k)
                        taken[NumberOf(run[k])]++;
                }
                else if (JobGroup* group = ring->TryPop())
                {
                    taken[NumberOf(group)]++;
                    got = 1;
                }
                if (got > 0)
                    changed.Signal();
                else if (ended && ring->IsEmpty())
                    break;
                else if (!changed.WaitPast(seen))
                    timedOut = true;
            }
        });
    for (std::thread& thread : threads)
        thread.join();

    ASSERT_FALSE(timedOut.load()) << "no thread made progress for a minute";
    int missing = 0, twice = 0;
    for (std::atomic<int>& count : taken)
    {
        missing += count.load() == 0;
        twice += count.load() > 1;
    }
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(twice, 0);
    EXPECT_TRUE(ring->IsEmpty());
}

// Producers and consumers at once on a small ring (full and empty often): every group comes
// out exactly once, and each producer's groups come out in the order it pushed them. Whoever
// finds the ring full or empty sleeps until another thread pushes or pops.
TEST(JobGroupRing, ManyProducersAndConsumersPassEveryGroupOnce)
{
    StartLikeThePlayer();
    const int kProducers = 4, kConsumers = 4;
    const uintptr_t kPerProducer = 20000;
    RingPointer ring(JobGroupRing::Create(16));
    ASSERT_NE(ring, nullptr);
    std::vector<std::atomic<int>> seen(kProducers * kPerProducer);
    std::atomic<int> producersLeft{kProducers};
    std::atomic<bool> ordered{true};
    std::atomic<bool> timedOut{false};
    ProgressSignal changed; // a push, a pop, or the last producer done

    std::vector<std::thread> threads;
    for (int p = 0; p < kProducers; ++p)
        threads.emplace_back([&, p] {
            for (uintptr_t i = 0; i < kPerProducer && !timedOut.load(); ++i)
            {
                for (;;)
                {
                    const uint32_t before = changed.Snapshot();
                    if (ring->TryPush(FakeGroup(p * kPerProducer + i)))
                        break;
                    if (!changed.WaitPast(before))
                    {
                        timedOut = true;
                        break;
                    }
                }
                changed.Signal();
            }
            producersLeft--;
            changed.Signal();
        });
    for (int c = 0; c < kConsumers; ++c)
        threads.emplace_back([&, c] {
            std::vector<intptr_t> lastOf(kProducers, -1);
            while (!timedOut.load())
            {
                const uint32_t before = changed.Snapshot();
                const bool ended = producersLeft.load() == 0;
                // Half the consumers take runs of groups, the others one at a time.
                JobGroup* groups[4];
                const uint32_t count = c % 2 == 0 ? ring->TryPopRun(groups, 4, kConsumers)
                                       : (groups[0] = ring->TryPop()) != nullptr ? 1
                                                                                 : 0;
                if (count == 0)
                {
                    if (ended && ring->IsEmpty())
                        break;
                    if (!changed.WaitPast(before))
                        timedOut = true;
                    continue;
                }
                changed.Signal();
                for (uint32_t k = 0; k < count; ++k)
                {
                    const uintptr_t number = NumberOf(groups[k]);
                    seen[number]++;
                    const int producer = static_cast<int>(number / kPerProducer);
                    const intptr_t index = static_cast<intptr_t>(number % kPerProducer);
                    if (index <= lastOf[producer])
                        ordered = false;
                    lastOf[producer] = index;
                }
            }
        });
    for (std::thread& thread : threads)
        thread.join();

    ASSERT_FALSE(timedOut.load()) << "no thread made progress for a minute";
    int missing = 0, twice = 0;
    for (std::atomic<int>& count : seen)
    {
        missing += count.load() == 0;
        twice += count.load() > 1;
    }
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(twice, 0);
    EXPECT_TRUE(ordered.load()) << "one producer's groups came out of order for a consumer";
    EXPECT_TRUE(ring->IsEmpty());
}
