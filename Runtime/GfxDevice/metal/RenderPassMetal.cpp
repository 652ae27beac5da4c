// Render passes of the Metal device: the engine binds targets, clears and draws in any order;
// Metal renders only inside passes whose load and store actions are fixed when they open. A pass
// opens lazily on the first draw or clear and closes when the targets change, a blit or compute
// dispatch intervenes or the frame is presented.
#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

const mtl::Class* MetalClass(const char* name);

namespace
{
RenderSurfaceMetal* Metal(RenderSurfaceBase* surface)
{
    return static_cast<RenderSurfaceMetal*>(surface);
}

bool Resolved(const RenderSurfaceMetal* surface)
{
    return (surface->metalFlags & RenderSurfaceMetal::kResolved) != 0;
}

RectInt TargetRect(const RenderSurfaceBase* surface, int32_t mip)
{
    if (surface == nullptr)
        return {0, 0, 0, 0};
    const int32_t shift = std::max(mip, 0);
    return {0, 0, surface->width >> shift, surface->height >> shift};
}

uint32_t SetupLoadAction(int32_t action)
{
    return action == 1 ? mtl::LoadActionClear : action == 2 ? mtl::LoadActionDontCare : mtl::LoadActionLoad;
}
} // namespace

RenderSurfaceBase* GfxDeviceMetal::GetActiveRenderColorSurface(int32_t index) const
{
    return index >= 0 && index < kMaxSupportedRenderTargets ? m_Active.color[index] : nullptr;
}

void GfxDeviceMetal::SetRenderTargets(const RenderTargetSetup& setup)
{
    // A setup naming the same targets changes nothing, not even the load and store actions.
    if (std::memcmp(setup.color, m_Active.color, sizeof(setup.color)) == 0 && setup.depth == m_Active.depth &&
        setup.colorCount == m_Active.colorCount && setup.mipLevel == m_Active.mipLevel &&
        setup.cubemapFace == m_Active.cubemapFace && setup.depthSlice == m_Active.depthSlice)
        return;
    ++m_Stats.GetDrawStats().renderTargetSwitches;
    InvalidateState();
    ApplyRenderTargets(setup);
}

void GfxDeviceMetal::ApplyRenderTargets(const RenderTargetSetup& setup)
{
    // A multisampled target left behind must resolve again when it is next rendered to.
    for (int i = 0; i < m_Active.colorCount && i < kMaxSupportedRenderTargets; ++i)
    {
        RenderSurfaceMetal* old = Metal(m_Active.color[i]);
        if (old != nullptr && old->samples > 1 && setup.color[i] != old)
            old->metalFlags &= ~RenderSurfaceMetal::kResolved;
    }
    if (RenderSurfaceMetal* oldDepth = Metal(m_Active.depth))
        if (oldDepth->samples > 1 && setup.depth != oldDepth)
            oldDepth->metalFlags &= ~RenderSurfaceMetal::kResolved;

    EndRenderPass();
    m_Active = setup;
    m_PassActive = false;
    m_Viewport = m_Scissor = m_RequestedViewport = m_RequestedScissor = TargetRect(setup.color[0], setup.mipLevel);
}

void GfxDeviceMetal::SetAttachmentPlace(mtl::RenderPassAttachmentDescriptor* attachment,
                                        const RenderSurfaceBase* surface) const
{
    mtl::Texture* texture = attachment->texture();
    const int32_t maxLevel = texture != nullptr ? static_cast<int32_t>(texture->mipmapLevelCount()) - 1 : 0;
    attachment->level = static_cast<uint32_t>(texture != nullptr ? std::clamp(m_Active.mipLevel, 0, maxLevel) : 0);
    attachment->slice = 0;
    attachment->depthPlane = 0;
    if (surface->dim == 3)
        attachment->depthPlane = static_cast<uint32_t>(std::max(m_Active.depthSlice, 0));
    else if (surface->dim == 5)
        attachment->slice = static_cast<uint32_t>(std::max(m_Active.depthSlice, 0));
    else if (surface->dim == 4)
        attachment->slice = static_cast<uint32_t>(std::clamp(m_Active.cubemapFace, 0, 5));
}

