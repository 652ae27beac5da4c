// The script value types Color, Color32 and Bounds, and GeometryUtility, as script code uses them.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "Runtime/Bindings/Tests/BindingsTestEnvironment.h"
#include "ScriptAPI/Bounds.h"
#include "ScriptAPI/Camera.h"
#include "ScriptAPI/Color.h"
#include "ScriptAPI/Color32.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/GeometryUtility.h"
#include "ScriptAPI/Transform.h"
#include "scriptrt/Box.h"
#include "scriptrt/String.h"

using QuellinEngine::Bounds;
using QuellinEngine::Color;
using QuellinEngine::Color32;
using QuellinEngine::GeometryUtility;
using QuellinEngine::Matrix4x4;
using QuellinEngine::Vector3;

namespace
{
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// new Bounds(center, size)
Bounds MakeBounds(Vector3 center, Vector3 size)
{
    Bounds b{};
    b.ctor(center, size);
    return b;
}

int32_t Bits(float f)
{
    return std::bit_cast<int32_t>(f);
}

void ExpectBytes(const Color32& c, int r, int g, int b, int a)
{
    EXPECT_EQ(r, c.r);
    EXPECT_EQ(g, c.g);
    EXPECT_EQ(b, c.b);
    EXPECT_EQ(a, c.a);
}

// The camera of the math tests as a script matrix: projection (90°, aspect 1, near 1, far 100)
// times a view that puts the camera at (0, 0, 5) looking down -z.
Matrix4x4 ScriptCameraMatrix()
{
    // Column-major: m00, m10, m20, m30, m01, ...
    const float n = 1.0f, f = 100.0f;
    Matrix4x4 m{};
    m.m00 = 1.0f;
    m.m11 = 1.0f;
    m.m22 = -(f + n) / (f - n);
    m.m32 = -1.0f;
    m.m23 = -2.0f * f * n / (f - n) + m.m22 * -5.0f;
    m.m33 = 5.0f;
    return m;
}
} // namespace

TEST(ColorScript, ConstructionIndexingAndNamedColours)
{
    const Color grey(0.5f, 0.5f, 0.5f);
    EXPECT_EQ(1.0f, grey.a);
    EXPECT_EQ(0.0f, Color::get_clear().a);
    EXPECT_EQ(0.921568632f, Color::get_yellow().g);
    Color c(0.1f, 0.2f, 0.3f, 0.4f);
    EXPECT_EQ(0.3f, c.get_Item(2));
    c.set_Item(3, 0.2f);
    EXPECT_EQ(0.2f, c.a);
    for (int32_t bad : {4, -1, INT32_MIN})
    {
        EXPECT_EQ("System.IndexOutOfRangeException: Invalid Color index!", RaisedBy([&] { c.get_Item(bad); }));
        EXPECT_EQ("System.IndexOutOfRangeException: Invalid Color index!", RaisedBy([&] { c.set_Item(bad, 9.0f); }));
    }
    EXPECT_EQ(0.1f, c.r); // a refused set changes nothing
    EXPECT_EQ(0.2f, c.a);
}

