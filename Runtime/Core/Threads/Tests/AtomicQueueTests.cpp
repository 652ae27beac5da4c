#include "Runtime/Core/Threads/AtomicQueue.h"

#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Threads/AtomicStack.h"
#include "Runtime/Core/Threads/Tests/ProgressSignal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <new>
#include <thread>
#include <vector>

namespace
{
// Nodes come from kMemThread one by one, as the queue may free one of them and keep
// another: the test ends by freeing exactly the nodes it holds.
AtomicNode* NewNode(uintptr_t payload = 0)
{
    AtomicNode* node =
        AtomicNode::Create(LabeledMalloc(sizeof(AtomicNode), 16, kMemThread, kAllocateOptionNone, __FILE__, __LINE__));
    node->SetData(0, reinterpret_cast<void*>(payload));
    return node;
}

void FreeNode(AtomicNode* node)
{
    LabeledFree(node, kMemThread);
}

uintptr_t Payload(const AtomicNode* node, int word = 0)
{
    return reinterpret_cast<uintptr_t>(node->data[word]);
}

class AtomicQueueTest : public testing::Test
{
protected:
    void SetUp() override
    {
        queue = CreateAtomicQueue();
        ASSERT_NE(queue, nullptr);
    }
    void TearDown() override
    {
        EXPECT_TRUE(queue->IsEmpty());
        for (AtomicNode* n : held)
            FreeNode(n);
        DestroyAtomicQueue(queue);
    }

    AtomicQueue* queue = nullptr;
    std::vector<AtomicNode*> held; // nodes the test owns at the end
};
}

TEST_F(AtomicQueueTest, StartsEmptyAndAnEmptyDequeueChangesNothing)
{
    EXPECT_EQ(reinterpret_cast<uintptr_t>(queue) % 16, 0u);
    EXPECT_TRUE(queue->IsEmpty());
    EXPECT_EQ(queue->Dequeue(), nullptr);
    EXPECT_EQ(queue->GetTag(), 0u);
}

TEST_F(AtomicQueueTest, PayloadsMoveForwardIntoTheNodesDequeueHandsBack)
{
    AtomicNode* a = NewNode(0xA);
    a->SetData(1, reinterpret_cast<void*>(0xA1));
    a->SetData(2, reinterpret_cast<void*>(0xA2));
    AtomicNode* b = NewNode(0xB);
    queue->Enqueue(a);
    queue->Enqueue(b);
    EXPECT_FALSE(queue->IsEmpty());

    AtomicNode* first = queue->Dequeue();
    ASSERT_NE(first, nullptr);
    held.push_back(first);
    EXPECT_NE(first, a) << "the old dummy comes back, not the enqueued node";
    EXPECT_EQ(Payload(first, 0), 0xAu);
    EXPECT_EQ(Payload(first, 1), 0xA1u);
    EXPECT_EQ(Payload(first, 2), 0xA2u);

    AtomicNode* second = queue->Dequeue();
    ASSERT_NE(second, nullptr);
    held.push_back(second);
    EXPECT_EQ(second, a);
    EXPECT_EQ(Payload(second), 0xBu);

    EXPECT_EQ(queue->Dequeue(), nullptr);
    EXPECT_EQ(queue->GetTag(), 2u) << "empty dequeues leave the tag";
    // b is now the dummy: the queue frees it.
}

TEST_F(AtomicQueueTest, EnqueueAllKeepsTheChainsOrder)
{
    AtomicNode* nodes[4];
    for (uintptr_t i = 0; i < 4; ++i)
        nodes[i] = NewNode(i);
    queue->Enqueue(nodes[0]);
    AtomicNode::Link(nodes[1], nodes[2]);
    AtomicNode::Link(nodes[2], nodes[3]);
    queue->EnqueueAll(nodes[1], nodes[3]);
    for (uintptr_t expected = 0; expected < 4; ++expected)
    {
        AtomicNode* n = queue->Dequeue();
        ASSERT_NE(n, nullptr);
        held.push_back(n);
        EXPECT_EQ(Payload(n), expected);
    }
}

namespace
{
// Producers take nodes from a shared pool, consumers put the nodes they get back into it:
// far fewer nodes than messages, so every node goes round hundreds of times. A thread that
// finds the pool or the queue empty sleeps until the other side makes progress: spinning
// there would take the time slices the other side needs.
struct PooledTraffic
{
    static constexpr size_t kPoolSize = 32;

