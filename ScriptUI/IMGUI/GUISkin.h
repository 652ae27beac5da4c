#pragma once
// QuellinEngine.GUISkin: the styles the GUI's controls draw with unless given one, a data object
// (a ScriptableObject), so a skin can be an asset. The default skin (GUIUtility::GetDefaultSkin)
// is the asset "GameSkin/GameSkin.guiskin" of the built-in resources, which the content builder
// makes from Content/art/builtin/GameSkin/skin.json. GetBuiltinSkin makes the same look in code,
// the fallback for a player whose built-in resources lack that asset: dark rounded panels with a
// light rim for boxes and buttons (lighter under the pointer, darker pressed), a check box for
// toggles, white text.
//
// Styles are found by name through a table without regard to case: the twenty built-in ones
// under their fixed names, then the custom ones under their own (a later one hides an earlier one
// of the same name, built-in or custom). Every setter rebuilds it. One skin at a time is current
// (MakeCurrent, which GUI::set_skin calls): named-style conversions look there.
//
//     Ref<GUISkin> skin = GUI::get_skin();
//     skin->get_button()->set_fontSize(18);
//     Ref<GUIStyle> style = skin->FindStyle("BUTTON"_s);     // case-free; null when unknown
//     Ref<GUIStyle> named = GUIStyle::op_Implicit("box"_s);  // through the current skin
#include "ScriptUI/IMGUI/GUISettings.h"
#include "ScriptUI/IMGUI/GUIStyle.h"
#include "ScriptAPI/Font.h"
#include "ScriptAPI/ScriptableObject.h"
#include "ScriptAPI/Texture2D.h"
#include "scriptrt/Array.h"
#include "scriptrt/Collections.h"
#include "scriptrt/Object.h"
#include "scriptrt/String.h"

namespace QuellinEngine
{
using scriptrt::Ref;

class GUISkin : public ScriptableObject
{
    SCRIPT_CLASS(GUISkin, ScriptableObject);

public:
    using StyleTable = System::Collections::Generic::Dictionary<Ref<System::String>, Ref<GUIStyle>>;
    using StyleArray = scriptrt::Array<Ref<GUIStyle>>;

    struct Statics
    {
        Ref<GUISkin> builtin;
        Ref<GUIStyle> error;
        Ref<GUISkin> current;
    };
    static Statics& S();

    // New settings, no table yet, a custom style array of one empty slot; the built-in styles
    // are made by the first table build.
    void ctor();

    // The skin made in code (made on first use, through ScriptableObject::CreateInstance).
    static Ref<GUISkin> GetBuiltinSkin();

