#include "Runtime/Animation/Torvik/HumanPose.h"

#include <cmath>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "Runtime/Animation/Torvik/MotionOutput.h"
#include "Runtime/Animation/Torvik/Tests/TorvikTestSupport.h"

namespace
{
using torvik::float3;
using torvik::float4;
using torvik::HumanPose;
using torvik::HumanPoseMask;
using torvik::xform;

const float kHalf = std::sqrt(0.5f);

// A pose with a distinct value in every field.
HumanPose Sample(float base)
{
    HumanPose p;
    torvik::HumanPoseInit(p);
    p.m_RootX = xform(float3(base, 1, 2), torvik::normalize(float4(0.1f, 0.2f, 0.3f, 0.9f)), float3(1, 1, 1));
    p.m_LookAtPosition = float3(base, base, base);
    p.m_LookAtWeight = float4(1, 1, 1, 1);
    for (int g = 0; g < 4; ++g)
    {
        p.m_GoalArray[g].m_X =
            xform(float3(base + g, -g, 3), torvik::normalize(float4(0.2f * g, 0.1f, -0.3f, 0.8f)), float3(1, 1, 1));
        p.m_GoalArray[g].m_WeightT = 0.5f + g;
        p.m_GoalArray[g].m_HintT = float3(9, 9, 9);
    }
    for (int i = 0; i < 20; ++i)
    {
        p.m_LeftHandPose.m_DoFArray[i] = base + 0.01f * i;
        p.m_RightHandPose.m_DoFArray[i] = -base - 0.01f * i;
    }
    p.m_LeftHandPose.m_Grab = 0.75f;
    for (int i = 0; i < 52; ++i)
        p.m_DoFArray[i] = base + 0.02f * i;
    for (int j = 0; j < 7; ++j)
        p.m_TDoFArray[j] = float3(base + j, 0.5f * j, -j);
    return p;
}

using torvik_test::ExpectNear;

bool SameBytes(const void* a, const void* b, size_t n)
{
    return std::memcmp(a, b, n) == 0;
}

TEST(HumanPose, CopiesTouchOnlyTheirParts)
{
    const HumanPose source = Sample(1.0f);
    HumanPose muscles = Sample(5.0f);
    const HumanPose before = muscles;
    torvik::HumanPoseCopy(muscles, source, true);
    EXPECT_TRUE(SameBytes(&muscles.m_RootX, &before.m_RootX, sizeof(xform)));
    EXPECT_TRUE(SameBytes(&muscles.m_GoalArray[2].m_X, &before.m_GoalArray[2].m_X, sizeof(xform)));
    EXPECT_EQ(muscles.m_DoFArray[51], source.m_DoFArray[51]);
    EXPECT_EQ(muscles.m_RightHandPose.m_DoFArray[19], source.m_RightHandPose.m_DoFArray[19]);
    EXPECT_EQ(muscles.m_TDoFArray[6].x, source.m_TDoFArray[6].x);
    EXPECT_EQ(muscles.m_LookAtPosition.x, 5.0f); // never copied
    EXPECT_EQ(muscles.m_GoalArray[0].m_WeightT, 0.5f);

    // Third word 1: only translation offset 6 is left out, by the part-by-part path.
    HumanPoseMask mask = torvik::FullHumanPoseMask();
    mask.words[2] = 1;
    HumanPose masked = Sample(5.0f);
    torvik::HumanPoseCopyMasked(masked, source, mask);
    EXPECT_EQ(masked.m_TDoFArray[6].x, 0.0f);
    EXPECT_EQ(masked.m_TDoFArray[5].x, source.m_TDoFArray[5].x);
    EXPECT_TRUE(SameBytes(&masked.m_RootX, &source.m_RootX, sizeof(xform)));
    EXPECT_TRUE(SameBytes(masked.m_DoFArray, source.m_DoFArray, sizeof(source.m_DoFArray)));
    EXPECT_EQ(masked.m_LeftHandPose.m_DoFArray[3], source.m_LeftHandPose.m_DoFArray[3]);

    HumanPoseMask some;
    some.set(HumanPoseMask::kFirstMuscleBit + 3);
    some.set(HumanPoseMask::kFirstGoalBit + 1);
    HumanPose partial = Sample(5.0f);
    torvik::HumanPoseCopyMasked(partial, source, some);
    EXPECT_EQ(partial.m_DoFArray[3], source.m_DoFArray[3]);
    EXPECT_EQ(partial.m_DoFArray[4], 0.0f);
    EXPECT_EQ(partial.m_RootX.q.w, 1.0f);
    EXPECT_EQ(partial.m_GoalArray[1].m_X.t.x, source.m_GoalArray[1].m_X.t.x);
    EXPECT_EQ(partial.m_GoalArray[0].m_X.t.x, 0.0f);
    EXPECT_EQ(partial.m_LeftHandPose.m_DoFArray[0], 0.0f);
    EXPECT_EQ(partial.m_LeftHandPose.m_Grab, 0.75f);
}

TEST(HumanPose, ResetKeepsGoalWeightsAndInitClearsEverything)
{
    HumanPose pose = Sample(2.0f);
    torvik::HumanPoseReset(pose);
    EXPECT_EQ(pose.m_GoalArray[3].m_WeightT, 3.5f);
    EXPECT_EQ(pose.m_GoalArray[3].m_X.t.x, 0.0f);
    EXPECT_EQ(pose.m_RootX.q.w, 1.0f);
    EXPECT_EQ(pose.m_DoFArray[10], 0.0f);
    EXPECT_EQ(pose.m_LookAtPosition.x, 2.0f);
    torvik::HumanPoseInit(pose);
    EXPECT_EQ(pose.m_GoalArray[3].m_WeightT, 0.0f);
    EXPECT_EQ(pose.m_LookAtPosition.x, 0.0f);
    EXPECT_EQ(pose.m_LeftHandPose.m_Grab, 0.0f);
}

TEST(HumanPose, WeightedMixAndItsCompletion)
{
    const float4 q = torvik::normalize(float4(0.1f, 0.2f, 0.3f, 0.9f));
    HumanPose a = Sample(1.0f);
    HumanPose b = Sample(3.0f);
    a.m_RootX.q = q;
    b.m_RootX.q = q * -1.0f;
    HumanPose sum;
    torvik::HumanPoseClear(sum);
    torvik::HumanPoseBlend(sum, a, 0.25f);
    torvik::HumanPoseBlend(sum, b, 0.5f);
    ExpectNear(sum.m_RootX.q, q * 0.75f); // -q counted as q
    EXPECT_NEAR(sum.m_DoFArray[0], 0.25f * 1 + 0.5f * 3, 1e-6f);
    EXPECT_NEAR(sum.m_TDoFArray[2].x, 0.25f * 3 + 0.5f * 5, 1e-6f);

    struct Row
    {
        const char* what;
        float total;
        float4 expected;
    } rows[] = {
        {"total 0: the identity", 0.0f, float4(0, 0, 0, 1)},
        {"total above 1: nothing added", 2.0f, q},
        {"negative total: the identity with weight 1", -1.0f, torvik::normalize(q * 0.5f + float4(0, 0, 0, 1))},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        HumanPose pose;
        torvik::HumanPoseClear(pose);
        if (row.total != 0.0f)
            pose.m_RootX.q = q * 0.5f;
        torvik::HumanPoseBlendEnd(pose, row.total);
        ExpectNear(pose.m_RootX.q, row.expected);
        EXPECT_EQ(pose.m_RootX.t.x, 0.0f);
    }
}

TEST(HumanPose, LayersByWeight)
{
    const HumanPose layer = Sample(4.0f);
    const HumanPoseMask full = torvik::FullHumanPoseMask();
    HumanPose copied = Sample(1.0f);
    torvik::HumanPoseBlendLayer(copied, layer, full, 1.0f);
    EXPECT_TRUE(SameBytes(&copied.m_RootX, &layer.m_RootX, sizeof(xform)));
    EXPECT_TRUE(SameBytes(&copied.m_GoalArray[3].m_X, &layer.m_GoalArray[3].m_X, sizeof(xform)));
    EXPECT_TRUE(SameBytes(copied.m_DoFArray, layer.m_DoFArray, sizeof(layer.m_DoFArray)));
    EXPECT_TRUE(SameBytes(copied.m_TDoFArray, layer.m_TDoFArray, sizeof(layer.m_TDoFArray)));
    EXPECT_EQ(copied.m_LookAtPosition.x, 1.0f);

    for (float w : {0.0f, -0.5f, std::numeric_limits<float>::quiet_NaN()})
    {
        HumanPose untouched = Sample(1.0f);
        const HumanPose before = untouched;
        torvik::HumanPoseBlendLayer(untouched, layer, full, w);
        torvik::HumanPoseAddLayer(untouched, layer, full, w);
        EXPECT_TRUE(SameBytes(&untouched, &before, sizeof(HumanPose))) << w;
    }

    HumanPoseMask rootOnly;
    rootOnly.set(HumanPoseMask::kRootBit);
    HumanPose half = Sample(2.0f);
    torvik::HumanPoseBlendLayer(half, layer, rootOnly, 0.5f);
    EXPECT_NEAR(half.m_RootX.t.x, 3.0f, 1e-6f);
    EXPECT_EQ(half.m_DoFArray[0], 2.0f);

    // Additive at weight 1: the layer composed on the right.
    HumanPose base = Sample(0.0f);
    base.m_RootX = xform(float3(1, 0, 0), float4(0, kHalf, 0, kHalf), float3(1, 1, 1));
    HumanPose delta = Sample(0.0f);
    delta.m_RootX = xform(float3(1, 0, 0), float4(0, kHalf, 0, kHalf), float3(1, 1, 1));
    torvik::HumanPoseAddLayer(base, delta, rootOnly, 1.0f);
    EXPECT_NEAR(base.m_RootX.t.x, 1.0f, 1e-5f);
    EXPECT_NEAR(base.m_RootX.t.z, -1.0f, 1e-5f);
    ExpectNear(base.m_RootX.q, float4(0, 1, 0, 0));
}

TEST(HumanPose, MirrorTwiceGivesThePoseBack)
{
    const HumanPose original = Sample(1.5f);
    HumanPose pose = original;
    torvik::HumanPoseMirror(pose);
    EXPECT_EQ(pose.m_DoFArray[1], -original.m_DoFArray[1]);
    EXPECT_EQ(pose.m_DoFArray[13], -original.m_DoFArray[13]);
    EXPECT_EQ(pose.m_DoFArray[12], original.m_DoFArray[12]);
    EXPECT_EQ(pose.m_DoFArray[18], original.m_DoFArray[26]);
    EXPECT_EQ(pose.m_DoFArray[43], original.m_DoFArray[34]);
    EXPECT_EQ(pose.m_GoalArray[0].m_X.t.x, -original.m_GoalArray[1].m_X.t.x);
    EXPECT_EQ(pose.m_GoalArray[0].m_WeightT, original.m_GoalArray[0].m_WeightT);
    EXPECT_EQ(pose.m_LeftHandPose.m_DoFArray[5], original.m_RightHandPose.m_DoFArray[5]);
    EXPECT_EQ(pose.m_TDoFArray[3].x, -original.m_TDoFArray[4].x);
    EXPECT_EQ(pose.m_TDoFArray[0].x, -original.m_TDoFArray[0].x);
    torvik::HumanPoseMirror(pose);
    EXPECT_TRUE(SameBytes(pose.m_DoFArray, original.m_DoFArray, sizeof(original.m_DoFArray)));
    EXPECT_TRUE(SameBytes(pose.m_TDoFArray, original.m_TDoFArray, sizeof(original.m_TDoFArray)));
    for (int g = 0; g < 4; ++g)
    {
        ExpectNear(pose.m_GoalArray[g].m_X.q, original.m_GoalArray[g].m_X.q);
        EXPECT_EQ(pose.m_GoalArray[g].m_X.t.x, original.m_GoalArray[g].m_X.t.x);
    }
    ExpectNear(pose.m_RootX.q, original.m_RootX.q);
    EXPECT_TRUE(SameBytes(&pose.m_LeftHandPose, &original.m_LeftHandPose, sizeof(torvik::HandPose)));
}

TEST(HumanPose, ClearUnmaskedWithFullAndEmptyMasks)
{
    HumanPose kept = Sample(2.0f);
    const HumanPose before = kept;
    torvik::HumanPoseClearUnmasked(kept, torvik::FullHumanPoseMask());
    EXPECT_TRUE(SameBytes(&kept, &before, sizeof(HumanPose)));
    HumanPose cleared = Sample(2.0f);
    torvik::HumanPoseClearUnmasked(cleared, HumanPoseMask());
    EXPECT_EQ(cleared.m_RootX.t.x, 0.0f);
    EXPECT_EQ(cleared.m_RootX.q.w, 1.0f);
    EXPECT_EQ(cleared.m_GoalArray[2].m_X.t.x, 0.0f);
    EXPECT_EQ(cleared.m_DoFArray[7], 0.0f);
    EXPECT_EQ(cleared.m_RightHandPose.m_DoFArray[7], 0.0f);
    EXPECT_EQ(cleared.m_TDoFArray[4].x, 0.0f);
    EXPECT_EQ(cleared.m_GoalArray[2].m_WeightT, 2.5f);
}
} // namespace