TEST(ColorScript, ArithmeticConversionsAndComparison)
{
    const Color a(0.25f, 0.5f, 1.5f, 0.5f), b(0.75f, 0.5f, -1.0f, 1.0f);
    const Color sum = a + b;
    EXPECT_EQ(1.5f, sum.a); // alpha takes part
    EXPECT_EQ(Color(0.5f, 1.0f, 3.0f, 1.0f).b, (a * 2.0f).b);
    EXPECT_TRUE(std::isinf((a / 0.0f).r));
    EXPECT_EQ(Color(0.5f, 0.5f, 0.25f, 0.75f).b, Color::Lerp(a, b, 0.5f).b);
    EXPECT_EQ(b.r, Color::Lerp(a, b, 3.0f).r);          // t clamped
    EXPECT_TRUE(std::isnan(Color::Lerp(a, b, kNaN).r)); // clamping keeps NaN
    EXPECT_EQ(0.299f * 0.25f + 0.587f * 0.5f + 0.114f * 1.5f, a.get_grayscale());
    EXPECT_EQ(1.5f, a.get_maxColorComponent());
    const QuellinEngine::Vector4 v = a;
    EXPECT_EQ(0.5f, v.w);

    const Color half(0.5f, 0.5f, 0.5f, 0.5f);
    const Color lin = half.get_linear();
    EXPECT_NEAR(0.214f, lin.r, 1e-3f);
    EXPECT_EQ(0.5f, lin.a);
    EXPECT_EQ(std::pow(2.0f, 0.45454547f), Color(2.0f, 2.0f, 2.0f).get_gamma().g);

    // == has a tolerance, Equals none; NaN equals NaN only under Equals.
    const Color near(0.250001f, 0.5f, 1.5f, 0.5f);
    EXPECT_TRUE(a == near);
    EXPECT_FALSE(a != near);
    EXPECT_FALSE(a.Equals(scriptrt::Box(near)));
    EXPECT_TRUE(a.Equals(scriptrt::Box(a)));
    EXPECT_FALSE(a.Equals(scriptrt::Box(QuellinEngine::Vector4{0.25f, 0.5f, 1.5f, 0.5f})));
    EXPECT_FALSE(a.Equals(nullptr));
    const Color withNaN(kNaN, 0, 0, 1);
    EXPECT_FALSE(withNaN == withNaN);
    EXPECT_TRUE(withNaN.Equals(scriptrt::Box(withNaN)));
    EXPECT_EQ(Bits(0.25f) ^ (Bits(0.5f) << 2) ^ (Bits(1.5f) >> 2) ^ (Bits(0.5f) >> 1), a.GetHashCode());
    EXPECT_EQ(Bits(-1.0f) >> 2, Color(0, 0, -1.0f, 0).GetHashCode()); // arithmetic shift keeps the sign
    EXPECT_EQ("RGBA(0.250, 0.500, 1.500, 0.500)", a.ToString()->ToUTF8());
}

TEST(ColorScript, Color32ConversionAndLerp)
{
    ExpectBytes(Color32(Color(1.2f, 0.999f, -0.3f, 0.5f)), 255, 254, 0, 127);
    ExpectBytes(Color32(Color(kNaN, 1.0f, std::numeric_limits<float>::infinity(), -0.0f)), 0, 255, 255, 0);
    const Color back = Color32(255, 0, 51, 128);
    EXPECT_EQ(1.0f, back.r);
    EXPECT_EQ(51 / 255.0f, back.b);
    const Color32 black(0, 0, 0, 0), white(255, 255, 255, 255);
    ExpectBytes(Color32::Lerp(black, white, 0.5f), 127, 127, 127, 127);
    ExpectBytes(Color32::Lerp(black, white, 2.0f), 255, 255, 255, 255);
    ExpectBytes(Color32::Lerp(white, Color32(0, 10, 255, 0), 0.5f), 127, 132, 255, 127);
    EXPECT_EQ("RGBA(255, 0, 51, 128)", Color32(255, 0, 51, 128).ToString()->ToUTF8());
}

TEST(BoundsScript, MinMaxExtentsAndEncapsulate)
{
    Bounds box = MakeBounds(Vector3{0, 0, 0}, Vector3{2, 4, 6});
    EXPECT_TRUE(box.get_min() == (Vector3{-1, -2, -3}));
    EXPECT_TRUE(box.get_max() == (Vector3{1, 2, 3}));
    EXPECT_TRUE(box.get_size() == (Vector3{2, 4, 6}));

    Bounds moved = box;
    moved.set_min(Vector3{5, 5, 5});
    EXPECT_LT(moved.get_extents().x, 0.0f); // not corrected
    EXPECT_TRUE(moved.get_max() == (Vector3{1, 2, 3}));

    Bounds grown = box;
    grown.Encapsulate(Vector3{0.5f, -1, 2});
    EXPECT_TRUE(grown == box);
    grown.Encapsulate(Vector3{3, 0, 0});
    EXPECT_TRUE(grown.get_max() == (Vector3{3, 2, 3}));
    EXPECT_TRUE(grown.get_min() == (Vector3{-1, -2, -3}));

    EXPECT_TRUE(box.Contains(Vector3{1, 0, 0})); // a face point
    EXPECT_TRUE(box.Contains(Vector3{kNaN, 0, 0}));
    EXPECT_FALSE(box.Contains(Vector3{1.01f, 0, 0}));
}

