#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/metal/Tests/MetalTestFixture.h"

namespace
{
// ---- Device ---------------------------------------------------------------------------------------

TEST_F(MetalFixture, BeginFrameTwiceInOneFrameAcquiresAndAliasesOnce)
{
    ASSERT_NE(device, nullptr);
    HandDrawable("Drawable1");
    device->BeginFrame();
    device->BeginFrame();
    EXPECT_EQ(display.starts, 1);
    EXPECT_EQ(Lines("commandBuffer ->").size(), 1u);
    auto* back = static_cast<RenderSurfaceMetal*>(device->GetBackBufferColorSurface());
    ASSERT_NE(back->texture, nullptr);
    EXPECT_EQ(back->texture->label(), "Drawable1");

    // The present path reaches the drawable, and the next frame acquires a new one.
    device->PresentFrameOnDevice();
    EXPECT_EQ(display.GetPresentCount(), 1);
    EXPECT_EQ(Lines("presentDrawable:CAMetalDrawable").size(), 1u);
    HandDrawable("Drawable2");
    device->BeginFrame();
    EXPECT_EQ(display.starts, 2);
    EXPECT_EQ(static_cast<RenderSurfaceMetal*>(device->GetBackBufferColorSurface())->texture->label(), "Drawable2");
}

TEST_F(MetalFixture, TheFifthPresentWaitsForACompletedFrame)
{
    kit->SetHoldCompletion(true);
    for (int frame = 0; frame < 4; ++frame)
    {
        device->BeginFrame();
        device->PresentFrameOnDevice();
        device->EndFrame();
    }
    EXPECT_EQ(device->GetLastCompletedFrame(), 0u);

    std::atomic<bool> entered{false};
    uint32_t completedWhenDone = 99;
    std::thread fifth([&] {
        device->BeginFrame();
        entered = true;
        device->PresentFrameOnDevice();
        completedWhenDone = device->GetLastCompletedFrame();
    });
    while (!entered)
        std::this_thread::yield();
    // Nothing may get past the in-flight bound until a handler ran.
    EXPECT_EQ(device->GetLastCompletedFrame(), 0u);
    EXPECT_EQ(kit->CompleteHeld(1), 1);
    fifth.join();
    EXPECT_EQ(completedWhenDone, 1u);
    EXPECT_EQ(device->GetMetalFrameNumber(), 6u);
}

TEST_F(MetalFixture, ClearStoresOneMinusDepth)
{
    HandDrawable("Drawable");
    device->BeginFrame();
    const float colour[4] = {0.5f, 0.25f, 0, 1};
    device->Clear(kGfxClearAll, colour, 0.25f, 3);
    const std::vector<std::string> passes = Lines("renderCommandEncoderWithDescriptor:");
    ASSERT_EQ(passes.size(), 1u);
    EXPECT_NE(passes[0].find("d=MTLTexture#"), std::string::npos) << passes[0];
    EXPECT_NE(passes[0].find("clear/store (0.75)"), std::string::npos) << passes[0];
    EXPECT_NE(passes[0].find("clear/store (3)"), std::string::npos) << passes[0];
    EXPECT_NE(passes[0].find("(0.5,0.25,0,1)"), std::string::npos) << passes[0];
}

TEST_F(MetalFixture, RecordedStateSettersAnswerWhatTheySet)
{
    device->BeginFrame();
    mtl::ClearTrace();
    device->SetSRGBWrite(true);
    EXPECT_TRUE(device->GetSRGBWrite());
    device->SetScissorRect({1, 2, 3, 4});
    EXPECT_FALSE(device->IsScissorEnabled());
    EXPECT_EQ(device->GetScissorRect(), (RectInt{1, 2, 3, 4}));
    EXPECT_TRUE(mtl::TraceLines().empty()); // no pass open: nothing reaches Metal

    device->ClearRasterStateDirty();
    device->SetWireframe(true);
    EXPECT_TRUE(device->IsRasterStateDirty());
    device->ClearRasterStateDirty();
    device->SetWireframe(true);
    EXPECT_FALSE(device->IsRasterStateDirty());
    EXPECT_TRUE(device->GetWireframe());

    // Equal descriptions share a record.
    GfxRasterState raster = {};
    EXPECT_EQ(device->CreateRasterState(raster), device->CreateRasterState(raster));
    device->InvalidateState();
    EXPECT_EQ(device->GetStencilRef(), -1);
    EXPECT_TRUE(device->IsValidState());
    EXPECT_EQ(device->GetFramePresentMode(), 1);
    EXPECT_EQ(device->GetNativeGfxDevice(), kit);
}

TEST(MetalCaps, CapabilitiesFollowTheKitDevicesAnswers)
{
    struct Case
    {
        bool respondsToSampleCount;
        uint32_t sampleCounts; // kit's mask: bit 0 = 2, bit 1 = 4, bit 2 = 8
        uint32_t featureSets;
        uint32_t expectedMask;
        bool astc;
        bool resolvesDepth;
    } cases[] = {
        {true, 0x7, 0xFFFFFFFF, (1u << 2) | (1u << 4) | (1u << 8), true, true},
        {false, 0x0, 0x1, (1u << 2) | (1u << 4) | (1u << 8), false, false}, // no answer: all three
        {true, 0x2, 0x3, 1u << 4, true, false},
    };
    for (const Case& c : cases)
    {
        mtl::Device* kit = new mtl::Device("Caps GPU");
        kit->SetSampleCountAnswers(c.respondsToSampleCount, c.sampleCounts);
        kit->SetFeatureSets(c.featureSets);
        GraphicsCaps caps;
        InitMetalGraphicsCaps(caps, kit);
        EXPECT_EQ(caps.sampleCountMaskLinear[7], c.expectedMask);
        EXPECT_EQ(caps.sampleCountMaskDepth[2], c.expectedMask);
        EXPECT_EQ(caps.supportsTextureFormat[48], c.astc);
        EXPECT_EQ(caps.supportsTextureFormat[59], c.astc);
        EXPECT_FALSE(caps.supportsTextureFormat[9]);
        EXPECT_FALSE(caps.supportsTextureFormat[10]); // compressed formats decompress on upload
        EXPECT_TRUE(caps.supportsTextureFormat[4]);
        EXPECT_TRUE(caps.supportsRenderTextureFormat[22]);
        EXPECT_FALSE(caps.supportsRenderTextureFormat[20]);
        EXPECT_EQ(std::string(caps.rendererName.c_str()), "Caps GPU");
        EXPECT_EQ(std::string(caps.vendorName.c_str()), "Apple");
        EXPECT_EQ(caps.shaderLevel, 40);
        EXPECT_EQ(caps.maxTextureSize, 4096);
        EXPECT_EQ(caps.maxMRTs, 4);
        EXPECT_EQ(caps.alwaysPresentVertexChannels, 0x86u);
        EXPECT_EQ(kit->supportsFeatureSet(4), c.resolvesDepth);
        kit->release();
    }
}

TEST(MetalCreation, NoKitDeviceGivesNoDevice)
{
    MetalDisplay display(nullptr, 16, 16);
    EXPECT_EQ(CreateGfxDeviceMetal(display), nullptr);
}

// ---- Render surfaces ------------------------------------------------------------------------------

TEST_F(MetalFixture, MultisampledColourSurfacesGetAResolveTexture)
{
    struct Case
    {
        int32_t samples;
        uint8_t metalFlags;
        uint32_t textureType;
        uint32_t textureSamples;
        bool resolve;
    } cases[] = {
        {4, 0, mtl::TextureType2DMultisample, 4, true},
        {8, 0, mtl::TextureType2DMultisample, 4, true}, // at most 4
        {1, 0, mtl::TextureType2D, 1, false},
        {4, RenderSurfaceMetal::kResolved, mtl::TextureType2D, 1, true}, // resolved at creation
    };
    for (const Case& c : cases)
    {
        RenderSurfaceMetal* surface = static_cast<RenderSurfaceMetal*>(device->AllocRenderSurface(true, nullptr));
        surface->width = 64;
        surface->height = 32;
        surface->samples = c.samples;
        surface->dim = 2;
        surface->colorSurface = 1;
        surface->metalFlags = c.metalFlags;
        device->CreateColorRenderSurfacePlatform(surface, 7);
        ASSERT_NE(surface->texture, nullptr);
        EXPECT_EQ(surface->texture->textureType(), c.textureType) << c.samples;
        EXPECT_EQ(surface->texture->sampleCount(), c.textureSamples) << c.samples;
        EXPECT_EQ(surface->texture->pixelFormat(), 70u);
        ASSERT_EQ(surface->secondTexture != nullptr, c.resolve);
        if (c.resolve)
        {
            EXPECT_EQ(surface->secondTexture->textureType(), mtl::TextureType2D);
            EXPECT_EQ(surface->secondTexture->sampleCount(), 1u);
            EXPECT_EQ(surface->secondTexture->width(), 64u);
            EXPECT_EQ(surface->secondTexture->height(), 32u);
            EXPECT_EQ(surface->secondTexture->pixelFormat(), 70u);
        }
        Destroy(surface);
    }
}

TEST_F(MetalFixture, ColourFormatsFollowTheTableAndSRGBFlag)
{
    struct Case
    {
        int32_t format;
        uint32_t flags;
        uint32_t pixelFormat;
    } cases[] = {{0, 0, 80},
                 {0, kSurfaceCreateSRGB, 81},
                 {7, kSurfaceCreateSRGB, 71},
                 {2, kSurfaceCreateSRGB, 115},
                 {16, kSurfaceCreateSRGB, 11},
                 {9, 0, 92},
                 {14, 0, 55}};
    for (const Case& c : cases)
    {
        RenderSurfaceMetal* surface = Color(1, c.format, c.flags);
        ASSERT_NE(surface->texture, nullptr) << c.format;
        EXPECT_EQ(surface->texture->pixelFormat(), c.pixelFormat) << c.format;
        Destroy(surface);
    }
    // A mipmapped 3-D surface gets the full chain over all three sizes.
    RenderSurfaceMetal* volume =
        static_cast<RenderSurfaceMetal*>(device->CreateRenderColorSurface(0, 16, 8, 1, 32, 3, 0, kSurfaceCreateMipmap));
    EXPECT_EQ(volume->texture->mipmapLevelCount(), 6u);
    EXPECT_EQ(volume->texture->depth(), 32u);
    Destroy(volume);
}

TEST_F(MetalFixture, DepthSurfacesGetAStencilTextureOnlyForFormatTwo)
{
    RenderSurfaceMetal* depthOnly = Depth(1, 1);
    ASSERT_NE(depthOnly->texture, nullptr);
    EXPECT_EQ(depthOnly->texture->pixelFormat(), 252u);
    EXPECT_EQ(depthOnly->secondTexture, nullptr);

    RenderSurfaceMetal* withStencil = Depth(1, 2);
    ASSERT_NE(withStencil->secondTexture, nullptr);
    EXPECT_EQ(withStencil->secondTexture->pixelFormat(), 253u);
    EXPECT_NE(withStencil->secondTexture, withStencil->texture);

    // On a device that resolves multisampled depth, the resolve textures come at creation.
    RenderSurfaceMetal* multisampled = Depth(4, 2);
    ASSERT_NE(multisampled->depthResolveTexture, nullptr);
    ASSERT_NE(multisampled->stencilResolveTexture, nullptr);
    EXPECT_EQ(multisampled->depthResolveTexture->sampleCount(), 1u);
    EXPECT_EQ(multisampled->stencilResolveTexture->pixelFormat(), 253u);

    RenderSurfaceMetal* none = Depth(1, 0);
    EXPECT_EQ(none->texture, nullptr); // invalid format: no texture, skipped as an attachment
    for (RenderSurfaceMetal* s : {depthOnly, withStencil, multisampled, none})
        Destroy(s);
}

TEST_F(MetalFixture, AliasingTheBackBufferAgainKeepsItsResolvedBit)
{
    HandDrawable("Drawable");
    device->BeginFrame();
    RenderSurfaceBase* back = device->GetBackBufferColorSurface();
    device->SetRenderSurfaceFlags(back, RenderSurfaceMetal::kResolved, 0xFF);
    device->AliasRenderSurface(back, display.GetColorSurface());
    EXPECT_NE(static_cast<RenderSurfaceMetal*>(back)->metalFlags & RenderSurfaceMetal::kResolved, 0);
    EXPECT_EQ(static_cast<RenderSurfaceMetal*>(back)->texture->label(), "Drawable");

    // A different surface brings its own flags.
    RenderSurfaceMetal* other = Color(1);
    RenderSurfaceMetal* alias = static_cast<RenderSurfaceMetal*>(device->AllocRenderSurface(true, nullptr));
    alias->metalFlags = RenderSurfaceMetal::kResolved;
    device->AliasRenderSurface(alias, other);
    EXPECT_EQ(alias->metalFlags, 0);
    EXPECT_EQ(alias->texture, other->texture);
    EXPECT_EQ(other->texture->retainCount(), 2);
    mtl::ReleaseAndClear(alias->texture);
    device->DeallocRenderSurface(alias);
    Destroy(other);
}

TEST_F(MetalFixture, NamingLabelsTheResolveTexturesToo)
{
    RenderSurfaceMetal* colour = Color(4);
    device->SetRenderSurfaceName(colour, "Cam");
    EXPECT_EQ(colour->texture->label(), "Cam");
    EXPECT_EQ(colour->secondTexture->label(), "Cam resolved");

    RenderSurfaceMetal* depth = Depth(4, 2);
    device->SetRenderSurfaceName(depth, "Shadow");
    EXPECT_EQ(depth->texture->label(), "Shadow");
    EXPECT_EQ(depth->secondTexture->label(), "Shadow");
    EXPECT_EQ(depth->depthResolveTexture->label(), "Shadow resolved");
    EXPECT_EQ(depth->stencilResolveTexture->label(), "Shadow resolved");
    Destroy(colour);
    Destroy(depth);
}

TEST_F(MetalFixture, SurfacesRegisterAndReleaseTheirTextures)
{
    const TextureID id = device->CreateTextureID();
    RenderSurfaceMetal* surface =
        static_cast<RenderSurfaceMetal*>(device->CreateRenderColorSurface(id, 8, 8, 1, 1, 2, 0, 0));
    mtl::Texture* texture = surface->texture;
    ASSERT_EQ(device->FindMetalTexture(id), texture);
    texture->retain();
    EXPECT_EQ(texture->retainCount(), 3); // surface, identifier map, this test
    Destroy(surface);
    EXPECT_EQ(device->FindMetalTexture(id), nullptr);
    EXPECT_EQ(texture->retainCount(), 1);
    texture->release();
}

// ---- Render passes --------------------------------------------------------------------------------

TEST_F(MetalFixture, ASameSetupWithOtherLoadActionsIsIgnored)
{
    device->BeginFrame();
    RenderSurfaceMetal* colour = Color(1);
    RenderSurfaceMetal* depth = Depth(1, 2);
    colour->texture->setLabel("RT");
    RenderTargetSetup first = Setup(colour, depth);
    first.colorLoadAction[0] = 2; // don't care
    first.depthLoadAction = 1;    // clear
    device->SetRenderTargets(first);
    RenderTargetSetup second = first;
    second.colorLoadAction[0] = 1;
    second.depthLoadAction = 0;
    device->SetRenderTargets(second);
    EXPECT_EQ(device->GetActiveTargets().colorLoadAction[0], 2);

    mtl::ClearTrace();
    device->EnsureRenderPass(); // what a draw does first
    const std::vector<std::string> passes = Lines("renderCommandEncoderWithDescriptor:");
    ASSERT_EQ(passes.size(), 1u);
    EXPECT_NE(passes[0].find("c0=MTLTexture\"RT\" dontcare/store"), std::string::npos) << passes[0];
    EXPECT_NE(passes[0].find("clear/store (1)"), std::string::npos) << passes[0];
    EXPECT_NE(passes[0].find("clear/store (0)"), std::string::npos) << passes[0];
    // The viewport and scissor follow the pass's opening.
    EXPECT_EQ(Lines("setViewport:(0,0 64x32 0-1)").size(), 1u);
    device->EnsureRenderPass();
    EXPECT_EQ(Lines("renderCommandEncoderWithDescriptor:").size(), 1u);
    device->EndRenderPass();
    Destroy(colour);
    Destroy(depth);
}

TEST_F(MetalFixture, ColourOnlyClearBeforeADrawLoadsDepthAndStencil)
{
    device->BeginFrame();
    RenderSurfaceMetal* colour = Color(1);
    RenderSurfaceMetal* depth = Depth(1, 2);
    device->SetRenderTargets(Setup(colour, depth));
    mtl::ClearTrace();
    const float red[4] = {1, 0, 0, 1};
    device->Clear(kGfxClearColor, red, 1.0f, 0);
    const std::vector<std::string> passes = Lines("renderCommandEncoderWithDescriptor:");
    ASSERT_EQ(passes.size(), 1u);
    EXPECT_NE(passes[0].find("clear/store (1,0,0,1)"), std::string::npos) << passes[0];
    EXPECT_NE(passes[0].find(" load/store"), std::string::npos) << passes[0];
    EXPECT_EQ(passes[0].find("clear/store ("), passes[0].rfind("clear/store (")) << passes[0]; // only colour clears

    // A clear inside the open pass draws: the pass stays open, and the quad at the far end of
    // the orthographic range writes depth and a zero stencil, whatever the caller passed.
    Matrix4x4f world;
    world.SetIdentity();
    world.m_Data[12] = 3.0f;
    device->SetWorldMatrix(world);
    device->SetWireframe(true);
    mtl::ClearTrace();
    device->Clear(kGfxClearDepth | kGfxClearStencil, red, 0.5f, 7);
    EXPECT_TRUE(Lines("renderCommandEncoderWithDescriptor:").empty());
    EXPECT_TRUE(Lines("endEncoding").empty());
    EXPECT_EQ(Lines("setLabel:\"Hidden/InternalClearMetal\"").size(), 1u);
    const std::vector<std::string> pipelines = Lines("newRenderPipelineStateWithDescriptor:");
    ASSERT_EQ(pipelines.size(), 1u);
    EXPECT_NE(pipelines[0].find("vertex=mtlClearVertexShader fragment=mtlClearFragmentShader"), std::string::npos);
    EXPECT_NE(pipelines[0].find("mask=0"), std::string::npos) << pipelines[0]; // colour not written
    const std::vector<std::string> depthStates = Lines("newDepthStencilStateWithDescriptor:");
    ASSERT_EQ(depthStates.size(), 1u);
    EXPECT_NE(depthStates[0].find("compare=7 write=1"), std::string::npos) << depthStates[0];
    EXPECT_EQ(Lines("setStencilReferenceValue:0").size(), 1u);
    EXPECT_TRUE(Lines("setStencilReferenceValue:7").empty());
    EXPECT_EQ(Lines("setTriangleFillMode:0").size(), 1u); // wireframe off for the quad
    // One quad of four vertices: two triangles.
    const std::vector<std::string> draws = Lines("drawIndexedPrimitives:3 indexCount:6");
    EXPECT_EQ(draws.size(), 1u);
    // The caller's state is back.
    EXPECT_TRUE(device->GetWireframe());
    EXPECT_EQ(device->GetWorldMatrix().m_Data[12], 3.0f);
    EXPECT_EQ(device->GetBoundProgram(1), nullptr);

    // A second clear reuses the programs and the pipeline.
    mtl::ClearTrace();
    device->Clear(kGfxClearColor, red, 1.0f, 0);
    EXPECT_TRUE(Lines("newLibraryWithSource").empty());
    EXPECT_EQ(Lines("drawIndexedPrimitives:3 indexCount:6").size(), 1u);
    EXPECT_TRUE(Lines("renderCommandEncoderWithDescriptor:").empty());
    device->EndRenderPass();
    Destroy(colour);
    Destroy(depth);
}

TEST_F(MetalFixture, FacesSlicesAndMipLevelsPlaceTheAttachment)
{
    device->BeginFrame();
    RenderSurfaceMetal* cube = Color(1, 0, kSurfaceCreateMipmap, 4, 512, 512);
    RenderSurfaceMetal* depth = Depth(1, 1, 512, 512);
    RenderTargetSetup setup = Setup(cube, depth);
    setup.cubemapFace = 9;
    device->SetRenderTargets(setup);
    mtl::ClearTrace();
    device->EnsureRenderPass();
    const std::vector<std::string> passes = Lines("renderCommandEncoderWithDescriptor:");
    ASSERT_EQ(passes.size(), 1u);
    EXPECT_NE(passes[0].find("slice=5"), std::string::npos) << passes[0];
    device->EndRenderPass();

    RenderSurfaceMetal* wide = Color(1, 0, kSurfaceCreateMipmap, 2, 512, 256);
    RenderSurfaceMetal* wideDepth = Depth(1, 1, 512, 256);
    RenderTargetSetup mip = Setup(wide, wideDepth);
    mip.mipLevel = 3;
    device->SetRenderTargets(mip);
    EXPECT_EQ(device->GetAppliedViewport(), (RectInt{0, 0, 64, 32}));
    EXPECT_EQ(device->GetAppliedScissor(), (RectInt{0, 0, 64, 32}));
    device->DisableScissor();
    EXPECT_EQ(device->GetAppliedScissor(), (RectInt{0, 0, 512, 256})); // full size, not the mip's
    mtl::ClearTrace();
    device->EnsureRenderPass();
    EXPECT_NE(Lines("renderCommandEncoderWithDescriptor:")[0].find("level=3"), std::string::npos);
    device->EndRenderPass();
    for (RenderSurfaceMetal* s : {cube, depth, wide, wideDepth})
        Destroy(s);
}

struct TallBackBuffer : MetalFixture
{
    TallBackBuffer() : MetalFixture(640, 1136) {}
};

TEST_F(TallBackBuffer, ViewportsOnTheBackBufferAreFlipped)
{
    HandDrawable("Drawable");
    device->BeginFrame();
    device->PresentFrameOnDevice(); // the next frame binds the back buffer
    HandDrawable("Drawable");
    device->BeginFrame();
    device->SetViewport({0, 0, 100, 50});
    EXPECT_EQ(device->GetViewport(), (RectInt{0, 0, 100, 50}));
    EXPECT_EQ(device->GetAppliedViewport(), (RectInt{0, 1086, 100, 50}));
}

TEST_F(MetalFixture, PresentEndsThePassAndBindsTheBackBufferToClear)
{
    HandDrawable("Drawable");
    device->BeginFrame();
    RenderSurfaceMetal* colour = Color(1, 0, kSurfaceCreateMipmap | kSurfaceCreateAutoGenMips);
    RenderSurfaceMetal* depth = Depth(1, 1);
    device->SetRenderTargets(Setup(colour, depth));
    device->EnsureRenderPass();
    mtl::ClearTrace();
    device->PresentFrameOnDevice();
    // The pass closed, the requested mipmaps were made, then present and commit.
    const std::vector<std::string> trace = mtl::TraceLines();
    ASSERT_GE(trace.size(), 5u);
    EXPECT_NE(trace[0].find("endEncoding"), std::string::npos) << trace[0];
    EXPECT_EQ(Lines("generateMipmapsForTexture:").size(), 1u);
    EXPECT_EQ(Lines("presentDrawable:").size(), 1u);
    EXPECT_EQ(Lines(" commit").size(), 1u);
    EXPECT_EQ(device->GetActiveRenderColorSurface(0), device->GetBackBufferColorSurface());

    // The next frame's first pass on the back buffer clears it, the one after loads it.
    HandDrawable("Next");
    device->BeginFrame();
    mtl::ClearTrace();
    device->EnsureRenderPass();
    device->EndRenderPass();
    device->EnsureRenderPass();
    const std::vector<std::string> passes = Lines("renderCommandEncoderWithDescriptor:");
    ASSERT_EQ(passes.size(), 2u);
    EXPECT_NE(passes[0].find("c0=MTLTexture\"Next\" clear/store (0,0,0,0)"), std::string::npos) << passes[0];
    EXPECT_NE(passes[0].find("clear/store (1)"), std::string::npos) << passes[0];
    EXPECT_NE(passes[1].find("c0=MTLTexture\"Next\" load/store"), std::string::npos) << passes[1];
    Destroy(colour);
    Destroy(depth);
}
} // namespace

