#pragma once
// Immediate mode: vertices sent one at a time (the script API's GL drawing, debug shapes) are
// written straight into a chunk of the device's DynamicVBO and drawn from there. ImmediateMode is
// the body every device runs for its Immediate* operations.
//
//     device.ImmediateBegin(kPrimitiveTriangles, nullptr);   // all channels 0-6
//     device.ImmediateColor(1, 0, 0, 1);
//     device.ImmediateVertex(0, 0, 0); device.ImmediateVertex(0, 1, 0); device.ImmediateVertex(1, 1, 0);
//     device.ImmediateEnd();
//
// A chunk holds 768 vertices; a full one is drawn and replaced without the caller noticing.
// Triangle strips and line strips continue into the next chunk from their last vertices, so no
// triangle or segment is lost at the seam.

#include <cstdint>

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;

class ImmediateMode
{
public:
    enum : uint32_t
    {
        kVertexFloats = 22, // position 3, normal 3, colour 4, four texture coordinates of 3
        kVertexBytes = kVertexFloats * 4,
        kChunkVertices = 768,
        kDefaultChannelMask = 0x7F,
    };

    explicit ImmediateMode(GfxDevice& device);

    // channels: the channels the vertices carry (those with a dimension); null: channels 0-6.
    void Begin(int32_t topology, const VertexChannelsInfo* channels);
    void Vertex(float x, float y, float z);
    void Normal(float x, float y, float z);
    void Color(float r, float g, float b, float a);
    // unit 0-3; others change nothing.
    void TexCoord(int32_t unit, float x, float y, float z);
    void TexCoordAll(float x, float y, float z);
    void End();
    // 0 a box with half-extent size, 1 a dodecahedron around a sphere of radius size.
    void Shape(float x, float y, float z, float size, int32_t shape);
    // Resets the current vertex; an open primitive stays open.
    void ResetCurrentVertex();

    bool IsOpen() const { return m_Write != nullptr; }
    uint32_t GetChunkVertexCount() const { return m_Count; }
    // The channel layout of the 88-byte vertex restricted to a mask.
    static VertexChannelsInfo ChannelsForMask(uint32_t mask);

private:
    bool BeginChunk();
    void DrawAndReleaseChunk();

    GfxDevice& m_Device;
    uint32_t m_ChannelMask = kDefaultChannelMask;
    int32_t m_Topology = kPrimitiveTriangles;
    DynamicVBOChunkHandle m_Chunk = {nullptr, nullptr, DynamicVBO::kInvalidId};
    uint8_t* m_Write = nullptr;
    uint32_t m_Count = 0;
    float m_Current[kVertexFloats];
    float m_Saved[kVertexFloats];
};
