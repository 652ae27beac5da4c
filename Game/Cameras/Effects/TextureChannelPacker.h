#pragma once
// Packs the alpha channels of up to four grey-scale masks into the red, green, blue and alpha
// channels of one texture, so a shader reads four masks with one fetch. Set-up time only: each
// packing reads five textures' pixels and compresses on the calling thread.
//
//     Ref<Texture2D> packed = TextureChannelPacker::PackGroup(5, masks->get_Length(), masks);
//     // packed = masks 4, 5, 6, 7 in r, g, b, a; a missing mask reads 255 (opaque white)
//
// At most three groups (12 masks) are packed. The packed texture has the first mask's size; a
// mask with fewer pixels than the first is refused (one error, nothing packed, none returned).
#include <cstdint>

#include "ScriptAPI/Color32.h"
#include "ScriptAPI/Texture2D.h"

namespace Game
{
using scriptrt::Ref;

class TextureChannelPacker : public System::Object
{
    SCRIPT_CLASS(TextureChannelPacker, System::Object);

public:
    using Texture2D = QuellinEngine::Texture2D;

    // The packing of the group of four holding `index`; none without textures or when `index` is
    // past min(count, 12).
    static Ref<Texture2D> PackGroup(int32_t index, int32_t count, Ref<scriptrt::Array<Ref<Texture2D>>> textures);
    static Ref<Texture2D> CombineAlphaChannels(Ref<Texture2D> a, Ref<Texture2D> b, Ref<Texture2D> c, Ref<Texture2D> d);
    static Ref<scriptrt::Array<uint8_t>> AlphaChannel(Ref<Texture2D> texture);
    // Every pixel set to `colour` (no upload).
    static void Fill(Ref<Texture2D> texture, QuellinEngine::Color32 colour);
};
} // namespace Game
