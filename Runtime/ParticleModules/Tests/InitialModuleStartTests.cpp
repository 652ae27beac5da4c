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
