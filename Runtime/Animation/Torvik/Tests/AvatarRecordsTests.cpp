#include "Runtime/Animation/Torvik/AvatarRecords.h"

#include <gtest/gtest.h>

#include "Runtime/Animation/Torvik/HumanPose.h"
#include "Runtime/Animation/Torvik/MotionOutput.h"
#include "Runtime/Animation/Torvik/Tests/Mannequin.h"
#include "Runtime/Animation/Torvik/Tests/TorvikTestSupport.h"
#include "Runtime/Animation/Torvik/ValueArray.h"

namespace
{
using namespace torvik;
using torvik_test::ExpectNear;

// Counts the records still allocated, so a destroy function that forgets a part shows.
class CountingAllocator : public memory::Allocator
{
public:
    void* Allocate(uint64_t size, uint64_t alignment) override
    {
        ++live;
        return inner.Allocate(size, alignment);
    }
    void Deallocate(void* pointer) override
    {
        --live;
        inner.Deallocate(pointer);
    }
    memory::TorvikAllocator inner{kMemAnimation};
    int live = 0;
};

TEST(AvatarConstant, RuntimeConstantDerivesItsIndexArrays)
{
    torvik_test::Mannequin rig;
    AvatarConstant& c = *rig.constant;
    ASSERT_EQ(c.m_HumanSkeletonIndexCount, uint32_t(torvik_test::kMannequinNodeCount));
    ASSERT_EQ(c.m_HumanSkeletonReverseIndexCount, uint32_t(torvik_test::kMannequinNodeCount));
    for (int32_t i = 0; i < torvik_test::kMannequinNodeCount; ++i)
    {
        EXPECT_EQ(c.m_HumanSkeletonIndexArray[i], i);
        EXPECT_EQ(c.m_HumanSkeletonReverseIndexArray[i], i);
    }
    EXPECT_TRUE(c.isHuman());
    EXPECT_EQ(CheckAvatarConstant(c), nullptr);

    CountingAllocator alloc;
    AvatarConstant* bare = CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, xform(), alloc);
    EXPECT_EQ(alloc.live, 1); // the record alone
    EXPECT_EQ(bare->m_RootMotionBoneIndex, -1);
    EXPECT_FALSE(bare->isHuman());
    DestroyAvatarConstant(bare, alloc);

    AvatarConstant* rootMotion =
        CreateAvatarConstant(rig.skeleton, rig.pose, rig.pose, nullptr, rig.skeleton, 3, xform(), alloc);
    EXPECT_EQ(rootMotion->m_RootMotionSkeletonIndexCount, uint32_t(torvik_test::kMannequinNodeCount));
    EXPECT_EQ(rootMotion->m_RootMotionSkeletonIndexArray[5], 5);
    DestroyAvatarConstant(rootMotion, alloc);
    EXPECT_EQ(alloc.live, 0);
}

