// The motion modules inside a particle system: wind zones and their list, the procedural path
// (closed forms after prewarm, the incremental path approaching them, culled systems catching
// up), and the common modules against a plain loop.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Wind/WindZone.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/ParticleSystem/ParticleSystemManager.h"
#include "Runtime/ParticleSystem/Tests/ParticleSystemTestSupport.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
const float kPi = 3.14159265f;

void SetLine(MinMaxCurve& curve, float a, float b, float scalar = 1.0f)
{
    const Keyframe keys[2] = {Keyframe(0.0f, a), Keyframe(1.0f, b)};
    curve.minMaxState = kMinMaxStateCurve;
    curve.maxCurve.Assign(keys, keys + 2);
    curve.maxCurve.SetTangentsLinear();
    curve.SetScalar(scalar);
}

size_t WindSourceCount()
{
    size_t n = 0;
    for (BehaviourListNode* node = GetWindSources().first(); node != GetWindSources().end(); node = node->next())
        ++n;
    return n;
}

WindZone* CreateWindZone(const char* name)
{
    GameObject* go = CreateGameObjectWithTransform(name);
    return static_cast<WindZone*>(AddComponentChecked(*go, 182, nullptr, nullptr));
}

TEST(WindZone, ListAndPreparedSources)
{
    const size_t before = WindSourceCount();
    WindZone* zone = CreateWindZone("Wind");
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(zone->GetMode(), WindZone::kDirectional);
    EXPECT_EQ(WindSourceCount(), before + 1);
    zone->SetMainStrength(2.0f);
    zone->SetPulseMagnitude(1.0f);
    zone->SetPulseFrequency(0.25f);
    // Its z axis turned onto world x, and stretched twice along it.
    Transform* transform = zone->GetGameObject().QueryComponent<Transform>();
    transform->SetPosition(Vector3f(1, 2, 3));
    transform->SetRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), kPi / 2));
    transform->SetLocalScale(Vector3f(1, 1, 2));

    struct Case
    {
        double now;
        float strength;
    };
    // At θ = 0 the gust factor is 1 + 3 × 0.333: 1.999; at 4 s θ = π.
    const float theta = 4.0f * 3.1415927f * 0.25f;
    const Case cases[] = {
        {0.0, 2.0f * 1.999f},
        {4.0, 2.0f * ((std::cos(theta) + std::cos(0.375f * theta) + std::cos(0.05f * theta)) * 0.333f + 1.0f)},
    };
    for (const Case& c : cases)
    {
        ParticleTestClock::now = c.now;
        ParticleSystemRuntimeState state;
        ExternalForcesModule::Prepare(state);
        ASSERT_EQ(state.externalForceSourceCount, before + 1);
        const ExternalForceSource& s = state.externalForceSources[before];
        EXPECT_EQ(s.mode, 0);
        EXPECT_NEAR(s.position[0], 1.0f, 1e-5f);
        EXPECT_NEAR(s.position[2], 3.0f, 1e-5f);
        EXPECT_NEAR(s.direction[0], 2.0f, 1e-5f);
        EXPECT_NEAR(s.direction[1], 0.0f, 1e-5f);
        EXPECT_NEAR(s.direction[2], 0.0f, 1e-5f);
        EXPECT_NEAR(s.strength, c.strength, 1e-5f);
        ExternalForcesModule::Clear(state);
        EXPECT_EQ(state.externalForceSources, nullptr);
        EXPECT_EQ(state.externalForceSourceCount, 0u);
    }
    ParticleTestClock::now = 0.0;
    zone->SetEnabled(false);
    EXPECT_EQ(WindSourceCount(), before);
    zone->SetEnabled(true);
    EXPECT_EQ(WindSourceCount(), before + 1);
    DestroyGameObjectHierarchy(zone->GetGameObject());
    EXPECT_EQ(WindSourceCount(), before);
    // No source: an empty allocation that Clear frees.
    ParticleSystemRuntimeState state;
    ExternalForcesModule::Prepare(state);
    EXPECT_EQ(state.externalForceSourceCount, before);
    ExternalForcesModule::Clear(state);
}

