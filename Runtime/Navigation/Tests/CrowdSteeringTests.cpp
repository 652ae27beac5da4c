// Steering and local avoidance: the velocity sampler's bounds, responsibility between
// neighbours, arrival, separation, obstacles steered around, and off-mesh links in use.
#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/Tests/CrowdTestField.h"

namespace
{
float Dist2D(const Vector3f& a, const Vector3f& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z));
}

float Length2D(const Vector3f& v)
{
    return std::sqrt(v.x * v.x + v.z * v.z);
}

const AvoidanceSettings kSettings[5] = {{0.7f, 0.2f, 0.1f, 2.0f, 7, 3, 3},
                                        {0.7f, 0.2f, 0.1f, 2.0f, 5, 2, 1},
                                        {0.7f, 0.2f, 0.1f, 2.0f, 5, 2, 2},
                                        {0.7f, 0.2f, 0.1f, 2.0f, 7, 2, 3},
                                        {0.7f, 0.2f, 0.1f, 2.0f, 0, 0, 2}};
} // namespace

TEST(VelocitySampler, ScoresAtMostDepthTimesThePatternSize)
{
    struct Case
    {
        int settings;
        int maxScored;
    };
    // depth × (1 + rings × divisions); zero counts mean one.
    const Case cases[] = {{0, 66}, {1, 11}, {2, 22}, {3, 45}, {4, 4}};
    VelocitySampler sampler;
    for (const Case& c : cases)
    {
        sampler.Reset(Vector3f(0, 0, 0), 0.5f, 2.0f);
        sampler.AddCircle(3.0f, 0.2f, -1.0f, 0.0f, 1.0f, 0.5f);
        const Vector3f v =
            sampler.Sample(kSettings[c.settings], Vector3f(1, 0, 0), Vector3f(3.5f, 0, 0), 3.5f, 3.5f, 2.0f);
        EXPECT_LE(sampler.GetScoredCount(), c.maxScored) << c.settings;
        EXPECT_GT(sampler.GetScoredCount(), 0) << c.settings;
        EXPECT_LE(Length2D(v), 3.5f + 0.001f) << c.settings;
    }
}

TEST(VelocitySampler, ShortcutsWithoutAnythingToAvoid)
{
    VelocitySampler sampler;
    sampler.Reset(Vector3f(0, 0, 0), 0.5f, 2.0f);
    const Vector3f desired(1, 0, 2);
    Vector3f v = sampler.Sample(kSettings[0], Vector3f(0, 0, 0), desired, Length2D(desired), 3.0f, 2.0f);
    EXPECT_EQ(v.x, desired.x);
    EXPECT_EQ(v.z, desired.z);
    EXPECT_EQ(sampler.GetScoredCount(), 0);
    sampler.AddCircle(2.0f, 0.0f, 0, 0, 1.0f, 1.0f);
    v = sampler.Sample(kSettings[0], Vector3f(0, 0, 0), desired, 0.0f, 3.0f, 2.0f);
    EXPECT_EQ(Length2D(v), 0.0f);
    // A zero horizon means no look-ahead: the desired velocity stands.
    v = sampler.Sample(kSettings[0], Vector3f(0, 0, 0), desired, Length2D(desired), 3.0f, 0.0f);
    EXPECT_EQ(v.x, desired.x);
}

TEST(VelocitySampler, TurnsAwayFromACircleAhead)
{
    VelocitySampler sampler;
    sampler.Reset(Vector3f(0, 0, 0), 0.5f, 2.0f);
    sampler.AddCircle(2.0f, 0.0f, 0, 0, 1.0f, 1.0f);
    const Vector3f v = sampler.Sample(kSettings[0], Vector3f(3, 0, 0), Vector3f(3, 0, 0), 3.0f, 3.0f, 2.0f);
    EXPECT_GT(std::fabs(v.z) / std::max(1e-3f, std::fabs(v.x)), 0.3f);
}

