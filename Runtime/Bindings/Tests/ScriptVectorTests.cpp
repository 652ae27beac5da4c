// The script vector types and Mathf: the tolerance rules of ==, exact Equals and the hashes, the
// normalisation floor, MoveTowards and SmoothDamp at their edges, Mathf's table of edge cases, and
// IEEE behaviour for NaN, infinities, denormals and signed zeros.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Bindings/Tests/BindingsTestEnvironment.h"
#include "ScriptAPI/Helpers/FloatLimits.h"
#include "ScriptAPI/Bounds.h"
#include "ScriptAPI/Color.h"
#include "ScriptAPI/Color32.h"
#include "ScriptAPI/Mathf.h"
#include "ScriptAPI/Matrix4x4.h"
#include "ScriptAPI/Quaternion.h"
#include "ScriptAPI/Ray.h"
#include "ScriptAPI/RaycastHit.h"
#include "ScriptAPI/Vector2.h"
#include "ScriptAPI/Vector3.h"
#include "ScriptAPI/Vector4.h"
#include "scriptrt/Array.h"
#include "scriptrt/Box.h"
#include "scriptrt/String.h"

using QuellinEngine::Mathf;
using QuellinEngine::Vector2;
using QuellinEngine::Vector3;
using QuellinEngine::Vector4;

namespace
{
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();
const float kDenormal = std::numeric_limits<float>::denorm_min();

void ExpectVector(Vector3 expected, Vector3 actual, float tolerance = 1e-6f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

bool BitEqual(Vector3 a, Vector3 b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}
} // namespace

TEST(ScriptVectors, NormalisationFloorIsOneHundredThousandth)
{
    EXPECT_TRUE(BitEqual(Vector3(0.000005f, 0, 0).get_normalized(), Vector3(0, 0, 0)));
    EXPECT_TRUE(BitEqual(Vector3(0.00002f, 0, 0).get_normalized(), Vector3(1, 0, 0)));
    Vector3 v(0.000005f, 0, 0);
    v.Normalize();
    EXPECT_TRUE(BitEqual(v, Vector3(0, 0, 0)));
    Vector2 w(0, 0.00002f);
    w.Normalize();
    EXPECT_EQ(w.y, 1.0f);
    EXPECT_EQ(Vector4::Normalize(Vector4(0, 0, 0, 0.000005f)).w, 0.0f);
    // A denormal length is below the floor: no division by it, no infinities.
    EXPECT_TRUE(BitEqual(Vector3(kDenormal, kDenormal, 0).get_normalized(), Vector3(0, 0, 0)));
}

TEST(ScriptVectors, EqualityIsTolerantAndEqualsIsExact)
{
    const Vector3 a(0, 0, 0);
    const Vector3 b(std::sqrt(9.9e-11f), 0, 0); // squared difference about 9.9e-11
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);
    EXPECT_FALSE(a.Equals(scriptrt::Box(b)));
    EXPECT_TRUE(Vector2(0, 0) == Vector2(b.x, 0));
    EXPECT_TRUE(Vector4(0, 0, 0, 0) == Vector4(b.x, 0, 0, 0));
    const Vector3 c(std::sqrt(1.01e-10f), 0, 0);
    EXPECT_FALSE(a == c);
    EXPECT_TRUE(a != c);

    // Equals holds for bit-equal components, both-NaN components, and 0 against -0.
    EXPECT_TRUE(a.Equals(scriptrt::Box(Vector3(0, 0, 0))));
    EXPECT_TRUE(Vector3(kNaN, 1, 2).Equals(scriptrt::Box(Vector3(kNaN, 1, 2))));
    EXPECT_TRUE(Vector3(0.0f, 0, 0).Equals(scriptrt::Box(Vector3(-0.0f, 0, 0))));
    EXPECT_FALSE(a.Equals(scriptrt::Box(Vector4(0, 0, 0, 0)))); // another type
    EXPECT_FALSE(a.Equals(nullptr));
    EXPECT_TRUE(Vector4(1, 2, 3, kNaN).Equals(scriptrt::Box(Vector4(1, 2, 3, kNaN))));
    EXPECT_FALSE(Vector2(1, 2).Equals(scriptrt::Box(Vector2(1, 2.0000002f))));

