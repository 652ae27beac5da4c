#pragma once
// Deferred reflections: with the deferred reflections shader on, objects in the G-buffer sample no
// reflection probe of their own. After the G-buffer pass the scene's default reflection (one
// full-screen quad) and then every cube probe (a box volume, blended over what lies below it) are
// drawn into a reflections texture, each sampling the G-buffer; the texture is then added to the
// light buffer before the lights.
//
//     DeferredReflectionsSetup setup;                       // context, material, pass state, targets
//     RenderTexture* reflections = nullptr;
//     RenderReflectionProbesToBuffer(setup, reflections);
//     AddReflectionsToEmission(setup, reflections);
//
// Main thread.

#include <cstdint>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"

class GlobalShaderState;
class Material;
class RenderLoopContext;
class RenderTexture;
struct ReflectionProbeCubeSample;
struct RenderSurfaceBase;
struct AABB;

// One probe as the pass draws it.
struct DeferredReflectionProbe
{
    Vector3f center;
    Vector3f halfSize;
    float blendDistance = 0.0f;
    int32_t textureID = 0;
    Vector4f hdrDecode = Vector4f(1, 1, 0, 0);
    Vector3f position;
    bool boxProjection = false;
    int32_t importance = 1;
};

// The per-probe shader values.
struct DeferredReflectionValues
{
    Vector4f boxMin;
    Vector4f boxMax;
    Vector4f probePosition; // "quellin_SpecCube0_ProbePosition"
    Vector4f blendDistance; // "quellin_SpecCube1_ProbePosition"
};
DeferredReflectionValues GetDeferredReflectionValues(const DeferredReflectionProbe& probe);
DeferredReflectionValues GetDefaultReflectionValues();
// The cube's matrix: scaled by 2 x (half size + blend distance), moved to the box centre.
Matrix4x4f GetReflectionProbeVolumeMatrix(const DeferredReflectionProbe& probe);

// How a probe volume is drawn, from the camera's near and far distances and the box centre's depth.
struct ReflectionVolumeMode
{
    bool crossesNear;
    bool crossesFar;
    bool asQuad; // both
    bool marked; // neither: the volume is marked in stencil first
};
ReflectionVolumeMode GetReflectionVolumeMode(const DeferredReflectionProbe& probe, float nearDistance,
                                             float farDistance, float centerDepth);
// Importance ascending, then the larger box (squared half size) first.
bool ReflectionProbeDrawsBefore(const DeferredReflectionProbe& a, const DeferredReflectionProbe& b);
// The reflections texture's colour format: half float with HDR when the device renders to it, else
// 10:10:10:2 when it does, else 8-bit RGBA.
int32_t ChooseReflectionsFormat(bool hdr, const bool* supportedFormats);

struct DeferredReflectionsSetup
{
    RenderLoopContext* context = nullptr;
    Material* material = nullptr;
    GlobalShaderState* passState = nullptr;
    RenderSurfaceBase* depth = nullptr;       // the camera target's depth and stencil
    RenderSurfaceBase* lightBuffer = nullptr; // where the composite adds
    RenderTexture* lightBufferTexture = nullptr;
    bool hdr = false;
};

// What the reflection pass drew (tests read it).
struct DeferredReflectionsStats
{
    bool drewDefault = false;
    int32_t quads = 0;
    int32_t volumes = 0;
    int32_t marked = 0;
    bool composited = false;
};

// Null `outTexture` when the temporary cannot be made (logged) or nothing could draw.
DeferredReflectionsStats RenderReflectionProbesToBuffer(const DeferredReflectionsSetup& setup,
                                                        RenderTexture*& outTexture);
// Only for a reflections shader with a composite pass; nothing without a texture.
bool AddReflectionsToEmission(const DeferredReflectionsSetup& setup, RenderTexture* reflections);
