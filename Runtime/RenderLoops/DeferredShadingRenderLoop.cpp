// The deferred shading loop. Sections: orders and small decisions; triage; materials; the
// G-buffer; depth, depth-normals and the combine; the frame driver.
#include "Runtime/RenderLoops/DeferredShadingRenderLoop.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Shadows/ShadowCulling.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CommandBuffers/RenderingCommandBuffer.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/Lightmaps/LightmapSettings.h"
#include "Runtime/Camera/LightProbes/LightProbeProxyVolume.h"
#include "Runtime/Camera/LightProbes/LightProbes.h"
#include "Runtime/Camera/Lights/ForwardObjectLights.h"
#include "Runtime/Camera/Lights/Light.h"
#include "Runtime/Camera/Lights/LightCulling.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Core/Utilities/LogOnce.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/RenderLoops/BatchRenderer.h"
#include "Runtime/RenderLoops/DeferredReflections.h"
#include "Runtime/RenderLoops/DepthPass.h"
#include "Runtime/RenderLoops/ForwardShadows.h"
#include "Runtime/RenderLoops/RenderJobState.h"
#include "Runtime/RenderLoops/SortRenderObjects.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Shaders/Velmar/VelmarShader.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/GraphicsHelper.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/RenderTexturePool.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// The 10:10:10:2 render-texture format, taken for normals and the light buffer when the device
// renders to it.
constexpr int32_t kRTFormatARGB2101010 = 8;
constexpr int32_t kKeywordQuellinHDROn = 21;

const FastPropertyName kGBufferNames[4] = {
    FastPropertyName("_CameraGBufferTexture0"), FastPropertyName("_CameraGBufferTexture1"),
    FastPropertyName("_CameraGBufferTexture2"), FastPropertyName("_CameraGBufferTexture3")};
const FastPropertyName kCameraDepthTexture("_CameraDepthTexture");
const FastPropertyName kCameraNormalsTexture("_CameraNormalsTexture");
const FastPropertyName kLastCameraDepthTexture("_LastCameraDepthTexture");
const FastPropertyName kCameraDepthNormalsTexture("_CameraDepthNormalsTexture");
const FastPropertyName kLastCameraDepthNormalsTexture("_LastCameraDepthNormalsTexture");
const FastPropertyName kLightBuffer("_LightBuffer");
const FastPropertyName kStencilNonBackground("_StencilNonBackground");

uint8_t TopByte(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return uint8_t(bits >> 24);
}

int32_t Order(uint64_t a, uint64_t b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

uint32_t LightmapKey(const RenderNode& node)
{
    return (uint32_t(node.rendererData.m_LightmapIndexDynamic) << 16) | node.rendererData.m_LightmapIndex;
}

bool NodeLightmapped(const RenderNode& node)
{
    return node.rendererData.m_LightmapIndex < 0xFFFE;
}
} // namespace

// ==== Orders and small decisions =================================================================

int32_t CompareDeferredCommonKeys(const RenderObjectData& a, const RenderObjectData& b, const RenderNode& na,
                                  const RenderNode& nb, bool distanceSort)
{
    if (int32_t o = Order(na.rendererData.m_SortingKey, nb.rendererData.m_SortingKey))
        return o;
    if (a.queue != b.queue)
        return a.queue < b.queue ? -1 : 1;
    const bool batchA = na.rendererData.m_StaticBatchSubMeshCount != 0;
    const bool batchB = nb.rendererData.m_StaticBatchSubMeshCount != 0;
    if (batchA && batchB)
    {
        if (int32_t o = Order(uint32_t(a.materialID), uint32_t(b.materialID)))
            return o;
        if (na.meshBatchingID != nb.meshBatchingID)
            return int32_t(na.meshBatchingID) < int32_t(nb.meshBatchingID) ? -1 : 1;
        return Order(na.rendererData.m_StaticBatchFirstSubMesh, nb.rendererData.m_StaticBatchFirstSubMesh);
    }
    if (batchA != batchB)
        return batchA ? -1 : 1;
    if (distanceSort)
        if (int32_t o = Order(TopByte(a.distanceKey), TopByte(b.distanceKey)))
            return o;
    if (int32_t o = Order(LightmapKey(na), LightmapKey(nb)))
        return o;
    if (a.materialID != b.materialID)
        return a.materialID < b.materialID ? -1 : 1;
    return -Order(a.meshKey, b.meshKey);
}

bool CompareDeferredShading(const RenderObjectData& a, const RenderObjectData& b, const RenderNode& na,
                            const RenderNode& nb, bool distanceSort)
{
    const int32_t o = CompareDeferredCommonKeys(a, b, na, nb, distanceSort);
    if (o != 0)
        return o < 0;
    return a.distanceKey > b.distanceKey;
}

uint32_t ComputeDeferredLayerMask(const ActiveLights& lights)
{
    uint32_t all = 0xFFFFFFFFu;
    bool any = false;
    for (const ActiveLight& light : lights.lights)
    {
        if (light.cullingMask == 0)
            continue;
        all &= light.cullingMask;
        any = true;
    }
    return any ? ~all : 0u;
}

uint32_t GBufferStencilReference(bool baked, bool withinShadowDistance, int32_t layerStencilBit)
{
    uint32_t reference = kDeferredStencilObject;
    if (!baked)
        reference |= kDeferredStencilNotBaked;
    if (!withinShadowDistance)
        reference |= kDeferredStencilBeyondShadows;
    if (layerStencilBit >= 0 && layerStencilBit < 4)
        reference |= 1u << layerStencilBit;
    return reference;
}

bool WithinShadowDistance(float viewDepth, const Matrix4x4f& worldToCamera, const Vector3f& extents,
                          float shadowDistance)
{
    if (viewDepth <= shadowDistance)
        return true;
    const float reach = std::fabs(worldToCamera.Get(2, 0)) * extents.x +
                        std::fabs(worldToCamera.Get(2, 1)) * extents.y + std::fabs(worldToCamera.Get(2, 2)) * extents.z;
    return viewDepth - reach <= shadowDistance;
}

// ==== Triage =====================================================================================

DeferredTriageOutput::DeferredTriageOutput() : bytes(kMemTempJobAlloc)
{
    const float inf = std::numeric_limits<float>::infinity();
    for (int i = 0; i < 3; ++i)
    {
        receiverBounds[i] = inf;
        receiverBounds[3 + i] = -inf;
    }
}

