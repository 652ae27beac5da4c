#pragma once
// QuellinEngine.RenderTextureFormat: the colour formats of render textures, 0-22, shared by the
// render textures and the graphics capabilities that answer each.
//
//     Ref<RenderTexture> glow = RenderTexture::New(256, 256, 0, int32_t(RenderTextureFormat::ARGBHalf));
#include <cstdint>

#include "scriptrt/Enum.h"

namespace QuellinEngine
{
enum class RenderTextureFormat : int32_t
{
    ARGB32 = 0,
    Depth = 1,
    ARGBHalf = 2,
    Shadowmap = 3,
    RGB565 = 4,
    ARGB4444 = 5,
    ARGB1555 = 6,
    Default = 7,
    ARGB2101010 = 8,
    DefaultHDR = 9,
    ARGB64 = 10,
    ARGBFloat = 11,
    RGFloat = 12,
    RGHalf = 13,
    RFloat = 14,
    RHalf = 15,
    R8 = 16,
    ARGBInt = 17,
    RGInt = 18,
    RInt = 19,
    BGRA32 = 20,
    RGB111110Float = 22,
};
SCRIPT_ENUM(RenderTextureFormat, "QuellinEngine", ARGB32, Depth, ARGBHalf, Shadowmap, RGB565, ARGB4444, ARGB1555,
            Default, ARGB2101010, DefaultHDR, ARGB64, ARGBFloat, RGFloat, RGHalf, RFloat, RHalf, R8, ARGBInt, RGInt,
            RInt, BGRA32, RGB111110Float);
} // namespace QuellinEngine
