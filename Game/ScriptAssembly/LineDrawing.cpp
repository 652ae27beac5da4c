#include "Game/ScriptAssembly/LineDrawing.h"

#include <cmath>

#include "Game/ScriptAssembly/ClipRange.h"
#include "Game/ScriptAssembly/LineSegment.h"
#include "ScriptAPI/GL.h"
#include "ScriptAPI/Quaternion.h"
#include "ScriptAPI/Screen.h"
#include "ScriptUI/IMGUI/Event.h"
#include "ScriptUI/IMGUI/GUI.h"
#include "ScriptUI/IMGUI/GUIUtility.h"
#include "scriptrt/Reflect.h"

using Game::ScriptAssembly::LineDrawing;
using QuellinEngine::Color;
using QuellinEngine::Rect;
using QuellinEngine::Vector2;
using QuellinEngine::Vector3;

SCRIPT_REFLECT(LineDrawing, "Game.ScriptAssembly", SCRIPT_STATIC_FIELD(aaLineTexture), SCRIPT_STATIC_FIELD(lineTexture),
               SCRIPT_STATIC_FIELD(clipping), SCRIPT_STATIC_FIELD(clipArea), SCRIPT_STATIC_FIELD(lineMaterial),
               SCRIPT_METHOD(InitializeTextures), SCRIPT_METHOD(EnableClipping), SCRIPT_METHOD(BeginClipGroup),
               SCRIPT_METHOD(EndClipGroup), SCRIPT_METHOD(TranslationMatrix), SCRIPT_METHOD(DrawTexturedLine),
               SCRIPT_METHOD(DrawTexturedLineSkew), SCRIPT_METHOD(DrawGLLine), SCRIPT_METHOD(DrawGLLineInClip),
               SCRIPT_METHOD(DrawGLRect), SCRIPT_METHOD(DrawGLRectCorners), SCRIPT_METHOD(DrawGLRoundedRect),
               SCRIPT_METHOD(DrawGLBezier), SCRIPT_METHOD(DrawGLBezierAuto), SCRIPT_METHOD(DrawGLCurve),
               SCRIPT_METHOD(DrawBezierInClip), SCRIPT_METHOD(DrawNodeCurve), SCRIPT_METHOD(BezierPoint),
               SCRIPT_METHOD(ClipTest), SCRIPT_METHOD(ClipSegment));

