#include "Classes/DisplaySurfaceGLES.h"
#include "Classes/DisplaySurfaceRecreation.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

#include "Classes/CVTextureCache.h"
#include "Classes/QuellinAppController.h"
#include "Kits/SystemShell/AVFoundation/Media.h"
#include "Kits/SystemShell/Foundation/ProcessInfo.h"
#include "Kits/SystemShell/OpenGLES/GLContext.h"
#include "Kits/SystemShell/Seam/EngineEntryPoints.h"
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
    // The blit program's quad.
    uint32_t (*CreateShader)(uint32_t);
    void (*DeleteShader)(uint32_t);
    void (*ShaderSource)(uint32_t, int32_t, const char* const*, const int32_t*);
    void (*CompileShader)(uint32_t);
    void (*GetShaderiv)(uint32_t, uint32_t, int32_t*);
    void (*GetShaderInfoLog)(uint32_t, int32_t, int32_t*, char*);
    uint32_t (*CreateProgram)();
    void (*DeleteProgram)(uint32_t);
    void (*AttachShader)(uint32_t, uint32_t);
    void (*BindAttribLocation)(uint32_t, uint32_t, const char*);
    void (*LinkProgram)(uint32_t);
    void (*GetProgramiv)(uint32_t, uint32_t, int32_t*);
    void (*UseProgram)(uint32_t);
    int32_t (*GetUniformLocation)(uint32_t, const char*);
    void (*Uniform1i)(int32_t, int32_t);
    void (*ActiveTexture)(uint32_t);
    void (*Viewport)(int32_t, int32_t, int32_t, int32_t);
    void (*Enable)(uint32_t);
    void (*Disable)(uint32_t);
    unsigned char (*IsEnabled)(uint32_t);
    void (*ColorMask)(unsigned char, unsigned char, unsigned char, unsigned char);
    void (*GetBooleanv)(uint32_t, unsigned char*);
    void (*BindBuffer)(uint32_t, uint32_t);
    void (*VertexAttribPointer)(uint32_t, int32_t, uint32_t, unsigned char, int32_t, const void*);
    void (*EnableVertexAttribArray)(uint32_t);
    void (*DisableVertexAttribArray)(uint32_t);
    void (*GetVertexAttribiv)(uint32_t, uint32_t, int32_t*);
    void (*GetVertexAttribPointerv)(uint32_t, uint32_t, void**);
    void (*BindVertexArray)(uint32_t);
    void (*DrawArrays)(uint32_t, int32_t, int32_t);
    void (*GenBuffers)(int32_t, uint32_t*);
    void (*DeleteBuffers)(int32_t, const uint32_t*);
    void (*BufferData)(uint32_t, intptr_t, const void*, uint32_t);
    void (*GenVertexArrays)(int32_t, uint32_t*);
    void (*DeleteVertexArrays)(int32_t, const uint32_t*);
    void (*BindSampler)(uint32_t, uint32_t);
    void (*GetFloatv)(uint32_t, float*);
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
        Load(gl.CreateShader, "glCreateShader");
        Load(gl.DeleteShader, "glDeleteShader");
        Load(gl.ShaderSource, "glShaderSource");
        Load(gl.CompileShader, "glCompileShader");
        Load(gl.GetShaderiv, "glGetShaderiv");
        Load(gl.GetShaderInfoLog, "glGetShaderInfoLog");
        Load(gl.CreateProgram, "glCreateProgram");
        Load(gl.DeleteProgram, "glDeleteProgram");
        Load(gl.AttachShader, "glAttachShader");
        Load(gl.BindAttribLocation, "glBindAttribLocation");
        Load(gl.LinkProgram, "glLinkProgram");
        Load(gl.GetProgramiv, "glGetProgramiv");
        Load(gl.UseProgram, "glUseProgram");
        Load(gl.GetUniformLocation, "glGetUniformLocation");
        Load(gl.Uniform1i, "glUniform1i");
        Load(gl.ActiveTexture, "glActiveTexture");
        Load(gl.Viewport, "glViewport");
        Load(gl.Enable, "glEnable");
        Load(gl.Disable, "glDisable");
        Load(gl.IsEnabled, "glIsEnabled");
        Load(gl.ColorMask, "glColorMask");
        Load(gl.GetBooleanv, "glGetBooleanv");
        Load(gl.BindBuffer, "glBindBuffer");
        Load(gl.VertexAttribPointer, "glVertexAttribPointer");
        Load(gl.EnableVertexAttribArray, "glEnableVertexAttribArray");
        Load(gl.DisableVertexAttribArray, "glDisableVertexAttribArray");
        Load(gl.GetVertexAttribiv, "glGetVertexAttribiv");
        Load(gl.GetVertexAttribPointerv, "glGetVertexAttribPointerv");
        Load(gl.BindVertexArray, "glBindVertexArray");
        Load(gl.DrawArrays, "glDrawArrays");
        Load(gl.GenBuffers, "glGenBuffers");
        Load(gl.DeleteBuffers, "glDeleteBuffers");
        Load(gl.BufferData, "glBufferData");
        Load(gl.GenVertexArrays, "glGenVertexArrays");
        Load(gl.DeleteVertexArrays, "glDeleteVertexArrays");
        Load(gl.BindSampler, "glBindSampler");
        Load(gl.GetFloatv, "glGetFloatv");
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

