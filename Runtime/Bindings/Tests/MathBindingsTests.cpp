// Internal calls of QuellinEngine.Quaternion, Matrix4x4, Bounds, GeometryUtility and Mathf, called
// directly as their script stubs do.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Bindings/Tests/BindingsTestEnvironment.h"
#include "Runtime/Core/Geometry/Plane.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "ScriptAPI/Plane.h"
#include "scriptrt/Array.h"

namespace
{
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();
const float kDenormal = std::numeric_limits<float>::denorm_min();

typedef void AngleAxisFn(float, const Vector3f*, Quaternionf*);
typedef void LookRotationFn(const Vector3f*, const Vector3f*, Quaternionf*);
typedef void QuaternionBlendFn(const Quaternionf*, const Quaternionf*, float, Quaternionf*);
typedef void QuaternionUnaryFn(const Quaternionf*, Quaternionf*);
typedef void ToEulerFn(const Quaternionf*, Vector3f*);
typedef void FromEulerFn(const Vector3f*, Quaternionf*);
typedef void MatrixUnaryFn(const Matrix4x4f*, Matrix4x4f*);
typedef bool ContainsFn(const AABB*, const Vector3f*);
typedef void ExtractPlanesFn(System::Object*, const Matrix4x4f*);
typedef bool TestPlanesFn(System::Object*, const AABB*);

void ExpectQuaternion(const Quaternionf& expected, const Quaternionf& actual, float tolerance = 1e-6f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
    EXPECT_NEAR(expected.w, actual.w, tolerance);
}

// Projection (90° vertical field, aspect 1, near 1, far 100) times a view matrix that puts the
// camera at (0, 0, 5) looking down -z.
Matrix4x4f CameraMatrix()
{
    Matrix4x4f projection, view, result;
    projection.SetPerspective(90.0f, 1.0f, 1.0f, 100.0f);
    view.SetIdentity();
    view.Get(2, 3) = -5.0f;
    MultiplyMatrices4x4(projection, view, result);
    return result;
}

scriptrt::Ref<scriptrt::Array<QuellinEngine::Plane>> PlaneArray(int64_t length)
{
    return scriptrt::Array<QuellinEngine::Plane>::New(length);
}
} // namespace

TEST(MathBindings, QuaternionConstruction)
{
    auto* angleAxis = ResolveStub<AngleAxisFn>(
        "QuellinEngine.Quaternion::INTERNAL_CALL_AngleAxis(System.Single,QuellinEngine.Vector3&,QuellinEngine."
        "Quaternion&)");
    Quaternionf q;
    const Vector3f axis(0, 0, 2);
    angleAxis(90.0f, &axis, &q);
    ExpectQuaternion(Quaternionf(0, 0, 0.7071068f, 0.7071068f), q);
    for (float angle : {0.0f, 90.0f, 1234.5f, kNaN})
    {
        const Vector3f zero(0, 0, 0);
        angleAxis(angle, &zero, &q);
        EXPECT_EQ(Quaternionf::identity(), q) << angle;
    }
    const Vector3f tiny(kDenormal, 0, 0); // below the length threshold: no division by it
    angleAxis(90.0f, &tiny, &q);
    EXPECT_EQ(Quaternionf::identity(), q);

    auto* fromEuler = ResolveStub<FromEulerFn>(
        "QuellinEngine.Quaternion::INTERNAL_CALL_Internal_FromEulerRad(QuellinEngine.Vector3&,QuellinEngine."
        "Quaternion&)");
    auto* toEuler = ResolveStub<ToEulerFn>(
        "QuellinEngine.Quaternion::INTERNAL_CALL_Internal_ToEulerRad(QuellinEngine.Quaternion&,QuellinEngine."
        "Vector3&)");
    const Vector3f euler(0.3f, -0.7f, 1.1f);
    fromEuler(&euler, &q);
    Vector3f back;
    toEuler(&q, &back);
    EXPECT_NEAR(euler.x, back.x, 1e-5f);
    EXPECT_NEAR(euler.y, back.y, 1e-5f);
    EXPECT_NEAR(euler.z, back.z, 1e-5f);
    // Scaled quaternions are normalised first; a near-zero one counts as the identity.
    const Quaternionf scaled = q * 3.0f;
    toEuler(&scaled, &back);
    EXPECT_NEAR(euler.y, back.y, 1e-5f);
    for (const Quaternionf& degenerate : {Quaternionf(1e-7f, 0, 0, 1e-7f), Quaternionf(0, 0, 0, 0),
                                          Quaternionf(kDenormal, kDenormal, kDenormal, kDenormal)})
    {
        back = Vector3f(9, 9, 9);
        toEuler(&degenerate, &back);
        EXPECT_EQ(Vector3f(0, 0, 0), back);
    }
}

