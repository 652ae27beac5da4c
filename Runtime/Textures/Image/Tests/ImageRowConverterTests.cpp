#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Runtime/Textures/Image/ImageRowConverter.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
// Converts one pixel of `source` bytes through the converter the blitter would make.
std::vector<uint8_t> Convert(int32_t from, int32_t to, const std::vector<uint8_t>& source)
{
    ImageRowConverter converter(from, to);
    EXPECT_TRUE(converter.IsValid()) << from << " -> " << to;
    std::vector<uint8_t> out(16, 0xEE);
    converter.ConvertRow(out.data(), source.data(), 1);
    const int32_t bytes = to == kTexFormatLuminance8 ? 1 : GetTextureFormatBytesPerPixel(to);
    out.resize(static_cast<size_t>(bytes));
    return out;
}

std::vector<uint8_t> Floats(std::initializer_list<float> values)
{
    std::vector<uint8_t> bytes(values.size() * 4);
    std::memcpy(bytes.data(), values.begin(), bytes.size());
    return bytes;
}

TEST(ImageRowConverter, IntegerConversionTable)
{
    struct Case
    {
        int32_t from, to;
        std::vector<uint8_t> source, expected;
    };
    const Case cases[] = {
        {kTexFormatRGB565, kTexFormatRGB24, {0xFF, 0xFF}, {255, 255, 255}},
        {kTexFormatRGB565, kTexFormatRGB24, {0x00, 0xF8}, {255, 0, 0}},
        {kTexFormatARGB4444, kTexFormatARGB32, {0x0A, 0x8F}, {136, 255, 0, 170}},
        {kTexFormatARGB32, kTexFormatLuminance8, {9, 200, 200, 200}, {198}},
        {kTexFormatAlpha8, kTexFormatRGBA32, {0x80}, {0, 0, 0, 128}},
        {kTexFormatLuminance8, kTexFormatRGB565, {0xFF}, {0xFF, 0xFF}},
        {kTexFormatRGB24, kTexFormatARGB4444, {0x10, 0x20, 0x30}, {0x23, 0xF1}},
        {kTexFormatARGB4444, kTexFormatRGB565, {0xF0, 0x0F}, {0xE0, 0xFF}}, // R 15 -> 31, G 15 -> 63
        {kTexFormatRGBA4444, kTexFormatABGR32, {0x4A, 0x12}, {0xAA, 0x44, 0x22, 0x11}},
        {kTexFormatBGRA32, kTexFormatRGBA32, {1, 2, 3, 4}, {3, 2, 1, 4}},
        {kTexFormatBGR24, kTexFormatRGB565, {0, 0, 0xFF}, {0x00, 0xF8}},
        {kTexFormatRGBA32, kTexFormatAlpha8, {1, 2, 3, 77}, {77}},
        {kTexFormatRGB565, kTexFormatARGB4444, {0xFF, 0xFF}, {0xFF, 0xFF}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Convert(c.from, c.to, c.source), c.expected) << c.from << " -> " << c.to;
}

TEST(ImageRowConverter, DirectKernelsAndTwoStagePairs)
{
    int direct = 0;
    const int32_t formats[] = {1001, 1, 7, 3, 2, 5, 8, 1000, 13, 14, 4};
    for (int32_t from : formats)
        for (int32_t to : formats)
            if (GetIntegerConversionKernel(from, to))
                ++direct;
    EXPECT_EQ(direct, 37);
    EXPECT_EQ(GetIntegerConversionKernel(kTexFormatARGB32, kTexFormatARGB32), nullptr);
    ImageRowConverter twoStage(kTexFormatRGBA32, kTexFormatRGB24);
    EXPECT_TRUE(twoStage.IsTwoStage());
    ImageRowConverter direct1(kTexFormatRGB24, kTexFormatARGB32);
    EXPECT_FALSE(direct1.IsTwoStage());
    // Formats without a channel layout have no converter.
    EXPECT_FALSE(ImageRowConverter(kTexFormatR16, kTexFormatRGBA32).IsValid());
    EXPECT_FALSE(ImageRowConverter(kTexFormatRGBA32, kTexFormatTwoBytesNoLayout).IsValid());
}

TEST(ImageRowConverter, FloatConversions)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(Convert(kTexFormatRGBAFloat, kTexFormatARGB32, Floats({1.5f, -0.2f, 0.5f, nan})),
              (std::vector<uint8_t>{0, 255, 0, 128}));
    const std::vector<uint8_t> half = Convert(kTexFormatRFloat, kTexFormatRGBAHalf, Floats({0.25f}));
    uint16_t h[4];
    std::memcpy(h, half.data(), 8);
    EXPECT_EQ(h[0], 0x3400);
    EXPECT_EQ(h[1], 0x3C00);
    EXPECT_EQ(h[2], 0x3C00);
    EXPECT_EQ(h[3], 0x3C00);
    // ARGB32 to float: bytes times the single-precision 1/255; channels by name.
    const std::vector<uint8_t> argbFloat = Convert(kTexFormatARGB32, kTexFormatARGBFloat, {255, 0, 51, 102});
    float f[4];
    std::memcpy(f, argbFloat.data(), 16);
    EXPECT_FLOAT_EQ(f[0], 255 * 0.003921569f);
    EXPECT_FLOAT_EQ(f[2], 51 * 0.003921569f);
    // A float source lacking alpha gives 255.
    EXPECT_EQ(Convert(kTexFormatRGFloat, kTexFormatRGBA32, Floats({1.0f, 0.0f})),
              (std::vector<uint8_t>{255, 0, 255, 255}));
    // RGBAFloat -> RGFloat keeps R and G by name; ARGBFloat's element order is honoured.
    const std::vector<uint8_t> rg = Convert(kTexFormatARGBFloat, kTexFormatRGFloat, Floats({0.1f, 0.2f, 0.3f, 0.4f}));
    std::memcpy(f, rg.data(), 8);
    EXPECT_FLOAT_EQ(f[0], 0.2f);
    EXPECT_FLOAT_EQ(f[1], 0.3f);
}

