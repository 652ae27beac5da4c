#include "Runtime/Animation/Torvik/ClipMotion.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Animation/Torvik/HumanPose.h"
#include "Runtime/Animation/Torvik/Tests/TorvikTestSupport.h"

namespace
{
using torvik::ClipMotionInput;
using torvik::ClipMuscleConstant;
using torvik::ClipOutput;
using torvik::float3;
using torvik::float4;
using torvik::MotionOutput;
using torvik::xform;

using torvik_test::ExpectNear;
using torvik_test::ExpectSameRotation;

float4 YawQ(float degrees)
{
    const float half = degrees * 3.14159265f / 360.0f;
    return float4(0, std::sin(half), 0, std::cos(half));
}

// A clip whose transform curves are seven slots from `first`, with their start and stop
// values; the previous and current samples are set per test.
struct MotionClip
{
    ClipMuscleConstant clip;
    std::vector<torvik::ValueDelta> deltas;
    std::vector<float> previousValues, currentValues;
    ClipOutput previous{}, current{};

    explicit MotionClip(std::vector<int32_t> firstSlots)
    {
        const size_t curves = 7 * firstSlots.size();
        deltas.resize(curves);
        previousValues.resize(curves);
        currentValues.resize(curves);
        for (size_t g = 0; g < firstSlots.size(); ++g)
            for (int32_t i = 0; i < 7; ++i)
                clip.m_IndexArray[firstSlots[g] + i] = int32_t(7 * g + i);
        clip.m_ValueArrayDeltaCount = uint32_t(curves);
        clip.m_ValueArrayDelta.Set(deltas.data());
        clip.m_StartTime = 0;
        clip.m_StopTime = 2;
        previous.m_Values = previousValues.data();
        current.m_Values = currentValues.data();
        for (size_t g = 0; g < firstSlots.size(); ++g)
            SetStartStop(g, xform(), xform());
    }
    MotionClip(const MotionClip&) = delete;

