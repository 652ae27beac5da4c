// GlesApi: construction, entry points, extensions, driver strings, context handle, labels.
#include "Runtime/GfxDevice/opengles/GlesApi.h"

#include <dlfcn.h>

#include <cstring>
#include <mutex>

#include "Kits/SystemShell/OpenGLES/GLContext.h"
#include "Runtime/Core/Utilities/CommandLine.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GlesCaps.h"

namespace
{
GlesApi* s_CurrentApi = nullptr;
std::once_flag s_ProcessOnce;
void* s_ProcessHandle = nullptr;
void* volatile s_LinkedGles = nullptr;
GlesProcLookup s_DefaultLookup;
} // namespace

GlesApi* GetCurrentGlesApi()
{
    return s_CurrentApi;
}

void SetCurrentGlesApi(GlesApi* api)
{
    s_CurrentApi = api;
}

uint64_t GetCurrentGLContextHandle()
{
    plat::GLContext* context = plat::GLContext::currentContext();
    return context != nullptr ? context->handle() : kGlesNoContext;
}

void* GlesProcLookup::LookupCore(const char* name)
{
    std::call_once(s_ProcessOnce, [] {
        // One direct reference to the GLES library, so that the linker keeps it as a needed
        // library even in programs that call GL only through this table.
        s_LinkedGles = reinterpret_cast<void*>(&glGetString);
        s_ProcessHandle = dlopen(nullptr, RTLD_LOCAL | RTLD_LAZY);
    });
    return s_ProcessHandle != nullptr ? dlsym(s_ProcessHandle, name) : nullptr;
}

void* GlesProcLookup::LookupExtension(const char* name)
{
    return plat::GLContext::getProcAddress(name);
}

GlesApi::GlesApi() : m_Lookup(nullptr), m_Level(0), m_ElementBindingChanged(nullptr)
{
    std::memset(&gl, 0, sizeof(gl));
    ResetCachedValues();
    m_ContextHandle = kGlesNoContext;
    m_OwningThread = Thread::GetCurrentThreadID();
    m_Caching = false;
}

GlesApi::~GlesApi()
{
    if (s_CurrentApi == this)
        s_CurrentApi = nullptr;
}

void GlesApi::ResetCachedValues()
{
    m_Program = 0;
    m_ProgramTessellation = 0;
    m_Framebuffers[0] = m_Framebuffers[1] = GlesFramebuffer{0, ~0ull};
    std::memset(m_Buffers, 0, sizeof(m_Buffers));
    std::memset(m_UniformBuffers, 0, sizeof(m_UniformBuffers));
    std::memset(m_TransformFeedbackBuffers, 0, sizeof(m_TransformFeedbackBuffers));
    std::memset(m_ShaderStorageBuffers, 0, sizeof(m_ShaderStorageBuffers));
    std::memset(m_AtomicCounterBuffers, 0, sizeof(m_AtomicCounterBuffers));
    m_VertexArray = GlesVertexArray{0, ~0ull};
    std::memset(m_Attribs, 0, sizeof(m_Attribs));
    m_DefaultVertexArray = GlesVertexArray{0, ~0ull};
    m_EnabledAttribs = 0;
    m_CullMode = 0;
    m_PatchVertices = 0;
    m_StencilState = nullptr;
    m_StencilReference = 0;
    m_CapabilityMask = 0;
    m_PolygonLine = 0;
    m_ActiveUnit = 0;
    for (TextureUnit& unit : m_Units)
        unit = TextureUnit{0, 2, 0};
}

void* GlesApi::LookupCore(const char* name)
{
    return (m_Lookup != nullptr ? m_Lookup : &s_DefaultLookup)->LookupCore(name);
}

void* GlesApi::LookupExtension(const char* name)
{
    return (m_Lookup != nullptr ? m_Lookup : &s_DefaultLookup)->LookupExtension(name);
}