namespace Game::ScriptAssembly
{
namespace
{
using QuellinEngine::GL;
using QuellinEngine::GUI;
using QuellinEngine::GUIUtility;
using QuellinEngine::Matrix4x4;

constexpr int32_t kFormatARGB32 = 5;
constexpr float kRadiansPerDegree = 0.017453292f;

Matrix4x4 Translation(Vector2 v)
{
    return LineDrawing::TranslationMatrix(Vector3(v.x, v.y, 0));
}

// The signed angle in degrees from the x axis to b - a, positive downwards (GUI y grows down).
float SegmentAngle(Vector2 a, Vector2 b)
{
    float angle = Vector3::Angle(Vector3(b.x - a.x, b.y - a.y, 0), Vector3(1, 0, 0));
    if (a.y > b.y)
        angle = -angle;
    return angle;
}

Ref<Texture2D> NewLineTexture(int32_t height)
{
    return Texture2D::New(1, height, kFormatARGB32, true);
}

// The texture stretched to m x w along the segment and turned by angle about a, then moved by
// `place`; GUI matrix and colour are put back.
void DrawTurnedTexture(Vector2 a, Color color, float m, float w, float angle, Vector2 place, bool softEdge)
{
    GUI::set_color(color);
    GUI::set_matrix(Translation(a) * GUI::get_matrix());
    GUIUtility::ScaleAroundPivot(Vector2(m, w), Vector2(-0.5f, 0));
    GUI::set_matrix(Translation(-a) * GUI::get_matrix());
    GUIUtility::RotateAroundPivot(angle, Vector2(0, 0));
    GUI::set_matrix(Translation(place) * GUI::get_matrix());
    LineDrawing::Statics& s = LineDrawing::S();
    GUI::DrawTexture(Rect(0, 0, 1, 1), softEdge ? s.aaLineTexture : s.lineTexture);
}
} // namespace

LineDrawing::Statics& LineDrawing::S()
{
    static Statics statics;
    return statics;
}

void LineDrawing::InitializeTextures()
{
    EnableClipping();
    Statics& s = S();
    const Color clear(1, 1, 1, 0);
    const Color white(1, 1, 1, 1);
    s.aaLineTexture = NewLineTexture(3);
    s.aaLineTexture->SetPixel(0, 0, clear);
    s.aaLineTexture->SetPixel(0, 1, white);
    s.aaLineTexture->SetPixel(0, 2, clear);
    s.aaLineTexture->Apply();
    // Row 1 of a one-texel texture wraps onto its only texel.
    s.lineTexture = NewLineTexture(1);
    s.lineTexture->SetPixel(0, 1, white);
    s.lineTexture->Apply();
}

void LineDrawing::EnableClipping()
{
    S().clipping = true;
}

void LineDrawing::BeginClipGroup(Rect r)
{
    S().clipping = true;
    S().clipArea = Rect(0, 0, r.get_width(), r.get_height());
    GUI::BeginGroup(r);
}

void LineDrawing::EndClipGroup()
{
    GUI::EndGroup();
    S().clipArea = Rect(0, 0, float(QuellinEngine::Screen::get_width()), float(QuellinEngine::Screen::get_height()));
    S().clipping = false;
}

Matrix4x4 LineDrawing::TranslationMatrix(Vector3 v)
{
    return Matrix4x4::TRS(v, QuellinEngine::Quaternion::get_identity(), Vector3(1, 1, 1));
}

void LineDrawing::DrawTexturedLine(Vector2 a, Vector2 b, Color color, float width, bool softEdge)
{
    const Color savedColor = GUI::get_color();
    const Matrix4x4 savedMatrix = GUI::get_matrix();
    const float w = softEdge ? width * 3 : width;
    const float angle = SegmentAngle(a, b);
    const float m = (b - a).get_magnitude();
    if (m > 0.01f)
    {
        const Vector2 half((b.x - a.x) / 2, (b.y - a.y) / 2);
        // The unscaled width: the soft edge widens the texture, not the offset's unit.
        const float k = softEdge ? 1.5f : 0.5f;
        const float radians = angle * kRadiansPerDegree;
        const Vector2 offset(-k * width * std::sin(radians), k * width * std::cos(radians));
        DrawTurnedTexture(a, color, m, w, angle, a - offset - half, softEdge);
    }
    GUI::set_matrix(savedMatrix);
    GUI::set_color(savedColor);
}

void LineDrawing::DrawTexturedLineSkew(Vector2 a, Vector2 b, Color color, float width, bool softEdge)
{
    const Color savedColor = GUI::get_color();
    const Matrix4x4 savedMatrix = GUI::get_matrix();
    const float w = softEdge ? width * 3 : width;
    const float angle = SegmentAngle(a, b);
    const float m = (b - a).get_magnitude();
    const float sine = std::sin(angle * kRadiansPerDegree);
    DrawTurnedTexture(a, color, m, w, angle, a + Vector2(0.5f * w, -0.5f * m) * sine, softEdge);
    GUI::set_matrix(savedMatrix);
    GUI::set_color(savedColor);
}

void LineDrawing::DrawGLLine(Vector2 a, Vector2 b, Color color, float width)
{
    Ref<QuellinEngine::Event> current = QuellinEngine::Event::get_current();
    if (current == nullptr || current->get_type() != QuellinEngine::EventType::Repaint)
        return;
    S().lineMaterial->SetPass(0);
    if (width == 1)
    {
        GL::Begin(GL::LINES);
        GL::Color(color);
        GL::Vertex3(a.x, a.y, 0);
        GL::Vertex3(b.x, b.y, 0);
    }
    else
    {
        GL::Begin(GL::QUADS);
        GL::Color(color);
        const Vector3 n = Vector3::Normalize(Vector3(b.y - a.y, a.x - b.x, 0)) * (width / 2);
        GL::Vertex3(a.x - n.x, a.y - n.y, 0);
        GL::Vertex3(a.x + n.x, a.y + n.y, 0);
        GL::Vertex3(b.x + n.x, b.y + n.y, 0);
        GL::Vertex3(b.x - n.x, b.y - n.y, 0);
    }
    GL::End();
}

void LineDrawing::DrawGLLineInClip(Vector2 a, Vector2 b, Color color, float width, Rect clip)
{
    S().clipArea = clip;
    DrawGLLine(a, b, color, width);
}

void LineDrawing::DrawGLRect(Rect r, Color color, float width)
{
    const Vector2 topLeft(r.get_xMin(), r.get_yMin());
    const Vector2 topRight(r.get_xMax(), r.get_yMin());
    const Vector2 bottomRight(r.get_xMax(), r.get_yMax());
    const Vector2 bottomLeft(r.get_xMin(), r.get_yMax());
    DrawGLLine(topLeft, topRight, color, width);
    DrawGLLine(topRight, bottomRight, color, width);
    DrawGLLine(bottomRight, bottomLeft, color, width);
    DrawGLLine(bottomLeft, topLeft, color, width);
}

void LineDrawing::DrawGLRectCorners(Vector2 a, Vector2 b, Color color, float width)
{
    DrawGLRect(Rect(a.x, a.y, b.x - a.x, b.y - a.y), color, width);
}

void LineDrawing::DrawGLRoundedRect(Rect r, float radius, Color color, float width)
{
    const float h = radius / 2;
    const Vector2 p1(r.get_xMin() + radius, r.get_yMin());
    const Vector2 p2(r.get_xMax() - radius, r.get_yMin());
    const Vector2 p3(r.get_xMax(), r.get_yMin() + radius);
    const Vector2 p4(r.get_xMax(), r.get_yMax() - radius);
    const Vector2 p5(r.get_xMax() - radius, r.get_yMax());
    const Vector2 p6(r.get_xMin() + radius, r.get_yMax());
    const Vector2 p7(r.get_xMin(), r.get_yMax() - radius);
    const Vector2 p8(r.get_xMin(), r.get_yMin() + radius);
    DrawGLLine(p1, p2, color, width);
    DrawGLLine(p3, p4, color, width);
    DrawGLLine(p5, p6, color, width);
    DrawGLLine(p7, p8, color, width);
    DrawGLBezierAuto(p8, p8 - Vector2(0, h), p1, p1 - Vector2(h, 0), color, width);
    DrawGLBezierAuto(p2, p2 + Vector2(h, 0), p3, p3 - Vector2(0, h), color, width);
    DrawGLBezierAuto(p4, p4 + Vector2(0, h), p5, p5 + Vector2(h, 0), color, width);
    DrawGLBezierAuto(p6, p6 - Vector2(h, 0), p7, p7 + Vector2(0, h), color, width);
}

void LineDrawing::DrawGLBezier(Vector2 start, Vector2 startTangent, Vector2 end, Vector2 endTangent, int32_t segments,
                               Color color, float width)
{
    Vector2 previous = BezierPoint(start, startTangent, end, endTangent, 0);
    for (int32_t i = 1; i <= segments; ++i)
    {
        const Vector2 p = BezierPoint(start, startTangent, end, endTangent, float(i) / float(segments));
        DrawGLLine(previous, p, color, width);
        previous = p;
    }
}

void LineDrawing::DrawGLBezierAuto(Vector2 start, Vector2 startTangent, Vector2 end, Vector2 endTangent, Color color,
                                   float width)
{
    const int32_t segments = int32_t(std::floor((start - end).get_magnitude() / 20)) * 3;
    DrawGLBezier(start, startTangent, end, endTangent, segments, color, width);
}

void LineDrawing::DrawGLCurve(Vector2 start, Vector2 end, Color color, float width)
{
    const Vector2 d = start - end;
    const int32_t segments = int32_t(std::floor(d.get_magnitude() / 20 * 3));
    const Vector2 startTangent(start.x - d.x / 2, start.y);
    const Vector2 endTangent(end.x + d.x / 2, end.y);
    DrawGLBezier(start, startTangent, end, endTangent, segments, color, width);
}

void LineDrawing::DrawBezierInClip(Vector2 start, Vector2 startTangent, Vector2 end, Vector2 endTangent, Color color,
                                   float width, Rect clip, bool /*softEdge*/, int32_t segments)
{
    Vector2 previous = BezierPoint(start, startTangent, end, endTangent, 0);
    for (int32_t i = 1; i <= segments; ++i)
    {
        const Vector2 p = BezierPoint(start, startTangent, end, endTangent, float(i) / float(segments));
        DrawGLLineInClip(previous, p, color, width, clip);
        previous = p;
    }
}

void LineDrawing::DrawNodeCurve(int32_t width, Rect from, Rect to, Color color, Color shadowColor, Rect clip)
{
    const float w = float(width);
    const float dx = std::fabs(to.get_x() - (from.get_x() + from.get_width()));
    for (const bool shadow : {true, false})
    {
        const float drop = shadow ? w : 0;
        const Vector2 start(from.get_x() + from.get_width(), drop + from.get_y() + from.get_height() / 2);
        const Vector2 end(to.get_x(), drop + to.get_y() + to.get_height() / 2);
        DrawBezierInClip(start, start + Vector2(dx / 2, 0), end, end - Vector2(dx / 2, 0), shadow ? shadowColor : color,
                         w, clip, false, 20);
    }
}

Vector2 LineDrawing::BezierPoint(Vector2 start, Vector2 startTangent, Vector2 end, Vector2 endTangent, float t)
{
    const float u = 1 - t;
    return start * (u * u * u) + startTangent * (3 * u * u * t) + endTangent * (3 * u * t * t) + end * (t * t * t);
}

bool LineDrawing::ClipTest(Ref<ClipRange> range, float p, float q)
{
    if (p < 0)
    {
        const float c = q / p;
        if (c > range->t1)
            return false;
        if (c > range->t0)
            range->t0 = c;
    }
    else if (p > 0)
    {
        const float c = q / p;
        if (c < range->t0)
            return false;
        if (c < range->t1)
            range->t1 = c;
    }
    else
        return q >= 0;
    return true;
}

bool LineDrawing::ClipSegment(Ref<LineSegment> s, Rect r)
{
    Ref<ClipRange> range = ClipRange::New(0.0f, 1.0f);
    const float dx = s->x2 - s->x1;
    const float dy = s->y2 - s->y1;
    if (!ClipTest(range, -dx, s->x1 - r.get_xMin()) || !ClipTest(range, dx, r.get_xMax() - s->x1) ||
        !ClipTest(range, -dy, s->y1 - r.get_yMin()) || !ClipTest(range, dy, r.get_yMax() - s->y1))
        return false;
    if (range->t1 < 1)
    {
        s->x2 = s->x1 + range->t1 * dx;
        s->y2 = s->y1 + range->t1 * dy;
    }
    if (range->t0 > 0)
    {
        s->x1 = s->x1 + range->t0 * dx;
        s->y1 = s->y1 + range->t0 * dy;
    }
    return true;
}
} // namespace Game::ScriptAssembly
