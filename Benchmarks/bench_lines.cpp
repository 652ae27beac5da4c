// Line and trail renderers: building the ribbon of a long line with rounded joints and caps, and
// one frame's update of many trails, each against the plain work it wraps.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <deque>
#include <vector>

#include "Benchmarks/BenchEngine.h"
#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Camera/Lines/LineGeometry.h"
#include "Runtime/Camera/Lines/LineParameters.h"
#include "Runtime/Camera/Lines/TrailRenderer.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Core/Geometry/Intersection.h"

namespace
{
constexpr uint32_t kLinePoints = 10000;

std::vector<Vector3f> Zigzag()
{
    std::vector<Vector3f> points(kLinePoints);
    for (uint32_t i = 0; i < kLinePoints; ++i)
        points[i] = Vector3f(0.1f * float(i), (i & 1) ? 0.3f : -0.3f, 10.0f);
    return points;
}

void BM_LineGeometry10000PointsCornersAndCaps(benchmark::State& state)
{
    const std::vector<Vector3f> points = Zigzag();
    LineParameters* params = LineParameters::Create(kMemRenderer);
    params->numCornerVertices = 4;
    params->numCapVertices = 4;
    params->widthMultiplier = 0.1f;
    std::vector<LineVertex> out(LineGeometry::GetVertexCount(*params, kLinePoints));
    Matrix4x4f view;
    view.SetTranslate(Vector3f(0, 0, -20));
    Matrix4x4f inverse;
    Matrix4x4f::InvertAffine(view, inverse);
    for (auto _ : state)
    {
        LineGeometry::Build(out.data(), *params, view, inverse, points.data(), kLinePoints);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kLinePoints);
    params->Release(kMemRenderer);
}
BENCHMARK(BM_LineGeometry10000PointsCornersAndCaps);

void BM_PlainStraightRibbon10000Points(benchmark::State& state)
{
    const std::vector<Vector3f> points = Zigzag();
    std::vector<LineVertex> out(2 * kLinePoints);
    for (auto _ : state)
    {
        LineVertex* w = out.data();
        for (uint32_t i = 0; i < kLinePoints; ++i)
        {
            const Vector3f& p = points[i];
            const float u = float(i) / float(kLinePoints - 1);
            *w++ = LineVertex{p.x, p.y + 0.05f, p.z, ColorRGBA32(255, 255, 255, 255), u, 1.0f};
            *w++ = LineVertex{p.x, p.y - 0.05f, p.z, ColorRGBA32(255, 255, 255, 255), u, 0.0f};
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kLinePoints);
}
BENCHMARK(BM_PlainStraightRibbon10000Points);

// The line's work in a plain loop: the same points, the same vertex count written, each point's
// side towards the camera from its neighbours, four rounding steps at every joint between the
// sides before and after it, and four around each end's cap.
void BM_PlainRibbonCornersAndCaps10000Points(benchmark::State& state)
{
    const std::vector<Vector3f> points = Zigzag();
    const uint32_t corners = 4;
    const uint32_t caps = 4;
    const float halfWidth = 0.05f;
    std::vector<LineVertex> out(LineGeometry::GetVertexCount(int32_t(corners), int32_t(caps), kLinePoints));
    const Vector3f eye(0, 0, 20);
    const ColorRGBA32 white(255, 255, 255, 255);
    std::vector<Vector3f> sides(kLinePoints);
    std::vector<Vector3f> tangents(kLinePoints);
    for (auto _ : state)
    {
        for (uint32_t i = 0; i < kLinePoints; ++i)
        {
            const Vector3f& before = points[i == 0 ? 0 : i - 1];
            const Vector3f& after = points[i + 1 == kLinePoints ? i : i + 1];
            tangents[i] = NormalizeSafe(after - before);
            sides[i] = NormalizeSafe(Cross(tangents[i], eye - points[i])) * halfWidth;
        }
        LineVertex* w = out.data();
        auto pair = [&](const Vector3f& p, const Vector3f& side, float u) {
            *w++ = LineVertex{p.x + side.x, p.y + side.y, p.z + side.z, white, u, 1.0f};
            *w++ = LineVertex{p.x - side.x, p.y - side.y, p.z - side.z, white, u, 0.0f};
        };
        auto cap = [&](uint32_t i, float direction) {
            for (uint32_t j = 0; j < caps + 2; ++j)
            {
                const float angle = 3.14159265f * float(j) / float(caps + 1);
                const Vector3f offset =
                    sides[i] * std::cos(angle) + tangents[i] * (direction * halfWidth * std::sin(angle));
                pair(points[i], offset, float(i) / float(kLinePoints - 1));
            }
        };
        cap(0, -1.0f);
        for (uint32_t i = 0; i < kLinePoints; ++i)
        {
            const float u = float(i) / float(kLinePoints - 1);
            if (i > 0 && i + 1 < kLinePoints)
                for (uint32_t j = 1; j <= corners; ++j)
                {
                    const float t = float(j) / float(corners + 1);
                    pair(points[i], NormalizeSafe(Lerp(sides[i - 1], sides[i + 1], t)) * halfWidth, u);
                }
            pair(points[i], sides[i], u);
        }
        cap(kLinePoints - 1, 1.0f);
        benchmark::DoNotOptimize(out.data());
        benchmark::DoNotOptimize(w);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kLinePoints);
}
BENCHMARK(BM_PlainRibbonCornersAndCaps10000Points);

constexpr int kTrails = 1000;
constexpr int kTrailPoints = 100;
constexpr double kFrame = 0.02;

class SteppedClock : public GameClock
{
public:
    double now = 0.0;
    double GetFixedTime() const override { return now; }
    double GetFrameTime() const override { return now; }
    double GetCurTime() const override { return now; }
    int32_t GetFrameCount() const override { return 0; }
};

Vector3f PathPoint(int trail, int step)
{
    return Vector3f(float(trail % 40), 0.2f * float(step % 1000), float(trail / 40));
}

void BM_TrailUpdate1000Trails100Points(benchmark::State& state)
{
    EngineStartupOptions options;
    options.scriptRuntime = false;
    options.playerPreferences = false;
    StartBenchEngine(options);
    SteppedClock clock;
    SetGameClock(&clock);
    std::vector<GameObject*> objects;
    std::vector<TrailRenderer*> trails;
    std::vector<Transform*> transforms;
    for (int i = 0; i < kTrails; ++i)
    {
        GameObject* go = CreateGameObjectWithTransform("Trail");
        auto* trail = static_cast<TrailRenderer*>(AddComponentOfClass(*go, 96));
        trail->ResetToDefaults();
        // A point lives just under 100 frames: each update adds one and expires one.
        trail->SetTime(float(kFrame * (kTrailPoints - 0.5)));
        objects.push_back(go);
        trails.push_back(trail);
        transforms.push_back(static_cast<Transform*>(go->GetTransformComponent()));
    }
    int step = 0;
    // Moving the objects is the transforms' work, not the trails': it happens untimed.
    auto move = [&] {
        // What culling does with the scene's dirty list each frame; the records are already
        // up to date, so this only keeps the list from growing without end.
        GetRendererScene().UpdateDirtyBounds();
        clock.now += kFrame;
        ++step;
        for (int i = 0; i < kTrails; ++i)
        {
            transforms[size_t(i)]->SetLocalPosition(PathPoint(i, step));
            trails[size_t(i)]->OnTransformChanged();
        }
    };
    auto update = [&] {
        for (TrailRenderer* trail : trails)
            trail->UpdateVisibilityRegistration();
    };
    for (int i = 0; i < kTrailPoints + 5; ++i)
    {
        move();
        update();
    }
    for (auto _ : state)
    {
        state.PauseTiming();
        move();
        state.ResumeTiming();
        update();
    }
    state.counters["points"] = double(trails[0]->GetPointCount());
    state.SetItemsProcessed(int64_t(state.iterations()) * kTrails);
    for (GameObject* go : objects)
        DestroyObjectChecked(go, true);
    SetGameClock(nullptr);
}
BENCHMARK(BM_TrailUpdate1000Trails100Points);

void BM_DequeTrail1000Trails100Points(benchmark::State& state)
{
    std::vector<std::deque<TrailPoint>> trails(kTrails);
    const float lifetime = float(kFrame * (kTrailPoints - 0.5));
    double now = 0.0;
    int step = 0;
    auto frame = [&] {
        now += kFrame;
        ++step;
        const float t = float(now);
        for (int i = 0; i < kTrails; ++i)
        {
            std::deque<TrailPoint>& d = trails[size_t(i)];
            while (!d.empty() && t > d.front().time + lifetime)
                d.pop_front();
            const Vector3f p = PathPoint(i, step);
            if (!d.empty())
            {
                const Vector3f e = d.back().position - p;
                if (e.x * e.x + e.y * e.y + e.z * e.z <= 0.01f)
                    continue;
            }
            d.push_back(TrailPoint{p, t});
        }
    };
    for (int i = 0; i < kTrailPoints + 5; ++i)
        frame();
    for (auto _ : state)
    {
        frame();
        benchmark::DoNotOptimize(trails.data());
    }
    state.counters["points"] = double(trails[0].size());
    state.SetItemsProcessed(int64_t(state.iterations()) * kTrails);
}
BENCHMARK(BM_DequeTrail1000Trails100Points);

// The trails' work in a plain loop over the same 1,000 moving transforms: each trail's world
// matrix taken from its transform, the points that outlived the trail's time expired from a ring,
// the new point recorded when it moved far enough, the bounds grown by it, and the world and local
// boxes made from them (the local one through the inverse of the world matrix).
void BM_PlainRingTrail1000Trails100Points(benchmark::State& state)
{
    EngineStartupOptions options;
    options.scriptRuntime = false;
    options.playerPreferences = false;
    StartBenchEngine(options);
    struct Trail
    {
        Transform* transform;
        TrailPoint ring[kTrailPoints + 1];
        int head = -1;
        int tail = 0;
        int count = 0;
        Vector3f boundsMin{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::infinity()};
        Vector3f boundsMax{-std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity()};
        AABB world;
        AABB local;
    };
    const int ringLength = kTrailPoints + 1;
    const float lifetime = float(kFrame * (kTrailPoints - 0.5));
    const float minDistance = 0.1f;
    std::vector<GameObject*> objects;
    std::vector<Trail> trails(kTrails);
    for (int i = 0; i < kTrails; ++i)
    {
        GameObject* go = CreateGameObjectWithTransform("Trail");
        objects.push_back(go);
        trails[size_t(i)].transform = static_cast<Transform*>(go->GetTransformComponent());
    }
    double now = 0.0;
    int step = 0;
    auto move = [&] {
        now += kFrame;
        ++step;
        for (int i = 0; i < kTrails; ++i)
            trails[size_t(i)].transform->SetLocalPosition(PathPoint(i, step));
    };
    auto update = [&] {
        const float t = float(now);
        for (Trail& trail : trails)
        {
            while (trail.count > 0 && t > trail.ring[trail.tail].time + lifetime)
            {
                trail.tail = trail.tail + 1 == ringLength ? 0 : trail.tail + 1;
                --trail.count;
            }
            const Matrix4x4f matrix = trail.transform->GetLocalToWorldMatrix();
            const Vector3f p = matrix.GetPosition();
            bool record = true;
            if (trail.count > 0)
            {
                const Vector3f d = trail.ring[trail.head].position - p;
                record = d.x * d.x + d.y * d.y + d.z * d.z > minDistance * minDistance;
            }
            if (record && trail.count < ringLength)
            {
                trail.head = trail.head + 1 == ringLength ? 0 : trail.head + 1;
                trail.ring[trail.head] = TrailPoint{p, t};
                ++trail.count;
                trail.boundsMin = Vector3f(std::min(trail.boundsMin.x, p.x), std::min(trail.boundsMin.y, p.y),
                                           std::min(trail.boundsMin.z, p.z));
                trail.boundsMax = Vector3f(std::max(trail.boundsMax.x, p.x), std::max(trail.boundsMax.y, p.y),
                                           std::max(trail.boundsMax.z, p.z));
            }
            trail.world = AABB((trail.boundsMin + trail.boundsMax) * 0.5f, (trail.boundsMax - trail.boundsMin) * 0.5f);
            Matrix4x4f inverse;
            Matrix4x4f::InvertAffine(matrix, inverse);
            TransformAABB(trail.world, inverse, trail.local);
        }
    };
    for (int i = 0; i < kTrailPoints + 5; ++i)
    {
        move();
        update();
    }
    for (auto _ : state)
    {
        state.PauseTiming();
        move();
        state.ResumeTiming();
        update();
        benchmark::DoNotOptimize(trails.data());
    }
    state.counters["points"] = double(trails[0].count);
    state.SetItemsProcessed(int64_t(state.iterations()) * kTrails);
    for (GameObject* go : objects)
        DestroyObjectChecked(go, true);
}
BENCHMARK(BM_PlainRingTrail1000Trails100Points);
} // namespace

BENCHMARK_MAIN();
