#include "Classes/MainDisplaySurface.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "Classes/PlayerSwitches.h"
#include "Kits/SystemShell/OpenGLES/GLContext.h"

namespace
{
// The few GL names and functions the surface needs.
constexpr uint32_t kGlFramebuffer = 0x8D40;
constexpr uint32_t kGlRenderbuffer = 0x8D41;
constexpr uint32_t kGlColorAttachment0 = 0x8CE0;
constexpr uint32_t kGlDepthStencilAttachment = 0x821A;
constexpr uint32_t kGlRgba8 = 0x8058;
constexpr uint32_t kGlDepth24Stencil8 = 0x88F0;
constexpr uint32_t kGlFramebufferComplete = 0x8CD5;
constexpr uint32_t kGlRgba = 0x1908;
constexpr uint32_t kGlUnsignedByte = 0x1401;
constexpr uint32_t kGlPackAlignment = 0x0D05;
constexpr uint32_t kGlReadFramebufferBinding = 0x8CAA;
constexpr uint32_t kGlReadFramebuffer = 0x8CA8;
constexpr uint32_t kGlColorBufferBit = 0x4000;
constexpr uint32_t kGlDepthBufferBit = 0x0100;
constexpr uint32_t kGlStencilBufferBit = 0x0400;
constexpr uint32_t kGlDrawFramebuffer = 0x8CA9;
constexpr uint32_t kGlMaxSamples = 0x8D57;
constexpr uint32_t kGlNearest = 0x2600;
constexpr uint32_t kGlDepthAttachment = 0x8D00;
constexpr uint32_t kGlStencilAttachment = 0x8D20;

struct GlFunctions
{
    void (*genFramebuffers)(int32_t, uint32_t*);
    void (*genRenderbuffers)(int32_t, uint32_t*);
    void (*bindFramebuffer)(uint32_t, uint32_t);
    void (*bindRenderbuffer)(uint32_t, uint32_t);
    void (*renderbufferStorage)(uint32_t, uint32_t, int32_t, int32_t);
    void (*framebufferRenderbuffer)(uint32_t, uint32_t, uint32_t, uint32_t);
    uint32_t (*checkFramebufferStatus)(uint32_t);
    void (*deleteFramebuffers)(int32_t, const uint32_t*);
    void (*deleteRenderbuffers)(int32_t, const uint32_t*);
    void (*readPixels)(int32_t, int32_t, int32_t, int32_t, uint32_t, uint32_t, void*);
    void (*pixelStorei)(uint32_t, int32_t);
    void (*getIntegerv)(uint32_t, int32_t*);
    void (*clear)(uint32_t);
    void (*renderbufferStorageMultisample)(uint32_t, int32_t, uint32_t, int32_t, int32_t);
    void (*blitFramebuffer)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t, uint32_t);
    void (*invalidateFramebuffer)(uint32_t, int32_t, const uint32_t*);
    void (*resolveMultisampleApple)();
};

template<typename T>
void Load(T& slot, const char* name)
{
    slot = reinterpret_cast<T>(plat::GLContext::getProcAddress(name));
}

// The multisampling calls exist only on the context that offers them (a lookup answers an
// address for any name): the core ones from OpenGL ES 3, the extension's on OpenGL ES 2.
void LoadMultisampleFunctions(GlFunctions& gl, bool apple)
{
    if (apple)
    {
        Load(gl.renderbufferStorageMultisample, "glRenderbufferStorageMultisampleAPPLE");
        Load(gl.resolveMultisampleApple, "glResolveMultisampleFramebufferAPPLE");
        gl.blitFramebuffer = nullptr;
        gl.invalidateFramebuffer = nullptr;
        return;
    }
    Load(gl.renderbufferStorageMultisample, "glRenderbufferStorageMultisample");
    Load(gl.blitFramebuffer, "glBlitFramebuffer");
    Load(gl.invalidateFramebuffer, "glInvalidateFramebuffer");
    gl.resolveMultisampleApple = nullptr;
}

