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

ConstantRingMetal::Storage::~Storage()
{
    for (mtl::Buffer*& buffer : buffers)
        mtl::ReleaseAndClear(buffer);
}

uint8_t* ConstantRingMetal::Storage::Next(uint32_t frame, uint32_t completed)
{
    current = (current + 1) % count;
    if (buffers[current] == nullptr || static_cast<uint32_t>(lastUse[current]) > completed)
    {
        if (count < kMaxBuffers && buffers[current] != nullptr)
        {
            // Open a slot here: the busy buffer and the ones after it move up.
            for (int32_t i = count; i > current; --i)
            {
                buffers[i] = buffers[i - 1];
                lastUse[i] = lastUse[i - 1];
            }
            buffers[current] = nullptr;
            ++count;
        }
        // With all 64 in use the busy buffer is dropped: the command buffers using it hold it.
        mtl::ReleaseAndClear(buffers[current]);
        if (device != nullptr)
        {
            buffers[current] = device->newBufferWithLength(kBufferSize, 0);
            char label[32];
            std::snprintf(label, sizeof(label), "ConstBuffer_%i", static_cast<int>(frame));
            if (buffers[current] != nullptr)
                buffers[current]->setLabel(label);
        }
    }
    lastUse[current] = static_cast<int32_t>(frame);
    return buffers[current] != nullptr ? static_cast<uint8_t*>(buffers[current]->contents()) : nullptr;
}

uint8_t* ConstantRingMetal::Storage::NextWithBlock(uint32_t frame, uint32_t completed, const uint8_t* block,
                                                   int32_t size)
{
    // A ring shrunk to one buffer could replace the very buffer the block is copied from.
    mtl::Buffer* oldBuffer = mtl::Retain(buffers[current]);
    uint8_t* contents = Next(frame, completed);
    if (contents != nullptr)
        CopyConstantBlock(contents, block, size);
    mtl::ReleaseAndClear(oldBuffer);
    return contents;
}

void ConstantRingMetal::Storage::EndFrame(uint32_t completed)
{
    int32_t free = 0;
    for (int32_t i = 0; i < count; ++i)
        if (buffers[i] != nullptr && static_cast<uint32_t>(lastUse[i]) <= completed)
            ++free;
    minimumFree = std::min(minimumFree, free);
    if (++framesCounted < 60)
        return;
    if (minimumFree >= 2)
    {
        const int32_t remove = std::max(1, (minimumFree - 1) / 3);
        for (int32_t n = 0; n < remove && count > 1; ++n)
        {
            const int32_t slot = (current + 1) % count;
            mtl::ReleaseAndClear(buffers[slot]);
            for (int32_t i = slot; i + 1 < count; ++i)
            {
                buffers[i] = buffers[i + 1];
                lastUse[i] = lastUse[i + 1];
            }
            buffers[count - 1] = nullptr;
            lastUse[count - 1] = 0;
            --count;
            if (slot < current)
                --current;
        }
    }
    framesCounted = 0;
    minimumFree = kMaxBuffers;
}

void ConstantRingMetal::CopyBlockBehind(uint8_t* block, int32_t size)
{
    CopyConstantBlock(block + size, block, size);
}
