#include "Runtime/RenderLoops/RenderJobState.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "Runtime/Camera/LightProbes/LightProbeProxyVolume.h"
#include "Runtime/Camera/Lightmaps/LightmapSettings.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/RenderLoops/BatchRenderer.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Textures/BuiltinTextures.h"

namespace
{
// Built-in vector numbers written here.
constexpr int kLODFade = 60;
constexpr int kLightmapST = 61;
constexpr int kDynamicLightmapST = 62;
constexpr int kProbeVolumeMin = 106;
constexpr int kProbeVolumeSizeInv = 107;
constexpr int kProbeVolumeParams = 108;

bool HasLightmap(const RenderNode& node)
{
    return node.rendererData.m_LightmapIndex < 0xFFFE || node.rendererData.m_LightmapIndexDynamic < 0xFFFE;
}

Vector4f LODFadeValue(float fade)
{
    const float a = std::fabs(fade);
    return Vector4f(a, std::min(std::floor(16.0f * a), 15.0f) / 16.0f, 0, 0);
}

void FlushBatcher(RenderJobStateCache& cache)
{
    if (cache.batcher != nullptr)
        cache.batcher->Flush();
}

// After a write of built-in values: the applied pass holds the old ones, so the next draw must
// apply its pass again (a loop that keeps one application for a run of objects would otherwise
// draw every object of the run with the first object's SH, volume or scale-offset).
void ValuesWritten(RenderJobStateCache& cache)
{
    if (cache.batcher != nullptr)
        cache.batcher->ForgetAppliedPass();
}

GfxDevice* DeviceOf(RenderJobStateCache& cache)
{
    return cache.batcher != nullptr ? cache.batcher->GetDevice() : nullptr;
}
} // namespace

void InitProbeInterpolation(int32_t hint, ProbeInterpolation& record)
{
    for (float& w : record.weights)
        w = 0.0f;
    record.outside = 0.0f;
    record.tetrahedron = hint;
}

void CaptureLightProbeData(LightProbeData& probes, dynamic_array<int32_t>& cellIndices)
{
    RenderSettings* settings = GetRenderSettings();
    if (settings != nullptr)
        probes.ambient = settings->GetRenderingAmbientProbe();
    else
        probes.ambient.SetZero();
    if (LightmapSettings* lightmaps = GetLightmapSettings())
        probes.indirectOutputScale = lightmaps->GetGISettings().m_IndirectOutputScale;
    LightProbes* lightProbes = GetSceneLightProbes();
    if (lightProbes == nullptr || lightProbes->GetProbeCount() == 0)
        return;
    const TetrahedraView view = lightProbes->GetTetrahedraView();
    cellIndices.resize_uninitialized(size_t(view.cellCount) * 4);
    for (int32_t c = 0; c < view.cellCount; ++c)
        for (int32_t i = 0; i < 4; ++i)
            cellIndices[size_t(c) * 4 + size_t(i)] = view.cells[c].indices[i];
    probes.bakedCoefficients = reinterpret_cast<const float*>(lightProbes->GetCoefficients().data());
    // The real-time GI only attaches output that covers every probe.
    probes.realtimeCoefficients = lightProbes->GetRealtimeCoefficients();
    probes.probeCount = lightProbes->GetProbeCount();
    probes.tetrahedra = cellIndices.data();
    probes.tetrahedronCount = view.cellCount;
    probes.view = view;
    probes.sceneHasProbes = true;
    probes.assetHasData = true;
}

bool FindProbeTetrahedron(const LightProbeData& probes, const Vector3f& position, int32_t hint,
                          ProbeInterpolation& record)
{
    InitProbeInterpolation(hint, record);
    if (probes.view.cells == nullptr || probes.view.cellCount <= 0 || probes.probeCount <= 0)
    {
        record.tetrahedron = -1;
        return false;
    }
    int32_t cell = hint;
    FindTetrahedron(probes.view, position, cell, record.weights, record.outside);
    record.tetrahedron = cell;
    return true;
}

