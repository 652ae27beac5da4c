#pragma once
// Depth and replacement-shader passes: objects drawn without lighting into a camera's auxiliary
// textures. The depth pass draws each opaque object with its shader's shadow-caster pass; the
// camera fills its depth texture ("_CameraDepthTexture", depth texture mode bit 1) with it before
// its own render. The replacement pass draws each object with the sub-shader of a replacement
// shader that a shader tag chooses. Both build a list of items, sort it by a packed 64-bit key and
// draw it in chunks through a BatchRenderer.
//
//     dynamic_array<DepthItem> items(kMemTempJobAlloc);
//     BuildDepthItems(queue, worldToCamera, ReplacementShader(), items);
//     DrawDepthItems(queue, worldToCamera, items, passContext);
//
// Each pass is a record the device's asynchronous commands share (DepthPass, ReplacementPass):
// the main thread builds the items, a job sorts them, and the chunks draw after the sort. Main
// thread, except the sort job and the chunks.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/RenderLoops/RenderLoop.h"
#include "Runtime/Shaders/GlobalShaderState.h"

class CullResults;
class SharedRendererScene;

struct DepthItem
{
    uint64_t key;
    uint32_t nodeIndex;
    int32_t subShader;
    Shader* shader;
    int32_t materialSlot;
    // Drawn with culling off whatever its pass says (a renderer that casts two-sided shadows: its
    // back faces must reach the shadow map too).
    bool twoSided = false;
};

struct ReplacementItem
{
    uint64_t key;
    uint32_t nodeIndex;
    int32_t subShader;
    Shader* shader;
    int32_t materialSlot;
    float lodFade;
    uint32_t sortingKey;
    uint16_t secondaryPriority;
};

// Sub-shader (bits 56-63), batch mesh key of static batches (42-55, else all ones), the top 10 bits
// of the depth (32-41), material identifier >> 1 (24-31), first static-batch sub-mesh (16-23),
// batch mesh key (0-15).
uint64_t PackDepthSortKey(int32_t subShader, const RenderNode& node, float depth, int32_t materialID);

// One item per opaque material slot (queue 2500 or less) whose sub-shader has a shadow-caster pass.
void BuildDepthItems(const RenderNodeQueue& queue, const Matrix4x4f& worldToCamera,
                     const ReplacementShader& replacement, dynamic_array<DepthItem>& out);
void BuildDepthItemsForObjects(const RenderNodeQueue& queue, const dynamic_array<RenderObjectData>& objects,
                               const ReplacementShader& replacement, dynamic_array<DepthItem>& out);
// Every slot of one node that has a shadow-caster pass (shadow maps: the caller chose the node).
void AppendNodeDepthItems(const RenderNodeQueue& queue, uint32_t nodeIndex, const Matrix4x4f& worldToView,
                          dynamic_array<DepthItem>& out);
// One item per material slot (no queue limit) whose shader has a sub-shader for the tag.
void BuildReplacementItems(const RenderNodeQueue& queue, const Matrix4x4f& worldToCamera, Shader& shader,
                           int32_t tagIndex, dynamic_array<ReplacementItem>& out);
void BuildReplacementItemsForObjects(const RenderNodeQueue& queue, const dynamic_array<RenderObjectData>& objects,
                                     Shader& shader, int32_t tagIndex, dynamic_array<ReplacementItem>& out);
// The tag map's index of `name`; -1 for an empty name.
int32_t ReplacementTagIndex(const char* name);

bool DepthItemLess(const DepthItem& a, const DepthItem& b);
bool ReplacementItemLess(const ReplacementItem& a, const ReplacementItem& b);

// Chunks of a pass: min(parallel ? workers : 1, items / 256 + 1); the last takes the rest.
int32_t ComputeDepthPassChunkCount(int32_t itemCount, bool parallel, int32_t workerCount);

// The chunks of a pass of `itemCount` items: ComputeDepthPassChunkCount of them, items / chunks
// each, the last taking the rest.
struct DepthPassChunkRange
{
    uint32_t first;
    uint32_t count;
};
void ComputeDepthPassChunks(uint32_t itemCount, bool parallel, int32_t workerCount,
                            dynamic_array<DepthPassChunkRange>& out);

// One depth pass: its items, the sort job's fence, the camera's view, the batching flags. Holds a
// reference to the shared scene whose queue it draws (none for a queue given directly).
class DepthPass : public GfxDeviceAsyncCommand::Arg
{
public:
    DepthPass(SharedRendererScene* scene, const RenderNodeQueue& queue, const Matrix4x4f& worldToCamera);

