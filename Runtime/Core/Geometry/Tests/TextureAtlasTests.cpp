#include "Runtime/Core/Geometry/TextureAtlas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/Core/Logging/Tests/LogCapture.h"

namespace
{
// A texture on the CPU: all levels back to back, uncompressed or 4×4 blocks.
class TestTexture : public AtlasTexture
{
public:
    std::string name;
    int width = 0, height = 0, format = kAtlasFormatRGBA32;
    bool mipmaps = false;
    bool hasData = true;
    std::vector<uint8_t> data;
    int inits = 0, unshares = 0, rebuilds = 0, uploads = 0;
    bool readable = true;
    uint32_t initFlags = 0;

    TestTexture() = default;
    TestTexture(const char* n, int w, int h, int f, uint8_t fill, bool mips = false)
        : name(n), width(w), height(h), format(f), mipmaps(mips)
    {
        data.assign(TotalSize(), fill);
    }

    int LevelWidth(int level) const { return std::max(1, width >> level); }
    int LevelHeight(int level) const { return std::max(1, height >> level); }
    size_t LevelSize(int level) const
    {
        if (format == kAtlasFormatDXT1 || format == kAtlasFormatDXT5)
            return static_cast<size_t>(std::max(1, (LevelWidth(level) + 3) / 4)) *
                   std::max(1, (LevelHeight(level) + 3) / 4) * (format == kAtlasFormatDXT1 ? 8 : 16);
        return static_cast<size_t>(LevelWidth(level)) * LevelHeight(level) * GetAtlasFormatBytesPerPixel(format);
    }
    size_t LevelOffset(int level) const
    {
        size_t offset = 0;
        for (int l = 0; l < level; ++l)
            offset += LevelSize(l);
        return offset;
    }
    size_t TotalSize() const { return LevelOffset(CountDataMipmaps()); }

    const char* GetName() const override { return name.c_str(); }
    int GetDataWidth() const override { return width; }
    int GetDataHeight() const override { return height; }
    bool HasMipMap() const override { return mipmaps; }
    int GetTextureFormat() const override { return format; }
    int CountDataMipmaps() const override
    {
        int levels = 1;
        if (mipmaps)
            while ((std::max(width, height) >> levels) > 0)
                ++levels;
        return levels;
    }
    const uint8_t* GetRawImageData() const override { return hasData ? data.data() : nullptr; }
    size_t GetRawImageDataSize() const override { return hasData ? data.size() : 0; }
    bool GetWriteImageReference(AtlasImage& out, int, int level) override
    {
        if (!hasData || !GetAtlasFormatBytesPerPixel(format) || level >= CountDataMipmaps())
            return false;
        out.width = LevelWidth(level);
        out.height = LevelHeight(level);
        out.format = format;
        out.rowBytes = out.width * GetAtlasFormatBytesPerPixel(format);
        out.data = data.data() + LevelOffset(level);
        return true;
    }
    bool ExtractImage(AtlasImage& image) override
    {
        if (!hasData)
            return false;
        // Compressed data "decodes" to a grey of its first byte.
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
            {
                uint8_t* p = image.data + y * image.rowBytes + x * 4;
                p[0] = p[1] = p[2] = data[0];
                p[3] = 255;
            }
        return true;
    }
    bool InitTexture(int w, int h, int f, uint32_t flags) override
    {
        ++inits;
        if (w <= 0 || h <= 0 || w > 16384 || h > 16384)
            return false;
        width = w;
        height = h;
        format = f;
        mipmaps = flags & 1;
        initFlags = flags;
        data.assign(TotalSize(), 0xCD);
        return true;
    }
    void UnshareTextureData() override { ++unshares; }
    uint8_t* GetWritableImageData() override { return data.data(); }
    void RebuildMipMap() override { ++rebuilds; }
    void MakeNoLongerReadable() override { readable = false; }
    void AwakeFromLoad() override { ++uploads; }

    const uint8_t* Pixel(int x, int y) const { return data.data() + (static_cast<size_t>(y) * width + x) * 4; }
};

bool Overlap(const Rectf& a, const Rectf& b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}
} // namespace

