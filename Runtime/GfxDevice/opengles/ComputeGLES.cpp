// GfxDeviceGLES: compute programs, compute buffers, random-write targets, dispatches and the
// memory-barrier bookkeeping. Resources remember the barrier clock of their last shader write;
// a barrier is issued only when a later use needs it, merged into one call per draw or dispatch.
// A barrier issued at clock c covers every write stamped c or earlier; the clock then advances,
// and writes by the draw or dispatch that follows are stamped with the new value.
#include <algorithm>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlesCaps.h"

namespace
{
// Barrier indices and their GL bits.
enum : int32_t
{
    kBarrierTextureFetch = 3,
    kBarrierImageAccess = 4,
    kBarrierCommand = 5,
    kBarrierBufferUpdate = 8,
    kBarrierShaderStorage = 12,
};
const uint32_t kBarrierBits[13] = {
    GL_VERTEX_ATTRIB_ARRAY_BARRIER_BIT, GL_ELEMENT_ARRAY_BARRIER_BIT,       GL_UNIFORM_BARRIER_BIT,
    GL_TEXTURE_FETCH_BARRIER_BIT,       GL_SHADER_IMAGE_ACCESS_BARRIER_BIT, GL_COMMAND_BARRIER_BIT,
    GL_PIXEL_BUFFER_BARRIER_BIT,        GL_TEXTURE_UPDATE_BARRIER_BIT,      GL_BUFFER_UPDATE_BARRIER_BIT,
    GL_FRAMEBUFFER_BARRIER_BIT,         GL_TRANSFORM_FEEDBACK_BARRIER_BIT,  GL_ATOMIC_COUNTER_BARRIER_BIT,
    GL_SHADER_STORAGE_BARRIER_BIT};
// What a flush may issue: normally, and before a dispatch.
constexpr uint32_t kAllowedNormal = 0x3C2F;
constexpr uint32_t kAllowedDispatch = 0x382C;
constexpr uint32_t kComputeBufferAppend = 1u << 1;
constexpr uint32_t kComputeBufferCounter = 1u << 2;

struct ComputeProgramGLES
{
    uint32_t program;
};

bool HasCompute()
{
    return GetGraphicsCaps().supportsComputeShaders;
}
} // namespace

uint32_t GfxDeviceGLES::GetComputeProgramName(const ComputeProgram* program)
{
    return program != nullptr ? reinterpret_cast<const ComputeProgramGLES*>(program)->program : 0;
}

// ---- Barriers -----------------------------------------------------------------------------------

void GfxDeviceGLES::CheckBarrier(int32_t index, uint64_t writeTime)
{
    if (m_LastBarrier[index] >= writeTime)
        return;
    m_Api.gl.glMemoryBarrier(kBarrierBits[index]);
    m_LastBarrier[index] = m_BarrierCounter++;
    m_PendingBarriers &= ~kBarrierBits[index];
}

void GfxDeviceGLES::MarkBarrierPending(int32_t index, uint64_t writeTime)
{
    if (m_LastBarrier[index] < writeTime)
        m_PendingBarriers |= kBarrierBits[index];
}

void GfxDeviceGLES::StampWrites()
{
    // The GPU writes these after the barriers just issued: later readers need the next ones.
    for (uint64_t* writeTime : m_WrittenNow)
        *writeTime = m_BarrierCounter;
    m_WrittenNow.clear();
}

void GfxDeviceGLES::FlushBarriers()
{
    if (m_PendingBarriers == 0)
        return;
    const uint32_t issued = m_PendingBarriers & m_AllowedBarriers;
    if (issued != 0)
        m_Api.gl.glMemoryBarrier(issued);
    for (int32_t index = 0; index < 13; ++index)
        if ((issued & kBarrierBits[index]) != 0)
        {
            m_LastBarrier[index] = m_BarrierCounter;
            m_PendingBarriers &= ~kBarrierBits[index];
        }
    ++m_BarrierCounter;
    m_AllowedBarriers = kAllowedNormal;
}

