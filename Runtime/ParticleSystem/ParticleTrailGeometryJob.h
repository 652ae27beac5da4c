#pragma once
// ParticleTrailGeometryJob: one renderer's particle trails for one camera, on a job thread. The
// render preparation fills one record per renderer whose system records trails; the graphics
// device runs ParticleTrailGeometryJob::Run with its part of the frame's trail chunk, and the
// job writes one triangle strip for all of the renderer's trails: each particle's ribbon runs
// from its current position through its recorded points, newest first, as wide and coloured as
// the trail module says along the trail and over the particle's life; ribbons are joined by
// repeated vertices.
//
//     ParticleTrailGeometryJob job;                  // filled by the preparation
//     std::vector<LineVertex> out(trails.trailVertexCount);
//     ParticleTrailGeometryJob::WriteTrails(job, out.data(), out.size());

#include <cstddef>
#include <cstdint>

#include "Runtime/Camera/Lines/LineGeometry.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"

struct DynamicVBOGeometryJobSet;
class MeshVertexFormat;

// Bytes of a trail vertex: position, colour, one texture coordinate (LineVertex).
constexpr uint32_t kParticleTrailVertexStride = 24;

struct ParticleTrailGeometryJob
{
    // The storage and the nine render modules; one reference of the storage is held.
    ParticleRenderGroup group;
    // Points to view space: the view matrix for world-space trails of a local system, else the
    // simulation-to-view matrix.
    Matrix4x4f trailViewMatrix;
    Matrix4x4f cameraToWorld;
    Matrix4x4f simulationToWorld;
    Vector3f emitterScale;
    bool sizeAffectsWidth;
    bool inheritParticleColor;
    bool meshMode;
    bool worldTrailsInLocalSystem;

    // Device entry: the instruction entry and record of index in set (a ParticleTrailJobList).
    static void Run(DynamicVBOGeometryJobSet* set, uint32_t index);
    static void ReleaseJobData(DynamicVBOGeometryJobSet* set);
    // 2 x points + 4 vertices for every live particle with points, at most capacity (what does
    // not fit is left out); returns how many were written.
    static size_t WriteTrails(const ParticleTrailGeometryJob& job, LineVertex* out, size_t capacity);
};

struct ParticleTrailJobList
{
    ParticleTrailGeometryJob* jobs;
    uint32_t count;
};

// The trail vertex format (position, colour, texture coordinate 0), registered at start-up.
MeshVertexFormat* GetParticleTrailVertexFormat();
