#pragma once
// The deferred shading loop: a camera's opaque objects are drawn once into a geometry buffer
// (G-buffer) of four colour targets plus the camera's depth and stencil (albedo, specular,
// normals, and emission that becomes the light buffer), reflection probes are added in screen
// space (DeferredReflections.h), every visible light is added into the light buffer
// (DeferredLightPass.h), and the light buffer is combined into the camera's target (with HDR the
// camera's target is the light buffer and no combine runs). Objects whose shader has no deferred
// pass, and baked objects when the main light is baked, are handed back to be drawn forward.
//
//     dynamic_array<RenderObjectData> leftovers(kMemTempJobAlloc);
//     DeferredShadingOutput out(leftovers);
//     RenderCameraDeferredShading(context, context.opaqueObjects, results, out);
//     // out.depthTexture: the depth the lights read; draw `leftovers` with the forward loop
//
// Main thread; the G-buffer chunks and the light pass are device commands (GfxDevice::ExecuteAsync)
// whose records go through the device's ReleaseThreadSharedObject.

#include <atomic>
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/RenderLoops/DeferredLightPass.h"
#include "Runtime/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/RenderLoops/RenderLoop.h"

class ActiveLights;
class SharedLightmapSettingsData;
class Camera;
class ForwardShadows;
class CullResults;
class GfxDevice;
class GlobalShaderState;
class Material;
class RenderTexture;
struct LightProbeData;
struct ReflectionProbeData;

// Render-loop built-in texture slots of the deferred loops.
enum
{
    kDeferredDepthNormalsSlot = 4,
    kDeferredDepthSlot = 5,
    kDeferredGBufferSlot0 = 10,
    kDeferredReflectionsSlot = 14,
};

// The slots of the deferred paths in a shader's path table (the sub-shader each path draws with).
enum
{
    kDeferredLightingPathSlot = 3,
    kDeferredShadingPathSlot = 4,
};
// The object brings a sub-shader of its own or its shader has one for the path.
bool ShaderHasDeferredPass(const RenderObjectData& object, int32_t pathSlot);

// The keys the two deferred loops share, first difference decides (negative: a before b):
// sorting key, queue, static batches (material, batch mesh key, first sub-mesh), the top byte of
// the distance key when distance sorting is on, lightmap indices, material, mesh key descending.
int32_t CompareDeferredCommonKeys(const RenderObjectData& a, const RenderObjectData& b, const RenderNode& na,
                                  const RenderNode& nb, bool distanceSort);
// The G-buffer order: the shared keys, then the distance key descending (nearer first).
bool CompareDeferredShading(const RenderObjectData& a, const RenderObjectData& b, const RenderNode& na,
                            const RenderNode& nb, bool distanceSort);
// A copy of `list` in `objects` and its order (distance sorting on) in `order`.
using DeferredObjectOrder = bool (*)(const RenderObjectData& a, const RenderObjectData& b, const RenderNode& na,
                                     const RenderNode& nb, bool distanceSort);
void SortDeferredObjects(const dynamic_array<RenderObjectData>& list, const RenderNodeQueue& queue,
                         DeferredObjectOrder compare, dynamic_array<RenderObjectData>& objects,
                         dynamic_array<int32_t>& order);

// The layers some light excludes: the complement of the AND of the visible lights' culling masks
// (lights with mask 0 not counted); 0 without lights.
uint32_t ComputeDeferredLayerMask(const ActiveLights& lights);
// The stencil reference of one G-buffer object.
uint32_t GBufferStencilReference(bool baked, bool withinShadowDistance, int32_t layerStencilBit);
// d <= s, or the object's bounds reach back within s along the camera's view axis.
bool WithinShadowDistance(float viewDepth, const Matrix4x4f& worldToCamera, const Vector3f& extents,
                          float shadowDistance);

// Triage byte bits of each sorted object.
enum : uint8_t
{
    kTriageWithinShadowDistance = 1,
    kTriageForward = 2,
};

