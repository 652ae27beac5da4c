#pragma once
// The deferred light pass: after the G-buffer pass every visible light of a camera is added to
// the light buffer, drawn as a volume mesh (a pyramid for spot lights, an icosphere or, when the
// light is small on screen, an icosahedron for point lights) or as a full-screen quad
// (directional lights, volumes that reach past both clip planes). Stencil restricts each light
// to the pixels of deferred objects it may touch: bit 7 marks deferred pixels, bit 6 objects that
// are neither lightmapped nor probe-lit (the only ones baked lights still light), bits 0-3 the
// layers some light excludes; a volume inside both clip planes first marks in bit 4 the pixels
// beyond its back faces so that only pixels inside it are lit.
//
//     LightPassList lights;
//     PrepareLightEntries(lights, results.activeLights);
//     DeferredLightPassSetup setup;                         // material, targets, stencil layer map ...
//     DrawLightsIntoLightBuffer(setup, lights);
//
// The decisions (render mode, volume shape, stencil and depth states) are plain functions so the
// legacy light pre-pass and the reflection pass share them. Main thread.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class ActiveLights;
class Camera;
class ForwardShadows;
class GfxDevice;
class ShadowMapJobHeader;
class GlobalShaderState;
class Material;
class Mesh;
class RenderLoopContext;
class RenderTexture;
class SharedLightData;
struct ActiveLight;
struct RenderSurfaceBase;

// Stencil bits the deferred passes write and test.
enum : uint32_t
{
    kDeferredStencilObject = 0x80,        // a deferred object covers the pixel
    kDeferredStencilNotBaked = 0x40,      // neither lightmapped nor probe-lit
    kDeferredStencilBeyondShadows = 0x20, // farther than the shadow distance
    kDeferredStencilVolumeMark = 0x10,    // inside the light volume being drawn
    kDeferredStencilLayerBits = 0x0F,     // layers excluded by some light
};

// Camera events the deferred loops run (each prepared, then executed) around their passes.
enum : int32_t
{
    kCameraEventBeforeGBuffer = 4,
    kCameraEventAfterGBuffer = 5,
    kCameraEventBeforeLighting = 6,
    kCameraEventAfterLighting = 7,
    kCameraEventBeforeFinalPass = 8,
    kCameraEventAfterFinalPass = 9,
    kCameraEventBeforeReflections = 21,
    kCameraEventAfterReflections = 22,
};

// The layer stencil map: slot 0 the mask of layers some light excludes, slots 1-32 the stencil bit
// of each layer (-1 none), slot 33 how many layers the mask holds (it may exceed four).
enum
{
    kLayerStencilMapMask = 0,
    kLayerStencilMapCount = 33,
    kLayerStencilMapSize = 34,
};
void BuildLayerStencilMap(int32_t* map, uint32_t layerMask);
// OR of (1 << bit) over the layers the culling mask excludes that have a stencil bit.
uint32_t ComputeExcludedLayerBits(uint32_t cullingMask, const int32_t* layerStencilMap);

// 2 for area lights; else 0 for a light without a baked index, 1 when it is baked only, else 2.
// Mode 1 lights only light objects that are neither lightmapped nor probe-lit.
int32_t GetDeferredLightRenderMode(const SharedLightData& light);

// The passes of one light: how many, the stencil reference of each, the base of the read mask.
struct DeferredLightPasses
{
    int32_t count;
    uint32_t references[2];
    uint32_t readBase;
};
DeferredLightPasses GetDeferredLightPasses(int32_t renderMode);

enum LightVolumeShape : int32_t
{
    kLightVolumeQuad = 0,
    kLightVolumePyramid = 1,
    kLightVolumeIcosphere = 2,
    kLightVolumeIcosahedron = 3,
    kLightVolumeShapeCount = 4,
};
// Screen rectangles at most this high (viewport units) draw point lights with the icosahedron.
constexpr float kSmallLightRectHeight = 0.25f;
LightVolumeShape ChooseLightVolumeShape(int32_t lightType, float screenRectHeight, bool asQuad);
// Directional lights, and volumes crossing both clip planes, are full-screen quads.
bool DrawLightAsQuad(int32_t lightType, bool crossesNear, bool crossesFar);
// Spot and point lights inside both clip planes with render mode 0 mark their volume first.
bool LightNeedsVolumeMarking(int32_t lightType, int32_t renderMode, bool crossesNear, bool crossesFar);

