#include <gtest/gtest.h>

#include <vector>

#include "Runtime/ParticleModules/CollisionModule.h"
#include "Runtime/ParticleModules/Tests/StoredSettings.h"
#include "Runtime/ParticleModules/Tests/TransferTestHelpers.h"

namespace
{
constexpr char kCollisionName[] = "CollisionModule";

TEST(CollisionModule, ResetsToPlanesThatBounce)
{
    CollisionModule m;
    EXPECT_FALSE(m.enabled);
    EXPECT_EQ(m.type, kParticleCollisionPlanes);
    EXPECT_EQ(m.maxKillSpeed, 10000.0f);
    EXPECT_EQ(m.radiusScale, 1.0f);
    EXPECT_EQ(m.collidesWith.m_Bits, 0xFFFFFFFFu);
    EXPECT_EQ(m.maxCollisionShapes, 256);
    EXPECT_EQ(m.voxelSize, 0.5f);
    EXPECT_TRUE(m.collidesWithDynamic);
    EXPECT_TRUE(m.interiorCollisions);
    EXPECT_FALSE(m.collisionMessages);
    EXPECT_EQ(m.bounce.Evaluate(0.0f, 0.0f), 1.0f);
    EXPECT_EQ(m.dampen.Evaluate(0.0f, 0.0f), 0.0f);
    EXPECT_EQ(m.energyLossOnCollision.scalar, 0.0f);
    for (const ParticleTransformPPtr& plane : m.plane)
        EXPECT_TRUE(plane.IsNull());
}

TEST(CollisionModule, CheckConsistencyClampsAsOnLoad)
{
    struct Case
    {
        const char* name;
        float response, minKill, maxKill, radius;
        int32_t shapes;
        float expectedDampen, expectedBounce, expectedLoss, expectedMin, expectedMax, expectedRadius;
        int32_t expectedShapes;
    };
    const Case cases[] = {
        {"in range", 0.5f, 1.0f, 5.0f, 2.0f, 4, 0.5f, 0.5f, 0.5f, 1.0f, 5.0f, 2.0f, 4},
        {"negative", -1.0f, -3.0f, -2.0f, -1.0f, -5, 0.0f, 0.0f, 0.0f, -3.0f, 0.0f, 0.01f, 0},
        {"high", 5.0f, 20.0f, 10.0f, 0.005f, 9, 1.0f, 2.0f, 1.0f, 10.0f, 10.0f, 0.01f, 9},
    };
    for (const Case& c : cases)
    {
        CollisionModule m;
        m.dampen.scalar = m.bounce.scalar = m.energyLossOnCollision.scalar = c.response;
        m.minKillSpeed = c.minKill;
        m.maxKillSpeed = c.maxKill;
        m.radiusScale = c.radius;
        m.maxCollisionShapes = c.shapes;
        m.CheckConsistency();
        EXPECT_EQ(m.dampen.scalar, c.expectedDampen) << c.name;
        EXPECT_EQ(m.bounce.scalar, c.expectedBounce) << c.name;
        EXPECT_EQ(m.bounce.Evaluate(0.0f, 0.0f), c.expectedBounce) << c.name;
        EXPECT_EQ(m.energyLossOnCollision.scalar, c.expectedLoss) << c.name;
        EXPECT_EQ(m.minKillSpeed, c.expectedMin) << c.name;
        EXPECT_EQ(m.maxKillSpeed, c.expectedMax) << c.name;
        EXPECT_EQ(m.radiusScale, c.expectedRadius) << c.name;
        EXPECT_EQ(m.maxCollisionShapes, c.expectedShapes) << c.name;
    }
}

TEST(CollisionModule, GoldenBytesInBothByteOrders)
{
    CollisionModule written;
    written.enabled = true;
    written.type = kParticleCollisionWorld;
    written.collisionMode = kParticleCollisionMode2D;
    written.bounce.scalar = 0.5f;
    written.bounce.Rebuild();
    written.minKillSpeed = 1.0f;
    written.radiusScale = 0.5f;
    written.collidesWith = BitField(0x00FF00FFu);
    written.quality = 2;
    written.collisionMessages = true;
    written.interiorCollisions = false;
    dynamic_array<uint8_t> bytes = WriteSettings(written);
    for (bool bigEndian : {false, true})
    {
        StoredBytes out(bigEndian);
        out.Bool(true).Align().I32(1).I32(1);
        for (int i = 0; i < CollisionModule::kMaxPlanes; ++i)
            out.Ref(0, 0);
        StoreMinMaxCurve(out, written.dampen);
        StoreMinMaxCurve(out, written.bounce);
        StoreMinMaxCurve(out, written.energyLossOnCollision);
        out.F32(1.0f).F32(10000.0f).F32(0.5f).U32(0x00FF00FFu).I32(256).I32(2).F32(0.5f);
        out.Bool(true).Bool(true).Bool(false).Align();
        if (!bigEndian)
        {
            EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), out.bytes);
        }
        CollisionModule read;
        const size_t end = bigEndian ? ReadSettings<true>(read, out.bytes.data(), out.bytes.size())
                                     : ReadSettings<false>(read, out.bytes.data(), out.bytes.size());
        EXPECT_EQ(end, out.bytes.size());
        EXPECT_TRUE(read.enabled);
        EXPECT_EQ(read.type, kParticleCollisionWorld);
        EXPECT_EQ(read.collisionMode, kParticleCollisionMode2D);
        EXPECT_EQ(read.bounce.Evaluate(0.0f, 0.0f), 0.5f);
        EXPECT_EQ(read.minKillSpeed, 1.0f);
        EXPECT_EQ(read.radiusScale, 0.5f);
        EXPECT_EQ(read.collidesWith.m_Bits, 0x00FF00FFu);
        EXPECT_EQ(read.quality, 2);
        EXPECT_TRUE(read.collisionMessages);
        EXPECT_FALSE(read.interiorCollisions);
    }
}

