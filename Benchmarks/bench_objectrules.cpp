// The object rules' costs against the unchecked operations they wrap:
//   BM_AddComponentChecked      a class with one requirement ("MeshFilter" needs a Transform) added
//                               to a bare game object: the checks, then both components created.
//   BM_AddComponentOfClass      the same two components created without any check (the reference;
//                               the checked add should stay within 2x of it).
//   BM_DestroyGameObjectHierarchy  main-thread time to destroy a 10,000-object hierarchy (100
//                               children of a root, 99 grandchildren each, every one with a
//                               Transform): the marks, the unregistering and the hand-over of
//                               batches; destructors and frees run on the deletion thread.
//   BM_DestroyEachObject        the same objects destroyed one by one with Object::Destroy on
//                               the main thread, children first (the reference; the hierarchy
//                               destruction should be at least 2x cheaper).

#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchEngine.h"

#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/RectTransform.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Meshes/Renderers/MeshFilter.h"

namespace
{
constexpr int kBatch = 256;

void Start()
{
    StartBenchObjectModel({&RegisterClass_EditorExtension, &RegisterClass_GameObject, &RegisterClass_Component,
                           &RegisterClass_Transform, &RegisterClass_RectTransform, &RegisterClass_MeshFilter});
}

GameObject* BareGameObject()
{
    return CreateGameObjectWithComponentList("Bare", true, 0, nullptr);
}

void DestroyAll(std::vector<GameObject*>& gameObjects)
{
    for (GameObject* gameObject : gameObjects)
        DestroyGameObjectHierarchy(*gameObject);
    FlushBatchDeleteObjects();
    gameObjects.clear();
}

template<bool kChecked>
void BM_AddComponent(benchmark::State& state)
{
    Start();
    const int32_t transformID = TypeOf<Transform>()->persistentTypeID;
    const int32_t filterID = TypeOf<MeshFilter>()->persistentTypeID;
    std::vector<GameObject*> gameObjects;
    for (auto _ : state)
    {
        state.PauseTiming();
        DestroyAll(gameObjects);
        for (int i = 0; i < kBatch; ++i)
            gameObjects.push_back(BareGameObject());
        state.ResumeTiming();
        for (GameObject* gameObject : gameObjects)
        {
            if constexpr (kChecked)
            {
                benchmark::DoNotOptimize(AddComponentChecked(*gameObject, filterID, nullptr, nullptr));
            }
            else
            {
                benchmark::DoNotOptimize(AddComponentOfClass(*gameObject, transformID));
                benchmark::DoNotOptimize(AddComponentOfClass(*gameObject, filterID));
            }
        }
    }
    // Past the loop the clock has stopped.
    DestroyAll(gameObjects);
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_AddComponentChecked(benchmark::State& state)
{
    BM_AddComponent<true>(state);
}
void BM_AddComponentOfClass(benchmark::State& state)
{
    BM_AddComponent<false>(state);
}

// 1 root, 100 children, 99 grandchildren each: 10,000 game objects with a Transform.
GameObject* BuildHierarchy(std::vector<Object*>& childrenFirst)
{
    GameObject* root = CreateGameObjectWithTransform("Root");
    Transform* rootTransform = root->QueryComponent<Transform>();
    std::vector<Object*> parents;
    for (int c = 0; c < 100; ++c)
    {
        GameObject* child = CreateGameObjectWithTransform("Child");
        Transform* childTransform = child->QueryComponent<Transform>();
        childTransform->SetParent(rootTransform);
        for (int g = 0; g < 99; ++g)
        {
            GameObject* grandchild = CreateGameObjectWithTransform("Grandchild");
            grandchild->QueryComponent<Transform>()->SetParent(childTransform);
            childrenFirst.push_back(grandchild->QueryComponent<Transform>());
            childrenFirst.push_back(grandchild);
        }
        parents.push_back(childTransform);
        parents.push_back(child);
    }
    childrenFirst.insert(childrenFirst.end(), parents.begin(), parents.end());
    childrenFirst.push_back(rootTransform);
    childrenFirst.push_back(root);
    return root;
}

void BM_DestroyGameObjectHierarchy(benchmark::State& state)
{
    Start();
    for (auto _ : state)
    {
        state.PauseTiming();
        std::vector<Object*> objects;
        GameObject* root = BuildHierarchy(objects);
        state.ResumeTiming();
        DestroyGameObjectHierarchy(*root);
        state.PauseTiming();
        FlushBatchDeleteObjects();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}

void BM_DestroyEachObject(benchmark::State& state)
{
    Start();
    for (auto _ : state)
    {
        state.PauseTiming();
        std::vector<Object*> objects;
        BuildHierarchy(objects);
        // A plain destroy of a game object leaves its components: mark them detached first, as
        // a caller destroying everything would.
        state.ResumeTiming();
        for (Object* object : objects)
            Object::Destroy(object);
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
} // namespace

BENCHMARK(BM_AddComponentChecked);
BENCHMARK(BM_AddComponentOfClass);
BENCHMARK(BM_DestroyGameObjectHierarchy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DestroyEachObject)->Unit(benchmark::kMillisecond);