TEST(TextureAtlas, TwoTexturesSideBySide)
{
    TestTexture red("red", 64, 64, kAtlasFormatRGBA32, 0), blue("blue", 64, 64, kAtlasFormatRGBA32, 0);
    for (size_t i = 0; i < red.data.size(); i += 4)
    {
        red.data[i] = 255, red.data[i + 3] = 255;
        blue.data[i + 2] = 255, blue.data[i + 3] = 128;
    }
    TestTexture atlas;
    AtlasTexture* inputs[2] = {&red, &blue};
    Rectf rects[2];
    ASSERT_TRUE(PackTextures(&atlas, 2048, 2, inputs, rects, 0, true, true));
    EXPECT_EQ(128, atlas.width);
    EXPECT_EQ(64, atlas.height);
    EXPECT_EQ(kAtlasFormatARGB32, atlas.format);
    const Rectf left(0, 0, 0.5f, 1), right(0.5f, 0, 0.5f, 1);
    EXPECT_TRUE((rects[0] == left && rects[1] == right) || (rects[0] == right && rects[1] == left));

    // Pixels land converted to the atlas format (A, R, G, B).
    const int redX = rects[0].x == 0 ? 10 : 74, blueX = redX == 10 ? 74 : 10;
    EXPECT_EQ((std::vector<uint8_t>{255, 255, 0, 0}),
              std::vector<uint8_t>(atlas.Pixel(redX, 5), atlas.Pixel(redX, 5) + 4));
    EXPECT_EQ((std::vector<uint8_t>{128, 0, 0, 255}),
              std::vector<uint8_t>(atlas.Pixel(blueX, 60), atlas.Pixel(blueX, 60) + 4));
    EXPECT_EQ(1, atlas.rebuilds);
    EXPECT_EQ(1, atlas.uploads);
    EXPECT_FALSE(atlas.readable);
}

TEST(TextureAtlas, RepeatsAndNullInputs)
{
    TestTexture a("a", 32, 32, kAtlasFormatRGBA32, 1), b("b", 16, 16, kAtlasFormatRGBA32, 2);
    TestTexture atlas;
    AtlasTexture* inputs[4] = {&a, nullptr, &b, &a};
    Rectf rects[4];
    ASSERT_TRUE(PackTextures(&atlas, 2048, 4, inputs, rects, 2, false, false));
    EXPECT_EQ(rects[0], rects[3]);
    EXPECT_EQ(Rectf(0, 0, 0, 0), rects[1]);
    EXPECT_FALSE(Overlap(rects[0], rects[2]));
    EXPECT_EQ(0, atlas.uploads);

    // Only nulls: nothing packed, the atlas still finished.
    AtlasTexture* none[2] = {nullptr, nullptr};
    TestTexture empty;
    ASSERT_TRUE(PackTextures(&empty, 2048, 2, none, rects, 0, true, false));
    EXPECT_EQ(0, empty.inits);
    EXPECT_EQ(1, empty.uploads);
    EXPECT_EQ(Rectf(0, 0, 0, 0), rects[0]);
}

TEST(TextureAtlas, FailsCleanlyWhenNothingFits)
{
    // Five 4 × 4 textures never shrink (sides below 5) and cannot share an 8 × 8 atlas.
    std::vector<TestTexture> textures;
    for (int i = 0; i < 5; ++i)
        textures.emplace_back("tile", 4, 4, kAtlasFormatRGBA32, 9);
    AtlasTexture* inputs[5];
    for (int i = 0; i < 5; ++i)
        inputs[i] = &textures[i];
    TestTexture atlas("atlas", 2, 2, kAtlasFormatRGBA32, 7);
    Rectf rects[5] = {};
    rects[0] = Rectf(9, 9, 9, 9);
    EXPECT_FALSE(PackTextures(&atlas, 8, 5, inputs, rects, 0, true, false));
    EXPECT_EQ(0, atlas.inits);
    EXPECT_EQ(0, atlas.uploads);
    EXPECT_EQ(2, atlas.width);
    EXPECT_EQ(Rectf(9, 9, 9, 9), rects[0]);

    // The atlas refusing its size: logged, false.
    LogCapture log;
    GetAtlasDeviceCaps().maxTextureSize = 1 << 20;
    TestTexture huge("huge", 20000, 4, kAtlasFormatRGBA32, 0);
    AtlasTexture* one[1] = {&huge};
    EXPECT_FALSE(PackTextures(&atlas, 32768, 1, one, rects, 0, false, false));
    GetAtlasDeviceCaps() = AtlasDeviceCaps();
    ASSERT_EQ(1u, log.callbacks.size());
    EXPECT_EQ("Unable to init atlas texture", log.callbacks[0].message);
}