template<int kVersion>
CollisionModule ReadOld(int32_t type, int32_t mode, bool storeLegacy)
{
    bool enabled = true;
    float dampen = 0.25f, bounce = 0.75f, loss = 0.5f, radius = 3.0f;
    auto old = MakeOldLayout<kCollisionName, kVersion>([&](auto& t) {
        t.Transfer(enabled, "enabled");
        t.Align();
        t.Transfer(type, "type");
        t.Transfer(mode, "collisionMode");
        if (storeLegacy)
        {
            t.Transfer(dampen, "dampen");
            t.Transfer(bounce, "bounce");
            t.Transfer(loss, "energyLossOnCollision");
        }
        t.Transfer(radius, "radiusScale");
    });
    CollisionModule read;
    read.dampen.scalar = 0.125f; // what the module held
    read.dampen.Rebuild();
    ReadOldLayout(read, old);
    return read;
}

TEST(CollisionModule, TypeTreeReadUpgradesOlderLayouts)
{
    struct Case
    {
        const char* name;
        CollisionModule read;
        float expectedDampen, expectedBounce, expectedLoss, expectedRadius;
    };
    const Case cases[] = {
        {"version 1 floats", ReadOld<1>(0, 0, true), 0.25f, 0.75f, 0.5f, 3.0f},
        {"version 1 without floats keeps the curves", ReadOld<1>(0, 0, false), 0.125f, 1.0f, 0.0f, 3.0f},
        {"version 2 world 3D", ReadOld<2>(1, 0, false), 0.125f, 1.0f, 0.0f, 0.01f},
        {"version 2 world 2D", ReadOld<2>(1, 1, false), 0.125f, 1.0f, 0.0f, 3.0f},
        {"version 2 planes", ReadOld<2>(0, 0, false), 0.125f, 1.0f, 0.0f, 3.0f},
        {"version 3 world 3D", ReadOld<3>(1, 0, false), 0.125f, 1.0f, 0.0f, 3.0f},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.read.dampen.scalar, c.expectedDampen) << c.name;
        EXPECT_EQ(c.read.dampen.Evaluate(0.0f, 0.0f), c.expectedDampen) << c.name;
        EXPECT_EQ(c.read.bounce.scalar, c.expectedBounce) << c.name;
        EXPECT_EQ(c.read.energyLossOnCollision.scalar, c.expectedLoss) << c.name;
        EXPECT_EQ(c.read.radiusScale, c.expectedRadius) << c.name;
    }
}
} // namespace
