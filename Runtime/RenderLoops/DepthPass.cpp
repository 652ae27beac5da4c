#include "Runtime/RenderLoops/DepthPass.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/RenderLoops/BatchRenderer.h"
#include "Runtime/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/RenderLoops/ForwardShadows.h"
#include "Runtime/RenderLoops/RenderJobState.h"
#include "Runtime/RenderLoops/SortRenderObjects.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderTagMap.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Shaders/Velmar/VelmarShader.h"
#include "Runtime/Textures/GraphicsHelper.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/RenderTexturePool.h"

namespace
{
// Built-in vector and keyword numbers written here.
constexpr int kLightShadowBias = 50;
// The device's forced cull modes: culling off, and no mode forced (each pass's own).
constexpr int32_t kForceCullOff = 0;
constexpr int32_t kNoForcedCull = -1;
constexpr int kKeywordShadowsSplitSpheres = 9;

float ViewDepth(const Matrix4x4f& view, const RenderNode& node)
{
    const Vector3f& c = node.rendererData.m_WorldAABB.m_Center;
    return view.Get(2, 0) * c.x + view.Get(2, 1) * c.y + view.Get(2, 2) * c.z + view.Get(2, 3);
}

// The sub-shader of `material`'s shader the pass draws: the replacement's for the tag, else the
// shader's active one; -1 when none.
int32_t DepthSubShader(const ReplacementShader& replacement, const SharedMaterialData* data, Shader* shader)
{
    if (replacement.shader == nullptr)
    {
        const Velmar::Shader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
        return runtime != nullptr && !runtime->subShaders.empty() ? runtime->activeSubShader : -1;
    }
    return GetReplacementSubShaderIndex(shader, data, replacement.shader, replacement.tagIndex);
}

bool AppendDepthItem(const RenderNode& node, uint32_t nodeIndex, int32_t slot, float depth,
                     const ReplacementShader& replacement, dynamic_array<DepthItem>& out)
{
    const SharedMaterialData* data = GetNodeMaterialData(node, slot);
    Shader* shader = GetMaterialDataShader(data);
    if (GetNodeSlotQueue(node, slot, shader) > kLastOpaqueQueue)
        return false;
    const int32_t subShader = DepthSubShader(replacement, data, shader);
    if (subShader < 0)
        return false;
    Shader* drawn = replacement.shader != nullptr ? replacement.shader : shader;
    int32_t passIndex = 0;
    if (drawn == nullptr || drawn->GetShadowCasterPassForSubShader(subShader, passIndex) == nullptr)
        return false;
    const int32_t materialID = data != nullptr ? data->ownerInstanceID : 0;
    out.push_back({PackDepthSortKey(subShader, node, depth, materialID), nodeIndex, subShader, drawn, slot, false});
    return true;
}

void SetDepthKeywords(GlobalShaderState& passContext, int32_t shadowProjection)
{
    passContext.keywords.Enable(kKeywordShadowsDepth);
    if (shadowProjection == 1)
        passContext.keywords.Enable(kKeywordShadowsSplitSpheres);
    else
        passContext.keywords.Disable(kKeywordShadowsSplitSpheres);
}
} // namespace

uint64_t PackDepthSortKey(int32_t subShader, const RenderNode& node, float depth, int32_t materialID)
{
    uint32_t depthBits;
    std::memcpy(&depthBits, &depth, 4);
    const bool staticBatch = node.rendererData.m_StaticBatchSubMeshCount != 0;
    const uint64_t batchKey = staticBatch ? (node.meshBatchingID & 0x3FFFu) : 0x3FFFu;
    return (uint64_t(uint32_t(subShader) & 0xFFu) << 56) | (batchKey << 42) | (uint64_t(depthBits >> 22) << 32) |
           (uint64_t((uint32_t(materialID) >> 1) & 0xFFu) << 24) |
           (uint64_t(node.rendererData.m_StaticBatchFirstSubMesh & 0xFFu) << 16) | (node.meshBatchingID & 0xFFFFu);
}

