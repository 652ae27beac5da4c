// The behaviour update pass: BehaviourManager::Update over 10,000 members whose Update only
// counts, under one order key and spread over 16 keys. The reference is a plain loop making the
// same virtual call over a std::vector of the behaviours, the floor any pass has to pay.
// Results are per behaviour (the "per_behaviour" counter, in seconds).

#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchEngine.h"

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Core/Utilities/StaticInitCleanupRegistry.h"

class BenchBehaviour : public Behaviour
{
    QUELLIN_OBJECT_CLASS(BenchBehaviour, Behaviour)
public:
    BenchBehaviour(MemLabelIdentifier label, ObjectCreationMode mode) : Behaviour(label, mode), m_Node(this) {}

    void Update() override { ++updates; }
    void AddToManager() override { GetBehaviourManager().AppendBehaviour(m_Node, orderKey); }
    void RemoveFromManager() override { m_Node.RemoveFromList(); }

    int32_t orderKey = 0;
    int64_t updates = 0;

private:
    BehaviourListNode m_Node;
};

IMPLEMENT_OBJECT_CLASS(BenchBehaviour, 360, "")

namespace
{
constexpr int kBehaviours = 10000;

void StartObjectModel()
{
    StartBenchObjectModel({&RegisterClass_EditorExtension, &RegisterClass_Component, &RegisterClass_Behaviour,
                           &RegisterClass_BenchBehaviour});
}

// Members joined round-robin over `keyCount` order keys.
struct Members
{
    explicit Members(int keyCount)
    {
        StartObjectModel();
        for (int i = 0; i < kBehaviours; ++i)
        {
            BenchBehaviour* behaviour = static_cast<BenchBehaviour*>(
                Object::Produce(TypeOf<BenchBehaviour>(), 0, kMemBaseObject, kCreateObjectDefault));
            behaviour->orderKey = (i % keyCount) * 10 - 50;
            behaviour->UpdateManagerMembership(true);
            all.push_back(behaviour);
        }
    }
    ~Members()
    {
        for (BenchBehaviour* behaviour : all)
            Object::Destroy(behaviour);
    }

    std::vector<BenchBehaviour*> all;
};

void SetPerBehaviour(benchmark::State& state)
{
    state.counters["per_behaviour"] = benchmark::Counter(static_cast<double>(state.iterations()) * kBehaviours,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_BehaviourManagerPass(benchmark::State& state)
{
    Members members(static_cast<int>(state.range(0)));
    BehaviourManager& manager = GetBehaviourManager();
    manager.Update(); // merges the pending members once
    for (auto _ : state)
        manager.Update();
    benchmark::DoNotOptimize(members.all.front()->updates);
    SetPerBehaviour(state);
}
BENCHMARK(BM_BehaviourManagerPass)->Arg(1)->Arg(16)->ArgName("keys");

void BM_VirtualUpdateLoop(benchmark::State& state)
{
    Members members(1);
    std::vector<Behaviour*> list(members.all.begin(), members.all.end());
    for (auto _ : state)
        for (Behaviour* behaviour : list)
            behaviour->Update();
    benchmark::DoNotOptimize(members.all.front()->updates);
    SetPerBehaviour(state);
}
BENCHMARK(BM_VirtualUpdateLoop);
}
