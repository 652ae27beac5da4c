#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Diagnostics/Tests/AssertCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Keys (0, 0) and (1, 1) with flat slopes: a smoothstep.
class AnimationCurveSmoothstep : public testing::Test
{
protected:
    void SetUp() override
    {
        curve.AddKey(Keyframe(0.0f, 0.0f));
        curve.AddKey(Keyframe(1.0f, 1.0f));
    }
    AnimationCurve curve;
};
}

TEST(AnimationCurve, NewCurveDefaults)
{
    AnimationCurve curve;
    EXPECT_EQ(0, curve.GetKeyCount());
    EXPECT_EQ(kInfinityClamp, curve.GetPreInfinityCode());
    EXPECT_EQ(kInfinityClamp, curve.GetPostInfinityCode());
    EXPECT_EQ(4, curve.GetRotationOrder());
    EXPECT_EQ(kMemDynamicArray, curve.GetKeys().get_memory_label());
    EXPECT_EQ(std::make_pair(kInf, -kInf), curve.GetRange());
    EXPECT_EQ(0.0f, curve.Evaluate(0.5f));
    EXPECT_EQ(0.0f, curve.EvaluateClamp(0.5f));
    AnimationCurve::Cache cache;
    EXPECT_EQ(0, cache.index);
    EXPECT_EQ(kInf, cache.start);
}

TEST_F(AnimationCurveSmoothstep, EvaluatesHermiteSegment)
{
    EXPECT_FLOAT_EQ(0.5f, curve.Evaluate(0.5f));
    EXPECT_FLOAT_EQ(0.15625f, curve.Evaluate(0.25f));
    EXPECT_FLOAT_EQ(0.84375f, curve.Evaluate(0.75f));
    // Same values through the clamp cache and through an external cache.
    AnimationCurve::Cache cache;
    EXPECT_FLOAT_EQ(0.15625f, curve.Evaluate(0.25f, &cache));
    EXPECT_FLOAT_EQ(0.15625f, curve.EvaluateClamp(0.25f));
    EXPECT_EQ(std::make_pair(0.0f, 1.0f), curve.GetRange());
}

TEST_F(AnimationCurveSmoothstep, InfinityModes)
{
    struct Case
    {
        int wrapMode; // script wrap mode
        float time;
        float expected;
    };
    const Case cases[] = {
        {3, 5.0f, 1.0f},      // clamp
        {2, 1.25f, 0.15625f}, // repeat
        {4, 1.25f, 0.84375f}, // ping-pong: reflected to 0.75
        {0, 1.25f, 0.15625f}, // default: repeat, uncached
        {2, 1.0f, 0.0f},      // repeat at the last key wraps to the first
        {3, 1.0f, 1.0f},      // clamp at the last key
        {4, 1.0f, 1.0f},      // ping-pong at the last key
        {4, 2.25f, 0.15625f}, // ping-pong second repetition goes forward again
        {2, 7.75f, 0.84375f},
    };
    for (const Case& c : cases)
    {
        curve.SetPostInfinity(c.wrapMode);
        EXPECT_FLOAT_EQ(c.expected, curve.Evaluate(c.time)) << "mode " << c.wrapMode << " time " << c.time;
        // And again, now possibly from the cache.
        EXPECT_FLOAT_EQ(c.expected, curve.Evaluate(c.time)) << "mode " << c.wrapMode << " time " << c.time;
    }
    const Case before[] = {
        {3, -5.0f, 0.0f},
        {2, -0.75f, 0.15625f},
        {4, -0.25f, 0.15625f},
        {0, -0.75f, 0.15625f},
    };
    for (const Case& c : before)
    {
        curve.SetPreInfinity(c.wrapMode);
        EXPECT_FLOAT_EQ(c.expected, curve.Evaluate(c.time)) << "mode " << c.wrapMode << " time " << c.time;
        EXPECT_FLOAT_EQ(c.expected, curve.Evaluate(c.time)) << "mode " << c.wrapMode << " time " << c.time;
    }
}

TEST(AnimationCurve, WrapModeMapping)
{
    const int expected[] = {3, 2, 1, 2, 0, 2, 2};
    const int modes[] = {0, 1, 2, 3, 4, 5, -1};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(expected[i], AnimationCurve::WrapModeToInfinityCode(modes[i]));
}

TEST_F(AnimationCurveSmoothstep, RepeatCacheCoversTheRepetition)
{
    curve.SetPostInfinity(2);
    EXPECT_FLOAT_EQ(0.15625f, curve.Evaluate(3.25f));
    // Another time of the same repetition answers from the offset cache.
    EXPECT_FLOAT_EQ(0.84375f, curve.Evaluate(3.75f));
    EXPECT_FLOAT_EQ(0.5f, curve.Evaluate(0.5f));
}

