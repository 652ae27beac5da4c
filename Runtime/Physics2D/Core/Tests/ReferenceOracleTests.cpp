// Our narrow phase, distance and time of impact against Box2D 2.4.1, loaded at run time from the
// reference library (never linked: both define the same b2 class names).
#include "Runtime/Physics2D/Core/b2Collision.h"
#include "Runtime/Physics2D/Core/b2Distance.h"
#include "Tools/Box2DReference/Box2DReferenceLoader.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace
{
struct RandomPolygon
{
    std::vector<float> xy;
    b2PolygonShape ours;
};

RandomPolygon MakePolygon(std::mt19937& rng)
{
    std::uniform_int_distribution<int> countDist(3, 8);
    std::uniform_real_distribution<float> radius(0.3f, 2.0f), jitter(0.8f, 1.0f), phase(0.0f, 6.2831855f);
    int n = countDist(rng);
    float r = radius(rng);
    float start = phase(rng);
    RandomPolygon p;
    std::vector<b2Vector2> points;
    for (int i = 0; i < n; ++i)
    {
        float a = start + 6.2831855f * i / n;
        float rr = r * jitter(rng);
        points.emplace_back(rr * std::cos(a), rr * std::sin(a));
        p.xy.push_back(points.back().x);
        p.xy.push_back(points.back().y);
    }
    p.ours.Set(points.data(), n);
    return p;
}

void RandomPose(std::mt19937& rng, float spread, float xf[3], b2Pose* pose)
{
    std::uniform_real_distribution<float> pos(-spread, spread), angle(-3.1415927f, 3.1415927f);
    xf[0] = pos(rng);
    xf[1] = pos(rng);
    xf[2] = angle(rng);
    pose->Set(b2Vector2(xf[0], xf[1]), xf[2]);
}

// Compares a manifold of ours with the reference's; returns an empty text when they agree.
std::string Compare(const b2ContactManifold& ours, const qb2_manifold& ref, bool compareType = true)
{
    char text[256];
    if (ours.pointCount != ref.pointCount)
    {
        snprintf(text, sizeof(text), "point count %d vs %d", ours.pointCount, ref.pointCount);
        return text;
    }
    if (ours.pointCount == 0)
        return "";
    if (compareType && ours.type != ref.type)
    {
        snprintf(text, sizeof(text), "type %d vs %d", ours.type, ref.type);
        return text;
    }
    for (int i = 0; i < ours.pointCount; ++i)
    {
        if (ours.points[i].id.Key() != ref.ids[i])
            return "ids differ";
        if (std::fabs(ours.points[i].localPoint.x - ref.points[i][0]) > 1e-5f ||
            std::fabs(ours.points[i].localPoint.y - ref.points[i][1]) > 1e-5f)
        {
            snprintf(text, sizeof(text), "point %d (%g, %g) vs (%g, %g)", i, ours.points[i].localPoint.x,
                     ours.points[i].localPoint.y, ref.points[i][0], ref.points[i][1]);
            return text;
        }
    }
    if (ours.type != b2ContactManifold::e_circles && (std::fabs(ours.localNormal.x - ref.localNormal[0]) > 1e-5f ||
                                                      std::fabs(ours.localNormal.y - ref.localNormal[1]) > 1e-5f))
        return "normals differ";
    return "";
}
} // namespace

class Physics2DReference : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!m_ref.Loaded())
            GTEST_SKIP() << "the Box2D reference library is not available";
    }
    Box2DReference m_ref;
};

TEST_F(Physics2DReference, CirclePairsAgree)
{
    std::mt19937 rng(1001);
    std::uniform_real_distribution<float> r(0.1f, 1.5f), c(-0.5f, 0.5f);
    int touching = 0;
    for (int i = 0; i < 2000; ++i)
    {
        b2CircleShape a, b;
        a.m_radius = r(rng);
        b.m_radius = r(rng);
        a.m_p.Set(c(rng), c(rng));
        b.m_p.Set(c(rng), c(rng));
        float xfA[3], xfB[3];
        b2Pose poseA, poseB;
        RandomPose(rng, 2.0f, xfA, &poseA);
        RandomPose(rng, 2.0f, xfB, &poseB);
        b2ContactManifold ours;
        CollideCirclePair(&ours, &a, poseA, &b, poseB);
        qb2_manifold ref;
        float ca[2] = {a.m_p.x, a.m_p.y}, cb[2] = {b.m_p.x, b.m_p.y};
        m_ref.collide_circles(&ref, ca, a.m_radius, xfA, cb, b.m_radius, xfB);
        EXPECT_EQ(Compare(ours, ref), "") << "pair " << i;
        touching += ours.pointCount;
    }
    EXPECT_GT(touching, 200);
}

TEST_F(Physics2DReference, PolygonCirclePairsAgree)
{
    std::mt19937 rng(1002);
    std::uniform_real_distribution<float> r(0.1f, 1.5f);
    int touching = 0;
    for (int i = 0; i < 2000; ++i)
    {
        RandomPolygon polygon = MakePolygon(rng);
        void* refPolygon = m_ref.polygon_create(polygon.xy.data(), static_cast<int>(polygon.xy.size() / 2));
        ASSERT_NE(refPolygon, nullptr);
        b2CircleShape circle;
        circle.m_radius = r(rng);
        float xfA[3], xfB[3];
        b2Pose poseA, poseB;
        RandomPose(rng, 2.0f, xfA, &poseA);
        RandomPose(rng, 2.0f, xfB, &poseB);
        b2ContactManifold ours;
        CollidePolygonCircle(&ours, &polygon.ours, poseA, &circle, poseB);
        qb2_manifold ref;
        float cb[2] = {0, 0};
        m_ref.collide_polygon_circle(&ref, refPolygon, xfA, cb, circle.m_radius, xfB);
        EXPECT_EQ(Compare(ours, ref), "") << "pair " << i;
        touching += ours.pointCount;
        m_ref.polygon_destroy(refPolygon);
    }
    EXPECT_GT(touching, 200);
}

