#include "Runtime/Core/Math/Matrix4x4.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Quaternion.h"

namespace
{
bool IsAllZero(const Matrix4x4f& m)
{
    for (float v : m.m_Data)
        if (v != 0.0f)
            return false;
    return true;
}

Matrix4x4f RandomTRS(std::mt19937& random)
{
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    Quaternionf q = Normalize(Quaternionf(u(random), u(random), u(random), u(random)));
    Matrix4x4f m;
    m.SetTRS(Vector3f(u(random) * 10, u(random) * 10, u(random) * 10), q,
             Vector3f(0.5f + std::fabs(u(random)), 0.5f + std::fabs(u(random)), 0.5f + std::fabs(u(random))));
    return m;
}
}

TEST(Matrix4x4, LayoutIsColumnMajor)
{
    Matrix4x4f m(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(float(i), m.m_Data[i]);
    EXPECT_EQ(4.0f, m.Get(0, 1));
    Matrix4x4f t;
    t.SetTranslate(Vector3f(1, 2, 3));
    EXPECT_EQ(1.0f, t.m_Data[12]);
    EXPECT_EQ(3.0f, t.m_Data[14]);
    EXPECT_EQ(Vector3f(11, 2, 3), t.MultiplyPoint3(Vector3f(10, 0, 0)));
}

TEST(Matrix4x4, InvertFullCases)
{
    struct Case
    {
        const char* name;
        Matrix4x4f in;
        bool ok;
    };
    Matrix4x4f zeroRow = Matrix4x4f::identity;
    zeroRow.Get(2, 0) = zeroRow.Get(2, 1) = zeroRow.Get(2, 2) = zeroRow.Get(2, 3) = 0.0f;
    Matrix4x4f tiny = Matrix4x4f::identity;
    tiny.Get(0, 0) = tiny.Get(1, 1) = tiny.Get(2, 2) = 1e-20f;
    Matrix4x4f dependent(1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 0, 0, 0, 0, 1);
    Matrix4x4f perspective;
    perspective.SetPerspective(60, 1.5f, 0.3f, 1000);
    Matrix4x4f nan = Matrix4x4f::identity;
    nan.m_Data[5] = std::numeric_limits<float>::quiet_NaN();

    const Case cases[] = {
        {"zero row", zeroRow, false},
        {"linearly dependent rows", dependent, false},
        {"tiny diagonal", tiny, true},
        {"perspective", perspective, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Matrix4x4f out = Matrix4x4f::identity;
        EXPECT_EQ(c.ok, Matrix4x4f::Invert_Full(c.in, out));
        if (!c.ok)
        {
            EXPECT_TRUE(IsAllZero(out));
            continue;
        }
        Matrix4x4f product;
        MultiplyMatrices4x4(c.in, out, product);
        if (c.in == tiny)
        {
            EXPECT_NEAR(1e20f, out.Get(0, 0), 1e14f);
            EXPECT_NEAR(1e20f, out.Get(2, 2), 1e14f);
            EXPECT_EQ(1.0f, out.Get(3, 3));
        }
        EXPECT_TRUE(product.CompareApproximately(Matrix4x4f::identity, 1e-4f));
    }

    // NaN input: no crash, result reported either way.
    Matrix4x4f out;
    Matrix4x4f::Invert_Full(nan, out);
}

TEST(Matrix4x4, InvertFullInPlaceAndAgainstAffine)
{
    std::mt19937 random(11);
    for (int i = 0; i < 50; ++i)
    {
        Matrix4x4f m = RandomTRS(random);
        Matrix4x4f full, affine;
        ASSERT_TRUE(Matrix4x4f::Invert_Full(m, full));
        ASSERT_TRUE(Matrix4x4f::InvertAffine(m, affine));
        EXPECT_TRUE(full.CompareApproximately(affine, 1e-4f));

        Matrix4x4f inPlace = m;
        ASSERT_TRUE(Matrix4x4f::Invert_Full(inPlace, inPlace));
        EXPECT_EQ(full, inPlace);
        inPlace = m;
        ASSERT_TRUE(Matrix4x4f::InvertAffine(inPlace, inPlace));
        EXPECT_EQ(affine, inPlace);

        Vector3f p(1.5f, -2.0f, 0.25f);
        Vector3f back = affine.MultiplyPoint3(m.MultiplyPoint3(p));
        EXPECT_TRUE(CompareApproximately(p, back, 1e-6f)) << i;
    }
}

TEST(Matrix4x4, InvertAffineRejectsNearSingular)
{
    Matrix4x4f tiny;
    tiny.SetScale(Vector3f(1e-9f, 1e-9f, 1e-9f));
    Matrix4x4f out = Matrix4x4f::identity;
    EXPECT_FALSE(Matrix4x4f::InvertAffine(tiny, out));
    EXPECT_TRUE(IsAllZero(out));

    Matrix4x4f flat;
    flat.SetScale(Vector3f(1, 0, 1));
    EXPECT_FALSE(Matrix4x4f::InvertAffine(flat, out));

    // d² = 1e-24 is still above the limit.
    Matrix4x4f small;
    small.SetScale(Vector3f(1e-4f, 1e-4f, 1e-4f));
    EXPECT_TRUE(Matrix4x4f::InvertAffine(small, out));
    EXPECT_NEAR(1e4f, out.Get(0, 0), 1.0f);

    Matrix4x4f nan = Matrix4x4f::identity;
    nan.m_Data[0] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(Matrix4x4f::InvertAffine(nan, out));
    EXPECT_TRUE(IsAllZero(out));
}

TEST(Matrix4x4, Matrix3x3InvertUsesFullInverse)
{
    Matrix3x3f m(2, 0, 0, 0, 4, 0, 0, 0, 8);
    ASSERT_TRUE(m.Invert());
    EXPECT_EQ(Matrix3x3f(0.5f, 0, 0, 0, 0.25f, 0, 0, 0, 0.125f), m);

    Matrix3x3f singular(1, 2, 3, 2, 4, 6, 1, 0, 0);
    EXPECT_FALSE(singular.Invert());
    EXPECT_EQ(Matrix3x3f::zero, singular);
}

TEST(Matrix4x4, ProjectionMatrices)
{
    Matrix4x4f frustum;
    frustum.SetFrustum(-1, 1, 1, -1, 1, 10);
    EXPECT_EQ(1.0f, frustum.Get(1, 1));
    EXPECT_EQ(0.0f, frustum.Get(1, 2));
    EXPECT_EQ(1.0f, frustum.Get(0, 0));
    EXPECT_FLOAT_EQ(-11.0f / 9.0f, frustum.Get(2, 2));
    EXPECT_FLOAT_EQ(-20.0f / 9.0f, frustum.Get(2, 3));
    EXPECT_EQ(-1.0f, frustum.Get(3, 2));
    EXPECT_EQ(0.0f, frustum.Get(3, 3));

    Matrix4x4f perspective;
    perspective.SetPerspective(90, 1, 1, 100);
    EXPECT_NEAR(1.0f, perspective.Get(0, 0), 1e-6f);
    EXPECT_NEAR(1.0f, perspective.Get(1, 1), 1e-6f);
    EXPECT_FLOAT_EQ(-101.0f / 99.0f, perspective.Get(2, 2));
    EXPECT_FLOAT_EQ(-200.0f / 99.0f, perspective.Get(2, 3));
    EXPECT_EQ(-1.0f, perspective.Get(3, 2));

    // The near plane maps to clip depth -1 and the far plane to +1.
    Vector3f nearPoint, farPoint;
    ASSERT_TRUE(perspective.PerspectiveMultiplyPoint3(Vector3f(0, 0, -1), nearPoint));
    ASSERT_TRUE(perspective.PerspectiveMultiplyPoint3(Vector3f(0, 0, -100), farPoint));
    EXPECT_NEAR(-1.0f, nearPoint.z, 1e-5f);
    EXPECT_NEAR(1.0f, farPoint.z, 1e-5f);

    Matrix4x4f wide;
    wide.SetPerspective(90, 2, 1, 100);
    EXPECT_NEAR(0.5f, wide.Get(0, 0), 1e-6f);
    Matrix4x4f cotan;
    cotan.SetPerspectiveCotan(3.0f, 1, 100);
    EXPECT_EQ(3.0f, cotan.Get(0, 0));
    EXPECT_EQ(3.0f, cotan.Get(1, 1));

    Matrix4x4f ortho;
    ortho.SetOrtho(-2, 6, -1, 3, 0.5f, 10.5f);
    EXPECT_EQ(0.25f, ortho.Get(0, 0));
    EXPECT_EQ(-0.5f, ortho.Get(0, 3));
    EXPECT_EQ(0.5f, ortho.Get(1, 1));
    EXPECT_EQ(-0.5f, ortho.Get(1, 3));
    EXPECT_EQ(-0.2f, ortho.Get(2, 2));
    EXPECT_EQ(-1.1f, ortho.Get(2, 3));
    EXPECT_EQ(1.0f, ortho.Get(3, 3));
    EXPECT_EQ(0.0f, ortho.Get(3, 2));
}

TEST(Matrix4x4, AdjustDepthRangeKeepsFrustumShape)
{
    // Off-centre frustum: cutting it at a new near distance gives the same frustum as building it there.
    const float l = -0.3f, r = 0.5f, t = 0.4f, b = -0.2f;
    Matrix4x4f m;
    m.SetFrustum(l, r, t, b, 1.0f, 50.0f);
    m.AdjustDepthRange(1.0f, 2.0f, 80.0f);
    Matrix4x4f expected;
    expected.SetFrustum(l * 2, r * 2, t * 2, b * 2, 2.0f, 80.0f);
    EXPECT_TRUE(m.CompareApproximately(expected, 1e-5f));

    Matrix4x4f p;
    p.SetPerspective(60, 1.5f, 0.3f, 100.0f);
    p.AdjustDepthRange(0.3f, 1.0f, 500.0f);
    Matrix4x4f pe;
    pe.SetPerspective(60, 1.5f, 1.0f, 500.0f);
    EXPECT_TRUE(p.CompareApproximately(pe, 1e-5f));

    // Orthographic: only the depth terms change.
    Matrix4x4f o;
    o.SetOrtho(-2, 2, -1, 1, 0.1f, 10);
    Matrix4x4f before = o;
    o.AdjustDepthRange(0.1f, 1.0f, 21.0f);
    EXPECT_EQ(-0.1f, o.Get(2, 2));
    EXPECT_FLOAT_EQ(-1.1f, o.Get(2, 3));
    for (int i = 0; i < 16; ++i)
    {
        if (i == 10 || i == 14)
            continue;
        EXPECT_EQ(before.m_Data[i], o.m_Data[i]) << i;
    }
}

TEST(Matrix4x4, TRSAndInverseTR)
{
    Quaternionf q = Normalize(Quaternionf(0.2f, -0.4f, 0.1f, 0.8f));
    Vector3f position(3, -1, 7);
    Matrix4x4f tr, inv, product;
    tr.SetTR(position, q);
    inv.SetTRInverse(position, q);
    MultiplyMatrices4x4(tr, inv, product);
    EXPECT_TRUE(product.CompareApproximately(Matrix4x4f::identity, 1e-5f));

    Matrix4x4f trs;
    trs.SetTRS(position, q, Vector3f(2, 3, 4));
    Matrix4x4f composed = tr;
    composed.Scale(Vector3f(2, 3, 4));
    EXPECT_TRUE(trs.CompareApproximately(composed, 1e-6f));
    EXPECT_EQ(2, trs.ComputeScaleType(1e-5f));
    Matrix4x4f uniform;
    uniform.SetTRS(position, q, Vector3f(3, 3, 3));
    EXPECT_EQ(1, uniform.ComputeScaleType(1e-5f));
    EXPECT_EQ(0, tr.ComputeScaleType(1e-5f));
    Matrix4x4f flat;
    flat.SetScale(Vector3f(0, 1, 1));
    EXPECT_EQ(2, flat.ComputeScaleType(1e-5f));

    Matrix4x4f translated = tr;
    translated.Translate(Vector3f(1, 2, 3));
    EXPECT_TRUE(CompareApproximately(translated.MultiplyPoint3(Vector3f::zero()), tr.MultiplyPoint3(Vector3f(1, 2, 3)),
                                     1e-10f));
}

TEST(Matrix4x4, DeterminantAndProducts)
{
    Matrix4x4f m(2, 0, 0, 5, 0, 3, 0, 6, 0, 0, 4, 7, 0, 0, 0, 1);
    EXPECT_EQ(24.0f, m.GetDeterminant());
    Matrix4x4f swapped(0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    EXPECT_EQ(-1.0f, swapped.GetDeterminant());
    Matrix4x4f general(1, 2, 3, 4, 5, 6, 7, 8, 2, 6, 4, 8, 3, 1, 1, 2);
    EXPECT_FLOAT_EQ(72.0f, general.GetDeterminant());

    std::mt19937 random(3);
    Matrix4x4f a = RandomTRS(random), b = RandomTRS(random);
    Matrix4x4f full, affine;
    MultiplyMatrices4x4(a, b, full);
    MultiplyMatrices3x4(a, b, affine);
    EXPECT_TRUE(full.CompareApproximately(affine, 1e-4f));

    Matrix4x4f inPlace = a;
    MultiplyMatrices4x4(inPlace, b);
    EXPECT_EQ(full, inPlace);
    Matrix4x4f viaOperator = a;
    viaOperator *= b;
    EXPECT_EQ(full, viaOperator);

    Matrix4x4f t = general;
    t.Transpose();
    EXPECT_EQ(general.Get(1, 2), t.Get(2, 1));
    EXPECT_FLOAT_EQ(general.GetDeterminant(), t.GetDeterminant());
}

TEST(Matrix4x4, TransformPointsStridedAndInPlace)
{
    Matrix4x4f m;
    m.SetTRS(Vector3f(1, 2, 3), Normalize(Quaternionf(0.1f, 0.2f, 0.3f, 0.9f)), Vector3f(2, 2, 2));
    struct Record
    {
        Vector3f p;
        float pad;
    };
    Record in[3] = {{Vector3f(1, 0, 0), 7}, {Vector3f(0, 1, 0), 7}, {Vector3f(-3, 4, 5), 7}};
    Vector3f points[3], vectors[3];
    TransformPoints3x4(m, &in[0].p, sizeof(Record), points, sizeof(Vector3f), 3);
    TransformPoints3x3(m, &in[0].p, sizeof(Record), vectors, sizeof(Vector3f), 3);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(m.MultiplyPoint3(in[i].p), points[i]);
        EXPECT_EQ(m.MultiplyVector3(in[i].p), vectors[i]);
        EXPECT_EQ(7.0f, in[i].pad);
    }
    TransformPoints3x4(m, &in[0].p, sizeof(Record), &in[0].p, sizeof(Record), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(points[i], in[i].p);
    TransformPoints3x4(m, &in[0].p, sizeof(Record), &in[0].p, sizeof(Record), -1); // nothing
}
