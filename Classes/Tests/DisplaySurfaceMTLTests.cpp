// The Metal form of the display surface record on the recording Metal kit: the recreation table it
// shares with the OpenGL ES record, the layer's configuration, the frame's drawable, targets of
// their own, multisampling, the texture cache, the rendering API's choice and three frames of the
// player's frame step against a kept trace.
#include "Classes/DisplaySurfaceMTL.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "Classes/CVTextureCache.h"
#include "Classes/DisplaySurfaceRecreation.h"
#include "Classes/QuellinView.h"
#include "Classes/RenderPluginDelegate.h"
#include "Classes/Tests/WindowShellFixture.h"
#include "Kits/Metal/Metal.h"
#include "Kits/SystemShell/AVFoundation/Media.h"
#include "Kits/SystemShell/OpenGLES/GLContext.h"
#include "Kits/SystemShell/Seam/ShellFunctions.h"
#include "Kits/SystemShell/UIKit/View.h"

using plat::Value;

namespace
{
std::string Rebuilt(const SurfaceRecreation& r)
{
    std::string text;
    text += r.system ? "S" : "-";
    text += r.target ? "T" : "-";
    text += r.depth ? "D" : "-";
    text += r.engine ? "E" : "-";
    return text;
}

const EngineFakeSurface& Fake(const RenderSurfaceBase* surface)
{
    return EngineFakeSurfaceOrNone(surface);
}

// A shell whose rendering API is Metal on the recording kit: the framework switched on, the
// candidates [4], and a record over a layer of its own on the system default device.
class MetalShell : public WindowShellFixture
{
protected:
    void SetUp() override
    {
        WindowShellFixture::SetUp();
        mtl::SetFrameworkInstalled(true);
        EngineFakeRecorder().setAnswer("QuellinSelectRenderingAPIs", Value::array({Value::numberWithInt(4)}));
        controller->selectRenderingAPI();
        ASSERT_EQ(controller->renderingAPI(), apiMetal);
        device = GetRenderingSurfaceObject();
        ASSERT_NE(device, nullptr);
        InitRenderingMTL();
        mtl::ClearTrace();
    }
    void TearDown() override
    {
        if (surface.renderingAPI == apiMetal)
            DestroySurfaceMTL(surface);
        mtl::ReleaseAndClear(layer);
        device->SetSampleCountAnswers(true, (1u << 0) | (1u << 1) | (1u << 2));
        SetEngineFakeMetalCommandBuffer(nullptr);
        SetEngineFakeFrame(nullptr);
        ResetRenderingMTLForTests();
        mtl::SetFrameworkInstalled(false);
        WindowShellFixture::TearDown();
        EXPECT_EQ(EngineFakeLiveSurfaces(), 0) << "engine surfaces outlived their record";
    }
    void makeRecord(uint32_t width, uint32_t height)
    {
        layer = new mtl::MetalLayer();
        layer->setDrawableSize(width, height);
        InitSurfaceMTL(surface, layer, device);
    }
    // One frame as the device runs it: the drawable, a command buffer that presents it, the end.
    void runFrame()
    {
        StartFrameMTL(surface);
        mtl::CommandBuffer* commands = surface.commandQueue->commandBuffer();
        SetEngineFakeMetalCommandBuffer(commands);
        PreparePresentMTL(surface);
        PresentMTL(surface);
        EndFrameMTL(surface);
        commands->commit();
        commands->waitUntilCompleted();
        SetEngineFakeMetalCommandBuffer(nullptr);
        commands->release();
    }

