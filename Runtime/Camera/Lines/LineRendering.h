#pragma once
// What line and trail renderers share between building their geometry and drawing it: the
// per-renderer cache of the streamed chunk their vertices were last built into (and for which
// camera), the per-camera scheduling of geometry jobs into one shared chunk, and the render-node
// draw functions that draw a renderer's range of that chunk.
//
//     // the renderer kind's visible-renderers callback, once per camera after culling
//     ScheduleLineGeometry(renderers, count, camera, worldToCamera, &MyKind::Source);
//
// Main thread, except the jobs, which read only the records they hold a reference to.

#include <cstdint>

#include "Runtime/Camera/Lines/LineGeometry.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class BaseRenderer;
class Camera;
class DynamicVBO;
class LineParameters;
class RenderNodeQueue;
class ThreadSharedObject;
struct RenderNodeRequest;

struct LineGeometryCache
{
    DynamicVBOChunkHandle chunk = {nullptr, nullptr, 0xFFFFFFFFu, 0};
    uint32_t vertexByteOffset = 0;
    Matrix4x4f worldToCamera;
    Matrix4x4f worldToClip;
    uint32_t cullingMask = 0;

    LineGeometryCache();
    // Still holds this camera's vertices: a live chunk, and equal keys bit for bit.
    bool Matches(const DynamicVBO* vbo, uint32_t mask, const Matrix4x4f& view, const Matrix4x4f& clip) const;
};

struct LineRenderNodeData
{
    LineGeometryCache cache;
    uint32_t vertexCount;
};

// One renderer's share of a scheduling call, filled by the renderer kind.
struct LineGeometryJob
{
    LineParameters* params;     // one reference held
    ThreadSharedObject* points; // one reference held
    MemLabelIdentifier pointsLabel;
    uint32_t pointCount; // the points the builder gets
    Matrix4x4f toAlignment;
    Matrix4x4f fromAlignment;
    // Builds the point list the builder reads; null: `points` is a plain array of pointCount.
    void (*gather)(const LineGeometryJob& job, Vector3f* out);
    const Vector3f* positions; // plain arrays: the first point
    // Trails: ring slot of the oldest point, ring length and the object's current position.
    uint32_t tail;
    uint32_t ringLength;
    Vector3f current;
    LineVertex* destination; // filled by the device
};

// A renderer kind's part in scheduling: whether the renderer has geometry to build, where its
// cache is, and the filling of its job (references taken, points counted, matrices chosen).
struct LineGeometrySource
{
    bool (*hasGeometry)(BaseRenderer& renderer);
    LineGeometryCache& (*cache)(BaseRenderer& renderer);
    void (*fill)(BaseRenderer& renderer, const Matrix4x4f& worldToCamera, LineGeometryJob& job);
};

// Rebuilds the geometry of the renderers whose cache does not hold this camera's vertices, all
// into one chunk of the device's dynamic vertex buffer. No device: nothing happens.
void ScheduleLineGeometry(BaseRenderer* const* renderers, int32_t count, uint32_t cullingMask,
                          const Matrix4x4f& worldToCamera, const Matrix4x4f& worldToClip,
                          const LineGeometrySource& source);

// Adds the renderer's node through the base operation and attaches its node data; -1 when the
// base adds none or no page memory was had.
int32_t AddLineRenderNode(BaseRenderer& renderer, int32_t baseIndex, RenderNodeQueue& queue,
                          const RenderNodeRequest& request, const LineGeometryCache& cache, uint32_t vertexCount,
                          uint32_t batchingFlags);

void DrawLineRenderNode(const RenderNodeQueue& queue, uint32_t nodeIndex, void* drawState, int32_t subMesh);
void DrawLineRenderNodeBatch(const RenderNodeQueue& queue, const void* items, uint32_t count, void* drawState);
