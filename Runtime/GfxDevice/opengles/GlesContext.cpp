#include "Runtime/GfxDevice/opengles/GlesContext.h"

#include <algorithm>
#include <functional>

#include "Runtime/Core/Logging/LogAssert.h"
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

namespace
{
// A framebuffer takes the debug label of its first labelled attachment, so that captures name it
// after the render texture it draws into.
void LabelFramebuffer(GlesApi& api, uint32_t framebuffer, const RenderTargetSetup& setup)
{
    std::vector<const RenderSurfaceGLES*> attachments;
    for (int32_t i = 0; i < setup.colorCount && i < kMaxSupportedRenderTargets; ++i)
        attachments.push_back(static_cast<const RenderSurfaceGLES*>(setup.color[i]));
    attachments.push_back(static_cast<const RenderSurfaceGLES*>(setup.depth));
    for (const RenderSurfaceGLES* surface : attachments)
    {
        if (IsPlaceholderSurface(surface) || surface->backBuffer)
            continue;
        char label[256] = {};
        int32_t length = 0;
        if (surface->texture != 0)
            api.GetObjectLabel(7, surface->texture, int32_t(sizeof(label)), &length, label);
        else
            api.GetObjectLabel(8, surface->renderbuffer, int32_t(sizeof(label)), &length, label);
        if (length > 0 && label[0] != 0)
        {
            api.ObjectLabel(9, framebuffer, -1, label);
            return;
        }
    }
}
} // namespace

