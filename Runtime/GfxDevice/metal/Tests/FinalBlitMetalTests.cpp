// The final blit of the platform layer: one pipeline per target pixel format, a pass of its own
// on the drawable, and a logged refusal.
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/metal/FinalBlitMetal.h"
#include "Runtime/GfxDevice/metal/Tests/MetalTestFixture.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
mtl::Texture* KitTexture(mtl::Device* kit, uint32_t pixelFormat)
{
    mtl::TextureDescriptor d;
    d.width = 128;
    d.height = 64;
    d.pixelFormat = pixelFormat;
    return kit->newTextureWithDescriptor(&d);
}

struct FinalBlitTest : MetalFixture
{
    ~FinalBlitTest() override { ReleaseFinalBlit(blit); }
    MetalFinalBlit blit;
};

TEST_F(FinalBlitTest, OnePipelinePerTargetPixelFormat)
{
    mtl::Texture* first = KitTexture(kit, mtl::PixelFormatBGRA8Unorm);
    mtl::Texture* second = KitTexture(kit, mtl::PixelFormatBGRA8Unorm);
    mtl::Texture* other = KitTexture(kit, mtl::PixelFormatRGBA8Unorm);
    EXPECT_TRUE(PrepareFinalBlit(blit, *device, first));
    EXPECT_EQ(Lines("newFunctionWithName:\"vprog\"").size(), 1u);
    EXPECT_EQ(Lines("newFunctionWithName:\"fshader\"").size(), 1u);
    EXPECT_EQ(Lines("setLabel:\"Final Blit\"").size(), 1u);
    ASSERT_NE(blit.pipeline, nullptr);
    mtl::RenderPipelineState* pipeline = blit.pipeline;
    // The same pixel format: the pipeline stays, the target follows.
    EXPECT_TRUE(PrepareFinalBlit(blit, *device, second));
    EXPECT_EQ(blit.pipeline, pipeline);
    EXPECT_EQ(blit.target, second);
    EXPECT_EQ(Lines("newRenderPipelineStateWithDescriptor:").size(), 1u);
    EXPECT_EQ(Lines("newLibraryWithSource").size(), 1u); // the library once
    // Another format: a new pipeline.
    EXPECT_TRUE(PrepareFinalBlit(blit, *device, other));
    EXPECT_EQ(Lines("newRenderPipelineStateWithDescriptor:").size(), 2u);
    for (mtl::Texture* texture : {first, second, other})
        texture->release();
}

TEST_F(FinalBlitTest, DrawsTheSourceOverTheTargetInAPassOfItsOwn)
{
    device->BeginFrame();
    device->EnsureRenderPass();
    mtl::Texture* target = KitTexture(kit, mtl::PixelFormatBGRA8Unorm);
    ASSERT_TRUE(PrepareFinalBlit(blit, *device, target));
    const TextureID source = device->CreateTextureID();
    const std::vector<uint8_t> pixels(16 * 16 * 4, 200);
    device->UploadTexture2D(source, kTexDim2D, pixels.data(), uint32_t(pixels.size()), 16, 16, 4, 1, 0, 0);
    mtl::ClearTrace();
    DrawFinalBlit(blit, *device, source);
    const std::vector<std::string> passes = Lines("renderCommandEncoderWithDescriptor:");
    ASSERT_EQ(passes.size(), 1u);
    EXPECT_NE(passes[0].find("dontcare/store"), std::string::npos) << passes[0];
    EXPECT_EQ(Lines("setFragmentTexture:MTLTexture").size(), 1u);
    EXPECT_EQ(Lines("drawIndexedPrimitives:3 indexCount:6 indexType:0").size(), 1u);
    EXPECT_EQ(Lines("endEncoding").size(), 2u); // the open pass, then the blit's
    EXPECT_EQ(device->GetRenderEncoder(), nullptr);
    device->DeleteTexture(source);
    target->release();
}

TEST_F(FinalBlitTest, ARefusedPipelineLogsBothTexts)
{
    kit->ScriptPipelineRefusal("no blit for you");
    mtl::Texture* target = KitTexture(kit, mtl::PixelFormatBGRA8Unorm);
    LogRecorder log;
    EXPECT_TRUE(PrepareFinalBlit(blit, *device, target)); // the functions exist
    EXPECT_EQ(blit.pipeline, nullptr);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].message.find("Metal: Error creating pipeline state: no blit for you"), std::string::npos)
        << log.lines[0].message;
    kit->ScriptPipelineRefusal("");
    target->release();
}
} // namespace