bool ShaderHasDeferredPass(const RenderObjectData& object, int32_t pathSlot)
{
    if (object.subShader != -1)
        return true;
    const Velmar::Shader* runtime = object.shader != nullptr ? object.shader->GetRuntimeShader() : nullptr;
    return runtime != nullptr && runtime->pathSubShader[pathSlot] >= 0;
}

namespace
{

bool NodeProbeLit(const RenderNode& node, bool sceneHasProbes, bool assetHasData)
{
    if (NodeLightmapped(node))
        return false;
    const uint32_t flags = node.rendererData.m_Flags;
    const uint32_t usage = (flags >> BaseRenderer::kLightProbeShift) & 3u;
    return (usage != 0 && assetHasData) || ((flags & BaseRenderer::kOwnProbeDataBit) != 0 && sceneHasProbes);
}
} // namespace

DeferredTriageInput::DeferredTriageInput(const RenderLoopContext& context,
                                         const dynamic_array<RenderObjectData>& sorted,
                                         const dynamic_array<int32_t>& sortOrder, const LightProbeData& probes)
    : queue(context.nodeQueue)
    , objects(sorted.data())
    , order(sortOrder.data())
    , count(int32_t(sortOrder.size()))
    , worldToCamera(context.worldToCamera)
    , shadowDistance(context.camera != nullptr ? context.camera->GetShadowDistance() : 0.0f)
    , sceneHasProbes(probes.sceneHasProbes)
    , assetHasProbeData(probes.assetHasData)
{
}