    // A NaN component makes both == and != false.
    const Vector3 n(kNaN, 0, 0);
    EXPECT_FALSE(n == a);
    EXPECT_FALSE(n != a);
    EXPECT_FALSE(Vector2(0, kNaN) == Vector2(0, 0));
    EXPECT_FALSE(Vector2(0, kNaN) != Vector2(0, 0));
}

TEST(ScriptVectors, HashesCombineTheRawBits)
{
    // Worked from hash(x) ^ (hash(y) << 2) ^ (hash(z) >> 2) ^ (hash(w) >> 1) with the float bits:
    // 1.0f = 3F800000, 2.0f = 40000000, -1.0f = BF800000, 0.5f = 3F000000.
    // Vector2 (1, 2): 3F800000 ^ (40000000 << 2 = 00000000) = 3F800000.
    EXPECT_EQ(Vector2(1, 2).GetHashCode(), int32_t(0x3F800000));
    // Vector3 (1, 2, -1): 3F800000 ^ 0 ^ (BF800000 >> 2, sign kept = EFE00000) = D0600000.
    EXPECT_EQ(Vector3(1, 2, -1).GetHashCode(), int32_t(0xD0600000u));
    // Vector4 (0.5, 1, 2, -1): 3F000000 ^ (3F800000 << 2 = FE000000) ^ (40000000 >> 2 = 10000000)
    //                          ^ (BF800000 >> 1 = DFC00000) = 0EC00000.
    EXPECT_EQ(Vector4(0.5f, 1, 2, -1).GetHashCode(), int32_t(0x0EC00000));
    // +0 and -0 are Equals, yet hash apart: -0 is 80000000, shifted right by 2 to E0000000 in z.
    EXPECT_EQ(Vector3(0, 0, 0).GetHashCode(), 0);
    EXPECT_EQ(Vector3(0, 0, -0.0f).GetHashCode(), int32_t(0xE0000000u));
    EXPECT_EQ(Vector3(-0.0f, 0, 0).GetHashCode(), int32_t(0x80000000u));
}

TEST(ScriptVectors, MoveTowardsLandsOnTheTarget)
{
    const Vector3 from(0, 0, 0), to(3, 4, 0);
    EXPECT_TRUE(BitEqual(Vector3::MoveTowards(from, to, 5.0f), to)); // step equals the distance
    EXPECT_TRUE(BitEqual(Vector3::MoveTowards(to, to, 0.0f), to));   // zero distance: no division
    ExpectVector(Vector3(0.6f, 0.8f, 0), Vector3::MoveTowards(from, to, 1.0f));
    ExpectVector(Vector3(-0.6f, -0.8f, 0), Vector3::MoveTowards(from, to, -1.0f)); // moves away
}

TEST(ScriptVectors, SmoothDampClampsTheSmoothTimeAndStopsOnTheTarget)
{
    Vector3 v1(0, 0, 0), v2(0, 0, 0);
    const Vector3 a = Vector3::SmoothDamp(Vector3(0, 0, 0), Vector3(1, 0, 0), v1, 0.0f, kInf, 1e-6f);
    const Vector3 b = Vector3::SmoothDamp(Vector3(0, 0, 0), Vector3(1, 0, 0), v2, 0.0001f, kInf, 1e-6f);
    EXPECT_TRUE(BitEqual(a, b));
    EXPECT_TRUE(BitEqual(v1, v2));
    EXPECT_FALSE(std::isnan(a.x));

    // A fast approach steps past the goal: it lands exactly on it and stops.
    Vector3 velocity(100, 0, 0);
    const Vector3 goal(1, 0, 0);
    const Vector3 out = Vector3::SmoothDamp(Vector3(0, 0, 0), goal, velocity, 0.3f, kInf, 0.1f);
    EXPECT_TRUE(BitEqual(out, goal));
    EXPECT_TRUE(BitEqual(velocity, Vector3(0, 0, 0)));

    // maxSpeed bounds the change taken in one step.
    Vector3 slow(0, 0, 0);
    const Vector3 capped = Vector3::SmoothDamp(Vector3(0, 0, 0), Vector3(100, 0, 0), slow, 1.0f, 1.0f, 0.01f);
    EXPECT_LT(capped.x, 0.02f);
}