TEST(MathBindings, LookRotationFallsBackAndLogsOnlyAZeroDirection)
{
    auto* look = ResolveStub<LookRotationFn>(
        "QuellinEngine.Quaternion::INTERNAL_CALL_LookRotation(QuellinEngine.Vector3&,QuellinEngine.Vector3&,"
        "QuellinEngine.Quaternion&)");
    const Vector3f up(0, 1, 0);
    Quaternionf q(5, 5, 5, 5);
    {
        LogRecorder log;
        const Vector3f zero(0, 0, 0);
        look(&zero, &up, &q);
        EXPECT_EQ(Quaternionf::identity(), q);
        EXPECT_EQ(1u, log.Count(kLogTypeLog, "Look rotation viewing vector is zero"));
        EXPECT_EQ(1u, log.lines.size());
    }
    {
        // Forward parallel to up: the from-to rotation of +z onto forward, without a log line.
        LogRecorder log;
        const Vector3f forward(0, 3, 0);
        look(&forward, &up, &q);
        const Vector3f turned = RotateVectorByQuat(q, Vector3f(0, 0, 1));
        EXPECT_NEAR(0.0f, turned.x, 1e-6f);
        EXPECT_NEAR(1.0f, turned.y, 1e-6f);
        EXPECT_NEAR(0.0f, turned.z, 1e-6f);
        EXPECT_TRUE(log.lines.empty());
    }
    const Vector3f nan(kNaN, 0, 0);
    look(&nan, &up, &q); // neither the look rotation nor the fallback accepts NaN
    EXPECT_EQ(Quaternionf::identity(), q);
}

TEST(MathBindings, QuaternionBlendsAndInverse)
{
    auto* lerp = ResolveStub<QuaternionBlendFn>(
        "QuellinEngine.Quaternion::INTERNAL_CALL_Lerp(QuellinEngine.Quaternion&,QuellinEngine.Quaternion&,System."
        "Single,QuellinEngine.Quaternion&)");
    auto* slerp = ResolveStub<QuaternionBlendFn>(
        "QuellinEngine.Quaternion::INTERNAL_CALL_Slerp(QuellinEngine.Quaternion&,QuellinEngine.Quaternion&,System."
        "Single,QuellinEngine.Quaternion&)");
    auto* slerpUnclamped = ResolveStub<QuaternionBlendFn>(
        "QuellinEngine.Quaternion::INTERNAL_CALL_SlerpUnclamped(QuellinEngine.Quaternion&,QuellinEngine.Quaternion&,"
        "System.Single,QuellinEngine.Quaternion&)");
    auto* inverse = ResolveStub<QuaternionUnaryFn>(
        "QuellinEngine.Quaternion::INTERNAL_CALL_Inverse(QuellinEngine.Quaternion&,QuellinEngine.Quaternion&)");

    const Quaternionf q = AxisAngleToQuaternion(Vector3f(0, 1, 0), 0.8f);
    const Quaternionf minusQ = -q;
    Quaternionf r;
    lerp(&q, &minusQ, 0.5f, &r); // the second is negated first, so the blend never passes zero
    ExpectQuaternion(q, r);
    const Quaternionf id = Quaternionf::identity();
    Quaternionf clamped, end;
    lerp(&id, &q, 7.0f, &clamped);
    ExpectQuaternion(q, clamped);
    slerp(&id, &q, 2.0f, &clamped);
    ExpectQuaternion(q, clamped);
    slerpUnclamped(&id, &q, 2.0f, &end);
    ExpectQuaternion(AxisAngleToQuaternion(Vector3f(0, 1, 0), 1.6f), end, 1e-5f);

    const Quaternionf nonUnit(1, 2, 3, 4);
    inverse(&nonUnit, &r);
    EXPECT_EQ(Quaternionf(-1, -2, -3, 4), r);
    const Quaternionf zero(0, 0, 0, 0);
    inverse(&zero, &r);
    EXPECT_FALSE(std::isnan(r.w));
}

