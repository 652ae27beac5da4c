// Drawing on the Metal device: state records, the pipeline and depth-stencil caches and what they
// hand the kit, the draw-time encoder state, the draws and their statistics.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/Tests/MetalDrawFixture.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
GfxBlendState Blend(uint8_t src, uint8_t dst, uint8_t mask)
{
    GfxBlendState blend = {};
    for (GfxBlendTargetState& target : blend.targets)
        target = {mask, src, dst, src, dst, 0, 0, 0};
    return blend;
}

// ---- State records and caches -------------------------------------------------------------------

TEST_F(MetalDrawFixture, EqualBlendDescriptionsShareARecordAndAPipelineState)
{
    const DeviceBlendState* first = device->CreateBlendState(Blend(5, 10, 15));
    const DeviceBlendState* second = device->CreateBlendState(Blend(5, 10, 15));
    EXPECT_EQ(first, second);
    device->SetBlendState(first);
    DrawTriangle();
    device->SetBlendState(second);
    DrawTriangle();
    EXPECT_EQ(device->GetRenderPipelineStateCount(), 1u);
    EXPECT_EQ(Lines("newRenderPipelineStateWithDescriptor").size(), 1u);
    // A state bound once stays bound: the second draw sends no pipeline state.
    EXPECT_EQ(Lines("setRenderPipelineState:").size(), 1u);
}

TEST_F(MetalDrawFixture, BlendEntriesBecomeAttachmentBlending)
{
    struct Case
    {
        GfxBlendState blend;
        const char* expected; // in the pipeline's description; null: no blending
    };
    const Case cases[] = {
        // One/zero with all channels written is no blending at all.
        {Blend(1, 0, 15), nullptr},
        // The same factors with a channel masked off still blend, with identity factors.
        {Blend(1, 0, 7), "blend(1,0,0 1,0,0 mask=7)"},
        {Blend(5, 10, 15), "blend(4,5,0 4,5,0 mask=15)"},
        {Blend(2, 8, 15), "blend(6,9,0 6,9,0 mask=15)"},
    };
    for (const Case& c : cases)
    {
        mtl::ClearTrace();
        device->SetBlendState(device->CreateBlendState(c.blend));
        DrawTriangle();
        const std::vector<std::string> created = Lines("newRenderPipelineStateWithDescriptor");
        ASSERT_EQ(created.size(), 1u);
        if (c.expected != nullptr)
            EXPECT_NE(created[0].find(c.expected), std::string::npos) << created[0];
        else
            EXPECT_EQ(created[0].find("blend("), std::string::npos) << created[0];
    }
}

TEST(MetalTranslation, TablesMapEngineCodesToMetalValues)
{
    const uint32_t depth[] = {7, 0, 4, 2, 6, 1, 5, 3, 7};
    for (uint32_t code = 0; code < 9; ++code)
        EXPECT_EQ(TranslateDepthCompareMetal(code), depth[code]) << code;
    EXPECT_EQ(TranslateStencilCompareMetal(0), 7u);
    EXPECT_EQ(TranslateStencilCompareMetal(3), 2u);
    EXPECT_EQ(TranslateStencilCompareMetal(8), 7u);
    const uint32_t factors[] = {0, 1, 6, 2, 7, 4, 3, 8, 9, 10, 5};
    for (uint32_t code = 0; code < 11; ++code)
        EXPECT_EQ(TranslateBlendFactorMetal(code), factors[code]) << code;
    EXPECT_EQ(TranslateBlendOperationMetal(4), 4u);
    EXPECT_EQ(TranslateBlendOperationMetal(9), 0u);
    const uint32_t primitives[] = {3, 4, 3, 1, 2, 0};
    for (int32_t topology = 0; topology < 6; ++topology)
        EXPECT_EQ(TranslatePrimitiveTypeMetal(topology), primitives[topology]) << topology;
    struct Format
    {
        uint32_t format, dimension, expected;
    };
    const Format formats[] = {{0, 1, 28}, {0, 4, 31}, {1, 2, 25}, {1, 4, 27}, {1, 1, 0},
                              {2, 4, 9},  {2, 1, 9},  {3, 2, 1},  {3, 4, 3},  {4, 4, 0}};
    for (const Format& f : formats)
        EXPECT_EQ(VertexFormatMetal(f.format, f.dimension), f.expected) << f.format << "/" << f.dimension;
}

