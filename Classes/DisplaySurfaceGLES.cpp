#include "Classes/DisplaySurfaceGLES.h"

#include <cstring>

#include "Classes/QuellinAppController.h"
#include "Kits/SystemShell/Foundation/ProcessInfo.h"
#include "Kits/SystemShell/OpenGLES/GLContext.h"
#include "Kits/SystemShell/UIKit/HostWindow.h"
#include "Kits/SystemShell/UIKit/View.h"

namespace
{
constexpr uint32_t GL_FRAMEBUFFER = 0x8D40;
constexpr uint32_t GL_READ_FRAMEBUFFER = 0x8CA8;
constexpr uint32_t GL_DRAW_FRAMEBUFFER = 0x8CA9;
constexpr uint32_t GL_RENDERBUFFER = 0x8D41;
constexpr uint32_t GL_COLOR_ATTACHMENT0 = 0x8CE0;
constexpr uint32_t GL_DEPTH_ATTACHMENT = 0x8D00;
constexpr uint32_t GL_STENCIL_ATTACHMENT = 0x8D20;
constexpr uint32_t GL_DEPTH = 0x1801;
constexpr uint32_t GL_STENCIL = 0x1802;
constexpr uint32_t GL_RGBA8 = 0x8058;
constexpr uint32_t GL_DEPTH24_STENCIL8 = 0x88F0;
constexpr uint32_t GL_DEPTH_COMPONENT24 = 0x81A6;
constexpr uint32_t GL_TEXTURE_2D = 0x0DE1;
constexpr uint32_t GL_TEXTURE_BINDING_2D = 0x8069;
constexpr uint32_t GL_TEXTURE_MIN_FILTER = 0x2801;
constexpr uint32_t GL_TEXTURE_MAG_FILTER = 0x2800;
constexpr uint32_t GL_TEXTURE_WRAP_S = 0x2802;
constexpr uint32_t GL_TEXTURE_WRAP_T = 0x2803;
constexpr uint32_t GL_CLAMP_TO_EDGE = 0x812F;
constexpr uint32_t GL_LINEAR = 0x2601;
constexpr uint32_t GL_NEAREST = 0x2600;
constexpr uint32_t GL_RGBA = 0x1908;
constexpr uint32_t GL_UNSIGNED_BYTE = 0x1401;
constexpr uint32_t GL_COLOR_BUFFER_BIT = 0x4000;
constexpr uint32_t GL_EXTENSIONS = 0x1F03;

struct Gl
{
    void (*GenFramebuffers)(int32_t, uint32_t*);
    void (*DeleteFramebuffers)(int32_t, const uint32_t*);
    void (*BindFramebuffer)(uint32_t, uint32_t);
    void (*GenRenderbuffers)(int32_t, uint32_t*);
    void (*DeleteRenderbuffers)(int32_t, const uint32_t*);
    void (*BindRenderbuffer)(uint32_t, uint32_t);
    void (*RenderbufferStorage)(uint32_t, uint32_t, int32_t, int32_t);
    void (*RenderbufferStorageMultisample)(uint32_t, int32_t, uint32_t, int32_t, int32_t);
    void (*FramebufferRenderbuffer)(uint32_t, uint32_t, uint32_t, uint32_t);
    void (*FramebufferTexture2D)(uint32_t, uint32_t, uint32_t, uint32_t, int32_t);
    void (*GenTextures)(int32_t, uint32_t*);
    void (*DeleteTextures)(int32_t, const uint32_t*);
    void (*BindTexture)(uint32_t, uint32_t);
    void (*TexParameteri)(uint32_t, uint32_t, int32_t);
    void (*TexImage2D)(uint32_t, int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t, uint32_t, const void*);
    void (*GetIntegerv)(uint32_t, int32_t*);
    void (*BlitFramebuffer)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t, uint32_t);
    void (*InvalidateFramebuffer)(uint32_t, int32_t, const uint32_t*);
    void (*ClearColor)(float, float, float, float);
    void (*Clear)(uint32_t);
    const unsigned char* (*GetString)(uint32_t);
};

