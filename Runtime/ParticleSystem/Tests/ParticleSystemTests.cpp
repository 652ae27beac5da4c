#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/ParticleSystem/ParticleSystemManager.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/ParticleSystem/Tests/ParticleSystemTestSupport.h"

namespace
{
// Constant start values, no shape, 20 a second and one burst, world space, gravity.
void ConfigureReference(ParticleSystem& ps)
{
    ParticleSystemMainSettings& main = ps.GetMainSettings();
    main.moveWithTransform = kSimulationSpaceWorld;
    main.lengthInSec = 5.0f;
    main.looping = true;
    ps.GetShapeModule().enabled = false;
    InitialModule& initial = ps.GetInitialModule();
    initial.startLifetime.SetConstantScalar(1.0f);
    initial.startSpeed.SetConstantScalar(5.0f);
    initial.startSize.SetConstantScalar(0.5f);
    initial.gravityModifier.SetConstantScalar(1.0f);
    EmissionModule& emission = ps.GetEmissionModule();
    emission.rateOverTime.SetConstantScalar(20.0f);
    emission.burstCount = 1;
    emission.burstTime[0] = 0.5f;
    emission.burstMinCount[0] = 3;
    emission.burstMaxCount[0] = 7;
}

struct ReferenceParticle
{
    uint32_t seed;
    Vector3f position, velocity;
    float age; // percent
};

// The same simulation written out from the rules: the emission counts with their remainder, the
// spacing of new particles over the step, the generators' draws and the integration.
std::vector<ReferenceParticle> SimulateReference(uint32_t seed, const Vector3f& g, int steps, float dt,
                                                 Vector3f (*emitterAt)(int))
{
    Xorshift128 lanes[4] = {Xorshift128(seed), Xorshift128(seed + 367u), Xorshift128(seed + 734u),
                            Xorshift128(seed + 1101u)};
    Xorshift128 emission(seed);
    float time = 0.0f, remainder = 0.0f, inverse = 0.0f;
    Vector3f previous = emitterAt(0);
    std::vector<ReferenceParticle> alive;
    for (int n = 0; n < steps; ++n)
    {
        const Vector3f emitter = emitterAt(n);
        const Vector3f emitterVelocity = (emitter - previous) / dt;
        previous = emitter;
        const float h = dt;
        const float t0 = time;
        time += h;
        const float t1 = time;
        const float scale = h * 100.0f;
        for (ReferenceParticle& p : alive)
        {
            p.velocity += g * 1.0f * h;
            p.age = std::min(p.age + scale * 1.0f, 100.00001f);
            p.position += p.velocity * h;
        }
        alive.erase(
            std::remove_if(alive.begin(), alive.end(), [](const ReferenceParticle& p) { return p.age > 100.0f; }),
            alive.end());
        // The counts.
        emission.Get(); // the rate's random factor
        const float amount = (t1 - t0) * 20.0f;
        uint32_t bursts = 0;
        if (t0 <= 0.5f && 0.5f < t1)
            bursts = 3 + emission.Get() % 5u;
        const float total = amount + remainder;
        const uint32_t spread = static_cast<uint32_t>(total);
        remainder = total - static_cast<float>(spread);
        inverse = amount >= 0.0001f ? 1.0f / amount : 1.0f;
        const uint32_t count = spread + bursts;
        // The start, four particles a generator step.
        for (uint32_t group = 0; group * 4 < count; ++group)
        {
            uint32_t seeds[4];
            for (int k = 0; k < 4; ++k)
                seeds[k] = lanes[k].Get();
            for (int draw = 0; draw < 4; ++draw) // lifetime, size, rotation, colour
                for (int k = 0; k < 4; ++k)
                    lanes[k].Get();
            for (uint32_t k = 0; k < 4 && group * 4 + k < count; ++k)
            {
                const uint32_t j = group * 4 + k;
                ReferenceParticle p;
                p.seed = seeds[k];
                p.position = emitter;
                p.velocity = Vector3f(0, 0, 1) * 5.0f;
                const float w = j < spread ? std::min(std::max(inverse * (remainder + j), 0.0f), 1.0f) : 0.0f;
                const float d = h * w;
                p.velocity += g * 1.0f * d;
                p.age = d * 100.0f * 1.0f;
                for (int c = 0; c < 3; ++c)
                    p.position[c] += p.velocity[c] * d - emitterVelocity[c] * (h * w);
                alive.push_back(p);
            }
        }
    }
    return alive;
}

Vector3f MovingEmitter(int step)
{
    return Vector3f(2.0f * static_cast<float>(step) / 60.0f, 0.0f, 0.0f);
}

TEST(ParticleSystem, MatchesAReferenceSimulation)
{
    ParticleSystem* ps = CreateTestSystem("Reference", 1234u);
    ConfigureReference(*ps);
    Transform* transform = ps->GetGameObject().QueryComponent<Transform>();
    transform->SetPosition(MovingEmitter(0));
    ps->Play(true);
    const float dt = 1.0f / 60.0f;
    for (int n = 0; n < 120; ++n)
    {
        transform->SetPosition(MovingEmitter(n));
        ps->UpdateNow(0, dt);
    }
    const Vector3f g = ps->GetInitialModule().GetGravity();
    std::vector<ReferenceParticle> expected = SimulateReference(1234u, g, 120, dt, &MovingEmitter);
    const ParticleSystemParticles& p = ps->GetParticles();
    ASSERT_EQ(p.GetParticleCount(), expected.size());
    ASSERT_GE(expected.size(), 20u);
    std::map<uint32_t, size_t> bySeed;
    for (size_t i = 0; i < p.GetParticleCount(); ++i)
        bySeed[p.randomSeed[i]] = i;
    for (const ReferenceParticle& e : expected)
    {
        auto found = bySeed.find(e.seed);
        ASSERT_NE(found, bySeed.end()) << e.seed;
        const size_t i = found->second;
        for (int c = 0; c < 3; ++c)
        {
            EXPECT_NEAR(p.position[c][i], e.position[c], 1e-4f) << e.seed;
            EXPECT_NEAR(p.velocity[c][i], e.velocity[c], 1e-4f) << e.seed;
        }
        EXPECT_NEAR(p.lifePercent[i] / 100.0f, e.age / 100.0f, 1e-4f) << e.seed;
    }
    DestroyTestSystem(ps);
}

TEST(ParticleSystem, NewSystemPlaysOnAwakeWithThreeModulesAndARenderer)
{
    GameObject* go = CreateGameObjectWithTransform("Awake");
    ParticleSystem* awake = static_cast<ParticleSystem*>(AddComponentChecked(*go, 198, nullptr, nullptr));
    EXPECT_TRUE(awake->IsPlaying());
    EXPECT_NE(awake->GetManagerIndex(), -1);
    DestroyTestSystem(awake);
    ParticleSystem* ps = CreateTestSystem("Fresh", 1u);
    EXPECT_TRUE(ps->GetInitialModule().enabled);
    EXPECT_TRUE(ps->GetShapeModule().enabled);
    EXPECT_TRUE(ps->GetEmissionModule().enabled);
    EXPECT_FALSE(ps->GetCollisionModule().enabled);
    EXPECT_FALSE(ps->GetTrailModule().enabled);
    EXPECT_NE(ps->GetGameObject().QueryComponent<ParticleSystemRenderer>(), nullptr);
    EXPECT_TRUE(ps->IsStopped());
    EXPECT_FALSE(ps->IsAlive());
    DestroyTestSystem(ps);
}

TEST(ParticleSystem, GetStepTimeSplitsLongDeltas)
{
    struct Case
    {
        bool fixed;
        float scaled, maximum, expected;
    };
    const Case cases[] = {
        {false, 0.02f, 0.03f, 0.02f},      // below the largest step
        {false, 0.1f, 0.03f, 0.1f / 4.0f}, // four equal steps, none above 0.03
        {false, 0.06f, 0.03f, 0.03f},      // exactly two
        {true, 0.1f, 0.03f, 0.02f},        // the fixed delta time
        {false, 0.1f, 0.0f, 0.1f},         // no largest step: not split
    };
    for (const Case& c : cases)
    {
        ParticleTestClock::maximumDeltaTime = c.maximum;
        EXPECT_FLOAT_EQ(ParticleSystem::GetStepTime(c.fixed, c.scaled), c.expected);
    }
    ParticleTestClock::maximumDeltaTime = 0.03f;
}

// A system playing 10 a second for the given time, in steps of dt.
ParticleSystem* PlayFor(const char* name, float seconds, float dt, void (*configure)(ParticleSystem&))
{
    ParticleSystem* ps = CreateTestSystem(name, 77u);
    ps->GetShapeModule().enabled = false;
    if (configure != nullptr)
        configure(*ps);
    ps->Play(true);
    for (float t = 0.0f; t + 1e-6f < seconds; t += dt)
        ps->UpdateNow(0, dt);
    return ps;
}

TEST(ParticleSystem, EmissionLifetimeAndLoopEdgeCases)
{
    // Steps that floats hold exactly, so that 10 a second gives its particles on the dot.
    const float kStep = 1.0f / 64.0f;
    struct Case
    {
        const char* name;
        void (*configure)(ParticleSystem&);
        float seconds, dt;
        size_t expectedCount;
        bool expectedStopped;
    };
    const Case cases[] = {
        {"10 a second for one second", nullptr, 1.0f, kStep, 10, false},
        {"a zero delta emits nothing", nullptr, 0.0f, kStep, 0, false},
        {"full at the budget", [](ParticleSystem& ps) { ps.GetInitialModule().maxNumParticles = 4; }, 1.0f, kStep, 4,
         false},
        {"budget 0 adds nothing", [](ParticleSystem& ps) { ps.GetInitialModule().maxNumParticles = 0; }, 1.0f, kStep, 0,
         false},
        // Born at 0.1 s, 0.2 s, ... 1 s: those of the last 0.25 s live.
        {"short lives die", [](ParticleSystem& ps) { ps.GetInitialModule().startLifetime.SetConstantScalar(0.25f); },
         1.0f, kStep, 3, false},
        {"one-shot burst at the start",
         [](ParticleSystem& ps) {
             ps.GetEmissionModule().rateOverTime.SetConstantScalar(0.0f);
             ps.GetEmissionModule().burstCount = 1;
             ps.GetEmissionModule().burstMinCount[0] = ps.GetEmissionModule().burstMaxCount[0] = 12;
             ps.GetMainSettings().looping = false;
             ps.GetMainSettings().lengthInSec = 0.5f;
         },
         1.0f, kStep, 12, false},
        {"a stored burst count above four emits four bursts",
         [](ParticleSystem& ps) {
             EmissionModule& e = ps.GetEmissionModule();
             e.rateOverTime.SetConstantScalar(0.0f);
             e.burstCount = 99;
             for (int i = 0; i < 4; ++i)
             {
                 e.burstTime[i] = 0.1f * i;
                 e.burstMinCount[i] = e.burstMaxCount[i] = 1;
             }
         },
         1.0f, kStep, 4, false},
        {"start delay holds emission back",
         [](ParticleSystem& ps) { ps.GetMainSettings().startDelay.SetConstantScalar(0.5f); }, 1.0f, kStep, 5, false},
    };
    for (const Case& c : cases)
    {
        ParticleSystem* ps = PlayFor(c.name, c.seconds, c.dt, c.configure);
        EXPECT_EQ(ps->GetParticleCount(), c.expectedCount) << c.name;
        EXPECT_EQ(ps->IsStopped(), c.expectedStopped) << c.name;
        DestroyTestSystem(ps);
    }
}

TEST(ParticleSystem, NonLoopingSystemStopsEmittingAtItsEnd)
{
    ParticleSystem* ps = PlayFor("OneShot", 0.0f, 0.05f, [](ParticleSystem& s) {
        s.GetMainSettings().looping = false;
        s.GetMainSettings().lengthInSec = 0.5f;
        s.GetInitialModule().startLifetime.SetConstantScalar(0.3f);
    });
    for (int i = 0; i < 10; ++i)
        ps->UpdateNow(0, 0.05f);
    EXPECT_TRUE(ps->GetState().stopEmitting);
    EXPECT_GT(ps->GetParticleCount(), 0u); // those alive go on
    EXPECT_TRUE(ps->IsAlive());
    for (int i = 0; i < 10; ++i)
        ps->UpdateNow(0, 0.05f);
    EXPECT_EQ(ps->GetParticleCount(), 0u);
    GetParticleSystemManager().EndFrameUpdate();
    EXPECT_TRUE(ps->IsStopped());
    EXPECT_FALSE(ps->IsAlive());
    EXPECT_EQ(ps->GetManagerIndex(), -1);
    DestroyTestSystem(ps);
}

TEST(ParticleSystem, LongDeltasTakeLongerSubSteps)
{
    // 12 s at once: sub-steps of 1 s while more than 5 s are left (the first above 10 s sets
    // it), then steps of 12 / 400 s; the particles emitted in the long steps still count.
    ParticleSystem* ps = CreateTestSystem("Long", 5u);
    ps->GetShapeModule().enabled = false;
    ps->GetMainSettings().lengthInSec = 100.0f;
    ps->GetInitialModule().startLifetime.SetConstantScalar(100.0f);
    ps->Play(true);
    ps->UpdateNow(0, 12.0f);
    EXPECT_NEAR(ps->GetState().time, 12.0f, 0.03f);
    EXPECT_LT(ps->GetState().accumulatedTime, 0.03f);
    EXPECT_NEAR(static_cast<float>(ps->GetParticleCount()), 120.0f, 1.0f);
    DestroyTestSystem(ps);
}

TEST(ParticleSystem, PlayPauseStopAndClear)
{
    ParticleSystem* ps = CreateTestSystem("States", 9u);
    ps->GetShapeModule().enabled = false;
    ps->GetGameObject().Deactivate(0);
    ps->Play(true);
    EXPECT_TRUE(ps->IsStopped()); // inactive: nothing happens
    ps->GetGameObject().Activate();
    ps->Play(true);
    EXPECT_TRUE(ps->IsPlaying());
    EXPECT_NE(ps->GetManagerIndex(), -1);
    for (int i = 0; i < 10; ++i)
        ps->UpdateNow(0, 0.05f);
    const size_t count = ps->GetParticleCount();
    EXPECT_GT(count, 0u);
    const float time = ps->GetState().time;
    ps->Pause();
    EXPECT_TRUE(ps->IsPaused());
    EXPECT_EQ(ps->GetManagerIndex(), -1);
    ps->Play(true); // continues the cycle
    EXPECT_FLOAT_EQ(ps->GetState().time, time);
    EXPECT_EQ(ps->GetParticleCount(), count);
    ps->Stop(true); // emission off, the particles stay
    EXPECT_EQ(ps->GetParticleCount(), count);
    EXPECT_TRUE(ps->IsAlive());
    ps->Play(true); // a new cycle
    EXPECT_EQ(ps->GetState().time, 0.0f);
    ps->Stop(false);
    EXPECT_EQ(ps->GetParticleCount(), 0u);
    EXPECT_TRUE(ps->IsStopped());
    DestroyTestSystem(ps);
}

TEST(ParticleSystem, AutoRandomSeedDrawsANewSeedEachCycle)
{
    ParticleSystem* ps = CreateTestSystem("Seeds", 3u);
    ps->GetMainSettings().autoRandomSeed = true;
    GetParticleSystemManager().SetSeedGeneratorSeed(42);
    ps->Play(true);
    const int32_t first = ps->GetMainSettings().randomSeed;
    ps->Stop(false);
    ps->Play(true);
    EXPECT_NE(ps->GetMainSettings().randomSeed, first);
    Xorshift128 expected(42);
    EXPECT_EQ(static_cast<uint32_t>(first), expected.Get());
    DestroyTestSystem(ps);
}

TEST(ParticleSystem, PrewarmStartsAFullLoop)
{
    ParticleSystem* ps = CreateTestSystem("Prewarm", 11u);
    ps->GetShapeModule().enabled = false;
    ps->GetMainSettings().prewarm = true;
    ps->GetMainSettings().lengthInSec = 2.0f;
    ps->GetMainSettings().startDelay.SetConstantScalar(1.0f);
    ps->GetMainSettings().CheckConsistency(); // a prewarmed loop has no delay
    ps->Play(true);
    // Five seconds of lifetime at 10 a second: about 50 alive at once.
    EXPECT_NEAR(static_cast<float>(ps->GetParticleCount()), 50.0f, 3.0f);
    EXPECT_TRUE(ps->IsPlaying());
    DestroyTestSystem(ps);
}

TEST(ParticleSystem, PrewarmTimeFailsWhenTheStepNoLongerAdvances)
{
    ParticleSystem* ps = CreateTestSystem("Precise", 2u);
    ps->GetInitialModule().startLifetime.SetConstantScalar(100000.0f);
    ps->GetMainSettings().lengthInSec = 100000.0f;
    ParticleTestClock::fixedDeltaTime = 0.0001f;
    float simulate = 0.0f;
    EXPECT_FALSE(ps->ComputePrewarmTime(0.0f, simulate));
    ParticleTestClock::fixedDeltaTime = 0.02f;
    EXPECT_TRUE(ps->ComputePrewarmTime(0.0f, simulate));
    EXPECT_FLOAT_EQ(simulate, 100000.0f);
    // Not looping, past duration plus lifetime.
    ps->GetMainSettings().looping = false;
    EXPECT_FALSE(ps->ComputePrewarmTime(1e6f, simulate));
    DestroyTestSystem(ps);
}

TEST(ParticleSystem, EstimateMaxParticlesCountsRateAndBurstRuns)
{
    ParticleSystem* ps = CreateTestSystem("Estimate", 2u);
    EXPECT_EQ(ps->EstimateMaxParticles(), 50u); // 5 s at 10 a second
    EmissionModule& e = ps->GetEmissionModule();
    e.burstCount = 3;
    e.burstTime[0] = 0.0f;
    e.burstTime[1] = 1.0f;
    e.burstTime[2] = 9.0f;
    e.burstMaxCount[0] = 10;
    e.burstMaxCount[1] = 20;
    e.burstMaxCount[2] = 25;
    EXPECT_EQ(ps->EstimateMaxParticles(), 50u + 30u);
    ps->GetInitialModule().startLifetime.SetConstantScalar(1e30f);
    EXPECT_EQ(ps->EstimateMaxParticles(), 0xFFFFFFFFu); // clamped, not converted out of range
    DestroyTestSystem(ps);
}

TEST(ParticleSystem, BoundsFollowTheParticlesAndTheTransform)
{
    ParticleSystem* ps = PlayFor("Bounds", 1.0f, 0.05f, nullptr);
    Vector3f center, extents;
    ps->GetWorldBounds(center, extents);
    EXPECT_GT(extents.z, 1.0f); // 5 units a second along +z
    ParticleSystemRenderer* renderer = ps->GetGameObject().QueryComponent<ParticleSystemRenderer>();
    const AABB before = renderer->GetWorldAABB();
    ps->GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(10, 0, 0));
    ps->OnTransformChanged(Transform::kPositionChanged);
    EXPECT_NEAR(renderer->GetWorldAABB().m_Center.x, before.m_Center.x + 10.0f, 1e-4f);
    DestroyTestSystem(ps);
}

