// The engine side of the platform layer's Metal display surfaces, and the device presenting to
// the shell's display: queue and drawables taken from the shell, one drawable per frame.
#include "Runtime/GfxDevice/metal/DisplaySurfacesMetal.h"

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/metal/ShellMetalDisplay.h"
#include "Runtime/GfxDevice/metal/Tests/MetalTestFixture.h"

namespace
{
mtl::Texture* NewTexture(mtl::Device* kit, uint32_t width, uint32_t height, const char* label,
                         uint32_t format = mtl::PixelFormatBGRA8Unorm)
{
    mtl::TextureDescriptor d;
    d.width = width;
    d.height = height;
    d.pixelFormat = format;
    mtl::Texture* texture = kit->newTextureWithDescriptor(&d);
    texture->setLabel(label);
    return texture;
}

struct DisplaySurfacesMetal : MetalFixture
{
};

TEST_F(DisplaySurfacesMetal, ASurfaceIsUpdatedInPlaceAndKeepsItsIdentifier)
{
    mtl::Texture* first = NewTexture(kit, 64, 32, "first");
    mtl::Texture* second = NewTexture(kit, 32, 16, "second");
    RenderSurfaceBase* surface = CreateDisplaySurfaceMetal(*device, nullptr, true, first, 64, 32, 0);
    ASSERT_NE(surface, nullptr);
    const TextureID id = surface->textureID;
    EXPECT_NE(id, 0);
    EXPECT_EQ(device->FindMetalTexture(id), first);
    EXPECT_EQ(DisplaySurfaceTexture(surface), first);
    EXPECT_EQ(surface->samples, 1) << "0 samples count as 1";
    EXPECT_EQ(surface->dim, 2);
    EXPECT_EQ(first->retainCount(), 3) << "the caller, the identifier and the surface";

    struct Case
    {
        int32_t samples, stored;
    };
    for (const Case c : {Case{8, 4}, Case{2, 2}, Case{-1, 1}, Case{4, 4}})
    {
        RenderSurfaceBase* again = CreateDisplaySurfaceMetal(*device, surface, true, second, 32, 16, c.samples);
        EXPECT_EQ(again, surface) << c.samples;
        EXPECT_EQ(again->textureID, id) << c.samples;
        EXPECT_EQ(again->samples, c.stored) << c.samples;
    }
    EXPECT_EQ(device->FindMetalTexture(id), second);
    EXPECT_EQ(surface->width, 32);
    EXPECT_EQ(first->retainCount(), 1) << "the old texture was let go";
    SetDisplaySurfaceSecondTexture(surface, first);
    EXPECT_EQ(DisplaySurfaceSecondTexture(surface), first);

    // A placeholder has no identifier and no textures; made over it again, it gets a new one.
    CreateDisplayPlaceholderMetal(*device, surface, true, 16, 8);
    EXPECT_EQ(surface->textureID, 0);
    EXPECT_EQ(device->FindMetalTexture(id), nullptr);
    EXPECT_EQ(DisplaySurfaceTexture(surface), nullptr);
    EXPECT_EQ(DisplaySurfaceSecondTexture(surface), nullptr);
    EXPECT_NE(surface->flags & kSurfaceCreateFailed, 0u);
    CreateDisplaySurfaceMetal(*device, surface, true, first, 64, 32, 1);
    EXPECT_NE(surface->textureID, 0);
    EXPECT_EQ(surface->flags & kSurfaceCreateFailed, 0u);
    const TextureID last = surface->textureID;
    DestroyDisplaySurfaceMetal(*device, surface);
    EXPECT_EQ(device->FindMetalTexture(last), nullptr);
    EXPECT_EQ(first->retainCount(), 1);
    EXPECT_EQ(second->retainCount(), 1);
    first->release();
    second->release();
}

TEST_F(DisplaySurfacesMetal, ADepthSurfaceCarriesItsStencilTexture)
{
    mtl::Texture* depth = NewTexture(kit, 64, 32, "depth", mtl::PixelFormatDepth32Float);
    mtl::Texture* stencil = NewTexture(kit, 64, 32, "stencil", mtl::PixelFormatStencil8);
    RenderSurfaceBase* surface = CreateDisplaySurfaceMetal(*device, nullptr, false, depth, 64, 32, 1);
    SetDisplaySurfaceSecondTexture(surface, stencil);
    EXPECT_EQ(surface->colorSurface, 0);
    EXPECT_EQ(static_cast<RenderSurfaceMetal*>(surface)->depthFormat, 2);
    EXPECT_EQ(DisplaySurfaceSecondTexture(surface), stencil);
    DestroyDisplaySurfaceMetal(*device, surface);
    EXPECT_EQ(stencil->retainCount(), 1);
    depth->release();
    stencil->release();
}

TEST_F(DisplaySurfacesMetal, TheBlitDrawsTheSourceOverTheSystemTexture)
{
    mtl::Texture* target = NewTexture(kit, 32, 16, "target");
    mtl::Texture* resolved = NewTexture(kit, 32, 16, "resolved");
    mtl::Texture* drawable = NewTexture(kit, 64, 32, "drawable");
    RenderSurfaceBase* source = CreateDisplaySurfaceMetal(*device, nullptr, true, target, 32, 16, 1);
    RenderSurfaceBase* system = CreateDisplaySurfaceMetal(*device, nullptr, true, drawable, 64, 32, 1);
    EXPECT_FALSE(BlitDisplaySurfaceMetal(*device, source, nullptr));
    device->BeginFrame();
    mtl::ClearTrace();
    EXPECT_TRUE(BlitDisplaySurfaceMetal(*device, source, system));
    EXPECT_EQ(Lines("c0=MTLTexture\"drawable\"").size(), 1u);
    EXPECT_EQ(Lines("setFragmentTexture:MTLTexture\"target\"").size(), 1u);
    // A multisampled source shows what it resolved into; its identifier names its own texture after.
    SetDisplaySurfaceSecondTexture(source, resolved);
    mtl::ClearTrace();
    EXPECT_TRUE(BlitDisplaySurfaceMetal(*device, source, system));
    EXPECT_EQ(Lines("setFragmentTexture:MTLTexture\"resolved\"").size(), 1u);
    EXPECT_EQ(device->FindMetalTexture(source->textureID), target);
    device->PresentFrameOnDevice();
    DestroyDisplaySurfaceMetal(*device, source);
    DestroyDisplaySurfaceMetal(*device, system);
    for (mtl::Texture* texture : {target, resolved, drawable})
        texture->release();
}

// ---- The shell's display ----------------------------------------------------------------------

// What the shell does for the device, on a kit layer of its own: the record's queue, one
// drawable per frame wrapped into the engine's colour surface, its present on the device's
// command buffer and its release at the frame's end.
struct ShellStandIn
{
    static ShellStandIn* current;
    mtl::Device* kit = nullptr;
    mtl::MetalLayer* layer = nullptr;
    mtl::CommandQueue* queue = nullptr;
    mtl::Drawable* drawable = nullptr;
    RenderSurfaceBase* color = nullptr;
    RenderSurfaceBase* depth = nullptr;
    mtl::Texture* depthTexture = nullptr;
    std::vector<std::string> calls;

