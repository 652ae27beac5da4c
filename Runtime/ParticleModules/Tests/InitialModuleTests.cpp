#include <gtest/gtest.h>

#include <vector>

#include "Runtime/ParticleModules/InitialModule.h"
#include "Runtime/ParticleModules/Tests/StoredSettings.h"
#include "Runtime/ParticleModules/Tests/TransferTestHelpers.h"

namespace
{
constexpr char kInitialName[] = "InitialModule";

TEST(InitialModule, ResetsToFiveSecondsAtFiveUnits)
{
    InitialModule m;
    m.startSize.minMaxState = kMinMaxStateRandomBetweenTwoConstants;
    m.startLifetime.scalar = 1.0f;
    m.maxNumParticles = 3;
    m.SetCachedState(ColorRGBA32(1, 2, 3, 4), Vector3f(2, 2, 2), Vector3f(1, 1, 1), Vector3f(0, 1, 0));
    m.Reset();
    EXPECT_TRUE(m.enabled);
    EXPECT_EQ(m.startLifetime.scalar, 5.0f);
    EXPECT_EQ(m.startSpeed.scalar, 5.0f);
    EXPECT_EQ(m.startSize.scalar, 1.0f);
    EXPECT_EQ(m.startSize.minMaxState, kMinMaxStateRandomBetweenTwoConstants); // states stay
    EXPECT_EQ(m.startSizeZ.scalar, 1.0f);
    EXPECT_EQ(m.startRotation.scalar, 0.0f);
    EXPECT_EQ(m.gravityModifier.scalar, 0.0f);
    EXPECT_EQ(m.maxNumParticles, 1000);
    EXPECT_FALSE(m.size3D);
    EXPECT_FALSE(m.rotation3D);
    EXPECT_EQ(m.startColor.GetMode(), kMinMaxGradientColor);
    EXPECT_EQ(m.startColor.maxColor, ColorRGBA32(255, 255, 255, 255));
    EXPECT_EQ(m.cachedColor, ColorRGBA32(255, 255, 255, 255));
    EXPECT_EQ(m.cachedSizeScale, Vector3f(1, 1, 1));
    EXPECT_EQ(m.cachedAxisOfRotation, Vector3f(0, 0, 0));
    EXPECT_EQ(m.startLifetime.maxOptimizedCurve.Evaluate(0.3f), 5.0f);
}

TEST(InitialModule, CheckConsistencyClampsAsOnLoad)
{
    struct Case
    {
        const char* name;
        float lifetime, speed, size, gravity, rotationShare;
        int32_t maxParticles;
        float expectedLifetime, expectedSpeed, expectedSize, expectedGravity, expectedShare;
        int32_t expectedMax;
    };
    const Case cases[] = {
        {"in range", 2.0f, -3.0f, 0.5f, 1.0f, 0.5f, 10, 2.0f, -3.0f, 0.5f, 1.0f, 0.5f, 10},
        {"low", 0.0f, -1e6f, -1.0f, -1e6f, -0.5f, -4, 0.05f, -100000.0f, 0.0f, -100000.0f, 0.0f, 0},
        {"high", 1e9f, 1e9f, 1e9f, 1e9f, 3.0f, 1 << 30, 100000.0f, 100000.0f, 100000.0f, 100000.0f, 1.0f, 1 << 30},
    };
    for (const Case& c : cases)
    {
        InitialModule m;
        m.startLifetime.scalar = c.lifetime;
        m.startSpeed.scalar = c.speed;
        m.startSize.scalar = m.startSizeY.scalar = m.startSizeZ.scalar = c.size;
        m.gravityModifier.scalar = c.gravity;
        m.randomizeRotationDirection = c.rotationShare;
        m.maxNumParticles = c.maxParticles;
        m.startRotation.scalar = -1e9f; // rotations are not clamped
        m.CheckConsistency();
        EXPECT_EQ(m.startLifetime.scalar, c.expectedLifetime) << c.name;
        EXPECT_EQ(m.startLifetime.maxOptimizedCurve.Evaluate(0.5f), c.expectedLifetime) << c.name;
        EXPECT_EQ(m.startSpeed.scalar, c.expectedSpeed) << c.name;
        EXPECT_EQ(m.startSizeY.scalar, c.expectedSize) << c.name;
        EXPECT_EQ(m.startSizeZ.maxOptimizedCurve.Evaluate(0.5f), c.expectedSize) << c.name;
        EXPECT_EQ(m.gravityModifier.scalar, c.expectedGravity) << c.name;
        EXPECT_EQ(m.randomizeRotationDirection, c.expectedShare) << c.name;
        EXPECT_EQ(m.maxNumParticles, c.expectedMax) << c.name;
        EXPECT_EQ(m.startRotation.scalar, -1e9f) << c.name;
    }
}

// Hand-laid bytes of the block: the writer's layout, and both byte orders read back.
TEST(InitialModule, GoldenBytesInBothByteOrders)
{
    InitialModule written;
    written.startLifetime.scalar = 2.5f;
    written.startLifetime.Rebuild();
    written.startColor.minMaxState = kMinMaxGradientTwoColors;
    written.startColor.minColor = ColorRGBA32(255, 0, 0, 255);
    written.startSizeY.scalar = 3.0f;
    written.startSizeY.Rebuild();
    written.randomizeRotationDirection = 0.25f;
    written.maxNumParticles = 77;
    written.size3D = true;
    written.gravityModifier.scalar = -2.0f;
    written.gravityModifier.Rebuild();
    dynamic_array<uint8_t> bytes = WriteSettings(written);
    for (bool bigEndian : {false, true})
    {
        StoredBytes out(bigEndian);
        out.Bool(true).Align();
        StoreMinMaxCurve(out, written.startLifetime);
        StoreMinMaxCurve(out, written.startSpeed);
        StoreMinMaxGradient(out, written.startColor);
        for (const MinMaxCurve* c : {&written.startSize, &written.startSizeY, &written.startSizeZ,
                                     &written.startRotationX, &written.startRotationY, &written.startRotation})
            StoreMinMaxCurve(out, *c);
        out.F32(0.25f).I32(77).Bool(true).Bool(false).Align();
        StoreMinMaxCurve(out, written.gravityModifier);
        if (!bigEndian)
        {
            EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), out.bytes);
        }
        InitialModule read;
        const size_t end = bigEndian ? ReadSettings<true>(read, out.bytes.data(), out.bytes.size())
                                     : ReadSettings<false>(read, out.bytes.data(), out.bytes.size());
        EXPECT_EQ(end, out.bytes.size());
        EXPECT_EQ(read.startLifetime.Evaluate(0.5f, 0.0f), 2.5f);
        EXPECT_EQ(read.startColor.minMaxState, kMinMaxGradientTwoColors);
        EXPECT_EQ(read.startColor.minColor, ColorRGBA32(255, 0, 0, 255));
        EXPECT_EQ(read.startSizeY.scalar, 3.0f);
        EXPECT_EQ(read.randomizeRotationDirection, 0.25f);
        EXPECT_EQ(read.maxNumParticles, 77);
        EXPECT_TRUE(read.size3D);
        EXPECT_FALSE(read.rotation3D);
        EXPECT_EQ(read.gravityModifier.Evaluate(0.0f, 0.0f), -2.0f);
    }
}

