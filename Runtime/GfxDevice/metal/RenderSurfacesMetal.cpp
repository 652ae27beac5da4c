// Render surfaces of the Metal device: the textures each colour or depth surface owns, aliasing,
// resolving, mipmaps, labels, and the display whose drawable the back buffer renders into.
#include <algorithm>

#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

const mtl::Class* MetalClass(const char* name);

namespace
{
RenderSurfaceMetal* Metal(RenderSurfaceBase* surface)
{
    return static_cast<RenderSurfaceMetal*>(surface);
}

// Linear / sRGB pixel formats of the render texture formats 0-22.
const uint32_t kColorFormats[kRTFormatCount][2] = {
    {80, 81}, {0, 0},     {115, 115}, {0, 0},     {40, 40},   {42, 42}, {41, 41}, {70, 71},
    {90, 90}, {92, 92},   {0, 0},     {125, 125}, {105, 105}, {65, 65}, {55, 55}, {25, 25},
    {10, 11}, {123, 123}, {103, 103}, {53, 53},   {80, 81},   {0, 0},   {92, 92},
};

void Assign(mtl::Texture*& field, mtl::Texture* texture)
{
    mtl::Retain(texture);
    mtl::ReleaseAndClear(field);
    field = texture;
}

uint32_t FullMipCount(uint32_t width, uint32_t height, uint32_t depth)
{
    uint32_t size = std::max(std::max(width, height), depth);
    uint32_t levels = 1;
    while (size > 1)
    {
        size >>= 1;
        ++levels;
    }
    return levels;
}

void LabelResolved(mtl::Texture* target, const mtl::Texture* source)
{
    if (target != nullptr && source != nullptr && !source->label().empty())
        target->setLabel(source->label() + " resolved");
}
} // namespace

uint32_t GfxDeviceMetal::RenderSurfaceStructMemorySize(bool, const RenderSurfaceBase*) const
{
    return sizeof(RenderSurfaceMetal);
}

mtl::TextureDescriptor* GfxDeviceMetal::DescribeTexture(RenderSurfaceMetal* surface, uint32_t pixelFormat)
{
    auto* d = static_cast<mtl::TextureDescriptor*>(MetalClass("MTLTextureDescriptor")->alloc_init());
    d->arrayLength = 1;
    d->depth = 1;
    const int32_t samples = (surface->metalFlags & RenderSurfaceMetal::kResolved) != 0 ? 1 : surface->samples;
    switch (surface->dim)
    {
        case 3:
            d->textureType = mtl::TextureType3D;
            d->depth = static_cast<uint32_t>(std::max(surface->depth, 1));
            break;
        case 4: d->textureType = mtl::TextureTypeCube; break;
        case 5:
            d->textureType = mtl::TextureType2DArray;
            d->arrayLength = static_cast<uint32_t>(std::max(surface->depth, 1));
            break;
        default: d->textureType = samples >= 2 ? mtl::TextureType2DMultisample : mtl::TextureType2D; break;
    }
    d->width = static_cast<uint32_t>(std::max(surface->width, 0));
    d->height = static_cast<uint32_t>(std::max(surface->height, 0));
    d->pixelFormat = pixelFormat;
    d->mipmapLevelCount = (surface->flags & kSurfaceCreateMipmap) != 0
                              ? FullMipCount(d->width, d->height, surface->dim == 3 ? d->depth : 1)
                              : 1;
    d->sampleCount = static_cast<uint32_t>(std::min(std::max(samples, 1), 4));
    if (surface->texture == nullptr)
    {
        surface->texture = GetMetalDevice()->newTextureWithDescriptor(d);
        if (surface->texture != nullptr && surface->textureID != 0)
            RegisterTexture(surface->textureID, surface->texture);
    }
    return d;
}

mtl::Texture* GfxDeviceMetal::CreateResolveTexture(RenderSurfaceMetal* surface, const mtl::TextureDescriptor* source)
{
    mtl::TextureDescriptor* d = source->copy();
    d->sampleCount = 1;
    d->textureType = mtl::TextureType2D;
    mtl::Texture* texture = GetMetalDevice()->newTextureWithDescriptor(d);
    d->release();
    LabelResolved(texture, surface->texture);
    return texture;
}

bool GfxDeviceMetal::CreateColorRenderSurfacePlatform(RenderSurfaceBase* base, int32_t format)
{
    RenderSurfaceMetal* surface = Metal(base);
    const bool srgb = (surface->flags & kSurfaceCreateSRGB) != 0;
    const uint32_t pixelFormat = format >= 0 && format < kRTFormatCount ? kColorFormats[format][srgb ? 1 : 0] : 0;
    if ((surface->flags & kSurfaceCreateFailed) != 0) // a placeholder: no textures
        return true;
    mtl::TextureDescriptor* d = DescribeTexture(surface, pixelFormat);
    mtl::ReleaseAndClear(surface->secondTexture);
    if (surface->samples > 1)
        surface->secondTexture = CreateResolveTexture(surface, d);
    d->release();
    return true;
}

