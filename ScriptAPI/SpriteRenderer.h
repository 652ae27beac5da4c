#pragma once
// QuellinEngine.SpriteRenderer: the renderer that draws one sprite with a tint and mirroring.
//
//     renderer->set_sprite(frames[i]);
//     renderer->set_color(Color(1, 0.5f, 0.5f, 1));
//     renderer->set_flipX(facingLeft);
#include "ScriptAPI/Color.h"
#include "ScriptAPI/Renderer.h"
#include "ScriptAPI/Sprite.h"

namespace QuellinEngine
{
class SpriteRenderer : public Renderer
{
    SCRIPT_CLASS(SpriteRenderer, Renderer);

public:
    Ref<Sprite> get_sprite() { return GetSprite_INTERNAL(); }
    // Null clears the renderer's sprite.
    void set_sprite(Ref<Sprite> value) { SetSprite_INTERNAL(value); }
    Color get_color();
    void set_color(Color value);
    bool get_flipX();
    void set_flipX(bool value);
    bool get_flipY();
    void set_flipY(bool value);

    Ref<Sprite> GetSprite_INTERNAL();
    void SetSprite_INTERNAL(Ref<Sprite> sprite);
};
} // namespace QuellinEngine
