#include "Runtime/Animation/Torvik/HumanIK.h"

#include <cmath>

#include <gtest/gtest.h>

#include "Runtime/Animation/Torvik/HumanPose.h"
#include "Runtime/Animation/Torvik/HumanRetarget.h"
#include "Runtime/Animation/Torvik/MuscleSpace.h"
#include "Runtime/Animation/Torvik/Tests/Mannequin.h"
#include "Runtime/Animation/Torvik/Tests/TorvikTestSupport.h"

namespace
{
using namespace torvik;
using namespace torvik::human;
using torvik_test::ExpectNear;
using torvik_test::ExpectSameRotation;

const float kDegrees = 57.2957795f;

float AngleBetween(const float3& a, const float3& b)
{
    float c = dot(a, b) / (length(a) * length(b));
    c = c > 1 ? 1 : (c < -1 ? -1 : c);
    return std::acos(c) * kDegrees;
}

struct IK : ::testing::Test
{
    torvik_test::Mannequin rig;
    SkeletonPose* local = rig.NewPose();
    SkeletonPose* global = rig.NewPose();
    SkeletonPose* scratch = rig.NewPose();
    HumanPose pose;
    HumanPose working;

    IK()
    {
        HumanPoseInit(pose);
        HumanPoseInit(working);
        pose.m_DoFArray[36] = -0.5f; // arms a little down, elbows bent as the rig has them
        pose.m_DoFArray[45] = -0.5f;
        RetargetToSkeleton(*rig.human, pose, nullptr, xform(), working, *local, *global);
        SkeletonPoseComputeGlobal(rig.skeleton, local, global);
    }
    const float3& At(int32_t bone) { return global->m_X[rig.Node(bone)].t; }
    void Solve()
    {
        SkeletonPoseComputeGlobal(rig.skeleton, local, global);
        SolveHumanIK(*rig.human, working, *local, *global, *scratch);
        SkeletonPoseComputeGlobal(rig.skeleton, local, global);
    }
    float3 LookDirection(const SkeletonPose& g)
    {
        const int32_t head = rig.Node(kHead);
        return quatMulVec(normalize(quatMul(g.m_X[head].q, NodePostQ(rig.skeleton, head))), float3(0, -1, 0));
    }
};

TEST_F(IK, ZeroWeightsChangeNothing)
{
    SkeletonPose* before = rig.NewPose();
    SkeletonPoseCopy(local, before);
    working.m_LookAtPosition = float3(3, 2, 1);
    working.m_GoalArray[2].m_X.t = float3(-0.3f, 1.2f, 0.3f);
    working.m_GoalArray[1].m_WeightT = -1.0f;
    Solve();
    for (int32_t i = 0; i < torvik_test::kMannequinNodeCount; ++i)
    {
        ExpectNear(local->m_X[i], before->m_X[i], 0.0f);
        ExpectNear(local->m_X[i].s, before->m_X[i].s, 0.0f);
    }
}

TEST_F(IK, HandGoalWithinReachIsReachedAndWeightsAboveOneActAsOne)
{
    const float3 shoulder = At(kLeftUpperArm);
    const float3 goal = shoulder + float3(-0.25f, -0.3f, 0.2f);
    SkeletonPose* start = rig.NewPose();
    SkeletonPoseCopy(local, start);
    SkeletonPose* once = rig.NewPose();
    for (float weight : {1.0f, 3.0f})
    {
        SkeletonPoseCopy(start, local);
        working.m_GoalArray[2].m_X.t = goal;
        working.m_GoalArray[2].m_WeightT = weight;
        Solve();
        ExpectNear(At(kLeftHand), goal, 1e-4f);
        if (weight == 1.0f)
            SkeletonPoseCopy(local, once);
        else
            for (int32_t i = 0; i < torvik_test::kMannequinNodeCount; ++i)
                ExpectNear(local->m_X[i], once->m_X[i], 1e-6f);
    }
}

TEST_F(IK, GoalBeyondReachStraightensTheArmAndStretchesItAtMostFivePercent)
{
    const float3 A = At(kLeftUpperArm), B = At(kLeftLowerArm), C = At(kLeftHand);
    const float upper = length(B - A), lower = length(C - B);
    working.m_GoalArray[2].m_X.t = A + float3(-3, 0.5f, 0);
    working.m_GoalArray[2].m_WeightT = 1;
    Solve();
    const float3 a = At(kLeftUpperArm), b = At(kLeftLowerArm), c = At(kLeftHand);
    // Both segments grow by the same factor, to 5% longer at most.
    EXPECT_NEAR(length(b - a) / upper, length(c - b) / lower, 1e-5f);
    EXPECT_GT(length(c - b), lower * 1.049f);
    EXPECT_LE(length(c - b), lower * 1.0501f);
    EXPECT_LT(AngleBetween(b - a, c - b), 0.1f); // straight
    EXPECT_LT(AngleBetween(c - a, working.m_GoalArray[2].m_X.t - a), 0.1f);
}

TEST_F(IK, PartialWeightBlendsTheJointRotations)
{
    const float3 goal = At(kLeftUpperArm) + float3(-0.2f, -0.25f, 0.25f);
    SkeletonPose* start = rig.NewPose();
    SkeletonPoseCopy(local, start);
    working.m_GoalArray[2].m_X.t = goal;
    working.m_GoalArray[2].m_WeightT = 1;
    Solve();
    const float4 solvedMid = local->m_X[rig.Node(kLeftLowerArm)].q;

    SkeletonPoseCopy(start, local);
    working.m_GoalArray[2].m_WeightT = 0.6f;
    Solve();
    const float4 old = start->m_X[rig.Node(kLeftLowerArm)].q;
    const float4 solved = dot(old, solvedMid) < 0 ? solvedMid * -1.0f : solvedMid;
    ExpectSameRotation(local->m_X[rig.Node(kLeftLowerArm)].q, normalize(old * 0.4f + solved * 0.6f), 1e-5f);

    const struct
    {
        float w, power, tolerance;
    } powers[] = {{0.6f, 0.0256f, 1e-4f},
                  {0.5f, 0.0625f, 3e-4f},
                  {0.0f, 1.0f, 1e-6f},
                  {1.0f, 0.0f, 1e-30f},
                  {0.9f, 0.0001f, 2e-6f}};
    for (const auto& p : powers)
        EXPECT_NEAR(IKBlendPower(p.w), p.power, p.tolerance) << p.w;
}

TEST_F(IK, ClampWeightLimitsTheLookTurn)
{
    const int32_t head = rig.Node(kHead);
    const float4 frame = normalize(quatMul(global->m_X[head].q, NodePostQ(rig.skeleton, head)));
    const float3 eye = global->m_X[head].t;
    const float3 look = quatMulVec(frame, float3(0, -1, 0));
    const float3 side = normalize(cross(look, float3(0, 1, 0.3f)));
    const float3 target = eye + side * 2.0f; // 90 degrees away
    const float3 clamped = ClampLookAtTarget(eye, frame, target, 1.0f);
    EXPECT_NEAR(AngleBetween(clamped - eye, look), 63.43f, 0.05f);
    EXPECT_NEAR(length(clamped - eye), 2.0f * 1.118f, 2e-3f);
    ExpectNear(ClampLookAtTarget(eye, frame, target, 0.0f), target, 1e-5f); // no clamp: any turn
}

TEST_F(IK, HeadLooksAtTheTarget)
{
    const float3 target = At(kHead) + float3(1, -0.5f, 2);
    working.m_LookAtPosition = target;
    working.m_LookAtWeight = float4(0, 0, 1, 0);
    Solve();
    EXPECT_LT(AngleBetween(LookDirection(*global), target - At(kHead)), 0.05f);
}

TEST_F(IK, BodyWeightWithoutChestTurnsTheSpineFully)
{
    ASSERT_EQ(rig.Node(kChest), -1);
    const int32_t head = rig.Node(kHead);
    const float3 target = At(kHead) + float3(1.5f, 0.2f, 1);
    working.m_LookAtPosition = target;
    working.m_LookAtWeight = float4(0, 1, 0, 0);
    const float distance = length(target - At(kHead));
    Solve();
    // The point the head looks at, seen from the spine, lies in the target's direction.
    const float3 lookPoint = global->m_X[head].t + LookDirection(*global) * distance;
    EXPECT_LT(AngleBetween(lookPoint - At(kSpine), target - At(kSpine)), 0.05f);
}

// A three-node limb for the hint: top at the origin, the end 1 down, the mid bent out along +x.
struct Limb
{
    memory::ChainedAllocator chain{1024};
    Skeleton* skeleton = CreateSkeleton(3, 0, chain);
    SkeletonPose* local = CreateSkeletonPose(skeleton, chain);
    SkeletonPose* global = CreateSkeletonPose(skeleton, chain);

