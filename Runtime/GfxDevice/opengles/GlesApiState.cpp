// GlesApi: the state cache, draws, clears and the GL error check.
#include <algorithm>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GlesApi.h"
#include "Runtime/GfxDevice/opengles/GlesCaps.h"

namespace
{
// What a cache entry holds when GL's binding is not known.
const uint32_t kUnknownBinding = 0xFFFFFFFFu;
const int32_t kMaxReportedErrors = 10;
} // namespace

void GlesApi::Enable(uint32_t capability)
{
    const uint32_t bit = 1u << capability;
    if (m_Caching && (m_CapabilityMask & bit) != 0)
        return;
    m_CapabilityMask |= bit;
    gl.glEnable(GlesTranslate::GetCapability(capability));
}

void GlesApi::Disable(uint32_t capability)
{
    const uint32_t bit = 1u << capability;
    if (m_Caching && (m_CapabilityMask & bit) == 0)
        return;
    m_CapabilityMask &= ~bit;
    gl.glDisable(GlesTranslate::GetCapability(capability));
}

void GlesApi::UseProgram(uint32_t program, bool tessellation)
{
    if (m_Caching && m_Program == program)
        return;
    m_Program = program;
    m_ProgramTessellation = tessellation ? 1 : 0;
    gl.glUseProgram(program);
}

uint32_t GlesApi::SubstituteBufferTarget(uint32_t target) const
{
    // Buffers that do not keep their own target go through the transfer target.
    const GlesCaps& gles = GetGlesCaps();
    if (gles.isMaliES)
        return uint32_t(gles.transferBufferTarget);
    return target;
}

uint32_t GlesApi::BindBuffer(uint32_t buffer, uint32_t target)
{
    target = SubstituteBufferTarget(target);
    const uint32_t glTarget = translate.GetBufferTarget(target);
    if (target == kGlesBufferElement)
    {
        BindElementBuffer(buffer);
        return glTarget;
    }
    if (target < 6)
    {
        if (m_Caching && m_Buffers[target] == buffer)
            return glTarget;
        m_Buffers[target] = buffer;
    }
    gl.glBindBuffer(glTarget, buffer);
    return glTarget;
}

void GlesApi::UnbindBuffer(uint32_t target)
{
    target = SubstituteBufferTarget(target);
    if (target < 6)
        m_Buffers[target] = 0;
    gl.glBindBuffer(translate.GetBufferTarget(target), 0);
    if (target == kGlesBufferElement)
        ElementBindingChanged();
}

void GlesApi::ElementBindingChanged()
{
    if (m_ElementBindingChanged != nullptr)
        m_ElementBindingChanged();
}

void GlesApi::BindElementBuffer(uint32_t buffer)
{
    if (m_Caching && m_Buffers[kGlesBufferElement] == buffer)
        return;
    m_Buffers[kGlesBufferElement] = buffer;
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
    ElementBindingChanged();
}

void GlesApi::BindIndexed(uint32_t* cache, uint32_t glTarget, uint32_t index, uint32_t buffer)
{
    if (m_Caching && cache[index] == buffer)
        return;
    cache[index] = buffer;
    gl.glBindBufferBase(glTarget, index, buffer);
}

void GlesApi::BindUniformBuffer(uint32_t index, uint32_t buffer)
{
    BindIndexed(m_UniformBuffers, GL_UNIFORM_BUFFER, index, buffer);
}

void GlesApi::BindTransformFeedbackBuffer(uint32_t index, uint32_t buffer)
{
    BindIndexed(m_TransformFeedbackBuffers, GL_TRANSFORM_FEEDBACK_BUFFER, index, buffer);
}

void GlesApi::BindShaderStorageBuffer(uint32_t index, uint32_t buffer)
{
    BindIndexed(m_ShaderStorageBuffers, GL_SHADER_STORAGE_BUFFER, index, buffer);
}

void GlesApi::BindAtomicCounterBuffer(uint32_t index, uint32_t buffer)
{
    BindIndexed(m_AtomicCounterBuffers, GL_ATOMIC_COUNTER_BUFFER, index, buffer);
}

GlesVertexArray GlesApi::CreateVertexArray()
{
    GLuint name = 0;
    gl.glGenVertexArrays(1, &name);
    return GlesVertexArray{name, m_ContextHandle};
}