void SortDeferredObjects(const dynamic_array<RenderObjectData>& list, const RenderNodeQueue& queue,
                         DeferredObjectOrder compare, dynamic_array<RenderObjectData>& objects,
                         dynamic_array<int32_t>& order)
{
    objects.assign(list.begin(), list.end());
    order.resize_uninitialized(objects.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int32_t(i);
    SortRenderObjects(order.data(), order.data() + order.size(), int64_t(order.size()), [&](int32_t a, int32_t b) {
        const RenderObjectData& oa = objects[size_t(a)];
        const RenderObjectData& ob = objects[size_t(b)];
        return compare(oa, ob, queue.GetNode(oa.nodeIndex), queue.GetNode(ob.nodeIndex), true);
    });
}

void TriageDeferredObjects(const DeferredTriageInput& input, DeferredTriageOutput& output)
{
    output.bytes.resize_initialized(size_t(std::max(input.count, 0)), 0);
    for (int32_t position = 0; position < input.count; ++position)
    {
        const RenderObjectData& object = input.objects[input.order[position]];
        const RenderNode& node = input.queue->GetNode(object.nodeIndex);
        const AABB& bounds = node.rendererData.m_WorldAABB;
        uint8_t& triage = output.bytes[size_t(position)];
        const bool within =
            WithinShadowDistance(object.viewDepth, input.worldToCamera, bounds.m_Extent, input.shadowDistance);
        const bool receives = (node.rendererData.m_Flags & BaseRenderer::kReceiveShadowsBit) != 0;
        if (within)
        {
            triage |= kTriageWithinShadowDistance;
            if (receives)
                for (int i = 0; i < 3; ++i)
                {
                    output.receiverBounds[i] =
                        std::min(output.receiverBounds[i], bounds.m_Center[i] - bounds.m_Extent[i]);
                    output.receiverBounds[3 + i] =
                        std::max(output.receiverBounds[3 + i], bounds.m_Center[i] + bounds.m_Extent[i]);
                }
        }
        const bool baked = NodeLightmapped(node) || NodeProbeLit(node, input.sceneHasProbes, input.assetHasProbeData);
        const bool hasPass = ShaderHasDeferredPass(object, input.pathSlot);
        if (!hasPass || (baked && input.mainLightBaked))
        {
            if (hasPass)
                triage |= kTriageForward;
            if (output.leftovers != nullptr)
                output.leftovers->push_back(object);
            if (within && receives)
                output.forwardReceivers = true;
        }
    }
}

// ==== Materials ==================================================================================

namespace
{
PPtr<Material> s_DeferredMaterial;
PPtr<Material> s_DepthNormalsMaterial;

Material* BuiltinFeatureMaterial(int32_t type, PPtr<Material>& slot, int32_t minimumPasses, bool requireMode)
{
    GraphicsSettings* settings = GetGraphicsSettingsPtr();
    if (settings == nullptr)
        return nullptr;
    const BuiltinShaderSettings& entry = settings->GetBuiltinShaderSettings(type);
    if ((requireMode && entry.m_Mode == 0) ||
        static_cast<Shader*>(PPtr<Shader>(entry.m_Shader.GetInstanceID())) == nullptr)
        return nullptr;
    CheckCustomRenderPathShader(entry, slot, minimumPasses);
    Material* material = slot;
    return material != nullptr && material->GetShader() != nullptr ? material : nullptr;
}
} // namespace

Material* GetDeferredShadingMaterial()
{
    Material* material = BuiltinFeatureMaterial(kBuiltinShaderDeferredShading, s_DeferredMaterial, 2, false);
    if (material == nullptr)
        LogStringOnce("Deferred shading draws nothing: the graphics settings name no deferred shading shader",
                      kLogModeError, 0);
    return material;
}

Material* GetDeferredReflectionsMaterial()
{
    static PPtr<Material> s_Reflections;
    return BuiltinFeatureMaterial(kBuiltinShaderDeferredReflections, s_Reflections, 1, true);
}

namespace
{
PPtr<Material> s_LegacyLightingMaterial;
}

Material* GetLegacyLightingMaterial()
{
    Material* material =
        BuiltinFeatureMaterial(kBuiltinShaderLegacyDeferredLighting, s_LegacyLightingMaterial, 2, false);
    if (material == nullptr)
        LogStringOnce("Deferred lighting adds no lights: the graphics settings name no legacy deferred lighting shader",
                      kLogModeError, 0);
    return material;
}

void ClearLegacyLightingMaterial()
{
    s_LegacyLightingMaterial = PPtr<Material>();
}

void ReleaseDeferredShadingMaterials()
{
    ClearLegacyLightingMaterial();
    s_DeferredMaterial = PPtr<Material>();
    s_DepthNormalsMaterial = PPtr<Material>();
    ResetLightVolumeMeshes();
}

// ==== The G-buffer ===============================================================================

namespace
{
struct GBuffer
{
    RenderTexture* textures[4] = {nullptr, nullptr, nullptr, nullptr};
    RenderSurfaceBase* colors[4] = {nullptr, nullptr, nullptr, nullptr};
    int32_t made = 0;
};

// An HDR camera's light buffer of its own (on part of its target) holds the lights unencoded in
// the device's HDR format, as its target would have.
int32_t ColorFormatOfTarget(int32_t index, bool hdr)
{
    if (index < 2)
        return kRTFormatARGB32;
    if (index == 3 && hdr)
        return GetGfxDevice().GetDefaultHDRRTFormat();
    return GetGraphicsCaps().supportsRenderTextureFormat[kRTFormatARGB2101010] ? kRTFormatARGB2101010 : kRTFormatARGB32;
}

ShaderTextureInfo InfoOf(Texture& texture)
{
    ShaderTextureInfo info;
    texture.GetShaderTextureInfo(info);
    return info;
}

} // namespace

DeferredObjectPassCounts DrawDeferredObjectPasses(const DeferredObjectPasses& setup,
                                                  const dynamic_array<RenderObjectData>& objects,
                                                  const dynamic_array<int32_t>& order,
                                                  const dynamic_array<uint8_t>& triage, GlobalShaderState& passState,
                                                  GfxDevice& device, size_t first, size_t end)
{
    DeferredObjectPassCounts counts;
    const RenderNodeQueue& queue = *setup.queue;
    const DeviceStencilState* stencilState = nullptr;
    if (setup.layerStencilMap != nullptr)
    {
        GfxStencilState stencil;
        std::memset(&stencil, 0, sizeof(stencil));
        stencil.stencilEnable = 1;
        stencil.readMask = 0xFF;
        stencil.writeMask = 0xEF; // bit 4 stays for the light volumes
        stencil.stencilFuncFront = stencil.stencilFuncBack = kGfxCompareAlways;
        stencil.stencilPassOpFront = stencil.stencilPassOpBack = kGfxStencilReplace;
        stencilState = device.CreateStencilState(stencil);
    }

    BatchRenderer batcher;
    batcher.Init(device, queue, setup.dynamicBatching, true);
    RenderJobStateCache cache;
    InitRenderJobStateCache(cache, batcher);
    if (setup.proxyVolumes)
        InitProxyVolumeCache(cache);
    if (setup.reflectionsDeferred)
    {
        // Reflections come from the screen-space pass: objects sample nothing of their own.
        ReflectionProbeBlend black;
        ClearReflectionProbeBlend(black);
        black.probes[0].textureID = int32_t(builtintex::GetBlackCubeTextureID());
        black.probes[1].textureID = black.probes[0].textureID;
        WriteReflectionProbesToDevice(device, black);
    }
    dynamic_array<LightProbeProxyVolumeRenderData> proxyVolumes(kMemTempJobAlloc);
    if (setup.proxyVolumes && setup.probes->sceneHasProbes)
        if (const LightProbeProxyVolumeManager* volumes = GetLightProbeProxyVolumeManager())
            proxyVolumes.assign(volumes->GetRenderData().begin(), volumes->GetRenderData().end());

    const SharedMaterialData* lastMaterial = nullptr;
    const Velmar::Pass* lastPass = nullptr;
    const Shader* lastShader = nullptr;
    int32_t lastSubShader = -2;
    uint32_t lastLightmaps = 0xFFFFFFFFu;
    uint32_t lastReference = 0xFFFFFFFFu;
    for (size_t position = first; position < std::min(end, order.size()); ++position)
    {
        const RenderObjectData& object = objects[size_t(order[position])];
        const uint8_t bits = triage[position];
        if ((bits & kTriageForward) != 0)
            continue;
        const Velmar::Shader* runtime = object.shader != nullptr ? object.shader->GetRuntimeShader() : nullptr;
        if (runtime == nullptr)
            continue;
        const int32_t subShader = object.subShader != -1 ? object.subShader : runtime->pathSubShader[setup.pathSlot];
        if (subShader < 0 || size_t(subShader) >= runtime->subShaders.size())
            continue;
        const RenderNode& node = queue.GetNode(object.nodeIndex);
        const SharedMaterialData* material = GetNodeMaterialData(node, object.materialSlot);
        if (material == nullptr)
            continue;

        SetNodeLightmapST(cache, node);
        SetNodeLightmaps(cache, setup.lightmaps, node, passState.keywords);
        SetNodeLODFade(cache, node.lodFade);
        const bool probeLit = IsNodeProbeLit(node, *setup.probes);
        SetNodeSH(cache, *setup.probes, node, probeLit);
        if (setup.proxyVolumes)
            SetNodeProxyVolume(cache, proxyVolumes.data(), proxyVolumes.size(), node);
        if (!setup.reflectionsDeferred && setup.reflectionProbes != nullptr)
            SetReflectionProbes(cache, GetNodeReflectionProbes(*setup.reflectionProbes, node));
        const bool baked = NodeLightmapped(node) || probeLit;
        const uint32_t reference = stencilState != nullptr
                                       ? GBufferStencilReference(baked, (bits & kTriageWithinShadowDistance) != 0,
                                                                 setup.layerStencilMap[1 + (node.layer & 31u)])
                                       : 0u;
        const uint32_t lightmaps = LightmapKey(node);
        // Probe-lit objects take their light from SH the batcher cannot share between instances.
        const uint32_t passFlags = setup.probeLitDrawsAlone && probeLit ? 0u : 2u;

        const Velmar::SubShader& sub = *runtime->subShaders[size_t(subShader)];
        for (int32_t p = 0; p < sub.passCount; ++p)
        {
            Velmar::Pass& pass = *sub.passes[size_t(p)];
            if (pass.lightMode != setup.lightMode)
                continue;
            const bool changed = material != lastMaterial || subShader != lastSubShader ||
                                 object.shader != lastShader || &pass != lastPass || lightmaps != lastLightmaps ||
                                 reference != lastReference || !batcher.HasAppliedPass();
            if (changed)
            {
                batcher.Flush();
                SetLODFadeKeywords(passState.keywords, node.lodFade < 0.0f ? -1 : (node.lodFade > 0.0f ? 1 : 0));
                SetWorldTransformSign(device, (node.rendererData.m_TransformType & kOddNegativeScaleTransform) != 0);
                if (!batcher.ApplyShaderPass(*material, pass, object.shader, passState, p, passFlags, false))
                {
                    lastMaterial = nullptr;
                    continue;
                }
                if (stencilState != nullptr)
                {
                    device.SetStencilState(stencilState, int32_t(reference | device.GetStencilRefMask()));
                    ++counts.stencilWrites;
                }
                lastMaterial = material;
                lastSubShader = subShader;
                lastShader = object.shader;
                lastPass = &pass;
                lastLightmaps = lightmaps;
                lastReference = reference;
            }
            batcher.Add(object.nodeIndex, object.subMesh);
        }
        ++counts.objects;
    }
    batcher.Flush();
    passState.keywords.Disable(kKeywordInstancingOn);
    return counts;
}

// ==== The G-buffer pass as jobs and device commands ==============================================

DeferredRenderLoop::DeferredRenderLoop(RenderLoopContext& context_)
    : context(&context_), scene(context_.scene), objects(kMemTempJobAlloc), order(kMemTempJobAlloc)
{
    context->AddRef();
    if (scene != nullptr)
        scene->AddRef();
}

DeferredRenderLoop::~DeferredRenderLoop()
{
    if (scene != nullptr)
        scene->Release(kMemTempJobAlloc);
    context->Release(kMemTempJobAlloc);
}

DeferredRenderLoopScratch::DeferredRenderLoopScratch(const GlobalShaderState& state, RenderLoopContext& context_,
                                                     uint32_t first_, uint32_t end_)
    : context(&context_), first(first_), end(end_)
{
    passState.CopyFrom(state);
    context->AddRef();
}

DeferredRenderLoopScratch::DeferredRenderLoopScratch(RenderLoopContext& context_, uint32_t first_, uint32_t end_)
    : context(&context_), first(first_), end(end_)
{
    context->AddRef();
}

DeferredRenderLoopScratch::~DeferredRenderLoopScratch()
{
    if (context != nullptr)
        context->Release(kMemTempJobAlloc);
}

void DeferredRenderLoopScratch::Release()
{
    if (context != nullptr)
        context->Release(kMemTempJobAlloc);
    context = nullptr;
}

void SortDeferredObjectsJob(void* data)
{
    DeferredRenderLoop& loop = *static_cast<DeferredRenderLoop*>(data);
    SortDeferredObjects(*loop.opaqueObjects, *loop.context->nodeQueue, loop.compare, loop.objects, loop.order);
}

void TriageDeferredObjectsJob(void* data)
{
    DeferredRenderLoop& loop = *static_cast<DeferredRenderLoop*>(data);
    DeferredTriageInput& input = *loop.triageInput;
    input.objects = loop.objects.data();
    input.order = loop.order.data();
    input.count = int32_t(loop.order.size());
    if (loop.lightPass != nullptr)
        input.mainLightBaked = loop.lightPass->mainLightBaked;
    TriageDeferredObjects(input, loop.triage);
}

void DeferredLightPassJob(GfxDeviceAsyncCommand::ArgScratch* argScratch, const GfxDeviceAsyncCommand::Arg* arg)
{
    auto& record = *static_cast<DeferredRenderLoopScratch*>(argScratch);
    const auto& loop = *static_cast<const DeferredRenderLoop*>(arg);
    if (record.device == nullptr || loop.lightList == nullptr)
        return;
    DeferredLightPassSetup setup = loop.lightSetup;
    setup.passState = &record.passState;
    // The main thread reads the figures once the command ran.
    loop.lightStats = DrawLightsIntoLightBuffer(setup, *loop.lightList);
}

void GBufferChunkJob(GfxDeviceAsyncCommand::ArgScratch* argScratch, const GfxDeviceAsyncCommand::Arg* arg)
{
    auto& chunk = *static_cast<DeferredRenderLoopScratch*>(argScratch);
    const auto& loop = *static_cast<const DeferredRenderLoop*>(arg);
    if (chunk.device == nullptr)
        return;
    const DeferredObjectPassCounts counts =
        DrawDeferredObjectPasses(loop.objectPasses, loop.objects, loop.order, loop.triage.bytes, chunk.passState,
                                 *chunk.device, chunk.first, chunk.end);
    // The main thread reads the sum once the commands ran.
    loop.gbufferObjects.fetch_add(counts.objects, std::memory_order_relaxed);
}

uint32_t FillGBuffer(DeferredRenderLoop& loop, const JobFence& triageFence, const GlobalShaderState& passState)
{
    WaitForJobFenceKeep(triageFence);
    dynamic_array<ForwardChunkRange> ranges(kMemTempAlloc);
    ComputeForwardChunks(uint32_t(loop.order.size()), GetRenderLoopChunkWorkers(), false, RenderLoopSplitsIntoJobs(),
                         ranges);
    dynamic_array<DeferredRenderLoopScratch*> chunks(kMemTempAlloc);
    for (const ForwardChunkRange& range : ranges)
        chunks.push_back(
            NewRenderLoopRecord<DeferredRenderLoopScratch>(passState, *loop.context, range.begin, range.end));
    GetGfxDevice().ExecuteAsync(int32_t(chunks.size()), &GBufferChunkJob,
                                reinterpret_cast<GfxDeviceAsyncCommand::ArgScratch**>(chunks.data()), &loop,
                                triageFence);
    for (DeferredRenderLoopScratch* chunk : chunks)
        ReleaseAfterDeviceCommands(chunk);
    return uint32_t(chunks.size());
}

void PrepareDeferredLightShadows(RenderLoopContext& context, DeferredTriageOutput& triage, LightPassList& lights,
                                 float shadowDistance, ForwardShadows& shadows)
{
    if (triage.HasReceivers())
        for (int i = 0; i < 3; ++i)
        {
            triage.receiverBounds[i] -= 0.01f;
            triage.receiverBounds[3 + i] += 0.01f;
        }
    if (!triage.HasReceivers() || !ForwardShadowsPossible(true, shadowDistance))
        return;
    const Vector3f lo(triage.receiverBounds[0], triage.receiverBounds[1], triage.receiverBounds[2]);
    const Vector3f hi(triage.receiverBounds[3], triage.receiverBounds[4], triage.receiverBounds[5]);
    const AABB receivers((lo + hi) * 0.5f, (hi - lo) * 0.5f);
    auto grow = [&](const LightPassEntry& entry) {
        if (entry.light != nullptr && entry.light->light != nullptr && entry.light->light->m_Shadows.m_Type != 0)
            shadows.GrowLightReceiverBounds(receivers, *entry.light, context.worldToCamera, shadowDistance);
    };
    for (const LightPassEntry& entry : lights.entries)
        grow(entry);
    grow(lights.mainLight);
    if (!shadows.PrepareShadowedLights(context))
        return;
    for (LightPassEntry& entry : lights.entries)
        PrepareLightEntry(entry, shadows);
    PrepareLightEntry(lights.mainLight, shadows);
}

// ==== Depth, depth-normals and the combine =======================================================

RenderTexture* ResolveDeferredDepth(RenderLoopContext& context, const dynamic_array<RenderObjectData>& drawn,
                                    GlobalShaderState& passState, bool& outSeparate)
{
    outSeparate = false;
    RenderLoop& loop = *context.renderLoop;
    if (RenderTexture* existing = loop.GetBuiltinTexture(RenderLoop::kDepthTextureSlot))
        return existing;
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.hasNativeDepthTexture || !caps.supportsRenderTextureFormat[kRTFormatDepth])
        return nullptr;
    const RectInt& rect = context.targetRect;
    if (rect.width <= 0 || rect.height <= 0)
        return nullptr;
    RenderTexture* texture =
        GetRenderTextureTempManager().GetTemporary(rect.width, rect.height, kDepthFormat24, kRTFormatDepth, 0, 1, 0, 1);
    if (texture == nullptr)
        return nullptr;
    texture->SetName("Deferred Depth");
    if (!RenderTexture::SetActive(texture, 0, -1, 0, 0))
    {
        GetRenderTextureTempManager().ReleaseTemporary(texture);
        return nullptr;
    }
    texture->SetFilterMode(kTexFilterNearest);
    texture->ApplySettings();
    loop.SetBuiltinTexture(kDeferredDepthSlot, texture);
    GfxDevice& device = GetGfxDevice();
    device.SetViewport({0, 0, rect.width, rect.height});
    const float far[4] = {1, 1, 1, 1};
    GraphicsHelper::Clear(kGfxClearDepth, far, 1.0f, 0);
    dynamic_array<DepthItem> items(kMemTempJobAlloc);
    BuildDepthItemsForObjects(*context.nodeQueue, drawn, ReplacementShader(), items);
    GlobalShaderState depthState;
    depthState.CopyFrom(passState);
    DrawDepthItems(*context.nodeQueue, context.worldToCamera, items, depthState);
    outSeparate = true;
    return texture;
}

