#pragma once
// GenericDynamicVBO: the DynamicVBO over a device's ordinary vertex and index buffers.
//
// Usage 2 (sub-allocation): chunks are cut one after another out of a few large buffers that
// only grow (to powers of two, at least the minimum sizes) and are rewound every frame, so a
// steady frame allocates nothing. Usages 1 and 4: one buffer per chunk, resized to the request.
// The device keeps what a draw of an earlier chunk reads intact when a later chunk is written
// into the same buffer (its buffer writes are ordered after the draws already issued).

#include "Runtime/GfxDevice/DynamicVBO.h"

class GenericDynamicVBO : public DynamicVBO
{
public:
    // usage: 1, 2 or 4 (passed to the device with every buffer update); minimum sizes in bytes.
    GenericDynamicVBO(GfxDevice& device, int32_t usage, uint32_t minVertexBytes, uint32_t minIndexBytes);
    ~GenericDynamicVBO() override;

    void NewFrame(uint32_t previousFrameNumber) override;
    DynamicVBOChunk* GetChunkInfo(const DynamicVBOChunkHandle& handle, bool create) override;

    // What tests and benchmarks look at.
    uint32_t GetVertexBufferCount() const { return uint32_t(m_VertexBuffers.size()); }
    uint32_t GetIndexBufferCount() const { return uint32_t(m_IndexBuffers.size()); }
    GfxBuffer* GetVertexBuffer(uint32_t i) const { return m_VertexBuffers[i]; }
    GfxBuffer* GetIndexBuffer(uint32_t i) const { return m_IndexBuffers[i]; }

protected:
    void* GetVertexMemory(uint32_t bytes, const DynamicVBOChunkHandle& handle) override;
    void* GetIndexMemory(uint32_t bytes, const DynamicVBOChunkHandle& handle) override;
    void DrawChunkInternal(const DynamicVBOChunkHandle& handle, uint32_t wantedChannels, uint32_t availableChannels,
                           VertexDeclaration* declaration, const DrawBuffersRange* ranges, uint32_t rangeCount,
                           uint32_t stride) override;
    void ReleaseChunkInternal(const DynamicVBOChunkHandle& handle, uint32_t vertexCount, uint32_t indexCount) override;

private:
    void* GetMemory(bool index, uint32_t bytes, const DynamicVBOChunkHandle& handle);

    GfxDevice& m_Device;
    int32_t m_Usage;
    dynamic_array<GfxBuffer*> m_VertexBuffers;
    dynamic_array<GfxBuffer*> m_IndexBuffers;
    uint32_t m_VertexWritePos = 0;
    uint32_t m_IndexWritePos = 0;
    int32_t m_CurrentVertexBuffer = -1;
    int32_t m_CurrentIndexBuffer = -1;
    uint32_t m_MinVertexBytes;
    uint32_t m_MinIndexBytes;
};