template<typename T>
void GlesApi::FillFromExtension(T& slot, const char* name, const char* extension)
{
    // The platform's lookup answers non-null for any name: only names of an advertised
    // extension may be asked, or the slot would hold an address that crashes when called.
    if (slot == nullptr && HasExtension(extension))
        slot = reinterpret_cast<T>(LookupExtension(name));
}

void GlesApi::Init(int32_t level)
{
    m_ContextHandle = GetCurrentGLContextHandle();
    SetCurrentGlesApi(this);
    GraphicsCaps& caps = GetGraphicsCaps();
    GlesCaps& gles = GetGlesCaps();
    gles.level = level;
    caps.gles.featureLevel = level;
    LoadEntryPoints(level);
    InitGraphicsCapsGLES(*this, caps, level);
    m_Level = level;
    translate.Init(caps, gles, level);
    InitFormatSupportGLES(*this, caps);
}

void GlesApi::LoadEntryPoints(int32_t level)
{
    m_Level = level;
#define GLES_LOAD_CORE(name, type) gl.name = reinterpret_cast<type>(LookupCore(#name));
    GLES_CORE_ENTRY_POINTS(GLES_LOAD_CORE)
#undef GLES_LOAD_CORE

    // An ES 2.0 driver lists its extensions in one string and knows no indexed query,
    // whatever level was asked for.
    if (IsGlesLevelES(level) && level != kGlesLevelES2 && gl.glGetString != nullptr)
    {
        const char* version = reinterpret_cast<const char*>(gl.glGetString(GL_VERSION));
        if (version != nullptr && std::strncmp(version, "OpenGL ES 2.", 12) == 0)
            m_Level = kGlesLevelES2;
    }

    // Extension fallbacks, each looked up only when its extension is advertised.
    FillFromExtension(gl.glBlendFuncSeparatei, "glBlendFuncSeparateiARB", "GL_ARB_draw_buffers_blend");
    FillFromExtension(gl.glBlendEquationi, "glBlendEquationiARB", "GL_ARB_draw_buffers_blend");
    FillFromExtension(gl.glBlendEquationSeparatei, "glBlendEquationSeparateiARB", "GL_ARB_draw_buffers_blend");

    // The EXT multisample storage replaces the core one: it pairs with the EXT
    // render-to-texture path.
    if (HasExtension("GL_EXT_multisampled_render_to_texture"))
    {
        if (void* ext = LookupExtension("glRenderbufferStorageMultisampleEXT"))
            gl.glRenderbufferStorageMultisample = reinterpret_cast<PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC>(ext);
    }
    FillFromExtension(gl.glFramebufferTexture2DMultisample, "glFramebufferTexture2DMultisampleEXT",
                      "GL_EXT_multisampled_render_to_texture");
    {
        auto& slot = gl.glRenderbufferStorageMultisample;
        FillFromExtension(slot, "glRenderbufferStorageMultisampleIMG", "GL_IMG_multisampled_render_to_texture");
    }
    FillFromExtension(gl.glFramebufferTexture2DMultisample, "glFramebufferTexture2DMultisampleIMG",
                      "GL_IMG_multisampled_render_to_texture");
    FillFromExtension(gl.glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleAPPLE",
                      "GL_APPLE_framebuffer_multisample");
    FillFromExtension(gl.glResolveMultisampleFramebufferAPPLE, "glResolveMultisampleFramebufferAPPLE",
                      "GL_APPLE_framebuffer_multisample");
    FillFromExtension(gl.glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleNV",
                      "GL_NV_framebuffer_multisample");

    if (level >= 1 && level <= 4)
    {
        FillFromExtension(gl.glDebugMessageControl, "glDebugMessageControlKHR", "GL_KHR_debug");
        FillFromExtension(gl.glDebugMessageCallback, "glDebugMessageCallbackKHR", "GL_KHR_debug");
        FillFromExtension(gl.glDebugMessageInsert, "glDebugMessageInsertKHR", "GL_KHR_debug");
        FillFromExtension(gl.glObjectLabel, "glObjectLabelKHR", "GL_KHR_debug");
        FillFromExtension(gl.glGetObjectLabel, "glGetObjectLabelKHR", "GL_KHR_debug");
        FillFromExtension(gl.glPushDebugGroup, "glPushDebugGroupKHR", "GL_KHR_debug");
        FillFromExtension(gl.glPopDebugGroup, "glPopDebugGroupKHR", "GL_KHR_debug");
    }
    else if (level >= 5 && level <= 12)
    {
        // Core names on desktop levels: the process lookup answers null when absent.
        auto fill = [this](auto& slot, const char* name) {
            if (slot == nullptr)
                slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(LookupCore(name));
        };
        fill(gl.glDebugMessageControl, "glDebugMessageControl");
        fill(gl.glDebugMessageCallback, "glDebugMessageCallback");
        fill(gl.glDebugMessageInsert, "glDebugMessageInsert");
        fill(gl.glObjectLabel, "glObjectLabel");
        fill(gl.glGetObjectLabel, "glGetObjectLabel");
        fill(gl.glPushDebugGroup, "glPushDebugGroup");
        fill(gl.glPopDebugGroup, "glPopDebugGroup");
    }

    FillFromExtension(gl.glPushGroupMarkerEXT, "glPushGroupMarkerEXT", "GL_EXT_debug_marker");
    FillFromExtension(gl.glPopGroupMarkerEXT, "glPopGroupMarkerEXT", "GL_EXT_debug_marker");
    FillFromExtension(gl.glLabelObjectEXT, "glLabelObjectEXT", "GL_EXT_debug_label");
    FillFromExtension(gl.glGetObjectLabelEXT, "glGetObjectLabelEXT", "GL_EXT_debug_label");

    FillFromExtension(gl.glGenQueries, "glGenQueriesEXT", "GL_EXT_disjoint_timer_query");
    FillFromExtension(gl.glDeleteQueries, "glDeleteQueriesEXT", "GL_EXT_disjoint_timer_query");
    FillFromExtension(gl.glGetQueryObjectui64v, "glGetQueryObjectui64vEXT", "GL_EXT_disjoint_timer_query");
    FillFromExtension(gl.glBeginQuery, "glBeginQueryEXT", "GL_EXT_disjoint_timer_query");
    FillFromExtension(gl.glEndQuery, "glEndQueryEXT", "GL_EXT_disjoint_timer_query");
    FillFromExtension(gl.glGetQueryObjectui64v, "glGetQueryObjectui64vNV", "GL_NV_timer_query");

    FillFromExtension(gl.glTexImage3D, "glTexImage3DOES", "GL_OES_texture_3D");
    FillFromExtension(gl.glTexSubImage3D, "glTexSubImage3DOES", "GL_OES_texture_3D");
    FillFromExtension(gl.glBindVertexArray, "glBindVertexArrayOES", "GL_OES_vertex_array_object");
    FillFromExtension(gl.glDeleteVertexArrays, "glDeleteVertexArraysOES", "GL_OES_vertex_array_object");
    FillFromExtension(gl.glGenVertexArrays, "glGenVertexArraysOES", "GL_OES_vertex_array_object");
    if (HasExtension("GL_EXT_draw_buffers"))
        FillFromExtension(gl.glDrawBuffers, "glDrawBuffersEXT", "GL_EXT_draw_buffers");
    else
        FillFromExtension(gl.glDrawBuffers, "glDrawBuffersNV", "GL_NV_draw_buffers");
    FillFromExtension(gl.glReadBuffer, "glReadBufferNV", "GL_NV_read_buffer");
    FillFromExtension(gl.glBlitFramebuffer, "glBlitFramebufferNV", "GL_NV_framebuffer_blit");
    if (gl.glInvalidateFramebuffer == nullptr && HasExtension("GL_EXT_discard_framebuffer"))
        gl.glInvalidateFramebuffer =
            reinterpret_cast<PFNGLINVALIDATEFRAMEBUFFERPROC>(LookupExtension("glDiscardFramebufferEXT"));
    if (HasExtension("GL_EXT_map_buffer_range"))
    {
        FillFromExtension(gl.glMapBufferRange, "glMapBufferRangeEXT", "GL_EXT_map_buffer_range");
        FillFromExtension(gl.glFlushMappedBufferRange, "glFlushMappedBufferRangeEXT", "GL_EXT_map_buffer_range");
        FillFromExtension(gl.glUnmapBuffer, "glUnmapBufferOES", "GL_OES_mapbuffer");
        FillFromExtension(gl.glUnmapBuffer, "glUnmapBufferEXT", "GL_EXT_map_buffer_range");
    }
    FillFromExtension(gl.glMapBufferOES, "glMapBufferOES", "GL_OES_mapbuffer");
    FillFromExtension(gl.glUnmapBuffer, "glUnmapBufferOES", "GL_OES_mapbuffer");
    FillFromExtension(gl.glGetProgramBinary, "glGetProgramBinaryOES", "GL_OES_get_program_binary");
    FillFromExtension(gl.glProgramBinary, "glProgramBinaryOES", "GL_OES_get_program_binary");
    if (HasExtension("GL_OES_copy_image"))
        FillFromExtension(gl.glCopyImageSubData, "glCopyImageSubDataOES", "GL_OES_copy_image");
    else
        FillFromExtension(gl.glCopyImageSubData, "glCopyImageSubDataEXT", "GL_EXT_copy_image");
    if (HasExtension("GL_OES_tessellation_shader"))
        FillFromExtension(gl.glPatchParameteri, "glPatchParameteriOES", "GL_OES_tessellation_shader");
    else
        FillFromExtension(gl.glPatchParameteri, "glPatchParameteriEXT", "GL_EXT_tessellation_shader");
    if (HasExtension("GL_OES_draw_elements_base_vertex"))
    {
        FillFromExtension(gl.glDrawElementsBaseVertex, "glDrawElementsBaseVertexOES",
                          "GL_OES_draw_elements_base_vertex");
        FillFromExtension(gl.glDrawElementsInstancedBaseVertex, "glDrawElementsInstancedBaseVertexOES",
                          "GL_OES_draw_elements_base_vertex");
    }
    else
    {
        FillFromExtension(gl.glDrawElementsBaseVertex, "glDrawElementsBaseVertexEXT",
                          "GL_EXT_draw_elements_base_vertex");
        FillFromExtension(gl.glDrawElementsInstancedBaseVertex, "glDrawElementsInstancedBaseVertexEXT",
                          "GL_EXT_draw_elements_base_vertex");
    }
    if (HasExtension("GL_ARB_sparse_texture"))
        FillFromExtension(gl.glTexPageCommitment, "glTexPageCommitmentARB", "GL_ARB_sparse_texture");
    else
        FillFromExtension(gl.glTexPageCommitment, "glTexPageCommitmentEXT", "GL_EXT_sparse_texture");
    FillFromExtension(gl.glTexStorage2D, "glTexStorage2DEXT", "GL_EXT_texture_storage");
    FillFromExtension(gl.glTexStorage3D, "glTexStorage3DEXT", "GL_EXT_texture_storage");
    if (HasExtension("GL_KHR_blend_equation_advanced"))
        FillFromExtension(gl.glBlendBarrier, "glBlendBarrierKHR", "GL_KHR_blend_equation_advanced");
    else
        FillFromExtension(gl.glBlendBarrier, "glBlendBarrierNV", "GL_NV_blend_equation_advanced");
}