// A wall the member touches ends every look-ahead toward it, while moving off it is free.
TEST(VelocitySampler, TouchingWallBlocksOnlyMotionTowardIt)
{
    VelocitySampler sampler;
    const Vector3f p(0, 0, 0);
    // Along x just below the member, wound so that the member is on its open side.
    const float sx = 5.0f, sz = -0.01f, ex = -5.0f, ez = -0.01f;
    ASSERT_GE((p.x - sx) * (ez - sz) - (ex - sx) * (p.z - sz), 0.0f);
    sampler.Reset(p, 0.5f, 2.0f);
    sampler.AddWall(sx, sz, ex, ez, true);
    const Vector3f up = sampler.Sample(kSettings[0], Vector3f(0, 0, 2), Vector3f(0, 0, 2), 2.0f, 2.0f, 2.0f);
    EXPECT_EQ(up.z, 2.0f);
    EXPECT_EQ(up.x, 0.0f);

    // With a circle to dodge as well, a touching wall below rules out dodging downward.
    sampler.Reset(p, 0.5f, 2.0f);
    sampler.AddWall(sx, sz, ex, ez, true);
    sampler.AddCircle(2.0f, 0.0f, 0, 0, 1.0f, 1.0f);
    const Vector3f dodge = sampler.Sample(kSettings[0], Vector3f(2, 0, 0), Vector3f(2, 0, 0), 2.0f, 2.0f, 2.0f);
    EXPECT_GE(dodge.z, 0.0f);
}

TEST(CrowdSteering, NeighbourThatDoesNotListTheMemberCountsWithFullResponsibility)
{
    CrowdField f(CrowdOpenFieldInput());
    CrowdMemberParams low = DefaultMemberParams(), high = DefaultMemberParams();
    low.priority = 10;
    high.priority = 90;
    const int32_t a = f.Add(6, 12, low), b = f.Add(8, 12, high);
    f.crowd.Update(0.05f);
    f.crowd.Update(0.05f);
    const CrowdMember* ma = f.crowd.GetMember(a);
    const CrowdMember* mb = f.crowd.GetMember(b);
    // The important one filters the other out; the other lists it.
    ASSERT_EQ(ma->neighbourCount, 1);
    EXPECT_EQ(mb->neighbourCount, 0);

    // Sampled alone, the circle a sees for b is fully its own to avoid.
    VelocitySampler sampler;
    sampler.Reset(ma->position, ma->params.radius, ma->params.height);
    sampler.AddCircle(mb->position.x, mb->position.z, 0, 0, ma->params.radius + mb->params.radius, 1.0f);
    ASSERT_TRUE(f.crowd.RequestMoveTarget(a, Vector3f(12, 0, 12)));
    ASSERT_TRUE(f.crowd.RequestMoveTarget(b, Vector3f(2, 0, 12)));
    float closest = 100.0f;
    for (int i = 0; i < 80; ++i)
    {
        f.crowd.Update(0.05f);
        closest = std::min(closest, Dist2D(ma->position, mb->position));
    }
    // The unimportant member goes around; the important one keeps its line.
    EXPECT_GT(closest, 0.75f);
    EXPECT_NEAR(mb->position.z, 12.0f, 0.05f);
}

TEST(CrowdSteering, ArrivalWithinOneStepSnapsOntoTheTargetWithZeroVelocity)
{
    CrowdField f(CrowdOpenFieldInput());
    const int32_t m = f.Add(4, 4);
    ASSERT_TRUE(f.crowd.RequestMoveTarget(m, Vector3f(12, 0, 4)));
    const CrowdMember* member = f.crowd.GetMember(m);
    bool snapped = false;
    for (int i = 0; i < 200 && !snapped; ++i)
    {
        f.crowd.Update(0.05f);
        if (member->flags & kMemberBraking && member->position.x == 12.0f)
            snapped = true;
    }
    ASSERT_TRUE(snapped);
    EXPECT_EQ(member->position.z, 4.0f);
    EXPECT_EQ(Length2D(member->velocity), 0.0f);
    EXPECT_EQ(member->path.GetCount(), 1);
    EXPECT_EQ(member->desiredSpeed, 0.0f);
}

TEST(CrowdSteering, SeparationNeverMakesTheDesiredVelocityLongerThanTheDesiredSpeed)
{
    CrowdField f(CrowdOpenFieldInput());
    std::vector<int32_t> members;
    for (int i = 0; i < 6; ++i)
        members.push_back(f.Add(10.0f + 0.5f * float(i % 3), 10.0f + 0.5f * float(i / 3)));
    for (int32_t m : members)
        ASSERT_TRUE(f.crowd.RequestMoveTarget(m, Vector3f(20, 0, 20)));
    for (int step = 0; step < 60; ++step)
    {
        f.crowd.Update(0.05f);
        for (int32_t m : members)
        {
            const CrowdMember* member = f.crowd.GetMember(m);
            EXPECT_LE(Length2D(member->desiredVelocity), member->desiredSpeed + 1e-4f) << step;
        }
    }
}

