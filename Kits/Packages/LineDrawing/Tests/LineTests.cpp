// The line-drawing kit: circles close on themselves, the strip measures its width in pixels on the
// camera it is built for at any distance, the layer is clamped, lines that cannot be drawn draw
// nothing with one warning, and a cull rebuilds only the lines its camera sees.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Kits/Packages/LineDrawing/LineDrawing.h"
#include "Runtime/Assets/Loading/LoadSceneOperation.h"
#include "Runtime/BaseClasses/Transform/RuntimeSceneManager.h"
#include "Runtime/Camera/CameraHooks.h"
#include "ScriptAPI/Rect.h"
#include "Runtime/Player/EngineStartup.h"
#include "ScriptAPI/Transform.h"
#include "Tests/Support/EngineTestEnvironment.h"
#include "Tests/Support/LogRecorder.h"
#include "Tests/Support/VirtualFrameWorld.h"
#include "scriptrt/Reflect.h"

namespace
{
using LineDrawing::Line;
using QuellinEngine::Camera;
using QuellinEngine::GameObject;
using QuellinEngine::Vector3;
using scriptrt::Ref;
using PointList = System::Collections::Generic::List<Vector3>;

const testing::Environment* const s_Engine = AddEngineTestEnvironment(EngineStartupOptions::ScriptingWithGameImages());

class LineTest : public testing::Test
{
protected:
    void SetUp() override
    {
        world.Start(false);
        // A 640 x 360 screen, for the conversions between world and screen points.
        saved = GetCameraHooks();
        CameraHooks hooks = saved;
        hooks.getScreenSize = [](int32_t& w, int32_t& h) {
            w = 640;
            h = 360;
        };
        SetCameraHooks(hooks);
        eye = GameObject::New("Eye"_s)->AddComponent<Camera>();
        eye->set_farClipPlane(20000.0f);
        eye->set_pixelRect(QuellinEngine::Rect(0, 0, 640, 360));
        line = Line::New("Ring"_s, PointList::New(129), nullptr, 3.0f);
    }
    void TearDown() override
    {
        Line::Destroy(line);
        line = nullptr;
        eye = nullptr;
        DestroySceneObjects();
        GetRuntimeSceneManager()->ActivateFirstScene();
        world.Stop();
        SetCameraHooks(saved);
    }
    void LookFrom(Vector3 at)
    {
        eye->get_transform()->set_position(at);
        eye->get_transform()->LookAt(Vector3{0, 0, 0});
    }
    // The on-screen width across the strip at each point the camera sees.
    std::vector<float> ScreenWidths()
    {
        std::vector<float> widths;
        Ref<scriptrt::Array<Vector3>> v = line->mesh->get_vertices();
        for (int32_t i = 0; v != nullptr && i + 1 < v->get_Length(); i += 2)
        {
            const Vector3 a = eye->WorldToScreenPoint((*v)[i]);
            const Vector3 b = eye->WorldToScreenPoint((*v)[i + 1]);
            widths.push_back(std::hypot(a.x - b.x, a.y - b.y));
        }
        return widths;
    }

