// Native half of QuellinEngine.GUITexture and QuellinEngine.GUILayer (the element's colour and
// texture, the layer's hit test) and of Graphics.DrawTexture, the immediate screen-texture draw.
#include "Runtime/Bindings/RegisterInternalCalls.h"
#include "Runtime/Camera/GUI/GUITexture.h"
#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Scripting/InternalCallConventions.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "Runtime/Textures/Texture.h"

namespace
{
GUITexture& Self(ScriptingObjectPtr self)
{
    return GetNativeOrRaise<GUITexture>(self);
}
void GUITexture_INTERNAL_get_color(ScriptingObjectPtr self, ColorRGBAf* out)
{
    *out = Self(self).GetColor();
}
void GUITexture_INTERNAL_set_color(ScriptingObjectPtr self, const ColorRGBAf* value)
{
    Self(self).SetColor(*value);
}
ScriptingObjectPtr GUITexture_get_texture(ScriptingObjectPtr self)
{
    Texture* texture = Self(self).GetTexture();
    return texture != nullptr ? GetOrCreateScriptingWrapper(texture) : nullptr;
}
// Null (or anything that is not a texture) clears the texture.
void GUITexture_set_texture(ScriptingObjectPtr self, ScriptingObjectPtr texture)
{
    Self(self).SetTexture(dynamic_cast<Texture*>(ScriptingObjectGetCachedPtr(texture)));
}
ScriptingObjectPtr GUILayer_HitTest(ScriptingObjectPtr self, const Vector3f* position)
{
    GUIElement* element = GetNativeOrRaise<GUILayer>(self).HitTest(Vector2f(position->x, position->y));
    return element != nullptr ? GetOrCreateScriptingWrapper(element) : nullptr;
}

// The script's record, in its order: object references are script objects.
struct DrawTextureArguments
{
    Rectf screenRect;
    ScriptingObjectPtr texture;
    Rectf sourceRect;
    int32_t leftBorder, rightBorder, topBorder, bottomBorder;
    ColorRGBA32 color;
    ScriptingObjectPtr material;
    int32_t pass;
};
void Graphics_DrawTexture(const DrawTextureArguments* arguments)
{
    Texture* texture = dynamic_cast<Texture*>(ScriptingObjectGetCachedPtr(arguments->texture));
    Material* material = dynamic_cast<Material*>(ScriptingObjectGetCachedPtr(arguments->material));
    DrawScreenTexture(arguments->screenRect, texture, arguments->sourceRect, arguments->leftBorder,
                      arguments->rightBorder, arguments->topBorder, arguments->bottomBorder, arguments->color, 1.0f,
                      material, arguments->pass);
}
} // namespace

void RegisterGUIInternalCalls()
{
    RegisterInternalCall("QuellinEngine.GUITexture::INTERNAL_get_color", &GUITexture_INTERNAL_get_color);
    RegisterInternalCall("QuellinEngine.GUITexture::INTERNAL_set_color", &GUITexture_INTERNAL_set_color);
    RegisterInternalCall("QuellinEngine.GUITexture::get_texture", &GUITexture_get_texture);
    RegisterInternalCall("QuellinEngine.GUITexture::set_texture", &GUITexture_set_texture);
    RegisterInternalCall("QuellinEngine.GUILayer::INTERNAL_CALL_HitTest", &GUILayer_HitTest);
    RegisterInternalCall("QuellinEngine.Graphics::DrawTexture", &Graphics_DrawTexture);
}
