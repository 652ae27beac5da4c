#pragma once
// GUIStyle: the native record of an immediate-mode GUI style: a name, eight drawing states, four
// rectangle offsets, a font reference and the text layout settings. Script-side styles own one
// each and read and write its fields through internal calls; script fields of style type store
// it in the form below.
//
//     GUIStyle style;                                             // the defaults of a new style
//     style.m_Name = "label";
//     style.GetState(GUIStyle::kHover).m_TextColor = ColorRGBAf(1, 1, 1, 1);
//     style.GetOffset(GUIStyle::kPadding) = RectOffset(4, 4, 2, 2);
//
// Stored as "GUIStyle" (version 1): "m_Name" (aligned once more), "m_Normal" … "m_OnFocused",
// "m_Border", "m_Margin", "m_Padding", "m_Overflow", "m_Font" ("PPtr<Font>"), "m_FontSize",
// "m_FontStyle", "m_Alignment", "m_WordWrap", "m_RichText" (aligned), "m_TextClipping",
// "m_ImagePosition", "m_ContentOffset", "m_FixedWidth", "m_FixedHeight", "m_StretchWidth",
// "m_StretchHeight" (aligned). The clip offset is not stored.

#include <cstdint>
#include <vector>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Strings/EngineString.h"
#include "Runtime/IMGUI/GUIStyleState.h"
#include "Runtime/IMGUI/RectOffset.h"

struct GUIContent;
struct GUIState;
class Texture;
namespace TextRendering
{
class Font;
class TextMeshGenerator;
} // namespace TextRendering

class GUIStyle
{
public:
    // State indices, in the order of the record and of the script API.
    enum StateIndex : int
    {
        kNormal,
        kHover,
        kActive,
        kFocused,
        kOnNormal,
        kOnHover,
        kOnActive,
        kOnFocused,
        kStateCount
    };
    // Offset indices.
    enum OffsetIndex : int
    {
        kBorder,
        kMargin,
        kPadding,
        kOverflow,
        kOffsetCount
    };

    // Empty name; every state without background and with opaque black text; offsets 0; no font;
    // rich text and stretch width on; everything else 0 or off.
    GUIStyle() = default;

    GUIStyleState& GetState(int index) { return m_States[index]; }
    const GUIStyleState& GetState(int index) const { return m_States[index]; }
    RectOffset& GetOffset(int index) { return m_Offsets[index]; }
    const RectOffset& GetOffset(int index) const { return m_Offsets[index]; }

    // ---- Drawing (repaint only) and measuring (GUIStyleDraw.cpp) ---------------------------------
    // Draws the background and the content in the state the flags choose, snapped to whole units;
    // nothing for a rectangle vertically outside the visible part of the clip.
    void Draw(GUIState& state, const Rectf& rect, const GUIContent& content, bool isHover, bool isActive, bool on,
              bool hasKeyboardFocus) const;
    // A text field's repaint: the background, then with keyboard focus an input-method
    // composition underline (drawSelectionAsComposition, over [firstIndex, lastIndex), after which
    // the cursor sits at lastIndex) and the cursor (firstIndex = lastIndex) or the selection
    // between them, then the content. The rectangle's sides are rounded each on its own.
    void DrawWithTextSelection(GUIState& state, const Rectf& rect, const GUIContent& content, bool isHover,
                               bool isActive, bool on, bool hasKeyboardFocus, bool drawSelectionAsComposition,
                               int32_t firstIndex, int32_t lastIndex, const ColorRGBAf& cursorColor,
                               const ColorRGBAf& selectionColor) const;
    // A 1-unit wide, line-high cursor before character `index`, clip unchanged; nothing while the
    // GUI is disabled.
    void DrawCursor(GUIState& state, const Rectf& rect, const GUIContent& content, int32_t index,
                    const ColorRGBAf& cursorColor) const;
    // Where the cursor before character `index` sits (top of its line), content and clip offsets
    // included; (0, 0) without text layout.
    Vector2f GetCursorPixelPosition(const Rectf& rect, const GUIContent& content, int32_t index,
                                    float pixelsPerPoint = 1.0f) const;
    // The character index nearest `point`; 0 without text layout.
    int32_t GetCursorStringIndex(const Rectf& rect, const GUIContent& content, const Vector2f& point,
                                 float pixelsPerPoint = 1.0f) const;
    // The rectangles of a cursor (first = last) or a selection in the already rounded `rect`: one
    // on a single line; over several lines the first line's rest, the lines between (left out
    // when there are none) and the last line's start (left out when the selection ends at a line
    // start).
    void GetSelectionRects(const Rectf& rect, const GUIContent& content, int32_t firstIndex, int32_t lastIndex,
                           std::vector<Rectf>& out, float pixelsPerPoint = 1.0f) const;
    // The composition underline's pieces, one per line the range covers, max(3% of a line, 1)
    // thick near each line's foot.
    void GetCompositionUnderlineRects(const Rectf& rect, const GUIContent& content, int32_t firstIndex,
                                      int32_t lastIndex, std::vector<Rectf>& out, float pixelsPerPoint = 1.0f) const;
    // The state the flags choose (off styles 0-3, on styles 4-7; states without a background
    // fall back to normal).
    int GetStateIndex(const GUIState& state, bool isHover, bool isActive, bool on, bool hasKeyboardFocus) const;
    Vector2f CalcSize(const GUIContent& content) const { return CalcSizeWithConstraints(content, 0.0f, 0.0f); }
    // Limits of 0 are no limits.
    Vector2f CalcSizeWithConstraints(const GUIContent& content, float maxWidth, float maxHeight) const;
    float CalcHeight(const GUIContent& content, float width) const;
    void CalcMinMaxWidth(const GUIContent& content, float& minWidth, float& maxWidth) const;
    // 0 without a font; sizes above 500 measure as 500.
    float GetLineHeight() const;
    int32_t GetNumCharactersThatFitWithinWidth(const std::u16string& text, float width) const;
    // The style's font when it resolves, else the GUI's default font (null when none).
    TextRendering::Font* GetFont() const;
    // The cached text layout of the content in the content rectangle of `rect`, in `color`; null
    // without text, font or text-rendering module.
    TextRendering::TextMeshGenerator* GetGenerator(const Rectf& rect, const GUIContent& content,
                                                   const ColorRGBAf& color, float pixelsPerPoint) const;

