// The player's life cycle.
// - The shut-down's destruction of every object: 10,000 game objects in 1,000 hierarchies of ten,
//   each with three components (a transform and two parts), destroyed by DestroyAllObjectsAtShutdown,
//   against DestroyGameObjectHierarchy of the same roots in a plain loop.
// - 1,000 URL deliveries through the application to its controller (a three-value dictionary, one
//   post, one observer), against building the same dictionary and calling the observer directly.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Benchmarks/BenchEngine.h"

#include "Classes/QuellinAppController.h"
#include "Kits/SystemShell/Foundation/NotificationCenter.h"
#include "Kits/SystemShell/UIKit/Application.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Serialize/SerializeTransfer.h"

class BenchLifeCyclePart : public Component
{
    QUELLIN_OBJECT_CLASS(BenchLifeCyclePart, Component)
    DECLARE_OBJECT_SERIALIZE()
public:
    BenchLifeCyclePart(MemLabelIdentifier label, ObjectCreationMode mode) : Component(label, mode) {}
    float m_Value = 0.0f;
};

IMPLEMENT_OBJECT_CLASS(BenchLifeCyclePart, 381, "")

template<class TransferFunction>
void BenchLifeCyclePart::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Value, "m_Value");
}

IMPLEMENT_OBJECT_SERIALIZE(BenchLifeCyclePart)

namespace
{
constexpr int kHierarchies = 1000;
constexpr int kPerHierarchy = 10;
constexpr int kDeliveries = 1000;

void StartObjectModel()
{
    StartBenchObjectModel({&RegisterClass_EditorExtension, &RegisterClass_GameObject, &RegisterClass_Component,
                           &RegisterClass_Transform, &RegisterClass_BenchLifeCyclePart});
    static bool handlers = false;
    if (!handlers)
    {
        handlers = true;
        MessageHandler& handler = GetMessageHandler();
        handler.Initialize(TypeManager::GetPtr(), TypeOf<Object>());
        handler.ResolveCallbacks();
    }
}

template<class T>
T* Produce()
{
    T* object = static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    object->ResetToDefaults();
    return object;
}

// The roots of the hierarchies: each a chain of ten game objects.
std::vector<GameObject*> BuildScene()
{
    std::vector<GameObject*> roots;
    roots.reserve(kHierarchies);
    for (int h = 0; h < kHierarchies; ++h)
    {
        Transform* parent = nullptr;
        for (int i = 0; i < kPerHierarchy; ++i)
        {
            GameObject* gameObject = Produce<GameObject>();
            Transform* transform = Produce<Transform>();
            gameObject->AddComponentInternal(transform);
            gameObject->AddComponentInternal(Produce<BenchLifeCyclePart>());
            gameObject->AddComponentInternal(Produce<BenchLifeCyclePart>());
            gameObject->AwakeAfterLoad(kAwakeFromLoadCreatedOrCloned);
            transform->AwakeAfterLoad(kAwakeFromLoadCreatedOrCloned);
            if (parent != nullptr)
                transform->SetParent(parent, Transform::kLocalPositionStays);
            else
                roots.push_back(gameObject);
            parent = transform;
        }
    }
    return roots;
}

void BM_DestroyAllObjectsAtShutdown(benchmark::State& state)
{
    StartObjectModel();
    for (auto _ : state)
    {
        state.PauseTiming();
        BuildScene();
        state.ResumeTiming();
        DestroyAllObjectsAtShutdown();
    }
    state.SetItemsProcessed(state.iterations() * kHierarchies * kPerHierarchy);
}
BENCHMARK(BM_DestroyAllObjectsAtShutdown)->Unit(benchmark::kMillisecond);

void BM_DestroyGameObjectHierarchyLoop(benchmark::State& state)
{
    StartObjectModel();
    for (auto _ : state)
    {
        state.PauseTiming();
        const std::vector<GameObject*> roots = BuildScene();
        state.ResumeTiming();
        for (GameObject* root : roots)
            DestroyGameObjectHierarchy(*root);
    }
    state.SetItemsProcessed(state.iterations() * kHierarchies * kPerHierarchy);
}
BENCHMARK(BM_DestroyGameObjectHierarchyLoop)->Unit(benchmark::kMillisecond);

void BM_OpenURLDeliveries(benchmark::State& state)
{
    plat::Application& application = plat::Application::shared();
    auto controller = std::make_shared<QuellinAppController>();
    application.setDelegate(controller);
    size_t heard = 0;
    int observer = 0;
    plat::NotificationCenter::defaultCenter().addObserver(
        &observer, plat::kQuellinOnOpenURL, nullptr,
        [&](const plat::Notification& note) { heard += note.userInfo.count(); });
    const std::string url = "quellin-test://hello";
    const std::optional<std::string> source = std::string("com.example.mail");
    const plat::Value annotation = plat::Value::numberWithInt(7);
    for (auto _ : state)
        for (int i = 0; i < kDeliveries; ++i)
            benchmark::DoNotOptimize(application.openURL(url, source, annotation));
    plat::NotificationCenter::defaultCenter().removeObserver(&observer);
    application.setDelegate(nullptr);
    benchmark::DoNotOptimize(heard);
    state.SetItemsProcessed(state.iterations() * kDeliveries);
}
BENCHMARK(BM_OpenURLDeliveries)->Unit(benchmark::kMicrosecond);

void BM_OpenURLDirectCall(benchmark::State& state)
{
    size_t heard = 0;
    const std::function<void(const plat::Notification&)> observer = [&](const plat::Notification& note) {
        heard += note.userInfo.count();
    };
    const std::string url = "quellin-test://hello";
    const std::optional<std::string> source = std::string("com.example.mail");
    const plat::Value annotation = plat::Value::numberWithInt(7);
    int sender = 0;
    for (auto _ : state)
        for (int i = 0; i < kDeliveries; ++i)
        {
            plat::Value::Dictionary info = {{"url", plat::Value::string(url)}};
            info["sourceApplication"] = plat::Value::string(*source);
            info["annotation"] = annotation;
            observer(plat::Notification{plat::kQuellinOnOpenURL, &sender, plat::Value::dictionary(std::move(info))});
        }
    benchmark::DoNotOptimize(heard);
    state.SetItemsProcessed(state.iterations() * kDeliveries);
}
BENCHMARK(BM_OpenURLDirectCall)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