// ---- Programs -----------------------------------------------------------------------------------

ComputeProgram* GfxDeviceGLES::CompileComputeProgram(const uint8_t* data, uint32_t size)
{
    if (!HasCompute() || data == nullptr || size == 0)
        return nullptr;
    const std::string text(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
    uint32_t shader = m_Api.CreateShader(5, text.c_str());
    if (!m_Api.CheckShader(shader))
        return nullptr;
    uint32_t program = m_Api.CreateComputeProgram(shader);
    m_Api.DeleteShader(shader);
    GLint linked = 0;
    m_Api.gl.glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE)
    {
        LogMessage("ERROR: Unable to link compute shader!", 0, __FILE__, __LINE__, kLogModeErrorPlain, 0);
        m_Api.DeleteProgram(program);
        return nullptr;
    }
    return reinterpret_cast<ComputeProgram*>(new ComputeProgramGLES{program});
}

void GfxDeviceGLES::DestroyComputeProgram(ComputeProgram*& program)
{
    if (program == nullptr)
        return;
    auto* gles = reinterpret_cast<ComputeProgramGLES*>(program);
    m_Api.DeleteProgram(gles->program);
    delete gles;
    program = nullptr;
}

// ---- Constant and compute buffers --------------------------------------------------------------

void GfxDeviceGLES::CreateComputeConstantBuffers(uint32_t count, const uint32_t* sizes, ComputeBufferID* outIDs)
{
    if (sizes == nullptr || outIDs == nullptr)
        return;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (!HasCompute())
        {
            outIDs[i] = 0;
            continue;
        }
        outIDs[i] = CreateComputeBufferID();
        m_ComputeConstantBuffers[outIDs[i]] =
            GetBufferManagerGLES().AcquireBuffer(int32_t(std::max(sizes[i], 1u)), kGlesUsageConstant, false);
    }
}

void GfxDeviceGLES::DestroyComputeConstantBuffers(uint32_t count, const ComputeBufferID* ids)
{
    if (ids == nullptr)
        return;
    for (uint32_t i = 0; i < count; ++i)
    {
        auto found = m_ComputeConstantBuffers.find(ids[i]);
        if (ids[i] == 0 || found == m_ComputeConstantBuffers.end())
            continue;
        found->second->Release();
        m_ComputeConstantBuffers.erase(found);
    }
}

void GfxDeviceGLES::CreateComputeBuffer(ComputeBufferID id, uint32_t count, uint32_t stride, uint32_t flags)
{
    if (!HasCompute() || id == 0)
        return;
    const uint64_t bytes = uint64_t(count) * stride;
    if (bytes == 0 || bytes > uint64_t(INT32_MAX))
    {
        LogErrorMessage("ComputeBuffer: the size must be between 1 byte and 2 GB");
        return;
    }
    DestroyComputeBuffer(id);
    ComputeBufferGLES& buffer = m_ComputeBuffers[id];
    buffer.data = GetBufferManagerGLES().AcquireBuffer(int32_t(bytes), kGlesUsageCompute, true);
    buffer.count = count;
    buffer.stride = stride;
    buffer.flags = flags;
    if ((flags & (kComputeBufferAppend | kComputeBufferCounter)) != 0)
        buffer.counter = GetBufferManagerGLES().AcquireBuffer(4, kGlesUsageCompute, true);
}

void GfxDeviceGLES::DestroyComputeBuffer(ComputeBufferID id)
{
    auto found = m_ComputeBuffers.find(id);
    if (found == m_ComputeBuffers.end())
        return;
    found->second.data->Release();
    if (found->second.counter != nullptr)
        found->second.counter->Release();
    for (RandomWriteSlot& slot : m_RandomWrite)
        if (slot.buffer == id)
            slot.buffer = 0;
    m_ComputeBuffers.erase(found);
}

