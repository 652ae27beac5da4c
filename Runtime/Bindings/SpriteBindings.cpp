// Internal calls of QuellinEngine.Sprite, QuellinEngine.SpriteRenderer and
// QuellinEngine.Sprites.DataUtility: the sprite's rectangles, border, scale and textures, the
// renderer's sprite, tint and mirroring, and the layout values the UI library reads for sliced
// sprites.
#include "Runtime/Bindings/RegisterInternalCalls.h"
#include "Runtime/Core/Math/ColorRGBAf.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Meshes/Renderers/SpriteRenderer.h"
#include "Runtime/Scripting/InternalCallConventions.h"
#include "Runtime/Scripting/ScriptingExceptionRaisers.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "Runtime/Textures/Sprites/Sprite.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
Sprite& SelfSprite(ScriptingObjectPtr self)
{
    return GetNativeOrRaise<Sprite>(self);
}

SpriteRenderer& SelfRenderer(ScriptingObjectPtr self)
{
    return GetNativeOrRaise<SpriteRenderer>(self);
}

ScriptingObjectPtr WrapperOrNull(Object* object)
{
    return object != nullptr ? GetOrCreateScriptingWrapper(object) : nullptr;
}

// ---- QuellinEngine.Sprite ----

void Sprite_INTERNAL_get_rect(ScriptingObjectPtr self, Rectf* out)
{
    *out = SelfSprite(self).GetRect();
}
float Sprite_get_pixelsPerUnit(ScriptingObjectPtr self)
{
    return SelfSprite(self).GetPixelsToUnits();
}
ScriptingObjectPtr Sprite_get_texture(ScriptingObjectPtr self)
{
    return WrapperOrNull(SelfSprite(self).GetRenderData().texture.Resolve());
}
ScriptingObjectPtr Sprite_get_associatedAlphaSplitTexture(ScriptingObjectPtr self)
{
    return WrapperOrNull(SelfSprite(self).GetRenderData().alphaTexture.Resolve());
}
void Sprite_INTERNAL_get_textureRect(ScriptingObjectPtr self, Rectf* out)
{
    Sprite& sprite = SelfSprite(self);
    if (sprite.IsTightlyPacked())
        RaiseQuellinException("%s", "Sprite is not rectangle-packed. TextureRect is invalid.");
    *out = sprite.GetRenderData().textureRect;
}
bool Sprite_get_packed(ScriptingObjectPtr self)
{
    return SelfSprite(self).IsPacked();
}
void Sprite_INTERNAL_get_border(ScriptingObjectPtr self, Vector4f* out)
{
    *out = SelfSprite(self).GetBorder();
}

// ---- QuellinEngine.SpriteRenderer ----

ScriptingObjectPtr SpriteRenderer_GetSprite_INTERNAL(ScriptingObjectPtr self)
{
    return WrapperOrNull(SelfRenderer(self).GetSprite());
}
void SpriteRenderer_SetSprite_INTERNAL(ScriptingObjectPtr self, ScriptingObjectPtr sprite)
{
    SpriteRenderer& renderer = SelfRenderer(self);
    // Null, or a sprite already destroyed, clears the reference.
    Object* native = sprite != nullptr ? ScriptingObjectGetCachedPtr(sprite) : nullptr;
    renderer.SetSprite(native != nullptr && native->IsDerivedFrom<Sprite>() ? native->GetInstanceID() : 0);
}
void SpriteRenderer_INTERNAL_get_color(ScriptingObjectPtr self, ColorRGBAf* out)
{
    *out = SelfRenderer(self).GetColor();
}
void SpriteRenderer_INTERNAL_set_color(ScriptingObjectPtr self, const ColorRGBAf* value)
{
    SelfRenderer(self).SetColor(*value);
}
bool SpriteRenderer_get_flipX(ScriptingObjectPtr self)
{
    return SelfRenderer(self).GetFlipX();
}
void SpriteRenderer_set_flipX(ScriptingObjectPtr self, bool value)
{
    SelfRenderer(self).SetFlipX(value);
}
bool SpriteRenderer_get_flipY(ScriptingObjectPtr self)
{
    return SelfRenderer(self).GetFlipY();
}
void SpriteRenderer_set_flipY(ScriptingObjectPtr self, bool value)
{
    SelfRenderer(self).SetFlipY(value);
}

