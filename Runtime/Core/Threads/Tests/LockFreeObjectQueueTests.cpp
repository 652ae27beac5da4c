#include "Runtime/Core/Threads/LockFreeObjectQueue.h"

#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace
{
// An entry of `size` bytes whose every 4-byte word carries the sequence number (a torn or
// misplaced entry shows as mixed words).
struct Entry
{
    explicit Entry(int32_t size) : words(static_cast<size_t>(size) / 4) {}
    void Fill(uint32_t sequence)
    {
        for (size_t i = 0; i < words.size(); ++i)
            words[i] = sequence * 7u + static_cast<uint32_t>(i);
    }
    // The sequence number, or -1 for an inconsistent entry.
    static int64_t Check(const void* bytes, int32_t size)
    {
        std::vector<uint32_t> read(static_cast<size_t>(size) / 4);
        std::memcpy(read.data(), bytes, static_cast<size_t>(size));
        const uint32_t sequence = read[0] / 7u;
        for (size_t i = 0; i < read.size(); ++i)
            if (read[i] != sequence * 7u + static_cast<uint32_t>(i))
                return -1;
        return sequence;
    }
    std::vector<uint32_t> words;
};

struct QueueCase
{
    int32_t entrySize;
    int32_t initialChunk;
};

class LockFreeObjectQueueSizes : public ::testing::TestWithParam<QueueCase>
{
};

// Everything pushed before any pop: the chunks fill, so each new chunk doubles the capacity.
TEST_P(LockFreeObjectQueueSizes, GrowsByDoublingAndKeepsOrderAcrossChunks)
{
    const QueueCase param = GetParam();
    LockFreeObjectQueue queue(param.entrySize, param.initialChunk, kMemSerialization);
    EXPECT_EQ(queue.GetCapacity(), 64);
    Entry entry(param.entrySize);
    const int kCount = 100;
    std::vector<int32_t> capacities;
    for (int i = 0; i < kCount; ++i)
    {
        entry.Fill(static_cast<uint32_t>(i));
        ASSERT_TRUE(queue.Push(entry.words.data()));
        if (capacities.empty() || capacities.back() != queue.GetCapacity())
            capacities.push_back(queue.GetCapacity());
    }
    for (size_t i = 1; i < capacities.size(); ++i)
        EXPECT_EQ(capacities[i], capacities[i - 1] * 2) << "step " << i;
    EXPECT_GE(queue.GetBytesInUse(), kCount * param.entrySize);

    for (int i = 0; i < kCount; ++i)
    {
        const void* front = queue.Front();
        ASSERT_NE(front, nullptr) << i;
        EXPECT_EQ(Entry::Check(front, param.entrySize), i);
        queue.Pop();
    }
    EXPECT_EQ(queue.Front(), nullptr);
    EXPECT_TRUE(queue.IsEmpty());
    // Drained chunks are retired: only the last one stays.
    EXPECT_LE(queue.GetCapacity(), capacities.back() / 2 + 1);
}

// Push and pop in step: the ring wraps inside one chunk, padding the end of the buffer where an
// entry does not fit, and never needs a second chunk.
TEST_P(LockFreeObjectQueueSizes, WrapsInsideOneChunkSkippingPadding)
{
    const QueueCase param = GetParam();
    LockFreeObjectQueue queue(param.entrySize, param.initialChunk, kMemSerialization);
    Entry entry(param.entrySize);
    uint32_t pushed = 0;
    uint32_t popped = 0;
    for (int round = 0; round < 50; ++round)
    {
        for (int i = 0; i < 2; ++i)
        {
            entry.Fill(pushed++);
            ASSERT_TRUE(queue.Push(entry.words.data()));
        }
        while (const void* front = queue.Front())
        {
            ASSERT_EQ(Entry::Check(front, param.entrySize), popped) << "round " << round;
            queue.Pop();
            ++popped;
        }
        EXPECT_EQ(queue.GetBytesInUse(), 0);
    }
    EXPECT_EQ(popped, pushed);
    EXPECT_EQ(queue.GetCapacity(), 64);
}

INSTANTIATE_TEST_SUITE_P(LockFreeObjectQueue, LockFreeObjectQueueSizes,
                         ::testing::Values(QueueCase{4, 64}, QueueCase{24, 64}, QueueCase{24, 40}));

TEST(LockFreeObjectQueue, FreeChunksEmptiesAndALaterPushStartsAgain)
{
    LockFreeObjectQueue queue(4, 16, kMemSerialization);
    for (int32_t i = 0; i < 10; ++i)
        ASSERT_TRUE(queue.Push(&i));
    queue.FreeChunks();
    EXPECT_EQ(queue.Front(), nullptr);
    EXPECT_EQ(queue.GetCapacity(), 0);
    EXPECT_TRUE(queue.IsEmpty());
    const int32_t value = 42;
    ASSERT_TRUE(queue.Push(&value));
    ASSERT_NE(queue.Front(), nullptr);
    EXPECT_EQ(*static_cast<const int32_t*>(queue.Front()), 42);
}

TEST(LockFreeObjectQueue, RefusesAnEntryBeyondTheMaximum)
{
    LockFreeObjectQueue queue(4, 16, kMemSerialization, 8);
    const int32_t value = 1;
    EXPECT_TRUE(queue.Push(&value));
    EXPECT_TRUE(queue.Push(&value));
    EXPECT_FALSE(queue.Push(&value));
    queue.Pop();
    EXPECT_TRUE(queue.Push(&value));
}

// One producer and one consumer streaming a million entries: nothing lost, torn or reordered.
TEST_P(LockFreeObjectQueueSizes, StreamsAMillionEntriesBetweenTwoThreads)
{
    const QueueCase param = GetParam();
    LockFreeObjectQueue queue(param.entrySize, param.initialChunk, kMemSerialization);
    const uint32_t kCount = 1000000;
    std::thread producer([&] {
        Entry entry(param.entrySize);
        for (uint32_t i = 0; i < kCount; ++i)
        {
            entry.Fill(i);
            queue.Push(entry.words.data());
        }
    });
    uint32_t expected = 0;
    uint32_t failures = 0;
    while (expected < kCount)
    {
        const void* front = queue.Front();
        if (front == nullptr)
        {
            std::this_thread::yield();
            continue;
        }
        if (Entry::Check(front, param.entrySize) != expected)
            ++failures;
        queue.Pop();
        ++expected;
    }
    producer.join();
    EXPECT_EQ(failures, 0u);
    EXPECT_EQ(queue.Front(), nullptr);
    EXPECT_TRUE(queue.IsEmpty());
}
} // namespace
