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
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/RenderLoops/RenderLoop.h"

class ActiveLights;
class CullResults;
class RenderNodeQueue;
class GlobalShaderState;
struct LightProbeData;
namespace Velmar
{
class Pass;
}

// The candidate lights of every object of one render.
struct ForwardLightLists
{
    ForwardLightLists();
    ~ForwardLightLists();
    ForwardLightLists(const ForwardLightLists&) = delete;
    ForwardLightLists& operator=(const ForwardLightLists&) = delete;

    // Waits for the jobs (keeping the fence) before the lists are read.
    void Wait() const;
    // Object i's candidates: [Begin(i), End(i)), highest score first.
    uint32_t Begin(uint32_t object) const { return offsets[object] & 0x7FFFFFFFu; }
    uint32_t End(uint32_t object) const { return offsets[object + 1] & 0x7FFFFFFFu; }
    bool HasOffScreenLight(uint32_t object) const { return (offsets[object] & 0x80000000u) != 0; }
    bool IsEmpty() const { return offsets.empty(); }

    JobFence fence;
    dynamic_array<RankedLight> candidates;
    dynamic_array<uint32_t> offsets; // one per node plus the total; empty: no lists
    int32_t jobCount = 0;            // light-list jobs scheduled (0: none ran)
    struct JobData;
    JobData* pending = nullptr;
};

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

// Draws one list: opaque (1 for opaque lists), afterDeferred (the leftovers of a deferred loop),
// clearsTarget (the main opaque pass of a camera: the camera clears first), setupFlags (bit 7: no
// target copy). `customNodes` sorted by queue, may be null.
ForwardLoopStats RenderCameraForward(RenderLoopContext& context, const dynamic_array<RenderObjectData>& objects,
                                     CullResults& results, bool opaque, bool afterDeferred, bool clearsTarget,
                                     uint32_t setupFlags, const dynamic_array<CustomDrawNode>* customNodes = nullptr);