bool GfxDeviceMetal::CreateDepthRenderSurfacePlatform(RenderSurfaceBase* base, int32_t depthFormat)
{
    RenderSurfaceMetal* surface = Metal(base);
    const uint32_t pixelFormat = depthFormat != 0 ? mtl::PixelFormatDepth32Float : mtl::PixelFormatInvalid;
    const bool placeholder = (surface->flags & kSurfaceCreateFailed) != 0;
    if (!placeholder)
    {
        mtl::TextureDescriptor* d = DescribeTexture(surface, pixelFormat);
        mtl::ReleaseAndClear(surface->secondTexture);
        mtl::ReleaseAndClear(surface->depthResolveTexture);
        mtl::ReleaseAndClear(surface->stencilResolveTexture);
        const bool resolveHere = surface->samples > 1 && m_CanResolveDepth;
        if (resolveHere)
            surface->depthResolveTexture = CreateResolveTexture(surface, d);
        if (depthFormat == 2)
        {
            mtl::TextureDescriptor* stencil = d->copy();
            stencil->pixelFormat = mtl::PixelFormatStencil8;
            surface->secondTexture = GetMetalDevice()->newTextureWithDescriptor(stencil);
            if (resolveHere)
                surface->stencilResolveTexture = CreateResolveTexture(surface, stencil);
            stencil->release();
        }
        d->release();
    }
    if (!m_CanResolveDepth)
    {
        surface->depthFormat = depthFormat;
        if (!placeholder && (surface->metalFlags & RenderSurfaceMetal::kResolved) != 0)
            CreateDepthResolveTextures(surface, depthFormat);
    }
    return true;
}

void GfxDeviceMetal::CreateDepthResolveTextures(RenderSurfaceMetal* surface, int32_t depthFormat)
{
    surface->depthFormat = depthFormat;
    // The resolved bit makes the description single-sample.
    const uint8_t flags = surface->metalFlags;
    surface->metalFlags |= RenderSurfaceMetal::kResolved;
    mtl::TextureDescriptor* d = DescribeTexture(surface, mtl::PixelFormatDepth32Float);
    surface->metalFlags = flags;
    mtl::ReleaseAndClear(surface->depthResolveTexture);
    surface->depthResolveTexture = GetMetalDevice()->newTextureWithDescriptor(d);
    if (surface->depthResolveTexture != nullptr && surface->texture != nullptr && !surface->texture->label().empty())
        surface->depthResolveTexture->setLabel(surface->texture->label());
    if (depthFormat == 2)
    {
        d->pixelFormat = mtl::PixelFormatStencil8;
        mtl::ReleaseAndClear(surface->stencilResolveTexture);
        surface->stencilResolveTexture = GetMetalDevice()->newTextureWithDescriptor(d);
        if (surface->stencilResolveTexture != nullptr && surface->secondTexture != nullptr &&
            !surface->secondTexture->label().empty())
            surface->stencilResolveTexture->setLabel(surface->secondTexture->label());
    }
    d->release();
}

void GfxDeviceMetal::DestroyRenderSurfacePlatform(RenderSurfaceBase* base)
{
    RenderSurfaceMetal* surface = Metal(base);
    if (surface->textureID != 0)
        DeleteTexture(surface->textureID);
    mtl::ReleaseAndClear(surface->texture);
    mtl::ReleaseAndClear(surface->secondTexture);
    if (!surface->colorSurface)
    {
        mtl::ReleaseAndClear(surface->depthResolveTexture);
        mtl::ReleaseAndClear(surface->stencilResolveTexture);
    }
}