    mtl::Device* device = nullptr;
    mtl::MetalLayer* layer = nullptr;
    QuellinDisplaySurfaceMTL surface{};
};

// ---- The recreation decision both records share ---------------------------------------------------

// The same requests against both records: what each rebuilds is the same table. The Metal record
// runs a frame between requests (its system buffers are there only while it holds a drawable's
// texture, as the OpenGL ES record's are while its framebuffer exists).
class SurfaceRecreation_ : public MetalShell
{
};

struct RecreationStep
{
    const char* what;
    RenderingSurfaceParams params;
    const char* rebuilt;
};

const RecreationStep kRecreationSteps[] = {
    {"first: everything", {0, -1, -1, 0, 0, 0}, "STDE"},
    {"same size and parameters: nothing", {0, -1, -1, 0, 0, 0}, "----"},
    {"explicit drawable size: nothing", {0, 320, 240, 0, 0, 0}, "----"},
    {"a smaller rendering size: target, depth, engine", {0, 160, 120, 0, 0, 0}, "-TDE"},
    {"4 samples without MSAA: nothing (stored as 0)", {4, 160, 120, 0, 0, 0}, "----"},
    {"no depth and stencil: the depth buffer only", {0, 160, 120, 0, 1, 0}, "--D-"},
    {"srgb alone: nothing", {0, 160, 120, 1, 1, 0}, "----"},
    {"the texture cache: target, depth, engine", {0, 160, 120, 1, 1, 1}, "-TDE"},
    {"back to the drawable size without the cache", {0, 0, 0, 1, 1, 0}, "-TDE"},
};

TEST_F(SurfaceRecreation_, OneTableForBothRecords)
{
    // OpenGL ES: MSAA unsupported, on a context of its own, under a controller that chose ES 3
    // (the texture cache follows the selected API).
    auto es = std::make_shared<QuellinAppController>();
    EngineFakeRecorder().setAnswer("QuellinSelectRenderingAPIs", Value::array({Value::numberWithInt(3)}));
    plat::Application::shared().setDelegate(es);
    es->selectRenderingAPI();
    ASSERT_EQ(es->renderingAPI(), apiOpenGLES3);
    std::shared_ptr<plat::GLContext> context = plat::GLContext::create(3);
    ASSERT_TRUE(context);
    ASSERT_TRUE(plat::GLContext::setCurrentContext(context.get()));
    SetGLESSurfaceCapsForTests({true, false, true});
    auto view = std::make_shared<plat::View>(plat::Rect{0, 0, 160, 120});
    view->setContentScaleFactor(2);
    QuellinDisplaySurfaceGLES gles{};
    gles.layer = &view->layer();
    gles.context = context;
    gles.renderingAPI = apiOpenGLES3;

    // Metal: the same drawable size, MSAA unsupported until InitRenderingMTL.
    ResetRenderingMTLForTests();
    makeRecord(320, 240);

    std::vector<std::string> glesRebuilt, metalRebuilt, expected;
    for (const RecreationStep& step : kRecreationSteps)
    {
        expected.push_back(std::string(step.what) + ": " + step.rebuilt);
        plat::Application::shared().setDelegate(es);
        glesRebuilt.push_back(std::string(step.what) + ": " + Rebuilt(RecreateSurfaceGLES(gles, step.params)));
        plat::Application::shared().setDelegate(controller);
        metalRebuilt.push_back(std::string(step.what) + ": " + Rebuilt(RecreateSurfaceMTL(surface, step.params)));
        runFrame();
        StartFrameMTL(surface); // the next request comes inside a frame
    }
    EXPECT_EQ(glesRebuilt, expected);
    EXPECT_EQ(metalRebuilt, expected);
    for (const QuellinDisplaySurfaceBase* record : {static_cast<const QuellinDisplaySurfaceBase*>(&gles),
                                                    static_cast<const QuellinDisplaySurfaceBase*>(&surface)})
    {
        EXPECT_EQ(record->sampleCount, 0);
        EXPECT_EQ(record->srgb, 1);
        EXPECT_EQ(record->targetWidth, 320u);
    }
    plat::Application::shared().setDelegate(es);
    DestroySurfaceGLES(gles);
    es->releaseMainDisplay();
    plat::Application::shared().setDelegate(controller);
    plat::GLContext::setCurrentContext(nullptr);
}

TEST_F(SurfaceRecreation_, TheDecisionStoresTheRequest)
{
    struct Case
    {
        const char* what;
        bool msaa;
        RenderingSurfaceParams params;
        uint32_t targetWidth, targetHeight;
        int32_t storedSamples;
    };
    const Case cases[] = {
        {"sizes of 0 or less are the drawable's", true, {4, 0, -3, 0, 0, 0}, 640, 360, 4},
        {"a rendering size of its own", true, {2, 320, 180, 0, 0, 0}, 320, 180, 2},
        {"without MSAA the count is 0", false, {4, -1, -1, 0, 0, 0}, 640, 360, 0},
    };
    for (const Case& c : cases)
    {
        QuellinDisplaySurfaceBase record{};
        const SurfaceRecreation plan = DecideSurfaceRecreation(record, 640, 360, c.params, c.msaa, false);
        EXPECT_EQ(Rebuilt(plan), "STDE") << c.what;
        EXPECT_EQ(record.systemWidth, 640u) << c.what;
        EXPECT_EQ(record.targetWidth, c.targetWidth) << c.what;
        EXPECT_EQ(record.targetHeight, c.targetHeight) << c.what;
        EXPECT_EQ(record.sampleCount, c.storedSamples) << c.what;
        // The same request again rebuilds nothing, unless the system buffers went.
        EXPECT_EQ(Rebuilt(DecideSurfaceRecreation(record, 640, 360, c.params, c.msaa, false)), "----") << c.what;
        EXPECT_EQ(Rebuilt(DecideSurfaceRecreation(record, 640, 360, c.params, c.msaa, true)), "S--E") << c.what;
    }
}

// ---- The Metal record ------------------------------------------------------------------------------

class DisplaySurfaceMTL : public MetalShell
{
};

TEST_F(DisplaySurfaceMTL, TheLayerIsConfiguredAndItsFormatFollowsSrgb)
{
    for (const int32_t srgb : {0, 1})
    {
        makeRecord(64, 32);
        layer->setLabel("layer");
        mtl::ClearTrace();
        // A smaller rendering size: the target texture takes the same format.
        RecreateSurfaceMTL(surface, {0, 32, 16, srgb, 0, 0});
        const uint32_t format = srgb != 0 ? 81u : 80u;
        EXPECT_EQ(surface.colorFormat, format);
        EXPECT_EQ(layer->pixelFormat(), format);
        ASSERT_NE(surface.targetColorTexture, nullptr);
        EXPECT_EQ(surface.targetColorTexture->pixelFormat(), format);
        EXPECT_EQ(surface.targetColorTexture->label(), "targetColorRT");
        EXPECT_EQ(surface.targetColorTexture->width(), 32u);
        EXPECT_EQ(layer->device(), device);
        EXPECT_FALSE(layer->framebufferOnly());
        EXPECT_FALSE(layer->presentsWithTransaction());
        EXPECT_TRUE(layer->drawsAsynchronously());
        EXPECT_EQ(layer->backgroundColor().alpha, 1.0);
        StartFrameMTL(surface);
        ASSERT_NE(surface.drawableTexture, nullptr);
        EXPECT_EQ(surface.drawableTexture->pixelFormat(), format);
        EXPECT_EQ(surface.drawableTexture->width(), 64u);
        DestroySurfaceMTL(surface);
        mtl::ReleaseAndClear(layer);
    }
}

TEST_F(DisplaySurfaceMTL, OneDrawableIsAcquiredPresentedAndReleasedPerFrame)
{
    makeRecord(48, 24);
    RecreateSurfaceMTL(surface, {0, -1, -1, 0, 0, 0});
    for (uint32_t frame = 1; frame <= 3; ++frame)
    {
        StartFrameMTL(surface);
        EXPECT_EQ(layer->drawablesOut(), 1u) << frame;
        ASSERT_NE(surface.drawableTexture, nullptr);
        // At the drawable's size the engine renders straight into the drawable.
        EXPECT_EQ(Fake(surface.systemColorBuffer).texture, surface.drawableTexture);
        EXPECT_EQ(Fake(surface.engineColorBuffer).texture, surface.drawableTexture);
        EXPECT_EQ(surface.targetColorTexture, nullptr);

        mtl::CommandBuffer* commands = surface.commandQueue->commandBuffer();
        SetEngineFakeMetalCommandBuffer(commands);
        PreparePresentMTL(surface);
        EXPECT_TRUE(PresentMTL(surface));
        EndFrameMTL(surface);
        EXPECT_EQ(surface.drawable, nullptr);
        EXPECT_EQ(surface.drawableTexture, nullptr);
        commands->commit();
        commands->waitUntilCompleted();
        commands->release();
        EXPECT_EQ(layer->presentCount(), frame);
        EXPECT_EQ(layer->drawablesOut(), 0u) << "the drawable outlived its frame";
    }
    EXPECT_EQ(EngineFakeRecorder().count("BlitToSystemBufferMTL"), 0u) << "no target of its own: no blit";
}

TEST_F(DisplaySurfaceMTL, WithoutADrawableTheFrameKeepsItsTexturesAndPresentsNothing)
{
    makeRecord(16, 16);
    RecreateSurfaceMTL(surface, {0, -1, -1, 0, 0, 0});
    StartFrameMTL(surface);
    mtl::Texture* previous = surface.drawableTexture;
    ASSERT_NE(previous, nullptr);
    EXPECT_EQ(Fake(surface.engineColorBuffer).texture, previous);
    EndFrameMTL(surface);

    // Another holder took every drawable the layer has.
    std::vector<mtl::Drawable*> held;
    for (uint32_t i = 0; i < layer->maximumDrawableCount(); ++i)
        held.push_back(layer->nextDrawable());
    StartFrameMTL(surface);
    EXPECT_EQ(surface.drawable, nullptr);
    EXPECT_EQ(Fake(surface.engineColorBuffer).texture, previous) << "the previous frame's texture stays";
    mtl::CommandBuffer* commands = surface.commandQueue->commandBuffer();
    SetEngineFakeMetalCommandBuffer(commands);
    EXPECT_FALSE(PresentMTL(surface));
    commands->release();
    for (mtl::Drawable* drawable : held)
        drawable->release();
    EXPECT_EQ(EngineFakeRecorder().count("DetachCamerasFromSurfaces"), 0u);
}

TEST_F(DisplaySurfaceMTL, TargetsOfTheirOwnAreDrawnOntoTheDrawableAtPresent)
{
    struct Case
    {
        const char* what;
        RenderingSurfaceParams params;
        bool target;
        bool msaa;
        bool blit;
    };
    const Case cases[] = {
        {"the drawable's size: straight into the drawable", {0, -1, -1, 0, 0, 0}, false, false, false},
        {"a smaller size: a target, blitted", {0, 40, 20, 0, 0, 0}, true, false, true},
        {"the texture cache at equal sizes: a target, blitted", {0, -1, -1, 0, 0, 1}, true, false, true},
        {"MSAA at the drawable's size: resolved into the drawable", {4, -1, -1, 0, 0, 0}, false, true, false},
        {"MSAA at a smaller size: resolved into the target", {4, 40, 20, 0, 0, 0}, true, true, true},
        {"no depth and stencil asked for: Metal makes both anyway", {0, -1, -1, 0, 1, 0}, false, false, false},
    };
    for (const Case& c : cases)
    {
        EngineFakeRecorder().clearCalls();
        makeRecord(80, 40);
        RecreateSurfaceMTL(surface, c.params);
        StartFrameMTL(surface);
        ASSERT_NE(surface.drawableTexture, nullptr) << c.what;
        EXPECT_EQ(surface.targetColorTexture != nullptr, c.target) << c.what;
        EXPECT_EQ(surface.targetMsaaTexture != nullptr, c.msaa) << c.what;
        const EngineFakeSurface& color = Fake(surface.engineColorBuffer);
        if (c.msaa)
        {
            EXPECT_EQ(surface.targetMsaaTexture->label(), "targetAAColorRT") << c.what;
            EXPECT_EQ(surface.targetMsaaTexture->sampleCount(), 4u) << c.what;
            EXPECT_EQ(color.texture, surface.targetMsaaTexture) << c.what;
            EXPECT_EQ(color.secondTexture, c.target ? surface.targetColorTexture : surface.drawableTexture) << c.what;
        }
        else
            EXPECT_EQ(color.texture, c.target ? surface.targetColorTexture : surface.drawableTexture) << c.what;
        // Depth and stencil of the rendering size, with the colour's sample count.
        ASSERT_NE(surface.depthTexture, nullptr) << c.what;
        ASSERT_NE(surface.stencilTexture, nullptr) << c.what;
        EXPECT_EQ(surface.depthTexture->pixelFormat(), 252u) << c.what;
        EXPECT_EQ(surface.stencilTexture->pixelFormat(), 253u) << c.what;
        EXPECT_EQ(surface.depthTexture->sampleCount(), c.msaa ? 4u : 1u) << c.what;
        EXPECT_EQ(surface.depthTexture->width(), surface.targetWidth) << c.what;
        EXPECT_EQ(Fake(surface.engineDepthBuffer).texture, surface.depthTexture) << c.what;
        EXPECT_EQ(Fake(surface.engineDepthBuffer).secondTexture, surface.stencilTexture) << c.what;
        // The system surfaces: the drawable, and a depth placeholder of its size.
        EXPECT_EQ(Fake(surface.systemColorBuffer).texture, surface.drawableTexture) << c.what;
        EXPECT_TRUE(Fake(surface.systemDepthBuffer).placeholder) << c.what;
        EXPECT_EQ(Fake(surface.systemDepthBuffer).descriptor.width, 80) << c.what;

        PreparePresentMTL(surface);
        EXPECT_EQ(EngineFakeRecorder().count("BlitToSystemBufferMTL"), c.blit ? 1u : 0u) << c.what;
        EndFrameMTL(surface);
        DestroySurfaceMTL(surface);
        mtl::ReleaseAndClear(layer);
        EXPECT_EQ(EngineFakeLiveSurfaces(), 0) << c.what;
    }
}

TEST_F(DisplaySurfaceMTL, ARefusedSampleCountBecomesFourForColourDepthAndStencil)
{
    device->SetSampleCountAnswers(true, (1u << 0) | (1u << 1)); // 2 and 4, not 8
    makeRecord(32, 32);
    RecreateSurfaceMTL(surface, {8, 16, 16, 0, 0, 0});
    EXPECT_EQ(surface.sampleCount, 8);
    for (const mtl::Texture* texture : {surface.targetMsaaTexture, surface.depthTexture, surface.stencilTexture})
    {
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->sampleCount(), 4u);
        EXPECT_EQ(texture->textureType(), uint32_t(mtl::TextureType2DMultisample));
    }
}

