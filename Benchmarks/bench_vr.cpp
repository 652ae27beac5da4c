// VR input's per-frame costs. One Process frame of the VR pointer input module with both
// controllers tracked and the right controller's ray crossing 50 colliders (49 selectable objects,
// then a surface), against the physics query and the ordering of its hits done directly. Raising
// the vertical scroll event to 8 handlers, against a plain loop over 8 std::function calls.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchEngine.h"
#include "Benchmarks/BenchPreferences.h"
#include "Game/Cameras/Vr/VrPointerInputModule.h"
#include "Game/Cameras/Vr/VrRigController.h"
#include "Game/Foundation/PlatformFlags.h"
#include "Kits/Packages/VrController/VrController.h"
#include "ScriptAPI/Collider.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Physics.h"
#include "Tests/Support/VirtualFrameWorld.h"

namespace
{
using Game::VrPointerInputModule;
using QuellinEngine::GameObject;
using QuellinEngine::RaycastHit;
using QuellinEngine::Vector3;
using scriptrt::Ref;
using VrController::VrInputSource;
using VrController::VrRole;

constexpr int kColliders = 50;
constexpr int kHandlers = 8;

struct Scene
{
    static inline Ref<VrPointerInputModule> module;
    static inline Ref<GameObject> right;
    static inline VirtualFrameWorld* world = nullptr;
    static inline float sum = 0;
};

void EnsureScene()
{
    static const bool started = [] {
        StartBenchEngine(EngineStartupOptions::ScriptingWithGameImages());
        UseBenchPreferencesFolder("quellin-bench-vr");
        Scene::world = new VirtualFrameWorld();
        Scene::world->Start(false);
        Game::PlatformModeHolder::get_Instance()->set_Mode(Game::VrSceneMode::kMainScene);

        Ref<GameObject> rig = GameObject::New("Rig"_s);
        Ref<GameObject> head = GameObject::New("Head"_s);
        head->get_transform()->SetParent(rig->get_transform(), false);
        Ref<GameObject> left = GameObject::New("Left"_s);
        Ref<GameObject> right = GameObject::New("Right"_s);
        for (const Ref<GameObject>& hand : {left, right})
        {
            hand->get_transform()->SetParent(rig->get_transform(), false);
            hand->AddComponent<VrController::VrTrackedObject>();
        }
        right->AddComponent<VrController::VrLaserPointer>();
        Ref<VrController::VrControllerManager> controllers =
            GameObject::New("Controllers"_s)->AddComponent<VrController::VrControllerManager>();
        controllers->left = left;
        controllers->right = right;
        Ref<Game::VrRigController> rigController = GameObject::New("VrRig"_s)->AddComponent<Game::VrRigController>();
        rigController->rig = rig;
        rigController->controllerA = left;
        rigController->controllerB = right;
        rigController->headCamera = head->AddComponent<QuellinEngine::Camera>();
        Scene::module = GameObject::New("VrInput"_s)->AddComponent<VrPointerInputModule>();
        Scene::module->pointerOrigin = right;
        Scene::right = right;

        VrInputSource& source = VrInputSource::Get();
        source.SetSystemPresent(true);
        source.AssignController(VrRole::Left, 1);
        source.AssignController(VrRole::Right, 2);
        source.SetPose(VrRole::Left, VrController::VrPose{-0.2f, 1, 0});
        source.SetPose(VrRole::Right, VrController::VrPose{0.2f, 1, 0});
        Scene::world->Frame();

        const Vector3 origin = right->get_transform()->get_position();
        for (int i = 0; i < kColliders; ++i)
        {
            Ref<GameObject> thing = GameObject::New("Thing"_s);
            thing->set_layer(i + 1 < kColliders ? VrPointerInputModule::kSelectableLayer
                                                : VrPointerInputModule::kSurfaceLayerA);
            thing->get_transform()->set_position(origin + Vector3{0, 0, 10.0f + 4.0f * float(i)});
            thing->AddComponent<QuellinEngine::CapsuleCollider>()->set_radius(1);
        }
        Scene::world->Run(0.1);
        Scene::module->Process(); // places the pointer's camera on the right controller
        for (int i = 0; i < kHandlers; ++i)
            VrPointerInputModule::add_PointerEvent(scriptrt::Lambda([](float v) { Scene::sum += v; }));
        return true;
    }();
    (void)started;
}

void BM_ProcessFrameOver50Colliders(benchmark::State& state)
{
    EnsureScene();
    for (auto _ : state)
        Scene::module->Process();
    // The walk ends at the surface, the farthest collider.
    state.counters["beam"] = Scene::module->laserPointer->beamLength;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ProcessFrameOver50Colliders);

void BM_RaycastAllAndSortDirect(benchmark::State& state)
{
    EnsureScene();
    Ref<QuellinEngine::Transform> eye = Scene::module->uiCamera->get_transform();
    std::vector<int32_t> order;
    int32_t hitCount = 0;
    for (auto _ : state)
    {
        const Vector3 origin = eye->get_position();
        Ref<scriptrt::Array<RaycastHit>> hits = QuellinEngine::Physics::RaycastAll(origin, eye->get_forward());
        const int32_t count = hits->get_Length();
        hitCount = count;
        order.resize(size_t(count));
        for (int32_t i = 0; i < count; ++i)
        {
            (*hits)[i].set_distance(((*hits)[i].get_point() - origin).get_sqrMagnitude());
            order[size_t(i)] = i;
        }
        std::stable_sort(order.begin(), order.end(),
                         [&](int32_t a, int32_t b) { return (*hits)[a].get_distance() < (*hits)[b].get_distance(); });
        Ref<scriptrt::Array<RaycastHit>> sorted = scriptrt::Array<RaycastHit>::New(count);
        for (int32_t i = 0; i < count; ++i)
            (*sorted)[i] = (*hits)[order[size_t(i)]];
        benchmark::DoNotOptimize(sorted.object());
    }
    state.counters["hits"] = hitCount;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RaycastAllAndSortDirect);

void BM_PointerEventTo8Handlers(benchmark::State& state)
{
    EnsureScene();
    for (auto _ : state)
        VrPointerInputModule::RaisePointerEvent(0.5f);
    benchmark::DoNotOptimize(Scene::sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PointerEventTo8Handlers);

void BM_Plain8FunctionCalls(benchmark::State& state)
{
    float sum = 0;
    std::vector<std::function<void(float)>> handlers;
    for (int i = 0; i < kHandlers; ++i)
        handlers.emplace_back([&sum](float v) { sum += v; });
    for (auto _ : state)
    {
        for (const std::function<void(float)>& handler : handlers)
            handler(0.5f);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Plain8FunctionCalls);
} // namespace