void DestroyRenderSurface(RenderSurfaceBase*& surface)
{
    DestroyDisplayRenderSurface(surface);
    surface = nullptr;
}

QuellinSurfaceDescriptor Descriptor(uint32_t width, uint32_t height, int32_t samples)
{
    QuellinSurfaceDescriptor d;
    d.width = int32_t(width);
    d.height = int32_t(height);
    d.samples = samples > 1 ? samples : 1;
    return d;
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

// Multisampled storage: the core call on ES 3, the extension's on ES 2 (MSAA there only where
// the context names it).
void StorageMultisample(const QuellinDisplaySurfaceGLES& s, int32_t samples, uint32_t format, int32_t width,
                        int32_t height)
{
    static auto* apple = reinterpret_cast<void (*)(uint32_t, int32_t, uint32_t, int32_t, int32_t)>(
        plat::GLContext::getProcAddress("glRenderbufferStorageMultisampleAPPLE"));
    auto* storage = s.renderingAPI == apiOpenGLES2 ? apple : GL().RenderbufferStorageMultisample;
    // A count above the context's most makes the storage fail (and the framebuffer incomplete):
    // the most it offers stands for it. The extension's limit has the core value.
    int32_t most = 0;
    GL().GetIntegerv(0x8D57 /* max samples */, &most);
    if (most > 0 && samples > most)
        samples = most;
    storage(GL_RENDERBUFFER, samples, format, width, height);
}

// The target's pixels, top row last as GL reads them, into the cache's BGRA pixel buffer.
void CopyTargetIntoPixelBuffer(const QuellinDisplaySurfaceGLES& s)
{
    auto* buffer = static_cast<plat::PixelBuffer*>(s.cachePixelBuffer);
    static auto* read = reinterpret_cast<void (*)(int32_t, int32_t, int32_t, int32_t, uint32_t, uint32_t, void*)>(
        plat::GLContext::getProcAddress("glReadPixels"));
    static auto* pixelStore =
        reinterpret_cast<void (*)(uint32_t, int32_t)>(plat::GLContext::getProcAddress("glPixelStorei"));
    if (buffer->width != s.targetWidth || buffer->height != s.targetHeight)
        return;
    int32_t previousRead = 0, previousAlignment = 4;
    GL().GetIntegerv(s.renderingAPI == apiOpenGLES3 ? 0x8CAA /* read framebuffer binding */ : 0x8CA6, &previousRead);
    GL().GetIntegerv(0x0D05 /* pack alignment */, &previousAlignment);
    GL().BindFramebuffer(s.renderingAPI == apiOpenGLES3 ? GL_READ_FRAMEBUFFER : GL_FRAMEBUFFER, s.targetFramebuffer);
    pixelStore(0x0D05, 1);
    std::vector<uint8_t> rgba(buffer->bgra.size());
    read(0, 0, int32_t(s.targetWidth), int32_t(s.targetHeight), GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    pixelStore(0x0D05, previousAlignment);
    GL().BindFramebuffer(s.renderingAPI == apiOpenGLES3 ? GL_READ_FRAMEBUFFER : GL_FRAMEBUFFER, uint32_t(previousRead));
    // The buffer's rows run from the top.
    const size_t row = size_t(s.targetWidth) * 4;
    for (size_t y = 0; y < s.targetHeight; ++y)
    {
        const uint8_t* from = &rgba[(s.targetHeight - 1 - y) * row];
        uint8_t* to = &buffer->bgra[y * row];
        for (size_t x = 0; x < row; x += 4)
        {
            to[x + 0] = from[x + 2];
            to[x + 1] = from[x + 1];
            to[x + 2] = from[x + 0];
            to[x + 3] = from[x + 3];
        }
    }
}

// ES 3 invalidates through the core call on any framebuffer target; ES 2 knows only
// GL_FRAMEBUFFER and discards through the extension's call (named by the caps' discard flag).
void Invalidate(const QuellinDisplaySurfaceGLES& s, uint32_t target, std::initializer_list<uint32_t> attachments)
{
    static auto* discard = reinterpret_cast<void (*)(uint32_t, int32_t, const uint32_t*)>(
        plat::GLContext::getProcAddress("glDiscardFramebufferEXT"));
    if (s.renderingAPI == apiOpenGLES3 && GL().InvalidateFramebuffer != nullptr)
        GL().InvalidateFramebuffer(target, int32_t(attachments.size()), attachments.begin());
    else if (s.renderingAPI == apiOpenGLES2 && discard != nullptr && target == GL_FRAMEBUFFER)
        discard(target, int32_t(attachments.size()), attachments.begin());
}

// The blit program: GLSL ES 1.00, so one source serves ES 2 and ES 3 contexts. The quad covers
// the bound framebuffer's viewport; v_uv runs over the whole source texture.
constexpr const char* kBlitVertexSource = "attribute vec2 a_position;\n"
                                          "varying vec2 v_uv;\n"
                                          "void main()\n"
                                          "{\n"
                                          "    v_uv = a_position * 0.5 + 0.5;\n"
                                          "    gl_Position = vec4(a_position, 0.0, 1.0);\n"
                                          "}\n";
constexpr const char* kBlitFragmentSource = "precision mediump float;\n"
                                            "uniform sampler2D u_source;\n"
                                            "varying vec2 v_uv;\n"
                                            "void main()\n"
                                            "{\n"
                                            "    gl_FragColor = texture2D(u_source, v_uv);\n"
                                            "}\n";
constexpr uint32_t GL_VERTEX_SHADER = 0x8B31;
constexpr uint32_t GL_FRAGMENT_SHADER = 0x8B30;
constexpr uint32_t GL_COMPILE_STATUS = 0x8B81;
constexpr uint32_t GL_LINK_STATUS = 0x8B82;
constexpr uint32_t GL_CURRENT_PROGRAM = 0x8B8D;
constexpr uint32_t GL_VIEWPORT = 0x0BA2;
constexpr uint32_t GL_ACTIVE_TEXTURE = 0x84E0;
constexpr uint32_t GL_TEXTURE0 = 0x84C0;
constexpr uint32_t GL_ARRAY_BUFFER = 0x8892;
constexpr uint32_t GL_ARRAY_BUFFER_BINDING = 0x8894;
constexpr uint32_t GL_VERTEX_ARRAY_BINDING = 0x85B5;
constexpr uint32_t GL_SAMPLER_BINDING = 0x8919;
constexpr uint32_t GL_STATIC_DRAW = 0x88E4;
constexpr uint32_t GL_FLOAT = 0x1406;
constexpr uint32_t GL_TRIANGLE_STRIP = 0x0005;
constexpr uint32_t GL_COLOR_WRITEMASK = 0x0C23;
constexpr uint32_t GL_COLOR_CLEAR_VALUE = 0x0C22;
constexpr uint32_t GL_VERTEX_ATTRIB_ARRAY_ENABLED = 0x8622;
constexpr uint32_t GL_VERTEX_ATTRIB_ARRAY_SIZE = 0x8623;
constexpr uint32_t GL_VERTEX_ATTRIB_ARRAY_STRIDE = 0x8624;
constexpr uint32_t GL_VERTEX_ATTRIB_ARRAY_TYPE = 0x8625;
constexpr uint32_t GL_VERTEX_ATTRIB_ARRAY_NORMALIZED = 0x886A;
constexpr uint32_t GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING = 0x889F;
constexpr uint32_t GL_VERTEX_ATTRIB_ARRAY_POINTER = 0x8645;
constexpr uint32_t kBlitCapabilities[] = {0x0BE2 /* blend */,
                                          0x0B71 /* depth test */,
                                          0x0C11 /* scissor test */,
                                          0x0B44 /* cull face */,
                                          0x0B90 /* stencil test */,
                                          0x8037 /* polygon offset fill */,
                                          0x809E /* alpha to coverage */};
constexpr uint32_t kRasterizerDiscard = 0x8C89; // ES 3 only

// One per context: the program and its buffer live in the share group, but vertex arrays belong
// to the context that made them.
struct BlitProgram
{
    std::weak_ptr<plat::GLContext> context;
    const plat::GLContext* contextAddress = nullptr;
    uint32_t program = 0;
    uint32_t vertexBuffer = 0;
    uint32_t vertexArray = 0; // ES 3: its own, so the engine's vertex arrays stay untouched
};
std::vector<BlitProgram> s_Blits;

BlitProgram* FindBlit(const plat::GLContext* context)
{
    for (BlitProgram& blit : s_Blits)
        if (blit.contextAddress == context && !blit.context.expired())
            return &blit;
    return nullptr;
}

uint32_t CompileBlitShader(uint32_t type, const char* source)
{
    const uint32_t shader = GL().CreateShader(type);
    GL().ShaderSource(shader, 1, &source, nullptr);
    GL().CompileShader(shader);
    int32_t compiled = 0;
    GL().GetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled == 0)
    {
        char log[512] = {};
        GL().GetShaderInfoLog(shader, int32_t(sizeof(log)), nullptr, log);
        std::fprintf(stderr, "The display's blit shader does not compile: %s\n", log);
        GL().DeleteShader(shader);
        return 0;
    }
    return shader;
}

// Every piece of GL state the blit changes, read before and put back after, so that the
// engine's device (which caches what it bound) finds its state as it left it.
class BlitStateGuard
{
public:
    explicit BlitStateGuard(int32_t api) : m_Api(api)
    {
        GL().GetIntegerv(GL_CURRENT_PROGRAM, &m_Program);
        GL().GetIntegerv(GL_VIEWPORT, m_Viewport);
        GL().GetIntegerv(GL_ACTIVE_TEXTURE, &m_ActiveTexture);
        GL().ActiveTexture(GL_TEXTURE0);
        GL().GetIntegerv(GL_TEXTURE_BINDING_2D, &m_Texture);
        GL().GetIntegerv(GL_ARRAY_BUFFER_BINDING, &m_ArrayBuffer);
        GL().GetBooleanv(GL_COLOR_WRITEMASK, m_ColorMask);
        GL().GetFloatv(GL_COLOR_CLEAR_VALUE, m_ClearColor);
        for (size_t i = 0; i < std::size(kBlitCapabilities); ++i)
            m_Enabled[i] = GL().IsEnabled(kBlitCapabilities[i]) != 0;
        if (m_Api == apiOpenGLES3)
        {
            GL().GetIntegerv(GL_VERTEX_ARRAY_BINDING, &m_VertexArray);
            GL().GetIntegerv(GL_SAMPLER_BINDING, &m_Sampler);
            m_RasterizerDiscard = GL().IsEnabled(kRasterizerDiscard) != 0;
        }
        else
        {
            // No vertex arrays on ES 2: attribute 0's array is the context's own, shared with the engine.
            GL().GetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &m_Attrib.enabled);
            GL().GetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_SIZE, &m_Attrib.size);
            GL().GetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &m_Attrib.stride);
            GL().GetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_TYPE, &m_Attrib.type);
            GL().GetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &m_Attrib.normalized);
            GL().GetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &m_Attrib.buffer);
            GL().GetVertexAttribPointerv(0, GL_VERTEX_ATTRIB_ARRAY_POINTER, &m_Attrib.pointer);
        }
    }
    ~BlitStateGuard()
    {
        if (m_Api == apiOpenGLES3)
        {
            GL().BindVertexArray(uint32_t(m_VertexArray));
            GL().BindSampler(0, uint32_t(m_Sampler));
            if (m_RasterizerDiscard)
                GL().Enable(kRasterizerDiscard);
        }
        else
        {
            GL().BindBuffer(GL_ARRAY_BUFFER, uint32_t(m_Attrib.buffer));
            GL().VertexAttribPointer(0, m_Attrib.size, uint32_t(m_Attrib.type), m_Attrib.normalized != 0 ? 1 : 0,
                                     m_Attrib.stride, m_Attrib.pointer);
            if (m_Attrib.enabled == 0)
                GL().DisableVertexAttribArray(0);
        }
        GL().BindBuffer(GL_ARRAY_BUFFER, uint32_t(m_ArrayBuffer));
        for (size_t i = 0; i < std::size(kBlitCapabilities); ++i)
            m_Enabled[i] ? GL().Enable(kBlitCapabilities[i]) : GL().Disable(kBlitCapabilities[i]);
        GL().ClearColor(m_ClearColor[0], m_ClearColor[1], m_ClearColor[2], m_ClearColor[3]);
        GL().ColorMask(m_ColorMask[0], m_ColorMask[1], m_ColorMask[2], m_ColorMask[3]);
        GL().BindTexture(GL_TEXTURE_2D, uint32_t(m_Texture));
        GL().ActiveTexture(uint32_t(m_ActiveTexture));
        GL().Viewport(m_Viewport[0], m_Viewport[1], m_Viewport[2], m_Viewport[3]);
        GL().UseProgram(uint32_t(m_Program));
    }
    BlitStateGuard(const BlitStateGuard&) = delete;
    BlitStateGuard& operator=(const BlitStateGuard&) = delete;