    static void Write(float* v, const xform& x)
    {
        const float values[7] = {x.t.x, x.t.y, x.t.z, x.q.x, x.q.y, x.q.z, x.q.w};
        for (int i = 0; i < 7; ++i)
            v[i] = values[i];
    }
    void SetStartStop(size_t group, const xform& start, const xform& stop)
    {
        float s[7], e[7];
        Write(s, start);
        Write(e, stop);
        for (int i = 0; i < 7; ++i)
            deltas[7 * group + i] = torvik::ValueDelta{s[i], e[i]};
    }
    void SetSamples(size_t group, const xform& p, const xform& c)
    {
        Write(previousValues.data() + 7 * group, p);
        Write(currentValues.data() + 7 * group, c);
    }
    MotionOutput Evaluate(const ClipMotionInput& input, bool humanoid)
    {
        MotionOutput m;
        torvik::EvaluateClipMotion(clip, input, previous, current, m, humanoid);
        return m;
    }
};

ClipMotionInput Input(float previousTime, float time, float speed = 1.0f)
{
    ClipMotionInput input;
    input.previousTime = previousTime;
    input.time = time;
    input.speed = speed;
    return input;
}

const xform kS(float3(0, 0, 0), float4(0, 0, 0, 1), float3(1, 1, 1));
const xform kE(float3(1, 0, 4), YawQ(90), float3(1, 1, 1));
const xform kP(float3(0.5f, 0, 3.6f), YawQ(60), float3(1, 1, 1));
const xform kC(float3(0.1f, 0, 0.8f), YawQ(20), float3(1, 1, 1));

xform Delta(const MotionOutput& m)
{
    return torvik::MotionDeltaX(m);
}

TEST(ClipMotionInput, NoMotionOrRootCurvesLeavesTheResetOutput)
{
    MotionClip clip({});
    const MotionOutput m = clip.Evaluate(Input(0.2f, 0.6f), false);
    EXPECT_EQ(m.dt, 0.0f);
    EXPECT_EQ(m.pivotWeight, 0.0f);
    EXPECT_EQ(m.motionX.q.w, 1.0f);
    EXPECT_EQ(m.rootX.t.x, 0.0f);
    EXPECT_EQ(m.velocity.x, 0.0f);
}

TEST(ClipMotionInput, MotionCurvesAcrossTheLoopPoint)
{
    MotionClip clip({torvik::kMotionSlot});
    clip.clip.m_LoopTime = true;
    clip.SetStartStop(0, kS, kE);
    clip.SetSamples(0, kP, kC);
    const xform cycle = torvik::mul(kE, torvik::inverse(kS));

    const MotionOutput step = clip.Evaluate(Input(0.9f, 1.2f), false);
    EXPECT_NEAR(step.dt, 0.3f * 2.0f, 1e-5f);
    ExpectNear(Delta(step), torvik::mul(torvik::inverse(kP), torvik::mul(cycle, kC)));
    ExpectNear(step.motionX, torvik::mul(torvik::inverse(kS), kC)); // not accumulated
    ExpectNear(step.motionStopX, torvik::mul(torvik::inverse(kS), kE));
    ExpectNear(step.rootX, torvik::inverse(kC)); // no root curves: an identity root
    EXPECT_EQ(step.pivotWeight, 0.0f);

    ClipMotionInput accumulated = Input(1.9f, 2.2f);
    accumulated.accumulateCycles = true;
    const MotionOutput twice = clip.Evaluate(accumulated, false);
    ExpectNear(twice.motionX, torvik::mul(torvik::inverse(kS), torvik::mul(cycle, torvik::mul(cycle, kC))));

    ClipMotionInput absolute = Input(0.3f, 0.4f);
    absolute.startRelative = false;
    const MotionOutput plain = clip.Evaluate(absolute, false);
    ExpectNear(plain.motionX, kC);
    ExpectNear(plain.motionStartX, kS);
    ExpectNear(plain.motionStopX, kE);
}

TEST(ClipMotionInput, NegativeSpeedReversesAndZeroSpeedStops)
{
    MotionClip clip({torvik::kMotionSlot});
    clip.clip.m_LoopTime = true;
    clip.SetStartStop(0, kS, kE);
    clip.SetSamples(0, kP, kC);
    // Backward over the loop point (cycle -1 to 0 is n = 1 with negative speed): S ∘ E⁻¹.
    const MotionOutput back = clip.Evaluate(Input(0.9f, 1.2f, -2.0f), false);
    EXPECT_NEAR(back.dt, 0.3f * 2.0f / 2.0f, 1e-5f);
    ExpectNear(Delta(back), torvik::mul(torvik::inverse(kP), torvik::mul(torvik::mul(kS, torvik::inverse(kE)), kC)));
    const MotionOutput still = clip.Evaluate(Input(0.9f, 1.2f, 0.0f), false);
    EXPECT_EQ(still.dt, 0.0f);
    EXPECT_EQ(still.velocity.z, 0.0f);
    EXPECT_EQ(still.angularVelocity.y, 0.0f);

    // The human pose reads its phase backward too: loop blend adds (1 - phase) of the delta pose.
    clip.clip.m_LoopBlend = true;
    clip.clip.m_DeltaPose.m_DoFArray[0] = 1.0f;
    torvik::HumanPose pose;
    torvik::HumanPoseInit(pose);
    torvik::EvaluateClipHumanPose(clip.clip, Input(0.0f, 0.25f, -1.0f), clip.current, back, pose);
    EXPECT_NEAR(pose.m_DoFArray[0], 0.75f, 1e-6f);
}

TEST(ClipMotionInput, RootDerivedMotionWithLoopBlendOfPositionXZ)
{
    MotionClip clip({torvik::kRootSlot});
    clip.clip.m_LoopTime = true;
    clip.clip.m_LoopBlendPositionXZ = true;
    clip.clip.m_KeepOriginalPositionY = false;
    const xform tilted(float3(0.3f, 1, 0.2f), torvik::normalize(float4(0.2f, 0.3f, 0, 0.9f)), float3(1, 1, 1));
    clip.SetStartStop(0, xform(float3(0.3f, 1, 0.2f), float4(0, 0, 0, 1), float3(1, 1, 1)),
                      xform(float3(2, 1, 5), float4(0, 0, 0, 1), float3(1, 1, 1)));
    clip.SetSamples(0, xform(float3(1, 1, 2), float4(0, 0, 0, 1), float3(1, 1, 1)), tilted);
    const MotionOutput m = clip.Evaluate(Input(0.2f, 0.4f), false);
    EXPECT_NEAR(m.velocity.x, 0.0f, 1e-6f);
    EXPECT_NEAR(m.velocity.z, 0.0f, 1e-6f);
    EXPECT_EQ(m.pivotWeight, 0.0f);
    EXPECT_NEAR(m.motionX.t.x, 0.0f, 1e-6f);
    EXPECT_NEAR(m.motionX.t.z, 0.0f, 1e-6f);
    // Only the turn about y remains of the motion.
    EXPECT_NEAR(m.angularVelocity.x, 0.0f, 1e-6f);
    EXPECT_NEAR(m.angularVelocity.z, 0.0f, 1e-6f);
    EXPECT_NEAR(m.motionX.q.x, 0.0f, 1e-6f);

    clip.clip.m_LoopBlendPositionXZ = false;
    EXPECT_EQ(clip.Evaluate(Input(0.2f, 0.4f), false).pivotWeight, 1.0f);
}

TEST(ClipMotionInput, LoopBlendSpreadsTheLoopErrorOverTheCycle)
{
    // Flat, yaw-only root curves keep the root-derived motion equal to the root, so rootX is
    // scale(err, phase) alone; the stored stop transform is off the sampled one by D.
    MotionClip clip({torvik::kRootSlot});
    clip.clip.m_LoopTime = true;
    clip.clip.m_LoopBlend = true;
    const xform start(float3(0, 0, 0), float4(0, 0, 0, 1), float3(1, 1, 1));
    const xform stop(float3(1, 0, 3), YawQ(40), float3(1, 1, 1));
    const xform drift(float3(0.2f, 0, 0.1f), YawQ(10), float3(1, 1, 1));
    clip.SetStartStop(0, start, stop);
    clip.clip.m_StartX = start;
    clip.clip.m_StopX = torvik::mul(stop, drift);
    const xform rc(float3(0.5f, 0, 1.5f), YawQ(25), float3(1, 1, 1));
    clip.SetSamples(0, start, rc);
    const MotionOutput m = clip.Evaluate(Input(0.0f, 0.5f), false);
    const xform err = torvik::inverse(drift);
    const xform half(err.t * 0.5f, torvik::normalize(float4(0.5f * err.q.x, 0.5f * err.q.y, 0.5f * err.q.z, err.q.w)),
                     float3(1, 1, 1));
    ExpectNear(m.rootX, half);

    clip.clip.m_LoopBlend = false;
    ExpectNear(clip.Evaluate(Input(0.0f, 0.5f), false).rootX, xform());
}

TEST(ClipMotionInput, RootDerivedOffsetsKeepTheOriginalPlacement)
{
    const xform start(float3(2, 0.5f, 3), YawQ(30), float3(1, 1, 1));
    const xform current(float3(4, 0.7f, 5), YawQ(50), float3(1, 1, 1));
    struct Row
    {
        const char* what;
        bool orientation, positionY, positionXZ;
        float level;
        xform expectedStart;
    } rows[] = {
        {"level only", false, false, false, 0.25f, xform(float3(2, 0.75f, 3), YawQ(30), float3(1, 1, 1))},
        {"original height: level above the start", false, true, false, 0.25f,
         xform(float3(2, 0.25f, 3), YawQ(30), float3(1, 1, 1))},
        {"original ground position: start at x = z = 0", false, false, true, 0.0f,
         xform(float3(0, 0.5f, 0), YawQ(30), float3(1, 1, 1))},
        {"original orientation: start facing forward", true, false, false, 0.0f,
         xform(float3(2, 0.5f, 3), float4(0, 0, 0, 1), float3(1, 1, 1))},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        MotionClip clip({torvik::kRootSlot});
        clip.clip.m_KeepOriginalOrientation = row.orientation;
        clip.clip.m_KeepOriginalPositionY = row.positionY;
        clip.clip.m_KeepOriginalPositionXZ = row.positionXZ;
        clip.clip.m_Level = row.level;
        clip.SetStartStop(0, start, current);
        clip.SetSamples(0, start, current);
        ClipMotionInput input = Input(0.0f, 0.5f);
        input.startRelative = false;
        const MotionOutput m = clip.Evaluate(input, false);
        ExpectNear(m.motionStartX, row.expectedStart);
        // The root stays where it was: rootX is the root seen from the offset motion.
        ExpectNear(torvik::mul(m.motionX, m.rootX), current);
    }
}

TEST(ClipMotionInput, OrientationOffsetWrapsIntoOneTurn)
{
    struct Row
    {
        float degrees, same;
    } rows[] = {{390.0f, 30.0f}, {200.0f, -160.0f}, {-200.0f, 160.0f}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.degrees);
        xform results[2];
        for (int k = 0; k < 2; ++k)
        {
            MotionClip clip({torvik::kRootSlot});
            clip.clip.m_OrientationOffsetY = k == 0 ? row.degrees : row.same;
            clip.SetSamples(0, kS, kC);
            ClipMotionInput input = Input(0.1f, 0.2f);
            input.startRelative = false;
            results[k] = clip.Evaluate(input, false).motionX;
        }
        ExpectNear(results[0], results[1]);
        ExpectSameRotation(results[1].q, torvik::quatMul(YawQ(row.same), kC.q));
    }
}

