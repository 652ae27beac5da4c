#pragma once
// Dynamic batching: small meshes sharing a material are transformed into world space on the CPU,
// written with re-based indices into one chunk of the device's DynamicVBO and drawn once with an
// identity world matrix. DynamicBatcher is the body every device runs for BeginDynamicBatching,
// DynamicBatchMesh and EndDynamicBatching.
//
//     uint32_t wanted = 0x85;   // position, colour, tangent
//     device.BeginDynamicBatching(&wanted, available, stride, 0, totalVertices, totalIndices, kPrimitiveTriangles);
//     for (each mesh)
//         device.DynamicBatchMesh(DynamicBatchMatrix{world}, meshVertices, firstVertex, vertexCount, indices,
//                                 indexCount, 0);
//     device.EndDynamicBatching(0);
//
// A mesh's vertices are one interleaved stream whose channels lie in channel order (position,
// normal, colour, texture coordinates, tangent); the batch keeps the available ones, so its
// vertices have the mesh's layout minus the channels not asked for, and the batch's stride must
// be that size.

#include <cstdint>

#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;

struct DynamicBatchMatrix
{
    Matrix4x4f objectToWorld;
};

// One mesh's vertices: the first vertex of the mesh (not of the range), its stride and the
// channels' offsets in that one stream (dimension 0: absent).
struct DynamicBatchVertexData
{
    const uint8_t* vertices;
    uint32_t stride;
    VertexChannelsInfo channels;
};

// Transforms vertexCount vertices from firstVertex into dst, keeping the available channels;
// returns vertexCount.
uint32_t AppendBatchVertices(uint8_t* dst, const Matrix4x4f& matrix, const DynamicBatchVertexData& vertexData,
                             uint32_t firstVertex, uint32_t vertexCount, uint32_t availableChannels,
                             uint32_t transformFlags);

// The layout AppendBatchVertices writes for a mesh and a channel mask; returns its stride.
uint32_t BatchVertexLayout(const DynamicBatchVertexData& vertexData, uint32_t availableChannels,
                           VertexChannelsInfo& outChannels);

// The sprite renderers' variant: vertexCount source vertices of 20 bytes (position, then texture
// coordinate 0) become position, [normal], colour, texture coordinate, [tangent] in world space
// (the normal, the matrix's +z axis, when the channel mask holds channel 1; the tangent, its +x
// axis with w 1, when it holds channels 1 and 7: 24, 36 or 52 bytes a vertex);
// indices are copied with indexOffset added. Both write pointers are advanced.
void AppendSpriteGeometry(uint8_t*& vertexWrite, uint16_t*& indexWrite, uint32_t channelMask, const Matrix4x4f& matrix,
                          const uint8_t* sourceVertices, uint32_t vertexCount, const uint16_t* sourceIndices,
                          uint32_t indexCount, ColorRGBA32 color, uint16_t indexOffset);

class DynamicBatcher
{
public:
    void Begin(GfxDevice& device, const uint32_t* channelMask, uint32_t availableChannels, uint32_t stride,
               int32_t vertexFormat, uint32_t vertexCount, uint32_t indexCount, int32_t topology);
    void AddMesh(const DynamicBatchMatrix& matrix, const DynamicBatchVertexData& vertices, uint32_t firstVertex,
                 uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount, uint32_t transformFlags);
    void End(GfxDevice& device, uint32_t transformType);

    bool IsOpen() const { return m_Open; }

private:
    bool m_Open = false;
    uint64_t m_StartTicks = 0;
    uint32_t m_ChannelMask = 0;
    uint32_t m_AvailableChannels = 0;
    uint32_t m_Stride = 0;
    int32_t m_VertexFormat = 0;
    uint32_t m_VertexCount = 0;
    uint32_t m_IndexCount = 0;
    uint32_t m_TotalVertices = 0;
    uint32_t m_TotalIndices = 0;
    uint32_t m_TotalMeshes = 0;
    int32_t m_Topology = 0;
    DynamicVBOChunkHandle m_Chunk = {nullptr, nullptr, DynamicVBO::kInvalidId};
    uint8_t* m_VertexWrite = nullptr;
    uint16_t* m_IndexWrite = nullptr;
    VertexChannelsInfo m_Layout = {};
    bool m_HasLayout = false;
};