private:
    int32_t m_Api;
    int32_t m_Program = 0;
    int32_t m_Viewport[4] = {};
    int32_t m_ActiveTexture = int32_t(GL_TEXTURE0);
    int32_t m_Texture = 0;
    int32_t m_ArrayBuffer = 0;
    int32_t m_VertexArray = 0;
    int32_t m_Sampler = 0;
    bool m_RasterizerDiscard = false;
    unsigned char m_ColorMask[4] = {1, 1, 1, 1};
    float m_ClearColor[4] = {};
    bool m_Enabled[std::size(kBlitCapabilities)] = {};
    struct
    {
        int32_t enabled = 0, size = 4, stride = 0, type = int32_t(GL_FLOAT), normalized = 0, buffer = 0;
        void* pointer = nullptr;
    } m_Attrib;
};
} // namespace

uint32_t GetBlitProgramGLES(const QuellinDisplaySurfaceGLES& s)
{
    if (!s.context)
        return 0;
    // Entries of contexts that went are gone with them.
    s_Blits.erase(
        std::remove_if(s_Blits.begin(), s_Blits.end(), [](const BlitProgram& blit) { return blit.context.expired(); }),
        s_Blits.end());
    if (const BlitProgram* existing = FindBlit(s.context.get()))
        return existing->program;
    BlitProgram blit;
    blit.context = s.context;
    blit.contextAddress = s.context.get();
    // A program that cannot be built is not tried again at every present (its reason was printed once).
    auto failed = [&blit] {
        s_Blits.push_back(blit);
        return 0u;
    };
    EAGLContextScope scope(s);
    const uint32_t vertex = CompileBlitShader(GL_VERTEX_SHADER, kBlitVertexSource);
    const uint32_t fragment = CompileBlitShader(GL_FRAGMENT_SHADER, kBlitFragmentSource);
    if (vertex == 0 || fragment == 0)
    {
        if (vertex != 0)
            GL().DeleteShader(vertex);
        if (fragment != 0)
            GL().DeleteShader(fragment);
        return failed();
    }
    const uint32_t program = GL().CreateProgram();
    GL().AttachShader(program, vertex);
    GL().AttachShader(program, fragment);
    GL().BindAttribLocation(program, 0, "a_position");
    GL().LinkProgram(program);
    GL().DeleteShader(vertex);
    GL().DeleteShader(fragment);
    int32_t linked = 0;
    GL().GetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked == 0)
    {
        std::fprintf(stderr, "The display's blit program does not link\n");
        GL().DeleteProgram(program);
        return failed();
    }
    int32_t previousProgram = 0, previousBuffer = 0;
    GL().GetIntegerv(GL_CURRENT_PROGRAM, &previousProgram);
    GL().UseProgram(program);
    GL().Uniform1i(GL().GetUniformLocation(program, "u_source"), 0);
    GL().UseProgram(uint32_t(previousProgram));
    static const float kQuad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    GL().GetIntegerv(GL_ARRAY_BUFFER_BINDING, &previousBuffer);
    GL().GenBuffers(1, &blit.vertexBuffer);
    GL().BindBuffer(GL_ARRAY_BUFFER, blit.vertexBuffer);
    GL().BufferData(GL_ARRAY_BUFFER, sizeof(kQuad), kQuad, GL_STATIC_DRAW);
    if (s.renderingAPI == apiOpenGLES3)
    {
        int32_t previousArray = 0;
        GL().GetIntegerv(GL_VERTEX_ARRAY_BINDING, &previousArray);
        GL().GenVertexArrays(1, &blit.vertexArray);
        GL().BindVertexArray(blit.vertexArray);
        GL().VertexAttribPointer(0, 2, GL_FLOAT, 0, 0, nullptr);
        GL().EnableVertexAttribArray(0);
        GL().BindVertexArray(uint32_t(previousArray));
    }
    GL().BindBuffer(GL_ARRAY_BUFFER, uint32_t(previousBuffer));
    blit.program = program;
    s_Blits.push_back(blit);
    return program;
}

