#pragma once
// QuellinEngine.Sprite: a rectangle of a texture with the geometry to draw it, read-only from
// scripts: its rectangles in texture pixels, border (left, bottom, right, top), scale, textures
// and packing state.
//
//     Rect cut = sprite->get_rect();
//     Vector4 border = sprite->get_border();
//     Ref<Texture2D> atlas = sprite->get_texture();
#include "ScriptAPI/Object.h"
#include "ScriptAPI/Rect.h"
#include "ScriptAPI/Texture2D.h"
#include "ScriptAPI/Vector4.h"

namespace QuellinEngine
{
class Sprite : public Object
{
    SCRIPT_CLASS(Sprite, Object);

public:
    Rect get_rect();
    float get_pixelsPerUnit();
    Ref<Texture2D> get_texture();
    Ref<Texture2D> get_associatedAlphaSplitTexture();
    // Raises QuellinException for a sprite packed tightly (its pixels are not a rectangle).
    Rect get_textureRect();
    bool get_packed();
    Vector4 get_border();
};
} // namespace QuellinEngine
