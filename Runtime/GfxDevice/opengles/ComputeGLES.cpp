// GfxDeviceGLES: compute programs, compute buffers, random-write targets, dispatches and the
// memory-barrier bookkeeping. Resources remember the barrier clock of their last shader write;
// a barrier is issued only when a later use needs it, merged into one call per draw or dispatch.
// A barrier issued at clock c covers every write stamped c or earlier; the clock then advances,
// and writes by the draw or dispatch that follows are stamped with the new value.
#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/GfxDevice/ComputeProgramResources.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlesCaps.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgramParameters.h"

namespace
{
// Barrier indices and their GL bits.
enum : int32_t
{
    kBarrierTextureFetch = 3,
    kBarrierImageAccess = 4,
    kBarrierCommand = 5,
    kBarrierBufferUpdate = 8,
    kBarrierAtomicCounter = 11,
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

namespace
{
// A reflected value as a compute uniform: vectors travel as one column of 1 to 4 rows, matrices
// keep their shape; booleans are set through the integer entries.
ComputeUniformInfo ToComputeUniform(const GpuProgramParameters::ValueParameter& value)
{
    ComputeUniformParam param{};
    param.kind = value.dataType == kShaderParamFloat                                       ? 0
                 : value.dataType == kShaderParamInt || value.dataType == kShaderParamBool ? 1
                                                                                           : 2;
    param.location = value.index;
    param.arraySize = std::max<int32_t>(value.arraySize, 1);
    if (value.IsMatrix())
    {
        param.rows = value.rows;
        param.columns = value.columns;
    }
    else
    {
        param.rows = value.columns;
        param.columns = 1;
    }
    param.byteSize = uint32_t(param.rows * param.columns * param.arraySize * 4);
    return ComputeUniformInfo{value.name.GetName(), param};
}

template<typename List>
auto FindByName(List& list, const std::string& name) -> decltype(list.begin())
{
    return std::find_if(list.begin(), list.end(), [&](const auto& entry) { return entry.name == name; });
}

// Appends the list's entries missing by name, or, updating, moves the bind points of those
// present (and adds the others).
void MergeUniforms(std::vector<ComputeUniformInfo>& list, const GpuProgramParameters::ValueParameterArray& values,
                   bool update)
{
    for (const GpuProgramParameters::ValueParameter& value : values)
    {
        ComputeUniformInfo uniform = ToComputeUniform(value);
        if (update)
        {
            auto found = FindByName(list, uniform.name);
            if (found != list.end())
            {
                found->param.location = uniform.param.location;
                continue;
            }
        }
        list.push_back(std::move(uniform));
    }
}
} // namespace

void GfxDeviceGLES::ResolveComputeProgramResources(ComputeProgram* program, ComputeProgramResources& resources)
{
    const GLuint name = GetComputeProgramName(program);
    if (name == 0 || !HasCompute() || resources.kernel == nullptr)
        return;
    m_Api.UseProgram(name, false);
    GpuProgramParameters layout;
    GlslGpuProgramGLES::ReflectGlslProgram(m_Api, name, layout, nullptr);
    ComputeKernelResources& kernel = *resources.kernel;
    GLint groupSize[3] = {0, 0, 0};
    m_Api.gl.glGetProgramiv(name, GL_COMPUTE_WORK_GROUP_SIZE, groupSize);
    for (int axis = 0; axis < 3; ++axis)
        kernel.threadGroupSize[axis] = uint32_t(std::max(groupSize[axis], 0));

    const bool update = resources.update;
    if (resources.uniforms != nullptr)
        MergeUniforms(*resources.uniforms, layout.GetValueParams(), update);

    if (!update)
    {
        kernel.constantBuffers.clear();
        kernel.textures.clear();
        kernel.images.clear();
        kernel.buffers.clear();
    }
    for (const GpuProgramParameters::ConstantBuffer& block : layout.GetConstantBuffers())
    {
        const std::string blockName = block.name.GetName();
        if (update)
        {
            auto found = FindByName(kernel.constantBuffers, blockName);
            if (found != kernel.constantBuffers.end())
                found->bindPoint = block.bindIndex;
            continue;
        }
        if (resources.constantBuffers != nullptr)
        {
            std::vector<ComputeConstantBufferInfo>& shared = *resources.constantBuffers;
            auto found = FindByName(shared, blockName);
            if (found == shared.end())
                found = shared.insert(shared.end(), ComputeConstantBufferInfo{blockName, block.size, {}});
            // Kernels of one shader share a block: its layout is taken from the first that has it.
            if (found->members.empty())
                MergeUniforms(found->members, block.values, false);
        }
        kernel.constantBuffers.push_back({blockName, block.bindIndex, block.size});
    }

    if (update)
    {
        // A texture the new program no longer samples must not be bound for it.
        auto& textures = kernel.textures;
        textures.erase(std::remove_if(textures.begin(), textures.end(),
                                      [&](const ComputeKernelResources::TextureBinding& entry) {
                                          const auto& params = layout.GetTextureParams();
                                          return std::none_of(params.begin(), params.end(), [&](const auto& p) {
                                              return entry.name == p.name.GetName();
                                          });
                                      }),
                       textures.end());
    }
    for (const GpuProgramParameters::TextureParameter& texture : layout.GetTextureParams())
    {
        if (!update)
        {
            kernel.textures.push_back({texture.name.GetName(), texture.index, texture.sampler, texture.dimension});
            continue;
        }
        auto found = FindByName(kernel.textures, texture.name.GetName());
        if (found != kernel.textures.end())
        {
            found->bindPoint = texture.index;
            found->sampler = texture.sampler;
        }
    }
    for (const GpuProgramParameters::RandomWriteParameter& image : layout.GetRandomWriteParams())
    {
        if (!update)
        {
            kernel.images.push_back({image.name.GetName(), image.index});
            continue;
        }
        auto found = FindByName(kernel.images, image.name.GetName());
        if (found != kernel.images.end())
            found->bindPoint = image.index;
    }
    for (const GpuProgramParameters::BufferParameter& buffer : layout.GetBufferParams())
    {
        // Reflection fills the gaps between storage bindings with placeholders.
        if (std::strcmp(buffer.name.GetName(), "<noninit>") == 0)
            continue;
        if (!update)
        {
            kernel.buffers.push_back({buffer.name.GetName(), buffer.index, buffer.extra0, buffer.extra1});
            continue;
        }
        auto found = FindByName(kernel.buffers, buffer.name.GetName());
        if (found != kernel.buffers.end())
        {
            found->bindPoint = buffer.index;
            found->counterBinding = buffer.extra0;
            found->counterOffset = buffer.extra1;
        }
    }
}

void GfxDeviceGLES::SetComputeUniform(ComputeProgram* program, const ComputeUniformParam& param, const void* value)
{
    if (program == nullptr || value == nullptr || !HasCompute())
        return;
    const int64_t given = param.byteSize / 4;
    const int64_t expected = int64_t(param.columns) * param.rows * param.arraySize;
    if (given > expected)
    {
        LogMessage(FormatString("ComputeShader: Trying to set uniform with %i elements whereas only %i were expected. "
                                "The excess data is being discarded.",
                                int32_t(given), int32_t(expected))
                       .c_str(),
                   0, __FILE__, __LINE__, kLogModeWarning, 0);
    }
    else if (given < expected)
    {
        LogMessage(FormatString("ComputeShader: Trying to set uniform with %i elements whereas %i were expected. "
                                "Could not set uniform.",
                                int32_t(given), int32_t(expected))
                       .c_str(),
                   0, __FILE__, __LINE__, kLogModeErrorPlain, 0);
        return;
    }
    if (param.rows < 1 || param.rows > 4 || param.columns < 1 || param.columns > 4 || param.arraySize < 1)
        return;
    auto& gl = m_Api.gl;
    const GLuint name = GetComputeProgramName(program);
    const GLint location = param.location;
    const GLsizei count = param.arraySize;
    const int32_t row = param.rows - 1;
    if (param.kind == 0 && param.columns == 1)
    {
        using Fn = decltype(gl.glProgramUniform1fv);
        const Fn vectors[4] = {gl.glProgramUniform1fv, gl.glProgramUniform2fv, gl.glProgramUniform3fv,
                               gl.glProgramUniform4fv};
        if (vectors[row] != nullptr)
            vectors[row](name, location, count, static_cast<const GLfloat*>(value));
    }
    else if (param.kind == 0)
    {
        // By columns, then rows: 2x2 .. 4x4.
        using Fn = decltype(gl.glProgramUniformMatrix2fv);
        const Fn matrices[3][3] = {
            {gl.glProgramUniformMatrix2fv, gl.glProgramUniformMatrix2x3fv, gl.glProgramUniformMatrix2x4fv},
            {gl.glProgramUniformMatrix3x2fv, gl.glProgramUniformMatrix3fv, gl.glProgramUniformMatrix3x4fv},
            {gl.glProgramUniformMatrix4x2fv, gl.glProgramUniformMatrix4x3fv, gl.glProgramUniformMatrix4fv}};
        if (param.rows < 2)
            return;
        const Fn set = matrices[param.columns - 2][param.rows - 2];
        if (set != nullptr)
            set(name, location, count, GL_FALSE, static_cast<const GLfloat*>(value));
    }
    else if (param.kind == 1)
    {
        using Fn = decltype(gl.glProgramUniform1iv);
        const Fn vectors[4] = {gl.glProgramUniform1iv, gl.glProgramUniform2iv, gl.glProgramUniform3iv,
                               gl.glProgramUniform4iv};
        if (vectors[row] != nullptr)
            vectors[row](name, location, count, static_cast<const GLint*>(value));
    }
    else
    {
        using Fn = decltype(gl.glProgramUniform1uiv);
        const Fn vectors[4] = {gl.glProgramUniform1uiv, gl.glProgramUniform2uiv, gl.glProgramUniform3uiv,
                               gl.glProgramUniform4uiv};
        if (vectors[row] != nullptr)
            vectors[row](name, location, count, static_cast<const GLuint*>(value));
    }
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
    FreeCounterSlot(found->second);
    // A bind waiting for its dispatch must not stamp the record once it is gone.
    const uint64_t* times[2] = {&found->second.writeTime, &found->second.counterTime};
    m_WrittenNow.erase(std::remove_if(m_WrittenNow.begin(), m_WrittenNow.end(),
                                      [&](uint64_t* t) { return t == times[0] || t == times[1]; }),
                       m_WrittenNow.end());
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
        // The GPU may still read the old storage: the data goes into a fresh one of the buffer's
        // whole size, which takes the old contents past the data (a shorter write once shrank the
        // buffer to its own size and lost the rest).
        const int32_t whole = int32_t(std::max<uint64_t>(size, uint64_t(buffer.count) * buffer.stride));
        DataBufferGLES* fresh = GetBufferManagerGLES().AcquireBuffer(whole, kGlesUsageCompute, false);
        const int32_t kept = std::min(buffer.data->GetSize(), whole) - int32_t(size);
        if (kept > 0)
            fresh->CopySubData(*buffer.data, int32_t(size), int32_t(size), kept);
        buffer.data->Release();
        buffer.data = fresh;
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
    if (found == m_ComputeBuffers.end())
        return;
    ComputeBufferGLES& buffer = found->second;
    if (buffer.counter == nullptr && buffer.counterSlot < 0)
        return;
    // A shader may still be counting: its writes land before this one.
    CheckBarrier(kBarrierBufferUpdate, buffer.counterTime);
    if (buffer.counter != nullptr)
        buffer.counter->Upload(0, 4, &value);
    if (buffer.counterSlot >= 0 && m_CounterBuffer != nullptr)
        m_CounterBuffer->Upload(buffer.counterSlot * 4, 4, &value);
}

void GfxDeviceGLES::CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, uint32_t offset)
{
    auto from = m_ComputeBuffers.find(source);
    auto to = m_ComputeBuffers.find(destination);
    if (from == m_ComputeBuffers.end() || to == m_ComputeBuffers.end() || from->second.counterIndex < 0 ||
        m_CounterBuffer == nullptr)
        return;
    ComputeBufferGLES& counted = from->second;
    ComputeBufferGLES& target = to->second;
    // Four bytes past the end would be written outside the buffer: GL refuses, nothing changes.
    if (uint64_t(offset) + 4 > uint64_t(target.data->GetSize()))
    {
        LogErrorMessage(FormatString("CopyCount: offset %u is beyond the destination buffer", offset));
        return;
    }
    CheckBarrier(kBarrierBufferUpdate, counted.counterTime);
    CheckBarrier(kBarrierAtomicCounter, counted.counterTime);
    CheckBarrier(kBarrierBufferUpdate, target.writeTime);
    if (counted.counterSlot >= 0)
        target.data->CopySubData(*m_CounterBuffer, counted.counterSlot * 4, int32_t(offset), 4);
    else if (counted.counter != nullptr)
        target.data->CopySubData(*counted.counter, 0, int32_t(offset), 4);
}

void GfxDeviceGLES::FreeCounterSlot(ComputeBufferGLES& buffer)
{
    if (buffer.counterSlot >= 0)
        m_CounterSlotOwners[buffer.counterSlot] = 0;
    buffer.counterSlot = -1;
}

void GfxDeviceGLES::BindComputeCounter(ComputeBufferID id, ComputeBufferGLES& buffer, int32_t index, int32_t offset)
{
    const int32_t slot = offset / 4;
    if (slot >= kCounterSlots)
    {
        LogErrorMessage(FormatString("Atomic counter offset %d is beyond the counter buffer", offset));
        return;
    }
    buffer.counterIndex = index;
    buffer.counterOffset = uint32_t(offset);
    if (m_CounterBuffer == nullptr)
        m_CounterBuffer = GetBufferManagerGLES().AcquireBuffer(kCounterSlots * 4, kGlesUsageCounter, true);
    const ComputeBufferID owner = m_CounterSlotOwners[slot];
    if (owner != 0 && owner != id)
    {
        // The slot's counter goes home to its owner's own buffer before this one moves in.
        auto other = m_ComputeBuffers.find(owner);
        if (other != m_ComputeBuffers.end())
        {
            CheckBarrier(kBarrierAtomicCounter, other->second.counterTime);
            if (other->second.counter != nullptr)
                other->second.counter->CopySubData(*m_CounterBuffer, slot * 4, 0, 4);
            other->second.counterSlot = -1;
        }
        m_CounterSlotOwners[slot] = 0;
    }
    if (m_CounterSlotOwners[slot] != id)
    {
        CheckBarrier(kBarrierAtomicCounter, buffer.counterTime);
        if (buffer.counterSlot >= 0)
            m_CounterBuffer->CopySubData(*m_CounterBuffer, buffer.counterSlot * 4, slot * 4, 4);
        else if (buffer.counter != nullptr)
            m_CounterBuffer->CopySubData(*buffer.counter, 0, slot * 4, 4);
    }
    else
    {
        MarkBarrierPending(kBarrierAtomicCounter, buffer.counterTime);
    }
    if (buffer.counterSlot != slot)
        FreeCounterSlot(buffer);
    buffer.counterSlot = slot;
    m_CounterSlotOwners[slot] = id;
    // The work that follows counts: its writes are stamped with the next barrier clock.
    buffer.counterTime = m_BarrierCounter;
    m_WrittenNow.push_back(&buffer.counterTime);
    m_CounterBuffer->RecordUse();
    m_Api.gl.glBindBufferBase(GL_ATOMIC_COUNTER_BUFFER, GLuint(index), m_CounterBuffer->GetName());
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

void GfxDeviceGLES::BindComputeBuffer(ComputeBufferID id, int32_t binding, bool written, int32_t counterIndex,
                                      int32_t counterOffset)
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
    if (counterIndex >= 0 && counterOffset >= 0)
        BindComputeCounter(id, buffer, counterIndex, counterOffset);
}

void GfxDeviceGLES::BindComputeImage(TextureID texture, uint32_t unit)
{
    auto found = m_Textures.find(texture);
    if (texture == 0 || found == m_Textures.end() || m_Api.gl.glBindImageTexture == nullptr)
        return;
    MarkBarrierPending(kBarrierImageAccess, found->second.writeTime);
    m_WrittenNow.push_back(&found->second.writeTime);
    const GLenum internalFormat = m_Api.translate.GetFormatRow(found->second.formatRow).internalFormat;
    m_Api.gl.glBindImageTexture(GLuint(unit), found->second.name, 0, GL_TRUE, 0, GL_READ_WRITE, internalFormat);
}

void GfxDeviceGLES::BindProgramBuffers(const GpuProgramParameters& parameters, const uint8_t* block)
{
    if (block == nullptr)
        return;
    // Pairs of (buffer parameter index, buffer handle) up to the end mark. A draw's storage blocks
    // may be written by its shaders, so each bound buffer counts as written for later readers.
    const auto& buffers = parameters.GetBufferParams();
    for (;;)
    {
        uint32_t index = 0;
        std::memcpy(&index, block, 4);
        if (index == uint32_t(kBufferBlockEnd))
            return;
        uint32_t handle = 0;
        std::memcpy(&handle, block + 4, 4);
        block += 8;
        if (handle != 0 && index < buffers.size() && buffers[index].index >= 0)
            BindComputeBuffer(handle, buffers[index].index, true, buffers[index].extra0, buffers[index].extra1);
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
        BindComputeImage(target.texture, uint32_t(slot));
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

void GfxDeviceGLES::UpdateComputeResourceBindings(uint32_t textureCount, const ComputeTextureBinding* textures,
                                                  uint32_t readCount, const ComputeBufferBinding* reads,
                                                  uint32_t writeCount, const ComputeBufferBinding* writes)
{
    for (uint32_t i = 0; i < textureCount && textures != nullptr; ++i)
    {
        const ComputeTextureBinding& t = textures[i];
        auto found = m_Textures.find(t.texture);
        if (t.texture == 0 || found == m_Textures.end() || t.unit < 0 || t.unit >= int32_t(kGlesTextureUnits))
            continue;
        MarkBarrierPending(kBarrierTextureFetch, found->second.writeTime);
        BindTextureUnit(found->second.name, uint32_t(found->second.dimension), t.unit, t.sampler);
    }
    for (uint32_t i = 0; i < readCount && reads != nullptr; ++i)
        BindComputeBuffer(reads[i].buffer, reads[i].binding, false, reads[i].counterIndex, reads[i].counterOffset);
    for (uint32_t i = 0; i < writeCount && writes != nullptr; ++i)
    {
        const ComputeBufferBinding& w = writes[i];
        if (w.binding < 0)
            BindComputeImage(w.texture, uint32_t(w.binding) & 0x7FFFFFFFu);
        else
            BindComputeBuffer(w.buffer, w.binding, true, w.counterIndex, w.counterOffset);
    }
}

void GfxDeviceGLES::UpdateComputeConstantBuffers(uint32_t count, const ComputeBufferID* ids, uint32_t dirtyMask,
                                                 const uint8_t* data, const uint32_t* sizes, const uint32_t* offsets,
                                                 const int32_t* bindPoints)
{
    if (ids == nullptr || sizes == nullptr || offsets == nullptr || bindPoints == nullptr)
        return;
    for (uint32_t i = 0; i < count; ++i)
    {
        auto found = m_ComputeConstantBuffers.find(ids[i]);
        if (bindPoints[i] < 0 || found == m_ComputeConstantBuffers.end())
            continue;
        DataBufferGLES*& buffer = found->second;
        if (i < 32 && (dirtyMask & (1u << i)) != 0 && data != nullptr && sizes[i] > 0)
        {
            // A dispatch may still read the old values: they go into a fresh buffer.
            if (buffer->IsInUse() || uint32_t(buffer->GetSize()) < sizes[i])
            {
                buffer->Release();
                buffer = GetBufferManagerGLES().AcquireBuffer(int32_t(sizes[i]), kGlesUsageConstant, false);
            }
            buffer->Upload(0, int32_t(sizes[i]), data + offsets[i]);
        }
        buffer->RecordUse();
        m_Api.BindUniformBuffer(uint32_t(bindPoints[i]), buffer->GetName());
    }
}

void GfxDeviceGLES::UpdateComputeConstantBuffers(uint32_t count, const ComputeBufferID* ids, const uint32_t* sizes,
                                                 const uint8_t* data, const uint32_t* dirtyMasks)
{
    if (ids == nullptr || sizes == nullptr)
        return;
    std::vector<uint32_t> offsets(count);
    std::vector<int32_t> points(count);
    uint32_t offset = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        offsets[i] = offset;
        offset += sizes[i];
        points[i] = int32_t(i);
    }
    // The mask form takes 32 buffers a word: each word's buffers go in one call.
    for (uint32_t first = 0; first < count; first += 32)
    {
        const uint32_t mask = dirtyMasks != nullptr ? dirtyMasks[first / 32] : ~0u;
        UpdateComputeConstantBuffers(std::min(count - first, 32u), ids + first, mask, data, sizes + first,
                                     offsets.data() + first, points.data() + first);
    }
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
    const uint32_t name = m_Contexts.GetDefaultVertexArray(m_Api);
    if (name != 0)
        return name;
    // Indirect draws offered below ES 3.1 still need an array of their own.
    uint32_t& own = m_Ctx->vertexArray;
    if (own == 0)
        own = m_Api.CreateVertexArray().name;
    return own;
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
