#pragma once
// The fixture the Metal device tests share: a kit device, a display over it and the device, with
// helpers for drawables, surfaces and the kit's trace.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

// A kit texture of the display's size standing in for the frame's drawable (labelled unless null).
inline void HandMetalDrawable(mtl::Device* kit, MetalDisplay& display, const char* label)
{
    mtl::TextureDescriptor d;
    d.width = static_cast<uint32_t>(display.GetWidth());
    d.height = static_cast<uint32_t>(display.GetHeight());
    d.pixelFormat = mtl::PixelFormatBGRA8Unorm;
    mtl::Texture* texture = kit->newTextureWithDescriptor(&d);
    if (label != nullptr)
        texture->setLabel(label);
    mtl::Drawable* drawable = new mtl::Drawable(texture);
    display.SetNextDrawable(drawable);
    drawable->release();
    texture->release();
}

// A display that counts how often the device asks it for a new drawable.
struct CountingDisplay : MetalDisplay
{
    using MetalDisplay::MetalDisplay;
    void StartFrameRendering(GfxDeviceMetal& device) override
    {
        ++starts;
        MetalDisplay::StartFrameRendering(device);
    }
    int starts = 0;
};

struct MetalFixture : ::testing::Test
{
    explicit MetalFixture(int32_t width = 64, int32_t height = 32)
        : kit(new mtl::Device("Test GPU")), display(kit, width, height)
    {
        CreateTextureIdMap();
        device = CreateGfxDeviceMetal(display);
        mtl::ClearTrace();
    }
    ~MetalFixture() override
    {
        kit->SetHoldCompletion(false);
        delete device;
        DestroyTextureIdMap();
        kit->WaitIdle();
    }
    // A kit texture standing in for the frame's drawable.
    void HandDrawable(const char* label) { HandMetalDrawable(kit, display, label); }
    // Trace lines that contain a text.
    static std::vector<std::string> Lines(const std::string& text)
    {
        std::vector<std::string> result;
        for (const std::string& line : mtl::TraceLines())
            if (line.find(text) != std::string::npos)
                result.push_back(line);
        return result;
    }
    RenderSurfaceMetal* Color(int32_t samples, int32_t format = 0, uint32_t flags = 0, int32_t dim = 2,
                              int32_t width = 64, int32_t height = 32)
    {
        return static_cast<RenderSurfaceMetal*>(
            device->CreateRenderColorSurface(0, width, height, samples, 1, dim, format, flags));
    }
    RenderSurfaceMetal* Depth(int32_t samples, int32_t depthFormat, int32_t width = 64, int32_t height = 32)
    {
        return static_cast<RenderSurfaceMetal*>(
            device->CreateRenderDepthSurface(0, width, height, samples, 2, depthFormat, 0));
    }
    RenderTargetSetup Setup(RenderSurfaceBase* color, RenderSurfaceBase* depth)
    {
        RenderTargetSetup setup = {};
        setup.color[0] = color;
        setup.depth = depth;
        setup.colorCount = 1;
        setup.cubemapFace = -1;
        return setup;
    }
    void Destroy(RenderSurfaceMetal* surface)
    {
        RenderSurfaceBase* base = surface;
        device->DestroyRenderSurface(base);
    }

    mtl::Device* kit;
    CountingDisplay display;
    GfxDeviceMetal* device = nullptr;
};