TEST_F(Physics2DReference, PolygonPairsAgree)
{
    std::mt19937 rng(1003);
    int touching = 0, disagreements = 0;
    for (int i = 0; i < 3000; ++i)
    {
        RandomPolygon a = MakePolygon(rng);
        RandomPolygon b = MakePolygon(rng);
        void* refA = m_ref.polygon_create(a.xy.data(), static_cast<int>(a.xy.size() / 2));
        void* refB = m_ref.polygon_create(b.xy.data(), static_cast<int>(b.xy.size() / 2));
        ASSERT_NE(refA, nullptr);
        ASSERT_NE(refB, nullptr);
        ASSERT_EQ(a.ours.m_count * 2, static_cast<int>(a.xy.size()));
        float xfA[3], xfB[3];
        b2Pose poseA, poseB;
        RandomPose(rng, 2.0f, xfA, &poseA);
        RandomPose(rng, 2.0f, xfB, &poseB);
        b2ContactManifold ours;
        CollidePolygonPair(&ours, &a.ours, poseA, &b.ours, poseB);
        qb2_manifold ref;
        m_ref.collide_polygons(&ref, refA, xfA, refB, xfB);
        std::string diff = Compare(ours, ref);
        if (!diff.empty())
            ++disagreements;
        EXPECT_EQ(diff, "") << "pair " << i;
        touching += ours.pointCount > 0;
        m_ref.polygon_destroy(refA);
        m_ref.polygon_destroy(refB);
    }
    EXPECT_GT(touching, 300);
    EXPECT_EQ(disagreements, 0);
}

TEST_F(Physics2DReference, DistanceAndTimeOfImpactAgree)
{
    std::mt19937 rng(1004);
    std::uniform_real_distribution<float> move(-6.0f, 6.0f), turn(-2.0f, 2.0f), radius(0.0f, 0.3f);
    int toiCompared = 0;
    for (int i = 0; i < 1000; ++i)
    {
        RandomPolygon a = MakePolygon(rng);
        RandomPolygon b = MakePolygon(rng);
        float ra = radius(rng), rb = radius(rng);
        float xfA[3], xfB[3];
        b2Pose poseA, poseB;
        RandomPose(rng, 4.0f, xfA, &poseA);
        RandomPose(rng, 4.0f, xfB, &poseB);

        b2PolygonShape pa = a.ours, pb = b.ours;
        pa.m_radius = ra;
        pb.m_radius = rb;
        b2DistanceInput input;
        input.proxyA.Set(&pa, 0);
        input.proxyB.Set(&pb, 0);
        input.transformA = poseA;
        input.transformB = poseB;
        input.useRadii = true;
        b2GjkCache cache = {};
        b2DistanceOutput output;
        b2ComputeDistance(&output, &cache, &input);
        float refPoints[4];
        float refDistance =
            m_ref.distance(a.xy.data(), pa.m_count, ra, xfA, b.xy.data(), pb.m_count, rb, xfB, 1, refPoints);
        EXPECT_NEAR(output.distance, refDistance, 1e-5f) << "pair " << i;

        // Sweeps: each body moves and turns over the step.
        float sweepA[9] = {0, 0, xfA[0], xfA[1], xfA[0] + move(rng), xfA[1] + move(rng), xfA[2], xfA[2] + turn(rng), 0};
        float sweepB[9] = {0, 0, xfB[0], xfB[1], xfB[0] + move(rng), xfB[1] + move(rng), xfB[2], xfB[2] + turn(rng), 0};
        b2TOIInput toi;
        toi.proxyA.Set(&pa, 0);
        toi.proxyB.Set(&pb, 0);
        auto toSweep = [](const float s[9]) {
            b2MotionSweep sweep;
            sweep.localCenter.Set(s[0], s[1]);
            sweep.c0.Set(s[2], s[3]);
            sweep.c.Set(s[4], s[5]);
            sweep.a0 = s[6];
            sweep.a = s[7];
            sweep.alpha0 = s[8];
            return sweep;
        };
        toi.sweepA = toSweep(sweepA);
        toi.sweepB = toSweep(sweepB);
        toi.tMax = 1.0f;
        b2TOIOutput toiOut;
        b2ComputeTimeOfImpact(&toiOut, &toi);
        float refT = 0.0f;
        int refState =
            m_ref.time_of_impact(a.xy.data(), pa.m_count, ra, sweepA, b.xy.data(), pb.m_count, rb, sweepB, 1.0f, &refT);
        EXPECT_EQ(static_cast<int>(toiOut.state), refState) << "pair " << i;
        EXPECT_NEAR(toiOut.t, refT, 1e-4f) << "pair " << i;
        ++toiCompared;
    }
    EXPECT_EQ(toiCompared, 1000);
}
