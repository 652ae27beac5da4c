#include "Runtime/GfxDevice/opengles/GlesContext.h"

#include <algorithm>

#include "Runtime/GfxDevice/opengles/GlesCaps.h"

namespace
{
constexpr uint32_t kPlaceholderFlag = 0x40;
}

bool IsPlaceholderSurface(const RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return true;
    if (surface->backBuffer)
        return false;
    const auto* gles = static_cast<const RenderSurfaceGLES*>(surface);
    return (surface->flags & kPlaceholderFlag) != 0 || (gles->texture == 0 && gles->renderbuffer == 0);
}

bool FramebufferKey::operator<(const FramebufferKey& other) const
{
    if (colorCount != other.colorCount)
        return colorCount < other.colorCount;
    for (uint32_t i = 0; i < colorCount && i < kMaxSupportedRenderTargets; ++i)
    {
        if (colorTexture[i] != other.colorTexture[i])
            return colorTexture[i] < other.colorTexture[i];
        if (colorRenderbuffer[i] != other.colorRenderbuffer[i])
            return colorRenderbuffer[i] < other.colorRenderbuffer[i];
    }
    if (hasDepth != other.hasDepth)
        return hasDepth < other.hasDepth;
    if (hasDepth != 0)
    {
        if (depthRenderbuffer != other.depthRenderbuffer)
            return depthRenderbuffer < other.depthRenderbuffer;
        if (depthTexture != other.depthTexture)
            return depthTexture < other.depthTexture;
        if (stencilRenderbuffer != other.stencilRenderbuffer)
            return stencilRenderbuffer < other.stencilRenderbuffer;
    }
    if (mipLevel != other.mipLevel)
        return mipLevel < other.mipLevel;
    if (depthSlice != other.depthSlice)
        return depthSlice < other.depthSlice;
    return cubeFace < other.cubeFace;
}

bool FramebufferKey::NamesTexture(uint32_t textureID) const
{
    if (textureID == 0)
        return false;
    for (uint32_t i = 0; i < colorCount && i < kMaxSupportedRenderTargets; ++i)
        if (colorTexture[i] == textureID)
            return true;
    return hasDepth != 0 && depthTexture == textureID;
}

bool FramebufferKey::NamesRenderbuffer(uint32_t renderbuffer) const
{
    if (renderbuffer == 0)
        return false;
    for (uint32_t i = 0; i < colorCount && i < kMaxSupportedRenderTargets; ++i)
        if (colorRenderbuffer[i] == renderbuffer)
            return true;
    return hasDepth != 0 && (depthRenderbuffer == renderbuffer || stencilRenderbuffer == renderbuffer);
}

bool FramebufferKey::NamesSurface(const RenderSurfaceGLES& surface) const
{
    return NamesTexture(surface.textureID) || NamesRenderbuffer(surface.renderbuffer) ||
           NamesRenderbuffer(surface.stencilRenderbuffer);
}

FramebufferKey MakeFramebufferKey(const RenderTargetSetup& setup)
{
    FramebufferKey key;
    key.colorCount = uint32_t(std::clamp(setup.colorCount, 0, int32_t(kMaxSupportedRenderTargets)));
    if (key.colorCount == 1 && IsPlaceholderSurface(setup.color[0]))
        key.colorCount = 0;
    for (uint32_t i = 0; i < key.colorCount; ++i)
    {
        const auto* color = static_cast<const RenderSurfaceGLES*>(setup.color[i]);
        if (color == nullptr)
            continue;
        key.colorTexture[i] = color->textureID;
        key.colorRenderbuffer[i] = color->renderbuffer;
    }
    const auto* depth = static_cast<const RenderSurfaceGLES*>(setup.depth);
    if (depth != nullptr && !IsPlaceholderSurface(depth))
    {
        key.hasDepth = 1;
        key.depthTexture = depth->textureID;
        key.depthRenderbuffer = depth->renderbuffer;
        key.stencilRenderbuffer = depth->stencilRenderbuffer;
    }
    else if (depth != nullptr && depth->backBuffer)
        key.hasDepth = 1;
    key.mipLevel = uint32_t(setup.mipLevel);
    key.depthSlice = setup.depthSlice;
    key.cubeFace = setup.cubemapFace;
    return key;
}

RenderTargetSetup MakeBackBufferSetup(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    RenderTargetSetup setup = {};
    setup.color[0] = color;
    setup.depth = depth;
    setup.colorCount = 1;
    setup.cubemapFace = -1;
    return setup;
}