void GfxDeviceMetal::AliasRenderSurface(RenderSurfaceBase* destinationBase, const RenderSurfaceBase* sourceBase)
{
    if (destinationBase == nullptr || sourceBase == nullptr || destinationBase == sourceBase)
        return;
    RenderSurfaceMetal* target = Metal(destinationBase);
    const RenderSurfaceMetal* source = static_cast<const RenderSurfaceMetal*>(sourceBase);
    const bool same =
        source->textureID == target->textureID && source->width == target->width && source->height == target->height;
    const bool targetIsColor = target->colorSurface != 0;
    const uint8_t ownFlags = target->metalFlags;
    const uint8_t ownLoadAction = target->pendingLoadAction;
    const int32_t ownDepthFormat = target->depthFormat;

    static_cast<RenderSurfaceBase&>(*target) = static_cast<const RenderSurfaceBase&>(*source);
    target->pendingLoadAction = source->pendingLoadAction;
    Assign(target->texture, source->texture);
    Assign(target->secondTexture, source->secondTexture);
    target->metalFlags = source->metalFlags;
    if (!targetIsColor)
    {
        target->depthFormat = source->depthFormat;
        Assign(target->depthResolveTexture, source->depthResolveTexture);
        Assign(target->stencilResolveTexture, source->stencilResolveTexture);
    }
    if (same)
    {
        // Re-aliasing the same surface (the back buffer each frame) keeps the record's own
        // state: its resolved bit and the load action its next pass starts with.
        target->metalFlags = ownFlags;
        target->pendingLoadAction = ownLoadAction;
        if (!targetIsColor)
            target->depthFormat = ownDepthFormat;
    }
}

void GfxDeviceMetal::SetRenderSurfaceFlags(RenderSurfaceBase* surface, uint32_t setBits, uint32_t keepMask)
{
    if (surface == nullptr)
        return;
    RenderSurfaceMetal* metal = Metal(surface);
    metal->metalFlags = static_cast<uint8_t>((metal->metalFlags & keepMask) | setBits);
}

void GfxDeviceMetal::GenerateMips(RenderSurfaceBase* base)
{
    RenderSurfaceMetal* surface = Metal(base);
    if (surface == nullptr || (surface->flags & kSurfaceCreateMipmap) == 0 || surface->texture == nullptr ||
        m_CommandBuffer == nullptr)
        return;
    if (m_RenderEncoder != nullptr || m_ParallelEncoder != nullptr)
        EndRenderEncoding();
    mtl::BlitCommandEncoder* blit = m_CommandBuffer->blitCommandEncoder();
    blit->generateMipmapsForTexture(surface->texture);
    blit->endEncoding();
    m_PassActive = false;
}

void GfxDeviceMetal::ResolveColorSurface(RenderSurfaceBase* sourceBase, RenderSurfaceBase* destinationBase)
{
    // The pass's store action already resolved the samples: the destination shows the source's
    // resolve texture.
    if (sourceBase == nullptr || destinationBase == nullptr)
        return;
    RenderSurfaceMetal* destination = Metal(destinationBase);
    Assign(destination->texture, Metal(sourceBase)->secondTexture);
    if (destination->textureID != 0)
        RegisterTexture(destination->textureID, destination->texture);
}

void GfxDeviceMetal::ResolveDepthIntoTexture(RenderSurfaceBase*, RenderSurfaceBase* destinationBase)
{
    RenderSurfaceMetal* source = Metal(m_Active.depth);
    RenderSurfaceMetal* destination = Metal(destinationBase);
    if (source == nullptr || destination == nullptr || source->texture == nullptr || m_CommandBuffer == nullptr)
        return;
    if (m_RenderEncoder != nullptr || m_ParallelEncoder != nullptr)
        EndRenderEncoding();
    mtl::BlitCommandEncoder* blit = m_CommandBuffer->blitCommandEncoder();
    blit->copyFromTexture(source->texture, 0, 0, {0, 0, 0}, {source->texture->width(), source->texture->height(), 1},
                          destination->texture, 0, 0, {0, 0, 0});
    blit->endEncoding();
    m_PassActive = false;
}

void GfxDeviceMetal::DiscardContents(RenderSurfaceBase* surface)
{
    if (surface != nullptr)
        Metal(surface)->pendingLoadAction = 2;
}

void GfxDeviceMetal::SetRenderSurfaceName(RenderSurfaceBase* base, const char* name)
{
    RenderSurfaceMetal* surface = Metal(base);
    if (surface == nullptr || name == nullptr || (surface->flags & kSurfaceCreateFailed) != 0 ||
        surface->texture == nullptr)
        return;
    surface->texture->setLabel(name);
    if (surface->colorSurface)
    {
        LabelResolved(surface->secondTexture, surface->texture);
        return;
    }
    if (surface->secondTexture != nullptr)
        surface->secondTexture->setLabel(name);
    LabelResolved(surface->depthResolveTexture, surface->texture);
    LabelResolved(surface->stencilResolveTexture, surface->secondTexture);
}

// ---- The display --------------------------------------------------------------------------------------

MetalDisplay::MetalDisplay(mtl::Device* device, int32_t width, int32_t height, int32_t samples)
    : m_Device(device)
    , m_Queue(device != nullptr ? device->newCommandQueue() : nullptr)
    , m_Width(width)
    , m_Height(height)
    , m_Samples(std::min(std::max(samples, 1), 4))
{
}