void ReleaseBlitProgramGLES(const plat::GLContext* context)
{
    std::vector<BlitProgram> kept;
    for (const BlitProgram& blit : s_Blits)
    {
        if (context != nullptr && blit.contextAddress != context)
        {
            kept.push_back(blit);
            continue;
        }
        std::shared_ptr<plat::GLContext> owner = blit.context.lock();
        if (!owner)
            continue;
        EAGLContextScope scope(owner.get());
        if (blit.program == 0)
            continue; // never built
        GL().DeleteProgram(blit.program);
        GL().DeleteBuffers(1, &blit.vertexBuffer);
        if (blit.vertexArray != 0)
            GL().DeleteVertexArrays(1, &blit.vertexArray);
    }
    s_Blits = std::move(kept);
}

bool BlitToSystemBuffer(QuellinDisplaySurfaceGLES& s)
{
    if (s.targetTexture == 0 || s.systemFramebuffer == 0)
        return false;
    const uint32_t program = GetBlitProgramGLES(s);
    if (program == 0)
        return false;
    EAGLContextScope scope(s);
    BlitStateGuard guard(s.renderingAPI);
    GL().BindFramebuffer(GL_FRAMEBUFFER, s.systemFramebuffer);
    GL().Viewport(0, 0, int32_t(s.systemWidth), int32_t(s.systemHeight));
    for (uint32_t capability : kBlitCapabilities)
        GL().Disable(capability);
    if (s.renderingAPI == apiOpenGLES3)
        GL().Disable(kRasterizerDiscard);
    GL().ColorMask(1, 1, 1, 1);
    GL().ClearColor(0, 0, 0, 0);
    GL().Clear(GL_COLOR_BUFFER_BIT);
    GL().UseProgram(program);
    GL().BindTexture(GL_TEXTURE_2D, s.targetTexture);
    if (s.renderingAPI == apiOpenGLES3)
    {
        GL().BindSampler(0, 0);
        GL().BindVertexArray(FindBlit(s.context.get())->vertexArray);
    }
    else
    {
        GL().BindBuffer(GL_ARRAY_BUFFER, FindBlit(s.context.get())->vertexBuffer);
        GL().VertexAttribPointer(0, 2, GL_FLOAT, 0, 0, nullptr);
        GL().EnableVertexAttribArray(0);
    }
    GL().DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    return true;
}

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
    const SurfaceRecreation plan = DecideSurfaceRecreation(s, w, h, p, s_Caps.msaaSupported, s.systemFramebuffer == 0);

    SurfaceRecreation done;
    EAGLContextScope scope(s);
    if (plan.system)
    {
        CreateSystemBuffersGLES(s);
        done.system = true;
    }
    if (plan.target)
    {
        CreateTargetBuffersGLES(s);
        done.target = true;
    }
    if (plan.depth)
    {
        CreateDepthBufferGLES(s);
        done.depth = true;
    }
    if (plan.engine)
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
    GL().BindFramebuffer(GL_FRAMEBUFFER, 0);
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
    GL().BindFramebuffer(GL_FRAMEBUFFER, s.systemFramebuffer);
    GL().FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, s.systemColorRenderbuffer);
}

