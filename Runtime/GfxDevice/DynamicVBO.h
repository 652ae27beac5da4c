#pragma once
// DynamicVBO: per-frame chunks of shared vertex and index memory for geometry rebuilt every frame
// (batches, immediate mode, sprites, particles, UI). Every device offers one through
// GfxDevice::GetDynamicVBO; GenericDynamicVBO implements it over the device's own buffers.
//
//     DynamicVBO& vbo = *device.GetDynamicVBO();
//     DynamicVBOChunkHandle chunk = {nullptr, nullptr, 0xFFFFFFFF};   // kept by the caller
//     if (vbo.GetChunk(sizeof(Vertex), 4, 6, kPrimitiveTriangles, &chunk))
//     {
//         write 4 vertices to chunk.vertexData and 6 indices to chunk.indexData;
//         vbo.ReleaseChunk(chunk, 4, 6);
//         vbo.DrawChunk(chunk, wantedChannels, availableChannels, declaration);
//     }
//     AdvanceDynamicVBOFrame();   // once per frame: handles of the old frame become stale
//
// A chunk is written between GetChunk and ReleaseChunk, then drawn any number of times until its
// handle goes stale (the next frame) or, for handles valid in every frame, until the next
// NewFrame of its object. Handle ids come from an atomic counter, so several threads may ask for
// handles; the chunk records, buffers and write positions belong to the thread driving the device.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;

// The chunk's record kept by the implementation, one per handle id.
struct DynamicVBOChunk
{
    bool hasIndices;
    uint32_t vertexStride;
    uint32_t vertexCount;
    uint32_t indexCount;
    uint32_t topology; // 0xFFFFFFFF until set
    GfxBuffer* vertexBuffer;
    GfxBuffer* indexBuffer;
    uint32_t vertexByteOffset;
    uint32_t indexByteOffset;
};

// One draw out of a chunk; offsets are bytes from the chunk's own start.
struct DynamicVBODrawRange
{
    uint32_t vertexStride;
    uint32_t firstVertexByte;
    uint32_t vertexCount;
    uint32_t firstIndexByte;
    uint32_t indexCount;
};

class DynamicVBO
{
public:
    enum : uint32_t
    {
        kNoFrame = 0x80000000u,
        kInvalidId = 0xFFFFFFFFu,
    };

    DynamicVBO();
    virtual ~DynamicVBO();
    DynamicVBO(const DynamicVBO&) = delete;
    DynamicVBO& operator=(const DynamicVBO&) = delete;

    // Room for vertexCount vertices of vertexStride bytes and indexCount 16-bit indices; fills the
    // handle's write pointers (null for an empty side). False (both pointers null) when memory
    // cannot be had. A stale handle is replaced by a new one; a current one keeps its id.
    virtual bool GetChunk(uint32_t vertexStride, uint32_t vertexCount, uint32_t indexCount, uint32_t topology,
                          DynamicVBOChunkHandle* handle);
    // Closes the chunk with the counts actually written (at most those asked for).
    virtual void ReleaseChunk(const DynamicVBOChunkHandle& handle, uint32_t actualVertexCount,
                              uint32_t actualIndexCount);
    // Draws the chunk; ranges null or rangeCount 0: the whole chunk. wantedChannels: the channel
    // mask the pass's shader reads; availableChannels: those the chunk's vertices hold.
    virtual void DrawChunk(const DynamicVBOChunkHandle& handle, uint32_t wantedChannels, uint32_t availableChannels,
                           VertexDeclaration* declaration, const DynamicVBODrawRange* ranges = nullptr,
                           uint32_t rangeCount = 0);
    virtual void NewFrame(uint32_t previousFrameNumber);
    // The record of the handle (made when create is set); the base keeps none.
    virtual DynamicVBOChunk* GetChunkInfo(const DynamicVBOChunkHandle& handle, bool create) { return nullptr; }

    DynamicVBOChunkHandle NewChunkHandle();
    bool IsHandleValid(const DynamicVBOChunkHandle& handle) const;
    bool GetLastChunkResult() const { return m_LastChunkResult; }
    bool HasPersistentHandles() const { return m_PersistentHandles; }

    // The frame number all DynamicVBO objects share (starts at 0).
    static uint32_t GetFrameNumber();

protected:
    virtual void* GetVertexMemory(uint32_t bytes, const DynamicVBOChunkHandle& handle) = 0;
    virtual void* GetIndexMemory(uint32_t bytes, const DynamicVBOChunkHandle& handle) = 0;
    // ranges are the device's own: byte offsets still relative to the chunk.
    virtual void DrawChunkInternal(const DynamicVBOChunkHandle& handle, uint32_t wantedChannels,
                                   uint32_t availableChannels, VertexDeclaration* declaration,
                                   const DrawBuffersRange* ranges, uint32_t rangeCount, uint32_t stride) = 0;
    virtual void ReleaseChunkInternal(const DynamicVBOChunkHandle& handle, uint32_t vertexCount,
                                      uint32_t indexCount) = 0;
    // Whether the device draws quads itself; without them quads become triangle pairs.
    virtual bool DeviceHasQuads() const;

    void ConvertQuadsToTriangles(const DynamicVBOChunkHandle& handle, DynamicVBOChunk& chunk);

    dynamic_array<uint16_t> m_QuadIndices;
    bool m_LastChunkResult = false;
    bool m_PersistentHandles = false;
};

// Once per frame (the player loop's phase): handles of the frame before become stale, and the
// main device's DynamicVBONewFrame gets the previous frame number.
void AdvanceDynamicVBOFrame();