    AtomicQueue* queue;
    AtomicStack* pool = CreateAtomicStack();
    ProgressSignal refilled; // a node went back into the pool
    ProgressSignal queued;   // a message was enqueued, or the last one was received
    std::atomic<bool> timedOut{false};

    explicit PooledTraffic(AtomicQueue* q) : queue(q)
    {
        for (size_t i = 0; i < kPoolSize; ++i)
            pool->Push(NewNode());
    }
    ~PooledTraffic() { DestroyAtomicStack(pool); }

    AtomicNode* TakeFromPool()
    {
        for (;;)
        {
            const uint32_t seen = refilled.Snapshot();
            if (AtomicNode* n = pool->Pop())
                return n;
            if (!refilled.WaitPast(seen))
            {
                timedOut = true;
                return nullptr;
            }
        }
    }

    void Produce(uintptr_t producer, size_t count)
    {
        for (size_t seq = 0; seq < count; ++seq)
        {
            AtomicNode* n = TakeFromPool();
            if (n == nullptr)
                return;
            n->SetData(0, reinterpret_cast<void*>(producer));
            n->SetData(1, reinterpret_cast<void*>(seq));
            n->SetData(2, reinterpret_cast<void*>(producer * 1000003u + seq));
            if (seq % 5 == 0 && seq + 1 < count)
            {
                AtomicNode* m = TakeFromPool();
                if (m == nullptr)
                    return;
                ++seq;
                m->SetData(0, reinterpret_cast<void*>(producer));
                m->SetData(1, reinterpret_cast<void*>(seq));
                m->SetData(2, reinterpret_cast<void*>(producer * 1000003u + seq));
                AtomicNode::Link(n, m);
                queue->EnqueueAll(n, m);
            }
            else
                queue->Enqueue(n);
            queued.Signal();
        }
    }

    // Hands each dequeued node to `see`, then back to the pool, until `done`.
    template<class See, class Done>
    void Consume(See see, Done done)
    {
        for (;;)
        {
            // The snapshot comes before the test of `done`: the last signal may fall between
            // the two, and a snapshot taken after it would wait for a signal that never comes.
            const uint32_t seen = queued.Snapshot();
            if (done())
                return;
            if (AtomicNode* n = queue->Dequeue())
            {
                see(Payload(n, 0), Payload(n, 1), Payload(n, 2));
                pool->Push(n);
                refilled.Signal();
                if (done())
                    queued.Signal(); // wakes the other consumers to find that out
            }
            else if (!queued.WaitPast(seen))
            {
                timedOut = true;
                return;
            }
        }
    }

    // Takes the pool's nodes back; the test frees them.
    std::vector<AtomicNode*> Drain()
    {
        std::vector<AtomicNode*> nodes;
        while (AtomicNode* n = pool->Pop())
            nodes.push_back(n);
        return nodes;
    }
};
}

TEST_F(AtomicQueueTest, EachProducersPayloadsArriveInOrderAtASingleConsumer)
{
    constexpr int kProducers = 4;
    constexpr size_t kPerProducer = 20000;
    PooledTraffic traffic(queue);
    size_t next[kProducers] = {};
    size_t received = 0, outOfOrder = 0, corrupt = 0;

    std::vector<std::thread> threads;
    for (int p = 0; p < kProducers; ++p)
        threads.emplace_back([&, p] { traffic.Produce(p, kPerProducer); });
    threads.emplace_back([&] {
        traffic.Consume(
            [&](uintptr_t producer, uintptr_t seq, uintptr_t check) {
                ++received;
                if (producer >= kProducers || check != producer * 1000003u + seq)
                {
                    ++corrupt;
                    return;
                }
                if (seq != next[producer])
                    ++outOfOrder;
                next[producer] = seq + 1;
            },
            [&] { return received == kProducers * kPerProducer; });
    });
    for (std::thread& t : threads)
        t.join();

    ASSERT_FALSE(traffic.timedOut.load());
    EXPECT_EQ(corrupt, 0u);
    EXPECT_EQ(outOfOrder, 0u);
    held = traffic.Drain();
    EXPECT_EQ(held.size(), PooledTraffic::kPoolSize) << "one pool node is the queue's dummy, the first dummy is ours";
}