    SharedRendererScene* scene;
    const RenderNodeQueue* queue;
    dynamic_array<DepthItem> items;
    JobFence fence;
    Matrix4x4f worldToCamera;
    int32_t shadowProjection = 0;
    bool dynamicBatching = true;
    bool instancing = true;

protected:
    ~DepthPass() override;
};

class ReplacementPass : public GfxDeviceAsyncCommand::Arg
{
public:
    ReplacementPass(SharedRendererScene* scene, const RenderNodeQueue& queue, const Matrix4x4f& worldToCamera);

    SharedRendererScene* scene;
    const RenderNodeQueue* queue;
    dynamic_array<ReplacementItem> items;
    JobFence fence;
    Matrix4x4f worldToCamera;
    bool dynamicBatching = true;

protected:
    ~ReplacementPass() override;
};

// One chunk of either pass: a copy of the pass context and its item range.
struct DepthOrReplacementPassScratch : GfxDeviceAsyncCommand::ArgScratch
{
    DepthOrReplacementPassScratch(const GlobalShaderState& state, uint32_t first, uint32_t count);
    using ArgScratch::Release;
    void Release() override;

    GlobalShaderState passContext;
    uint32_t first;
    uint32_t count;

protected:
    ~DepthOrReplacementPassScratch() override = default;
};
void DepthPassChunk(GfxDeviceAsyncCommand::ArgScratch* scratch, const GfxDeviceAsyncCommand::Arg* pass);
void ReplacementPassChunk(GfxDeviceAsyncCommand::ArgScratch* scratch, const GfxDeviceAsyncCommand::Arg* pass);

// The passes over the scene's whole queue, or over a list of objects (depth: the opaque slots
// with a shadow-caster pass; replacement: the slots the tag finds a sub-shader for). `noBatching`
// turns dynamic batching off for the pass.
void RenderDepthPass(SharedRendererScene& scene, const Matrix4x4f& worldToCamera, const ReplacementShader& replacement,
                     bool noBatching, GlobalShaderState& passContext);
void RenderDepthPassForObjects(const dynamic_array<RenderObjectData>& objects, SharedRendererScene& scene,
                               const Matrix4x4f& worldToCamera, const ReplacementShader& replacement, bool noBatching,
                               GlobalShaderState& passContext);
void RenderReplacementPass(SharedRendererScene& scene, const Matrix4x4f& worldToCamera, Shader& shader,
                           const char* tagName, GlobalShaderState& passContext);
void RenderReplacementPassForObjects(const dynamic_array<RenderObjectData>& objects, SharedRendererScene& scene,
                                     const Matrix4x4f& worldToCamera, Shader& shader, const char* tagName,
                                     GlobalShaderState& passContext);

// Objects drawn by the forward loop added to the depth textures a deferred loop made: into the
// depth (unless `skipDepth`) when the camera wants its depth texture, into the depth-normals
// (the "RenderType" replacement of the graphics settings' depth-normals shader) when it wants
// those, tested against `depth` so that nearer deferred objects keep their pixels. The camera's
// target is bound again afterwards. Nothing without a depth texture or objects. Returns the
// depth-normals draws (tests).
uint32_t RenderForwardObjectsIntoDepthTextures(RenderLoopContext& context, RenderTexture* depth,
                                               RenderTexture* depthNormals,
                                               const dynamic_array<RenderObjectData>& objects, bool skipDepth,
                                               GlobalShaderState& passContext);

// Sorts and draws: the view matrix is the pass's, "quellin_LightShadowBias" zero, SHADOWS_DEPTH on.
void DrawDepthItems(const RenderNodeQueue& queue, const Matrix4x4f& worldToCamera, dynamic_array<DepthItem>& items,
                    GlobalShaderState& passContext);
void DrawReplacementItems(const RenderNodeQueue& queue, const Matrix4x4f& worldToCamera,
                          dynamic_array<ReplacementItem>& items, GlobalShaderState& passContext);

// The camera's depth texture before its render (depth texture mode bit 1, or cascaded shadows of
// the main light on the graphics tier, collected in screen space from it): a temporary
// "Camera DepthTexture" of the camera's size drawn with the depth pass and bound as the global
// "_CameraDepthTexture". Nothing without a device that renders depth textures.
void RenderCameraDepthTexture(RenderLoop& loop, CullResults& results);
void ReleaseCameraDepthTexture(RenderLoop& loop);