void BuildDepthItems(const RenderNodeQueue& queue, const Matrix4x4f& worldToCamera,
                     const ReplacementShader& replacement, dynamic_array<DepthItem>& out)
{
    for (uint32_t n = 0; n < queue.GetNodeCount(); ++n)
    {
        const RenderNode& node = queue.GetNode(n);
        const uint32_t shadowMode = (node.rendererData.m_Flags >> BaseRenderer::kShadowCastingShift) & 3u;
        if (shadowMode == 3 || node.materialCount <= 0)
            continue;
        const float depth = ViewDepth(worldToCamera, node);
        for (int32_t slot = 0; slot < node.materialCount; ++slot)
            AppendDepthItem(node, n, slot, depth, replacement, out);
    }
}

void AppendNodeDepthItems(const RenderNodeQueue& queue, uint32_t nodeIndex, const Matrix4x4f& worldToView,
                          dynamic_array<DepthItem>& out)
{
    const RenderNode& node = queue.GetNode(nodeIndex);
    const float depth = ViewDepth(worldToView, node);
    for (int32_t slot = 0; slot < node.materialCount; ++slot)
        AppendDepthItem(node, nodeIndex, slot, depth, ReplacementShader(), out);
}

void BuildDepthItemsForObjects(const RenderNodeQueue& queue, const dynamic_array<RenderObjectData>& objects,
                               const ReplacementShader& replacement, dynamic_array<DepthItem>& out)
{
    for (const RenderObjectData& object : objects)
        AppendDepthItem(queue.GetNode(object.nodeIndex), object.nodeIndex, object.materialSlot, object.distanceKey,
                        replacement, out);
}

void BuildReplacementItems(const RenderNodeQueue& queue, const Matrix4x4f& worldToCamera, Shader& shader,
                           int32_t tagIndex, dynamic_array<ReplacementItem>& out)
{
    const ReplacementShader replacement = {&shader, tagIndex};
    for (uint32_t n = 0; n < queue.GetNodeCount(); ++n)
    {
        const RenderNode& node = queue.GetNode(n);
        const float depth = ViewDepth(worldToCamera, node);
        for (int32_t slot = 0; slot < node.materialCount; ++slot)
        {
            const SharedMaterialData* data = GetNodeMaterialData(node, slot);
            const int32_t subShader = DepthSubShader(replacement, data, GetMaterialDataShader(data));
            if (subShader < 0)
                continue;
            const int32_t materialID = data != nullptr ? data->ownerInstanceID : 0;
            out.push_back({PackDepthSortKey(subShader, node, depth, materialID), n, subShader, &shader, slot,
                           node.lodFade, node.rendererData.m_SortingKey, node.sortTieBreaker});
        }
    }
}

void BuildReplacementItemsForObjects(const RenderNodeQueue& queue, const dynamic_array<RenderObjectData>& objects,
                                     Shader& shader, int32_t tagIndex, dynamic_array<ReplacementItem>& out)
{
    const ReplacementShader replacement = {&shader, tagIndex};
    for (const RenderObjectData& object : objects)
    {
        const RenderNode& node = queue.GetNode(object.nodeIndex);
        const SharedMaterialData* data = GetNodeMaterialData(node, object.materialSlot);
        const int32_t subShader = DepthSubShader(replacement, data, GetMaterialDataShader(data));
        if (subShader < 0)
            continue;
        const int32_t materialID = data != nullptr ? data->ownerInstanceID : 0;
        out.push_back({PackDepthSortKey(subShader, node, object.distanceKey, materialID), object.nodeIndex, subShader,
                       &shader, int32_t(object.materialSlot), node.lodFade, node.rendererData.m_SortingKey,
                       node.sortTieBreaker});
    }
}

int32_t ReplacementTagIndex(const char* name)
{
    if (name == nullptr || name[0] == '\0')
        return -1;
    return ShaderTagMap::GetOrCreate(name);
}

bool DepthItemLess(const DepthItem& a, const DepthItem& b)
{
    return a.key < b.key;
}

bool ReplacementItemLess(const ReplacementItem& a, const ReplacementItem& b)
{
    if (a.sortingKey != b.sortingKey)
        return a.sortingKey < b.sortingKey;
    if (a.key != b.key)
        return a.key < b.key;
    return a.secondaryPriority > b.secondaryPriority;
}

