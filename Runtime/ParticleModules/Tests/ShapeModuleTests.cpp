#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/ParticleModules/ShapeModule.h"
#include "Runtime/ParticleModules/Tests/TransferTestHelpers.h"

namespace
{
constexpr char kShapeName[] = "ShapeModule";
const float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(ShapeModule, ResetsToAConeOfRadiusOne)
{
    ShapeModule m;
    m.mesh = ParticleMeshPPtr(12);
    m.type = kShapeBox;
    m.Reset();
    EXPECT_TRUE(m.enabled);
    EXPECT_EQ(m.type, kShapeCone);
    EXPECT_EQ(m.radius, 1.0f);
    EXPECT_EQ(m.angle, 25.0f);
    EXPECT_EQ(m.length, 5.0f);
    EXPECT_EQ(m.boxY, 1.0f);
    EXPECT_EQ(m.arc, 360.0f);
    EXPECT_EQ(m.placementMode, kMeshPlacementVertex);
    EXPECT_EQ(m.meshScale, 1.0f);
    EXPECT_TRUE(m.useMeshColors);
    EXPECT_FALSE(m.useMeshMaterialIndex);
    EXPECT_EQ(m.randomDirectionAmount, 0.0f);
    EXPECT_EQ(m.mesh.GetInstanceID(), 12); // references stay
}

TEST(ShapeModule, CheckConsistencyClampsAsOnLoad)
{
    struct Case
    {
        const char* name;
        int32_t type, placement;
        float radius, angle, length, box, arc, amount;
        int32_t expectedType, expectedPlacement;
        float expectedRadius, expectedAngle, expectedLength, expectedBox, expectedArc, expectedAmount;
    };
    const Case cases[] = {
        {"in range", 8, 1, 2.0f, 30.0f, 1.0f, 2.0f, 90.0f, 0.5f, 8, 1, 2.0f, 30.0f, 1.0f, 2.0f, 90.0f, 0.5f},
        {"low", -3, -1, 0.0f, -5.0f, -1.0f, -2.0f, -10.0f, -1.0f, 0, 0, 0.01f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {"high", 99, 7, 1e9f, 200.0f, 1e9f, 1e9f, 720.0f, 4.0f, 16, 2, 1e9f, 90.0f, 1e9f, 1e9f, 360.0f, 1.0f},
        {"radius exactly 0.01", 4, 0, 0.01f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 4, 0, 0.01f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        ShapeModule m;
        m.type = c.type;
        m.placementMode = c.placement;
        m.radius = c.radius;
        m.angle = c.angle;
        m.length = c.length;
        m.boxX = m.boxY = m.boxZ = c.box;
        m.arc = c.arc;
        m.randomDirectionAmount = m.sphericalDirectionAmount = c.amount;
        m.CheckConsistency();
        EXPECT_EQ(m.type, c.expectedType) << c.name;
        EXPECT_EQ(m.placementMode, c.expectedPlacement) << c.name;
        EXPECT_EQ(m.radius, c.expectedRadius) << c.name;
        EXPECT_EQ(m.angle, c.expectedAngle) << c.name;
        EXPECT_EQ(m.length, c.expectedLength) << c.name;
        EXPECT_EQ(m.boxZ, c.expectedBox) << c.name;
        EXPECT_EQ(m.arc, c.expectedArc) << c.name;
        EXPECT_EQ(m.randomDirectionAmount, c.expectedAmount) << c.name;
        EXPECT_EQ(m.sphericalDirectionAmount, c.expectedAmount) << c.name;
    }
    // A radius that is not a number becomes the floor; the sizes too.
    ShapeModule nan;
    nan.radius = kNaN;
    nan.length = kNaN;
    nan.CheckConsistency();
    EXPECT_EQ(nan.radius, 0.01f);
    EXPECT_EQ(nan.length, 0.0f);
}

ShapeModule ReadVersion2(int presence)
{
    bool enabled = true, randomDirection = presence == 1;
    float radius = 3.0f;
    auto old = MakeOldLayout<kShapeName, 2>([&](auto& t) {
        t.Transfer(enabled, "enabled");
        t.Align();
        t.Transfer(radius, "radius");
        if (presence != 2)
            t.Transfer(randomDirection, "randomDirection");
    });
    ShapeModule read;
    read.randomDirectionAmount = 0.5f;
    ReadOldLayout(read, old);
    return read;
}

TEST(ShapeModule, Version2RandomDirectionBecomesAnAmount)
{
    struct Case
    {
        const char* name;
        ShapeModule read;
        float expectedAmount;
    };
    const Case cases[] = {
        {"false", ReadVersion2(0), 0.0f},
        {"true", ReadVersion2(1), 1.0f},
        {"absent", ReadVersion2(2), 1.0f},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.read.randomDirectionAmount, c.expectedAmount) << c.name;
        EXPECT_EQ(c.read.radius, 3.0f) << c.name;
        EXPECT_EQ(c.read.angle, 25.0f) << c.name; // absent: kept
    }
    // The current layout keeps its amount.
    ShapeModule written;
    written.randomDirectionAmount = 0.25f;
    ShapeModule byTree;
    ReadSettingsByTree(byTree, BuildSettingsTree(written), WriteSettings(written));
    EXPECT_EQ(byTree.randomDirectionAmount, 0.25f);
}
} // namespace