template<typename T>
void Load(T& slot, const char* name)
{
    slot = reinterpret_cast<T>(plat::GLContext::getProcAddress(name));
}

const Gl& GL()
{
    static const Gl s_Gl = [] {
        Gl gl;
        Load(gl.GenFramebuffers, "glGenFramebuffers");
        Load(gl.DeleteFramebuffers, "glDeleteFramebuffers");
        Load(gl.BindFramebuffer, "glBindFramebuffer");
        Load(gl.GenRenderbuffers, "glGenRenderbuffers");
        Load(gl.DeleteRenderbuffers, "glDeleteRenderbuffers");
        Load(gl.BindRenderbuffer, "glBindRenderbuffer");
        Load(gl.RenderbufferStorage, "glRenderbufferStorage");
        Load(gl.RenderbufferStorageMultisample, "glRenderbufferStorageMultisample");
        Load(gl.FramebufferRenderbuffer, "glFramebufferRenderbuffer");
        Load(gl.FramebufferTexture2D, "glFramebufferTexture2D");
        Load(gl.GenTextures, "glGenTextures");
        Load(gl.DeleteTextures, "glDeleteTextures");
        Load(gl.BindTexture, "glBindTexture");
        Load(gl.TexParameteri, "glTexParameteri");
        Load(gl.TexImage2D, "glTexImage2D");
        Load(gl.GetIntegerv, "glGetIntegerv");
        Load(gl.BlitFramebuffer, "glBlitFramebuffer");
        Load(gl.InvalidateFramebuffer, "glInvalidateFramebuffer");
        Load(gl.ClearColor, "glClearColor");
        Load(gl.Clear, "glClear");
        Load(gl.GetString, "glGetString");
        return gl;
    }();
    return s_Gl;
}

GLESSurfaceCaps s_Caps;

void DeleteFramebuffer(uint32_t& name)
{
    if (name != 0)
        GL().DeleteFramebuffers(1, &name);
    name = 0;
}

void DeleteRenderbuffer(uint32_t& name)
{
    if (name != 0)
        GL().DeleteRenderbuffers(1, &name);
    name = 0;
}

void DestroyRenderSurface(DisplayRenderSurface*& surface)
{
    delete surface;
    surface = nullptr;
}

// An engine surface over a texture or renderbuffer (neither: a placeholder), drawn by `framebuffer`.
DisplayRenderSurface* MakeRenderSurface(DisplayRenderSurface* existing, bool color, uint32_t texture,
                                        uint32_t renderbuffer, uint32_t framebuffer, uint32_t width, uint32_t height,
                                        int32_t samples)
{
    DisplayRenderSurface* surface = existing != nullptr ? existing : new DisplayRenderSurface();
    surface->color = color;
    surface->texture = texture;
    surface->renderbuffer = renderbuffer;
    surface->framebuffer = framebuffer;
    surface->width = int32_t(width);
    surface->height = int32_t(height);
    surface->samples = samples > 1 ? samples : 1;
    return surface;
}

// The layer's pixel size; a record without a layer keeps what it has.
void DrawableSize(const QuellinDisplaySurfaceGLES& surface, uint32_t& width, uint32_t& height)
{
    if (surface.layer == nullptr)
    {
        width = surface.systemWidth;
        height = surface.systemHeight;
        return;
    }
    const plat::Size size = surface.layer->pixelSize();
    width = size.width > 0 ? uint32_t(size.width) : 0;
    height = size.height > 0 ? uint32_t(size.height) : 0;
}

void Invalidate(uint32_t target, std::initializer_list<uint32_t> attachments)
{
    if (GL().InvalidateFramebuffer != nullptr)
        GL().InvalidateFramebuffer(target, int32_t(attachments.size()), attachments.begin());
}
} // namespace

const GLESSurfaceCaps& GetGLESSurfaceCaps()
{
    return s_Caps;
}

