#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/ParticleModules/PolynomialCurve.h"
#include "Runtime/ParticleModules/Tests/CurveTestHelpers.h"

namespace
{
const float kInf = std::numeric_limits<float>::infinity();

TEST(OptimizedPolynomialCurve, EligibilityByKeyCountAndEndTimes)
{
    struct Case
    {
        std::vector<float> times;
        bool expected;
    };
    const Case cases[] = {
        {{}, true},
        {{0.5f}, true},
        {{0.0f, 1.0f}, true},
        {{0.00005f, 1.0f}, true},
        {{0.0002f, 1.0f}, false},
        {{-0.00005f, 0.99995f}, true},
        {{0.0f, 0.9998f}, false},
        {{0.0f, 0.4f, 1.0f}, true},
        {{0.0f, 0.2f, 0.4f, 1.0f}, false},
        {{0.25f, 0.5f, 1.0f}, false},
    };
    for (const Case& c : cases)
    {
        AnimationCurve curve = CurveAtTimes(c.times);
        EXPECT_EQ(OptimizedPolynomialCurve::IsOptimizable(curve), c.expected) << c.times.size() << " keys";
        OptimizedPolynomialCurve form;
        form.splitTime = 7.0f;
        EXPECT_EQ(form.BuildFromAnimationCurve(curve, 1.0f), c.expected);
        if (!c.expected)
        {
            EXPECT_EQ(form.splitTime, 7.0f); // left as it was
        }
    }
}

TEST(PolynomialCurve, EligibilityCountsLeadingAndTrailingConstants)
{
    struct Case
    {
        int keys;
        float first;
        float last;
        bool expected;
    };
    const Case cases[] = {
        {0, 0.0f, 1.0f, true},  {9, 0.0f, 1.0f, true},  {10, 0.0f, 1.0f, false},
        {9, 0.1f, 1.0f, false}, {8, 0.1f, 1.0f, true},  {8, 0.0f, 0.9f, true},
        {7, 0.1f, 0.9f, true},  {8, 0.1f, 0.9f, false}, {1, 0.5f, 0.5f, true},
    };
    for (const Case& c : cases)
    {
        std::vector<float> times;
        for (int i = 0; i < c.keys; ++i)
            times.push_back(c.keys == 1 ? c.first : c.first + (c.last - c.first) * i / (c.keys - 1));
        AnimationCurve curve = CurveAtTimes(times);
        EXPECT_EQ(PolynomialCurve::IsOptimizable(curve), c.expected) << c.keys << " keys from " << c.first;
        PolynomialCurve form;
        EXPECT_EQ(form.BuildFromAnimationCurve(curve, 1.0f), c.expected);
        if (!c.expected)
        {
            // Never written past the eighth segment: the constant 0 instead.
            EXPECT_EQ(form.segmentCount, 1);
            EXPECT_EQ(form.segments[0][3], 0.0f);
            EXPECT_EQ(form.EvaluateIntegrated4(MakeFloat4(0.5f))[0], 0.0f);
        }
    }
}

// Both forms against the curve's own evaluation (clamped outside the keys) times the scale.
TEST(OptimizedPolynomialCurve, MatchesTheCurveWithTheScaleMultipliedIn)
{
    for (const NamedCurve& c : EligibleCurves())
    {
        for (float scale : {1.0f, -2.5f})
        {
            OptimizedPolynomialCurve form;
            ASSERT_TRUE(form.BuildFromAnimationCurve(c.curve, scale)) << c.name;
            // Between key times: at the end of a stepped segment the form still holds the step.
            for (float t = 0.015625f; t <= 1.0f; t += 0.03125f)
            {
                float expected = c.curve.Evaluate(t) * scale;
                EXPECT_NEAR(form.Evaluate(t), expected, 1e-5f * std::max(1.0f, std::fabs(expected)))
                    << c.name << " at " << t;
                EXPECT_EQ(form.Evaluate4(float4{t, 0.0f, t, 1.0f})[2], form.Evaluate(t));
            }
        }
    }
}

TEST(PolynomialCurve, MatchesTheCurveIncludingLeadingAndTrailingConstants)
{
    for (const NamedCurve& c : PolynomialCurves())
    {
        PolynomialCurve form;
        ASSERT_TRUE(form.BuildFromAnimationCurve(c.curve, 3.0f)) << c.name;
        EXPECT_EQ(form.times[form.segmentCount - 1], 1.01f) << c.name;
        for (float t = 0.015625f; t <= 1.0f; t += 0.03125f)
        {
            float expected = c.curve.EvaluateClamp(t) * 3.0f;
            EXPECT_NEAR(EvaluatePolynomial(form, t), expected, 1e-5f * std::max(1.0f, std::fabs(expected)))
                << c.name << " at " << t;
        }
    }
}

TEST(OptimizedPolynomialCurve, SplitsStrictlyAfterTheMiddleKey)
{
    AnimationCurve curve;
    curve.AddKey(Keyframe(0.0f, 1.0f, 0.0f, kInf)); // stepped: constant 1 to the middle key
    curve.AddKey(Keyframe(0.4f, 2.0f, 0.0f, kInf));
    curve.AddKey(Keyframe(1.0f, 3.0f));
    OptimizedPolynomialCurve form;
    ASSERT_TRUE(form.BuildFromAnimationCurve(curve, 1.0f));
    EXPECT_EQ(form.splitTime, 0.4f);
    float4 v = form.Evaluate4(float4{0.0f, 0.4f, std::nextafter(0.4f, 1.0f), 1.0f});
    EXPECT_EQ(v[0], 1.0f);
    EXPECT_EQ(v[1], 1.0f);
    EXPECT_EQ(v[2], 2.0f);
    EXPECT_EQ(v[3], 2.0f);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(form.segments[0][k], 0.0f);
}

TEST(OptimizedPolynomialCurve, TwoKeysRepeatTheSegmentPastTheEnd)
{
    AnimationCurve curve;
    curve.AddKey(Keyframe(0.0f, 0.0f, 1.0f, 1.0f));
    curve.AddKey(Keyframe(1.0f, 1.0f, 1.0f, 1.0f));
    OptimizedPolynomialCurve form;
    ASSERT_TRUE(form.BuildFromAnimationCurve(curve, 1.0f));
    EXPECT_EQ(form.splitTime, 1.0f);
    for (int s = 0; s < 2; ++s)
    {
        EXPECT_NEAR(form.segments[s][0], 0.0f, 1e-6f);
        EXPECT_NEAR(form.segments[s][1], 0.0f, 1e-6f);
        EXPECT_EQ(form.segments[s][2], 1.0f);
        EXPECT_EQ(form.segments[s][3], 0.0f);
    }
    EXPECT_NEAR(form.Evaluate(0.7f), 0.7f, 1e-6f);
    EXPECT_NEAR(form.Evaluate(1.5f), 0.5f, 1e-6f);
}

TEST(OptimizedPolynomialCurve, ScaleZeroAndKeylessGiveZeroCoefficients)
{
    OptimizedPolynomialCurve form;
    ASSERT_TRUE(form.BuildFromAnimationCurve(CurveAtTimes({0.0f, 0.5f, 1.0f}), 0.0f));
    for (auto& segment : form.segments)
        for (float c : segment)
            EXPECT_EQ(c, 0.0f);
    ASSERT_TRUE(form.BuildFromAnimationCurve(AnimationCurve(), 5.0f));
    EXPECT_EQ(form.Evaluate(0.5f), 0.0f);
    AnimationCurve one;
    one.AddKey(Keyframe(0.3f, 2.0f));
    ASSERT_TRUE(form.BuildFromAnimationCurve(one, 5.0f));
    EXPECT_EQ(form.Evaluate(0.1f), 10.0f);
    EXPECT_EQ(form.Evaluate(1.5f), 10.0f);
}

TEST(PolynomialCurve, LeadingConstantThenCubicsEndingAt101)
{
    AnimationCurve curve;
    curve.AddKey(Keyframe(0.25f, 2.0f, 0.0f, 1.0f));
    curve.AddKey(Keyframe(0.5f, 1.0f, -1.0f, kInf));
    curve.AddKey(Keyframe(1.0f, 4.0f));
    PolynomialCurve form;
    ASSERT_TRUE(form.BuildFromAnimationCurve(curve, 1.0f));
    ASSERT_EQ(form.segmentCount, 3);
    EXPECT_EQ(form.times[0], 0.25f);
    EXPECT_EQ(form.times[1], 0.5f);
    EXPECT_EQ(form.times[2], 1.01f);
    EXPECT_EQ(form.segments[0][3], 2.0f);
    EXPECT_EQ(form.segments[0][2], 0.0f);
    EXPECT_EQ(form.segments[1][2], 1.0f); // the out slope of the first key
    // The stepped key makes its segment the constant of the key's value.
    EXPECT_EQ(form.segments[2][0], 0.0f);
    EXPECT_EQ(form.segments[2][1], 0.0f);
    EXPECT_EQ(form.segments[2][2], 0.0f);
    EXPECT_EQ(form.segments[2][3], 1.0f);
}

// Integrals of both forms against double-precision Simpson integration of the curve.
TEST(PolynomialCurve, IntegralsMatchSimpsonIntegration)
{
    const float4 times = {0.1f, 0.37f, 0.5f, 1.0f};
    for (const NamedCurve& c : PolynomialCurves())
    {
        PolynomialCurve once, twice;
        ASSERT_TRUE(once.BuildFromAnimationCurve(c.curve, 2.0f));
        twice = once;
        once.Integrate();
        twice.DoubleIntegrate();
        float4 i4 = once.EvaluateIntegrated4(times);
        float4 d4 = twice.EvaluateDoubleIntegrated4(times);
        for (int k = 0; k < 4; ++k)
        {
            double i = SimpsonIntegral(c.curve, 2.0, times[k], false);
            double d = SimpsonIntegral(c.curve, 2.0, times[k], true);
            EXPECT_NEAR(i4[k], i, 1e-4 * std::max(std::fabs(i), 0.01)) << c.name << " I(" << times[k] << ")";
            EXPECT_NEAR(d4[k], d, 1e-4 * std::max(std::fabs(d), 0.01)) << c.name << " D(" << times[k] << ")";
        }
    }
}

TEST(OptimizedPolynomialCurve, IntegralsMatchSimpsonIntegration)
{
    const float4 times = {0.1f, 0.37f, 0.5f, 1.0f};
    for (const NamedCurve& c : EligibleCurves())
    {
        OptimizedPolynomialCurve once, twice;
        ASSERT_TRUE(once.BuildFromAnimationCurve(c.curve, -1.5f));
        twice = once;
        once.Integrate();
        twice.DoubleIntegrate();
        float4 i4 = once.EvaluateIntegrated4(times);
        float4 d4 = twice.EvaluateDoubleIntegrated4(times);
        for (int k = 0; k < 4; ++k)
        {
            double i = SimpsonIntegral(c.curve, -1.5, times[k], false);
            double d = SimpsonIntegral(c.curve, -1.5, times[k], true);
            EXPECT_NEAR(i4[k], i, 1e-4 * std::max(std::fabs(i), 0.01)) << c.name << " I(" << times[k] << ")";
            EXPECT_NEAR(d4[k], d, 1e-4 * std::max(std::fabs(d), 0.01)) << c.name << " D(" << times[k] << ")";
        }
    }
}

TEST(PolynomialCurve, ConstantOneIntegratesToTAndHalfTSquared)
{
    AnimationCurve flat;
    flat.SetConstant(1.0f);
    PolynomialCurve once, twice;
    ASSERT_TRUE(once.BuildFromAnimationCurve(flat, 1.0f));
    twice = once;
    once.Integrate();
    twice.DoubleIntegrate();
    OptimizedPolynomialCurve oOnce, oTwice;
    ASSERT_TRUE(oOnce.BuildFromAnimationCurve(flat, 1.0f));
    oTwice = oOnce;
    oOnce.Integrate();
    oTwice.DoubleIntegrate();
    const float4 t = {0.0f, 0.25f, 0.5f, 1.0f};
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_FLOAT_EQ(once.EvaluateIntegrated4(t)[k], t[k]);
        EXPECT_FLOAT_EQ(twice.EvaluateDoubleIntegrated4(t)[k], t[k] * t[k] / 2.0f);
        EXPECT_FLOAT_EQ(oOnce.EvaluateIntegrated4(t)[k], t[k]);
        EXPECT_FLOAT_EQ(oTwice.EvaluateDoubleIntegrated4(t)[k], t[k] * t[k] / 2.0f);
    }
    // Past the last end: all four give 1, some continue the last segment.
    float4 allPast = once.EvaluateIntegrated4(float4{2.0f, 3.0f, 4.0f, 5.0f});
    float4 somePast = once.EvaluateIntegrated4(float4{0.5f, 2.0f, 3.0f, 1.0f});
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(allPast[k], 1.0f);
    EXPECT_FLOAT_EQ(somePast[0], 0.5f);
    EXPECT_FLOAT_EQ(somePast[1], 2.0f);
    EXPECT_FLOAT_EQ(somePast[2], 3.0f);
    EXPECT_FLOAT_EQ(somePast[3], 1.0f);
    // Ranges: the optimized form stops at 1, the eight-segment form at its end 1.01.
    EXPECT_FLOAT_EQ(oOnce.FindMinMaxIntegrated().y, 1.0f);
    EXPECT_FLOAT_EQ(once.FindMinMaxIntegrated().y, 1.01f);
    EXPECT_FLOAT_EQ(twice.FindMinMaxDoubleIntegrated().y, 0.5f);
    EXPECT_FLOAT_EQ(oTwice.FindMinMaxDoubleIntegrated().y, 0.5f);
}