int32_t ComputeDepthPassChunkCount(int32_t itemCount, bool parallel, int32_t workerCount)
{
    if (itemCount <= 0)
        return 0;
    return std::max(1, std::min(parallel ? workerCount : 1, itemCount / 256 + 1));
}

// ==== Pass records and chunks =====================================================================

DepthPass::DepthPass(SharedRendererScene* scene_, const RenderNodeQueue& queue_, const Matrix4x4f& worldToCamera_)
    : scene(scene_), queue(&queue_), items(kMemTempJobAlloc), worldToCamera(worldToCamera_)
{
    if (scene != nullptr)
        scene->AddRef();
}

DepthPass::~DepthPass()
{
    WaitForJobFence(fence);
    if (scene != nullptr)
        scene->Release(kMemTempJobAlloc);
}

ReplacementPass::ReplacementPass(SharedRendererScene* scene_, const RenderNodeQueue& queue_,
                                 const Matrix4x4f& worldToCamera_)
    : scene(scene_), queue(&queue_), items(kMemTempJobAlloc), worldToCamera(worldToCamera_)
{
    if (scene != nullptr)
        scene->AddRef();
}

ReplacementPass::~ReplacementPass()
{
    WaitForJobFence(fence);
    if (scene != nullptr)
        scene->Release(kMemTempJobAlloc);
}

DepthOrReplacementPassScratch::DepthOrReplacementPassScratch(const GlobalShaderState& state, uint32_t first_,
                                                             uint32_t count_)
    : first(first_), count(count_)
{
    passContext.CopyFrom(state);
}

void DepthOrReplacementPassScratch::Release()
{
    device = nullptr;
}

void ComputeDepthPassChunks(uint32_t itemCount, bool parallel, int32_t workerCount,
                            dynamic_array<DepthPassChunkRange>& out)
{
    out.clear();
    const int32_t chunks = ComputeDepthPassChunkCount(int32_t(itemCount), parallel, workerCount);
    if (chunks <= 0)
        return;
    const uint32_t each = itemCount / uint32_t(chunks);
    for (int32_t c = 0; c < chunks; ++c)
    {
        const uint32_t first = uint32_t(c) * each;
        out.push_back({first, c == chunks - 1 ? itemCount - first : each});
    }
}

namespace
{
void SortDepthItemsJob(void* data)
{
    DepthPass& pass = *static_cast<DepthPass*>(data);
    SortRenderObjects(pass.items.data(), pass.items.data() + pass.items.size(), int64_t(pass.items.size()),
                      &DepthItemLess);
}

void SortReplacementItemsJob(void* data)
{
    ReplacementPass& pass = *static_cast<ReplacementPass*>(data);
    SortRenderObjects(pass.items.data(), pass.items.data() + pass.items.size(), int64_t(pass.items.size()),
                      &ReplacementItemLess);
}

// Sort job, chunks, the device's commands after the sort; the chunk records go once the device
// ran them.
template<class Pass>
void ExecuteDepthOrReplacementPass(Pass& pass, JobFunc sort, GfxDeviceAsyncCommand::Func* chunkFunction,
                                   const GlobalShaderState& passContext)
{
    ScheduleJob(pass.fence, sort, &pass);
    dynamic_array<DepthPassChunkRange> ranges(kMemTempAlloc);
    ComputeDepthPassChunks(uint32_t(pass.items.size()), RenderLoopSplitsIntoJobs(), GetRenderLoopChunkWorkers(),
                           ranges);
    dynamic_array<DepthOrReplacementPassScratch*> chunks(kMemTempAlloc);
    for (const DepthPassChunkRange& range : ranges)
        chunks.push_back(NewRenderLoopRecord<DepthOrReplacementPassScratch>(passContext, range.first, range.count));
    GetGfxDevice().ExecuteAsync(int32_t(chunks.size()), chunkFunction,
                                reinterpret_cast<GfxDeviceAsyncCommand::ArgScratch**>(chunks.data()), &pass,
                                pass.fence);
    WaitForJobFence(pass.fence);
    for (DepthOrReplacementPassScratch* chunk : chunks)
        ReleaseAfterDeviceCommands(chunk);
}
} // namespace

