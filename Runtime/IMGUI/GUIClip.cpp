#include "Runtime/IMGUI/GUIClip.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Camera/CameraHooks.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/IMGUI/InputEvent.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
constexpr int kClipTextureMatrixIndex = 14; // "quellin_GUIClipTextureMatrix"
Rectf s_ClipRect{0, 0, 1, 1};
Vector2f Project(const Matrix4x4f& m, const Vector2f& p);
// Drawing coordinates to the top entry's coordinates, when the GUI matrix differs from the one the
// entry was pushed under.
Matrix4x4f s_ClipSpace = Matrix4x4f::identity;
bool s_ClipSpaceIsIdentity = true;
Rectf s_ClipSpaceVisible{0, 0, 0, 0};

// The plane part of a GUI matrix (rows and columns x, y and w) as a 3 x 3 homography, row-major.
struct Homography
{
    double m[3][3];
};

Homography PlaneOf(const Matrix4x4f& matrix)
{
    static const int kIndex[3] = {0, 1, 3};
    Homography h;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            h.m[r][c] = matrix.Get(kIndex[r], kIndex[c]);
    return h;
}

Homography Multiply(const Homography& a, const Homography& b)
{
    Homography h;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            h.m[r][c] = a.m[r][0] * b.m[0][c] + a.m[r][1] * b.m[1][c] + a.m[r][2] * b.m[2][c];
    return h;
}

Homography Translate(double x, double y)
{
    return Homography{{{1, 0, x}, {0, 1, y}, {0, 0, 1}}};
}