    bool operator==(const GUIStyle& o) const;
    bool operator!=(const GUIStyle& o) const { return !(*this == o); }

    static const char* GetTypeString() { return "GUIStyle"; }
    static constexpr bool MightContainPPtr() { return true; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    EngineString m_Name;
    GUIStyleState m_States[kStateCount];
    RectOffset m_Offsets[kOffsetCount];
    PPtr<Object> m_Font; // a Font; 0 for none
    int32_t m_Alignment = 0;
    bool m_WordWrap = false;
    bool m_RichText = true;
    int32_t m_Clipping = 0;
    int32_t m_ImagePosition = 0;
    Vector2f m_ContentOffset = Vector2f(0.0f, 0.0f);
    Vector2f m_ClipOffset = Vector2f(0.0f, 0.0f);
    float m_FixedWidth = 0.0f;
    float m_FixedHeight = 0.0f;
    int32_t m_FontSize = 0;
    int32_t m_FontStyle = 0;
    bool m_StretchWidth = true;
    bool m_StretchHeight = false;
};

template<class TransferFunction>
void GUIStyle::Transfer(TransferFunction& transfer)
{
    static const char* const kStateNames[kStateCount] = {"m_Normal",   "m_Hover",   "m_Active",   "m_Focused",
                                                         "m_OnNormal", "m_OnHover", "m_OnActive", "m_OnFocused"};
    static const char* const kOffsetNames[kOffsetCount] = {"m_Border", "m_Margin", "m_Padding", "m_Overflow"};

    transfer.Transfer(m_Name, "m_Name");
    transfer.Align();
    for (int i = 0; i < kStateCount; ++i)
        transfer.Transfer(m_States[i], kStateNames[i]);
    for (int i = 0; i < kOffsetCount; ++i)
        transfer.Transfer(m_Offsets[i], kOffsetNames[i]);
    transfer.TransferWithTypeString(m_Font, "m_Font", "PPtr<Font>");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle");
    transfer.Transfer(m_Alignment, "m_Alignment");
    transfer.Transfer(m_WordWrap, "m_WordWrap");
    transfer.Transfer(m_RichText, "m_RichText");
    transfer.Align();
    transfer.Transfer(m_Clipping, "m_TextClipping");
    transfer.Transfer(m_ImagePosition, "m_ImagePosition");
    transfer.Transfer(m_ContentOffset, "m_ContentOffset", kFlowStyleFlag);
    transfer.Transfer(m_FixedWidth, "m_FixedWidth");
    transfer.Transfer(m_FixedHeight, "m_FixedHeight");
    transfer.Transfer(m_StretchWidth, "m_StretchWidth");
    transfer.Transfer(m_StretchHeight, "m_StretchHeight");
    transfer.Align();
}
