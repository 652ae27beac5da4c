// The crowd on baked fields: members, targets and path searches, steering and avoidance, overlap
// resolution, off-mesh links and crowd obstacles.
#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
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

// Inside the box's footprint widened by a disc of the radius.
bool InsideWidenedBox(const Vector3f& p, const CrowdTestBox& b, float widen)
{
    const float dx = std::max({b.lo[0] - p.x, 0.0f, p.x - b.hi[0]});
    const float dz = std::max({b.lo[2] - p.z, 0.0f, p.z - b.hi[2]});
    return dx * dx + dz * dz < widen * widen;
}
} // namespace

TEST(Crowd, AddMemberFarFromTheMeshFailsAndLeavesTheCrowdUnchanged)
{
    CrowdField f(CrowdOpenFieldInput());
    int32_t handle = 7;
    EXPECT_FALSE(f.crowd.AddMember(Vector3f(200, 0, 200), DefaultMemberParams(), handle));
    EXPECT_EQ(handle, -1);
    f.crowd.Update(0.05f);
    EXPECT_EQ(f.crowd.GetActiveMemberCount(), 0);
    EXPECT_EQ(f.crowd.GetMemberCapacity(), 4);
}

TEST(Crowd, NonFiniteInputNeverEntersTheCrowd)
{
    CrowdField f(CrowdOpenFieldInput());
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    int32_t handle = -1;
    EXPECT_FALSE(f.crowd.AddMember(Vector3f(nan, 0, 4), DefaultMemberParams(), handle));
    EXPECT_FALSE(f.crowd.AddMember(Vector3f(4, inf, 4), DefaultMemberParams(), handle));
    CrowdMemberParams bad = DefaultMemberParams();
    bad.radius = nan;
    EXPECT_FALSE(f.crowd.AddMember(Vector3f(4, 0, 4), bad, handle));
    EXPECT_EQ(handle, -1);

    const int32_t m = f.Add(4, 4);
    EXPECT_FALSE(f.crowd.RequestMoveTarget(m, Vector3f(nan, 0, 10)));
    EXPECT_FALSE(f.crowd.RequestMoveTarget(m, Vector3f(10, 0, -inf)));
    EXPECT_EQ(f.crowd.GetMember(m)->state, kMemberIdle);

    int32_t o = -1;
    ASSERT_TRUE(f.crowd.AllocObstacle(o));
    f.crowd.SetObstacleMotion(o, Vector3f(nan, 0, nan), Vector3f(inf, 0, 0));
    f.crowd.SetObstacleBox(o, Vector3f(1, 1, 1), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1));
    ASSERT_TRUE(f.crowd.RequestMoveTarget(m, Vector3f(20, 0, 20)));
    f.Run(20);
    const CrowdMember* member = f.crowd.GetMember(m);
    EXPECT_TRUE(std::isfinite(member->position.x) && std::isfinite(member->position.z));

    // Time steps that are not finite are ignored; an absurd one cannot throw a member off the mesh.
    const Vector3f before = member->position;
    f.crowd.Update(nan);
    f.crowd.Update(inf);
    EXPECT_EQ(member->position.x, before.x);
    f.crowd.Update(1e30f);
    f.crowd.Update(0.05f);
    EXPECT_TRUE(std::isfinite(member->position.x) && std::isfinite(member->position.z));
    EXPECT_TRUE(std::isfinite(member->velocity.x) && std::isfinite(member->velocity.z));
}

TEST(Crowd, NoActiveMemberReturnsAtOnce)
{
    CrowdField f(CrowdOpenFieldInput());
    int32_t o = -1;
    ASSERT_TRUE(f.crowd.AllocObstacle(o));
    f.crowd.Update(0.05f);
    EXPECT_EQ(f.crowd.GetActiveObstacleCount(), 0); // stopped before collecting obstacles
    int32_t m = f.Add(4, 4);
    f.crowd.RemoveMember(m);
    EXPECT_EQ(m, -1);
    f.crowd.Update(0.05f);
    EXPECT_EQ(f.crowd.GetActiveMemberCount(), 0);
}