bool DeferredDepthTakesLeftovers(uint32_t depthTextureMode, const ActiveLight* mainLight)
{
    if ((depthTextureMode & Camera::kDepthTexture) != 0)
        return true;
    return mainLight != nullptr && mainLight->light != nullptr && mainLight->light->m_Type == kLightDirectional &&
           mainLight->light->m_Shadows.m_Type != 0;
}

uint32_t DrawFallbackCastersIntoDepth(RenderLoopContext& context, RenderTexture& depth,
                                      const dynamic_array<RenderObjectData>& leftovers, bool cameraWantsDepth,
                                      GlobalShaderState& passState)
{
    if (leftovers.empty() || context.nodeQueue == nullptr)
        return 0;
    const RenderNodeQueue& queue = *context.nodeQueue;
    dynamic_array<RenderObjectData> drawn(kMemTempJobAlloc);
    for (const RenderObjectData& object : leftovers)
        if (cameraWantsDepth ||
            (queue.GetNode(object.nodeIndex).rendererData.m_Flags & BaseRenderer::kReceiveShadowsBit) != 0)
            drawn.push_back(object);
    dynamic_array<DepthItem> items(kMemTempJobAlloc);
    BuildDepthItemsForObjects(queue, drawn, ReplacementShader(), items);
    if (items.empty())
        return 0;
    // The depth was drawn into a target of its own: the leftovers' draws only add what is nearer,
    // and the colour draws that follow test against the camera's depth, not this one, so no bias
    // is needed to keep them from fighting over equal depths.
    if (!RenderTexture::SetActive(&depth, 0, -1, 0, 0))
        return 0;
    const RectInt& rect = context.targetRect;
    GetGfxDevice().SetViewport({0, 0, rect.width, rect.height});
    GlobalShaderState depthState;
    depthState.CopyFrom(passState);
    DrawDepthItems(queue, context.worldToCamera, items, depthState);
    return uint32_t(items.size());
}