void GfxDeviceGLES::SetComputeBufferData(ComputeBufferID id, const void* data, uint32_t size)
{
    auto found = m_ComputeBuffers.find(id);
    if (found == m_ComputeBuffers.end() || data == nullptr || size == 0)
        return;
    ComputeBufferGLES& buffer = found->second;
    if (buffer.data->IsInUse() || uint32_t(buffer.data->GetSize()) < size)
    {
        // The GPU may still read the old storage: the data goes into a fresh one.
        buffer.data->Release();
        buffer.data = GetBufferManagerGLES().AcquireBuffer(int32_t(size), kGlesUsageCompute, false);
    }
    else
        CheckBarrier(kBarrierBufferUpdate, buffer.writeTime);
    buffer.data->Upload(0, int32_t(size), data);
    buffer.writeTime = m_BarrierCounter;
    MarkBarrierPending(kBarrierBufferUpdate, buffer.writeTime);
}

void GfxDeviceGLES::GetComputeBufferData(ComputeBufferID id, void* destination, uint32_t size)
{
    auto found = m_ComputeBuffers.find(id);
    if (found == m_ComputeBuffers.end() || destination == nullptr || size == 0)
        return;
    ComputeBufferGLES& buffer = found->second;
    size = std::min<uint32_t>(size, uint32_t(buffer.data->GetSize()));
    CheckBarrier(kBarrierBufferUpdate, buffer.writeTime);
    const void* mapped = buffer.data->Map(0, int32_t(size), GL_MAP_READ_BIT);
    if (mapped == nullptr)
        return;
    std::memcpy(destination, mapped, size);
    buffer.data->Unmap();
}

void GfxDeviceGLES::SetComputeBufferCounterValue(ComputeBufferID id, uint32_t value)
{
    auto found = m_ComputeBuffers.find(id);
    if (found == m_ComputeBuffers.end() || found->second.counter == nullptr)
        return;
    found->second.counter->Upload(0, 4, &value);
}

void* GfxDeviceGLES::GetNativeComputeBufferPointer(ComputeBufferID id)
{
    auto found = m_ComputeBuffers.find(id);
    return found == m_ComputeBuffers.end() ? nullptr
                                           : reinterpret_cast<void*>(uintptr_t(found->second.data->GetName()));
}

// ---- Random-write targets and resources ----------------------------------------------------------

void GfxDeviceGLES::SetRandomWriteTargetTexture(int32_t index, TextureID texture)
{
    if (index < 0 || index > 7)
    {
        LogMessage("Random write target index out of bounds", 0, __FILE__, __LINE__, kLogModeWarning, 0);
        return;
    }
    m_RandomWrite[index] = {texture, 0};
    m_RandomWriteHighest = std::max(m_RandomWriteHighest, index);
}

void GfxDeviceGLES::SetRandomWriteTargetBuffer(int32_t index, ComputeBufferID buffer)
{
    if (index < 0 || index > 7)
    {
        LogMessage("Random write target index out of bounds", 0, __FILE__, __LINE__, kLogModeWarning, 0);
        return;
    }
    m_RandomWrite[index] = {0, buffer};
    m_RandomWriteHighest = std::max(m_RandomWriteHighest, index);
}

void GfxDeviceGLES::ClearRandomWriteTargets()
{
    for (int32_t i = 0; i <= m_RandomWriteHighest; ++i)
        m_RandomWrite[i] = {};
    m_RandomWriteHighest = -1;
}

void GfxDeviceGLES::BindComputeBuffer(ComputeBufferID id, int32_t binding, bool written)
{
    auto found = m_ComputeBuffers.find(id);
    if (found == m_ComputeBuffers.end())
        return;
    ComputeBufferGLES& buffer = found->second;
    if (binding >= 0)
        m_Api.BindShaderStorageBuffer(uint32_t(binding), buffer.data->GetName());
    buffer.data->RecordUse();
    MarkBarrierPending(kBarrierShaderStorage, buffer.writeTime);
    if (written)
    {
        m_WrittenNow.push_back(&buffer.writeTime);
        buffer.data->RecordWrite();
    }
}

