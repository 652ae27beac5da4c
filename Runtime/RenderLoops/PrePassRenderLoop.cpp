// The light pre-pass. Sections: orders and small decisions; the base pass; the final pass; the
// frame driver.
#include "Runtime/RenderLoops/PrePassRenderLoop.h"

#include <cstring>

#include "Runtime/Camera/Shadows/ShadowCulling.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CommandBuffers/RenderingCommandBuffer.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/Lightmaps/LightmapSettings.h"
#include "Runtime/Camera/Lights/LightCulling.h"
#include "Runtime/Camera/Probes/ReflectionProbeManager.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/LogOnce.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/RenderLoops/BatchRenderer.h"
#include "Runtime/RenderLoops/ForwardShadows.h"
#include "Runtime/RenderLoops/RenderJobState.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/Material.h"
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
const FastPropertyName kCameraDepthTexture("_CameraDepthTexture");
const FastPropertyName kLastCameraDepthTexture("_LastCameraDepthTexture");
const FastPropertyName kCameraNormalsTexture("_CameraNormalsTexture");
const FastPropertyName kLastCameraNormalsTexture("_LastCameraNormalsTexture");
const FastPropertyName kLightBuffer("_LightBuffer");

constexpr int32_t kKeywordQuellinHDROn = 21;

ShaderTextureInfo InfoOf(Texture& texture)
{
    ShaderTextureInfo info;
    texture.GetShaderTextureInfo(info);
    return info;
}

void SetCameraTexture(GlobalShaderState& passState, const FastPropertyName& current, const FastPropertyName& last,
                      Texture& texture)
{
    const ShaderTextureInfo info = InfoOf(texture);
    passState.properties.SetTexture(current, &info);
    passState.properties.SetTexture(last, &info);
    GlobalShaders::SetTexture(current, &info);
}
} // namespace

// ==== Orders and small decisions =================================================================

bool CompareDeferredLighting(const RenderObjectData& a, const RenderObjectData& b, const RenderNode& na,
                             const RenderNode& nb, bool distanceSort)
{
    if (const int32_t o = CompareDeferredCommonKeys(a, b, na, nb, distanceSort))
        return o < 0;
    if (a.distanceKey != b.distanceKey)
        return a.distanceKey > b.distanceKey;
    return na.sortTieBreaker > nb.sortTieBreaker;
}

bool PrePassDrawsBasePassDepth(int32_t renderer)
{
    return renderer == kGfxRendererOpenGLES20;
}

FinalPassLightBuffer ChooseFinalPassLightBuffer(bool haveLightBuffer, bool hdr)
{
    if (haveLightBuffer)
        return kFinalPassReadsLightBuffer;
    return hdr ? kFinalPassReadsBlack : kFinalPassReadsWhite;
}

// ==== The base pass ==============================================================================

