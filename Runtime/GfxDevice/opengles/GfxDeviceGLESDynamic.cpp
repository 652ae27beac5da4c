// The GLES device's per-frame geometry: its DynamicVBO, immediate mode, dynamic batching and
// the geometry jobs that write into a DynamicVBO chunk. The bodies are the ones every device
// shares; this file gives them the device's buffers.
#include <algorithm>
#include <cstring>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/GfxDevice/GeometryJobLayout.h"
#include "Runtime/GfxDevice/GenericDynamicVBO.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlesCaps.h"

DynamicVBO* GfxDeviceGLES::CreateDynamicVBO()
{
    // Sub-allocated chunks where the driver handles partial updates of large buffers well, else
    // one buffer per chunk.
    if (GetGlesCaps().useChunkedDynamicVBO)
        return new GenericDynamicVBO(*this, 2, 0x100000, 0x10000);
    return new GenericDynamicVBO(*this, 1, 0, 0);
}

void GfxDeviceGLES::DynamicVBONewFrame(uint16_t frame)
{
    if (m_DynamicVBO != nullptr)
        m_DynamicVBO->NewFrame(frame);
}

void GfxDeviceGLES::DeleteDynamicVBO()
{
    delete m_DynamicVBO;
    m_DynamicVBO = nullptr;
}

// ---- Immediate mode ---------------------------------------------------------------------------

void GfxDeviceGLES::ImmediateShape(float x, float y, float z, float size, int32_t shape)
{
    m_Immediate.Shape(x, y, z, size, shape);
}

void GfxDeviceGLES::ImmediateVertex(float x, float y, float z)
{
    m_Immediate.Vertex(x, y, z);
}

void GfxDeviceGLES::ImmediateNormal(float x, float y, float z)
{
    m_Immediate.Normal(x, y, z);
}

void GfxDeviceGLES::ImmediateColor(float r, float g, float b, float a)
{
    m_Immediate.Color(r, g, b, a);
}

void GfxDeviceGLES::ImmediateTexCoordAll(float x, float y, float z)
{
    m_Immediate.TexCoordAll(x, y, z);
}

void GfxDeviceGLES::ImmediateTexCoord(int32_t unit, float x, float y, float z)
{
    m_Immediate.TexCoord(unit, x, y, z);
}

void GfxDeviceGLES::ImmediateBegin(int32_t topology, const VertexChannelsInfo* channels)
{
    m_Immediate.Begin(topology, channels);
}

void GfxDeviceGLES::ImmediateEnd()
{
    m_Immediate.End();
}

// ---- Dynamic batching -------------------------------------------------------------------------

void GfxDeviceGLES::BeginDynamicBatching(const uint32_t* channelMask, uint32_t availableChannels, uint32_t stride,
                                         int32_t vertexFormat, uint32_t vertexCount, uint32_t indexCount,
                                         int32_t topology)
{
    m_Batcher.Begin(*this, channelMask, availableChannels, stride, vertexFormat, vertexCount, indexCount, topology);
}

void GfxDeviceGLES::DynamicBatchMesh(const DynamicBatchMatrix& matrix, const DynamicBatchVertexData& vertices,
                                     uint32_t firstVertex, uint32_t vertexCount, const uint16_t* indices,
                                     uint32_t indexCount, uint32_t transformFlags)
{
    m_Batcher.AddMesh(matrix, vertices, firstVertex, vertexCount, indices, indexCount, transformFlags);
}

void GfxDeviceGLES::EndDynamicBatching(uint32_t transformType)
{
    m_Batcher.End(*this, transformType);
}

// ---- Geometry jobs into a DynamicVBO chunk ------------------------------------------------------

void GfxDeviceGLES::ScheduleDynamicVBOGeometryJobs(DynamicVBOGeometryJobFunc* jobFunction,
                                                   DynamicVBOGeometryJobReleaseFunc* releaseFunction,
                                                   DynamicVBOGeometryJobSet* jobSet, uint32_t count, int32_t topology,
                                                   DynamicVBOChunkHandle* outChunk)
{
    ScheduleDynamicVBOJobsOnSlots(jobFunction, releaseFunction, jobSet, count, topology, outChunk);
}