TEST(MathBindings, MatrixInverseTransposeAndTRS)
{
    auto* invert = ResolveStub<MatrixUnaryFn>(
        "QuellinEngine.Matrix4x4::INTERNAL_CALL_Inverse(QuellinEngine.Matrix4x4&,QuellinEngine.Matrix4x4&)");
    auto* transpose = ResolveStub<MatrixUnaryFn>(
        "QuellinEngine.Matrix4x4::INTERNAL_CALL_Transpose(QuellinEngine.Matrix4x4&,QuellinEngine.Matrix4x4&)");
    auto* trs = ResolveStub<void(const Vector3f*, const Quaternionf*, const Vector3f*, Matrix4x4f*)>(
        "QuellinEngine.Matrix4x4::INTERNAL_CALL_TRS(QuellinEngine.Vector3&,QuellinEngine.Quaternion&,QuellinEngine."
        "Vector3&,QuellinEngine.Matrix4x4&)");

    Matrix4x4f m;
    const Vector3f position(1, 2, 3), scale(2, 2, 2);
    const Quaternionf rotation = AxisAngleToQuaternion(Vector3f(0, 0, 1), 0.5f);
    trs(&position, &rotation, &scale, &m);
    Matrix4x4f inverse, product;
    invert(&m, &inverse);
    MultiplyMatrices4x4(m, inverse, product);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(i % 5 == 0 ? 1.0f : 0.0f, product[i], 1e-5f) << i;
    EXPECT_NEAR(1.0f, m.Get(0, 3), 0.0f);
    EXPECT_NEAR(3.0f, m.Get(2, 3), 0.0f);

    Matrix4x4f t;
    transpose(&m, &t);
    EXPECT_EQ(m.Get(0, 3), t.Get(3, 0));
    EXPECT_EQ(m.Get(1, 0), t.Get(0, 1));

    // Singular (a zero row), and NaN: the zero matrix, or NaN, never a trap.
    Matrix4x4f singular = m;
    for (int c = 0; c < 4; ++c)
        singular.Get(1, c) = 0.0f;
    inverse[5] = 42.0f;
    invert(&singular, &inverse);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(0.0f, inverse[i]) << i;
    Matrix4x4f broken = m;
    broken[0] = kNaN;
    broken[5] = kInf;
    invert(&broken, &inverse);
}

TEST(MathBindings, BoundsContainsTheClosedBox)
{
    auto* contains = ResolveStub<ContainsFn>(
        "QuellinEngine.Bounds::INTERNAL_CALL_Internal_Contains(QuellinEngine.Bounds&,QuellinEngine.Vector3&)");
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 2, 3));
    struct Case
    {
        Vector3f point;
        bool inside;
    };
    const Case cases[] = {
        {Vector3f(0, 0, 0), true},       {Vector3f(1, 0, 0), true},       {Vector3f(1, -2, 3), true},
        {Vector3f(1.001f, 0, 0), false}, {Vector3f(0, 0, -3.01f), false}, {Vector3f(kNaN, 0, 0), true},
        {Vector3f(kNaN, 5, 0), false},   {Vector3f(kInf, 0, 0), false},   {Vector3f(kDenormal, 0, 0), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.inside, contains(&box, &c.point)) << c.point.x << ", " << c.point.y << ", " << c.point.z;
}

