#include "Runtime/Animation/Torvik/HumanRetarget.h"

#include <cmath>

#include <gtest/gtest.h>

#include "Runtime/Animation/Torvik/HumanPose.h"
#include "Runtime/Animation/Torvik/MuscleSpace.h"
#include "Runtime/Animation/Torvik/Names.h"
#include "Runtime/Animation/Torvik/Tests/Mannequin.h"
#include "Runtime/Animation/Torvik/Tests/TorvikTestSupport.h"

namespace
{
using namespace torvik;
using namespace torvik::human;
using torvik_test::ExpectNear;
using torvik_test::ExpectSameRotation;

struct Retarget : ::testing::Test
{
    torvik_test::Mannequin rig;
    SkeletonPose* local = rig.NewPose();
    SkeletonPose* global = rig.NewPose();
    SkeletonPose* scratch = rig.NewPose();
    HumanPose pose;
    HumanPose working;

    Retarget()
    {
        HumanPoseInit(pose);
        HumanPoseInit(working);
    }
    void Run(const HumanPose& p) { RetargetToSkeleton(*rig.human, p, nullptr, xform(), working, *local, *global); }
    float4 Global(int32_t bone)
    {
        SkeletonPoseComputeGlobal(rig.skeleton, local, global);
        return global->m_X[rig.Node(bone)].q;
    }
};

TEST_F(Retarget, ZeroMusclesGiveTheRigPose)
{
    Run(pose);
    for (int32_t i = 2; i < torvik_test::kMannequinNodeCount; ++i)
    {
        SCOPED_TRACE(i);
        ExpectNear(local->m_X[i], rig.pose->m_X[i]);
    }
    // The hips hang from the body centre, which the rig's own centre is.
    SkeletonPoseComputeGlobal(rig.skeleton, local, global);
    SkeletonPose* reference = rig.NewPose();
    SkeletonPoseComputeGlobal(rig.skeleton, rig.pose, reference);
    const xform expected = invMul(rig.human->m_RootX, reference->m_X[rig.Node(kHips)]);
    ExpectNear(local->m_X[rig.Node(kHips)], expected);
}

TEST_F(Retarget, MusclesOfMissingBonesMoveToTheirNeighbours)
{
    ASSERT_STREQ(MuscleName(34), "Left Shoulder Down-Up");
    ASSERT_STREQ(MuscleName(36), "Left Arm Down-Up");
    const struct
    {
        int muscle;
        float value;
        int equivalentMuscle;
        float equivalentValue;
    } cases[] = {
        {6, 0.5f, 9, 0.5f},       // neck nod onto the head
        {8, -0.3f, 11, -0.3f},    // neck turn onto the head
        {3, 0.4f, 0, 0.4f},       // chest onto the spine
        {34, 1.0f, 36, 0.15f},    // left shoulder down-up onto the arm
        {35, 1.0f, 37, 0.28125f}, // left shoulder front-back onto the arm
        {43, -0.8f, 45, -0.12f},  // right shoulder
        {44, 0.4f, 46, 0.1125f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.muscle);
        HumanPose folded, direct;
        HumanPoseInit(folded);
        HumanPoseInit(direct);
        folded.m_DoFArray[c.muscle] = c.value;
        direct.m_DoFArray[c.equivalentMuscle] = c.equivalentValue;
        Run(direct);
        SkeletonPose* expected = rig.NewPose();
        SkeletonPoseCopy(local, expected);
        Run(folded);
        EXPECT_EQ(working.m_DoFArray[c.muscle], 0.0f);
        for (int32_t i = 0; i < torvik_test::kMannequinNodeCount; ++i)
            ExpectNear(local->m_X[i], expected->m_X[i], 1e-5f);
    }
}

TEST_F(Retarget, RootAndGoalsComeIntoTheAvatarSpace)
{
    rig.human->m_Scale = 2;
    pose.m_RootX.t = float3(0.1f, 0.2f, 0);
    pose.m_GoalArray[2].m_X.t = float3(0.5f, 1, 0);
    pose.m_GoalArray[0].m_X.t = float3(0, 0.1f, 0);
    const xform x(float3(5, 0, 0), normalize(float4(0, 0.3f, 0, 1)), float3(1, 1, 1));
    RetargetToSkeleton(*rig.human, pose, nullptr, x, working, *local, *global);
    ExpectNear(working.m_RootX, mul(x, xform(float3(0.2f, 0.4f, 0), quatIdentity(), float3(1, 1, 1))));
    ExpectNear(working.m_GoalArray[2].m_X.t, mul(x, xform(float3(1, 2, 0), quatIdentity(), float3(1, 1, 1))).t);
    // A foot goal moves back along its own X by the foot's length (0 here: no toes).
    ExpectNear(working.m_GoalArray[0].m_X.t, mul(x, xform(float3(0, 0.2f, 0), quatIdentity(), float3(1, 1, 1))).t);
    ExpectNear(local->m_X[0], working.m_RootX);
}

TEST_F(Retarget, TranslationOffsetsMoveAlongTheReferenceBoneFrame)
{
    rig.human->m_Scale = 2;
    pose.m_TDoFArray[0] = float3(0.1f, 0, 0); // the spine, in the hips' frame
    Run(pose);
    SkeletonPoseComputeGlobal(rig.skeleton, local, global);
    const float3 before = global->m_X[rig.Node(kSpine)].t;

    rig.human->m_HasTDoF = true;
    Run(pose);
    SkeletonPoseComputeGlobal(rig.skeleton, local, global);
    const xform& hips = global->m_X[rig.Node(kHips)];
    const float4 hipsBone = quatMul(hips.q, NodePostQ(rig.skeleton, rig.Node(kHips)));
    ExpectNear(global->m_X[rig.Node(kSpine)].t - before, quatMulVec(hipsBone, float3(0.2f, 0, 0)), 1e-5f);
}

TEST_F(Retarget, TwistWeightOneKeepsBothBones)
{
    pose.m_DoFArray[38] = 0.4f;  // arm twist
    pose.m_DoFArray[40] = -0.3f; // forearm twist
    pose.m_DoFArray[39] = 0.5f;  // forearm stretch
    pose.m_DoFArray[42] = 0.2f;  // hand in-out
    Run(pose);
    SkeletonPose* before = rig.NewPose();
    SkeletonPoseCopy(local, before);
    DistributeTwist(*rig.human, *local, *scratch, kLeftLowerArm, kLeftHand, 1.0f);
    ExpectSameRotation(local->m_X[rig.Node(kLeftLowerArm)].q, before->m_X[rig.Node(kLeftLowerArm)].q, 1e-5f);
    ExpectSameRotation(local->m_X[rig.Node(kLeftHand)].q, before->m_X[rig.Node(kLeftHand)].q, 1e-5f);
}

TEST_F(Retarget, TwistWeightZeroMovesTheTwistIntoTheChild)
{
    pose.m_DoFArray[40] = -0.6f;
    pose.m_DoFArray[39] = 0.5f;
    pose.m_DoFArray[41] = 0.3f;
    Run(pose);
    const int32_t forearm = rig.Node(kLeftLowerArm), hand = rig.Node(kLeftHand);
    const float4 post = NodePostQ(rig.skeleton, forearm);
    const float4 oldForearm = local->m_X[forearm].q;
    const float4 oldChild = quatMul(oldForearm, local->m_X[hand].q); // relative to the upper arm
    DistributeTwist(*rig.human, *local, *scratch, kLeftLowerArm, kLeftHand, 0.0f);
    EXPECT_NEAR(RotationToMuscles(rig.skeleton, local, forearm).x, 0.0f, 1e-5f);
    ExpectNear(QuatXAxis(quatMul(local->m_X[forearm].q, post)), QuatXAxis(quatMul(oldForearm, post)), 1e-5f);
    ExpectSameRotation(quatMul(local->m_X[forearm].q, local->m_X[hand].q), oldChild, 1e-5f);
    // The twist did move: the forearm itself changed.
    EXPECT_LT(std::fabs(dot(local->m_X[forearm].q, oldForearm)), 0.9999f);
}

TEST_F(Retarget, BodyCentreOfTheRigIsItsMassCentre)
{
    SkeletonPose* reference = rig.NewPose();
    SkeletonPoseComputeGlobal(rig.skeleton, rig.pose, reference);
    const xform centre = ComputeBodyCentre(*rig.human, *reference);
    // The rig is symmetric in x: the centre lies on x = 0, and its rotation is the root's own.
    EXPECT_NEAR(centre.t.x, 0.0f, 1e-6f);
    EXPECT_GT(centre.t.y, 0.9f);
    EXPECT_LT(centre.t.y, 1.3f);
    ExpectSameRotation(centre.q, quatIdentity(), 1e-5f);
}
} // namespace