// A curve going negative then positive: the integral dips below 0 before it rises.
TEST(PolynomialCurve, IntegratedRangesFindTheTurningPoints)
{
    AnimationCurve curve;
    curve.AddKey(Keyframe(0.0f, -1.0f, 2.0f, 2.0f));
    curve.AddKey(Keyframe(1.0f, 1.0f, 2.0f, 2.0f)); // value 2t - 1, integral t² - t
    PolynomialCurve poly;
    ASSERT_TRUE(poly.BuildFromAnimationCurve(curve, 1.0f));
    poly.Integrate();
    Vector2f range = poly.FindMinMaxIntegrated();
    EXPECT_NEAR(range.x, -0.25f, 1e-5f);
    EXPECT_NEAR(range.y, 1.01f * 1.01f - 1.01f, 1e-5f);
    OptimizedPolynomialCurve form;
    ASSERT_TRUE(form.BuildFromAnimationCurve(curve, 1.0f));
    form.Integrate();
    range = form.FindMinMaxIntegrated();
    EXPECT_NEAR(range.x, -0.25f, 1e-5f);
    EXPECT_NEAR(range.y, 0.0f, 1e-6f);
}

TEST(SolveCubic, FindsTheRealRoots)
{
    struct Case
    {
        const char* name;
        double a, b, c, d;
        std::vector<double> roots;
    };
    const Case cases[] = {
        {"three distinct", 1, -6, 11, -6, {1, 2, 3}},
        {"one real", 1, -2, 1, -2, {2}},
        {"double and single", 1, 0, -3, 2, {-2, 1, 1}},
        {"triple", 1, -3, 3, -1, {1, 1, 1}},
        {"scaled negative leading", -2, 0, 2, 0, {-1, 0, 1}},
        {"small leading is a quadratic", 0.00005, 1, -3, 2, {1, 2}},
        {"quadratic without real roots", 0, 1, 0, 1, {}},
        {"linear", 0, 0, 2, -4, {2}},
        {"constant", 0, 0, 0, 1, {}},
        {"one real large", 1, 0, 0, 27, {-3}},
    };
    for (const Case& c : cases)
    {
        double roots[3];
        int count = SolveCubic(c.a, c.b, c.c, c.d, roots);
        ASSERT_EQ(count, static_cast<int>(c.roots.size())) << c.name;
        std::vector<double> found(roots, roots + count);
        std::sort(found.begin(), found.end());
        for (int i = 0; i < count; ++i)
            EXPECT_NEAR(found[i], c.roots[i], 1e-4) << c.name << " root " << i;
    }
}
} // namespace
