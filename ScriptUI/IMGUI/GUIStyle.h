#pragma once
// QuellinEngine.GUIStyle: a script handle on a native GUI style record, which it owns from
// construction until its finaliser runs. Properties read and write the record through internal
// calls; the state and offset objects it hands out are views into the record, made once and kept.
//
//     Ref<GUIStyle> style = GUIStyle::New();                  // the defaults of a new style
//     style->set_fontSize(18);
//     style->get_normal()->set_textColor(Color{1, 1, 1, 1});
//     style->get_padding()->set_left(4);
//     Ref<GUIStyle> copy = GUIStyle::New(style);              // a copy of the whole record
//
// Calls on a style whose native record is gone raise NullReferenceException "GetRef".
#include <cstdint>

#include "ScriptUI/IMGUI/GUIStyleState.h"
#include "ScriptAPI/Color.h"
#include "ScriptAPI/Font.h"
#include "ScriptAPI/Rect.h"
#include "ScriptAPI/RectOffset.h"
#include "ScriptAPI/Vector2.h"
#include "scriptrt/Object.h"
#include "scriptrt/String.h"

namespace QuellinEngine
{
using scriptrt::Ref;
class GUIContent;
class Font;

class GUIStyle : public System::Object
{
    SCRIPT_CLASS(GUIStyle, System::Object);

public:
    struct Statics
    {
        Ref<GUIStyle> none;
    };
    static Statics& S();

    void ctor();
    // A copy of `other`'s record, name included; NullReferenceException "GetRef" for a style without one.
    void ctor(Ref<GUIStyle> other);
    // Frees the native record, then runs the base finaliser in every case.
    void Finalize() override;

    // The shared empty style, made on first use.
    static Ref<GUIStyle> get_none();
    // The current skin's style of that name (GUISkin::GetStyle); without a current skin, an
    // error and the skin's error style.
    static Ref<GUIStyle> op_Implicit(Ref<System::String> str);
    // The font of styles that have none (null: the engine's built-in font).
    static void SetDefaultFont(Ref<Font> font);

    Ref<System::String> get_name();
    void set_name(Ref<System::String> value);

    // The drawing states, in native index order 0-7. Getters return the style's own view; setters
    // copy the given state's values into this style (NullReferenceException for null).
    Ref<GUIStyleState> get_normal() { return StateView(m_Normal, 0); }
    void set_normal(Ref<GUIStyleState> value) { AssignStyleState(0, value->GetNativePointer()); }
    Ref<GUIStyleState> get_hover() { return StateView(m_Hover, 1); }
    void set_hover(Ref<GUIStyleState> value) { AssignStyleState(1, value->GetNativePointer()); }
    Ref<GUIStyleState> get_active() { return StateView(m_Active, 2); }
    void set_active(Ref<GUIStyleState> value) { AssignStyleState(2, value->GetNativePointer()); }
    Ref<GUIStyleState> get_focused() { return StateView(m_Focused, 3); }
    void set_focused(Ref<GUIStyleState> value) { AssignStyleState(3, value->GetNativePointer()); }
    Ref<GUIStyleState> get_onNormal() { return StateView(m_OnNormal, 4); }
    void set_onNormal(Ref<GUIStyleState> value) { AssignStyleState(4, value->GetNativePointer()); }
    Ref<GUIStyleState> get_onHover() { return StateView(m_OnHover, 5); }
    void set_onHover(Ref<GUIStyleState> value) { AssignStyleState(5, value->GetNativePointer()); }
    Ref<GUIStyleState> get_onActive() { return StateView(m_OnActive, 6); }
    void set_onActive(Ref<GUIStyleState> value) { AssignStyleState(6, value->GetNativePointer()); }
    Ref<GUIStyleState> get_onFocused() { return StateView(m_OnFocused, 7); }
    void set_onFocused(Ref<GUIStyleState> value) { AssignStyleState(7, value->GetNativePointer()); }

    // The offsets; native indices border 0, margin 1, padding 2, overflow 3.
    Ref<RectOffset> get_border() { return OffsetView(m_Border, 0); }
    void set_border(Ref<RectOffset> value) { AssignRectOffset(0, value->GetNativePointer()); }
    Ref<RectOffset> get_margin() { return OffsetView(m_Margin, 1); }
    void set_margin(Ref<RectOffset> value) { AssignRectOffset(1, value->GetNativePointer()); }
    Ref<RectOffset> get_padding() { return OffsetView(m_Padding, 2); }
    void set_padding(Ref<RectOffset> value) { AssignRectOffset(2, value->GetNativePointer()); }
    Ref<RectOffset> get_overflow() { return OffsetView(m_Overflow, 3); }
    void set_overflow(Ref<RectOffset> value) { AssignRectOffset(3, value->GetNativePointer()); }