TEST(AnimationCurve, StepSegments)
{
    AnimationCurve curve;
    curve.AddKey(Keyframe(0.0f, 2.0f, 0.0f, kInf));
    curve.AddKey(Keyframe(1.0f, 5.0f));
    curve.AddKey(Keyframe(2.0f, 1.0f, kInf, 0.0f));
    EXPECT_EQ(2.0f, curve.Evaluate(0.0f));
    EXPECT_EQ(2.0f, curve.Evaluate(0.99f));
    EXPECT_EQ(5.0f, curve.Evaluate(1.0f));
    EXPECT_EQ(5.0f, curve.Evaluate(1.5f));
    curve.SetPostInfinity(4); // uncached path
    EXPECT_EQ(5.0f, curve.Evaluate(2.5f));
}

TEST(AnimationCurve, AddKeyKeepsOrderAndRejectsDuplicates)
{
    AnimationCurve curve;
    EXPECT_EQ(0, curve.AddKey(Keyframe(2.0f, 1.0f)));
    EXPECT_EQ(0, curve.AddKey(Keyframe(1.0f, 2.0f)));
    EXPECT_EQ(2, curve.AddKey(Keyframe(3.0f, 3.0f)));
    EXPECT_EQ(1, curve.AddKey(Keyframe(1.5f, 4.0f)));
    curve.Evaluate(1.2f);
    EXPECT_EQ(-1, curve.AddKey(Keyframe(1.5f, 9.0f)));
    ASSERT_EQ(4, curve.GetKeyCount());
    EXPECT_EQ(4.0f, curve.GetKey(1).value);
    const float times[] = {1.0f, 1.5f, 2.0f, 3.0f};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(times[i], curve.GetKey(i).time);
    // The rejected add still reset the caches: evaluation is correct.
    EXPECT_FLOAT_EQ(4.0f, curve.Evaluate(1.5f));
}

TEST(AnimationCurve, AutoTangentsAndSmoothing)
{
    AnimationCurve curve;
    EXPECT_EQ(0, curve.AddKeyAutoTangents(0.0f, 0.0f));
    EXPECT_EQ(1, curve.AddKeyAutoTangents(1.0f, 1.0f));
    EXPECT_EQ(2, curve.AddKeyAutoTangents(2.0f, 0.0f));
    EXPECT_EQ(-1, curve.AddKeyAutoTangents(2.0f, 5.0f));
    EXPECT_EQ(0.0f, curve.GetKey(1).inSlope);
    EXPECT_EQ(0.0f, curve.GetKey(1).outSlope);
    EXPECT_EQ(1.0f, curve.GetKey(0).outSlope);
    EXPECT_EQ(-1.0f, curve.GetKey(2).inSlope);

    curve.SmoothTangents(1, 1.0f); // all weight on the left side
    EXPECT_EQ(1.0f, curve.GetKey(1).outSlope);
    curve.SmoothTangents(1, -1.0f);
    EXPECT_EQ(-1.0f, curve.GetKey(1).inSlope);
    curve.SmoothTangents(7, 0.0f); // out of range: nothing

    curve.SetTangentsLinear();
    EXPECT_EQ(1.0f, curve.GetKey(0).outSlope);
    EXPECT_EQ(1.0f, curve.GetKey(1).inSlope);
    EXPECT_EQ(-1.0f, curve.GetKey(1).outSlope);
    EXPECT_FLOAT_EQ(0.5f, curve.Evaluate(0.5f));
}

TEST(AnimationCurve, ClosePairsStillEvaluate)
{
    AnimationCurve curve;
    curve.AddKey(Keyframe(0.0f, 0.0f));
    curve.AddKey(Keyframe(0.00001f, 1.0f));
    float v = curve.Evaluate(0.000005f);
    EXPECT_TRUE(std::isfinite(v));
    EXPECT_FLOAT_EQ(1.0f, curve.Evaluate(0.00001f));
    EXPECT_TRUE(std::isfinite(curve.EvaluateClamp(0.000005f)));
    // Smoothing across keys closer than 1e-5 gives a finite slope.
    curve.AddKey(Keyframe(0.000015f, 2.0f));
    curve.SmoothTangents(1, 0.0f);
    EXPECT_EQ(0.0f, curve.GetKey(1).inSlope);
}