void GlesApi::BindVertexArray(uint32_t name, uint64_t context)
{
    if (m_Caching &&
        ((name == 0 && m_VertexArray.name == 0) || (name == m_VertexArray.name && context == m_VertexArray.context)))
        return;
    m_VertexArray = GlesVertexArray{name, context};
    // A vertex array of another context is never bound: GL gets an invalid name instead.
    gl.glBindVertexArray(name != 0 && context != m_ContextHandle ? kGlesNoObject : name);
}

bool GlesApi::IsVertexArray(uint32_t name, uint64_t context)
{
    return gl.glIsVertexArray(name != 0 && context != m_ContextHandle ? kGlesNoObject : name) != GL_FALSE;
}

void GlesApi::VertexAttribPointer(uint32_t index, uint32_t buffer, uint32_t kind, uint32_t components,
                                  uint32_t vertexFormat, uint32_t stride, const void* pointer)
{
    const uint32_t bit = 1u << index;
    if (!m_Caching || (m_EnabledAttribs & bit) == 0)
    {
        gl.glEnableVertexAttribArray(index);
        m_EnabledAttribs |= bit;
    }
    const AttribEntry entry = {reinterpret_cast<uint64_t>(pointer), stride, buffer,
                               uint8_t(GlesTranslate::GetAttribPackingBits(kind, components, vertexFormat))};
    AttribEntry& cached = m_Attribs[index];
    if (m_Caching && cached.pointer == entry.pointer && cached.stride == entry.stride &&
        cached.buffer == entry.buffer && cached.packed == entry.packed)
        return;
    cached = entry;
    const uint32_t type = translate.GetVertexType(vertexFormat);
    if (!m_Caching || m_Buffers[kGlesBufferArray] != buffer)
    {
        m_Buffers[kGlesBufferArray] = buffer;
        gl.glBindBuffer(GL_ARRAY_BUFFER, buffer);
    }
    if (kind == 2)
        gl.glVertexAttribIPointer(index, GLint(components), type, GLsizei(stride), pointer);
    else
        gl.glVertexAttribPointer(index, GLint(components), type, kind == 1 ? GL_TRUE : GL_FALSE, GLsizei(stride),
                                 pointer);
}

void GlesApi::DisableVertexAttribArray(uint32_t index)
{
    const uint32_t bit = 1u << index;
    if (m_Caching && (m_EnabledAttribs & bit) == 0)
        return;
    m_EnabledAttribs &= ~bit;
    gl.glDisableVertexAttribArray(index);
}

void GlesApi::SetPatchVertices(int32_t count)
{
    if (m_Caching && m_PatchVertices == count)
        return;
    m_PatchVertices = count;
    if (gl.glPatchParameteri != nullptr)
        gl.glPatchParameteri(GL_PATCH_VERTICES, count);
}

void GlesApi::BindStencilState(const GlesStencilState* state, uint32_t reference)
{
    if (state == m_StencilState && reference == m_StencilReference)
        return;
    m_StencilState = state;
    m_StencilReference = reference;
    if (state == nullptr)
        return;
    if (state->enabled)
        Enable(kGlesCapStencilTest);
    else
        Disable(kGlesCapStencilTest);
    gl.glStencilFuncSeparate(GL_FRONT, GlesTranslate::GetCompareFunction(state->frontFunction), GLint(reference),
                             state->readMask);
    gl.glStencilOpSeparate(GL_FRONT, GlesTranslate::GetStencilOperation(state->frontFail),
                           GlesTranslate::GetStencilOperation(state->frontDepthFail),
                           GlesTranslate::GetStencilOperation(state->frontPass));
    gl.glStencilFuncSeparate(GL_BACK, GlesTranslate::GetCompareFunction(state->backFunction), GLint(reference),
                             state->readMask);
    gl.glStencilOpSeparate(GL_BACK, GlesTranslate::GetStencilOperation(state->backFail),
                           GlesTranslate::GetStencilOperation(state->backDepthFail),
                           GlesTranslate::GetStencilOperation(state->backPass));
    gl.glStencilMask(state->writeMask);
}

void GlesApi::SetPolygonMode(bool line)
{
    // Polygon modes exist on desktop contexts only.
    if (!GetGlesCaps().isDesktopLevel || gl.glPolygonMode == nullptr)
        return;
    if (m_Caching && m_PolygonLine == uint8_t(line))
        return;
    m_PolygonLine = uint8_t(line);
    if (line)
    {
        Enable(kGlesCapPolygonOffsetLine);
        gl.glPolygonMode(GL_FRONT_AND_BACK, GLES_GL_LINE);
    }
    else
    {
        Disable(kGlesCapPolygonOffsetLine);
        gl.glPolygonMode(GL_FRONT_AND_BACK, GLES_GL_FILL);
    }
}