GlesFramebuffer GlesContext::SetupFramebuffer(GlesApi& api, const RenderTargetSetup& setup)
{
    if (setup.color[0] != nullptr && setup.color[0]->backBuffer)
        return static_cast<RenderSurfaceGLES*>(setup.color[0])->framebuffer;
    const FramebufferKey key = MakeFramebufferKey(setup);
    auto found = framebuffers.find(key);
    if (found != framebuffers.end())
        return found->second;

    const GlesFramebuffer previous = api.GetBoundFramebuffer(0);
    GlesFramebuffer framebuffer = api.CreateFramebuffer();
    api.BindFramebuffer(0, framebuffer);
    auto& gl = api.gl;
    const GlesCaps& gles = GetGlesCaps();
    int32_t mip = setup.mipLevel;
    if (mip != 0 && !GetGlesCaps().canRenderToMipLevels)
    {
        LogMessage("Warning: Rendering to mipmap levels other than zero is not supported on this device", 0, __FILE__,
                   __LINE__, kLogModeWarning, 0);
        mip = 0;
    }
    GLenum buffers[kMaxSupportedRenderTargets];
    for (uint32_t i = 0; i < key.colorCount; ++i)
    {
        auto* color = static_cast<RenderSurfaceGLES*>(setup.color[i]);
        buffers[i] = GL_COLOR_ATTACHMENT0 + GLenum(i);
        if (IsPlaceholderSurface(color))
        {
            buffers[i] = GL_NONE;
            continue;
        }
        if (color->texture == 0)
        {
            // No renderbuffer either (a depth-only texture): the attachment stays empty.
            gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, buffers[i], GL_RENDERBUFFER, color->renderbuffer);
            continue;
        }
        if (color->renderbuffer != 0)
        {
            // Multisampled: the renderbuffer is drawn to, the texture takes its resolve.
            gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, buffers[i], GL_RENDERBUFFER, color->renderbuffer);
            continue;
        }
        if (color->dim == kTexDim3D || color->dim == kTexDim2DArray)
        {
            if (setup.depthSlice == -1 && gl.glFramebufferTexture != nullptr)
                gl.glFramebufferTexture(GL_FRAMEBUFFER, buffers[i], color->texture, mip);
            else
                gl.glFramebufferTextureLayer(GL_FRAMEBUFFER, buffers[i], color->texture, mip,
                                             std::max(setup.depthSlice, 0));
        }
        else if (color->dim == kTexDimCube)
        {
            // A named face is drawn alone; with no face, all six are layers of one target.
            if (setup.cubemapFace < 0 && setup.depthSlice == -1 && gl.glFramebufferTexture != nullptr)
                gl.glFramebufferTexture(GL_FRAMEBUFFER, buffers[i], color->texture, mip);
            else
            {
                const GLenum face = setup.cubemapFace < 0 ? GL_TEXTURE_CUBE_MAP_POSITIVE_X
                                    : setup.cubemapFace > 5
                                        ? GL_TEXTURE_CUBE_MAP_NEGATIVE_Z
                                        : GL_TEXTURE_CUBE_MAP_POSITIVE_X + GLenum(setup.cubemapFace);
                gl.glFramebufferTexture2D(GL_FRAMEBUFFER, buffers[i], face, color->texture, mip);
            }
        }
        else if (color->samples > 1 && gles.hasMSAARenderToTexture && gl.glFramebufferTexture2DMultisample != nullptr)
            gl.glFramebufferTexture2DMultisample(GL_FRAMEBUFFER, buffers[i], GL_TEXTURE_2D, color->texture, mip,
                                                 color->samples);
        else
            gl.glFramebufferTexture2D(GL_FRAMEBUFFER, buffers[i], GL_TEXTURE_2D, color->texture, mip);
    }
    if (key.colorCount > 0 && gles.hasDrawBuffers)
        api.DrawBuffers(int32_t(key.colorCount), buffers);
    else if (key.colorCount == 0 && gles.needsES2CompatibleShaders && gles.hasDrawBuffers)
    {
        const GLenum none = GL_NONE;
        api.DrawBuffers(1, &none);
    }
    else if (key.colorCount > 1)
        api.DrawBuffers(int32_t(key.colorCount), buffers);
    auto* depth = static_cast<RenderSurfaceGLES*>(setup.depth);
    if (key.hasDepth != 0 && !IsPlaceholderSurface(depth))
    {
        const bool packed = HasDepthAndStencil(depth->formatRow);
        // ES 2 has no combined attachment point (not even with packed depth and stencil): the one
        // buffer goes to both points, else the framebuffer draws without a depth test.
        const bool split = packed && !gles.isNotES2Level;
        const GLenum attachment = packed && !split ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
        if (split && depth->renderbuffer != 0 && depth->stencilRenderbuffer == 0)
        {
            gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth->renderbuffer);
            gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth->renderbuffer);
        }
        else if (split && depth->renderbuffer == 0 && depth->dim != kTexDimCube)
        {
            gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth->texture, 0);
            gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_TEXTURE_2D, depth->texture, 0);
        }
        else if (depth->renderbuffer != 0 && depth->stencilRenderbuffer != 0)
        {
            gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth->renderbuffer);
            gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                         depth->stencilRenderbuffer);
        }
        else if (depth->renderbuffer != 0)
            gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, depth->renderbuffer);
        else if (depth->dim == kTexDimCube)
        {
            // The same faces as the colour: all six as layers, or the named one.
            if (setup.cubemapFace < 0 && setup.depthSlice == -1 && gl.glFramebufferTexture != nullptr)
                gl.glFramebufferTexture(GL_FRAMEBUFFER, attachment, depth->texture, 0);
            else
            {
                const GLenum face = GL_TEXTURE_CUBE_MAP_POSITIVE_X + GLenum(std::clamp(setup.cubemapFace, 0, 5));
                gl.glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, face, depth->texture, 0);
            }
        }
        else
            gl.glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, depth->texture, 0);
    }
    if (gles.hasDebugLabel)
        LabelFramebuffer(api, framebuffer.name, setup);
    if (!api.CheckFramebufferStatus(framebuffer, 1))
        LogErrorMessage(api.LastFramebufferFailure());
    api.BindFramebuffer(0, previous);
    framebuffers.emplace(key, framebuffer);
    return framebuffer;
}