void GetProbeSH(const LightProbeData& probes, int32_t index, SphericalHarmonicsL2& out)
{
    out.SetZero();
    if (index < 0 || index >= probes.probeCount || probes.bakedCoefficients == nullptr)
        return;
    const float* baked = probes.bakedCoefficients + size_t(index) * SphericalHarmonicsL2::kFloatCount;
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
        out.sh[i] = baked[i];
    if (probes.realtimeCoefficients != nullptr)
    {
        const float* realtime = probes.realtimeCoefficients + size_t(index) * SphericalHarmonicsL2::kFloatCount;
        for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
            out.sh[i] += realtime[i] * probes.indirectOutputScale;
    }
}

void InterpolateProbeSH(const LightProbeData& probes, const ProbeInterpolation& record, SphericalHarmonicsL2& out)
{
    out.SetZero();
    if (record.tetrahedron < 0 || record.tetrahedron >= probes.tetrahedronCount || probes.tetrahedra == nullptr)
        return;
    const int32_t* cell = probes.tetrahedra + size_t(record.tetrahedron) * 4;
    const int corners = cell[3] < 0 ? 3 : 4;
    for (int i = 0; i < corners; ++i)
    {
        SphericalHarmonicsL2 probe;
        GetProbeSH(probes, cell[i], probe);
        out.AddWeighted(probe, record.weights[i]);
    }
}

float ProbeOcclusionOfProbe(const LightProbeData& probes, int32_t probeIndex, int32_t bakedLightID)
{
    if (probes.occlusion == nullptr || probes.occlusionLightIDs == nullptr || probeIndex < 0 ||
        probeIndex >= probes.probeCount || probes.occlusionLightIDs[probeIndex] != bakedLightID)
        return 1.0f;
    return probes.occlusion[probeIndex];
}

float ProbeOcclusionForLight(const LightProbeData& probes, const ProbeInterpolation& record, int32_t bakedLightID)
{
    if (probes.occlusion == nullptr || probes.occlusionLightIDs == nullptr || probes.tetrahedra == nullptr ||
        record.tetrahedron < 0 || record.tetrahedron >= probes.tetrahedronCount)
        return 1.0f;
    const int32_t* cell = probes.tetrahedra + size_t(record.tetrahedron) * 4;
    const int corners = cell[3] < 0 ? 3 : 4;
    float sum = 0.0f;
    for (int i = 0; i < corners; ++i)
        sum += record.weights[i] * ProbeOcclusionOfProbe(probes, cell[i], bakedLightID);
    return sum;
}

bool IsNodeProbeLit(const RenderNode& node, const LightProbeData& probes)
{
    return NodeUsesLightProbes(node, probes.assetHasData ? 1 : 0, probes.sceneHasProbes ? 1u : 0u);
}

void DefaultProxyVolumeRecord(ProxyVolumeRecord& record)
{
    record = ProxyVolumeRecord();
    const float inf = std::numeric_limits<float>::infinity();
    record.halfSize = Vector3f(inf, inf, inf);
    record.worldToObject.SetIdentity();
    record.halfTexel = true;
    record.textureID = int32_t(builtintex::GetDefaultTextureIDForDimension(kTexDim3D));
}

bool GetProxyVolumeRecord(const LightProbeProxyVolumeRenderData* volumes, size_t count, int32_t index,
                          ProxyVolumeRecord& record)
{
    if (volumes == nullptr || index < 0 || size_t(index) >= count || !volumes[index].valid)
    {
        DefaultProxyVolumeRecord(record);
        return false;
    }
    const LightProbeProxyVolumeRenderData& volume = volumes[index];
    record = ProxyVolumeRecord();
    record.textureID = volume.textureID;
    record.parameter = volume.texelSizeX;
    record.center = volume.boxCenter;
    record.halfSize = volume.boxExtents;
    record.worldToObject = volume.worldToVolume;
    record.halfTexel = volume.localSpace;
    return true;
}