RenderTexture* BuildDepthNormalsFromGBuffer(RenderLoopContext& context, GlobalShaderState& passState)
{
    Material* material = s_DepthNormalsMaterial;
    if (material == nullptr)
    {
        ScriptMapper* mapper = GetScriptMapper();
        Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/Internal-CombineDepthNormals") : nullptr;
        if (shader == nullptr || shader->GetRuntimeShader() == nullptr ||
            shader->GetRuntimeShader()->subShaders.empty())
            return nullptr;
        material = Material::CreateMaterial(shader, 61);
        s_DepthNormalsMaterial = PPtr<Material>(material);
    }
    const RectInt& rect = context.targetRect;
    RenderTexture* texture = GetRenderTextureTempManager().GetTemporary(rect.width, rect.height, kDepthFormatNone,
                                                                        kRTFormatARGB32, 0, 1, 0, 1);
    if (texture == nullptr)
        return nullptr;
    texture->SetName("Camera DepthNormals");
    if (!RenderTexture::SetActive(texture, 0, -1, 0, 0))
    {
        GetRenderTextureTempManager().ReleaseTemporary(texture);
        return nullptr;
    }
    texture->SetFilterMode(kTexFilterNearest);
    texture->ApplySettings();
    context.renderLoop->SetBuiltinTexture(kDeferredDepthNormalsSlot, texture);
    GfxDevice& device = GetGfxDevice();
    const float clearColor[4] = {0.5f, 0.5f, 1.0f, 1.0f};
    GraphicsHelper::Clear(kGfxClearColor, clearColor, 1.0f, 0);
    const Matrix4x4f view = device.GetViewMatrix(), projection = device.GetProjectionMatrix();
    // The quad is drawn with an identity view: the camera's own view turns the normals.
    static const FastPropertyName kCameraWorldToView("_CameraWorldToView");
    material->SetMatrix(kCameraWorldToView, view);
    Matrix4x4f ortho;
    ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    device.SetProjectionMatrix(ortho);
    device.SetViewMatrix(Matrix4x4f::identity);
    if (material->SetPass(0, passState, material->GetShader()->GetActiveSubShaderIndex()) != nullptr)
        DrawViewportQuad(device, *context.camera, Rectf(0, 0, 1, 1), context.camera->GetNear() * 1.001f);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
    const ShaderTextureInfo info = InfoOf(*texture);
    passState.properties.SetTexture(kCameraDepthNormalsTexture, &info);
    passState.properties.SetTexture(kLastCameraDepthNormalsTexture, &info);
    GlobalShaders::SetTexture(kCameraDepthNormalsTexture, &info);
    return texture;
}

void BindCameraTarget(Camera& camera)
{
    CameraRenderMatrices matrices;
    camera.GetRenderMatrices(matrices);
    Camera::SetupRender(camera, matrices, Camera::kRenderFlagSetRenderTarget);
}

