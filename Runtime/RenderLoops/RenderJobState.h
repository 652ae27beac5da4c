#pragma once
// Per-object state of the render jobs: each object carries its own lightmap scale-offsets, LOD
// fade, spherical-harmonics (SH) lighting from light probes and light-probe proxy volume. These
// small caches remember the last value written and only write (after drawing what the batcher
// holds, so objects with equal state keep batching) when the next object's value differs.
//
//     RenderJobStateCache cache;
//     InitRenderJobStateCache(cache, batcher);
//     SetNodeLightmapST(cache, node);
//     SetNodeLODFade(cache, node.lodFade);
//     SetNodeSH(cache, probes, node, IsNodeProbeLit(node, probes));
//
// Plus the light-probe interpolation the SH comes from. One cache per job; no locks.

#include <cstdint>

#include "Runtime/Camera/LightProbes/LightProbes.h"
#include "Runtime/Camera/Probes/ReflectionProbeManager.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/SphericalHarmonicsL2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"

class BatchRenderer;
class GfxDevice;
class GlobalShaderState;
class SharedLightmapSettingsData;
struct LightProbeProxyVolumeRenderData;
struct RenderNode;
struct ShaderKeywordSet;

// Light probes as the jobs read them.
struct LightProbeData
{
    const float* bakedCoefficients = nullptr;    // 27 floats per probe
    const float* realtimeCoefficients = nullptr; // same layout, or null
    int32_t probeCount = 0;
    float indirectOutputScale = 1.0f;    // weight of the real-time part
    const int32_t* tetrahedra = nullptr; // 4 probe indices each; a negative 4th marks an outer cell
    int32_t tetrahedronCount = 0;
    // Per probe {baked light ID, occlusion}, or null.
    const int32_t* occlusionLightIDs = nullptr;
    const float* occlusion = nullptr;
    bool sceneHasProbes = false;  // flag bit 0
    bool assetHasData = false;    // flag bit 1
    SphericalHarmonicsL2 ambient; // for objects not lit by probes
    // The cells with the probe positions, for finding the cell of an object the renderer did not
    // place itself (no cells: such objects get zero probe light).
    TetrahedraView view;
};

// The scene's probes for one render: the ambient probe, the baked probes with the real-time GI's
// probe output (when it covers every probe) and their cells. `cellIndices` holds the copied cell
// indices and must live as long as `probes`.
void CaptureLightProbeData(LightProbeData& probes, dynamic_array<int32_t>& cellIndices);

// An object's place among the probes: weights of its tetrahedron's probes.
struct ProbeInterpolation
{
    float weights[4];
    float outside;
    int32_t tetrahedron;
};

void InitProbeInterpolation(int32_t hint, ProbeInterpolation& record);
// The cell around `position`, searched from `hint`; false (index -1) without probes.
bool FindProbeTetrahedron(const LightProbeData& probes, const Vector3f& position, int32_t hint,
                          ProbeInterpolation& record);
// Probe i's coefficients (zero out of range), the real-time part added scaled.
void GetProbeSH(const LightProbeData& probes, int32_t index, SphericalHarmonicsL2& out);
// The weighted sum over the tetrahedron's 4 probes (3 for an outer cell); zero for no cell.
void InterpolateProbeSH(const LightProbeData& probes, const ProbeInterpolation& record, SphericalHarmonicsL2& out);
float ProbeOcclusionForLight(const LightProbeData& probes, const ProbeInterpolation& record, int32_t bakedLightID);
// One probe's occlusion of the baked light: 1 without occlusion data, for a probe out of range or
// one whose baked light is another.
float ProbeOcclusionOfProbe(const LightProbeData& probes, int32_t probeIndex, int32_t bakedLightID);

// Neither lightmap, and light-probe usage with probe data (or single-probe lighting with probes).
bool IsNodeProbeLit(const RenderNode& node, const LightProbeData& probes);
// A probe-lit node's SH: its own probe (single-probe lighting), else the blend of its cell's probes
// (the cell the renderer gave, or the one around the centre of its bounds).
void GetNodeProbeSH(const LightProbeData& probes, const RenderNode& node, SphericalHarmonicsL2& out);

// A light-probe proxy volume as bound to the shaders.
struct ProxyVolumeRecord
{
    int32_t textureID = 0;
    float parameter = 1.0f; // the texture's texel width
    Vector3f center = Vector3f(0, 0, 0);
    Vector3f halfSize = Vector3f(0, 0, 0);
    Matrix4x4f worldToObject;
    bool halfTexel = true; // the volume works in its own space (else world space)
};
// The default 3D texture, centre 0, infinite half size, identity matrix.
void DefaultProxyVolumeRecord(ProxyVolumeRecord& record);
// Writes "quellin_ProbeVolume*" for the record (enabled: the record is a real volume); a texture
// ID of 0 leaves the device's "quellin_ProbeVolumeSH" as it is.
void SetProxyVolume(GfxDevice& device, const ProxyVolumeRecord& record, bool enabled);
// The record of volume `index` of this frame's volumes; false (the default record) when the index
// is out of range or the volume has no SH texture.
bool GetProxyVolumeRecord(const LightProbeProxyVolumeRenderData* volumes, size_t count, int32_t index,
                          ProxyVolumeRecord& record);

