#include "Runtime/Core/Jobs/JobGroupRing.h"

#include "Runtime/Core/Jobs/Tests/JobTestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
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

// Producers and consumers at once on a small ring (full and empty often): every group comes
// out exactly once, and each producer's groups come out in the order it pushed them.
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

    std::vector<std::thread> threads;
    for (int p = 0; p < kProducers; ++p)
        threads.emplace_back([&, p] {
            for (uintptr_t i = 0; i < kPerProducer; ++i)
                while (!ring->TryPush(FakeGroup(p * kPerProducer + i)))
                    std::this_thread::yield();
            producersLeft--;
        });
    for (int c = 0; c < kConsumers; ++c)
        threads.emplace_back([&] {
            std::vector<intptr_t> lastOf(kProducers, -1);
            for (;;)
            {
                JobGroup* group = ring->TryPop();
                if (group == nullptr)
                {
                    if (producersLeft.load() == 0 && ring->IsEmpty())
                        break;
                    std::this_thread::yield();
                    continue;
                }
                const uintptr_t number = NumberOf(group);
                seen[number]++;
                const int producer = static_cast<int>(number / kPerProducer);
                const intptr_t index = static_cast<intptr_t>(number % kPerProducer);
                if (index <= lastOf[producer])
                    ordered = false;
                lastOf[producer] = index;
            }
        });
    for (std::thread& thread : threads)
        thread.join();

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
