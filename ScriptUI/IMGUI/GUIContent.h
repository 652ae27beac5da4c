#pragma once
// QuellinEngine.GUIContent: what a control shows: a text, an image and a tooltip. The GUI's own
// overloads taking a text or an image fill shared temporary contents (Temp), cleared at the end of
// every OnGUI pass.
//
//     Ref<GUIContent> fire = GUIContent::New("Fire"_s, "launch the torpedo"_s);
//     GUI::Button(rect, fire);
#include "ScriptAPI/Texture.h"
#include "scriptrt/Object.h"
#include "scriptrt/String.h"

namespace QuellinEngine
{
using scriptrt::Ref;

class GUIContent : public System::Object
{
    SCRIPT_CLASS(GUIContent, System::Object);

public:
    struct Statics
    {
        Ref<GUIContent> none;
        Ref<GUIContent> s_Text;
        Ref<GUIContent> s_Image;
        Ref<GUIContent> s_TextImage;
    };
    static Statics& S();

    void ctor();
    void ctor(Ref<System::String> text);
    void ctor(Ref<Texture> image);
    void ctor(Ref<System::String> text, Ref<Texture> image);
    void ctor(Ref<System::String> text, Ref<System::String> tooltip);
    void ctor(Ref<System::String> text, Ref<Texture> image, Ref<System::String> tooltip);
    void ctor(Ref<GUIContent> src);

    static Ref<GUIContent> get_none();
    Ref<System::String> get_text() { return m_Text; }
    void set_text(Ref<System::String> value) { m_Text = value; }
    Ref<Texture> get_image() { return m_Image; }
    void set_image(Ref<Texture> value) { m_Image = value; }
    Ref<System::String> get_tooltip() { return m_Tooltip; }
    void set_tooltip(Ref<System::String> value) { m_Tooltip = value; }

    // The shared temporary contents.
    static Ref<GUIContent> Temp(Ref<System::String> text);
    static Ref<GUIContent> Temp(Ref<System::String> text, Ref<System::String> tooltip);
    static Ref<GUIContent> Temp(Ref<Texture> image);
    static Ref<GUIContent> Temp(Ref<System::String> text, Ref<Texture> image);
    static void ClearStaticCache();

    // Field names the native side reads.
    Ref<System::String> m_Text;
    Ref<Texture> m_Image;
    Ref<System::String> m_Tooltip;
};
} // namespace QuellinEngine