void DestroyTargetBuffersGLES(QuellinDisplaySurfaceGLES& s)
{
    EAGLContextScope scope(s);
    if (s.targetTexture != 0 && s.textureCacheTexture == nullptr)
        GL().DeleteTextures(1, &s.targetTexture);
    s.targetTexture = 0;
    GL().BindFramebuffer(GL_FRAMEBUFFER, 0);
    // The cache's texture, its pixel buffer and the cache go once; a second destruction finds
    // them null.
    if (s.textureCacheTexture != nullptr)
        ReleaseCVTextureCacheTexture(s.textureCacheTexture);
    if (s.textureCache != nullptr)
    {
        FlushCVTextureCache(s.textureCache);
        ReleaseCVTextureCache(s.textureCache);
    }
    if (s.cachePixelBuffer != nullptr)
        ReleasePixelBuffer(s.cachePixelBuffer);
    s.textureCacheTexture = s.cachePixelBuffer = s.textureCache = nullptr;
    DeleteFramebuffer(s.targetFramebuffer);
    DeleteRenderbuffer(s.msaaColorRenderbuffer);
    DeleteFramebuffer(s.msaaFramebuffer);
}

namespace
{
// A target over the texture cache: a pixel buffer of the rendering size whose texture the
// engine renders into. False (nothing kept) when the cache cannot make one or its texture cannot
// be drawn into: the caller makes a plain texture then.
bool CreateTextureCacheTarget(QuellinDisplaySurfaceGLES& s)
{
    s.textureCache = CreateCVTextureCache();
    if (s.textureCache != nullptr)
        s.textureCacheTexture = CreateTextureCacheBackedTexture(s.textureCache, int32_t(s.targetWidth),
                                                                int32_t(s.targetHeight), &s.cachePixelBuffer);
    if (s.textureCacheTexture != nullptr)
    {
        s.targetTexture = GetGLTextureFromCVTextureCache(s.textureCacheTexture);
        GL().GenFramebuffers(1, &s.targetFramebuffer);
        GL().BindFramebuffer(GL_FRAMEBUFFER, s.targetFramebuffer);
        GL().FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s.targetTexture, 0);
        static auto* status =
            reinterpret_cast<uint32_t (*)(uint32_t)>(plat::GLContext::getProcAddress("glCheckFramebufferStatus"));
        if (status(GL_FRAMEBUFFER) == 0x8CD5 /* complete */)
            return true;
        std::fprintf(stderr, "The texture cache's target cannot be drawn into: a plain texture stands for it\n");
    }
    DestroyTargetBuffersGLES(s);
    return false;
}
} // namespace

