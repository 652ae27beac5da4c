// GlesApi: framebuffer handles and their binding cache, blits, completeness, renderbuffers.
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GlesApi.h"
#include "Runtime/GfxDevice/opengles/GlesCaps.h"

namespace
{
const char* StatusName(GLenum status)
{
    switch (status)
    {
        case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT: return "INCOMPLETE_ATTACHMENT";
        case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT: return "INCOMPLETE_MISSING_ATTACHMENT";
        case GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS: return "INCOMPLETE_DIMENSIONS";
        case 0x8CDA: return "INCOMPLETE_FORMATS";
        case 0x8CDB: return "INCOMPLETE_DRAW_BUFFER";
        case 0x8CDC: return "INCOMPLETE_READ_BUFFER";
        case GL_FRAMEBUFFER_UNSUPPORTED: return "UNSUPPORTED";
        case GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE: return "GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE";
        default: return "unknown error";
    }
}

const char* ObjectTypeName(GLint type)
{
    switch (type)
    {
        case GL_RENDERBUFFER: return "GL_RENDERBUFFER";
        case GL_TEXTURE: return "GL_TEXTURE";
        default: return "GL_NONE";
    }
}
} // namespace

GlesFramebuffer GlesApi::CreateFramebuffer()
{
    GLuint name = 0;
    gl.glGenFramebuffers(1, &name);
    return GlesFramebuffer{name, m_ContextHandle};
}

void GlesApi::BindFramebuffer(uint32_t target, GlesFramebuffer framebuffer)
{
    GlesFramebuffer& cached = m_Framebuffers[target];
    if (framebuffer.name == 0 && cached.name == 0)
        return;
    if (framebuffer == cached)
        return;
    const GLenum glTarget = translate.GetFramebufferTarget(target);
    if (glTarget == GL_FRAMEBUFFER)
        m_Framebuffers[0] = m_Framebuffers[1] = framebuffer;
    else
        cached = framebuffer;
    // Another context's framebuffer is never bound: GL gets an invalid name instead.
    const bool foreign = framebuffer.name != 0 && framebuffer.context != m_ContextHandle;
    gl.glBindFramebuffer(glTarget, foreign ? kGlesNoObject : framebuffer.name);
}

void GlesApi::DeleteFramebuffer(GlesFramebuffer& framebuffer, GlesFramebuffer fallback)
{
    if (framebuffer.name == 0 || framebuffer == kGlesNullFramebuffer)
        return;
    if (fallback == framebuffer)
        fallback = GlesFramebuffer{0, ~0ull};
    if (m_Framebuffers[0] == framebuffer)
        BindFramebuffer(0, fallback);
    if (m_Framebuffers[1] == framebuffer)
        BindFramebuffer(1, fallback);
    GLuint name = framebuffer.context != m_ContextHandle ? kGlesNoObject : framebuffer.name;
    gl.glDeleteFramebuffers(1, &name);
    framebuffer = kGlesNullFramebuffer;
}

void GlesApi::BlitFramebuffer(GlesFramebuffer source, uint32_t readBuffer, GlesFramebuffer destination,
                              GlesFramebuffer staging, const GlesRect& s, const GlesRect& d, uint32_t kind)
{
    const GlesFramebuffer oldDraw = m_Framebuffers[0];
    const GlesFramebuffer oldRead = m_Framebuffers[1];

    BindFramebuffer(0, source);
    const bool multisampled = GetInteger(GL_SAMPLES) != 0;
    const bool scaled = s.width != d.width || s.height != d.height;
    GLenum filter = scaled ? GL_LINEAR : GL_NEAREST;
    if (scaled && multisampled)
        filter = GLES_GL_SCALED_RESOLVE_FASTEST;
    const GLbitfield mask = GlesTranslate::GetBlitMask(kind);
    const bool needsStaging = scaled && multisampled && !GetGlesCaps().hasBlitScaled;

    const GLint savedReadBuffer = GetInteger(GL_READ_BUFFER);
    BindFramebuffer(1, source);
    if (readBuffer != 1)
        gl.glReadBuffer(GlesTranslate::GetReadBuffer(source.name == 0 ? 2 : readBuffer));

    if (needsStaging)
    {
        // Resolve at the source size first, then scale the resolved image.
        BindFramebuffer(0, staging);
        gl.glBlitFramebuffer(s.x, s.y, s.x + s.width, s.y + s.height, s.x, s.y, s.x + s.width, s.y + s.height, mask,
                             GL_NEAREST);
        BindFramebuffer(1, staging);
        BindFramebuffer(0, destination);
        gl.glBlitFramebuffer(s.x, s.y, s.x + s.width, s.y + s.height, d.x, d.y, d.x + d.width, d.y + d.height, mask,
                             GL_LINEAR);
    }
    else
    {
        BindFramebuffer(0, destination);
        gl.glBlitFramebuffer(s.x, s.y, s.x + s.width, s.y + s.height, d.x, d.y, d.x + d.width, d.y + d.height, mask,
                             filter);
    }

    BindFramebuffer(1, oldRead);
    if (readBuffer != 1)
        gl.glReadBuffer(GLenum(savedReadBuffer));
    BindFramebuffer(0, oldDraw);
}