// ---- Buffers and constants ----------------------------------------------------------------------

namespace
{
BufferMetal* AsMetal(GfxBuffer* buffer)
{
    return static_cast<BufferMetal*>(buffer);
}

TEST_F(MetalFixture, StaticUpdatesMakeNewBuffersAndDynamicOnesFillEveryCopy)
{
    GfxBuffer* vertices = device->CreateVertexBuffer();
    const char data[16] = "static vertices";
    device->UpdateBuffer(vertices, 0, 0, sizeof(data), data, 0);
    mtl::Buffer* first = AsMetal(vertices)->CurrentMetalBuffer();
    first->retain();
    device->UpdateBuffer(vertices, 0, 0, sizeof(data), data, 0);
    EXPECT_NE(AsMetal(vertices)->CurrentMetalBuffer(), first);
    first->release();
    EXPECT_EQ(AsMetal(vertices)->copies[1].buffer, nullptr);

    GfxBuffer* indices = device->CreateIndexBuffer();
    const uint16_t ones[4] = {1, 1, 1, 1};
    device->UpdateBuffer(indices, 1, 0, sizeof(ones), nullptr, 0);
    const uint16_t values[4] = {1, 2, 3, 4};
    device->UpdateBuffer(indices, 1, 0, sizeof(values), values, 0);
    for (const BufferMetal::Copy& copy : AsMetal(indices)->copies)
    {
        ASSERT_NE(copy.buffer, nullptr);
        EXPECT_EQ(std::memcmp(copy.buffer->contents(), values, sizeof(values)), 0);
    }
    EXPECT_EQ(indices->GetBufferSize(), 8u);
    EXPECT_EQ(device->GetBufferCount(kGfxBufferIndex), 1u);
    // Going back to static keeps one copy.
    device->UpdateBuffer(indices, 0, 0, sizeof(ones), ones, 0);
    EXPECT_EQ(AsMetal(indices)->copies[3].buffer, nullptr);
    EXPECT_EQ(AsMetal(indices)->current, 0);
    device->DeleteBuffer(vertices);
    device->DeleteBuffer(indices);
    EXPECT_EQ(device->GetBufferCount(kGfxBufferIndex), 0u);
}

TEST_F(MetalFixture, DynamicWritesMoveToTheNextCopyOncePerFrame)
{
    GfxBuffer* buffer = device->CreateVertexBuffer();
    device->UpdateBuffer(buffer, 1, 0, 64, nullptr, 0);
    device->BeginFrame();
    uint8_t* a = static_cast<uint8_t*>(device->BeginBufferWrite(buffer, 0, 16));
    std::memcpy(a, "first frame", 12);
    device->EndBufferWrite(buffer, 16);
    uint8_t* b = static_cast<uint8_t*>(device->BeginBufferWrite(buffer, 16, 16));
    device->EndBufferWrite(buffer, 16);
    EXPECT_EQ(b, a + 16); // same copy
    EXPECT_EQ(AsMetal(buffer)->copies[AsMetal(buffer)->current].writeOffset, -1);
    const int32_t firstCopy = AsMetal(buffer)->current;
    EXPECT_EQ(device->BeginBufferWrite(buffer, 60, 16), nullptr); // past the end

    kit->SetHoldCompletion(true);
    for (int frame = 0; frame < 4; ++frame)
    {
        device->PresentFrameOnDevice();
        device->BeginFrame();
        if (frame < 3)
        {
            device->BeginBufferWrite(buffer, 0, 16);
            EXPECT_EQ(AsMetal(buffer)->current, (firstCopy + frame + 1) % 4);
        }
    }
    // Frame 5 comes back to the first frame's copy while the GPU completed nothing: the copy is
    // replaced by a twin that keeps its contents.
    mtl::Buffer* busy = AsMetal(buffer)->copies[firstCopy].buffer;
    busy->retain();
    uint8_t* again = static_cast<uint8_t*>(device->BeginBufferWrite(buffer, 0, 16));
    EXPECT_EQ(AsMetal(buffer)->current, firstCopy);
    EXPECT_NE(AsMetal(buffer)->copies[firstCopy].buffer, busy);
    EXPECT_EQ(std::memcmp(again, "first frame", 12), 0);
    busy->release();
    device->DeleteBuffer(buffer);
}

TEST(MetalConstantRing, DrawBlocksAreAlignedAndMoveOnWhenFull)
{
    mtl::Device* kit = new mtl::Device("Ring GPU");
    {
        ConstantRingMetal ring;
        ring.SetDevice(kit);
        ring.StartFrame(12, 0);
        ASSERT_NE(ring.CurrentBuffer(), nullptr);
        EXPECT_EQ(ring.CurrentBuffer()->label(), "ConstBuffer_12");

        ring.BeginDrawBlock();
        EXPECT_EQ(ring.AllocateConstantBuffer(1, 100, 0), 0);
        ring.FinishDrawBlock(12, 0);
        EXPECT_EQ(ring.GetBlockSize(), 128);
        std::memset(ring.BlockPointer(1, 0), 0x5A, 100);
        ring.CopyDrawBlockForward(12, 0);
        EXPECT_EQ(ring.GetCursor(), 128);             // the next draw starts 128 bytes later...
        EXPECT_EQ(ring.BlockPointer(1, 0)[99], 0x5A); // ...from the last draw's values

        // Fill the buffer up to where the next block no longer fits.
        mtl::Buffer* first = ring.CurrentBuffer();
        while (ring.GetCursor() + 2 * 128 <= ConstantRingMetal::kBufferSize)
            ring.CopyDrawBlockForward(12, 0);
        ring.CopyDrawBlockForward(12, 0);
        EXPECT_NE(ring.CurrentBuffer(), first);
        EXPECT_EQ(ring.GetCursor(), 0);
        EXPECT_EQ(ring.BlockPointer(1, 0)[0], 0x5A); // carried into the next buffer

        // A bigger block that does not fit the rest goes to offset 0 of the next buffer.
        ring.BeginDrawBlock();
        ring.AllocateConstantBuffer(2, ConstantRingMetal::kBufferSize - 64, 3);
        ring.FinishDrawBlock(12, 0);
        EXPECT_EQ(ring.GetCursor(), 0);
        EXPECT_EQ(ring.GetCurrentIndex(), 2);
    }
    kit->release();
}

TEST(MetalConstantRing, CarriedBlockEqualsTheFrozenOneByteForByte)
{
    // One constant buffer or several, from one 64-byte piece to many; the last case is carried
    // across the end of a buffer.
    struct Case
    {
        std::vector<int32_t> sizes;
        bool nearEnd;
    };
    const Case cases[] = {
        {{1}, false}, {{100}, false}, {{64, 65}, false}, {{16, 4000, 3}, false}, {{100, 200}, true},
    };
    mtl::Device* kit = new mtl::Device("Ring GPU");
    for (const Case& test : cases)
    {
        ConstantRingMetal ring;
        ring.SetDevice(kit);
        ring.StartFrame(5, 4);
        if (test.nearEnd)
        {
            // The 384-byte block then starts 448 bytes before the end: its copy no longer fits.
            ring.BeginDrawBlock();
            ring.AllocateConstantBuffer(1, ConstantRingMetal::kBufferSize - 448, 0);
            ring.FinishDrawBlock(5, 4);
        }
        ring.BeginDrawBlock();
        for (size_t i = 0; i < test.sizes.size(); ++i)
            ring.AllocateConstantBuffer(1 + int32_t(i % 2), test.sizes[i], int32_t(i));
        ring.FinishDrawBlock(5, 4);
        const int32_t blockSize = ring.GetBlockSize();
        uint8_t* frozen = static_cast<uint8_t*>(ring.CurrentBuffer()->contents()) + ring.GetCursor();
        for (int32_t i = 0; i < blockSize; ++i)
            frozen[i] = uint8_t(i * 7 + 3);
        const std::vector<uint8_t> expected(frozen, frozen + blockSize);
        const mtl::Buffer* before = ring.CurrentBuffer();

        ring.CopyDrawBlockForward(5, 4);
        EXPECT_EQ(ring.CurrentBuffer() != before, test.nearEnd);
        const uint8_t* carried = static_cast<const uint8_t*>(ring.CurrentBuffer()->contents()) + ring.GetCursor();
        EXPECT_EQ(std::vector<uint8_t>(carried, carried + blockSize), expected) << "block of " << blockSize;
        EXPECT_EQ(std::vector<uint8_t>(frozen, frozen + blockSize), expected); // never written again
    }
    kit->release();
}

TEST(MetalConstantRing, ACarriedBlockIsInPlaceWhereverTheNextDrawReachesIt)
{
    // A 192-byte block (two constant buffers) written at 0 and carried forward: each way the next
    // draw can reach its block finds the frozen bytes there; a draw that lays out a block of its
    // own, or a new frame, lands where it would have had the carry been copied at once.
    enum Reach
    {
        kWrite,
        kBind,
        kBuffer,
        kGrow,
        kCarryAgain,
        kOwnBlock,
        kNextFrame
    };
    struct Case
    {
        Reach reach;
        int32_t cursor;  // where the next draw's block starts
        int32_t carried; // where the frozen bytes must be found (-1: nowhere)
    };
    const Case cases[] = {
        {kWrite, 192, 192},      {kBind, 192, 192},    {kBuffer, 192, 192}, {kGrow, 192, 192},
        {kCarryAgain, 384, 384}, {kOwnBlock, 384, -1}, {kNextFrame, 0, -1},
    };
    mtl::Device* kit = new mtl::Device("Ring GPU");
    for (const Case& test : cases)
    {
        ConstantRingMetal ring;
        ring.SetDevice(kit);
        ring.StartFrame(5, 4);
        ring.BeginDrawBlock();
        ring.AllocateConstantBuffer(1, 100, 0);
        ring.AllocateConstantBuffer(2, 16, 3);
        ring.FinishDrawBlock(5, 4);
        ASSERT_EQ(ring.GetBlockSize(), 192);
        uint8_t* contents = static_cast<uint8_t*>(ring.CurrentBuffer()->contents());
        for (int32_t i = 0; i < 192; ++i)
            ring.BlockPointer(1, 0)[i] = uint8_t(i * 5 + 1);
        const std::vector<uint8_t> frozen(contents, contents + 192);
        ring.CopyDrawBlockForward(5, 4);
        EXPECT_EQ(ring.GetCursor(), 192) << test.reach;

        switch (test.reach)
        {
            case kWrite: EXPECT_EQ(ring.BlockPointer(2, 3), contents + 192 + 128); break;
            case kBind: EXPECT_EQ(ring.BlockOffset(2, 3), 192 + 128); break;
            case kBuffer: contents = static_cast<uint8_t*>(ring.CurrentBuffer()->contents()); break;
            case kGrow: EXPECT_EQ(ring.AllocateConstantBuffer(1, 64, 5), 192); break;
            case kCarryAgain:
                ring.CopyDrawBlockForward(5, 4);
                ring.BlockPointer(1, 0);
                break;
            case kOwnBlock: ring.BeginDrawBlock(); break;
            case kNextFrame: ring.StartFrame(6, 5); break;
        }
        EXPECT_EQ(ring.GetCursor(), test.cursor) << test.reach;
        if (test.carried >= 0)
            EXPECT_EQ(std::vector<uint8_t>(contents + test.carried, contents + test.carried + 192), frozen)
                << test.reach;
        else
            // Nothing reads a block stepped over: its bytes are never written.
            EXPECT_EQ(std::vector<uint8_t>(contents + 192, contents + 384), std::vector<uint8_t>(192, 0)) << test.reach;
        EXPECT_EQ(std::vector<uint8_t>(contents, contents + 192), frozen) << test.reach; // never written again
    }
    kit->release();
}

TEST(MetalConstantRing, ABlockReachedAndCarriedOnKeepsItsBytesAndOffsetsIntoTheNextBuffer)
{
    // A draw's block written once, then carried forward draw after draw by draws that only reach
    // it, in turn through each way there is to its bytes, until the copy has gone past the end of
    // two buffers: each copy sits right behind the last one, or at 0 of the next buffer once it
    // no longer fits, with the frozen bytes and the constant buffers at their offsets.
    struct Case
    {
        std::vector<int32_t> sizes; // allocated at (1, 0), (2, 3), (1, 5)...
        int32_t blockSize;
    };
    const Case cases[] = {{{100}, 128}, {{100, 16}, 192}, {{64, 1000, 200}, 1344}};
    const int32_t bindings[][2] = {{1, 0}, {2, 3}, {1, 5}};
    mtl::Device* kit = new mtl::Device("Ring GPU");
    for (const Case& test : cases)
    {
        ConstantRingMetal ring;
        ring.SetDevice(kit);
        ring.StartFrame(5, 4);
        ring.BeginDrawBlock();
        std::vector<int32_t> offsets;
        for (size_t i = 0; i < test.sizes.size(); ++i)
            offsets.push_back(ring.AllocateConstantBuffer(bindings[i][0], test.sizes[i], bindings[i][1]));
        ring.FinishDrawBlock(5, 4);
        ASSERT_EQ(ring.GetBlockSize(), test.blockSize);
        std::vector<uint8_t> frozen(size_t(test.blockSize));
        for (int32_t i = 0; i < test.blockSize; ++i)
            frozen[size_t(i)] = uint8_t(i * 11 + 5);
        std::memcpy(ring.BlockPointer(1, 0), frozen.data(), frozen.size());

        int32_t cursor = 0;
        int32_t switches = 0;
        for (int32_t draw = 0; switches < 2; ++draw)
        {
            const mtl::Buffer* before = ring.CurrentBuffer();
            ring.CopyDrawBlockForward(5, 4);
            const bool fits = cursor + 2 * test.blockSize <= ConstantRingMetal::kBufferSize;
            cursor = fits ? cursor + test.blockSize : 0;
            switches += fits ? 0 : 1;
            ASSERT_EQ(ring.GetCursor(), cursor) << test.blockSize << " draw " << draw;
            const uint8_t* contents = nullptr;
            switch (draw % 3)
            {
                case 0: contents = ring.BlockPointer(1, 0) - cursor; break;
                case 1: EXPECT_EQ(ring.BlockOffset(1, 0), cursor); break;
                case 2: break;
            }
            mtl::Buffer* buffer = ring.CurrentBuffer();
            ASSERT_EQ(buffer != before, !fits) << test.blockSize << " draw " << draw;
            if (contents == nullptr)
                contents = static_cast<const uint8_t*>(buffer->contents());
            ASSERT_EQ(contents, buffer->contents());
            ASSERT_EQ(std::memcmp(contents + cursor, frozen.data(), frozen.size()), 0)
                << test.blockSize << " draw " << draw;
            for (size_t i = 0; i < offsets.size(); ++i)
            {
                ASSERT_EQ(ring.BlockOffset(bindings[i][0], bindings[i][1]), cursor + offsets[i]) << draw;
                ASSERT_EQ(ring.BlockPointer(bindings[i][0], bindings[i][1]), contents + cursor + offsets[i]) << draw;
            }
        }
    }
    kit->release();
}

TEST(MetalConstantRing, WithoutABufferNothingIsCarried)
{
    // No device, so no ring buffer: the blocks are still laid out and bound at their offsets, but
    // there are no bytes to carry, and each block follows the last one directly.
    ConstantRingMetal ring;
    ring.StartFrame(5, 4);
    ASSERT_EQ(ring.CurrentBuffer(), nullptr);
    for (int32_t draw = 0; draw < 3; ++draw)
    {
        ring.BeginDrawBlock();
        ring.AllocateConstantBuffer(1, 100, 0);
        ring.AllocateConstantBuffer(2, 16, 3);
        ring.FinishDrawBlock(5, 4);
        EXPECT_EQ(ring.GetCursor(), draw * 192);
        EXPECT_EQ(ring.BlockPointer(2, 3), nullptr);
        EXPECT_EQ(ring.BlockOffset(2, 3), draw * 192 + 128);
        ring.CopyDrawBlockForward(5, 4);
        EXPECT_EQ(ring.GetCursor(), draw * 192) << draw;
        EXPECT_EQ(ring.GetBlockSize(), 192);
    }
}

TEST(MetalConstantRing, StartingABlockForgetsTheOffsetsOfEveryEarlierOne)
{
    mtl::Device* kit = new mtl::Device("Ring GPU");
    {
        ConstantRingMetal ring;
        ring.SetDevice(kit);
        ring.StartFrame(5, 4);
        ring.BeginDrawBlock();
        ring.AllocateConstantBuffer(1, 100, 0);
        EXPECT_EQ(ring.AllocateConstantBuffer(2, 16, 3), 128);
        ring.FinishDrawBlock(5, 4);
        const int32_t first = ring.GetCursor();
        EXPECT_EQ(ring.BlockOffset(2, 3), first + 128);
        // The next block places only the vertex stage's buffer: the fragment one reads as 0.
        ring.BeginDrawBlock();
        ring.AllocateConstantBuffer(1, 100, 0);
        ring.FinishDrawBlock(5, 4);
        EXPECT_EQ(ring.GetCursor(), first + 192);
        EXPECT_EQ(ring.BlockOffset(2, 3), first + 192);
        EXPECT_EQ(ring.BlockPointer(2, 3), ring.BlockPointer(1, 0));
        // Bindings outside the table read as 0 too, never beyond it.
        EXPECT_EQ(ring.BlockOffset(2, 31), ring.GetCursor());
        EXPECT_EQ(ring.BlockPointer(2, 31), nullptr);

        // Block numbers that come round again after 2^32 blocks must not revive old offsets.
        ring.SetBlockNumberForTest(0xFFFFFFFFu);
        for (int block = 0; block < 8; ++block)
        {
            ring.BeginDrawBlock();
            ring.AllocateConstantBuffer(1, 100, 0);
            ring.FinishDrawBlock(5, 4);
            EXPECT_EQ(ring.BlockOffset(2, 3), ring.GetCursor()) << block;
        }
    }
    kit->release();
}

// The ring's placement arithmetic written out plainly, one field for each quantity: the ring
// packs some of them together, and every call sequence must still place blocks as this does.
struct RingModel
{
    int32_t cursor = 0;
    int32_t carried = 0;
    int32_t blockSize = 0;
    uint32_t block = 1;
    uint64_t offsets[ConstantRingMetal::kStages][ConstantRingMetal::kBindings] = {};
    int32_t bufferSwitches = 0;