void GlesApi::SetCullMode(uint32_t mode)
{
    if (m_Caching && m_CullMode == mode)
        return;
    m_CullMode = mode;
    switch (mode)
    {
        case 0: Disable(kGlesCapCullFace); break;
        case 1:
            gl.glCullFace(GL_FRONT);
            Enable(kGlesCapCullFace);
            break;
        case 2:
            gl.glCullFace(GL_BACK);
            Enable(kGlesCapCullFace);
            break;
        default: break;
    }
}

int32_t GlesApi::GetInteger(uint32_t name)
{
    GLint value = 0;
    gl.glGetIntegerv(name, &value);
    return value;
}

void GlesApi::Submit(int32_t kind)
{
    if (kind == 0)
        gl.glFlush();
    else if (kind == 1)
        gl.glFinish();
}

void GlesApi::InitCachedState()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const GlesCaps& gles = GetGlesCaps();

    m_ContextHandle = GetCurrentGLContextHandle();
    m_OwningThread = Thread::GetCurrentThreadID();
    m_Caching = false;
    m_CapabilityMask = 0;

    Disable(kGlesCapDepthTest);
    Disable(kGlesCapBlend);
    Disable(kGlesCapAlphaToCoverage);
    Disable(kGlesCapStencilTest);
    Disable(kGlesCapPolygonOffsetFill);
    Disable(kGlesCapScissorTest);
    if (gles.hasFramebufferSRGBToggle)
        Disable(kGlesCapFramebufferSRGB);
    Enable(kGlesCapDither);
    if (IsGlesLevelDesktop(m_Level) && caps.hasMultiSample)
        Enable(kGlesCapMultisample);
    if (gles.isDesktopContext)
        Enable(kGlesCapSeamlessCubemap);

    gl.glDepthMask(GL_FALSE);
    Enable(kGlesCapDepthTest);
    gl.glDepthFunc(GL_ALWAYS);
    gl.glColorMask(1, 1, 1, 1);
    gl.glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO);
    gl.glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
    for (GLenum face : {GLenum(GL_FRONT), GLenum(GL_BACK)})
    {
        gl.glStencilFuncSeparate(face, GL_ALWAYS, 0, 255);
        gl.glStencilOpSeparate(face, GL_KEEP, GL_KEEP, GL_KEEP);
    }
    gl.glStencilMask(255);
    m_StencilState = nullptr;
    m_StencilReference = 0;

    SetCullMode(2);
    gl.glFrontFace(GL_CW);
    if (gles.isDesktopLevel)
        SetPolygonMode(false);

    const int32_t units = std::min<int32_t>(gles.maxTextureUnits, kGlesTextureUnits);
    for (TextureUnit& unit : m_Units)
        unit.sampler = kUnknownBinding;
    if (gles.hasSamplerObjects)
    {
        for (int32_t i = 0; i < units; ++i)
        {
            m_Units[i].sampler = 0;
            gl.glBindSampler(GLuint(i), 0);
        }
    }

    for (uint32_t& binding : m_Buffers)
        binding = kUnknownBinding;
    gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    if (gles.hasDrawIndirect)
        gl.glBindBuffer(GL_DRAW_INDIRECT_BUFFER, 0);
    if (gles.hasCopyBuffer)
    {
        gl.glBindBuffer(GL_COPY_READ_BUFFER, 0);
        gl.glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    }

    if (gles.hasUniformBuffer)
    {
        const int32_t count = std::min<int32_t>(gles.maxUniformBufferBindings, kGlesUniformBindings);
        for (int32_t i = 0; i < count; ++i)
        {
            m_UniformBuffers[i] = kUnknownBinding;
            gl.glBindBufferBase(GL_UNIFORM_BUFFER, GLuint(i), 0);
        }
    }
    m_PatchVertices = -1;
    if (gles.hasGPUSkinning)
    {
        const int32_t count = std::min<int32_t>(gles.maxTransformFeedbackBuffers, kGlesTransformFeedbackBindings);
        for (int32_t i = 0; i < count; ++i)
        {
            m_TransformFeedbackBuffers[i] = kUnknownBinding;
            gl.glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, GLuint(i), 0);
        }
    }
    if (caps.supportsComputeShaders)
    {
        const int32_t storage = std::min<int32_t>(gles.maxShaderStorageBufferBindings, kGlesShaderStorageBindings);
        for (int32_t i = 0; i < storage; ++i)
        {
            m_ShaderStorageBuffers[i] = kUnknownBinding;
            gl.glBindBufferBase(GL_SHADER_STORAGE_BUFFER, GLuint(i), 0);
        }
        const int32_t counters = std::min<int32_t>(gles.maxAtomicCounterBufferBindings, kGlesAtomicCounterBindings);
        for (int32_t i = 0; i < counters; ++i)
        {
            m_AtomicCounterBuffers[i] = kUnknownBinding;
            gl.glBindBufferBase(GL_ATOMIC_COUNTER_BUFFER, GLuint(i), 0);
        }
        gl.glBindBuffer(GL_DISPATCH_INDIRECT_BUFFER, 0);
    }

    m_Program = 0;
    m_ProgramTessellation = 0;
    gl.glUseProgram(0);
    m_ActiveUnit = -1;
    for (int32_t unit = units - 1; unit >= 0; --unit)
    {
        m_Units[unit].texture = 0;
        BindTexture(unit, 0, 2);
    }

    if (m_Level != kGlesLevelES2)
        gl.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

    // The context's own framebuffer is name 0 here: contexts are always current without a
    // surface and the per-context framebuffer registry sits above this layer.
    m_Framebuffers[0] = m_Framebuffers[1] = kGlesNullFramebuffer;
    BindFramebuffer(0, GlesFramebuffer{0, m_ContextHandle});
    BindFramebuffer(1, GlesFramebuffer{0, m_ContextHandle});

    m_DefaultVertexArray = GlesVertexArray{0, m_ContextHandle};
    if (gles.isES31OrDesktop)
    {
        m_VertexArray = GlesVertexArray{kUnknownBinding, kGlesNoContext};
        BindVertexArray(m_DefaultVertexArray.name, m_DefaultVertexArray.context);
    }

    const int32_t attribs = std::min<int32_t>(gles.maxVertexAttribs, kGlesVertexAttribs);
    for (int32_t i = 0; i < attribs; ++i)
    {
        const uint32_t bit = 1u << i;
        if ((m_EnabledAttribs & bit) != 0 || !m_Caching)
        {
            m_EnabledAttribs &= ~bit;
            gl.glDisableVertexAttribArray(GLuint(i));
        }
    }
    m_EnabledAttribs = 0;
    std::memset(m_Attribs, 0, sizeof(m_Attribs));

    m_Caching = true;
}

