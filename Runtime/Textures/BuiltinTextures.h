#pragma once
// The engine's built-in textures: plain colours, the normal-map default, a greyscale ramp, a halo,
// the light-attenuation curve, a random-rotation texture, the specular lookup, the dither masks
// of level-of-detail cross-fading and one default texture per texture dimension. They are made
// once (after the graphics device exists), hidden from saving and unloading, uploaded at once and
// bound to the device's built-in texture parameters.
//
//     CreateBuiltinTextures();                        // once; later calls do nothing
//     Texture2D* white = builtintex::GetWhiteTexture();
//     TextureID cube = builtintex::GetDefaultTextureIDForDimension(kTexDimCube);
//
// Main thread only.

#include <cstdint>
#include <string>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class Texture2D;
class Cubemap;
class Texture;

// A default texture environment: what a material property of one dimension shows when nothing is set.
struct BuiltinTexEnv
{
    TextureID textureID = 0;
    int32_t dimension = 0;
    int32_t requiredDimension = 1;
    int32_t extra = 0;
    std::string name;
};

void CreateBuiltinTextures();
// Destroys every built-in texture (shut-down and tests); the next CreateBuiltinTextures makes them again.
void DestroyBuiltinTextures();

namespace builtintex
{
Texture2D* GetWhiteTexture();
Texture2D* GetBlackTexture();
Cubemap* GetBlackCubeTexture();
Texture2D* GetAttenuationTexture();
Texture2D* GetHaloTexture();
TextureID GetBlackTextureID();
TextureID GetBlackCubeTextureID();
// Dimensions 0-6; 0 outside.
TextureID GetDefaultTextureIDForDimension(int32_t dimension);
const BuiltinTexEnv& GetDefaultTexEnvForDimension(int32_t dimension);
// Any built-in texture by its name ("QuellinWhite", ...), null when it was not made.
Texture* FindBuiltinTexture(const char* name);
} // namespace builtintex