TEST(MetalSupportsSampleCount, ADeviceThatCannotSayTakesOneAndFour)
{
    mtl::Device* silent = new mtl::Device("Silent GPU");
    silent->SetSampleCountAnswers(false, 0);
    mtl::Device* answering = new mtl::Device("Answering GPU");
    answering->SetSampleCountAnswers(true, (1u << 0) | (1u << 2)); // 2 and 8
    struct Case
    {
        uint32_t count;
        bool silent, answering, none;
    };
    const Case cases[] = {
        {1, true, true, true},   {2, false, true, false},   {4, true, false, true},
        {8, false, true, false}, {16, false, false, false}, {0, false, false, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(MetalSupportsSampleCount(silent, c.count), c.silent) << c.count;
        EXPECT_EQ(MetalSupportsSampleCount(answering, c.count), c.answering) << c.count;
        EXPECT_EQ(MetalSupportsSampleCount(nullptr, c.count), c.none) << c.count;
    }
    silent->release();
    answering->release();
}

TEST_F(DisplaySurfaceMTL, ARecreationBetweenFramesReconfiguresTheLayer)
{
    makeRecord(32, 16);
    RecreateSurfaceMTL(surface, {0, 16, 8, 0, 0, 0});
    runFrame();
    layer->setLabel("layer");
    mtl::ClearTrace();
    // Outside a frame the drawable's texture is gone: the same request remakes the system buffers
    // and with them the engine surfaces, in place.
    RenderSurfaceBase* engineColor = surface.engineColorBuffer;
    EXPECT_EQ(Rebuilt(RecreateSurfaceMTL(surface, {0, 16, 8, 1, 0, 0})), "S--E");
    EXPECT_EQ(surface.engineColorBuffer, engineColor);
    EXPECT_EQ(layer->pixelFormat(), 81u) << "srgb follows at the system recreation";
    const std::vector<std::string> trace = mtl::TraceLines();
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.front(), "CAMetalLayer\"layer\" setPresentsWithTransaction:0");
}

