// Compute on the Metal device: compute programs and their pipeline cache, compute buffers with
// the waits that make GPU writes visible to CPU reads, and dispatches in their own encoder.
#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

const mtl::Class* MetalClass(const char* name);

namespace
{
// The stage code that binds to the compute encoder.
const int32_t kComputeStage = 0;

// The bytes after a buffer's counter.
size_t DataRoom(const ComputeBufferMetal& record)
{
    return record.buffer->length() - std::min<size_t>(record.dataOffset, record.buffer->length());
}

void Remember(mtl::CommandBuffer*& holder, mtl::CommandBuffer* commandBuffer)
{
    mtl::Retain(commandBuffer);
    mtl::ReleaseAndClear(holder);
    holder = commandBuffer;
}
} // namespace

// ---- Programs ---------------------------------------------------------------------------------------

mtl::ComputePipelineState* GfxDeviceMetal::GetComputePipelineState(mtl::Function* function)
{
    auto found = m_ComputePipelineCache.find(function);
    if (found != m_ComputePipelineCache.end())
        return found->second;
    auto* descriptor =
        static_cast<mtl::ComputePipelineDescriptor*>(MetalClass("MTLComputePipelineDescriptor")->alloc_init());
    descriptor->setComputeFunction(function);
    mtl::Error* error = nullptr;
    mtl::ComputePipelineState* state = GetMetalDevice()->newComputePipelineStateWithDescriptor(descriptor, 0, &error);
    descriptor->release();
    if (error != nullptr)
    {
        LogErrorMessage(FormatString("Metal: Error creating compute pipeline state: %s\n%s\n",
                                     error->localizedDescription().c_str(), error->localizedFailureReason().c_str()));
        error->release();
    }
    m_ComputePipelineCache.emplace(mtl::Retain(function), state);
    return state;
}

ComputeProgram* GfxDeviceMetal::CompileComputeProgram(const uint8_t* data, uint32_t size)
{
    if (!GetGraphicsCaps().supportsComputeShaders || data == nullptr || size < 12)
        return nullptr;
    mtl::Library* library = CompileMetalLibrary(reinterpret_cast<const char*>(data), size - 12);
    if (library == nullptr)
    {
        LogErrorMessage("Metal: Failed to create compute library\n");
        return nullptr;
    }
    mtl::Function* function = library->newFunctionWithName("computeMain");
    library->release();
    if (function == nullptr)
    {
        LogErrorMessage("Metal: Failed to get shader entry point\n");
        return nullptr;
    }
    mtl::ComputePipelineState* pipeline = GetComputePipelineState(function);
    function->release();
    if (pipeline == nullptr)
        return nullptr;
    auto* record = new ComputeProgramMetal{mtl::Retain(pipeline), {0, 0, 0}};
    std::memcpy(record->threadGroupSize, data + size - 12, 12);
    const uint64_t threads =
        uint64_t(record->threadGroupSize[0]) * record->threadGroupSize[1] * record->threadGroupSize[2];
    if (pipeline->maxTotalThreadsPerThreadgroup() < threads)
    {
        LogErrorMessage(FormatString("Metal: Compute shader has %d threads in a threadgroup which is more than the "
                                     "supported max of %d in this device\n",
                                     static_cast<int>(std::min<uint64_t>(threads, 0x7FFFFFFF)),
                                     static_cast<int>(pipeline->maxTotalThreadsPerThreadgroup())));
        ComputeProgram* program = reinterpret_cast<ComputeProgram*>(record);
        DestroyComputeProgram(program);
        return nullptr;
    }
    return reinterpret_cast<ComputeProgram*>(record);
}

void GfxDeviceMetal::DestroyComputeProgram(ComputeProgram*& program)
{
    auto* record = reinterpret_cast<ComputeProgramMetal*>(program);
    if (record == nullptr)
        return;
    if (m_ComputeProgram == record)
        m_ComputeProgram = nullptr;
    mtl::ReleaseAndClear(record->pipeline);
    delete record;
    program = nullptr;
}

bool GfxDeviceMetal::StartOwnEncoder()
{
    // Blits and dispatches run outside render passes, on a command buffer of the frame.
    EndRenderPass();
    EndComputeEncoding();
    AcquireCommandBuffer();
    return m_CommandBuffer != nullptr;
}

// ---- Buffers ----------------------------------------------------------------------------------------

ComputeBufferMetal* GfxDeviceMetal::FindComputeBuffer(ComputeBufferID id)
{
    auto found = m_ComputeBuffers.find(id);
    return found != m_ComputeBuffers.end() ? found->second : nullptr;
}

