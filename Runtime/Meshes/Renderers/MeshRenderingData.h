#pragma once
// Captured mesh data of one render node, and the operations that turn it into a device draw.
// A render node outlives neither its queue nor the data it captured: the capture holds counted
// references to the mesh's CPU and device records, so a mesh edited or destroyed after the queue
// was built still draws what it was when the camera flattened it.
//
//     MeshRenderingData* data = static_cast<MeshRenderingData*>(cursor.Allocate(sizeof(MeshRenderingData)));
//     CaptureMeshRenderingData(*data, mesh, nullptr, renderer.GetInstanceID(), nullptr, nullptr);
//     SubMeshDrawRange range;
//     MeshBuffers buffers;
//     if (GetSubMeshDrawRange(*data, channels, 0, buffers, range, 0)) device.DrawBuffers(...);
//     ReleaseMeshRenderingData(*data);
//
// Capture and release are safe on any thread; drawing runs on the thread that renders.

#include <cstdint>

#include "Runtime/Core/Utilities/ThreadSharedObject.h"
#include "Runtime/Meshes/MeshVertexFormat.h"

class GfxBuffer;
class Mesh;
class RenderNodeQueue;
class SharedMeshData;
class SharedMeshRenderingData;

// A counted device buffer that stands in for a mesh stream (a skinned renderer's output).
class SharedGeometryBuffer : public ThreadSharedObject
{
public:
    virtual GfxBuffer* GetBuffer() const = 0;
};

// No destructor: ReleaseMeshRenderingData drops the references.
struct MeshRenderingData
{
    SharedMeshData* sharedMeshData;
    SharedMeshData* additionalSharedMeshData;
    SharedMeshRenderingData* renderingData;
    SharedMeshRenderingData* additionalRenderingData;
    int32_t rendererInstanceID;
    SharedGeometryBuffer* stream0Replacement;
    SharedGeometryBuffer* extraStreamSource;
};

struct SubMeshDrawRange
{
    int32_t topology;
    uint32_t firstIndexByte;
    uint32_t indexCount;
    int32_t baseVertex;
    uint32_t firstVertex;
    uint32_t vertexCount;
    uint64_t reserved;
};

// What a draw callback receives as its pass state: it starts with the channels the bound pass
// reads (a pass state of null reads every channel the mesh has).
struct MeshDrawPassState
{
    uint32_t channels;
};

void CaptureMeshRenderingData(MeshRenderingData& data, Mesh& mesh, Mesh* additionalStreams, int32_t rendererInstanceID,
                              SharedGeometryBuffer* stream0Replacement, SharedGeometryBuffer* extraStreamSource);
void ReleaseMeshRenderingData(MeshRenderingData& data);

// mode 0 fills `buffers` afresh; another mode appends to what it holds, and bit 0 also leaves out
// the default streams and the declaration. True when there is an index buffer or a stream.
bool GatherMeshBuffers(const MeshRenderingData& data, uint32_t wantedChannels, MeshBuffers& buffers, uint32_t mode,
                       bool appendExtraStream);
// The range of one sub-mesh (an index past the last, or negative, takes the last); strips and
// quads use their triangle-list copy unless a tessellation stage wants them as they are.
bool GetSubMeshDrawRange(const MeshRenderingData& data, uint32_t wantedChannels, int32_t subMesh, MeshBuffers& buffers,
                         SubMeshDrawRange& range, uint32_t mode);

// The callbacks of mesh render nodes (their kind data is a MeshRenderingData).
void DrawMeshRenderNode(const RenderNodeQueue& queue, uint32_t nodeIndex, void* passState, int32_t subMesh);
void ReleaseMeshRenderNode(RenderNodeQueue& queue, uint32_t nodeIndex);
