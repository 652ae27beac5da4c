#include "Runtime/Textures/RenderTargetSetup.h"

#include <algorithm>
#include <cmath>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Textures/RenderSurfaceOwnerMap.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
RectInt RoundRect(const Rectf& rect)
{
    const int32_t x = int32_t(std::floor(rect.x + 0.5f));
    const int32_t y = int32_t(std::floor(rect.y + 0.5f));
    const int32_t right = int32_t(std::floor(rect.x + rect.width + 0.5f));
    const int32_t top = int32_t(std::floor(rect.y + rect.height + 0.5f));
    return {x, y, right - x, top - y};
}

bool UsesOpenGLTextureCoords()
{
    return GetGraphicsCaps().usesOpenGLTextureCoords;
}

} // namespace

bool RenderTexture::SetActive(RenderTexture* texture, int32_t mipLevel, int32_t cubeFace, int32_t depthSlice,
                              uint32_t flags)
{
    GfxDevice* device = GetGfxDevicePointer();
    if (device == nullptr)
        return true;
    RenderTexture* target = CreateIfNeeded(texture);
    RenderSurfaceBase* color;
    RenderSurfaceBase* depth;
    if (target != nullptr)
    {
        color = target->m_ColorSurface;
        depth = target->m_DepthSurface;
        mipLevel = target->HasMipMap() ? mipLevel : 0;
    }
    else
    {
        color = device->GetBackBufferColorSurface();
        depth = device->GetBackBufferDepthSurface();
        mipLevel = 0;
    }
    return SetActiveSurfaces(1, &color, depth, &target, mipLevel, cubeFace, depthSlice, flags);
}

bool RenderTexture::SetActiveSurfaces(int32_t count, RenderSurfaceBase* const* colors, RenderSurfaceBase* depth,
                                      RenderTexture* const* textures, int32_t mipLevel, int32_t cubeFace,
                                      int32_t depthSlice, uint32_t flags)
{
    GfxDevice* device = GetGfxDevicePointer();
    if (device == nullptr)
        return true;
    count = std::clamp(count, 1, int32_t(kMaxSupportedRenderTargets));
    RenderTargetSetup setup = {};
    setup.colorCount = count;
    for (int32_t i = 0; i < count; ++i)
    {
        RenderSurfaceBase* surface =
            colors != nullptr && colors[i] != nullptr ? colors[i] : device->GetBackBufferColorSurface();
        setup.color[i] = surface;
        // Surfaces carry no pending actions at this level: the OpenGL ES back end keeps a
        // discarded surface's load and store actions in its own surface records and applies them
        // when it binds, so the setup carries only the caller's clear requests.
        setup.colorLoadAction[i] = (flags & kRTBindClearColorLoad) != 0 ? 2 : 0;
    }
    setup.depth = depth != nullptr ? depth : device->GetBackBufferDepthSurface();
    setup.depthLoadAction = (flags & kRTBindClearDepthLoad) != 0 ? 2 : 0;
    setup.cubemapFace = cubeFace;
    setup.depthSlice = depthSlice;

    const RenderSurfaceBase* first = setup.color[0];
    int32_t highest = 0;
    if (first != nullptr && !first->backBuffer)
        highest =
            CalculateMipMapCount(uint32_t(std::max(first->width, 1)), uint32_t(std::max(first->height, 1)), 1) - 1;
    setup.mipLevel = mipLevel < 0 ? 0 : std::min(mipLevel, highest);

    uint32_t setupFlags = 0;
    if (flags & kRTBindResolveAlways)
        setupFlags |= 0x08;
    if (flags & kRTBindClearColorLoad)
        setupFlags |= 0x01;
    if (flags & kRTBindClearDepthLoad)
        setupFlags |= 0x02;
    setupFlags |= flags & (kRTBindPassThrough | kRTBindNoResolve);
    setup.flags = setupFlags;
    SetRenderTargetsAndViewport(setup, textures, flags);
    return true;
}

