#include "Runtime/Animation/Torvik/AvatarEvaluation.h"

#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "Runtime/Animation/Torvik/Clip.h"
#include "Runtime/Animation/Torvik/HumanPose.h"
#include "Runtime/Animation/Torvik/HumanRetarget.h"
#include "Runtime/Animation/Torvik/MotionOutput.h"
#include "Runtime/Animation/Torvik/Names.h"
#include "Runtime/Animation/Torvik/Tests/Mannequin.h"
#include "Runtime/Animation/Torvik/Tests/TorvikTestSupport.h"
#include "Runtime/Animation/Torvik/ValueArray.h"

namespace
{
using namespace torvik;
using namespace torvik::human;
using torvik_test::ExpectNear;
using torvik_test::ExpectSameRotation;

// The avatar records of one Animator over the mannequin.
struct AvatarFrame : ::testing::Test
{
    torvik_test::Mannequin rig;
    memory::ChainedAllocator records{8192};
    AvatarInput* input = CreateAvatarInput(records);
    AvatarMemory* memory = CreateAvatarMemory(records);
    AvatarWorkspace* workspace = CreateAvatarWorkspace(rig.constant, records);
    AvatarOutput* output = CreateAvatarOutput(rig.constant, false, records);
    ValueArrayConstant* values = CreateValueArrayConstant(kFloatType, 1, records);

    AvatarFrame() { InitializeEvaluationOutput(output, true, values, records); }

