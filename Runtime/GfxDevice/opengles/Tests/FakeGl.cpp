#include "Runtime/GfxDevice/opengles/Tests/FakeGl.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace
{
FakeGl* s_Current = nullptr;

template<typename T>
double ToNumber(T value)
{
    if constexpr (std::is_pointer_v<T>)
        return double(reinterpret_cast<uintptr_t>(value));
    else
        return double(value);
}

template<typename F, const char* Name>
struct Generic;

template<typename R, typename... A, const char* Name>
struct Generic<R (*)(A...), Name>
{
    static R Call(A... args)
    {
        FakeGl::Current()->Record(Name, {ToNumber(args)...});
        if constexpr (!std::is_void_v<R>)
            return R{};
    }
};

// Every suffixed name the GL layer may ask for, with the type of the slot it fills.
#define FAKE_GL_EXTENSION_NAMES(X)                                                       \
    X(glBlendFuncSeparateiARB, PFNGLBLENDFUNCSEPARATEIPROC)                              \
    X(glBlendEquationiARB, PFNGLBLENDEQUATIONIPROC)                                      \
    X(glBlendEquationSeparateiARB, PFNGLBLENDEQUATIONSEPARATEIPROC)                      \
    X(glFramebufferTexture2DMultisampleEXT, PFNGLFRAMEBUFFERTEXTURE2DMULTISAMPLEEXTPROC) \
    X(glFramebufferTexture2DMultisampleIMG, PFNGLFRAMEBUFFERTEXTURE2DMULTISAMPLEEXTPROC) \
    X(glRenderbufferStorageMultisampleAPPLE, PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC)    \
    X(glRenderbufferStorageMultisampleNV, PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC)       \
    X(glDebugMessageControlKHR, PFNGLDEBUGMESSAGECONTROLPROC)                            \
    X(glDebugMessageCallbackKHR, PFNGLDEBUGMESSAGECALLBACKPROC)                          \
    X(glDebugMessageInsertKHR, PFNGLDEBUGMESSAGEINSERTPROC)                              \
    X(glObjectLabelKHR, PFNGLOBJECTLABELPROC)                                            \
    X(glGetObjectLabelKHR, PFNGLGETOBJECTLABELPROC)                                      \
    X(glPushDebugGroupKHR, PFNGLPUSHDEBUGGROUPPROC)                                      \
    X(glPopDebugGroupKHR, PFNGLPOPDEBUGGROUPPROC)                                        \
    X(glGenQueriesEXT, PFNGLGENQUERIESPROC)                                              \
    X(glDeleteQueriesEXT, PFNGLDELETEQUERIESPROC)                                        \
    X(glGetQueryObjectui64vEXT, PFNGLGETQUERYOBJECTUI64VEXTPROC)                         \
    X(glBeginQueryEXT, PFNGLBEGINQUERYPROC)                                              \
    X(glEndQueryEXT, PFNGLENDQUERYPROC)                                                  \
    X(glGetQueryObjectui64vNV, PFNGLGETQUERYOBJECTUI64VEXTPROC)                          \
    X(glTexImage3DOES, PFNGLTEXIMAGE3DPROC)                                              \
    X(glTexSubImage3DOES, PFNGLTEXSUBIMAGE3DPROC)                                        \
    X(glBindVertexArrayOES, PFNGLBINDVERTEXARRAYPROC)                                    \
    X(glDeleteVertexArraysOES, PFNGLDELETEVERTEXARRAYSPROC)                              \
    X(glGenVertexArraysOES, PFNGLGENVERTEXARRAYSPROC)                                    \
    X(glDrawBuffersEXT, PFNGLDRAWBUFFERSPROC)                                            \
    X(glDrawBuffersNV, PFNGLDRAWBUFFERSPROC)                                             \
    X(glReadBufferNV, PFNGLREADBUFFERPROC)                                               \
    X(glBlitFramebufferNV, PFNGLBLITFRAMEBUFFERPROC)                                     \
    X(glMapBufferRangeEXT, PFNGLMAPBUFFERRANGEPROC)                                      \
    X(glFlushMappedBufferRangeEXT, PFNGLFLUSHMAPPEDBUFFERRANGEPROC)                      \
    X(glUnmapBufferOES, PFNGLUNMAPBUFFERPROC)                                            \
    X(glUnmapBufferEXT, PFNGLUNMAPBUFFERPROC)                                            \
    X(glGetProgramBinaryOES, PFNGLGETPROGRAMBINARYPROC)                                  \
    X(glProgramBinaryOES, PFNGLPROGRAMBINARYPROC)                                        \
    X(glCopyImageSubDataOES, PFNGLCOPYIMAGESUBDATAPROC)                                  \
    X(glCopyImageSubDataEXT, PFNGLCOPYIMAGESUBDATAPROC)                                  \
    X(glPatchParameteriOES, PFNGLPATCHPARAMETERIPROC)                                    \
    X(glPatchParameteriEXT, PFNGLPATCHPARAMETERIPROC)                                    \
    X(glDrawElementsBaseVertexOES, PFNGLDRAWELEMENTSBASEVERTEXPROC)                      \
    X(glDrawElementsInstancedBaseVertexOES, PFNGLDRAWELEMENTSINSTANCEDBASEVERTEXPROC)    \
    X(glDrawElementsBaseVertexEXT, PFNGLDRAWELEMENTSBASEVERTEXPROC)                      \
    X(glDrawElementsInstancedBaseVertexEXT, PFNGLDRAWELEMENTSINSTANCEDBASEVERTEXPROC)    \
    X(glTexPageCommitmentARB, PFNGLTEXPAGECOMMITMENTEXTPROC)                             \
    X(glTexPageCommitmentEXT, PFNGLTEXPAGECOMMITMENTEXTPROC)                             \
    X(glTexStorage2DEXT, PFNGLTEXSTORAGE2DPROC)                                          \
    X(glTexStorage3DEXT, PFNGLTEXSTORAGE3DPROC)                                          \
    X(glBlendBarrierKHR, PFNGLBLENDBARRIERPROC)                                          \
    X(glBlendBarrierNV, PFNGLBLENDBARRIERPROC)                                           \
    X(glRenderbufferStorageMultisampleEXT, PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC)      \
    X(glDiscardFramebufferEXT, PFNGLINVALIDATEFRAMEBUFFERPROC)

#define FAKE_NAME(name, type) constexpr char kName_##name[] = #name;
GLES_CORE_ENTRY_POINTS(FAKE_NAME)
GLES_EXTENSION_ENTRY_POINTS(FAKE_NAME)
FAKE_GL_EXTENSION_NAMES(FAKE_NAME)
#undef FAKE_NAME

GLuint NextName()
{
    return FakeGl::Current()->nextName++;
}

int ValueOr(const std::map<unsigned, int>& values, unsigned key)
{
    auto found = values.find(key);
    return found != values.end() ? found->second : 0;
}

const GLubyte* GetString(GLenum name)
{
    FakeGl* fake = FakeGl::Current();
    fake->Record("glGetString", {double(name)});
    if (fake->nullStrings)
        return nullptr;
    const std::string* text = nullptr;
    switch (name)
    {
        case GL_VENDOR: text = &fake->vendor; break;
        case GL_RENDERER: text = &fake->renderer; break;
        case GL_VERSION: text = &fake->version; break;
        case GL_EXTENSIONS:
            fake->joinedExtensions.clear();
            for (size_t i = 0; i < fake->extensions.size(); ++i)
            {
                if (i != 0)
                    fake->joinedExtensions += ' ';
                fake->joinedExtensions += fake->extensions[i];
            }
            text = &fake->joinedExtensions;
            break;
        default: return nullptr;
    }
    return reinterpret_cast<const GLubyte*>(text->c_str());
}

const GLubyte* GetStringi(GLenum name, GLuint index)
{
    FakeGl* fake = FakeGl::Current();
    fake->Record("glGetStringi", {double(name), double(index)});
    if (fake->nullStrings || name != GL_EXTENSIONS || index >= fake->extensions.size())
        return nullptr;
    return reinterpret_cast<const GLubyte*>(fake->extensions[index].c_str());
}

void GetIntegerv(GLenum name, GLint* value)
{
    FakeGl* fake = FakeGl::Current();
    fake->Record("glGetIntegerv", {double(name)});
    if (name == GL_NUM_EXTENSIONS && fake->integers.count(name) == 0)
        *value = GLint(fake->extensions.size());
    else
        *value = ValueOr(fake->integers, name);
}

GLenum GetError()
{
    FakeGl* fake = FakeGl::Current();
    fake->Record("glGetError", {});
    if (fake->repeatError != 0)
        return fake->repeatError;
    if (fake->errors.empty())
        return GL_NO_ERROR;
    const GLenum error = fake->errors.front();
    fake->errors.pop_front();
    return error;
}

GLenum CheckFramebufferStatus(GLenum target)
{
    FakeGl::Current()->Record("glCheckFramebufferStatus", {double(target)});
    return FakeGl::Current()->framebufferStatus;
}

template<const char* Name>
void GenNames(GLsizei count, GLuint* names)
{
    FakeGl::Current()->Record(Name, {double(count)});
    for (GLsizei i = 0; i < count; ++i)
        names[i] = NextName();
}

GLuint CreateShader(GLenum type)
{
    FakeGl::Current()->Record("glCreateShader", {double(type)});
    return NextName();
}

GLuint CreateProgram()
{
    FakeGl::Current()->Record("glCreateProgram", {});
    return NextName();
}

void GetShaderiv(GLuint shader, GLenum name, GLint* value)
{
    FakeGl::Current()->Record("glGetShaderiv", {double(shader), double(name)});
    *value = ValueOr(FakeGl::Current()->shaderValues, name);
}

void GetProgramiv(GLuint program, GLenum name, GLint* value)
{
    FakeGl::Current()->Record("glGetProgramiv", {double(program), double(name)});
    *value = ValueOr(FakeGl::Current()->programValues, name);
}

void CopyText(const std::string& text, GLsizei size, char* out)
{
    if (size <= 0)
        return;
    const size_t n = std::min(text.size(), size_t(size - 1));
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}

void GetShaderInfoLog(GLuint shader, GLsizei size, GLsizei*, GLchar* log)
{
    FakeGl::Current()->Record("glGetShaderInfoLog", {double(shader), double(size)});
    CopyText(FakeGl::Current()->shaderLog, size, log);
}

void GetProgramInfoLog(GLuint program, GLsizei size, GLsizei*, GLchar* log)
{
    FakeGl::Current()->Record("glGetProgramInfoLog", {double(program), double(size)});
    CopyText(FakeGl::Current()->programLog, size, log);
}

void GetShaderSource(GLuint shader, GLsizei size, GLsizei*, GLchar* source)
{
    FakeGl::Current()->Record("glGetShaderSource", {double(shader), double(size)});
    CopyText(FakeGl::Current()->shaderSource, size, source);
}

void GetTexParameteriv(GLenum target, GLenum name, GLint* value)
{
    FakeGl::Current()->Record("glGetTexParameteriv", {double(target), double(name)});
    *value = ValueOr(FakeGl::Current()->texParameters, name);
}

void GetInternalformativ(GLenum target, GLenum format, GLenum name, GLsizei, GLint* value)
{
    FakeGl::Current()->Record("glGetInternalformativ", {double(target), double(format), double(name)});
    *value = ValueOr(FakeGl::Current()->formatValues, name);
}

GLsync FenceSync(GLenum condition, GLbitfield flags)
{
    FakeGl::Current()->Record("glFenceSync", {double(condition), double(flags)});
    return reinterpret_cast<GLsync>(uintptr_t(NextName()));
}

GLenum ClientWaitSync(GLsync sync, GLbitfield flags, GLuint64 timeout)
{
    FakeGl::Current()->Record("glClientWaitSync", {ToNumber(sync), double(flags), double(timeout)});
    return FakeGl::Current()->clientWaitResult;
}

void* MapBufferRange(GLenum target, GLintptr offset, GLsizeiptr length, GLbitfield access)
{
    FakeGl::Current()->Record("glMapBufferRange", {double(target), double(offset), double(length), double(access)});
    return FakeGl::Current()->mapped.data();
}

GLboolean IsVertexArray(GLuint name)
{
    FakeGl::Current()->Record("glIsVertexArray", {double(name)});
    const FakeGl* fake = FakeGl::Current();
    return name != 0 && name != 0xFFFFFFFFu && fake->goneVertexArrays.count(name) == 0 ? GL_TRUE : GL_FALSE;
}

void GetFramebufferAttachmentParameteriv(GLenum target, GLenum attachment, GLenum name, GLint* value)
{
    FakeGl::Current()->Record("glGetFramebufferAttachmentParameteriv",
                              {double(target), double(attachment), double(name)});
    // Colour attachment 0 holds texture 7; nothing else is attached.
    if (attachment == GL_COLOR_ATTACHMENT0)
        *value = name == GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE ? GL_TEXTURE : 7;
    else
        *value = name == GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE ? GL_NONE : 0;
}

void GetShaderPrecisionFormat(GLenum shader, GLenum type, GLint* range, GLint* precision)
{
    FakeGl::Current()->Record("glGetShaderPrecisionFormat", {double(shader), double(type)});
    range[0] = range[1] = 0;
    *precision = ValueOr(FakeGl::Current()->integers, 0xFFFF0000u | type);
}
} // namespace