void SetGLESSurfaceCapsForTests(const GLESSurfaceCaps& caps)
{
    s_Caps = caps;
}

void InitRenderingGLES(int32_t api)
{
    if (api != apiOpenGLES2 && api != apiOpenGLES3)
        ShellAssertionFailure("Classes/Quellin/DisplaySurfaceGLES", 1, "api == apiOpenGLES2 || api == apiOpenGLES3");
    if (api == apiOpenGLES3)
    {
        s_Caps = {true, true, true};
        return;
    }
    const bool hidden = plat::ProcessInfo::hasArgument("no-extensions");
    const char* extensions =
        GL().GetString != nullptr ? reinterpret_cast<const char*>(GL().GetString(GL_EXTENSIONS)) : nullptr;
    auto has = [&](const char* name) {
        return !hidden && extensions != nullptr && std::strstr(extensions, name) != nullptr;
    };
    s_Caps.discardSupported = has("GL_EXT_discard_framebuffer");
    s_Caps.msaaSupported = has("GL_APPLE_framebuffer_multisample");
    s_Caps.packedDepthStencilSupported = has("GL_OES_packed_depth_stencil");
}

EAGLContextScope::EAGLContextScope(plat::GLContext* context)
{
    m_Previous = plat::GLContext::currentContext();
    if (context != nullptr && context != m_Previous)
        m_Changed = plat::GLContext::setCurrentContext(context);
}

EAGLContextScope::EAGLContextScope(const QuellinDisplaySurfaceGLES& surface)
    : EAGLContextScope(surface.renderingAPI == apiMetal ? nullptr : surface.context.get())
{
}

EAGLContextScope::~EAGLContextScope()
{
    if (m_Changed)
        plat::GLContext::setCurrentContext(m_Previous);
}

SurfaceRecreation RecreateSurfaceGLES(QuellinDisplaySurfaceGLES& s, const RenderingSurfaceParams& p)
{
    uint32_t w = 0, h = 0;
    DrawableSize(s, w, h);
    const bool msaa = s_Caps.msaaSupported;
    const bool systemChanged = s.systemWidth != w || s.systemHeight != h;
    const bool targetChanged = (p.renderWidth > 0 && s.targetWidth != uint32_t(p.renderWidth)) ||
                               (p.renderHeight > 0 && s.targetHeight != uint32_t(p.renderHeight)) ||
                               (p.renderWidth <= 0 && s.targetWidth != s.systemWidth) ||
                               (p.renderHeight <= 0 && s.targetHeight != s.systemHeight);
    const bool msaaChanged = msaa && s.sampleCount != p.sampleCount;
    const bool cacheChanged = s.useTextureCache != p.useTextureCache;
    const bool depthChanged = s.noDepthStencil != p.noDepthStencil;

    s.noDepthStencil = p.noDepthStencil;
    s.systemWidth = w;
    s.systemHeight = h;
    s.targetWidth = p.renderWidth > 0 ? uint32_t(p.renderWidth) : w;
    s.targetHeight = p.renderHeight > 0 ? uint32_t(p.renderHeight) : h;
    s.sampleCount = msaa ? p.sampleCount : 0;
    s.useTextureCache = p.useTextureCache;
    s.srgb = p.srgb;

    SurfaceRecreation done;
    EAGLContextScope scope(s);
    if (systemChanged || s.systemFramebuffer == 0)
    {
        CreateSystemBuffersGLES(s);
        done.system = true;
    }
    if (msaaChanged || cacheChanged || systemChanged || targetChanged)
    {
        CreateTargetBuffersGLES(s);
        done.target = true;
    }
    if (msaaChanged || depthChanged || systemChanged || targetChanged)
    {
        CreateDepthBufferGLES(s);
        done.depth = true;
    }
    if (done.system || done.target)
    {
        CreateEngineSurfacesGLES(s);
        done.engine = true;
    }
    return done;
}

