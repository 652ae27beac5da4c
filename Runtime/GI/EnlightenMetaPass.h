#pragma once
// The meta pass: every object of a GI system drawn with its material's "Meta" pass into an
// off-screen target laid out in the system's lightmap UV space, giving the solver the surfaces'
// albedo and emission. The caller (the albedo renderer) sets up the target, the projection and
// the list of objects; RenderMetaPass sets the meta constants and draws.
//
//     MetaRenderRequest request = {renderer->GetInstanceID(), scaleOffsetInSystem, {1, 1}, {0, 0}};
//     RenderMetaPass(kMetaOutputAlbedo, &request, 1, kMetaModeAll);
//
// Main thread only, inside a frame of the graphics device.

#include <cstdint>

#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector4.h"

class Material;

// One object to draw (36 bytes): a mesh renderer (or terrain) and its rectangle in the system.
struct MetaRenderRequest
{
    int32_t object;
    Vector4f lightmapST;
    Vector2f terrainTextureScale;
    Vector2f terrainTextureOffset;
};
static_assert(sizeof(MetaRenderRequest) == 36, "meta render requests are 36 bytes");

// Flags: bit 0 albedo; bits 1 and 2 emission (with mode 1: realtime and baked emissive
// materials); bit 3 places vertices by the first lightmap UV set.
enum : uint32_t
{
    kMetaOutputAlbedo = 1u << 0,
    kMetaOutputRealtimeEmission = 1u << 1,
    kMetaOutputBakedEmission = 1u << 2,
    kMetaUseFirstLightmapUVs = 1u << 3,
};

// Mode 0 draws everything; mode 1 is the emission-only update.
enum : int32_t
{
    kMetaModeAll = 0,
    kMetaModeEmissionOnly = 1,
};

// A material's GI flags: bit 0 realtime emissive, bit 1 baked emissive, bit 2 cancels both.
inline bool IsRealtimeEmissive(uint32_t lightmapFlags)
{
    return (lightmapFlags & 5u) == 1u;
}
inline bool IsBakedEmissive(uint32_t lightmapFlags)
{
    return (lightmapFlags & 6u) == 2u;
}

// "quellin_MetaVertexControl": (1, 0, 0, 0) with flag bit 3, else (0, 1, 0, 0).
Vector4f ComputeMetaVertexControl(uint32_t flags);
// "quellin_MetaFragmentControl": x albedo (bit 0 or mode 0), y emission (bit 1 or 2), z = w = 0.
Vector4f ComputeMetaFragmentControl(uint32_t flags, int32_t mode);
// Whether an emission-only draw (mode 1) takes a material with these GI flags.
bool MetaPassAdmitsMaterial(uint32_t flags, int32_t mode, uint32_t lightmapFlags);

// The last pass of the material shader's active sub-shader with the meta light mode; -1 when
// there is none (or no material).
int32_t FindMetaPass(Material* material);

// Sets the meta constants, then draws each request's objects with their meta passes (the default
// material's where a material has none). Objects that are neither live mesh renderers nor
// terrains, or give no mesh or no materials, are skipped.
void RenderMetaPass(uint32_t flags, const MetaRenderRequest* requests, int32_t count, int32_t mode);

// The global constants, set once per call: the control vectors and "quellin_OneOverOutputBoost"
// (1 / albedo boost), "quellin_MaxOutputValue" (0.97), "quellin_UseLinearSpace" (1 in linear colour
// space). Used by RenderMetaPass; public for the tests.
void SetMetaPassConstants(uint32_t flags, int32_t mode, float albedoBoost);
