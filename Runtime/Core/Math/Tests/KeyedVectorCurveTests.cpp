#include "Runtime/Core/Math/KeyedVectorCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
const float kInf = std::numeric_limits<float>::infinity();
}

TEST(Vector3Curve, EvaluatesEachComponentClamped)
{
    Vector3Curve curve;
    EXPECT_EQ(Vector3f(0, 0, 0), curve.Evaluate(1.0f));
    EXPECT_EQ(std::make_pair(kInf, -kInf), curve.GetRange());

    EXPECT_EQ(0, curve.AddKey(Vector3Curve::Key(0.0f, Vector3f(0, 10, -2))));
    EXPECT_EQ(1, curve.AddKey(Vector3Curve::Key(1.0f, Vector3f(1, 20, -4))));
    EXPECT_EQ(-1, curve.AddKey(Vector3Curve::Key(1.0f, Vector3f(5, 5, 5))));

    Vector3f mid = curve.Evaluate(0.25f);
    EXPECT_FLOAT_EQ(0.15625f, mid.x);
    EXPECT_FLOAT_EQ(11.5625f, mid.y);
    EXPECT_FLOAT_EQ(-2.3125f, mid.z);
    EXPECT_EQ(Vector3f(0, 10, -2), curve.Evaluate(-5.0f));
    EXPECT_EQ(Vector3f(1, 20, -4), curve.Evaluate(1.0f));
    EXPECT_EQ(Vector3f(1, 20, -4), curve.Evaluate(kInf));
    EXPECT_EQ(Vector3f(0, 10, -2), curve.Evaluate(-kInf));
    EXPECT_TRUE(std::isnan(curve.Evaluate(std::numeric_limits<float>::quiet_NaN()).y));

    Vector3Curve::Cache external;
    EXPECT_FLOAT_EQ(11.5625f, curve.Evaluate(0.25f, &external).y);
}

TEST(Vector3Curve, StepsOnlyTheComponentWithAnInfiniteSlope)
{
    Vector3Curve curve;
    curve.AddKey(Vector3Curve::Key(0.0f, Vector3f(0, 0, 0), Vector3f(0, 0, 0), Vector3f(0, kInf, 0)));
    curve.AddKey(Vector3Curve::Key(1.0f, Vector3f(1, 1, 1)));
    Vector3f v = curve.Evaluate(0.5f);
    EXPECT_FLOAT_EQ(0.5f, v.x);
    EXPECT_EQ(0.0f, v.y);
    EXPECT_FLOAT_EQ(0.5f, v.z);
}

TEST(QuaternionCurve, StepsAllComponentsWhenAnySlopeIsInfinite)
{
    QuaternionCurve curve;
    EXPECT_EQ(Quaternionf::identity(), curve.Evaluate(0.0f));
    Quaternionf a(0, 0, 0, 1), b(0, 1, 0, 0), zero(0, 0, 0, 0);
    curve.AddKey(QuaternionCurve::Key(0.0f, a, zero, Quaternionf(0, 0, kInf, 0)));
    curve.AddKey(QuaternionCurve::Key(1.0f, b));
    EXPECT_EQ(a, curve.Evaluate(0.5f));

    QuaternionCurve smooth;
    smooth.AddKey(QuaternionCurve::Key(0.0f, a));
    smooth.AddKey(QuaternionCurve::Key(1.0f, b));
    Quaternionf half = smooth.Evaluate(0.5f);
    EXPECT_FLOAT_EQ(0.5f, half.y);
    EXPECT_FLOAT_EQ(0.5f, half.w);
    EXPECT_EQ(std::make_pair(0.0f, 1.0f), smooth.GetRange());
}