TEST(AnimationCurve, EvaluateClampAtEnds)
{
    AnimationCurve curve;
    curve.AddKey(Keyframe(1.0f, 3.0f, 0.0f, 2.0f));
    curve.AddKey(Keyframe(2.0f, 7.0f, 5.0f, 0.0f));
    curve.SetPostInfinity(2);
    curve.SetPreInfinity(4);
    EXPECT_EQ(3.0f, curve.EvaluateClamp(-10.0f));
    EXPECT_EQ(3.0f, curve.EvaluateClamp(0.5f));
    EXPECT_EQ(7.0f, curve.EvaluateClamp(2.0f));
    EXPECT_EQ(7.0f, curve.EvaluateClamp(100.0f));
    EXPECT_EQ(3.0f, curve.EvaluateClamp(-kInf));
    EXPECT_EQ(7.0f, curve.EvaluateClamp(kInf));
}

TEST(AnimationCurve, BadInputs)
{
    AnimationCurve curve;
    curve.AddKey(Keyframe(0.0f, 0.0f));
    curve.AddKey(Keyframe(1.0f, 1.0f));

    // Clamp ends give the end values even for infinite times.
    EXPECT_EQ(1.0f, curve.Evaluate(kInf));
    EXPECT_EQ(0.0f, curve.Evaluate(-kInf));
    EXPECT_TRUE(std::isnan(curve.Evaluate(kNaN)));
    EXPECT_TRUE(std::isnan(curve.EvaluateClamp(kNaN)));
    EXPECT_FLOAT_EQ(0.5f, curve.Evaluate(0.5f)); // NaN left no broken cache behind

    // Repeat and ping-pong have no phase at infinity: NaN, no hang.
    for (int mode : {0, 2, 4})
    {
        curve.SetPostInfinity(mode);
        curve.SetPreInfinity(mode);
        EXPECT_TRUE(std::isnan(curve.Evaluate(kInf))) << mode;
        EXPECT_TRUE(std::isnan(curve.Evaluate(-kInf))) << mode;
        EXPECT_TRUE(std::isnan(curve.Evaluate(kNaN))) << mode;
        EXPECT_FLOAT_EQ(0.5f, curve.Evaluate(0.5f)) << mode;
        EXPECT_FLOAT_EQ(0.5f, curve.Evaluate(10.5f)) << mode;
    }

    // Infinite or NaN key times at the ends: 0.
    AnimationCurve broken;
    Keyframe keys[3] = {Keyframe(0.0f, 4.0f), Keyframe(1.0f, 5.0f), Keyframe(kInf, 6.0f)};
    broken.Assign(keys, keys + 3);
    EXPECT_EQ(0.0f, broken.Evaluate(0.5f));
    keys[2].time = kNaN;
    broken.Assign(keys, keys + 3);
    EXPECT_EQ(0.0f, broken.Evaluate(0.5f));

    // A stale external cache from another curve is no danger.
    AnimationCurve::Cache stale;
    stale.index = 1000;
    EXPECT_FLOAT_EQ(0.5f, curve.Evaluate(0.5f, &stale));

    // Two keys at the same time (from data) do not divide by zero into a hang.
    Keyframe same[2] = {Keyframe(1.0f, 2.0f), Keyframe(1.0f, 3.0f)};
    AnimationCurve flat;
    flat.Assign(same, same + 2);
    flat.SetPostInfinity(2);
    EXPECT_FALSE(std::isnan(flat.Evaluate(4.0f)));
    flat.SetPostInfinity(0);
    EXPECT_FALSE(std::isnan(flat.Evaluate(4.0f)));
}

TEST(AnimationCurve, RemoveInvalidKeysAndEdits)
{
    AnimationCurve curve;
    Keyframe keys[] = {Keyframe(0.0f, 1.0f), Keyframe(0.5f, kNaN), Keyframe(1.0f, 2.0f), Keyframe(kInf, 3.0f),
                       Keyframe(2.0f, -kInf)};
    curve.Assign(keys, keys + 5);
    curve.RemoveInvalidKeys();
    ASSERT_EQ(2, curve.GetKeyCount());
    EXPECT_EQ(0.0f, curve.GetKey(0).time);
    EXPECT_EQ(1.0f, curve.GetKey(1).time);

    curve.GetKeysForEdit()[1].outSlope = 4.0f;
    curve.GetKeysForEdit()[1].inSlope = 6.0f;
    curve.ScaleTime(2.0f);
    EXPECT_EQ(2.0f, curve.GetKey(1).time);
    EXPECT_EQ(3.0f, curve.GetKey(1).inSlope);
    EXPECT_EQ(2.0f, curve.GetKey(1).outSlope);

    curve.AddKey(Keyframe(5.0f, 0.0f));
    curve.EraseKeys(1, 2);
    ASSERT_EQ(2, curve.GetKeyCount());
    EXPECT_EQ(5.0f, curve.GetKey(1).time);
    curve.EraseKeys(-3, 99);
    EXPECT_EQ(0, curve.GetKeyCount());

    Keyframe unsorted[] = {Keyframe(3.0f, 1.0f), Keyframe(1.0f, 2.0f), Keyframe(2.0f, 3.0f)};
    curve.Assign(unsorted, unsorted + 3);
    curve.Sort();
    EXPECT_EQ(1.0f, curve.GetKey(0).time);
    EXPECT_EQ(3.0f, curve.GetKey(2).time);
}