namespace
{
struct PrePassFrame
{
    RenderLoopContext* context;
    Camera* camera;
    GfxDevice* device;
    GlobalShaderState* passState;
    const dynamic_array<RenderObjectData>* objects;
    const dynamic_array<int32_t>* order;
    const dynamic_array<uint8_t>* triage;
    LightProbeData* probes;
    ReflectionProbeData* reflectionProbes;
    DeferredLightingStats* stats;
};

DeferredObjectPasses ObjectPasses(const PrePassFrame& frame, int32_t lightMode)
{
    DeferredObjectPasses passes;
    passes.queue = frame.context->nodeQueue;
    passes.probes = frame.probes;
    passes.reflectionProbes = frame.reflectionProbes;
    passes.pathSlot = kDeferredLightingPathSlot;
    passes.lightMode = lightMode;
    passes.dynamicBatching = false;
    return passes;
}

// The normals and specular power of every pre-pass object, with the camera's depth and stencil
// (or, for the back buffer, a depth and stencil of the texture's own). Null when no temporary
// could be made: nothing is drawn.
RenderTexture* DrawNormalsSpecPass(const PrePassFrame& frame, const int32_t* layerStencilMap,
                                   RenderSurfaceBase*& inOutDepth)
{
    GfxDevice& device = *frame.device;
    Camera& camera = *frame.camera;
    DeferredLightingStats& stats = *frame.stats;
    device.SetOddNegativeScale(false);
    const RectInt& rect = frame.context->targetRect;
    const bool ownDepth = stats.ownDepth;
    RenderTexture* texture =
        rect.width > 0 && rect.height > 0
            ? GetRenderTextureTempManager().GetTemporary(
                  rect.width, rect.height, ownDepth ? kDepthFormat24 : kDepthFormatNone, kRTFormatARGB32, 0, 1, 0, 1)
            : nullptr;
    if (texture == nullptr || !texture->Create())
    {
        if (texture != nullptr)
            GetRenderTextureTempManager().ReleaseTemporary(texture);
        LogStringOnce("Deferred lighting could not make its normals texture; the camera's opaque objects are not drawn",
                      kLogModeError, camera.GetInstanceID());
        return nullptr;
    }
    texture->SetName("Deferred NormalsSpec");
    texture->SetFilterMode(kTexFilterNearest);
    texture->ApplySettings();
    frame.context->renderLoop->SetBuiltinTexture(kPrePassNormalsSpecSlot, texture);
    if (ownDepth)
        inOutDepth = texture->GetDepthSurface();
    const bool keepDepth = camera.GetClearFlags() == Camera::kClearNothing && !ownDepth;
    stats.clearFlags = keepDepth ? kGfxClearColor : kGfxClearAll;
    RenderSurfaceBase* colors[1] = {texture->GetColorSurface()};
    RenderTexture::SetActiveSurfaces(1, colors, inOutDepth, &texture, 0, -1, 0,
                                     kRTBindClearColorLoad | (keepDepth ? 0u : kRTBindClearDepthLoad));
    const float black[4] = {0, 0, 0, 0};
    GraphicsHelper::Clear(stats.clearFlags, black, 1.0f, 0);
    device.SetViewMatrix(frame.context->worldToCamera);
    RunCameraEvent(camera, kCameraEventBeforeGBuffer);
    stats.events |= 1u << kCameraEventBeforeGBuffer;
    DeferredObjectPasses passes = ObjectPasses(frame, Velmar::kLightModePrePassBase);
    passes.layerStencilMap = layerStencilMap;
    const DeferredObjectPassCounts counts =
        DrawDeferredObjectPasses(passes, *frame.objects, *frame.order, *frame.triage, *frame.passState, device);
    stats.baseObjects = counts.objects;
    stats.baseStencilWrites = counts.stencilWrites;
    RunCameraEvent(camera, kCameraEventAfterGBuffer);
    stats.events |= 1u << kCameraEventAfterGBuffer;
    SetCameraTexture(*frame.passState, kCameraNormalsTexture, kLastCameraNormalsTexture, *texture);
    return texture;
}

// The base pass once more into a depth texture, one object at a time.
RenderTexture* DrawBasePassDepth(const PrePassFrame& frame)
{
    GfxDevice& device = *frame.device;
    const RectInt& rect = frame.context->targetRect;
    RenderTexture* texture = rect.width > 0 && rect.height > 0
                                 ? GetRenderTextureTempManager().GetTemporary(rect.width, rect.height, kDepthFormat24,
                                                                              kRTFormatDepth, 0, 1, 0, 1)
                                 : nullptr;
    if (texture == nullptr || !texture->Create() || !RenderTexture::SetActive(texture, 0, -1, 0, 0))
    {
        if (texture != nullptr)
            GetRenderTextureTempManager().ReleaseTemporary(texture);
        return nullptr;
    }
    texture->SetName("Deferred BasePassDepth");
    texture->SetFilterMode(kTexFilterNearest);
    texture->ApplySettings();
    frame.context->renderLoop->SetBuiltinTexture(kPrePassBasePassDepthSlot, texture);
    const float black[4] = {0, 0, 0, 0};
    GraphicsHelper::Clear(kGfxClearAll, black, 1.0f, 0);
    device.SetViewMatrix(frame.context->worldToCamera);

    const RenderNodeQueue& queue = *frame.context->nodeQueue;
    GlobalShaderState& passState = *frame.passState;
    BatchRenderer batcher;
    batcher.Init(device, queue, false, false);
    for (const int32_t index : *frame.order)
    {
        const RenderObjectData& object = (*frame.objects)[size_t(index)];
        const Velmar::Shader* runtime = object.shader != nullptr ? object.shader->GetRuntimeShader() : nullptr;
        const int32_t subShader = runtime == nullptr       ? -1
                                  : object.subShader != -1 ? object.subShader
                                                           : runtime->pathSubShader[kDeferredLightingPathSlot];
        if (subShader < 0 || size_t(subShader) >= runtime->subShaders.size())
            continue;
        const RenderNode& node = queue.GetNode(object.nodeIndex);
        const SharedMaterialData* material = GetNodeMaterialData(node, object.materialSlot);
        if (material == nullptr)
            continue;
        SetLODFadeAndKeywords(device, passState.keywords, node.lodFade);
        SetWorldTransformSign(device, (node.rendererData.m_TransformType & kOddNegativeScaleTransform) != 0);
        const Velmar::SubShader& sub = *runtime->subShaders[size_t(subShader)];
        for (int32_t p = 0; p < sub.passCount; ++p)
        {
            Velmar::Pass& pass = *sub.passes[size_t(p)];
            if (pass.lightMode != Velmar::kLightModePrePassBase)
                continue;
            if (!batcher.ApplyShaderPass(*material, pass, object.shader, passState, p, 0u, false))
                continue;
            batcher.Add(object.nodeIndex, object.subMesh);
            batcher.Flush();
        }
    }
    return texture;
}

// ==== The final pass =============================================================================

void DrawFinalPass(const PrePassFrame& frame, RenderTexture* lightBuffer, bool hdr)
{
    GfxDevice& device = *frame.device;
    Camera& camera = *frame.camera;
    GlobalShaderState& passState = *frame.passState;
    DeferredLightingStats& stats = *frame.stats;
    device.SetOddNegativeScale(false);
    BindCameraTarget(camera);
    Camera::Clear(camera, false);

    stats.finalReads = ChooseFinalPassLightBuffer(lightBuffer != nullptr, hdr);
    Texture* readTexture = lightBuffer;
    if (stats.finalReads == kFinalPassReadsBlack)
        readTexture = builtintex::GetBlackTexture();
    else if (stats.finalReads == kFinalPassReadsWhite)
        readTexture = builtintex::GetWhiteTexture();
    if (readTexture != nullptr)
    {
        const ShaderTextureInfo info = InfoOf(*readTexture);
        passState.properties.SetTexture(kLightBuffer, &info);
        // The light buffer covers the camera's viewport only, from its own corner: the final pass
        // reads it at the fragment's position less the viewport's corner.
        const RectInt viewport = device.GetViewport();
        const float scale[2] = {1, 1};
        const float offset[2] = {viewport.width > 0 ? -float(viewport.x) / float(viewport.width) : 0.0f,
                                 viewport.height > 0 ? -float(viewport.y) / float(viewport.height) : 0.0f};
        passState.properties.SetTextureScaleAndOffset(kLightBuffer, scale, offset);
    }
    RunCameraEvent(camera, kCameraEventBeforeFinalPass);
    stats.events |= 1u << kCameraEventBeforeFinalPass;
    // Whatever stencil the device holds stays: the objects' pixels are known by their depth.
    DeferredObjectPasses passes = ObjectPasses(frame, Velmar::kLightModePrePassFinal);
    passes.proxyVolumes = true;
    passes.probeLitDrawsAlone = true;
    // The final pass adds the ambient light, which a real-time lightmap replaces.
    RenderLightmaps lightmaps;
    passes.lightmaps = lightmaps.Get();
    SetLightmapDecodeValues(GetLightmapTextureDecodeValues(), GetLightmapDecodeValues(), passState);
    const DeferredObjectPassCounts counts =
        DrawDeferredObjectPasses(passes, *frame.objects, *frame.order, *frame.triage, passState, device);
    stats.finalObjects = counts.objects;
    stats.finalStencilWrites = counts.stencilWrites;
    RunCameraEvent(camera, kCameraEventAfterFinalPass);
    stats.events |= 1u << kCameraEventAfterFinalPass;
}

DeferredLightingStats s_LastStats;
} // namespace