TEST(ScriptVectors, AnglesDistancesAndClamping)
{
    EXPECT_EQ(Vector3::Angle(Vector3(1, 0, 0), Vector3(0, 0, 0)), 90.0f);
    EXPECT_EQ(Vector2::Angle(Vector2(0, 0), Vector2(0, 1)), 90.0f);
    EXPECT_EQ(Vector3::Angle(Vector3(1, 0, 0), Vector3(2, 0, 0)), 0.0f);
    EXPECT_NEAR(Vector3::Angle(Vector3(1, 0, 0), Vector3(-1, 0, 0)), 180.0f, 1e-4f);
    EXPECT_EQ(Vector3::Distance(Vector3(1, 2, 3), Vector3(4, 6, 3)), 5.0f);
    EXPECT_TRUE(BitEqual(Vector3::ClampMagnitude(Vector3(0, 1, 0), 2.0f), Vector3(0, 1, 0)));
    ExpectVector(Vector3(0, 2, 0), Vector3::ClampMagnitude(Vector3(0, 10, 0), 2.0f));
    // Longer than maxLength but not longer than the normalisation floor: zero.
    EXPECT_TRUE(BitEqual(Vector3::ClampMagnitude(Vector3(0.000005f, 0, 0), 0.000001f), Vector3(0, 0, 0)));
    ExpectVector(Vector3(0, 0, 1), Vector3::Cross(Vector3(1, 0, 0), Vector3(0, 1, 0)));
    ExpectVector(Vector3(0.5f, 1, 1.5f), Vector3::Lerp(Vector3(0, 0, 0), Vector3(1, 2, 3), 0.5f));
    ExpectVector(Vector3(1, 2, 3), Vector3::Lerp(Vector3(0, 0, 0), Vector3(1, 2, 3), 7.0f));
    const Vector3 fromTwo = Vector2(1, 2);
    EXPECT_TRUE(BitEqual(fromTwo, Vector3(1, 2, 0)));
    const Vector2 dropped = Vector3(1, 2, 3);
    EXPECT_EQ(dropped.y, 2.0f);
    const Vector3 fromFour = Vector4(1, 2, 3, 4);
    EXPECT_TRUE(BitEqual(fromFour, Vector3(1, 2, 3)));
}

TEST(ScriptVectors, IndexersRaiseAndLeaveTheVectorUnchanged)
{
    Vector3 v(1, 2, 3);
    EXPECT_EQ(v.get_Item(2), 3.0f);
    EXPECT_EQ(RaisedBy([&] { v.get_Item(3); }).rfind("System.IndexOutOfRangeException: ", 0), 0u);
    EXPECT_EQ(RaisedBy([&] { v.set_Item(3, 9.0f); }).rfind("System.IndexOutOfRangeException: ", 0), 0u);
    EXPECT_TRUE(BitEqual(v, Vector3(1, 2, 3)));
    Vector2 w(1, 2);
    EXPECT_NE(RaisedBy([&] { w.get_Item(-1); }), "");
    EXPECT_NE(RaisedBy([&] { w.set_Item(2, 0); }), "");
    EXPECT_EQ(w.x, 1.0f);
    Vector4 q(1, 2, 3, 4);
    q.set_Item(3, 8.0f);
    EXPECT_EQ(q.w, 8.0f);
    EXPECT_NE(RaisedBy([&] { q.get_Item(4); }), "");
}