namespace
{
// Pass 2 of the deferred shading shader writes the depth texture's values into the camera
// target, so the sky, the forward objects and the transparent ones are hidden behind the deferred
// ones.
bool CopyDepthToCameraTarget(RenderLoopContext& context, Material& material, RenderTexture& depth,
                             GlobalShaderState& passState)
{
    const Velmar::Shader* runtime = material.GetShader()->GetRuntimeShader();
    const int32_t subShader = material.GetShader()->GetActiveSubShaderIndex();
    if (runtime == nullptr || subShader < 0 || size_t(subShader) >= runtime->subShaders.size() ||
        runtime->subShaders[size_t(subShader)]->passCount < 3)
        return false;
    GfxDevice& device = GetGfxDevice();
    Camera& camera = *context.camera;
    BindCameraTarget(camera);
    const float clearColor[4] = {0, 0, 0, 0};
    GraphicsHelper::Clear(kGfxClearDepth | kGfxClearStencil, clearColor, 1.0f, 0);
    const ShaderTextureInfo info = InfoOf(depth);
    passState.properties.SetTexture(kCameraDepthTexture, &info);
    const Matrix4x4f view = device.GetViewMatrix(), projection = device.GetProjectionMatrix();
    Matrix4x4f ortho;
    ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    device.SetProjectionMatrix(ortho);
    device.SetViewMatrix(Matrix4x4f::identity);
    const bool applied = material.SetPass(2, passState, subShader) != nullptr;
    if (applied)
        DrawViewportQuad(device, camera, Rectf(0, 0, 1, 1), camera.GetNear() * 1.001f);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
    return applied;
}
} // namespace

void CombineLightBuffer(RenderLoopContext& context, Material& material, RenderTexture* lightBuffer,
                        GlobalShaderState& passState)
{
    GfxDevice& device = GetGfxDevice();
    Camera& camera = *context.camera;
    device.SetOddNegativeScale(false);
    BindCameraTarget(camera);
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    material.SetFloat(kStencilNonBackground, 128.0f);
    // Colour only: the depth and stencil the G-buffer wrote are read by the combine and by the
    // forward objects drawn after it.
    Camera::Clear(camera, true);
    if (lightBuffer != nullptr)
        material.SetTexture(kLightBuffer, lightBuffer);
    else if (Texture2D* white = builtintex::GetWhiteTexture())
    {
        material.SetTexture(kLightBuffer, white);
        const float scale[2] = {1, 1}, offset[2] = {0, 0};
        passState.properties.SetTextureScaleAndOffset(kLightBuffer, scale, offset);
    }
    RunCameraEvent(camera, kCameraEventBeforeFinalPass);
    const Matrix4x4f view = device.GetViewMatrix(), projection = device.GetProjectionMatrix();
    Matrix4x4f ortho;
    ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    device.SetProjectionMatrix(ortho);
    device.SetViewMatrix(Matrix4x4f::identity);
    if (material.SetPass(1, passState, material.GetShader()->GetActiveSubShaderIndex()) != nullptr)
        DrawViewportQuad(device, camera, Rectf(0, 0, 1, 1), camera.GetNear() * 1.001f);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
    RunCameraEvent(camera, kCameraEventAfterFinalPass);
    device.SetWireframe(wireframe);
}

// ==== The frame driver ===========================================================================

namespace
{
DeferredShadingStats s_LastStats;

void RunEvent(Camera& camera, int32_t event, DeferredShadingStats& stats)
{
    RunCameraEvent(camera, event);
    stats.events |= 1u << event;
}
} // namespace

void ClearStencilAfterLighting()
{
    const float black[4] = {0, 0, 0, 0};
    GraphicsHelper::Clear(kGfxClearStencil, black, 1.0f, 0);
}

bool BeginDeferredOutput(const RenderLoopContext& context, DeferredShadingOutput& output)
{
    output.depthTexture = nullptr;
    output.depthNormalsTexture = nullptr;
    output.depthIsSeparate = false;
    return context.camera != nullptr && context.nodeQueue != nullptr && context.renderLoop != nullptr &&
           GetGlobalShaderState() != nullptr && IsGfxDevice();
}

const DeferredShadingStats& GetLastDeferredShadingStats()
{
    return s_LastStats;
}

