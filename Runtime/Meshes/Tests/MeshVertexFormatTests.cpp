#include "Runtime/Meshes/MeshVertexFormat.h"

#include <gtest/gtest.h>

#include "Runtime/Meshes/Tests/MeshTestSupport.h"

namespace
{
constexpr uint32_t Bit(int channel)
{
    return 1u << channel;
}

VertexChannelsLayout Layout(uint32_t mask)
{
    VertexChannelsLayout layout = {};
    BuildVertexChannelsLayout(mask, kDefaultChannelFormats, layout);
    return layout;
}

bool Same(const ChannelInfo& a, const ChannelInfo& b)
{
    return a.stream == b.stream && a.offset == b.offset && a.format == b.format && a.dimension == b.dimension;
}
} // namespace

TEST_F(MeshTest, MissingTexCoordsReadTheNearestLowerSet)
{
    MeshVertexFormat* format = GetMeshVertexFormatManager().GetMeshVertexFormat(
        Layout(Bit(kShaderChannelVertex) | Bit(kShaderChannelTexCoord0)));
    const uint32_t wanted = Bit(kShaderChannelVertex) | Bit(kShaderChannelTexCoord0) | Bit(kShaderChannelTexCoord1);
    const VertexChannelsLayout out = format->BuildDeclarationLayout(wanted, nullptr);
    EXPECT_TRUE(Same(out.channels[kShaderChannelTexCoord1], out.channels[kShaderChannelTexCoord0]));
    for (const ChannelInfo& c : out.channels)
        EXPECT_EQ(c.dimension == 0 || c.stream == 0, true) << "no default stream";
}

TEST_F(MeshTest, DefaultableChannelsShareDefaultStreams)
{
    MeshVertexFormat* format = GetMeshVertexFormatManager().GetMeshVertexFormat(Layout(Bit(kShaderChannelVertex)));
    VertexChannelsLayout out =
        format->BuildDeclarationLayout(Bit(kShaderChannelVertex) | Bit(kShaderChannelNormal), nullptr);
    EXPECT_TRUE(Same(out.channels[kShaderChannelNormal], ChannelInfo{1, 0, kChannelFormatUNorm8, 4}));
    out = format->BuildDeclarationLayout(Bit(kShaderChannelVertex) | Bit(kShaderChannelNormal) |
                                             Bit(kShaderChannelTangent) | Bit(kShaderChannelColor),
                                         nullptr);
    EXPECT_TRUE(Same(out.channels[kShaderChannelNormal], ChannelInfo{1, 0, kChannelFormatUNorm8, 4}));
    EXPECT_TRUE(Same(out.channels[kShaderChannelColor], ChannelInfo{2, 0, kChannelFormatUNorm8, 4}))
        << "colour reads white from the kind-0 stream";
    EXPECT_TRUE(Same(out.channels[kShaderChannelTangent], ChannelInfo{1, 4, kChannelFormatUNorm8, 4}));

    MeshBuffers buffers;
    buffers.streamCount = 1;
    AddDefaultStreamsToMeshBuffers(device, buffers, 4,
                                   Bit(kShaderChannelNormal) | Bit(kShaderChannelTangent) | Bit(kShaderChannelColor),
                                   Bit(kShaderChannelVertex));
    ASSERT_EQ(buffers.streamCount, 3);
    EXPECT_EQ(buffers.streams[1].stride, 8u);
    const std::vector<uint8_t>& kind1 = BufferBytes(buffers.streams[1].buffer);
    const std::vector<uint8_t>& kind0 = BufferBytes(buffers.streams[2].buffer);
    EXPECT_EQ((std::vector<uint8_t>(kind1.begin(), kind1.begin() + 8)),
              (std::vector<uint8_t>{0, 0, 0xFF, 0, 0xFF, 0, 0, 0}));
    EXPECT_EQ((std::vector<uint8_t>(kind0.begin(), kind0.begin() + 8)),
              (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}));
    EXPECT_EQ(kind0.size(), 32u);
}

TEST_F(MeshTest, DeclarationsAreKeyedByMaskAndExtraFormat)
{
    MeshVertexFormatManager& manager = GetMeshVertexFormatManager();
    const VertexChannelsLayout layout = Layout(Bit(kShaderChannelVertex) | Bit(kShaderChannelColor));
    MeshVertexFormat* format = manager.GetMeshVertexFormat(layout);
    EXPECT_EQ(manager.GetMeshVertexFormat(Layout(Bit(kShaderChannelVertex) | Bit(kShaderChannelColor))), format)
        << "identical layouts share one format";
    MeshVertexFormat* extraA = manager.GetMeshVertexFormat(Layout(Bit(kShaderChannelTexCoord2)));
    MeshVertexFormat* extraB = manager.GetMeshVertexFormat(Layout(Bit(kShaderChannelNormal)));
    const size_t before = device.declarations.size();
    const uint32_t wanted = Bit(kShaderChannelVertex) | Bit(kShaderChannelColor);
    VertexDeclaration* a = format->GetVertexFormat(wanted, extraA);
    VertexDeclaration* b = format->GetVertexFormat(wanted, extraB);
    EXPECT_NE(a, b);
    EXPECT_EQ(format->GetVertexFormat(wanted, extraA), a);
    EXPECT_EQ(device.declarations.size(), before + 2);
    const VertexChannelsLayout withNormals = format->BuildDeclarationLayout(wanted | Bit(kShaderChannelNormal), extraB);
    EXPECT_TRUE(Same(withNormals.channels[kShaderChannelNormal], ChannelInfo{1, 0, kChannelFormatFloat, 3}))
        << "the extra format's streams follow this format's";
}

TEST_F(MeshTest, StaticFormatsResolveToManagedFormats)
{
    StaticVertexFormat::ResolveAll();
    ASSERT_NE(g_NormalsVertexFormat.format, nullptr);
    EXPECT_EQ(g_NormalsVertexFormat.format->GetAvailableChannels(), Bit(kShaderChannelNormal));
}
