#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/ParticleModules/InitialModule.h"
#include "Runtime/ParticleModules/ParticleSystemMainSettings.h"
#include "Runtime/ParticleModules/ParticleSystemRuntimeState.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

namespace
{
// n particles started by the module at emission time 1 s from the identity.
void Start(InitialModule& initial, ParticleSystemParticles& p, size_t n, bool sizes3D = false, bool rotations3D = false)
{
    ParticleSystemMainSettings main;
    if (sizes3D)
        p.Add3DSize();
    if (rotations3D)
        p.Add3DRotation();
    p.ResizeArrays((n + 3) & ~size_t(3));
    initial.InitSeed(1234);
    initial.Start(main, p, Matrix4x4f::identity, 0, 1.0f);
}

TEST(InitialModule, StartGivesSeedsPositionsAndStartValues)
{
    InitialModule initial;
    initial.startLifetime.SetConstantScalar(2.0f);
    initial.startSize.SetConstantScalar(0.5f);
    ParticleSystemParticles p;
    Start(initial, p, 8);
    // Stream k seeded with 1234 + 367·k: its first draw is particle k's seed.
    for (int k = 0; k < 4; ++k)
    {
        Xorshift128 stream(1234u + 367u * k);
        EXPECT_EQ(p.randomSeed[k], stream.Get());
        EXPECT_EQ(p.velocity[2][k], 1.0f); // the emitter's z axis
        EXPECT_EQ(p.lifePercent[k], 0.0f);
        EXPECT_FLOAT_EQ(p.lifetimeReciprocal[k], 0.5f);
        EXPECT_EQ(p.size[0][k], 0.5f);
        EXPECT_EQ(p.color[k], ColorRGBA32(255, 255, 255, 255));
    }
    EXPECT_NE(p.randomSeed[4], p.randomSeed[0]); // the second group draws anew
}

TEST(InitialModule, EveryStartValueTakesOneStepWhateverItsState)
{
    InitialModule constant, random;
    random.startSize.minMaxState = kMinMaxStateRandomBetweenTwoConstants;
    random.startSize.minCurve.SetConstant(0.1f);
    random.startSize.maxCurve.SetConstant(3.0f);
    random.startSize.Rebuild();
    random.startColor.minMaxState = kMinMaxGradientTwoColors;
    random.startColor.minColor = ColorRGBA32(0, 0, 0, 255);
    ParticleSystemParticles a, b;
    Start(constant, a, 8);
    Start(random, b, 8);
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(a.randomSeed[i], b.randomSeed[i]);
        EXPECT_EQ(a.lifetimeReciprocal[i], b.lifetimeReciprocal[i]);
    }
    EXPECT_NE(a.size[0][1], b.size[0][1]);
}

TEST(InitialModule, RotationDirectionAndSizeAxes)
{
    struct Case
    {
        const char* name;
        float share;
        float expectedSign;
    };
    const Case cases[] = {{"none negated", 0.0f, 1.0f}, {"all negated", 1.0f, -1.0f}};
    for (const Case& c : cases)
    {
        InitialModule initial;
        initial.startRotation.SetConstantScalar(0.5f);
        initial.randomizeRotationDirection = c.share;
        ParticleSystemParticles p;
        Start(initial, p, 8);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(p.rotation[2][i], c.expectedSign * 0.5f) << c.name;
    }
    // 3D sizes stored without "size3D": y and z follow x, times their scale.
    InitialModule initial;
    initial.startSize.SetConstantScalar(2.0f);
    initial.SetCachedState(ColorRGBA32(255, 255, 255, 255), Vector3f(1, 2, 3), Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    ParticleSystemParticles p;
    Start(initial, p, 4, true, true);
    EXPECT_EQ(p.size[1][0], 4.0f);
    EXPECT_EQ(p.size[2][0], 6.0f);
    EXPECT_EQ(p.rotation[0][0], 0.0f); // "rotation3D" off
}

TEST(InitialModule, GravityNeedsANonZeroModifier)
{
    ParticleSystemMainSettings main;
    main.moveWithTransform = kSimulationSpaceWorld;
    ParticleSystemRuntimeState state;
    const float dt[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    struct Case
    {
        const char* name;
        float scalar;
        int16_t state;
        float expectedVelocityY;
    };
    // Without a physics module gravity is (0, -9.81, 0).
    const Case cases[] = {
        {"modifier 1", 1.0f, kMinMaxStateConstant, -9.81f * 0.5f},
        {"modifier 0 with curves: none at all", 0.0f, kMinMaxStateCurve, 0.0f},
        {"modifier 2", 2.0f, kMinMaxStateConstant, -9.81f},
    };
    for (const Case& c : cases)
    {
        InitialModule initial;
        initial.gravityModifier.minMaxState = c.state;
        initial.gravityModifier.SetScalar(c.scalar);
        ParticleSystemParticles p;
        Start(initial, p, 4);
        p.animatedVelocity[1][0] = 7.0f;
        initial.Update(main, state, p, 0, 4, dt, false);
        EXPECT_NEAR(p.velocity[1][0], c.expectedVelocityY, 1e-5f) << c.name;
        EXPECT_EQ(p.animatedVelocity[1][0], 0.0f) << c.name;
    }
}
} // namespace

namespace
{
TEST(InitialModule, UpdateProceduralWritesTheGroupsStillAlive)
{
    struct Case
    {
        const char* name;
        int64_t count;
        int32_t spread;
        float age;
        size_t expectedCount;
        int expectedSteps; // one for a skipped group's lifetimes, five for a written group
    };
    // Lifetime 3 s, candidates 0.5 s apart (the later ones older): 0, 0.5, … 4.5 s.
    const Case cases[] = {
        {"the oldest group gone, the middle one written whole", 10, 10, 0.0f, 8, 5 + 5 + 1},
        {"every group alive", 6, 6, 0.0f, 6, 5 + 5},
        {"all dead", 8, 8, 10.0f, 0, 1 + 1},
        {"a burst shares the record's age", 6, 0, 1.0f, 6, 5 + 5},
        {"no candidates", 0, 0, 0.0f, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        InitialModule initial;
        initial.startLifetime.SetConstantScalar(3.0f);
        initial.startSize.SetConstantScalar(0.25f);
        initial.InitSeed(99u);
        Xorshift128x4 expected = initial.random;
        for (int k = 0; k < c.expectedSteps; ++k)
            expected.Get4();
        ParticleSystemMainSettings main;
        ParticleSystemParticles p;
        p.Reserve(32);
        p.ResizeArrays(16);
        ParticleEmissionRecord record = {0.5f, c.age, 0.0f, 0.5f, c.count, c.spread, 0};
        size_t count = 0;
        Matrix4x4f emitter = Matrix4x4f::identity;
        emitter.SetTranslate(Vector3f(1, 2, 3));
        initial.UpdateProcedural(main, p, emitter, Vector3f(0, 0, 0), record, count);
        EXPECT_EQ(count, c.expectedCount);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(initial.random.w[k], expected.w[k]) << k;
        for (size_t i = 0; i < count; ++i)
        {
            const float age = c.spread > 0 ? c.age + 0.5f * static_cast<float>(i) : c.age;
            EXPECT_NEAR(p.lifePercent[i], age / 3.0f * 100.0f, 1e-3f) << i;
            EXPECT_FLOAT_EQ(p.lifetimeReciprocal[i], 1.0f / 3.0f);
            EXPECT_EQ(p.position[0][i], 1.0f);
            EXPECT_EQ(p.velocity[2][i], 1.0f);
            EXPECT_EQ(p.size[0][i], 0.25f);
        }
    }
}
} // namespace
