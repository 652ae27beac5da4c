#include "Runtime/Core/Math/KeyedVectorCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
const float kInf = std::numeric_limits<float>::infinity();
}

TEST(KeyedVector3Curve, EvaluatesEachComponentClamped)
{
    KeyedVector3Curve curve;
    EXPECT_EQ(Vector3f(0, 0, 0), curve.Evaluate(1.0f));
    EXPECT_EQ(std::make_pair(kInf, -kInf), curve.GetRange());

    EXPECT_EQ(0, curve.AddKey(KeyedVector3Curve::Key(0.0f, Vector3f(0, 10, -2))));
    EXPECT_EQ(1, curve.AddKey(KeyedVector3Curve::Key(1.0f, Vector3f(1, 20, -4))));
    EXPECT_EQ(-1, curve.AddKey(KeyedVector3Curve::Key(1.0f, Vector3f(5, 5, 5))));

    Vector3f mid = curve.Evaluate(0.25f);
    EXPECT_FLOAT_EQ(0.15625f, mid.x);
    EXPECT_FLOAT_EQ(11.5625f, mid.y);
    EXPECT_FLOAT_EQ(-2.3125f, mid.z);
    EXPECT_EQ(Vector3f(0, 10, -2), curve.Evaluate(-5.0f));
    EXPECT_EQ(Vector3f(1, 20, -4), curve.Evaluate(1.0f));
    EXPECT_EQ(Vector3f(1, 20, -4), curve.Evaluate(kInf));
    EXPECT_EQ(Vector3f(0, 10, -2), curve.Evaluate(-kInf));
    EXPECT_TRUE(std::isnan(curve.Evaluate(std::numeric_limits<float>::quiet_NaN()).y));

    KeyedVector3Curve::Cache external;
    EXPECT_FLOAT_EQ(11.5625f, curve.Evaluate(0.25f, &external).y);
}

TEST(KeyedVector3Curve, StepsOnlyTheComponentWithAnInfiniteSlope)
{
    KeyedVector3Curve curve;
    curve.AddKey(KeyedVector3Curve::Key(0.0f, Vector3f(0, 0, 0), Vector3f(0, 0, 0), Vector3f(0, kInf, 0)));
    curve.AddKey(KeyedVector3Curve::Key(1.0f, Vector3f(1, 1, 1)));
    Vector3f v = curve.Evaluate(0.5f);
    EXPECT_FLOAT_EQ(0.5f, v.x);
    EXPECT_EQ(0.0f, v.y);
    EXPECT_FLOAT_EQ(0.5f, v.z);
}

TEST(KeyedQuaternionCurve, StepsAllComponentsWhenAnySlopeIsInfinite)
{
    KeyedQuaternionCurve curve;
    EXPECT_EQ(Quaternionf::identity(), curve.Evaluate(0.0f));
    Quaternionf a(0, 0, 0, 1), b(0, 1, 0, 0), zero(0, 0, 0, 0);
    curve.AddKey(KeyedQuaternionCurve::Key(0.0f, a, zero, Quaternionf(0, 0, kInf, 0)));
    curve.AddKey(KeyedQuaternionCurve::Key(1.0f, b));
    EXPECT_EQ(a, curve.Evaluate(0.5f));

    KeyedQuaternionCurve smooth;
    smooth.AddKey(KeyedQuaternionCurve::Key(0.0f, a));
    smooth.AddKey(KeyedQuaternionCurve::Key(1.0f, b));
    Quaternionf half = smooth.Evaluate(0.5f);
    EXPECT_FLOAT_EQ(0.5f, half.y);
    EXPECT_FLOAT_EQ(0.5f, half.w);
    EXPECT_EQ(std::make_pair(0.0f, 1.0f), smooth.GetRange());
}

// The infinity modes apply to Evaluate only; EvaluateClamp and the clamp cache stay clamped.
TEST(KeyedVector3Curve, InfinityModesWrapTimesOutsideTheKeys)
{
    struct Case
    {
        int32_t pre, post;
        float time;
        float evaluated; // x of Evaluate
    };
    // Keys (0, x 0) and (2, x 2) with slope 1: x equals the wrapped time.
    const Case cases[] = {
        {2, 2, 3.0f, 2.0f},  {2, 2, -1.0f, 0.0f}, {1, 1, 3.0f, 1.0f},  {1, 1, -0.5f, 1.5f}, {0, 0, 3.0f, 1.0f},
        {0, 0, -0.5f, 0.5f}, {3, 3, 2.5f, 0.5f},  {2, 1, -1.0f, 0.0f}, {1, 2, 5.0f, 2.0f},  {1, 1, 1.5f, 1.5f},
    };
    for (const Case& c : cases)
    {
        KeyedVector3Curve curve;
        curve.AddKey(KeyedVector3Curve::Key(0.0f, Vector3f(0, 0, 0), Vector3f(1, 1, 1), Vector3f(1, 1, 1)));
        curve.AddKey(KeyedVector3Curve::Key(2.0f, Vector3f(2, 0, 0), Vector3f(1, 1, 1), Vector3f(1, 1, 1)));
        curve.SetPreInfinityCode(c.pre);
        curve.SetPostInfinityCode(c.post);
        EXPECT_NEAR(c.evaluated, curve.Evaluate(c.time).x, 1e-5f) << c.pre << "/" << c.post << " at " << c.time;
        const float clamped = std::fmin(std::fmax(c.time, 0.0f), 2.0f);
        EXPECT_NEAR(clamped, curve.EvaluateClamp(c.time).x, 1e-5f);
    }
    KeyedVector3Curve repeating;
    repeating.AddKey(KeyedVector3Curve::Key(0.0f, Vector3f(0, 0, 0)));
    repeating.AddKey(KeyedVector3Curve::Key(1.0f, Vector3f(1, 0, 0)));
    repeating.SetPostInfinityCode(1);
    EXPECT_TRUE(std::isnan(repeating.Evaluate(kInf).x)) << "a cycle has no phase at infinity";
    EXPECT_EQ(4, repeating.GetRotationOrder());
}
