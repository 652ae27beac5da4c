#include "Runtime/Textures/Tests/RenderTargetTestDevice.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Textures/RenderTexturePool.h"

RenderTargetDevice::RenderTargetDevice()
{
    // The back buffer: 640x480, made through the device's own records.
    alignas(16) uint8_t color[sizeof(RenderSurfaceBase) + 64] = {};
    alignas(16) uint8_t depth[sizeof(RenderSurfaceBase) + 64] = {};
    auto* c = reinterpret_cast<RenderSurfaceBase*>(color);
    auto* d = reinterpret_cast<RenderSurfaceBase*>(depth);
    c->width = d->width = 640;
    c->height = d->height = 480;
    c->samples = d->samples = 1;
    c->colorSurface = 1;
    SetBackBufferColorDepthSurface(c, d);
    active.color[0] = GetBackBufferColorSurface();
    active.depth = GetBackBufferDepthSurface();
    active.colorCount = 1;
}

RenderTargetDevice::~RenderTargetDevice()
{
    if (m_BackBufferColor != nullptr)
        DeallocRenderSurface(m_BackBufferColor);
    if (m_BackBufferDepth != nullptr)
        DeallocRenderSurface(m_BackBufferDepth);
    m_BackBufferColor = m_BackBufferDepth = nullptr;
}

RenderSurfaceBase* RenderTargetDevice::CreateRenderColorSurface(TextureID texture, int32_t width, int32_t height,
                                                                int32_t samples, int32_t depth, int32_t dimension,
                                                                int32_t format, uint32_t flags)
{
    RenderSurfaceBase* surface =
        GfxDevice::CreateRenderColorSurface(texture, width, height, samples, depth, dimension, format, flags);
    created.push_back({surface, texture, width, height, samples, dimension, format, flags, true});
    ++live;
    return surface;
}

RenderSurfaceBase* RenderTargetDevice::CreateRenderDepthSurface(TextureID texture, int32_t width, int32_t height,
                                                                int32_t samples, int32_t dimension, int32_t depthFormat,
                                                                uint32_t flags)
{
    RenderSurfaceBase* surface =
        GfxDevice::CreateRenderDepthSurface(texture, width, height, samples, dimension, depthFormat, flags);
    created.push_back({surface, texture, width, height, samples, dimension, depthFormat, flags, false});
    ++live;
    return surface;
}

void RenderTargetDevice::DestroyRenderSurfacePlatform(RenderSurfaceBase* surface)
{
    --live;
    for (Created& entry : created)
        if (entry.surface == surface)
            entry.surface = nullptr;
    for (RenderSurfaceBase*& c : active.color)
        if (c == surface)
            c = GetBackBufferColorSurface();
    if (active.depth == surface)
        active.depth = GetBackBufferDepthSurface();
}

void RenderTargetDevice::SetRenderTargets(const RenderTargetSetup& setup)
{
    active = setup;
    setups.push_back(setup);
}

RenderSurfaceBase* RenderTargetDevice::GetActiveRenderColorSurface(int32_t index) const
{
    return index < active.colorCount ? active.color[index] : nullptr;
}

const RenderTargetDevice::Created* RenderTargetDevice::Find(const RenderSurfaceBase* surface) const
{
    for (const Created& entry : created)
        if (entry.surface == surface && surface != nullptr)
            return &entry;
    return nullptr;
}

void RenderTextureTest::SetUp()
{
    SetGfxDevice(&device);
    SetRealGfxDevice(&device);
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.ResetToDefaults();
    caps.maxRenderTextureSize = 2048;
    caps.maxTextureSize = 2048;
    caps.npotRenderTextureSupport = 2;
    caps.npotSupport = 2;
    caps.hasMultiSample = true;
    caps.hasMultiSampleAutoResolve = false;
    caps.supportsRenderToCubemap = true;
    caps.hasNativeDepthTexture = true;
    caps.hasNativeShadowMap = true;
    caps.usesOpenGLTextureCoords = true;
    caps.hasHalfFloatFiltering = true;
    caps.hasFloatFiltering = true;
    caps.hasDepthFiltering = true;
    for (int32_t f = 0; f < kRTFormatCount; ++f)
    {
        caps.supportsRenderTextureFormat[f] = true;
        caps.sampleCountMaskLinear[f] = caps.sampleCountMaskSRGB[f] = (1u << 1) | (1u << 2) | (1u << 4) | (1u << 8);
    }
    for (uint32_t& mask : caps.sampleCountMaskDepth)
        mask = (1u << 1) | (1u << 2) | (1u << 4) | (1u << 8);
}

void RenderTextureTest::TearDown()
{
    DestroyRenderTextureTempManager();
    SetRenderTextureCameraHooks({});
    SetRealGfxDevice(nullptr);
    SetGfxDevice(nullptr);
    SetActiveColorSpaceIsLinearFunction(nullptr);
    GetGraphicsCaps().ResetToDefaults();
}

RenderTexture* RenderTextureTest::Make(int32_t width, int32_t height, int32_t colorFormat, int32_t depthFormat)
{
    auto* texture =
        static_cast<RenderTexture*>(Object::Produce(TypeOf<RenderTexture>(), 0, kMemBaseObject, kCreateObjectDefault));
    texture->ResetToDefaults();
    texture->AwakeAfterLoad(kAwakeFromLoadCreatedOrCloned);
    texture->SetWidth(width);
    texture->SetHeight(height);
    texture->SetColorFormat(colorFormat);
    texture->SetDepthFormat(depthFormat);
    return texture;
}
