// GUIStyle's drawing and measuring: the state choice, the nine-sliced background, text and image
// laid out in the content rectangle, clipping of content that does not fit, and the sizes the
// layout engine asks for.
#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/GUI/GUITexture.h"
#include "Runtime/Core/Interfaces/ModuleInterfaces.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIResources.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Meshes/Renderers/MeshDrawing.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"

using TextRendering::Font;
using TextRendering::TextMeshGenerator;

namespace
{
template<class T>
T* Resolve(int32_t instanceID)
{
    Object* object = ResolvePPtrInstanceID(instanceID);
    return object != nullptr && object->IsDerivedFrom<T>() ? static_cast<T*>(object) : nullptr;
}

bool HasBackground(const GUIStyleState& state)
{
    return state.m_Background.GetInstanceID() != 0 && Resolve<Texture>(state.m_Background.GetInstanceID()) != nullptr;
}

ColorRGBAf Multiply(const ColorRGBAf& a, const ColorRGBAf& b)
{
    return ColorRGBAf(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a);
}

ColorRGBA32 To32(const ColorRGBAf& c)
{
    auto byte = [](float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return ColorRGBA32(byte(c.r), byte(c.g), byte(c.b), byte(c.a));
}

float Round(float v)
{
    return std::floor(v + 0.5f);
}

Rectf Intersect(const Rectf& a, const Rectf& b)
{
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    return Rectf(x0, y0, x1 - x0, y1 - y0);
}

// A style's content clip within the visible rectangle. Under a GUI matrix other than the top
// clip's own the two lie in different spaces: the content rectangle is handed on whole and
// SetGUIClipRect cuts it with the visible one in the clip's space.
Rectf NarrowClip(const Rectf& content, const Rectf& visible)
{
    return GUIClipSpaceIsIdentity() ? Intersect(content, visible) : content;
}

Rectf ContentRect(const Rectf& r, const RectOffset& padding)
{
    return Rectf(r.x + padding.m_Left, r.y + padding.m_Top, r.width - padding.m_Left - padding.m_Right,
                 r.height - padding.m_Top - padding.m_Bottom);
}

// The image drawn in the tint (or a background in its colour) with the blend material.
void DrawTexture(const Rectf& rect, Texture& texture, const RectOffset& border, const ColorRGBAf& color)
{
    Material* material = GetGUIBlendMaterial();
    if (material == nullptr)
        return;
    // The blend shader multiplies by the vertex colour as it is (no doubling).
    DrawScreenTexture(rect, &texture, border.m_Left, border.m_Right, border.m_Top, border.m_Bottom, To32(color),
                      material, -1);
}

struct ContentLayout
{
    Rectf imageRect{0, 0, 0, 0};
    Rectf textRect{0, 0, 0, 0};
    Vector2f total{0, 0};
};

ContentLayout LayOut(int32_t imagePosition, float iw, float ih, float tw, float th, const Rectf& r, int32_t anchor,
                     const Vector2f& offset)
{
    ContentLayout out;
    switch (imagePosition)
    {
        case 0:
            if (iw > 0.0f)
            {
                const float d = std::clamp(std::min(r.height / ih, (r.width - tw) / iw), 0.0f, 1.0f);
                iw = Round(iw * d);
                ih = Round(ih * d);
            }
            out.total = Vector2f(iw + tw, std::max(ih, th));
            break;
        case 1:
            if (iw > 0.0f)
            {
                const float d = std::clamp(std::min(r.width / iw, (r.height - th) / ih), 0.0f, 1.0f);
                iw = Round(iw * d);
                ih = Round(ih * d);
            }
            out.total = Vector2f(std::max(iw, tw), ih + th);
            break;
        case 2:
            if (iw > 0.0f)
            {
                const float d = std::min(std::min(r.height / ih, r.width / iw), 1.0f);
                iw = Round(iw * d);
                ih = Round(ih * d);
            }
            out.total = Vector2f(iw, ih);
            break;
        default: out.total = Vector2f(tw, th); break;
    }
    const bool known = anchor >= 0 && anchor <= 8;
    const float hf = known ? (anchor % 3) * 0.5f : 0.0f;
    const float vf = known ? (anchor / 3) * 0.5f : 0.0f;
    const float ex = Round(offset.x + r.x + hf * (r.width - out.total.x));
    const float ey = Round(offset.y + r.y + vf * (r.height - out.total.y));
    switch (imagePosition)
    {
        case 0:
            out.imageRect = Rectf(ex, ey + (out.total.y - ih) * 0.5f, iw, ih);
            out.textRect = Rectf(iw > 0.0f ? ex + iw + 1.0f : ex, ey + (out.total.y - th) * 0.5f, tw, th);
            break;
        case 1:
            out.imageRect = Rectf(Round(ex + (out.total.x - iw) * 0.5f), ey, iw, ih);
            out.textRect = Rectf(Round(ex + (out.total.x - tw) * 0.5f), ey + ih, tw, th);
            break;
        case 2: out.imageRect = Rectf(Round(ex + (out.total.x - iw) * 0.5f), ey, iw, ih); break;
        default: out.textRect = Rectf(ex, ey, tw, th); break;
    }
    return out;
}

void DrawText(TextMeshGenerator& generator, const Rectf& rect, Font& font)
{
    Material* material = GetGUITextMaterial();
    Mesh* mesh = generator.GetMesh();
    if (material == nullptr || mesh == nullptr || !IsGfxDevice() || GetGlobalShaderState() == nullptr)
        return;
    material->SetColor(FastPropertyName("_Color"), ColorRGBAf(1, 1, 1, 1));
    material->SetTexture(FastPropertyName("_MainTex"), font.GetGlyphTextureObject());
    const int32_t anchor = generator.GetAnchor();
    const int32_t column = anchor % 3, row = anchor / 3;
    const float textHeight = generator.GetBounds().height;
    float x = column == 0 ? rect.x : (column == 1 ? rect.x + rect.width * 0.5f : rect.x + rect.width);
    float y = row == 0 ? rect.y
                       : (row == 1 ? (rect.y + (rect.y + rect.height) - textHeight) * 0.5f
                                   : rect.y + rect.height - textHeight);
    if (generator.m_PixelSnap)
    {
        x = Round(x);
        y = Round(y);
    }
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    Matrix4x4f view;
    view.SetTranslate(Vector3f(x, y, 0.0f));
    device.SetViewMatrix(view);
    device.SetWorldMatrix(Matrix4x4f::identity);
    Shader* shader = material->GetShader();
    const int32_t subShader = shader != nullptr ? shader->GetActiveSubShaderIndex() : 0;
    const MeshDrawPassState pass = {TextRendering::kTextVertexChannels};
    for (int32_t i = 0; i < material->GetPassCount(); ++i)
        if (material->SetPass(i, *GetGlobalShaderState(), subShader) != nullptr)
            DrawMeshForGUI(pass, *mesh);
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}
} // namespace

Font* GUIStyle::GetFont() const
{
    if (Font* own = Resolve<Font>(m_Font.GetInstanceID()))
        return own;
    return GetGUIDefaultFont();
}

int GUIStyle::GetStateIndex(const GUIState& state, bool isHover, bool isActive, bool on, bool hasKeyboardFocus) const
{
    const int base = on ? kOnNormal : kNormal;
    int candidate = -1;
    if (isHover && HasBackground(m_States[base + 1]))
        candidate = base + 1;
    if (hasKeyboardFocus)
    {
        if (HasBackground(m_States[base + 3]))
            candidate = base + 3;
        else if (HasBackground(m_States[base + 1]))
            candidate = base + 1;
    }
    if (isHover && isActive && HasBackground(m_States[base + 2]))
        candidate = base + 2;
    if (!state.IsEnabled() || candidate < 0)
        candidate = base;
    if (on && candidate == kOnNormal && !HasBackground(m_States[kOnNormal]))
        candidate = kNormal;
    return candidate;
}

TextMeshGenerator* GUIStyle::GetGenerator(const Rectf& rect, const GUIContent& content, const ColorRGBAf& color,
                                          float pixelsPerPoint) const
{
    if (content.m_Text.empty() || m_ImagePosition == 2)
        return nullptr;
    TextRendering::ITextRendering* text = GetTextRenderingInterface();
    Font* font = GetFont();
    if (text == nullptr || font == nullptr)
        return nullptr;
    const Rectf contentRect = ContentRect(rect, m_Offsets[kPadding]);
    float wrapWidth = 0.0f;
    if (m_WordWrap)
    {
        wrapWidth = contentRect.width;
        if (m_ImagePosition == 0)
            if (Texture* image = Resolve<Texture>(content.m_Image))
            {
                const float iw = static_cast<float>(image->GetDataWidth());
                const float ih = static_cast<float>(image->GetDataHeight());
                if (iw > 0.0f && ih > 0.0f)
                    wrapWidth -=
                        Round(iw * std::clamp(std::min(contentRect.height / ih, contentRect.width / iw), 0.0f, 1.0f));
            }
        wrapWidth = std::max(wrapWidth, 0.0f);
    }
    const ColorRGBA32 c = To32(color);
    const uint32_t rgba = uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16 | uint32_t(c.a) << 24;
    const int32_t anchor = m_Alignment >= 0 && m_Alignment <= 8 ? m_Alignment : 0;
    return text->GetTextGenerator(content.m_Text.data(), static_cast<int32_t>(content.m_Text.size()), *font, anchor,
                                  anchor % 3, m_RichText, true, rgba, m_FontSize, wrapWidth, 16.0f, 1.0f,
                                  pixelsPerPoint, m_FontStyle);
}

namespace
{
// The nine-sliced background of the chosen state, clipped to the visible rectangle.
void DrawBackground(const GUIStyle& style, GUIState& state, const Rectf& rect, const GUIStyleState& chosen)
{
    SetGUIClipRect(state.m_Clip.m_VisibleRect);
    if (Texture* background = Resolve<Texture>(chosen.m_Background.GetInstanceID()))
    {
        ColorRGBAf color = Multiply(state.m_Color, state.m_BackgroundColor);
        color.a *= state.IsEnabled() ? 1.0f : 0.5f;
        const RectOffset& o = style.GetOffset(GUIStyle::kOverflow);
        DrawTexture(Rectf(rect.x - o.m_Left, rect.y - o.m_Top, rect.width + o.m_Left + o.m_Right,
                          rect.height + o.m_Top + o.m_Bottom),
                    *background, style.GetOffset(GUIStyle::kBorder), color);
    }
}

// Text and image laid out in the content rectangle, clipped to it when they do not fit there
// and the style clips.
void DrawContent(const GUIStyle& style, GUIState& state, const Rectf& rect, const GUIContent& content,
                 const GUIStyleState& chosen)
{
    const Rectf& visible = state.m_Clip.m_VisibleRect;
    const float disabled = state.IsEnabled() ? 1.0f : 0.5f;
    ColorRGBAf tint = Multiply(state.m_Color, state.m_ContentColor);
    ColorRGBAf textColor = Multiply(chosen.m_TextColor, tint);
    tint.a *= disabled;
    textColor.a *= disabled;
    TextMeshGenerator* generator = style.GetGenerator(rect, content, textColor, state.m_PixelsPerPoint);
    float tw = 0.0f, th = 0.0f, iw = 0.0f, ih = 0.0f;
    if (generator != nullptr)
    {
        tw = generator->GetBounds().width;
        th = generator->GetBounds().height;
    }
    Texture* image = style.m_ImagePosition != 3 ? Resolve<Texture>(content.m_Image) : nullptr;
    if (image != nullptr)
    {
        iw = static_cast<float>(image->GetDataWidth());
        ih = static_cast<float>(image->GetDataHeight());
    }
    const Rectf contentRect = ContentRect(rect, style.GetOffset(GUIStyle::kPadding));
    const ContentLayout layout =
        LayOut(style.m_ImagePosition, iw, ih, tw, th, contentRect, style.m_Alignment, style.m_ContentOffset);

    bool narrowed = false;
    Rectf clipRect = visible;
    if (style.m_Clipping == 1 && (layout.total.x > contentRect.width || layout.total.y > contentRect.height))
    {
        clipRect = NarrowClip(Rectf(contentRect.x + style.m_ContentOffset.x + style.m_ClipOffset.x,
                                    contentRect.y + style.m_ContentOffset.y + style.m_ClipOffset.y, contentRect.width,
                                    contentRect.height),
                              visible);
        if (clipRect.width <= 0.0f || clipRect.height <= 0.0f)
            return;
        narrowed = true;
    }
    SetGUIClipRect(clipRect);
    if (generator != nullptr && layout.textRect.width != 0.0f)
        if (Font* font = style.GetFont())
            DrawText(*generator, layout.textRect, *font);
    if (image != nullptr && layout.imageRect.width != 0.0f)
        DrawTexture(layout.imageRect, *image, RectOffset(), tint);
    if (narrowed)
        SetGUIClipRect(visible);
}

// Cursors, selections and underlines: while the style clips, the content rectangle (moved by
// the content and clip offsets) within the visible one, else the visible one. False when nothing
// of it is visible.
bool SetTextMarkClip(const GUIStyle& style, GUIState& state, const Rectf& rect)
{
    const Rectf& visible = state.m_Clip.m_VisibleRect;
    if (style.m_Clipping != 1)
    {
        SetGUIClipRect(visible);
        return true;
    }
    const Rectf contentRect = ContentRect(rect, style.GetOffset(GUIStyle::kPadding));
    const Rectf clip = NarrowClip(Rectf(contentRect.x + style.m_ContentOffset.x + style.m_ClipOffset.x,
                                        contentRect.y + style.m_ContentOffset.y + style.m_ClipOffset.y,
                                        contentRect.width, contentRect.height),
                                  visible);
    if (clip.width <= 0.0f || clip.height <= 0.0f)
        return false;
    SetGUIClipRect(clip);
    return true;
}

void DrawFilledRects(const std::vector<Rectf>& rects, const ColorRGBAf& color)
{
    Texture2D* white = IsGfxDevice() ? builtintex::GetWhiteTexture() : nullptr;
    if (white == nullptr)
        return;
    for (const Rectf& r : rects)
        DrawTexture(r, *white, RectOffset(), color);
}
} // namespace

void GUIStyle::Draw(GUIState& state, const Rectf& rectIn, const GUIContent& content, bool isHover, bool isActive,
                    bool on, bool hasKeyboardFocus) const
{
    if (state.GetEvent().type != InputEvent::kRepaint)
        return;
    const float x = Round(rectIn.x), y = Round(rectIn.y);
    const float w = Round((m_FixedWidth != 0.0f ? m_FixedWidth : rectIn.width) + rectIn.x) - x;
    const float h = Round((m_FixedHeight != 0.0f ? m_FixedHeight : rectIn.height) + rectIn.y) - y;
    const Rectf rect(x, y, w, h);
    // Rows above or below the visible rectangle are skipped; under a GUI matrix other than the top
    // clip's own the rectangle may show inside it from anywhere, and the clip texture cuts alone.
    const Rectf& visible = state.m_Clip.m_VisibleRect;
    if (GUIClipSpaceIsIdentity() && (y + h < visible.y || y > visible.y + visible.height))
        return;
    if (!state.m_Shared->m_MouseCanReact)
        isHover = false;
    const GUIStyleState& chosen = m_States[GetStateIndex(state, isHover, isActive, on, hasKeyboardFocus)];
    DrawBackground(*this, state, rect, chosen);
    DrawContent(*this, state, rect, content, chosen);
}

Vector2f GUIStyle::GetCursorPixelPosition(const Rectf& rect, const GUIContent& content, int32_t index,
                                          float pixelsPerPoint) const
{
    TextRendering::ITextRendering* module = GetTextRenderingInterface();
    TextMeshGenerator* generator = GetGenerator(rect, content, ColorRGBAf(1, 1, 1, 1), pixelsPerPoint);
    if (module == nullptr || generator == nullptr)
        return Vector2f(0.0f, 0.0f);
    const Rectf r = ContentRect(rect, m_Offsets[kPadding]);
    const float box[4] = {r.x, r.y, r.width, r.height};
    float pen[2] = {0.0f, 0.0f};
    module->GetCursorPosition(*generator, box, index, pen);
    return Vector2f(pen[0] + m_ContentOffset.x + m_ClipOffset.x, pen[1] + m_ContentOffset.y + m_ClipOffset.y);
}

int32_t GUIStyle::GetCursorStringIndex(const Rectf& rect, const GUIContent& content, const Vector2f& point,
                                       float pixelsPerPoint) const
{
    TextRendering::ITextRendering* module = GetTextRenderingInterface();
    TextMeshGenerator* generator = GetGenerator(rect, content, ColorRGBAf(1, 1, 1, 1), pixelsPerPoint);
    if (module == nullptr || generator == nullptr)
        return 0;
    const Rectf r = ContentRect(rect, m_Offsets[kPadding]);
    const float box[4] = {r.x, r.y, r.width, r.height};
    const float at[2] = {point.x - m_ContentOffset.x - m_ClipOffset.x, point.y - m_ContentOffset.y - m_ClipOffset.y};
    return module->GetCursorIndexAtPosition(*generator, box, at);
}

void GUIStyle::GetSelectionRects(const Rectf& rect, const GUIContent& content, int32_t firstIndex, int32_t lastIndex,
                                 std::vector<Rectf>& out, float pixelsPerPoint) const
{
    out.clear();
    const float h = GetLineHeight();
    const Rectf contentRect = ContentRect(rect, m_Offsets[kPadding]);
    // Lines start where the text is drawn: the content rectangle moved by the content offset.
    const float left = contentRect.x + m_ContentOffset.x;
    const float right = left + contentRect.width;
    auto at = [&](int32_t index) {
        const Vector2f p = GetCursorPixelPosition(rect, content, index, pixelsPerPoint);
        return Vector2f(p.x - m_ClipOffset.x, p.y - m_ClipOffset.y);
    };
    if (firstIndex == lastIndex)
    {
        Vector2f p = at(firstIndex);
        // A cursor after the last character at or past the right edge stays inside.
        if (firstIndex >= static_cast<int32_t>(content.m_Text.size()) && p.x >= rect.x + rect.width)
            p.x -= 1.0f;
        out.push_back(Rectf(p.x, p.y, 1.0f, h));
        return;
    }
    const Vector2f p = at(std::min(firstIndex, lastIndex));
    const Vector2f q = at(std::max(firstIndex, lastIndex));
    if (p.y == q.y)
    {
        out.push_back(Rectf(p.x, p.y, q.x - p.x + 1.0f, h));
        return;
    }
    out.push_back(Rectf(p.x, p.y, right - p.x, h));
    if (q.y - p.y - h > 0.0f)
        out.push_back(Rectf(left, p.y + h, contentRect.width, q.y - p.y - h));
    if (q.x != left)
        out.push_back(Rectf(left, q.y, q.x - left + 1.0f, h));
}

void GUIStyle::GetCompositionUnderlineRects(const Rectf& rect, const GUIContent& content, int32_t firstIndex,
                                            int32_t lastIndex, std::vector<Rectf>& out, float pixelsPerPoint) const
{
    out.clear();
    const float h = GetLineHeight();
    const float thickness = std::max(h * 0.03f, 1.0f);
    const float drop = h * 0.95f - thickness;
    const Rectf contentRect = ContentRect(rect, m_Offsets[kPadding]);
    const float left = contentRect.x + m_ContentOffset.x;
    const float right = left + contentRect.width;
    auto at = [&](int32_t index) {
        const Vector2f p = GetCursorPixelPosition(rect, content, index, pixelsPerPoint);
        return Vector2f(p.x - m_ClipOffset.x, p.y - m_ClipOffset.y);
    };
    const Vector2f p = at(std::min(firstIndex, lastIndex));
    const Vector2f q = at(std::max(firstIndex, lastIndex));
    float x = p.x, y = p.y;
    // One piece per line; a line step of at least one unit so that a zero line height ends.
    const float step = std::max(std::ceil(h), 1.0f);
    while (y < q.y - 0.01f)
    {
        out.push_back(Rectf(x, y + drop, right + 1.0f - x, thickness));
        y += step;
        x = left;
    }
    out.push_back(Rectf(x, y + drop, q.x + 1.0f - x, thickness));
}

void GUIStyle::DrawWithTextSelection(GUIState& state, const Rectf& rectIn, const GUIContent& content, bool isHover,
                                     bool isActive, bool on, bool hasKeyboardFocus, bool drawSelectionAsComposition,
                                     int32_t firstIndex, int32_t lastIndex, const ColorRGBAf& cursorColor,
                                     const ColorRGBAf& selectionColor) const
{
    if (state.GetEvent().type != InputEvent::kRepaint)
        return;
    const Rectf rect(Round(rectIn.x), Round(rectIn.y), Round(m_FixedWidth != 0.0f ? m_FixedWidth : rectIn.width),
                     Round(m_FixedHeight != 0.0f ? m_FixedHeight : rectIn.height));
    if (!state.m_Shared->m_MouseCanReact)
        isHover = false;
    const GUIStyleState& chosen = m_States[GetStateIndex(state, isHover, isActive, on, hasKeyboardFocus)];
    DrawBackground(*this, state, rect, chosen);
    if (hasKeyboardFocus && state.IsEnabled())
    {
        std::vector<Rectf> rects;
        if (drawSelectionAsComposition)
        {
            GetCompositionUnderlineRects(rect, content, firstIndex, lastIndex, rects, state.m_PixelsPerPoint);
            if (SetTextMarkClip(*this, state, rect))
                DrawFilledRects(rects, Multiply(Multiply(chosen.m_TextColor, state.m_Color), state.m_ContentColor));
            firstIndex = lastIndex;
        }
        GetSelectionRects(rect, content, firstIndex, lastIndex, rects, state.m_PixelsPerPoint);
        if (SetTextMarkClip(*this, state, rect))
            DrawFilledRects(rects, Multiply(firstIndex == lastIndex ? cursorColor : selectionColor, state.m_Color));
        SetGUIClipRect(state.m_Clip.m_VisibleRect);
    }
    DrawContent(*this, state, rect, content, chosen);
}

void GUIStyle::DrawCursor(GUIState& state, const Rectf& rect, const GUIContent& content, int32_t index,
                          const ColorRGBAf& cursorColor) const
{
    if (state.GetEvent().type != InputEvent::kRepaint || !state.IsEnabled())
        return;
    std::vector<Rectf> rects;
    GetSelectionRects(rect, content, index, index, rects, state.m_PixelsPerPoint);
    DrawFilledRects(rects, Multiply(cursorColor, state.m_Color));
}

float GUIStyle::GetLineHeight() const
{
    const Font* font = GetFont();
    if (font == nullptr)
        return 0.0f;
    if (m_FontSize != 0 && font->GetFontSize() != 0)
        return std::min(m_FontSize, 500) * font->GetLineSpacing() / static_cast<float>(font->GetFontSize());
    return font->GetLineSpacing();
}

Vector2f GUIStyle::CalcSizeWithConstraints(const GUIContent& content, float maxWidth, float maxHeight) const
{
    if (m_FixedWidth != 0.0f && m_FixedHeight != 0.0f)
        return Vector2f(m_FixedWidth, m_FixedHeight);
    float tw = 0.0f, th = 0.0f, iw = 0.0f, ih = 0.0f;
    bool hasText = false, hasImage = false;
    if (TextMeshGenerator* generator = GetGenerator(Rectf(0, 0, 0, 0), content, ColorRGBAf(1, 1, 1, 1), 1.0f))
    {
        tw = generator->GetBounds().width;
        th = generator->GetBounds().height;
        hasText = true;
    }
    if (m_ImagePosition != 3)
        if (Texture* image = Resolve<Texture>(content.m_Image))
        {
            iw = static_cast<float>(image->GetDataWidth());
            ih = static_cast<float>(image->GetDataHeight());
            hasImage = true;
        }
    Vector2f size(0.0f, 0.0f);
    switch (m_ImagePosition)
    {
        case 0:
        {
            if (iw > 0.0f)
            {
                bool widthLimited = false;
                if (maxHeight > 0.0f && ih > maxHeight)
                {
                    if (maxWidth > 0.0f && tw + iw > maxWidth && maxHeight / ih >= maxWidth / iw)
                        widthLimited = true;
                    else
                    {
                        iw = iw * maxHeight / ih;
                        ih = maxHeight;
                    }
                }
                else if (maxWidth > 0.0f && tw + iw > maxWidth)
                    widthLimited = true;
                if (widthLimited)
                {
                    const float newWidth = maxWidth - tw;
                    ih *= newWidth / iw;
                    iw = newWidth;
                }
            }
            size = Vector2f(tw + iw, std::max(th, ih));
            break;
        }
        case 1:
        {
            if (ih > 0.0f)
            {
                bool widthLimited = false;
                if (maxHeight > 0.0f && th + ih > maxHeight)
                {
                    if (maxWidth > 0.0f && iw > maxWidth && maxHeight / ih >= maxWidth / iw)
                        widthLimited = true;
                    else
                    {
                        iw = iw * (maxHeight - th) / ih;
                        ih = maxHeight - th;
                    }
                }
                else if (maxWidth > 0.0f && iw > maxWidth)
                    widthLimited = true;
                if (widthLimited)
                {
                    ih *= maxWidth / iw;
                    iw = maxWidth;
                }
            }
            size = Vector2f(std::max(tw, iw), th + ih);
            break;
        }
        case 2: size = Vector2f(iw, ih); break;
        case 3: size = Vector2f(tw, th); break;
        default: break;
    }
    if (m_ImagePosition != 2 && !hasText && !hasImage)
        size.y = GetLineHeight();
    const RectOffset& padding = m_Offsets[kPadding];
    size.x = m_FixedWidth != 0.0f ? m_FixedWidth : size.x + padding.m_Left + padding.m_Right;
    size.y = m_FixedHeight != 0.0f ? m_FixedHeight : size.y + padding.m_Top + padding.m_Bottom;
    return size;
}

float GUIStyle::CalcHeight(const GUIContent& content, float width) const
{
    if (m_FixedHeight != 0.0f)
        return m_FixedHeight;
    float th = 0.0f, ih = 0.0f;
    if (TextMeshGenerator* generator = GetGenerator(Rectf(0, 0, width, 1000), content, ColorRGBAf(1, 1, 1, 1), 1.0f))
        th = generator->GetBounds().height;
    if (Texture* image = Resolve<Texture>(content.m_Image))
        ih = static_cast<float>(image->GetDataHeight());
    float height = 0.0f;
    switch (m_ImagePosition)
    {
        case 0: height = std::max(ih, th); break;
        case 1: height = ih + th; break;
        case 2: height = ih; break;
        case 3: height = th; break;
        default: break;
    }
    return height + m_Offsets[kPadding].m_Top + m_Offsets[kPadding].m_Bottom;
}

void GUIStyle::CalcMinMaxWidth(const GUIContent& content, float& minWidth, float& maxWidth) const
{
    if (m_FixedWidth != 0.0f)
    {
        minWidth = maxWidth = m_FixedWidth;
        return;
    }
    minWidth = maxWidth = 0.0f;
    if (GetTextRenderingInterface() == nullptr)
        return;
    // Without wrapping: the generator of a style copy that does not wrap.
    GUIStyle unwrapped(*this);
    unwrapped.m_WordWrap = false;
    float w = 0.0f;
    if (TextMeshGenerator* generator = unwrapped.GetGenerator(Rectf(0, 0, 0, 0), content, ColorRGBAf(1, 1, 1, 1), 1.0f))
        w = generator->GetBounds().width;
    maxWidth = w;
    minWidth = m_WordWrap ? std::min(w, 32.0f) : w;
    if (Texture* image = Resolve<Texture>(content.m_Image))
    {
        const float iw = static_cast<float>(image->GetDataWidth());
        if (m_ImagePosition == 2)
            minWidth = maxWidth = iw;
        else if (m_ImagePosition == 1)
        {
            minWidth = std::max(minWidth, iw);
            maxWidth = std::max(maxWidth, iw);
        }
        else if (m_ImagePosition == 0)
        {
            minWidth += iw;
            maxWidth += iw;
        }
    }
    minWidth += m_Offsets[kPadding].m_Left + m_Offsets[kPadding].m_Right;
    maxWidth += m_Offsets[kPadding].m_Left + m_Offsets[kPadding].m_Right;
}

int32_t GUIStyle::GetNumCharactersThatFitWithinWidth(const std::u16string& text, float width) const
{
    TextRendering::ITextRendering* module = GetTextRenderingInterface();
    Font* font = GetFont();
    if (module == nullptr || font == nullptr)
        return 0;
    return module->CountCharactersWithinWidth(*font, text.data(), static_cast<int32_t>(text.size()), m_FontSize,
                                              m_FontStyle,
                                              width - m_Offsets[kPadding].m_Left - m_Offsets[kPadding].m_Right);
}
