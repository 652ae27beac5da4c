#pragma once
// QuellinEngine.Texture: the base of every texture: its size, sampler settings and texel size.
//
//     int32_t width = texture->get_width();
//     texture->set_wrapMode(TextureWrapMode::Clamp);
#include <cstdint>

#include "ScriptAPI/Object.h"
#include "ScriptAPI/Vector2.h"

namespace QuellinEngine
{
namespace FilterMode
{
enum : int32_t
{
    Point = 0,
    Bilinear = 1,
    Trilinear = 2,
};
}

namespace TextureWrapMode
{
enum : int32_t
{
    Repeat = 0,
    Clamp = 1,
};
}

class Texture : public Object
{
    SCRIPT_CLASS(Texture, Object);

public:
    int32_t get_width() { return Internal_GetWidth(Ref<Texture>(this)); }
    int32_t get_height() { return Internal_GetHeight(Ref<Texture>(this)); }
    void set_filterMode(int32_t mode);
    int32_t get_wrapMode();
    void set_wrapMode(int32_t mode);
    Vector2 get_texelSize();
    intptr_t GetNativeTexturePtr();

    static int32_t Internal_GetWidth(Ref<Texture> texture);
    static int32_t Internal_GetHeight(Ref<Texture> texture);
};
} // namespace QuellinEngine