void GfxDeviceMetal::BeginRenderPass(uint32_t flags, const float color[4], uint32_t stencil, float depth)
{
    if (m_CommandBuffer == nullptr)
        AcquireCommandBuffer();
    if (m_CommandBuffer == nullptr)
        return;
    auto* pass = static_cast<mtl::RenderPassDescriptor*>(MetalClass("MTLRenderPassDescriptor")->alloc_init());
    for (int i = 0; i < m_Active.colorCount && i < kMaxSupportedRenderTargets; ++i)
    {
        RenderSurfaceMetal* surface = Metal(m_Active.color[i]);
        if (surface == nullptr || surface->texture == nullptr)
            continue;
        auto* attachment = static_cast<mtl::RenderPassColorAttachmentDescriptor*>(
            MetalClass("MTLRenderPassColorAttachmentDescriptor")->alloc_init());
        mtl::Texture* resolve = surface->samples >= 2 ? surface->secondTexture : nullptr;
        if (Resolved(surface) && surface->secondTexture != nullptr)
        {
            attachment->setTexture(surface->secondTexture);
            resolve = nullptr;
        }
        else
            attachment->setTexture(surface->texture);
        SetAttachmentPlace(attachment, surface);
        attachment->clearColor = {color[0], color[1], color[2], color[3]};
        // A surface's pending action (a frame start's clear, a discard) applies when the setup
        // only asks to load; opening a pass uses it up.
        int32_t setupAction = m_Active.colorLoadAction[i];
        if (setupAction == 0)
            setupAction = surface->pendingLoadAction;
        surface->pendingLoadAction = 0;
        if ((flags & kGfxClearColor) != 0)
            attachment->loadAction = mtl::LoadActionClear;
        else
            attachment->loadAction = SetupLoadAction(setupAction);
        if (resolve != nullptr)
        {
            attachment->setResolveTexture(resolve);
            attachment->storeAction = mtl::StoreActionMultisampleResolve;
        }
        else
            attachment->storeAction =
                m_Active.colorStoreAction[i] == 1 ? mtl::StoreActionDontCare : mtl::StoreActionStore;
        mtl::ReleaseAndClear(pass->colorAttachments[i]);
        pass->colorAttachments[i] = attachment;
    }

    if (RenderSurfaceMetal* surface = Metal(m_Active.depth))
    {
        if (surface->samples > 1)
        {
            if (Resolved(surface) && surface->depthResolveTexture == nullptr)
                CreateDepthResolveTextures(surface, surface->depthFormat != 0 ? surface->depthFormat : 2);
            m_Active.depthStoreAction = 1;
        }
        const uint32_t store = m_Active.depthStoreAction == 1 ? mtl::StoreActionDontCare : mtl::StoreActionStore;
        int32_t depthLoad = m_Active.depthLoadAction;
        if (depthLoad == 0)
            depthLoad = surface->pendingLoadAction;
        surface->pendingLoadAction = 0;
        if (surface->texture != nullptr)
        {
            auto* attachment = static_cast<mtl::RenderPassDepthAttachmentDescriptor*>(
                MetalClass("MTLRenderPassDepthAttachmentDescriptor")->alloc_init());
            attachment->setTexture(Resolved(surface) && surface->depthResolveTexture != nullptr
                                       ? surface->depthResolveTexture
                                       : surface->texture);
            SetAttachmentPlace(attachment, surface);
            attachment->clearDepth = depth;
            attachment->loadAction = (flags & kGfxClearDepth) != 0 ? mtl::LoadActionClear : SetupLoadAction(depthLoad);
            attachment->storeAction = store;
            if (surface->depthResolveTexture != nullptr && !Resolved(surface) && m_CanResolveDepth)
            {
                attachment->storeAction = mtl::StoreActionMultisampleResolve;
                attachment->setResolveTexture(surface->depthResolveTexture);
            }
            mtl::ReleaseAndClear(pass->depthAttachment);
            pass->depthAttachment = attachment;
        }
        if (surface->secondTexture != nullptr)
        {
            auto* attachment = static_cast<mtl::RenderPassStencilAttachmentDescriptor*>(
                MetalClass("MTLRenderPassStencilAttachmentDescriptor")->alloc_init());
            attachment->setTexture(Resolved(surface) && surface->stencilResolveTexture != nullptr
                                       ? surface->stencilResolveTexture
                                       : surface->secondTexture);
            SetAttachmentPlace(attachment, surface);
            attachment->clearStencil = stencil;
            attachment->loadAction =
                (flags & kGfxClearStencil) != 0 ? mtl::LoadActionClear : SetupLoadAction(depthLoad);
            attachment->storeAction = store;
            if (surface->stencilResolveTexture != nullptr && Resolved(surface) && m_CanResolveDepth)
                attachment->loadAction = mtl::LoadActionClear;
            mtl::ReleaseAndClear(pass->stencilAttachment);
            pass->stencilAttachment = attachment;
        }
    }

    BeginRenderEncoding(pass, false);
    pass->release();
    InvalidateState();
    m_PassActive = true;
    ApplyViewportAndScissor();
}

