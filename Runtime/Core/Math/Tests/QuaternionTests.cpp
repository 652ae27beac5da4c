#include "Runtime/Core/Math/Quaternion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "Runtime/Core/Math/MathUtility.h"
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Matrix4x4.h"

namespace
{
Quaternionf qX(float a)
{
    return AxisAngleToQuaternion(Vector3f(1, 0, 0), a);
}
Quaternionf qY(float a)
{
    return AxisAngleToQuaternion(Vector3f(0, 1, 0), a);
}
Quaternionf qZ(float a)
{
    return AxisAngleToQuaternion(Vector3f(0, 0, 1), a);
}

// Equal as rotations: q or -q.
bool SameRotation(const Quaternionf& a, const Quaternionf& b, float tolerance)
{
    return std::fabs(Dot(a, b)) >= 1.0f - tolerance;
}

float MaxDifference(const Quaternionf& a, const Quaternionf& b)
{
    float d = 0.0f;
    for (int i = 0; i < 4; ++i)
        d = std::max(d, std::fabs(a[i] - b[i]));
    return d;
}
}

TEST(Quaternion, ProductAppliesRightOperandFirst)
{
    Quaternionf q = qZ(kPI / 2) * qX(kPI / 2);
    // X first: y goes to z, then Z turns z onto itself.
    Vector3f v = RotateVectorByQuat(q, Vector3f(0, 1, 0));
    EXPECT_TRUE(CompareApproximately(Vector3f(0, 0, 1), v, 1e-10f));
}

TEST(Quaternion, EulerToQuaternionFollowsTheOrderTable)
{
    const Vector3f a(0.3f, -0.7f, 1.1f);
    const Quaternionf x = qX(a.x), y = qY(a.y), z = qZ(a.z);
    const Quaternionf expected[kRotationOrderCount] = {z * y * x, y * z * x, x * z * y,
                                                       z * x * y, y * x * z, x * y * z};
    for (int order = 0; order < kRotationOrderCount; ++order)
        EXPECT_LT(MaxDifference(expected[order], EulerToQuaternion(a, RotationOrder(order))), 1e-6f) << order;

    // Order 4 builds the same rotation as EulerToMatrix.
    Matrix3x3f fromQuaternion;
    QuaternionToMatrix3x3(EulerToQuaternion(a, kOrderZXY), fromQuaternion);
    Matrix3x3f fromEuler = EulerToMatrix(a);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(fromEuler.m_Data[i], fromQuaternion.m_Data[i], 1e-6f);
}

TEST(Quaternion, EulerRoundTripsForAllOrders)
{
    std::mt19937 random(17);
    std::uniform_real_distribution<float> angle(-kPI, kPI);
    for (int order = 0; order < kRotationOrderCount; ++order)
        for (int i = 0; i < 200; ++i)
        {
            Vector3f a(angle(random), angle(random), angle(random));
            Quaternionf q = EulerToQuaternion(a, RotationOrder(order));
            Vector3f euler = QuaternionToEuler(q, RotationOrder(order));
            Quaternionf back = EulerToQuaternion(euler, RotationOrder(order));
            ASSERT_TRUE(SameRotation(q, back, 1e-5f))
                << "order " << order << " angles " << a.x << " " << a.y << " " << a.z;
            for (int k = 0; k < 3; ++k)
            {
                EXPECT_LE(std::fabs(euler[k]), kPI + 1e-6f);
            }
        }
}

TEST(Quaternion, GimbalLockPutsTheTurnOnTheLastAxis)
{
    Vector3f e = QuaternionToEuler(qY(0.9f) * qX(kPI / 2) * qZ(-1.3f), kOrderZXY);
    EXPECT_NEAR(kPI / 2, e.x, 1e-3f);
    EXPECT_NEAR(2.2f, e.y, 1e-4f);
    EXPECT_EQ(0.0f, e.z);

    // Every order at both locks: the first-applied angle is 0 and the rotation survives.
    const int firstAxis[kRotationOrderCount] = {0, 0, 1, 1, 2, 2};
    const int middleAxis[kRotationOrderCount] = {1, 2, 2, 0, 0, 1};
    for (int order = 0; order < kRotationOrderCount; ++order)
        for (float middle : {kPI / 2, -kPI / 2})
        {
            Vector3f a(0.4f, -0.8f, 1.2f);
            a[middleAxis[order]] = middle;
            Quaternionf q = EulerToQuaternion(a, RotationOrder(order));
            Vector3f euler = QuaternionToEuler(q, RotationOrder(order));
            EXPECT_EQ(0.0f, euler[firstAxis[order]]) << order;
            EXPECT_NEAR(middle, euler[middleAxis[order]], 2e-3f) << order;
            EXPECT_TRUE(SameRotation(q, EulerToQuaternion(euler, RotationOrder(order)), 1e-5f)) << order;
        }
}

TEST(Quaternion, MatrixConversionsRoundTrip)
{
    Quaternionf q = MatrixToQuaternion(Matrix3x3f(-1, 0, 0, 0, -1, 0, 0, 0, 1));
    EXPECT_TRUE(SameRotation(Quaternionf(0, 0, 1, 0), q, 1e-7f));

    std::mt19937 random(23);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (int i = 0; i < 200; ++i)
    {
        Quaternionf r = Normalize(Quaternionf(u(random), u(random), u(random), u(random)));
        Matrix4x4f m;
        QuaternionToMatrix4x4(r, m);
        EXPECT_TRUE(SameRotation(r, MatrixToQuaternion4x4(m), 1e-6f)) << i;
        EXPECT_EQ(0.0f, m.Get(3, 0));
        EXPECT_EQ(1.0f, m.Get(3, 3));
    }
}