TEST(Crowd, MemberWalksAroundWallsAndArrivesOnItsTarget)
{
    CrowdField f(CrowdBoxFieldInput());
    const int32_t m = f.Add(2, 2);
    ASSERT_TRUE(f.crowd.RequestMoveTarget(m, Vector3f(22, 0, 22)));
    EXPECT_EQ(f.crowd.GetMember(m)->state, kMemberWalking);
    bool arrived = false;
    for (int i = 0; i < 400 && !arrived; ++i)
    {
        f.crowd.Update(0.05f);
        const CrowdMember* member = f.crowd.GetMember(m);
        for (const CrowdTestBox& b : kCrowdTestBoxes)
            ASSERT_FALSE(InsideWidenedBox(member->position, b, member->params.radius - 0.05f)) << i;
        arrived = Dist2D(member->position, Vector3f(22, 0, 22)) < 1e-3f && Length2D(member->velocity) == 0.0f;
    }
    EXPECT_TRUE(arrived);
}

TEST(Crowd, RetargetingCancelsARunningSearchOnlyForAnotherPolygon)
{
    CrowdField f(CrowdBoxFieldInput());
    f.crowd.SetSearchBudget(1); // the search runs over several updates
    const int32_t m = f.Add(2, 2);
    ASSERT_TRUE(f.crowd.RequestMoveTarget(m, Vector3f(22, 0, 22)));
    f.crowd.Update(0.05f);
    ASSERT_EQ(f.crowd.GetMember(m)->requestState, kRequestSearching);
    const dtPolyHandle target = f.crowd.GetMember(m)->targetPolygon;

    // The same polygon: the search goes on.
    ASSERT_TRUE(f.crowd.RequestMoveTarget(m, Vector3f(22.1f, 0, 22.1f)));
    EXPECT_EQ(f.crowd.GetMember(m)->requestState, kRequestSearching);
    EXPECT_EQ(f.crowd.GetMember(m)->targetPolygon, target);
    EXPECT_EQ(f.crowd.GetRequestQueueLength(), 1);

    // Another polygon: cancelled and queued again.
    ASSERT_TRUE(f.crowd.RequestMoveTarget(m, Vector3f(2, 0, 22)));
    EXPECT_EQ(f.crowd.GetMember(m)->requestState, kRequestRequested);
    EXPECT_NE(f.crowd.GetMember(m)->targetPolygon, target);
    EXPECT_EQ(f.crowd.GetRequestQueueLength(), 1);

    f.crowd.SetSearchBudget(100);
    f.Run(300);
    EXPECT_LT(Dist2D(f.crowd.GetMember(m)->position, Vector3f(2, 0, 22)), 0.05f);
}

TEST(Crowd, CoincidentMembersArePushedApartSideways)
{
    CrowdField f(CrowdOpenFieldInput());
    const int32_t a = f.Add(12, 12), b = f.Add(12, 12);
    ASSERT_TRUE(f.crowd.RequestMoveTarget(a, Vector3f(20, 0, 12)));
    ASSERT_TRUE(f.crowd.RequestMoveTarget(b, Vector3f(20, 0, 12)));
    f.crowd.Update(0.05f);
    f.crowd.Update(0.05f);
    const CrowdMember* ma = f.crowd.GetMember(a);
    const CrowdMember* mb = f.crowd.GetMember(b);
    // Both head along +x; the push is along z, in opposite directions.
    EXPECT_GT(std::fabs(ma->position.z - mb->position.z), 0.0f);
    EXPECT_LT((ma->position.z - 12.0f) * (mb->position.z - 12.0f), 0.0f);
}

