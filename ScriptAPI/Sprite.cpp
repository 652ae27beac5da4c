#include "ScriptAPI/Sprite.h"

#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
Rect Sprite::get_rect()
{
    Rect value;
    SCRIPT_ICALL("QuellinEngine.Sprite::INTERNAL_get_rect(QuellinEngine.Rect&)", void(Sprite*, Rect*))(this, &value);
    return value;
}
float Sprite::get_pixelsPerUnit()
{
    return SCRIPT_ICALL("QuellinEngine.Sprite::get_pixelsPerUnit()", float(Sprite*))(this);
}
Ref<Texture2D> Sprite::get_texture()
{
    return Ref<Texture2D>(SCRIPT_ICALL("QuellinEngine.Sprite::get_texture()", Texture2D * (Sprite*))(this));
}
Ref<Texture2D> Sprite::get_associatedAlphaSplitTexture()
{
    return Ref<Texture2D>(
        SCRIPT_ICALL("QuellinEngine.Sprite::get_associatedAlphaSplitTexture()", Texture2D * (Sprite*))(this));
}
Rect Sprite::get_textureRect()
{
    Rect value;
    SCRIPT_ICALL("QuellinEngine.Sprite::INTERNAL_get_textureRect(QuellinEngine.Rect&)", void(Sprite*, Rect*))
    (this, &value);
    return value;
}
bool Sprite::get_packed()
{
    return SCRIPT_ICALL("QuellinEngine.Sprite::get_packed()", bool(Sprite*))(this);
}
Vector4 Sprite::get_border()
{
    Vector4 value;
    SCRIPT_ICALL("QuellinEngine.Sprite::INTERNAL_get_border(QuellinEngine.Vector4&)", void(Sprite*, Vector4*))
    (this, &value);
    return value;
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::Sprite, "QuellinEngine", SCRIPT_PROPERTY(rect), SCRIPT_PROPERTY(pixelsPerUnit),
               SCRIPT_PROPERTY(texture), SCRIPT_PROPERTY(associatedAlphaSplitTexture), SCRIPT_PROPERTY(textureRect),
               SCRIPT_PROPERTY(packed), SCRIPT_PROPERTY(border));