TEST(ExternalForcesModule, ASphericalZonePullsAWorldSpaceSystem)
{
    WindZone* zone = CreateWindZone("Pull");
    zone->SetMode(WindZone::kSpherical);
    zone->SetRadius(50.0f);
    zone->SetMainStrength(3.0f);
    zone->SetPulseMagnitude(0.0f);
    zone->GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(10, 0, 0));
    ParticleSystem* ps = CreateTestSystem("Pulled", 5u);
    ps->GetMainSettings().moveWithTransform = kSimulationSpaceWorld;
    ps->GetShapeModule().enabled = false;
    ps->GetInitialModule().startSpeed.SetConstantScalar(0.0f);
    ps->GetExternalForcesModule().enabled = true;
    EXPECT_FALSE(ps->CanUseProceduralMode());
    ps->Play(true);
    for (int frame = 0; frame < 30; ++frame)
        ps->UpdateNow(0, 1.0f / 60.0f);
    const ParticleSystemParticles& p = ps->GetParticles();
    ASSERT_GT(p.GetParticleCount(), 0u);
    for (size_t i = 0; i < p.GetParticleCount(); ++i)
    {
        EXPECT_GT(p.velocity[0][i], 0.0f) << i; // towards the zone
        EXPECT_NEAR(p.velocity[1][i], 0.0f, 1e-5f);
    }
    EXPECT_EQ(ps->GetState().externalForceSources, nullptr); // freed after every update
    DestroyTestSystem(ps);
    DestroyGameObjectHierarchy(zone->GetGameObject());
}

TEST(ParticleSystem, CanUseProceduralModeByItsSettings)
{
    struct Case
    {
        const char* name;
        void (*configure)(ParticleSystem&);
        bool expected;
    };
    const Case cases[] = {
        {"defaults", [](ParticleSystem&) {}, true},
        {"world space", [](ParticleSystem& ps) { ps.GetMainSettings().moveWithTransform = kSimulationSpaceWorld; },
         false},
        {"emission over distance",
         [](ParticleSystem& ps) { ps.GetEmissionModule().rateOverDistance.SetConstantScalar(1.0f); }, false},
        {"noise", [](ParticleSystem& ps) { ps.GetNoiseModule().enabled = true; }, false},
        {"limit velocity", [](ParticleSystem& ps) { ps.GetClampVelocityModule().enabled = true; }, false},
        {"rotation by speed", [](ParticleSystem& ps) { ps.GetRotationBySpeedModule().enabled = true; }, false},
        {"external forces", [](ParticleSystem& ps) { ps.GetExternalForcesModule().enabled = true; }, false},
        {"gravity by a curve",
         [](ParticleSystem& ps) { ps.GetInitialModule().gravityModifier.minMaxState = kMinMaxStateCurve; }, false},
        {"velocity, force and rotation curves",
         [](ParticleSystem& ps) {
             ps.GetVelocityModule().enabled = true;
             ps.GetForceModule().enabled = true;
             ps.GetRotationModule().enabled = true;
             SetLine(ps.GetVelocityModule().x, 0, 1);
         },
         true},
        {"force drawn per frame",
         [](ParticleSystem& ps) {
             ps.GetForceModule().enabled = true;
             ps.GetForceModule().randomizePerFrame = true;
         },
         false},
        {"a velocity curve past eight segments",
         [](ParticleSystem& ps) {
             ps.GetVelocityModule().enabled = true;
             MinMaxCurve& x = ps.GetVelocityModule().x;
             x.minMaxState = kMinMaxStateCurve;
             std::vector<Keyframe> keys;
             for (int k = 0; k < 12; ++k)
                 keys.push_back(Keyframe(k / 11.0f, (k % 2) ? 1.0f : 0.0f));
             x.maxCurve.Assign(keys.data(), keys.data() + keys.size());
             x.Rebuild();
         },
         false},
    };
    for (const Case& c : cases)
    {
        ParticleSystem* ps = CreateTestSystem(c.name, 3u);
        c.configure(*ps);
        EXPECT_EQ(ps->CanUseProceduralMode(), c.expected) << c.name;
        DestroyTestSystem(ps);
    }
}

