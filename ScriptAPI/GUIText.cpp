#include "ScriptAPI/GUIText.h"

#include "ScriptAPI/Font.h"
#include "ScriptAPI/Material.h"
#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
Ref<System::String> GUIText::get_text()
{
    return Ref<System::String>(SCRIPT_ICALL("QuellinEngine.GUIText::get_text()", System::String * (GUIText*))(this));
}
void GUIText::set_text(Ref<System::String> value)
{
    SCRIPT_ICALL("QuellinEngine.GUIText::set_text(System.String)", void(GUIText*, System::String*))(this, value.get());
}
Ref<Material> GUIText::get_material()
{
    return Ref<Material>(SCRIPT_ICALL("QuellinEngine.GUIText::get_material()", Material * (GUIText*))(this));
}
Ref<Font> GUIText::get_font()
{
    return Ref<Font>(SCRIPT_ICALL("QuellinEngine.GUIText::get_font()", Font * (GUIText*))(this));
}
void GUIText::set_font(Ref<Font> value)
{
    SCRIPT_ICALL("QuellinEngine.GUIText::set_font(QuellinEngine.Font)", void(GUIText*, Font*))(this, value.get());
}
TextAlignment GUIText::get_alignment()
{
    return SCRIPT_ICALL("QuellinEngine.GUIText::get_alignment()", TextAlignment(GUIText*))(this);
}
void GUIText::set_alignment(TextAlignment value)
{
    SCRIPT_ICALL("QuellinEngine.GUIText::set_alignment(QuellinEngine.TextAlignment)", void(GUIText*, TextAlignment))
    (this, value);
}
Color GUIText::get_color()
{
    Color value{};
    SCRIPT_ICALL("QuellinEngine.GUIText::INTERNAL_get_color(QuellinEngine.Color&)", void(GUIText*, Color*))
    (this, &value);
    return value;
}
void GUIText::set_color(Color value)
{
    SCRIPT_ICALL("QuellinEngine.GUIText::INTERNAL_set_color(QuellinEngine.Color&)", void(GUIText*, Color*))
    (this, &value);
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::GUIText, "QuellinEngine", SCRIPT_PROPERTY(text), SCRIPT_PROPERTY(material),
               SCRIPT_PROPERTY(font), SCRIPT_PROPERTY(alignment), SCRIPT_PROPERTY(color));
