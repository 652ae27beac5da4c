// Textures from art files: settings, formats (ASTC included), cubemaps and the errors that name
// the file.
#include "Tools/ContentBuilder/TextureArt.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Textures/Codecs/WritePNG.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
// An RGBA PNG of a smooth picture; rows bottom first as textures keep them.
std::vector<uint8_t> MakePng(int32_t width, int32_t height, uint8_t seed = 0)
{
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
        {
            uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
            p[0] = uint8_t(x * 255 / std::max(width - 1, 1));
            p[1] = uint8_t(y * 255 / std::max(height - 1, 1));
            p[2] = uint8_t(seed + 64);
            p[3] = 255;
        }
    std::vector<uint8_t> file;
    WritePNG(pixels.data(), width, height, width * 4, kTexFormatRGBA32, &file,
             [](void* out, const void* bytes, size_t size) {
                 auto& vector = *static_cast<std::vector<uint8_t>*>(out);
                 vector.insert(vector.end(), static_cast<const uint8_t*>(bytes),
                               static_cast<const uint8_t*>(bytes) + size);
             });
    return file;
}

TEST(TextureArt, SettingsAreReadAndUnknownOnesNameTheFile)
{
    TextureArtSettings settings;
    EXPECT_EQ(ParseTextureArtSettings(R"({"format": "ASTC_RGBA_6x6", "mipMaps": false, "filter": "Trilinear",
        "wrap": "Clamp", "anisotropy": 4, "readable": true, "streamed": true})",
                                      "art/hull.json", settings),
              "");
    EXPECT_EQ(settings.format, 56);
    EXPECT_FALSE(settings.mipMaps);
    EXPECT_EQ(settings.filter, 2);
    EXPECT_EQ(settings.wrap, 1);
    EXPECT_EQ(settings.aniso, 4);
    EXPECT_TRUE(settings.readable);
    EXPECT_TRUE(settings.streamed);
    EXPECT_EQ(ParseTextureArtSettings(R"({"colour": 1})", "art/hull.json", settings),
              "art/hull.json: unknown texture setting \"colour\"");
    EXPECT_EQ(ParseTextureArtSettings(R"({"format": "DXT9"})", "art/hull.json", settings),
              "art/hull.json: bad value for texture setting \"format\"");
    EXPECT_NE(ParseTextureArtSettings("[1]", "art/hull.json", settings).find("art/hull.json"), std::string::npos);
}

TEST(TextureArt, PlainFormatsKeepThePixelsAndBuildTheMipChain)
{
    const std::vector<uint8_t> png = MakePng(16, 8);
    for (int32_t format : {int32_t(kTexFormatRGBA32), int32_t(kTexFormatRGB24)})
    {
        SCOPED_TRACE(format);
        TextureArtSettings settings;
        settings.format = format;
        Texture2D* texture = nullptr;
        ASSERT_EQ(MakeArtTexture(png, "art/flag.png", settings, texture), "");
        EXPECT_EQ(texture->GetTextureFormat(), format);
        EXPECT_EQ(texture->GetDataWidth(), 16);
        EXPECT_EQ(texture->CountMipmaps(), 5);
        EXPECT_FALSE(texture->IsReadable());
        const ColorRGBA32 corner(texture->GetPixel(0, 15, 7));
        EXPECT_EQ(corner, ColorRGBA32(255, 255, 64, 255));
        Object::Destroy(texture);
    }
    TextureArtSettings alpha;
    alpha.format = kTexFormatAlpha8;
    alpha.mipMaps = false;
    Texture2D* texture = nullptr;
    ASSERT_EQ(MakeArtTexture(png, "art/flag.png", alpha, texture), "");
    EXPECT_EQ(texture->CountMipmaps(), 1);
    Object::Destroy(texture);
}

TEST(TextureArt, AstcIsEncodedTheSameEveryTimeAndDecodesCloseToTheSource)
{
    // With and without a mip chain: the one-level case once wrote the chain past its work image.
    const std::vector<uint8_t> png = MakePng(24, 24);
    for (const bool mipMaps : {true, false})
    {
        SCOPED_TRACE(mipMaps);
        TextureArtSettings settings;
        settings.format = 56; // RGBA 6x6
        settings.mipMaps = mipMaps;
        Texture2D* first = nullptr;
        Texture2D* second = nullptr;
        ASSERT_EQ(MakeArtTexture(png, "art/sea.png", settings, first), "");
        ASSERT_EQ(MakeArtTexture(png, "art/sea.png", settings, second), "");
        EXPECT_EQ(first->CountMipmaps() > 1, mipMaps);
        const SharedTextureData* a = first->GetTextureData();
        const SharedTextureData* b = second->GetTextureData();
        ASSERT_EQ(a->GetImageSize(), b->GetImageSize());
        EXPECT_EQ(std::memcmp(a->GetData(), b->GetData(), size_t(a->GetImageSize())), 0);
        std::vector<ColorRGBA32> colors(24 * 24);
        ASSERT_TRUE(first->GetPixels32(0, colors.data(), int32_t(colors.size())));
        int worst = 0;
        for (int32_t y = 0; y < 24; ++y)
            for (int32_t x = 0; x < 24; ++x)
            {
                const ColorRGBA32 c = colors[size_t(y) * 24 + x];
                worst = std::max({worst, std::abs(int(c.r) - int(x * 255 / 23)), std::abs(int(c.g) - int(y * 255 / 23)),
                                  std::abs(int(c.b) - 64)});
            }
        EXPECT_LE(worst, 12);
        Object::Destroy(first);
        Object::Destroy(second);
    }
}

TEST(TextureArt, BadImagesAndFacesNameTheirFile)
{
    Texture2D* texture = nullptr;
    EXPECT_EQ(MakeArtTexture({1, 2, 3}, "art/broken.png", TextureArtSettings(), texture),
              "art/broken.png: not a readable PNG or JPEG image");
    EXPECT_EQ(texture, nullptr);

    std::vector<std::vector<uint8_t>> faces(6, MakePng(8, 8));
    const std::vector<std::string> names = {"px.png", "nx.png", "py.png", "ny.png", "pz.png", "nz.png"};
    Cubemap* cube = nullptr;
    ASSERT_EQ(MakeArtCubemap(faces, names, TextureArtSettings(), cube), "");
    EXPECT_EQ(cube->GetTextureData()->GetImageCount(), 6);
    EXPECT_EQ(cube->CountMipmaps(), 4);
    Object::Destroy(cube);
    faces[3] = MakePng(16, 16);
    EXPECT_EQ(MakeArtCubemap(faces, names, TextureArtSettings(), cube),
              "ny.png: cubemap faces must be square and all of one size");
    EXPECT_EQ(cube, nullptr);
}
} // namespace