void GlesApi::DrawArrays(uint32_t topology, int32_t first, int32_t count, int32_t instances)
{
    const GLenum mode = m_ProgramTessellation != 0 ? GL_PATCHES : GlesTranslate::GetTopology(topology);
    if (instances >= 2 && GetGraphicsCaps().supportsInstancing)
        gl.glDrawArraysInstanced(mode, first, count, instances);
    else
        gl.glDrawArrays(mode, first, count);
}

void GlesApi::DrawElements(uint32_t topology, size_t indexOffset, int32_t count, int32_t baseVertex, int32_t instances)
{
    const GLenum mode = m_ProgramTessellation != 0 ? GL_PATCHES : GlesTranslate::GetTopology(topology);
    const void* offset = reinterpret_cast<const void*>(indexOffset);
    const bool instanced = instances >= 2 && GetGraphicsCaps().supportsInstancing;
    if (baseVertex != 0 && GetGlesCaps().hasBaseVertex)
    {
        if (instanced)
            gl.glDrawElementsInstancedBaseVertex(mode, count, GL_UNSIGNED_SHORT, offset, instances, baseVertex);
        else
            gl.glDrawElementsBaseVertex(mode, count, GL_UNSIGNED_SHORT, offset, baseVertex);
    }
    else if (instanced)
        gl.glDrawElementsInstanced(mode, count, GL_UNSIGNED_SHORT, offset, instances);
    else
        gl.glDrawElements(mode, count, GL_UNSIGNED_SHORT, offset);
}

void GlesApi::DrawCapture(uint32_t topology, int32_t count)
{
    gl.glBeginTransformFeedback(GlesTranslate::GetTopology(topology));
    DrawArrays(topology, 0, count, 1);
    gl.glEndTransformFeedback();
}