TEST_F(DisplaySurfaceMTL, ADrawableWithoutTextureDetachesTheDisplaysCameras)
{
    makeRecord(8, 8);
    RecreateSurfaceMTL(surface, {0, 4, 4, 0, 0, 0});
    EngineFakeRecorder().clearCalls();
    layer->ScriptDrawableWithoutTexture();
    StartFrameMTL(surface);
    EXPECT_NE(surface.drawable, nullptr);
    EXPECT_EQ(surface.drawableTexture, nullptr);
    const std::string colour = "surface " + std::to_string(Fake(surface.engineColorBuffer).serial);
    const std::string depth = "surface " + std::to_string(Fake(surface.engineDepthBuffer).serial);
    EXPECT_EQ(EngineFakeRecorder().calls(),
              std::vector<std::string>{"DetachCamerasFromSurfaces(" + colour + ", " + depth + ")"})
        << "nothing is wrapped over a missing texture";
    EndFrameMTL(surface);
    EXPECT_EQ(layer->drawablesOut(), 0u);
}

TEST_F(DisplaySurfaceMTL, ATextureCacheTargetHoldsTheResolvedFrameInItsPixelBuffer)
{
    makeRecord(8, 4);
    RecreateSurfaceMTL(surface, {0, -1, -1, 0, 0, 1});
    ASSERT_NE(surface.textureCache, nullptr);
    ASSERT_NE(surface.textureCacheTexture, nullptr);
    ASSERT_NE(surface.cachePixelBuffer, nullptr);
    ASSERT_NE(surface.targetColorTexture, nullptr);
    EXPECT_EQ(surface.targetColorTexture, GetMetalTextureFromCVTextureCache(surface.textureCacheTexture));
    EXPECT_EQ(GetTextureFromCVTextureCache(surface.textureCacheTexture),
              static_cast<void*>(surface.targetColorTexture));
    EXPECT_EQ(surface.targetColorTexture->pixelFormat(), 80u);
    EXPECT_EQ(surface.targetColorTexture->label(), "targetColorRT");

    // The engine's frame: a gradient in the target; the present leaves it in the pixel buffer.
    std::vector<uint32_t> pixels(8 * 4);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = 0xFF000000u | uint32_t(i * 0x050301);
    surface.targetColorTexture->replaceRegion({{0, 0, 0}, {8, 4, 1}}, 0, pixels.data(), 32);
    StartFrameMTL(surface);
    PreparePresentMTL(surface);
    EndFrameMTL(surface);
    const auto* buffer = static_cast<const plat::PixelBuffer*>(surface.cachePixelBuffer);
    ASSERT_EQ(buffer->bgra.size(), pixels.size() * 4);
    EXPECT_EQ(std::memcmp(buffer->bgra.data(), pixels.data(), buffer->bgra.size()), 0);

    // Destroying the targets twice lets go of the cache objects once.
    DestroyTargetBuffersMTL(surface);
    EXPECT_EQ(surface.textureCache, nullptr);
    EXPECT_EQ(surface.textureCacheTexture, nullptr);
    EXPECT_EQ(surface.cachePixelBuffer, nullptr);
    EXPECT_EQ(surface.targetColorTexture, nullptr);
    DestroyTargetBuffersMTL(surface);
}

