#include "Runtime/GfxDevice/metal/BuffersMetal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

BufferMetal::~BufferMetal()
{
    for (Copy& copy : copies)
        mtl::ReleaseAndClear(copy.buffer);
}

// ---- Index and vertex buffers ---------------------------------------------------------------------

GfxBuffer* GfxDeviceMetal::CreateIndexBuffer()
{
    auto* buffer = new BufferMetal(kGfxBufferIndex);
    RegisterBuffer(buffer);
    return buffer;
}

GfxBuffer* GfxDeviceMetal::CreateVertexBuffer()
{
    auto* buffer = new BufferMetal(kGfxBufferVertex);
    RegisterBuffer(buffer);
    return buffer;
}

void GfxDeviceMetal::DeleteBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    UnregisterBuffer(buffer);
    delete static_cast<BufferMetal*>(buffer);
}

void GfxDeviceMetal::UpdateBuffer(GfxBuffer* base, int32_t usage, int32_t mode, uint32_t size, const void* data,
                                  uint32_t flags)
{
    if (base == nullptr)
        return;
    auto* buffer = static_cast<BufferMetal*>(base);
    buffer->dynamic = usage != 0;
    const int fill = usage != 0 ? BufferMetal::kCopies : 1;
    for (int i = 0; i < fill; ++i)
    {
        BufferMetal::Copy& copy = buffer->copies[i];
        const bool replace = copy.buffer == nullptr || copy.buffer->length() != size || usage != buffer->usage ||
                             (usage != 1 && usage != 2);
        if (replace)
        {
            mtl::ReleaseAndClear(copy.buffer);
            copy.buffer = data != nullptr ? GetMetalDevice()->newBufferWithBytes(data, size, 0)
                                          : GetMetalDevice()->newBufferWithLength(size, 0);
        }
        else if (data != nullptr)
            std::memcpy(copy.buffer->contents(), data, size);
        if (copy.buffer != nullptr)
            buffer->SetBufferSize(static_cast<uint32_t>(copy.buffer->length()));
    }
    for (int i = fill; i < BufferMetal::kCopies; ++i)
        mtl::ReleaseAndClear(buffer->copies[i].buffer);
    if (usage == 0)
        buffer->current = 0;
    buffer->usage = usage;
    buffer->mode = mode;
    if (data != nullptr)
    {
        ++m_Stats.GetDrawStats().bufferUploads;
        ++m_Stats.GetDrawStats().uploadedBufferCount;
        m_Stats.GetDrawStats().uploadedBufferBytes += size;
    }
}

void* GfxDeviceMetal::BeginBufferWrite(GfxBuffer* base, uint32_t offset, uint32_t size)
{
    if (base == nullptr)
        return nullptr;
    auto* buffer = static_cast<BufferMetal*>(base);
    const uint32_t frame = m_FrameNumber.load();
    if (buffer->dynamic && static_cast<uint32_t>(buffer->lastWriteFrame) != frame)
    {
        buffer->lastWriteFrame = static_cast<int32_t>(frame);
        buffer->current = (buffer->current + 1) % BufferMetal::kCopies;
        BufferMetal::Copy& copy = buffer->copies[buffer->current];
        // The GPU may still read this copy: write into a new one that starts as its twin.
        if (copy.buffer != nullptr && static_cast<uint32_t>(copy.selectedFrame) > m_LastCompletedFrame.load())
        {
            mtl::Buffer* fresh =
                GetMetalDevice()->newBufferWithBytes(copy.buffer->contents(), copy.buffer->length(), 0);
            mtl::ReleaseAndClear(copy.buffer);
            copy.buffer = fresh;
        }
        copy.selectedFrame = static_cast<int32_t>(frame);
    }
    BufferMetal::Copy& copy = buffer->copies[buffer->current];
    if (copy.buffer == nullptr || static_cast<size_t>(offset) + size > copy.buffer->length())
        return nullptr;
    copy.writeOffset = offset;
    copy.writeLength = size;
    ++m_Stats.GetDrawStats().uploadedBufferCount;
    m_Stats.GetDrawStats().uploadedBufferBytes += buffer->GetBufferSize();
    return static_cast<uint8_t*>(copy.buffer->contents()) + offset;
}

void GfxDeviceMetal::EndBufferWrite(GfxBuffer* base, uint32_t)
{
    if (base == nullptr)
        return;
    BufferMetal::Copy& copy = static_cast<BufferMetal*>(base)->copies[static_cast<BufferMetal*>(base)->current];
    copy.writeOffset = copy.writeLength = -1;
}

void* GfxDeviceMetal::GetNativeIndexBufferPointer(GfxBuffer* buffer)
{
    return buffer != nullptr ? static_cast<BufferMetal*>(buffer)->CurrentMetalBuffer() : nullptr;
}

void* GfxDeviceMetal::GetNativeVertexBufferPointer(GfxBuffer* buffer)
{
    return GetNativeIndexBufferPointer(buffer);
}