void InitProxyVolumeCache(RenderJobStateCache& cache)
{
    cache.proxyVolumeIndex = -1;
    ProxyVolumeRecord record;
    DefaultProxyVolumeRecord(record);
    if (GfxDevice* device = DeviceOf(cache))
        SetProxyVolume(*device, record, false);
}

void SetNodeProxyVolume(RenderJobStateCache& cache, const LightProbeProxyVolumeRenderData* volumes, size_t count,
                        const RenderNode& node)
{
    const int32_t index = node.proxyVolumeIndex == 0xFFFF ? -1 : int32_t(node.proxyVolumeIndex);
    if (index == cache.proxyVolumeIndex)
        return;
    ProxyVolumeRecord record;
    const bool enabled = GetProxyVolumeRecord(volumes, count, index, record);
    FlushBatcher(cache);
    cache.proxyVolumeIndex = index;
    if (GfxDevice* device = DeviceOf(cache))
        SetProxyVolume(*device, record, enabled);
    ValuesWritten(cache);
}

void SetProxyVolume(GfxDevice& device, const ProxyVolumeRecord& record, bool enabled)
{
    Vector4f* v = device.GetBuiltinParamValues().vectors;
    const Vector3f& h = record.halfSize;
    const float squared = h.x * h.x + h.y * h.y + h.z * h.z;
    const float tiny = 1e-5f * 1e-5f;
    if (!enabled || squared <= tiny)
        v[kProbeVolumeSizeInv] = Vector4f(1, 1, 1, 0);
    else
        v[kProbeVolumeSizeInv] = Vector4f(0.5f / h.x, 0.5f / h.y, 0.5f / h.z, 0);
    v[kProbeVolumeMin] = Vector4f(record.center.x - h.x, record.center.y - h.y, record.center.z - h.z, 0);
    v[kProbeVolumeParams] = Vector4f(enabled ? 1.0f : 0.0f, record.halfTexel ? 1.0f : 0.0f, record.parameter, 0);
    int index = 0;
    if (FindBuiltinMatrixParam("quellin_ProbeVolumeWorldToObject", index))
        device.GetBuiltinParamValues().matrices[index] = record.worldToObject;
    if (record.textureID != 0 && FindBuiltinTextureParam("quellin_ProbeVolumeSH", index))
    {
        device.GetBuiltinParamValues().textures[index].textureID = TextureID(record.textureID);
        device.GetBuiltinParamValues().textures[index].dimension = kTexDim3D;
    }
}

void InitRenderJobStateCache(RenderJobStateCache& cache, BatchRenderer& batcher)
{
    cache = RenderJobStateCache();
    cache.batcher = &batcher;
    InitReflectionProbeCache(cache);
    InitProxyVolumeCache(cache);
    cache.lodFade = 0.0f;
    if (GfxDevice* device = batcher.GetDevice())
        device->GetBuiltinParamValues().vectors[kLODFade] = Vector4f(0, 0, 0, 0);
}

void SetNodeLightmapST(RenderJobStateCache& cache, const RenderNode& node)
{
    GfxDevice* device = DeviceOf(cache);
    if (device == nullptr)
        return;
    Vector4f* v = device->GetBuiltinParamValues().vectors;
    if (!HasLightmap(node) || node.rendererData.m_StaticBatchSubMeshCount != 0)
    {
        if (cache.lightmapDefault)
            return;
        FlushBatcher(cache);
        v[kLightmapST] = v[kDynamicLightmapST] = Vector4f(1, 1, 0, 0);
        ValuesWritten(cache);
        cache.lightmapDefault = true;
        ++cache.lightmapWrites;
        return;
    }
    const bool same = cache.lightmapWrites != 0 && !cache.lightmapDefault &&
                      v[kLightmapST] == node.rendererData.m_LightmapST &&
                      v[kDynamicLightmapST] == node.rendererData.m_LightmapSTDynamic;
    FlushBatcher(cache);
    v[kLightmapST] = node.rendererData.m_LightmapST;
    v[kDynamicLightmapST] = node.rendererData.m_LightmapSTDynamic;
    if (!same)
        ValuesWritten(cache);
    cache.lightmapDefault = false;
    ++cache.lightmapWrites;
}