TEST(Crowd, LowerPriorityValueYieldsFullyInOverlapResolution)
{
    CrowdField f(CrowdOpenFieldInput());
    CrowdMemberParams low = DefaultMemberParams(), high = DefaultMemberParams();
    low.priority = 10;
    high.priority = 90;
    const int32_t a = f.Add(12, 12, low), b = f.Add(12.3f, 12, high);
    const Vector3f before = f.crowd.GetMember(b)->position;
    f.crowd.Update(0.05f);
    EXPECT_EQ(f.crowd.GetMember(b)->position.x, before.x);
    EXPECT_EQ(f.crowd.GetMember(b)->position.z, before.z);
    EXPECT_LT(f.crowd.GetMember(a)->position.x, 12.0f);
}

TEST(Crowd, AvoidanceTypeZeroKeepsDesiredVelocityWithoutNeighbours)
{
    CrowdField f(CrowdOpenFieldInput());
    CrowdMemberParams plain = DefaultMemberParams();
    plain.options = kCrowdTraverseLinks | kCrowdReplan;
    plain.avoidanceType = 0;
    const int32_t a = f.Add(4, 12, plain), b = f.Add(4.5f, 12);
    ASSERT_TRUE(f.crowd.RequestMoveTarget(a, Vector3f(20, 0, 12)));
    f.Run(3);
    const CrowdMember* ma = f.crowd.GetMember(a);
    EXPECT_EQ(ma->neighbourCount, 0);
    EXPECT_EQ(ma->newVelocity.x, ma->desiredVelocity.x);
    EXPECT_EQ(ma->newVelocity.z, ma->desiredVelocity.z);
    (void)b;
}

// Worst overlap of any two members, as a share of the smaller radius.
static float WorstOverlap(const Crowd& crowd, const std::vector<int32_t>& members)
{
    float worst = 0.0f;
    for (size_t i = 0; i < members.size(); ++i)
        for (size_t j = i + 1; j < members.size(); ++j)
        {
            const CrowdMember* a = crowd.GetMember(members[i]);
            const CrowdMember* b = crowd.GetMember(members[j]);
            const float overlap = (a->params.radius + b->params.radius - Dist2D(a->position, b->position)) /
                                  std::min(a->params.radius, b->params.radius);
            worst = std::max(worst, overlap);
        }
    return worst;
}

// One member stands on the mesh's edge along a wall; another is sent to a spot that overlaps
// it. The one at the wall cannot give way, so the other must take the whole push.
TEST(Crowd, MemberAgainstAWallIsNotOverlappedByOneArrivingBesideIt)
{
    CrowdField f(CrowdBoxFieldInput());
    const int32_t a = f.Add(6.0f, 10.0f, DefaultMemberParams(0.3f)); // snapped onto the edge
    const Vector3f atWall = f.crowd.GetMember(a)->position;
    ASSERT_LT(atWall.x, 6.0f - 0.3f);
    const int32_t b = f.Add(2.0f, 10.0f, DefaultMemberParams(0.3f));
    ASSERT_TRUE(f.crowd.RequestMoveTarget(b, Vector3f(atWall.x - 0.4f, 0, atWall.z)));
    float worst = 0.0f;
    for (int i = 0; i < 100; ++i)
    {
        f.crowd.Update(0.05f);
        worst = std::max(worst, WorstOverlap(f.crowd, {a, b}));
        ASSERT_FALSE(InsideWidenedBox(f.crowd.GetMember(a)->position, kCrowdTestBoxes[0], 0.3f)) << i;
    }
    EXPECT_LE(worst, 0.1f);
    EXPECT_LT(Dist2D(f.crowd.GetMember(b)->position, atWall), 0.6f);
}

