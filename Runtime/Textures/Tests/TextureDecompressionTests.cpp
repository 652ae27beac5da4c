#include <gtest/gtest.h>

#include <astcenc.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "Kits/Astc/AstcKit.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Textures/TextureDecompression.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
struct Rgba
{
    int r, g, b, a;
};

// Decodes one 4x4 block (8 or 16 bytes) into 16 texels, row-major.
std::vector<Rgba> DecodeBlock(int32_t format, const std::vector<uint8_t>& block)
{
    std::vector<uint8_t> out(4 * 4 * 4, 0xEE);
    EXPECT_TRUE(
        DecompressNativeTextureFormat(format, kTexFormatRGBA32, 4, 4, block.data(), block.size(), 4, 4, out.data()));
    std::vector<Rgba> texels;
    for (size_t i = 0; i < 16; ++i)
        texels.push_back({out[i * 4], out[i * 4 + 1], out[i * 4 + 2], out[i * 4 + 3]});
    return texels;
}

void ExpectTexel(const std::vector<Rgba>& texels, int x, int y, Rgba expected)
{
    const Rgba& t = texels[size_t(y * 4 + x)];
    EXPECT_EQ(t.r, expected.r) << "texel " << x << "," << y;
    EXPECT_EQ(t.g, expected.g) << "texel " << x << "," << y;
    EXPECT_EQ(t.b, expected.b) << "texel " << x << "," << y;
    EXPECT_EQ(t.a, expected.a) << "texel " << x << "," << y;
}

// Texel (x, y) gets index y: msb set for y >= 2, lsb for odd y.
const uint8_t kIndexByRow[4] = {0xCC, 0xCC, 0xAA, 0xAA};

TEST(TextureDecompression, Etc1IndividualMode)
{
    // Sub-block bases (15, 8, 0) and (0, 0, 15) as 4-bit values, tables 0 and 7; texel (0, 0)
    // has index 3 (-8), all others index 0 (+a).
    const std::vector<Rgba> t = DecodeBlock(kTexFormatETC_RGB4, {0xF0, 0x80, 0x0F, 0x1C, 0x00, 0x01, 0x00, 0x01});
    ExpectTexel(t, 0, 0, {247, 128, 0, 255});
    ExpectTexel(t, 1, 3, {255, 138, 2, 255});
    ExpectTexel(t, 2, 0, {47, 47, 255, 255});
    ExpectTexel(t, 3, 3, {47, 47, 255, 255});
}

TEST(TextureDecompression, Etc2DifferentialMode)
{
    // Base (16, 0, 31) with deltas (+3, 0, -4), tables 1 and 2, flipped (top and bottom halves),
    // every texel index 1 (+b).
    const std::vector<Rgba> t = DecodeBlock(kTexFormatETC2_RGB, {0x83, 0x00, 0xFC, 0x2B, 0x00, 0x00, 0xFF, 0xFF});
    ExpectTexel(t, 0, 0, {149, 17, 255, 255});
    ExpectTexel(t, 3, 1, {149, 17, 255, 255});
    ExpectTexel(t, 0, 2, {185, 29, 251, 255});
    ExpectTexel(t, 3, 3, {185, 29, 251, 255});
}

