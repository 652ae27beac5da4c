#pragma once
// The forward loop: every object is drawn once per shader pass that applies to it, lit by a few
// lights chosen per object. Per-object light lists are computed by jobs before the loop runs
// (ScheduleForwardLightLists); RenderCameraForward turns each object into pass entries, builds
// its light set-up, sorts the entries (opaque: by state, front to back; transparent: back to
// front) and draws them in chunks through a BatchRenderer, interleaving the custom-draw nodes by
// render queue.
//
//     ForwardLightLists lists;
//     ScheduleForwardLightLists(1, queue, activeLights, lists);
//     RenderCameraForward(context, context.opaqueObjects, results, true, false, true, 0);
//
// Opaque lists draw the shadow maps of the shadowed lights that light their receivers first
// (ForwardShadows.h); transparent lists never use shadows.

#include <cstdint>

#include "Runtime/Camera/Lights/ForwardObjectLights.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/RenderLoops/ForwardShadows.h"
#include "Runtime/RenderLoops/RenderJobState.h"
#include "Runtime/RenderLoops/RenderLoop.h"
#include "Runtime/Shaders/GlobalShaderState.h"

class ActiveLights;
class CullResults;
class RenderNodeQueue;
class GlobalShaderState;
namespace Velmar
{
class Pass;
class Shader;
}

// Jobs for `objects` x `lights` pairs: about 500 pairs per job, at most 16, 1 without workers.
int32_t ComputeForwardLightListJobCount(int32_t objects, int32_t lights);
// Schedules the light-list jobs over the node queue; nothing (empty lists) when there is no node or
// no light. `probes` tells whether nodes are lit by probes (null: none are).
void ScheduleForwardLightLists(int32_t renderingPath, const RenderNodeQueue& queue, const ActiveLights& lights,
                               const LightProbeData* probes, ForwardLightLists& out);

// One object and shader pass to draw.
struct ForwardPassEntry
{
    Velmar::Pass* pass;
    uint32_t objectIndex;
    uint32_t passFlags; // bits 0-7 pass index, 8-15 light mode, 24 first pass, 25 several, 27 lightmapped or probe-lit
};
enum
{
    kForwardEntryFirstPass = 1u << 24,
    kForwardEntryManyPasses = 1u << 25,
    kForwardEntryGrabPass = 1u << 26,
    kForwardEntryLitByMaps = 1u << 27,
};

// The sort orders of the pass entries. `objects` and `queue` are the loop's.
struct ForwardSortData
{
    const RenderObjectData* objects;
    const RenderNodeQueue* queue;
    bool distanceSort;
};
bool ForwardOpaqueLess(const ForwardSortData& data, const ForwardPassEntry& a, const ForwardPassEntry& b);
bool ForwardTransparentLess(const ForwardSortData& data, const ForwardPassEntry& a, const ForwardPassEntry& b);

// Whether a pass of light mode `lightMode` draws an object. qualityFlag off hides passes whose
// flag bit 0 is set.
bool PassAppliesToObject(bool qualityFlag, uint32_t passFlags, int32_t lightMode, bool lightmapped,
                         bool deviceLightmapCapability, bool vertexLit, bool hasAdditionalLights);

// Lighting state of consecutive objects: the light set-up block (null: none) and a light key.
struct ForwardLightingState
{
    const void* references[3] = {nullptr, nullptr, nullptr};
    uint64_t lightKey = 0;
    const ForwardLightsBlock* lights = nullptr;
};
bool ForwardLightingStateDiffers(const ForwardLightingState& a, const ForwardLightingState& b);

// A node that draws itself, placed among the objects by its render queue.
struct CustomDrawNode
{
    uint32_t nodeIndex;
    int32_t queue;
    void (*draw)(const RenderNodeQueue& queue, uint32_t nodeIndex, void* passState);
};

// What one call of the loop did (tests read it).
struct ForwardLoopStats
{
    uint32_t passEntries = 0;
    uint32_t skippedObjects = 0;
    uint32_t chunks = 0;
    bool dynamicBatching = false;
    bool shadows = false;
};

// How the passes split into chunks: by the worker count (the default), or always one chunk (a
// test switch: the pictures must not depend on it).
enum RenderLoopChunking
{
    kRenderLoopChunkByWorkers = 0,
    kRenderLoopChunkSingle = 1,
};
// `workers` above 0 stands in for the job queue's worker count.
void SetRenderLoopChunking(RenderLoopChunking mode, int32_t workers = 0);
RenderLoopChunking GetRenderLoopChunking();
// The worker count the chunks are made for.
int32_t GetRenderLoopChunkWorkers();
// Whether a pass's state is split over the workers: chunking by workers with more than one.
bool RenderLoopSplitsIntoJobs();

// One chunk's range of entries.
struct ForwardChunkRange
{
    uint32_t begin;
    uint32_t end;
};
// The chunks of `entryCount` pass entries: one with a grab pass, else `workerCount` when the pass
// is split into jobs, else one; each max(128, entries / n + 1) long, the last taking the rest.
void ComputeForwardChunks(uint32_t entryCount, int32_t workerCount, bool grabPass, bool splitIntoJobs,
                          dynamic_array<ForwardChunkRange>& out);

// Per object of a loop: where its light set-up lies in the lighting buffer, and its flags.
struct ForwardObjectLighting
{
    uint32_t blockOffset;
    uint8_t flags; // bit 0 lightmapped, bit 1 vertex-lit, bit 2 probe-lit, bit 3 receives shadows
};