void SetNodeLODFade(RenderJobStateCache& cache, float fade)
{
    GfxDevice* device = DeviceOf(cache);
    if (device == nullptr)
        return;
    if (cache.batcher->IsInstancing())
    {
        device->GetBuiltinParamValues().vectors[kLODFade] = LODFadeValue(fade);
        return;
    }
    const float last = cache.lodFade;
    const bool sameSign = std::signbit(fade) == std::signbit(last);
    if (sameSign)
    {
        if (fade < 0.0f && last < 0.0f && std::fabs(fade - last) <= 0.000001f)
            return;
        if (fade == 0.0f && last == 0.0f)
            return;
        if (fade > 0.0f && last > 0.0f && std::floor(16.0f * fade) == std::floor(16.0f * last))
            return;
    }
    FlushBatcher(cache);
    device->GetBuiltinParamValues().vectors[kLODFade] = LODFadeValue(fade);
    ValuesWritten(cache);
    cache.lodFade = fade;
    ++cache.lodFadeWrites;
}

void SetLODFadeKeywords(ShaderKeywordSet& keywords, int32_t sign)
{
    keywords.Disable(kKeywordLODFadePercentage);
    keywords.Disable(kKeywordLODFadeCrossfade);
    if (sign < 0)
        keywords.Enable(kKeywordLODFadePercentage);
    else if (sign > 0)
        keywords.Enable(kKeywordLODFadeCrossfade);
}

void SetLODFadeAndKeywords(GfxDevice& device, ShaderKeywordSet& keywords, float fade)
{
    device.GetBuiltinParamValues().vectors[kLODFade] = LODFadeValue(fade);
    SetLODFadeKeywords(keywords, fade < 0.0f ? -1 : (fade > 0.0f ? 1 : 0));
}

void SetNodeSHFromCoefficients(RenderJobStateCache& cache, const SphericalHarmonicsL2& sh)
{
    if (cache.shValid && std::memcmp(cache.sh, sh.sh, sizeof(cache.sh)) == 0)
        return;
    std::memcpy(cache.sh, sh.sh, sizeof(cache.sh));
    cache.shValid = true;
    ++cache.shWrites;
    if (cache.batcher != nullptr)
        SetSHConstantsBatched(*cache.batcher, sh);
    ValuesWritten(cache);
}

void GetNodeProbeSH(const LightProbeData& probes, const RenderNode& node, SphericalHarmonicsL2& out)
{
    if ((node.rendererData.m_Flags & BaseRenderer::kOwnProbeDataBit) != 0)
    {
        GetProbeSH(probes, node.lightProbeTetrahedron, out);
        return;
    }
    ProbeInterpolation record;
    if (node.lightProbeTetrahedron >= 0 || probes.view.cells == nullptr)
    {
        for (int i = 0; i < 4; ++i)
            record.weights[i] = node.lightProbeWeights[i];
        record.outside = node.lightProbeOutsideHull;
        record.tetrahedron = node.lightProbeTetrahedron;
    }
    else
        FindProbeTetrahedron(probes, node.rendererData.m_WorldAABB.m_Center, -1, record);
    InterpolateProbeSH(probes, record, out);
}

void SetNodeSH(RenderJobStateCache& cache, const LightProbeData& probes, const RenderNode& node, bool probeLit)
{
    SphericalHarmonicsL2 sh;
    if (!probeLit)
        sh = probes.ambient;
    else
        GetNodeProbeSH(probes, node, sh);
    SetNodeSHFromCoefficients(cache, sh);
}

// ---- lightmap textures -------------------------------------------------------------------------------

