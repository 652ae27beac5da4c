#pragma once
// A recording device for render-texture tests: it keeps the surfaces it creates, the active
// target setup, resolves, discards, grabs and viewports, with a 640x480 back buffer, and caps
// that accept every format with 1, 2, 4 and 8 samples on a 2048-pixel maximum.

#include <vector>

#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Tests/TextureTestSupport.h"

class RenderTargetDevice : public RecordingTextureDevice
{
public:
    struct Created
    {
        RenderSurfaceBase* surface;
        TextureID texture;
        int32_t width, height, samples, dimension, format;
        uint32_t flags;
        bool color;
    };
    struct Grab
    {
        RenderSurfaceBase* surface;
        int32_t x, y, width, height;
    };

    RenderTargetDevice();
    ~RenderTargetDevice() override;

    RenderSurfaceBase* CreateRenderColorSurface(TextureID texture, int32_t width, int32_t height, int32_t samples,
                                                int32_t depth, int32_t dimension, int32_t format,
                                                uint32_t flags) override;
    RenderSurfaceBase* CreateRenderDepthSurface(TextureID texture, int32_t width, int32_t height, int32_t samples,
                                                int32_t dimension, int32_t depthFormat, uint32_t flags) override;
    bool CreateDepthRenderSurfacePlatform(RenderSurfaceBase*, int32_t) override { return !failDepthSurfaces; }
    void DestroyRenderSurfacePlatform(RenderSurfaceBase* surface) override;
    void SetRenderTargets(const RenderTargetSetup& setup) override;
    RenderSurfaceBase* GetActiveRenderColorSurface(int32_t index) const override;
    RenderSurfaceBase* GetActiveRenderDepthSurface() const override { return active.depth; }
    int32_t GetActiveRenderTargetCount() const override { return active.colorCount; }
    void ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination) override
    {
        resolves.push_back({source, destination});
    }
    void DiscardContents(RenderSurfaceBase* surface) override { discards.push_back(surface); }
    void GrabIntoRenderTexture(RenderSurfaceBase* surface, int32_t x, int32_t y, int32_t width, int32_t height) override
    {
        grabs.push_back({surface, x, y, width, height});
    }

    int32_t GetDefaultRTFormat() const override { return defaultFormat; }

    // The record made for `surface`, or null.
    const Created* Find(const RenderSurfaceBase* surface) const;
    int LiveSurfaces() const { return live; }

    std::vector<Created> created;
    std::vector<RenderTargetSetup> setups;
    std::vector<std::pair<RenderSurfaceBase*, RenderSurfaceBase*>> resolves;
    std::vector<RenderSurfaceBase*> discards;
    std::vector<Grab> grabs;
    RenderTargetSetup active = {};
    bool failDepthSurfaces = false;
    int32_t defaultFormat = 0;
    int live = 0;
};

// Installs the device with its caps; each test may change the caps before it creates textures.
class RenderTextureTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // A render texture as the script API makes one: produced, reset, awake (not created).
    static RenderTexture* Make(int32_t width, int32_t height, int32_t colorFormat = 0, int32_t depthFormat = 2);

    RenderTargetDevice device;
};