// ---- QuellinEngine.Sprites.DataUtility ----

void DataUtility_INTERNAL_CALL_GetInnerUV(ScriptingObjectPtr sprite, Vector4f* out)
{
    *out = SelfSprite(sprite).GetInnerUV();
}
void DataUtility_INTERNAL_CALL_GetOuterUV(ScriptingObjectPtr sprite, Vector4f* out)
{
    *out = SelfSprite(sprite).GetOuterUV();
}
void DataUtility_INTERNAL_CALL_GetPadding(ScriptingObjectPtr sprite, Vector4f* out)
{
    *out = SelfSprite(sprite).GetPadding();
}
void DataUtility_Internal_GetMinSize(ScriptingObjectPtr sprite, Vector2f* out)
{
    *out = SelfSprite(sprite).GetMinSize();
}
} // namespace

void RegisterSpriteInternalCalls()
{
    RegisterInternalCall("QuellinEngine.Sprite::INTERNAL_get_rect", &Sprite_INTERNAL_get_rect);
    RegisterInternalCall("QuellinEngine.Sprite::get_pixelsPerUnit", &Sprite_get_pixelsPerUnit);
    RegisterInternalCall("QuellinEngine.Sprite::get_texture", &Sprite_get_texture);
    RegisterInternalCall("QuellinEngine.Sprite::get_associatedAlphaSplitTexture",
                         &Sprite_get_associatedAlphaSplitTexture);
    RegisterInternalCall("QuellinEngine.Sprite::INTERNAL_get_textureRect", &Sprite_INTERNAL_get_textureRect);
    RegisterInternalCall("QuellinEngine.Sprite::get_packed", &Sprite_get_packed);
    RegisterInternalCall("QuellinEngine.Sprite::INTERNAL_get_border", &Sprite_INTERNAL_get_border);
    RegisterInternalCall("QuellinEngine.SpriteRenderer::GetSprite_INTERNAL", &SpriteRenderer_GetSprite_INTERNAL);
    RegisterInternalCall("QuellinEngine.SpriteRenderer::SetSprite_INTERNAL", &SpriteRenderer_SetSprite_INTERNAL);
    RegisterInternalCall("QuellinEngine.SpriteRenderer::INTERNAL_get_color", &SpriteRenderer_INTERNAL_get_color);
    RegisterInternalCall("QuellinEngine.SpriteRenderer::INTERNAL_set_color", &SpriteRenderer_INTERNAL_set_color);
    RegisterInternalCall("QuellinEngine.SpriteRenderer::get_flipX", &SpriteRenderer_get_flipX);
    RegisterInternalCall("QuellinEngine.SpriteRenderer::set_flipX", &SpriteRenderer_set_flipX);
    RegisterInternalCall("QuellinEngine.SpriteRenderer::get_flipY", &SpriteRenderer_get_flipY);
    RegisterInternalCall("QuellinEngine.SpriteRenderer::set_flipY", &SpriteRenderer_set_flipY);
    RegisterInternalCall("QuellinEngine.Sprites.DataUtility::INTERNAL_CALL_GetInnerUV",
                         &DataUtility_INTERNAL_CALL_GetInnerUV);
    RegisterInternalCall("QuellinEngine.Sprites.DataUtility::INTERNAL_CALL_GetOuterUV",
                         &DataUtility_INTERNAL_CALL_GetOuterUV);
    RegisterInternalCall("QuellinEngine.Sprites.DataUtility::INTERNAL_CALL_GetPadding",
                         &DataUtility_INTERNAL_CALL_GetPadding);
    RegisterInternalCall("QuellinEngine.Sprites.DataUtility::Internal_GetMinSize", &DataUtility_Internal_GetMinSize);
}