void GfxDeviceMetal::SetBufferName(GfxBuffer* buffer, const char* name)
{
    if (buffer == nullptr || name == nullptr)
        return;
    if (mtl::Buffer* current = static_cast<BufferMetal*>(buffer)->CurrentMetalBuffer())
        current->setLabel(name);
}

// ---- Constant ring ----------------------------------------------------------------------------------

ConstantRingMetal::~ConstantRingMetal()
{
    for (mtl::Buffer*& buffer : m_Buffers)
        mtl::ReleaseAndClear(buffer);
}

void ConstantRingMetal::NextConstantBuffer(uint32_t frame, uint32_t completed)
{
    m_Current = (m_Current + 1) % m_Count;
    if (m_Buffers[m_Current] == nullptr || static_cast<uint32_t>(m_LastUse[m_Current]) > completed)
    {
        if (m_Count < kMaxBuffers && m_Buffers[m_Current] != nullptr)
        {
            // Open a slot here: the busy buffer and the ones after it move up.
            for (int32_t i = m_Count; i > m_Current; --i)
            {
                m_Buffers[i] = m_Buffers[i - 1];
                m_LastUse[i] = m_LastUse[i - 1];
            }
            m_Buffers[m_Current] = nullptr;
            ++m_Count;
        }
        // With all 64 in use the busy buffer is dropped: the command buffers using it hold it.
        mtl::ReleaseAndClear(m_Buffers[m_Current]);
        if (m_Device != nullptr)
        {
            m_Buffers[m_Current] = m_Device->newBufferWithLength(kBufferSize, 0);
            char label[32];
            std::snprintf(label, sizeof(label), "ConstBuffer_%i", static_cast<int>(frame));
            if (m_Buffers[m_Current] != nullptr)
                m_Buffers[m_Current]->setLabel(label);
        }
    }
    m_LastUse[m_Current] = static_cast<int32_t>(frame);
    m_Block = BlockState{m_Block.size, 0};
    m_Contents = m_Buffers[m_Current] != nullptr ? static_cast<uint8_t*>(m_Buffers[m_Current]->contents()) : nullptr;
    SetCursor(0);
}

void ConstantRingMetal::CopyToNextBuffer(uint32_t frame, uint32_t completed)
{
    // A ring shrunk to one buffer could replace the very buffer the block is copied from.
    mtl::Buffer* oldBuffer = mtl::Retain(m_Buffers[m_Current]);
    const uint8_t* oldBlock = m_Contents + Cursor();
    NextConstantBuffer(frame, completed);
    if (m_Contents != nullptr)
        CopyConstantBlock(m_Contents + Cursor(), oldBlock, m_Block.size);
    mtl::ReleaseAndClear(oldBuffer);
}

void ConstantRingMetal::CopyDrawBlockForwardSlowly(uint32_t frame, uint32_t completed)
{
    if (m_Block.size <= 0 || m_Contents == nullptr)
        return;
    // Carrying a block nobody reached: put it in place so it can be carried on.
    FinishCarry();
    if (Cursor() + 2 * m_Block.size > kBufferSize)
        CopyToNextBuffer(frame, completed);
    else
        m_Block = BlockState{m_Block.size, 1};
}

void ConstantRingMetal::EndFrameConstantRing(uint32_t completed)
{
    int32_t free = 0;
    for (int32_t i = 0; i < m_Count; ++i)
        if (m_Buffers[i] != nullptr && static_cast<uint32_t>(m_LastUse[i]) <= completed)
            ++free;
    m_MinimumFree = std::min(m_MinimumFree, free);
    if (++m_FramesCounted < 60)
        return;
    if (m_MinimumFree >= 2)
    {
        const int32_t remove = std::max(1, (m_MinimumFree - 1) / 3);
        for (int32_t n = 0; n < remove && m_Count > 1; ++n)
        {
            const int32_t slot = (m_Current + 1) % m_Count;
            mtl::ReleaseAndClear(m_Buffers[slot]);
            for (int32_t i = slot; i + 1 < m_Count; ++i)
            {
                m_Buffers[i] = m_Buffers[i + 1];
                m_LastUse[i] = m_LastUse[i + 1];
            }
            m_Buffers[m_Count - 1] = nullptr;
            m_LastUse[m_Count - 1] = 0;
            --m_Count;
            if (slot < m_Current)
                --m_Current;
        }
    }
    m_FramesCounted = 0;
    m_MinimumFree = kMaxBuffers;
}

uint64_t ConstantRingMetal::WrapBlockNumbers(uint64_t position)
{
    // After 2^32 blocks a number comes round again: forget every offset rather than let one that
    // old read as set.
    std::memset(m_Offsets, 0, sizeof(m_Offsets));
    return kOneBlock | uint32_t(position);
}

void ConstantRingMetal::StartFrame(uint32_t frame, uint32_t completed)
{
    NextConstantBuffer(frame, completed);
    ResetOffsets();
    m_Block = BlockState{};
}