    explicit Limb(float bend)
    {
        skeleton->m_Node[1].m_ParentId = 0;
        skeleton->m_Node[2].m_ParentId = 1;
        local->m_X[1].t = float3(bend, -0.5f, 0);
        local->m_X[2].t = float3(-bend, -0.5f, 0);
        SkeletonPoseComputeGlobal(skeleton, local, global);
    }
};

TEST(HumanIKHint, HintActsOnlyPastFivePercentBendAndFullyFromTen)
{
    const struct
    {
        float bendShare; // of the limb's length
        float expectedTurnDegrees;
    } cases[] = {{0.04f, 0.0f}, {0.075f, 53.130f}, {0.15f, 90.0f}};
    for (const auto& c : cases)
    {
        // |B - A| + |C - B| is about 1 for these small bends; solve for the exact share.
        float bend = c.bendShare;
        for (int i = 0; i < 8; ++i)
            bend = c.bendShare * 2.0f * std::sqrt(bend * bend + 0.25f);
        Limb limb(bend);
        const float4 before = limb.global->m_X[0].q;
        SolveLimbHint(limb.skeleton, 0, 1, 2, float3(0, -0.5f, 1), 1.0f, *limb.local, *limb.global, 0.05f);
        const float4 turn = quatMul(limb.global->m_X[0].q, quatConj(before));
        const float w = turn.w > 1 ? 1 : (turn.w < -1 ? -1 : turn.w);
        EXPECT_NEAR(2 * std::acos(std::fabs(w)) * kDegrees, c.expectedTurnDegrees, 0.05f) << c.bendShare;
    }
}

TEST_F(IK, SmallHandTwistLeavesTheForearm)
{
    const int32_t forearm = rig.Node(kLeftLowerArm), hand = rig.Node(kLeftHand);
    const struct
    {
        float twistDegrees;
        bool forearmMoves;
    } cases[] = {{0.04f, false}, {8.0f, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.twistDegrees);
        MusclesToRotation(rig.skeleton, local, float3(c.twistDegrees / kDegrees / torvik_test::kMannequinLimit, 0, 0),
                          hand);
        const float4 forearmBefore = local->m_X[forearm].q;
        const float4 handGlobal = quatMul(forearmBefore, local->m_X[hand].q);
        MoveEndTwistToMid(*rig.human, *local, *scratch, kLeftLowerArm, kLeftHand, 0.05f);
        const bool moved = std::fabs(dot(local->m_X[forearm].q, forearmBefore)) < 0.999999f;
        EXPECT_EQ(moved, c.forearmMoves);
        ExpectSameRotation(quatMul(local->m_X[forearm].q, local->m_X[hand].q), handGlobal, 1e-5f);
    }
}

TEST_F(IK, GoalRotationTurnsTheHand)
{
    const int32_t hand = rig.Node(kLeftHand);
    const float4 post = NodePostQ(rig.skeleton, hand);
    const float4 wanted = normalize(float4(0.2f, 0.5f, -0.1f, 0.8f));
    working.m_GoalArray[2].m_X.q = wanted;
    working.m_GoalArray[2].m_WeightR = 1;
    Solve();
    ExpectSameRotation(normalize(quatMul(global->m_X[hand].q, post)), wanted, 1e-4f);
}
} // namespace