// Cull mode and depth test of a light pass: a spot or point volume crossing only the near plane
// draws its back faces with a greater test (the camera is inside it); everything else draws front
// faces with less-equal.
struct LightVolumeRaster
{
    int32_t cullMode; // 0 off, 1 front, 2 back
    uint8_t depthFunc;
};
LightVolumeRaster GetLightVolumeRaster(int32_t lightType, bool crossesNear, bool crossesFar);

// Comparison and stencil-operation numbers of the device's state descriptors.
enum : uint8_t
{
    kGfxCompareLess = 2,
    kGfxCompareEqual = 3,
    kGfxCompareLessEqual = 4,
    kGfxCompareGreater = 5,
    kGfxCompareNotEqual = 6,
    kGfxCompareAlways = 8,
    kGfxStencilKeep = 0,
    kGfxStencilZero = 1,
    kGfxStencilReplace = 2,
    kGfxStencilInvert = 5,
};
// The stencil of one lighting pass; `marked`: the volume was marked in bit 4, and drawing it
// clears the mark of every pixel its faces cover.
GfxStencilState MakeLightPassStencil(uint32_t layerBits, uint32_t readBase, bool marked);
uint32_t LightPassStencilReference(uint32_t passReference, bool marked);
// The marking draw: depth-fail inverts bit 4, restricted to layers the light does not exclude.
GfxStencilState MakeVolumeMarkingStencil(uint32_t layerBits);
GfxStencilState MakeNeutralStencil();
// The light pass's marking: the volume's back faces alone invert bit 4 where the surface lies on
// or behind them (beyond the volume), restricted as the marking above. The lighting draw of the
// front faces (stencil `MakeLightPassStencil(..., true)`) then asks for bit 4 clear, which
// selects the same pixels, and clears the mark as before. Its reference holds the device's
// reference bits `refMask` but never the mark.
GfxStencilState MakeBeyondVolumeStencil(uint32_t layerBits);
uint32_t BeyondVolumeLightReference(uint32_t passReference, uint32_t refMask);

// The object-to-world matrix of a spot (pyramid) or point (icosphere, icosahedron) volume.
Matrix4x4f GetLightVolumeMatrix(const SharedLightData& light, LightVolumeShape shape);
// "quellin_WorldToLight" of the light pass: the cone's projection for spot lights, the cookie's
// plane for directional lights, the light's own space for point lights.
Matrix4x4f CalculateDeferredWorldToLight(const SharedLightData& light);

// The lights of one camera: every visible light but the main one, then the main light. A shadowed
// light's entry holds its shadow-map job (one reference, the map drawn from it right before the
// light) or the map an earlier pass of the render drew (the camera's cache keeps it).
struct LightPassEntry
{
    const ActiveLight* light = nullptr;
    ShadowMapJobHeader* shadowJob = nullptr;
    RenderTexture* shadowMap = nullptr;
};
struct LightPassList
{
    LightPassList();
    ~LightPassList();
    LightPassList(const LightPassList&) = delete;
    LightPassList& operator=(const LightPassList&) = delete;
    dynamic_array<LightPassEntry> entries;
    LightPassEntry mainLight;
};
void PrepareLightEntries(LightPassList& out, const ActiveLights& lights);
// The entry's job or cached map from the lights' shadows (PrepareShadowedLights ran).
void PrepareLightEntry(LightPassEntry& entry, const ForwardShadows& shadows);
// Releases every entry's job reference and empties the list (also at the list's destruction).
void ReleaseLightEntries(LightPassList& list);

// The built-in volume meshes, looked up on first use and again while not found. Null when the
// built-in resources lack one (logged once per mesh).
Mesh* GetLightVolumeMesh(LightVolumeShape shape);
void LoadLightVolumeMeshes();
// Forgets the meshes (start-up and shut-down of the render loops, tests).
void ResetLightVolumeMeshes();

// Whether the camera's viewport `viewport` (pixels) is the whole of `surface`, the surface the
// camera draws into. The deferred loops' buffers cover the viewport from their own corner: a
// camera on part of its target cannot share the target's depth with them (the depth would sit at
// the target's corner, not under the camera's pixels) nor take the target as their light buffer.
bool ViewportCoversSurface(const RectInt& viewport, const RenderSurfaceBase* surface);

