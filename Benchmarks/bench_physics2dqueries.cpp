// 2D physics queries: Physics2D.Raycast from script through the internal call against the
// engine's 2D ray cast called natively on the same world, and the native ray cast against the core
// world's RayCast with a closest-hit callback over the same boxes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "Benchmarks/BenchEngine.h"
#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Math/Rand.h"
#include "Runtime/Physics2D/Core/b2World.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DQuery.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "ScriptAPI/Physics2D.h"

namespace
{
const int kRays = 10000;
const int kBoxes = 400; // boxes of 1 x 1 in a row along x, two units apart
const float kInf = std::numeric_limits<float>::infinity();

struct RaySet
{
    std::vector<Vector2f> origins;
    RaySet()
    {
        Rand rand(7);
        for (int i = 0; i < kRays; ++i)
            origins.push_back(Vector2f(rand.GetFloat() * kBoxes * 2.0f, 10));
    }
};
const RaySet& Rays()
{
    static RaySet rays;
    return rays;
}

// The engine's 2D world: started once, kept for the program.
void StartWorld()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    EngineStartupOptions options = EngineStartupOptions::ScriptingWithoutData();
    options.scriptAssemblies = {"QuellinEngine.dll"};
    StartBenchEngine(options);
    Polygon2D::Path box;
    for (Vector2f p : {Vector2f(-0.5f, -0.5f), Vector2f(0.5f, -0.5f), Vector2f(0.5f, 0.5f), Vector2f(-0.5f, 0.5f)})
        box.push_back(p);
    for (int i = 0; i < kBoxes; ++i)
    {
        GameObject* go = CreateGameObjectWithTransform("Box");
        static_cast<Transform*>(go->GetTransformComponent())->SetPosition(Vector3f(float(i) * 2.0f, 0.5f, 0));
        auto* collider = static_cast<PolygonCollider2D*>(
            AddComponentOfClass(*go, TypeManager::Get().ClassNameToClassID("PolygonCollider2D")));
        collider->GetPolygon().SetPathCount(1);
        collider->GetPolygon().SetPath(0, box);
        collider->Refresh();
    }
}

void BM_ScriptRaycast2D(benchmark::State& state)
{
    StartWorld();
    const RaySet& rays = Rays();
    const QuellinEngine::Vector2 down{0, -1};
    for (auto _ : state)
    {
        int hits = 0;
        for (const Vector2f& o : rays.origins)
        {
            const QuellinEngine::RaycastHit2D hit = QuellinEngine::Physics2D::Raycast({o.x, o.y}, down, 100);
            hits += hit.m_Collider ? 1 : 0;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * kRays);
}
BENCHMARK(BM_ScriptRaycast2D)->Unit(benchmark::kMicrosecond);

void BM_NativeRaycast2D(benchmark::State& state)
{
    StartWorld();
    const RaySet& rays = Rays();
    for (auto _ : state)
    {
        int hits = 0;
        for (const Vector2f& o : rays.origins)
        {
            RaycastHit2D hit;
            hits += Physics2D::Raycast(o, Vector2f(0, -1), 100, 0xFFFFFFFBu, -kInf, kInf, &hit, 1);
        }
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * kRays);
}
BENCHMARK(BM_NativeRaycast2D)->Unit(benchmark::kMicrosecond);

// The nearest hit, clipping the ray at each one found.
class ClosestHit : public b2RayCastCallback
{
public:
    float ReportShapeBinding(b2ShapeBinding* fixture, const b2Vector2& point, const b2Vector2& normal,
                             float fraction) override
    {
        hit = fixture;
        return fraction;
    }
    b2ShapeBinding* hit = nullptr;
};

void BM_CoreWorldRayCast(benchmark::State& state)
{
    StartWorld();
    const RaySet& rays = Rays();
    const b2PhysicsWorld& world = *GetPhysics2DWorld();
    for (auto _ : state)
    {
        int hits = 0;
        for (const Vector2f& o : rays.origins)
        {
            ClosestHit callback;
            world.RayCast(&callback, b2Vector2(o.x, o.y), b2Vector2(o.x, o.y - 100));
            hits += callback.hit != nullptr ? 1 : 0;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * kRays);
}
BENCHMARK(BM_CoreWorldRayCast)->Unit(benchmark::kMicrosecond);
} // namespace