FakeGl::FakeGl() : m_Previous(s_Current)
{
    s_Current = this;
#define FAKE_ADD(name, type) m_Functions[#name] = reinterpret_cast<void*>(&Generic<type, kName_##name>::Call);
    GLES_CORE_ENTRY_POINTS(FAKE_ADD)
    GLES_EXTENSION_ENTRY_POINTS(FAKE_ADD)
    FAKE_GL_EXTENSION_NAMES(FAKE_ADD)
#undef FAKE_ADD
    m_Functions["glGetString"] = reinterpret_cast<void*>(&GetString);
    m_Functions["glGetStringi"] = reinterpret_cast<void*>(&GetStringi);
    m_Functions["glGetIntegerv"] = reinterpret_cast<void*>(&GetIntegerv);
    m_Functions["glGetError"] = reinterpret_cast<void*>(&GetError);
    m_Functions["glCheckFramebufferStatus"] = reinterpret_cast<void*>(&CheckFramebufferStatus);
    m_Functions["glGenBuffers"] = reinterpret_cast<void*>(&GenNames<kName_glGenBuffers>);
    m_Functions["glGenTextures"] = reinterpret_cast<void*>(&GenNames<kName_glGenTextures>);
    m_Functions["glGenFramebuffers"] = reinterpret_cast<void*>(&GenNames<kName_glGenFramebuffers>);
    m_Functions["glGenRenderbuffers"] = reinterpret_cast<void*>(&GenNames<kName_glGenRenderbuffers>);
    m_Functions["glGenVertexArrays"] = reinterpret_cast<void*>(&GenNames<kName_glGenVertexArrays>);
    m_Functions["glGenSamplers"] = reinterpret_cast<void*>(&GenNames<kName_glGenSamplers>);
    m_Functions["glGenQueries"] = reinterpret_cast<void*>(&GenNames<kName_glGenQueries>);
    m_Functions["glCreateShader"] = reinterpret_cast<void*>(&CreateShader);
    m_Functions["glCreateProgram"] = reinterpret_cast<void*>(&CreateProgram);
    m_Functions["glGetShaderiv"] = reinterpret_cast<void*>(&GetShaderiv);
    m_Functions["glGetProgramiv"] = reinterpret_cast<void*>(&GetProgramiv);
    m_Functions["glGetShaderInfoLog"] = reinterpret_cast<void*>(&GetShaderInfoLog);
    m_Functions["glGetProgramInfoLog"] = reinterpret_cast<void*>(&GetProgramInfoLog);
    m_Functions["glGetShaderSource"] = reinterpret_cast<void*>(&GetShaderSource);
    m_Functions["glGetTexParameteriv"] = reinterpret_cast<void*>(&GetTexParameteriv);
    m_Functions["glGetInternalformativ"] = reinterpret_cast<void*>(&GetInternalformativ);
    m_Functions["glFenceSync"] = reinterpret_cast<void*>(&FenceSync);
    m_Functions["glClientWaitSync"] = reinterpret_cast<void*>(&ClientWaitSync);
    m_Functions["glMapBufferRange"] = reinterpret_cast<void*>(&MapBufferRange);
    m_Functions["glIsVertexArray"] = reinterpret_cast<void*>(&IsVertexArray);
    m_Functions["glGetFramebufferAttachmentParameteriv"] =
        reinterpret_cast<void*>(&GetFramebufferAttachmentParameteriv);
    m_Functions["glGetShaderPrecisionFormat"] = reinterpret_cast<void*>(&GetShaderPrecisionFormat);
}

