// The GUI line toolkit in GUI passes: vertex lines, curves and rectangles as the device receives
// them, the line clip, the clip group's state, and textured lines putting back the GUI matrix and
// colour they found.
#include <cmath>

#include <gtest/gtest.h>

#include "Game/ScriptAssembly/ScriptAssemblyRecords.h"
#include "Game/ScriptAssembly/Tests/Support/GuiPass.h"
#include "Runtime/Camera/CameraHooks.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "ScriptAPI/Screen.h"
#include "ScriptUI/IMGUI/GUI.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
using namespace Game::ScriptAssembly;
using QuellinEngine::GUI;
using ScriptAssemblyTests::GuiPassTest;
using ScriptAssemblyTests::RecordedShape;

// What a drawing function of a test takes and leaves.
struct Scratch
{
    float width = 1;
    Vector2 a, b;
    QuellinEngine::Matrix4x4 matrixAfter;
    Color colorAfter;
    bool clippingAfter = false;
    Rect clipAreaAfter;
};
Scratch g;

class LineDrawingTest : public GuiPassTest
{
protected:
    void SetUp() override
    {
        GuiPassTest::SetUp();
        g = Scratch();
    }
    void TearDown() override
    {
        LineDrawing::S().aaLineTexture = nullptr;
        LineDrawing::S().lineTexture = nullptr;
        LineDrawing::S().clipping = false;
        GuiPassTest::TearDown();
    }
    // The end point of each recorded shape (the second vertex of a line pair, the middle of a
    // quad's far edge).
    std::vector<Vector2> EndPoints() const
    {
        std::vector<Vector2> ends;
        for (const RecordedShape& s : device.shapes)
        {
            if (s.vertices.size() == 2)
                ends.push_back(Vector2(s.vertices[1].x, s.vertices[1].y));
            else if (s.vertices.size() == 4)
                ends.push_back(
                    Vector2((s.vertices[2].x + s.vertices[3].x) / 2, (s.vertices[2].y + s.vertices[3].y) / 2));
        }
        return ends;
    }
};

void ExpectVertex(const Vector3f& v, float x, float y)
{
    EXPECT_NEAR(v.x, x, 1e-5f);
    EXPECT_NEAR(v.y, y, 1e-5f);
    EXPECT_EQ(v.z, 0);
}

TEST_F(LineDrawingTest, WidthOneIsALinePairAndOtherWidthsAQuadAroundTheSegment)
{
    Draw([] { LineDrawing::DrawGLLine(g.a, g.b, Color(0.25f, 0.5f, 0.75f, 1), g.width); });
    g.a = Vector2(3, 4);
    g.b = Vector2(30, 40);
    Repaint();
    ASSERT_EQ(device.shapes.size(), 1u);
    EXPECT_EQ(device.shapes[0].topology, kPrimitiveLines);
    ASSERT_EQ(device.shapes[0].vertices.size(), 2u);
    ExpectVertex(device.shapes[0].vertices[0], 3, 4);
    ExpectVertex(device.shapes[0].vertices[1], 30, 40);
    EXPECT_FLOAT_EQ(device.shapes[0].color[2], 0.75f);

    g.width = 1.0001f;
    Repaint();
    ASSERT_EQ(device.shapes.size(), 1u);
    EXPECT_EQ(device.shapes[0].topology, kPrimitiveQuads);
    EXPECT_EQ(device.shapes[0].vertices.size(), 4u);

    // n = (0, -2): a - n, a + n, b + n, b - n.
    g.a = Vector2(0, 0);
    g.b = Vector2(10, 0);
    g.width = 4;
    Repaint();
    ASSERT_EQ(device.shapes.size(), 1u);
    const std::vector<Vector3f>& q = device.shapes[0].vertices;
    ASSERT_EQ(q.size(), 4u);
    ExpectVertex(q[0], 0, 2);
    ExpectVertex(q[1], 0, -2);
    ExpectVertex(q[2], 10, -2);
    ExpectVertex(q[3], 10, 2);
}

