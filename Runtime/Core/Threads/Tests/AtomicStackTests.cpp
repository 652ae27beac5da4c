#include "Runtime/Core/Threads/AtomicStack.h"

#include "Runtime/Core/Threads/Tests/SpinUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace
{
class AtomicStackTest : public testing::Test
{
protected:
    void SetUp() override
    {
        stack = CreateAtomicStack();
        ASSERT_NE(stack, nullptr);
    }
    void TearDown() override { DestroyAtomicStack(stack); }

    // Nodes numbered by data[0].
    std::vector<AtomicNode> MakeNodes(size_t count)
    {
        std::vector<AtomicNode> nodes(count);
        for (size_t i = 0; i < count; ++i)
            nodes[i].data[0] = reinterpret_cast<void*>(i);
        return nodes;
    }
    static size_t Id(const AtomicNode* node) { return reinterpret_cast<size_t>(node->data[0]); }

    AtomicStack* stack = nullptr;
};
}

TEST_F(AtomicStackTest, IsAlignedForTheWideCompareAndSwap)
{
    EXPECT_EQ(reinterpret_cast<uintptr_t>(stack) % 16, 0u);
    EXPECT_TRUE(stack->IsEmpty());
}

TEST_F(AtomicStackTest, PopsLastPushedFirstAndCountsEveryChangeInTheTag)
{
    std::vector<AtomicNode> nodes = MakeNodes(3);
    for (AtomicNode& n : nodes)
        stack->Push(&n);
    EXPECT_FALSE(stack->IsEmpty());
    EXPECT_EQ(stack->GetTag(), 3u);
    for (size_t expected : {2u, 1u, 0u})
    {
        AtomicNode* n = stack->Pop();
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(Id(n), expected);
    }
    EXPECT_TRUE(stack->IsEmpty());
    EXPECT_EQ(stack->GetTag(), 6u);
}

TEST_F(AtomicStackTest, PoppingAnEmptyStackGivesNullAndLeavesTheTag)
{
    std::vector<AtomicNode> nodes = MakeNodes(1);
    stack->Push(&nodes[0]);
    stack->Pop();
    const uint64_t tag = stack->GetTag();
    EXPECT_EQ(stack->Pop(), nullptr);
    EXPECT_EQ(stack->PopAll(), nullptr);
    EXPECT_EQ(stack->GetTag(), tag);
}

TEST_F(AtomicStackTest, PushAllPutsTheChainOnTopAndPopAllTakesEverything)
{
    std::vector<AtomicNode> nodes = MakeNodes(5);
    stack->Push(&nodes[0]);
    // Chain 1 -> 2 -> 3 built before publishing; 1 ends on top.
    AtomicNode::Link(&nodes[1], &nodes[2]);
    AtomicNode::Link(&nodes[2], &nodes[3]);
    stack->PushAll(&nodes[1], &nodes[3]);
    stack->Push(&nodes[4]);

    AtomicNode* chain = stack->PopAll();
    EXPECT_TRUE(stack->IsEmpty());
    std::vector<size_t> order;
    for (AtomicNode* n = chain; n != nullptr; n = n->Next())
        order.push_back(Id(n));
    EXPECT_EQ(order, (std::vector<size_t>{4, 1, 2, 3, 0}));
}

TEST(AtomicNode, LinkReturnsTheOldLink)
{
    AtomicNode a{}, b{}, c{};
    EXPECT_EQ(AtomicNode::Link(&a, &b), nullptr);
    EXPECT_EQ(AtomicNode::Link(&a, &c), &b);
    EXPECT_EQ(a.Next(), &c);
}

TEST_F(AtomicStackTest, NodesRecycledByManyThreadsAreNeitherLostNorDuplicated)
{
    // A small pool popped and pushed back at full speed: the pattern that breaks a stack
    // without an ABA guard.
    constexpr size_t kNodes = 16;
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    std::vector<AtomicNode> nodes = MakeNodes(kNodes);
    std::unique_ptr<std::atomic<int>[]> holders(new std::atomic<int>[kNodes]);
    for (size_t i = 0; i < kNodes; ++i)
    {
        holders[i] = 0;
        stack->Push(&nodes[i]);
    }
    std::atomic<long> doubleHeld{0}, rounds{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i)
            {
                AtomicNode* n = stack->Pop();
                if (n == nullptr)
                    continue; // all nodes out with the other threads
                if (holders[Id(n)].fetch_add(1) != 0)
                    doubleHeld.fetch_add(1);
                holders[Id(n)].fetch_sub(1);
                stack->Push(n);
                rounds.fetch_add(1);
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(doubleHeld.load(), 0);
    EXPECT_GT(rounds.load(), 0);

    std::set<size_t> seen;
    size_t count = 0;
    for (AtomicNode* n = stack->PopAll(); n != nullptr && count <= kNodes; n = n->Next(), ++count)
        seen.insert(Id(n));
    EXPECT_EQ(count, kNodes);
    EXPECT_EQ(seen.size(), kNodes);
}

TEST_F(AtomicStackTest, EveryPayloadFromManyProducersReachesExactlyOneConsumer)
{
    constexpr int kProducers = 3;
    constexpr int kConsumers = 3;
    constexpr size_t kPerProducer = 20000;
    constexpr size_t kTotal = kProducers * kPerProducer;
    std::vector<AtomicNode> nodes = MakeNodes(kTotal);
    std::unique_ptr<std::atomic<int>[]> delivered(new std::atomic<int>[kTotal]);
    for (size_t i = 0; i < kTotal; ++i)
        delivered[i] = 0;
    std::atomic<size_t> consumed{0};
    std::atomic<bool> timedOut{false};

    std::vector<std::thread> threads;
    for (int p = 0; p < kProducers; ++p)
        threads.emplace_back([&, p] {
            for (size_t i = 0; i < kPerProducer; ++i)
            {
                AtomicNode* n = &nodes[p * kPerProducer + i];
                if (i % 7 == 0 && i + 2 < kPerProducer)
                {
                    AtomicNode::Link(n, n + 1);
                    AtomicNode::Link(n + 1, n + 2);
                    stack->PushAll(n, n + 2);
                    i += 2;
                }
                else
                    stack->Push(n);
            }
        });
    for (int c = 0; c < kConsumers; ++c)
        threads.emplace_back([&, c] {
            const bool grabsAll = c == 0;
            auto take = [&](AtomicNode* n) {
                delivered[Id(n)].fetch_add(1);
                consumed.fetch_add(1);
            };
            bool finished = SpinUntil([&] {
                if (grabsAll)
                {
                    for (AtomicNode* n = stack->PopAll(); n != nullptr;)
                    {
                        AtomicNode* next = n->Next();
                        take(n);
                        n = next;
                    }
                }
                else if (AtomicNode* n = stack->Pop())
                    take(n);
                return consumed.load() >= kTotal;
            });
            if (!finished)
                timedOut = true;
        });
    for (std::thread& t : threads)
        t.join();

    ASSERT_FALSE(timedOut.load());
    EXPECT_EQ(consumed.load(), kTotal);
    size_t wrong = 0;
    for (size_t i = 0; i < kTotal; ++i)
        wrong += delivered[i].load() != 1;
    EXPECT_EQ(wrong, 0u);
    EXPECT_TRUE(stack->IsEmpty());
}