TEST(ClipMotionInput, MirroredHumanoidSwapsFeetAndFlipsVelocity)
{
    const xform leftStep(float3(-0.2f, 0, 0.3f), float4(0, 0, 0, 1), float3(1, 1, 1));
    const xform leftNext(float3(-0.2f, 0, 0.5f), float4(0, 0, 0, 1), float3(1, 1, 1));
    const xform right(float3(0.2f, 0, 0.1f), float4(0, 0, 0, 1), float3(1, 1, 1));
    MotionOutput results[2];
    for (int mirrored = 0; mirrored < 2; ++mirrored)
    {
        MotionClip clip({torvik::kMotionSlot, torvik::kLeftFootGoalSlot, torvik::kRightFootGoalSlot});
        clip.SetSamples(0, kP, kC);
        clip.SetSamples(1, leftStep, leftNext);
        clip.SetSamples(2, right, right);
        ClipMotionInput input = Input(0.1f, 0.3f);
        input.mirror = mirrored == 1;
        results[mirrored] = clip.Evaluate(input, true);
    }
    const MotionOutput& plain = results[0];
    const MotionOutput& mirror = results[1];
    EXPECT_GT(plain.leftFootSpeedT, 0.0f);
    EXPECT_EQ(plain.rightFootSpeedT, 0.0f);
    EXPECT_EQ(mirror.leftFootSpeedT, 0.0f);
    EXPECT_NEAR(mirror.rightFootSpeedT, plain.leftFootSpeedT, 1e-5f);
    EXPECT_NEAR(plain.leftFootSpeedT, 0.2f / 0.4f, 1e-5f);
    EXPECT_NEAR(mirror.velocity.x, -plain.velocity.x, 1e-5f);
    EXPECT_NEAR(mirror.velocity.z, plain.velocity.z, 1e-5f);
    EXPECT_NEAR(mirror.angularVelocity.y, -plain.angularVelocity.y, 1e-5f);
    EXPECT_NE(plain.velocity.x, 0.0f);
}

