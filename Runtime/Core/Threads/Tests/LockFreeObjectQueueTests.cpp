#include "Runtime/Core/Threads/LockFreeObjectQueue.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/Thread.h"

namespace
{
// An allocator behind a custom label that records the live blocks and the threads that free
// them, to see where the queue's chunk buffers go.
class RecordingAllocator : public BaseAllocator
{
public:
    RecordingAllocator() : BaseAllocator("QUEUE_TEST") {}
    void* Allocate(size_t size, size_t alignment) override
    {
        void* p = std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
        std::lock_guard<std::mutex> guard(m_Mutex);
        m_Live[p] = size;
        ++m_Allocations;
        return p;
    }
    void* Reallocate(void*, size_t, size_t) override { return nullptr; }
    void Deallocate(void* p) override
    {
        {
            std::lock_guard<std::mutex> guard(m_Mutex);
            m_Live.erase(p);
            m_FreeingThreads.push_back(std::this_thread::get_id());
        }
        std::free(p);
    }
    bool Contains(const void* p) const override
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        return m_Live.count(const_cast<void*>(p)) != 0;
    }
    size_t GetPtrSize(const void* p) const override
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        auto found = m_Live.find(const_cast<void*>(p));
        return found == m_Live.end() ? 0 : found->second;
    }
    size_t LiveBlocks() const
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        return m_Live.size();
    }
    int Allocations() const
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        return m_Allocations;
    }
    int FreesOn(std::thread::id thread) const
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        int count = 0;
        for (std::thread::id id : m_FreeingThreads)
            count += id == thread ? 1 : 0;
        return count;
    }

private:
    mutable std::mutex m_Mutex;
    std::unordered_map<void*, size_t> m_Live;
    std::vector<std::thread::id> m_FreeingThreads;
    int m_Allocations = 0;
};

// The recording allocator under a custom label for the length of a test. The process-wide
// manager is started the way the player does it, or labels would go to its start-up fallback.
struct RecordedLabel
{
    RecordedLabel() : label(StartedManager().AddCustomLabel(&allocator)) {}
    static MemoryManager& StartedManager()
    {
        Thread::SetMainThreadID();
        GetMemoryManager().InitializeThreadTempAllocator(MemoryManager::kMainThreadTempSize);
        return GetMemoryManager();
    }
    ~RecordedLabel() { GetMemoryManager().RemoveCustomLabel(label); }
    RecordingAllocator allocator;
    MemLabelIdentifier label;
};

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

namespace
{
// The producer pushes in bursts larger than the tail chunk, so the queue keeps appending chunks
// while the consumer drains and retires the older ones. The consumer thread must never free a
// buffer (on the main thread that would cost a frame's time in the allocator); the producer frees
// the retired chunks as it goes and the destructor the rest.
TEST(LockFreeObjectQueue, ConsumerRetiresChunksAndTheProducerFreesThem)
{
    RecordedLabel recorded;
    ASSERT_GE(recorded.label, 0);
    std::thread::id consumerThread = std::this_thread::get_id();
    int producerFrees = 0;
    {
        LockFreeObjectQueue queue(4, 16, recorded.label);
        const uint32_t kBursts = 400;
        const uint32_t kPerBurst = 64;
        std::atomic<uint32_t> consumed(0);
        std::thread producer([&] {
            uint32_t value = 0;
            for (uint32_t burst = 0; burst < kBursts; ++burst)
            {
                // Pushes only once the consumer has caught up: the tail chunk is then as large as
                // the queue ever was, and a burst of this size still outgrows the early ones.
                while (consumed.load(std::memory_order_acquire) + kPerBurst * 2 < value)
                    std::this_thread::yield();
                for (uint32_t i = 0; i < kPerBurst; ++i, ++value)
                    queue.Push(&value);
            }
        });
        const std::thread::id producerThread = producer.get_id();
        uint32_t expected = 0;
        uint32_t failures = 0;
        while (expected < kBursts * kPerBurst)
        {
            const void* front = queue.Front();
            if (front == nullptr)
            {
                std::this_thread::yield();
                continue;
            }
            uint32_t value;
            std::memcpy(&value, front, sizeof(value));
            failures += value == expected ? 0 : 1;
            queue.Pop();
            consumed.store(++expected, std::memory_order_release);
        }
        producer.join();
        EXPECT_EQ(failures, 0u);
        EXPECT_EQ(queue.Front(), nullptr);
        EXPECT_TRUE(queue.IsEmpty());
        EXPECT_GT(recorded.allocator.Allocations(), 3) << "the stream never crossed a chunk boundary";
        EXPECT_EQ(recorded.allocator.FreesOn(consumerThread), 0);
        producerFrees = recorded.allocator.FreesOn(producerThread);
    }
    EXPECT_GT(producerFrees, 0);
    EXPECT_EQ(recorded.allocator.LiveBlocks(), 0u);
}

// Chunks drained after the producer's last push wait on the retired list; destroying the queue
// or freeing its chunks must not lose them, and the capacity no longer counts them meanwhile.
TEST(LockFreeObjectQueue, RetiredChunksAreFreedByFreeChunksAndTheDestructor)
{
    RecordedLabel recorded;
    ASSERT_GE(recorded.label, 0);
    for (bool freeChunksFirst : {false, true})
    {
        const int allocatedBefore = recorded.allocator.Allocations();
        {
            LockFreeObjectQueue queue(4, 16, recorded.label);
            for (int32_t i = 0; i < 100; ++i)
                ASSERT_TRUE(queue.Push(&i));
            const int32_t fullCapacity = queue.GetCapacity();
            for (int32_t i = 0; i < 100; ++i)
            {
                ASSERT_NE(queue.Front(), nullptr);
                EXPECT_EQ(*static_cast<const int32_t*>(queue.Front()), i);
                queue.Pop();
            }
            EXPECT_EQ(queue.Front(), nullptr);
            // Every drained chunk is retired but still allocated: only the tail counts.
            EXPECT_LT(queue.GetCapacity(), fullCapacity);
            EXPECT_EQ(recorded.allocator.LiveBlocks(),
                      static_cast<size_t>(recorded.allocator.Allocations() - allocatedBefore));
            if (freeChunksFirst)
            {
                queue.FreeChunks();
                EXPECT_EQ(recorded.allocator.LiveBlocks(), 0u);
                const int32_t value = 7;
                ASSERT_TRUE(queue.Push(&value));
                EXPECT_EQ(*static_cast<const int32_t*>(queue.Front()), 7);
            }
        }
        EXPECT_EQ(recorded.allocator.LiveBlocks(), 0u) << (freeChunksFirst ? "after FreeChunks" : "destroyed");
    }
}

// A push after the consumer retired chunks frees them, and the queue goes on in order.
TEST(LockFreeObjectQueue, APushFreesTheRetiredChunks)
{
    RecordedLabel recorded;
    ASSERT_GE(recorded.label, 0);
    LockFreeObjectQueue queue(4, 16, recorded.label);
    for (int32_t i = 0; i < 40; ++i)
        ASSERT_TRUE(queue.Push(&i));
    for (int32_t i = 0; i < 40; ++i)
        queue.Pop();
    const size_t beforePush = recorded.allocator.LiveBlocks();
    EXPECT_GT(beforePush, 1u);
    const int32_t value = 40;
    ASSERT_TRUE(queue.Push(&value));
    EXPECT_EQ(recorded.allocator.LiveBlocks(), 1u);
    ASSERT_NE(queue.Front(), nullptr);
    EXPECT_EQ(*static_cast<const int32_t*>(queue.Front()), 40);
}
} // namespace