void DepthPassChunk(GfxDeviceAsyncCommand::ArgScratch* argScratch, const GfxDeviceAsyncCommand::Arg* arg)
{
    auto& chunk = *static_cast<DepthOrReplacementPassScratch*>(argScratch);
    const auto& pass = *static_cast<const DepthPass*>(arg);
    if (chunk.device == nullptr)
        return;
    GfxDevice& device = *chunk.device;
    const RenderNodeQueue& queue = *pass.queue;
    GlobalShaderState& passContext = chunk.passContext;
    BatchRenderer batcher;
    batcher.Init(device, queue, pass.dynamicBatching, pass.instancing);
    device.SetViewMatrix(pass.worldToCamera);
    device.GetBuiltinParamValues().vectors[kLightShadowBias] = Vector4f(0, 0, 0, 0);
    SetDepthKeywords(passContext, 0);
    const SharedMaterialData* lastMaterial = nullptr;
    const Shader* lastShader = nullptr;
    const Velmar::Pass* lastPass = nullptr;
    uint32_t lastFlags = ~0u;
    bool forcedCull = false;
    for (uint32_t i = chunk.first; i < chunk.first + chunk.count; ++i)
    {
        const DepthItem& item = pass.items[i];
        const RenderNode& node = queue.GetNode(item.nodeIndex);
        const SharedMaterialData* material = GetNodeMaterialData(node, item.materialSlot);
        int32_t passIndex = 0;
        Velmar::Pass* casterPass = item.shader->GetShadowCasterPassForSubShader(item.subShader, passIndex);
        if (material == nullptr || casterPass == nullptr)
            continue;
        const bool negative = (node.rendererData.m_TransformType & 4) != 0;
        const uint32_t flags = (uint32_t(item.subShader) & 0x7FFFu) | (negative ? 1u << 15 : 0u) |
                               (node.lodFade != 0.0f ? 1u << 16 : 0u) | (node.lodFade < 0.0f ? 1u << 17 : 0u) |
                               (item.twoSided ? 1u << 18 : 0u);
        device.GetBuiltinParamValues().vectors[60] = Vector4f(
            std::fabs(node.lodFade), std::min(std::floor(16.0f * std::fabs(node.lodFade)), 15.0f) / 16.0f, 0, 0);
        if (material != lastMaterial || item.shader != lastShader || casterPass != lastPass || flags != lastFlags ||
            !batcher.HasAppliedPass())
        {
            batcher.Flush();
            SetLODFadeKeywords(passContext.keywords, (flags & (1u << 16)) == 0 ? 0 : ((flags & (1u << 17)) ? -1 : 1));
            SetWorldTransformSign(device, negative);
            if (item.twoSided != forcedCull)
            {
                device.SetForceCullMode(item.twoSided ? kForceCullOff : kNoForcedCull);
                forcedCull = item.twoSided;
            }
            batcher.ApplyShaderPass(*material, *casterPass, item.shader, passContext, passIndex, 2u, false);
            lastMaterial = material;
            lastShader = item.shader;
            lastPass = casterPass;
            lastFlags = flags;
        }
        batcher.Add(item.nodeIndex, GetSubMeshForSlot(node, item.materialSlot));
    }
    batcher.Flush();
    if (forcedCull)
        device.SetForceCullMode(kNoForcedCull);
    passContext.keywords.Disable(kKeywordInstancingOn);
    passContext.keywords.Disable(kKeywordShadowsDepth);
}