TEST_F(AtomicQueueTest, EveryPayloadFromManyProducersReachesExactlyOneOfManyConsumers)
{
    constexpr int kProducers = 3;
    constexpr int kConsumers = 3;
    constexpr size_t kPerProducer = 20000;
    constexpr size_t kTotal = kProducers * kPerProducer;
    PooledTraffic traffic(queue);
    std::unique_ptr<std::atomic<int>[]> delivered(new std::atomic<int>[kTotal]);
    for (size_t i = 0; i < kTotal; ++i)
        delivered[i] = 0;
    std::atomic<size_t> received{0}, corrupt{0};

    std::vector<std::thread> threads;
    for (int p = 0; p < kProducers; ++p)
        threads.emplace_back([&, p] { traffic.Produce(p, kPerProducer); });
    for (int c = 0; c < kConsumers; ++c)
        threads.emplace_back([&] {
            traffic.Consume(
                [&](uintptr_t producer, uintptr_t seq, uintptr_t check) {
                    if (producer >= kProducers || seq >= kPerProducer || check != producer * 1000003u + seq)
                        corrupt.fetch_add(1);
                    else
                        delivered[producer * kPerProducer + seq].fetch_add(1);
                    received.fetch_add(1);
                },
                [&] { return received.load() >= kTotal; });
        });
    for (std::thread& t : threads)
        t.join();

    ASSERT_FALSE(traffic.timedOut.load());
    EXPECT_EQ(corrupt.load(), 0u);
    size_t wrong = 0;
    for (size_t i = 0; i < kTotal; ++i)
        wrong += delivered[i].load() != 1;
    EXPECT_EQ(wrong, 0u);
    held = traffic.Drain();
    EXPECT_EQ(held.size(), PooledTraffic::kPoolSize);
}

// Every message in a node of its own, fresh from the heap, while consumers pass the nodes
// they get on to a retired stack: a consumer that lost a race may read the link of a retired
// node and the payload of a node that is still being set up. Under ThreadSanitizer this
// shows whether every word of a fresh node is written atomically; everywhere, each payload
// still arrives exactly once.
TEST_F(AtomicQueueTest, FreshNodesJoinWhileConsumersRace)
{
    constexpr int kProducers = 4;
    constexpr int kConsumers = 8;
    constexpr size_t kPerProducer = 20000;
    constexpr size_t kTotal = kProducers * kPerProducer;
    AtomicStack* retired = CreateAtomicStack();
    std::unique_ptr<std::atomic<int>[]> delivered(new std::atomic<int>[kTotal]);
    for (size_t i = 0; i < kTotal; ++i)
        delivered[i] = 0;
    std::atomic<size_t> received{0}, corrupt{0};
    std::atomic<bool> timedOut{false};
    ProgressSignal queued; // a message was enqueued, or the last one was received

    std::vector<std::thread> threads;
    for (int p = 0; p < kProducers; ++p)
        threads.emplace_back([&, p] {
            for (size_t seq = 0; seq < kPerProducer; ++seq)
            {
                AtomicNode* n = NewNode(p * kPerProducer + seq);
                n->SetData(1, reinterpret_cast<void*>(~(p * kPerProducer + seq)));
                queue->Enqueue(n);
                queued.Signal();
            }
        });
    for (int c = 0; c < kConsumers; ++c)
        threads.emplace_back([&] {
            // Consumers that find the queue empty sleep; every enqueue wakes them all to race
            // for it.
            for (;;)
            {
                // Snapshot first, as in Consume: the last signal may come right after the test.
                const uint32_t seen = queued.Snapshot();
                if (received.load() >= kTotal)
                    return;
                if (AtomicNode* n = queue->Dequeue())
                {
                    const uintptr_t id = Payload(n, 0);
                    if (id >= kTotal || Payload(n, 1) != ~id)
                        corrupt.fetch_add(1);
                    else
                        delivered[id].fetch_add(1);
                    if (received.fetch_add(1) + 1 == kTotal)
                        queued.Signal();
                    retired->Push(n);
                }
                else if (!queued.WaitPast(seen))
                {
                    timedOut = true;
                    return;
                }
            }
        });
    for (std::thread& t : threads)
        t.join();

    ASSERT_FALSE(timedOut.load());
    EXPECT_EQ(corrupt.load(), 0u);
    size_t wrong = 0;
    for (size_t i = 0; i < kTotal; ++i)
        wrong += delivered[i].load() != 1;
    EXPECT_EQ(wrong, 0u);
    while (AtomicNode* n = retired->Pop())
        held.push_back(n);
    EXPECT_EQ(held.size(), kTotal) << "the first dummy and every node but the last one enqueued";
    DestroyAtomicStack(retired);
}