TEST(ParticleSystem, DestructionLeavesTheRenderGroupToARunningJob)
{
    ParticleSystem* ps = PlayFor("Rendered", 1.0f, 0.05f, nullptr);
    const size_t count = ps->GetParticleCount();
    ParticleRenderGroup job = ps->AcquireRenderGroup();
    EXPECT_EQ(job.particles->refCount.load(), 2);
    DestroyTestSystem(ps);
    FlushBatchDeleteObjects(); // objects are deleted on the batch thread
    // The job still reads the storage (emptied by the deactivation) and the render modules.
    EXPECT_GE(job.particles->GetCapacity(), count);
    EXPECT_EQ(job.particles->GetParticleCount(), 0u);
    EXPECT_EQ(job.particles->refCount.load(), 1);
    EXPECT_TRUE(job.initial->enabled);
    EXPECT_EQ(job.size->enabled, false);
    ReleaseParticleRenderGroup(job); // the last reference frees them
    EXPECT_EQ(job.particles, nullptr);
}

TEST(ParticleSystem, PlayOnAwakeFollowsTheRootOfAHierarchy)
{
    ParticleSystem* root = CreateTestSystem("Root", 1u);
    ParticleSystem* child = CreateTestSystem("Child", 2u);
    ParticleSystem* grandchild = CreateTestSystem("Grandchild", 3u);
    child->GetGameObject().QueryComponent<Transform>()->SetParent(root->GetGameObject().QueryComponent<Transform>());
    grandchild->GetGameObject().QueryComponent<Transform>()->SetParent(
        child->GetGameObject().QueryComponent<Transform>());
    EXPECT_EQ(grandchild->GetRootSystem(), root);
    root->SetPlayOnAwakeInHierarchy(true);
    EXPECT_TRUE(child->GetMainSettings().playOnAwake);
    EXPECT_TRUE(grandchild->GetMainSettings().playOnAwake);
    DestroyTestSystem(root);
}
} // namespace
