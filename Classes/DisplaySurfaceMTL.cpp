#include "Classes/DisplaySurfaceMTL.h"

#include <algorithm>
#include <cstring>

#include "Classes/CVTextureCache.h"
#include "Classes/DisplaySurfaceRecreation.h"
#include "Kits/Metal/Metal.h"
#include "Kits/SystemShell/AVFoundation/Media.h"
#include "Kits/SystemShell/Seam/EngineEntryPoints.h"

namespace
{
bool s_MsaaSupported = false;

uint32_t ColorFormat(const QuellinDisplaySurfaceMTL& s)
{
    return s.srgb != 0 ? mtl::PixelFormatBGRA8Unorm_sRGB : mtl::PixelFormatBGRA8Unorm;
}

QuellinSurfaceDescriptor TargetDescriptor(const QuellinDisplaySurfaceMTL& s)
{
    QuellinSurfaceDescriptor d;
    d.width = int32_t(s.targetWidth);
    d.height = int32_t(s.targetHeight);
    d.samples = s.sampleCount;
    return d;
}

QuellinSurfaceDescriptor SystemDescriptor(const QuellinDisplaySurfaceMTL& s)
{
    QuellinSurfaceDescriptor d;
    d.width = int32_t(s.systemWidth);
    d.height = int32_t(s.systemHeight);
    return d;
}

void SetColor(RenderSurfaceBase*& surface, mtl::Texture* texture, mtl::Texture* resolve,
              const QuellinSurfaceDescriptor& d)
{
    surface = SetColorSurfaceMTL(surface, texture, resolve, d);
}

void Placeholder(RenderSurfaceBase*& surface, bool color, const QuellinSurfaceDescriptor& d)
{
    QuellinSurfaceDescriptor single = d;
    single.samples = 1;
    surface = CreatePlaceholderRenderSurface(surface, color, single);
}

void Destroy(RenderSurfaceBase*& surface)
{
    DestroyDisplayRenderSurface(surface);
    surface = nullptr;
}

void Assign(mtl::Texture*& field, mtl::Texture* texture)
{
    mtl::Retain(texture);
    mtl::ReleaseAndClear(field);
    field = texture;
}

// A 2-D texture of the target size, multisampled with `samples` > 1 (4 when the device cannot
// take that count).
mtl::Texture* NewTargetTexture(const QuellinDisplaySurfaceMTL& s, uint32_t pixelFormat, int32_t samples)
{
    if (s.device == nullptr)
        return nullptr;
    mtl::TextureDescriptor d;
    d.textureType = mtl::TextureType2D;
    d.pixelFormat = pixelFormat;
    d.width = s.targetWidth;
    d.height = s.targetHeight;
    d.depth = 1;
    d.arrayLength = 1;
    d.mipmapLevelCount = 1;
    if (samples > 1)
    {
        d.textureType = mtl::TextureType2DMultisample;
        d.sampleCount = MetalSupportsSampleCount(s.device, uint32_t(samples)) ? uint32_t(samples) : 4u;
    }
    return s.device->newTextureWithDescriptor(&d);
}

// The cache's pixel buffer holds what the target shows, top row first, BGRA, as other platform
// code reads it.
void CopyTargetIntoPixelBuffer(const QuellinDisplaySurfaceMTL& s)
{
    auto* buffer = static_cast<plat::PixelBuffer*>(s.cachePixelBuffer);
    mtl::Texture* texture = s.targetColorTexture;
    if (buffer == nullptr || texture == nullptr || buffer->width != texture->width() ||
        buffer->height != texture->height() || mtl::BytesPerPixel(texture->pixelFormat()) != 4)
        return;
    buffer->bgra.resize(size_t(buffer->width) * buffer->height * 4);
    texture->getBytes(buffer->bgra.data(), size_t(buffer->width) * 4, 0,
                      {{0, 0, 0}, {texture->width(), texture->height(), 1}}, 0, 0);
}
} // namespace

void InitRenderingMTL()
{
    s_MsaaSupported = true;
}

bool MetalMsaaSupported()
{
    return s_MsaaSupported;
}

void ResetRenderingMTLForTests()
{
    s_MsaaSupported = false;
}

bool MetalSupportsSampleCount(const mtl::Device* device, uint32_t count)
{
    if (device != nullptr && device->respondsToSupportsTextureSampleCount())
        return device->supportsTextureSampleCount(count);
    return count == 1 || count == 4;
}