TEST(TextureDecompression, Etc2TMode)
{
    // Red overflows: T mode with C1 (13, 2, 3), C2 (4, 5, 6), distance 32; texel (x, y) index y.
    std::vector<uint8_t> block = {0xF9, 0x23, 0x45, 0x6B};
    block.insert(block.end(), kIndexByRow, kIndexByRow + 4);
    const std::vector<Rgba> t = DecodeBlock(kTexFormatETC2_RGB, block);
    const Rgba paint[4] = {{221, 34, 51, 255}, {100, 117, 134, 255}, {68, 85, 102, 255}, {36, 53, 70, 255}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            ExpectTexel(t, x, y, paint[y]);
}

TEST(TextureDecompression, Etc2HMode)
{
    // Green overflows: H mode with C1 (8, 6, 5), C2 (1, 2, 3); C1 >= C2 adds 1 to the distance
    // index 2 -> 3 (16).
    std::vector<uint8_t> block = {0x43, 0x06, 0x89, 0x1B};
    block.insert(block.end(), kIndexByRow, kIndexByRow + 4);
    const std::vector<Rgba> t = DecodeBlock(kTexFormatETC2_RGB, block);
    const Rgba paint[4] = {{152, 118, 101, 255}, {120, 86, 69, 255}, {33, 50, 67, 255}, {1, 18, 35, 255}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            ExpectTexel(t, x, y, paint[y]);
}

TEST(TextureDecompression, Etc2PlanarModeClamps)
{
    // Blue overflows: planar with O (0, 127, 32), H (63, 0, 32), V (63, 0, 32) in 6/7/6 bits.
    const std::vector<Rgba> t = DecodeBlock(kTexFormatETC2_RGB, {0x01, 0x7F, 0x04, 0x7F, 0x01, 0x07, 0xE0, 0x20});
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const int r = std::clamp((255 * x + 255 * y + 2) >> 2, 0, 255);
            const int g = std::clamp((-255 * x - 255 * y + 4 * 255 + 2) >> 2, 0, 255);
            ExpectTexel(t, x, y, {r, g, 130, 255});
        }
    ExpectTexel(t, 3, 3, {255, 0, 130, 255}); // both clamps
}

TEST(TextureDecompression, Etc2PunchThrough)
{
    // Differential base (16, 16, 16) twice, table 0; texel (x, y) index y.
    std::vector<uint8_t> block = {0x80, 0x80, 0x80, 0x00};
    block.insert(block.end(), kIndexByRow, kIndexByRow + 4);
    std::vector<Rgba> t = DecodeBlock(kTexFormatETC2_RGBA1, block);
    // Not opaque: index 0 keeps the base, index 2 is transparent black.
    ExpectTexel(t, 1, 0, {132, 132, 132, 255});
    ExpectTexel(t, 1, 1, {140, 140, 140, 255});
    ExpectTexel(t, 1, 2, {0, 0, 0, 0});
    ExpectTexel(t, 1, 3, {124, 124, 124, 255});
    block[3] = 0x02; // opaque
    t = DecodeBlock(kTexFormatETC2_RGBA1, block);
    ExpectTexel(t, 2, 0, {134, 134, 134, 255});
    ExpectTexel(t, 2, 2, {130, 130, 130, 255});
}

// An EAC alpha block: base, multiplier, table, then each texel's 3-bit index.
std::vector<uint8_t> EacBlock(int base, int multiplier, int table, const int indices[16])
{
    uint64_t word = (uint64_t(base) << 56) | (uint64_t(multiplier) << 52) | (uint64_t(table) << 48);
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y)
            word |= uint64_t(indices[y * 4 + x]) << (45 - 3 * (4 * x + y));
    std::vector<uint8_t> bytes;
    for (int s = 56; s >= 0; s -= 8)
        bytes.push_back(uint8_t(word >> s));
    return bytes;
}

TEST(TextureDecompression, Etc2Rgba8EacAlpha)
{
    const std::vector<uint8_t> color = {0x83, 0x00, 0xFC, 0x2B, 0x00, 0x00, 0xFF, 0xFF};
    int indices[16];
    for (int i = 0; i < 16; ++i)
        indices[i] = i % 8;
    // Multiplier 0: every texel has the base alpha.
    std::vector<uint8_t> block = EacBlock(77, 0, 5, indices);
    block.insert(block.end(), color.begin(), color.end());
    std::vector<Rgba> t = DecodeBlock(kTexFormatETC2_RGBA8, block);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(t[size_t(i)].a, 77);
    ExpectTexel(t, 0, 0, {149, 17, 255, 77});
    // Multiplier 15, table 0: index 7 (+14) clamps at 255, index 3 (-15) gives 25, index 0 (-3) 205.
    block = EacBlock(250, 15, 0, indices);
    block.insert(block.end(), color.begin(), color.end());
    t = DecodeBlock(kTexFormatETC2_RGBA8, block);
    EXPECT_EQ(t[7].a, 255); // texel (3, 1): index 7
    EXPECT_EQ(t[3].a, 25);  // texel (3, 0): index 3
    EXPECT_EQ(t[0].a, 205); // texel (0, 0): index 0
    EXPECT_EQ(t[1].a, 160); // texel (1, 0): index 1 (-6)
}