TEST(ScriptVectors, TextForms)
{
    EXPECT_EQ(ManagedText(Vector3(1, 2.25f, -3).ToString().object()), "(1.0, 2.3, -3.0)");
    EXPECT_EQ(ManagedText(Vector2(0.5f, 1).ToString().object()), "(0.5, 1.0)");
    EXPECT_EQ(ManagedText(Vector4(1, 2, 3, 4).ToString().object()), "(1.0, 2.0, 3.0, 4.0)");
    EXPECT_EQ(ManagedText(Vector3(1, 2, 3).ToString("F3"_s).object()), "(1.000, 2.000, 3.000)");
    EXPECT_EQ(ManagedText(Vector2(kNaN, kInf).ToString("F2"_s).object()), "(NaN, Infinity)");
}

// Mathf's edge cases, one row each: the call and the value it must give (NaN rows compare as NaN).
TEST(ScriptMathf, EdgeCaseTable)
{
    struct Row
    {
        const char* what;
        float actual, expected;
    };
    const Row rows[] = {
        {"Round(2.5)", Mathf::Round(2.5f), 2.0f},
        {"Round(-0.5)", Mathf::Round(-0.5f), 0.0f},
        {"Round(-1.5)", Mathf::Round(-1.5f), -2.0f},
        {"Round(NaN)", Mathf::Round(kNaN), kNaN},
        {"Clamp01(NaN)", Mathf::Clamp01(kNaN), kNaN},
        {"Clamp01(-0.5)", Mathf::Clamp01(-0.5f), 0.0f},
        {"Clamp01(3)", Mathf::Clamp01(3.0f), 1.0f},
        {"Sign(NaN)", Mathf::Sign(kNaN), -1.0f},
        {"Sign(-0)", Mathf::Sign(-0.0f), 1.0f},
        {"Sign(-inf)", Mathf::Sign(-kInf), -1.0f},
        {"DeltaAngle(350, 10)", Mathf::DeltaAngle(350, 10), 20.0f},
        {"DeltaAngle(10, 350)", Mathf::DeltaAngle(10, 350), -20.0f},
        {"DeltaAngle(0, 180)", Mathf::DeltaAngle(0, 180), 180.0f},
        {"LerpAngle(350, 10, 0.5)", Mathf::LerpAngle(350, 10, 0.5f), 360.0f},
        {"Repeat(-1, 360)", Mathf::Repeat(-1, 360), 359.0f},
        {"Repeat(1, 0)", Mathf::Repeat(1, 0), kNaN},
        {"InverseLerp(5, 5, 9)", Mathf::InverseLerp(5, 5, 9), 0.0f},
        {"InverseLerp(0, 10, 15)", Mathf::InverseLerp(0, 10, 15), 1.0f},
        {"SmoothStep(0, 10, 0.5)", Mathf::SmoothStep(0, 10, 0.5f), 5.0f},
        {"Lerp(0, 10, 2)", Mathf::Lerp(0, 10, 2), 10.0f},
        {"Max()", Mathf::Max(scriptrt::Array<float>::New(0)), 0.0f},
        {"Sqrt(-1)", Mathf::Sqrt(-1.0f), kNaN},
        {"Log(8, 2)", Mathf::Log(8.0f, 2.0f), 3.0f},
        {"Log(8, 1)", Mathf::Log(8.0f, 1.0f), kNaN},
        {"Abs(-0)", Mathf::Abs(-0.0f), 0.0f},
        {"Floor(-inf)", Mathf::Floor(-kInf), -kInf},
        {"Clamp(NaN, 0, 1)", Mathf::Clamp(kNaN, 0.0f, 1.0f), kNaN},
        {"Max(NaN, 1)", Mathf::Max(kNaN, 1.0f), 1.0f},
        {"Min(NaN, 1)", Mathf::Min(kNaN, 1.0f), 1.0f},
    };
    for (const Row& row : rows)
    {
        if (std::isnan(row.expected))
            EXPECT_TRUE(std::isnan(row.actual)) << row.what;
        else
            EXPECT_EQ(row.actual, row.expected) << row.what;
    }
    // Below zero the result comes from ceil(f - 0.5), which keeps the sign of a negative zero.
    EXPECT_TRUE(std::signbit(Mathf::Round(-0.4f)));
}