TEST(Quaternion, FromToRotation)
{
    EXPECT_EQ(Quaternionf::identity(), FromToRotation(Vector3f(1, 0, 0), Vector3f(0, 0, 0)));
    EXPECT_EQ(Quaternionf::identity(), FromToRotation(Vector3f(0, 0, 0), Vector3f(1, 0, 0)));
    EXPECT_EQ(Quaternionf::identity(), FromToRotation(Vector3f(NAN, 0, 0), Vector3f(1, 0, 0)));

    // Half turns, including between opposite axes.
    const Vector3f pairs[][2] = {{Vector3f(1, 0, 0), Vector3f(-3, 0, 0)},
                                 {Vector3f(0, 2, 0), Vector3f(0, -1, 0)},
                                 {Vector3f(0, 0, 1), Vector3f(0, 0, -1)},
                                 {Vector3f(1, 1, 1), Vector3f(-1, -1, -1)},
                                 {Vector3f(0, 0, 1), Vector3f(1, 0, 0)}};
    for (const auto& p : pairs)
    {
        Quaternionf q = FromToRotation(p[0], p[1]);
        EXPECT_NEAR(1.0f, Magnitude(q), 1e-6f);
        EXPECT_TRUE(CompareApproximately(Normalize(p[1]), RotateVectorByQuat(q, Normalize(p[0])), 1e-10f));
    }
}

TEST(Quaternion, LookRotation)
{
    Quaternionf out(1, 2, 3, 4);
    EXPECT_FALSE(LookRotationToQuaternion(Vector3f(0, 1, 0), Vector3f(0, 1, 0), &out));
    EXPECT_EQ(Quaternionf(1, 2, 3, 4), out);
    ASSERT_TRUE(LookRotationToQuaternion(Vector3f(1, 0, 0), Vector3f(0, 1, 0), &out));
    EXPECT_TRUE(CompareApproximately(Vector3f(1, 0, 0), RotateVectorByQuat(out, Vector3f(0, 0, 1)), 1e-10f));
}

TEST(Quaternion, SlerpAndAngle)
{
    const Quaternionf q = Normalize(Quaternionf(0.3f, -0.2f, 0.5f, 0.7f));
    for (float t : {0.0f, 0.25f, 0.5f, 1.0f, 1.5f})
    {
        Quaternionf s = Slerp(q, -q, t);
        EXPECT_LT(MaxDifference(q, s), 1e-6f) << t;
    }
    EXPECT_NEAR(0.0f, QuaternionAngle(q, -q), 1e-3f);
    EXPECT_NEAR(0.0f, QuaternionAngle(q, q), 1e-3f);

    // Wide angle (acos branch) and narrow angle (normalised lerp branch).
    Quaternionf a = Quaternionf::identity();
    Quaternionf b = qY(2.0f);
    EXPECT_TRUE(SameRotation(qY(0.5f), Slerp(a, b, 0.25f), 1e-6f));
    EXPECT_NEAR(2.0f, QuaternionAngle(a, b), 1e-5f);
    Quaternionf c = qY(0.2f);
    Quaternionf half = Slerp(a, c, 0.5f);
    EXPECT_NEAR(1.0f, Magnitude(half), 1e-6f);
    EXPECT_TRUE(SameRotation(qY(0.1f), half, 1e-6f));
    // t is not clamped.
    EXPECT_TRUE(SameRotation(qY(3.0f), Slerp(a, b, 1.5f), 1e-5f));
}

TEST(Quaternion, NormalizeSafeFallsBackToIdentity)
{
    EXPECT_EQ(Quaternionf::identity(), NormalizeSafe(Quaternionf(0, 0, 0, 0)));
    EXPECT_EQ(Quaternionf::identity(), NormalizeSafe(Quaternionf(1e-16f, 0, 0, 0)));
    EXPECT_EQ(Quaternionf::identity(), NormalizeSafe(Quaternionf(NAN, 0, 0, 1)));
    EXPECT_EQ(Quaternionf(0, 0, 0, 1), NormalizeSafe(Quaternionf(0, 0, 0, 5)));
}

TEST(Quaternion, ApproximateSinCosAndEuler)
{
    float maxError = 0.0f;
    for (int i = -400; i <= 400; ++i)
    {
        Vector4f turns(i * 0.01f, i * 0.0137f, i * 0.5f, i * 0.003f);
        Vector4f s, c;
        SinCosTurnsApprox(turns, s, c);
        for (int lane = 0; lane < 4; ++lane)
        {
            double radians = 2.0 * M_PI * turns[lane];
            maxError = std::max(maxError, float(std::fabs(s[lane] - std::sin(radians))));
            maxError = std::max(maxError, float(std::fabs(c[lane] - std::cos(radians))));
        }
    }
    EXPECT_LT(maxError, 1e-5f);

    std::mt19937 random(31);
    std::uniform_real_distribution<float> degrees(-720.0f, 720.0f);
    for (int order = 0; order < kRotationOrderCount; ++order)
        for (int i = 0; i < 100; ++i)
        {
            Vector3f d(degrees(random), degrees(random), degrees(random));
            Quaternionf exact = EulerToQuaternion(d * kDeg2Rad, RotationOrder(order));
            Quaternionf approx = EulerDegreesToQuaternionApprox(d, RotationOrder(order));
            EXPECT_LT(MaxDifference(exact, approx), 1e-4f) << order;
        }
}

TEST(Quaternion, InvalidOrderUsesTheDefault)
{
    const Vector3f a(0.1f, 0.2f, 0.3f);
    EXPECT_EQ(EulerToQuaternion(a, kOrderZXY), EulerToQuaternion(a, RotationOrder(9)));
    EXPECT_EQ(QuaternionToEuler(qX(0.3f), kOrderZXY), QuaternionToEuler(qX(0.3f), RotationOrder(-1)));
}