TEST(ImageRowConverter, TruncatingHalf)
{
    EXPECT_EQ(FloatToHalfTruncating(65520.0f), 0x7BFF);
    EXPECT_EQ(FloatToHalfTruncating(1e10f), 0x7C00);
    EXPECT_EQ(FloatToHalfTruncating(-1e10f), 0xFC00);
    EXPECT_EQ(FloatToHalfTruncating(1.0f), 0x3C00);
    EXPECT_EQ(FloatToHalfTruncating(std::numeric_limits<float>::infinity()), 0x7C00);
    EXPECT_EQ(FloatToHalfTruncating(std::ldexp(1.0f, -24)), 0x0001);
}

TEST(ImageRowConverter, PointScalerSteps)
{
    const uint8_t source[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    uint8_t out[5] = {};
    ImageRowArgs args;
    args.source = source;
    args.destination = out;
    args.count = 5;
    args.position = 0x8000;
    args.step = 0x20000;
    args.lastSourceIndex = 9;
    GetPointScaler(1)(args);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 5), (std::vector<uint8_t>{0, 2, 4, 6, 8}));
}

TEST(ImageRowConverter, BilinearScalers)
{
    // Bytes: halfway between 0 and 200 in x, then halfway to the second row's 100.
    const uint8_t row0[2] = {0, 200};
    const uint8_t row1[2] = {100, 100};
    uint8_t out = 0;
    ImageRowArgs args;
    args.source = row0;
    args.source2 = row1;
    args.destination = &out;
    args.count = 1;
    args.position = 0x8000;
    args.weight = 0x8000;
    args.lastSourceIndex = 1;
    GetIntegerBilinearScaler(kTexFormatAlpha8)(args);
    EXPECT_EQ(out, 100); // (100 * 128 + 100 * 128) >> 8
    // RGB565 uses 5-bit fractions: red 31 and 0 at fraction 16/32 give 15.
    const uint16_t c0[2] = {0xF800, 0x0000};
    uint16_t out565 = 0;
    args.source = c0;
    args.source2 = c0;
    args.destination = &out565;
    args.weight = 0;
    GetIntegerBilinearScaler(kTexFormatRGB565)(args);
    EXPECT_EQ(out565 >> 11, 15);
    // Float scaler: exact midpoint.
    const float f0[2] = {0.0f, 1.0f};
    const float f1[2] = {1.0f, 1.0f};
    float outF = 0;
    args.source = f0;
    args.source2 = f1;
    args.destination = &outF;
    args.floatWeight = 0.5f;
    GetFloatBilinearScaler(kTexFormatRFloat)(args);
    EXPECT_FLOAT_EQ(outF, 0.75f);
}

TEST(ImageRowConverter, RowSwappers)
{
    uint8_t a[6] = {1, 2, 3, 4, 5, 6};
    uint8_t b[6] = {7, 8, 9, 10, 11, 12};
    GetRowSwapper(3)(a, b, 2);
    EXPECT_EQ(a[0], 7);
    EXPECT_EQ(b[5], 6);
    EXPECT_EQ(GetRowSwapper(5), nullptr);
}
} // namespace
