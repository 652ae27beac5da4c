#pragma once
// The immediate-mode GUI's shared drawing objects, each made on first use and kept until
// ForgetGUIResources: the blit, blend and text materials (from the shaders
// "Hidden/Internal-GUITextureBlit", "-GUITextureClip" and "-GUITextureClipText"), the 16 x 16
// clip texture "QuellinGUIClip" bound as the global "_GUIClipTexture", the default font and the
// default skins.
//
//     Material* blend = GetGUIBlendMaterial();       // null, with an error once, without its shader
//     Font* font = GetGUIDefaultFont();              // the override, else the built-in font
//
// Main thread only.

#include <cstdint>

class Material;
class Object;
class Texture2D;
namespace TextRendering
{
class Font;
}

Material* GetGUIBlitMaterial();
Material* GetGUIBlendMaterial();
Material* GetGUITextMaterial();

// The clip texture: alpha 255 inside, 0 on the outer ring of texels; point-filtered, clamped.
Texture2D* GetGUIClipTexture();
// The alpha the clip texture holds at a texture coordinate (what a shader samples there).
uint8_t SampleGUIClipTexture(float u, float v);

// The font styles fall back to: the one set with SetGUIDefaultFont when it resolves, else the
// built-in font; null (with "Couldn't load default font or font material!" logged) when neither.
TextRendering::Font* GetGUIDefaultFont();
void SetGUIDefaultFont(int32_t fontInstanceID);
int32_t GetGUIDefaultFontOverride();

// The default skin of a skin mode: for mode 0 the built-in resources' "GameSkin/GameSkin.guiskin"
// (a script behaviour without a game object, whose script is GUISkin), loaded on the first request
// and kept by instance ID; null for modes 1 and 2, for any other mode and without that asset.
Object* GetGUIDefaultSkin(int32_t skinMode);

// Module clean-up and tests: forgets (and destroys) what was made.
void ForgetGUIResources();
