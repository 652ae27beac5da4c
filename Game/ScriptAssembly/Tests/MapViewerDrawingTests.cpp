// The map viewer's panel drawing in GUI passes with fed events: anchors, rotated, anchored and
// editable labels (and the fonts and colours they give back), panels with their cross, row lists,
// arrows and the three grids, as the vertex lines reach the device.
#include <cmath>

#include <gtest/gtest.h>

#include "Game/ScriptAssembly/ScriptAssemblyRecords.h"
#include "Game/ScriptAssembly/Tests/Support/GuiPass.h"
#include "ScriptUI/IMGUI/GUI.h"
#include "ScriptUI/IMGUI/GUISkin.h"
#include "ScriptUI/IMGUI/GUIStyle.h"

namespace
{
using namespace Game::ScriptAssembly;
using QuellinEngine::FontStyle;
using QuellinEngine::GUI;
using ScriptAssemblyTests::GuiPassTest;
using ScriptAssemblyTests::RecordedShape;

struct Scratch
{
    bool answer = false;
    int answers = 0;
    Vector2 size;
    QuellinEngine::Matrix4x4 matrixAfter;
    Color colorAfter;
    int32_t fontSizeAfter = 0;
    FontStyle fontStyleAfter = FontStyle::Normal;
    int32_t width = 0;
    int32_t boldWidth = 0;
    int32_t count = 0;
    Color color;
};
Scratch g;

class MapViewerDrawing : public GuiPassTest
{
protected:
    void SetUp() override
    {
        GuiPassTest::SetUp();
        g = Scratch();
        viewer = holder->AddComponent<MapViewer>();
        title = EditableText::New();
        title->caption = "Harbour approaches"_s;
        title->value = "Outer roads"_s;
    }
    void TearDown() override
    {
        viewer = nullptr;
        title = nullptr;
        GuiPassTest::TearDown();
    }
    // Each recorded line as (x1, y1, x2, y2): the segment of a line pair, the middle line of a quad.
    std::vector<std::array<float, 4>> Lines() const
    {
        std::vector<std::array<float, 4>> lines;
        for (const RecordedShape& s : device.shapes)
        {
            const auto& v = s.vertices;
            if (v.size() == 2)
                lines.push_back({v[0].x, v[0].y, v[1].x, v[1].y});
            else if (v.size() == 4)
                lines.push_back(
                    {(v[0].x + v[1].x) / 2, (v[0].y + v[1].y) / 2, (v[2].x + v[3].x) / 2, (v[2].y + v[3].y) / 2});
        }
        return lines;
    }
    static float Width(const RecordedShape& s)
    {
        if (s.vertices.size() != 4)
            return 1;
        return std::hypot(s.vertices[0].x - s.vertices[1].x, s.vertices[0].y - s.vertices[1].y);
    }
    static Ref<QuellinEngine::GUIStyle> LabelStyle() { return GUI::get_skin()->get_label(); }