void GfxDeviceGLES::BindRandomWriteTargets()
{
    for (int32_t slot = 0; slot <= m_RandomWriteHighest; ++slot)
    {
        const RandomWriteSlot& target = m_RandomWrite[slot];
        if (target.buffer != 0)
        {
            BindComputeBuffer(target.buffer, slot, true);
            continue;
        }
        auto found = m_Textures.find(target.texture);
        if (target.texture == 0 || found == m_Textures.end() || m_Api.gl.glBindImageTexture == nullptr)
            continue;
        MarkBarrierPending(kBarrierImageAccess, found->second.writeTime);
        m_WrittenNow.push_back(&found->second.writeTime);
        const GLenum internalFormat = m_Api.translate.GetFormatRow(found->second.formatRow).internalFormat;
        m_Api.gl.glBindImageTexture(GLuint(slot), found->second.name, 0, GL_TRUE, 0, GL_READ_WRITE, internalFormat);
    }
}

void GfxDeviceGLES::UpdateComputeResources(uint32_t textureCount, const TextureID* textures, uint32_t samplerCount,
                                           const uint32_t* samplers, uint32_t bufferCount,
                                           const ComputeBufferID* buffers)
{
    // Textures go to units 0.., with their sampler selector when one is given; buffers to storage
    // bindings 0.., read and written by the dispatch.
    for (uint32_t i = 0; i < textureCount && textures != nullptr && i < kGlesTextureUnits; ++i)
    {
        auto found = m_Textures.find(textures[i]);
        if (textures[i] == 0 || found == m_Textures.end())
            continue;
        MarkBarrierPending(kBarrierTextureFetch, found->second.writeTime);
        const int32_t selector = samplers != nullptr && i < samplerCount ? int32_t(samplers[i]) : 4;
        BindTextureUnit(found->second.name, uint32_t(found->second.dimension), int32_t(i), selector);
    }
    for (uint32_t i = 0; i < bufferCount && buffers != nullptr; ++i)
        BindComputeBuffer(buffers[i], int32_t(i), true);
}

// ---- Dispatch and null geometry ------------------------------------------------------------------

void GfxDeviceGLES::DispatchComputeProgram(ComputeProgram* program, uint32_t groupsX, uint32_t groupsY,
                                           uint32_t groupsZ)
{
    if (program == nullptr || !HasCompute())
        return;
    UseProgramGLES(GetComputeProgramName(program), false, 0);
    BindRandomWriteTargets();
    m_AllowedBarriers = kAllowedDispatch;
    FlushBarriers();
    StampWrites();
    m_Api.DispatchCompute(groupsX, groupsY, groupsZ);
}

void GfxDeviceGLES::DispatchComputeProgramIndirect(ComputeProgram* program, ComputeBufferID arguments, uint32_t offset)
{
    auto found = m_ComputeBuffers.find(arguments);
    if (program == nullptr || found == m_ComputeBuffers.end() || !HasCompute())
        return;
    UseProgramGLES(GetComputeProgramName(program), false, 0);
    BindRandomWriteTargets();
    MarkBarrierPending(kBarrierCommand, found->second.writeTime);
    m_AllowedBarriers = kAllowedDispatch | GL_COMMAND_BARRIER_BIT;
    FlushBarriers();
    StampWrites();
    m_Api.DispatchComputeIndirect(found->second.data->GetName(), offset);
}

bool GfxDeviceGLES::PrepareNullGeometry(int32_t topology)
{
    if (topology < 0 || topology > kPrimitivePoints || topology == kPrimitiveQuads)
    {
        LogErrorMessage("DrawBuffers: unsupported primitive topology");
        return false;
    }
    const int32_t attribs = std::min<int32_t>(GetGlesCaps().maxVertexAttribs, kGlesVertexAttribs);
    for (int32_t location = 0; location < attribs; ++location)
        m_Api.DisableVertexAttribArray(uint32_t(location));
    return true;
}

