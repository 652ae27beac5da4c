// libFuzzer target: the stored textures as their own classes read them (Texture2D, Cubemap,
// Texture3D, Texture2DArray, RenderTexture) and stored sprites. Arbitrary bytes are read into a
// fresh object of one class and awoken as loading does; a readable texture is then sampled at its
// corners and middle, a sprite asked for its bounds and UVs, and what loaded is stored again and
// read back. Sizes, formats, image-data lengths and mip counts are all the input's: the read must
// refuse what does not agree, never read or allocate past what the input holds.
//
// Input: one byte choosing the class (value modulo the class count), then FuzzTypedReads' option
// byte and the record.

#include <cstdint>

#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Sprites/Sprite.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Texture2DArray.h"
#include "Runtime/Textures/Texture3D.h"
#include "Tools/Fuzz/FuzzTypedReads.h"

namespace
{
void UseTexture2D(Object& object)
{
    Texture2D& texture = static_cast<Texture2D&>(object);
    if (!texture.IsReadable())
        return;
    const int32_t w = texture.GetDataWidth();
    const int32_t h = texture.GetDataHeight();
    for (int32_t y : {0, h / 2, h - 1})
        for (int32_t x : {0, w / 2, w - 1})
            (void)texture.GetPixel(0, x, y);
    (void)texture.GetPixelBilinear(0, 0.5f, 0.5f);
}

void UseSprite(Object& object)
{
    Sprite& sprite = static_cast<Sprite&>(object);
    (void)sprite.GetBounds(Vector2f(0, 0), true, false);
    (void)sprite.GetOuterUV();
    (void)sprite.GetInnerUV();
    (void)sprite.GetPadding();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartTypedReads();
    const FuzzTypedKind kinds[] = {{TypeOf<Texture2D>(), &UseTexture2D}, {TypeOf<Cubemap>(), &UseTexture2D},
                                   {TypeOf<Texture3D>(), nullptr},       {TypeOf<Texture2DArray>(), nullptr},
                                   {TypeOf<RenderTexture>(), nullptr},   {TypeOf<Sprite>(), &UseSprite}};
    FuzzTypedReadOfKind(kinds, sizeof(kinds) / sizeof(kinds[0]), data, size);
    return 0;
}
