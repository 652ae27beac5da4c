#include "Runtime/Core/Math/Matrix3x3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "Runtime/Core/Math/Quaternion.h"

namespace
{
bool IsOrthonormal(const Matrix3x3f& m, float tolerance)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
        {
            float d = Dot(m.GetColumn(i), m.GetColumn(j));
            if (std::fabs(d - (i == j ? 1.0f : 0.0f)) > tolerance)
                return false;
        }
    return true;
}
}

TEST(Matrix3x3, EulerToMatrixIsRyRxRz)
{
    const Vector3f angles(0.3f, -0.7f, 1.1f);
    Matrix3x3f m = EulerToMatrix(angles);
    Matrix3x3f rx, ry, rz;
    QuaternionToMatrix3x3(AxisAngleToQuaternion(Vector3f(1, 0, 0), angles.x), rx);
    QuaternionToMatrix3x3(AxisAngleToQuaternion(Vector3f(0, 1, 0), angles.y), ry);
    QuaternionToMatrix3x3(AxisAngleToQuaternion(Vector3f(0, 0, 1), angles.z), rz);
    Matrix3x3f expected = ry;
    expected.Multiply(rx).Multiply(rz);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(expected.m_Data[i], m.m_Data[i], 1e-6f) << i;
    EXPECT_FLOAT_EQ(-std::sin(angles.x), m.Get(1, 2));
}

TEST(Matrix3x3, FromToRotationCases)
{
    struct Case
    {
        Vector3f from, to;
        Matrix3x3f expected;
    };
    const Case cases[] = {
        {Vector3f(1, 0, 0), Vector3f(-1, 0, 0), Matrix3x3f(-1, 0, 0, 0, 1, 0, 0, 0, -1)},
        {Vector3f(0, 1, 0), Vector3f(0, -1, 0), Matrix3x3f(1, 0, 0, 0, -1, 0, 0, 0, -1)},
        {Vector3f(0, 0, 1), Vector3f(0, 0, -1), Matrix3x3f(1, 0, 0, 0, -1, 0, 0, 0, -1)},
        {Vector3f(0, 0, 1), Vector3f(0, 0, 1), Matrix3x3f::identity},
        {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Matrix3x3f(0, -1, 0, 1, 0, 0, 0, 0, 1)},
    };
    for (const Case& c : cases)
    {
        Matrix3x3f m = FromToRotationMatrix(c.from, c.to);
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(c.expected.m_Data[i], m.m_Data[i], 1e-6f) << i;
        EXPECT_TRUE(CompareApproximately(c.to, m.MultiplyVector3(c.from), 1e-10f));
    }

    // Opposite vectors in general directions: a proper half turn that maps from onto to.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (int i = 0; i < 50; ++i)
    {
        Vector3f from = Normalize(Vector3f(u(random), u(random), u(random)));
        Matrix3x3f m = FromToRotationMatrix(from, -from);
        EXPECT_TRUE(IsOrthonormal(m, 1e-5f));
        EXPECT_TRUE(CompareApproximately(-from, m.MultiplyVector3(from), 1e-10f)) << i;
    }
}

TEST(Matrix3x3, LookRotation)
{
    Matrix3x3f m = Matrix3x3f::zero;
    EXPECT_FALSE(LookRotationToMatrix(Vector3f(0, 1, 0), Vector3f(0, 1, 0), &m));
    EXPECT_EQ(Matrix3x3f::identity, m);
    m = Matrix3x3f::zero;
    EXPECT_FALSE(LookRotationToMatrix(Vector3f(0, 0, 0), Vector3f(0, 1, 0), &m));
    EXPECT_EQ(Matrix3x3f::identity, m);
    m = Matrix3x3f::zero;
    EXPECT_FALSE(LookRotationToMatrix(Vector3f(NAN, 0, 1), Vector3f(0, 1, 0), &m));
    EXPECT_EQ(Matrix3x3f::identity, m);

    ASSERT_TRUE(LookRotationToMatrix(Vector3f(0, 0, 5), Vector3f(0, 1, 0), &m));
    EXPECT_EQ(Matrix3x3f::identity, m);
    ASSERT_TRUE(LookRotationToMatrix(Vector3f(1, 0, 0), Vector3f(0, 3, 0), &m));
    EXPECT_TRUE(CompareApproximately(Vector3f(0, 0, -1), m.GetColumn(0), 1e-12f));
    EXPECT_TRUE(CompareApproximately(Vector3f(0, 1, 0), m.GetColumn(1), 1e-12f));
    EXPECT_TRUE(CompareApproximately(Vector3f(1, 0, 0), m.GetColumn(2), 1e-12f));
    ASSERT_TRUE(LookRotationToMatrix(Vector3f(1, 2, 3), Vector3f(0.3f, 1, 0), &m));
    EXPECT_TRUE(IsOrthonormal(m, 1e-6f));
}

TEST(Matrix3x3, TransposeAndMultiply)
{
    Matrix3x3f m(1, 2, 3, 4, 5, 6, 7, 8, 10);
    Matrix3x3f t = m;
    t.Transpose();
    EXPECT_EQ(Matrix3x3f(1, 4, 7, 2, 5, 8, 3, 6, 10), t);
    EXPECT_EQ(m.MultiplyVector3Transpose(Vector3f(1, 2, 3)), t.MultiplyVector3(Vector3f(1, 2, 3)));
    Matrix3x3f product = m;
    product.Multiply(Matrix3x3f::identity);
    EXPECT_EQ(m, product);
}