struct RenderJobStateCache
{
    BatchRenderer* batcher = nullptr;
    bool lightmapDefault = false; // the device holds the default scale-offsets
    float lodFade = 0.0f;
    bool shValid = false;
    float sh[SphericalHarmonicsL2::kFloatCount];
    int32_t proxyVolumeIndex = -1;
    ReflectionProbeBlend reflectionProbes; // the pair the device holds
    // The lightmap and real-time lightmap indices whose textures and keywords are bound; -1 none yet.
    int32_t lightmapIndex = -1;
    int32_t dynamicLightmapIndex = -1;
    // Writes done (tests count them).
    uint32_t lodFadeWrites = 0;
    uint32_t lightmapWrites = 0;
    uint32_t shWrites = 0;
    uint32_t reflectionProbeWrites = 0;
};

void InitRenderJobStateCache(RenderJobStateCache& cache, BatchRenderer& batcher);
// No volume cached; the default record written to the device.
void InitProxyVolumeCache(RenderJobStateCache& cache);
// The node's volume (its proxy-volume index among `volumes`, 0xFFFF the default record), written
// after drawing what the batcher holds when it differs from the cached one.
void SetNodeProxyVolume(RenderJobStateCache& cache, const LightProbeProxyVolumeRenderData* volumes, size_t count,
                        const RenderNode& node);
// "quellin_LightmapST" and "quellin_DynamicLightmapST": (1, 1, 0, 0) for nodes without lightmaps
// or drawn from a static batch (written once), else the node's (written every time).
void SetNodeLightmapST(RenderJobStateCache& cache, const RenderNode& node);
// The node's lightmap keywords ("LIGHTMAP_ON", "DYNAMICLIGHTMAP_ON", "DIRLIGHTMAP_*") and textures
// ("quellin_Lightmap", "quellin_LightmapInd", "quellin_DynamicLightmap" and, by the lightmaps
// mode, "quellin_DynamicDirectionality" and "quellin_DynamicNormal"); an index beyond the tables
// binds texture 0. `data` null: no lightmaps at all.
void ApplyLightmapState(GfxDevice& device, const SharedLightmapSettingsData* data, uint32_t lightmapIndex,
                        uint32_t dynamicLightmapIndex, ShaderKeywordSet& keywords);
// The active scene's lightmap tables, referenced for the length of one render (null: no settings).
class RenderLightmaps
{
public:
    RenderLightmaps();
    ~RenderLightmaps();
    RenderLightmaps(const RenderLightmaps&) = delete;
    RenderLightmaps& operator=(const RenderLightmaps&) = delete;
    const SharedLightmapSettingsData* Get() const { return m_Data; }

private:
    SharedLightmapSettingsData* m_Data;
};
// The same, after drawing what the batcher holds, when the node's indices differ from the bound ones.
void SetNodeLightmaps(RenderJobStateCache& cache, const SharedLightmapSettingsData* data, const RenderNode& node,
                      ShaderKeywordSet& keywords);
// "quellin_Lightmap_HDR" and "quellin_DynamicLightmap_HDR" of a pass.
void SetLightmapDecodeValues(const Vector4f& lightmap, const Vector4f& realtime, GlobalShaderState& pass);
// "quellin_LODFade" = (|x|, min(floor(16 |x|), 15) / 16, 0, 0), skipped when the value is
// equivalent to the cached one (same sign and 1/16 step for positive values).
void SetNodeLODFade(RenderJobStateCache& cache, float fade);
// -1 LOD_FADE_PERCENTAGE, +1 LOD_FADE_CROSSFADE, 0 neither.
void SetLODFadeKeywords(ShaderKeywordSet& keywords, int32_t sign);
// The uncached form for objects drawn one at a time.
void SetLODFadeAndKeywords(GfxDevice& device, ShaderKeywordSet& keywords, float fade);
// SH of the node: from the probes when probe-lit, else the ambient; written when it changed.
void SetNodeSH(RenderJobStateCache& cache, const LightProbeData& probes, const RenderNode& node, bool probeLit);
void SetNodeSHFromCoefficients(RenderJobStateCache& cache, const SphericalHarmonicsL2& sh);

// Reflection probes: "quellin_SpecCube0/1" with their "_HDR", "_BoxMin" (w of probe 0: the blend
// weight), "_BoxMax" and "_ProbePosition" vectors.
void WriteReflectionProbesToDevice(GfxDevice& device, const ReflectionProbeBlend& blend);
// Clears the cached pair and writes its vectors to the device (a texture ID of 0 leaves the
// device's texture as it is).
void InitReflectionProbeCache(RenderJobStateCache& cache);
// Writes the pair (after drawing what the batcher holds) when it differs from the cached one.
void SetReflectionProbes(RenderJobStateCache& cache, const ReflectionProbeBlend& blend);
// The pair a node samples from a camera's probe snapshot: the default pair for reflection-probe
// usage 0, else the selection over the node's sampling bounds and anchor.
ReflectionProbeBlend GetNodeReflectionProbes(const ReflectionProbeData& data, const RenderNode& node);