TEST_F(MetalDrawFixture, DepthStencilStatesFollowTheTablesAndTheAttachments)
{
    // Depth "less" is "greater" on the reversed depth range.
    device->SetDepthState(device->CreateDepthState({1, 2}));
    GfxStencilState stencil = {};
    stencil.stencilEnable = 1;
    stencil.readMask = stencil.writeMask = 0xFF;
    stencil.stencilFuncBack = 3;
    device->SetStencilState(device->CreateStencilState(stencil), 5);
    DrawTriangle();
    const std::vector<std::string> created = Lines("newDepthStencilStateWithDescriptor");
    ASSERT_EQ(created.size(), 1u);
    // Only the back face has a stencil descriptor.
    EXPECT_NE(created[0].find("(compare=4 write=1 front=0 back=1)"), std::string::npos) << created[0];
    EXPECT_EQ(Lines("setLabel:\"DepthState_#0\"").size(), 1u);
    EXPECT_EQ(Lines("setDepthStencilState:").size(), 1u);
    EXPECT_EQ(Lines("setStencilReferenceValue:5").size(), 1u);

    // Unchanged state is not sent again; a new reference alone is; a new depth state finds its
    // own object.
    DrawTriangle();
    EXPECT_EQ(Lines("setDepthStencilState:").size(), 1u);
    device->SetStencilState(device->CreateStencilState(stencil), 6);
    DrawTriangle();
    EXPECT_EQ(Lines("setStencilReferenceValue:6").size(), 1u);
    EXPECT_EQ(device->GetDepthStencilStateCount(), 1u);
    device->SetDepthState(device->CreateDepthState({0, 8}));
    DrawTriangle();
    EXPECT_EQ(device->GetDepthStencilStateCount(), 2u);
    EXPECT_EQ(Lines("(compare=7 write=0").size(), 1u);
}

TEST_F(MetalDrawFixture, RasterStateSetsCullWindingBiasAndFill)
{
    struct Case
    {
        int32_t cull;
        bool oddNegative, userBackface, wireframe;
        const char* winding;
    };
    const Case cases[] = {
        // Culling off draws clockwise whatever the flags say.
        {0, true, false, false, "setFrontFacingWinding:0"},
        {2, false, false, false, "setFrontFacingWinding:0"},
        {2, true, false, true, "setFrontFacingWinding:1"},
        {1, true, true, false, "setFrontFacingWinding:0"},
    };
    device->SetGlobalDepthBias(2.0f, 0.5f);
    for (const Case& c : cases)
    {
        mtl::ClearTrace();
        device->SetRasterState(device->CreateRasterState({c.cull, 1.0f, 0.25f}));
        device->SetOddNegativeScale(c.oddNegative);
        device->SetUserBackfaceMode(c.userBackface);
        device->SetWireframe(c.wireframe);
        DrawTriangle();
        EXPECT_EQ(Lines(c.winding).size(), 1u) << c.cull;
        EXPECT_EQ(Lines("setCullMode:" + std::to_string(c.cull)).size(), 1u);
        // The biases are negated on the reversed depth range: raster plus global.
        EXPECT_EQ(Lines("setDepthBias:-3 slopeScale:-0.75 clamp:0").size(), 1u);
        EXPECT_EQ(Lines(c.wireframe ? "setTriangleFillMode:1" : "setTriangleFillMode:0").size(), 1u);
    }
}

// ---- Vertex input and draws -----------------------------------------------------------------------

TEST_F(MetalDrawFixture, AMissingColourChannelReadsTheDefaultStream)
{
    // Position only, and a program that reads the colour channel too.
    VertexChannelsInfo channels = {};
    channels.channels[0] = {0, 0, 0, 3};
    VertexDeclaration* positions = device->GetVertexDeclaration(channels);
    DrawTriangle(positions, 12);
    const std::string base = std::to_string(kVertexBufferBase);
    const std::string defaultIndex = std::to_string(kVertexBufferBase + 4);
    const std::vector<std::string> created = Lines("newRenderPipelineStateWithDescriptor");
    ASSERT_EQ(created.size(), 1u);
    EXPECT_NE(created[0].find("a0=(format=30 offset=0 buffer=" + base + ")"), std::string::npos) << created[0];
    EXPECT_NE(created[0].find("a1=(format=31 offset=0 buffer=" + defaultIndex + ")"), std::string::npos);
    EXPECT_NE(created[0].find("l" + defaultIndex + "=(stride=16 step=0 rate=0)"), std::string::npos);
    EXPECT_NE(created[0].find("l" + base + "=(stride=12 step=1 rate=1)"), std::string::npos);
    mtl::Buffer* defaults = device->GetDefaultStreamBuffer();
    ASSERT_EQ(Lines("setVertexBuffer:" + defaults->traceName() + " offset:0 atIndex:" + defaultIndex).size(), 1u);
    float values[4];
    std::memcpy(values, defaults->contents(), sizeof(values));
    for (float value : values)
        EXPECT_EQ(value, 1.0f);
}

