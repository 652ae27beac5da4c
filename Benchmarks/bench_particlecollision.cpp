// Particle collisions: the collision pass over 10,000 particles against two planes, each touching
// one of them in the step, against a plain loop doing the same plane tests and reflections; and
// the world pass of 10,000 particles at high quality among 50 box colliders, against the same
// packets handed to IRaycast::SegmentCastAll directly.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Benchmarks/BenchEngine.h"
#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Interfaces/ModuleInterfaces.h"
#include "Runtime/ParticleModules/CollisionModule.h"
#include "Runtime/ParticleModules/ParticleSystemMainSettings.h"
#include "Runtime/ParticleModules/ParticleSystemRuntimeState.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Physics/PrimitiveColliders.h"

namespace
{
const size_t kParticles = 10000;
const float kStep = 1.0f / 60.0f;

// The particles' state before the pass, copied back before each pass.
struct Snapshot
{
    std::vector<float> arrays[7];

    void Take(const ParticleSystemParticles& p)
    {
        const dynamic_array<float>* from[7] = {&p.position[0], &p.position[1], &p.position[2], &p.velocity[0],
                                               &p.velocity[1], &p.velocity[2], &p.lifePercent};
        for (int k = 0; k < 7; ++k)
            arrays[k].assign(from[k]->begin(), from[k]->end());
    }
    void Restore(ParticleSystemParticles& p) const
    {
        dynamic_array<float>* to[7] = {&p.position[0], &p.position[1], &p.position[2], &p.velocity[0],
                                       &p.velocity[1], &p.velocity[2], &p.lifePercent};
        for (int k = 0; k < 7; ++k)
            std::memcpy(to[k]->data(), arrays[k].data(), arrays[k].size() * sizeof(float));
    }
};

void MakeParticles(ParticleSystemParticles& p, size_t n)
{
    p.Reserve((n + 31) & ~size_t(31));
    p.ResizeArrays(n);
    for (size_t i = 0; i < n; ++i)
    {
        p.size[0][i] = 0.2f;
        p.lifePercent[i] = 10.0f;
        p.lifetimeReciprocal[i] = 0.2f;
        p.randomSeed[i] = static_cast<uint32_t>(i);
        for (int c = 0; c < 3; ++c)
            p.animatedVelocity[c][i] = 0.0f;
    }
}

// Even particles touch the floor y = 0 falling, odd ones the wall x = 0 moving into it.
void PlaceAtThePlanes(ParticleSystemParticles& p)
{
    for (size_t i = 0; i < p.GetParticleCount(); ++i)
    {
        const float spread = static_cast<float>(i % 100) * 0.1f + 1.0f;
        const bool floor = (i & 1) == 0;
        p.position[0][i] = floor ? spread : -0.05f;
        p.position[1][i] = floor ? -0.05f : spread;
        p.position[2][i] = static_cast<float>(i / 100) * 0.1f;
        p.velocity[0][i] = floor ? 0.5f : -3.0f;
        p.velocity[1][i] = floor ? -3.0f : 0.5f;
        p.velocity[2][i] = 0.25f;
    }
}

struct PlaneScene
{
    ParticleSystemParticles particles;
    ParticleSystemMainSettings settings;
    ParticleSystemRuntimeState state;
    CollisionModule module;
    Snapshot snapshot;

