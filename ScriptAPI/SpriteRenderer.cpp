#include "ScriptAPI/SpriteRenderer.h"

#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
Ref<Sprite> SpriteRenderer::GetSprite_INTERNAL()
{
    return Ref<Sprite>(
        SCRIPT_ICALL("QuellinEngine.SpriteRenderer::GetSprite_INTERNAL()", Sprite * (SpriteRenderer*))(this));
}
void SpriteRenderer::SetSprite_INTERNAL(Ref<Sprite> sprite)
{
    SCRIPT_ICALL("QuellinEngine.SpriteRenderer::SetSprite_INTERNAL(QuellinEngine.Sprite)",
                 void(SpriteRenderer*, Sprite*))
    (this, sprite.get());
}
Color SpriteRenderer::get_color()
{
    Color value;
    SCRIPT_ICALL("QuellinEngine.SpriteRenderer::INTERNAL_get_color(QuellinEngine.Color&)",
                 void(SpriteRenderer*, Color*))
    (this, &value);
    return value;
}
void SpriteRenderer::set_color(Color value)
{
    SCRIPT_ICALL("QuellinEngine.SpriteRenderer::INTERNAL_set_color(QuellinEngine.Color&)",
                 void(SpriteRenderer*, Color*))
    (this, &value);
}
bool SpriteRenderer::get_flipX()
{
    return SCRIPT_ICALL("QuellinEngine.SpriteRenderer::get_flipX()", bool(SpriteRenderer*))(this);
}
void SpriteRenderer::set_flipX(bool value)
{
    SCRIPT_ICALL("QuellinEngine.SpriteRenderer::set_flipX(System.Boolean)", void(SpriteRenderer*, bool))(this, value);
}
bool SpriteRenderer::get_flipY()
{
    return SCRIPT_ICALL("QuellinEngine.SpriteRenderer::get_flipY()", bool(SpriteRenderer*))(this);
}
void SpriteRenderer::set_flipY(bool value)
{
    SCRIPT_ICALL("QuellinEngine.SpriteRenderer::set_flipY(System.Boolean)", void(SpriteRenderer*, bool))(this, value);
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::SpriteRenderer, "QuellinEngine", SCRIPT_PROPERTY(sprite), SCRIPT_PROPERTY(color),
               SCRIPT_PROPERTY(flipX), SCRIPT_PROPERTY(flipY));
