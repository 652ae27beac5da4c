#pragma once
// The light pre-pass (deferred lighting): a camera's opaque objects draw their normals and
// specular power into one "Deferred NormalsSpec" texture with the camera's depth and stencil (the
// base pass), every visible light is accumulated from that texture and the depth into a "Light
// Buffer" (DeferredLightPass.h, with the legacy lighting material), and the objects draw again
// (the final pass), reading the light buffer as "_LightBuffer". Objects whose shader has no
// pre-pass passes are handed back to be drawn forward.
//
//     dynamic_array<RenderObjectData> leftovers(kMemTempJobAlloc);
//     DeferredShadingOutput out(leftovers);
//     RenderCameraDeferredLighting(context, context.opaqueObjects, results, out);
//     // draw `leftovers` with the forward loop
//
// Main thread; each pass draws on the calling thread through one BatchRenderer.

#include <cstdint>

#include "Runtime/RenderLoops/DeferredShadingRenderLoop.h"

// Render-loop built-in texture slots of the pre-pass (the light buffer: kLegacyLightBufferSlot).
enum
{
    kPrePassBasePassDepthSlot = 6,
    kPrePassNormalsSpecSlot = 7,
};

// The base and final passes' order: the deferred loops' shared keys, then the distance key
// descending (nearer first), then the node's tie breaker descending.
bool CompareDeferredLighting(const RenderObjectData& a, const RenderObjectData& b, const RenderNode& na,
                             const RenderNode& nb, bool distanceSort);

// The device cannot attach the camera's depth to a texture read by the lights: the base pass
// draws its depth once more into a depth texture of its own, and no other depth is resolved.
bool PrePassDrawsBasePassDepth(int32_t renderer);

// What the final pass reads as "_LightBuffer".
enum FinalPassLightBuffer : int32_t
{
    kFinalPassReadsLightBuffer = 0, // the lights' buffer, or the fake one when no light drew
    kFinalPassReadsWhite = 1,       // no lighting material, 8-bit: nothing dims the objects
    kFinalPassReadsBlack = 2,       // no lighting material, HDR: nothing adds light
};
FinalPassLightBuffer ChooseFinalPassLightBuffer(bool haveLightBuffer, bool hdr);

// What a call did (tests read it).
struct DeferredLightingStats
{
    bool ran = false;
    bool lightingMaterial = false; // the legacy lighting material existed
    bool hdr = false;
    bool ownDepth = false;     // the base pass brought its own depth and stencil
    uint32_t clearFlags = 0;   // what the base pass cleared
    uint32_t baseObjects = 0;  // objects drawn by the base pass
    uint32_t finalObjects = 0; // ... and by the final pass
    uint32_t baseStencilWrites = 0;
    uint32_t finalStencilWrites = 0;
    uint32_t layerMask = 0;
    int32_t layerStencilMap[kLayerStencilMapSize] = {};
    bool basePassDepth = false;      // the depth handed back is the base pass's depth texture
    bool depthResolved = false;      // the depth of the base-pass objects was drawn once more
    uint32_t fallbackDepthDraws = 0; // leftover objects' draws added to that depth
    FinalPassLightBuffer finalReads = kFinalPassReadsLightBuffer;
    bool stencilCleared = false; // the camera asked for the stencil to be cleared after the lights
    uint32_t events = 0;         // bit n: camera event n ran
    DeferredLightPassStats lights;
};
const DeferredLightingStats& GetLastDeferredLightingStats();

// The whole pre-pass of one camera; `output` as for the deferred shading loop (the depth texture:
// the base-pass depth, else the resolved depth, else the normals-spec texture).
DeferredLightingStats RenderCameraDeferredLighting(RenderLoopContext& context,
                                                   const dynamic_array<RenderObjectData>& opaqueObjects,
                                                   CullResults& results, DeferredShadingOutput& output);