TEST(TextureDecompression, PartialEtcBlocksWriteOnlyTheImage)
{
    // 6x6 ETC2_RGBA8: 2x2 blocks, the right and bottom ones write 2 columns or rows.
    std::vector<uint8_t> block = {255, 0, 0, 0, 0, 0, 0, 0, 0x83, 0x00, 0xFC, 0x2B, 0x00, 0x00, 0xFF, 0xFF};
    std::vector<uint8_t> source;
    for (int i = 0; i < 4; ++i)
        source.insert(source.end(), block.begin(), block.end());
    std::vector<uint8_t> out(6 * 6 * 4 + 64, 0xEE);
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatETC2_RGBA8, kTexFormatRGBA32, 6, 6, source.data(),
                                              source.size(), 6, 6, out.data()));
    int written = 0;
    for (int i = 0; i < 36; ++i)
        if (out[size_t(i) * 4 + 3] == 255)
            ++written;
    EXPECT_EQ(written, 36);
    for (size_t i = 36 * 4; i < out.size(); ++i)
        ASSERT_EQ(out[i], 0xEE) << i;
    // The decoder reads whole blocks: 64 bytes, one fewer is refused.
    EXPECT_FALSE(DecompressNativeTextureFormat(kTexFormatETC2_RGBA8, kTexFormatRGBA32, 6, 6, source.data(), 63, 6, 6,
                                               out.data()));
}

// One PVRTC block: modulation word, then colour A (high half) and colour B with the mode flag.
void PutPvrtcBlock(std::vector<uint8_t>& data, size_t index, uint32_t modulation, uint32_t colors)
{
    for (int i = 0; i < 4; ++i)
    {
        data[index * 8 + size_t(i)] = uint8_t(modulation >> (8 * i));
        data[index * 8 + 4 + size_t(i)] = uint8_t(colors >> (8 * i));
    }
}

std::vector<Rgba> DecodePvrtc(int32_t format, int32_t width, int32_t height, const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> out(size_t(width) * height * 4, 0xEE);
    EXPECT_TRUE(DecompressNativeTextureFormat(format, kTexFormatRGBA32, width, height, data.data(), data.size(), width,
                                              height, out.data()));
    std::vector<Rgba> texels;
    for (size_t i = 0; i < out.size(); i += 4)
        texels.push_back({out[i], out[i + 1], out[i + 2], out[i + 3]});
    return texels;
}

// Opaque red (31, 0, 0) as colour A; opaque cyan (0, 31, 15 of 4 bits) as colour B.
const uint32_t kRedCyan = 0xFC00u << 16 | 0x83FEu;