TEST_F(MetalDrawFixture, RangesRebindStreamsOnlyWhenTheBaseVertexChanges)
{
    const DrawBuffersRange ranges[] = {
        {kPrimitiveTriangles, 0, 3, 0, 0, 3, 0},
        {kPrimitiveTriangles, 6, 3, 0, 0, 3, 2},
        {kPrimitiveTriangles, 0, 3, 100, 0, 3, 1},
    };
    const VertexStreamSource stream = {vertices, kStride};
    device->DrawBuffers(indices, &stream, 1, ranges, 3, declaration);
    const std::string at = " atIndex:" + std::to_string(kVertexBufferBase);
    const std::vector<std::string> binds = Lines("setVertexBuffer:" + VertexBufferName());
    ASSERT_EQ(binds.size(), 2u);
    EXPECT_NE(binds[0].find("offset:0" + at), std::string::npos) << binds[0];
    EXPECT_NE(binds[1].find("offset:" + std::to_string(100 * kStride) + at), std::string::npos) << binds[1];
    const std::vector<std::string> draws = Lines("drawIndexedPrimitives:3 indexCount:3 indexType:0");
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_NE(draws[1].find("offset:6 instanceCount:2"), std::string::npos) << draws[1];
    const GfxDeviceStats::DrawStats& stats = device->GetFrameStats().GetDrawStats();
    EXPECT_EQ(stats.calls, 3);
    EXPECT_EQ(stats.batches, 1);
    EXPECT_EQ(stats.triangles, 4); // the second range draws two instances
    EXPECT_EQ(stats.vertices, 12);
}

TEST_F(MetalDrawFixture, QuadsCountTwoTrianglesEachAndDrawAsTriangles)
{
    const DrawBuffersRange quads = {kPrimitiveQuads, 0, 8, 0, 0, 8, 1};
    const VertexStreamSource stream = {vertices, kStride};
    device->DrawBuffers(indices, &stream, 1, &quads, 1, declaration);
    EXPECT_EQ(Lines("drawIndexedPrimitives:3 indexCount:8").size(), 1u);
    EXPECT_EQ(device->GetFrameStats().GetDrawStats().primitives, 4);
}

TEST_F(MetalDrawFixture, GeometryLessAndIndirectDraws)
{
    device->DrawNullGeometry(kPrimitiveTriangleStrip, 4, 0);
    EXPECT_EQ(Lines("drawPrimitives:4 vertexStart:0 vertexCount:4 instanceCount:1").size(), 1u);
    device->DrawIndexedNullGeometry(kPrimitiveLines, indices, 6, 3, 5);
    EXPECT_EQ(Lines("drawIndexedPrimitives:1 indexCount:6 indexType:0 indexBuffer:" + IndexBufferName() +
                    " offset:10 instanceCount:3")
                  .size(),
              1u);

    // Unknown argument buffers and missing index buffers draw nothing.
    const size_t before = mtl::TraceLines().size();
    device->DrawNullGeometryIndirect(kPrimitiveTriangles, 77, 0);
    device->DrawIndexedNullGeometryIndirect(kPrimitiveTriangles, indices, 77, 0);
    device->DrawIndexedNullGeometry(kPrimitiveTriangles, nullptr, 3, 1, 0);
    EXPECT_EQ(mtl::TraceLines().size(), before);

    device->CreateComputeBuffer(9, 4, 4, 0);
    device->DrawNullGeometryIndirect(kPrimitiveTriangles, 9, 0);
    device->DrawIndexedNullGeometryIndirect(kPrimitivePoints, indices, 9, 0);
    EXPECT_EQ(Lines("drawPrimitives:3 indirectBuffer:MTLBuffer\"Compute_9\" indirectBufferOffset:0").size(), 1u);
    EXPECT_EQ(Lines("drawIndexedPrimitives:0 indexType:0 indexBuffer:" + IndexBufferName() +
                    " indexBufferOffset:0 indirectBuffer:MTLBuffer\"Compute_9\"")
                  .size(),
              1u);
}