void InitSurfaceMTL(QuellinDisplaySurfaceMTL& s, mtl::MetalLayer* layer, mtl::Device* device)
{
    s = QuellinDisplaySurfaceMTL{};
    s.layer = mtl::Retain(layer);
    s.device = mtl::Retain(device);
    s.commandQueue = device != nullptr ? device->newCommandQueue() : nullptr;
    s.renderingAPI = apiMetal;
}

SurfaceRecreation RecreateSurfaceMTL(QuellinDisplaySurfaceMTL& s, const RenderingSurfaceParams& p)
{
    const uint32_t w = s.layer != nullptr ? s.layer->drawableWidth() : s.systemWidth;
    const uint32_t h = s.layer != nullptr ? s.layer->drawableHeight() : s.systemHeight;
    const SurfaceRecreation plan = DecideSurfaceRecreation(s, w, h, p, s_MsaaSupported, s.drawableTexture == nullptr);
    if (plan.system)
        CreateSystemBuffersMTL(s);
    if (plan.target)
        CreateTargetBuffersMTL(s);
    if (plan.depth)
        CreateDepthBuffersMTL(s);
    if (plan.engine)
        CreateEngineSurfacesMTL(s);
    return plan;
}

void DestroySystemBuffersMTL(QuellinDisplaySurfaceMTL& s)
{
    mtl::ReleaseAndClear(s.drawableTexture);
}

void CreateSystemBuffersMTL(QuellinDisplaySurfaceMTL& s)
{
    DestroySystemBuffersMTL(s);
    s.colorFormat = ColorFormat(s);
    if (s.layer == nullptr)
        return;
    s.layer->setPresentsWithTransaction(false);
    s.layer->setDrawsAsynchronously(true);
    s.layer->setBackgroundColor({0, 0, 0, 1});
    s.layer->setDevice(s.device);
    s.layer->setPixelFormat(s.colorFormat);
    s.layer->setFramebufferOnly(false);
}

void DestroyTargetBuffersMTL(QuellinDisplaySurfaceMTL& s)
{
    mtl::ReleaseAndClear(s.targetColorTexture);
    mtl::ReleaseAndClear(s.targetMsaaTexture);
    // The cache's texture, its pixel buffer and the cache go once; a second destruction finds
    // them null.
    if (s.textureCacheTexture != nullptr)
        ReleaseCVTextureCacheTexture(s.textureCacheTexture);
    if (s.cachePixelBuffer != nullptr)
        ReleasePixelBuffer(s.cachePixelBuffer);
    if (s.textureCache != nullptr)
        ReleaseCVTextureCache(s.textureCache);
    s.textureCacheTexture = nullptr;
    s.cachePixelBuffer = nullptr;
    s.textureCache = nullptr;
}

void CreateTargetBuffersMTL(QuellinDisplaySurfaceMTL& s)
{
    DestroyTargetBuffersMTL(s);
    const bool ownTarget = s.targetWidth != s.systemWidth || s.targetHeight != s.systemHeight;
    if (ownTarget || s.useTextureCache != 0)
    {
        if (s.useTextureCache != 0)
            s.textureCache = CreateCVTextureCache();
        if (s.textureCache != nullptr)
        {
            s.textureCacheTexture = CreateTextureCacheBackedTexture(s.textureCache, int32_t(s.targetWidth),
                                                                    int32_t(s.targetHeight), &s.cachePixelBuffer);
            if (s.textureCacheTexture != nullptr)
                Assign(s.targetColorTexture, GetMetalTextureFromCVTextureCache(s.textureCacheTexture));
        }
        // Without a cache, or when the cache could not make its texture, a plain texture.
        if (s.targetColorTexture == nullptr)
            s.targetColorTexture = NewTargetTexture(s, ColorFormat(s), 1);
        if (s.targetColorTexture != nullptr)
            s.targetColorTexture->setLabel("targetColorRT");
    }
    if (s.sampleCount > 1)
    {
        s.targetMsaaTexture = NewTargetTexture(s, ColorFormat(s), s.sampleCount);
        if (s.targetMsaaTexture != nullptr)
            s.targetMsaaTexture->setLabel("targetAAColorRT");
    }
}