bool SetupNamesSurface(const RenderTargetSetup& setup, const RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return false;
    for (int32_t i = 0; i < setup.colorCount && i < kMaxSupportedRenderTargets; ++i)
        if (setup.color[i] == surface)
            return true;
    return setup.depth == surface;
}

bool GlesContext::ForgetSurface(const RenderSurfaceBase* surface)
{
    bool named = false;
    for (RenderTargetSetup* setup : {&requested, &bound})
    {
        int32_t kept = 0;
        bool removed = false;
        for (int32_t i = 0; i < setup->colorCount && i < kMaxSupportedRenderTargets; ++i)
        {
            if (setup->color[i] == surface)
            {
                removed = true;
                continue;
            }
            setup->color[kept++] = setup->color[i];
        }
        for (int32_t i = kept; i < kMaxSupportedRenderTargets; ++i)
            setup->color[i] = nullptr;
        setup->colorCount = kept;
        if (setup->depth == surface)
        {
            setup->depth = nullptr;
            removed = true;
        }
        if (removed)
        {
            named = true;
            if (setup == &requested)
                requestedValid = false;
            else
                boundValid = false;
        }
    }
    return named;
}

GlesContext& GlesContextRegistry::MakeCurrent(uint64_t handle)
{
    if (m_Current != nullptr && m_Current->handle == handle)
        return *m_Current;
    std::unique_ptr<GlesContext>& slot = m_Contexts[handle];
    if (slot == nullptr)
    {
        slot = std::make_unique<GlesContext>(handle);
        if (m_Main == nullptr)
            m_Main = slot.get();
    }
    m_Current = slot.get();
    return *m_Current;
}

GlesContext& GlesContextRegistry::MakeCurrent(GlesApi& api, uint64_t handle)
{
    GlesContext* context = nullptr;
    if (handle == kGlesMainContextHandle && m_Main != nullptr)
    {
        api.SetCurrentContextHandle(GetCurrentGLContextHandle());
        m_Current = m_Main;
        context = m_Main;
    }
    else
    {
        api.SetCurrentContextHandle(handle);
        context = &MakeCurrent(handle);
    }
    api.InitCachedState();
    return *context;
}

uint32_t GlesContextRegistry::GetDefaultVertexArray(GlesApi& api)
{
    if (m_Current == nullptr || !GetGlesCaps().isES31OrDesktop || api.gl.glGenVertexArrays == nullptr)
        return 0;
    uint32_t& name = m_Current->vertexArray;
    // A context that was lost and made again has none of its old vertex arrays.
    if (name != 0 && api.gl.glIsVertexArray != nullptr && !api.IsVertexArray(name, m_Current->handle))
        name = 0;
    if (name == 0)
        name = api.CreateVertexArray().name;
    return name;
}

GlesContext* GlesContextRegistry::Find(uint64_t handle) const
{
    auto found = m_Contexts.find(handle);
    return found != m_Contexts.end() ? found->second.get() : nullptr;
}

void GlesContextRegistry::ForgetSurfaceInOtherContexts(const RenderSurfaceGLES& surface)
{
    for (auto& entry : m_Contexts)
    {
        GlesContext& context = *entry.second;
        if (&context == m_Current)
            continue;
        context.ForgetSurface(&surface);
        if (surface.textureID != 0)
            context.pendingTextureDeletes.push_back(surface.textureID);
        for (uint32_t renderbuffer : {surface.renderbuffer, surface.stencilRenderbuffer})
            if (renderbuffer != 0)
                context.pendingRenderbufferDeletes.push_back(renderbuffer);
    }
}

void GlesContextRegistry::ResetAll()
{
    for (auto& entry : m_Contexts)
    {
        entry.second->framebuffers.clear();
        entry.second->vertexArray = 0;
        entry.second->boundFramebuffer = kGlesNullFramebuffer;
        entry.second->boundValid = false;
        entry.second->pending = true;
    }
    m_Current = nullptr;
}

void GlesContextRegistry::ResetAll(GlesApi& api)
{
    for (auto& entry : m_Contexts)
    {
        uint32_t& name = entry.second->vertexArray;
        if (name != 0 && api.gl.glDeleteVertexArrays != nullptr &&
            entry.second->handle == api.GetCurrentContextHandle())
            api.gl.glDeleteVertexArrays(1, &name);
    }
    ResetAll();
}

void GlesContextRegistry::Clear()
{
    m_Contexts.clear();
    m_Current = nullptr;
    m_Main = nullptr;
}
