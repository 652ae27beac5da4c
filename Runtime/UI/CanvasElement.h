#pragma once
// The records a canvas keeps for drawing: one CanvasElement per canvas renderer that draws through
// it (two for a renderer with a pop instruction) plus one marker per nested canvas, the slot by
// which a renderer finds its element, and CanvasBatchData, the canvas's batch output (draw
// commands, draw calls, the two shared buffers) that the batch jobs write and drawing reads.
//
//     CanvasElement& element = canvas.GetElements()[slot.elementIndex];
//     element.color = ColorRGBAf(1, 0, 0, 1);        // then the canvas rebuilds its batches
//
// Elements are written on the main thread only after the canvas's batch fence was waited for;
// the batch jobs read them while they run.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Math/ColorRGBAf.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/MinMaxAABB.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Meshes/SharedMeshData.h"

class GfxBuffer;
class ShaderPropertySheet;
class VertexDeclaration;
class CanvasBatchOwner;
class CanvasSharedBuffer;

namespace UI
{
class Canvas;
class CanvasRenderer;
} // namespace UI

enum
{
    kCanvasMaxSubmeshes = 8,
    kCanvasVertexStride = 60,
    kCanvasVertexChannelMask = 159,
};

// A rect vector pair: (min x, min y, -max x, -max y) and (max x, max y, -min x, -min y), so that
// "strictly overlaps" is four comparisons of one vector against the other.
inline void ComputeCanvasRectVectors(const MinMaxAABB& box, Vector4f& rect0, Vector4f& rect1)
{
    rect0 = Vector4f(box.m_Min.x, box.m_Min.y, -box.m_Max.x, -box.m_Max.y);
    rect1 = Vector4f(box.m_Max.x, box.m_Max.y, -box.m_Min.x, -box.m_Min.y);
}

struct CanvasElement
{
    int32_t materials[kCanvasMaxSubmeshes] = {};
    SubMesh submeshes[kCanvasMaxSubmeshes];
    int32_t usedCount = 0;
    int32_t textureID = 0;
    int32_t alphaTextureID = 0;
    Vector4f textureInfo = Vector4f(0, 0, 0, 0);
    SharedMeshData* meshData = nullptr; // one reference held
    int32_t selfIndex = 0;
    Matrix4x4f matrix = Matrix4x4f::identity;
    MinMaxAABB localBounds;
    MinMaxAABB canvasBounds;
    Vector4f rect0 = Vector4f(kInf, kInf, -kInf, -kInf);
    Vector4f rect1 = Vector4f(-kInf, -kInf, kInf, kInf);
    ColorRGBAf color = ColorRGBAf(1, 1, 1, 1);
    float inheritedAlpha = 1.0f;
    Vector4f clipRect = Vector4f(0, 0, 0, 0); // x, y, width, height
    uint8_t alphaOnlyTexture = 0;
    uint8_t clipEnabled = 0;
    uint8_t nestedCanvasMarker = 0;
    uint8_t flat = 1;
    uint8_t cull = 0;

    // The canvas bounds, rect vectors and flat byte from the local bounds and the matrix.
    void UpdateCanvasBounds();
    // Drops the mesh data reference.
    void ReleaseMeshData();

    static constexpr float kInf = __builtin_huge_valf();
};

// A renderer's link to its element: the owning canvas, the element's position and the back link's.
struct CanvasElementSlot
{
    UI::Canvas* owner = nullptr;
    int32_t elementIndex = -1;
    int32_t backLinkIndex = -1;
    int32_t absoluteDepth = -1;
    UI::CanvasRenderer* renderer = nullptr;
    bool isPop = false;
    bool IsAttached() const { return owner != nullptr; }
};

struct CanvasDrawCommand
{
    uint8_t nestedCanvasMarker = 0;
    int32_t materialID = 0;
    int32_t firstDrawCall = 0;
    int32_t drawCallCount = 0;
};

struct CanvasDrawCall
{
    ShaderPropertySheet* properties = nullptr; // one reference held
    uint32_t indexOffsetBytes = 0;
    uint32_t indexCount = 0;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
};

// What the batch jobs of one canvas write and drawing reads. Every reader calls
// UI::Canvas::CompleteBatchBuild first.
struct CanvasBatchData
{
    CanvasBatchData();
    ~CanvasBatchData();
    CanvasBatchData(const CanvasBatchData&) = delete;
    CanvasBatchData& operator=(const CanvasBatchData&) = delete;

    // Ends the last geometry job, releases every draw call's sheet, the pool and both buffers.
    void Release();
    // Releases the draw calls' sheets and empties the lists (the buffers and the pool stay).
    void ClearDrawCalls();

    dynamic_array<CanvasDrawCommand> commands;
    dynamic_array<CanvasDrawCall> drawCalls;
    dynamic_array<ShaderPropertySheet*> sheetPool; // one reference each held by the pool
    CanvasSharedBuffer* vertexBuffer = nullptr;    // one reference held
    CanvasSharedBuffer* indexBuffer = nullptr;
    uint32_t vertexBufferSize = 0;
    uint32_t indexBufferSize = 0;
    VertexDeclaration* vertexDeclaration = nullptr;
    MinMaxAABB bounds;
    JobFence batchFence;
    uint32_t geometryJobHandle = 0;
    bool hasGeometryJob = false;
    // The renderers drawing from these buffers are told when the buffers go away.
    CanvasBatchOwner* owner = nullptr;
    // Records skipped for 65,536 or more vertices in the last rebuild (read after the fence).
    int32_t oversizedRecords = 0;
};