TEST(MathBindings, FrustumPlanesAndBoxTests)
{
    auto* extract = ResolveStub<ExtractPlanesFn>("QuellinEngine.GeometryUtility::INTERNAL_CALL_Internal_ExtractPlanes("
                                                 "QuellinEngine.Plane[],QuellinEngine.Matrix4x4&)");
    auto* test = ResolveStub<TestPlanesFn>(
        "QuellinEngine.GeometryUtility::INTERNAL_CALL_TestPlanesAABB(QuellinEngine.Plane[],QuellinEngine.Bounds&)");
    const Matrix4x4f camera = CameraMatrix();
    auto planes = PlaneArray(6);
    extract(planes.get(), &camera);
    const QuellinEngine::Plane& nearPlane = (*planes)[4];
    EXPECT_NEAR(-1.0f, nearPlane.m_Normal.z, 1e-6f);
    EXPECT_NEAR(4.0f, nearPlane.m_Distance, 1e-4f);

    const AABB behind(Vector3f(0, 0, 10), Vector3f(1, 1, 1));
    const AABB acrossNear(Vector3f(0, 0, 4), Vector3f(0.5f, 0.5f, 0.5f));
    const AABB ahead(Vector3f(0, 0, -20), Vector3f(1, 1, 1));
    EXPECT_FALSE(test(planes.get(), &behind));
    EXPECT_TRUE(test(planes.get(), &acrossNear));
    EXPECT_TRUE(test(planes.get(), &ahead));
    EXPECT_TRUE(test(nullptr, &behind));
    EXPECT_TRUE(test(PlaneArray(0).get(), &behind));

    // Longer arrays: only the first six are written, and every element is tested.
    auto seven = PlaneArray(7);
    (*seven)[6].m_Distance = 123.0f;
    extract(seven.get(), &camera);
    EXPECT_EQ(123.0f, (*seven)[6].m_Distance);
    (*seven)[6].m_Normal = QuellinEngine::Vector3{0, 0, 1};
    (*seven)[6].m_Distance = 100.0f; // z >= -100: every box above passes
    EXPECT_TRUE(test(seven.get(), &ahead));
    (*seven)[6].m_Distance = 10.0f; // z >= -10: the box ahead is now outside
    EXPECT_FALSE(test(seven.get(), &ahead));

    // Beyond 31 planes (the width of a plane mask) every plane still counts, the last one too.
    auto forty = PlaneArray(40);
    for (QuellinEngine::Plane& p : *forty)
        p = QuellinEngine::Plane{QuellinEngine::Vector3{0, 0, 1}, 100.0f};
    EXPECT_TRUE(test(forty.get(), &ahead));
    (*forty)[39].m_Distance = 10.0f;
    EXPECT_FALSE(test(forty.get(), &ahead));
}

TEST(MathBindings, ExtractPlanesRefusesShortArraysWithoutWriting)
{
    auto* extract = ResolveStub<ExtractPlanesFn>("QuellinEngine.GeometryUtility::INTERNAL_CALL_Internal_ExtractPlanes("
                                                 "QuellinEngine.Plane[],QuellinEngine.Matrix4x4&)");
    const Matrix4x4f camera = CameraMatrix();
    auto five = PlaneArray(5);
    for (QuellinEngine::Plane& p : *five)
        p.m_Distance = 77.0f;
    EXPECT_EQ("System.ArgumentException: The planes array must hold at least 6 planes, it holds 5",
              RaisedBy([&] { extract(five.get(), &camera); }));
    for (const QuellinEngine::Plane& p : *five)
        EXPECT_EQ(77.0f, p.m_Distance);
    EXPECT_NE("", RaisedBy([&] { extract(PlaneArray(0).get(), &camera); }));
    EXPECT_EQ(0u, RaisedBy([&] { extract(nullptr, &camera); }).rfind("System.ArgumentNullException", 0));
}

TEST(MathBindings, MathfColourSpaceAndNoise)
{
    auto* toLinear = ResolveStub<float(float)>("QuellinEngine.Mathf::GammaToLinearSpace(System.Single)");
    auto* toGamma = ResolveStub<float(float)>("QuellinEngine.Mathf::LinearToGammaSpace(System.Single)");
    auto* noise = ResolveStub<float(float, float)>("QuellinEngine.Mathf::PerlinNoise(System.Single,System.Single)");
    EXPECT_EQ(1.0f, toLinear(1.0f));
    EXPECT_EQ(std::pow(2.0f, 2.2f), toLinear(2.0f));
    EXPECT_EQ(0.0f, toGamma(-1.0f));
    EXPECT_TRUE(std::isnan(toLinear(kNaN)));
    EXPECT_NEAR(0.46527f, noise(3.0f, -8.0f), 5e-6f);
    EXPECT_NEAR(0.2967f, noise(0.5f, 0.5f), 5e-5f);
    EXPECT_NEAR(0.7007f, noise(1.5f, 2.25f), 5e-5f);
    EXPECT_EQ(noise(1.5f, 2.25f), noise(-1.5f, 2.25f));
    EXPECT_EQ(noise(1.5f, 2.25f), noise(1.5f, -2.25f));
    EXPECT_TRUE(std::isnan(noise(kNaN, 1.0f)));
    EXPECT_TRUE(std::isnan(noise(-kInf, 1.0f)));
}