void CreateTargetBuffersGLES(QuellinDisplaySurfaceGLES& s)
{
    EAGLContextScope scope(s);
    DestroyTargetBuffersGLES(s);
    const bool needed = s.targetWidth != s.systemWidth || s.targetHeight != s.systemHeight || s.useTextureCache;
    if (needed && s.targetWidth > 0 && s.targetHeight > 0 && !(s.useTextureCache && CreateTextureCacheTarget(s)))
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
        GL().BindFramebuffer(GL_FRAMEBUFFER, s.targetFramebuffer);
        GL().FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s.targetTexture, 0);
    }
    if (s_Caps.msaaSupported && s.sampleCount > 1)
    {
        GL().GenRenderbuffers(1, &s.msaaColorRenderbuffer);
        GL().BindRenderbuffer(GL_RENDERBUFFER, s.msaaColorRenderbuffer);
        GL().GenFramebuffers(1, &s.msaaFramebuffer);
        GL().BindFramebuffer(GL_FRAMEBUFFER, s.msaaFramebuffer);
        StorageMultisample(s, s.sampleCount, s.colorFormat, int32_t(s.targetWidth), int32_t(s.targetHeight));
        GL().FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, s.msaaColorRenderbuffer);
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
        StorageMultisample(s, s.sampleCount, s.depthFormat, int32_t(s.targetWidth), int32_t(s.targetHeight));
    const uint32_t framebuffer = s.msaaFramebuffer != 0
                                     ? s.msaaFramebuffer
                                     : (s.targetFramebuffer != 0 ? s.targetFramebuffer : s.systemFramebuffer);
    GL().BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    GL().FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, s.depthRenderbuffer);
    if (packed)
        GL().FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, s.depthRenderbuffer);
}