TEST_F(DisplaySurfaceMTL, ACacheThatCannotBeMadeGivesAPlainTarget)
{
    makeRecord(8, 4);
    // The shell lets go of its device: the record keeps its own, the cache has none to use.
    controller->releaseMainDisplay();
    ASSERT_EQ(GetRenderingSurfaceObject(), nullptr);
    testing::internal::CaptureStderr();
    RecreateSurfaceMTL(surface, {0, 4, 2, 0, 0, 1});
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("Error at CVOpenGLESTextureCacheCreate: "), std::string::npos) << printed;
    EXPECT_EQ(surface.textureCache, nullptr);
    ASSERT_NE(surface.targetColorTexture, nullptr);
    EXPECT_EQ(surface.targetColorTexture->width(), 4u);
    EXPECT_EQ(surface.targetColorTexture->label(), "targetColorRT");
}

// ---- The record in the display manager and the controller ------------------------------------------

class MetalDisplays : public MetalShell
{
protected:
    void SetUp() override
    {
        MetalShell::SetUp();
        plat::Screen::configureMain({160, 90}, 1);
        const std::shared_ptr<plat::Screen>& screen = plat::Screen::mainScreen();
        window = std::make_shared<plat::Window>(screen->bounds(), screen);
        gameView = QuellinView::initFromMainScreen();
        DisplayManager::Instance().mainDisplay()->createWithWindowAndView(window, gameView);
    }
    void TearDown() override
    {
        DisplayManager::Destroy();
        MetalShell::TearDown();
    }
    std::shared_ptr<plat::Window> window;
    std::shared_ptr<QuellinView> gameView;
};