MetalDisplay::MetalDisplay(mtl::Device* device, mtl::CommandQueue* queue, int32_t width, int32_t height)
    : m_Device(device), m_Queue(queue), m_Width(width), m_Height(height), m_Samples(1)
{
}

MetalDisplay::~MetalDisplay()
{
    mtl::ReleaseAndClear(m_NextDrawable);
    mtl::ReleaseAndClear(m_Drawable);
    mtl::ReleaseAndClear(m_DepthTexture);
    mtl::ReleaseAndClear(m_StencilTexture);
    mtl::ReleaseAndClear(m_MultisampleTexture);
    mtl::ReleaseAndClear(m_Queue);
}

void MetalDisplay::SetNextDrawable(mtl::Drawable* drawable)
{
    mtl::Retain(drawable);
    mtl::ReleaseAndClear(m_NextDrawable);
    m_NextDrawable = drawable;
}

void MetalDisplay::StartFrameRendering(GfxDeviceMetal& device)
{
    mtl::ReleaseAndClear(m_Drawable);
    m_Drawable = m_NextDrawable;
    m_NextDrawable = nullptr;
    if (m_DepthTexture == nullptr && m_Device != nullptr)
    {
        mtl::TextureDescriptor d;
        d.width = static_cast<uint32_t>(m_Width);
        d.height = static_cast<uint32_t>(m_Height);
        d.sampleCount = static_cast<uint32_t>(m_Samples);
        d.textureType = m_Samples > 1 ? mtl::TextureType2DMultisample : mtl::TextureType2D;
        d.pixelFormat = mtl::PixelFormatDepth32Float;
        m_DepthTexture = m_Device->newTextureWithDescriptor(&d);
        d.pixelFormat = mtl::PixelFormatStencil8;
        m_StencilTexture = m_Device->newTextureWithDescriptor(&d);
        if (m_Samples > 1)
        {
            d.pixelFormat = mtl::PixelFormatBGRA8Unorm;
            m_MultisampleTexture = m_Device->newTextureWithDescriptor(&d);
        }
    }
    if (m_Color == nullptr)
    {
        m_Color = device.AllocRenderSurface(true, nullptr);
        m_Depth = device.AllocRenderSurface(false, nullptr);
    }
    mtl::Texture* drawableTexture = m_Drawable != nullptr ? m_Drawable->texture() : nullptr;
    for (RenderSurfaceBase* base : {m_Color, m_Depth})
    {
        base->width = m_Width;
        base->height = m_Height;
        base->depth = 1;
        base->samples = m_Samples;
        base->dim = 2;
        base->backBuffer = 1;
    }
    m_Color->colorSurface = 1;
    RenderSurfaceMetal* color = static_cast<RenderSurfaceMetal*>(m_Color);
    RenderSurfaceMetal* depth = static_cast<RenderSurfaceMetal*>(m_Depth);
    Assign(color->texture, m_Samples > 1 ? m_MultisampleTexture : drawableTexture);
    Assign(color->secondTexture, m_Samples > 1 ? drawableTexture : nullptr);
    Assign(depth->texture, m_DepthTexture);
    Assign(depth->secondTexture, m_StencilTexture);
    depth->depthFormat = 2;
}

void MetalDisplay::Present(GfxDeviceMetal& device)
{
    if (m_Drawable == nullptr || device.GetCurrentCommandBuffer() == nullptr)
        return;
    device.GetCurrentCommandBuffer()->presentDrawable(m_Drawable);
    ++m_PresentCount;
}

void MetalDisplay::EndFrameRendering()
{
    mtl::ReleaseAndClear(m_Drawable);
    // The surface lets go of the drawable's texture too; the next frame wraps a new one.
    if (m_Color != nullptr)
    {
        RenderSurfaceMetal* color = static_cast<RenderSurfaceMetal*>(m_Color);
        mtl::ReleaseAndClear(m_Samples > 1 ? color->secondTexture : color->texture);
    }
}

void MetalDisplay::ReleaseSurfaces(GfxDeviceMetal& device)
{
    for (RenderSurfaceBase** slot : {&m_Color, &m_Depth})
    {
        RenderSurfaceBase*& base = *slot;
        if (base == nullptr)
            continue;
        RenderSurfaceMetal* surface = static_cast<RenderSurfaceMetal*>(base);
        mtl::ReleaseAndClear(surface->texture);
        mtl::ReleaseAndClear(surface->secondTexture);
        if (!surface->colorSurface)
        {
            mtl::ReleaseAndClear(surface->depthResolveTexture);
            mtl::ReleaseAndClear(surface->stencilResolveTexture);
        }
        device.DeallocRenderSurface(base);
        base = nullptr;
    }
}