TEST(BoundsScript, EqualityAndHash)
{
    const Bounds a = MakeBounds(Vector3{1, 2, 3}, Vector3{4, 5, 6});
    Bounds b = a;
    b.m_Center.x += 1e-7f;
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);
    EXPECT_FALSE(a.Equals(scriptrt::Box(b)));
    EXPECT_TRUE(a.Equals(scriptrt::Box(a)));
    EXPECT_FALSE(a.Equals(scriptrt::Box(a.m_Center)));
    // Extents are compared only once the centres agree.
    Bounds c = a;
    c.m_Extents.y = 50;
    EXPECT_FALSE(a == c);
    const Vector3 centre = a.m_Center, extents = a.m_Extents;
    const int32_t hc = Bits(centre.x) ^ (Bits(centre.y) << 2) ^ (Bits(centre.z) >> 2);
    const int32_t he = Bits(extents.x) ^ (Bits(extents.y) << 2) ^ (Bits(extents.z) >> 2);
    EXPECT_EQ(hc, centre.GetHashCode());
    EXPECT_EQ(hc ^ (he << 2), a.GetHashCode());
    EXPECT_EQ("Center: (1.0, 2.0, 3.0), Extents: (2.0, 2.5, 3.0)", a.ToString()->ToUTF8());
}

TEST(GeometryUtilityScript, FrustumPlanesOfAMatrix)
{
    auto planes = GeometryUtility::CalculateFrustumPlanes(ScriptCameraMatrix());
    ASSERT_EQ(6, planes->get_Length());
    EXPECT_NEAR(4.0f, (*planes)[4].m_Distance, 1e-3f);
    EXPECT_FALSE(GeometryUtility::TestPlanesAABB(planes, MakeBounds(Vector3{0, 0, 10}, Vector3{2, 2, 2})));
    EXPECT_TRUE(GeometryUtility::TestPlanesAABB(planes, MakeBounds(Vector3{0, 0, 4}, Vector3{1, 1, 1})));
    EXPECT_TRUE(GeometryUtility::TestPlanesAABB(nullptr, MakeBounds(Vector3{0, 0, 10}, Vector3{2, 2, 2})));
    EXPECT_TRUE(GeometryUtility::TestPlanesAABB(scriptrt::Array<QuellinEngine::Plane>::New(0),
                                                MakeBounds(Vector3{0, 0, 10}, Vector3{2, 2, 2})));
    EXPECT_EQ(0u, RaisedBy([] {
                      GeometryUtility::Internal_ExtractPlanes(scriptrt::Array<QuellinEngine::Plane>::New(3),
                                                              ScriptCameraMatrix());
                  }).rfind("System.ArgumentException", 0));
}

TEST(GeometryUtilityScript, FrustumPlanesOfACameraAreThoseOfItsMatrices)
{
    auto eye = QuellinEngine::GameObject::New("Eye"_s);
    auto camera = eye->AddComponent<QuellinEngine::Camera>();
    eye->get_transform()->set_position(Vector3{3, 1, -7});
    camera->set_fieldOfView(50.0f);
    const auto expected =
        GeometryUtility::CalculateFrustumPlanes(camera->get_projectionMatrix() * camera->get_worldToCameraMatrix());
    const auto planes = GeometryUtility::CalculateFrustumPlanes(camera);
    ASSERT_EQ(planes->get_Length(), 6);
    for (int32_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ((*planes)[i].m_Normal.x, (*expected)[i].m_Normal.x) << i;
        EXPECT_EQ((*planes)[i].m_Normal.z, (*expected)[i].m_Normal.z) << i;
        EXPECT_EQ((*planes)[i].m_Distance, (*expected)[i].m_Distance) << i;
    }
    EXPECT_EQ(0u, RaisedBy([] {
                      GeometryUtility::CalculateFrustumPlanes(scriptrt::Ref<QuellinEngine::Camera>());
                  }).rfind("System.NullReferenceException", 0));
    QuellinEngine::Object::DestroyImmediate(eye);
}