TEST_F(MetalDisplays, TheMainDisplayGetsAMetalRecordAndItsSurfacesReachTheDevice)
{
    EXPECT_TRUE(controller->initMainDisplayRendering(3));
    DisplayConnection* main = DisplayManager::Instance().mainDisplay();
    ASSERT_NE(main->surfaceMTL(), nullptr);
    EXPECT_EQ(main->surface()->renderingAPI, apiMetal);
    EXPECT_EQ(ShellGetMainDisplaySurface(), main->surfaceMTL()->commandQueue);
    EXPECT_EQ(ShellGetMetalBundle(), mtl::MetalFrameworkBundle());
    EXPECT_EQ(GetMainDisplaySurfaceA(), nullptr) << "no engine surfaces before graphics are ready";
    controller->callbackGfxInited();
    EXPECT_EQ(main->surface()->allowCapture, 1);
    EXPECT_EQ(main->surface()->systemWidth, 160u);
    ASSERT_NE(GetMainDisplaySurfaceA(), nullptr);
    EXPECT_EQ(GetMainDisplaySurfaceA(), main->surface()->engineColorBuffer);
    EXPECT_EQ(GetMainDisplaySurfaceB(), main->surface()->engineDepthBuffer);
    EXPECT_EQ(GetMainDisplayEAGLContext(), nullptr);

    // At shut-down the engine surfaces go before the device: none is left, the record stays.
    ReleaseDisplayEngineSurfaces();
    EXPECT_EQ(EngineFakeLiveSurfaces(), 0);
    EXPECT_EQ(main->surface()->engineColorBuffer, nullptr);
    EXPECT_EQ(GetMainDisplaySurfaceA(), nullptr);
    ASSERT_NE(main->surfaceMTL(), nullptr);
}