    void NextBuffer()
    {
        cursor = 0;
        carried = 0;
        ++bufferSwitches;
    }
    void ResetOffsets()
    {
        if (++block == 0)
        {
            std::memset(offsets, 0, sizeof(offsets));
            block = 1;
        }
    }
    void FinishCarry()
    {
        if (carried != 0)
            cursor += blockSize;
        carried = 0;
    }
    int32_t Offset(int32_t stage, int32_t binding) const
    {
        const uint64_t entry = offsets[stage][binding];
        return uint32_t(entry >> 32) == block ? int32_t(uint32_t(entry)) : 0;
    }
    void Begin()
    {
        const int32_t next = cursor + (blockSize << carried);
        ResetOffsets();
        cursor = next;
        carried = 0;
        blockSize = 0;
    }
    int32_t Allocate(int32_t stage, int32_t size, int32_t binding)
    {
        FinishCarry();
        const int32_t offset = blockSize;
        offsets[stage][binding] = (uint64_t(block) << 32) | uint32_t(offset);
        blockSize = (offset + size + 63) & ~63;
        return offset;
    }
    void Finish()
    {
        blockSize = (blockSize + 63) & ~63;
        if (cursor + blockSize > ConstantRingMetal::kBufferSize)
            NextBuffer();
    }
    void Forward()
    {
        if (blockSize <= 0)
            return;
        FinishCarry();
        if (cursor + 2 * blockSize > ConstantRingMetal::kBufferSize)
            NextBuffer();
        else
            carried = 1;
    }
    int32_t BlockOffset(int32_t stage, int32_t binding)
    {
        FinishCarry();
        return cursor + Offset(stage, binding);
    }
    void StartFrame()
    {
        NextBuffer();
        ResetOffsets();
        blockSize = 0;
    }
};

TEST(MetalConstantRing, PlacesBlocksAsThePlainArithmeticDoesOverEveryCallSequence)
{
    // Each letter a call: B begin a block, a/b/c allocate 100 bytes at (1,0), 16 at (2,3) or
    // 200000 at (1,5), f finish it, w carry it forward, p write through (1,0), o bind (2,3),
    // n start a frame, W set the block number to 2^32 - 2 (two blocks before it comes round).
    struct Case
    {
        const char* calls;
        int repeats;
    };
    const Case cases[] = {
        {"Bafpw", 3000},           // the plain draw, through the end of several buffers
        {"Babfpow", 1500},         // two buffers a block, bound as well as written
        {"Bafw", 3000},            // carried and never reached
        {"Bafwwwp", 1500},         // carried again before anyone reached it
        {"Bcfpw", 8},              // blocks too big to be carried within a buffer
        {"BafpwaBf", 1500},        // a carried block grown by the next draw
        {"WBafpwBafwpBbfo", 1500}, // block numbers coming round with a block carried
        {"WBafwBBbfoBafp", 1500},  // ... and with a block stepped over
        {"BaffwpBafwfp", 2000},    // a block finished twice, before and after its carry
        {"BafwnBbfpw", 200},       // a new frame while a block is carried
        {"WnBafpBafpBbfo", 30},    // a new frame as the numbers come round
        {"Babfpwowpo", 1500},      // a block of two buffers carried on and bound each time
        {"BabfoBbafpow", 1500},    // a buffer placed above 0, then at 0 by the next block
        {"Bafawpo", 1500},         // allocated again after it was finished
    };
    mtl::Device* kit = new mtl::Device("Ring GPU");
    for (const Case& test : cases)
    {
        ConstantRingMetal ring;
        ring.SetDevice(kit);
        RingModel model;
        ring.StartFrame(5, 4);
        model.StartFrame();
        // Every buffer is still busy (frame 5, 4 completed): each move to another buffer changes
        // the slot or grows the ring, so the pair tells a move apart without touching a carry.
        int32_t place = ring.GetCurrentIndex() * 1000 + ring.GetBufferCount();
        int32_t switches = 1;
        for (int repeat = 0; repeat < test.repeats; ++repeat)
            for (const char* call = test.calls; *call != 0; ++call)
            {
                switch (*call)
                {
                    case 'B':
                        ring.BeginDrawBlock();
                        model.Begin();
                        break;
                    case 'a': ASSERT_EQ(ring.AllocateConstantBuffer(1, 100, 0), model.Allocate(1, 100, 0)); break;
                    case 'b': ASSERT_EQ(ring.AllocateConstantBuffer(2, 16, 3), model.Allocate(2, 16, 3)); break;
                    case 'c': ASSERT_EQ(ring.AllocateConstantBuffer(1, 200000, 5), model.Allocate(1, 200000, 5)); break;
                    case 'f':
                        ring.FinishDrawBlock(5, 4);
                        model.Finish();
                        break;
                    case 'w':
                        ring.CopyDrawBlockForward(5, 4);
                        model.Forward();
                        break;
                    case 'p':
                    {
                        const uint8_t* pointer = ring.BlockPointer(1, 0);
                        ASSERT_EQ(pointer - static_cast<uint8_t*>(ring.CurrentBuffer()->contents()),
                                  model.BlockOffset(1, 0));
                        break;
                    }
                    case 'o': ASSERT_EQ(ring.BlockOffset(2, 3), model.BlockOffset(2, 3)); break;
                    case 'n':
                        ring.StartFrame(5, 4);
                        model.StartFrame();
                        break;
                    case 'W':
                        ring.SetBlockNumberForTest(0xFFFFFFFEu);
                        model.block = 0xFFFFFFFEu;
                        break;
                }
                ASSERT_EQ(ring.GetCursor(), model.cursor + (model.carried != 0 ? model.blockSize : 0))
                    << test.calls << " repeat " << repeat << " at " << *call;
                ASSERT_EQ(ring.GetBlockSize(), model.blockSize) << test.calls << " repeat " << repeat;
                const int32_t now = ring.GetCurrentIndex() * 1000 + ring.GetBufferCount();
                switches += now != place ? 1 : 0;
                place = now;
                ASSERT_EQ(switches, model.bufferSwitches) << test.calls << " repeat " << repeat << " at " << *call;
            }
        EXPECT_GT(model.bufferSwitches, 1) << test.calls; // each sequence reaches past a buffer's end
    }
    kit->release();
}

TEST(MetalConstantRing, BusyBuffersGrowTheRingAndIdleOnesShrinkIt)
{
    mtl::Device* kit = new mtl::Device("Ring GPU");
    {
        ConstantRingMetal ring;
        ring.SetDevice(kit);
        // Twelve frames with the GPU never completing: every slot is busy when it comes round.
        for (uint32_t frame = 1; frame <= 12; ++frame)
            ring.StartFrame(frame, 0);
        EXPECT_EQ(ring.GetBufferCount(), 12);
        // Sixty presents during which the GPU caught up and the ring stayed largely free.
        for (int i = 0; i < 60; ++i)
            ring.EndFrameConstantRing(100);
        // 12 free every time: (12 - 1) / 3 = 3 removed.
        EXPECT_EQ(ring.GetBufferCount(), 9);
        ring.StartFrame(101, 100);
        EXPECT_EQ(ring.GetBufferCount(), 9); // a free slot is reused, not added
    }
    kit->release();
}
} // namespace
