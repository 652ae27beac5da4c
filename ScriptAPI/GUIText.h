#pragma once
// QuellinEngine.GUIText: a text drawn over the cameras that have a GUILayer, placed by its
// transform in viewport units. Its colour is kept as four bytes, so it reads back in steps of
// 1/255; `material` gives the text its own copy of the material it draws with, made once:
//
//     Ref<GUIText> score = go->GetComponent<GUIText>();
//     score->set_text(u"Score 120");
//     score->get_material()->set_color(Color(1, 0.8f, 0, 1));   // only this text turns gold
#include "ScriptAPI/Color.h"
#include "ScriptAPI/GUIElement.h"
#include "ScriptAPI/TextMesh.h"

namespace QuellinEngine
{
class Font;
class Material;

class GUIText : public GUIElement
{
    SCRIPT_CLASS(GUIText, GUIElement);

public:
    Ref<System::String> get_text();
    void set_text(Ref<System::String> value);
    Ref<Material> get_material();
    Ref<Font> get_font();
    void set_font(Ref<Font> value);
    TextAlignment get_alignment();
    void set_alignment(TextAlignment value);
    Color get_color();
    void set_color(Color value);
};
} // namespace QuellinEngine