TEST(ScriptMathf, IntConversionsSaturateAndRoundHalvesToEven)
{
    struct Row
    {
        const char* what;
        int32_t actual, expected;
    };
    const int32_t kMax = std::numeric_limits<int32_t>::max(), kMin = std::numeric_limits<int32_t>::min();
    const Row rows[] = {
        {"RoundToInt(2.5)", Mathf::RoundToInt(2.5f), 2},
        {"RoundToInt(3.5)", Mathf::RoundToInt(3.5f), 4},
        {"RoundToInt(-2.5)", Mathf::RoundToInt(-2.5f), -2},
        {"RoundToInt(0.5)", Mathf::RoundToInt(0.5f), 0},
        {"CeilToInt(NaN)", Mathf::CeilToInt(kNaN), 0},
        {"FloorToInt(1e20)", Mathf::FloorToInt(1e20f), kMax},
        {"FloorToInt(-1e20)", Mathf::FloorToInt(-1e20f), kMin},
        {"CeilToInt(inf)", Mathf::CeilToInt(kInf), kMax},
        {"RoundToInt(-inf)", Mathf::RoundToInt(-kInf), kMin},
        {"RoundToInt(NaN)", Mathf::RoundToInt(kNaN), 0},
        {"CeilToInt(2147483520)", Mathf::CeilToInt(2147483520.0f), 2147483520},
        {"FloorToInt(-2147483648)", Mathf::FloorToInt(-2147483648.0f), kMin},
        {"CeilToInt(denormal)", Mathf::CeilToInt(kDenormal), 1},
        {"FloorToInt(-denormal)", Mathf::FloorToInt(-kDenormal), -1},
        {"Abs(int.MinValue)", Mathf::Abs(kMin), kMin},
        {"Abs(-7)", Mathf::Abs(int32_t(-7)), 7},
        {"Clamp(5, 0, 3)", Mathf::Clamp(int32_t(5), 0, 3), 3},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.actual, row.expected) << row.what;
}

TEST(ScriptMathf, ApproximatelyUsesTheEpsilonFloor)
{
    // Denormals are taken as flushed: Epsilon is the smallest normal float.
    EXPECT_EQ(Mathf::S().Epsilon, 1.17549435e-38f);
    EXPECT_TRUE(QuellinEngine::Helpers::FloatLimits::S().flushToZero);
    EXPECT_EQ(QuellinEngine::Helpers::FloatLimits::S().minDenormal, kDenormal);
    EXPECT_TRUE(Mathf::Approximately(1.0f, 1.0000001f));
    EXPECT_TRUE(Mathf::Approximately(0.0f, 1e-39f));
    EXPECT_FALSE(Mathf::Approximately(0.0f, 1e-37f));
    EXPECT_FALSE(Mathf::Approximately(1.0f, 1.00001f));
    EXPECT_FALSE(Mathf::Approximately(kNaN, kNaN));
}