// One quad over `rect` (viewport units) at camera depth `depth`; the normal of each corner is its
// camera-space point on that plane. The caller has loaded the orthographic 0..1 projection.
void DrawViewportQuad(GfxDevice& device, Camera& camera, const Rectf& rect, float depth);
// The volume of a spot or point light with the pass already applied, or (asQuad, or another
// light type) one viewport quad per screen rectangle. False when the volume mesh is missing.
bool DrawLightVolume(GfxDevice& device, Camera& camera, const ActiveLight& light, bool asQuad);
// Applies the built-in stencil-write pass with colour writes off and the marking stencil. False
// when "Hidden/Internal-StencilWrite" is missing (logged once): the caller draws unmarked.
bool BeginStencilVolumeMarking(GfxDevice& device, GlobalShaderState& passState, uint32_t layerBits, uint32_t base);
// The same with the beyond-the-back-faces marking (front faces culled).
bool BeginBeyondVolumeMarking(GfxDevice& device, GlobalShaderState& passState, uint32_t layerBits, uint32_t base);
void RestoreColorWrites(GfxDevice& device);

// How the light pass marks its volumes and picks its shader variants. Both fast ways are on by
// default; tests turn them off to compare the images with the plain ways (volumes marked from
// both sides; every light on a shader variant that runs the shadow lookup).
struct DeferredLightPassOptions
{
    bool backFaceMarking = true;    // mark beyond the back faces (one side rasterised)
    bool shadowlessVariants = true; // lights the lookup cannot darken skip it
};
void SetDeferredLightPassOptions(const DeferredLightPassOptions& options);
const DeferredLightPassOptions& GetDeferredLightPassOptions();

struct DeferredLightPassSetup
{
    RenderLoopContext* context = nullptr;
    Material* material = nullptr; // the deferred shading material (pass 0 lights)
    GlobalShaderState* passState = nullptr;
    RenderSurfaceBase* lightBuffer = nullptr; // colour target the lights add to
    RenderSurfaceBase* depth = nullptr;       // the camera target's depth and stencil
    RenderTexture* normals = nullptr;         // G-buffer normals, or null
    ForwardShadows* shadows = nullptr;        // the shadowed lights: each map drawn right before its light
    const int32_t* layerStencilMap = nullptr;
    Vector4f fade = Vector4f(0, 0, 0, 0); // the lightmap fade values
    bool hdr = false;                     // add lights; else multiply the encoded buffer
    bool forwardReceivers = false;
    // The light pre-pass: `material` is the legacy lighting material, whose pass 1 (HDR) or 0
    // brings its own blend; `lightBuffer` stays null, the buffer being made on the first light.
    bool legacy = false;
};

// What one call drew (tests read it).
struct DeferredLightPassStats
{
    int32_t lights = 0;
    int32_t passes = 0;
    int32_t quads = 0;
    int32_t volumes = 0;
    int32_t marked = 0;
    int32_t shadowed = 0;
    int32_t shadowMapsDrawn = 0; // maps drawn from the entries' jobs during the pass
    int32_t skipped = 0;         // lights whose volume mesh is missing
    bool lightBufferMade = false;
    bool fakeLightBuffer = false; // no light drew: the 16 x 16 stand-in
};
DeferredLightPassStats DrawLightsIntoLightBuffer(const DeferredLightPassSetup& setup, const LightPassList& lights);

// The light pre-pass's buffer: built-in texture slot 8 of the render, "_LightBuffer" of the
// final pass. Lights multiply into (1, 1, 1, 1) without HDR and add to (0, 0, 0, 0) with it.
enum
{
    kLegacyLightBufferSlot = 8,
    kFakeLightBufferSize = 16,
};
float LegacyLightBufferClearValue(bool hdr);
// The light buffer's colour format: 8-bit RGBA without HDR, else the device's HDR format.
int32_t LegacyLightBufferFormat(bool hdr, int32_t defaultHDRFormat);
// Makes the light buffer (camera size, bound with `depth`) or the fake one (16 x 16, bound alone),
// clears it and stores it in slot 8; null (logged) when no temporary could be made.
RenderTexture* MakeLegacyLightBuffer(RenderLoopContext& context, RenderSurfaceBase* depth, bool hdr, bool fake);

// Every light into the light buffer with the legacy lighting material (events 6 and 7). The
// buffer is made on the first light; when no light drew, the fake buffer stands in. `outBuffer`:
// whichever was made (null only when neither could be).
DeferredLightPassStats DrawLightsIntoLegacyLightBuffer(const DeferredLightPassSetup& setup, const LightPassList& lights,
                                                       RenderTexture*& outBuffer);