void SetRenderTargetsAndViewport(const RenderTargetSetup& setup, RenderTexture* const* textures, uint32_t flags)
{
    GfxDevice& device = GetGfxDevice();
    const bool backBuffer = setup.color[0] == nullptr || setup.color[0]->backBuffer;
    if ((setup.flags & kRTBindNoResolve) == 0)
    {
        const int32_t active = device.GetActiveRenderTargetCount();
        for (int32_t i = 0; i < active; ++i)
        {
            RenderSurfaceBase* surface = device.GetActiveRenderColorSurface(i);
            const bool stays =
                std::find(setup.color, setup.color + setup.colorCount, surface) != setup.color + setup.colorCount;
            if (stays && (setup.flags & 0x08) == 0)
                continue;
            RenderTexture* owner = RenderTexture::GetActive(i);
            if (owner != nullptr && owner->GetAntiAliasing() >= 2)
                RenderTexture::ResolveAntiAliasedSurface(owner);
        }
    }
    device.SetRenderTargetSetup(setup);

    RenderTexture* first = textures != nullptr ? textures[0] : nullptr;
    if ((flags & kRTBindNoViewport) == 0)
    {
        const bool eye = first != nullptr && first->IsEyeTexture();
        if (backBuffer || eye)
        {
            CurrentCameraInfo camera;
            if (GetCurrentCameraInfo(camera) && camera.currentlyRendering)
                device.SetViewport(RoundRect(camera.screenViewport));
            else if (eye)
                device.SetViewport({0, 0, first->GetWidth(), first->GetHeight()});
            else
            {
                int32_t width = 0, height = 0;
                const RenderTextureCameraHooks& hooks = GetRenderTextureCameraHooks();
                if (hooks.getScreenSize == nullptr || !hooks.getScreenSize(width, height))
                {
                    const RenderSurfaceBase* back = device.GetBackBufferColorSurface();
                    width = back != nullptr ? back->width : 0;
                    height = back != nullptr ? back->height : 0;
                }
                device.SetViewport({0, 0, width, height});
            }
        }
        else
        {
            const RenderSurfaceBase* color = setup.color[0];
            device.SetViewport(
                {0, 0, std::max(color->width >> setup.mipLevel, 1), std::max(color->height >> setup.mipLevel, 1)});
        }
    }
    device.SetInvertProjectionMatrix(!backBuffer && first != nullptr && first->GetFlipProjection() &&
                                     !UsesOpenGLTextureCoords());
}

RenderTexture* RenderTexture::GetActive(int32_t index)
{
    GfxDevice* device = GetGfxDevicePointer();
    if (device == nullptr)
        return nullptr;
    RenderSurfaceBase* surface = device->GetActiveRenderColorSurface(index);
    if (surface == nullptr)
        surface = device->GetActiveRenderDepthSurface();
    return surface != nullptr ? FindBySurface(surface) : nullptr;
}

RenderTexture* RenderTexture::FindBySurface(const RenderSurfaceBase* surface)
{
    return RenderSurfaceOwnerMap::Find(surface);
}

void RenderTexture::ResolveAntiAliasedSurface(RenderTexture* texture)
{
    if (texture != nullptr && texture->m_ResolveSurface != nullptr && IsGfxDevice())
        GetGfxDevice().ResolveColorSurface(texture->m_ColorSurface, texture->m_ResolveSurface);
}

void RenderTexture::DiscardSurfaceContents(RenderTexture* texture, bool color, bool depth)
{
    GfxDevice* device = GetGfxDevicePointer();
    if (device == nullptr)
        return;
    RenderSurfaceBase* colorSurface =
        texture != nullptr ? texture->m_ColorSurface : device->GetBackBufferColorSurface();
    RenderSurfaceBase* resolveSurface = texture != nullptr ? texture->m_ResolveSurface : nullptr;
    RenderSurfaceBase* depthSurface =
        texture != nullptr ? texture->m_DepthSurface : device->GetBackBufferDepthSurface();
    if (color)
    {
        if (colorSurface != nullptr)
            device->DiscardContents(colorSurface);
        if (resolveSurface != nullptr)
            device->DiscardContents(resolveSurface);
    }
    if (depth && depthSurface != nullptr)
        device->DiscardContents(depthSurface);
}

void RenderTexture::DiscardSurfaceContentsIfCreated(RenderTexture* texture, bool color, bool depth)
{
    if (texture != nullptr && texture->IsCreated())
        DiscardSurfaceContents(texture, color, depth);
}

void RenderTexture::ClipRectToSize(const RenderTexture* texture, int32_t& x, int32_t& y, int32_t& width,
                                   int32_t& height)
{
    if (x < 0)
    {
        width += x;
        x = 0;
    }
    if (y < 0)
    {
        height += y;
        y = 0;
    }
    width = std::min(width, texture->m_Width);
    height = std::min(height, texture->m_Height);
}

void RenderTexture::GrabPixels(RenderTexture* texture, int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (texture == nullptr || !IsGfxDevice())
        return;
    if (!texture->IsCreated())
        texture->CreateSurfaces(nullptr, nullptr);
    RenderSurfaceBase* target = texture->m_AntiAliasing > 1 && texture->m_ResolveSurface != nullptr
                                    ? texture->m_ResolveSurface
                                    : texture->m_ColorSurface;
    if (target == nullptr)
        return;
    ClipRectToSize(texture, x, y, width, height);
    GrabIntoRenderTextureCounted(target, texture->m_DepthSurface, x, y, width, height);
}

void GrabIntoRenderTextureCounted(RenderSurfaceBase* color, RenderSurfaceBase* depth, int32_t x, int32_t y,
                                  int32_t width, int32_t height)
{
    if (IsGfxDevice())
        GetGfxDevice().GrabIntoRenderTexture(color, x, y, width, height);
}

void RenderTexture::CorrectVerticalTexelSize(RenderTexture* texture, bool rightWayUp)
{
    if (texture == nullptr || UsesOpenGLTextureCoords())
        return;
    const float height = std::fabs(texture->GetTexelSizeY());
    texture->SetTexelSize(texture->GetTexelSizeX(), rightWayUp ? height : -height);
}

bool RenderTexture::RendersFlipped(const RenderTexture* texture)
{
    return texture != nullptr && texture->m_FlipProjection && !UsesOpenGLTextureCoords();
}