// Fifty members cross the walled field and arrive. They are funnelled past the walls' corners,
// where the ones in front are held by the wall while the ones behind press on: still no two
// overlap by more than a tenth of the smaller radius, and none stands inside a wall widened by
// its radius.
TEST(Crowd, FiftyMembersCrossTheWalledFieldAndArrive)
{
    CrowdField f(CrowdBoxFieldInput());
    std::vector<int32_t> members;
    std::vector<Vector3f> targets;
    for (int i = 0; i < 50; ++i)
    {
        const float x = 1.0f + float(i % 5) * 1.0f, z = 1.0f + float(i / 5) * 2.2f;
        members.push_back(f.Add(x, z, DefaultMemberParams(0.3f)));
        targets.push_back(Vector3f(19.0f + float(i % 5) * 1.0f, 0, 1.0f + float(i / 5) * 2.2f));
    }
    for (size_t i = 0; i < members.size(); ++i)
        ASSERT_TRUE(f.crowd.RequestMoveTarget(members[i], targets[i]));
    float worst = 0.0f;
    for (int step = 0; step < 1200; ++step)
    {
        f.crowd.Update(0.05f);
        for (size_t i = 0; i < members.size(); ++i)
        {
            const CrowdMember* a = f.crowd.GetMember(members[i]);
            for (const CrowdTestBox& b : kCrowdTestBoxes)
                ASSERT_FALSE(InsideWidenedBox(a->position, b, a->params.radius)) << step << " " << i;
        }
        worst = std::max(worst, WorstOverlap(f.crowd, members));
    }
    EXPECT_LE(worst, 0.1f);
    for (size_t i = 0; i < members.size(); ++i)
        EXPECT_LT(Dist2D(f.crowd.GetMember(members[i])->position, targets[i]), 0.05f)
            << i << " at " << f.crowd.GetMember(members[i])->position.x << ", "
            << f.crowd.GetMember(members[i])->position.z << " state " << int(f.crowd.GetMember(members[i])->state);
}

// On open ground, where nothing squeezes the flow, two crossing groups keep apart.
TEST(Crowd, CrossingGroupsOnOpenGroundKeepApart)
{
    CrowdField f(CrowdOpenFieldInput());
    std::vector<int32_t> members;
    std::vector<Vector3f> targets;
    for (int i = 0; i < 20; ++i)
    {
        const bool east = i < 10;
        const float z = 4.0f + float(i % 10) * 1.6f + (east ? 0.0f : 0.8f);
        members.push_back(f.Add(east ? 2.0f : 22.0f, z, DefaultMemberParams(0.3f)));
        targets.push_back(Vector3f(east ? 22.0f : 2.0f, 0, z));
        ASSERT_TRUE(f.crowd.RequestMoveTarget(members.back(), targets.back()));
    }
    float worst = 0.0f;
    for (int step = 0; step < 600; ++step)
    {
        f.crowd.Update(0.05f);
        for (size_t i = 0; i < members.size(); ++i)
            for (size_t j = i + 1; j < members.size(); ++j)
            {
                const float d =
                    Dist2D(f.crowd.GetMember(members[i])->position, f.crowd.GetMember(members[j])->position);
                worst = std::max(worst, (0.6f - d) / 0.3f);
            }
    }
    EXPECT_LE(worst, 0.1f);
    for (size_t i = 0; i < members.size(); ++i)
        EXPECT_LT(Dist2D(f.crowd.GetMember(members[i])->position, targets[i]), 0.05f) << i;
}

TEST(Crowd, HeadOnMembersAvoidEachOther)
{
    CrowdField f(CrowdOpenFieldInput());
    const int32_t a = f.Add(4, 12), b = f.Add(20, 12.05f);
    ASSERT_TRUE(f.crowd.RequestMoveTarget(a, Vector3f(20, 0, 12)));
    ASSERT_TRUE(f.crowd.RequestMoveTarget(b, Vector3f(4, 0, 12)));
    float closest = 100.0f;
    for (int i = 0; i < 200; ++i)
    {
        f.crowd.Update(0.05f);
        closest = std::min(closest, Dist2D(f.crowd.GetMember(a)->position, f.crowd.GetMember(b)->position));
    }
    EXPECT_GE(closest, 0.8f * 0.98f);
    EXPECT_LT(Dist2D(f.crowd.GetMember(a)->position, Vector3f(20, 0, 12)), 0.05f);
    EXPECT_LT(Dist2D(f.crowd.GetMember(b)->position, Vector3f(4, 0, 12)), 0.05f);
}