// One object of a forward camera: the sub-shader it draws with and its light set-up.
struct ForwardObjectSetup
{
    int32_t subShader = -1; // -1: the object is not drawn (no sub-shader that fits)
    bool vertexLit = false;
    size_t lightsAt = 0; // offset of its ForwardLightsBlock in the buffer, when drawn
};
// Chooses the object's sub-shader (its own when not -1) and appends its light set-up to `buffer`
// from its candidates in `lists` (null: none). A camera with any real-time light draws with the
// forward sub-shader whatever `settings.pixelLightCount`: the count bounds only the additional
// per-pixel lights, the brightest directional light stays the base pass's main light and the
// rest go per vertex or into SH. Only a camera without lights falls back to the vertex-lit
// sub-shader. `settings.flags` may carry the probe-SH bit; the vertex-lit bit is added here.
ForwardObjectSetup SetupForwardObject(dynamic_array<uint8_t>& buffer, const Velmar::Shader& shader,
                                      int32_t ownSubShader, bool lightmapped, const ActiveLights& active,
                                      const ForwardLightLists* lists, uint32_t nodeIndex, const ForwardObjectInfo& info,
                                      const ForwardLightsSettings& settings);

// One forward pass of a camera render (opaque, transparent, or a deferred loop's leftovers),
// shared by reference with its chunks; the last release (after the device ran them) frees it.
class ForwardShaderRenderLoop : public GfxDeviceAsyncCommand::Arg
{
public:
    enum
    {
        kFlagShadows = 1 << 0,
        kFlagDynamicBatching = 1 << 1,
        kFlagInstancing = 1 << 2,
        kFlagSoftShadows = 1 << 3,
        kFlagGrabPass = 1 << 4,
    };
    // Takes a context reference and one on the context's shared scene.
    explicit ForwardShaderRenderLoop(RenderLoopContext& context);

    RenderLoopContext* context;
    SharedRendererScene* scene; // null when the context has none
    dynamic_array<RenderObjectData> renderObjects;
    dynamic_array<ForwardObjectLighting> objectLighting;
    dynamic_array<uint8_t> lightingBuffer; // 168 bytes reserved per object
    dynamic_array<ForwardPassEntry> passEntries;
    dynamic_array<CustomDrawNode> customNodes; // sorted by queue
    ForwardShadows shadows;
    uint8_t flags = 0;
    int32_t pixelLightCount = 4;
    bool opaque = true;
    bool distanceSort = true;
    DefaultLightTextures defaultTextures;
    SphericalHarmonicsL2 ambientSH;
    // Probe and lightmap state captured once per pass for the chunks.
    LightProbeData probes;
    dynamic_array<int32_t> probeCells;
    GlobalShaderState passContext;

protected:
    ~ForwardShaderRenderLoop() override;
};

// One chunk of a forward pass: a copy of the pass state, its range of entries, where it starts in
// the custom-draw nodes, and a context reference released once the device ran the chunk.
struct ForwardShaderRenderLoopScratch : GfxDeviceAsyncCommand::ArgScratch
{
    ForwardShaderRenderLoopScratch(const GlobalShaderState& state, RenderLoopContext& context, uint32_t begin,
                                   uint32_t end);
    using ArgScratch::Release;
    void Release() override;

    GlobalShaderState passState;
    RenderLoopContext* context;
    uint32_t begin;
    uint32_t end;
    uint32_t customStart = 0; // first custom-draw node this chunk may draw
    int32_t lastQueue = -1;   // the queue drawn last before this chunk
    int32_t firstQueue = 0;   // the pass's queues [first, end)
    int32_t endQueue = 0;
    bool lastChunk = false;

protected:
    ~ForwardShaderRenderLoopScratch() override;
};

// The sort jobs of a loop's pass entries (the opaque or the transparent order).
void SortForwardOpaqueJob(void* loop);
void SortForwardTransparentJob(void* loop);
void ScheduleForwardOpaqueSort(ForwardShaderRenderLoop& loop, JobFence& fence);
void ScheduleForwardTransparentSort(ForwardShaderRenderLoop& loop, JobFence& fence);
// Each chunk's custom-draw start and last queue from the sorted entries.
void FixChunkQueueStarts(const ForwardShaderRenderLoop& loop, ForwardShaderRenderLoopScratch* const* chunks,
                         int32_t chunkCount);
// The pass body after the entries are built: shadows, clear, events, chunks.
void DrawForwardPasses(ForwardShaderRenderLoop& loop, JobFence& sortFence, bool afterDeferred, bool clearsTarget,
                       ForwardLoopStats& stats);
// Splits the sorted entries into chunks and hands them to the device after `fence`.
uint32_t SplitForwardChunks(ForwardShaderRenderLoop& loop, JobFence& fence, GlobalShaderState& passState);
// The device command of one chunk.
void ForwardChunkJob(GfxDeviceAsyncCommand::ArgScratch* scratch, const GfxDeviceAsyncCommand::Arg* loop);

// Draws one list: opaque (1 for opaque lists), afterDeferred (the leftovers of a deferred loop),
// clearsTarget (the main opaque pass of a camera: the camera clears first), setupFlags (bit 7: no
// target copy). `customNodes` sorted by queue, may be null.
ForwardLoopStats RenderCameraForward(RenderLoopContext& context, const dynamic_array<RenderObjectData>& objects,
                                     CullResults& results, bool opaque, bool afterDeferred, bool clearsTarget,
                                     uint32_t setupFlags, const dynamic_array<CustomDrawNode>* customNodes = nullptr);