    PlaneScene()
    {
        settings.moveWithTransform = kSimulationSpaceWorld;
        MakeParticles(particles, kParticles);
        PlaceAtThePlanes(particles);
        snapshot.Take(particles);
        state.collisionPlanes = state.collisionPlaneStorage;
        state.collisionPlaneStorage[0] = CollisionPlane{Vector3f(0, 1, 0), 0.0f, 1};
        state.collisionPlaneStorage[1] = CollisionPlane{Vector3f(1, 0, 0), 0.0f, 2};
        state.collisionPlaneCount = 2;
        module.enabled = true;
        module.bounce.SetScalar(0.8f);
        module.dampen.SetScalar(0.1f);
    }
};

void PlaneCollisions(benchmark::State& state)
{
    PlaneScene scene;
    const float dt[4] = {kStep, kStep, kStep, kStep};
    for (auto _ : state)
    {
        scene.snapshot.Restore(scene.particles);
        scene.module.UpdatePostSimulation(scene.settings, scene.state, scene.particles, 0, dt);
        benchmark::DoNotOptimize(scene.particles.velocity[1].data());
    }
    if (!(scene.particles.velocity[1][0] > 0.0f) || !(scene.particles.velocity[0][1] > 0.0f))
        state.SkipWithError("the particles did not bounce");
    state.SetItemsProcessed(state.iterations() * kParticles);
}

// The same tests and reflections written out: the first touched plane of two, the lifetime loss
// and the kill speeds, the contact, the reflected position and velocity with one bounce and one
// dampen for all.
void PlainPlaneReference(benchmark::State& state)
{
    PlaneScene scene;
    ParticleSystemParticles& p = scene.particles;
    const CollisionPlane* planes = scene.state.collisionPlaneStorage;
    const float radius = 0.1f, oneMinusBounce = 0.2f, oneMinusDampen = 0.9f, lifetimeLoss = 0.0f;
    const float minKillSquared = 0.0f, maxKillSquared = 10000.0f * 10000.0f;
    for (auto _ : state)
    {
        scene.snapshot.Restore(p);
        float* x = p.position[0].data();
        float* y = p.position[1].data();
        float* z = p.position[2].data();
        float* vx = p.velocity[0].data();
        float* vy = p.velocity[1].data();
        float* vz = p.velocity[2].data();
        float* life = p.lifePercent.data();
        for (size_t i = 0; i < kParticles; ++i)
        {
            const Vector3f position(x[i], y[i], z[i]), v(vx[i], vy[i], vz[i]);
            for (int k = 0; k < 2; ++k)
            {
                const Vector3f m = planes[k].normal;
                const float w = Dot(m, position) + planes[k].distance;
                if (radius < w)
                    continue;
                const float c = Dot(v, m);
                if (c == 0.0f)
                    continue;
                // The lifetime loss (none) and the kill speeds (0 … 10000), as the module's response.
                life[i] += lifetimeLoss * 100.0f;
                const float speedSquared = Dot(v, v);
                if (life[i] > 100.0f || speedSquared < minKillSquared || speedSquared > maxKillSquared)
                    life[i] = ParticleSystemParticles::kMaxLifePercent;
                const Vector3f contact = position + v * (-(w - radius) / c);
                const Vector3f q = position - contact;
                const Vector3f q1 = (q - m * (2.0f * Dot(q, m))) * oneMinusDampen;
                const Vector3f moved = contact + q1 - m * (oneMinusBounce * Dot(m, q1));
                const Vector3f v1 = (v - m * (2.0f * Dot(v, m))) * oneMinusDampen;
                const Vector3f kept = v1 - m * (oneMinusBounce * Dot(m, v1));
                x[i] = moved.x;
                y[i] = moved.y;
                z[i] = moved.z;
                vx[i] = kept.x;
                vy[i] = kept.y;
                vz[i] = kept.z;
                break;
            }
        }
        benchmark::DoNotOptimize(vy);
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}

// ---- World -------------------------------------------------------------------------------------

void StartEngineOnce()
{
    EngineStartupOptions options;
    options.scriptRuntime = false;
    options.playerPreferences = false;
    options.graphicsDevice = false;
    StartBenchEngine(options);
}

// 50 boxes on a grid of 10 × 5 at the floor, particles falling through the region above them.
struct WorldScene
{
    std::vector<GameObject*> boxes;
    ParticleSystemParticles particles;
    ParticleSystemMainSettings settings;
    ParticleSystemRuntimeState state;
    CollisionModule module;
    Snapshot snapshot;

    WorldScene()
    {
        StartEngineOnce();
        const int32_t boxClass = TypeManager::Get().ClassNameToClassID("BoxCollider");
        for (int i = 0; i < 50; ++i)
        {
            GameObject* go = CreateGameObjectWithTransform("Box");
            go->QueryComponent<Transform>()->SetPosition(
                Vector3f(static_cast<float>(i % 10) * 2.0f, 0, static_cast<float>(i / 10) * 2.0f));
            static_cast<BoxCollider*>(AddComponentOfClass(*go, boxClass))->SetSize(Vector3f(1.5f, 1, 1.5f));
            boxes.push_back(go);
        }
        settings.moveWithTransform = kSimulationSpaceWorld;
        MakeParticles(particles, kParticles);
        for (size_t i = 0; i < kParticles; ++i)
        {
            particles.position[0][i] = static_cast<float>(i % 100) * 0.2f - 0.5f;
            particles.position[1][i] = 0.45f + static_cast<float>((i * 7919) % 100) * 0.02f;
            particles.position[2][i] = static_cast<float>(i / 100) * 0.1f - 0.5f;
            particles.velocity[0][i] = 0.3f;
            particles.velocity[1][i] = -6.0f;
            particles.velocity[2][i] = 0.1f;
        }
        snapshot.Take(particles);
        module.enabled = true;
        module.type = kParticleCollisionWorld;
        module.quality = 0;
    }
    ~WorldScene()
    {
        for (GameObject* go : boxes)
            DestroyGameObjectHierarchy(*go);
    }
};

void WorldCollisions(benchmark::State& state)
{
    WorldScene scene;
    if (GetRaycastInterface() == nullptr)
    {
        state.SkipWithError("no 3D physics");
        return;
    }
    const float dt[4] = {kStep, kStep, kStep, kStep};
    size_t bounced = 0;
    for (auto _ : state)
    {
        scene.snapshot.Restore(scene.particles);
        scene.state.collisionCastBudget = kParticles;
        scene.module.UpdatePostSimulation(scene.settings, scene.state, scene.particles, 0, dt);
    }
    for (size_t i = 0; i < kParticles; ++i)
        bounced += scene.particles.velocity[1][i] > 0.0f ? 1 : 0;
    if (bounced == 0)
        state.SkipWithError("nothing collided");
    state.counters["bounced"] = static_cast<double>(bounced);
    state.SetItemsProcessed(state.iterations() * kParticles);
}

// The packets the pass hands to the physics, built once, cast directly.
void PlainWorldCastReference(benchmark::State& state)
{
    WorldScene scene;
    IRaycast* raycast = GetRaycastInterface();
    if (raycast == nullptr)
    {
        state.SkipWithError("no 3D physics");
        return;
    }
    std::vector<SegmentPacket> packets(kParticles / 4);
    const ParticleSystemParticles& p = scene.particles;
    for (size_t i = 0; i < kParticles; ++i)
    {
        SegmentPacket& packet = packets[i / 4];
        const size_t lane = i & 3;
        packet.index[lane] = static_cast<int32_t>(i);
        packet.startX[lane] = p.position[0][i] - p.velocity[0][i] * kStep;
        packet.startY[lane] = p.position[1][i] - p.velocity[1][i] * kStep;
        packet.startZ[lane] = p.position[2][i] - p.velocity[2][i] * kStep;
        packet.endX[lane] = p.position[0][i];
        packet.endY[lane] = p.position[1][i];
        packet.endZ[lane] = p.position[2][i];
        packet.radius[lane] = 0.1f;
    }
    std::vector<SegmentHit> hits;
    for (auto _ : state)
    {
        hits.clear();
        raycast->SegmentCastAll(packets.data(), packets.size(), static_cast<int32_t>(kParticles), hits, 0xFFFFFFFFu,
                                true, 256, 0, true);
        benchmark::DoNotOptimize(hits.data());
    }
    if (hits.empty())
        state.SkipWithError("nothing was hit");
    state.counters["bounced"] = static_cast<double>(hits.size());
    state.SetItemsProcessed(state.iterations() * kParticles);
}
} // namespace

BENCHMARK(PlaneCollisions);
BENCHMARK(PlainPlaneReference);
BENCHMARK(WorldCollisions);
BENCHMARK(PlainWorldCastReference);
BENCHMARK_MAIN();
