#pragma once
// The batch building of one canvas on the job threads: every element becomes one record per
// submesh (PrepareCanvasElementsJob over element ranges, CombinePreparedElementsJob after them),
// the visible records get a depth from a coarse grid and are sorted so that records that do not
// overlap may share draw calls (SortCanvasElementsJob), the records are merged into draw commands
// and draw calls with their property sheets (GenerateCanvasBatchesJob, whose fence is the
// canvas's batch fence), and the device's geometry job writes the pre-transformed, pre-coloured
// vertices and rebased 16-bit indices into the canvas's two buffers (WriteCanvasGeometryJob).
//
//     CanvasBatchSettings settings{true, 0.1f, 120};
//     ScheduleCanvasBatchJobs(batch, count, elements, vertexTotal, indexTotal, settings, 1.0f);
//     ...
//     WaitForJobFence(batch.batchFence);                 // commands and draw calls are ready
//     GetGfxDevice().EndGeometryJob(batch.geometryJobHandle);   // the buffers are written
//
// Scheduling runs on the main thread, which must leave the elements alone until the batch fence
// is done. Different canvases batch in parallel.

#include <cstdint>

#include "Runtime/UI/CanvasElement.h"

struct CanvasBatchSettings
{
    bool notWorldSpace = true;
    float normalizedBucketSize = 0.1f; // 0 is taken as 0.1
    int32_t canvasBucketSize = 120;
};

// One record per visible (element, submesh).
struct CanvasBatchElement
{
    int32_t materialID;
    int32_t textureID;
    int32_t alphaTextureID;
    Vector4f textureInfo;
    SharedMeshData* meshData; // one reference owned by the record
    SubMesh submesh;
    int32_t sequenceIndex;
    Matrix4x4f matrix;
    Vector4f rect0;
    Vector4f rect1;
    MinMaxAABB canvasBounds;
    ColorRGBAf color;
    float inheritedAlpha;
    Vector4f clipRect;
    uint8_t clipEnabled;
    uint8_t alphaOnlyTexture;
    uint8_t nestedCanvasMarker;
    uint8_t flat;
    uint8_t cull;
    uint8_t visible;
};

struct CanvasSortKey
{
    int32_t sequenceIndex;
    int32_t depth;
    int32_t materialID;
    int32_t textureID;
    Vector4f textureInfo;
};

struct CanvasBatchEntry
{
    SharedMeshData* meshData; // one reference owned by a valid entry
    uint32_t firstVertex;
    uint32_t vertexCount;
    uint32_t indexOffsetBytes;
    uint32_t indexCount;
    Matrix4x4f matrix;
    ColorRGBAf color;
    uint32_t drawCallFirstVertex;
    uint8_t valid;
};

// Sorts `count` records in place of `records` into `sorted` (bucket size `bucketSize`).
void SortCanvasBatchElements(const CanvasBatchElement* records, int32_t count, int32_t bucketSize,
                             CanvasBatchElement* sorted);
// True when b cannot be drawn in one draw call after a.
bool CanvasBatchElementsDiffer(const CanvasBatchElement& a, const CanvasBatchElement& b);
// Schedules the four jobs; with no elements, vertices or indices only the draw output is emptied.
// Whether each material named by the elements exists is checked here, on the main thread, so the
// jobs never look objects up while the main thread may destroy them.
void ScheduleCanvasBatchJobs(CanvasBatchData& batch, int32_t elementCount, const CanvasElement* elements,
                             int32_t vertexTotal, int32_t indexTotal, const CanvasBatchSettings& settings,
                             float canvasAlpha);

// Whether the next geometry writes convert colours as linear (the active colour space); installed
// by whoever knows the colour space (null: gamma).
typedef bool CanvasColorSpaceQuery();
void SetCanvasLinearColorSpaceQuery(CanvasColorSpaceQuery* query);

// The UI vertex declaration of the device, made on first use.
VertexDeclaration* GetCanvasVertexDeclaration();