    static bool Init(uint32_t)
    {
        current->calls.push_back("init");
        current->queue = current->kit->newCommandQueue();
        current->queue->setLabel("shell queue");
        return true;
    }
    static mtl::Device* Device() { return current->kit; }
    static mtl::CommandQueue* Queue() { return current->queue; }
    static void BeginFrame()
    {
        ShellStandIn& s = *current;
        s.calls.push_back("begin");
        s.drawable = s.layer->nextDrawable();
        GfxDeviceMetal& device = *GfxDeviceMetal::Current();
        s.color = CreateDisplaySurfaceMetal(device, s.color, true, s.drawable->texture(), 40, 20, 1);
        s.depth = CreateDisplaySurfaceMetal(device, s.depth, false, s.depthTexture, 40, 20, 1);
    }
    static RenderSurfaceBase* Color() { return current->color; }
    static RenderSurfaceBase* Depth() { return current->depth; }
    static void Present()
    {
        current->calls.push_back("present");
        GfxDeviceMetal::Current()->GetCurrentCommandBuffer()->presentDrawable(current->drawable);
    }
    static void EndFrame()
    {
        current->calls.push_back("end");
        mtl::ReleaseAndClear(current->drawable);
    }
};
ShellStandIn* ShellStandIn::current = nullptr;

TEST(ShellMetalDisplay, TheDeviceTakesItsQueueAndDrawablesFromTheShell)
{
    EXPECT_EQ(CreateShellMetalDisplay(), nullptr) << "no hooks: no shell display";
    ShellStandIn shell;
    ShellStandIn::current = &shell;
    shell.kit = new mtl::Device("Shell GPU");
    shell.layer = new mtl::MetalLayer();
    shell.layer->setDevice(shell.kit);
    shell.layer->setDrawableSize(40, 20);
    shell.depthTexture = NewTexture(shell.kit, 40, 20, "depth", mtl::PixelFormatDepth32Float);
    MetalShellHooks hooks;
    hooks.initMainDisplayRendering = &ShellStandIn::Init;
    hooks.device = &ShellStandIn::Device;
    hooks.commandQueue = &ShellStandIn::Queue;
    hooks.beginFrame = &ShellStandIn::BeginFrame;
    hooks.colorSurface = &ShellStandIn::Color;
    hooks.depthSurface = &ShellStandIn::Depth;
    hooks.present = &ShellStandIn::Present;
    hooks.endFrame = &ShellStandIn::EndFrame;
    SetMetalShellHooks(hooks);
    {
        ShellMetalDisplay* display = CreateShellMetalDisplay();
        ASSERT_NE(display, nullptr);
        EXPECT_EQ(display->GetCommandQueue(), shell.queue);
        CreateTextureIdMap();
        GfxDeviceMetal* device = CreateGfxDeviceMetal(*display);
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(GfxDeviceMetal::Current(), device);
        mtl::ClearTrace();
        const float grey[4] = {0.5f, 0.5f, 0.5f, 1};
        for (int frame = 0; frame < 3; ++frame)
        {
            device->BeginFrame();
            device->Clear(kGfxClearAll, grey, 1.0f, 0);
            device->PresentFrameOnDevice();
        }
        shell.kit->WaitIdle();
        EXPECT_EQ(shell.layer->presentCount(), 3u);
        EXPECT_EQ(shell.layer->drawablesOut(), 0u);
        EXPECT_EQ(display->GetPresentCount(), 3);
        size_t fromShellQueue = 0, clearsOfDrawables = 0;
        for (const std::string& line : mtl::TraceLines())
        {
            fromShellQueue += line.rfind("MTLCommandQueue\"shell queue\" commandBuffer", 0) == 0;
            clearsOfDrawables += line.find("c0=MTLTexture\"drawable ") != std::string::npos &&
                                 line.find("texture\" clear/store (0.5,0.5,0.5,1)") != std::string::npos;
        }
        EXPECT_GE(fromShellQueue, 3u);
        EXPECT_EQ(clearsOfDrawables, 3u);
        // The shell lets go of its surfaces before the device goes.
        DestroyDisplaySurfaceMetal(*device, shell.color);
        DestroyDisplaySurfaceMetal(*device, shell.depth);
        delete device;
        EXPECT_EQ(GfxDeviceMetal::Current(), nullptr);
        DestroyTextureIdMap();
        delete display;
    }
    const std::vector<std::string> expected = {"init",    "begin", "present", "end",     "begin",
                                               "present", "end",   "begin",   "present", "end"};
    EXPECT_EQ(shell.calls, expected);
    SetMetalShellHooks(MetalShellHooks());
    ShellStandIn::current = nullptr;
    shell.depthTexture->release();
    shell.layer->release();
    shell.kit->WaitIdle();
    shell.kit->release();
}
} // namespace
