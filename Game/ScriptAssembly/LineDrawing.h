#pragma once
// LineDrawing: thick lines and curves for a GUI pass. Textured lines stretch and turn a small
// texture through the GUI matrix (hard, or soft-edged three times as wide); vertex lines go
// straight to the device's immediate drawing as line pairs (width 1) or quads, and Bezier curves,
// node connections and (rounded) rectangles are built from them. Also a line clip against a
// rectangle and a GUI group that remembers its clip area.
//
//     LineDrawing::InitializeTextures();                            // once, before textured lines
//     LineDrawing::S().lineMaterial = material;                     // before any vertex line
//     LineDrawing::DrawTexturedLine(a, b, Color(1, 1, 1, 1), 2, true);
//     LineDrawing::DrawGLBezier(start, startTangent, end, endTangent, 20, color, 1);
//
// Vertex lines draw only in repaint events and are never clipped, whatever the clip state holds;
// textured lines are cut by the GUI's own clip (the open groups). Both need the GUI pass: main
// thread only. This is the GUI toolkit of the map viewer, not the battle overlays' mesh lines.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"
#include "ScriptAPI/Matrix4x4.h"

namespace Game::ScriptAssembly
{
class ClipRange;
class LineSegment;

class LineDrawing : public System::Object
{
    SCRIPT_CLASS(LineDrawing, System::Object);

public:
    struct Statics
    {
        // 1 x 3: transparent, white, transparent, stretched across soft-edged lines.
        Ref<Texture2D> aaLineTexture;
        // One white texel, for hard lines.
        Ref<Texture2D> lineTexture;
        bool clipping = false;
        Rect clipArea = Rect(0, 0, 0, 0);
        // Bound (pass 0) before every vertex drawing; the application provides it.
        Ref<Material> lineMaterial;
    };
    static Statics& S();

    // ---- Set-up and clip state
    static void InitializeTextures();
    static void EnableClipping();
    // Opens a GUI group on r; the clip area becomes the group's own (0, 0, width, height).
    static void BeginClipGroup(Rect r);
    // Closes the group; the clip area becomes the whole screen and clipping ends.
    static void EndClipGroup();
    static QuellinEngine::Matrix4x4 TranslationMatrix(Vector3 v);

    // ---- Textured lines (GUI matrix and colour are restored afterwards)
    // Nothing is drawn for segments of 0.01 pixels or less.
    static void DrawTexturedLine(Vector2 a, Vector2 b, Color color, float width, bool softEdge);
    // Always draws; placed by the skew of the turned texture rather than by the segment's middle.
    static void DrawTexturedLineSkew(Vector2 a, Vector2 b, Color color, float width, bool softEdge);

    // ---- Vertex lines and shapes
    static void DrawGLLine(Vector2 a, Vector2 b, Color color, float width);
    // Records `clip` as the clip area, then draws the line (unclipped).
    static void DrawGLLineInClip(Vector2 a, Vector2 b, Color color, float width, Rect clip);
    static void DrawGLRect(Rect r, Color color, float width);
    static void DrawGLRectCorners(Vector2 a, Vector2 b, Color color, float width);
    static void DrawGLRoundedRect(Rect r, float radius, Color color, float width);
    // A polyline of `segments` pieces; fewer than 1 draws nothing.
    static void DrawGLBezier(Vector2 start, Vector2 startTangent, Vector2 end, Vector2 endTangent, int32_t segments,
                             Color color, float width);
    // Three pieces per whole 20 pixels between the end points.
    static void DrawGLBezierAuto(Vector2 start, Vector2 startTangent, Vector2 end, Vector2 endTangent, Color color,
                                 float width);
    // An S-curve whose tangents lie level at the middle x.
    static void DrawGLCurve(Vector2 start, Vector2 end, Color color, float width);
    // `softEdge` is accepted for symmetry with the textured lines and has no effect.
    static void DrawBezierInClip(Vector2 start, Vector2 startTangent, Vector2 end, Vector2 endTangent, Color color,
                                 float width, Rect clip, bool softEdge, int32_t segments);
    // From the right edge of `from` to the left edge of `to`, over a shadow `width` lower.
    static void DrawNodeCurve(int32_t width, Rect from, Rect to, Color color, Color shadowColor, Rect clip);

    // ---- Geometry
    static Vector2 BezierPoint(Vector2 start, Vector2 startTangent, Vector2 end, Vector2 endTangent, float t);
    // One boundary test of the clip: narrows the range; false when the segment lies outside.
    static bool ClipTest(Ref<ClipRange> range, float p, float q);
    // Cuts s to r in place; false (s unchanged) when nothing of it lies inside.
    static bool ClipSegment(Ref<LineSegment> s, Rect r);
};
} // namespace Game::ScriptAssembly
