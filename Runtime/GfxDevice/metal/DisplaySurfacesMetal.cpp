#include "Runtime/GfxDevice/metal/DisplaySurfacesMetal.h"

#include <algorithm>

#include "Runtime/GfxDevice/metal/FinalBlitMetal.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

namespace
{
RenderSurfaceMetal* Metal(RenderSurfaceBase* surface)
{
    return static_cast<RenderSurfaceMetal*>(surface);
}

void Assign(mtl::Texture*& field, mtl::Texture* texture)
{
    mtl::Retain(texture);
    mtl::ReleaseAndClear(field);
    field = texture;
}

void Shape(RenderSurfaceMetal* s, bool color, int32_t width, int32_t height, int32_t samples)
{
    s->colorSurface = color ? 1 : 0;
    s->dim = 2;
    s->width = width;
    s->height = height;
    s->depth = 1;
    s->samples = std::min(std::max(samples, 1), 4);
    if (!color)
        s->depthFormat = 2; // depth with its stencil texture
}

// One blit for every display: its pipeline follows the drawable's pixel format.
MetalFinalBlit s_Blit;
} // namespace

RenderSurfaceBase* CreateDisplaySurfaceMetal(GfxDeviceMetal& device, RenderSurfaceBase* existing, bool color,
                                             mtl::Texture* texture, int32_t width, int32_t height, int32_t samples)
{
    RenderSurfaceMetal* s = Metal(existing != nullptr ? existing : device.AllocRenderSurface(color, nullptr));
    if (s->textureID == 0 && texture != nullptr)
        s->textureID = device.CreateTextureID();
    if (s->textureID != 0)
        device.RegisterTexture(s->textureID, texture);
    Shape(s, color, width, height, samples);
    // Storage of its own from now on: no longer a placeholder.
    s->flags &= ~uint32_t(kSurfaceCreateFailed);
    Assign(s->texture, texture);
    return s;
}

void SetDisplaySurfaceSecondTexture(RenderSurfaceBase* surface, mtl::Texture* texture)
{
    if (surface != nullptr)
        Assign(Metal(surface)->secondTexture, texture);
}

RenderSurfaceBase* CreateDisplayPlaceholderMetal(GfxDeviceMetal& device, RenderSurfaceBase* existing, bool color,
                                                 int32_t width, int32_t height)
{
    RenderSurfaceMetal* s = Metal(existing != nullptr ? existing : device.AllocRenderSurface(color, nullptr));
    if (s->textureID != 0)
    {
        device.UnregisterTexture(s->textureID);
        s->textureID = 0;
    }
    mtl::ReleaseAndClear(s->texture);
    mtl::ReleaseAndClear(s->secondTexture);
    Shape(s, color, width, height, 1);
    s->flags |= kSurfaceCreateFailed;
    return s;
}

void DestroyDisplaySurfaceMetal(GfxDeviceMetal& device, RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return;
    RenderSurfaceMetal* s = Metal(surface);
    if (s->textureID != 0)
        device.UnregisterTexture(s->textureID);
    mtl::ReleaseAndClear(s->texture);
    mtl::ReleaseAndClear(s->secondTexture);
    if (!s->colorSurface)
    {
        mtl::ReleaseAndClear(s->depthResolveTexture);
        mtl::ReleaseAndClear(s->stencilResolveTexture);
    }
    device.DeallocRenderSurface(surface);
}

bool BlitDisplaySurfaceMetal(GfxDeviceMetal& device, RenderSurfaceBase* source, RenderSurfaceBase* systemColor)
{
    if (source == nullptr || systemColor == nullptr || device.GetCurrentCommandBuffer() == nullptr)
        return false;
    RenderSurfaceMetal* from = Metal(source);
    mtl::Texture* target = Metal(systemColor)->texture;
    // A multisampled source shows what it resolved into.
    mtl::Texture* shown = from->secondTexture != nullptr ? from->secondTexture : from->texture;
    if (shown == nullptr || target == nullptr || !PrepareFinalBlit(s_Blit, device, target))
        return false;
    // The blit samples by identifier: the source's names what it shows for the draw.
    const TextureID id = from->textureID != 0 ? from->textureID : device.CreateTextureID();
    if (from->textureID == 0)
        from->textureID = id;
    device.RegisterTexture(id, shown);
    DrawFinalBlit(s_Blit, device, id);
    device.RegisterTexture(id, from->texture);
    return true;
}

mtl::Texture* DisplaySurfaceTexture(const RenderSurfaceBase* surface)
{
    return surface != nullptr ? static_cast<const RenderSurfaceMetal*>(surface)->texture : nullptr;
}

mtl::Texture* DisplaySurfaceSecondTexture(const RenderSurfaceBase* surface)
{
    return surface != nullptr ? static_cast<const RenderSurfaceMetal*>(surface)->secondTexture : nullptr;
}

void ReleaseDisplayBlitMetal()
{
    ReleaseFinalBlit(s_Blit);
}