struct DeferredTriageInput
{
    DeferredTriageInput() = default;
    // The sorted objects of a camera's render, its shadow distance and the scene's probe flags.
    DeferredTriageInput(const RenderLoopContext& context, const dynamic_array<RenderObjectData>& sorted,
                        const dynamic_array<int32_t>& sortOrder, const LightProbeData& probes);
    const RenderNodeQueue* queue = nullptr;
    const RenderObjectData* objects = nullptr;
    const int32_t* order = nullptr;
    int32_t count = 0;
    Matrix4x4f worldToCamera;
    float shadowDistance = 0.0f;
    bool mainLightBaked = false;
    bool sceneHasProbes = false; // with probe data: probe-lit objects count as baked
    bool assetHasProbeData = false;
    int32_t pathSlot = kDeferredShadingPathSlot; // objects without a sub-shader for it go forward
};
struct DeferredTriageOutput
{
    DeferredTriageOutput();
    dynamic_array<uint8_t> bytes; // one per sorted position
    dynamic_array<RenderObjectData>* leftovers = nullptr;
    float receiverBounds[6]; // min x, y, z, max x, y, z
    bool forwardReceivers = false;
    bool HasReceivers() const { return receiverBounds[0] <= receiverBounds[3]; }
};
void TriageDeferredObjects(const DeferredTriageInput& input, DeferredTriageOutput& output);

// One pass over the sorted objects that a triage kept, drawing the passes of one light mode of
// each object's sub-shader for the path through one BatchRenderer, with the objects' lightmap,
// LOD-fade, SH and reflection-probe state. With a layer stencil map every object writes its
// stencil reference (write mask 0xEF); without one no stencil state is set.
struct DeferredObjectPasses
{
    const RenderNodeQueue* queue = nullptr;
    LightProbeData* probes = nullptr;
    const SharedLightmapSettingsData* lightmaps = nullptr; // null: objects get no lightmaps
    ReflectionProbeData* reflectionProbes = nullptr;       // null: objects keep the device's probes
    bool reflectionsDeferred = false;                      // objects sample the black cube
    int32_t pathSlot = kDeferredShadingPathSlot;
    int32_t lightMode = 10; // the G-buffer's light mode
    const int32_t* layerStencilMap = nullptr;
    bool dynamicBatching = true;
    bool proxyVolumes = false;       // bind each object's light-probe proxy volume
    bool probeLitDrawsAlone = false; // probe-lit objects ask for no instancing
};
struct DeferredObjectPassCounts
{
    uint32_t objects = 0;       // objects drawn
    uint32_t stencilWrites = 0; // stencil states set
};
// `first` and `end` limit the pass to those sorted positions (end beyond the list: to its end).
DeferredObjectPassCounts DrawDeferredObjectPasses(const DeferredObjectPasses& setup,
                                                  const dynamic_array<RenderObjectData>& objects,
                                                  const dynamic_array<int32_t>& order,
                                                  const dynamic_array<uint8_t>& triage, GlobalShaderState& passState,
                                                  GfxDevice& device, size_t first = 0, size_t end = SIZE_MAX);

struct DeferredRenderLoopScratch;

// One deferred camera render, shared with its device commands: the sorted objects, their triage
// and the object-pass set-up the G-buffer chunks read, and the inputs of the light pass. Holds a
// context reference and one on the shared scene.
class DeferredRenderLoop : public GfxDeviceAsyncCommand::Arg
{
public:
    explicit DeferredRenderLoop(RenderLoopContext& context);

    RenderLoopContext* context;
    SharedRendererScene* scene;
    const dynamic_array<RenderObjectData>* opaqueObjects = nullptr; // the sort's input
    DeferredObjectOrder compare = nullptr;
    dynamic_array<RenderObjectData> objects;
    dynamic_array<int32_t> order;
    // The triage job's input (the caller's), pointed at the sorted objects once they are.
    DeferredTriageInput* triageInput = nullptr;
    // The light-pass record, whose main-light-baked flag the triage reads (no reference: the
    // render keeps the record until the triage is done).
    const DeferredRenderLoopScratch* lightPass = nullptr;
    DeferredTriageOutput triage;
    DeferredObjectPasses objectPasses;
    mutable std::atomic<uint32_t> gbufferObjects{0}; // drawn by the chunks, each adding its own
    // What the light pass draws (its pass state is its record's) and what it drew.
    const LightPassList* lightList = nullptr;
    DeferredLightPassSetup lightSetup;
    mutable DeferredLightPassStats lightStats;

protected:
    ~DeferredRenderLoop() override;
};