void DestroySystemBuffersGLES(QuellinDisplaySurfaceGLES& s)
{
    EAGLContextScope scope(s);
    GL().BindRenderbuffer(GL_RENDERBUFFER, 0);
    GL().BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // The layer's storage goes with its renderbuffer: there is no drawable to detach here.
    DeleteRenderbuffer(s.systemColorRenderbuffer);
    // Without a target or MSAA framebuffer the depth buffer hung on the system framebuffer.
    if (s.targetFramebuffer == 0 && s.msaaFramebuffer == 0)
        DeleteRenderbuffer(s.depthRenderbuffer);
    DeleteFramebuffer(s.systemFramebuffer);
}

void CreateSystemBuffersGLES(QuellinDisplaySurfaceGLES& s)
{
    EAGLContextScope scope(s);
    DestroySystemBuffersGLES(s);
    if (s.layer != nullptr)
        s.layer->setOpaque(true);
    s.colorFormat = GL_RGBA8;
    GL().GenRenderbuffers(1, &s.systemColorRenderbuffer);
    GL().BindRenderbuffer(GL_RENDERBUFFER, s.systemColorRenderbuffer);
    // The layer's storage: its drawable size in RGBA8.
    GL().RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, int32_t(s.systemWidth), int32_t(s.systemHeight));
    GL().GenFramebuffers(1, &s.systemFramebuffer);
    GL().BindFramebuffer(GL_DRAW_FRAMEBUFFER, s.systemFramebuffer);
    GL().FramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, s.systemColorRenderbuffer);
}

void DestroyTargetBuffersGLES(QuellinDisplaySurfaceGLES& s)
{
    EAGLContextScope scope(s);
    if (s.targetTexture != 0 && s.textureCacheTexture == nullptr)
        GL().DeleteTextures(1, &s.targetTexture);
    s.targetTexture = 0;
    GL().BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    GL().BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    s.textureCacheTexture = s.cachePixelBuffer = s.textureCache = nullptr;
    DeleteFramebuffer(s.targetFramebuffer);
    DeleteRenderbuffer(s.msaaColorRenderbuffer);
    DeleteFramebuffer(s.msaaFramebuffer);
}

void CreateTargetBuffersGLES(QuellinDisplaySurfaceGLES& s)
{
    EAGLContextScope scope(s);
    DestroyTargetBuffersGLES(s);
    // No texture cache exists here: a requested one gives a plain texture, as a failed cache does.
    if (s.targetWidth != s.systemWidth || s.targetHeight != s.systemHeight || s.useTextureCache)
    {
        GL().GenTextures(1, &s.targetTexture);
        int32_t previous = 0;
        GL().GetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        GL().BindTexture(GL_TEXTURE_2D, s.targetTexture);
        GL().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        GL().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        GL().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        GL().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        GL().TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, int32_t(s.targetWidth), int32_t(s.targetHeight), 0, GL_RGBA,
                        GL_UNSIGNED_BYTE, nullptr);
        GL().BindTexture(GL_TEXTURE_2D, uint32_t(previous));
        GL().GenFramebuffers(1, &s.targetFramebuffer);
        GL().BindFramebuffer(GL_DRAW_FRAMEBUFFER, s.targetFramebuffer);
        GL().FramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s.targetTexture, 0);
    }
    if (s_Caps.msaaSupported && s.sampleCount > 1)
    {
        GL().GenRenderbuffers(1, &s.msaaColorRenderbuffer);
        GL().BindRenderbuffer(GL_RENDERBUFFER, s.msaaColorRenderbuffer);
        GL().GenFramebuffers(1, &s.msaaFramebuffer);
        GL().BindFramebuffer(GL_DRAW_FRAMEBUFFER, s.msaaFramebuffer);
        GL().RenderbufferStorageMultisample(GL_RENDERBUFFER, s.sampleCount, s.colorFormat, int32_t(s.targetWidth),
                                            int32_t(s.targetHeight));
        GL().FramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                     s.msaaColorRenderbuffer);
    }
}