TEST_F(MetalDrawFixture, ANewPassBindsThePipelineStateAgain)
{
    DrawTriangle();
    device->SetRenderTargets(Setup(device->GetBackBufferColorSurface(), nullptr));
    DrawTriangle();
    // Another attachment set is another key; the first pass's state is bound in the first pass.
    EXPECT_EQ(Lines("setRenderPipelineState:").size(), 2u);
    EXPECT_EQ(device->GetRenderPipelineStateCount(), 2u);
}

TEST_F(MetalDrawFixture, ImmediateVerticesDrawFromTheDynamicVertexBuffer)
{
    device->ImmediateBegin(kPrimitiveTriangles, nullptr);
    device->ImmediateColor(1, 0, 0, 1);
    device->ImmediateVertex(0, 0, 0);
    device->ImmediateVertex(0, 1, 0);
    device->ImmediateVertex(1, 1, 0);
    device->ImmediateEnd();
    // One chunk of a 4 MiB sub-allocated buffer; its declaration is the 88-byte immediate vertex.
    EXPECT_EQ(Lines("newBufferWithLength:4194304").size(), 4u); // four copies: usage 2 is dynamic
    const std::vector<std::string> created = Lines("newRenderPipelineStateWithDescriptor");
    ASSERT_EQ(created.size(), 1u);
    EXPECT_NE(created[0].find("=(stride=88 step=1 rate=1)"), std::string::npos) << created[0];
    EXPECT_EQ(Lines("drawPrimitives:3 vertexStart:0 vertexCount:3 instanceCount:1").size() +
                  Lines("drawIndexedPrimitives:3 indexCount:3").size(),
              1u);
    EXPECT_EQ(device->GetFrameStats().GetDrawStats().triangles, 1);
}

// ---- Bad input ------------------------------------------------------------------------------------

TEST_F(MetalDrawFixture, ARefusedPipelineLogsOnceAndDrawsNothing)
{
    LogRecorder log;
    kit->ScriptPipelineRefusal("Fragment input mismatch");
    DrawTriangle();
    DrawTriangle();
    kit->ScriptPipelineRefusal("");
    EXPECT_EQ(log.Count(kLogTypeError, "Metal: Error creating pipeline state: Fragment input mismatch"), 1u);
    EXPECT_EQ(Lines("drawPrimitives:").size(), 0u);
    EXPECT_EQ(Lines("setRenderPipelineState:").size(), 0u);
    // The failure is remembered for the key: no second attempt.
    EXPECT_EQ(Lines("newRenderPipelineStateWithDescriptor").size(), 1u);
}

TEST_F(MetalDrawFixture, DrawsWithoutDeclarationOrVertexFunctionDoNothing)
{
    const VertexStreamSource stream = {vertices, kStride};
    const DrawBuffersRange range = {kPrimitiveTriangles, 0, 0, 0, 0, 3, 1};
    device->DrawBuffers(nullptr, &stream, 1, &range, 1, nullptr);
    const GpuProgram* programs[kShaderStageCount] = {};
    const GpuProgramParameters* parameters[kShaderStageCount] = {};
    device->SetShadersThreadable(programs, parameters, nullptr);
    device->DrawBuffers(nullptr, &stream, 1, &range, 1, declaration);
    EXPECT_EQ(Lines("draw").size(), 0u);
    EXPECT_EQ(device->GetFrameStats().GetDrawStats().calls, 0);
}
// ---- The byte-keyed state cache against an ordered map ------------------------------------------

// Keys of the three shapes the cache reads: 16-byte lanes with an 8-byte rest (the pipeline key),
// a short one with a rest (the depth-stencil key) and one of whole 16-byte lanes.
struct FourWordKey
{
    uint64_t words[4];
};

template<class Key>
std::vector<Key> KeysDifferingInEveryByte(const Key& base)
{
    // The base, then each byte of it changed alone to two other values: a look-up that skipped
    // a byte in its hash or its comparison would find one of these as another.
    std::vector<Key> keys(1, base);
    for (size_t byte = 0; byte < sizeof(Key); ++byte)
        for (uint8_t delta : {uint8_t(1), uint8_t(0x80)})
        {
            Key key = base;
            reinterpret_cast<uint8_t*>(&key)[byte] ^= delta;
            keys.push_back(key);
        }
    return keys;
}