TEST(ScriptMathf, SmoothDampOnTheTargetKeepsVelocityOnlyWhenMovingUp)
{
    // Chosen so that the step lands exactly on the goal: omega 1, temp 1, so output = goal.
    float up = 2.0f;
    EXPECT_EQ(Mathf::SmoothDamp(0.0f, 1.0f, up, 2.0f, kInf, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ(up, 1.0f / 2.715f);
    float down = -2.0f;
    EXPECT_EQ(Mathf::SmoothDamp(0.0f, -1.0f, down, 2.0f, kInf, 1.0f), -1.0f);
    EXPECT_EQ(down, 0.0f);
    // At rest on the target, also with no time passing.
    float rest = 0.0f;
    EXPECT_EQ(Mathf::SmoothDamp(4.0f, 4.0f, rest, 0.3f, kInf, 0.0f), 4.0f);
    EXPECT_EQ(rest, 0.0f);
    // The angle form goes the short way round: from 350 towards 10 it moves up.
    float spin = 0.0f;
    const float angle = Mathf::SmoothDampAngle(350.0f, 10.0f, spin, 0.5f, kInf, 0.02f);
    EXPECT_GT(angle, 350.0f);
    EXPECT_GT(spin, 0.0f);
}

TEST(ScriptMathf, MaxOfAnArrayAndOfNull)
{
    auto values = scriptrt::Array<float>::New(3);
    (*values)[0] = -5.0f;
    (*values)[1] = 7.0f;
    (*values)[2] = 2.0f;
    EXPECT_EQ(Mathf::Max(values), 7.0f);
    EXPECT_EQ(
        RaisedBy([] { Mathf::Max(scriptrt::Ref<scriptrt::Array<float>>()); }).rfind("System.NullReferenceException", 0),
        0u);
}

// Boxes of the value types dispatch to the types' own ToString, Equals and GetHashCode.
TEST(ScriptVectors, BoxesUseTheValueTypesOwnOperations)
{
    scriptrt::Ref<System::Object> plusZero = scriptrt::Box(Vector3(0.0f, 1, kNaN));
    scriptrt::Ref<System::Object> minusZero = scriptrt::Box(Vector3(-0.0f, 1, kNaN));
    EXPECT_TRUE(plusZero->Equals(minusZero)); // single equality, not the bytes
    EXPECT_NE(plusZero->GetHashCode(), minusZero->GetHashCode());
    EXPECT_EQ(minusZero->GetHashCode(), Vector3(-0.0f, 1, kNaN).GetHashCode());
    EXPECT_EQ(ManagedText(scriptrt::Box(Vector2(1, 2))->ToString().object()), "(1.0, 2.0)");
    EXPECT_EQ(ManagedText(scriptrt::Box(Vector4(1, 2, 3, 4))->ToString().object()), "(1.0, 2.0, 3.0, 4.0)");
    EXPECT_FALSE(scriptrt::Box(Vector4(1, 2, 3, 4))->Equals(scriptrt::Box(Vector4(1, 2, 3, 5))));
}

// An array of a struct holding no references is allocated as plain data (left out of the
// collector's scan) exactly when its element is: array classes named while the structs were
// still being linked kept the early answer before, and vector and colour arrays were scanned.
TEST(ScriptVectors, ArraysOfReferenceFreeStructsHoldNoReferences)
{
    const scriptrt::ClassInfo* elements[] = {scriptrt::ClassOf<Vector2>(),
                                             scriptrt::ClassOf<Vector3>(),
                                             scriptrt::ClassOf<Vector4>(),
                                             scriptrt::ClassOf<QuellinEngine::Color>(),
                                             scriptrt::ClassOf<QuellinEngine::Color32>(),
                                             scriptrt::ClassOf<QuellinEngine::Quaternion>(),
                                             scriptrt::ClassOf<QuellinEngine::Bounds>(),
                                             scriptrt::ClassOf<QuellinEngine::Matrix4x4>(),
                                             scriptrt::ClassOf<QuellinEngine::Ray>(),
                                             scriptrt::ClassOf<QuellinEngine::RaycastHit>()};
    for (const scriptrt::ClassInfo* element : elements)
    {
        SCOPED_TRACE(element->name);
        ASSERT_TRUE(element->IsValueType());
        for (int rank = 1; rank <= 3; ++rank)
            EXPECT_EQ(scriptrt::ArrayClassGet(element, rank)->pointerFree, element->pointerFree) << "rank " << rank;
    }
    EXPECT_TRUE(scriptrt::ClassOf<Vector3>()->pointerFree);
    EXPECT_TRUE(scriptrt::ClassOf<QuellinEngine::Color>()->pointerFree);

    // Made as plain data, the elements still come cleared.
    for (int round = 0; round < 3; ++round)
    {
        auto vectors = scriptrt::Array<Vector3>::New(257);
        for (const Vector3& v : *vectors)
            ASSERT_TRUE(v.x == 0.0f && v.y == 0.0f && v.z == 0.0f);
        for (Vector3& v : *vectors)
            v = Vector3(1.0f, 2.0f, 3.0f);
    }
}
