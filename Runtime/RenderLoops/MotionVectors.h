#pragma once
// The motion-vector loop: fills a camera's motion-vector texture ("_CameraMotionVectorsTexture",
// two half floats per pixel: the screen-space motion since the previous frame, in texture
// coordinates). A full-screen pass writes the motion the camera's own movement causes, read back
// from the camera's depth texture; then every opaque object that moved by itself (or draws its
// own motion, or asks for none) is drawn again with a motion-vector pass that compares its current
// and previous positions. The object draws are sorted by a job and run as asynchronous device
// commands in chunks.
//
//     camera.SetDepthTextureMode(Camera::kDepthTexture | Camera::kMotionVectors);
//     ...
//     RenderMotionVectors(context);        // DoRenderLoop, after the opaque objects and the sky
//
// The texture is a temporary of the render (built-in slot 15); CleanupAfterRenderLoop returns it.
// Main thread, except the sort job.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/RenderLoops/RenderLoop.h"
#include "Runtime/Shaders/GlobalShaderState.h"

class Camera;
class RenderNodeQueue;
class Shader;
class SharedMaterialData;
namespace Velmar
{
class Pass;
class Shader;
} // namespace Velmar

// Built-in texture slot of the motion-vector texture.
constexpr int32_t kMotionVectorTextureSlot = 15;
// The motion-vector modes of renderers (renderer flag bits 10-11).
enum
{
    kMotionVectorsCameraOnly = 0,
    kMotionVectorsPerObject = 1,
    kMotionVectorsForceNoMotion = 2,
};
// The per-draw depth bias that lets an object's motion draw win over the camera pass's depth.
constexpr float kMotionVectorDepthBias = -0.001f;

// One object draw of the loop.
struct MotionVectorRecord
{
    const SharedMaterialData* materialData; // the object's own when its shader draws its motion, else the loop's
    Shader* shader;
    Velmar::Pass* pass; // the first motion-vector pass of the shader's active sub-shader
    int32_t passIndex;
    uint32_t objectIndex; // into the loop's copy of the opaque list
    Matrix4x4f previousViewProjection;
    Matrix4x4f previousWorld;
    Matrix4x4f nonJitteredViewProjection;
};

// The motion-vector shader's own pass, drawn for objects whose shader has none.
struct MotionVectorPassSource
{
    const SharedMaterialData* materialData = nullptr;
    Shader* shader = nullptr;
    Velmar::Pass* pass = nullptr;
    int32_t passIndex = -1;
};

// The object draws of one render. Reference counted: the loop holds one reference while it builds
// and schedules, the device commands another until they ran.
class MotionVectorRenderLoop : public GfxDeviceAsyncCommand::Arg
{
public:
    // Takes a context reference and a reference to `materialData` (may be null).
    MotionVectorRenderLoop(RenderLoopContext& context, SharedMaterialData* materialData);

    RenderLoopContext* context;
    dynamic_array<RenderObjectData> renderObjects;
    dynamic_array<MotionVectorRecord> records;
    SharedMaterialData* materialData;

protected:
    ~MotionVectorRenderLoop() override;
};

// One chunk of the object draws: its own pass context (with the per-draw values) and a context
// reference, both released after the chunk ran.
struct MotionVectorRenderLoopScratch : GfxDeviceAsyncCommand::ArgScratch
{
    MotionVectorRenderLoopScratch(const GlobalShaderState& global, RenderLoopContext& context, uint32_t begin,
                                  uint32_t end);
    using ArgScratch::Release;
    void Release() override;

    GlobalShaderState passContext;
    RenderLoopContext* context;
    uint32_t begin;
    uint32_t end;

protected:
    ~MotionVectorRenderLoopScratch() override;
};

// A graphics-settings motion-vector shader that the device runs, and a device that renders two
// half floats per pixel.
bool MotionVectorsSupported();
// The camera's non-jittered projection in the device's clip conventions times its world-to-camera.
Matrix4x4f ComputeNonJitteredViewProjection(Camera& camera);
// The index of the first motion-vector pass of the shader's active sub-shader, -1 when it has none.
int32_t FindMotionVectorPass(const Velmar::Shader* shader);
// A depth texture mode asking for both the depth texture and motion vectors.
bool CameraWantsMotionVectors(uint32_t depthTextureMode);

// Appends the records of the loop's objects, in list order: objects of mode 0 are skipped; an
// object without last-position data whose shader draws no motion of its own is skipped when it did
// not move (every world-matrix element within 0.00001 of the previous frame's) unless its mode is 2.
void BuildMotionVectorRecords(MotionVectorRenderLoop& loop, const RenderNodeQueue& queue,
                              const MotionVectorPassSource& fallback, const Matrix4x4f& previousViewProjection,
                              const Matrix4x4f& nonJitteredViewProjection);
// The draw order of the records (the opaque order without lighting keys).
bool MotionVectorRecordLess(const MotionVectorRenderLoop& loop, const RenderNodeQueue& queue,
                            const MotionVectorRecord& a, const MotionVectorRecord& b);
void SortMotionVectorRecordsJob(void* loop);

// The chunks of `recordCount` records for `workerCount` workers: max(1, workers) chunks wanted,
// each max(128, records / wanted + 1) long, the last taking the rest (at least one, maybe empty).
struct MotionVectorChunkRange
{
    uint32_t begin;
    uint32_t end;
};
void ComputeMotionVectorChunks(uint32_t recordCount, int32_t workerCount, dynamic_array<MotionVectorChunkRange>& out);

// The per-draw values of one record: "_HasLastPositionData", "_ForceNoMotion",
// "_MotionVectorDepthBias" and the three matrices.
void SetMotionVectorDrawProperties(const MotionVectorRecord& record, const RenderNode& node,
                                   ShaderPropertySheet& properties);

// Hands the chunks to the device once `fence` is done.
void ExecuteMotionVectorLoop(MotionVectorRenderLoop& loop, const JobFence& fence);
void MotionVectorChunk(GfxDeviceAsyncCommand::ArgScratch* scratch, const GfxDeviceAsyncCommand::Arg* loop);

// The whole loop for one camera render. False (nothing drawn, no texture) when the camera does not
// ask for depth and motion vectors, motion vectors are not supported, the render made no depth
// texture, or the shader lacks its passes.
bool RenderMotionVectors(RenderLoopContext& context);
// Forgets the motion-vector material (shut-down).
void ReleaseMotionVectorMaterial();
