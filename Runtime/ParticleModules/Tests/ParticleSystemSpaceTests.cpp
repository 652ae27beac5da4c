#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/ParticleModules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/ParticleSystemSpace.h"

namespace
{
TEST(ParticleSystemModule, StartsDisabled)
{
    ParticleSystemModule module;
    EXPECT_FALSE(module.GetEnabled());
    module.SetEnabled(true);
    EXPECT_TRUE(module.enabled);
}

TEST(CalculateInverseLerpOffsetScale, MapsTheRangeOntoZeroToOne)
{
    struct Case
    {
        Vector2f range;
        float speed;
        float expected;
    };
    const Case cases[] = {
        {Vector2f(2.0f, 10.0f), 2.0f, 0.0f}, {Vector2f(2.0f, 10.0f), 10.0f, 1.0f}, {Vector2f(2.0f, 10.0f), 6.0f, 0.5f},
        {Vector2f(10.0f, 2.0f), 2.0f, 1.0f}, {Vector2f(-4.0f, 4.0f), 0.0f, 0.5f},
    };
    for (const Case& c : cases)
    {
        float scale, offset;
        CalculateInverseLerpOffsetScale(c.range, scale, offset);
        EXPECT_FLOAT_EQ(offset + scale * c.speed, c.expected) << c.range.x << " … " << c.range.y;
    }
    float scale, offset;
    CalculateInverseLerpOffsetScale(Vector2f(3.0f, 3.0f), scale, offset);
    EXPECT_TRUE(std::isinf(scale));
}

TEST(SelectModuleSpaceTransform, ConvertsOnlyBetweenDifferentSpaces)
{
    Matrix4x4f localToWorld, worldToLocal;
    localToWorld.SetIdentity();
    worldToLocal.SetIdentity();
    localToWorld.Get(0, 0) = 2.0f;
    localToWorld.Get(0, 3) = 100.0f; // translation plays no part
    worldToLocal.Get(0, 0) = 0.5f;
    struct Case
    {
        bool worldSimulation, worldModule, converts;
        float out00, back00;
    };
    const Case cases[] = {
        {true, false, true, 2.0f, 0.5f},
        {false, true, true, 0.5f, 2.0f},
        {true, true, false, 1.0f, 1.0f},
        {false, false, false, 1.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        Matrix3x3f out, back, single;
        EXPECT_EQ(SelectModuleSpaceTransforms(out, back, c.worldSimulation, c.worldModule, localToWorld, worldToLocal),
                  c.converts);
        EXPECT_EQ(SelectModuleSpaceTransform(single, c.worldSimulation, c.worldModule, localToWorld, worldToLocal),
                  c.converts);
        EXPECT_EQ(out.Get(0, 0), c.out00);
        EXPECT_EQ(back.Get(0, 0), c.back00);
        EXPECT_EQ(single.Get(0, 0), c.out00);
        EXPECT_EQ(out.Get(1, 1), 1.0f);
        EXPECT_EQ(out.Get(0, 1), 0.0f);
    }
}
} // namespace