DeferredShadingStats RenderCameraDeferredShading(RenderLoopContext& context,
                                                 const dynamic_array<RenderObjectData>& opaqueObjects,
                                                 CullResults& results, DeferredShadingOutput& output)
{
    DeferredShadingStats stats;
    if (!BeginDeferredOutput(context, output))
        return s_LastStats = stats;
    GlobalShaderState* global = GetGlobalShaderState();
    Material* material = GetDeferredShadingMaterial();
    if (material == nullptr)
        return s_LastStats = stats;
    stats.ran = true;
    Camera& camera = *context.camera;
    RenderLoop& loop = *context.renderLoop;
    GfxDevice& device = GetGfxDevice();
    const RenderNodeQueue& queue = *context.nodeQueue;
    GlobalShaderState passState;
    passState.CopyFrom(*global);

    DeferredRenderLoop& deferred = *NewRenderLoopRecord<DeferredRenderLoop>(context);
    deferred.opaqueObjects = &opaqueObjects;
    deferred.compare = &CompareDeferredShading;
    dynamic_array<RenderObjectData>& objects = deferred.objects;
    dynamic_array<int32_t>& order = deferred.order;

    LightProbeData probes;
    dynamic_array<int32_t> cellIndices(kMemTempJobAlloc);
    CaptureLightProbeData(probes, cellIndices);

    const ActiveLights& lights = results.activeLights;
    const ActiveLight* mainLight = lights.hasMainLight && !lights.lights.empty() ? &lights.lights[0] : nullptr;
    const float shadowDistance = camera.GetShadowDistance();
    DeferredTriageInput triageInput(context, objects, order, probes);
    deferred.triageInput = &triageInput;
    // The light pass's record comes first: the triage reads its main-light-baked flag. Its pass
    // state is taken later, once the G-buffer and depth textures are on the render's.
    DeferredRenderLoopScratch& lightPass =
        *NewRenderLoopRecord<DeferredRenderLoopScratch>(context, 0u, uint32_t(opaqueObjects.size()));
    lightPass.mainLightBaked = mainLight != nullptr && mainLight->light != nullptr &&
                               mainLight->light->m_Type != kLightArea && mainLight->light->m_Lightmapping == 1;
    deferred.lightPass = &lightPass;
    DeferredTriageOutput& triage = deferred.triage;
    triage.leftovers = output.leftovers;
    // The sort, then the triage after it, beside the G-buffer's set-up below.
    JobFence sorted, triaged;
    ScheduleJob(sorted, &SortDeferredObjectsJob, &deferred);
    ScheduleJobDepends(triaged, &TriageDeferredObjectsJob, &deferred, sorted);
    // Every path below reads the triage or the leftovers: the records go after them, and after
    // the device ran the commands that read them.
    struct ReleaseRecords
    {
        DeferredRenderLoop& loop;
        DeferredRenderLoopScratch& lightPass;
        JobFence& fence;
        ~ReleaseRecords()
        {
            WaitForJobFence(fence);
            ReleaseAfterDeviceCommands(&lightPass);
            ReleaseAfterDeviceCommands(&loop);
        }
    } releaseRecords{deferred, lightPass, triaged};

    stats.layerMask = ComputeDeferredLayerMask(lights);
    BuildLayerStencilMap(stats.layerStencilMap, stats.layerMask);
    Material* reflections = GetDeferredReflectionsMaterial();
    stats.reflections = reflections != nullptr;

    // ---- G-buffer ----
    BindCameraTarget(camera);
    RenderSurfaceBase* cameraColor = device.GetActiveRenderColorSurface(0);
    RenderSurfaceBase* cameraDepth = device.GetActiveRenderDepthSurface();
    // The back buffer's depth cannot join the G-buffer's targets: the G-buffer then brings its own
    // depth and stencil (on target 0) and hands the depth to the camera's target at the end. Lights
    // cannot be added straight into the back buffer either, so such cameras take the light buffer.
    // A camera on part of its target gives the G-buffer its own depth too, copied into its
    // rectangle at the end, and combines a light buffer of its own into the target: an HDR one
    // in the HDR format, lights added unencoded as they would be into the target. Into the back
    // buffer (8 bits, whatever the camera asks) the light buffer stays encoded.
    const bool wholeTarget = ViewportCoversSurface(context.targetRect, cameraColor);
    const bool backBuffer = cameraColor == device.GetBackBufferColorSurface();
    const bool ownDepth = cameraDepth == nullptr || cameraDepth == device.GetBackBufferDepthSurface() || !wholeTarget;
    const bool lightsIntoTarget = camera.IsUsingHDR() && wholeTarget && !(ownDepth && backBuffer);
    const bool hdr = lightsIntoTarget || (camera.IsUsingHDR() && !backBuffer);
    stats.hdr = hdr;
    stats.ownDepth = ownDepth;
    stats.lightsIntoTarget = lightsIntoTarget;
    if (hdr)
        passState.keywords.Enable(kKeywordQuellinHDROn);
    else
        passState.keywords.Disable(kKeywordQuellinHDROn);
    const Vector4f fade(0, 0, 1, 1);
    SetBuiltinVector(device, "quellin_LightmapFade", Vector4f(fade.x, fade.y, 1, 1));
    SetShadowFadeCenter(camera, device);
    device.SetOddNegativeScale(false);
    GBuffer gbuffer;
    const RectInt& rect = context.targetRect;
    for (int32_t i = 0; i < 4; ++i)
    {
        if (i == 3 && lightsIntoTarget)
        {
            gbuffer.colors[3] = cameraColor;
            break;
        }
        const int32_t depthFormat = i == 0 && ownDepth ? kDepthFormat24 : kDepthFormatNone;
        RenderTexture* texture = GetRenderTextureTempManager().GetTemporary(
            rect.width, rect.height, depthFormat, ColorFormatOfTarget(i, hdr), 0, i < 2 ? 0 : 1, 0, 1);
        if (texture == nullptr || !texture->Create())
        {
            if (texture != nullptr)
                GetRenderTextureTempManager().ReleaseTemporary(texture);
            break;
        }
        texture->SetName("Deferred GBuffer");
        texture->SetFilterMode(kTexFilterNearest);
        texture->ApplySettings();
        loop.SetBuiltinTexture(kDeferredGBufferSlot0 + i, texture);
        gbuffer.textures[i] = texture;
        gbuffer.colors[i] = texture->GetColorSurface();
        ++gbuffer.made;
    }
    stats.gbufferTargets = gbuffer.made;
    const int32_t needed = lightsIntoTarget ? 3 : 4;
    if (gbuffer.made < needed)
    {
        LogStringOnce("Deferred shading could not make its G-buffer; the camera's opaque objects are not drawn",
                      kLogModeError, camera.GetInstanceID());
        WaitForJobFence(triaged);
        WaitForJobFence(sorted);
        output.leftovers->clear();
        return s_LastStats = stats;
    }
    if (ownDepth)
        cameraDepth = gbuffer.textures[0]->GetDepthSurface();
    const bool keepDepth = camera.GetClearFlags() == Camera::kClearNothing && !ownDepth;
    stats.clearFlags = keepDepth ? kGfxClearColor : kGfxClearAll;
    uint32_t bindFlags =
        kRTBindClearColorLoad | (keepDepth ? 0u : kRTBindClearDepthLoad) | (lightsIntoTarget ? 1u : 0u);
    if (lightsIntoTarget)
        Camera::Clear(camera, false);
    RenderTexture::SetActiveSurfaces(needed, gbuffer.colors, cameraDepth, gbuffer.textures, 0, -1, 0, bindFlags);
    const float black[4] = {0, 0, 0, 0};
    GraphicsHelper::Clear(stats.clearFlags, black, 1.0f, 0);
    if (lightsIntoTarget)
        RenderTexture::SetActiveSurfaces(4, gbuffer.colors, cameraDepth, gbuffer.textures, 0, -1, 0, bindFlags);
    device.SetViewMatrix(context.worldToCamera);
    RunEvent(camera, kCameraEventBeforeGBuffer, stats);
    DeferredObjectPasses& objectPasses = deferred.objectPasses;
    objectPasses.queue = &queue;
    objectPasses.probes = &probes;
    // Probe-lit objects inside a proxy volume take their ambient light from it per pixel.
    objectPasses.proxyVolumes = true;
    RenderLightmaps lightmaps;
    objectPasses.lightmaps = lightmaps.Get();
    SetLightmapDecodeValues(GetLightmapTextureDecodeValues(), GetLightmapDecodeValues(), passState);
    objectPasses.reflectionsDeferred = stats.reflections;
    ReflectionProbeData reflectionProbes;
    if (const ReflectionProbeManager* manager = GetReflectionProbeManager())
        reflectionProbes = manager->GetProbeData();
    objectPasses.reflectionProbes = &reflectionProbes;
    objectPasses.layerStencilMap = stats.layerStencilMap;
    SetBuiltinVector(device, "quellin_LightmapFade", Vector4f(fade.x, fade.y, 1, 1));
    stats.gbufferChunks = FillGBuffer(deferred, triaged, passState);
    WaitForJobFence(triaged);
    WaitForJobFence(sorted);
    stats.gbufferObjects = deferred.gbufferObjects.load(std::memory_order_relaxed);
    RunEvent(camera, kCameraEventAfterGBuffer, stats);

    // ---- shadows and depth ----
    LightPassList lightList;
    PrepareLightEntries(lightList, lights);
    ForwardShadows shadows;
    PrepareDeferredLightShadows(context, triage, lightList, shadowDistance, shadows);
    dynamic_array<RenderObjectData> drawnObjects(kMemTempJobAlloc);
    for (size_t position = 0; position < order.size(); ++position)
        if ((triage.bytes[position] & kTriageForward) == 0 &&
            ShaderHasDeferredPass(objects[size_t(order[position])], kDeferredShadingPathSlot))
            drawnObjects.push_back(objects[size_t(order[position])]);
    bool separate = false;
    RenderTexture* depthTexture = ResolveDeferredDepth(context, drawnObjects, passState, separate);
    // A depth drawn before the loop holds every opaque object already; the loop's own holds only
    // what the G-buffer drew, and whatever samples "_CameraDepthTexture" later (soft particles,
    // the camera's own shaders) would look through the objects drawn forward.
    if (separate && DeferredDepthTakesLeftovers(camera.GetDepthTextureMode(), mainLight))
        stats.fallbackDepthDraws =
            DrawFallbackCastersIntoDepth(context, *depthTexture, *output.leftovers,
                                         (camera.GetDepthTextureMode() & Camera::kDepthTexture) != 0, passState);
    output.depthTexture = depthTexture != nullptr ? depthTexture : gbuffer.textures[0];
    output.depthIsSeparate = separate;
    if (depthTexture != nullptr)
    {
        const ShaderTextureInfo info = InfoOf(*depthTexture);
        passState.properties.SetTexture(kCameraDepthTexture, &info);
        passState.properties.SetTexture(kLastCameraDepthTexture, &info);
        GlobalShaders::SetTexture(kCameraDepthTexture, &info);
    }
    for (int32_t i = 0; i < 4; ++i)
        if (gbuffer.textures[i] != nullptr)
        {
            const ShaderTextureInfo info = InfoOf(*gbuffer.textures[i]);
            passState.properties.SetTexture(kGBufferNames[i], &info);
            // The depth-normals combine reads the world normals under the pre-pass name.
            if (i == 2)
                passState.properties.SetTexture(kCameraNormalsTexture, &info);
        }

    // ---- reflections and lights ----
    // Null when the lights go straight into the camera's target.
    RenderTexture* lightBufferTexture = gbuffer.textures[3];
    if (stats.reflections)
    {
        RenderTexture* reflectionsTexture = nullptr;
        DeferredReflectionsSetup setup;
        setup.context = &context;
        setup.material = reflections;
        setup.passState = &passState;
        setup.depth = cameraDepth;
        setup.hdr = hdr;
        RenderReflectionProbesToBuffer(setup, reflectionsTexture);
        setup.lightBuffer = gbuffer.colors[3];
        setup.lightBufferTexture = lightBufferTexture;
        AddReflectionsToEmission(setup, reflectionsTexture);
        stats.events |= (1u << kCameraEventBeforeReflections) | (1u << kCameraEventAfterReflections);
    }
    SetBuiltinVector(device, "quellin_LightmapFade", fade);
    DeferredLightPassSetup& lightSetup = deferred.lightSetup;
    lightSetup.context = &context;
    lightSetup.material = material;
    lightSetup.passState = nullptr; // the record's
    lightSetup.lightBuffer = gbuffer.colors[3];
    lightSetup.depth = cameraDepth;
    lightSetup.normals = gbuffer.textures[2];
    lightSetup.shadows = &shadows;
    lightSetup.layerStencilMap = stats.layerStencilMap;
    lightSetup.fade = fade;
    lightSetup.hdr = hdr;
    lightSetup.forwardReceivers = triage.forwardReceivers;
    // The light buffer with the camera's depth and stencil (forced: the shadow maps rebound).
    RenderTexture::SetActiveSurfaces(1, &gbuffer.colors[3], cameraDepth,
                                     lightBufferTexture != nullptr ? &gbuffer.textures[3] : nullptr, 0, -1, 0, 0);
    // One command for all lights, reading the G-buffer, depth and reflections now on the pass
    // state; what it sets (light keywords and values) stays in its copy.
    deferred.lightList = &lightList;
    lightPass.TakePassState(passState);
    GfxDeviceAsyncCommand::ArgScratch* lightCommand = &lightPass;
    device.ExecuteAsync(1, &DeferredLightPassJob, &lightCommand, &deferred, JobFence());
    stats.lights = deferred.lightStats;
    deferred.lightList = nullptr;
    // The maps the pass drew stay in the camera's cache for the objects drawn forward.
    ReleaseLightEntries(lightList);
    stats.events |= (1u << kCameraEventBeforeLighting) | (1u << kCameraEventAfterLighting);
    if (camera.GetClearStencilAfterLightingPass())
    {
        BindCameraTarget(camera);
        ClearStencilAfterLighting();
        stats.stencilCleared = true;
    }

    // ---- combine ----
    if (ownDepth && depthTexture != nullptr)
        stats.depthCopied = CopyDepthToCameraTarget(context, *material, *depthTexture, passState);
    if (lightsIntoTarget)
    {
        RunEvent(camera, kCameraEventBeforeFinalPass, stats);
        RunEvent(camera, kCameraEventAfterFinalPass, stats);
    }
    else
    {
        CombineLightBuffer(context, *material, gbuffer.textures[3], passState);
        stats.combined = true;
        stats.events |= (1u << kCameraEventBeforeFinalPass) | (1u << kCameraEventAfterFinalPass);
    }
    if ((camera.GetDepthTextureMode() & Camera::kDepthNormalsTexture) != 0)
        output.depthNormalsTexture = BuildDepthNormalsFromGBuffer(context, passState);

    BindCameraTarget(camera);
    device.SetViewMatrix(context.worldToCamera);
    device.SetOddNegativeScale(false);
    SetWorldTransformSign(device, false);
    return s_LastStats = stats;
}