void ReplacementPassChunk(GfxDeviceAsyncCommand::ArgScratch* argScratch, const GfxDeviceAsyncCommand::Arg* arg)
{
    auto& chunk = *static_cast<DepthOrReplacementPassScratch*>(argScratch);
    const auto& pass = *static_cast<const ReplacementPass*>(arg);
    if (chunk.device == nullptr)
        return;
    GfxDevice& device = *chunk.device;
    const RenderNodeQueue& queue = *pass.queue;
    GlobalShaderState& passContext = chunk.passContext;
    BatchRenderer batcher;
    batcher.Init(device, queue, pass.dynamicBatching, true);
    device.SetViewMatrix(pass.worldToCamera);
    for (uint32_t i = chunk.first; i < chunk.first + chunk.count; ++i)
    {
        const ReplacementItem& item = pass.items[i];
        const RenderNode& node = queue.GetNode(item.nodeIndex);
        const SharedMaterialData* material = GetNodeMaterialData(node, item.materialSlot);
        Velmar::Shader* runtime = item.shader->GetRuntimeShader();
        if (material == nullptr || runtime == nullptr || item.subShader < 0 ||
            size_t(item.subShader) >= runtime->subShaders.size())
            continue;
        SetLODFadeAndKeywords(device, passContext.keywords, item.lodFade);
        SetWorldTransformSign(device, (node.rendererData.m_TransformType & 4) != 0);
        const Velmar::SubShader& sub = *runtime->subShaders[size_t(item.subShader)];
        for (int32_t p = 0; p < sub.passCount; ++p)
            batcher.RenderSingle(*material, *sub.passes[size_t(p)], item.shader, p, passContext, item.nodeIndex,
                                 GetSubMeshForSlot(node, item.materialSlot), false);
    }
    passContext.keywords.Disable(kKeywordInstancingOn);
}

namespace
{
void RunDepthPass(DepthPass& pass, bool noBatching, GlobalShaderState& passContext)
{
    // Batching stays as it is when the pass splits: the depths must not depend on the chunking.
    pass.dynamicBatching = !noBatching;
    pass.instancing = true;
    if (const QualitySettings* quality = GetQualitySettingsPtr())
        pass.shadowProjection = quality->GetCurrent().shadowProjection;
    if (IsGfxDevice() && !pass.items.empty())
        ExecuteDepthOrReplacementPass(pass, &SortDepthItemsJob, &DepthPassChunk, passContext);
    else
        SortDepthItemsJob(&pass);
}

void RunReplacementPass(ReplacementPass& pass, GlobalShaderState& passContext)
{
    pass.dynamicBatching = true;
    if (IsGfxDevice() && !pass.items.empty())
        ExecuteDepthOrReplacementPass(pass, &SortReplacementItemsJob, &ReplacementPassChunk, passContext);
    else
        SortReplacementItemsJob(&pass);
}

template<class Pass>
Pass* NewPass(SharedRendererScene* scene, const RenderNodeQueue& queue, const Matrix4x4f& worldToCamera)
{
    return new (LabeledNew(sizeof(Pass), kMemTempJobAlloc, 16, __FILE__, __LINE__)) Pass(scene, queue, worldToCamera);
}
} // namespace

void DrawDepthItems(const RenderNodeQueue& queue, const Matrix4x4f& worldToCamera, dynamic_array<DepthItem>& items,
                    GlobalShaderState& passContext)
{
    DepthPass* pass = NewPass<DepthPass>(nullptr, queue, worldToCamera);
    pass->items.swap(items);
    RunDepthPass(*pass, false, passContext);
    // The caller sees its items in the order they were drawn.
    items.swap(pass->items);
    ReleaseAfterDeviceCommands(pass);
}

void DrawReplacementItems(const RenderNodeQueue& queue, const Matrix4x4f& worldToCamera,
                          dynamic_array<ReplacementItem>& items, GlobalShaderState& passContext)
{
    ReplacementPass* pass = NewPass<ReplacementPass>(nullptr, queue, worldToCamera);
    pass->items.swap(items);
    RunReplacementPass(*pass, passContext);
    items.swap(pass->items);
    ReleaseAfterDeviceCommands(pass);
}

void RenderDepthPass(SharedRendererScene& scene, const Matrix4x4f& worldToCamera, const ReplacementShader& replacement,
                     bool noBatching, GlobalShaderState& passContext)
{
    if (scene.renderNodes.GetNodeCount() == 0)
        return;
    DepthPass* pass = NewPass<DepthPass>(&scene, scene.renderNodes, worldToCamera);
    BuildDepthItems(scene.renderNodes, worldToCamera, replacement, pass->items);
    RunDepthPass(*pass, noBatching, passContext);
    ReleaseAfterDeviceCommands(pass);
}