bool GlesApi::HasExtension(const char* name) const
{
    if (HasCommandLineArgumentIgnoreCase("no-extensions") || name == nullptr || name[0] == 0)
        return false;
    if (m_Level == kGlesLevelES2)
    {
        if (gl.glGetString == nullptr)
            return false;
        const char* list = reinterpret_cast<const char*>(gl.glGetString(GL_EXTENSIONS));
        if (list == nullptr)
            return false;
        const size_t length = std::strlen(name);
        for (const char* at = std::strstr(list, name); at != nullptr; at = std::strstr(at + 1, name))
        {
            const bool startsWord = at == list || at[-1] == ' ';
            const bool endsWord = at[length] == ' ' || at[length] == 0;
            if (startsWord && endsWord)
                return true;
        }
        return false;
    }
    if (gl.glGetIntegerv == nullptr || gl.glGetStringi == nullptr)
        return false;
    GLint count = 0;
    gl.glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i)
    {
        const char* extension = reinterpret_cast<const char*>(gl.glGetStringi(GL_EXTENSIONS, GLuint(i)));
        if (extension != nullptr && std::strcmp(extension, name) == 0)
            return true;
    }
    return false;
}

EngineString GlesApi::GetExtensionString() const
{
    EngineString text;
    if (m_Level == kGlesLevelES2)
    {
        const char* list =
            gl.glGetString != nullptr ? reinterpret_cast<const char*>(gl.glGetString(GL_EXTENSIONS)) : nullptr;
        if (list != nullptr)
            text = list;
        return text;
    }
    if (gl.glGetIntegerv == nullptr || gl.glGetStringi == nullptr)
        return text;
    GLint count = 0;
    gl.glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    std::string built;
    for (GLint i = 0; i < count; ++i)
    {
        const char* extension = reinterpret_cast<const char*>(gl.glGetStringi(GL_EXTENSIONS, GLuint(i)));
        built += ' ';
        if (extension != nullptr)
            built += extension;
    }
    text = built;
    return text;
}

