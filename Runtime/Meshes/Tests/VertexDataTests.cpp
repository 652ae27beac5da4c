#include "Runtime/Meshes/VertexData.h"

#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>

#include "Runtime/Meshes/Tests/MeshTestSupport.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
constexpr uint32_t Bit(int channel)
{
    return 1u << channel;
}
} // namespace

TEST(VertexData, OneStreamLayoutPacksChannelsInOrder)
{
    VertexData v;
    const uint32_t mask =
        Bit(kShaderChannelVertex) | Bit(kShaderChannelNormal) | Bit(kShaderChannelColor) | Bit(kShaderChannelTexCoord0);
    v.UpdateStreams(10, mask, 0, kVertexStreamsDefault, kDefaultChannelFormats);
    EXPECT_EQ(v.GetChannel(kShaderChannelVertex).offset, 0);
    EXPECT_EQ(v.GetChannel(kShaderChannelNormal).offset, 12);
    EXPECT_EQ(v.GetChannel(kShaderChannelColor).offset, 24);
    EXPECT_EQ(v.GetChannel(kShaderChannelTexCoord0).offset, 28);
    EXPECT_EQ(v.GetStream(0).stride, 36);
    EXPECT_EQ(v.GetVertexSize(), 36u);
    EXPECT_EQ(v.GetDataSize(), 360u);
    EXPECT_EQ(v.GetChannelMask(), mask);
    EXPECT_EQ(v.GetData(), nullptr); // layout changes never touch the block
}

TEST(VertexData, SkinnedLayoutAlignsTheSecondStreamTo16Bytes)
{
    VertexData v;
    const uint32_t mask = Bit(kShaderChannelVertex) | Bit(kShaderChannelNormal) | Bit(kShaderChannelTangent) |
                          Bit(kShaderChannelColor) | Bit(kShaderChannelTexCoord0);
    v.UpdateStreams(3, mask, 0, kVertexStreamsSkinned, kDefaultChannelFormats);
    EXPECT_EQ(v.GetStream(0).stride, 40);
    EXPECT_EQ(v.GetStream(0).offset, 0u);
    EXPECT_EQ(v.GetStream(1).stride, 12);
    EXPECT_EQ(v.GetStream(1).offset, 128u);
    EXPECT_EQ(v.GetDataSize(), 164u);
    EXPECT_EQ(v.GetChannel(kShaderChannelColor).stream, 1);
    EXPECT_EQ(v.GetChannel(kShaderChannelTangent).offset, 24);
}

TEST(VertexData, ResizeFreesAtZeroKeepsBytesAndZeroesTheTail)
{
    VertexData v;
    v.Resize(2, Bit(kShaderChannelVertex), 0, kVertexStreamsDefault, kDefaultChannelFormats);
    ASSERT_NE(v.GetData(), nullptr);
    for (uint32_t i = 0; i < v.GetDataSize() + 16; ++i)
        ASSERT_EQ(v.GetData()[i], 0) << "blocks are zeroed, 16 spare bytes included";
    std::memset(v.GetData(), 0xAB, v.GetDataSize());
    v.Resize(4, 0, 0, kVertexStreamsDefault, kDefaultChannelFormats);
    ASSERT_EQ(v.GetDataSize(), 48u);
    EXPECT_EQ(v.GetData()[23], 0xAB);
    EXPECT_EQ(v.GetData()[24], 0);
    EXPECT_EQ(v.GetData()[47], 0);
    EXPECT_EQ(v.GetData()[48 + 15], 0);
    v.Resize(0, 0, 0, kVertexStreamsDefault, kDefaultChannelFormats);
    EXPECT_EQ(v.GetData(), nullptr);
    EXPECT_EQ(v.GetChannelMask(), Bit(kShaderChannelVertex));
}

TEST(VertexData, ResizeToAnotherLayoutConvertsCommonChannels)
{
    VertexData v;
    v.Resize(2, Bit(kShaderChannelVertex) | Bit(kShaderChannelColor), 0, kVertexStreamsDefault, kDefaultChannelFormats);
    ChannelIterator color = v.GetChannelIterator(kShaderChannelColor, 1);
    color.pointer[0] = 255;
    v.Resize(2, Bit(kShaderChannelNormal), Bit(kShaderChannelVertex), kVertexStreamsDefault, kDefaultChannelFormats);
    EXPECT_FALSE(v.HasChannel(kShaderChannelVertex));
    EXPECT_EQ(v.GetChannelIterator(kShaderChannelColor, 1).pointer[0], 255);
}

struct ConversionCase
{
    const char* name;
    int channel;
    ChannelFormat from;
    ChannelFormat to;
    std::vector<float> input;
    std::vector<uint8_t> expected;    // the destination element's bytes
    std::vector<uint8_t> sourceBytes; // instead of `input`, for byte formats
};

class VertexDataConversion : public testing::TestWithParam<ConversionCase>
{
};