void RenderDepthPassForObjects(const dynamic_array<RenderObjectData>& objects, SharedRendererScene& scene,
                               const Matrix4x4f& worldToCamera, const ReplacementShader& replacement, bool noBatching,
                               GlobalShaderState& passContext)
{
    if (objects.empty())
        return;
    DepthPass* pass = NewPass<DepthPass>(&scene, scene.renderNodes, worldToCamera);
    BuildDepthItemsForObjects(scene.renderNodes, objects, replacement, pass->items);
    RunDepthPass(*pass, noBatching, passContext);
    ReleaseAfterDeviceCommands(pass);
}

void RenderReplacementPass(SharedRendererScene& scene, const Matrix4x4f& worldToCamera, Shader& shader,
                           const char* tagName, GlobalShaderState& passContext)
{
    if (scene.renderNodes.GetNodeCount() == 0)
        return;
    ReplacementPass* pass = NewPass<ReplacementPass>(&scene, scene.renderNodes, worldToCamera);
    BuildReplacementItems(scene.renderNodes, worldToCamera, shader, ReplacementTagIndex(tagName), pass->items);
    RunReplacementPass(*pass, passContext);
    ReleaseAfterDeviceCommands(pass);
}

void RenderReplacementPassForObjects(const dynamic_array<RenderObjectData>& objects, SharedRendererScene& scene,
                                     const Matrix4x4f& worldToCamera, Shader& shader, const char* tagName,
                                     GlobalShaderState& passContext)
{
    if (objects.empty())
        return;
    ReplacementPass* pass = NewPass<ReplacementPass>(&scene, scene.renderNodes, worldToCamera);
    BuildReplacementItemsForObjects(scene.renderNodes, objects, shader, ReplacementTagIndex(tagName), pass->items);
    RunReplacementPass(*pass, passContext);
    ReleaseAfterDeviceCommands(pass);
}

uint32_t RenderForwardObjectsIntoDepthTextures(RenderLoopContext& context, RenderTexture* depth,
                                               RenderTexture* depthNormals,
                                               const dynamic_array<RenderObjectData>& objects, bool skipDepth,
                                               GlobalShaderState& passContext)
{
    if (depth == nullptr || objects.empty() || context.camera == nullptr || context.scene == nullptr || !IsGfxDevice())
        return 0;
    Camera& camera = *context.camera;
    const uint32_t mode = camera.GetDepthTextureMode();
    CameraRenderMatrices matrices;
    camera.GetRenderMatrices(matrices);
    GfxDevice& device = GetGfxDevice();
    const RectInt& rect = context.targetRect;
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!skipDepth && caps.hasNativeDepthTexture && (mode & Camera::kDepthTexture) != 0 &&
        depth->GetDepthSurface() != nullptr)
    {
        // The loops' depth textures are always targets of their own (the device cannot sample the
        // camera target's depth buffer).
        if (RenderTexture::SetActive(depth, 0, -1, 0, 0))
        {
            device.SetViewport({0, 0, rect.width, rect.height});
            RenderDepthPassForObjects(objects, *context.scene, context.worldToCamera, context.noReplacement, false,
                                      passContext);
            Camera::SetupRender(camera, matrices, Camera::kRenderFlagSetRenderTarget);
        }
    }
    const GraphicsSettings* graphics = GetGraphicsSettingsPtr();
    if (depthNormals == nullptr || (mode & Camera::kDepthNormalsTexture) == 0 || graphics == nullptr ||
        depth->GetDepthSurface() == nullptr)
        return 0;
    const BuiltinShaderSettings& entry = graphics->GetBuiltinShaderSettings(kBuiltinShaderDepthNormals);
    Shader* shader = entry.m_Mode != 0 ? static_cast<Shader*>(PPtr<Shader>(entry.m_Shader.GetInstanceID())) : nullptr;
    if (shader == nullptr)
        return 0;
    RenderSurfaceBase* color = depthNormals->GetColorSurface();
    RenderTexture* textures[1] = {depthNormals};
    if (!RenderTexture::SetActiveSurfaces(1, &color, depth->GetDepthSurface(), textures, 0, -1, 0, 0))
        return 0;
    device.SetViewport({0, 0, rect.width, rect.height});
    dynamic_array<ReplacementItem> items(kMemTempJobAlloc);
    BuildReplacementItemsForObjects(context.scene->renderNodes, objects, *shader, ReplacementTagIndex("RenderType"),
                                    items);
    const uint32_t drawn = uint32_t(items.size());
    if (drawn != 0)
        DrawReplacementItems(context.scene->renderNodes, context.worldToCamera, items, passContext);
    device.SetOddNegativeScale(false);
    Camera::SetupRender(camera, matrices, Camera::kRenderFlagSetRenderTarget);
    return drawn;
}

