// Camera paths. RebuildSamples of a 20-point Bezier path (about 10,000 sampling steps) against a
// plain C++ loop evaluating the same cubic Bezier segments and summing the distances; one
// animator frame step (position, path rotations, field of view, the event and pause lists)
// against PositionAt plus RotationAt called directly.

#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchEngine.h"
#include "Benchmarks/BenchPreferences.h"
#include "Game/Cameras/Paths/CameraPath.h"
#include "Game/Cameras/Paths/CameraPathAnimator.h"
#include "ScriptAPI/GameObject.h"
#include "Tests/Support/VirtualFrameWorld.h"

namespace
{
using Game::CameraPath;
using Game::CameraPathAnimator;
using QuellinEngine::GameObject;
using QuellinEngine::Vector3;
using scriptrt::Ref;

constexpr int kPoints = 20;
constexpr int kSteps = 10000;

Vector3 PointAt(int i)
{
    return Vector3(float(i) * 30.0f, 10.0f * std::sin(float(i)), 40.0f * std::cos(float(i) * 0.7f));
}
Vector3 HandleAt(int i)
{
    return PointAt(i) + Vector3(10.0f, 2.0f * std::cos(float(i)), 5.0f);
}

struct Scene
{
    static inline Ref<CameraPath> path;
    static inline Ref<CameraPathAnimator> animator;
    static inline VirtualFrameWorld* world = nullptr;
};

void EnsureScene()
{
    static const bool started = [] {
        StartBenchEngine(EngineStartupOptions::ScriptingWithGameImages());
        UseBenchPreferencesFolder("quellin-bench-camerapaths");
        Scene::world = new VirtualFrameWorld();
        Scene::world->Start(false);
        Ref<GameObject> object = GameObject::New("BenchPath"_s);
        object->SetActive(false);
        Ref<CameraPath> path = object->AddComponent<CameraPath>();
        path->initialised = true;
        Ref<CameraPathAnimator> animator = object->AddComponent<CameraPathAnimator>();
        animator->movedObject = GameObject::New("Rig"_s)->get_transform();
        animator->autoPlay = false;
        animator->playMode = Game::CameraPathPlayMode::Loop;
        object->SetActive(true);
        animator->set_enabled(false);
        for (int i = 0; i < kPoints; ++i)
            path->AddPoint(PointAt(i))->set_forwardHandle(HandleAt(i));
        path->fovList->enabled = true;
        path->autoSampleSpacing = false;
        // The rebuild takes ten steps per spacing of the control polygon's length: 10,000 steps.
        float polygon = 0;
        for (int i = 0; i + 1 < kPoints; ++i)
        {
            Ref<Game::CameraPathControlPoint> p = path->controlPoints->get_Item(i);
            Ref<Game::CameraPathControlPoint> q = path->controlPoints->get_Item(i + 1);
            polygon += Vector3::Distance(p->get_worldPosition(), p->get_forwardHandleWorld()) +
                       Vector3::Distance(p->get_forwardHandleWorld(), q->get_backwardHandleWorld()) +
                       Vector3::Distance(q->get_backwardHandleWorld(), q->get_worldPosition());
        }
        path->sampleSpacing = polygon / 1000.0f;
        path->RebuildSamples();
        animator->Play();
        Scene::world->Frame(0.02);
        Scene::path = path;
        Scene::animator = animator;
        return true;
    }();
    benchmark::DoNotOptimize(started);
}

void BM_RebuildSamples20PointBezier(benchmark::State& state)
{
    EnsureScene();
    Ref<CameraPath> path = Scene::path;
    for (auto _ : state)
    {
        path->RebuildSamples();
        benchmark::DoNotOptimize(path->pathLength);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["samples"] = float(path->sampleCount);
}
BENCHMARK(BM_RebuildSamples20PointBezier);

void BM_PlainBezierWalk20Points(benchmark::State& state)
{
    EnsureScene();
    // The same segments in world space, walked in as many steps as the rebuild takes.
    std::vector<Vector3> a, f, b, e;
    for (int i = 0; i + 1 < kPoints; ++i)
    {
        Ref<Game::CameraPathControlPoint> p = Scene::path->controlPoints->get_Item(i);
        Ref<Game::CameraPathControlPoint> q = Scene::path->controlPoints->get_Item(i + 1);
        a.push_back(p->get_worldPosition());
        f.push_back(p->get_forwardHandleWorld());
        b.push_back(q->get_backwardHandleWorld());
        e.push_back(q->get_worldPosition());
    }
    const int steps = kSteps;
    const int curves = kPoints - 1;
    for (auto _ : state)
    {
        float length = 0;
        Vector3 previous = a[0];
        for (int s = 0; s <= steps; ++s)
        {
            const float c = float(s) / float(steps) * float(curves);
            int k = int(c);
            if (k >= curves)
                k = curves - 1;
            const float t = c - float(k), u = 1.0f - t;
            const Vector3 p = a[k] * (u * u * u) + f[k] * (3 * u * u * t) + b[k] * (3 * u * t * t) + e[k] * (t * t * t);
            length += Vector3::Distance(previous, p);
            previous = p;
        }
        benchmark::DoNotOptimize(length);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainBezierWalk20Points);

void BM_AnimatorFrame(benchmark::State& state)
{
    EnsureScene();
    Ref<CameraPathAnimator> animator = Scene::animator;
    for (auto _ : state)
        animator->FrameStep();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AnimatorFrame);

void BM_PositionAndRotationDirect(benchmark::State& state)
{
    EnsureScene();
    Ref<CameraPath> path = Scene::path;
    float p = 0;
    for (auto _ : state)
    {
        p += 0.0001f;
        if (p >= 1)
            p = 0;
        benchmark::DoNotOptimize(path->PositionAt(p, false));
        benchmark::DoNotOptimize(path->RotationAt(p, false));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PositionAndRotationDirect);
} // namespace
