#pragma once
// GUIClipState: the clip stack of one GUI state: nested rectangles with scroll offsets, the GUI
// matrix and its inverse, and the pointer in absolute and local coordinates. Groups push a
// rectangle; whatever is drawn or hit-tested inside uses coordinates local to the innermost one.
// On repaint each change of the top reprograms the device (viewport, projection and the
// clip-texture matrix, which makes the GUI shaders cut everything outside the visible part).
//
//     GUIClipState& clip = state.m_Clip;
//     GUIClipState::BeginOnGUI(clip, event);                 // the root entry
//     GUIClip::Push(clip, event, Rectf(10, 10, 100, 50), Vector2f(0, 0), Vector2f(0, 0), false);
//     Vector2f local = event.mousePosition;                 // relative to (10, 10) now
//     GUIClip::Pop(clip, event);
//     GUIClipState::EndOnGUI(clip, event);                   // checks the balance
//
// Main thread only.

#include <vector>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"

struct InputEvent;

struct GUIClipEntry
{
    Rectf physicalRect{0, 0, 0, 0}; // absolute, cut by the parent
    Rectf screenRect{0, 0, 0, 0};   // as pushed, in the parent's local coordinates
    Vector2f scrollOffset{0, 0};
    Vector2f globalScrollOffset{0, 0};
    Vector2f renderOffset{0, 0};
    // The GUI matrix the entry was pushed under: its rectangle cuts in that space, so whatever is
    // drawn under another matrix (turned lines, scaled labels) is cut at the edges it shows on
    // the target.
    Matrix4x4f matrix = Matrix4x4f::identity;
};

struct GUIClipState
{
    GUIClipState();

    std::vector<GUIClipEntry> m_Stack;
    Matrix4x4f m_Matrix;
    Matrix4x4f m_InverseMatrix;
    Vector2f m_AbsoluteMousePosition{0, 0};
    Vector2f m_AbsoluteLastMousePosition{0, 0};
    Rectf m_VisibleRect{0, 0, 0, 0};
    bool m_MouseInsideClip = false;
    // The state's pixels per point, read by the repaint projection.
    float m_PixelsPerPoint = 1.0f;

    static void BeginOnGUI(GUIClipState& clip, InputEvent& event);
    // Logs a push or pop imbalance (unless the event is ignore or used), drops one entry and
    // gives the event back its absolute pointer.
    static void EndOnGUI(GUIClipState& clip, InputEvent& event);
    // Empties the stack (after a script exception).
    static void Reset(GUIClipState& clip) { clip.m_Stack.clear(); }

    // Absolute to local coordinates of the top entry ((0, 0) with an empty stack).
    Vector2f Clip(const Vector2f& absolute) const;
    // Re-derives the pointer, the visible rectangle and, for repaint, the device's projection.
    void Apply(InputEvent& event);
};

struct GUIClip
{
    static void Push(GUIClipState& clip, InputEvent& event, const Rectf& screenRect, const Vector2f& scrollOffset,
                     const Vector2f& renderOffset, bool resetOffset);
    static void Pop(GUIClipState& clip, InputEvent& event);
    // Local to absolute coordinates ((0, 0) with an empty stack).
    static Vector2f Unclip_Vector2(const GUIClipState& clip, const Vector2f& point);
    // A matrix that cannot be inverted is refused with an error and the old one stays.
    static void SetMatrix(GUIClipState& clip, InputEvent& event, const Matrix4x4f& matrix);
    static const Matrix4x4f& GetMatrix(const GUIClipState& clip) { return clip.m_Matrix; }
    // The top entry's rectangle in absolute coordinates ((0, 0, 0, 0) with an empty stack).
    static Rectf GetTopRect(const GUIClipState& clip);
};

// The clip-texture matrix of a rectangle: maps it onto texture coordinates 1/16 .. 15/16 of the
// clip texture (infinite scale for an empty side), and makes the rectangle the current clip
// rectangle; stored in the device's built-in matrices when a device exists.
Matrix4x4f MakeGUIClipTextureMatrix(const Rectf& rect);
// Sets the clip rectangle, in the local coordinates of what is drawn now. When the GUI matrix
// differs from the one the top clip entry was pushed under, the device's clip-texture matrix
// first carries each vertex into the entry's own space (where `visible` is the entry's visible
// rectangle), so the entry's edges cut as they show on the target; a narrower rectangle (a
// style's content clip) then cuts at its bounds in that space.
void SetGUIClipRect(const Rectf& rect);
const Rectf& GetGUIClipRect();
// The map from the drawing's local coordinates into the top entry's (identity when the two
// matrices agree) and that entry's visible rectangle; set by GUIClipState::Apply.
void SetGUIClipSpace(const Matrix4x4f& toEntry, bool identity, const Rectf& visible);
bool GUIClipSpaceIsIdentity();
