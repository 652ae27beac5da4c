#include "ScriptAPI/GUITexture.h"

#include "ScriptAPI/Texture.h"
#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
Color GUITexture::get_color()
{
    Color value{};
    SCRIPT_ICALL("QuellinEngine.GUITexture::INTERNAL_get_color(QuellinEngine.Color&)", void(GUITexture*, Color*))
    (this, &value);
    return value;
}
void GUITexture::set_color(Color value)
{
    SCRIPT_ICALL("QuellinEngine.GUITexture::INTERNAL_set_color(QuellinEngine.Color&)", void(GUITexture*, Color*))
    (this, &value);
}
Ref<Texture> GUITexture::get_texture()
{
    return Ref<Texture>(SCRIPT_ICALL("QuellinEngine.GUITexture::get_texture()", Texture * (GUITexture*))(this));
}
void GUITexture::set_texture(Ref<Texture> value)
{
    SCRIPT_ICALL("QuellinEngine.GUITexture::set_texture(QuellinEngine.Texture)", void(GUITexture*, Texture*))
    (this, value.get());
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::GUITexture, "QuellinEngine", SCRIPT_PROPERTY(color), SCRIPT_PROPERTY(texture));