FakeGl::~FakeGl()
{
    s_Current = m_Previous;
}

FakeGl* FakeGl::Current()
{
    return s_Current;
}

void* FakeGl::FunctionFor(const std::string& name) const
{
    auto found = m_Functions.find(name);
    return found != m_Functions.end() ? found->second : nullptr;
}

void* FakeGl::LookupCore(const char* name)
{
    if (missing.count(name) != 0)
        return nullptr;
    return FunctionFor(name);
}

void* FakeGl::LookupExtension(const char* name)
{
    extensionLookups.push_back(name);
    if (missing.count(name) != 0)
        return nullptr;
    return FunctionFor(name);
}

size_t FakeGl::Count(const std::string& name) const
{
    size_t count = 0;
    for (const Call& call : calls)
        count += call.name == name ? 1 : 0;
    return count;
}

std::vector<FakeGl::Call> FakeGl::CallsOf(const std::string& name) const
{
    std::vector<Call> found;
    for (const Call& call : calls)
    {
        if (call.name == name)
            found.push_back(call);
    }
    return found;
}

std::vector<std::string> FakeGl::Names(size_t from) const
{
    std::vector<std::string> names;
    for (size_t i = from; i < calls.size(); ++i)
        names.push_back(calls[i].name);
    return names;
}