void DestroyDepthBufferGLES(QuellinDisplaySurfaceGLES& s)
{
    EAGLContextScope scope(s);
    DeleteRenderbuffer(s.depthRenderbuffer);
}

void CreateDepthBufferGLES(QuellinDisplaySurfaceGLES& s)
{
    EAGLContextScope scope(s);
    DestroyDepthBufferGLES(s);
    if (s.noDepthStencil)
        return;
    const bool packed = s_Caps.packedDepthStencilSupported;
    s.depthFormat = packed ? GL_DEPTH24_STENCIL8 : GL_DEPTH_COMPONENT24;
    GL().GenRenderbuffers(1, &s.depthRenderbuffer);
    GL().BindRenderbuffer(GL_RENDERBUFFER, s.depthRenderbuffer);
    if (!s_Caps.msaaSupported || s.sampleCount <= 1)
        GL().RenderbufferStorage(GL_RENDERBUFFER, s.depthFormat, int32_t(s.targetWidth), int32_t(s.targetHeight));
    else
        GL().RenderbufferStorageMultisample(GL_RENDERBUFFER, s.sampleCount, s.depthFormat, int32_t(s.targetWidth),
                                            int32_t(s.targetHeight));
    const uint32_t framebuffer = s.msaaFramebuffer != 0
                                     ? s.msaaFramebuffer
                                     : (s.targetFramebuffer != 0 ? s.targetFramebuffer : s.systemFramebuffer);
    GL().BindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    GL().FramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, s.depthRenderbuffer);
    if (packed)
        GL().FramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, s.depthRenderbuffer);
}

void CreateEngineSurfacesGLES(QuellinDisplaySurfaceGLES& s)
{
    uint32_t texture = 0, renderbuffer = 0, framebuffer = 0;
    if (s.msaaFramebuffer != 0)
        renderbuffer = s.msaaColorRenderbuffer, framebuffer = s.msaaFramebuffer;
    else if (s.targetFramebuffer != 0)
        texture = s.targetTexture, framebuffer = s.targetFramebuffer;
    else
        renderbuffer = s.systemColorRenderbuffer, framebuffer = s.systemFramebuffer;
    s.engineColorBuffer = MakeRenderSurface(s.engineColorBuffer, true, texture, renderbuffer, framebuffer,
                                            s.targetWidth, s.targetHeight, s.sampleCount);
    s.engineDepthBuffer = MakeRenderSurface(s.engineDepthBuffer, false, 0, s.depthRenderbuffer, framebuffer,
                                            s.targetWidth, s.targetHeight, s.sampleCount);
    DestroyRenderSurface(s.systemColorBuffer);
    DestroyRenderSurface(s.systemDepthBuffer);
    DestroyRenderSurface(s.resolvedColorBuffer);
    if (s.msaaFramebuffer == 0 && s.targetFramebuffer == 0)
        return;
    s.systemColorBuffer = MakeRenderSurface(nullptr, true, 0, s.systemColorRenderbuffer, s.systemFramebuffer,
                                            s.systemWidth, s.systemHeight, 1);
    s.systemDepthBuffer =
        MakeRenderSurface(nullptr, false, 0, 0, s.systemFramebuffer, s.systemWidth, s.systemHeight, 1);
    if (s.msaaFramebuffer != 0 && s.targetFramebuffer != 0)
        s.resolvedColorBuffer =
            MakeRenderSurface(nullptr, true, s.targetTexture, 0, s.targetFramebuffer, s.targetWidth, s.targetHeight, 1);
}

void DestroyEngineSurfacesGLES(QuellinDisplaySurfaceGLES& s)
{
    DestroyRenderSurface(s.engineColorBuffer);
    DestroyRenderSurface(s.systemColorBuffer);
    DestroyRenderSurface(s.engineDepthBuffer);
    DestroyRenderSurface(s.systemDepthBuffer);
    DestroyRenderSurface(s.resolvedColorBuffer);
}