TEST(MathBindings, OddFloatsThroughEveryCallGiveFloatResults)
{
    // NaN, infinities, denormals and the extremes: each call answers (NaN is an answer) and
    // nothing logs or raises, whatever the input.
    const float odd[] = {kNaN,
                         kInf,
                         -kInf,
                         kDenormal,
                         -kDenormal,
                         std::numeric_limits<float>::max(),
                         std::numeric_limits<float>::lowest(),
                         0.0f,
                         -0.0f};
    auto* angleAxis = ResolveStub<AngleAxisFn>(
        "QuellinEngine.Quaternion::INTERNAL_CALL_AngleAxis(System.Single,QuellinEngine.Vector3&,QuellinEngine."
        "Quaternion&)");
    auto* fromTo = ResolveStub<LookRotationFn>("QuellinEngine.Quaternion::INTERNAL_CALL_FromToRotation(QuellinEngine."
                                               "Vector3&,QuellinEngine.Vector3&,QuellinEngine.Quaternion&)");
    auto* slerp = ResolveStub<QuaternionBlendFn>(
        "QuellinEngine.Quaternion::INTERNAL_CALL_Slerp(QuellinEngine.Quaternion&,QuellinEngine.Quaternion&,System."
        "Single,QuellinEngine.Quaternion&)");
    auto* lerp = ResolveStub<QuaternionBlendFn>(
        "QuellinEngine.Quaternion::INTERNAL_CALL_Lerp(QuellinEngine.Quaternion&,QuellinEngine.Quaternion&,System."
        "Single,QuellinEngine.Quaternion&)");
    auto* toEuler = ResolveStub<ToEulerFn>(
        "QuellinEngine.Quaternion::INTERNAL_CALL_Internal_ToEulerRad(QuellinEngine.Quaternion&,QuellinEngine."
        "Vector3&)");
    auto* fromEuler = ResolveStub<FromEulerFn>(
        "QuellinEngine.Quaternion::INTERNAL_CALL_Internal_FromEulerRad(QuellinEngine.Vector3&,QuellinEngine."
        "Quaternion&)");
    auto* trs = ResolveStub<void(const Vector3f*, const Quaternionf*, const Vector3f*, Matrix4x4f*)>(
        "QuellinEngine.Matrix4x4::INTERNAL_CALL_TRS(QuellinEngine.Vector3&,QuellinEngine.Quaternion&,QuellinEngine."
        "Vector3&,QuellinEngine.Matrix4x4&)");
    auto* extract = ResolveStub<ExtractPlanesFn>("QuellinEngine.GeometryUtility::INTERNAL_CALL_Internal_ExtractPlanes("
                                                 "QuellinEngine.Plane[],QuellinEngine.Matrix4x4&)");
    auto* test = ResolveStub<TestPlanesFn>(
        "QuellinEngine.GeometryUtility::INTERNAL_CALL_TestPlanesAABB(QuellinEngine.Plane[],QuellinEngine.Bounds&)");
    auto* toLinear = ResolveStub<float(float)>("QuellinEngine.Mathf::GammaToLinearSpace(System.Single)");
    auto* toGamma = ResolveStub<float(float)>("QuellinEngine.Mathf::LinearToGammaSpace(System.Single)");
    auto* noise = ResolveStub<float(float, float)>("QuellinEngine.Mathf::PerlinNoise(System.Single,System.Single)");

    LogRecorder log;
    auto planes = PlaneArray(6);
    for (float v : odd)
    {
        SCOPED_TRACE(v);
        const Vector3f vector(v, 1.0f, v);
        const Quaternionf q(v, 0.0f, 0.0f, 1.0f);
        const Quaternionf id = Quaternionf::identity();
        Quaternionf rq;
        Vector3f rv;
        Matrix4x4f rm;
        angleAxis(v, &vector, &rq);
        fromTo(&vector, &vector, &rq);
        slerp(&id, &q, v, &rq);
        lerp(&q, &id, v, &rq);
        toEuler(&q, &rv);
        fromEuler(&vector, &rq);
        trs(&vector, &q, &vector, &rm);
        Matrix4x4f m = CameraMatrix();
        m[5] = v;
        extract(planes.get(), &m);
        const AABB box(vector, Vector3f(v, v, v));
        test(planes.get(), &box);
        toLinear(v);
        toGamma(v);
        noise(v, v);
        noise(v, 0.5f);
    }
    EXPECT_TRUE(log.lines.empty());
    // A few of the answers that matter.
    Quaternionf r;
    const Vector3f infAxis(kInf, 0, 0);
    angleAxis(90.0f, &infAxis, &r); // infinite length: NaN or zero parts, never a crash
    EXPECT_EQ(0.0f, toGamma(-kInf));
    EXPECT_EQ(kInf, toLinear(kInf));
}