bool GlesContext::DeleteFramebuffersWhere(GlesApi& api, const std::function<bool(const FramebufferKey&)>& names)
{
    auto& gl = api.gl;
    const GlesFramebuffer remembered = api.GetBoundFramebuffer(0);
    bool deletedRemembered = false;
    for (auto it = framebuffers.begin(); it != framebuffers.end();)
    {
        const FramebufferKey& key = it->first;
        GlesFramebuffer framebuffer = it->second;
        if (!names(key) || framebuffer.name == 0)
        {
            ++it;
            continue;
        }
        if (registeredFramebuffers.erase(key) != 0)
        {
            // Its maker deletes it; a later framebuffer of that name must not be found here.
            if (boundFramebuffer == framebuffer)
            {
                boundFramebuffer = kGlesNullFramebuffer;
                boundValid = false;
            }
            if (requestedFramebuffer == framebuffer)
                requestedFramebuffer = kGlesNullFramebuffer;
            it = framebuffers.erase(it);
            continue;
        }
        if (framebuffer == defaultFramebuffer)
        {
            ++it;
            continue;
        }
        // Detached first: some drivers keep attachments of a deleted framebuffer alive.
        api.BindFramebuffer(0, framebuffer);
        const GLenum target = api.translate.GetFramebufferTarget(0);
        for (uint32_t i = 0; i < key.colorCount; ++i)
            gl.glFramebufferTexture2D(target, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, 0, 0);
        if (key.hasDepth != 0)
        {
            gl.glFramebufferRenderbuffer(target, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
            gl.glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
        }
        deletedRemembered = deletedRemembered || framebuffer == remembered;
        if (boundFramebuffer == framebuffer)
        {
            boundFramebuffer = kGlesNullFramebuffer;
            boundValid = false;
        }
        if (requestedFramebuffer == framebuffer)
            requestedFramebuffer = kGlesNullFramebuffer;
        api.DeleteFramebuffer(framebuffer, defaultFramebuffer);
        it = framebuffers.erase(it);
    }
    if (!deletedRemembered)
        api.BindFramebuffer(0, remembered);
    return deletedRemembered;
}

bool GlesContext::RunPendingDeletions(GlesApi& api)
{
    std::vector<uint32_t> textures, renderbuffers;
    textures.swap(pendingTextureDeletes);
    renderbuffers.swap(pendingRenderbufferDeletes);
    if (textures.empty() && renderbuffers.empty())
        return false;
    DeleteFramebuffersWhere(api, [&](const FramebufferKey& key) {
        for (uint32_t texture : textures)
            if (key.NamesTexture(texture))
                return true;
        for (uint32_t renderbuffer : renderbuffers)
            if (key.NamesRenderbuffer(renderbuffer))
                return true;
        return false;
    });
    return true;
}

void GlesContext::Discard(GlesApi& api, const bool colors[kMaxSupportedRenderTargets], bool depth)
{
    if (!GetGlesCaps().hasInvalidateFramebuffer || api.gl.glInvalidateFramebuffer == nullptr || !boundValid)
        return;
    const bool window = boundFramebuffer.name == 0;
    std::vector<GLenum> attachments;
    for (int32_t i = 0; i < bound.colorCount; ++i)
        if (colors[i])
            attachments.push_back(window ? GLenum(GL_COLOR) : GLenum(GL_COLOR_ATTACHMENT0 + i));
    if (depth)
    {
        attachments.push_back(window ? GLenum(GL_DEPTH) : GLenum(GL_DEPTH_ATTACHMENT));
        attachments.push_back(window ? GLenum(GL_STENCIL) : GLenum(GL_STENCIL_ATTACHMENT));
    }
    if (attachments.empty())
        return;
    api.BindFramebuffer(0, boundFramebuffer);
    api.BindFramebuffer(1, boundFramebuffer);
    api.gl.glInvalidateFramebuffer(GL_FRAMEBUFFER, GLsizei(attachments.size()), attachments.data());
}

void GlesContext::EndFrameDiscard(GlesApi& api)
{
    // The back buffer's depth and stencil are not presented: nothing needs to keep them. Only
    // when the default framebuffer is what is bound: a render texture's depth may be read later.
    const GlesFramebuffer bound = boundFramebuffer;
    const GlesFramebuffer back = defaultFramebuffer;
    if (!boundValid || bound.name != back.name || (bound.name != 0 && bound.context != back.context))
        return;
    const bool none[kMaxSupportedRenderTargets] = {};
    Discard(api, none, true);
}

void GlesContext::RegisterFramebuffer(const RenderTargetSetup& setup, uint32_t name, uint64_t contextHandle)
{
    const FramebufferKey key = MakeFramebufferKey(setup);
    framebuffers[key] = GlesFramebuffer{name, contextHandle};
    registeredFramebuffers.insert(key);
}

void RunMipQueue(GlesApi& api, std::vector<RenderSurfaceBase*>& mipQueue)
{
    std::vector<RenderSurfaceBase*> queue;
    queue.swap(mipQueue);
    for (RenderSurfaceBase* surface : queue)
    {
        auto* color = static_cast<RenderSurfaceGLES*>(surface);
        if (color->texture != 0)
            api.GenerateMipmap(color->texture, uint32_t(color->dim == 0 ? kTexDim2D : color->dim));
    }
}

uint32_t GlesContext::ApplyPending(GlesApi& api, std::vector<RenderSurfaceBase*>& mipQueue)
{
    if (!pending || !requestedValid)
        return 0;
    pending = false;
    bound = requested;
    boundFramebuffer = requestedFramebuffer;
    boundValid = true;
    api.BindFramebuffer(0, boundFramebuffer);
    api.BindFramebuffer(1, boundFramebuffer);
    RunMipQueue(api, mipQueue);
    bool colors[kMaxSupportedRenderTargets] = {};
    bool depthMarked = false;
    uint32_t bits = 0;
    const uint32_t both = kSurfaceCreateMipmap | kSurfaceCreateAutoGenMips;
    for (int32_t i = 0; i < bound.colorCount; ++i)
    {
        auto* color = static_cast<RenderSurfaceGLES*>(bound.color[i]);
        if (color == nullptr)
            continue;
        if (color->loadAction == 2)
        {
            colors[i] = true;
            bits |= GL_COLOR_BUFFER_BIT;
        }
        color->loadAction = 0;
        // Rebuilt once drawing into it is over (at the next binding).
        if ((color->flags & both) == both && color->texture != 0 && color->renderbuffer == 0 &&
            std::find(mipQueue.begin(), mipQueue.end(), color) == mipQueue.end())
            mipQueue.push_back(color);
    }
    auto* depth = static_cast<RenderSurfaceGLES*>(bound.depth);
    if (depth != nullptr && depth->loadAction == 2)
    {
        depthMarked = true;
        bits |= GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
    }
    if (depth != nullptr)
        depth->loadAction = 0;
    if (bits == 0)
        return 0;
    if (GetGlesCaps().isAdrenoES)
        Discard(api, colors, depthMarked);
    return GetGlesCaps().isTileBased ? bits : 0;
}

bool GlesContext::IsRequested(const RenderTargetSetup& setup) const
{
    return requestedValid && MakeFramebufferKey(setup) == MakeFramebufferKey(requested) &&
           setup.depth == requested.depth && std::equal(setup.color, setup.color + setup.colorCount, requested.color);
}

void GlesContext::SetRenderTargets(GlesApi& api, const RenderTargetSetup& setup)
{
    // Contents nobody will read again are invalidated as the targets are left.
    if (boundValid)
    {
        bool colors[kMaxSupportedRenderTargets] = {};
        bool depth = false, any = false;
        for (int32_t i = 0; i < bound.colorCount; ++i)
        {
            auto* color = static_cast<RenderSurfaceGLES*>(bound.color[i]);
            colors[i] = color != nullptr && color->storeAction == 1;
            any = any || colors[i];
            if (colors[i])
                color->storeAction = 0;
        }
        auto* boundDepth = static_cast<RenderSurfaceGLES*>(bound.depth);
        if (boundDepth != nullptr && boundDepth->storeAction == 1)
        {
            depth = any = true;
            boundDepth->storeAction = 0;
        }
        if (any)
            Discard(api, colors, depth);
    }
    requested = setup;
    for (int32_t i = setup.colorCount; i < kMaxSupportedRenderTargets; ++i)
        requested.color[i] = nullptr;
    requestedValid = true;
    pending = true;
    requestedFramebuffer = SetupFramebuffer(api, setup);
}

bool GlesContext::DestroySurface(GlesApi& api, RenderSurfaceGLES& surface, GlesContextRegistry& registry)
{
    // Framebuffers that use the surface go with it: at once in this context, at their context's
    // next activation in others.
    registry.ForgetSurfaceInOtherContexts(surface);
    DeleteFramebuffersWhere(api, [&](const FramebufferKey& key) { return key.NamesSurface(surface); });
    const bool requestedNamed = SetupNamesSurface(requested, &surface);
    const bool boundNamed = SetupNamesSurface(bound, &surface);
    if (requestedNamed)
    {
        // Drawing on would reach a framebuffer that no longer exists: the back buffer takes over.
        LogMessage("RenderTexture warning: Destroying active render texture. Switching to main context.", 0, __FILE__,
                   __LINE__, kLogModeErrorPlain, 0);
        requestedValid = false;
        requested = {};
    }
    if (boundNamed)
    {
        boundValid = false;
        bound = {};
    }
    return requestedNamed || boundNamed;
}

bool GlesContext::Activate(GlesApi& api)
{
    // What is bound in GL is unknown until read; the requested targets (or the back buffer where
    // there are none) are bound again before the next draw.
    boundValid = false;
    boundFramebuffer = api.GetBoundFramebuffer(0);
    pending = true;
    return RunPendingDeletions(api);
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
    if (name != 0 && api.gl.glIsVertexArray != nullptr && !api.IsVertexArray(name, api.GetCurrentContextHandle()))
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
        entry.second->registeredFramebuffers.clear();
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
