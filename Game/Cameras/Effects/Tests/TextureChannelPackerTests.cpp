// Packing mask alphas into one texture's channels: which textures a group takes, the white fills of
// missing masks, the channel layout read back pixel by pixel, and a mask too small to pack.
#include <gtest/gtest.h>

#include <string>

#include "Game/Cameras/Effects/TextureChannelPacker.h"
#include "Game/Cameras/Effects/Tests/EffectsFixture.h"
#include "Tests/Support/LogRecorder.h"

namespace EffectsTest
{
using Game::TextureChannelPacker;
using QuellinEngine::Color32;
using QuellinEngine::Texture2D;
using scriptrt::Array;

namespace
{
// A mask of `size` x `size` whose pixel i has alpha (i * step + seed) mod 256 and colour 7, 7, 7.
Ref<Texture2D> Mask(int32_t size, int32_t seed, int32_t step = 3)
{
    Ref<Texture2D> t = Texture2D::New(size, size);
    Ref<Array<Color32>> pixels = t->GetPixels32(0);
    for (int32_t i = 0; i < pixels->get_Length(); ++i)
        (*pixels)[i] = Color32{7, 7, 7, uint8_t((i * step + seed) % 256)};
    t->SetPixels32(pixels, 0);
    return t;
}

std::string Channels(const Ref<Texture2D>& t, int32_t i)
{
    const Color32 c = (*t->GetPixels32(0))[i];
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," + std::to_string(c.a);
}
} // namespace

class Packer : public EffectsScene
{
};

TEST_F(Packer, AGroupTakesItsFourMasksInOrder)
{
    Ref<Array<Ref<Texture2D>>> masks = Array<Ref<Texture2D>>::New(8);
    for (int32_t k = 0; k < 8; ++k)
        (*masks)[k] = Mask(4, k * 10, k + 1);
    struct Case
    {
        int32_t index, count;
        bool packed;
    };
    const Case cases[] = {{5, 20, true}, {12, 100, false}, {5, 5, false}, {0, 1, true}};
    for (const Case& c : cases)
    {
        Ref<Texture2D> packed = TextureChannelPacker::PackGroup(c.index, c.count, masks);
        ASSERT_EQ(packed != nullptr, c.packed) << c.index << "/" << c.count;
        if (!packed)
            continue;
        const int32_t group = c.index / 4 * 4;
        EXPECT_EQ(packed->get_width(), 4);
        EXPECT_EQ(packed->get_height(), 4);
        for (int32_t i = 0; i < 16; ++i)
        {
            std::string expected;
            for (int32_t k = group; k < group + 4; ++k)
                expected += (k > group ? "," : "") + std::to_string((i * (k + 1) + k * 10) % 256);
            EXPECT_EQ(Channels(packed, i), expected) << "index " << c.index << " pixel " << i;
        }
    }
    EXPECT_EQ(TextureChannelPacker::PackGroup(0, 4, nullptr), nullptr);
}

TEST_F(Packer, MissingMasksReadWhiteAtTheLastPresentWidth)
{
    // Only the first mask: its alphas in red, 255 in the rest.
    Ref<Array<Ref<Texture2D>>> one = Array<Ref<Texture2D>>::New(1);
    (*one)[0] = Mask(8, 1);
    Ref<Texture2D> packed = TextureChannelPacker::PackGroup(0, 1, one);
    ASSERT_NE(packed, nullptr);
    EXPECT_EQ(packed->get_width(), 8);
    for (int32_t i : {0, 17, 63})
        EXPECT_EQ(Channels(packed, i), std::to_string((i * 3 + 1) % 256) + ",255,255,255") << i;

    // None present (a destroyed-free array of empty slots): 256 x 256 of white.
    Ref<Array<Ref<Texture2D>>> none = Array<Ref<Texture2D>>::New(4);
    packed = TextureChannelPacker::PackGroup(2, 4, none);
    ASSERT_NE(packed, nullptr);
    EXPECT_EQ(packed->get_width(), 256);
    EXPECT_EQ(packed->get_height(), 256);
    Ref<Array<uint8_t>> red = TextureChannelPacker::AlphaChannel(packed); // alpha of the result
    ASSERT_EQ(red->get_Length(), 256 * 256);
    for (int32_t i : {0, 1000, 65535})
        EXPECT_EQ(Channels(packed, i), "255,255,255,255") << i;
}

TEST_F(Packer, AMaskSmallerThanTheFirstIsRefused)
{
    LogRecorder log;
    EXPECT_EQ(TextureChannelPacker::CombineAlphaChannels(Mask(8, 0), Mask(8, 1), Mask(4, 2), Mask(8, 3)), nullptr);
    EXPECT_EQ(log.Count(kLogTypeError, "mask 2 of 16 pixels"), 1u);
    // Larger ones are fine: their first pixels are taken.
    Ref<Texture2D> packed = TextureChannelPacker::CombineAlphaChannels(Mask(4, 0), Mask(8, 1), Mask(8, 2), Mask(8, 3));
    ASSERT_NE(packed, nullptr);
    EXPECT_EQ(Channels(packed, 5), "15,16,17,18");
}

TEST_F(Packer, FillSetsEveryPixel)
{
    Ref<Texture2D> t = Mask(4, 9);
    TextureChannelPacker::Fill(t, Color32{1, 2, 3, 4});
    for (int32_t i = 0; i < 16; ++i)
        EXPECT_EQ(Channels(t, i), "1,2,3,4") << i;
}
} // namespace EffectsTest
