// The motion modules' updates on a small storage: velocity and force over lifetime, inherit and
// limit velocity, external forces from prepared sources, both rotation modules, and the closed
// forms and bounds of the procedural path.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/ParticleModules/ClampVelocityModule.h"
#include "Runtime/ParticleModules/ExternalForcesModule.h"
#include "Runtime/ParticleModules/ForceModule.h"
#include "Runtime/ParticleModules/InheritVelocityModule.h"
#include "Runtime/ParticleModules/RotationBySpeedModule.h"
#include "Runtime/ParticleModules/RotationModule.h"
#include "Runtime/ParticleModules/Tests/MotionTestParticles.h"
#include "Runtime/ParticleModules/VelocityModule.h"

namespace
{
const float kQuarterTurn = 0.7853982f;

void SetConstant(MinMaxCurve& curve, float value)
{
    curve.minMaxState = kMinMaxStateConstant;
    curve.SetScalar(value);
}

// A flat curve of value (two keys at 0 and 1), times scalar, in state 1.
void SetFlatCurve(MinMaxCurve& curve, float value, float scalar = 1.0f)
{
    curve.minMaxState = kMinMaxStateCurve;
    curve.maxCurve.SetConstant(value);
    curve.scalar = scalar;
    curve.Rebuild();
}

// The straight line from a at 0 to b at 1.
void SetLine(AnimationCurve& curve, float a, float b)
{
    const Keyframe keys[2] = {Keyframe(0.0f, a), Keyframe(1.0f, b)};
    curve.Assign(keys, keys + 2);
    curve.SetTangentsLinear();
}

// Between the constants low and high (two-key flat curves, so the polynomial forms hold).
void SetBetweenConstants(MinMaxCurve& curve, float low, float high)
{
    curve.minMaxState = kMinMaxStateRandomBetweenTwoConstants;
    curve.minCurve.SetConstant(low);
    curve.maxCurve.SetConstant(high);
    curve.scalar = 1.0f;
    curve.Rebuild();
}

float Random01At(uint32_t seed, uint32_t offset, int step)
{
    Xorshift128 random(seed + offset);
    uint32_t bits = 0;
    for (int k = 0; k <= step; ++k)
        bits = random.Get();
    return Random01(bits);
}

// ---- Velocity over lifetime ----------------------------------------------------------------

TEST(VelocityModule, UpdateAddsToAnimatedVelocity)
{
    struct Case
    {
        const char* name;
        bool worldSimulation;
        bool inWorldSpace;
        float turn;
        Vector3f value;
        Vector3f expected;
    };
    const Case cases[] = {
        {"constant, any age", false, false, 0.0f, Vector3f(1, 2, 3), Vector3f(1, 2, 3)},
        {"world axes, local space turned 90°", false, true, 90.0f, Vector3f(1, 0, 0), Vector3f(0, -1, 0)},
        {"world axes, world space", true, true, 90.0f, Vector3f(1, 0, 0), Vector3f(1, 0, 0)},
        {"local axes, world space turned 90°", true, false, 90.0f, Vector3f(1, 0, 0), Vector3f(0, 1, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MotionTestParticles fixture(6);
        fixture.settings.moveWithTransform = c.worldSimulation ? kSimulationSpaceWorld : kSimulationSpaceLocal;
        fixture.TurnEmitterAboutZ(c.turn);
        fixture.particles.lifePercent[1] = 0.0f;
        fixture.particles.lifePercent[2] = 99.0f;
        fixture.particles.animatedVelocity[0][3] = 5.0f;
        VelocityModule velocity;
        velocity.inWorldSpace = c.inWorldSpace;
        SetConstant(velocity.x, c.value.x);
        SetConstant(velocity.y, c.value.y);
        SetConstant(velocity.z, c.value.z);
        velocity.Update(fixture.settings, fixture.state, fixture.particles, 0, fixture.Count());
        for (size_t i = 0; i < fixture.Count(); ++i)
            ExpectNearVector(fixture.Animated(i), c.expected + (i == 3 ? Vector3f(5, 0, 0) : Vector3f(0, 0, 0)), 1e-6f);
    }
}

TEST(VelocityModule, KernelsAndRandomFactors)
{
    MotionTestParticles fixture(8);
    for (size_t i = 0; i < fixture.Count(); ++i)
        fixture.particles.lifePercent[i] = 12.5f * static_cast<float>(i);
    // Two particles with one seed get one factor; the others their own.
    fixture.particles.randomSeed[5] = fixture.particles.randomSeed[4];
    VelocityModule velocity;
    // x blends two curves, y and z are single curves: the one-curve kernel, x its max alone.
    velocity.x.minMaxState = kMinMaxStateRandomBetweenTwoCurves;
    SetLine(velocity.x.maxCurve, 0.0f, 4.0f);
    SetLine(velocity.x.minCurve, -4.0f, 0.0f);
    velocity.x.scalar = 1.0f;
    velocity.x.Rebuild();
    SetFlatCurve(velocity.y, 2.0f);
    velocity.z.minMaxState = kMinMaxStateCurve;
    SetLine(velocity.z.maxCurve, 1.0f, 0.0f);
    velocity.z.scalar = 3.0f;
    velocity.z.Rebuild();
    velocity.Update(fixture.settings, fixture.state, fixture.particles, 0, fixture.Count());
    for (size_t i = 0; i < fixture.Count(); ++i)
    {
        const float t = 0.125f * static_cast<float>(i);
        ExpectNearVector(fixture.Animated(i), Vector3f(4.0f * t, 2.0f, 3.0f * (1.0f - t)), 1e-5f);
    }

    // All three blending: each axis takes its own factor of the particle's seed.
    MotionTestParticles blended(8);
    blended.particles.randomSeed[5] = blended.particles.randomSeed[4];
    VelocityModule random;
    SetBetweenConstants(random.x, -1.0f, 1.0f);
    SetBetweenConstants(random.y, 0.0f, 10.0f);
    SetBetweenConstants(random.z, 5.0f, 6.0f);
    random.Update(blended.settings, blended.state, blended.particles, 0, blended.Count());
    for (size_t i = 0; i < blended.Count(); ++i)
    {
        const uint32_t seed = blended.particles.randomSeed[i];
        const Vector3f r(Random01At(seed, VelocityModule::kRandomOffset, 0),
                         Random01At(seed, VelocityModule::kRandomOffset, 1),
                         Random01At(seed, VelocityModule::kRandomOffset, 2));
        ExpectNearVector(blended.Animated(i), Vector3f(-1.0f + 2.0f * r.x, 10.0f * r.y, 5.0f + r.z), 1e-5f);
    }
    EXPECT_EQ(blended.Animated(4).x, blended.Animated(5).x);
    EXPECT_NE(blended.Animated(4).x, blended.Animated(6).x);

    // Reset: every scalar 0, so an enabled module adds nothing until they are set.
    random.enabled = true;
    random.Reset();
    MotionTestParticles after(4);
    random.Update(after.settings, after.state, after.particles, 0, after.Count());
    for (size_t i = 0; i < after.Count(); ++i)
        ExpectNearVector(after.Animated(i), Vector3f(0, 0, 0), 0.0f);
}

TEST(VelocityModule, ProceduralStepAndBounds)
{
    MotionTestParticles fixture(4);
    fixture.SetVelocity(0, Vector3f(0, 0, 7));
    VelocityModule velocity;
    // A velocity falling from 2 to 0 over the life: ∫ = L·(2t − t²); t = 0.5, L = 2 → 1.5.
    velocity.x.minMaxState = kMinMaxStateCurve;
    SetLine(velocity.x.maxCurve, 2.0f, 0.0f);
    velocity.x.scalar = 1.0f;
    velocity.x.Rebuild();
    SetConstant(velocity.y, 3.0f);
    velocity.UpdateProcedural(fixture.settings, fixture.state, fixture.particles);
    ExpectNearVector(fixture.Position(0), Vector3f(1.5f, 3.0f, 0.0f), 1e-5f);
    // The velocity joins the animated velocity after the move.
    ExpectNearVector(fixture.Animated(0), Vector3f(0, 0, 7), 0.0f);

    Vector3f low, high;
    velocity.CalculateProceduralBounds(low, high, fixture.state.worldToLocal, 4.0f);
    ExpectNearVector(low, Vector3f(0, 0, 0), 1e-5f);
    ExpectNearVector(high, Vector3f(4.0f, 12.0f, 0.0f), 1e-5f);
    velocity.inWorldSpace = true;
    fixture.TurnEmitterAboutZ(90.0f);
    velocity.CalculateProceduralBounds(low, high, fixture.state.worldToLocal, 4.0f);
    ExpectNearVector(low, Vector3f(0, -4.0f, 0), 1e-5f);
    ExpectNearVector(high, Vector3f(12.0f, 0, 0), 1e-5f);
}

// ---- Force over lifetime -------------------------------------------------------------------

TEST(ForceModule, UpdateScalesByEachParticlesStep)
{
    MotionTestParticles fixture(8);
    ForceModule force;
    SetConstant(force.x, 0.0f);
    SetConstant(force.y, -9.81f);
    SetConstant(force.z, 0.0f);
    const float dt[4] = {0.02f, 0.02f, 0.02f, 0.02f};
    for (int update = 1; update <= 3; ++update)
    {
        force.Update(fixture.settings, fixture.state, fixture.particles, 0, fixture.Count(), dt);
        for (size_t i = 0; i < fixture.Count(); ++i)
        {
            EXPECT_NEAR(fixture.Velocity(i).y, -0.1962f * update, 1e-5f);
            ExpectNearVector(fixture.Position(i), Vector3f(0, 0, 0), 0.0f);
        }
    }
    // A group of newly born particles: each lane its own share of the step.
    MotionTestParticles born(4);
    const float shares[4] = {0.0f, 0.01f, 0.02f, 0.04f};
    force.Update(born.settings, born.state, born.particles, 0, 4, shares);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(born.Velocity(i).y, -9.81f * shares[i], 1e-6f);
}

TEST(ForceModule, RandomizePerFrameDrawsFromTheModulesGenerator)
{
    struct Case
    {
        const char* name;
        bool perFrame;
        bool constant;
    };
    const Case cases[] = {
        {"factors from the seed", false, false},
        {"factors per frame", true, false},
        {"constant force, per frame", true, true},
    };
    const float dt[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MotionTestParticles fixture(8);
        ForceModule force;
        force.randomizePerFrame = c.perFrame;
        for (MinMaxCurve* axis : {&force.x, &force.y, &force.z})
        {
            if (c.constant)
                SetConstant(*axis, 1.0f);
            else
                SetBetweenConstants(*axis, -1.0f, 1.0f);
        }
        force.InitSeed(77u);
        Xorshift128x4 expected = force.random;
        std::vector<Vector3f> first;
        for (int update = 0; update < 2; ++update)
        {
            const std::vector<Vector3f> before = [&] {
                std::vector<Vector3f> v;
                for (size_t i = 0; i < fixture.Count(); ++i)
                    v.push_back(fixture.Velocity(i));
                return v;
            }();
            // Two groups: three steps each, whichever kernel runs.
            float4 draws[2][3];
            if (c.perFrame)
                for (int g = 0; g < 2; ++g)
                    for (int a = 0; a < 3; ++a)
                        draws[g][a] = Random01(expected.Get4());
            force.Update(fixture.settings, fixture.state, fixture.particles, 0, fixture.Count(), dt);
            std::vector<Vector3f> gained;
            for (size_t i = 0; i < fixture.Count(); ++i)
            {
                const Vector3f f = fixture.Velocity(i) - before[i];
                gained.push_back(f);
                if (c.constant)
                    ExpectNearVector(f, Vector3f(1, 1, 1), 1e-6f);
                else if (c.perFrame)
                    ExpectNearVector(f,
                                     Vector3f(-1.0f + 2.0f * draws[i / 4][0][i % 4],
                                              -1.0f + 2.0f * draws[i / 4][1][i % 4],
                                              -1.0f + 2.0f * draws[i / 4][2][i % 4]),
                                     1e-5f);
                else
                    EXPECT_NEAR(
                        f.x, -1.0f + 2.0f * Random01At(fixture.particles.randomSeed[i], ForceModule::kRandomOffset, 0),
                        1e-5f);
            }
            if (update == 0)
                first = gained;
            else if (!c.constant)
                for (size_t i = 0; i < fixture.Count(); ++i)
                {
                    if (c.perFrame)
                        EXPECT_NE(gained[i].x, first[i].x) << i;
                    else
                        EXPECT_EQ(gained[i].x, first[i].x) << i;
                }
        }
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(force.random.w[k], c.perFrame ? expected.w[k] : Xorshift128(77u + 367u * k).w) << k;
    }
}

TEST(ForceModule, ProceduralStepAndBounds)
{
    MotionTestParticles fixture(4);
    ForceModule force;
    SetFlatCurve(force.x, 1.0f);
    // Start lifetime 2 at age 50 %: velocity 2·0.5, position 4·0.125.
    force.UpdateProcedural(fixture.settings, fixture.state, fixture.particles);
    for (size_t i = 0; i < fixture.Count(); ++i)
    {
        ExpectNearVector(fixture.Velocity(i), Vector3f(1.0f, 0, 0), 1e-5f);
        ExpectNearVector(fixture.Position(i), Vector3f(0.5f, 0, 0), 1e-5f);
    }
    Vector3f low, high;
    force.CalculateProceduralBounds(low, high, fixture.state.worldToLocal, 3.0f);
    ExpectNearVector(low, Vector3f(0, 0, 0), 1e-5f);
    ExpectNearVector(high, Vector3f(4.5f, 0, 0), 1e-4f);
}

// ---- Inherit velocity ----------------------------------------------------------------------

TEST(InheritVelocityModule, UpdateByModeAndSpace)
{
    struct Case
    {
        const char* name;
        int32_t mode;
        bool world;
        bool curve;
        float factorAtHalfLife;
    };
    const Case cases[] = {
        {"local space: nothing", 1, false, false, 0.0f},
        {"current mode, constant 0.5", 1, true, false, 0.5f},
        {"initial mode, constant: given at birth", 0, true, false, 0.0f},
        {"initial mode, curve 1 → 0", 0, true, true, 0.5f},
        {"another stored mode acts as current", 7, true, false, 0.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MotionTestParticles fixture(4);
        fixture.settings.moveWithTransform = c.world ? kSimulationSpaceWorld : kSimulationSpaceLocal;
        fixture.state.emitterVelocity = Vector3f(10, 0, 0);
        fixture.particles.AddEmitterVelocity();
        for (size_t i = 0; i < fixture.Count(); ++i)
            for (int k = 0; k < 3; ++k)
                fixture.particles.emitterVelocity[k][i] = k == 1 ? 2.0f : 0.0f;
        InheritVelocityModule inherit;
        inherit.mode = c.mode;
        if (c.curve)
        {
            inherit.curve.minMaxState = kMinMaxStateCurve;
            SetLine(inherit.curve.maxCurve, 1.0f, 0.0f);
            inherit.curve.SetScalar(1.0f);
        }
        else
        {
            SetConstant(inherit.curve, 0.5f);
        }
        inherit.Update(fixture.settings, fixture.state, fixture.particles, 0, fixture.Count());
        // The current mode reads the emitter; the initial mode the birth velocity (0, 2, 0).
        const Vector3f source = c.mode == 0 ? Vector3f(0, 2, 0) : Vector3f(10, 0, 0);
        for (size_t i = 0; i < fixture.Count(); ++i)
        {
            ExpectNearVector(fixture.Animated(i), source * c.factorAtHalfLife, 1e-6f);
            ExpectNearVector(fixture.Velocity(i), Vector3f(0, 0, 0), 0.0f);
        }
    }
}

// ---- Limit velocity ------------------------------------------------------------------------

TEST(ClampVelocityModule, WholeSpeed)
{
    struct Case
    {
        const char* name;
        float dampen;
        float dt;
        float limit;
        Vector3f total;
        Vector3f expected;
    };
    const Vector3f five(3, 4, 0); // speed 5
    const Case cases[] = {
        {"5 → 1 at once", 1.0f, 0.02f, 1.0f, five, five * 0.2f},
        {"dampen 0.5 at 1/30 s", 0.5f, 1.0f / 30.0f, 1.0f, five, five * 0.6f},
        {"dampen 0.5 at 1/15 s", 0.5f, 1.0f / 15.0f, 1.0f, five, five * 0.4f},
        {"dt 0: not limited", 1.0f, 0.0f, 1.0f, five, five},
        {"equal to the limit", 1.0f, 0.02f, 5.0f, five, five},
        {"tiny speeds come to rest", 1.0f, 0.02f, 1.0f, Vector3f(0.001f, 0.001f, 0.001f), Vector3f(0, 0, 0)},
        {"tiny speeds rest also at dt 0", 1.0f, 0.0f, 1.0f, Vector3f(0.001f, 0.001f, 0.001f), Vector3f(0, 0, 0)},
        {"a negative limit reverses", 1.0f, 0.02f, -2.0f, five, five * -0.4f},
        {"dampen 0: no limit", 0.0f, 0.02f, 1.0f, five, five},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MotionTestParticles fixture(4);
        ClampVelocityModule limit;
        limit.dampen = c.dampen;
        SetConstant(limit.magnitude, c.limit);
        // Part of the total is this step's animated velocity, which the module leaves as it is.
        const Vector3f animated(0.5f, 0, 0);
        for (size_t i = 0; i < fixture.Count(); ++i)
        {
            fixture.SetVelocity(i, c.total - animated);
            for (int k = 0; k < 3; ++k)
                fixture.particles.animatedVelocity[k][i] = animated[k];
        }
        const float dt[4] = {c.dt, c.dt, c.dt, c.dt};
        limit.Update(fixture.settings, fixture.state, fixture.particles, 0, fixture.Count(), dt);
        for (size_t i = 0; i < fixture.Count(); ++i)
        {
            ExpectNearVector(fixture.Total(i), c.expected, 1e-5f);
            ExpectNearVector(fixture.Animated(i), animated, 0.0f);
        }
    }
}

TEST(ClampVelocityModule, SeparateAxes)
{
    struct Case
    {
        const char* name;
        bool worldSimulation;
        bool inWorldSpace;
        float turn;
        Vector3f total;
        Vector3f expected;
    };
    const Case cases[] = {
        {"limits (1, 1, 1), a zero stays zero", false, false, 0.0f, Vector3f(5, -5, 0.5f), Vector3f(1, -1, 0.5f)},
        {"world axes in world space", true, true, 90.0f, Vector3f(5, 0, 0), Vector3f(1, 0, 0)},
        // The emitter's x is the world's y: the x limit (1) holds along world y, z's (3) elsewhere.
        {"local axes, emitter turned 90°", true, false, 90.0f, Vector3f(5, 5, 0), Vector3f(2, 1, 0)},
        {"zero total", false, false, 0.0f, Vector3f(0, 0, 0), Vector3f(0, 0, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MotionTestParticles fixture(4);
        fixture.settings.moveWithTransform = c.worldSimulation ? kSimulationSpaceWorld : kSimulationSpaceLocal;
        fixture.TurnEmitterAboutZ(c.turn);
        ClampVelocityModule limit;
        limit.separateAxis = true;
        limit.inWorldSpace = c.inWorldSpace;
        SetConstant(limit.x, 1.0f);
        SetConstant(limit.y, c.turn != 0.0f && !c.inWorldSpace ? 2.0f : 1.0f);
        SetConstant(limit.z, 1.0f);
        for (size_t i = 0; i < fixture.Count(); ++i)
            fixture.SetVelocity(i, c.total);
        const float dt[4] = {0.02f, 0.02f, 0.02f, 0.02f};
        limit.Update(fixture.settings, fixture.state, fixture.particles, 0, fixture.Count(), dt);
        for (size_t i = 0; i < fixture.Count(); ++i)
            ExpectNearVector(fixture.Total(i), c.expected, 1e-5f);
    }
}

TEST(ClampVelocityModule, TwoValueLimitsShareTheFirstFactor)
{
    MotionTestParticles fixture(8);
    ClampVelocityModule limit;
    SetBetweenConstants(limit.magnitude, 1.0f, 3.0f);
    for (size_t i = 0; i < fixture.Count(); ++i)
        fixture.SetVelocity(i, Vector3f(0, 0, 10));
    const float dt[4] = {0.1f, 0.1f, 0.1f, 0.1f};
    limit.Update(fixture.settings, fixture.state, fixture.particles, 0, fixture.Count(), dt);
    for (size_t i = 0; i < fixture.Count(); ++i)
    {
        const float u = Random01At(fixture.particles.randomSeed[i], ClampVelocityModule::kRandomOffset, 0);
        EXPECT_NEAR(fixture.Velocity(i).z, 1.0f + 2.0f * u, 1e-5f) << i;
    }
}

// ---- External forces -----------------------------------------------------------------------

ExternalForceSource Source(int32_t mode, const Vector3f& position, const Vector3f& direction, float radius,
                           float strength)
{
    ExternalForceSource s;
    for (int c = 0; c < 3; ++c)
    {
        s.position[c] = position[c];
        s.direction[c] = direction[c];
    }
    s.mode = mode;
    s.radius = radius;
    s.strength = strength;
    return s;
}

TEST(ExternalForcesModule, UpdateFromPreparedSources)
{
    struct Case
    {
        const char* name;
        bool worldSimulation;
        ExternalForceSource source;
        Vector3f boundsMin, boundsMax;
        Vector3f particle;
        Vector3f expected; // per second
    };
    const Vector3f box(-20, -20, -20), boxHigh(20, 20, 20);
    const Case cases[] = {
        {"directional along world x", true, Source(0, Vector3f(9, 9, 9), Vector3f(1, 0, 0), 0, 2.0f), box, boxHigh,
         Vector3f(3, 0, 0), Vector3f(3, 0, 0)},
        {"directional, scaled axis doubles it", true, Source(0, Vector3f(0, 0, 0), Vector3f(2, 0, 0), 0, 2.0f), box,
         boxHigh, Vector3f(-50, 0, 0), Vector3f(6, 0, 0)},
        {"spherical halfway out", true, Source(1, Vector3f(0, 0, 0), Vector3f(0, 0, 1), 10, 2.0f / 1.5f), box, boxHigh,
         Vector3f(5, 0, 0), Vector3f(-1.5f * (2.0f / 1.5f) * 0.75f, 0, 0)},
        {"spherical outside its radius", true, Source(1, Vector3f(0, 0, 0), Vector3f(0, 0, 1), 10, 1), box, boxHigh,
         Vector3f(12, 0, 0), Vector3f(0, 0, 0)},
        {"spherical at its centre", true, Source(1, Vector3f(0, 0, 0), Vector3f(0, 0, 1), 10, 1), box, boxHigh,
         Vector3f(0, 0, 0), Vector3f(0, 0, 0)},
        {"sphere missing the bounds", true, Source(1, Vector3f(100, 0, 0), Vector3f(0, 0, 1), 10, 1),
         Vector3f(-1, -1, -1), Vector3f(1, 1, 1), Vector3f(95, 0, 0), Vector3f(0, 0, 0)},
        {"radius 0 never reaches", true, Source(1, Vector3f(0, 0, 0), Vector3f(0, 0, 1), 0, 1), box, boxHigh,
         Vector3f(0.5f, 0, 0), Vector3f(0, 0, 0)},
        {"another mode is skipped", true, Source(2, Vector3f(0, 0, 0), Vector3f(1, 0, 0), 10, 1), box, boxHigh,
         Vector3f(1, 0, 0), Vector3f(0, 0, 0)},
        // Local space, the emitter turned 90° about z: the world x axis is the emitter's −y.
        {"local space", false, Source(0, Vector3f(0, 0, 0), Vector3f(1, 0, 0), 0, 2.0f), box, boxHigh,
         Vector3f(0, 0, 0), Vector3f(0, -3, 0)},
    };
    const float dt[4] = {0.1f, 0.1f, 0.1f, 0.1f};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MotionTestParticles fixture(4);
        fixture.settings.moveWithTransform = c.worldSimulation ? kSimulationSpaceWorld : kSimulationSpaceLocal;
        fixture.TurnEmitterAboutZ(90.0f);
        fixture.state.worldBoundsMin = c.boundsMin;
        fixture.state.worldBoundsMax = c.boundsMax;
        ExternalForceSource source = c.source;
        fixture.state.externalForceSources = &source;
        fixture.state.externalForceSourceCount = 1;
        for (size_t i = 0; i < fixture.Count(); ++i)
            fixture.SetPosition(i, c.particle);
        ExternalForcesModule wind;
        wind.multiplier = 1.5f;
        wind.Update(fixture.settings, fixture.state, fixture.particles, 0, fixture.Count(), dt);
        for (size_t i = 0; i < fixture.Count(); ++i)
            ExpectNearVector(fixture.Velocity(i), c.expected * 0.1f, 1e-5f);
        fixture.state.externalForceSources = nullptr;
        fixture.state.externalForceSourceCount = 0;
    }
    // No source: nothing happens.
    MotionTestParticles none(4);
    ExternalForcesModule wind;
    wind.Update(none.settings, none.state, none.particles, 0, none.Count(), dt);
    ExpectNearVector(none.Velocity(0), Vector3f(0, 0, 0), 0.0f);
}

// ---- Rotation ------------------------------------------------------------------------------

TEST(RotationModule, UpdateSignsAxesAndBothModules)
{
    struct Case
    {
        const char* name;
        float randomize;
        bool separateAxes;
        bool store3D;
        bool bySpeedToo;
        Vector3f expected; // for a particle whose direction value is above the randomisation
    };
    const Case cases[] = {
        {"defaults, positive", 0.0f, false, true, false, Vector3f(0, 0, kQuarterTurn)},
        {"randomisation 1: all negative", 1.0f, false, true, false, Vector3f(0, 0, kQuarterTurn)},
        {"x and y ignored without separate axes", 0.0f, false, true, false, Vector3f(0, 0, kQuarterTurn)},
        {"separate axes", 0.0f, true, true, false, Vector3f(1.0f, 2.0f, kQuarterTurn)},
        {"separate axes without 3D rotations stored", 0.0f, true, false, false, Vector3f(0, 0, kQuarterTurn)},
        {"both modules add up", 0.0f, false, true, true, Vector3f(0, 0, kQuarterTurn + 3.0f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MotionTestParticles fixture(4);
        fixture.particles.AddRotationalSpeed();
        if (c.store3D)
            fixture.particles.Add3DRotation();
        RotationModule rotation;
        rotation.separateAxes = c.separateAxes;
        SetConstant(rotation.x, 1.0f);
        SetConstant(rotation.y, 2.0f);
        const float p[4] = {c.randomize, c.randomize, c.randomize, c.randomize};
        rotation.Update(fixture.settings, fixture.state, fixture.particles, p, 0, fixture.Count());
        if (c.bySpeedToo)
        {
            RotationBySpeedModule bySpeed;
            SetConstant(bySpeed.curve, 3.0f);
            bySpeed.Update(fixture.settings, fixture.state, fixture.particles, p, 0, fixture.Count());
        }
        for (size_t i = 0; i < fixture.Count(); ++i)
        {
            const float u = Random01At(fixture.particles.randomSeed[i], RotationModule::kDirectionRandomOffset, 0);
            const float sign = u > c.randomize ? 1.0f : -1.0f;
            for (int a = c.store3D ? 0 : 2; a < 3; ++a)
                EXPECT_NEAR(fixture.particles.rotationalSpeed[a][i], sign * c.expected[a], 1e-6f) << a;
            if (c.randomize == 1.0f)
            {
                EXPECT_LT(fixture.particles.rotationalSpeed[2][i], 0.0f);
            }
        }
    }
    // Without rotational speeds stored nothing is written.
    MotionTestParticles bare(4);
    RotationModule rotation;
    const float p[4] = {0, 0, 0, 0};
    rotation.Update(bare.settings, bare.state, bare.particles, p, 0, bare.Count());
    EXPECT_FALSE(bare.particles.usesRotationalSpeed);
}

TEST(RotationBySpeedModule, SpeedMapsThroughTheRange)
{
    struct Case
    {
        const char* name;
        Vector2f range;
        float speed;
        float time;
    };
    const Case cases[] = {
        {"at rest", Vector2f(0, 1), 0.0f, 0.0f},
        {"faster than the range", Vector2f(0, 1), 7.0f, 1.0f},
        {"halfway", Vector2f(2, 10), 6.0f, 0.5f},
        {"below the range", Vector2f(2, 10), 1.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MotionTestParticles fixture(4);
        fixture.particles.AddRotationalSpeed();
        for (size_t i = 0; i < fixture.Count(); ++i)
        {
            // Half of the speed is this step's animated velocity: the total counts.
            fixture.SetVelocity(i, Vector3f(0, 0.6f * c.speed, 0));
            fixture.particles.animatedVelocity[0][i] = 0.8f * c.speed;
        }
        RotationBySpeedModule bySpeed;
        bySpeed.range = c.range;
        bySpeed.curve.minMaxState = kMinMaxStateCurve;
        SetLine(bySpeed.curve.maxCurve, 0.0f, 4.0f);
        bySpeed.curve.SetScalar(1.0f);
        const float p[4] = {0, 0, 0, 0};
        bySpeed.Update(fixture.settings, fixture.state, fixture.particles, p, 0, fixture.Count());
        for (size_t i = 0; i < fixture.Count(); ++i)
            EXPECT_NEAR(std::fabs(fixture.particles.rotationalSpeed[2][i]), 4.0f * c.time, 1e-4f);
    }
}

TEST(RotationModule, TwoValueModesKeepOnePickOnEveryAxis)
{
    MotionTestParticles fixture(8);
    fixture.particles.AddRotationalSpeed();
    fixture.particles.Add3DRotation();
    RotationModule rotation;
    rotation.separateAxes = true;
    SetBetweenConstants(rotation.x, 0.0f, 1.0f);
    SetBetweenConstants(rotation.y, 0.0f, 2.0f);
    SetBetweenConstants(rotation.curve, 0.0f, 4.0f);
    const float p[4] = {0, 0, 0, 0};
    rotation.Update(fixture.settings, fixture.state, fixture.particles, p, 0, fixture.Count());
    for (size_t i = 0; i < fixture.Count(); ++i)
    {
        const float u = Random01At(fixture.particles.randomSeed[i], RotationModule::kRandomOffset, 0);
        const Vector3f w(fixture.particles.rotationalSpeed[0][i], fixture.particles.rotationalSpeed[1][i],
                         fixture.particles.rotationalSpeed[2][i]);
        ExpectNearVector(Vector3f(std::fabs(w.x), std::fabs(w.y), std::fabs(w.z)), Vector3f(u, 2 * u, 4 * u), 1e-5f);
    }
}

TEST(RotationModule, ProceduralIntegratesOverTheLife)
{
    struct Case
    {
        const char* name;
        bool line;
        float expected; // before the sign; start lifetime 4 s at age 50 %
    };
    const Case cases[] = {
        {"constant 2 rad/s", false, 4.0f},
        // 2·(1 − t) over the life: 4 · ∫₀^½ 2(1 − t) dt = 4 · 0.75.
        {"falling curve", true, 3.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MotionTestParticles fixture(4);
        for (size_t i = 0; i < fixture.Count(); ++i)
        {
            fixture.particles.lifetimeReciprocal[i] = 0.25f;
            fixture.particles.rotation[2][i] = 1.0f;
        }
        RotationModule rotation;
        if (c.line)
        {
            rotation.curve.minMaxState = kMinMaxStateCurve;
            SetLine(rotation.curve.maxCurve, 1.0f, 0.0f);
            rotation.curve.SetScalar(2.0f);
        }
        else
        {
            SetConstant(rotation.curve, 2.0f);
        }
        const float p[4] = {0.5f, 0.5f, 0.5f, 0.5f};
        rotation.UpdateProcedural(fixture.state, fixture.particles, p);
        for (size_t i = 0; i < fixture.Count(); ++i)
        {
            const float u = Random01At(fixture.particles.randomSeed[i], RotationModule::kDirectionRandomOffset, 0);
            EXPECT_NEAR(fixture.particles.rotation[2][i], 1.0f + (u > 0.5f ? 1.0f : -1.0f) * c.expected, 1e-4f);
        }
    }
}
} // namespace