void GlesApi::DrawArraysIndirect(uint32_t topology, uint32_t buffer, size_t offset)
{
    if (!m_Caching || m_Buffers[kGlesBufferDrawIndirect] != buffer)
    {
        m_Buffers[kGlesBufferDrawIndirect] = buffer;
        gl.glBindBuffer(GL_DRAW_INDIRECT_BUFFER, buffer);
    }
    gl.glDrawArraysIndirect(GlesTranslate::GetTopology(topology), reinterpret_cast<const void*>(offset));
}

void GlesApi::DrawElementsIndirect(uint32_t topology, uint32_t buffer, size_t offset)
{
    if (!m_Caching || m_Buffers[kGlesBufferDrawIndirect] != buffer)
    {
        m_Buffers[kGlesBufferDrawIndirect] = buffer;
        gl.glBindBuffer(GL_DRAW_INDIRECT_BUFFER, buffer);
    }
    gl.glDrawElementsIndirect(GlesTranslate::GetTopology(topology), GL_UNSIGNED_SHORT,
                              reinterpret_cast<const void*>(offset));
}

void GlesApi::DispatchCompute(uint32_t x, uint32_t y, uint32_t z)
{
    gl.glDispatchCompute(x, y, z);
}

void GlesApi::DispatchComputeIndirect(uint32_t buffer, size_t offset)
{
    if (!m_Caching || m_Buffers[kGlesBufferDispatchIndirect] != buffer)
    {
        m_Buffers[kGlesBufferDispatchIndirect] = buffer;
        gl.glBindBuffer(GL_DISPATCH_INDIRECT_BUFFER, buffer);
    }
    gl.glDispatchComputeIndirect(GLintptr(offset));
}

void GlesApi::Clear(uint32_t flags, const float color[4], bool alphaOnly, float depth, int32_t stencil)
{
    if (flags == 0)
        return;
    if (alphaOnly)
        gl.glColorMask(0, 0, 0, 1);
    if ((flags & GL_COLOR_BUFFER_BIT) != 0)
        gl.glClearColor(color[0], color[1], color[2], color[3]);
    if ((flags & GL_DEPTH_BUFFER_BIT) != 0)
    {
        if (GetGlesCaps().hasES2Compatibility || gl.glClearDepth == nullptr)
            gl.glClearDepthf(depth);
        else
            gl.glClearDepth(double(depth));
    }
    if ((flags & GL_STENCIL_BUFFER_BIT) != 0)
        gl.glClearStencil(stencil);
    gl.glClear(flags);
    if (alphaOnly)
        gl.glColorMask(1, 1, 1, 1);
}

bool GlesApi::CheckErrors(const char* message, const char* file, int32_t line)
{
    if (gl.glGetError == nullptr)
        return true;
    int32_t logged = 0;
    for (;;)
    {
        const GLenum error = gl.glGetError();
        if (error == GL_NO_ERROR)
            break;
        const char* text;
        switch (error)
        {
            case GL_INVALID_ENUM: text = "GL_INVALID_ENUM: enum argument out of range"; break;
            case GL_INVALID_VALUE: text = "GL_INVALID_VALUE: Numeric argument out of range"; break;
            case GL_INVALID_OPERATION: text = "GL_INVALID_OPERATION: Operation illegal in current state"; break;
            case GL_STACK_OVERFLOW: text = "GL_STACK_OVERFLOW_KHR: OpenGL stack overflow"; break;
            case GL_STACK_UNDERFLOW: text = "GL_STACK_UNDERFLOW_KHR: OpenGL stack underflow"; break;
            case GL_OUT_OF_MEMORY: text = "GL_OUT_OF_MEMORY: Not enough memory left to execute command"; break;
            case GL_INVALID_FRAMEBUFFER_OPERATION:
                text = "GL_INVALID_FRAMEBUFFER_OPERATION: Framebuffer is not complete or incompatible with command";
                break;
            default: text = "Unknown error"; break;
        }
        LogGlError(message, text, file, line);
        ++logged;
        if (logged > kMaxReportedErrors)
        {
            PrintConsole("GLES: error count exceeds %i, stop reporting errors\n", kMaxReportedErrors);
            break;
        }
    }
    return logged == 0;
}

void GlesApi::LogGlError(const char* message, const char* errorText, const char* file, int32_t line)
{
    std::string text;
    if (message != nullptr)
    {
        text = message;
        text += ": ";
    }
    text += errorText;
    LogMessage(text.c_str(), 0, file != nullptr ? file : "", line, kLogModeAssert, 0);
}