TEST_F(LineDrawingTest, VertexLinesDrawOnlyInRepaintsAndIgnoreTheClipArea)
{
    Draw([] {
        LineDrawing::DrawGLLineInClip(Vector2(-50, -50), Vector2(500, 500), Color(1, 1, 1, 1), 1, Rect(0, 0, 10, 10));
    });
    InputEvent key(0);
    key.type = InputEvent::kKeyDown;
    key.keyCode = 'a';
    device.shapes.clear();
    GetGUIManager().SetCurrentEvent(0, key);
    GetGUIManager().Dispatch(key);
    EXPECT_GE(probe->passes, 1);
    EXPECT_TRUE(device.shapes.empty());
    Repaint();
    ASSERT_EQ(device.shapes.size(), 1u);
    // Not cut to the clip rectangle, which is remembered all the same.
    ExpectVertex(device.shapes[0].vertices[0], -50, -50);
    ExpectVertex(device.shapes[0].vertices[1], 500, 500);
    EXPECT_FLOAT_EQ(LineDrawing::S().clipArea.get_width(), 10);
}

TEST_F(LineDrawingTest, BezierPolylinesFollowTheCurve)
{
    static const Vector2 s(0, 0), st(30, -40), e(100, 20), et(70, 60);
    Draw([] { LineDrawing::DrawGLBezier(s, st, e, et, 20, Color(1, 1, 1, 1), 1); });
    Repaint();
    const std::vector<Vector2> ends = EndPoints();
    ASSERT_EQ(ends.size(), 20u);
    for (int i = 0; i < 20; ++i)
    {
        const Vector2 p = LineDrawing::BezierPoint(s, st, e, et, float(i + 1) * 0.05f);
        EXPECT_NEAR(ends[i].x, p.x, 1e-4f) << i;
        EXPECT_NEAR(ends[i].y, p.y, 1e-4f) << i;
    }
    EXPECT_NEAR(ends.back().x, 100, 1e-5f);
    ExpectVertex(device.shapes[0].vertices[0], 0, 0);
    const Vector2 half = LineDrawing::BezierPoint(s, st, e, et, 0.5f);
    EXPECT_FLOAT_EQ(half.x, 0.125f * 0 + 0.375f * 30 + 0.375f * 70 + 0.125f * 100);

    struct Case
    {
        float apart;
        size_t segments;
    };
    for (const Case c : {Case{19.9f, 0}, Case{20, 3}, Case{40, 6}, Case{59.9f, 6}})
    {
        g.b = Vector2(c.apart, 0);
        Draw([] {
            LineDrawing::DrawGLBezierAuto(Vector2(0, 0), Vector2(5, 5), g.b, g.b + Vector2(0, 5), Color(1, 1, 1, 1), 2);
        });
        Repaint();
        EXPECT_EQ(device.shapes.size(), c.segments) << c.apart;
    }
    Draw([] {
        LineDrawing::DrawGLBezier(Vector2(0, 0), Vector2(5, 5), Vector2(9, 9), Vector2(1, 1), 0, Color(1, 1, 1, 1), 1);
    });
    Repaint();
    EXPECT_TRUE(device.shapes.empty());
}

TEST_F(LineDrawingTest, TheSCurvesTangentsLieLevelAtTheMiddle)
{
    Draw([] { LineDrawing::DrawGLCurve(Vector2(0, 0), Vector2(100, 50), Color(1, 1, 1, 1), 1); });
    Repaint();
    // floor(|d| / 20 * 3) = floor(111.8 * 0.15) = 16 pieces, tangents (50, 0) and (50, 50).
    const std::vector<Vector2> ends = EndPoints();
    ASSERT_EQ(ends.size(), 16u);
    for (size_t i = 0; i < ends.size(); ++i)
    {
        const Vector2 p = LineDrawing::BezierPoint(Vector2(0, 0), Vector2(50, 0), Vector2(100, 50), Vector2(50, 50),
                                                   float(i + 1) / 16.0f);
        EXPECT_NEAR(ends[i].x, p.x, 1e-4f) << i;
        EXPECT_NEAR(ends[i].y, p.y, 1e-4f) << i;
    }
    // Level at both ends: the first piece leaves almost horizontally.
    EXPECT_LT(std::fabs(ends[0].y), ends[0].x);
}