TEST(TextureDecompression, Pvrtc4bppModulation)
{
    // 4x4 image: a 2x2 grid of identical blocks (32 bytes); texel (x, y) has modulation value x.
    std::vector<uint8_t> data(32);
    for (size_t i = 0; i < 4; ++i)
        PutPvrtcBlock(data, i, 0xE4E4E4E4, kRedCyan);
    std::vector<Rgba> t = DecodePvrtc(kTexFormatPVRTC_RGB4, 4, 4, data);
    const Rgba plain[4] = {{0, 255, 255, 255}, {95, 159, 159, 255}, {159, 95, 95, 255}, {255, 0, 0, 255}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            ExpectTexel(t, x, y, plain[x]);
    // Mode flag set: weights 0, 4, 4, 8, and value 2 punches alpha through.
    for (size_t i = 0; i < 4; ++i)
        PutPvrtcBlock(data, i, 0xE4E4E4E4, kRedCyan | 1);
    t = DecodePvrtc(kTexFormatPVRTC_RGBA4, 4, 4, data);
    const Rgba punch[4] = {{0, 255, 255, 255}, {127, 127, 127, 255}, {127, 127, 127, 0}, {255, 0, 0, 255}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            ExpectTexel(t, x, y, punch[x]);
    // 32 bytes are read; a 12-wide image has a 3-block grid, which the layout cannot address.
    std::vector<uint8_t> out(16 * 16 * 4);
    EXPECT_FALSE(
        DecompressNativeTextureFormat(kTexFormatPVRTC_RGB4, kTexFormatRGBA32, 4, 4, data.data(), 31, 4, 4, out.data()));
    std::vector<uint8_t> big(12 * 8 / 2);
    EXPECT_FALSE(DecompressNativeTextureFormat(kTexFormatPVRTC_RGB4, kTexFormatRGBA32, 12, 8, big.data(), big.size(),
                                               12, 8, out.data()));
    EXPECT_TRUE(
        DecompressNativeTextureFormat(kTexFormatPVRTC_RGB4, kTexFormatRGBA32, 4, 0, data.data(), 32, 4, 4, out.data()));
}

TEST(TextureDecompression, PvrtcBlocksAreTwiddledAndInterpolated)
{
    // 8x8, 4bpp: blocks (0,0), (0,1), (1,0), (1,1) at twiddled slots 0, 1, 2, 3 (y in the low
    // bit). Block centres take their own block's colour A exactly (modulation 8 everywhere).
    std::vector<uint8_t> data(32);
    const uint32_t colorA[4] = {0xFC00, 0x83E0, 0x801F, 0xFFFF}; // red, green, blue, white
    for (size_t i = 0; i < 4; ++i)
        PutPvrtcBlock(data, i, 0xFFFFFFFF, colorA[i] << 16);
    const std::vector<Rgba> t = DecodePvrtc(kTexFormatPVRTC_RGB4, 8, 8, data);
    auto at = [&](int x, int y) { return t[size_t(y * 8 + x)]; };
    EXPECT_EQ(at(2, 2).r, 255); // block (0, 0): red
    EXPECT_EQ(at(2, 2).g, 0);
    EXPECT_EQ(at(2, 6).g, 255); // block (0, 1) in slot 1: green
    EXPECT_EQ(at(2, 6).r, 0);
    EXPECT_EQ(at(6, 2).b, 255); // block (1, 0) in slot 2: blue
    EXPECT_EQ(at(6, 2).r, 0);
    EXPECT_EQ(at(6, 6).r, 255); // block (1, 1): white
    EXPECT_EQ(at(6, 6).b, 255);
    // Halfway between red and blue horizontally: 5-bit 31 x 8 of 16 -> (248 >> 6) + (248 >> 1).
    EXPECT_EQ(at(4, 2).r, 127);
    EXPECT_EQ(at(4, 2).b, 127);
}

TEST(TextureDecompression, Pvrtc2bppModulation)
{
    // 8x4 image: a 2x2 grid of 8x4 blocks. Mode flag clear: one bit per texel, right half set.
    std::vector<uint8_t> data(32);
    for (size_t i = 0; i < 4; ++i)
        PutPvrtcBlock(data, i, 0xF0F0F0F0, kRedCyan);
    std::vector<Rgba> t = DecodePvrtc(kTexFormatPVRTC_RGB2, 8, 4, data);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(t[size_t(y * 8 + x)].r, x < 4 ? 0 : 255) << x << "," << y;

    // Mode flag set: texels with even x + y store 2-bit values (0 left, 3 right); bit 0 set and
    // bit 20 clear select left-right averaging of the others.
    for (size_t i = 0; i < 4; ++i)
        PutPvrtcBlock(data, i, 0xF0E0F0F1, kRedCyan | 1);
    t = DecodePvrtc(kTexFormatPVRTC_RGBA2, 8, 4, data);
    const int evenRows[8] = {0, 0, 0, 4, 8, 8, 8, 4};
    const int oddRows[8] = {4, 0, 0, 0, 4, 8, 8, 8};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
        {
            const int w = (y % 2 == 0 ? evenRows : oddRows)[x];
            EXPECT_EQ(t[size_t(y * 8 + x)].r, (255 * w) >> 3) << x << "," << y;
            EXPECT_EQ(t[size_t(y * 8 + x)].g, (255 * (8 - w)) >> 3) << x << "," << y;
        }
}

std::vector<uint8_t> AstcPicture(int width, int height)
{
    std::vector<uint8_t> texels(size_t(width) * size_t(height) * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            uint8_t* p = &texels[(size_t(y) * size_t(width) + size_t(x)) * 4];
            p[0] = uint8_t(x * 20);
            p[1] = uint8_t(y * 30);
            p[2] = 200;
            p[3] = 255;
        }
    return texels;
}

std::vector<uint8_t> AstcCompress(const std::vector<uint8_t>& texels, int width, int height, int block)
{
    astcenc_config config;
    astcenc_config_init(ASTCENC_PRF_LDR, unsigned(block), unsigned(block), 1, ASTCENC_PRE_MEDIUM, 0, &config);
    astcenc_context* context = nullptr;
    astcenc_context_alloc(&config, 1, &context);
    void* slice = const_cast<uint8_t*>(texels.data());
    astcenc_image image = {unsigned(width), unsigned(height), 1, ASTCENC_TYPE_U8, &slice};
    const astcenc_swizzle swizzle = {ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
    std::vector<uint8_t> data(size_t((width + block - 1) / block) * size_t((height + block - 1) / block) * 16);
    EXPECT_EQ(astcenc_compress_image(context, &image, &swizzle, data.data(), data.size(), 0), ASTCENC_SUCCESS);
    astcenc_context_free(context);
    return data;
}

TEST(TextureDecompression, AstcDecodesWithinTheCodecError)
{
    // 12x7 with 5x5 blocks: 3x2 blocks, 96 bytes.
    const std::vector<uint8_t> source = AstcPicture(12, 7);
    const std::vector<uint8_t> data = AstcCompress(source, 12, 7, 5);
    ASSERT_EQ(data.size(), 96u);
    ASSERT_EQ(GetDecompressionSourceSize(kTexFormatASTC_RGB_5x5, 12, 7), 96u);
    std::vector<uint8_t> out(12 * 7 * 4, 0);
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatASTC_RGB_5x5, kTexFormatRGBA32, 12, 7, data.data(), data.size(),
                                              12, 7, out.data()));
    int worst = 0;
    for (size_t i = 0; i < out.size(); ++i)
        worst = std::max(worst, std::abs(int(out[i]) - int(source[i])));
    EXPECT_LE(worst, 16);
    EXPECT_FALSE(DecompressNativeTextureFormat(kTexFormatASTC_RGBA_5x5, kTexFormatRGBA32, 12, 7, data.data(), 95, 12, 7,
                                               out.data()));
}

TEST(TextureDecompression, AstcKitIsSetUpOnceAcrossThreads)
{
    const std::vector<uint8_t> data = AstcCompress(AstcPicture(8, 8), 8, 8, 4);
    bool results[2] = {false, false};
    std::vector<uint8_t> outputs[2] = {std::vector<uint8_t>(256), std::vector<uint8_t>(256)};
    std::thread threads[2];
    for (int i = 0; i < 2; ++i)
        threads[i] = std::thread([&, i] {
            results[i] = DecompressNativeTextureFormat(kTexFormatASTC_RGBA_4x4, kTexFormatRGBA32, 8, 8, data.data(),
                                                       data.size(), 8, 8, outputs[i].data());
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_TRUE(results[0]);
    EXPECT_TRUE(results[1]);
    EXPECT_EQ(outputs[0], outputs[1]);
    EXPECT_EQ(astckit::GetInitializeCount(), 1);
}

TEST(TextureDecompression, DxtColourAndAlphaBlocks)
{
    // Colour 0 pure red (0xF800), colour 1 pure blue (0x001F); texel (x, y) takes index y.
    const std::vector<uint8_t> colour = {0x00, 0xF8, 0x1F, 0x00, 0x00, 0x55, 0xAA, 0xFF};
    const std::vector<Rgba> four = DecodeBlock(kTexFormatDXT1, colour);
    ExpectTexel(four, 0, 0, {255, 0, 0, 255});
    ExpectTexel(four, 1, 1, {0, 0, 255, 255});
    ExpectTexel(four, 2, 2, {170, 0, 85, 255}); // two thirds red
    ExpectTexel(four, 3, 3, {85, 0, 170, 255});
    // Colour 0 not above colour 1: three colours and transparent black.
    const std::vector<uint8_t> three = {0x1F, 0x00, 0x00, 0xF8, 0x00, 0x55, 0xAA, 0xFF};
    const std::vector<Rgba> punch = DecodeBlock(kTexFormatDXT1, three);
    ExpectTexel(punch, 0, 0, {0, 0, 255, 255});
    ExpectTexel(punch, 0, 2, {127, 0, 127, 255});
    ExpectTexel(punch, 0, 3, {0, 0, 0, 0});

    // DXT3: explicit alpha nibbles (texel t's nibble is t), the colour block always of four colours.
    std::vector<uint8_t> dxt3 = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE};
    dxt3.insert(dxt3.end(), three.begin(), three.end());
    const std::vector<Rgba> explicitAlpha = DecodeBlock(kTexFormatDXT3, dxt3);
    ExpectTexel(explicitAlpha, 0, 0, {0, 0, 255, 0});
    ExpectTexel(explicitAlpha, 3, 3, {170, 0, 85, 255});    // index 3 of four: two thirds red
    ExpectTexel(explicitAlpha, 1, 2, {85, 0, 170, 9 * 17}); // four colours: index 2 is two thirds blue

    // DXT5: alpha 0 = 255, alpha 1 = 0, eight levels; texels alternate index 1 and index 2.
    std::vector<uint8_t> dxt5 = {255, 0, 0x51, 0x14, 0x45, 0x51, 0x14, 0x45};
    dxt5.insert(dxt5.end(), colour.begin(), colour.end());
    const std::vector<Rgba> interpolated = DecodeBlock(kTexFormatDXT5, dxt5);
    ExpectTexel(interpolated, 0, 0, {255, 0, 0, 0});                 // index 1: alpha 1
    ExpectTexel(interpolated, 1, 0, {255, 0, 0, (6 * 255 + 0) / 7}); // index 2
    // Alpha 0 not above alpha 1: six levels, then 0 and 255 for indices 6 and 7.
    std::vector<uint8_t> six = {0, 255, 0xBE, 0xEF, 0xFB, 0xBE, 0xEF, 0xFB}; // indices 6 and 7 alternating
    six.insert(six.end(), colour.begin(), colour.end());
    const std::vector<Rgba> ends = DecodeBlock(kTexFormatDXT5, six);
    ExpectTexel(ends, 0, 0, {255, 0, 0, 0});   // index 6
    ExpectTexel(ends, 1, 0, {255, 0, 0, 255}); // index 7
    EXPECT_EQ(GetDecompressionSourceSize(kTexFormatDXT1, 5, 5), 32u);
    EXPECT_EQ(GetDecompressionSourceSize(kTexFormatDXT5, 5, 5), 64u);
    // Short data is refused.
    std::vector<uint8_t> out(64);
    EXPECT_FALSE(
        DecompressNativeTextureFormat(kTexFormatDXT5, kTexFormatRGBA32, 4, 4, dxt5.data(), 15, 4, 4, out.data()));
}

TEST(TextureDecompression, UndecodableFormatsLeaveTheDestinationAlone)
{
    std::vector<uint8_t> source(256, 0x12);
    for (int32_t format :
         std::initializer_list<int32_t>{kTexFormatBC7, kTexFormatDXT1Crunched, kTexFormatATC_RGB4, kTexFormatEAC_R,
                                        kTexFormatEAC_RG_SIGNED, kTexFormatRGBA32, 60, 61})
    {
        std::vector<uint8_t> out(64, 0x5A);
        EXPECT_FALSE(DecompressNativeTextureFormat(format, kTexFormatRGBA32, 4, 4, source.data(), source.size(), 4, 4,
                                                   out.data()))
            << format;
        EXPECT_EQ(std::count(out.begin(), out.end(), 0x5A), 64) << format;
    }
    // A destination narrower than the image is refused.
    std::vector<uint8_t> out(64);
    EXPECT_FALSE(DecompressNativeTextureFormat(kTexFormatETC_RGB4, kTexFormatRGBA32, 8, 4, source.data(), source.size(),
                                               4, 4, out.data()));
}

std::string s_Console;
bool CaptureConsole(LogType, const char* format, va_list args)
{
    char text[256];
    std::vsnprintf(text, sizeof(text), format, args);
    s_Console += text;
    return false;
}

TEST(TextureDecompression, WarningLines)
{
    struct Case
    {
        int32_t format;
        const char* line;
    };
    const Case cases[] = {
        {11, "WARNING: DXT texture format is not supported, decompressing texture\n"},
        {31, "WARNING: PVRTC texture format is not supported, decompressing texture\n"},
        {34, "WARNING: ETC texture format is not supported, decompressing texture\n"},
        {36, "WARNING: ATC texture format is not supported, decompressing texture\n"},
        {42, "WARNING: EAC texture format is not supported, decompressing texture\n"},
        {46, "WARNING: ETC2 texture format is not supported, decompressing texture\n"},
        {59, "WARNING: ASTC texture format is not supported, decompressing texture\n"},
        {24, "WARNING: BC6H/BC7 texture format is not supported, decompressing texture\n"},
        {27, "WARNING: BC4/BC5 texture format is not supported, decompressing texture\n"},
        {28, "WARNING: Crunch texture format is not supported, decompressing texture\n"},
        {60, "WARNING: Compressed texture format (60) is not supported, decompressing texture\n"},
    };
    SetPrintfRedirect(&CaptureConsole);
    for (const Case& c : cases)
    {
        s_Console.clear();
        WarnUnsupportedTextureFormat(c.format);
        EXPECT_EQ(s_Console, c.line);
    }
    SetPrintfRedirect(nullptr);
}

TEST(TextureDecompression, NeedsSoftwareDecompressionFollowsTheCaps)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    const bool saved = caps.supportsTextureFormat[kTexFormatETC2_RGB];
    caps.supportsTextureFormat[kTexFormatETC2_RGB] = false;
    EXPECT_TRUE(NeedsSoftwareDecompression(kTexFormatETC2_RGB));
    caps.supportsTextureFormat[kTexFormatETC2_RGB] = true;
    EXPECT_FALSE(NeedsSoftwareDecompression(kTexFormatETC2_RGB));
    caps.supportsTextureFormat[kTexFormatETC2_RGB] = saved;
    EXPECT_FALSE(NeedsSoftwareDecompression(kTexFormatRGBA32));
}
} // namespace