namespace
{
struct LightmapTextureParams
{
    int lightmap = -1, indirect = -1, dynamic = -1, directionality = -1, normal = -1;
    bool found = false;
};

const LightmapTextureParams& GetLightmapTextureParams()
{
    static LightmapTextureParams params;
    if (params.found)
        return params;
    FindBuiltinTextureParam("quellin_Lightmap", params.lightmap);
    FindBuiltinTextureParam("quellin_LightmapInd", params.indirect);
    FindBuiltinTextureParam("quellin_DynamicLightmap", params.dynamic);
    FindBuiltinTextureParam("quellin_DynamicDirectionality", params.directionality);
    FindBuiltinTextureParam("quellin_DynamicNormal", params.normal);
    params.found = true;
    return params;
}

void BindBuiltinTexture(BuiltinShaderParamValues& values, int index, TextureID texture)
{
    if (index < 0)
        return;
    values.textures[index].textureID = texture;
    values.textures[index].dimension = kTexDim2D;
}
} // namespace

void ApplyLightmapState(GfxDevice& device, const SharedLightmapSettingsData* data, uint32_t lightmapIndex,
                        uint32_t dynamicLightmapIndex, ShaderKeywordSet& keywords)
{
    const LightmapTextureParams& params = GetLightmapTextureParams();
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    const int32_t mode = data != nullptr ? data->lightmapsMode : 0;
    const bool baked = lightmapIndex < LightmapSettings::kLightmapIndexNotBaked;
    const bool realtime = dynamicLightmapIndex != LightmapSettings::kNoLightmap;

    keywords.Disable(kKeywordDirLightmapCombined);
    keywords.Disable(kKeywordDirLightmapSeparate);
    if (baked || realtime)
    {
        if (mode == 1)
            keywords.Enable(kKeywordDirLightmapCombined);
        else if (mode == 2)
            keywords.Enable(kKeywordDirLightmapSeparate);
    }

    if (!baked)
        keywords.Disable(kKeywordLightmapOn);
    else
    {
        keywords.Enable(kKeywordLightmapOn);
        const bool inRange = data != nullptr && lightmapIndex < data->lightmaps.size();
        BindBuiltinTexture(values, params.lightmap, inRange ? data->lightmaps[lightmapIndex].lightmap : TextureID());
        BindBuiltinTexture(values, params.indirect, inRange ? data->lightmaps[lightmapIndex].indirect : TextureID());
    }

    if (!realtime)
        keywords.Disable(kKeywordDynamicLightmapOn);
    else
    {
        keywords.Enable(kKeywordDynamicLightmapOn);
        const bool inRange = data != nullptr && dynamicLightmapIndex < data->realtimeLightmaps.size();
        const SharedLightmapSettingsData::RealtimeTriple* triple =
            inRange ? &data->realtimeLightmaps[dynamicLightmapIndex] : nullptr;
        BindBuiltinTexture(values, params.dynamic, triple != nullptr ? triple->ids[0] : TextureID());
        if (mode != 0)
            BindBuiltinTexture(values, params.directionality, triple != nullptr ? triple->ids[1] : TextureID());
        if (mode == 2)
            BindBuiltinTexture(values, params.normal, triple != nullptr ? triple->ids[2] : TextureID());
    }
}

RenderLightmaps::RenderLightmaps()
{
    LightmapSettings* settings = GetLightmapSettings();
    m_Data = settings != nullptr ? settings->AcquireSharedData() : nullptr;
}

RenderLightmaps::~RenderLightmaps()
{
    if (m_Data != nullptr)
        m_Data->Release(kMemRenderer);
}

void SetNodeLightmaps(RenderJobStateCache& cache, const SharedLightmapSettingsData* data, const RenderNode& node,
                      ShaderKeywordSet& keywords)
{
    GfxDevice* device = DeviceOf(cache);
    if (device == nullptr)
        return;
    const int32_t index = node.rendererData.m_LightmapIndex;
    const int32_t dynamic = node.rendererData.m_LightmapIndexDynamic;
    if (index == cache.lightmapIndex && dynamic == cache.dynamicLightmapIndex)
        return;
    FlushBatcher(cache);
    ApplyLightmapState(*device, data, uint32_t(index), uint32_t(dynamic), keywords);
    ValuesWritten(cache);
    cache.lightmapIndex = index;
    cache.dynamicLightmapIndex = dynamic;
}