void GfxDeviceGLES::DrawNullGeometry(int32_t topology, int32_t vertexCount, int32_t instanceCount)
{
    if (vertexCount <= 0 || !PrepareNullGeometry(topology))
        return;
    BeforeDrawCall();
    m_Api.DrawArrays(uint32_t(topology), 0, vertexCount, std::max(instanceCount, 1));
    ++m_Stats.GetDrawStats().calls;
}

void GfxDeviceGLES::DrawIndexedNullGeometry(int32_t topology, GfxBuffer* indexBuffer, int32_t indexCount,
                                            int32_t instanceCount, uint32_t startIndex)
{
    auto* indices = static_cast<GfxBufferGLES*>(indexBuffer);
    if (indices == nullptr || indices->data == nullptr || indexCount <= 0)
        return;
    // The driver would read past the buffer: refused before GL.
    if ((uint64_t(startIndex) + uint64_t(indexCount)) * 2 > indices->GetBufferSize())
    {
        LogErrorMessage("DrawBuffers: index range exceeds the index buffer");
        return;
    }
    if (!PrepareNullGeometry(topology))
        return;
    BeforeDrawCall();
    m_Api.BindElementBuffer(indices->data->GetName());
    indices->data->RecordUse();
    m_Api.DrawElements(uint32_t(topology), size_t(startIndex) * 2, indexCount, 0, std::max(instanceCount, 1));
    ++m_Stats.GetDrawStats().calls;
}

uint32_t GfxDeviceGLES::IndirectVertexArray()
{
    uint32_t& name = m_IndirectVertexArrays[m_Api.GetCurrentContextHandle()];
    if (name == 0)
        name = m_Api.CreateVertexArray().name;
    return name;
}

void GfxDeviceGLES::DrawNullGeometryIndirect(int32_t topology, ComputeBufferID arguments, uint32_t offset)
{
    auto found = m_ComputeBuffers.find(arguments);
    if (found == m_ComputeBuffers.end() || m_Api.gl.glDrawArraysIndirect == nullptr || !PrepareNullGeometry(topology))
        return;
    // Arguments a shader wrote need the command barrier before the draw reads them.
    MarkBarrierPending(kBarrierCommand, found->second.writeTime);
    found->second.data->RecordUse();
    m_AllowedBarriers = 0x3C6F;
    BeforeDrawCall();
    // Bound around the draw only, behind the GL layer's back: the layer's view of array 0
    // stays true.
    m_Api.gl.glBindVertexArray(IndirectVertexArray());
    m_Api.DrawArraysIndirect(uint32_t(topology), found->second.data->GetName(), offset);
    m_Api.gl.glBindVertexArray(0);
    ++m_Stats.GetDrawStats().calls;
}

void GfxDeviceGLES::DrawIndexedNullGeometryIndirect(int32_t topology, GfxBuffer* indexBuffer, ComputeBufferID arguments,
                                                    uint32_t offset)
{
    auto* indices = static_cast<GfxBufferGLES*>(indexBuffer);
    auto found = m_ComputeBuffers.find(arguments);
    if (indices == nullptr || indices->data == nullptr || found == m_ComputeBuffers.end() ||
        m_Api.gl.glDrawElementsIndirect == nullptr || !PrepareNullGeometry(topology))
        return;
    MarkBarrierPending(kBarrierCommand, found->second.writeTime);
    found->second.data->RecordUse();
    m_AllowedBarriers = 0x3C6F;
    BeforeDrawCall();
    indices->data->RecordUse();
    m_Api.gl.glBindVertexArray(IndirectVertexArray());
    m_Api.gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices->data->GetName());
    m_Api.DrawElementsIndirect(uint32_t(topology), found->second.data->GetName(), offset);
    m_Api.gl.glBindVertexArray(0);
    ++m_Stats.GetDrawStats().calls;
}