bool LoadFunctions(GlFunctions& gl)
{
    gl.renderbufferStorageMultisample = nullptr;
    gl.blitFramebuffer = nullptr;
    gl.invalidateFramebuffer = nullptr;
    gl.resolveMultisampleApple = nullptr;
    if (plat::GLContext::currentContext() == nullptr)
        return false;
    Load(gl.genFramebuffers, "glGenFramebuffers");
    Load(gl.genRenderbuffers, "glGenRenderbuffers");
    Load(gl.bindFramebuffer, "glBindFramebuffer");
    Load(gl.bindRenderbuffer, "glBindRenderbuffer");
    Load(gl.renderbufferStorage, "glRenderbufferStorage");
    Load(gl.framebufferRenderbuffer, "glFramebufferRenderbuffer");
    Load(gl.checkFramebufferStatus, "glCheckFramebufferStatus");
    Load(gl.deleteFramebuffers, "glDeleteFramebuffers");
    Load(gl.deleteRenderbuffers, "glDeleteRenderbuffers");
    Load(gl.readPixels, "glReadPixels");
    Load(gl.pixelStorei, "glPixelStorei");
    Load(gl.getIntegerv, "glGetIntegerv");
    Load(gl.clear, "glClear");
    return gl.clear != nullptr && gl.genFramebuffers != nullptr && gl.readPixels != nullptr &&
           gl.getIntegerv != nullptr;
}
} // namespace

bool MainDisplaySurface::create(int32_t width, int32_t height, bool depth, int32_t samples, bool apple)
{
    GlFunctions gl;
    if (width <= 0 || height <= 0 || !LoadFunctions(gl))
        return false;
    destroy();
    if (samples > 1)
    {
        int32_t most = 0;
        gl.getIntegerv(kGlMaxSamples, &most);
        samples = samples < most ? samples : most;
    }
    if (samples > 1)
        LoadMultisampleFunctions(gl, apple);
    const bool multisampled = samples > 1 && gl.renderbufferStorageMultisample != nullptr;
    auto storage = [&](uint32_t format) {
        if (multisampled)
            gl.renderbufferStorageMultisample(kGlRenderbuffer, samples, format, width, height);
        else
            gl.renderbufferStorage(kGlRenderbuffer, format, width, height);
    };
    gl.genRenderbuffers(1, &m_Color);
    gl.bindRenderbuffer(kGlRenderbuffer, m_Color);
    storage(kGlRgba8);
    if (depth)
    {
        gl.genRenderbuffers(1, &m_Depth);
        gl.bindRenderbuffer(kGlRenderbuffer, m_Depth);
        storage(kGlDepth24Stencil8);
    }
    if (multisampled)
    {
        gl.genRenderbuffers(1, &m_ResolveColor);
        gl.bindRenderbuffer(kGlRenderbuffer, m_ResolveColor);
        gl.renderbufferStorage(kGlRenderbuffer, kGlRgba8, width, height);
        gl.genFramebuffers(1, &m_ResolveFramebuffer);
        gl.bindFramebuffer(kGlFramebuffer, m_ResolveFramebuffer);
        gl.framebufferRenderbuffer(kGlFramebuffer, kGlColorAttachment0, kGlRenderbuffer, m_ResolveColor);
        if (gl.checkFramebufferStatus(kGlFramebuffer) != kGlFramebufferComplete)
        {
            std::fprintf(stderr, "main display resolve framebuffer incomplete (%dx%d)\n", width, height);
            destroy();
            return false;
        }
        // A frame presented before anything is drawn reads back the cleared values too.
        gl.clear(kGlColorBufferBit);
        m_Samples = samples;
        m_Apple = apple;
    }
    gl.bindRenderbuffer(kGlRenderbuffer, 0);
    gl.genFramebuffers(1, &m_Framebuffer);
    gl.bindFramebuffer(kGlFramebuffer, m_Framebuffer);
    gl.framebufferRenderbuffer(kGlFramebuffer, kGlColorAttachment0, kGlRenderbuffer, m_Color);
    if (m_Depth != 0)
        gl.framebufferRenderbuffer(kGlFramebuffer, kGlDepthStencilAttachment, kGlRenderbuffer, m_Depth);
    if (gl.checkFramebufferStatus(kGlFramebuffer) != kGlFramebufferComplete)
    {
        std::fprintf(stderr, "main display framebuffer incomplete (%dx%d)\n", width, height);
        destroy();
        return false;
    }
    // Renderbuffer contents start undefined: a frame nothing draws into reads back the same
    // every run (the context's default clear values, before anything changed them).
    gl.clear(kGlColorBufferBit | kGlDepthBufferBit | kGlStencilBufferBit);
    m_Width = width;
    m_Height = height;
    return true;
}

