#include "Runtime/GfxDevice/DynamicVBO.h"

#include <atomic>
#include <cstring>

#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
// Shared by every DynamicVBO: handles carry the frame so a stale one is recognised anywhere.
uint32_t s_FrameNumber = 0;
std::atomic<uint32_t> s_FrameHandleCounter{0};
uint32_t s_FrameLocalHandleCounter = 0;

// Draw ranges of one DrawChunk live on the stack up to this many.
constexpr uint32_t kStackRanges = 62;
} // namespace

DynamicVBO::DynamicVBO() : m_QuadIndices(kMemTempAlloc)
{
    m_PersistentHandles = !Thread::CurrentThreadIsMainThread();
}

DynamicVBO::~DynamicVBO() = default;

uint32_t DynamicVBO::GetFrameNumber()
{
    return s_FrameNumber;
}

bool DynamicVBO::DeviceHasQuads() const
{
    return GetGraphicsCaps().hasNativeQuads;
}

DynamicVBOChunkHandle DynamicVBO::NewChunkHandle()
{
    DynamicVBOChunkHandle handle = {nullptr, nullptr, kInvalidId};
    if (m_PersistentHandles)
    {
        handle.handle = s_FrameLocalHandleCounter++;
        handle.frame = kNoFrame;
    }
    else
    {
        handle.handle = s_FrameHandleCounter.fetch_add(1, std::memory_order_relaxed);
        handle.frame = s_FrameNumber & ~kNoFrame;
    }
    return handle;
}

bool DynamicVBO::IsHandleValid(const DynamicVBOChunkHandle& handle) const
{
    if (handle.handle == kInvalidId)
        return false;
    if (m_PersistentHandles)
        return true;
    return (handle.frame & kNoFrame) != 0 || handle.frame == (s_FrameNumber & ~kNoFrame);
}

bool DynamicVBO::GetChunk(uint32_t vertexStride, uint32_t vertexCount, uint32_t indexCount, uint32_t topology,
                          DynamicVBOChunkHandle* handle)
{
    const bool stale = handle->handle == kInvalidId || (!m_PersistentHandles && (handle->frame & kNoFrame) == 0 &&
                                                        handle->frame != (s_FrameNumber & ~kNoFrame));
    if (stale)
        *handle = NewChunkHandle();
    DynamicVBOChunk* chunk = GetChunkInfo(*handle, true);
    if (chunk == nullptr)
    {
        handle->vertexData = handle->indexData = nullptr;
        m_LastChunkResult = false;
        return false;
    }
    chunk->vertexStride = vertexStride;
    chunk->vertexCount = vertexCount;
    chunk->indexCount = indexCount;
    chunk->topology = topology;
    chunk->hasIndices = indexCount != 0;
    chunk->vertexBuffer = nullptr;
    chunk->indexBuffer = nullptr;

    // Byte counts in 64 bits: a request whose size does not fit the buffers' 32-bit offsets fails.
    const uint64_t vertexBytes = uint64_t(vertexStride) * vertexCount;
    const uint64_t indexBytes = uint64_t(indexCount) * 2;
    bool ok = vertexBytes <= 0x7FFFFFFFu && indexBytes <= 0x7FFFFFFFu;
    handle->vertexData = handle->indexData = nullptr;

    const bool emulateQuads = topology == kPrimitiveQuads && !DeviceHasQuads();
    if (ok && emulateQuads)
    {
        // The caller writes quad corners here; ReleaseChunk turns them into triangle indices.
        m_QuadIndices.resize_uninitialized(indexCount);
        handle->indexData = indexCount != 0 ? m_QuadIndices.data() : nullptr;
    }
    if (ok && vertexBytes != 0)
    {
        handle->vertexData = GetVertexMemory(uint32_t(vertexBytes), *handle);
        ok = handle->vertexData != nullptr;
    }
    if (ok && indexBytes != 0 && !emulateQuads)
    {
        handle->indexData = GetIndexMemory(uint32_t(indexBytes), *handle);
        ok = handle->indexData != nullptr;
    }
    if (!ok)
    {
        ReleaseChunkInternal(*handle, 0, 0);
        handle->vertexData = handle->indexData = nullptr;
    }
    m_LastChunkResult = ok;
    return ok;
}

