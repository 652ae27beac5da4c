// GlesApi: buffer objects.
#include <cstring>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GlesApi.h"
#include "Runtime/GfxDevice/opengles/GlesCaps.h"

uint32_t GlesApi::CreateBuffer(uint32_t target, ptrdiff_t size, const void* data, uint32_t usageHint)
{
    GLuint name = 0;
    gl.glGenBuffers(1, &name);
    const GLenum glTarget = BindBuffer(name, target);
    gl.glBufferData(glTarget, size, data, usageHint);
    return name;
}

uint32_t GlesApi::RecreateBuffer(uint32_t name, uint32_t target, ptrdiff_t size, const void* data, uint32_t usageHint)
{
    const GLenum glTarget = BindBuffer(name, target);
    gl.glBufferData(glTarget, size, data, usageHint);
    return name;
}

void GlesApi::UploadBufferSubData(uint32_t name, uint32_t target, ptrdiff_t offset, ptrdiff_t size, const void* data)
{
    const GLenum glTarget = BindBuffer(name, target);
    gl.glBufferSubData(glTarget, offset, size, data);
}

void* GlesApi::MapBuffer(uint32_t name, uint32_t target, ptrdiff_t offset, ptrdiff_t length, uint32_t access)
{
    const GLenum glTarget = BindBuffer(name, target);
    return gl.glMapBufferRange(glTarget, offset, length, access);
}

void GlesApi::UnmapBuffer(uint32_t name, uint32_t target)
{
    const GLenum glTarget = BindBuffer(name, target);
    gl.glUnmapBuffer(glTarget);
}

void GlesApi::FlushBuffer(uint32_t name, uint32_t target, ptrdiff_t offset, ptrdiff_t length)
{
    const GLenum glTarget = BindBuffer(name, target);
    gl.glFlushMappedBufferRange(glTarget, offset, length);
}

void GlesApi::CopyBufferSubData(uint32_t readName, uint32_t writeName, ptrdiff_t readOffset, ptrdiff_t writeOffset,
                                ptrdiff_t size)
{
    BindBuffer(writeName, kGlesBufferCopyWrite);
    if (!m_Caching || m_Buffers[kGlesBufferCopyRead] != readName)
    {
        m_Buffers[kGlesBufferCopyRead] = readName;
        gl.glBindBuffer(GL_COPY_READ_BUFFER, readName);
    }
    gl.glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, readOffset, writeOffset, size);
}

void GlesApi::ClearBuffer(uint32_t name, uint32_t target, ptrdiff_t offset, ptrdiff_t size)
{
    void* memory = MapBuffer(name, target, offset, size, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
    if (memory != nullptr && size > offset)
        std::memset(memory, 0, size_t(size - offset) & ~size_t(3));
    UnmapBuffer(name, target);
}

void GlesApi::DeleteBuffer(uint32_t& name)
{
    if (name == 0 || name == kGlesNoObject)
        return;
    const GraphicsCaps& caps = GetGraphicsCaps();
    const GlesCaps& gles = GetGlesCaps();
    // Every binding that holds the buffer is cleared first, so that no cache entry names a
    // deleted object whose name GL may hand out again.
    if (m_Buffers[kGlesBufferArray] == name)
    {
        m_Buffers[kGlesBufferArray] = 0;
        gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    if (m_Buffers[kGlesBufferElement] == name)
    {
        m_Buffers[kGlesBufferElement] = 0;
        gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        ElementBindingChanged();
    }
    if (gles.hasCopyBuffer)
    {
        if (m_Buffers[kGlesBufferCopyRead] == name)
        {
            m_Buffers[kGlesBufferCopyRead] = 0;
            gl.glBindBuffer(GL_COPY_READ_BUFFER, 0);
        }
        if (m_Buffers[kGlesBufferCopyWrite] == name)
        {
            m_Buffers[kGlesBufferCopyWrite] = 0;
            gl.glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
        }
    }
    if (caps.supportsComputeShaders && m_Buffers[kGlesBufferDispatchIndirect] == name)
    {
        m_Buffers[kGlesBufferDispatchIndirect] = 0;
        gl.glBindBuffer(GL_DISPATCH_INDIRECT_BUFFER, 0);
    }
    if (gles.hasDrawIndirect && m_Buffers[kGlesBufferDrawIndirect] == name)
    {
        m_Buffers[kGlesBufferDrawIndirect] = 0;
        gl.glBindBuffer(GL_DRAW_INDIRECT_BUFFER, 0);
    }
    auto unbindIndexed = [&](uint32_t* cache, uint32_t count, GLenum target) {
        for (uint32_t i = 0; i < count; ++i)
        {
            if (cache[i] == name)
            {
                cache[i] = 0;
                gl.glBindBufferBase(target, i, 0);
            }
        }
    };
    unbindIndexed(m_UniformBuffers, kGlesUniformBindings, GL_UNIFORM_BUFFER);
    unbindIndexed(m_TransformFeedbackBuffers, kGlesTransformFeedbackBindings, GL_TRANSFORM_FEEDBACK_BUFFER);
    unbindIndexed(m_ShaderStorageBuffers, kGlesShaderStorageBindings, GL_SHADER_STORAGE_BUFFER);
    unbindIndexed(m_AtomicCounterBuffers, kGlesAtomicCounterBindings, GL_ATOMIC_COUNTER_BUFFER);
    gl.glDeleteBuffers(1, &name);
    name = kGlesNoObject;
}