    VirtualFrameWorld world;
    CameraHooks saved;
    static inline Ref<Camera> eye;
    static inline Ref<Line> line;
};

TEST_F(LineTest, ACircleClosesOnItselfAtItsRadius)
{
    const Vector3 centre{100, 10, -50};
    line->MakeCircle(centre, Vector3{0, 1, 0}, 800.0f, 128);
    ASSERT_EQ(line->points->get_Count(), 129);
    EXPECT_EQ(line->points->get_Item(0), line->points->get_Item(128)) << "the last point is the first";
    for (int32_t i = 0; i < 129; ++i)
    {
        const Vector3 p = line->points->get_Item(i);
        EXPECT_NEAR(p.y, 10.0f, 1e-3f) << "in the plane of the up normal";
        EXPECT_NEAR(std::hypot(p.x - centre.x, p.z - centre.z), 800.0f, 1e-2f) << i;
    }
    // Neighbours are one segment apart: no point repeated inside the loop.
    const Vector3 a = line->points->get_Item(0), b = line->points->get_Item(1);
    EXPECT_NEAR(Vector3::Distance(a, b), 2 * 800.0f * std::sin(M_PI / 128), 1e-2f);
}

TEST_F(LineTest, TheStripKeepsItsPixelWidthNearAndFar)
{
    line->MakeCircle(Vector3{0, 0, 0}, Vector3{0, 1, 0}, 800.0f, 128);
    line->Draw();
    for (const Vector3 from : {Vector3{0, 600, -1200}, Vector3{0, 6000, -9000}})
    {
        LookFrom(from);
        ASSERT_TRUE(line->BuildFor(eye));
        const std::vector<float> widths = ScreenWidths();
        ASSERT_EQ(widths.size(), 129u);
        // Each point within 0.3 pixel (the float round trip through the camera's matrices
        // at depths of thousands), the whole strip 3 pixels on average.
        double sum = 0;
        for (size_t i = 0; i < widths.size(); ++i)
        {
            EXPECT_NEAR(widths[i], 3.0f, 0.3f) << "point " << i << " seen from y " << from.y;
            sum += widths[i];
        }
        EXPECT_NEAR(sum / widths.size(), 3.0, 0.05) << "seen from y " << from.y;
    }
}

TEST_F(LineTest, TheLayerIsClampedIntoTheEnginesLayers)
{
    struct Case
    {
        int32_t given, kept;
    };
    for (const Case c : {Case{40, 31}, Case{31, 31}, Case{22, 22}, Case{0, 0}, Case{-3, 0}})
    {
        line->set_layer(c.given);
        EXPECT_EQ(line->get_layer(), c.kept) << c.given;
    }
    line->MakeCircle(Vector3{0, 0, 0}, Vector3{0, 1, 0}, 10.0f, 16);
    line->set_layer(40);
    line->Draw();
    EXPECT_EQ(line->holder->get_layer(), 31);
}

TEST_F(LineTest, LinesThatCannotBeDrawnDrawNothingAndWarnOnce)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        void (*make)(Ref<Line>);
    };
    const Case cases[] = {
        {"no points", [](Ref<Line>) {}},
        {"one point",
         [](Ref<Line> l) {
             l->points->Add(Vector3{1, 2, 3});
         }},
        {"a NaN point",
         [](Ref<Line> l) {
             l->points->Add(Vector3{0, 0, 0});
             l->points->Add(Vector3{std::numeric_limits<float>::quiet_NaN(), 0, 0});
         }},
        {"a NaN radius",
         [](Ref<Line> l) {
             l->MakeCircle(Vector3{0, 0, 0}, Vector3{0, 1, 0}, NAN, 32);
         }},
        {"an infinite radius",
         [](Ref<Line> l) {
             l->MakeCircle(Vector3{0, 0, 0}, Vector3{0, 1, 0}, INFINITY, 32);
         }},
        {"a negative radius",
         [](Ref<Line> l) {
             l->MakeCircle(Vector3{0, 0, 0}, Vector3{0, 1, 0}, -5, 32);
         }},
    };
    (void)nan;
    (void)inf;
    LookFrom(Vector3{0, 300, -300});
    for (const Case& c : cases)
    {
        Line::Destroy(line);
        line = Line::New("Bad"_s, PointList::New(), nullptr, 3.0f);
        LogRecorder log;
        c.make(line);
        line->Draw();
        line->Draw();
        EXPECT_EQ(log.Count(kLogTypeWarning, "Bad"), 1u) << c.name;
        if (line->mesh != nullptr)
        {
            EXPECT_FALSE(line->BuildFor(eye)) << c.name;
            EXPECT_EQ(line->mesh->get_vertexCount(), 0) << c.name;
        }
        EXPECT_TRUE(line->holder == nullptr || !line->holder->get_activeSelf()) << c.name;
    }
}

TEST_F(LineTest, ACullRebuildsTheLinesItsCameraSees)
{
    line->MakeCircle(Vector3{0, 0, 0}, Vector3{0, 1, 0}, 500.0f, 64);
    line->set_layer(22);
    line->Draw();
    LookFrom(Vector3{0, 400, -900});
    eye->set_cullingMask(1 << 5); // does not see layer 22
    Ref<scriptrt::Array<Vector3>> before = line->mesh->get_vertices();
    Camera::FireOnPreCull(eye);
    Ref<scriptrt::Array<Vector3>> kept = line->mesh->get_vertices();
    ASSERT_EQ(kept->get_Length(), before->get_Length());
    for (int32_t i = 0; i < kept->get_Length(); ++i)
        ASSERT_EQ((*kept)[i], (*before)[i]) << "a camera without the line's layer leaves it";

    eye->set_cullingMask(1 << 22);
    Camera::FireOnPreCull(eye);
    for (const float w : ScreenWidths())
        ASSERT_NEAR(w, 3.0f, 0.3f);

    // Destroyed, the line is no longer rebuilt and its object is gone.
    Ref<GameObject> holder = line->holder;
    Line::Destroy(line);
    EXPECT_EQ(line->holder, nullptr);
    Camera::FireOnPreCull(eye);
    world.Frame();
    EXPECT_TRUE(holder == nullptr);
}

TEST_F(LineTest, EveryVertexCarriesTheLinesColour)
{
    line->MakeCircle(Vector3{0, 0, 0}, Vector3{0, 1, 0}, 100.0f, 8);
    line->set_color(QuellinEngine::Color32(QuellinEngine::Color(0, 0, 1, 0.5f)));
    line->Draw();
    LookFrom(Vector3{0, 200, -200});
    ASSERT_TRUE(line->BuildFor(eye));
    Ref<scriptrt::Array<QuellinEngine::Color32>> colours = line->mesh->get_colors32();
    ASSERT_EQ(colours->get_Length(), 18);
    for (int32_t i = 0; i < colours->get_Length(); ++i)
    {
        EXPECT_EQ((*colours)[i].b, 255);
        EXPECT_EQ((*colours)[i].a, 127) << "0.5 times 255, truncated";
        EXPECT_EQ((*colours)[i].r, 0);
    }
}
} // namespace