void SetLightmapDecodeValues(const Vector4f& lightmap, const Vector4f& realtime, GlobalShaderState& pass)
{
    static const FastPropertyName kLightmapHDR("quellin_Lightmap_HDR");
    static const FastPropertyName kDynamicLightmapHDR("quellin_DynamicLightmap_HDR");
    pass.properties.SetVector(kLightmapHDR, lightmap, 0);
    pass.properties.SetVector(kDynamicLightmapHDR, realtime, 0);
}

// ---- reflection probes -------------------------------------------------------------------------------

namespace
{
struct ReflectionProbeParams
{
    int hdr[2], boxMin[2], boxMax[2], position[2], texture[2];
    bool found = false;
};

const ReflectionProbeParams& GetReflectionProbeParams()
{
    static ReflectionProbeParams params;
    if (params.found)
        return params;
    for (int i = 0; i < 2; ++i)
    {
        const std::string prefix = i == 0 ? "quellin_SpecCube0" : "quellin_SpecCube1";
        params.hdr[i] = params.boxMin[i] = params.boxMax[i] = params.position[i] = params.texture[i] = -1;
        FindBuiltinVectorParam((prefix + "_HDR").c_str(), params.hdr[i]);
        FindBuiltinVectorParam((prefix + "_BoxMin").c_str(), params.boxMin[i]);
        FindBuiltinVectorParam((prefix + "_BoxMax").c_str(), params.boxMax[i]);
        FindBuiltinVectorParam((prefix + "_ProbePosition").c_str(), params.position[i]);
        FindBuiltinTextureParam(prefix.c_str(), params.texture[i]);
    }
    params.found = true;
    return params;
}
} // namespace

void WriteReflectionProbesToDevice(GfxDevice& device, const ReflectionProbeBlend& blend)
{
    const ReflectionProbeParams& params = GetReflectionProbeParams();
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    for (int i = 0; i < 2; ++i)
    {
        const ReflectionProbeSample& probe = blend.probes[i];
        const Vector3f lo = probe.boxCenter - probe.boxExtents;
        const Vector3f hi = probe.boxCenter + probe.boxExtents;
        if (params.hdr[i] >= 0)
            values.vectors[params.hdr[i]] = probe.hdrDecode;
        if (params.boxMin[i] >= 0)
            values.vectors[params.boxMin[i]] = Vector4f(lo.x, lo.y, lo.z, i == 0 ? blend.weight : 1.0f);
        if (params.boxMax[i] >= 0)
            values.vectors[params.boxMax[i]] = Vector4f(hi.x, hi.y, hi.z, 1.0f);
        if (params.position[i] >= 0)
            values.vectors[params.position[i]] =
                Vector4f(probe.probePosition.x, probe.probePosition.y, probe.probePosition.z, probe.boxProjection);
        // A cleared record names no texture: the device keeps the built-in black cube bound.
        if (params.texture[i] >= 0 && probe.textureID != 0)
        {
            values.textures[params.texture[i]].textureID = TextureID(probe.textureID);
            values.textures[params.texture[i]].dimension = kTexDimCube;
        }
    }
}

void InitReflectionProbeCache(RenderJobStateCache& cache)
{
    ClearReflectionProbeBlend(cache.reflectionProbes);
    if (GfxDevice* device = DeviceOf(cache))
        WriteReflectionProbesToDevice(*device, cache.reflectionProbes);
}

void SetReflectionProbes(RenderJobStateCache& cache, const ReflectionProbeBlend& blend)
{
    if (ReflectionProbeBlendsEqual(cache.reflectionProbes, blend))
        return;
    FlushBatcher(cache);
    cache.reflectionProbes = blend;
    ++cache.reflectionProbeWrites;
    if (GfxDevice* device = DeviceOf(cache))
        WriteReflectionProbesToDevice(*device, blend);
    ValuesWritten(cache);
}

ReflectionProbeBlend GetNodeReflectionProbes(const ReflectionProbeData& data, const RenderNode& node)
{
    ReflectionProbeBlend blend;
    GetNodeReflectionProbeBlend(data, node, data.defaultBlend, blend);
    return blend;
}