TEST_F(LineDrawingTest, ANodeCurveRunsBetweenTheBoxesOverItsShadow)
{
    Draw([] {
        LineDrawing::DrawNodeCurve(3, Rect(0, 0, 40, 20), Rect(120, 60, 40, 30), Color(0, 1, 0, 1),
                                   Color(0, 0, 0, 0.5f), Rect(0, 0, 320, 240));
    });
    Repaint();
    ASSERT_EQ(device.shapes.size(), 40u);
    for (size_t i = 0; i < 20; ++i)
    {
        const RecordedShape& shadow = device.shapes[i];
        const RecordedShape& curve = device.shapes[i + 20];
        EXPECT_FLOAT_EQ(shadow.color[3], 0.5f);
        EXPECT_FLOAT_EQ(curve.color[1], 1);
        ASSERT_EQ(curve.vertices.size(), 4u);
        for (size_t v = 0; v < 4; ++v)
        {
            EXPECT_NEAR(shadow.vertices[v].x, curve.vertices[v].x, 1e-4f);
            EXPECT_NEAR(shadow.vertices[v].y, curve.vertices[v].y + 3, 1e-4f);
        }
    }
    // From the right edge's middle of the first box to the left edge's middle of the second.
    const std::vector<Vector2> ends = EndPoints();
    EXPECT_NEAR(ends.back().x, 120, 1e-4f);
    EXPECT_NEAR(ends.back().y, 75, 1e-4f);
    const Vector3f& start = device.shapes[20].vertices[0];
    EXPECT_NEAR((start.x + device.shapes[20].vertices[1].x) / 2, 40, 1e-4f);
    EXPECT_NEAR((start.y + device.shapes[20].vertices[1].y) / 2, 10, 1e-4f);
}

TEST_F(LineDrawingTest, RectanglesAndRoundedRectangles)
{
    Draw([] { LineDrawing::DrawGLRectCorners(Vector2(10, 20), Vector2(50, 80), Color(1, 1, 1, 1), 1); });
    Repaint();
    ASSERT_EQ(device.shapes.size(), 4u);
    const float expected[4][4] = {{10, 20, 50, 20}, {50, 20, 50, 80}, {50, 80, 10, 80}, {10, 80, 10, 20}};
    for (int i = 0; i < 4; ++i)
    {
        ExpectVertex(device.shapes[i].vertices[0], expected[i][0], expected[i][1]);
        ExpectVertex(device.shapes[i].vertices[1], expected[i][2], expected[i][3]);
    }

    // Radius 20 over 200 x 100: four sides, then four corners of floor(28.28 / 20) * 3 = 3 pieces.
    Draw([] { LineDrawing::DrawGLRoundedRect(Rect(0, 0, 200, 100), 20, Color(1, 1, 1, 1), 1); });
    Repaint();
    ASSERT_EQ(device.shapes.size(), 16u);
    const float sides[4][4] = {{20, 0, 180, 0}, {200, 20, 200, 80}, {180, 100, 20, 100}, {0, 80, 0, 20}};
    for (int i = 0; i < 4; ++i)
    {
        ExpectVertex(device.shapes[i].vertices[0], sides[i][0], sides[i][1]);
        ExpectVertex(device.shapes[i].vertices[1], sides[i][2], sides[i][3]);
    }
    // Each corner runs from one side's end to the next side's start, bulging toward its corner.
    const float corners[4][4] = {{0, 20, 20, 0}, {180, 0, 200, 20}, {200, 80, 180, 100}, {20, 100, 0, 80}};
    const float cornerPoints[4][2] = {{0, 0}, {200, 0}, {200, 100}, {0, 100}};
    for (int c = 0; c < 4; ++c)
    {
        const RecordedShape& first = device.shapes[4 + c * 3];
        const RecordedShape& last = device.shapes[4 + c * 3 + 2];
        ExpectVertex(first.vertices[0], corners[c][0], corners[c][1]);
        ExpectVertex(last.vertices[1], corners[c][2], corners[c][3]);
        const Vector3f& middle = first.vertices[1];
        const float chordMiddleX = (corners[c][0] + corners[c][2]) / 2;
        const float chordMiddleY = (corners[c][1] + corners[c][3]) / 2;
        const float toCorner = std::hypot(cornerPoints[c][0] - chordMiddleX, cornerPoints[c][1] - chordMiddleY);
        EXPECT_LT(std::hypot(cornerPoints[c][0] - middle.x, cornerPoints[c][1] - middle.y), toCorner + 8) << c;
    }
}