// One device command of a deferred render: a G-buffer chunk (its range of sorted positions) or the
// light pass (all of them), with a copy of the pass state and a context reference released once
// the device ran it. The light pass's record is made before the G-buffer and takes its pass state
// once the G-buffer and depth textures are on the render's (TakePassState).
struct DeferredRenderLoopScratch : GfxDeviceAsyncCommand::ArgScratch
{
    DeferredRenderLoopScratch(const GlobalShaderState& state, RenderLoopContext& context, uint32_t first, uint32_t end);
    DeferredRenderLoopScratch(RenderLoopContext& context, uint32_t first, uint32_t end);
    void TakePassState(const GlobalShaderState& state) { passState.CopyFrom(state); }
    using ArgScratch::Release;
    void Release() override;

    GlobalShaderState passState;
    RenderLoopContext* context;
    uint32_t first;
    uint32_t end;
    // Light-pass record only: the main light is baked (not an area light, lightmapping 1), so the
    // triage hands baked objects to the forward loop.
    bool mainLightBaked = false;

protected:
    ~DeferredRenderLoopScratch() override;
};

// The sort, then the triage after it, as jobs on `fence`.
void SortDeferredObjectsJob(void* loop);
void TriageDeferredObjectsJob(void* loop);
// The light pass of the render: every light of `loop.lightList` into the light buffer with the
// record's pass state; the figures go to `loop.lightStats`.
void DeferredLightPassJob(GfxDeviceAsyncCommand::ArgScratch* scratch, const GfxDeviceAsyncCommand::Arg* loop);
// The G-buffer chunks (max(128, objects / n + 1) positions each, n the workers when the pass is
// split into jobs) drawn after `triageFence`; returns the chunk count.
uint32_t FillGBuffer(DeferredRenderLoop& loop, const JobFence& triageFence, const GlobalShaderState& passState);
void GBufferChunkJob(GfxDeviceAsyncCommand::ArgScratch* scratch, const GfxDeviceAsyncCommand::Arg* loop);

// The shadowed lights that reach the receivers (bounds widened by 0.01 first): each light's entry
// takes its map from the camera's cache or its shadow-map job, started here; the light pass draws
// each map right before its light.
void PrepareDeferredLightShadows(RenderLoopContext& context, DeferredTriageOutput& triage, LightPassList& lights,
                                 float shadowDistance, ForwardShadows& shadows);

// Makes the camera's current target active with its matrices.
void BindCameraTarget(Camera& camera);
// The depth the lights read: the camera's depth texture when it drew one, else the depth of the
// `drawn` objects drawn into a temporary of the camera's size (the device cannot sample the
// target's own depth buffer); `outSeparate` says the latter. Null when the device has no depth
// textures.
RenderTexture* ResolveDeferredDepth(RenderLoopContext& context, const dynamic_array<RenderObjectData>& drawn,
                                    GlobalShaderState& passState, bool& outSeparate);
// The objects left for forward rendering, added to the depth the loop drew itself (`depth`, of the
// camera's size): every one when the camera wants its depth texture, else only the shadow
// receivers of the sun's shadow. Objects without a
// shadow-caster pass add nothing. Returns the depth draws made.
uint32_t DrawFallbackCastersIntoDepth(RenderLoopContext& context, RenderTexture& depth,
                                      const dynamic_array<RenderObjectData>& leftovers, bool cameraWantsDepth,
                                      GlobalShaderState& passState);
// Whether a deferred render adds its leftovers to its depth: the camera wants its depth texture or
// the main light is a directional light with shadows.
bool DeferredDepthTakesLeftovers(uint32_t depthTextureMode, const ActiveLight* mainLight);

