#include "Game/Cameras/Effects/TextureChannelPacker.h"

#include <string>

#include "ScriptAPI/Debug.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using QuellinEngine::Color32;
using QuellinEngine::Texture2D;

namespace
{
bool Live(const Ref<Texture2D>& texture)
{
    return QuellinEngine::Object::op_Implicit(texture);
}
} // namespace

Ref<Texture2D> TextureChannelPacker::PackGroup(int32_t index, int32_t count,
                                               Ref<scriptrt::Array<Ref<Texture2D>>> textures)
{
    if (textures == nullptr)
        return nullptr;
    const int32_t limit = count < 12 ? count : 12;
    if (index >= limit || index < 0)
        return nullptr;
    const int32_t group = index / 4 * 4;
    Ref<Texture2D> slots[4];
    for (int32_t k = 0; k < 4; ++k)
        if (group + k < textures->get_Length())
            slots[k] = (*textures)[group + k];
    int32_t size = 256;
    for (const Ref<Texture2D>& slot : slots)
        if (Live(slot))
            size = slot->get_width();
    for (Ref<Texture2D>& slot : slots)
        if (!Live(slot))
        {
            slot = Texture2D::New(size, size);
            Fill(slot, Color32{255, 255, 255, 255});
        }
    return CombineAlphaChannels(slots[0], slots[1], slots[2], slots[3]);
}

Ref<Texture2D> TextureChannelPacker::CombineAlphaChannels(Ref<Texture2D> a, Ref<Texture2D> b, Ref<Texture2D> c,
                                                          Ref<Texture2D> d)
{
    const Ref<Texture2D> masks[4] = {a, b, c, d};
    for (const Ref<Texture2D>& mask : masks)
        if (!Live(mask))
        {
            QuellinEngine::Debug::LogError(System::String::FromUTF8("Cannot pack a missing mask texture"));
            return nullptr;
        }
    Ref<scriptrt::Array<uint8_t>> alpha[4];
    for (int k = 0; k < 4; ++k)
        alpha[k] = AlphaChannel(masks[k]);
    const int32_t pixels = alpha[0]->get_Length();
    for (int k = 1; k < 4; ++k)
        if (alpha[k]->get_Length() < pixels)
        {
            QuellinEngine::Debug::LogError(System::String::FromUTF8(
                "Cannot pack mask " + std::to_string(k) + " of " + std::to_string(alpha[k]->get_Length()) +
                " pixels with a first mask of " + std::to_string(pixels) + " pixels"));
            return nullptr;
        }

    Ref<Texture2D> result = Texture2D::New(a->get_width(), a->get_height(), 5, true, true);
    Ref<scriptrt::Array<Color32>> colours = result->GetPixels32(0);
    const int32_t n = colours->get_Length() < pixels ? colours->get_Length() : pixels;
    Color32* to = colours->data();
    for (int32_t i = 0; i < n; ++i)
        to[i] = Color32{(*alpha[0])[i], (*alpha[1])[i], (*alpha[2])[i], (*alpha[3])[i]};
    result->SetPixels32(colours, 0);
    result->Apply(true, false);
    result->Compress(true);
    result->set_filterMode(2);
    return result;
}

Ref<scriptrt::Array<uint8_t>> TextureChannelPacker::AlphaChannel(Ref<Texture2D> texture)
{
    Ref<scriptrt::Array<Color32>> colours = texture->GetPixels32(0);
    Ref<scriptrt::Array<uint8_t>> alpha = scriptrt::Array<uint8_t>::New(colours->get_Length());
    const Color32* from = colours->data();
    uint8_t* to = alpha->data();
    for (int32_t i = 0; i < colours->get_Length(); ++i)
        to[i] = from[i].a;
    return alpha;
}

void TextureChannelPacker::Fill(Ref<Texture2D> texture, Color32 colour)
{
    Ref<scriptrt::Array<Color32>> colours = texture->GetPixels32(0);
    for (Color32& c : *colours)
        c = colour;
    texture->SetPixels32(colours, 0);
}
} // namespace Game

SCRIPT_REFLECT(Game::TextureChannelPacker, "Game", SCRIPT_METHOD(PackGroup), SCRIPT_METHOD(CombineAlphaChannels),
               SCRIPT_METHOD(AlphaChannel), SCRIPT_METHOD(Fill));