TEST(DisplayConnectionDeathTest, InitRenderingGLESStopsOnMetal)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(InitRenderingGLES(apiMetal), "api == apiOpenGLES2 \\|\\| api == apiOpenGLES3");
}

TEST_F(MetalDisplays, AskingForTheOtherFormStops)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ASSERT_TRUE(controller->initMainDisplayRendering(3));
    DisplayConnection* main = DisplayManager::Instance().mainDisplay();
    EXPECT_DEATH(main->surfaceGLES(), "_surface->api != apiMetal");
    // The texture cache's GL accessor is not for Metal either.
    void* cache = CreateCVTextureCache();
    ASSERT_NE(cache, nullptr);
    void* buffer = nullptr;
    void* texture = CreateTextureCacheBackedTexture(cache, 4, 4, &buffer);
    ASSERT_NE(texture, nullptr);
    EXPECT_DEATH(GetGLTextureFromCVTextureCache(texture), "QuellinSelectedRenderingAPI\\(\\) != apiMetal");
    ReleaseCVTextureCacheTexture(texture);
    ReleasePixelBuffer(buffer);
    ReleaseCVTextureCache(cache);
}

class DisplayConnectionGLES : public WindowShellFixture
{
};

TEST_F(DisplayConnectionGLES, AnOpenGLESRecordRefusesItsMetalForm)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::shared_ptr<plat::GLContext> context = plat::GLContext::create(3);
    ASSERT_TRUE(context);
    DisplayManager::SetRendering(context, apiOpenGLES3);
    plat::Screen::configureMain({64, 32}, 1);
    DisplayConnection* main = DisplayManager::Instance().mainDisplay();
    main->initRendering();
    EXPECT_DEATH(main->surfaceMTL(), "_surface->api == apiMetal");
    EXPECT_DEATH(GetMetalTextureFromCVTextureCache(nullptr), "QuellinSelectedRenderingAPI\\(\\) == apiMetal");
    DisplayManager::Destroy();
    DisplayManager::SetRendering(nullptr, 0);
}

class QuellinAppControllerRendering : public WindowShellFixture
{
};

TEST_F(QuellinAppControllerRendering, CandidatesFourThenThreeTakeMetalOnlyWithTheFrameworkOn)
{
    EngineFakeRecorder().setAnswer("QuellinSelectRenderingAPIs",
                                   Value::array({Value::numberWithInt(4), Value::numberWithInt(3)}));
    for (const bool framework : {false, true})
    {
        mtl::SetFrameworkInstalled(framework);
        auto other = std::make_shared<QuellinAppController>();
        plat::Application::shared().setDelegate(other);
        other->selectRenderingAPI();
        EXPECT_EQ(other->renderingAPI(), framework ? apiMetal : apiOpenGLES3) << framework;
        EXPECT_EQ(QuellinSelectedRenderingAPI(), framework ? apiMetal : apiOpenGLES3);
        EXPECT_EQ(GetRenderingSurfaceObject() != nullptr, framework);
        other->releaseMainDisplay();
        plat::Application::shared().setDelegate(controller);
    }
    mtl::SetFrameworkInstalled(false);
}