    static inline Ref<MapViewer> viewer;
    static inline Ref<EditableText> title;
};

void ExpectLine(const std::array<float, 4>& line, float x1, float y1, float x2, float y2)
{
    EXPECT_NEAR(line[0], x1, 1e-3f);
    EXPECT_NEAR(line[1], y1, 1e-3f);
    EXPECT_NEAR(line[2], x2, 1e-3f);
    EXPECT_NEAR(line[3], y2, 1e-3f);
}

TEST(MapViewer, AnchorPositionsPlaceTheBoxAroundTheRectangle)
{
    Ref<MapViewer> map = MapViewer::New();
    const Rect r(10, 20, 100, 40);
    struct Case
    {
        int32_t anchor;
        float x, y;
    };
    for (const Case c : {Case{1, 10, 20}, Case{2, 45, 60}, Case{3, 10, 60}, Case{4, 45, 35}, Case{5, 80, 20},
                         Case{6, 45, 10}, Case{0, 0, 0}, Case{7, 0, 0}, Case{-1, 0, 0}})
    {
        const Vector2 p = map->AnchorPosition(c.anchor, r, 30, 10);
        EXPECT_FLOAT_EQ(p.x, c.x) << c.anchor;
        EXPECT_FLOAT_EQ(p.y, c.y) << c.anchor;
    }
}

TEST_F(MapViewerDrawing, LabelsGiveBackTheFontAndColourAndTheTurnedOneLeavesTheIdentity)
{
    struct Case
    {
        const char* what;
        void (*draw)();
    };
    const Case cases[] = {
        {"rotated",
         [] { g.size = viewer->DrawRotatedLabel("North"_s, true, 4, Vector2(50, 50), Color(1, 0, 0, 1), 30, 18.7f); }},
        {"rotated, unknown anchor",
         [] { g.size = viewer->DrawRotatedLabel("North"_s, false, 0, Vector2(50, 50), Color(1, 0, 0, 1), 30, 12); }},
        {"anchored", [] { viewer->DrawAnchoredLabel("Dock"_s, true, 2, Rect(10, 10, 80, 20), Color(0, 1, 0, 1), 20); }},
        {"editable",
         [] { g.answer = viewer->EditableLabel(title, true, 6, Rect(10, 40, 80, 20), Color(0, 0, 1, 1), 14); }},
        {"editing",
         [] {
             title->editing = true;
             g.answer = viewer->EditableLabel(title, true, 6, Rect(10, 40, 80, 20), Color(0, 0, 1, 1), 14);
             title->editing = false;
         }},
    };
    static const Case* current = nullptr;
    for (const Case& c : cases)
    {
        current = &c;
        Draw([] {
            Ref<QuellinEngine::GUIStyle> field = GUI::get_skin()->get_textField();
            LabelStyle()->set_fontSize(11);
            LabelStyle()->set_fontStyle(FontStyle::Italic);
            field->set_fontSize(9);
            field->set_fontStyle(FontStyle::BoldAndItalic);
            GUI::set_matrix(LineDrawing::TranslationMatrix(Vector3(4, 6, 0)));
            GUI::set_color(Color(0.5f, 0.5f, 0.5f, 0.5f));
            current->draw();
            g.matrixAfter = GUI::get_matrix();
            g.colorAfter = GUI::get_color();
            g.fontSizeAfter = LabelStyle()->get_fontSize() * 100 + field->get_fontSize();
            g.fontStyleAfter = FontStyle(int32_t(LabelStyle()->get_fontStyle()) * 4 + int32_t(field->get_fontStyle()));
            GUI::set_matrix(QuellinEngine::Matrix4x4::get_identity());
            LabelStyle()->set_fontSize(0);
            LabelStyle()->set_fontStyle(FontStyle::Normal);
            field->set_fontSize(0);
            field->set_fontStyle(FontStyle::Normal);
        });
        Repaint();
        EXPECT_EQ(g.fontSizeAfter, 1109) << c.what;
        EXPECT_EQ(int32_t(g.fontStyleAfter), 2 * 4 + 3) << c.what;
        EXPECT_FLOAT_EQ(g.colorAfter.r, 0.5f) << c.what;
        EXPECT_FLOAT_EQ(g.colorAfter.a, 0.5f) << c.what;
        const bool turned = std::string(c.what).find("rotated") == 0;
        const auto expected =
            turned ? QuellinEngine::Matrix4x4::get_identity() : LineDrawing::TranslationMatrix(Vector3(4, 6, 0));
        EXPECT_TRUE(g.matrixAfter.EqualsValue(expected)) << c.what;
    }
}

TEST_F(MapViewerDrawing, TheTurnedLabelsSizeIsTheLabelStylesMeasure)
{
    Draw([] {
        LabelStyle()->set_fontSize(0);
        g.size = viewer->DrawRotatedLabel("Lighthouse"_s, false, 1, Vector2(0, 0), Color(1, 1, 1, 1), 0, 15.9f);
        LabelStyle()->set_fontSize(15);
        const Vector2 measured =
            GUI::get_skin()->GetStyle("label"_s)->CalcSize(QuellinEngine::GUIContent::Temp("Lighthouse"_s));
        LabelStyle()->set_fontSize(0);
        g.colorAfter = Color(measured.x, measured.y, 0, 0);
        g.width = viewer->LabelWidth("Lighthouse"_s, false);
        LabelStyle()->set_fontStyle(FontStyle::Italic);
        g.boldWidth = viewer->LabelWidth("Lighthouse"_s, true);
        g.fontStyleAfter = LabelStyle()->get_fontStyle();
        LabelStyle()->set_fontStyle(FontStyle::Normal);
    });
    Repaint();
    // The size is measured at the whole font size: 15.9 is 15.
    EXPECT_FLOAT_EQ(g.size.x, g.colorAfter.r);
    EXPECT_FLOAT_EQ(g.size.y, g.colorAfter.g);
    EXPECT_EQ(g.fontStyleAfter, FontStyle::Italic);
    EXPECT_GE(g.boldWidth, 0);
    EXPECT_GE(g.width, 0);
}

TEST_F(MapViewerDrawing, ADoubleClickOnTheTitleTogglesEditingAndReturnOrEscapeEndsIt)
{
    // The caption's box sits at the top-left of (40, 40, 100, 20) (anchor 1).
    Draw([] {
        if (viewer->EditableLabel(title, false, 1, Rect(40, 40, 100, 20), Color(1, 1, 1, 1), 14))
            ++g.answers;
        g.size = Vector2(viewer->LabelWidth(title->caption, false), 0);
    });
    Repaint();
    EXPECT_EQ(g.answers, 0);
    DoubleClick(300, 200); // outside: nothing changes
    EXPECT_FALSE(title->editing);
    DoubleClick(41, 41);
    if (g.size.x < 1)
        GTEST_SKIP() << "no font measures the caption here";
    ASSERT_TRUE(title->editing);
    g.answers = 0;
    Key(13); // Return ends editing; the value stays the value
    EXPECT_FALSE(title->editing);
    EXPECT_GE(g.answers, 1);
    EXPECT_EQ(title->caption->ToUTF8(), "Harbour approaches");
    EXPECT_EQ(title->value->ToUTF8(), "Outer roads");
}

TEST_F(MapViewerDrawing, EscapeAnswersTrueEvenWhenNotEditing)
{
    Draw([] {
        if (viewer->EditableLabel(title, false, 1, Rect(40, 40, 100, 20), Color(1, 1, 1, 1), 14))
            ++g.answers;
    });
    Key(27);
    EXPECT_GE(g.answers, 1);
    EXPECT_FALSE(title->editing);
    g.answers = 0;
    Key('x');
    Repaint();
    EXPECT_EQ(g.answers, 0);
}

TEST_F(MapViewerDrawing, PanelsDarkenWhenInactiveAndCrossTheirBodyWhenInvalid)
{
    static bool active, valid, footer;
    struct Case
    {
        bool active, valid, footer;
    };
    for (const Case c :
         {Case{true, true, true}, Case{false, true, false}, Case{true, false, true}, Case{false, false, false}})
    {
        active = c.active, valid = c.valid, footer = c.footer;
        Draw([] {
            g.answer = viewer->DrawPanel(title, footer, true, 2, active, valid, Rect(20, 30, 200, 100), 14, 16,
                                         Color(0.8f, 0.7f, 0.6f, 0.5f), Color(1, 1, 1, 1), Rect(0, 0, 320, 240));
            g.colorAfter = GUI::get_color();
        });
        Repaint();
        EXPECT_FLOAT_EQ(g.colorAfter.r * g.colorAfter.g * g.colorAfter.b * g.colorAfter.a, 1) << "white after";
        const std::vector<std::array<float, 4>> lines = Lines();
        const size_t cross = c.valid ? 0 : 2;
        ASSERT_EQ(lines.size(), cross + 4 + 1 + (c.footer ? 1 : 0));
        if (!c.valid)
        {
            const float bottom = c.footer ? 130 - 16 - 1 : 130 - 1;
            ExpectLine(lines[0], 21, 47, 219, bottom);
            ExpectLine(lines[1], 21, bottom, 219, 47);
            for (size_t i = 0; i < 2; ++i)
            {
                EXPECT_FLOAT_EQ(device.shapes[i].color[0], 1);
                EXPECT_FLOAT_EQ(device.shapes[i].color[1], 0);
                EXPECT_FLOAT_EQ(device.shapes[i].color[3], 0.7f);
                EXPECT_NEAR(Width(device.shapes[i]), 3, 1e-4f);
            }
        }
        // The frame, then the header line and the footer line, in the frame's colour.
        ExpectLine(lines[cross], 20, 30, 220, 30);
        ExpectLine(lines[cross + 4], 20, 46, 220, 46);
        if (c.footer)
            ExpectLine(lines[cross + 5], 20, 114, 220, 114);
        const float* color = device.shapes[cross].color;
        const float shade = c.active ? 0 : -0.3f;
        EXPECT_NEAR(color[0], 0.8f + shade, 1e-5f);
        EXPECT_NEAR(color[2], 0.6f + shade, 1e-5f);
        EXPECT_NEAR(color[3], c.active ? 0.5f : 1.5f, 1e-5f);
        EXPECT_NEAR(Width(device.shapes[cross]), 2, 1e-4f);
    }
}

TEST_F(MapViewerDrawing, RowListsDrawLinesBetweenRowsOnly)
{
    viewer->viewMode->sizeB = Vector2(25, 40);
    struct Case
    {
        int32_t rows;
        size_t separators;
    };
    for (const Case c : {Case{0, 0}, Case{1, 0}, Case{3, 2}})
    {
        g.count = c.rows;
        Draw([] {
            viewer->DrawRowList(g.count, "Ports"_s, true, 1, true, Rect(10, 20, 100, 200), 12, Color(1, 1, 0, 1),
                                Color(1, 1, 1, 1), Rect(0, 0, 320, 240));
        });
        Repaint();
        const std::vector<std::array<float, 4>> lines = Lines();
        ASSERT_EQ(lines.size(), c.separators + 4) << c.rows;
        for (size_t i = 0; i < c.separators; ++i)
            ExpectLine(lines[i], 10, 20 + 25.0f * float(i + 1), 110, 20 + 25.0f * float(i + 1));
        // The frame holds count rows of the row height.
        ExpectLine(lines[c.separators + 1], 10, 20, 10, 20 + 25.0f * float(c.rows));
    }
}

TEST_F(MapViewerDrawing, RectGridsIncludeBothOuterEdges)
{
    Draw([] { viewer->DrawRectGrid(4, 2, 1, Rect(0, 0, 100, 50), Color(1, 1, 1, 1), Rect(0, 0, 320, 240)); });
    Repaint();
    const std::vector<std::array<float, 4>> lines = Lines();
    ASSERT_EQ(lines.size(), 8u);
    for (int i = 0; i < 5; ++i)
        ExpectLine(lines[i], 25.0f * float(i), 0, 25.0f * float(i), 50);
    for (int i = 0; i < 3; ++i)
        ExpectLine(lines[5 + i], 0, 25.0f * float(i), 100, 25.0f * float(i));
    // No columns is no vertical line (rather than a loop that never ends).
    Draw([] { viewer->DrawRectGrid(0, 1, 1, Rect(0, 0, 100, 50), Color(1, 1, 1, 1), Rect(0, 0, 320, 240)); });
    Repaint();
    EXPECT_EQ(Lines().size(), 2u);
}

TEST_F(MapViewerDrawing, TileGridsAreRedAndFalseUnlessTheExtentIsWholeTiles)
{
    // Zoom 0: 256 pixels across 360 degrees; tiles of 16 pixels; the view centre at (0, 0) lies
    // at (128, 128) of a 256 x 256 view.
    struct Case
    {
        double tilesAcross;
        bool whole;
        size_t vertical;
    };
    static double longitude;
    for (const Case c : {Case{3.5, false, 4}, Case{3.005, true, 4}, Case{3, true, 3}, Case{2.98, false, 3}})
    {
        longitude = c.tilesAcross * 16 / 256 * 360;
        Draw([] {
            g.answer = viewer->DrawTileGrid(GeoPoint::New(0, 0), GeoPoint::New(0, longitude), 16, 1, 10, 5, 0, 0,
                                            Rect(0, 0, 256, 256), Color(0, 1, 0, 1));
        });
        Repaint();
        EXPECT_EQ(g.answer, c.whole) << c.tilesAcross;
        const std::vector<std::array<float, 4>> lines = Lines();
        ASSERT_EQ(lines.size(), c.vertical) << c.tilesAcross;
        // The x offset is taken off, the y offset added.
        ExpectLine(lines[0], 118, 133, 118, 133);
        ExpectLine(lines.back(), 118 + 16.0f * float(c.vertical - 1), 133, 118 + 16.0f * float(c.vertical - 1), 133);
        EXPECT_FLOAT_EQ(device.shapes[0].color[0], c.whole ? 0 : 1);
        EXPECT_FLOAT_EQ(device.shapes[0].color[1], c.whole ? 1 : 0);
    }
    // Down as well: tiles of 32 at zoom 1 are 16 on screen at zoom 0; 1.5 tiles down is not whole.
    static double down;
    for (const double pixels : {32.0, 24.0})
    {
        down = pixels;
        Draw([] {
            Ref<GeoPoint> corner = viewer->PixelToLatLong(MapPixel::New(128 + 48, 128 + down), 0);
            g.answer = viewer->DrawTileGrid(GeoPoint::New(0, 0), corner, 32, 1, 0, 0, 1, 0, Rect(0, 0, 256, 256),
                                            Color(0, 1, 0, 1));
        });
        Repaint();
        EXPECT_EQ(g.answer, pixels == 32) << pixels;
        const std::vector<std::array<float, 4>> lines = Lines();
        ASSERT_GE(lines.size(), 5u);
        // The last lines are horizontal, from the left edge across.
        ExpectLine(lines.back(), 128, 144, 128 + 48, 144);
    }
}

TEST_F(MapViewerDrawing, OriginGridLinesLieOnPixelsCongruentToTheOrigin)
{
    static Vector2 offset;
    struct Case
    {
        Vector2 offset;
        std::vector<float> xs, ys;
    };
    // The origin is the clip's middle (100, 50) moved by the offset.
    const Case cases[] = {
        {Vector2(3, 7), {23, 43, 63, 83, 103, 123, 143}, {17, 37, 57, 77}},
        // Left of the area: the first line falls outside it.
        {Vector2(-145, -53), {-5, 15, 35, 55, 75, 95, 115, 135, 155}, {-3, 17, 37, 57, 77}},
    };
    for (const Case& c : cases)
    {
        offset = c.offset;
        Draw([] {
            viewer->DrawOriginGrid(1, true, Rect(10, 10, 150, 80), offset, 20, Color(1, 1, 1, 1), Rect(0, 0, 200, 100));
        });
        Repaint();
        const std::vector<std::array<float, 4>> lines = Lines();
        ASSERT_EQ(lines.size(), c.xs.size() + c.ys.size() + 2);
        for (size_t i = 0; i < c.xs.size(); ++i)
            ExpectLine(lines[i], c.xs[i], 10, c.xs[i], 90);
        for (size_t i = 0; i < c.ys.size(); ++i)
            ExpectLine(lines[c.xs.size() + i], 10, c.ys[i], 160, c.ys[i]);
        // The axes through the origin, two pixels wider.
        const Vector2 o = Vector2(100, 50) + c.offset;
        ExpectLine(lines[lines.size() - 2], o.x, 10, o.x, 90);
        ExpectLine(lines.back(), 10, o.y, 160, o.y);
        EXPECT_NEAR(Width(device.shapes.back()), 3, 1e-4f);
    }
}

TEST_F(MapViewerDrawing, ArrowsPointUpAtZeroWithStrokesAt45Degrees)
{
    static float angle;
    struct Case
    {
        float angle;
        float tipX, tipY;
    };
    for (const Case c : {Case{0, 100, 70}, Case{90, 70, 100}, Case{180, 100, 130}})
    {
        angle = c.angle;
        Draw([] { viewer->DrawArrow(30, 5, 1, Vector2(100, 100), angle, Color(1, 1, 1, 1), Rect(0, 0, 320, 240)); });
        Repaint();
        const std::vector<std::array<float, 4>> lines = Lines();
        ASSERT_EQ(lines.size(), 3u);
        ExpectLine(lines[0], 100, 100, c.tipX, c.tipY);
        // Head strokes of int(5 * 1.4142135) = 7 each way, leaving the tip back toward the base.
        for (size_t i = 1; i < 3; ++i)
        {
            EXPECT_NEAR(lines[i][0], c.tipX, 1e-3f);
            EXPECT_NEAR(lines[i][1], c.tipY, 1e-3f);
            const float dx = lines[i][2] - lines[i][0];
            const float dy = lines[i][3] - lines[i][1];
            EXPECT_NEAR(std::fabs(dx), 7, 1e-3f) << c.angle;
            EXPECT_NEAR(std::fabs(dy), 7, 1e-3f) << c.angle;
        }
        if (c.angle == 0)
        {
            EXPECT_NEAR(lines[1][3], 77, 1e-3f);                // down from the tip
            EXPECT_NEAR(lines[1][2] + lines[2][2], 200, 1e-3f); // one to each side
        }
    }
}
} // namespace