TEST_P(VertexDataConversion, WritesTheDestinationFormat)
{
    const ConversionCase& c = GetParam();
    std::vector<uint8_t> source(64), destination(64, 0xEE);
    if (!c.input.empty())
        std::memcpy(source.data(), c.input.data(), c.input.size() * 4);
    std::copy(c.sourceBytes.begin(), c.sourceBytes.end(), source.begin());
    VertexData from, to;
    from.InitSingleChannelView(source.data(), 1, static_cast<ShaderChannel>(c.channel), c.from);
    to.InitSingleChannelView(destination.data(), 1, static_cast<ShaderChannel>(c.channel), c.to);
    VertexData::ConvertChannelsFrom(1, Bit(c.channel), from, to);
    from.ReleaseView();
    to.ReleaseView();
    EXPECT_EQ(std::vector<uint8_t>(destination.begin(), destination.begin() + c.expected.size()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, VertexDataConversion,
                         testing::Values(
                             // w of a position is 1 (half 0x3C00); other channels' fourth component 0.
                             ConversionCase{"PositionToHalf4",
                                            kShaderChannelVertex,
                                            {kChannelFormatFloat, 3},
                                            {kChannelFormatFloat16, 4},
                                            {1.0f, -2.0f, 0.5f},
                                            {0x00, 0x3C, 0x00, 0xC0, 0x00, 0x38, 0x00, 0x3C},
                                            {}},
                             ConversionCase{"ColorToUNorm8Alpha0",
                                            kShaderChannelColor,
                                            {kChannelFormatFloat, 3},
                                            {kChannelFormatUNorm8, 4},
                                            {1.0f, 0.5f, 0.0f},
                                            {255, 128, 0, 0},
                                            {}},
                             ConversionCase{"SNorm8",
                                            kShaderChannelNormal,
                                            {kChannelFormatFloat, 3},
                                            {kChannelFormatSNorm8, 3},
                                            {1.0f, -1.0f, 0.5f},
                                            {127, 0x81, 64},
                                            {}},
                             ConversionCase{"UNorm8ToFloat",
                                            kShaderChannelTexCoord0,
                                            {kChannelFormatUNorm8, 1},
                                            {kChannelFormatFloat, 1},
                                            {},
                                            {0xCD, 0xCC, 0x4C, 0x3E}, // 51 / 255 = 0.2f
                                            {51}}),
                         [](const testing::TestParamInfo<ConversionCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(VertexData, UnsupportedConversionLogsAndSkipsTheChannel)
{
    std::vector<uint8_t> source(16, 1), destination(16, 0xEE);
    VertexData from, to;
    from.InitSingleChannelView(source.data(), 1, kShaderChannelColor, {kChannelFormatUNorm8, 4});
    to.InitSingleChannelView(destination.data(), 1, kShaderChannelColor, {kChannelFormatSNorm8, 4});
    LogRecorder log;
    VertexData::ConvertChannelsFrom(1, Bit(kShaderChannelColor), from, to);
    EXPECT_EQ(log.Count(kLogTypeError, "Unsupported conversion of vertex formats"), 1u);
    EXPECT_EQ(destination[0], 0xEE);
    from.ReleaseView();
    to.ReleaseView();
}

TEST(VertexData, SwapEndianessReversesFloatsAndHalvesOnly)
{
    VertexChannelFormats formats;
    std::memcpy(formats, kDefaultChannelFormats, sizeof(formats));
    formats[kShaderChannelTexCoord0] = {kChannelFormatFloat16, 2};
    VertexData v;
    v.Resize(1, Bit(kShaderChannelVertex) | Bit(kShaderChannelColor) | Bit(kShaderChannelTexCoord0), 0,
             kVertexStreamsDefault, formats);
    for (uint32_t i = 0; i < v.GetDataSize(); ++i)
        v.GetData()[i] = static_cast<uint8_t>(i);
    v.SwapEndianess();
    const uint8_t expected[20] = {3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 12, 13, 14, 15, 17, 16, 19, 18};
    EXPECT_EQ(std::memcmp(v.GetData(), expected, 20), 0);
}

TEST(VertexData, BatchableNeedsFloatPositionsAndWordSizedTexCoords)
{
    VertexChannelFormats formats;
    std::memcpy(formats, kDefaultChannelFormats, sizeof(formats));
    VertexData v;
    v.UpdateStreams(1, Bit(kShaderChannelVertex) | Bit(kShaderChannelTexCoord0), 0, kVertexStreamsDefault, formats);
    EXPECT_TRUE(v.IsBatchable());
    formats[kShaderChannelTexCoord0] = {kChannelFormatFloat16, 1};
    v.UpdateStreams(1, Bit(kShaderChannelTexCoord0), 0, kVertexStreamsDefault, formats);
    EXPECT_FALSE(v.IsBatchable());
    formats[kShaderChannelVertex] = {kChannelFormatFloat16, 4};
    formats[kShaderChannelTexCoord0] = {kChannelFormatFloat, 2};
    v.UpdateStreams(1, Bit(kShaderChannelVertex) | Bit(kShaderChannelTexCoord0), 0, kVertexStreamsDefault, formats);
    EXPECT_FALSE(v.IsBatchable());
}