TEST_F(LineDrawingTest, TheClipGroupRecordsItsAreaAndEndsOnTheWholeScreen)
{
    Draw([] {
        LineDrawing::BeginClipGroup(Rect(30, 40, 100, 60));
        g.clippingAfter = LineDrawing::S().clipping;
        g.clipAreaAfter = LineDrawing::S().clipArea;
        LineDrawing::EndClipGroup();
    });
    Repaint();
    EXPECT_TRUE(g.clippingAfter);
    EXPECT_EQ(g.clipAreaAfter.get_x(), 0);
    EXPECT_EQ(g.clipAreaAfter.get_y(), 0);
    EXPECT_EQ(g.clipAreaAfter.get_width(), 100);
    EXPECT_EQ(g.clipAreaAfter.get_height(), 60);
    EXPECT_FALSE(LineDrawing::S().clipping);
    const Rect screen = LineDrawing::S().clipArea;
    EXPECT_EQ(screen.get_x(), 0);
    EXPECT_EQ(screen.get_width(), float(QuellinEngine::Screen::get_width()));
    EXPECT_EQ(screen.get_height(), float(QuellinEngine::Screen::get_height()));
}

TEST_F(LineDrawingTest, TheTexturesAreWhiteWithATransparentSoftEdge)
{
    LineDrawing::S().clipping = false;
    LineDrawing::InitializeTextures();
    EXPECT_TRUE(LineDrawing::S().clipping);
    Ref<Texture2D> soft = LineDrawing::S().aaLineTexture;
    Ref<Texture2D> hard = LineDrawing::S().lineTexture;
    ASSERT_TRUE(soft);
    ASSERT_TRUE(hard);
    EXPECT_EQ(soft->get_width(), 1);
    EXPECT_EQ(soft->get_height(), 3);
    EXPECT_FLOAT_EQ(soft->GetPixel(0, 0).a, 0);
    EXPECT_FLOAT_EQ(soft->GetPixel(0, 1).a, 1);
    EXPECT_FLOAT_EQ(soft->GetPixel(0, 2).a, 0);
    EXPECT_FLOAT_EQ(soft->GetPixel(0, 0).r, 1);
    EXPECT_EQ(hard->get_height(), 1);
    const Color texel = hard->GetPixel(0, 0);
    EXPECT_FLOAT_EQ(texel.r * texel.g * texel.b * texel.a, 1);
}