void DestroyDepthBuffersMTL(QuellinDisplaySurfaceMTL& s)
{
    mtl::ReleaseAndClear(s.depthTexture);
    mtl::ReleaseAndClear(s.stencilTexture);
}

void CreateDepthBuffersMTL(QuellinDisplaySurfaceMTL& s)
{
    DestroyDepthBuffersMTL(s);
    // Metal makes both whatever the depth setting says.
    s.depthTexture = NewTargetTexture(s, mtl::PixelFormatDepth32Float, s.sampleCount);
    s.stencilTexture = NewTargetTexture(s, mtl::PixelFormatStencil8, s.sampleCount);
}

void CreateEngineSurfacesMTL(QuellinDisplaySurfaceMTL& s)
{
    const QuellinSurfaceDescriptor target = TargetDescriptor(s);
    const QuellinSurfaceDescriptor system = SystemDescriptor(s);
    if (s.targetMsaaTexture != nullptr)
        SetColor(s.engineColorBuffer, s.targetMsaaTexture, s.targetColorTexture, target);
    else if (s.targetColorTexture != nullptr)
        SetColor(s.engineColorBuffer, s.targetColorTexture, nullptr, target);
    else
        Placeholder(s.engineColorBuffer, true, system); // the drawable's, wrapped at each frame start
    s.engineDepthBuffer = SetDepthSurfaceMTL(s.engineDepthBuffer, s.depthTexture, s.stencilTexture, target);
    Placeholder(s.systemColorBuffer, true, system);
    Placeholder(s.systemDepthBuffer, false, system);
}

void DestroyEngineSurfacesMTL(QuellinDisplaySurfaceMTL& s)
{
    Destroy(s.engineColorBuffer);
    Destroy(s.systemColorBuffer);
    Destroy(s.engineDepthBuffer);
    Destroy(s.systemDepthBuffer);
}

void StartFrameMTL(QuellinDisplaySurfaceMTL& s)
{
    if (s.layer == nullptr)
        return;
    // A frame started again without its end (a display made mid-frame) gives up the first drawable.
    EndFrameMTL(s);
    s.drawable = s.layer->nextDrawable();
    if (s.drawable == nullptr)
        return;
    Assign(s.drawableTexture, s.drawable->texture());
    if (s.drawableTexture == nullptr)
    {
        DetachCamerasFromSurfaces(s.engineColorBuffer, s.engineDepthBuffer);
        return;
    }
    SetColor(s.systemColorBuffer, s.drawableTexture, nullptr, SystemDescriptor(s));
    if (s.targetColorTexture == nullptr)
    {
        if (s.targetMsaaTexture != nullptr)
            SetColor(s.engineColorBuffer, s.targetMsaaTexture, s.drawableTexture, TargetDescriptor(s));
        else
            SetColor(s.engineColorBuffer, s.drawableTexture, nullptr, TargetDescriptor(s));
    }
}

void EndFrameMTL(QuellinDisplaySurfaceMTL& s)
{
    mtl::ReleaseAndClear(s.drawableTexture);
    mtl::ReleaseAndClear(s.drawable);
}

void PreparePresentMTL(QuellinDisplaySurfaceMTL& s, const PresentHooks& hooks)
{
    if (s.targetColorTexture != nullptr)
    {
        BlitToSystemBufferMTL(s.engineColorBuffer, s.systemColorBuffer, s.systemDepthBuffer);
        CopyTargetIntoPixelBuffer(s);
    }
    if (hooks.frameResolved)
        hooks.frameResolved();
}

bool PresentMTL(QuellinDisplaySurfaceMTL& s)
{
    if (s.drawable == nullptr)
        return false;
    mtl::CommandBuffer* commands = GetMetalCurrentCommandBuffer();
    if (commands == nullptr)
        return false;
    commands->presentDrawable(s.drawable);
    return true;
}

void DestroySurfaceMTL(QuellinDisplaySurfaceMTL& s)
{
    EndFrameMTL(s);
    DestroySystemBuffersMTL(s);
    DestroyTargetBuffersMTL(s);
    DestroyDepthBuffersMTL(s);
    DestroyEngineSurfacesMTL(s);
    mtl::ReleaseAndClear(s.layer);
    mtl::ReleaseAndClear(s.commandQueue);
    mtl::ReleaseAndClear(s.device);
}