template<class Key>
void ExpectCacheAnswersAsTheMap(const std::vector<Key>& keys)
{
    // Every other key cached, in two rounds so that the index grows between look-ups; each round
    // every key is looked up and compared with what the ordered map says.
    // The comparison alone, as memcmp answers it: the full hash stands before it in the cache,
    // so only keys whose hashes agree would show a byte it skips.
    for (size_t i = 0; i < keys.size(); ++i)
    {
        const Key copy = keys[i];
        ASSERT_TRUE(SameKeyBytesMetal(keys[i], copy)) << i;
        ASSERT_EQ(SameKeyBytesMetal(keys[0], keys[i]), std::memcmp(&keys[0], &keys[i], sizeof(Key)) == 0) << i;
    }
    ByteKeyedCacheMetal<Key, intptr_t> cache;
    ByteKeyedMapMetal<Key, intptr_t> map;
    for (size_t round = 0; round < 2; ++round)
    {
        for (size_t i = round; i < keys.size(); i += 4)
        {
            uint64_t hash;
            ASSERT_EQ(cache.Find(keys[i], hash), nullptr) << i;
            EXPECT_EQ(hash, HashKeyBytesMetal(keys[i]));
            cache.Insert(keys[i], hash, intptr_t(i) * 3 + 1);
            map.emplace(keys[i], intptr_t(i) * 3 + 1);
        }
        for (size_t i = 0; i < keys.size(); ++i)
        {
            uint64_t hash;
            const intptr_t* found = cache.Find(keys[i], hash);
            const auto expected = map.find(keys[i]);
            ASSERT_EQ(found != nullptr, expected != map.end()) << "round " << round << " key " << i;
            if (found != nullptr)
            {
                EXPECT_EQ(*found, expected->second) << "round " << round << " key " << i;
            }
        }
        ASSERT_EQ(cache.size(), map.size());
    }
    // Walked in key order, as the ordered map is.
    std::vector<intptr_t> walked, ordered;
    for (const auto& entry : cache)
        walked.push_back(entry.second);
    for (const auto& entry : map)
        ordered.push_back(entry.second);
    EXPECT_EQ(walked, ordered);
    // Cleared, it knows no key and takes them again.
    cache.clear();
    EXPECT_EQ(cache.size(), 0u);
    uint64_t hash;
    for (const Key& key : keys)
        ASSERT_EQ(cache.Find(key, hash), nullptr);
    cache.Insert(keys[1], HashKeyBytesMetal(keys[1]), 7);
    ASSERT_NE(cache.Find(keys[1], hash), nullptr);
    EXPECT_EQ(*cache.Find(keys[1], hash), 7);
}

TEST(ByteKeyedCacheMetal, FindsExactlyTheKeysTheOrderedMapFinds)
{
    RenderPipelineKeyMetal pipeline;
    pipeline.Clear();
    pipeline.vertexProgram = reinterpret_cast<const GpuProgramMetal*>(uintptr_t(0x7F0012345670));
    pipeline.channelMask = 0x1F;
    pipeline.streamStrides[0] = 32;
    pipeline.colorFormats[0] = mtl::PixelFormatBGRA8Unorm;
    pipeline.depthFormat = mtl::PixelFormatDepth32Float;
    pipeline.sampleCount = 1;
    ExpectCacheAnswersAsTheMap(KeysDifferingInEveryByte(pipeline));

    // Keys that differ the way draws do, in few bits of one word.
    std::vector<RenderPipelineKeyMetal> draws;
    for (int i = 0; i < 3000; ++i)
    {
        RenderPipelineKeyMetal key = pipeline;
        key.channelMask = 1u | (uint32_t(i % 4) << 1);
        key.streamStrides[0] = uint8_t(12 + i / 4);
        key.streamStrides[1] = uint8_t(i / 1024);
        draws.push_back(key);
    }
    ExpectCacheAnswersAsTheMap(draws);

    DepthStencilKeyMetal depth;
    depth.Clear();
    depth.depthState = reinterpret_cast<const DeviceDepthState*>(uintptr_t(0x5500AA00));
    depth.hasDepth = 1;
    ExpectCacheAnswersAsTheMap(KeysDifferingInEveryByte(depth));

    ExpectCacheAnswersAsTheMap(KeysDifferingInEveryByte(FourWordKey{{1, 2, 3, 0xFFFFFFFFFFFFFFFFull}}));
}
} // namespace