uint32_t EngineFramebufferGLES(const QuellinDisplaySurfaceGLES& s)
{
    if (s.msaaFramebuffer != 0)
        return s.msaaFramebuffer;
    return s.targetFramebuffer != 0 ? s.targetFramebuffer : s.systemFramebuffer;
}

void CreateEngineSurfacesGLES(QuellinDisplaySurfaceGLES& s)
{
    // The device registers framebuffers under the current context: the record's.
    EAGLContextScope scope(s);
    uint32_t texture = 0, renderbuffer = 0;
    if (s.msaaFramebuffer != 0)
        renderbuffer = s.msaaColorRenderbuffer;
    else if (s.targetFramebuffer != 0)
        texture = s.targetTexture;
    else
        renderbuffer = s.systemColorRenderbuffer;
    const QuellinSurfaceDescriptor target = Descriptor(s.targetWidth, s.targetHeight, s.sampleCount);
    const QuellinSurfaceDescriptor system = Descriptor(s.systemWidth, s.systemHeight, 1);
    // The previous system and resolved surfaces go first: the device forgets the framebuffers of
    // a destroyed surface by the GL objects it names, and those may be the ones the engine pair
    // is over now (a target that went), registration included.
    DestroyRenderSurface(s.systemColorBuffer);
    DestroyRenderSurface(s.systemDepthBuffer);
    DestroyRenderSurface(s.resolvedColorBuffer);
    s.engineColorBuffer =
        CreateRenderSurfaceGLES(s.engineColorBuffer, true, texture, renderbuffer, s.colorFormat, target);
    if (s.depthRenderbuffer != 0)
        s.engineDepthBuffer =
            CreateRenderSurfaceGLES(s.engineDepthBuffer, false, 0, s.depthRenderbuffer, s.depthFormat, target);
    else
        s.engineDepthBuffer = CreatePlaceholderRenderSurface(s.engineDepthBuffer, false, target);
    QuellinRegisterFramebuffer(s.engineColorBuffer, s.engineDepthBuffer, EngineFramebufferGLES(s));
    if (s.msaaFramebuffer == 0 && s.targetFramebuffer == 0)
        return;
    s.systemColorBuffer = CreateRenderSurfaceGLES(nullptr, true, 0, s.systemColorRenderbuffer, s.colorFormat, system);
    s.systemDepthBuffer = CreatePlaceholderRenderSurface(nullptr, false, system);
    QuellinRegisterFramebuffer(s.systemColorBuffer, s.systemDepthBuffer, s.systemFramebuffer);
    if (s.msaaFramebuffer != 0 && s.targetFramebuffer != 0)
        s.resolvedColorBuffer = CreateRenderSurfaceGLES(nullptr, true, s.targetTexture, 0, s.colorFormat,
                                                        Descriptor(s.targetWidth, s.targetHeight, 1));
}

