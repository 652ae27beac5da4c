// The script Quaternion and Matrix4x4 over the engine's native math: Euler conventions, the
// folding of eulerAngles, Angle and == on negated rotations, RotateTowards and Slerp at their
// edges, the flat and row-column indexers, point transforms and the singular inverse.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Bindings/Tests/BindingsTestEnvironment.h"
#include "ScriptAPI/Matrix4x4.h"
#include "ScriptAPI/Quaternion.h"
#include "scriptrt/Box.h"
#include "scriptrt/String.h"

using QuellinEngine::Matrix4x4;
using QuellinEngine::Quaternion;
using QuellinEngine::Vector3;
using QuellinEngine::Vector4;

namespace
{
const float kNaN = std::numeric_limits<float>::quiet_NaN();

void ExpectVector(Vector3 expected, Vector3 actual, float tolerance = 1e-5f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

template<class T>
bool BitEqual(const T& a, const T& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

Quaternion Negated(Quaternion q)
{
    return Quaternion(-q.x, -q.y, -q.z, -q.w);
}
} // namespace

TEST(ScriptQuaternion, EulerTurnsPointsAsTheConventionSays)
{
    ExpectVector(Vector3(1, 0, 0), Quaternion::Euler(0, 90, 0) * Vector3(0, 0, 1));
    ExpectVector(Vector3(0, -1, 0), Quaternion::Euler(90, 0, 0) * Vector3(0, 0, 1));
    // Z first, then X, then Y.
    const Quaternion q = Quaternion::Euler(30, 40, 50);
    const Vector3 p(0.3f, -1, 2);
    ExpectVector(Quaternion::Euler(0, 40, 0) * (Quaternion::Euler(30, 0, 0) * (Quaternion::Euler(0, 0, 50) * p)),
                 q * p);
    ExpectVector((Quaternion::Euler(0, 40, 0) * Quaternion::Euler(30, 0, 50)) * p, q * p);
}

TEST(ScriptQuaternion, EulerAnglesFoldOnce)
{
    ExpectVector(Vector3(315, 0, 0), Quaternion::Euler(-45, 0, 0).get_eulerAngles(), 1e-3f);
    const Vector3 small = Quaternion::Euler(0, -0.001f, 0).get_eulerAngles();
    EXPECT_LT(small.y, 0.0f);
    EXPECT_NEAR(small.y, -0.001f, 1e-4f);
    Quaternion q = Quaternion::get_identity();
    q.set_eulerAngles(Vector3(10, 20, 30));
    ExpectVector(Vector3(10, 20, 30), q.get_eulerAngles(), 1e-3f);
    ExpectVector(Vector3(359, 1, 0), Quaternion::Internal_MakePositive(Vector3(-1, 361, 0)), 1e-4f);
}

TEST(ScriptQuaternion, NegationIsTheSameRotationButNotEqual)
{
    const Quaternion q = Quaternion::Euler(10, 70, -20);
    EXPECT_EQ(Quaternion::Angle(q, Negated(q)), 0.0f);
    EXPECT_FALSE(q == Negated(q));
    EXPECT_TRUE(q != Negated(q));
    EXPECT_TRUE(q == q);
    const Quaternion n(kNaN, 0, 0, 1);
    EXPECT_FALSE(n == q);
    EXPECT_FALSE(n != q);
    EXPECT_NEAR(Quaternion::Angle(Quaternion::get_identity(), Quaternion::Euler(0, 90, 0)), 90.0f, 1e-3f);
}

TEST(ScriptQuaternion, RotateTowardsAndSlerpEdges)
{
    const Quaternion a = Quaternion::Euler(0, 10, 0);
    const Quaternion same(a.x, a.y, a.z, a.w);
    EXPECT_TRUE(BitEqual(Quaternion::RotateTowards(a, same, 5.0f), same));
    // Equal in angle but not in bits: the second argument comes back as it is.
    const Quaternion b = Quaternion::Euler(0, 80, 0);
    EXPECT_TRUE(BitEqual(Quaternion::RotateTowards(a, b, 1000.0f), b));
    EXPECT_NEAR(Quaternion::Angle(a, Quaternion::RotateTowards(a, b, 30.0f)), 30.0f, 1e-2f);

    EXPECT_TRUE(BitEqual(Quaternion::Slerp(a, b, 2.0f), Quaternion::Slerp(a, b, 1.0f)));
    const Quaternion over = Quaternion::SlerpUnclamped(a, b, 2.0f);
    EXPECT_NEAR(over.get_eulerAngles().y, 150.0f, 1e-2f);
    EXPECT_NEAR(Quaternion::Lerp(a, b, 0.5f).get_eulerAngles().y, 45.0f, 1e-2f);
}

TEST(ScriptQuaternion, ConstructionsAndInverse)
{
    EXPECT_TRUE(BitEqual(Quaternion::AngleAxis(45, Vector3(0, 0, 0)), Quaternion::get_identity()));
    ExpectVector(Vector3(0, 1, 0), Quaternion::FromToRotation(Vector3(1, 0, 0), Vector3(0, 3, 0)) * Vector3(1, 0, 0));
    EXPECT_TRUE(BitEqual(Quaternion::Inverse(Quaternion(1, 2, 3, 4)), Quaternion(-1, -2, -3, 4)));
    ExpectVector(Vector3(1, 0, 0), Quaternion::LookRotation(Vector3(5, 0, 0)) * Vector3(0, 0, 1));
    Quaternion q;
    q.SetLookRotation(Vector3(0, 0, -1), Vector3(0, 1, 0));
    ExpectVector(Vector3(0, 0, -1), q * Vector3(0, 0, 1));
}

TEST(ScriptQuaternion, LookRotationOfZeroLogsAndGivesIdentity)
{
    LogRecorder log;
    EXPECT_TRUE(BitEqual(Quaternion::LookRotation(Vector3(0, 0, 0)), Quaternion::get_identity()));
    EXPECT_EQ(log.Count("Look rotation viewing vector is zero"), 1u);
}

TEST(ScriptQuaternion, IndexerEqualsHashAndText)
{
    Quaternion q(1, 2, 3, 4);
    EXPECT_EQ(q.get_Item(3), 4.0f);
    EXPECT_NE(RaisedBy([&] { q.set_Item(4, 0.0f); }), "");
    EXPECT_TRUE(BitEqual(q, Quaternion(1, 2, 3, 4)));
    EXPECT_TRUE(q.Equals(scriptrt::Box(Quaternion(1, 2, 3, 4))));
    EXPECT_FALSE(q.Equals(scriptrt::Box(Vector4(1, 2, 3, 4))));
    // 3F800000 ^ (40000000 << 2 = 0) ^ (40400000 >> 2 = 10100000) ^ (40800000 >> 1 = 20400000).
    EXPECT_EQ(q.GetHashCode(), int32_t(0x3F800000 ^ 0x10100000 ^ 0x20400000));
    EXPECT_EQ(ManagedText(q.ToString().object()), "(1.0, 2.0, 3.0, 4.0)");
    EXPECT_EQ(ManagedText(q.ToString("F2"_s).object()), "(1.00, 2.00, 3.00, 4.00)");
}

TEST(ScriptMatrix, IndexersReadColumnMajor)
{
    Matrix4x4 m{};
    for (int32_t i = 0; i < 16; ++i)
        m.set_Item(i, float(i));
    EXPECT_EQ(m.get_Item(1, 2), m.m12);
    EXPECT_EQ(m.get_Item(1, 2), 9.0f);
    EXPECT_EQ(m.GetColumn(3).w, 15.0f);
    const Matrix4x4 before = m;
    for (int32_t bad : {16, -1})
    {
        EXPECT_EQ(RaisedBy([&] { m.get_Item(bad); }).rfind("System.IndexOutOfRangeException: ", 0), 0u);
        EXPECT_NE(RaisedBy([&] { m.set_Item(bad, 1.0f); }), "");
    }
    EXPECT_NE(RaisedBy([&] { m.GetColumn(4); }), "");
    EXPECT_NE(RaisedBy([&] { m.set_Item(0, 4, 1.0f); }), "");
    EXPECT_TRUE(BitEqual(m, before));
}

TEST(ScriptMatrix, PointsThroughTRSAndTheAffineForms)
{
    const Vector3 p(1, 2, 3), s(2, 3, 4), v(0.5f, -1, 2);
    const Quaternion q = Quaternion::Euler(20, 30, 40);
    const Matrix4x4 m = Matrix4x4::TRS(p, q, s);
    ExpectVector(p + q * Vector3::Scale(s, v), m.MultiplyPoint(v));
    ExpectVector(m.MultiplyPoint(v), m.MultiplyPoint3x4(v));
    ExpectVector(q * Vector3::Scale(s, v), m.MultiplyVector(v));
    const Vector4 h = m * Vector4(v.x, v.y, v.z, 1);
    ExpectVector(m.MultiplyPoint(v), Vector3(h));
    ExpectVector(v, (m.get_inverse() * m).MultiplyPoint(v), 1e-4f);
    ExpectVector(v, m.get_inverse().MultiplyPoint(m.MultiplyPoint(v)), 1e-4f);
    EXPECT_TRUE(
        BitEqual(Matrix4x4::Scale(Vector3(2, 3, 4)), Matrix4x4::TRS(Vector3(0, 0, 0), Quaternion::get_identity(), s)));
    EXPECT_EQ(m.get_transpose().m01, m.m10);
    Matrix4x4 set{};
    set.SetTRS(p, q, s);
    EXPECT_TRUE(set.EqualsValue(m));
}

TEST(ScriptMatrix, SingularInverseAndProjectiveDivision)
{
    Matrix4x4 singular = Matrix4x4::get_identity();
    singular.m11 = 0.0f;
    EXPECT_TRUE(BitEqual(singular.get_inverse(), Matrix4x4::get_zero()));
    Matrix4x4 flat = Matrix4x4::get_identity();
    flat.m33 = 0.0f; // w = 0 for the origin: IEEE division, no trap
    const Vector3 r = flat.MultiplyPoint(Vector3(0, 0, 0));
    EXPECT_TRUE(std::isnan(r.x));
    EXPECT_EQ(flat.MultiplyPoint(Vector3(1, 0, 0)).x, std::numeric_limits<float>::infinity());
}

TEST(ScriptMatrix, EqualsHashAndText)
{
    const Matrix4x4 i = Matrix4x4::get_identity();
    EXPECT_TRUE(i.Equals(scriptrt::Box(Matrix4x4::get_identity())));
    Matrix4x4 j = i;
    j.m23 = -0.0f;
    EXPECT_TRUE(i.Equals(scriptrt::Box(j)));
    // Columns hash as Vector4s: (1,0,0,0) 3F800000, (0,1,0,0) FE000000, (0,0,1,0) 0FE00000 >> 2
    // of the column hash, (0,0,0,1) 1FC00000; combined as the Vector4 rule.
    const int32_t h0 = 0x3F800000, h1 = int32_t(0xFE000000u), h2 = 0x0FE00000, h3 = 0x1FC00000;
    EXPECT_EQ(i.GetHashCode(), h0 ^ (h1 << 2) ^ (h2 >> 2) ^ (h3 >> 1));
    EXPECT_EQ(ManagedText(i.ToString().object()), "1.00000\t0.00000\t0.00000\t0.00000\n"
                                                  "0.00000\t1.00000\t0.00000\t0.00000\n"
                                                  "0.00000\t0.00000\t1.00000\t0.00000\n"
                                                  "0.00000\t0.00000\t0.00000\t1.00000\n");
}