EngineString GlesApi::GetDriverString(int32_t kind) const
{
    EngineString text;
    if (kind < 0 || kind > 3 || gl.glGetString == nullptr)
        return text;
    const char* value = reinterpret_cast<const char*>(gl.glGetString(GL_VENDOR + kind));
    if (value != nullptr)
        text = value;
    return text;
}

bool GlesApi::SetCurrentContextHandle(uint64_t handle)
{
    if (handle == kGlesNoContext)
        return false;
    m_ContextHandle = handle;
    return true;
}

void GlesApi::ObjectLabel(uint32_t objectType, uint32_t name, int32_t length, const char* label)
{
    const GlesCaps& gles = GetGlesCaps();
    if (!gles.hasDebugLabel)
        return;
    const uint32_t type = translate.GetObjectLabelType(objectType);
    if (gles.hasKHRDebug)
    {
        if (gl.glObjectLabel != nullptr)
            gl.glObjectLabel(type, name, length, label);
    }
    else if (gl.glLabelObjectEXT != nullptr)
    {
        // The extension marks a zero-terminated label with length 0, not a negative one (which
        // it refuses with GL_INVALID_VALUE).
        gl.glLabelObjectEXT(type, name, length < 0 ? 0 : length, label);
    }
}

void GlesApi::GetObjectLabel(uint32_t objectType, uint32_t name, int32_t bufferSize, int32_t* length, char* label)
{
    const GlesCaps& gles = GetGlesCaps();
    if (!gles.hasDebugLabel)
        return;
    const uint32_t type = translate.GetObjectLabelType(objectType);
    if (gles.hasKHRDebug)
    {
        if (gl.glGetObjectLabel != nullptr)
            gl.glGetObjectLabel(type, name, bufferSize, length, label);
    }
    else if (gl.glGetObjectLabelEXT != nullptr)
        gl.glGetObjectLabelEXT(type, name, bufferSize, length, label);
}

void GlesApi::DebugMessageInsert(const char* text)
{
    if (!GetGlesCaps().hasKHRDebug || gl.glDebugMessageInsert == nullptr)
        return;
    gl.glDebugMessageInsert(GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_OTHER, 0, GL_DEBUG_SEVERITY_NOTIFICATION, -1,
                            text);
}
