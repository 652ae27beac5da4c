#pragma once
// The textures real-time GI makes for its output: hidden, never saved RGBA32 textures whose CPU
// pixels the solver writes and the frame step uploads.
//
//     Texture2D* irradiance = CreateGITexture(64, 64, kGITextureTypeIrradiance, "Quellin GI SystemTex RGBM");
//
// Main thread only.

#include <cstdint>

class Texture2D;

enum : int32_t
{
    kGITextureTypeIrradiance = 3,     // RGBM lightmap encoding, linear
    kGITextureTypePrecomputedRGB = 4, // plain colour, sRGB
};

// A width x height RGBA32 texture with all pixels zero, uploaded; null when it cannot be made.
Texture2D* CreateGITexture(int32_t width, int32_t height, int32_t type, const char* name);