TEST(AvatarConstant, DefaultHumanMassesAddUpToOne)
{
    Human human;
    float sum = 0;
    for (float mass : human.m_HumanBoneMass)
        sum += mass;
    EXPECT_NEAR(sum, 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(human.m_HumanBoneMass[8], 24.0f / 82.5f);
    EXPECT_EQ(human.m_HumanBoneIndex[23], -1);
    EXPECT_EQ(human.m_ArmStretch, 0.05f);
}

TEST(AvatarConstant, CheckFindsEveryKindOfInconsistency)
{
    const struct
    {
        const char* what;
        void (*damage)(torvik_test::Mannequin&);
    } cases[] = {
        {"parent after child", [](torvik_test::Mannequin& r) { r.skeleton->m_Node[3].m_ParentId = 5; }},
        {"root with a parent", [](torvik_test::Mannequin& r) { r.skeleton->m_Node[0].m_ParentId = 0; }},
        {"axes out of range", [](torvik_test::Mannequin& r) { r.skeleton->m_Node[2].m_AxesId = 99; }},
        {"index past the avatar", [](torvik_test::Mannequin& r) { r.constant->m_HumanSkeletonIndexArray[4] = 16; }},
        {"reverse past the human",
         [](torvik_test::Mannequin& r) { r.constant->m_HumanSkeletonReverseIndexArray[1] = 40; }},
        {"human bone past the skeleton", [](torvik_test::Mannequin& r) { r.human->m_HumanBoneIndex[10] = 16; }},
        {"root-motion bone", [](torvik_test::Mannequin& r) { r.constant->m_RootMotionBoneIndex = 16; }},
        {"short pose", [](torvik_test::Mannequin& r) { r.defaultPose->m_Count = 3; }},
        {"no hips", [](torvik_test::Mannequin& r) { r.human->m_HumanBoneIndex[0] = -1; }},
    };
    for (const auto& c : cases)
    {
        torvik_test::Mannequin rig;
        c.damage(rig);
        EXPECT_NE(CheckAvatarConstant(*rig.constant), nullptr) << c.what;
    }
}

TEST(AvatarOutput, PosesFollowTheConstantAndTheHumanOnlyFlag)
{
    torvik_test::Mannequin rig;
    CountingAllocator alloc;
    const struct
    {
        bool human, humanOnly, skeletonPose, matrixPose, humanPoses;
    } cases[] = {
        {true, false, true, true, true},
        {true, true, true, false, true},
        {false, false, true, true, false},
        {false, true, false, false, false},
    };
    for (const auto& c : cases)
    {
        AvatarConstant* constant =
            c.human ? rig.constant
                    : CreateAvatarConstant(rig.skeleton, rig.pose, rig.pose, nullptr, nullptr, -1, xform(), alloc);
        AvatarOutput* output = CreateAvatarOutput(constant, c.humanOnly, alloc);
        EXPECT_EQ(output->m_SkeletonPose != nullptr, c.skeletonPose);
        EXPECT_EQ(output->m_MatrixPose != nullptr, c.matrixPose);
        EXPECT_EQ(output->m_HumanPoseA != nullptr, c.humanPoses);
        EXPECT_EQ(output->m_HumanPoseB != nullptr, c.humanPoses);
        DestroyAvatarOutput(output, alloc);
        if (!c.human)
            DestroyAvatarConstant(constant, alloc);
        EXPECT_EQ(alloc.live, 0);
    }
}

TEST(AnimationOutput, PartsFollowTheFlagsAndCopiesTakeOnlyWhatIsAsked)
{
    CountingAllocator alloc;
    ValueArrayConstant* constant = CreateValueArrayConstant(kFloatType, 2, alloc);
    const int baseline = alloc.live;
    const HumanPoseMask full = FullHumanPoseMask();

    AnimationOutput* plainA = CreateAnimationOutput(constant, false, false, false, alloc);
    AnimationOutput* plainB = CreateAnimationOutput(constant, false, false, false, alloc);
    EXPECT_EQ(plainA->m_Motion, nullptr);
    EXPECT_EQ(plainA->m_HumanPoseA, nullptr);
    plainA->m_Values->m_FloatValues[1] = 3;
    plainA->m_ValueMask->m_FloatValues[1] = true;
    CopyAnimationOutput(plainA, plainB, false, false, full);
    EXPECT_EQ(plainB->m_Values->m_FloatValues[1], 3.0f);
    EXPECT_TRUE(plainB->m_ValueMask->m_FloatValues[1]);

    AnimationOutput* human = CreateAnimationOutput(constant, false, true, true, alloc);
    ASSERT_NE(human->m_Motion, nullptr);
    EXPECT_NE(human->m_HumanPoseA, nullptr);
    EXPECT_EQ(human->m_HumanPoseB, nullptr); // skipped second pose
    AnimationOutput* both = CreateAnimationOutput(constant, true, true, false, alloc);
    both->m_HumanPoseA->m_DoFArray[7] = 0.25f;
    both->m_HumanPoseB->m_DoFArray[7] = 0.5f;
    CopyAnimationOutput(both, human, true, true, full);
    EXPECT_EQ(human->m_HumanPoseA->m_DoFArray[7], 0.25f);

    for (AnimationOutput* output : {plainA, plainB, human, both})
        DestroyAnimationOutput(output, alloc);
    EXPECT_EQ(alloc.live, baseline);
    DestroyValueArrayConstant(constant, alloc);
}

TEST(AnimationOutput, MotionCopyFollowsTheFlagsAndTheMask)
{
    MotionOutput source, base;
    MotionOutputReset(source);
    MotionOutputReset(base);
    source.dt = 9;
    source.velocity = float4(1, 2, 3, 0);
    source.targetX.t = float3(4, 4, 4);
    source.leftFootX.t = float3(5, 5, 5);
    source.leftFootSpeedT = 6;
    source.rightFootX.t = float3(7, 7, 7);
    source.pivotWeight = 0.75f;
    HumanPoseMask rootOnly, leftOnly;
    rootOnly.set(HumanPoseMask::kRootBit);
    leftOnly.set(HumanPoseMask::kLeftFootBit);
    const struct
    {
        bool rootMotion, humanoid;
        HumanPoseMask mask;
        bool velocity, target, left, right, pivot;
    } cases[] = {
        {false, false, FullHumanPoseMask(), false, false, false, false, false},
        {true, false, HumanPoseMask(), true, false, false, false, false},
        {false, true, rootOnly, true, true, false, false, true},
        {false, true, leftOnly, false, false, true, false, true},
        {true, true, FullHumanPoseMask(), true, true, true, true, true},
    };
    for (const auto& c : cases)
    {
        MotionOutput destination = base;
        CopyMotionOutput(&destination, &source, c.rootMotion, c.humanoid, c.mask);
        EXPECT_EQ(destination.dt, 0.0f);
        EXPECT_EQ(destination.velocity.y == 2.0f, c.velocity);
        EXPECT_EQ(destination.targetX.t.x == 4.0f, c.target);
        EXPECT_EQ(destination.leftFootX.t.x == 5.0f && destination.leftFootSpeedT == 6.0f, c.left);
        EXPECT_EQ(destination.rightFootX.t.x == 7.0f, c.right);
        EXPECT_EQ(destination.pivotWeight == 0.75f, c.pivot);
    }
}
} // namespace