void DestroySurfaceGLES(QuellinDisplaySurfaceGLES& s)
{
    EAGLContextScope scope(s);
    DestroySystemBuffersGLES(s);
    DestroyTargetBuffersGLES(s);
    DestroyDepthBufferGLES(s);
    DestroyEngineSurfacesGLES(s);
    s.layer = nullptr;
}

void PreparePresentGLES(QuellinDisplaySurfaceGLES& s, const PresentHooks& hooks)
{
    {
        EAGLContextScope scope(s);
        if (s_Caps.msaaSupported && s.sampleCount > 1 && s.msaaFramebuffer != 0)
        {
            GL().BindFramebuffer(GL_READ_FRAMEBUFFER, s.msaaFramebuffer);
            GL().BindFramebuffer(GL_DRAW_FRAMEBUFFER,
                                 s.targetFramebuffer != 0 ? s.targetFramebuffer : s.systemFramebuffer);
            Invalidate(GL_READ_FRAMEBUFFER, {GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT});
            GL().BlitFramebuffer(0, 0, int32_t(s.targetWidth), int32_t(s.targetHeight), 0, 0, int32_t(s.targetWidth),
                                 int32_t(s.targetHeight), GL_COLOR_BUFFER_BIT, GL_NEAREST);
        }
        if (s.allowCapture && hooks.capture)
        {
            const uint32_t read = s.targetFramebuffer != 0 ? s.targetFramebuffer : s.systemFramebuffer;
            GL().BindFramebuffer(GL_READ_FRAMEBUFFER, read);
            hooks.capture(read);
        }
    }
    if (hooks.frameResolved)
        hooks.frameResolved();
    if (s.targetTexture != 0)
    {
        if (s.systemColorBuffer == nullptr || s.systemDepthBuffer == nullptr)
            ShellAssertionFailure("Classes/Quellin/DisplaySurfaceGLES", 2,
                                  "surface->systemColorBuffer != 0 && surface->systemDepthBuffer != 0");
        EAGLContextScope scope(s);
        // The resolved (or rendered) target, scaled onto the whole system renderbuffer.
        GL().BindFramebuffer(GL_READ_FRAMEBUFFER, s.targetFramebuffer);
        GL().BindFramebuffer(GL_DRAW_FRAMEBUFFER, s.systemFramebuffer);
        GL().ClearColor(0, 0, 0, 0);
        GL().Clear(GL_COLOR_BUFFER_BIT);
        const bool same = s.targetWidth == s.systemWidth && s.targetHeight == s.systemHeight;
        GL().BlitFramebuffer(0, 0, int32_t(s.targetWidth), int32_t(s.targetHeight), 0, 0, int32_t(s.systemWidth),
                             int32_t(s.systemHeight), GL_COLOR_BUFFER_BIT, same ? GL_NEAREST : GL_LINEAR);
    }
    if (s_Caps.discardSupported)
    {
        EAGLContextScope scope(s);
        if (s.msaaFramebuffer != 0)
        {
            GL().BindFramebuffer(GL_READ_FRAMEBUFFER, s.msaaFramebuffer);
            Invalidate(GL_READ_FRAMEBUFFER, {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT});
        }
        if (s.targetFramebuffer != 0)
        {
            GL().BindFramebuffer(GL_DRAW_FRAMEBUFFER, s.targetFramebuffer);
            Invalidate(GL_DRAW_FRAMEBUFFER, {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT});
        }
        GL().BindFramebuffer(GL_FRAMEBUFFER, s.systemFramebuffer);
        Invalidate(GL_FRAMEBUFFER, {GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT});
    }
    (void)GL_DEPTH;
    (void)GL_STENCIL;
}

bool PresentGLES(QuellinDisplaySurfaceGLES& s)
{
    if (!s.context || s.systemColorRenderbuffer == 0)
        return true;
    if (s.layer == nullptr || !s.layer->hostSurface())
        return true;
    return s.layer->hostSurface()->present(*s.context, s.systemFramebuffer, int32_t(s.systemWidth),
                                           int32_t(s.systemHeight));
}
