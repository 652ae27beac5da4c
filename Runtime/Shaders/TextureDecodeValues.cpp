#include "Runtime/Shaders/TextureDecodeValues.h"

Vector4f GetTextureDecodeValues(int32_t usageMode, bool linear)
{
    switch (usageMode)
    {
        case 1:
        case 7: return Vector4f(linear ? 4.594794f : 2.0f, 1.0f, 0.0f, 0.0f);
        case 2:
        case 5: return Vector4f(linear ? 34.493244f : 5.0f, linear ? 2.2f : 1.0f, 0.0f, 1.0f);
        case 4: return Vector4f(2.0f, 1.0f, -1.0f, 0.0f);
        default: return Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    }
}

const char* GetTextureDimensionName(int32_t dimension)
{
    static const char* const kNames[] = {"NONE", "any", "2D", "3D", "cubemap", "texarray", "cubearray"};
    return dimension >= 0 && dimension <= 6 ? kNames[dimension] : "";
}