TEST(AnimationCurve, SingleKeyAndCopies)
{
    AnimationCurve curve;
    curve.AddKey(Keyframe(3.0f, 42.0f));
    EXPECT_EQ(42.0f, curve.Evaluate(-100.0f));
    EXPECT_EQ(42.0f, curve.EvaluateClamp(kNaN));

    AnimationCurve copy = curve;
    copy.AddKey(Keyframe(4.0f, 0.0f));
    EXPECT_EQ(1, curve.GetKeyCount());
    EXPECT_EQ(2, copy.GetKeyCount());
}

TEST(AnimationCurve, KeyIndexOutsideTheKeysFailsAnAssert)
{
    AnimationCurve curve;
    curve.AddKey(Keyframe(0.0f, 1.0f));
    EXPECT_EQ(FailedAssertMessage([&] { (void)curve.GetKey(0); }), "");
    EXPECT_EQ(FailedAssertMessage([&] { (void)curve.GetKey(1); }), "AnimationCurve::GetKey: index outside the keys");
    EXPECT_EQ(FailedAssertMessage([&] { (void)curve.GetKey(-1); }), "AnimationCurve::GetKey: index outside the keys");
}

TEST(AnimationCurve, ConstantAndRampReplaceTheKeysAndTheCache)
{
    AnimationCurve curve;
    curve.AddKey(Keyframe(0.0f, 5.0f));
    curve.AddKey(Keyframe(2.0f, 7.0f));
    EXPECT_EQ(curve.Evaluate(1.0f), 6.0f); // caches the old segment
    curve.SetConstant(3.0f);
    ASSERT_EQ(curve.GetKeyCount(), 2);
    EXPECT_EQ(curve.GetKey(0), Keyframe(0.0f, 3.0f, 0.0f, 0.0f));
    EXPECT_EQ(curve.GetKey(1), Keyframe(1.0f, 3.0f, 0.0f, 0.0f));
    EXPECT_EQ(curve.Evaluate(1.0f), 3.0f);

    curve.SetLinearRamp();
    ASSERT_EQ(curve.GetKeyCount(), 2);
    EXPECT_EQ(curve.GetKey(0), Keyframe(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(curve.GetKey(1), Keyframe(1.0f, 1.0f, 1.0f, 0.0f));
    EXPECT_FLOAT_EQ(curve.Evaluate(0.25f), 0.25f);

    // A value that is not finite leaves no key rather than two broken ones.
    curve.SetConstant(kNaN);
    EXPECT_EQ(curve.GetKeyCount(), 0);
    curve.SetConstant(kInf);
    EXPECT_EQ(curve.GetKeyCount(), 0);
}

TEST(AnimationCurve, CalculateCacheDataGivesTheSegmentCubic)
{
    struct Case
    {
        const char* name;
        Keyframe left, right;
        float cubic, quadratic, linear, constant;
    };
    const Case cases[] = {
        {"straight line", Keyframe(0.0f, 0.0f, 1.0f, 1.0f), Keyframe(1.0f, 1.0f, 1.0f, 1.0f), 0, 0, 1, 0},
        {"smoothstep over two seconds", Keyframe(1.0f, 0.0f), Keyframe(3.0f, 4.0f), -1.0f, 3.0f, 0, 0},
        {"stepped out slope", Keyframe(0.0f, 2.0f, 0.0f, kInf), Keyframe(1.0f, 5.0f), 0, 0, 0, 2},
        {"stepped in slope", Keyframe(0.0f, 2.0f, 0.0f, 1.0f), Keyframe(1.0f, 5.0f, kInf, 0.0f), 0, 0, 0, 2},
    };
    for (const Case& c : cases)
    {
        AnimationCurve curve;
        curve.AddKey(c.left);
        curve.AddKey(c.right);
        AnimationCurve::Cache cache;
        curve.CalculateCacheData(cache, 0, 1, 0.5f);
        EXPECT_EQ(cache.start, c.left.time + 0.5f) << c.name;
        EXPECT_EQ(cache.end, c.right.time + 0.5f) << c.name;
        EXPECT_FLOAT_EQ(cache.cubic, c.cubic) << c.name;
        EXPECT_FLOAT_EQ(cache.quadratic, c.quadratic) << c.name;
        EXPECT_FLOAT_EQ(cache.linear, c.linear) << c.name;
        EXPECT_FLOAT_EQ(cache.constant, c.constant) << c.name;
    }
}
