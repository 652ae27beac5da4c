#include "Runtime/Animation/Torvik/MotionOutput.h"

#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "Runtime/Animation/Torvik/Tests/TorvikTestSupport.h"

namespace
{
using torvik::float3;
using torvik::float4;
using torvik::HumanPoseMask;
using torvik::xform;

using torvik_test::ExpectNear;

const float kHalf = std::sqrt(0.5f);

torvik::MotionOutput Motion(const float3& t, const float4& q, float gravity, float pivot, float footSpeed)
{
    torvik::MotionOutput m;
    torvik::MotionOutputReset(m);
    m.dt = 0.5f;
    m.velocity = float4(t.x, t.y, t.z, 0);
    for (xform* x : {&m.rootX, &m.motionX, &m.motionStartX, &m.motionStopX, &m.leftFootX, &m.rightFootX, &m.targetX})
        *x = xform(t, q, float3(2, 2, 2));
    m.gravityWeight = gravity;
    m.pivotWeight = pivot;
    m.leftFootSpeedT = m.rightFootSpeedQ = footSpeed;
    return m;
}

TEST(MotionOutput, WeightedMixFillsMissingWeightWithTheIdentity)
{
    const float4 q1(0, kHalf, 0, kHalf);
    const float4 q2(0, 0, -kHalf, -kHalf); // negative dot with q1: flipped before adding
    const torvik::MotionOutput a = Motion(float3(1, 0, 0), q1, 1.0f, 1.0f, 3.0f);
    const torvik::MotionOutput b = Motion(float3(0, 2, 0), q2, 0.5f, 0.0f, 5.0f);
    torvik::MotionOutput out;
    torvik::MotionOutputReset(out);
    torvik::MotionOutputClear(out);
    const HumanPoseMask full = torvik::FullHumanPoseMask();
    torvik::MotionOutputBlend(out, a, true, true, full, 0.3f);
    torvik::MotionOutputBlend(out, b, true, true, full, 0.3f);
    torvik::MotionOutputBlendEnd(out, true, true, full, 0.6f);
    const float4 expected = torvik::normalize(q1 * 0.3f + q2 * -0.3f + float4(0, 0, 0, 0.4f));
    for (const xform* x : {&out.rootX, &out.motionX, &out.motionStartX, &out.motionStopX, &out.leftFootX, &out.targetX})
    {
        ExpectNear(x->q, expected);
        ExpectNear(x->t, float3(0.3f, 0.6f, 0));
        ExpectNear(x->s, float3(1, 1, 1)); // mixes never combine scale
    }
    EXPECT_NEAR(out.velocity.y, 0.6f, 1e-6f);
    EXPECT_NEAR(out.gravityWeight, (0.3f + 0.15f) / 0.6f, 1e-6f);
    EXPECT_NEAR(out.pivotWeight, 0.3f / 0.6f, 1e-6f);
    EXPECT_EQ(out.leftFootSpeedT, 5.0f);
    EXPECT_EQ(out.rightFootSpeedQ, 5.0f);
}

TEST(MotionOutput, SelectionLimitsWhatIsCombined)
{
    const torvik::MotionOutput in = Motion(float3(1, 1, 1), float4(0, 0, 0, 1), 1.0f, 1.0f, 1.0f);
    HumanPoseMask feetOnly;
    feetOnly.set(HumanPoseMask::kLeftFootBit);
    feetOnly.set(HumanPoseMask::kRightFootBit);
    struct Row
    {
        const char* what;
        bool rootMotion, humanoid;
        HumanPoseMask mask;
        bool body, feet, pivot;
    } rows[] = {
        {"humanoid without the root bit: feet and pivot", false, true, feetOnly, false, true, true},
        {"generic root motion: body only", true, false, torvik::FullHumanPoseMask(), true, false, false},
        {"neither: nothing", false, false, torvik::FullHumanPoseMask(), false, false, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        torvik::MotionOutput out;
        torvik::MotionOutputReset(out);
        torvik::MotionOutputCopy(out, in, row.rootMotion, row.humanoid, row.mask);
        EXPECT_EQ(out.rootX.t.x, row.body ? 1.0f : 0.0f);
        EXPECT_EQ(out.velocity.x, row.body ? 1.0f : 0.0f);
        EXPECT_EQ(out.targetX.t.x, 0.0f);
        EXPECT_EQ(out.leftFootX.t.x, row.feet ? 1.0f : 0.0f);
        EXPECT_EQ(out.rightFootSpeedQ, row.feet ? 1.0f : 0.0f);
        EXPECT_EQ(out.pivotWeight, row.pivot ? 1.0f : 0.0f);
    }
}

TEST(MotionOutput, LayerReplacesAtFullWeightAndMovesHalfwayAtHalf)
{
    const torvik::MotionOutput layer = Motion(float3(2, 0, 0), float4(0, kHalf, 0, kHalf), 1.0f, 1.0f, 2.0f);
    const HumanPoseMask full = torvik::FullHumanPoseMask();
    torvik::MotionOutput replaced;
    torvik::MotionOutputReset(replaced);
    torvik::MotionOutputBlendLayer(replaced, layer, true, true, full, 1.0f);
    EXPECT_EQ(std::memcmp(&replaced.motionX, &layer.motionX, sizeof(xform)), 0);
    EXPECT_EQ(replaced.rootX.s.x, 2.0f);

    torvik::MotionOutput half;
    torvik::MotionOutputReset(half);
    torvik::MotionOutputBlendLayer(half, layer, true, true, full, 0.5f);
    ExpectNear(half.motionX.t, float3(1, 0, 0));
    ExpectNear(half.motionX.s, float3(1.5f, 1.5f, 1.5f));
    ExpectNear(half.motionX.q, torvik::normalize(float4(0, 0.5f * kHalf, 0, 0.5f + 0.5f * kHalf)));
    EXPECT_NEAR(half.gravityWeight, 0.5f, 1e-6f);
    EXPECT_EQ(half.leftFootSpeedT, 2.0f);
}

TEST(MotionOutput, RotationOfAMotionAndVelocitiesOfADelta)
{
    torvik::MotionOutput m;
    torvik::MotionOutputReset(m);
    ExpectNear(torvik::QuatFromAxisAngle(m), float4(0, 0, 0, 1));
    m.angularVelocity = float4(0, 3.14159265f, 0, 0);             // half a turn a second
    ExpectNear(torvik::QuatFromAxisAngle(m), float4(0, 0, 0, 1)); // dt 0
    m.dt = 0.5f;
    ExpectNear(torvik::QuatFromAxisAngle(m), float4(0, kHalf, 0, kHalf));

    const xform delta(float3(1, 0, 2), float4(0, kHalf, 0, kHalf), float3(1, 1, 1));
    torvik::MotionOutput v;
    torvik::MotionOutputReset(v);
    torvik::ComputeVelocities(v, delta);
    EXPECT_EQ(v.velocity.x, 0.0f);
    EXPECT_EQ(v.angularVelocity.y, 0.0f);
    v.dt = 0.25f;
    torvik::ComputeVelocities(v, delta);
    EXPECT_NEAR(v.velocity.z, 8.0f, 1e-5f);
    EXPECT_NEAR(v.angularVelocity.y, 3.14159265f / 2 / 0.25f, 1e-4f);
    const xform back = torvik::MotionDeltaX(v);
    ExpectNear(back.t, delta.t);
    ExpectNear(back.q, delta.q);
    ExpectNear(torvik::ComputeAngularVelocity(float4(0, 0, 0, 1)), float3(0, 0, 0));
    ExpectNear(torvik::ComputeAngularVelocity(float4(1, 0, 0, 0)), float3(3.14159265f, 0, 0));
}

TEST(MotionOutput, LoopTimeOfANormalizedTime)
{
    struct Row
    {
        const char* what;
        bool loop, wrap;
        float t, cycleOffset, direction;
        float phase, cycle, time;
    } rows[] = {
        {"no loop clamps", false, false, 1.75f, 0.0f, 1.0f, 1.0f, 0.0f, 3.0f},
        {"loop takes the fraction and the cycles", true, false, 2.25f, 0.0f, 1.0f, 0.25f, 2.0f, 1.5f},
        {"a negative time wraps into the cycle", true, true, -0.25f, 0.0f, 1.0f, 0.75f, -0.0f, 2.5f},
        {"-0 direction plays backward", true, false, 0.25f, 0.0f, -0.0f, 0.75f, 0.0f, 2.5f},
        {"the cycle offset shifts the phase", true, false, 0.5f, 0.75f, 1.0f, 0.25f, 1.0f, 1.5f},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        float phase = -1, cycle = -1;
        const float time = torvik::ComputeLoopTime(row.loop, phase, cycle, row.wrap, row.t, 1.0f, 3.0f, row.cycleOffset,
                                                   row.direction);
        EXPECT_FLOAT_EQ(phase, row.phase);
        EXPECT_FLOAT_EQ(cycle, row.cycle);
        EXPECT_FLOAT_EQ(time, row.time);
    }
}

TEST(MotionOutput, FixedTables)
{
    const HumanPoseMask full = torvik::FullHumanPoseMask();
    EXPECT_TRUE(full.IsFull());
    EXPECT_TRUE(full.test(65));
    EXPECT_FALSE(full.test(66));
    const int32_t bones[] = {7, 8, 9, 1, 2, 11, 12};
    for (int32_t i = 0; i < 7; ++i)
        EXPECT_EQ(torvik::TranslationDoFBone(i), bones[i]);
    EXPECT_EQ(torvik::TranslationDoFBone(7), -1);
    EXPECT_EQ(torvik::TranslationDoFBone(-1), -1);
    ExpectNear(torvik::GoalTargetRotation(1), float4(0.5f, -0.5f, 0.5f, 0.5f));
    ExpectNear(torvik::GoalTargetRotation(3), float4(0, 0.70710677f, 0, 0.70710677f));
}
} // namespace
