// The script runtime's reachability walk over a managed heap of 1,000,000 live objects (a binary
// tree of 48-byte nodes held by a static), against a full collection of the same heap.
//   BM_FullCollection       GCCollect: marks the heap from every root and sweeps.
//   BM_ReachabilityWalk     Begin (the world stops), FromRoot at the tree's root, End; every node
//                           is of the filter class, so all 1,000,000 are reported (batches of 4,096).
//   BM_ReachabilityStatics  the same walk started from the program's statics.
// Goal: the walk within 3x of the full collection.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "scriptrt/GC.h"
#include "scriptrt/Reachability.h"
#include "scriptrt/Reflect.h"

namespace BenchReach
{
class Node : public System::Object
{
    SCRIPT_CLASS(Node, System::Object);

public:
    scriptrt::Ref<Node> left;
    scriptrt::Ref<Node> right;
    int64_t value;
    int64_t spare;
};
static_assert(sizeof(Node) == 48);
} // namespace BenchReach

SCRIPT_REFLECT(BenchReach::Node, "Bench", SCRIPT_FIELD(left), SCRIPT_FIELD(right), SCRIPT_FIELD(value),
               SCRIPT_FIELD(spare));

namespace
{
using BenchReach::Node;
using scriptrt::Ref;

constexpr int64_t kNodes = 1000000;
Ref<Node> s_Root; // a static: the tree is reachable from the program's data

void EnsureHeap()
{
    static const bool ready = [] {
        GC_INIT();
        if (!scriptrt::Initialize())
            return false;
        // Breadth-first: node i has children 2i+1 and 2i+2.
        auto* nodes = static_cast<Node**>(std::malloc(sizeof(Node*) * kNodes));
        for (int64_t i = 0; i < kNodes; ++i)
        {
            nodes[i] = scriptrt::New<Node>().get();
            nodes[i]->value = i;
            if (i > 0)
            {
                Node* parent = nodes[(i - 1) / 2];
                (i % 2 ? parent->left : parent->right) = Ref<Node>(nodes[i]);
            }
            if (i == 0)
                s_Root = Ref<Node>(nodes[0]);
        }
        std::free(nodes);
        scriptrt::GCCollect();
        return true;
    }();
    if (!ready)
        std::abort();
}

int64_t s_Reported = 0;
void Count(System::Object* const*, uint32_t count, void*)
{
    s_Reported += count;
}

void BM_FullCollection(benchmark::State& state)
{
    EnsureHeap();
    for (auto _ : state)
        scriptrt::GCCollect();
    state.counters["objects"] = double(kNodes);
}
BENCHMARK(BM_FullCollection)->Unit(benchmark::kMillisecond);

void BM_ReachabilityWalk(benchmark::State& state)
{
    EnsureHeap();
    for (auto _ : state)
    {
        s_Reported = 0;
        scriptrt::ReachabilityWalk* walk =
            scriptrt::ReachabilityBegin(Node::Class(), 4096, &Count, nullptr, nullptr, nullptr);
        scriptrt::ReachabilityFromRoot(walk, s_Root.get());
        scriptrt::ReachabilityEnd(walk);
        if (s_Reported != kNodes)
            state.SkipWithError("the walk missed nodes");
    }
    state.counters["objects"] = double(kNodes);
}
BENCHMARK(BM_ReachabilityWalk)->Unit(benchmark::kMillisecond);

void BM_ReachabilityStatics(benchmark::State& state)
{
    EnsureHeap();
    for (auto _ : state)
    {
        s_Reported = 0;
        scriptrt::ReachabilityWalk* walk =
            scriptrt::ReachabilityBegin(Node::Class(), 4096, &Count, nullptr, nullptr, nullptr);
        scriptrt::ReachabilityFromStatics(walk);
        scriptrt::ReachabilityEnd(walk);
        if (s_Reported != kNodes)
            state.SkipWithError("the walk missed nodes");
    }
}
BENCHMARK(BM_ReachabilityStatics)->Unit(benchmark::kMillisecond);
} // namespace
