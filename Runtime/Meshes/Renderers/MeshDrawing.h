#pragma once
// Direct mesh drawing for render loops, the immediate-mode GUI, text and command buffers, and the
// render-node callbacks of geometry rebuilt every frame in the dynamic vertex buffer (line and
// trail renderers).
//
//     MeshDrawPassState pass = {shaderChannels};
//     DrawMeshWithMatrix(pass, *mesh, world, -1, 0);     // every sub-mesh, world matrix restored after
//
// Main thread (the thread that renders through the main device).

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Meshes/Renderers/MeshRenderingData.h"

class Mesh;
class RenderNodeQueue;
struct Matrix4x4f;
struct Quaternionf;
struct Vector3f;

// The kind data of a dynamic-geometry render node: its vertices (position, colour, first texture
// coordinates; 24 bytes each) in a chunk of the dynamic vertex buffer.
struct DynamicGeometryNodeData
{
    DynamicVBOChunkHandle chunk;
    uint32_t firstVertexByte;
    uint32_t vertexCount;
};

// Draws one sub-mesh (clamped to the last) from gathered buffers; nothing for an empty range.
void DrawMeshWithBuffers(const MeshBuffers& buffers, const Mesh& mesh, const MeshDrawPassState& pass, int32_t subMesh);
// Gathers the channels the pass reads (uploading pending edits) and draws when there are indices.
void DrawMesh(const MeshDrawPassState& pass, Mesh& mesh, int32_t subMesh);
void DrawMeshForGUI(const MeshDrawPassState& pass, Mesh& mesh);
// subMesh -1 draws every sub-mesh in order. The device's world matrix is restored after.
void DrawMeshWithMatrix(const MeshDrawPassState& pass, Mesh& mesh, const Matrix4x4f& matrix, int32_t subMesh,
                        uint32_t transformType = 1);
void DrawMeshNow(const MeshDrawPassState& pass, Mesh& mesh, const Vector3f& position, const Quaternionf& rotation,
                 int32_t subMesh);

// Render-node callbacks of dynamic geometry: the node's kind data is a DynamicGeometryNodeData.
void DrawDynamicGeometryRenderNode(const RenderNodeQueue& queue, uint32_t nodeIndex, void* passState, int32_t subMesh);
// `items` is an array of `count` node indices (uint32_t); one draw of the first node's chunk.
void DrawDynamicGeometryRenderNodesBatched(const RenderNodeQueue& queue, const void* items, uint32_t count,
                                           void* passState);