// Local space, no shape: 10 a second along +z at speed 2, lifetime 1.5 s, half gravity; a
// velocity falling from 1 to 0 along x and 0.5 along y, a force of −1 along z, 1 rad/s.
void ConfigureMotion(ParticleSystem& ps)
{
    ParticleSystemMainSettings& main = ps.GetMainSettings();
    main.lengthInSec = 3.0f;
    main.looping = true;
    ps.GetShapeModule().enabled = false;
    InitialModule& initial = ps.GetInitialModule();
    initial.startLifetime.SetConstantScalar(1.5f);
    initial.startSpeed.SetConstantScalar(2.0f);
    initial.gravityModifier.SetConstantScalar(0.5f);
    VelocityModule& velocity = ps.GetVelocityModule();
    velocity.enabled = true;
    SetLine(velocity.x, 1.0f, 0.0f);
    velocity.y.SetConstantScalar(0.5f);
    ForceModule& force = ps.GetForceModule();
    force.enabled = true;
    SetLine(force.z, 1.0f, 1.0f, -1.0f);
    RotationModule& rotation = ps.GetRotationModule();
    rotation.enabled = true;
    rotation.curve.SetConstantScalar(1.0f);
}

// What every particle of ConfigureMotion holds at its age, from the integrals written out.
void ExpectClosedForms(ParticleSystem& ps, float tolerance)
{
    const Vector3f g = ps.GetInitialModule().GetGravity() * 0.5f;
    const ParticleSystemParticles& p = ps.GetParticles();
    ASSERT_GT(p.GetParticleCount(), 2u);
    for (size_t i = 0; i < p.GetParticleCount(); ++i)
    {
        const double L = 1.0 / p.lifetimeReciprocal[i];
        const double tau = p.lifePercent[i] * 0.01 * L, t = tau / L;
        const double position[3] = {L * (t - 0.5 * t * t) + 0.5 * g.x * tau * tau, 0.5 * tau + 0.5 * g.y * tau * tau,
                                    2.0 * tau - 0.5 * tau * tau + 0.5 * g.z * tau * tau};
        const double velocity[3] = {g.x * tau, g.y * tau, 2.0 - tau + g.z * tau};
        for (int c = 0; c < 3; ++c)
        {
            EXPECT_NEAR(p.position[c][i], position[c], tolerance) << i << " " << c << " at " << tau;
            EXPECT_NEAR(p.velocity[c][i], velocity[c], tolerance) << i << " " << c;
        }
        const float u = RandomFromParticleSeed(p.randomSeed[i], 0xFF2BB1A4u);
        EXPECT_NEAR(p.rotation[2][i], (u > 0.0f ? 1.0 : -1.0) * tau, tolerance) << i;
    }
}

TEST(ParticleSystem, ProceduralPrewarmHoldsTheClosedForms)
{
    ParticleSystem* ps = CreateTestSystem("Procedural", 21u);
    ConfigureMotion(*ps);
    ps->GetMainSettings().prewarm = true;
    ps->Play(true);
    ASSERT_TRUE(ps->GetState().proceduralCapable);
    EXPECT_FALSE(ps->GetEmissionRecords().empty());
    // Fifteen a lifetime; the oldest have died and their records with them.
    EXPECT_NEAR(static_cast<float>(ps->GetParticleCount()), 15.0f, 2.0f);
    for (const ParticleEmissionRecord& record : ps->GetEmissionRecords())
        EXPECT_LT(record.age, 1.5f + 0.05f);
    ExpectClosedForms(*ps, 1e-4f);
    DestroyTestSystem(ps);
}

TEST(ParticleSystem, ProceduralSimulationPastTheEndOfAOneShot)
{
    // Half a second of emission, simulated in one go to 1 s: the loop ends while the records are
    // the only particles, and they survive its stop.
    ParticleSystem* ps = CreateTestSystem("OneShot", 22u);
    ConfigureMotion(*ps);
    ps->GetMainSettings().looping = false;
    ps->GetMainSettings().lengthInSec = 0.5f;
    ps->Simulate(ParticleSystem::kSimulateFixedTimeStep | ParticleSystem::kSimulateRestart, 1.0f);
    EXPECT_NEAR(static_cast<float>(ps->GetParticleCount()), 5.0f, 1.0f);
    ExpectClosedForms(*ps, 1e-4f);
    DestroyTestSystem(ps);
}