// "_CameraDepthNormalsTexture" from the depth and "_CameraNormalsTexture", or null when the
// combine shader is missing or no temporary could be made.
RenderTexture* BuildDepthNormalsFromGBuffer(RenderLoopContext& context, GlobalShaderState& passState);

// What a call hands back.
struct DeferredShadingOutput
{
    explicit DeferredShadingOutput(dynamic_array<RenderObjectData>& leftoverList) : leftovers(&leftoverList) {}
    dynamic_array<RenderObjectData>* leftovers;
    RenderTexture* depthTexture = nullptr;
    RenderTexture* depthNormalsTexture = nullptr;
    bool depthIsSeparate = false;
};

// Clears the outputs; false when the render lacks its camera, nodes or loop, or no device or
// global shader state exists (the loop then draws nothing).
bool BeginDeferredOutput(const RenderLoopContext& context, DeferredShadingOutput& output);

// Clears the stencil of the active target (the camera's switch to clear it after the lights).
void ClearStencilAfterLighting();

// What a call did (tests read it).
struct DeferredShadingStats
{
    bool ran = false;            // the deferred shading material existed
    int32_t gbufferTargets = 0;  // temporaries made for the G-buffer
    uint32_t gbufferObjects = 0; // objects drawn into the G-buffer
    uint32_t gbufferChunks = 0;  // device commands that drew them
    uint32_t layerMask = 0;
    int32_t layerStencilMap[kLayerStencilMapSize] = {};
    bool hdr = false;                // lights add unencoded (QUELLIN_HDR_ON)
    bool lightsIntoTarget = false;   // ... straight into the camera's target
    bool ownDepth = false;           // the G-buffer brought its own depth and stencil
    bool depthCopied = false;        // ... and handed the depth to the camera's target
    uint32_t clearFlags = 0;         // what the G-buffer clear cleared
    bool combined = false;           // the light buffer was combined into the camera target
    bool reflections = false;        // the reflection pass ran
    bool stencilCleared = false;     // the camera asked for the stencil to be cleared after the lights
    uint32_t fallbackDepthDraws = 0; // leftover objects' draws added to the loop's own depth
    uint32_t events = 0;             // bit n: camera event n ran
    DeferredLightPassStats lights;
};

// The deferred shading material (built-in shader 0 of the graphics settings, at least 2 passes),
// or null (logged once) when the settings name none.
Material* GetDeferredShadingMaterial();
// The deferred reflections material (built-in shader 1, at least 1 pass), null when its mode is 0
// or it names no shader: objects then sample their reflection probes themselves.
Material* GetDeferredReflectionsMaterial();
// The light pre-pass's lighting material (built-in shader 2, at least 2 passes: 0 for the 8-bit
// light buffer, 1 for HDR), or null (logged once) when the settings name none.
Material* GetLegacyLightingMaterial();
void ClearLegacyLightingMaterial();
// Forgets the module's materials (render loops installed or removed).
void ReleaseDeferredShadingMaterials();

// The figures of the last call (tests, and anyone inspecting a frame).
const DeferredShadingStats& GetLastDeferredShadingStats();

DeferredShadingStats RenderCameraDeferredShading(RenderLoopContext& context,
                                                 const dynamic_array<RenderObjectData>& opaqueObjects,
                                                 CullResults& results, DeferredShadingOutput& output);

// Combines the light buffer (null: white) into the camera target with pass 1 of the material,
// between events 8 and 9, touching only deferred pixels.
void CombineLightBuffer(RenderLoopContext& context, Material& material, RenderTexture* lightBuffer,
                        GlobalShaderState& passState);

// The objects a deferred loop left (`deferred.leftovers`), drawn forward as an opaque pass (on
// path 3 without fog) between events 10 and 11, then added to the loop's depth-normals texture;
// nothing when there are none and no custom-draw node waits.
void RenderForwardObjectsAfterDeferred(int32_t renderingPath, RenderLoopContext& context, CullResults& results,
                                       const DeferredShadingOutput& deferred,
                                       const dynamic_array<CustomDrawNode>* customNodes);
// The depth-normals draws the last call added (tests).
uint32_t GetLastForwardDepthNormalsDraws();