// The engine's frame as the Metal device runs it: its frame start takes the displays' drawables,
// it renders a clear into the main display's engine colour surface, presents (the displays
// present their drawables on its command buffer), ends the frame and commits.
void EngineFrame(mtl::CommandQueue* queue)
{
    ShellBeginFrame();
    mtl::CommandBuffer* commands = queue->commandBuffer();
    SetEngineFakeMetalCommandBuffer(commands);
    const EngineFakeSurface* color = EngineFakeSurfaceOf(GetMainDisplaySurfaceA());
    mtl::RenderPassDescriptor* pass = new mtl::RenderPassDescriptor();
    pass->colorAttachments[0]->setTexture(color != nullptr ? color->texture : nullptr);
    pass->colorAttachments[0]->loadAction = mtl::LoadActionClear;
    pass->colorAttachments[0]->storeAction = mtl::StoreActionStore;
    commands->renderCommandEncoderWithDescriptor(pass)->endEncoding();
    pass->release();
    ShellPresentCallback();
    ShellEndFrame();
    commands->commit();
    commands->waitUntilCompleted();
    SetEngineFakeMetalCommandBuffer(nullptr);
    commands->release();
}

// Serial numbers depend on what ran before: each kit object's "#N" and each engine surface's
// "surface N" becomes its order of appearance.
std::vector<std::string> Normalised(const std::vector<std::string>& lines, const char* prefix)
{
    std::map<std::string, int> numbers;
    std::vector<std::string> out;
    const std::regex serial(std::string(prefix) + "[0-9]+");
    for (const std::string& line : lines)
    {
        std::string text;
        auto begin = std::sregex_iterator(line.begin(), line.end(), serial);
        size_t last = 0;
        for (auto it = begin; it != std::sregex_iterator(); ++it)
        {
            const std::string found = it->str();
            auto [entry, added] = numbers.emplace(found, int(numbers.size()) + 1);
            text += line.substr(last, size_t(it->position()) - last) + prefix + std::to_string(entry->second);
            last = size_t(it->position() + it->length());
        }
        out.push_back(text + line.substr(last));
    }
    return out;
}

TEST_F(MetalDisplays, ThreeFrameStepsGiveTheKeptCallTrace)
{
    ASSERT_TRUE(controller->initMainDisplayRendering(3));
    controller->callbackGfxInited();
    QuellinDisplaySurfaceMTL* main = DisplayManager::Instance().mainDisplay()->surfaceMTL();
    SetEngineFakeFrame([queue = main->commandQueue] { EngineFrame(queue); });
    mtl::ClearTrace();
    EngineFakeRecorder().clearCalls();
    for (int frame = 0; frame < 3; ++frame)
        ShellFrameStep();
    EXPECT_EQ(main->layer->presentCount(), 3u);
    EXPECT_EQ(main->layer->drawablesOut(), 0u);

    std::vector<std::string> lines = {"# the Metal kit"};
    for (const std::string& line : Normalised(mtl::TraceLines(), "#"))
        lines.push_back(line);
    lines.push_back("# the engine");
    for (const std::string& line : Normalised(EngineFakeRecorder().calls(), "surface "))
        lines.push_back(line);
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";

    const std::string path = std::string(QUELLIN_SHELL_TEST_DATA) + "/MetalFrames/three-frame-steps.trace";
    if (std::getenv("QUELLIN_UPDATE_METAL_TRACE") != nullptr)
    {
        std::ofstream(path, std::ios::binary) << text;
        GTEST_SKIP() << "rewrote " << path;
    }
    std::ifstream kept(path, std::ios::binary);
    ASSERT_TRUE(kept) << path << " is missing (QUELLIN_UPDATE_METAL_TRACE=1 writes it)";
    std::stringstream expected;
    expected << kept.rdbuf();
    EXPECT_EQ(text, expected.str());
}
} // namespace