TEST(ParticleSystem, IncrementalStepsApproachTheClosedForms)
{
    ParticleTestClock::fixedDeltaTime = 1.0f / 600.0f;
    ParticleSystem* ps = CreateTestSystem("Incremental", 21u);
    ConfigureMotion(*ps);
    ps->Play(true);
    ps->UpdateNow(ParticleSystem::kUpdateFixedTimeStep, 1.4f);
    ParticleTestClock::fixedDeltaTime = 0.02f;
    EXPECT_TRUE(ps->GetEmissionRecords().empty());
    ExpectClosedForms(*ps, 1e-2f);
    DestroyTestSystem(ps);
}

TEST(ParticleSystem, ProceduralBounds)
{
    ParticleSystem* ps = CreateTestSystem("ProceduralBounds", 4u);
    ConfigureMotion(*ps);
    ps->GetMainSettings().prewarm = true;
    ps->Play(true);
    const Vector3f g = ps->GetInitialModule().GetGravity() * 0.5f;
    Vector3f low, high;
    ps->CalculateProceduralBounds(low, high);
    // Start 2 × 1.5 along z; gravity 0.5 g L²; the velocity's reach 1.5 × (0.5, 0.5, 0); the
    // force's −0.5 L² along z.
    const float L = 1.5f;
    EXPECT_NEAR(high.x, L * 0.5f + std::max(0.5f * g.x * L * L, 0.0f), 1e-4f);
    EXPECT_NEAR(high.y, L * 0.5f + std::max(0.5f * g.y * L * L, 0.0f), 1e-4f);
    EXPECT_NEAR(low.y, std::min(0.5f * g.y * L * L, 0.0f), 1e-4f);
    EXPECT_NEAR(high.z, 2.0f * L, 1e-4f);
    EXPECT_NEAR(low.z, -0.5f * L * L + std::min(0.5f * g.z * L * L, 0.0f), 1e-4f);
    // Every particle is inside the bounds the renderer gets (with the size margin).
    Vector3f center, extents;
    ps->GetWorldBounds(center, extents);
    const ParticleSystemParticles& p = ps->GetParticles();
    for (size_t i = 0; i < p.GetParticleCount(); ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_LE(std::fabs(p.position[c][i] - center[c]), extents[c] + 1e-4f) << i;
    DestroyTestSystem(ps);
}

TEST(ParticleSystem, EmissionRecordsKeepWithinTheBudget)
{
    ParticleSystem* ps = CreateTestSystem("Records", 8u);
    ps->GetInitialModule().maxNumParticles = 10;
    ps->AddEmissionRecord(6, 6, 0.1f, 0.02f);
    ps->AddEmissionRecord(6, 6, 0.2f, 0.02f);
    ps->AddEmissionRecord(6, 6, 0.3f, 0.02f);
    ASSERT_EQ(ps->GetEmissionRecords().size(), 2u);
    EXPECT_EQ(ps->GetEmissionRecords()[0].count, 6);
    EXPECT_EQ(ps->GetEmissionRecords()[1].count, 4);
    EXPECT_EQ(ps->GetEmissionRecords()[1].age, 0.0f);
    ps->Clear();
    EXPECT_TRUE(ps->GetEmissionRecords().empty());
    DestroyTestSystem(ps);
}

TEST(ParticleSystem, CulledSystemCatchesUpWhenSeen)
{
    ParticleTestClock::now = 10.0;
    ParticleSystem* seen = CreateTestSystem("Seen", 31u);
    ParticleSystem* culled = CreateTestSystem("Culled", 31u);
    for (ParticleSystem* ps : {seen, culled})
    {
        ConfigureMotion(*ps);
        ps->Play(true);
        for (int frame = 0; frame < 12; ++frame)
            ps->UpdateNow(0, 1.0f / 60.0f);
    }
    ASSERT_TRUE(culled->GetState().proceduralCapable);
    // The renderers join the culling scene in the pre-render pass; only then can it cull.
    Renderer::UpdatePendingRenderers(true);
    culled->BecameInvisible();
    ASSERT_TRUE(culled->GetState().culled);
    EXPECT_EQ(culled->GetManagerIndex(), -1);
    seen->RemoveFromManager();
    const size_t count = culled->GetParticleCount();
    const float z0 = culled->GetParticles().position[2][0];
    // Two seconds of frames: the culled system is not simulated at all.
    ParticleTestClock::deltaTime = 1.0f / 64.0f;
    for (int frame = 0; frame < 128; ++frame)
    {
        ParticleTestClock::now += 1.0 / 64.0;
        GetParticleSystemManager().BeginFrameUpdate();
        GetParticleSystemManager().EndFrameUpdate();
    }
    ParticleTestClock::deltaTime = 0.0f;
    EXPECT_EQ(culled->GetParticleCount(), count);
    EXPECT_EQ(culled->GetParticles().position[2][0], z0);
    culled->BecameVisible();
    EXPECT_FALSE(culled->GetState().culled);
    EXPECT_TRUE(culled->IsPlaying());
    seen->UpdateNow(ParticleSystem::kUpdateFixedTimeStep, 2.0f);
    const ParticleSystemParticles& a = seen->GetParticles();
    const ParticleSystemParticles& b = culled->GetParticles();
    ASSERT_EQ(a.GetParticleCount(), b.GetParticleCount());
    ASSERT_GT(a.GetParticleCount(), 5u);
    for (size_t i = 0; i < a.GetParticleCount(); ++i)
    {
        EXPECT_EQ(a.randomSeed[i], b.randomSeed[i]);
        for (int c = 0; c < 3; ++c)
        {
            EXPECT_NEAR(a.position[c][i], b.position[c][i], 1e-5f) << i;
            EXPECT_NEAR(a.velocity[c][i], b.velocity[c][i], 1e-5f) << i;
        }
        EXPECT_NEAR(a.lifePercent[i], b.lifePercent[i], 1e-4f) << i;
    }
    ParticleTestClock::now = 0.0;
    DestroyTestSystem(seen);
    DestroyTestSystem(culled);
}

// The common modules over 120 steps against the same integration written as a plain loop.
TEST(ParticleSystem, CommonModulesMatchAPlainLoop)
{
    ParticleSystem* ps = CreateTestSystem("Plain", 55u);
    ps->GetMainSettings().lengthInSec = 10.0f;
    ps->GetEmissionModule().enabled = false;
    InitialModule& initial = ps->GetInitialModule();
    initial.startLifetime.minMaxState = kMinMaxStateRandomBetweenTwoConstants;
    initial.startLifetime.minCurve.SetConstant(3.0f);
    initial.startLifetime.maxCurve.SetConstant(4.0f);
    initial.startLifetime.SetScalar(1.0f);
    initial.startSpeed.minMaxState = kMinMaxStateRandomBetweenTwoConstants;
    initial.startSpeed.minCurve.SetConstant(1.0f);
    initial.startSpeed.maxCurve.SetConstant(5.0f);
    initial.startSpeed.SetScalar(1.0f);
    initial.gravityModifier.SetConstantScalar(0.3f);
    ps->GetShapeModule().enabled = true; // a sphere: every direction
    SetLine(ps->GetVelocityModule().x, 0.0f, 2.0f);
    ps->GetVelocityModule().y.SetConstantScalar(0.3f);
    ps->GetVelocityModule().enabled = true;
    SetLine(ps->GetForceModule().y, 1.0f, 1.0f, 1.5f);
    ps->GetForceModule().enabled = true;
    ps->GetClampVelocityModule().magnitude.SetConstantScalar(3.0f);
    ps->GetClampVelocityModule().enabled = true;
    ps->GetRotationModule().curve.SetConstantScalar(2.0f);
    ps->GetRotationModule().enabled = true;
    ps->Play(true);
    ps->UpdateNow(0, 0.0f); // the optional arrays for the modules
    ps->EmitParticles(40, 0, 0.0f, 0.0f, 0.0f);
    ParticleSystemParticles& p = ps->GetParticles();
    ASSERT_EQ(p.GetParticleCount(), 40u);
    struct Plain
    {
        Vector3f position, velocity;
        float rotation, life, reciprocal, sign;
    };
    std::vector<Plain> plain;
    for (size_t i = 0; i < 40; ++i)
        plain.push_back(
            {Vector3f(p.position[0][i], p.position[1][i], p.position[2][i]),
             Vector3f(p.velocity[0][i], p.velocity[1][i], p.velocity[2][i]), p.rotation[2][i], p.lifePercent[i],
             p.lifetimeReciprocal[i],
             RandomFromParticleSeed(p.randomSeed[i], RotationModule::kDirectionRandomOffset) > 0.0f ? 1.0f : -1.0f});
    const Vector3f g = initial.GetGravity() * 0.3f;
    const float h = 1.0f / 60.0f;
    for (int step = 0; step < 120; ++step)
    {
        ps->UpdateNow(0, h);
        for (Plain& q : plain)
        {
            const float t = q.life * 0.01f;
            q.velocity += g * h;
            const Vector3f animated(2.0f * t, 0.3f, 0.0f);
            q.velocity.y += 1.5f * h;
            Vector3f total = q.velocity + animated;
            const float speed = std::sqrt(Dot(total, total));
            if (speed > 3.0f)
                total = total * (3.0f / speed);
            q.velocity = total - animated;
            q.life = std::min(q.life + h * 100.0f * q.reciprocal, 100.00001f);
            q.position += total * h;
            q.rotation += q.sign * 2.0f * h;
        }
    }
    ASSERT_EQ(p.GetParticleCount(), 40u);
    for (size_t i = 0; i < 40; ++i)
    {
        for (int c = 0; c < 3; ++c)
        {
            EXPECT_NEAR(p.position[c][i], plain[i].position[c], 1e-4f) << i << " " << c;
            EXPECT_NEAR(p.velocity[c][i], plain[i].velocity[c], 1e-4f) << i << " " << c;
        }
        EXPECT_NEAR(p.rotation[2][i], plain[i].rotation, 1e-4f) << i;
        EXPECT_NEAR(p.lifePercent[i], plain[i].life, 1e-3f) << i;
    }
    DestroyTestSystem(ps);
}

TEST(NoiseModule, AnUnexpectedQualityLogsAndLeavesTheParticles)
{
    ParticleSystem* ps = CreateTestSystem("Noisy", 9u);
    ps->GetShapeModule().enabled = false;
    ps->Play(true);
    ps->UpdateNow(0, 0.5f);
    NoiseModule& noise = ps->GetNoiseModule();
    noise.enabled = true;
    noise.scrollSpeed.SetConstantScalar(2.0f);
    noise.quality = 5; // after its consistency check
    LogRecorder log;
    const float dt[4] = {0.1f, 0.1f, 0.1f, 0.1f};
    ParticleSystemParticles& p = ps->GetParticles();
    const float before = p.animatedVelocity[0][0];
    noise.Update(ps->GetMainSettings(), p, 0, p.GetParticleCount(), dt, 1.0f);
    EXPECT_EQ(log.Count(kLogTypeError, "Unexpected number of dimensions passed to particle noise"), 1u);
    EXPECT_EQ(p.animatedVelocity[0][0], before);
    EXPECT_NEAR(noise.scrollOffset, 0.2f, 1e-6f); // the scroll has already moved
    // A noisy system's particles leave the straight line they had.
    noise.quality = 2;
    noise.strength.SetConstantScalar(3.0f);
    for (int frame = 0; frame < 10; ++frame)
        ps->UpdateNow(0, 1.0f / 30.0f);
    float sideways = 0.0f;
    for (size_t i = 0; i < p.GetParticleCount(); ++i)
        sideways += std::fabs(p.position[0][i]) + std::fabs(p.position[1][i]);
    EXPECT_GT(sideways, 0.1f);
    DestroyTestSystem(ps);
}
} // namespace