void GlesApi::CopyFramebuffer(GlesFramebuffer source, uint32_t readBuffer, GlesFramebuffer destination, int32_t width,
                              int32_t height, uint32_t kind)
{
    if (!GetGlesCaps().hasBlitFramebuffer)
        return;
    const GlesRect rect = {0, 0, width, height};
    BlitFramebuffer(source, readBuffer, destination, kGlesNullFramebuffer, rect, rect, kind);
}

void GlesApi::DrawBuffers(int32_t count, const uint32_t* buffers)
{
    if (count > 1 || IsGlesLevelES(m_Level) || gl.glDrawBuffer == nullptr)
        gl.glDrawBuffers(count, buffers);
    else
        gl.glDrawBuffer(buffers[0]);
}

bool GlesApi::CheckFramebufferStatus(GlesFramebuffer framebuffer, uint32_t report)
{
    const GlesFramebuffer oldDraw = m_Framebuffers[0];
    BindFramebuffer(0, framebuffer);
    const GLenum status = gl.glCheckFramebufferStatus(GL_FRAMEBUFFER);
    const bool complete = status == GL_FRAMEBUFFER_COMPLETE;
    if (!complete && (report & 1) != 0)
    {
        // Described while the checked framebuffer is still bound.
        std::string text = FormatString("Framebuffer fail: %s\nDetailed description:\n", StatusName(status));
        auto describe = [&](GLenum attachment, const std::string& label) {
            GLint type = GL_NONE, name = 0;
            gl.glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE,
                                                     &type);
            gl.glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME,
                                                     &name);
            if (name != 0)
                text += FormatString("%s Type:%s Value:%d\n", label.c_str(), ObjectTypeName(type), name);
        };
        const int32_t colors = GetGraphicsCaps().maxMRTs;
        for (int32_t i = 0; i < colors; ++i)
            describe(GL_COLOR_ATTACHMENT0 + i, FormatString("GL_COLOR_ATTACHMENT%d", i));
        describe(GL_DEPTH_ATTACHMENT, "GL_DEPTH_ATTACHMENT");
        describe(GL_STENCIL_ATTACHMENT, "GL_STENCIL_ATTACHMENT");
        m_FramebufferFailure = text;
    }
    BindFramebuffer(0, oldDraw);
    return complete;
}

GlesFramebufferBits GlesApi::QueryFramebufferBits()
{
    GlesFramebufferBits bits = {};
    bits.red = GetInteger(GL_RED_BITS);
    bits.green = GetInteger(GL_GREEN_BITS);
    bits.blue = GetInteger(GL_BLUE_BITS);
    bits.alpha = GetInteger(GL_ALPHA_BITS);
    bits.depth = GetInteger(GL_DEPTH_BITS);
    bits.stencil = GetInteger(GL_STENCIL_BITS);
    if (GetGraphicsCaps().hasMultiSample)
    {
        bits.samples = GetInteger(GL_SAMPLES);
        bits.sampleBuffers = GetInteger(GL_SAMPLE_BUFFERS);
    }
    if (GetGlesCaps().hasCoverageSample)
    {
        bits.coverageSamples = GetInteger(GLES_GL_COVERAGE_SAMPLES_NV);
        bits.coverageBuffers = GetInteger(GLES_GL_COVERAGE_BUFFERS_NV);
    }
    return bits;
}

uint32_t GlesApi::CreateRenderbuffer(int32_t samples, uint32_t formatRow, int32_t width, int32_t height)
{
    GLuint name = 0;
    gl.glGenRenderbuffers(1, &name);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, name);
    const GLenum internalFormat = translate.GetFormatRow(formatRow).internalFormat;
    if (samples >= 2 && GetGraphicsCaps().hasMultiSample && gl.glRenderbufferStorageMultisample != nullptr)
        gl.glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, internalFormat, width, height);
    else
        gl.glRenderbufferStorage(GL_RENDERBUFFER, internalFormat, width, height);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    return name;
}

void GlesApi::DeleteRenderbuffer(uint32_t& renderbuffer)
{
    if (renderbuffer == 0 || renderbuffer == kGlesNoObject)
        return;
    gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    gl.glDeleteRenderbuffers(1, &renderbuffer);
    renderbuffer = kGlesNoObject;
}