void DestroyEngineSurfacesGLES(QuellinDisplaySurfaceGLES& s)
{
    EAGLContextScope scope(s);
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

namespace
{
// Runs `step` with each of the record's framebuffers bound in turn, the previous binding kept.
template<typename Step>
void ForEachFramebuffer(const QuellinDisplaySurfaceGLES& s, Step step)
{
    EAGLContextScope scope(s);
    int32_t previous = 0;
    GL().GetIntegerv(0x8CA6 /* framebuffer binding */, &previous);
    for (uint32_t framebuffer : {s.systemFramebuffer, s.targetFramebuffer, s.msaaFramebuffer})
    {
        if (framebuffer == 0)
            continue;
        GL().BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        step();
    }
    GL().BindFramebuffer(GL_FRAMEBUFFER, uint32_t(previous));
}
} // namespace

bool SurfaceCompleteGLES(const QuellinDisplaySurfaceGLES& s)
{
    if (s.systemFramebuffer == 0)
        return false;
    static auto* status =
        reinterpret_cast<uint32_t (*)(uint32_t)>(plat::GLContext::getProcAddress("glCheckFramebufferStatus"));
    bool complete = true;
    ForEachFramebuffer(s, [&] { complete = complete && status(GL_FRAMEBUFFER) == 0x8CD5 /* complete */; });
    return complete;
}

void ClearSurfaceBuffersGLES(QuellinDisplaySurfaceGLES& s)
{
    ForEachFramebuffer(s, [] { GL().Clear(GL_COLOR_BUFFER_BIT | 0x0100 /* depth */ | 0x0400 /* stencil */); });
}

namespace
{
// The framebuffers bound when the present began: the engine's device keeps the ones it bound in
// its state cache and draws the next frame without binding them again, so the present's own
// bindings must not outlive it.
class FramebufferBindingGuard
{
public:
    explicit FramebufferBindingGuard(const QuellinDisplaySurfaceGLES& s)
        : m_Scope(s), m_Es3(s.renderingAPI == apiOpenGLES3)
    {
        GL().GetIntegerv(0x8CA6 /* (draw) framebuffer binding */, &m_Draw);
        if (m_Es3)
            GL().GetIntegerv(0x8CAA /* read framebuffer binding */, &m_Read);
    }
    ~FramebufferBindingGuard()
    {
        if (!m_Es3)
        {
            GL().BindFramebuffer(GL_FRAMEBUFFER, uint32_t(m_Draw));
            return;
        }
        GL().BindFramebuffer(GL_DRAW_FRAMEBUFFER, uint32_t(m_Draw));
        GL().BindFramebuffer(GL_READ_FRAMEBUFFER, uint32_t(m_Read));
    }
    FramebufferBindingGuard(const FramebufferBindingGuard&) = delete;
    FramebufferBindingGuard& operator=(const FramebufferBindingGuard&) = delete;

private:
    EAGLContextScope m_Scope;
    bool m_Es3;
    int32_t m_Draw = 0;
    int32_t m_Read = 0;
};
} // namespace

void PreparePresentGLES(QuellinDisplaySurfaceGLES& s, const PresentHooks& hooks)
{
    FramebufferBindingGuard bindings(s);
    {
        EAGLContextScope scope(s);
        if (s_Caps.msaaSupported && s.sampleCount > 1 && s.msaaFramebuffer != 0)
        {
            // The extension's read and draw targets have the core values.
            GL().BindFramebuffer(GL_READ_FRAMEBUFFER, s.msaaFramebuffer);
            GL().BindFramebuffer(GL_DRAW_FRAMEBUFFER,
                                 s.targetFramebuffer != 0 ? s.targetFramebuffer : s.systemFramebuffer);
            if (s.renderingAPI == apiOpenGLES3)
            {
                Invalidate(s, GL_READ_FRAMEBUFFER, {GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT});
                GL().BlitFramebuffer(0, 0, int32_t(s.targetWidth), int32_t(s.targetHeight), 0, 0,
                                     int32_t(s.targetWidth), int32_t(s.targetHeight), GL_COLOR_BUFFER_BIT, GL_NEAREST);
            }
            else
            {
                static auto* resolve = reinterpret_cast<void (*)()>(
                    plat::GLContext::getProcAddress("glResolveMultisampleFramebufferAPPLE"));
                if (resolve != nullptr)
                    resolve();
            }
        }
        if (s.allowCapture && hooks.capture)
        {
            const uint32_t read = s.targetFramebuffer != 0 ? s.targetFramebuffer : s.systemFramebuffer;
            GL().BindFramebuffer(s.renderingAPI == apiOpenGLES3 ? GL_READ_FRAMEBUFFER : GL_FRAMEBUFFER, read);
            hooks.capture(read);
        }
    }
    if (s.cachePixelBuffer != nullptr && s.targetFramebuffer != 0)
    {
        // The pixel buffer shares its memory with the texture where the system's cache maps it;
        // here the resolved frame is read into it, so that a delegate finds the frame there.
        EAGLContextScope scope(s);
        CopyTargetIntoPixelBuffer(s);
    }
    if (hooks.frameResolved)
        hooks.frameResolved();
    if (s.targetTexture != 0)
    {
        if (s.systemColorBuffer == nullptr || s.systemDepthBuffer == nullptr)
            ShellAssertionFailure("Classes/Quellin/DisplaySurfaceGLES", 2,
                                  "surface->systemColorBuffer != 0 && surface->systemDepthBuffer != 0");
        // The resolved (or rendered) target, drawn over the whole system renderbuffer by the blit
        // program's quad: ES 2 has no framebuffer blit.
        BlitToSystemBuffer(s);
    }
    if (s_Caps.discardSupported)
    {
        EAGLContextScope scope(s);
        if (s.msaaFramebuffer != 0)
        {
            GL().BindFramebuffer(GL_FRAMEBUFFER, s.msaaFramebuffer);
            Invalidate(s, GL_FRAMEBUFFER, {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT});
        }
        if (s.targetFramebuffer != 0)
        {
            GL().BindFramebuffer(GL_FRAMEBUFFER, s.targetFramebuffer);
            Invalidate(s, GL_FRAMEBUFFER, {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT});
        }
        GL().BindFramebuffer(GL_FRAMEBUFFER, s.systemFramebuffer);
        Invalidate(s, GL_FRAMEBUFFER, {GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT});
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