// False for a plane part that cannot be inverted (a matrix that flattens the GUI plane).
bool Invert(const Homography& a, Homography& out)
{
    const auto& m = a.m;
    const double c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    const double c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    const double c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    const double det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
    if (std::fabs(det) < 1e-12)
        return false;
    const double k = 1.0 / det;
    out.m[0][0] = c00 * k;
    out.m[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * k;
    out.m[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * k;
    out.m[1][0] = c01 * k;
    out.m[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * k;
    out.m[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * k;
    out.m[2][0] = c02 * k;
    out.m[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * k;
    out.m[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * k;
    return true;
}

// The homography back in a 4 x 4 matrix that keeps z.
Matrix4x4f ToMatrix(const Homography& h)
{
    static const int kIndex[3] = {0, 1, 3};
    Matrix4x4f m;
    m.SetIdentity();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m.Get(kIndex[r], kIndex[c]) = static_cast<float>(h.m[r][c]);
    return m;
}

// Where a point of the drawing's local coordinates lands on the target (before the viewport),
// under `matrix`, for an entry placed at `origin` and scrolled by `scroll`: the matrix's image of
// the point, moved by the matrix's images of the origin and the scroll, as the projection built
// by Apply does.
Homography PlacementOf(const Matrix4x4f& matrix, const Vector2f& origin, const Vector2f& scroll)
{
    const Vector2f o = Project(matrix, origin);
    const Vector2f s = Project(matrix, Vector2f(-scroll.x, -scroll.y));
    return Multiply(Translate(double(o.x) - s.x, double(o.y) - s.y), PlaneOf(matrix));
}

// Corners of `rect` through the projective map `m`, bounded.
Rectf BoundsThrough(const Matrix4x4f& m, const Rectf& rect)
{
    float minX = std::numeric_limits<float>::infinity(), minY = minX;
    float maxX = -minX, maxY = -minX;
    for (const Vector2f& corner :
         {Vector2f(rect.x, rect.y), Vector2f(rect.x + rect.width, rect.y), Vector2f(rect.x, rect.y + rect.height),
          Vector2f(rect.x + rect.width, rect.y + rect.height)})
    {
        const Vector2f p = Project(m, corner);
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    return Rectf(minX, minY, maxX - minX, maxY - minY);
}

Rectf IntersectRects(const Rectf& a, const Rectf& b)
{
    const float x = std::max(a.x, b.x), y = std::max(a.y, b.y);
    const float right = std::min(a.x + a.width, b.x + b.width), bottom = std::min(a.y + a.height, b.y + b.height);
    return Rectf(x, y, std::max(right - x, 0.0f), std::max(bottom - y, 0.0f));
}

// The point through a projective transform; (0, 0) when w vanishes.
Vector2f Project(const Matrix4x4f& m, const Vector2f& p)
{
    const float x = m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 3);
    const float y = m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 3);
    const float w = m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 3);
    if (std::fabs(w) <= 0.0000001f)
        return Vector2f(0.0f, 0.0f);
    return Vector2f(x / w, y / w);
}

GUIClipEntry RootEntry()
{
    GUIClipEntry root;
    root.physicalRect = root.screenRect = Rectf(-10000, -10000, 40000, 40000);
    root.scrollOffset = Vector2f(10000, 10000);
    return root;
}

void TargetSize(float& width, float& height)
{
    if (RenderTexture* active = RenderTexture::GetActive(0))
    {
        width = static_cast<float>(active->GetWidth());
        height = static_cast<float>(active->GetHeight());
        return;
    }
    int32_t w = 0, h = 0;
    if (GetCameraHooks().getScreenSize != nullptr)
        GetCameraHooks().getScreenSize(w, h);
    width = static_cast<float>(w);
    height = static_cast<float>(h);
}
} // namespace

GUIClipState::GUIClipState()
{
    m_Matrix.SetIdentity();
    m_InverseMatrix.SetIdentity();
}

void GUIClipState::BeginOnGUI(GUIClipState& clip, InputEvent& event)
{
    clip.m_AbsoluteMousePosition = event.mousePosition;
    clip.m_AbsoluteLastMousePosition =
        Vector2f(event.mousePosition.x - event.delta.x, event.mousePosition.y - event.delta.y);
    clip.m_Matrix.SetIdentity();
    clip.m_InverseMatrix.SetIdentity();
    clip.m_Stack.clear();
    clip.m_Stack.push_back(RootEntry());
    clip.Apply(event);
}

void GUIClipState::EndOnGUI(GUIClipState& clip, InputEvent& event)
{
    if (event.type != InputEvent::kIgnore && event.type != InputEvent::kUsed)
    {
        if (clip.m_Stack.empty())
        {
            LogErrorMessage(
                "GUI Error: You are popping more GUIClips than you are pushing. Make sure they are balanced)");
            return;
        }
        if (clip.m_Stack.size() > 1)
            LogErrorMessage(
                "GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced)");
    }
    if (!clip.m_Stack.empty())
        clip.m_Stack.pop_back();
    event.delta = Vector2f(clip.m_AbsoluteMousePosition.x - clip.m_AbsoluteLastMousePosition.x,
                           clip.m_AbsoluteMousePosition.y - clip.m_AbsoluteLastMousePosition.y);
    event.mousePosition = clip.m_AbsoluteMousePosition;
}

Vector2f GUIClipState::Clip(const Vector2f& absolute) const
{
    if (m_Stack.empty())
        return Vector2f(0.0f, 0.0f);
    const GUIClipEntry& top = m_Stack.back();
    const Vector2f p = Project(m_InverseMatrix, absolute);
    return Vector2f(p.x - top.physicalRect.x - top.scrollOffset.x, p.y - top.physicalRect.y - top.scrollOffset.y);
}

void GUIClipState::Apply(InputEvent& event)
{
    if (m_Stack.empty())
        return;
    const GUIClipEntry& top = m_Stack.back();
    event.mousePosition = Clip(m_AbsoluteMousePosition);
    const Vector2f inverse = Project(m_InverseMatrix, m_AbsoluteMousePosition);
    m_MouseInsideClip = top.physicalRect.Contains(inverse.x, inverse.y);
    if (event.type != InputEvent::kScrollWheel)
    {
        const Vector2f last = Clip(m_AbsoluteLastMousePosition);
        event.delta = Vector2f(event.mousePosition.x - last.x, event.mousePosition.y - last.y);
    }
    m_VisibleRect = Rectf(-top.scrollOffset.x, -top.scrollOffset.y, top.physicalRect.width, top.physicalRect.height);
    // Drawing stays in the entry's own space unless the repaint below finds another matrix.
    SetGUIClipSpace(Matrix4x4f::identity, true, m_VisibleRect);
    if (event.type != InputEvent::kRepaint || !IsGfxDevice())
        return;

    GfxDevice& device = GetGfxDevice();
    const Vector2f origin(top.physicalRect.x - top.renderOffset.x, top.physicalRect.y - top.renderOffset.y);
    const Vector2f size(std::max(top.physicalRect.width, 0.0f), std::max(top.physicalRect.height, 0.0f));
    float targetWidth = 0.0f, targetHeight = 0.0f;
    TargetSize(targetWidth, targetHeight);
    if (targetWidth <= 0.0f || targetHeight <= 0.0f)
        return;
    const Vector2f scale(size.x / targetWidth, size.y / targetHeight);
    const Vector2f o = Project(m_Matrix, origin);
    const Vector2f s = Project(m_Matrix, Vector2f(-top.scrollOffset.x, -top.scrollOffset.y));

    device.SetViewport(RectInt{0, 0, static_cast<int32_t>(targetWidth), static_cast<int32_t>(targetHeight)});
    // Local coordinates through the GUI matrix, scaled to the entry's share of the target and
    // moved to its place, then seen through a window of the entry's size: the entry lands at its
    // pixels. An entry of no size collapses to a point; its window keeps one unit so that the
    // projection stays finite.
    const float ppp = m_PixelsPerPoint > 0.0f ? m_PixelsPerPoint : 1.0f;
    const float left = scale.x * s.x;
    const float top_ = scale.y * s.y;
    const float width = size.x > 0.0f ? size.x / ppp : 1.0f;
    const float height = size.y > 0.0f ? size.y / ppp : 1.0f;
    Matrix4x4f ortho;
    ortho.SetOrtho(left, left + width, top_ + height, top_, -1.0f, 100.0f);
    Matrix4x4f translateScale;
    translateScale.SetIdentity();
    translateScale.Get(0, 0) = scale.x;
    translateScale.Get(1, 1) = scale.y;
    translateScale.Get(0, 3) = scale.x * o.x;
    translateScale.Get(1, 3) = scale.y * o.y;
    Matrix4x4f projection;
    MultiplyMatrices4x4(ortho, translateScale, projection);
    MultiplyMatrices4x4(projection, m_Matrix, projection);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(Matrix4x4f::identity);
    device.SetWorldMatrix(Matrix4x4f::identity);

    // The clip: the entry's rectangle in the space it was pushed in. Under the same matrix that is
    // the drawing's own local space; under another, each vertex goes to the target through the
    // current matrix and back through the entry's.
    bool same = true;
    for (int i = 0; i < 16 && same; ++i)
        same = m_Matrix.m_Data[i] == top.matrix.m_Data[i];
    Homography back;
    if (!same && Invert(PlacementOf(top.matrix, origin, top.scrollOffset), back))
        SetGUIClipSpace(ToMatrix(Multiply(back, PlacementOf(m_Matrix, origin, top.scrollOffset))), false,
                        m_VisibleRect);
    SetGUIClipRect(m_VisibleRect);
}

void GUIClip::Push(GUIClipState& clip, InputEvent& event, const Rectf& screenRect, const Vector2f& scrollOffsetIn,
                   const Vector2f& renderOffset, bool resetOffset)
{
    if (clip.m_Stack.empty())
    {
        LogErrorMessage("GUIClip pushing empty stack not allowed.");
        return;
    }
    const GUIClipEntry parent = clip.m_Stack.back();
    Vector2f scrollOffset = scrollOffsetIn;
    float x = screenRect.x + parent.physicalRect.x + parent.scrollOffset.x;
    float y = screenRect.y + parent.physicalRect.y + parent.scrollOffset.y;
    if (x < parent.physicalRect.x)
    {
        scrollOffset.x += x - parent.physicalRect.x;
        x = parent.physicalRect.x;
    }
    if (y < parent.physicalRect.y)
    {
        scrollOffset.y += y - parent.physicalRect.y;
        y = parent.physicalRect.y;
    }
    const float right = std::min(parent.scrollOffset.x + parent.physicalRect.x + screenRect.x + screenRect.width,
                                 parent.physicalRect.x + parent.physicalRect.width);
    const float bottom = std::min(parent.scrollOffset.y + parent.physicalRect.y + screenRect.y + screenRect.height,
                                  parent.physicalRect.y + parent.physicalRect.height);
    float width = std::max(right, x) - x;
    float height = std::max(bottom, y) - y;

    GUIClipEntry entry;
    entry.screenRect = screenRect;
    entry.matrix = clip.m_Matrix;
    if (!resetOffset)
    {
        entry.physicalRect = Rectf(x, y, width, height);
        entry.scrollOffset = scrollOffset;
        entry.globalScrollOffset =
            Vector2f(parent.globalScrollOffset.x + scrollOffset.x, parent.globalScrollOffset.y + scrollOffset.y);
        entry.renderOffset = Vector2f(parent.renderOffset.x + renderOffset.x, parent.renderOffset.y + renderOffset.y);
    }
    else
    {
        // The content must not move with the GUI matrix: undo its scale and translation.
        const float sx = 1.0f / (clip.m_Matrix.Get(0, 0) + 0.000001f);
        const float sy = 1.0f / (clip.m_Matrix.Get(1, 1) + 0.000001f);
        scrollOffset = Vector2f(clip.m_Matrix.Get(0, 3) * sx, clip.m_Matrix.Get(1, 3) * sy);
        x += width * (1.0f - sx) * 0.5f;
        y += height * (1.0f - sy) * 0.5f;
        width *= sx;
        height *= sy;
        entry.physicalRect = Rectf(x, y, width, height);
        entry.scrollOffset = scrollOffset;
        entry.globalScrollOffset =
            Vector2f(parent.globalScrollOffset.x + scrollOffset.x, parent.globalScrollOffset.y + scrollOffset.y);
        entry.renderOffset = Vector2f(renderOffset.x + scrollOffset.x + x, renderOffset.y + scrollOffset.y + y);
    }
    clip.m_Stack.push_back(entry);
    clip.Apply(event);
}

void GUIClip::Pop(GUIClipState& clip, InputEvent& event)
{
    if (clip.m_Stack.size() <= 1)
    {
        LogErrorMessage("Invalid GUIClip stack popping");
        return;
    }
    clip.m_Stack.pop_back();
    clip.Apply(event);
}

Vector2f GUIClip::Unclip_Vector2(const GUIClipState& clip, const Vector2f& point)
{
    if (clip.m_Stack.empty())
        return Vector2f(0.0f, 0.0f);
    const GUIClipEntry& top = clip.m_Stack.back();
    const Vector2f p = Project(clip.m_Matrix, point);
    return Vector2f(p.x + top.scrollOffset.x + top.physicalRect.x, p.y + top.scrollOffset.y + top.physicalRect.y);
}

void GUIClip::SetMatrix(GUIClipState& clip, InputEvent& event, const Matrix4x4f& matrix)
{
    Matrix4x4f inverse;
    if (!Matrix4x4f::Invert_Full(matrix, inverse))
    {
        LogErrorMessage("Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. Did you "
                        "scale by 0 on Z-axis?");
        return;
    }
    clip.m_Matrix = matrix;
    clip.m_InverseMatrix = inverse;
    if (!clip.m_Stack.empty())
        clip.Apply(event);
}

Rectf GUIClip::GetTopRect(const GUIClipState& clip)
{
    return clip.m_Stack.empty() ? Rectf(0, 0, 0, 0) : clip.m_Stack.back().physicalRect;
}

Matrix4x4f MakeGUIClipTextureMatrix(const Rectf& rect)
{
    const float infinity = std::numeric_limits<float>::infinity();
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 0) = rect.width > 0.0f ? 0.875f / rect.width : infinity;
    m.Get(1, 1) = rect.height > 0.0f ? 0.875f / rect.height : infinity;
    m.Get(0, 3) = 0.0625f - rect.x * m.Get(0, 0);
    m.Get(1, 3) = 0.0625f - rect.y * m.Get(1, 1);
    m.Get(2, 2) = 0.0f;
    m.Get(2, 3) = 1.0f;
    m.Get(3, 3) = 1.0f;
    return m;
}

void SetGUIClipRect(const Rectf& rect)
{
    s_ClipRect = rect;
    if (!IsGfxDevice())
        return;
    Matrix4x4f clipTexture;
    if (s_ClipSpaceIsIdentity)
        clipTexture = MakeGUIClipTextureMatrix(rect);
    else
    {
        const bool whole = rect.x == s_ClipSpaceVisible.x && rect.y == s_ClipSpaceVisible.y &&
                           rect.width == s_ClipSpaceVisible.width && rect.height == s_ClipSpaceVisible.height;
        const Rectf inEntry =
            whole ? s_ClipSpaceVisible : IntersectRects(BoundsThrough(s_ClipSpace, rect), s_ClipSpaceVisible);
        MultiplyMatrices4x4(MakeGUIClipTextureMatrix(inEntry), s_ClipSpace, clipTexture);
    }
    GetGfxDevice().GetBuiltinParamValues().matrices[kClipTextureMatrixIndex] = clipTexture;
}

void SetGUIClipSpace(const Matrix4x4f& toEntry, bool identity, const Rectf& visible)
{
    s_ClipSpace = toEntry;
    s_ClipSpaceIsIdentity = identity;
    s_ClipSpaceVisible = visible;
}

const Rectf& GetGUIClipRect()
{
    return s_ClipRect;
}

bool GUIClipSpaceIsIdentity()
{
    return s_ClipSpaceIsIdentity;
}