    // The font of styles without one while this skin is current (null: the engine's default).
    Ref<Font> get_font() { return m_Font; }
    void set_font(Ref<Font> value);
    Ref<GUIStyle> get_box() { return m_box; }
    void set_box(Ref<GUIStyle> value) { Set(m_box, value); }
    Ref<GUIStyle> get_button() { return m_button; }
    void set_button(Ref<GUIStyle> value) { Set(m_button, value); }
    Ref<GUIStyle> get_toggle() { return m_toggle; }
    void set_toggle(Ref<GUIStyle> value) { Set(m_toggle, value); }
    Ref<GUIStyle> get_label() { return m_label; }
    void set_label(Ref<GUIStyle> value) { Set(m_label, value); }
    Ref<GUIStyle> get_textField() { return m_textField; }
    void set_textField(Ref<GUIStyle> value) { Set(m_textField, value); }
    Ref<GUIStyle> get_textArea() { return m_textArea; }
    void set_textArea(Ref<GUIStyle> value) { Set(m_textArea, value); }
    Ref<GUIStyle> get_window() { return m_window; }
    void set_window(Ref<GUIStyle> value) { Set(m_window, value); }
    Ref<GUIStyle> get_horizontalSlider() { return m_horizontalSlider; }
    void set_horizontalSlider(Ref<GUIStyle> value) { Set(m_horizontalSlider, value); }
    Ref<GUIStyle> get_horizontalSliderThumb() { return m_horizontalSliderThumb; }
    void set_horizontalSliderThumb(Ref<GUIStyle> value) { Set(m_horizontalSliderThumb, value); }
    Ref<GUIStyle> get_verticalSlider() { return m_verticalSlider; }
    void set_verticalSlider(Ref<GUIStyle> value) { Set(m_verticalSlider, value); }
    Ref<GUIStyle> get_verticalSliderThumb() { return m_verticalSliderThumb; }
    void set_verticalSliderThumb(Ref<GUIStyle> value) { Set(m_verticalSliderThumb, value); }
    Ref<GUIStyle> get_horizontalScrollbar() { return m_horizontalScrollbar; }
    void set_horizontalScrollbar(Ref<GUIStyle> value) { Set(m_horizontalScrollbar, value); }
    Ref<GUIStyle> get_horizontalScrollbarThumb() { return m_horizontalScrollbarThumb; }
    void set_horizontalScrollbarThumb(Ref<GUIStyle> value) { Set(m_horizontalScrollbarThumb, value); }
    Ref<GUIStyle> get_horizontalScrollbarLeftButton() { return m_horizontalScrollbarLeftButton; }
    void set_horizontalScrollbarLeftButton(Ref<GUIStyle> value) { Set(m_horizontalScrollbarLeftButton, value); }
    Ref<GUIStyle> get_horizontalScrollbarRightButton() { return m_horizontalScrollbarRightButton; }
    void set_horizontalScrollbarRightButton(Ref<GUIStyle> value) { Set(m_horizontalScrollbarRightButton, value); }
    Ref<GUIStyle> get_verticalScrollbar() { return m_verticalScrollbar; }
    void set_verticalScrollbar(Ref<GUIStyle> value) { Set(m_verticalScrollbar, value); }
    Ref<GUIStyle> get_verticalScrollbarThumb() { return m_verticalScrollbarThumb; }
    void set_verticalScrollbarThumb(Ref<GUIStyle> value) { Set(m_verticalScrollbarThumb, value); }
    Ref<GUIStyle> get_verticalScrollbarUpButton() { return m_verticalScrollbarUpButton; }
    void set_verticalScrollbarUpButton(Ref<GUIStyle> value) { Set(m_verticalScrollbarUpButton, value); }
    Ref<GUIStyle> get_verticalScrollbarDownButton() { return m_verticalScrollbarDownButton; }
    void set_verticalScrollbarDownButton(Ref<GUIStyle> value) { Set(m_verticalScrollbarDownButton, value); }
    Ref<GUIStyle> get_scrollView() { return m_scrollView; }
    void set_scrollView(Ref<GUIStyle> value) { Set(m_scrollView, value); }
    // Styles found by their own names; null elements are skipped, and a later style hides an
    // earlier one (or a built-in one) of the same name in lookups.
    Ref<StyleArray> get_customStyles() { return m_CustomStyles; }
    void set_customStyles(Ref<StyleArray> value) { Set(m_CustomStyles, value); }
    Ref<GUISettings> get_settings() { return m_Settings; }

    void OnEnable() { Apply(); }
    // Rebuilds the name table from the fields (every setter does).
    void Apply();
    void BuildStyleCache();

    // A style by name, ignoring case; null when the skin has none of that name (and, with an
    // error, for a destroyed skin).
    Ref<GUIStyle> FindStyle(Ref<System::String> styleName);
    // The same, but a missing style logs a warning and comes back as the error style.
    Ref<GUIStyle> GetStyle(Ref<System::String> styleName);

    // The style handed out for missing names: red text, stretching height once a table is built.
    static Ref<GUIStyle> get_error();
    // The skin named-style lookups use (null until a skin is made current).
    static Ref<GUISkin> get_current() { return S().current; }
    void MakeCurrent();
    // The styles of the table: built-in ones under their fixed names, then the custom ones.
    Ref<System::Collections::IEnumerator> GetEnumerator();

    Ref<Font> m_Font;
    Ref<GUIStyle> m_box;
    Ref<GUIStyle> m_label;
    Ref<GUIStyle> m_button;
    Ref<GUIStyle> m_toggle;
    Ref<GUIStyle> m_textField;
    Ref<GUIStyle> m_textArea;
    Ref<GUIStyle> m_horizontalSlider;
    Ref<GUIStyle> m_horizontalSliderThumb;
    Ref<GUIStyle> m_verticalSlider;
    Ref<GUIStyle> m_verticalSliderThumb;
    Ref<GUIStyle> m_horizontalScrollbar;
    Ref<GUIStyle> m_horizontalScrollbarThumb;
    Ref<GUIStyle> m_horizontalScrollbarLeftButton;
    Ref<GUIStyle> m_horizontalScrollbarRightButton;
    Ref<GUIStyle> m_verticalScrollbar;
    Ref<GUIStyle> m_verticalScrollbarThumb;
    Ref<GUIStyle> m_verticalScrollbarUpButton;
    Ref<GUIStyle> m_verticalScrollbarDownButton;
    Ref<GUIStyle> m_scrollView;
    Ref<GUIStyle> m_window;
    Ref<StyleArray> m_CustomStyles;
    // The images of the built-in skin, kept alive with it.
    Ref<scriptrt::Array<Ref<Texture2D>>> m_Images;
    Ref<GUISettings> m_Settings;
    Ref<StyleTable> m_Styles;

private:
    template<class T>
    void Set(Ref<T>& field, Ref<T> value)
    {
        field = value;
        Apply();
    }
};
} // namespace QuellinEngine