void GfxDeviceMetal::CreateComputeBuffer(ComputeBufferID id, uint32_t count, uint32_t stride, uint32_t flags)
{
    // An identifier already present keeps its buffer.
    if (m_ComputeBuffers.count(id) != 0)
        return;
    size_t size = size_t(count) * stride;
    if (size == 0)
    {
        LogErrorMessage("Metal: compute buffer with 0 size was requested\n");
        size = 1;
    }
    auto* record = new ComputeBufferMetal();
    if ((flags & (kComputeBufferAppend | kComputeBufferCounter)) != 0)
    {
        record->dataOffset = 4;
        size += 4;
    }
    record->buffer = GetMetalDevice()->newBufferWithLength(size, 0);
    if (record->buffer != nullptr)
    {
        record->buffer->setLabel(FormatString("Compute_%d", static_cast<int>(id)));
        std::memset(record->buffer->contents(), 0, record->buffer->length());
    }
    m_ComputeBuffers.emplace(id, record);
}

void GfxDeviceMetal::DestroyComputeBuffer(ComputeBufferID id)
{
    auto found = m_ComputeBuffers.find(id);
    if (found == m_ComputeBuffers.end())
        return;
    ComputeBufferMetal* record = found->second;
    mtl::ReleaseAndClear(record->buffer);
    mtl::ReleaseAndClear(record->lastWrite);
    mtl::ReleaseAndClear(record->lastCounterUse);
    delete record;
    m_ComputeBuffers.erase(found);
}

void* GfxDeviceMetal::GetNativeComputeBufferPointer(ComputeBufferID id)
{
    ComputeBufferMetal* record = FindComputeBuffer(id);
    return record != nullptr ? record->buffer : nullptr;
}

void GfxDeviceMetal::SyncComputeBufferWrite(ComputeBufferMetal& buffer, mtl::CommandBuffer*& lastWrite)
{
    if (lastWrite == nullptr)
        return;
    if (lastWrite->status() < 2)
    {
        // The current frame's command buffer wrote it: send it now rather than at the frame's end.
        buffer.pending = false;
        EndRenderPass();
        CommitCommandBuffer(false);
        AcquireCommandBuffer();
    }
    while (lastWrite->status() < 4)
        lastWrite->waitUntilCompleted();
    if (buffer.pending)
    {
        EndRenderPass();
        CommitCommandBuffer(true);
        AcquireCommandBuffer();
        buffer.pending = false;
    }
    mtl::ReleaseAndClear(lastWrite);
}

void GfxDeviceMetal::SetComputeBufferData(ComputeBufferID id, const void* data, uint32_t size)
{
    ComputeBufferMetal* record = FindComputeBuffer(id);
    if (record == nullptr || record->buffer == nullptr || data == nullptr)
        return;
    SyncComputeBufferWrite(*record, record->lastWrite);
    // Never past the buffer's end, whatever size the caller names.
    std::memcpy(static_cast<uint8_t*>(record->buffer->contents()) + record->dataOffset, data,
                std::min<size_t>(size, DataRoom(*record)));
}

void GfxDeviceMetal::GetComputeBufferData(ComputeBufferID id, void* destination, uint32_t size)
{
    ComputeBufferMetal* record = FindComputeBuffer(id);
    if (record == nullptr || record->buffer == nullptr || destination == nullptr)
        return;
    SyncComputeBufferWrite(*record, record->lastWrite);
    std::memcpy(destination, static_cast<uint8_t*>(record->buffer->contents()) + record->dataOffset,
                std::min<size_t>(size, DataRoom(*record)));
}

void GfxDeviceMetal::SetComputeBufferCounterValue(ComputeBufferID id, uint32_t value)
{
    ComputeBufferMetal* record = FindComputeBuffer(id);
    if (record == nullptr || record->buffer == nullptr || record->dataOffset != 4)
        return;
    SyncComputeBufferWrite(*record, record->lastCounterUse);
    std::memcpy(record->buffer->contents(), &value, 4);
}

void GfxDeviceMetal::CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, uint32_t offset)
{
    ComputeBufferMetal* from = FindComputeBuffer(source);
    ComputeBufferMetal* to = FindComputeBuffer(destination);
    if (from == nullptr || to == nullptr)
        return;
    if (!StartOwnEncoder())
        return;
    mtl::BlitCommandEncoder* blit = m_CommandBuffer->blitCommandEncoder();
    blit->copyFromBuffer(from->buffer, 0, to->buffer, size_t(offset) + to->dataOffset, 4);
    blit->endEncoding();
    Remember(to->lastWrite, m_CommandBuffer);
    to->pending = true;
}