bool MainDisplaySurface::resolve()
{
    if (m_Framebuffer == 0)
        return false;
    if (m_ResolveFramebuffer == 0)
        return true;
    GlFunctions gl;
    if (!LoadFunctions(gl))
        return false;
    LoadMultisampleFunctions(gl, m_Apple);
    gl.bindFramebuffer(kGlReadFramebuffer, m_Framebuffer);
    gl.bindFramebuffer(kGlDrawFramebuffer, m_ResolveFramebuffer);
    if (m_Apple)
    {
        gl.resolveMultisampleApple();
    }
    else
    {
        // Depth and stencil are not kept past the frame: telling the driver spares their store.
        const uint32_t dropped[2] = {kGlDepthAttachment, kGlStencilAttachment};
        if (m_Depth != 0)
            gl.invalidateFramebuffer(kGlReadFramebuffer, 2, dropped);
        gl.blitFramebuffer(0, 0, m_Width, m_Height, 0, 0, m_Width, m_Height, kGlColorBufferBit, kGlNearest);
    }
    gl.bindFramebuffer(kGlFramebuffer, m_Framebuffer);
    return true;
}

void MainDisplaySurface::destroy()
{
    GlFunctions gl;
    if (!LoadFunctions(gl))
    {
        m_Framebuffer = m_Color = m_Depth = m_ResolveFramebuffer = m_ResolveColor = 0;
        m_Width = m_Height = m_Samples = 0;
        return;
    }
    for (uint32_t name : {m_Framebuffer, m_ResolveFramebuffer})
        if (name != 0)
            gl.deleteFramebuffers(1, &name);
    for (uint32_t name : {m_Color, m_Depth, m_ResolveColor})
        if (name != 0)
            gl.deleteRenderbuffers(1, &name);
    m_Framebuffer = m_Color = m_Depth = m_ResolveFramebuffer = m_ResolveColor = 0;
    m_Width = m_Height = m_Samples = 0;
    m_Apple = false;
}

bool MainDisplaySurface::readPixels(std::vector<uint8_t>& rgba)
{
    GlFunctions gl;
    if (m_Framebuffer == 0 || !LoadFunctions(gl))
        return false;
    int32_t previous = 0;
    gl.getIntegerv(kGlReadFramebufferBinding, &previous);
    gl.bindFramebuffer(kGlReadFramebuffer, presentedFramebuffer());
    rgba.resize(size_t(m_Width) * size_t(m_Height) * 4);
    gl.pixelStorei(kGlPackAlignment, 1);
    gl.readPixels(0, 0, m_Width, m_Height, kGlRgba, kGlUnsignedByte, rgba.data());
    gl.bindFramebuffer(kGlReadFramebuffer, uint32_t(previous));
    return true;
}

bool MainDisplayPixelSize(const char* device, const char* screen, int32_t& width, int32_t& height)
{
    double w = 0, h = 0, scale = 1;
    if (!MainScreenMetrics(device, screen, w, h, scale))
        return false;
    width = int32_t(float(w) * float(scale));
    height = int32_t(float(h) * float(scale));
    return width > 0 && height > 0;
}
