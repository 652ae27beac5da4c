#pragma once
// What shaders need to read a texture beside its pixels: the decode vector of encoded
// high-dynamic-range data, and the names of the texture dimensions for messages. Kept below the
// texture module because property sheets fill a texture's "_HDR" vector with it.
//
//     Vector4f decode = GetTextureDecodeValues(texture.GetUsageMode(), linear);
//     GetTextureDimensionName(4);                    // "cubemap"

#include <cstdint>

#include "Runtime/Core/Math/Vector4.h"

// Texture dimensions of property records: 0 none, 1 any, then the texture dimensions.
enum TextureDimension : int32_t
{
    kTexDimNone = 0,
    kTexDimAny = 1,
    kTexDimCubeArray = 6,
};

// Decode vector of a usage mode (1 and 7 RGBM-like, 2 and 5 doubled, 4 normal-map style, others
// plain); linear: the project renders in linear colour space. (0, false) gives the default.
Vector4f GetTextureDecodeValues(int32_t usageMode, bool linear);
// "NONE", "any", "2D", "3D", "cubemap", "texarray", "cubearray"; "" outside 0..6.
const char* GetTextureDimensionName(int32_t dimension);