TEST(ClipMotionInput, HumanPoseGoalsFollowTheRoot)
{
    MotionClip clip({torvik::kRootSlot, torvik::kLeftFootGoalSlot});
    const xform root(float3(0, 1, 0), YawQ(90), float3(1, 1, 1));
    const xform goal(float3(1, 0, 0), float4(0, 0, 0, 1), float3(1, 1, 1));
    clip.SetSamples(0, root, root);
    clip.SetSamples(1, goal, goal);
    clip.clip.m_IndexArray[torvik::kMuscleSlot + 5] = 3; // a muscle read from the root's q.x curve
    MotionOutput motion;
    torvik::EvaluateClipMotion(clip.clip, Input(0.0f, 0.5f), clip.previous, clip.current, motion, true);
    torvik::HumanPose pose;
    torvik::HumanPoseInit(pose);
    torvik::EvaluateClipHumanPose(clip.clip, Input(0.0f, 0.5f), clip.current, motion, pose);
    ExpectNear(pose.m_RootX, motion.rootX);
    ExpectNear(pose.m_GoalArray[0].m_X, torvik::mul(motion.rootX, goal));
    EXPECT_EQ(pose.m_DoFArray[5], root.q.x);
    EXPECT_EQ(pose.m_DoFArray[6], 0.0f);
}

TEST(ClipMotionInput, LoopCyclesAndPowers)
{
    EXPECT_EQ(torvik::XformPower(kE, 0).t.x, 0.0f);
    ExpectNear(torvik::XformPower(kE, 2), torvik::mul(kE, kE));
    ExpectNear(torvik::ApplyLoopCycles(kC, kS, kE, 0, 1.0f), kC);
    ExpectNear(torvik::ApplyLoopCycles(kC, kS, kE, -1, 1.0f), torvik::mul(torvik::mul(kS, torvik::inverse(kE)), kC));
    ExpectNear(torvik::ApplyLoopCycles(kC, kS, kE, -1, -1.0f), torvik::mul(torvik::mul(kE, torvik::inverse(kS)), kC));

    torvik::HumanPose a, b, d;
    torvik::HumanPoseInit(a);
    torvik::HumanPoseInit(b);
    torvik::HumanPoseInit(d);
    a.m_RootX = kC;
    a.m_DoFArray[2] = 0.5f;
    b.m_RootX = kP;
    b.m_DoFArray[2] = 0.25f;
    torvik::HumanPoseSub(d, a, b);
    ExpectNear(d.m_RootX, torvik::mul(torvik::inverse(kP), kC));
    EXPECT_EQ(d.m_DoFArray[2], 0.25f);
    torvik::HumanPoseAdd(d, b, d);
    ExpectNear(d.m_RootX, kC);
    torvik::HumanPoseScale(d, a, 0.5f);
    EXPECT_EQ(d.m_DoFArray[2], 0.25f);
    EXPECT_NEAR(d.m_RootX.t.z, 0.4f, 1e-6f);
}
} // namespace
