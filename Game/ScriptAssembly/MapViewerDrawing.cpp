// The map viewer's panel drawing inside a GUI pass: labels (turned, anchored, editable), panels,
// row lists, frames, arrows and the three grids, all through the line toolkit's vertex lines.
#include <cmath>

#include "Game/ScriptAssembly/EditableText.h"
#include "Game/ScriptAssembly/GeoPoint.h"
#include "Game/ScriptAssembly/LineDrawing.h"
#include "Game/ScriptAssembly/MapViewMode.h"
#include "Game/ScriptAssembly/MapViewer.h"
#include "ScriptAPI/KeyCode.h"
#include "ScriptAPI/Matrix4x4.h"
#include "ScriptAPI/Quaternion.h"
#include "ScriptUI/IMGUI/Event.h"
#include "ScriptUI/IMGUI/GUI.h"
#include "ScriptUI/IMGUI/GUIContent.h"
#include "ScriptUI/IMGUI/GUISkin.h"
#include "ScriptUI/IMGUI/GUIStyle.h"

namespace Game::ScriptAssembly
{
namespace
{
using QuellinEngine::Event;
using QuellinEngine::FontStyle;
using QuellinEngine::GUI;
using QuellinEngine::GUIContent;
using QuellinEngine::GUIStyle;
using QuellinEngine::Matrix4x4;
using QuellinEngine::Quaternion;

// The names under which sizes are measured: the skin's own label and text-field styles, so a
// font set on those styles is the font measured.
Ref<GUIStyle> MeasuredLabelStyle()
{
    return GUI::get_skin()->GetStyle("label"_s);
}

Ref<GUIStyle> MeasuredTextFieldStyle()
{
    return GUI::get_skin()->GetStyle("textfield"_s);
}

// A style's font size and style, put back when it goes out of scope.
class SavedFont
{
public:
    explicit SavedFont(Ref<GUIStyle> style)
        : m_Style(style), m_Size(style->get_fontSize()), m_FontStyle(style->get_fontStyle())
    {
    }
    ~SavedFont() { Restore(); }
    void Restore()
    {
        if (m_Restored)
            return;
        m_Restored = true;
        m_Style->set_fontSize(m_Size);
        m_Style->set_fontStyle(m_FontStyle);
    }
    SavedFont(const SavedFont&) = delete;
    SavedFont& operator=(const SavedFont&) = delete;

private:
    Ref<GUIStyle> m_Style;
    int32_t m_Size;
    FontStyle m_FontStyle;
    bool m_Restored = false;
};

// The GUI colour, put back when it goes out of scope.
class SavedColor
{
public:
    SavedColor() : m_Color(GUI::get_color()) {}
    ~SavedColor() { Restore(); }
    void Restore()
    {
        if (m_Restored)
            return;
        m_Restored = true;
        GUI::set_color(m_Color);
    }
    SavedColor(const SavedColor&) = delete;
    SavedColor& operator=(const SavedColor&) = delete;

private:
    Color m_Color;
    bool m_Restored = false;
};

void SetFont(Ref<GUIStyle> style, bool bold, float fontSize)
{
    style->set_fontSize(int32_t(fontSize));
    style->set_fontStyle(bold ? FontStyle::Bold : FontStyle::Normal);
}

Vector2 MeasureLabel(Text text)
{
    return MeasuredLabelStyle()->CalcSize(GUIContent::Temp(text));
}

Matrix4x4 Translation(float x, float y)
{
    return LineDrawing::TranslationMatrix(Vector3(x, y, 0));
}

// Inactive panels and lists: darker, and their alpha raised by one.
Color Darkened(Color c)
{
    return Color(c.r - 0.3f, c.g - 0.3f, c.b - 0.3f, c.a + 1);
}

void Line(float x1, float y1, float x2, float y2, Color color, float width, Rect clip)
{
    LineDrawing::DrawGLLineInClip(Vector2(x1, y1), Vector2(x2, y2), color, width, clip);
}

// A step a grid loop can advance by: positive and large enough to move `from`.
bool Advances(float from, float step)
{
    return step > 0 && std::isfinite(step) && from + step > from;
}
} // namespace

Vector2 MapViewer::DrawRotatedLabel(Text text, bool bold, int32_t anchor, Vector2 position, Color color, float angle,
                                    float fontSize)
{
    Ref<GUIStyle> label = GUI::get_skin()->get_label();
    SavedFont font(label);
    SavedColor savedColor;
    SetFont(label, bold, fontSize);
    const Vector2 size = MeasureLabel(text);
    const float w = size.x;
    const float h = size.y;
    const Matrix4x4 m =
        Matrix4x4::TRS(Vector3(position.x, position.y, 0), Quaternion::Euler(0, 0, angle), Vector3(1, 1, 1));
    switch (anchor)
    {
        case 1: GUI::set_matrix(m); break;
        case 2: GUI::set_matrix(m * Translation(-w / 2, -h)); break;
        case 3: GUI::set_matrix(m * Translation(0, -h)); break;
        case 4: GUI::set_matrix(m * Translation(-w / 2, -h / 2)); break;
        case 5: GUI::set_matrix(m * Translation(-w, 0)); break;
        case 6: GUI::set_matrix(m * Translation(-w, -h)); break;
        default: break;
    }
    GUI::set_color(color);
    GUI::Label(Rect(0, 0, w, h), text);
    font.Restore();
    savedColor.Restore();
    GUI::set_matrix(Matrix4x4::get_identity());
    return Vector2(w, h);
}

bool MapViewer::EditableLabel(Ref<EditableText> label, bool bold, int32_t anchor, Rect rect, Color color,
                              float fontSize)
{
    SavedColor savedColor;
    GUI::set_color(color);
    Vector2 p;
    float w = 0;
    float h = 0;
    if (label->editing)
    {
        Ref<GUIStyle> field = GUI::get_skin()->get_textField();
        SavedFont font(field);
        SetFont(field, bold, fontSize);
        const Vector2 s = MeasuredTextFieldStyle()->CalcSize(GUIContent::Temp(label->value));
        w = std::max(s.x, rect.get_width()) + 10;
        h = s.y;
        p = AnchorPosition(anchor, rect, w, h);
        label->value = GUI::TextField(Rect(p.x, p.y, w, h), label->value);
    }
    else
    {
        Ref<GUIStyle> style = GUI::get_skin()->get_label();
        SavedFont font(style);
        SetFont(style, bold, fontSize);
        const Vector2 s = MeasureLabel(label->caption);
        w = s.x;
        h = s.y;
        p = AnchorPosition(anchor, rect, w, h);
        GUI::Label(Rect(p.x, p.y, w, h), label->caption);
    }
    Ref<Event> current = Event::get_current();
    if (current->get_button() == 0 && current->get_clickCount() == 2 &&
        current->get_type() == QuellinEngine::EventType::MouseDown &&
        Rect(p.x, p.y, w, h).Contains(current->get_mousePosition()))
        label->editing = !label->editing;
    const int32_t key = current->get_keyCode();
    if (key == int32_t(QuellinEngine::KeyCode::Return) || key == int32_t(QuellinEngine::KeyCode::Escape))
    {
        label->editing = false;
        return true;
    }
    return false;
}

void MapViewer::DrawAnchoredLabel(Text text, bool bold, int32_t anchor, Rect rect, Color color, float fontSize)
{
    SavedColor savedColor;
    GUI::set_color(color);
    Ref<GUIStyle> label = GUI::get_skin()->get_label();
    SavedFont font(label);
    SetFont(label, bold, fontSize);
    const Vector2 s = MeasureLabel(text);
    const Vector2 p = AnchorPosition(anchor, rect, s.x, s.y);
    GUI::Label(Rect(p.x, p.y, s.x, s.y), text);
}

Vector2 MapViewer::AnchorPosition(int32_t anchor, Rect r, float width, float height)
{
    switch (anchor)
    {
        case 1: return Vector2(r.get_x(), r.get_y());
        case 2: return Vector2(r.get_x() + r.get_width() / 2 - width / 2, r.get_yMax());
        case 3: return Vector2(r.get_x(), r.get_yMax());
        case 4: return Vector2(r.get_x() + r.get_width() / 2 - width / 2, r.get_y() + r.get_height() / 2 - height / 2);
        case 5: return Vector2(r.get_xMax() - width, r.get_y());
        case 6: return Vector2(r.get_x() + r.get_width() / 2 - width / 2, r.get_y() - height);
        default: return Vector2(0, 0);
    }
}

bool MapViewer::DrawPanel(Ref<EditableText> title, bool hasFooter, bool showFrame, int32_t lineWidth, bool active,
                          bool valid, Rect rect, float fontSize, float headerHeight, Color frameColor, Color titleColor,
                          Rect clip)
{
    if (!active)
        frameColor = Darkened(frameColor);
    GUI::set_color(frameColor);
    const bool result = EditableLabel(title, true, 6, rect, titleColor, fontSize);
    if (!valid)
    {
        const Color red(1, 0, 0, 0.7f);
        const float top = rect.get_y() + headerHeight + 1;
        const float bottom = hasFooter ? rect.get_yMax() - headerHeight - 1 : rect.get_yMax() - 1;
        Line(rect.get_x() + 1, top, rect.get_xMax() - 1, bottom, red, 3, clip);
        Line(rect.get_x() + 1, bottom, rect.get_xMax() - 1, top, red, 3, clip);
    }
    if (showFrame)
    {
        const float width = float(lineWidth);
        DrawFrame(rect, frameColor, width, clip);
        const float header = rect.get_y() + headerHeight;
        Line(rect.get_x(), header, rect.get_xMax(), header, frameColor, width, clip);
        if (hasFooter)
        {
            const float footer = rect.get_yMax() - headerHeight;
            Line(rect.get_x(), footer, rect.get_xMax(), footer, frameColor, width, clip);
        }
    }
    GUI::set_color(Color(1, 1, 1, 1));
    return result;
}

void MapViewer::DrawRowList(int32_t count, Text title, bool showFrame, int32_t lineWidth, bool active, Rect rect,
                            float fontSize, Color lineColor, Color titleColor, Rect clip)
{
    if (!active)
        lineColor = Darkened(lineColor);
    GUI::set_color(lineColor);
    const float h = viewMode->sizeB.x;
    const float width = float(lineWidth);
    for (int32_t i = 0; i <= count - 2; ++i)
    {
        const float y = rect.get_y() + float(i + 1) * h;
        Line(rect.get_x(), y, rect.get_xMax(), y, lineColor, width, clip);
    }
    DrawAnchoredLabel(title, true, 6, rect, titleColor, fontSize);
    if (showFrame)
        DrawFrame(Rect(rect.get_x(), rect.get_y(), rect.get_width(), float(count) * h), lineColor, width, clip);
    GUI::set_color(Color(1, 1, 1, 1));
}

int32_t MapViewer::LabelWidth(Text text, bool bold)
{
    if (!bold)
        return int32_t(MeasureLabel(text).x);
    Ref<GUIStyle> label = GUI::get_skin()->get_label();
    const FontStyle saved = label->get_fontStyle();
    label->set_fontStyle(FontStyle::Bold);
    const float width = MeasureLabel(text).x;
    label->set_fontStyle(saved);
    return int32_t(width);
}

void MapViewer::DrawFrame(Rect r, Color color, float width, Rect clip)
{
    Line(r.get_x(), r.get_y(), r.get_xMax(), r.get_y(), color, width, clip);
    Line(r.get_x(), r.get_y(), r.get_x(), r.get_yMax(), color, width, clip);
    Line(r.get_x(), r.get_yMax(), r.get_xMax(), r.get_yMax(), color, width, clip);
    Line(r.get_xMax(), r.get_y(), r.get_xMax(), r.get_yMax(), color, width, clip);
}

void MapViewer::DrawArrow(int32_t length, int32_t headSize, int32_t lineWidth, Vector2 base, float angle, Color color,
                          Rect clip)
{
    const float k = float(int32_t(float(headSize) * 1.4142135f));
    const Vector2 tip = RotatePointAround(Vector2(base.x, base.y - float(length)), base, angle);
    const Vector2 left = RotatePointAround(Vector2(tip.x - k, tip.y - k), tip, angle - 180);
    const Vector2 right = RotatePointAround(Vector2(tip.x + k, tip.y - k), tip, angle + 180);
    const float width = float(lineWidth);
    LineDrawing::DrawGLLineInClip(base, tip, color, width, clip);
    LineDrawing::DrawGLLineInClip(tip, left, color, width, clip);
    LineDrawing::DrawGLLineInClip(tip, right, color, width, clip);
}

bool MapViewer::DrawTileGrid(Ref<GeoPoint> first, Ref<GeoPoint> second, int32_t tileSize, int32_t lineWidth,
                             float offsetX, float offsetY, double gridZoom, double zoom, Rect view, Color color)
{
    Vector2 a = GeoToScreen(first, viewCenter, zoom, view.get_width(), view.get_height());
    Vector2 b = GeoToScreen(second, viewCenter, zoom, view.get_width(), view.get_height());
    const Vector2 d = b - a;
    a = a + Vector2(-offsetX, offsetY);
    b = b + Vector2(-offsetX, offsetY);
    const float tile = float(tileSize) / std::pow(2.0f, float(gridZoom - zoom));
    auto whole = [tile](float extent) {
        const float tiles = extent / tile;
        return std::fabs(std::nearbyint(tiles) - tiles) <= 0.01f;
    };
    const bool isWhole = whole(d.x) && whole(d.y);
    const Color lines = isWhole ? color : Color(1, 0, 0, 1);
    const float width = float(lineWidth);
    // A tile too small to move the line on (or none at all) would never end the loops.
    for (float x = a.x; x < b.x && Advances(x, tile); x += tile)
        Line(x, a.y, x, b.y, lines, width, view);
    for (float y = a.y; y < b.y && Advances(y, tile); y += tile)
        Line(a.x, y, b.x, y, lines, width, view);
    return isWhole;
}

void MapViewer::DrawRectGrid(int32_t columns, int32_t rows, int32_t lineWidth, Rect rect, Color color, Rect clip)
{
    const float width = float(lineWidth);
    const float sx = rect.get_width() / float(columns);
    for (float x = rect.get_x(); x <= rect.get_xMax() + sx / 2 && Advances(x, sx); x += sx)
        Line(x, rect.get_y(), x, rect.get_yMax(), color, width, clip);
    const float sy = rect.get_height() / float(rows);
    for (float y = rect.get_y(); y <= rect.get_yMax() + sy / 2 && Advances(y, sy); y += sy)
        Line(rect.get_x(), y, rect.get_xMax(), y, color, width, clip);
}

void MapViewer::DrawOriginGrid(int32_t lineWidth, bool axes, Rect area, Vector2 offset, float cellSize, Color color,
                               Rect clip)
{
    const Vector2 o = Vector2(clip.get_width(), clip.get_height()) / 2 + offset;
    const float width = float(lineWidth);
    if (cellSize > 0 && std::isfinite(cellSize))
    {
        const float rx = o.x - area.get_x();
        for (float x = std::trunc(area.get_x() + std::trunc(rx - std::trunc(rx / cellSize) * cellSize));
             x <= area.get_xMax() && Advances(x, cellSize); x += cellSize)
            Line(x, area.get_y(), x, area.get_yMax(), color, width, clip);
        const float ry = o.y - area.get_y();
        for (float y = std::trunc(area.get_y() + std::trunc(ry - std::trunc(ry / cellSize) * cellSize));
             y <= area.get_yMax() && Advances(y, cellSize); y += cellSize)
            Line(area.get_x(), y, area.get_xMax(), y, color, width, clip);
    }
    if (axes)
    {
        Line(o.x, area.get_y(), o.x, area.get_yMax(), color, width + 2, clip);
        Line(area.get_x(), o.y, area.get_xMax(), o.y, color, width + 2, clip);
    }
}
} // namespace Game::ScriptAssembly