TEST(InitialModule, TypeTreeReadUpgradesOlderLayouts)
{
    struct Case
    {
        const char* name;
        InitialModule read;
        float expectedInherit, expectedGravity;
    };
    auto oldLayout = [](auto versionTag, bool storeInherit, bool storeGravity) {
        constexpr int kVersion = decltype(versionTag)::value;
        float inherit = 0.75f, gravity = 1.5f;
        bool enabled = true;
        auto old = MakeOldLayout<kInitialName, kVersion>([&](auto& t) {
            t.Transfer(enabled, "enabled");
            t.Align();
            if (storeInherit)
                t.Transfer(inherit, "inheritVelocity");
            if (storeGravity)
                t.Transfer(gravity, "gravityModifier");
        });
        InitialModule read;
        read.gravityModifier.minMaxState = kMinMaxStateCurve;
        read.gravityModifier.scalar = 9.0f;
        ReadOldLayout(read, old);
        return read;
    };
    const Case cases[] = {
        {"version 1", oldLayout(std::integral_constant<int, 1>(), true, true), 0.75f, 1.5f},
        {"version 2: float gravity, no inherit share", oldLayout(std::integral_constant<int, 2>(), true, true), 0.0f,
         1.5f},
        {"version 2 without gravity", oldLayout(std::integral_constant<int, 2>(), false, false), 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.read.inheritVelocity, c.expectedInherit) << c.name;
        EXPECT_EQ(c.read.gravityModifier.minMaxState, kMinMaxStateConstant) << c.name;
        EXPECT_EQ(c.read.gravityModifier.scalar, c.expectedGravity) << c.name;
        EXPECT_EQ(c.read.gravityModifier.Evaluate(0.5f, 0.5f), c.expectedGravity) << c.name;
        EXPECT_EQ(c.read.startLifetime.scalar, 5.0f) << c.name; // absent: kept
    }
}
} // namespace