// A moving obstacle crossing a member's way: capsules and boxes are steered around and never
// entered.
TEST(CrowdSteering, CapsuleAndBoxObstaclesAreSteeredAround)
{
    for (int kind = 1; kind <= 2; ++kind)
    {
        CrowdField f(CrowdOpenFieldInput());
        const int32_t m = f.Add(3, 12);
        int32_t o = -1;
        ASSERT_TRUE(f.crowd.AllocObstacle(o));
        const Vector3f centre(12, 1, 12), extents(1.0f, 1.0f, 1.0f);
        f.crowd.SetObstacleMotion(o, centre, Vector3f(0, 0, 0));
        if (kind == 1)
            f.crowd.SetObstacleCapsule(o, extents, Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1));
        else
            f.crowd.SetObstacleBox(o, extents, Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1));
        ASSERT_TRUE(f.crowd.RequestMoveTarget(m, Vector3f(21, 0, 12)));
        const CrowdMember* member = f.crowd.GetMember(m);
        float closest = 100.0f;
        for (int i = 0; i < 200; ++i)
        {
            f.crowd.Update(0.05f);
            const float dx = std::max(0.0f, std::fabs(member->position.x - centre.x) - (kind == 2 ? 1.0f : 0.0f));
            const float dz = std::max(0.0f, std::fabs(member->position.z - centre.z) - (kind == 2 ? 1.0f : 0.0f));
            const float gap = kind == 2 ? std::sqrt(dx * dx + dz * dz) : Dist2D(member->position, centre) - 1.0f;
            closest = std::min(closest, gap);
        }
        EXPECT_GT(closest, member->params.radius * 0.9f) << "kind " << kind;
        EXPECT_LT(Dist2D(member->position, Vector3f(21, 0, 12)), 0.05f) << "kind " << kind;
    }
}

// Two members reach the same free link in one update: the first in active order takes it, the
// second waits until the first is across.
TEST(CrowdSteering, TwoMembersAtOneLinkCrossOneAfterTheOther)
{
    CrowdField f(CrowdOpenFieldInput());
    // The field's halves joined only by a link: block the middle.
    dtOffMeshLinkParams params = {};
    params.start[0] = 6;
    params.start[2] = 12;
    params.end[0] = 18;
    params.end[2] = 12;
    params.radius = 0.5f;
    params.costOverride = 0.01f; // far cheaper than walking
    params.direction = 1;
    params.flags = 1;
    const dtPolyHandle link = f.field.mesh->addOffMeshLink(params);
    ASSERT_NE(link, 0u);
    CrowdMemberParams p = DefaultMemberParams(0.3f);
    p.options &= uint8_t(~kCrowdAvoidance); // both stand on the link's start together
    const int32_t a = f.Add(6.2f, 12.0f, p), b = f.Add(5.8f, 12.0f, p);
    ASSERT_TRUE(f.crowd.RequestMoveTarget(a, Vector3f(19, 0, 12)));
    ASSERT_TRUE(f.crowd.RequestMoveTarget(b, Vector3f(19, 0, 12.5f)));
    bool sawWaiting = false, bothOnLink = false;
    for (int i = 0; i < 200; ++i)
    {
        f.crowd.Update(0.05f);
        const CrowdMember* ma = f.crowd.GetMember(a);
        const CrowdMember* mb = f.crowd.GetMember(b);
        if (ma->state == kMemberOnLink && mb->state == kMemberWaitingAtLink)
            sawWaiting = true;
        if (ma->state == kMemberOnLink && mb->state == kMemberOnLink)
            bothOnLink = true;
    }
    EXPECT_TRUE(sawWaiting);
    EXPECT_FALSE(bothOnLink);
    EXPECT_LT(Dist2D(f.crowd.GetMember(a)->position, Vector3f(19, 0, 12)), 0.05f);
    EXPECT_LT(Dist2D(f.crowd.GetMember(b)->position, Vector3f(19, 0, 12.5f)), 0.05f);
    EXPECT_EQ(f.crowd.GetLinkTraversal(a)->reference, 0u);
}
