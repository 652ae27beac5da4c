#pragma once
// ThreadedDynamicVBO: the DynamicVBO a device client hands out. While the client records its
// calls, a chunk is written into scratch memory here; releasing it streams the bytes to the worker,
// which fills a chunk of the real device's DynamicVBO with them (kGfxCmdDynamicVBOChunk), and a
// draw is replayed there (kGfxCmdDynamicVBODraw). While the client forwards, every call goes to the
// real device's DynamicVBO.

#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/DynamicVBO.h"

class GfxDeviceClient;

class ThreadedDynamicVBO final : public DynamicVBO
{
public:
    explicit ThreadedDynamicVBO(GfxDeviceClient& client) : m_Client(client) {}

    bool GetChunk(uint32_t vertexStride, uint32_t vertexCount, uint32_t indexCount, uint32_t topology,
                  DynamicVBOChunkHandle* handle) override;
    void ReleaseChunk(const DynamicVBOChunkHandle& handle, uint32_t actualVertexCount,
                      uint32_t actualIndexCount) override;
    void DrawChunk(const DynamicVBOChunkHandle& handle, uint32_t wantedChannels, uint32_t availableChannels,
                   VertexDeclaration* declaration, const DynamicVBODrawRange* ranges = nullptr,
                   uint32_t rangeCount = 0) override;

protected:
    // The chunk operations above do all the work.
    void* GetVertexMemory(uint32_t, const DynamicVBOChunkHandle&) override { return nullptr; }
    void* GetIndexMemory(uint32_t, const DynamicVBOChunkHandle&) override { return nullptr; }
    void DrawChunkInternal(const DynamicVBOChunkHandle&, uint32_t, uint32_t, VertexDeclaration*,
                           const DrawBuffersRange*, uint32_t, uint32_t) override
    {
    }
    void ReleaseChunkInternal(const DynamicVBOChunkHandle&, uint32_t, uint32_t) override {}

private:
    DynamicVBO* RealVBO() const;

    GfxDeviceClient& m_Client;
    std::vector<uint8_t> m_Vertices;
    std::vector<uint16_t> m_Indices;
    uint32_t m_LastVertexCount = 0;
    uint32_t m_LastIndexCount = 0;
    uint32_t m_Stride = 0;
    uint32_t m_Topology = 0;
};