    // The world transform of an avatar node in the written pose.
    xform World(int32_t node)
    {
        xform x = output->m_SkeletonPose->m_X[node];
        for (int32_t p = rig.skeleton->m_Node[node].m_ParentId; p != -1; p = rig.skeleton->m_Node[p].m_ParentId)
            x = mul(output->m_SkeletonPose->m_X[p], x);
        return x;
    }
};

TEST_F(AvatarFrame, RecordsStartInTheirCreationState)
{
    EXPECT_EQ(input->m_TargetIndex, -1);
    EXPECT_EQ(input->m_TargetTime, 1.0f);
    EXPECT_EQ(input->m_FeetPivotFactor, 1.0f);
    EXPECT_EQ(input->m_StabilizeFeet, 0);
    EXPECT_TRUE(memory->m_FirstEval);
    EXPECT_EQ(memory->m_PivotWeight, 0.5f);
    EXPECT_EQ(BlobSizeOf(*memory), 176u);
    ASSERT_NE(workspace->m_BodySkeletonPoseScratch, nullptr);
    EXPECT_EQ(workspace->m_BodySkeletonPoseLocal->m_Count, uint32_t(torvik_test::kMannequinNodeCount));
    ASSERT_NE(output->m_MatrixPose, nullptr);
    ASSERT_NE(output->m_Motion, nullptr);
    EXPECT_NE(output->m_HumanPoseA, nullptr);
    EXPECT_NE(output->m_HumanPoseB, nullptr);
}

// With Left Arm Down-Up at 1, the hand sits where the upper arm turned by its limit puts it.
TEST_F(AvatarFrame, ArmMuscleAtOnePlacesTheHandByTheLimit)
{
    ASSERT_STREQ(MuscleName(36), "Left Arm Down-Up");
    output->m_HumanPoseB->m_DoFArray[36] = 1.0f;
    RetargetAvatarHumanPose(rig.constant, input, output, memory, workspace, true);
    EvaluateAvatarIK(rig.constant, input, output, memory, workspace, false);
    WriteAvatarSkeletonPose(rig.constant, input, output, memory, workspace);

    // The upper arm's bone frame (post-rotation) points along -X, so its Z bend turns about Z.
    const int32_t arm = rig.Node(kLeftUpperArm), forearm = rig.Node(kLeftLowerArm), hand = rig.Node(kLeftHand);
    const float a = torvik_test::kMannequinLimit;
    const float3 reach = rig.pose->m_X[forearm].t + rig.pose->m_X[hand].t;
    const float3 turned(reach.x * std::cos(a) - reach.y * std::sin(a), reach.x * std::sin(a) + reach.y * std::cos(a),
                        reach.z);
    const xform hips = World(rig.Node(kHips));
    const float3 expected =
        quatMulVec(hips.q, rig.pose->m_X[rig.Node(kSpine)].t + rig.pose->m_X[arm].t + turned) + hips.t;
    ExpectNear(World(hand).t, expected, 1e-4f);
    EXPECT_TRUE(memory->m_FirstEval);
}

TEST_F(AvatarFrame, HandGoalInsideReachEndsOnTheGoal)
{
    RetargetAvatarHumanPose(rig.constant, input, output, memory, workspace, true);
    SkeletonPoseComputeGlobal(rig.skeleton, workspace->m_BodySkeletonPoseLocal, workspace->m_BodySkeletonPoseGlobal);
    const float3 shoulder = workspace->m_BodySkeletonPoseGlobal->m_X[rig.Node(kLeftUpperArm)].t;
    HumanGoal& goal = output->m_HumanPoseB->m_GoalArray[2];
    goal.m_X.t = shoulder + float3(-0.3f, -0.35f, 0.15f);
    goal.m_WeightT = 1;
    EvaluateAvatarIK(rig.constant, input, output, memory, workspace, false);
    EXPECT_EQ(output->m_HumanPoseB->m_GoalArray[2].m_WeightT, 0.0f);
    WriteAvatarSkeletonPose(rig.constant, input, output, memory, workspace);
    ExpectNear(World(rig.Node(kLeftHand)).t, goal.m_X.t, 1e-4f);
}

TEST_F(AvatarFrame, StillFeetPutThePivotHalfwayAndTheFirstFrameKeepsItsVelocity)
{
    MotionOutput& m = *output->m_Motion;
    m.dt = 0.5f;
    m.velocity = float4(1, 0, 2, 0);
    m.pivotWeight = 1;
    output->m_HumanPoseB->m_GoalArray[0].m_X.t = float3(-0.2f, 0, 0.4f);
    output->m_HumanPoseB->m_GoalArray[1].m_X.t = float3(0.2f, 0, 0);
    memory->m_Pivot = float3(9, 9, 9);
    EvaluateBodyMotion(rig.constant, input, memory, workspace, output);
    ExpectNear(m.velocity, float4(1, 0, 2, 0), 0.0f);
    EXPECT_EQ(memory->m_PivotWeight, 0.5f);
    ExpectNear(memory->m_Pivot, float3(0, 0, 0.2f));
    ExpectNear(workspace->m_AvatarX.t, float3(0.5f, 0, 1));

    // A moving left foot takes the pivot toward the right one.
    m.leftFootX.t = float3(0.3f, 0, 0);
    EvaluateBodyMotion(rig.constant, input, memory, workspace, output);
    EXPECT_EQ(memory->m_PivotWeight, 1.0f);
    ExpectNear(memory->m_Pivot, float3(0.2f, 0, 0));
}

TEST_F(AvatarFrame, PivotCorrectionKeepsThePlantedFootAndDtZeroGivesNoVelocity)
{
    MotionOutput& m = *output->m_Motion;
    m.pivotWeight = 1;
    memory->m_FirstEval = false;
    memory->m_PivotWeight = 0;
    memory->m_Pivot = float3(0, 0, 0);
    output->m_HumanPoseB->m_GoalArray[0].m_X.t = float3(0.1f, 0, -0.3f); // the left foot slid
    for (float dt : {0.5f, 0.0f})
    {
        m.dt = dt;
        m.velocity = float4(0, 0, 0, 0);
        EvaluateBodyMotion(rig.constant, input, memory, workspace, output);
        if (dt > 0)
            ExpectNear(m.velocity, float4(-0.2f, 0, 0.6f, 0)); // moves the body back over the foot
        else
            ExpectNear(m.velocity, float4(0, 0, 0, 0), 0.0f);
        memory->m_PivotWeight = 0;
        memory->m_Pivot = float3(0, 0, 0);
    }
}

TEST_F(AvatarFrame, StabilisedFootMovesOnlyTheAllowedFraction)
{
    input->m_StabilizeFeet = 1;
    input->m_DeltaTime = 1;
    memory->m_FirstEval = false;
    output->m_Motion->leftFootSpeedT = 0.2f;
    const struct
    {
        float bodyMove;
        float expectedFootMove;
    } cases[] = {{0.3f, 0.5f}, {-0.05f, 0.0f}, {0.9f, 1.0f}}; // 0.9 + 0.2 is above 1: doubled, the whole move
    for (const auto& c : cases)
    {
        memory->m_LeftFootX = xform();
        memory->m_AvatarX = xform();
        workspace->m_AvatarX = xform(float3(0, 0, c.bodyMove < 0 ? 0.0f : c.bodyMove), quatIdentity(), float3(1, 1, 1));
        output->m_Motion->leftFootSpeedT = c.bodyMove < 0 ? 0.05f : 0.2f; // 0.05 alone stays under 0.1
        output->m_HumanPoseB->m_GoalArray[0].m_X = xform(float3(1, 0, 0), quatIdentity(), float3(1, 1, 1));
        PlaceFootGoal(true, rig.constant, input, memory, workspace, output);
        SCOPED_TRACE(c.bodyMove);
        ExpectNear(memory->m_LeftFootX.t, float3(c.expectedFootMove, 0, 0));
        ExpectNear(output->m_HumanPoseB->m_GoalArray[0].m_X.t, float3(c.expectedFootMove, 0, 0));
        EXPECT_EQ(output->m_HumanPoseB->m_GoalArray[0].m_WeightT, 1.0f);
    }
}

TEST_F(AvatarFrame, FeetSpacingMovesTheFeetApart)
{
    rig.human->m_FeetSpacing = 0.1f;
    rig.human->m_Scale = 2;
    PlaceFootGoal(true, rig.constant, input, memory, workspace, output);
    PlaceFootGoal(false, rig.constant, input, memory, workspace, output);
    ExpectNear(output->m_HumanPoseB->m_GoalArray[0].m_X.t, float3(0, 0, -0.2f));
    ExpectNear(output->m_HumanPoseB->m_GoalArray[1].m_X.t, float3(0, 0, 0.2f));
}

TEST_F(AvatarFrame, FirstEvaluationFlagStaysOnlyWhileFramesHaveNoTime)
{
    ClearFlagUnlessZero(memory, 0.0f);
    EXPECT_TRUE(memory->m_FirstEval);
    ClearFlagUnlessZero(memory, 0.016f);
    EXPECT_FALSE(memory->m_FirstEval);
    ClearFlagUnlessZero(memory, 0.0f);
    EXPECT_FALSE(memory->m_FirstEval);
}

TEST(AvatarEvaluation, GenericAvatarIsLeftAlone)
{
    memory::ChainedAllocator chain{4096};
    Skeleton* skeleton = CreateSkeleton(2, 0, chain);
    skeleton->m_Node[1].m_ParentId = 0;
    SkeletonPose* pose = CreateSkeletonPose(skeleton, chain);
    AvatarConstant* constant = CreateAvatarConstant(skeleton, pose, pose, nullptr, nullptr, -1, xform(), chain);
    EXPECT_EQ(constant->m_HumanSkeletonIndexCount, 0u);
    EXPECT_TRUE(constant->m_RootMotionSkeletonIndexArray.IsNull());
    AvatarInput* input = CreateAvatarInput(chain);
    input->m_FootIK = 1;
    AvatarMemory* memory = CreateAvatarMemory(chain);
    AvatarWorkspace* workspace = CreateAvatarWorkspace(constant, chain);
    EXPECT_EQ(workspace->m_BodySkeletonPoseLocal, nullptr);
    AvatarOutput* output = CreateAvatarOutput(constant, false, chain);
    EXPECT_EQ(output->m_HumanPoseA, nullptr);
    output->m_SkeletonPose->m_X[1].t = float3(7, 7, 7);
    const AvatarMemory memoryBefore = *memory;
    RetargetAvatarHumanPose(constant, input, output, memory, workspace, true);
    EvaluateBodyMotion(constant, input, memory, workspace, output);
    EvaluateAvatarIK(constant, input, output, memory, workspace, true);
    WriteAvatarSkeletonPose(constant, input, output, memory, workspace);
    EXPECT_EQ(std::memcmp(&memoryBefore, memory, sizeof(AvatarMemory)), 0);
    ExpectNear(output->m_SkeletonPose->m_X[1].t, float3(7, 7, 7), 0.0f);
}

TEST(AvatarEvaluation, EulerOrdersEqualTheProductsOfTheirAxisRotations)
{
    const float3 degrees(37, -58, 121);
    const float k = 0.017453292f * 0.5f;
    const float4 qx(math::sin(degrees.x * k), 0, 0, math::cos(degrees.x * k));
    const float4 qy(0, math::sin(degrees.y * k), 0, math::cos(degrees.y * k));
    const float4 qz(0, 0, math::sin(degrees.z * k), math::cos(degrees.z * k));
    const float4 products[6] = {quatMul(quatMul(qz, qy), qx), quatMul(quatMul(qy, qz), qx),
                                quatMul(quatMul(qx, qz), qy), quatMul(quatMul(qz, qx), qy),
                                quatMul(quatMul(qy, qx), qz), quatMul(quatMul(qx, qy), qz)};
    for (int order = 0; order < 6; ++order)
        ExpectNear(EulerToQuaternion(degrees, order), products[order], 1e-6f);
}

TEST(AvatarEvaluation, ClipValuesComeFromTheirCurvesOrTheDefaults)
{
    // One position (unbound), two rotations, one float and one object reference.
    float4 rotations[2], defaultRotations[2] = {quatIdentity(), quatIdentity()};
    float floats[1], defaultFloats[1] = {9};
    int32_t ints[1], defaultInts[1] = {-5};
    bool rotationMask[2], floatMask[1], intMask[1], positionMask[1];
    float3 positions[1], defaultPositions[1] = {float3(4, 5, 6)};
    ValueArray out{}, in{};
    out.m_PositionCount = in.m_PositionCount = 1;
    out.m_PositionValues = positions;
    in.m_PositionValues = defaultPositions;
    out.m_QuaternionCount = in.m_QuaternionCount = 2;
    out.m_QuaternionValues = rotations;
    in.m_QuaternionValues = defaultRotations;
    out.m_FloatCount = in.m_FloatCount = 1;
    out.m_FloatValues = floats;
    in.m_FloatValues = defaultFloats;
    out.m_IntCount = in.m_IntCount = 1;
    out.m_IntValues = ints;
    in.m_IntValues = defaultInts;
    ValueArrayMask outMask{};
    outMask.m_PositionCount = 1;
    outMask.m_PositionValues = positionMask;
    outMask.m_QuaternionCount = 2;
    outMask.m_QuaternionValues = rotationMask;
    outMask.m_FloatCount = 1;
    outMask.m_FloatValues = floatMask;
    outMask.m_IntCount = 1;
    outMask.m_IntValues = intMask;

    float samples[12] = {0.1f, 0.2f, 0.3f, 0.4f, 0, 90, 0, 2.7f, 0.5f, 0, 0, 0};
    ClipOutput clip{samples};
    const int16_t positionIndex[1] = {-1};
    const int16_t quaternionIndex[2] = {0, -1};
    const int16_t eulerIndex[2] = {4, 4}; // the first also has a quaternion curve: that one wins
    const uint8_t eulerOrder[2] = {0, 0};
    const int16_t floatIndex[1] = {8};
    const int16_t intIndex[1] = {7};
    const int32_t table[4] = {10, 11, 12, 13};
    ClipBindings bindings;
    bindings.m_PositionIndex = positionIndex;
    bindings.m_QuaternionIndex = quaternionIndex;
    bindings.m_EulerIndex = eulerIndex;
    bindings.m_EulerOrder = eulerOrder;
    bindings.m_FloatIndex = floatIndex;
    bindings.m_IntIndex = intIndex;
    bindings.m_ObjectReferences = reinterpret_cast<const uint8_t*>(table);
    ValueArrayFromClip(&in, nullptr, &clip, bindings, sizeof(int32_t), &out, &outMask, false);

    ExpectNear(positions[0], float3(4, 5, 6), 0.0f);
    EXPECT_FALSE(positionMask[0]);
    ExpectNear(rotations[0], float4(0.1f, 0.2f, 0.3f, 0.4f), 0.0f); // as stored, not normalised
    ExpectNear(rotations[1], EulerToQuaternion(float3(0, 90, 0), 0), 0.0f);
    EXPECT_TRUE(rotationMask[0] && rotationMask[1]);
    EXPECT_EQ(floats[0], 0.5f);
    EXPECT_EQ(ints[0], 12); // sample 2.7 reads entry 2
    EXPECT_TRUE(intMask[0]);
}

TEST(AvatarEvaluation, RootMotionMovesTheTransformScaledByTheHuman)
{
    torvik_test::Mannequin rig;
    rig.human->m_Scale = 2;
    MotionOutput motion;
    MotionOutputReset(motion);
    motion.dt = 0.5f;
    motion.velocity = float4(1, 0, 0, 0);
    motion.angularVelocity = float4(0, 3.14159265f, 0, 0);
    xform x(float3(0, 0, 0), normalize(float4(0, 1, 0, 1)), float3(3, 3, 3));
    AccumulateRootMotion(rig.constant, &motion, x);
    ExpectNear(x.t, float3(0, 0, -3), 1e-5f); // 0.5 x 2 x 3 along the turned x axis
    ExpectSameRotation(x.q, float4(0, 1, 0, 0), 1e-5f);

    xform generic;
    AccumulateRootMotion(nullptr, &motion, generic);
    ExpectNear(generic.t, float3(0.5f, 0, 0), 1e-6f);
}
} // namespace