void RenderCameraDepthTexture(RenderLoop& loop, CullResults& results)
{
    Camera& camera = loop.GetCamera();
    if (!IsGfxDevice())
        return;
    // Cascaded shadows of the main light are collected in screen space from the depth texture.
    const GraphicsSettings* graphics = GetGraphicsSettingsPtr();
    const bool screenSpaceShadows = graphics != nullptr && graphics->GetTierSettings().useCascadedShadowMaps &&
                                    results.activeLights.hasMainLight &&
                                    ForwardShadowsPossible(true, camera.GetShadowDistance());
    if ((camera.GetDepthTextureMode() & Camera::kDepthTexture) == 0 && !screenSpaceShadows)
        return;
    GlobalShaderState* global = GetGlobalShaderState();
    if (global == nullptr)
        return;
    // A depth texture sampled for its values (no comparison): the shadow casters draw depth only,
    // and readers of `_CameraDepthTexture` find the window depth in its first channel.
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.hasNativeDepthTexture || !caps.supportsRenderTextureFormat[kRTFormatDepth])
        return;
    const int32_t format = kRTFormatDepth;
    ReleaseCameraDepthTexture(loop);
    const RectInt rect = camera.GetScreenViewportRectInt();
    if (rect.width <= 0 || rect.height <= 0)
        return;
    RenderTexture* texture =
        GetRenderTextureTempManager().GetTemporary(rect.width, rect.height, kDepthFormat24, format, 0, 1, 0, 1);
    if (texture == nullptr)
        return;
    texture->SetName("Camera DepthTexture");
    if (!RenderTexture::SetActive(texture, 0, -1, 0, 0))
    {
        GetRenderTextureTempManager().ReleaseTemporary(texture);
        return;
    }
    texture->SetFilterMode(kTexFilterNearest);
    // The surfaces exist now: point sampling reaches the device.
    texture->ApplySettings();
    loop.SetBuiltinTexture(RenderLoop::kDepthTextureSlot, texture);
    GfxDevice& device = GetGfxDevice();
    device.SetViewport({0, 0, rect.width, rect.height});
    device.SetProjectionMatrix(camera.GetProjectionMatrix());
    const Matrix4x4f& view = camera.GetWorldToCameraMatrix();
    device.SetViewMatrix(view);
    const float far[4] = {1, 1, 1, 1};
    GraphicsHelper::Clear(kGfxClearDepth, far, 1.0f, 0);

    GlobalShaderState passContext;
    passContext.CopyFrom(*global);
    RenderDepthPass(results.GetOrCreateSharedScene(), view, ReplacementShader(), false, passContext);

    ShaderTextureInfo info;
    texture->GetShaderTextureInfo(info);
    GlobalShaders::SetTexture(FastPropertyName("_CameraDepthTexture"), &info);
}

void ReleaseCameraDepthTexture(RenderLoop& loop)
{
    RenderTexture* texture = loop.GetBuiltinTexture(RenderLoop::kDepthTextureSlot);
    if (texture == nullptr)
        return;
    loop.SetBuiltinTexture(RenderLoop::kDepthTextureSlot, nullptr);
    GetRenderTextureTempManager().ReleaseTemporary(texture);
}