void GfxDeviceMetal::BindComputeBuffer(ComputeBufferID id, uint32_t bindingIndex, bool written)
{
    ComputeBufferMetal* record = FindComputeBuffer(id);
    if (record == nullptr)
        return;
    // The counter, if any, is part of what the shader sees.
    BindBuffer(kComputeStage, record->buffer, 0, bindingIndex);
    if (written)
    {
        Remember(record->lastWrite, m_CommandBuffer);
        record->pending = true;
    }
    if (record->dataOffset == 4)
    {
        Remember(record->lastCounterUse, m_CommandBuffer);
        record->pending = true;
    }
}

// ---- Dispatch ---------------------------------------------------------------------------------------

void GfxDeviceMetal::BeginComputeEncoding(ComputeProgram* program)
{
    if (program == nullptr)
        return;
    if (!StartOwnEncoder())
        return;
    m_ComputeEncoder = mtl::Retain(m_CommandBuffer->computeCommandEncoder());
    InvalidateState();
    m_ComputeProgram = reinterpret_cast<ComputeProgramMetal*>(program);
    m_CurrentComputePipeline = nullptr;
}

void GfxDeviceMetal::UpdateComputeConstantBuffers(uint32_t count, const uint8_t* data, const uint32_t* sizes,
                                                  const uint32_t* offsets, const int32_t* bindingIndices)
{
    if (data == nullptr || sizes == nullptr || offsets == nullptr || bindingIndices == nullptr)
        return;
    const uint32_t frame = m_FrameNumber.load(), completed = m_LastCompletedFrame.load();
    bool started = false;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (bindingIndices[i] < 0)
            continue;
        if (!started)
        {
            m_ConstantRing.EndFrameConstantRing(completed);
            m_ConstantRing.BeginDrawBlock();
            started = true;
        }
        m_ConstantRing.AllocateConstantBuffer(kComputeStage, static_cast<int32_t>(sizes[i]), static_cast<int32_t>(i));
    }
    if (!started)
        return;
    m_ConstantRing.FinishDrawBlock(frame, completed);
    for (uint32_t i = 0; i < count; ++i)
    {
        uint8_t* block = m_ConstantRing.BlockPointer(kComputeStage, static_cast<int32_t>(i));
        if (bindingIndices[i] < 0 || block == nullptr)
            continue;
        std::memcpy(block, data + offsets[i], sizes[i]);
        BindConstantBuffer(kComputeStage, static_cast<int32_t>(i));
    }
    m_ConstantRing.EndFrameConstantRing(completed);
}

void GfxDeviceMetal::UpdateComputeConstantBuffers(uint32_t count, const ComputeBufferID* ids, const uint32_t* sizes,
                                                  const uint8_t* data, const uint32_t* dirtyMasks)
{
    if (sizes == nullptr)
        return;
    // The values lie one after another; each buffer binds at its position.
    std::vector<uint32_t> offsets(count);
    std::vector<int32_t> bindings(count);
    uint32_t offset = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        offsets[i] = offset;
        offset += sizes[i];
        bindings[i] = static_cast<int32_t>(i);
    }
    UpdateComputeConstantBuffers(count, data, sizes, offsets.data(), bindings.data());
}

void GfxDeviceMetal::UpdateComputeResourceBindings(const ComputeBindingMetal* textures, uint32_t textureCount,
                                                   const ComputeBindingMetal* buffers, uint32_t bufferCount,
                                                   const ComputeBindingMetal* randomWrites, uint32_t randomWriteCount)
{
    if (m_ComputeProgram != nullptr && m_ComputeProgram->pipeline != m_CurrentComputePipeline &&
        m_ComputeEncoder != nullptr)
    {
        m_CurrentComputePipeline = m_ComputeProgram->pipeline;
        m_ComputeEncoder->setComputePipelineState(m_CurrentComputePipeline);
    }
    auto bindTexture = [this](TextureID texture, uint32_t index) {
        const GfxTextureBinding binding{static_cast<int32_t>(index), static_cast<int32_t>(index), texture};
        SetTextures(kComputeStage, 1, &binding);
    };
    for (uint32_t i = 0; i < textureCount && textures != nullptr; ++i)
        if (textures[i].id != 0)
            bindTexture(textures[i].id, textures[i].bindingIndex);
    for (uint32_t i = 0; i < bufferCount && buffers != nullptr; ++i)
        BindComputeBuffer(buffers[i].id, buffers[i].bindingIndex, false);
    for (uint32_t i = 0; i < randomWriteCount && randomWrites != nullptr; ++i)
    {
        const ComputeBindingMetal& target = randomWrites[i];
        if ((target.bindingIndex & kComputeBindingIsTexture) != 0)
            bindTexture(target.id, target.bindingIndex & ~kComputeBindingIsTexture);
        else
            BindComputeBuffer(target.id, target.bindingIndex, true);
    }
}

