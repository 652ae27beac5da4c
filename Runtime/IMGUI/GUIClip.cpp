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
    if (IsGfxDevice())
        GetGfxDevice().GetBuiltinParamValues().matrices[kClipTextureMatrixIndex] = MakeGUIClipTextureMatrix(rect);
}

const Rectf& GetGUIClipRect()
{
    return s_ClipRect;
}
