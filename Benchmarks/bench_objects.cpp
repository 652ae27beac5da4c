// Instance-identifier lookups: Object::IDToPointer against std::unordered_map<int, Object*>
// holding the same objects, with the same identifiers looked up in the same random order.

#include <algorithm>
#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchEngine.h"

#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/Core/Utilities/StaticInitCleanupRegistry.h"

class BenchObject : public EditorExtension
{
    QUELLIN_OBJECT_CLASS(BenchObject, EditorExtension)
public:
    BenchObject(MemLabelIdentifier label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
};

IMPLEMENT_OBJECT_CLASS(BenchObject, 360, "")

namespace
{
constexpr size_t kLookups = 1 << 16;

// Objects registered in the engine's map, the same set in an unordered_map, and a random
// sequence of their identifiers.
struct World
{
    explicit World(size_t count)
    {
        reference.reserve(count);
        for (size_t i = 0; i < count; ++i)
        {
            Object* object = Object::Produce(TypeOf<BenchObject>(), 0, kMemBaseObject, kCreateObjectDefault);
            objects.push_back(object);
            reference.emplace(object->GetInstanceID(), object);
        }
        std::mt19937 random(static_cast<uint32_t>(count));
        lookups.resize(kLookups);
        for (int32_t& id : lookups)
            id = objects[random() % count]->GetInstanceID();
    }

    ~World()
    {
        for (Object* object : objects)
            Object::Destroy(object);
    }

    std::vector<Object*> objects;
    std::unordered_map<int32_t, Object*> reference;
    std::vector<int32_t> lookups;
};

void StartObjectModel()
{
    StartBenchObjectModel({&RegisterClass_EditorExtension, &RegisterClass_BenchObject});
}

void BM_IDToPointer(benchmark::State& state)
{
    StartObjectModel();
    World world(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
    {
        uintptr_t sum = 0;
        for (int32_t id : world.lookups)
            sum += reinterpret_cast<uintptr_t>(Object::IDToPointer(id));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kLookups);
}

void BM_UnorderedMapFind(benchmark::State& state)
{
    StartObjectModel();
    World world(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
    {
        uintptr_t sum = 0;
        for (int32_t id : world.lookups)
        {
            auto found = world.reference.find(id);
            sum += reinterpret_cast<uintptr_t>(found == world.reference.end() ? nullptr : found->second);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kLookups);
}
}

BENCHMARK(BM_IDToPointer)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_UnorderedMapFind)->Arg(1000)->Arg(10000)->Arg(100000);