void DynamicVBO::ConvertQuadsToTriangles(const DynamicVBOChunkHandle& handle, DynamicVBOChunk& chunk)
{
    const uint32_t corners = chunk.hasIndices ? chunk.indexCount : chunk.vertexCount;
    if (corners == 0)
        return;
    const uint32_t quads = corners / 4;
    const uint32_t triangleIndices = quads * 6;
    uint16_t* out = nullptr;
    if (triangleIndices != 0)
        out = static_cast<uint16_t*>(GetIndexMemory(quads * 12, handle));
    if (out == nullptr)
    {
        // No index memory: nothing of the chunk can be drawn as triangles.
        chunk.hasIndices = true;
        chunk.indexCount = 0;
        chunk.topology = kPrimitiveTriangles;
        return;
    }
    const uint16_t* source = chunk.hasIndices ? m_QuadIndices.data() : nullptr;
    for (uint32_t q = 0; q < quads; ++q)
    {
        uint16_t c[4];
        for (uint32_t k = 0; k < 4; ++k)
            c[k] = source != nullptr ? source[q * 4 + k] : uint16_t(q * 4 + k);
        const uint16_t triangles[6] = {c[0], c[1], c[2], c[0], c[2], c[3]};
        std::memcpy(out + q * 6, triangles, sizeof(triangles));
    }
    chunk.hasIndices = true;
    chunk.indexCount = triangleIndices;
    chunk.topology = kPrimitiveTriangles;
}

void DynamicVBO::ReleaseChunk(const DynamicVBOChunkHandle& handle, uint32_t actualVertexCount,
                              uint32_t actualIndexCount)
{
    DynamicVBOChunk* chunk = GetChunkInfo(handle, false);
    if (chunk == nullptr)
        return;
    // Never more than was asked for: the memory behind the chunk ends there.
    chunk->vertexCount = std::min(chunk->vertexCount, actualVertexCount);
    chunk->indexCount = std::min(chunk->indexCount, actualIndexCount);
    if (chunk->topology == kPrimitiveQuads && !DeviceHasQuads())
    {
        ConvertQuadsToTriangles(handle, *chunk);
        m_QuadIndices.clear_dealloc();
    }
    ReleaseChunkInternal(handle, chunk->vertexCount, chunk->indexCount);
}

void DynamicVBO::DrawChunk(const DynamicVBOChunkHandle& handle, uint32_t wantedChannels, uint32_t availableChannels,
                           VertexDeclaration* declaration, const DynamicVBODrawRange* ranges, uint32_t rangeCount)
{
    const DynamicVBOChunk* chunk = GetChunkInfo(handle, false);
    if (chunk == nullptr || !IsHandleValid(handle))
        return;
    if ((chunk->hasIndices && chunk->indexCount == 0) || chunk->vertexCount == 0)
        return;
    DynamicVBODrawRange whole;
    if (ranges == nullptr || rangeCount == 0)
    {
        whole = {chunk->vertexStride, 0, chunk->vertexCount, 0, chunk->indexCount};
        ranges = &whole;
        rangeCount = 1;
    }
    DrawBuffersRange stackRanges[kStackRanges];
    dynamic_array<DrawBuffersRange> heapRanges(kMemTempAlloc);
    DrawBuffersRange* device = stackRanges;
    if (rangeCount > kStackRanges)
    {
        heapRanges.resize_uninitialized(rangeCount);
        device = heapRanges.data();
    }
    for (uint32_t i = 0; i < rangeCount; ++i)
    {
        DrawBuffersRange& out = device[i];
        out = {};
        out.topology = int32_t(chunk->topology);
        out.vertexCount = ranges[i].vertexCount;
        out.instanceCount = 1;
        if (chunk->hasIndices)
        {
            out.firstIndexByte = ranges[i].firstIndexByte;
            out.indexCount = ranges[i].indexCount;
            out.baseVertex = ranges[i].firstVertexByte;
            out.firstVertex = 0;
        }
        else
            out.firstVertex = ranges[i].firstVertexByte;
    }
    DrawChunkInternal(handle, wantedChannels, availableChannels, declaration, device, rangeCount,
                      ranges[0].vertexStride);
}

void DynamicVBO::NewFrame(uint32_t previousFrameNumber)
{
    s_FrameLocalHandleCounter = 0;
}

void AdvanceDynamicVBOFrame()
{
    const uint32_t previous = s_FrameNumber;
    s_FrameHandleCounter.store(0, std::memory_order_relaxed);
    ++s_FrameNumber;
    if (IsGfxDevice())
        GetGfxDevice().DynamicVBONewFrame(uint16_t(previous));
}