    // Text anchor 0-8 (upper left … lower right).
    int32_t get_alignment();
    void set_alignment(int32_t value);
    // 0 image left of text, 1 image above, 2 image only, 3 text only.
    int32_t get_imagePosition();
    void set_imagePosition(int32_t value);
    // 0 overflow, 1 clip.
    int32_t get_clipping();
    void set_clipping(int32_t value);
    // The height of one line of text in the style's font, rounded half to even (0 without a font).
    float get_lineHeight();
    static float Internal_GetLineHeight(void* target);
    bool get_wordWrap();
    void set_wordWrap(bool value);
    Vector2 get_contentOffset();
    void set_contentOffset(Vector2 value);
    Vector2 get_clipOffset() { return get_Internal_clipOffset(); }
    void set_clipOffset(Vector2 value) { set_Internal_clipOffset(value); }
    Vector2 get_Internal_clipOffset();
    void set_Internal_clipOffset(Vector2 value);
    // Pixels; 0 means not fixed.
    float get_fixedWidth();
    void set_fixedWidth(float value);
    float get_fixedHeight();
    void set_fixedHeight(float value);
    bool get_stretchWidth();
    void set_stretchWidth(bool value);
    bool get_stretchHeight();
    void set_stretchHeight(bool value);
    int32_t get_fontSize();
    void set_fontSize(int32_t value);
    // Bold and italic, for fonts that have those faces.
    FontStyle get_fontStyle();
    void set_fontStyle(FontStyle value);
    // The style's own font (null when it has none and falls back to the default).
    Ref<Font> get_font();
    void set_font(Ref<Font> value);
    // The font as a loading thread reads it while the style is being deserialized.
    Ref<Font> GetFontInternalDuringLoadingThread();
    bool get_richText();
    void set_richText(bool value);

    Ref<System::String> ToString() override;

    // The repaint of control `controlID` in `position`: hover, press and focus from the GUI's
    // state; `on` draws the on states.
    void Draw(Rect position, Ref<GUIContent> content, int32_t controlID, bool on = false);
    // A label in front of control `controlID`: drawn in the states the control is in.
    void DrawPrefixLabel(Rect position, Ref<GUIContent> content, int32_t controlID);
    // `tooltip` becomes the GUI's mouse tooltip while the pointer is inside `screenRect`.
    void SetMouseTooltip(Ref<System::String> tooltip, Rect screenRect);
    // The size the content takes in this style, paddings included.
    Vector2 CalcSize(Ref<GUIContent> content);
    // The content's height when `width` wide (word wrap within it), paddings included.
    float CalcHeight(Ref<GUIContent> content, float width);

    // A text field's repaint: the text with the cursor (first = last) or the selection between
    // the two indices, or with an input-method composition underlined over them; the cursor in
    // the skin's cursor colour while its blink shows it.
    void DrawWithTextSelection(Rect position, Ref<GUIContent> content, int32_t controlID,
                               int32_t firstSelectedCharacter, int32_t lastSelectedCharacter,
                               bool drawSelectionAsComposition = false);
    // An extra cursor before `character` (repaint only).
    void DrawCursor(Rect position, Ref<GUIContent> content, int32_t controlID, int32_t character);
    // Where the cursor before `cursorStringIndex` sits in `position` (top of its line).
    Vector2 GetCursorPixelPosition(Rect position, Ref<GUIContent> content, int32_t cursorStringIndex);
    // The character index nearest a point in `position`.
    int32_t GetCursorStringIndex(Rect position, Ref<GUIContent> content, Vector2 cursorPixelPosition);
    // How many of the text's characters fit in `width` less the horizontal padding.
    int32_t GetNumCharactersThatFitWithinWidth(Ref<System::String> text, float width);
    // The cursor's colour now: the skin's cursor colour in the first half of each blink cycle
    // since the display's last input, transparent in the second.
    static Color CursorColorNow();
    static float Internal_GetCursorFlashOffset();

    static void INTERNAL_CALL_GetStyleStatePtr(Ref<GUIStyle> self, int32_t index, void*& result);
    static void INTERNAL_CALL_GetRectOffsetPtr(Ref<GUIStyle> self, int32_t index, void*& result);
    void AssignStyleState(int32_t index, void* source);
    void AssignRectOffset(int32_t index, void* source);
    void INTERNAL_get_contentOffset(Vector2& value);
    void INTERNAL_set_contentOffset(Vector2& value);
    void INTERNAL_get_Internal_clipOffset(Vector2& value);
    void INTERNAL_set_Internal_clipOffset(Vector2& value);

    // The native record's address (null once cleaned up).
    void* GetNativePointer() const { return nativeStyle; }

private:
    void Init();
    void InitCopy(Ref<GUIStyle> other);
    void Cleanup();
    Ref<GUIStyleState> StateView(Ref<GUIStyleState>& slot, int32_t index);
    Ref<RectOffset> OffsetView(Ref<RectOffset>& slot, int32_t index);

    void* nativeStyle;
    Ref<GUIStyleState> m_Normal;
    Ref<GUIStyleState> m_Hover;
    Ref<GUIStyleState> m_Active;
    Ref<GUIStyleState> m_Focused;
    Ref<GUIStyleState> m_OnNormal;
    Ref<GUIStyleState> m_OnHover;
    Ref<GUIStyleState> m_OnActive;
    Ref<GUIStyleState> m_OnFocused;
    Ref<RectOffset> m_Border;
    Ref<RectOffset> m_Padding;
    Ref<RectOffset> m_Margin;
    Ref<RectOffset> m_Overflow;
};
} // namespace QuellinEngine