TEST(TextureAtlas, ShrinksInputsUntilTheyFit)
{
    std::vector<TestTexture> textures;
    for (int i = 0; i < 5; ++i)
        textures.emplace_back("big", 64, 64, kAtlasFormatRGBA32, static_cast<uint8_t>(i));
    AtlasTexture* inputs[5];
    for (int i = 0; i < 5; ++i)
        inputs[i] = &textures[i];
    TestTexture atlas;
    Rectf rects[5];
    ASSERT_TRUE(PackTextures(&atlas, 64, 5, inputs, rects, 0, false, false));
    EXPECT_EQ(64, atlas.width);
    EXPECT_EQ(64, atlas.height);
    // 64 → 48 → 36 → 27 → 20: nine fit, so five do.
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_FLOAT_EQ(20.0f / 64.0f, rects[i].width);
        EXPECT_TRUE(rects[i].x >= 0 && rects[i].GetXMax() <= 1 && rects[i].y >= 0 && rects[i].GetYMax() <= 1);
        for (int j = 0; j < i; ++j)
            EXPECT_FALSE(Overlap(rects[i], rects[j]));
    }

    // A side above the maximum is halved up front, and block copying is off.
    TestTexture wide("wide", 4096, 8, kAtlasFormatDXT1, 0x42);
    AtlasTexture* one[1] = {&wide};
    TestTexture wideAtlas;
    ASSERT_TRUE(PackTextures(&wideAtlas, 2048, 1, one, rects, 0, false, false));
    EXPECT_EQ(2048, wideAtlas.width);
    EXPECT_EQ(kAtlasFormatARGB32, wideAtlas.format);
    EXPECT_EQ(1.0f, rects[0].width);
    EXPECT_EQ(0x42, wideAtlas.Pixel(1000, 3)[1]); // decoded and blitted
}

TEST(TextureAtlas, BlockCopies)
{
    TestTexture a("a", 8, 8, kAtlasFormatDXT1, 0xA1), b("b", 8, 8, kAtlasFormatDXT1, 0xB2);
    AtlasTexture* inputs[2] = {&a, &b};
    Rectf rects[2];
    TestTexture atlas;
    ASSERT_TRUE(PackTextures(&atlas, 2048, 2, inputs, rects, 0, true, false));
    EXPECT_EQ(kAtlasFormatDXT1, atlas.format);
    EXPECT_EQ(0, atlas.rebuilds); // compressed: no mip rebuild
    ASSERT_EQ(16u, atlas.width);
    // Four blocks per row; texture a's blocks are 0xA1 wherever its rectangle is.
    const int aBlockX = static_cast<int>(rects[0].x * 16) / 4;
    EXPECT_EQ(0xA1, atlas.data[aBlockX * 8]);
    EXPECT_EQ(0xB2, atlas.data[(2 - aBlockX) * 8]);

    // DXT1 next to DXT5: the atlas is DXT5 and DXT1 blocks get an opaque alpha half.
    TestTexture c("c", 8, 8, kAtlasFormatDXT5, 0xC3);
    AtlasTexture* mixed[2] = {&a, &c};
    TestTexture atlas5;
    ASSERT_TRUE(PackTextures(&atlas5, 2048, 2, mixed, rects, 0, false, false));
    EXPECT_EQ(kAtlasFormatDXT5, atlas5.format);
    const int aBlock = static_cast<int>(rects[0].x * 16) / 4;
    EXPECT_EQ(0xFF, atlas5.data[aBlock * 16]);
    EXPECT_EQ(0xA1, atlas5.data[aBlock * 16 + 8]);

    // A texture without CPU data: logged by name, skipped, the call succeeds.
    LogCapture log;
    b.hasData = false;
    TestTexture atlas2;
    ASSERT_TRUE(PackTextures(&atlas2, 2048, 2, inputs, rects, 0, false, false));
    ASSERT_EQ(1u, log.callbacks.size());
    EXPECT_NE(std::string::npos, log.callbacks[0].message.find("texture 'b'"));
}

TEST(TextureAtlas, PackNodeSplitsAndAligns)
{
    PackNode root(0, 0, 64, 64);
    PackNode* first = root.Insert(30, 64, false, 0);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(0.0f, first->x);
    PackNode* second = root.Insert(30, 30, false, 2);
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(30.0f, second->x);
    EXPECT_EQ(nullptr, root.Insert(40, 40, false, 0));

    PackNode aligned(0, 0, 64, 64);
    for (int i = 0; i < 6; ++i)
    {
        PackNode* node = aligned.Insert(9, 13, true, 0);
        ASSERT_NE(nullptr, node);
        EXPECT_EQ(0, static_cast<int>(node->x) % 4);
        EXPECT_EQ(0, static_cast<int>(node->y) % 4);
    }
    aligned.Reset();
    EXPECT_EQ(nullptr, aligned.left);
    EXPECT_FALSE(aligned.used);
}
