// Transform change processing on one thread, over 100,000 transforms in 1,000 trees of mixed
// depth (chains, bushes and everything between):
//   BM_DirtyTransformUpdate/P   a frame: P% of the roots move (SetLocalPosition, with marking and
//                               delivery), then a registered system gathers its changed
//                               transforms and computes their world matrices. Reported as dirty
//                               transforms per millisecond (DirtyPerMs).
//   BM_DirtyTransformUpdateNaive/P  the same frame, each world matrix computed by walking up to
//                               the root (the reference the shared parent walk is measured against).
//   BM_TransformPoint           TransformPoint on random transforms, items per second.

#include <cstdint>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchEngine.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/BaseClasses/Transform/TransformChangeDispatch.h"
#include "Runtime/BaseClasses/Transform/TransformHierarchy.h"
#include "Runtime/Core/Utilities/StaticInitCleanupRegistry.h"

namespace
{
constexpr int kTrees = 1000;
constexpr int kNodesPerTree = 100;

void StartObjectModel()
{
    StartBenchObjectModel({&RegisterClass_EditorExtension, &RegisterClass_GameObject, &RegisterClass_Component,
                           &RegisterClass_Transform});
}

struct World
{
    World()
    {
        StartObjectModel();
        // Systems register before hierarchies exist: a block caches the kind masks at creation.
        TransformChangeDispatch& dispatch = *GetTransformChangeDispatch();
        system = dispatch.RegisterSystem(1u << TransformChangeDispatch::kKindPosition |
                                         1u << TransformChangeDispatch::kKindRotation |
                                         1u << TransformChangeDispatch::kKindScale);
        std::mt19937 random(2024);
        std::uniform_real_distribution<float> coordinate(-2.0f, 2.0f);
        for (int tree = 0; tree < kTrees; ++tree)
        {
            // A node's parent is one of the last `window` nodes: 1 makes a chain, 100 a random
            // bushy tree.
            const int window = 1 + (tree * 7) % kNodesPerTree;
            std::vector<Transform*> nodes;
            for (int i = 0; i < kNodesPerTree; ++i)
            {
                Transform* t = static_cast<Transform*>(
                    Object::Produce(TypeOf<Transform>(), 0, kMemBaseObject, kCreateObjectDefault));
                t->ResetToDefaults();
                t->SetStagedValues(Vector3f(coordinate(random), coordinate(random), coordinate(random)),
                                   NormalizeSafe(Quaternionf(coordinate(random), coordinate(random), 0.0f, 2.0f)),
                                   Vector3f(1.0f, 1.0f, 1.0f));
                if (i > 0)
                {
                    const int low = i > window ? i - window : 0;
                    Transform* parent = nodes[low + static_cast<int>(random() % static_cast<uint32_t>(i - low))];
                    t->SetParentInternal(parent);
                    parent->GetChildrenInternal().push_back(t);
                }
                nodes.push_back(t);
                all.push_back(t);
            }
            TransformHierarchy::BuildFromRoot(*nodes[0]);
            roots.push_back(nodes[0]);
        }

        for (Transform* t : all)
            dispatch.SetSystemInterested(TransformAccess::Get(*t), system, true);
        dynamic_array<TransformAccess> changed(kMemTempAlloc);
        dispatch.GetAndClearChangedTransforms(system, changed);
    }

    std::vector<Transform*> all;
    std::vector<Transform*> roots;
    int32_t system = -1;
};

World& GetWorld()
{
    static World* world = new World();
    return *world;
}

template<bool kNaive>
void BM_DirtyTransformUpdate(benchmark::State& state)
{
    World& world = GetWorld();
    TransformChangeDispatch& dispatch = *GetTransformChangeDispatch();
    const int percent = static_cast<int>(state.range(0));
    const size_t moved = world.roots.size() * static_cast<size_t>(percent) / 100;
    std::mt19937 random(99);
    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    dynamic_array<Matrix4x4f> matrices(kMemTempAlloc);
    matrices.resize_uninitialized(world.all.size());
    float step = 0.0f;
    int64_t dirty = 0;

    for (auto _ : state)
    {
        step += 0.01f;
        for (size_t i = 0; i < moved; ++i)
        {
            Transform* root = percent == 100 ? world.roots[i] : world.roots[random() % world.roots.size()];
            root->SetLocalPosition(Vector3f(step, static_cast<float>(i), 0.0f));
        }
        changed.clear();
        dispatch.GetAndClearChangedTransforms(world.system, changed);
        if constexpr (kNaive)
        {
            for (size_t i = 0; i < changed.size(); ++i)
                CalculateLocalToWorldMatrix(*changed[i].hierarchy, changed[i].index, matrices[i]);
        }
        else
        {
            CalculateLocalToWorldMatrices(changed.data(), changed.size(), matrices.data());
        }
        benchmark::DoNotOptimize(matrices.data());
        dirty += static_cast<int64_t>(changed.size());
    }
    state.SetItemsProcessed(dirty);
    state.counters["DirtyPerMs"] = benchmark::Counter(static_cast<double>(dirty) * 1e-3, benchmark::Counter::kIsRate);
    state.counters["DirtyPerFrame"] =
        benchmark::Counter(static_cast<double>(dirty), benchmark::Counter::kAvgIterations);
}

void BM_TransformPoint(benchmark::State& state)
{
    World& world = GetWorld();
    std::mt19937 random(5);
    std::vector<Transform*> order(4096);
    for (Transform*& t : order)
        t = world.all[random() % world.all.size()];
    Vector3f sum(0, 0, 0);
    for (auto _ : state)
    {
        for (Transform* t : order)
            sum += t->TransformPoint(Vector3f(1.0f, 2.0f, 3.0f));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(order.size()));
}
}

BENCHMARK_TEMPLATE(BM_DirtyTransformUpdate, false)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_DirtyTransformUpdate, true)
    ->Name("BM_DirtyTransformUpdateNaive")
    ->Arg(10)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransformPoint);