TEST_F(LineDrawingTest, TexturedLinesPutBackTheMatrixAndColourAndSkipTinySegments)
{
    // Without textures a drawn line is a "null texture" warning: a count of what was drawn.
    struct Case
    {
        const char* what;
        void (*line)(Vector2, Vector2, Color, float, bool);
        Vector2 b;
        bool soft;
        size_t drawn;
    };
    const Case cases[] = {
        {"tiny", &LineDrawing::DrawTexturedLine, Vector2(5.005f, 5), false, 0},
        {"tiny skewed", &LineDrawing::DrawTexturedLineSkew, Vector2(5.005f, 5), false, 1},
        {"hard", &LineDrawing::DrawTexturedLine, Vector2(60, 30), false, 1},
        {"soft", &LineDrawing::DrawTexturedLine, Vector2(5, 90), true, 1},
        {"soft skewed", &LineDrawing::DrawTexturedLineSkew, Vector2(-40, -20), true, 1},
    };
    static const Case* current = nullptr;
    for (const Case& c : cases)
    {
        current = &c;
        g.b = c.b;
        Draw([] {
            GUI::set_matrix(LineDrawing::TranslationMatrix(Vector3(7, 9, 0)));
            GUI::set_color(Color(0.2f, 0.4f, 0.6f, 0.8f));
            current->line(Vector2(5, 5), g.b, Color(1, 0, 0, 1), 2, current->soft);
            g.matrixAfter = GUI::get_matrix();
            g.colorAfter = GUI::get_color();
            GUI::set_matrix(QuellinEngine::Matrix4x4::get_identity());
            GUI::set_color(Color(1, 1, 1, 1));
        });
        LogRecorder log;
        Repaint();
        EXPECT_EQ(log.Count("null texture passed to GUI.DrawTexture"), c.drawn) << c.what;
        EXPECT_TRUE(g.matrixAfter.EqualsValue(LineDrawing::TranslationMatrix(Vector3(7, 9, 0)))) << c.what;
        EXPECT_FLOAT_EQ(g.colorAfter.b, 0.6f) << c.what;
        EXPECT_FLOAT_EQ(g.colorAfter.a, 0.8f) << c.what;
    }
}

TEST_F(LineDrawingTest, TexturedLinesCoverTheSegmentAtTheirWidth)
{
    // The texture's unit square goes through the GUI matrix the line set: the projection the
    // GUI made of it, taken back to GUI pixels through the projection of the identity matrix.
    struct Case
    {
        Vector2 a, b;
        float width;
        bool soft;
        float across; // the drawn width: three times for a soft edge
    };
    static const Case* current = nullptr;
    static ScriptAssemblyTests::ImmediateRecordingDevice* recorder = nullptr;
    static size_t mark = 0;
    static size_t end = 0;
    recorder = &device;
    // A 320 x 240 screen for the GUI's projection, whatever the test program has.
    struct RestoredHooks
    {
        CameraHooks saved = GetCameraHooks();
        ~RestoredHooks() { SetCameraHooks(saved); }
    } restored;
    CameraHooks hooks = restored.saved;
    hooks.getScreenSize = [](int32_t& width, int32_t& height) {
        width = 320;
        height = 240;
    };
    SetCameraHooks(hooks);
    const Case cases[] = {
        {Vector2(10, 20), Vector2(60, 20), 2, false, 2},
        {Vector2(40, 30), Vector2(40, 90), 4, false, 4},
        {Vector2(100, 100), Vector2(130, 60), 2, true, 6},
    };
    for (const Case& c : cases)
    {
        current = &c;
        Draw([] {
            GUI::set_matrix(QuellinEngine::Matrix4x4::get_identity());
            mark = recorder->projections.size();
            LineDrawing::DrawTexturedLine(current->a, current->b, Color(1, 1, 1, 1), current->width, current->soft);
            end = recorder->projections.size();
        });
        Repaint();
        ASSERT_GT(mark, 0u) << "the identity's projection";
        // The identity's projection, then one per matrix step; the texture is drawn under the
        // last one before the matrix is put back.
        ASSERT_GE(end, mark + 2);
        const Matrix4x4f identity = device.projections[mark - 1];
        const Matrix4x4f line = device.projections[end - 2];
        Matrix4x4f inverse;
        ASSERT_TRUE(Matrix4x4f::Invert_Full(identity, inverse));
        Matrix4x4f m;
        MultiplyMatrices4x4(inverse, line, m);
        auto at = [&m](float x, float y) {
            const Vector3f p = m.MultiplyPoint3(Vector3f(x, y, 0));
            return Vector2(p.x, p.y);
        };
        const Vector2 direction = (c.b - c.a).get_normalized();
        const Vector2 normal(-direction.y, direction.x);
        // Along the segment (half a pixel early, as the pivot sits at -0.5), across it centred;
        // to a tenth of a pixel, what the projection's round trip keeps.
        const Vector2 corners[4] = {at(0, 0), at(1, 0), at(0, 1), at(1, 1)};
        const float length = (c.b - c.a).get_magnitude();
        float alongMin = 1e9f, alongMax = -1e9f, acrossMin = 1e9f, acrossMax = -1e9f;
        for (const Vector2& p : corners)
        {
            const Vector2 d = p - c.a;
            const float along = Vector2::Dot(d, direction);
            const float side = Vector2::Dot(d, normal);
            alongMin = std::min(alongMin, along), alongMax = std::max(alongMax, along);
            acrossMin = std::min(acrossMin, side), acrossMax = std::max(acrossMax, side);
        }
        EXPECT_NEAR(alongMin, -0.5f, 0.1f) << c.a.x;
        EXPECT_NEAR(alongMax, length - 0.5f, 0.1f) << c.a.x;
        EXPECT_NEAR(acrossMax - acrossMin, c.across, 0.1f) << c.a.x;
        EXPECT_NEAR(acrossMax + acrossMin, 0, 0.1f) << c.a.x;
    }
}