const DeferredLightingStats& GetLastDeferredLightingStats()
{
    return s_LastStats;
}

// ==== The frame driver ===========================================================================

DeferredLightingStats RenderCameraDeferredLighting(RenderLoopContext& context,
                                                   const dynamic_array<RenderObjectData>& opaqueObjects,
                                                   CullResults& results, DeferredShadingOutput& output)
{
    DeferredLightingStats stats;
    if (!BeginDeferredOutput(context, output))
        return s_LastStats = stats;
    GlobalShaderState* global = GetGlobalShaderState();
    stats.ran = true;
    Camera& camera = *context.camera;
    GfxDevice& device = GetGfxDevice();
    const RenderNodeQueue& queue = *context.nodeQueue;
    GlobalShaderState passState;
    passState.CopyFrom(*global);

    dynamic_array<RenderObjectData> objects(kMemTempJobAlloc);
    dynamic_array<int32_t> order(kMemTempJobAlloc);
    SortDeferredObjects(opaqueObjects, queue, &CompareDeferredLighting, objects, order);

    LightProbeData probes;
    dynamic_array<int32_t> cellIndices(kMemTempJobAlloc);
    CaptureLightProbeData(probes, cellIndices);
    const Vector4f fade(0, 0, 1, 1);
    SetBuiltinVector(device, "quellin_LightmapFade", Vector4f(fade.x, fade.y, 1, 1));
    SetShadowFadeCenter(camera, device);

    const ActiveLights& lights = results.activeLights;
    stats.layerMask = ComputeDeferredLayerMask(lights);
    BuildLayerStencilMap(stats.layerStencilMap, stats.layerMask);

    BindCameraTarget(camera);
    RenderSurfaceBase* depth = device.GetActiveRenderDepthSurface();
    // The back buffer's depth cannot be attached to a texture: the normals texture then brings its
    // own depth and stencil, which the lights test; the final pass fills the camera's depth itself.
    // So does a camera on part of its target: the normals texture starts at the camera's corner.
    stats.ownDepth = depth == nullptr || depth == device.GetBackBufferDepthSurface() ||
                     !ViewportCoversSurface(context.targetRect, device.GetActiveRenderColorSurface(0));
    stats.hdr = camera.IsUsingHDR();
    if (stats.hdr)
        passState.keywords.Enable(kKeywordQuellinHDROn);
    else
        passState.keywords.Disable(kKeywordQuellinHDROn);

    DeferredTriageInput triageInput(context, objects, order, probes);
    triageInput.pathSlot = kDeferredLightingPathSlot;
    DeferredTriageOutput triage;
    triage.leftovers = output.leftovers;
    TriageDeferredObjects(triageInput, triage);

    ReflectionProbeData reflectionProbes;
    if (const ReflectionProbeManager* manager = GetReflectionProbeManager())
        reflectionProbes = manager->GetProbeData();
    PrePassFrame frame = {&context, &camera,       &device, &passState,        &objects,
                          &order,   &triage.bytes, &probes, &reflectionProbes, &stats};

    // ---- base pass ----
    RenderTexture* normalsSpec = DrawNormalsSpecPass(frame, stats.layerStencilMap, depth);
    if (normalsSpec == nullptr)
    {
        output.leftovers->clear();
        BindCameraTarget(camera);
        return s_LastStats = stats;
    }
    output.depthTexture = normalsSpec;
    LightPassList lightList;
    PrepareLightEntries(lightList, lights);

    // ---- depth the lights read ----
    RenderTexture* depthTexture = nullptr;
    if (PrePassDrawsBasePassDepth(device.GetRenderer()))
    {
        depthTexture = DrawBasePassDepth(frame);
        stats.basePassDepth = depthTexture != nullptr;
        output.depthIsSeparate = depthTexture != nullptr;
    }
    else
    {
        dynamic_array<RenderObjectData> drawnObjects(kMemTempJobAlloc);
        for (size_t position = 0; position < order.size(); ++position)
        {
            const RenderObjectData& object = objects[size_t(order[position])];
            if (ShaderHasDeferredPass(object, kDeferredLightingPathSlot))
                drawnObjects.push_back(object);
        }
        bool separate = false;
        depthTexture = ResolveDeferredDepth(context, drawnObjects, passState, separate);
        stats.depthResolved = separate;
        output.depthIsSeparate = separate;
    }
    // A depth the loop drew itself holds only the base pass's objects: the ones left for forward
    // rendering join it as on the deferred shading path.
    const ActiveLight* mainLight = lights.hasMainLight && !lights.lights.empty() ? &lights.lights[0] : nullptr;
    if (depthTexture != nullptr && (stats.basePassDepth || stats.depthResolved) &&
        DeferredDepthTakesLeftovers(camera.GetDepthTextureMode(), mainLight))
        stats.fallbackDepthDraws =
            DrawFallbackCastersIntoDepth(context, *depthTexture, *output.leftovers,
                                         (camera.GetDepthTextureMode() & Camera::kDepthTexture) != 0, passState);
    if (depthTexture != nullptr)
    {
        output.depthTexture = depthTexture;
        SetCameraTexture(passState, kCameraDepthTexture, kLastCameraDepthTexture, *depthTexture);
    }

    // ---- lights ----
    ForwardShadows shadows;
    PrepareDeferredLightShadows(context, triage, lightList, triageInput.shadowDistance, shadows);
    RenderTexture* lightBuffer = nullptr;
    Material* material = GetLegacyLightingMaterial();
    stats.lightingMaterial = material != nullptr;
    if (material != nullptr)
    {
        SetBuiltinVector(device, "quellin_LightmapFade", fade);
        DeferredLightPassSetup setup;
        setup.context = &context;
        setup.material = material;
        setup.passState = &passState;
        setup.depth = depth;
        setup.normals = normalsSpec;
        setup.shadows = &shadows;
        setup.layerStencilMap = stats.layerStencilMap;
        setup.fade = fade;
        setup.hdr = stats.hdr;
        setup.forwardReceivers = triage.forwardReceivers;
        stats.lights = DrawLightsIntoLegacyLightBuffer(setup, lightList, lightBuffer);
        ReleaseLightEntries(lightList);
        stats.events |= (1u << kCameraEventBeforeLighting) | (1u << kCameraEventAfterLighting);
    }
    if (camera.GetClearStencilAfterLightingPass())
    {
        ClearStencilAfterLighting();
        stats.stencilCleared = true;
    }

    // ---- final pass ----
    DrawFinalPass(frame, lightBuffer, stats.hdr);
    if (lightBuffer != nullptr)
    {
        // Neither surface is read again this frame: their contents need not be kept.
        device.SetRenderSurfaceFlags(lightBuffer->GetColorSurface(), 0, ~3u);
        if (RenderSurfaceBase* bufferDepth = lightBuffer->GetDepthSurface())
            device.SetRenderSurfaceFlags(bufferDepth, 0, ~3u);
    }
    if ((camera.GetDepthTextureMode() & Camera::kDepthNormalsTexture) != 0)
    {
        output.depthNormalsTexture = BuildDepthNormalsFromGBuffer(context, passState);
        BindCameraTarget(camera);
    }
    device.SetViewMatrix(context.worldToCamera);
    device.SetOddNegativeScale(false);
    SetWorldTransformSign(device, false);
    return s_LastStats = stats;
}