void GfxDeviceMetal::UpdateComputeResources(uint32_t textureCount, const TextureID* textures, uint32_t, const uint32_t*,
                                            uint32_t bufferCount, const ComputeBufferID* buffers)
{
    // Textures and buffers bind at their positions; buffers count as written by the dispatch, so a
    // later CPU read waits for it. The random-write targets follow.
    std::vector<ComputeBindingMetal> textureBindings, writes;
    for (uint32_t i = 0; i < textureCount && textures != nullptr; ++i)
        textureBindings.push_back({textures[i], i});
    for (uint32_t i = 0; i < bufferCount && buffers != nullptr; ++i)
        writes.push_back({buffers[i], i});
    for (int32_t i = 0; i < m_RandomWriteCount; ++i)
        if (m_RandomWrites[i].id != 0)
            writes.push_back(m_RandomWrites[i]);
    UpdateComputeResourceBindings(textureBindings.data(), uint32_t(textureBindings.size()), nullptr, 0, writes.data(),
                                  uint32_t(writes.size()));
}

void GfxDeviceMetal::SetRandomWriteTargetTexture(int32_t index, TextureID texture)
{
    if (index < 0 || index >= kMaxRandomWriteTargets)
        return;
    m_RandomWrites[index] = {texture, kComputeBindingIsTexture | static_cast<uint32_t>(index)};
    m_RandomWriteCount = std::max(m_RandomWriteCount, index + 1);
}

void GfxDeviceMetal::SetRandomWriteTargetBuffer(int32_t index, ComputeBufferID buffer)
{
    if (index < 0 || index >= kMaxRandomWriteTargets)
        return;
    m_RandomWrites[index] = {buffer, static_cast<uint32_t>(index)};
    m_RandomWriteCount = std::max(m_RandomWriteCount, index + 1);
}

void GfxDeviceMetal::ClearRandomWriteTargets()
{
    for (ComputeBindingMetal& target : m_RandomWrites)
        target = {};
    m_RandomWriteCount = 0;
}

void GfxDeviceMetal::DispatchComputeProgram(ComputeProgram* program, uint32_t groupsX, uint32_t groupsY,
                                            uint32_t groupsZ)
{
    auto* record = reinterpret_cast<ComputeProgramMetal*>(program);
    if (record == nullptr)
        return;
    // A dispatch without its own BeginComputeEncoding still runs in an encoder with its pipeline.
    if (m_ComputeEncoder == nullptr || m_ComputeProgram != record)
        BeginComputeEncoding(program);
    UpdateComputeResourceBindings(nullptr, 0, nullptr, 0, nullptr, 0);
    if (m_ComputeEncoder != nullptr)
        m_ComputeEncoder->dispatchThreadgroups(
            {groupsX, groupsY, groupsZ},
            {record->threadGroupSize[0], record->threadGroupSize[1], record->threadGroupSize[2]});
    EndComputeEncoding();
}

void GfxDeviceMetal::DispatchComputeProgramIndirect(ComputeProgram* program, ComputeBufferID arguments, uint32_t offset)
{
    auto* record = reinterpret_cast<ComputeProgramMetal*>(program);
    if (record == nullptr)
        return;
    ComputeBufferMetal* buffer = FindComputeBuffer(arguments);
    // The three counts are read at the call, and only from inside the buffer.
    if (buffer != nullptr && buffer->buffer != nullptr &&
        size_t(buffer->dataOffset) + offset + 12 <= buffer->buffer->length())
    {
        uint32_t groups[3];
        std::memcpy(groups, static_cast<uint8_t*>(buffer->buffer->contents()) + buffer->dataOffset + offset, 12);
        DispatchComputeProgram(program, groups[0], groups[1], groups[2]);
        return;
    }
    EndComputeEncoding();
}

// ---- Teardown ---------------------------------------------------------------------------------------

void GfxDeviceMetal::ReleaseDrawResources()
{
    m_Declarations.ClearDeclarations();
    for (auto& entry : m_PipelineCache)
        mtl::ReleaseAndClear(entry.second);
    m_PipelineCache.clear();
    for (auto& entry : m_DepthStencilCache)
        mtl::ReleaseAndClear(entry.second);
    m_DepthStencilCache.clear();
    for (auto& entry : m_ComputePipelineCache)
    {
        mtl::ReleaseAndClear(entry.second);
        entry.first->release();
    }
    m_ComputePipelineCache.clear();
    while (!m_ComputeBuffers.empty())
        DestroyComputeBuffer(m_ComputeBuffers.begin()->first);
    m_CurrentPipeline = nullptr;
    UnregisterGpuProgramCreatorsMetal();
}