void GfxDeviceMetal::ApplyViewportAndScissor()
{
    if (m_RenderEncoder == nullptr)
        return;
    m_RenderEncoder->setViewport(
        {double(m_Viewport.x), double(m_Viewport.y), double(m_Viewport.width), double(m_Viewport.height), 0.0, 1.0});
    m_RenderEncoder->setScissorRect(
        {static_cast<uint32_t>(std::max(m_Scissor.x, 0)), static_cast<uint32_t>(std::max(m_Scissor.y, 0)),
         static_cast<uint32_t>(std::max(m_Scissor.width, 0)), static_cast<uint32_t>(std::max(m_Scissor.height, 0))});
}

void GfxDeviceMetal::EnsureRenderPass()
{
    if (m_PassActive)
        return;
    const float black[4] = {0, 0, 0, 0};
    BeginRenderPass(0, black, 0, 1.0f);
}

void GfxDeviceMetal::EndRenderPass()
{
    if (!m_PassActive)
        return;
    EndRenderEncoding();
    for (int i = 0; i < m_Active.colorCount && i < kMaxSupportedRenderTargets; ++i)
    {
        RenderSurfaceMetal* surface = Metal(m_Active.color[i]);
        const uint32_t autoMips = kSurfaceCreateMipmap | kSurfaceCreateAutoGenMips;
        if (surface == nullptr || surface->texture == nullptr || (surface->flags & autoMips) != autoMips ||
            m_CommandBuffer == nullptr)
            continue;
        mtl::BlitCommandEncoder* blit = m_CommandBuffer->blitCommandEncoder();
        blit->generateMipmapsForTexture(surface->texture);
        blit->endEncoding();
    }
    m_Active.color[0] = m_BackBufferColor;
    m_Active.depth = m_BackBufferDepth;
    m_Active.mipLevel = 0;
    m_Viewport = m_Scissor = TargetRect(m_BackBufferColor, 0);
    m_PassActive = false;
}

void GfxDeviceMetal::Clear(uint32_t clearFlags, const float color[4], float depth, uint32_t stencil)
{
    if (!m_PassActive)
    {
        // Reversed depth: the caller's depth d is stored as 1 - d.
        BeginRenderPass(clearFlags, color, stencil, 1.0f - depth);
        return;
    }
    // Inside an open pass the pass stays open: a quad over the target draws the clear.
    ClearByDrawing(clearFlags, color);
}

void GfxDeviceMetal::SetViewport(const RectInt& rect)
{
    m_RequestedViewport = rect;
    RectInt applied = rect;
    if (m_Active.color[0] != nullptr && m_Active.color[0]->backBuffer)
        FlipRectVertically(applied, m_Active.color[0]->height);
    m_Viewport = applied;
    if (m_PassActive)
        ApplyViewportAndScissor();
}

void GfxDeviceMetal::SetScissorRect(const RectInt& rect)
{
    m_RequestedScissor = rect;
    RectInt applied = rect;
    if (m_Active.color[0] != nullptr && m_Active.color[0]->backBuffer)
        FlipRectVertically(applied, m_Active.color[0]->height);
    m_Scissor = applied;
    if (m_PassActive)
        ApplyViewportAndScissor();
}

void GfxDeviceMetal::DisableScissor()
{
    m_Scissor = TargetRect(m_Active.color[0], 0);
    if (m_PassActive)
        ApplyViewportAndScissor();
}