TEST(LineDrawing, ClipSegmentCutsToTheRectangleOrRefuses)
{
    struct Case
    {
        float x1, y1, x2, y2;
        bool inside;
        float cx1, cy1, cx2, cy2;
    };
    const Case cases[] = {
        {-10, 5, 20, 5, true, 0, 5, 10, 5},        // through both sides
        {-10, 20, 20, 20, false, -10, 20, 20, 20}, // below: unchanged
        {4, 4, 4, 4, true, 4, 4, 4, 4},            // a point inside
        {10, 10, 10, 10, true, 10, 10, 10, 10},    // a point on the corner
        {11, 5, 11, 5, false, 11, 5, 11, 5},       // a point outside
        {5, 5, 5, 25, true, 5, 5, 5, 10},          // from inside out through the bottom
        {-5, 15, 15, -5, true, 0, 10, 10, 0},      // across a corner diagonally
    };
    for (const Case& c : cases)
    {
        Ref<LineSegment> s = LineSegment::New(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(LineDrawing::ClipSegment(s, Rect(0, 0, 10, 10)), c.inside) << c.x1 << "," << c.y1;
        EXPECT_FLOAT_EQ(s->x1, c.cx1);
        EXPECT_FLOAT_EQ(s->y1, c.cy1);
        EXPECT_FLOAT_EQ(s->x2, c.cx2);
        EXPECT_FLOAT_EQ(s->y2, c.cy2);
    }
    // One boundary test: entering narrows t0, leaving narrows t1, parallel keeps the inner side.
    Ref<ClipRange> range = ClipRange::New(0.0f, 1.0f);
    EXPECT_TRUE(LineDrawing::ClipTest(range, -4, -1));
    EXPECT_FLOAT_EQ(range->t0, 0.25f);
    EXPECT_TRUE(LineDrawing::ClipTest(range, 4, 3));
    EXPECT_FLOAT_EQ(range->t1, 0.75f);
    EXPECT_FALSE(LineDrawing::ClipTest(range, 4, 0.5f)); // leaves before it enters
    EXPECT_TRUE(LineDrawing::ClipTest(range, 0, 0));
    EXPECT_FALSE(LineDrawing::ClipTest(range, 0, -1));
}
} // namespace
