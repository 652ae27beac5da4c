#include <gtest/gtest.h>

#include <vector>

#include "Runtime/ParticleModules/Tests/MotionTestParticles.h"
#include "Runtime/ParticleModules/Tests/StoredSettings.h"
#include "Runtime/ParticleModules/Tests/TransferTestHelpers.h"
#include "Runtime/ParticleModules/TrailModule.h"

namespace
{
// A trail module on n particles with trails laid out (length 4).
struct TrailFixture
{
    explicit TrailFixture(size_t n) : motion(n)
    {
        trails.enabled = true;
        trails.minVertexDistance = 0.0f;
        motion.particles.AddTrails();
    }
    void Update(float dt = 0.1f)
    {
        const float steps[4] = {dt, dt, dt, dt};
        trails.UpdatePostSimulation(motion.settings, motion.state, motion.particles, 0, steps);
    }
    uint64_t Points(size_t j) const { return motion.particles.trailData.trailPointCount[j]; }
    // Point k of particle j, oldest first.
    ParticleTrailPoint Point(size_t j, uint64_t k) const
    {
        const ParticleTrailData& t = motion.particles.trailData;
        return t.trailHistory[j * t.trailHistoryLength + (t.trailOldest[j] + k) % t.trailHistoryLength];
    }

    MotionTestParticles motion;
    TrailModule trails;
};

TEST(TrailModule, RecordsAPointWhenTheParticleMovedFartherThanTheDistance)
{
    struct Case
    {
        const char* name;
        float minDistance, stepLength;
        int steps;
        uint64_t expectedPoints;
    };
    // Every update moves the particle first; the first update records at once.
    const Case cases[] = {
        {"0.25 a step, 0.5 apart: every third step", 0.5f, 0.25f, 7, 3},
        {"a step of exactly the distance adds nothing", 0.5f, 0.5f, 3, 2},
        {"distance 0: every step that moves", 0.0f, 0.1f, 4, 4},
        {"at rest with distance 0: only the first", 0.0f, 0.0f, 4, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TrailFixture f(1);
        f.trails.minVertexDistance = c.minDistance;
        f.trails.lifetime.SetScalar(1.0f); // points outlive the test (start lifetime 2 s)
        for (int s = 0; s < c.steps; ++s)
        {
            f.motion.SetPosition(0, Vector3f(c.stepLength * float(s), 0, 0));
            f.Update(0.01f);
        }
        ASSERT_EQ(f.Points(0), c.expectedPoints);
        if (c.stepLength == 0.25f)
        {
            EXPECT_EQ(f.Point(0, 1).x, 0.75f);
            EXPECT_EQ(f.Point(0, 2).x, 1.5f);
        }
    }
}

TEST(TrailModule, PointsExpireAfterTheirShareOfTheStartLifetime)
{
    struct Case
    {
        const char* name;
        float lifetimeShare, startLifetime, size;
        bool sizeAffectsLifetime;
        float expectedSeconds; // how long the first point lives
    };
    const Case cases[] = {
        {"0.5 of 4 s", 0.5f, 4.0f, 1.0f, false, 2.0f},
        {"size 2 doubles it", 0.5f, 4.0f, 2.0f, true, 4.0f},
        {"size ignored without the switch", 0.5f, 4.0f, 2.0f, false, 2.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TrailFixture f(1);
        f.trails.lifetime.SetScalar(c.lifetimeShare);
        f.trails.sizeAffectsLifetime = c.sizeAffectsLifetime;
        f.motion.particles.lifetimeReciprocal[0] = 1.0f / c.startLifetime;
        f.motion.particles.size[0][0] = c.size;
        f.motion.particles.lifePercent[0] = 10.0f;
        f.Update(0.5f); // the point at trail time 0.5
        ASSERT_EQ(f.Points(0), 1u);
        // Still there at exactly its lifetime, gone past it; the particle, now without points,
        // records a new one where it stands.
        f.Update(c.expectedSeconds);
        ASSERT_EQ(f.Points(0), 1u);
        EXPECT_EQ(f.Point(0, 0).time, 0.5f);
        f.Update(0.01f);
        ASSERT_EQ(f.Points(0), 1u);
        EXPECT_EQ(f.Point(0, 0).time, f.trails.trailTime);
        EXPECT_FLOAT_EQ(f.trails.trailTime, 0.5f + c.expectedSeconds + 0.01f);
    }
}

TEST(TrailModule, RatioAndAgeStopRecordingButNotExpiry)
{
    TrailFixture f(64);
    f.trails.ratio = 0.5f;
    f.Update();
    size_t selected = 0;
    for (size_t j = 0; j < f.motion.Count(); ++j)
        selected += f.Points(j) != 0 ? 1 : 0;
    EXPECT_GT(selected, 16u);
    EXPECT_LT(selected, 48u);
    // The same particles again: the choice comes from the seed.
    for (size_t j = 0; j < f.motion.Count(); ++j)
        f.motion.SetPosition(j, Vector3f(1, 0, 0));
    f.Update();
    for (size_t j = 0; j < f.motion.Count(); ++j)
        EXPECT_EQ(f.Points(j), f.Points(j) != 0 ? 2u : 0u);

    // Every particle now, except a dead one.
    f.trails.ratio = 1.0f;
    f.motion.particles.lifePercent[1] = 100.0f;
    const uint64_t deadPoints = f.Points(1);
    const uint64_t firstPoints = f.Points(0);
    for (size_t j = 0; j < f.motion.Count(); ++j)
        f.motion.SetPosition(j, Vector3f(2, 0, 0));
    f.Update();
    EXPECT_EQ(f.Points(1), deadPoints);
    EXPECT_EQ(f.Points(0), firstPoints + 1);
    // Ratio 0 records nothing, and the points still expire.
    f.trails.ratio = 0.0f;
    f.trails.lifetime.SetScalar(0.1f); // 0.2 s with a start lifetime of 2 s
    f.motion.SetPosition(0, Vector3f(5, 0, 0));
    f.Update(1.0f);
    for (size_t j = 0; j < f.motion.Count(); ++j)
        EXPECT_EQ(f.Points(j), 0u);
}

TEST(TrailModule, AFullRingDoublesEveryParticlesLengthKeepingTheOrder)
{
    TrailFixture f(3);
    f.trails.lifetime.SetScalar(1.0f);
    for (int s = 0; s < 4; ++s)
    {
        for (size_t j = 0; j < 3; ++j)
            f.motion.SetPosition(j, Vector3f(float(s), float(j), 0));
        f.Update(0.01f);
    }
    ASSERT_EQ(f.motion.particles.trailData.trailHistoryLength, 4u);
    // Only particle 1 moves on: its fifth point doubles the ring of all three.
    f.motion.SetPosition(1, Vector3f(4, 1, 0));
    f.Update(0.01f);
    EXPECT_EQ(f.motion.particles.trailData.trailHistoryLength, 8u);
    EXPECT_EQ(f.Points(0), 4u);
    ASSERT_EQ(f.Points(1), 5u);
    for (uint64_t k = 0; k < 5; ++k)
        EXPECT_EQ(f.Point(1, k).x, float(k));
    for (uint64_t k = 0; k < 4; ++k)
        EXPECT_EQ(f.Point(2, k).y, 2.0f);
}

TEST(TrailModule, WorldSpacePointsStayWhereTheyWereRecorded)
{
    TrailFixture f(1);
    f.trails.worldSpace = true;
    f.trails.lifetime.SetScalar(1.0f);
    f.motion.SetPosition(0, Vector3f(1, 0, 0));
    f.motion.state.localToWorld.SetTranslate(Vector3f(10, 0, 0));
    f.Update();
    // The emitter moves on; the particle stays in its local place.
    f.motion.state.localToWorld.SetTranslate(Vector3f(20, 0, 0));
    f.Update();
    ASSERT_EQ(f.Points(0), 2u);
    EXPECT_EQ(f.Point(0, 0).x, 11.0f);
    EXPECT_EQ(f.Point(0, 1).x, 21.0f);
    // A world-space system stores its positions as they are.
    TrailFixture w(1);
    w.trails.worldSpace = true;
    w.motion.settings.moveWithTransform = kSimulationSpaceWorld;
    w.motion.SetPosition(0, Vector3f(1, 0, 0));
    w.motion.state.localToWorld.SetTranslate(Vector3f(10, 0, 0));
    w.Update();
    EXPECT_EQ(w.Point(0, 0).x, 1.0f);
}

TEST(TrailModule, VertexCountIsTwoPerPointAndFourPerTrail)
{
    TrailFixture f(3);
    f.motion.particles.trailData.trailPointCount[0] = 0;
    f.motion.particles.trailData.trailPointCount[1] = 1;
    f.motion.particles.trailData.trailPointCount[2] = 5;
    f.trails.UpdateVertexCount(f.motion.particles);
    EXPECT_EQ(f.trails.trailVertexCount, 0u + 6u + 14u);
}

TEST(TrailModule, ResetsToATrailBehindEveryParticle)
{
    TrailModule trails;
    EXPECT_FALSE(trails.enabled);
    EXPECT_EQ(trails.ratio, 1.0f);
    EXPECT_EQ(trails.minVertexDistance, 0.2f);
    EXPECT_EQ(trails.textureMode, 0);
    EXPECT_FALSE(trails.worldSpace);
    EXPECT_TRUE(trails.dieWithParticles);
    EXPECT_TRUE(trails.sizeAffectsWidth);
    EXPECT_FALSE(trails.sizeAffectsLifetime);
    EXPECT_TRUE(trails.inheritParticleColor);
    EXPECT_EQ(trails.colorOverLifetime.minMaxState, kMinMaxGradientColor);
    EXPECT_EQ(trails.colorOverTrail.minMaxState, kMinMaxGradientColor);
    for (const MinMaxCurve* c : {&trails.lifetime, &trails.widthOverTrail})
    {
        EXPECT_EQ(c->minMaxState, kMinMaxStateConstant);
        EXPECT_EQ(c->scalar, 1.0f);
        EXPECT_TRUE(c->isOptimized);
    }
    trails.trailTime = 5.0f;
    trails.trailVertexCount = 12;
    trails.lifetime.minMaxState = kMinMaxStateCurve;
    trails.Reset();
    EXPECT_EQ(trails.trailTime, 0.0f);
    EXPECT_EQ(trails.trailVertexCount, 0u);
    EXPECT_EQ(trails.lifetime.minMaxState, kMinMaxStateConstant);
}

TEST(TrailModule, CheckConsistencyClampsEachSetting)
{
    struct Case
    {
        float ratio, lifetime, distance, width;
        float expectedRatio, expectedLifetime, expectedDistance, expectedWidth;
    };
    const Case cases[] = {
        {0.5f, 0.5f, 1.0f, 2.0f, 0.5f, 0.5f, 1.0f, 2.0f},
        {-1.0f, -1.0f, -1.0f, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {3.0f, 3.0f, 100.0f, 0.0f, 1.0f, 1.0f, 100.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        TrailModule m;
        m.ratio = c.ratio;
        m.lifetime.scalar = c.lifetime;
        m.minVertexDistance = c.distance;
        m.widthOverTrail.scalar = c.width;
        m.CheckConsistency();
        EXPECT_EQ(m.ratio, c.expectedRatio);
        EXPECT_EQ(m.lifetime.scalar, c.expectedLifetime);
        EXPECT_EQ(m.minVertexDistance, c.expectedDistance);
        EXPECT_EQ(m.widthOverTrail.scalar, c.expectedWidth);
        EXPECT_EQ(m.lifetime.maxOptimizedCurve.Evaluate(0.5f), c.expectedLifetime); // rebuilt
        EXPECT_EQ(m.widthOverTrail.maxOptimizedCurve.Evaluate(0.5f), c.expectedWidth);
    }
}

TEST(TrailModule, StoredBlockInBothByteOrders)
{
    TrailModule written;
    written.enabled = true;
    written.ratio = 0.25f;
    written.textureMode = 2;
    written.worldSpace = true;
    written.dieWithParticles = false;
    written.colorOverTrail.minMaxState = kMinMaxGradientTwoColors;
    written.colorOverTrail.minColor = ColorRGBA32(0, 0, 0, 255);
    written.trailTime = 9.0f; // runtime only
    dynamic_array<uint8_t> bytes = WriteSettings(written);
    for (bool bigEndian : {false, true})
    {
        StoredBytes out(bigEndian);
        out.Bool(true).Align().F32(0.25f);
        StoreMinMaxCurve(out, written.lifetime);
        out.F32(0.2f).I32(2);
        out.Bool(true).Bool(false).Bool(true).Bool(false).Bool(true).Align();
        StoreMinMaxGradient(out, written.colorOverLifetime);
        StoreMinMaxCurve(out, written.widthOverTrail);
        StoreMinMaxGradient(out, written.colorOverTrail);
        if (!bigEndian)
        {
            EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), out.bytes);
        }
        TrailModule read;
        size_t end = bigEndian ? ReadSettings<true>(read, out.bytes.data(), out.bytes.size())
                               : ReadSettings<false>(read, out.bytes.data(), out.bytes.size());
        EXPECT_EQ(end, out.bytes.size());
        EXPECT_EQ(read.ratio, 0.25f);
        EXPECT_EQ(read.textureMode, 2);
        EXPECT_TRUE(read.worldSpace);
        EXPECT_FALSE(read.dieWithParticles);
        EXPECT_EQ(read.colorOverTrail.minMaxState, kMinMaxGradientTwoColors);
        EXPECT_TRUE(read.colorOverTrail.minColor == ColorRGBA32(0, 0, 0, 255));
        EXPECT_EQ(read.trailTime, 0.0f);
    }
    TrailModule byTree;
    ReadSettingsByTree(byTree, BuildSettingsTree(written), bytes);
    EXPECT_EQ(byTree.textureMode, 2);
    EXPECT_EQ(byTree.colorOverTrail.minMaxState, kMinMaxGradientTwoColors);
}
} // namespace
