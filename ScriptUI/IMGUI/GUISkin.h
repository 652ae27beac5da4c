#pragma once
// QuellinEngine.GUISkin: the styles the GUI's controls draw with unless given one. The built-in
// skin (GUIUtility::GetDefaultSkin) is made on first use: dark rounded panels with a light rim for
// boxes and buttons (lighter under the pointer, darker pressed), a check box for toggles, white
// text.
//
//     Ref<GUISkin> skin = GUI::get_skin();
//     skin->get_button()->set_fontSize(18);
//     Ref<GUIStyle> style = skin->FindStyle("button"_s);     // case-free; null when unknown
#include "ScriptUI/IMGUI/GUIStyle.h"
#include "ScriptAPI/Texture2D.h"
#include "scriptrt/Array.h"
#include "scriptrt/Object.h"
#include "scriptrt/String.h"

namespace QuellinEngine
{
using scriptrt::Ref;

class GUISkin : public System::Object
{
    SCRIPT_CLASS(GUISkin, System::Object);

public:
    struct Statics
    {
        Ref<GUISkin> builtin;
    };
    static Statics& S();

    // Every style new and named after its slot.
    void ctor();

    // The built-in skin (made on first use).
    static Ref<GUISkin> GetBuiltinSkin();

    Ref<GUIStyle> get_box() { return m_box; }
    void set_box(Ref<GUIStyle> value) { m_box = value; }
    Ref<GUIStyle> get_label() { return m_label; }
    void set_label(Ref<GUIStyle> value) { m_label = value; }
    Ref<GUIStyle> get_button() { return m_button; }
    void set_button(Ref<GUIStyle> value) { m_button = value; }
    Ref<GUIStyle> get_toggle() { return m_toggle; }
    void set_toggle(Ref<GUIStyle> value) { m_toggle = value; }
    // A style by name, ignoring case; null when the skin has none of that name.
    Ref<GUIStyle> FindStyle(Ref<System::String> styleName);

    Ref<GUIStyle> m_box;
    Ref<GUIStyle> m_label;
    Ref<GUIStyle> m_button;
    Ref<GUIStyle> m_toggle;
    // The images of the built-in skin, kept alive with it.
    Ref<scriptrt::Array<Ref<Texture2D>>> m_Images;
};
} // namespace QuellinEngine
