// Touch input and mouse events to scripts.
//
// BM_TouchFrame: ten fingers moving every frame through ProcessTouchEvents and UpdateTouchFrame,
// against BM_TouchVectorCopy, the same records copied into a std::vector found by a linear id
// search, then copied out as the frame's list.
//
// BM_SendMouseEvents: SendMouseEvents.DoSendMouseEvents over two cameras and 1,000 box colliders,
// against BM_DirectRaycasts, the same Physics.Raycast calls (one per camera, through the
// camera's screen ray, distance and mask) made directly from script.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "Benchmarks/BenchEngine.h"
#include "Kits/SystemShell/Seam/EngineEntryPoints.h"
#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Bindings/CameraBindings.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraHooks.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/Player/TouchInput.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "ScriptAPI/Camera.h"
#include "ScriptAPI/Physics.h"
#include "ScriptAPI/SendMouseEvents.h"

namespace
{
// ---- Touches ----------------------------------------------------------------------------------------------

constexpr int kFingers = 10;

// Ten fingers down at distinct places, as the views hand them over.
struct Fingers
{
    QuellinTouchRecord touches[kFingers];
    double time = 0;
    Fingers()
    {
        for (int i = 0; i < kFingers; ++i)
        {
            touches[i] = QuellinTouchRecord{uint64_t(1000 + i), 0, float(50 * i), float(40 * i), 0.0, 1};
            touches[i].previousX = touches[i].x;
            touches[i].previousY = touches[i].y;
            touches[i].viewWidth = 1334;
            touches[i].viewHeight = 750;
        }
    }
    // Every finger one pixel further.
    void Move()
    {
        time += 1.0 / 60.0;
        for (QuellinTouchRecord& t : touches)
        {
            t.previousX = t.x;
            t.previousY = t.y;
            t.x += 1.0f;
            t.y += 0.5f;
            t.timestamp = time;
            t.phase = 1;
        }
    }
};

void BM_TouchFrame(benchmark::State& state)
{
    ResetTouchInput();
    Fingers fingers;
    ProcessTouchEvents(kTouchBegan, fingers.touches, kFingers, fingers.touches, kFingers);
    UpdateTouchFrame();
    for (auto _ : state)
    {
        fingers.Move();
        ProcessTouchEvents(kTouchMoved, fingers.touches, kFingers, fingers.touches, kFingers);
        UpdateTouchFrame();
        benchmark::DoNotOptimize(GetTouchFrame());
    }
    benchmark::DoNotOptimize(GetTouchCount());
    ShutdownTouchInput();
    state.SetItemsProcessed(state.iterations() * kFingers);
}
BENCHMARK(BM_TouchFrame);

// The reference: the records kept in a vector found by id, and the frame's list a copy of it.
void BM_TouchVectorCopy(benchmark::State& state)
{
    struct Kept
    {
        uint64_t identifier;
        TouchRecord record;
    };
    std::vector<Kept> kept;
    std::vector<TouchRecord> frame;
    Fingers fingers;
    for (const QuellinTouchRecord& t : fingers.touches)
        kept.push_back(Kept{t.identifier, TouchRecord{}});
    for (auto _ : state)
    {
        fingers.Move();
        for (const QuellinTouchRecord& t : fingers.touches)
        {
            for (Kept& k : kept)
                if (k.identifier == t.identifier)
                {
                    k.record.position = Vector2f(t.x, 750.0f - t.y);
                    k.record.rawPosition = Vector2f(t.x, t.y);
                    k.record.deltaPosition = Vector2f(t.x - t.previousX, t.previousY - t.y);
                    k.record.deltaTime = float(1.0 / 60.0);
                    k.record.tapCount = t.tapCount;
                    k.record.phase = kTouchMoved;
                    break;
                }
        }
        frame.clear();
        for (const Kept& k : kept)
            frame.push_back(k.record);
        benchmark::DoNotOptimize(frame.data());
    }
    state.SetItemsProcessed(state.iterations() * kFingers);
}
BENCHMARK(BM_TouchVectorCopy);

// ---- Mouse events -----------------------------------------------------------------------------------------

constexpr int kColliders = 1000;

// Two cameras at the origin looking along +z (the second drawn after the first, clearing only
// depth) over a 40 x 25 wall of boxes 20 m ahead; the pointer at the screen's centre.
struct MouseWorld
{
    InputManager* input = nullptr;
    std::vector<::Camera*> cameras;

    MouseWorld()
    {
        EngineStartupOptions options = EngineStartupOptions::ScriptingWithoutData();
        options.scriptAssemblies = {"QuellinEngine.dll"};
        StartBenchEngine(options);
        CameraHooks hooks;
        hooks.getScreenSize = [](int32_t& w, int32_t& h) {
            w = 1334;
            h = 750;
        };
        hooks.fireScriptEvent = &FireCameraScriptEvent;
        SetCameraHooks(hooks);
        input = static_cast<InputManager*>(
            Object::Produce(TypeOf<InputManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerContext::kInputManager, input);
        input->SetMousePosition(Vector2f(667, 375));
        for (int i = 0; i < 2; ++i)
        {
            GameObject* go = CreateGameObjectWithTransform(i == 0 ? "Eye" : "Overlay");
            auto* camera =
                static_cast<::Camera*>(AddComponentOfClass(*go, TypeManager::Get().ClassNameToClassID("Camera")));
            camera->SetDepth(float(i));
            if (i == 1)
                camera->SetClearFlags(3);
            cameras.push_back(camera);
        }
        for (int i = 0; i < kColliders; ++i)
        {
            GameObject* go = CreateGameObjectWithTransform("Crate");
            static_cast<Transform*>(go->GetTransformComponent())
                ->SetPosition(Vector3f(float(i % 40) * 1.5f - 30.0f, float(i / 40) * 1.5f - 18.0f, 20.0f));
            AddComponentOfClass(*go, TypeManager::Get().ClassNameToClassID("BoxCollider"));
        }
    }
};

MouseWorld& World()
{
    static MouseWorld world;
    return world;
}

void BM_SendMouseEvents(benchmark::State& state)
{
    World();
    for (auto _ : state)
        QuellinEngine::SendMouseEvents::DoSendMouseEvents(1);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SendMouseEvents);

void BM_DirectRaycasts(benchmark::State& state)
{
    MouseWorld& world = World();
    scriptrt::Ref<QuellinEngine::Camera> cameras[2];
    for (int i = 0; i < 2; ++i)
        cameras[i] = scriptrt::Cast<QuellinEngine::Camera>(scriptrt::Ref<System::Object>(
            reinterpret_cast<System::Object*>(GetOrCreateScriptingWrapper(world.cameras[i]))));
    QuellinEngine::Ray rays[2];
    float distances[2];
    int32_t masks[2];
    for (int i = 0; i < 2; ++i)
    {
        rays[i] = cameras[i]->ScreenPointToRay(QuellinEngine::Vector3{667, 375, 0});
        distances[i] = cameras[i]->get_farClipPlane() - cameras[i]->get_nearClipPlane();
        masks[i] = cameras[i]->get_cullingMask() & cameras[i]->get_eventMask();
    }
    for (auto _ : state)
    {
        int hits = 0;
        for (int i = 0; i < 2; ++i)
            hits += QuellinEngine::Physics::Raycast(rays[i], distances[i], masks[i]) ? 1 : 0;
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DirectRaycasts);
} // namespace

BENCHMARK_MAIN();
