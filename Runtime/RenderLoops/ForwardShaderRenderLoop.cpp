// The forward loop. Sections: light lists (jobs); sort orders; pass selection and lighting-state
// comparison; the frame driver (RenderCameraForward) and its chunk drawing.
#include "Runtime/RenderLoops/ForwardShaderRenderLoop.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/LightProbes/LightProbeProxyVolume.h"
#include "Runtime/Camera/Lightmaps/LightmapSettings.h"
#include "Runtime/Camera/Lights/Light.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Geometry/ProjectionPlanes.h"
#include "Runtime/Core/Geometry/Sphere.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Jobs/JobUtilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/RenderLoops/BatchRenderer.h"
#include "Runtime/RenderLoops/ForwardShadows.h"
#include "Runtime/RenderLoops/RenderJobState.h"
#include "Runtime/RenderLoops/SortRenderObjects.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Shaders/Velmar/VelmarShader.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"

// ==== Light lists ================================================================================

namespace
{
struct ForwardLightListsJobData
{
    int32_t renderingPath = 1;
    const RenderNodeQueue* queue = nullptr;
    const ActiveLights* lights = nullptr;
    LightProbeData probes;
    bool haveProbes = false;
    std::vector<uint8_t> needsLights;
    BlockRange ranges[kMaxJobsPerSplit];
    int32_t rangeCount = 0;
    std::vector<RankedLight> lists[kMaxJobsPerSplit];
    std::vector<uint32_t> offsets;
    ForwardLightLists* out = nullptr;
};
} // namespace

int32_t ComputeForwardLightListJobCount(int32_t objects, int32_t lights)
{
    if (objects <= 0 || lights <= 0)
        return 0;
    const int64_t pairs = int64_t(objects) * int64_t(lights);
    const int64_t c = std::max<int64_t>(1, (pairs + 499) / 500);
    const int32_t minimum = int32_t(std::max<int64_t>(1, objects / c));
    return ComputeJobCount(objects, minimum);
}

namespace
{
bool SpotTouchesBounds(const ActiveLight& active, const AABB& bounds)
{
    const AABB lightBounds(active.boundsCenter, active.boundsExtents);
    if (!IntersectAABBAABB(bounds, lightBounds))
        return false;
    const SharedLightData& light = *active.light;
    const float range = light.m_Range;
    Matrix4x4f projection;
    projection.SetPerspectiveCotan(light.cotanHalfSpotAngle, std::max(range * 0.00001f, 0.0001f), range);
    Matrix4x4f flip;
    flip.SetScale(Vector3f(1, 1, -1));
    Matrix4x4f flipped, viewProjection;
    MultiplyMatrices4x4(projection, flip, flipped);
    MultiplyMatrices4x4(flipped, light.worldToLocal, viewProjection);
    Plane planes[6];
    ExtractProjectionPlanes(viewProjection, planes);
    return IntersectAABBFrustum(bounds, planes);
}

bool PointTouchesBounds(const ActiveLight& active, const RenderNode& node)
{
    const Sphere sphere(active.sphereCenter, active.range);
    if (!IntersectAABBSphere(node.rendererData.m_WorldAABB, sphere))
        return false;
    // The sphere against the local bounds: the light's position in the object's space, with the
    // radius scaled by the largest axis scale-down so a stretched object is never missed.
    Matrix4x4f worldToLocal;
    if (!Matrix4x4f::Invert_Full(node.rendererData.m_WorldMatrix, worldToLocal))
        return true;
    const Vector3f local = worldToLocal.MultiplyPoint3(active.sphereCenter);
    float scale = 0.0f;
    for (int axis = 0; axis < 3; ++axis)
    {
        const Vector3f column(worldToLocal.Get(0, axis), worldToLocal.Get(1, axis), worldToLocal.Get(2, axis));
        scale = std::max(scale, std::sqrt(column.x * column.x + column.y * column.y + column.z * column.z));
    }
    return IntersectAABBSphere(node.rendererData.m_LocalAABB, Sphere(local, active.range * scale));
}

float ScoreLight(const ActiveLight& active, const AABB& bounds)
{
    const SharedLightData& light = *active.light;
    float score;
    if (light.m_Type == kLightDirectional)
        score = light.m_Shadows.m_Type != 0 ? active.luminance * 16.0f : active.luminance;
    else
    {
        const Vector3f d = bounds.m_Center - active.position;
        const float d2 = d.x * d.x + d.y * d.y + d.z * d.z;
        const float r = active.range;
        score = active.luminance * (1.0f / (1.0f + 25.0f * d2 / (r * r)));
    }
    return score + GetLightRenderModeBias(active.renderMode);
}

void ForwardLightListsJob(void* userData, uint32_t jobIndex)
{
    auto& job = *static_cast<ForwardLightListsJobData*>(userData);
    const BlockRange& range = job.ranges[jobIndex];
    std::vector<RankedLight>& list = job.lists[jobIndex];
    list.reserve(size_t(range.count) * 5);
    const ActiveLights& lights = *job.lights;
    const int64_t d = lights.directionalCount;
    const int64_t vs = d + lights.visibleSpotCount;
    const int64_t vp = vs + lights.visiblePointCount;
    const int64_t os = vp + lights.offScreenSpotCount;
    const int64_t op = os + lights.offScreenPointCount;
    for (int64_t i = range.start; i < range.start + range.count; ++i)
    {
        uint32_t offset = uint32_t(list.size());
        if (!job.needsLights[size_t(i)])
        {
            job.offsets[size_t(i)] = offset;
            continue;
        }
        const RenderNode& node = job.queue->GetNode(uint32_t(i));
        const RendererData& data = node.rendererData;
        const bool bothUnlit = data.m_LightmapIndex >= 0xFFFE && data.m_LightmapIndexDynamic >= 0xFFFE;
        const uint32_t probeUsage = (data.m_Flags >> BaseRenderer::kLightProbeShift) & 3u;
        const bool probeLit =
            job.haveProbes && ((probeUsage != 0 && job.probes.assetHasData) ||
                               ((data.m_Flags & BaseRenderer::kOwnProbeDataBit) != 0 && job.probes.sceneHasProbes));
        const bool skipBaked = data.m_LightmapIndex < 0xFFFE || (job.renderingPath != 0 && probeLit && bothUnlit);
        const AABB& bounds = data.m_WorldAABB;
        const uint32_t layerBit = 1u << (node.layer & 31u);
        const size_t first = list.size();
        bool offScreen = false;
        for (int64_t l = 0; l < op && l < int64_t(lights.lights.size()); ++l)
        {
            const ActiveLight& active = lights.lights[size_t(l)];
            if ((active.cullingMask & layerBit) == 0 || (skipBaked && active.bakeState == 1))
                continue;
            bool accepted;
            if (l < d)
                accepted = true;
            else if (l < vs || (l >= vp && l < os))
                accepted = SpotTouchesBounds(active, bounds);
            else
                accepted = PointTouchesBounds(active, node);
            if (!accepted)
                continue;
            list.push_back({uint32_t(l), ScoreLight(active, bounds)});
            offScreen |= l >= vp;
        }
        if (list.size() > first + 1)
            std::sort(list.begin() + ptrdiff_t(first), list.end(),
                      [](const RankedLight& a, const RankedLight& b) { return a.rank > b.rank; });
        if (offScreen)
            offset |= 0x80000000u;
        job.offsets[size_t(i)] = offset;
    }
}

void CombineForwardLightLists(void* userData)
{
    auto& job = *static_cast<ForwardLightListsJobData*>(userData);
    ForwardLightLists& out = *job.out;
    size_t total = 0;
    for (int32_t j = 0; j < job.rangeCount; ++j)
        total += job.lists[j].size();
    const uint32_t objects = job.queue->GetNodeCount();
    out.candidates.resize_uninitialized(total);
    out.offsets.resize_uninitialized(objects + 1);
    uint32_t running = 0;
    for (int32_t j = 0; j < job.rangeCount; ++j)
    {
        const BlockRange& range = job.ranges[j];
        for (int64_t i = range.start; i < range.start + range.count; ++i)
            out.offsets[size_t(i)] = job.offsets[size_t(i)] + running;
        if (!job.lists[j].empty())
            std::memcpy(out.candidates.data() + running, job.lists[j].data(),
                        job.lists[j].size() * sizeof(RankedLight));
        running += uint32_t(job.lists[j].size());
    }
    out.offsets[objects] = running;
    delete &job;
}

bool NodeNeedsForwardLights(int32_t path, const RenderNode& node)
{
    if (path != 2 && path != 3)
        return true;
    for (int32_t slot = 0; slot < node.materialCount; ++slot)
    {
        Shader* shader = GetMaterialDataShader(GetNodeMaterialData(node, slot));
        const int32_t queue = GetNodeSlotQueue(node, slot, shader);
        const Velmar::Shader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
        const int32_t deferredPath = path == 3 ? 4 : 3;
        if (queue > kLastOpaqueQueue || runtime == nullptr || runtime->pathSubShader[deferredPath] < 0)
            return true;
    }
    return false;
}
} // namespace

void ScheduleForwardLightLists(int32_t renderingPath, const RenderNodeQueue& queue, const ActiveLights& lights,
                               const LightProbeData* probes, ForwardLightLists& out)
{
    out.Wait();
    out.candidates.clear();
    out.offsets.clear();
    out.jobCount = 0;
    const int32_t objects = int32_t(queue.GetNodeCount());
    const int32_t lightCount = int32_t(lights.lights.size());
    if (objects == 0 || lightCount == 0)
        return;
    // The combine step frees it.
    auto* job = new ForwardLightListsJobData();
    job->renderingPath = renderingPath;
    job->queue = &queue;
    job->lights = &lights;
    job->haveProbes = probes != nullptr;
    if (probes != nullptr)
        job->probes = *probes;
    job->out = &out;
    job->needsLights.resize(size_t(objects));
    for (int32_t i = 0; i < objects; ++i)
        job->needsLights[size_t(i)] = NodeNeedsForwardLights(renderingPath, queue.GetNode(uint32_t(i))) ? 1 : 0;
    job->offsets.resize(size_t(objects));
    const int32_t pairs = ComputeForwardLightListJobCount(objects, lightCount);
    job->rangeCount = SplitIntoBlockRanges(job->ranges, objects, std::max(1, pairs));
    out.jobCount = job->rangeCount;
    // A list of a block or two (under a thousand object-light pairs) takes less than waking a
    // worker would: it is left to the thread that waits for it, unless a worker is awake.
    ScheduleJobForEach(out.fence, &ForwardLightListsJob, job, job->rangeCount, &CombineForwardLightLists,
                       ScheduleKindForWork(uint64_t(job->rangeCount), 3));
}

// ==== Sort orders ================================================================================

namespace
{
uint32_t TopByte(float key)
{
    uint32_t bits;
    std::memcpy(&bits, &key, 4);
    return bits >> 24;
}

uint32_t LightmapKey(const RenderNode& node)
{
    return (uint32_t(node.rendererData.m_LightmapIndexDynamic) << 16) | node.rendererData.m_LightmapIndex;
}

int32_t ShaderID(const Shader* shader)
{
    return shader != nullptr ? shader->GetInstanceID() : 0;
}

// Keys shared by both orders around static batches: -1 a first, 1 b first, 0 undecided.
int CompareStaticBatches(const RenderObjectData& oa, const RenderObjectData& ob, const RenderNode& na,
                         const RenderNode& nb)
{
    const bool sa = na.rendererData.m_StaticBatchSubMeshCount != 0;
    const bool sb = nb.rendererData.m_StaticBatchSubMeshCount != 0;
    if (sa && sb)
    {
        if (uint32_t(oa.materialID) != uint32_t(ob.materialID))
            return uint32_t(oa.materialID) < uint32_t(ob.materialID) ? -1 : 1;
        if (int32_t(na.meshBatchingID) != int32_t(nb.meshBatchingID))
            return int32_t(na.meshBatchingID) < int32_t(nb.meshBatchingID) ? -1 : 1;
        const uint16_t fa = na.rendererData.m_StaticBatchFirstSubMesh, fb = nb.rendererData.m_StaticBatchFirstSubMesh;
        return fa < fb ? -1 : (fb < fa ? 1 : 0);
    }
    if (sa != sb)
        return sa ? -1 : 1;
    return 0;
}
} // namespace

bool ForwardOpaqueLess(const ForwardSortData& data, const ForwardPassEntry& a, const ForwardPassEntry& b)
{
    const RenderObjectData& oa = data.objects[a.objectIndex];
    const RenderObjectData& ob = data.objects[b.objectIndex];
    const RenderNode& na = data.queue->GetNode(oa.nodeIndex);
    const RenderNode& nb = data.queue->GetNode(ob.nodeIndex);
    if (na.rendererData.m_SortingKey != nb.rendererData.m_SortingKey)
        return na.rendererData.m_SortingKey < nb.rendererData.m_SortingKey;
    if (oa.queue != ob.queue)
        return oa.queue < ob.queue;
    const uint32_t fa = a.passFlags & kForwardEntryFirstPass, fb = b.passFlags & kForwardEntryFirstPass;
    if (fa != fb)
        return fa > fb;
    if (const int s = CompareStaticBatches(oa, ob, na, nb);
        s != 0 || (na.rendererData.m_StaticBatchSubMeshCount != 0 && nb.rendererData.m_StaticBatchSubMeshCount != 0))
        return s < 0;
    if (data.distanceSort && TopByte(oa.distanceKey) != TopByte(ob.distanceKey))
        return TopByte(oa.distanceKey) < TopByte(ob.distanceKey);
    if (LightmapKey(na) != LightmapKey(nb))
        return LightmapKey(na) < LightmapKey(nb);
    if (oa.shader != ob.shader)
        return ShaderID(oa.shader) < ShaderID(ob.shader);
    if (oa.materialID != ob.materialID)
        return oa.materialID < ob.materialID;
    if ((a.passFlags & 0xFF) != (b.passFlags & 0xFF))
        return (a.passFlags & 0xFF) < (b.passFlags & 0xFF);
    if (const int32_t order = CompareMeshDistanceAndPriority(oa, ob, na, nb); order != 0)
        return order < 0;
    return int32_t(a.objectIndex) < int32_t(b.objectIndex);
}

bool ForwardTransparentLess(const ForwardSortData& data, const ForwardPassEntry& a, const ForwardPassEntry& b)
{
    const RenderObjectData& oa = data.objects[a.objectIndex];
    const RenderObjectData& ob = data.objects[b.objectIndex];
    const RenderNode& na = data.queue->GetNode(oa.nodeIndex);
    const RenderNode& nb = data.queue->GetNode(ob.nodeIndex);
    if (na.rendererData.m_SortingKey != nb.rendererData.m_SortingKey)
        return na.rendererData.m_SortingKey < nb.rendererData.m_SortingKey;
    if (oa.queue != ob.queue)
        return oa.queue < ob.queue;
    if (oa.distanceKey != ob.distanceKey)
        return oa.distanceKey < ob.distanceKey;
    if (na.sortTieBreaker != nb.sortTieBreaker)
        return na.sortTieBreaker < nb.sortTieBreaker;
    if (oa.materialID != ob.materialID && oa.materialSlot != ob.materialSlot)
        return oa.materialSlot < ob.materialSlot;
    const uint32_t fa = a.passFlags & kForwardEntryFirstPass, fb = b.passFlags & kForwardEntryFirstPass;
    if (fa != fb)
        return fa > fb;
    if (const int s = CompareStaticBatches(oa, ob, na, nb);
        s != 0 || (na.rendererData.m_StaticBatchSubMeshCount != 0 && nb.rendererData.m_StaticBatchSubMeshCount != 0))
        return s < 0;
    if (data.distanceSort && TopByte(oa.distanceKey) != TopByte(ob.distanceKey))
        return TopByte(oa.distanceKey) < TopByte(ob.distanceKey);
    if (LightmapKey(na) != LightmapKey(nb))
        return LightmapKey(na) < LightmapKey(nb);
    if (oa.shader != ob.shader)
        return ShaderID(oa.shader) < ShaderID(ob.shader);
    if (oa.materialID != ob.materialID)
        return oa.materialID < ob.materialID;
    if ((a.passFlags & 0xFF) != (b.passFlags & 0xFF))
        return (a.passFlags & 0xFF) < (b.passFlags & 0xFF);
    return int32_t(a.objectIndex) < int32_t(b.objectIndex);
}

// ==== Pass selection and lighting state ==========================================================

bool PassAppliesToObject(bool qualityFlag, uint32_t passFlags, int32_t lightMode, bool lightmapped,
                         bool deviceLightmapCapability, bool vertexLit, bool hasAdditionalLights)
{
    if ((passFlags & 1u) != 0 && !qualityFlag)
        return false;
    if (vertexLit)
    {
        switch (lightMode)
        {
            case Velmar::kLightModeAlways: return true;
            case Velmar::kLightModeVertex: return !lightmapped;
            case Velmar::kLightModeVertexLM: return lightmapped && !deviceLightmapCapability;
            case Velmar::kLightModeVertexLMRGBM: return lightmapped && deviceLightmapCapability;
            default: return false;
        }
    }
    switch (lightMode)
    {
        case Velmar::kLightModeAlways:
        case Velmar::kLightModeForwardBase: return true;
        case Velmar::kLightModeForwardAdd: return hasAdditionalLights;
        default: return false;
    }
}

bool ForwardLightingStateDiffers(const ForwardLightingState& a, const ForwardLightingState& b)
{
    for (int i = 0; i < 3; ++i)
        if (a.references[i] != b.references[i])
            return true;
    if (a.lightKey != b.lightKey)
        return true;
    if (a.lights == nullptr || b.lights == nullptr)
        return true;
    const ForwardLightsBlock& x = *a.lights;
    const ForwardLightsBlock& y = *b.lights;
    if (x.mainLight != y.mainLight || x.pixelLightCount != y.pixelLightCount ||
        x.vertexLightCount != y.vertexLightCount)
        return true;
    const int32_t count = x.pixelLightCount + x.vertexLightCount;
    for (int32_t i = 0; i < count; ++i)
        if (x.GetLights()[i] != y.GetLights()[i])
            return true;
    const auto near = [](float p, float q) { return std::fabs(p - q) <= 0.000001f; };
    if (!near(x.pixelFade, y.pixelFade) || !near(x.vertexFade, y.vertexFade) ||
        !near(x.mainLightProbeFactor, y.mainLightProbeFactor))
        return true;
    return std::memcmp(x.sh.sh, y.sh.sh, sizeof(x.sh.sh)) != 0;
}

// ==== Loop records and chunking ==================================================================

namespace
{
RenderLoopChunking s_Chunking = kRenderLoopChunkByWorkers;
int32_t s_ChunkWorkers = 0;
} // namespace

void SetRenderLoopChunking(RenderLoopChunking mode, int32_t workers)
{
    s_Chunking = mode;
    s_ChunkWorkers = workers;
}

RenderLoopChunking GetRenderLoopChunking()
{
    return s_Chunking;
}

int32_t GetRenderLoopChunkWorkers()
{
    return s_ChunkWorkers > 0 ? s_ChunkWorkers : JobQueue::GetWorkerThreadCount();
}

bool RenderLoopSplitsIntoJobs()
{
    return s_Chunking == kRenderLoopChunkByWorkers && GetRenderLoopChunkWorkers() > 1;
}

void ComputeForwardChunks(uint32_t entryCount, int32_t workerCount, bool grabPass, bool splitIntoJobs,
                          dynamic_array<ForwardChunkRange>& out)
{
    out.clear();
    // Grabs copy the target as drawn so far: they must happen in draw order, in one chunk.
    const uint32_t wanted = grabPass || !splitIntoJobs ? 1u : uint32_t(std::max(1, workerCount));
    const uint32_t size = std::max(128u, entryCount / wanted + 1);
    uint32_t start = 0;
    do
    {
        const uint32_t end = std::min(entryCount, start + size);
        out.push_back({start, end});
        start = end;
    } while (start < entryCount);
}

ForwardShaderRenderLoop::ForwardShaderRenderLoop(RenderLoopContext& context_)
    : context(&context_)
    , scene(context_.scene)
    , renderObjects(kMemTempJobAlloc)
    , objectLighting(kMemTempJobAlloc)
    , lightingBuffer(kMemTempJobAlloc)
    , passEntries(kMemTempJobAlloc)
    , customNodes(kMemTempJobAlloc)
    , probeCells(kMemTempJobAlloc)
{
    context->AddRef();
    if (scene != nullptr)
        scene->AddRef();
    ambientSH.SetZero();
}

ForwardShaderRenderLoop::~ForwardShaderRenderLoop()
{
    shadows.ReleaseForwardShadowMaps();
    if (scene != nullptr)
        scene->Release(kMemTempJobAlloc);
    context->Release(kMemTempJobAlloc);
}

ForwardShaderRenderLoopScratch::ForwardShaderRenderLoopScratch(const GlobalShaderState& state,
                                                               RenderLoopContext& context_, uint32_t begin_,
                                                               uint32_t end_)
    : context(&context_), begin(begin_), end(end_)
{
    passState.CopyFrom(state);
    context->AddRef();
}

ForwardShaderRenderLoopScratch::~ForwardShaderRenderLoopScratch()
{
    if (context != nullptr)
        context->Release(kMemTempJobAlloc);
}

void ForwardShaderRenderLoopScratch::Release()
{
    if (context != nullptr)
        context->Release(kMemTempJobAlloc);
    context = nullptr;
}

void SortForwardOpaqueJob(void* data)
{
    ForwardShaderRenderLoop& loop = *static_cast<ForwardShaderRenderLoop*>(data);
    const ForwardSortData sortData = {loop.renderObjects.data(), loop.context->nodeQueue, loop.distanceSort};
    SortRenderObjects(
        loop.passEntries.data(), loop.passEntries.data() + loop.passEntries.size(), int64_t(loop.passEntries.size()),
        [&](const ForwardPassEntry& a, const ForwardPassEntry& b) { return ForwardOpaqueLess(sortData, a, b); });
}

void SortForwardTransparentJob(void* data)
{
    ForwardShaderRenderLoop& loop = *static_cast<ForwardShaderRenderLoop*>(data);
    const ForwardSortData sortData = {loop.renderObjects.data(), loop.context->nodeQueue, loop.distanceSort};
    SortRenderObjects(
        loop.passEntries.data(), loop.passEntries.data() + loop.passEntries.size(), int64_t(loop.passEntries.size()),
        [&](const ForwardPassEntry& a, const ForwardPassEntry& b) { return ForwardTransparentLess(sortData, a, b); });
}

// A sort of a few hundred entries is done sooner by the drawing thread, which waits for it next,
// than by a worker it would have to wake.
constexpr uint64_t kSortEntriesWorthAWorker = 256;

void ScheduleForwardOpaqueSort(ForwardShaderRenderLoop& loop, JobFence& fence)
{
    ScheduleJob(fence, &SortForwardOpaqueJob, &loop,
                ScheduleKindForWork(loop.passEntries.size(), kSortEntriesWorthAWorker));
}

void ScheduleForwardTransparentSort(ForwardShaderRenderLoop& loop, JobFence& fence)
{
    ScheduleJob(fence, &SortForwardTransparentJob, &loop,
                ScheduleKindForWork(loop.passEntries.size(), kSortEntriesWorthAWorker));
}

void FixChunkQueueStarts(const ForwardShaderRenderLoop& loop, ForwardShaderRenderLoopScratch* const* chunks,
                         int32_t chunkCount)
{
    if (chunkCount <= 0)
        return;
    // The walk the chunks would make in one piece: where each chunk starts, the custom-draw
    // nodes the earlier entries drew and the queue they drew last.
    const bool suppressed = loop.context->suppressCustomDraw;
    uint32_t custom = chunks[0]->customStart;
    int32_t lastQueue = chunks[0]->lastQueue;
    int32_t chunk = 0;
    for (uint32_t e = 0; e < loop.passEntries.size(); ++e)
    {
        while (chunk < chunkCount && chunks[chunk]->begin == e)
        {
            chunks[chunk]->customStart = custom;
            chunks[chunk]->lastQueue = lastQueue;
            ++chunk;
        }
        const int32_t queue = loop.renderObjects[loop.passEntries[e].objectIndex].queue;
        if (queue > lastQueue)
        {
            if (!suppressed)
                while (custom < loop.customNodes.size() && loop.customNodes[custom].queue <= queue)
                    ++custom;
            lastQueue = queue;
        }
    }
    for (; chunk < chunkCount; ++chunk)
    {
        chunks[chunk]->customStart = custom;
        chunks[chunk]->lastQueue = lastQueue;
    }
}

namespace
{
struct FixChunkStartsJobData
{
    const ForwardShaderRenderLoop* loop;
    ForwardShaderRenderLoopScratch* const* chunks;
    int32_t count;
};

void FixChunkQueueStartsJob(void* data)
{
    const auto& job = *static_cast<const FixChunkStartsJobData*>(data);
    FixChunkQueueStarts(*job.loop, job.chunks, job.count);
}
} // namespace

uint32_t SplitForwardChunks(ForwardShaderRenderLoop& loop, JobFence& fence, GlobalShaderState& passState)
{
    dynamic_array<ForwardChunkRange> ranges(kMemTempAlloc);
    ComputeForwardChunks(uint32_t(loop.passEntries.size()), GetRenderLoopChunkWorkers(),
                         (loop.flags & ForwardShaderRenderLoop::kFlagGrabPass) != 0, RenderLoopSplitsIntoJobs(),
                         ranges);
    const int32_t firstQueue = loop.opaque ? 0 : kLastOpaqueQueue + 1;
    const int32_t endQueue = loop.opaque ? kLastOpaqueQueue + 1 : 5000;
    uint32_t customStart = 0;
    while (customStart < loop.customNodes.size() && loop.customNodes[customStart].queue < firstQueue)
        ++customStart;
    dynamic_array<ForwardShaderRenderLoopScratch*> chunks(kMemTempAlloc);
    for (const ForwardChunkRange& range : ranges)
    {
        auto* chunk =
            NewRenderLoopRecord<ForwardShaderRenderLoopScratch>(passState, *loop.context, range.begin, range.end);
        chunk->customStart = customStart;
        chunk->lastQueue = firstQueue - 1;
        chunk->firstQueue = firstQueue;
        chunk->endQueue = endQueue;
        chunks.push_back(chunk);
    }
    chunks.back()->lastChunk = true;
    JobFence fixed;
    const JobFence* dependency = &fence;
    FixChunkStartsJobData fix = {&loop, chunks.data(), int32_t(chunks.size())};
    if (chunks.size() >= 2 && !loop.passEntries.empty() && customStart < loop.customNodes.size())
    {
        ScheduleJobDepends(fixed, &FixChunkQueueStartsJob, &fix, fence);
        dependency = &fixed;
    }
    GetGfxDevice().ExecuteAsync(int32_t(chunks.size()), &ForwardChunkJob,
                                reinterpret_cast<GfxDeviceAsyncCommand::ArgScratch**>(chunks.data()), &loop,
                                *dependency);
    WaitForJobFence(fixed);
    for (ForwardShaderRenderLoopScratch* chunk : chunks)
        ReleaseAfterDeviceCommands(chunk);
    return uint32_t(chunks.size());
}

// ==== Frame driver ===============================================================================

namespace
{
constexpr uint8_t kObjectReceivesShadows = 8;

// What the light set-up asks of a probe-lit object: its probes' SH.
struct NodeProbes
{
    const LightProbeData* probes;
    const RenderNode* node;
};

void GetForwardObjectProbeSH(const ForwardObjectInfo& object, SphericalHarmonicsL2& outSH, float& outFactor)
{
    const NodeProbes& from = *static_cast<const NodeProbes*>(object.probeUserData);
    GetNodeProbeSH(*from.probes, *from.node, outSH);
    outFactor = 1.0f;
}

// A receiver of shadows whose bounds reach into the shadow distance.
bool ReceivesShadowsInRange(const RenderNode& node, const Vector3f& cameraPosition, float shadowDistance)
{
    if ((node.rendererData.m_Flags & BaseRenderer::kReceiveShadowsBit) == 0)
        return false;
    const AABB& box = node.rendererData.m_WorldAABB;
    float d2 = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        const float v = std::max(std::fabs(cameraPosition[i] - box.m_Center[i]) - box.m_Extent[i], 0.0f);
        d2 += v * v;
    }
    return d2 <= shadowDistance * shadowDistance;
}

void DrawCustomNodesUpTo(const dynamic_array<CustomDrawNode>& nodes, uint32_t& next, int32_t queueLimit, bool inclusive,
                         const RenderNodeQueue& queue, BatchRenderer& batcher, GlobalShaderState& passContext)
{
    while (next < nodes.size())
    {
        const CustomDrawNode& custom = nodes[next];
        if (inclusive ? custom.queue > queueLimit : custom.queue >= queueLimit)
            break;
        batcher.Flush();
        passContext.keywords.Disable(kKeywordInstancingOn);
        if (custom.draw != nullptr)
            custom.draw(queue, custom.nodeIndex, &passContext);
        ++next;
    }
}
} // namespace

void ForwardChunkJob(GfxDeviceAsyncCommand::ArgScratch* argScratch, const GfxDeviceAsyncCommand::Arg* arg)
{
    auto& chunk = *static_cast<ForwardShaderRenderLoopScratch*>(argScratch);
    const auto& loop = *static_cast<const ForwardShaderRenderLoop*>(arg);
    if (chunk.device == nullptr || loop.context->nodeQueue == nullptr)
        return;
    GfxDevice& device = *chunk.device;
    const RenderLoopContext& context = *loop.context;
    const RenderNodeQueue& queue = *context.nodeQueue;
    GlobalShaderState& passContext = chunk.passState;

    BatchRenderer batcher;
    batcher.Init(device, queue, (loop.flags & ForwardShaderRenderLoop::kFlagDynamicBatching) != 0,
                 (loop.flags & ForwardShaderRenderLoop::kFlagInstancing) != 0);
    RenderJobStateCache cache;
    InitRenderJobStateCache(cache, batcher);
    RenderLightmaps lightmaps;
    // The camera's snapshot of the reflection probes (none without a manager: the cleared pair,
    // which leaves the device's black cube bound).
    ReflectionProbeData managerProbes;
    const ReflectionProbeData* reflectionProbes = &managerProbes;
    if (loop.scene != nullptr)
        reflectionProbes = &loop.scene->reflectionProbes;
    else if (const ReflectionProbeManager* manager = GetReflectionProbeManager())
        reflectionProbes = &manager->GetProbeData();
    // This frame's proxy volumes, bound per node only while the scene has light probes.
    const LightProbeProxyVolumeRenderData* proxyVolumes = nullptr;
    size_t proxyVolumeCount = 0;
    if (loop.probes.sceneHasProbes)
    {
        if (loop.scene != nullptr)
        {
            proxyVolumes = loop.scene->proxyVolumes.data();
            proxyVolumeCount = loop.scene->proxyVolumes.size();
        }
        else if (const LightProbeProxyVolumeManager* volumes = GetLightProbeProxyVolumeManager())
        {
            proxyVolumes = volumes->GetRenderData().data();
            proxyVolumeCount = volumes->GetRenderData().size();
        }
    }

    uint32_t nextCustom = chunk.customStart;
    int32_t lastQueue = chunk.lastQueue;
    ForwardLightingState lastState;
    bool lastWasAdd = false;
    for (uint32_t e = chunk.begin; e < chunk.end; ++e)
    {
        const ForwardPassEntry& entry = loop.passEntries[e];
        const RenderObjectData& object = loop.renderObjects[entry.objectIndex];
        const RenderNode& node = queue.GetNode(object.nodeIndex);
        if (object.queue > lastQueue)
        {
            batcher.Flush();
            if (!context.suppressCustomDraw)
                DrawCustomNodesUpTo(loop.customNodes, nextCustom, object.queue, true, queue, batcher, passContext);
            lastQueue = object.queue;
            lastState = ForwardLightingState();
        }
        const SharedMaterialData* material = GetNodeMaterialData(node, object.materialSlot);
        if (material == nullptr)
            continue;
        const ForwardObjectLighting& objectLight = loop.objectLighting[entry.objectIndex];
        const ForwardLightsBlock& block =
            *reinterpret_cast<const ForwardLightsBlock*>(loop.lightingBuffer.data() + objectLight.blockOffset);
        const int32_t lightMode = int32_t((entry.passFlags >> 8) & 0xFF);
        const int32_t passIndex = int32_t(entry.passFlags & 0xFF);
        ForwardLightingState state;
        state.references[0] = material;
        state.references[1] = object.shader;
        // Cross-fading (positive) and percentage (negative) nodes draw with their own variants.
        const int32_t fadeMode = node.lodFade > 0.0f ? 1 : (node.lodFade < 0.0f ? -1 : 0);
        state.lightKey = uint64_t(object.subShader) | (uint64_t(lightMode) << 16) |
                         (uint64_t(node.rendererData.m_TransformType & 4) << 24) | (uint64_t(fadeMode & 3) << 32);
        state.lights = &block;
        const bool add = lightMode == Velmar::kLightModeForwardAdd;
        const bool reset = add || lastWasAdd || ForwardLightingStateDiffers(state, lastState);
        lastWasAdd = add;
        if (reset)
        {
            batcher.Flush();
            lastState = state;
            SetLODFadeKeywords(passContext.keywords, fadeMode);
            SetWorldTransformSign(device, (node.rendererData.m_TransformType & 4) != 0);
        }
        SetNodeLightmapST(cache, node);
        SetNodeLightmaps(cache, lightmaps.Get(), node, passContext.keywords);
        SetNodeLODFade(cache, node.lodFade);
        SetReflectionProbes(cache, GetNodeReflectionProbes(*reflectionProbes, node));
        if (loop.probes.sceneHasProbes)
            SetNodeProxyVolume(cache, proxyVolumes, proxyVolumeCount, node);
        // The base pass and the vertex-lit passes carry the object's ambient light (its probes when
        // probe-lit); the additive passes only read the scene's.
        if (lightMode == Velmar::kLightModeForwardBase || lightMode == Velmar::kLightModeVertex)
            SetNodeSHFromCoefficients(cache, block.sh);
        else
            SetNodeSHFromCoefficients(cache, loop.ambientSH);

        if (add)
        {
            const ActiveLight* const* lights = block.GetLights();
            for (int32_t l = 0; l < block.pixelLightCount; ++l)
            {
                const ActiveLight& light = *lights[l];
                const float scale = l == block.pixelLightCount - 1 ? block.pixelFade : 1.0f;
                SetupPixelLight(light, passContext.keywords, light.cookie, loop.defaultTextures, scale, device);
                loop.shadows.SetForwardShadowParameters((objectLight.flags & kObjectReceivesShadows) ? &light : nullptr,
                                                        device, passContext);
                batcher.RenderSingle(*material, *entry.pass, object.shader, passIndex, passContext, object.nodeIndex,
                                     object.subMesh, false);
            }
            continue;
        }
        if (lightMode == Velmar::kLightModeVertex || lightMode == Velmar::kLightModeVertexLM ||
            lightMode == Velmar::kLightModeVertexLMRGBM)
        {
            const ActiveLight* const* lights = block.GetLights();
            dynamic_array<ActiveLight> vertexLights(kMemTempJobAlloc);
            for (int32_t l = 0; l < block.pixelLightCount + block.vertexLightCount; ++l)
                vertexLights.push_back(*lights[l]);
            SetupVertexLitLights(int32_t(vertexLights.size()), vertexLights.data(), passContext.keywords, device);
        }
        else if (lightMode == Velmar::kLightModeForwardBase)
        {
            SetupForwardBaseLights(block, passContext.keywords, loop.defaultTextures, device);
            loop.shadows.SetForwardShadowParameters(
                (objectLight.flags & kObjectReceivesShadows) ? block.mainLight : nullptr, device, passContext);
        }
        if (batcher.ApplyShaderPass(*material, *entry.pass, object.shader, passContext, passIndex, 2u,
                                    (entry.passFlags & kForwardEntryManyPasses) != 0))
            batcher.Add(object.nodeIndex, object.subMesh);
    }
    batcher.Flush();
    passContext.keywords.Disable(kKeywordInstancingOn);
    if (chunk.lastChunk && !context.suppressCustomDraw)
        DrawCustomNodesUpTo(loop.customNodes, nextCustom, chunk.endQueue, false, queue, batcher, passContext);
}

void DrawForwardPasses(ForwardShaderRenderLoop& loop, JobFence& sortFence, bool afterDeferred, bool clearsTarget,
                       ForwardLoopStats& stats)
{
    GlobalShaderState* global = IsGfxDevice() ? GetGlobalShaderState() : nullptr;
    if (global == nullptr)
    {
        WaitForJobFence(sortFence);
        return;
    }
    RenderLoopContext& context = *loop.context;
    GfxDevice& device = GetGfxDevice();
    if (loop.shadows.GetLightCount() > 0)
    {
        GlobalShaderState shadowContext;
        shadowContext.CopyFrom(*global);
        loop.shadows.RenderForwardShadows(context, shadowContext);
    }
    stats.shadows = loop.shadows.GetRenderedCount() > 0;
    if (stats.shadows)
        loop.flags |= ForwardShaderRenderLoop::kFlagShadows;
    device.SetViewMatrix(context.worldToCamera);
    if (clearsTarget)
        Camera::Clear(*context.camera, false);
    else
        device.ClearActiveSurfacesFlag();
    if (!afterDeferred)
        loop.flags |= ForwardShaderRenderLoop::kFlagDynamicBatching;
    loop.flags |= ForwardShaderRenderLoop::kFlagInstancing;
    stats.dynamicBatching = (loop.flags & ForwardShaderRenderLoop::kFlagDynamicBatching) != 0;

    loop.passContext.CopyFrom(*global);
    SetLightmapDecodeValues(GetLightmapTextureDecodeValues(), GetLightmapDecodeValues(), loop.passContext);
    if (RenderSettings* settings = GetRenderSettings())
        if (Texture* cookie = settings->GetSpotCookie())
            loop.defaultTextures.spot = cookie->GetTextureID();
    if (Texture2D* attenuation = builtintex::GetAttenuationTexture())
        loop.defaultTextures.point = attenuation->GetTextureID();
    const LightmapSettings* lightmapSettings = GetLightmapSettings();
    loop.probes.sceneHasProbes = lightmapSettings != nullptr && lightmapSettings->HasLightProbes();

    stats.chunks = SplitForwardChunks(loop, sortFence, loop.passContext);
    WaitForJobFence(sortFence);
    device.SetViewMatrix(context.worldToCamera);
    // No map survives into the next list or camera.
    loop.shadows.ReleaseForwardShadowMaps();
}

ForwardObjectSetup SetupForwardObject(dynamic_array<uint8_t>& buffer, const Velmar::Shader& shader,
                                      int32_t ownSubShader, bool lightmapped, const ActiveLights& active,
                                      const ForwardLightLists* lists, uint32_t nodeIndex, const ForwardObjectInfo& info,
                                      const ForwardLightsSettings& settings)
{
    ForwardObjectSetup setup;
    // Any real-time light lights the camera's objects: at a pixel light count of 0 the sun is
    // still the base pass's main light, and the other lights still come per vertex or in SH.
    const bool lit = !active.lights.empty();
    int32_t subShader = ownSubShader;
    if (subShader == -1)
    {
        subShader = lit ? shader.pathSubShader[2] : -1;
        if (subShader < 0)
        {
            // The vertex-lit sub-shader of the lightmapped state; a forward one when that is all
            // the shader has (lights or not).
            subShader = shader.pathSubShader[lightmapped ? 1 : 0];
            if (subShader >= 0)
                setup.vertexLit = true;
            else
                subShader = shader.pathSubShader[2];
        }
    }
    if (subShader < 0 || size_t(subShader) >= shader.subShaders.size())
        return setup;
    setup.subShader = subShader;

    const RankedLight* ranked = nullptr;
    int32_t rankedCount = 0;
    if (lit && lists != nullptr && !lists->IsEmpty() && nodeIndex + 1 < lists->offsets.size())
    {
        const uint32_t begin = lists->Begin(nodeIndex), end = lists->End(nodeIndex);
        ranked = lists->candidates.data() + begin;
        rankedCount = int32_t(end - begin);
    }
    ForwardLightsSettings objectSettings = settings;
    if (setup.vertexLit)
        objectSettings.flags |= kForwardLightsVertexLit;
    setup.lightsAt = SetupForwardObjectLights(buffer, ranked, rankedCount, active, info, true, objectSettings);
    return setup;
}

ForwardLoopStats RenderCameraForward(RenderLoopContext& context, const dynamic_array<RenderObjectData>& list,
                                     CullResults& results, bool opaque, bool afterDeferred, bool clearsTarget,
                                     uint32_t setupFlags, const dynamic_array<CustomDrawNode>* customNodes)
{
    (void)setupFlags;
    ForwardLoopStats stats;
    if (context.camera == nullptr || context.nodeQueue == nullptr)
        return stats;
    Camera& camera = *context.camera;
    const RenderNodeQueue& queue = *context.nodeQueue;
    QualitySettings* quality = GetQualitySettingsPtr();
    const int32_t pixelLightCount = quality != nullptr ? quality->GetCurrent().pixelLightCount : 4;
    RenderSettings* settings = GetRenderSettings();
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool lightmapCapability = caps.shaderLevel >= 30;
    // The lists index the scene's copy of the lights; the light set-ups point into it, so it must
    // outlive the chunks (the loop holds the scene).
    SharedRendererScene* scene = context.scene;
    const ActiveLights& active = scene != nullptr ? scene->activeLights : results.activeLights;
    // Transparent lists never draw shadow maps.
    const float shadowDistance = camera.GetShadowDistance();
    const bool shadowsUsed = !active.lights.empty() && ForwardShadowsPossible(opaque, shadowDistance);
    const ForwardLightLists* lists = scene != nullptr ? &scene->lightLists : nullptr;
    if (lists != nullptr)
        lists->Wait();

    auto* loopPointer = new (LabeledNew(sizeof(ForwardShaderRenderLoop), kMemTempJobAlloc, 16, __FILE__, __LINE__))
        ForwardShaderRenderLoop(context);
    ForwardShaderRenderLoop& loop = *loopPointer;
    loop.opaque = opaque;
    loop.pixelLightCount = pixelLightCount;
    if (customNodes != nullptr)
        loop.customNodes.assign(customNodes->begin(), customNodes->end());
    // Copy of the list: the loop writes the chosen sub-shader into it.
    loop.renderObjects.assign(list.begin(), list.end());
    dynamic_array<RenderObjectData>& objects = loop.renderObjects;
    loop.lightingBuffer.reserve(objects.size() * 168);
    loop.objectLighting.resize_initialized(objects.size(), ForwardObjectLighting{0, 0});
    loop.passEntries.reserve(objects.size() * 2);

    ForwardLightsSettings lightSettings;
    lightSettings.pixelLightCount = pixelLightCount;
    if (settings != nullptr)
        lightSettings.ambientSH = settings->GetRenderingAmbientProbe();
    else
        lightSettings.ambientSH.SetZero();
    loop.ambientSH = lightSettings.ambientSH;
    // Probe-lit objects take the scene's probes (baked plus the real-time GI's output) in place
    // of the ambient light.
    LightProbeData& probes = loop.probes;
    CaptureLightProbeData(probes, loop.probeCells);

    for (size_t i = 0; i < objects.size(); ++i)
    {
        RenderObjectData& object = objects[i];
        const RenderNode& node = queue.GetNode(object.nodeIndex);
        const bool lightmapped = node.rendererData.m_LightmapIndex < 0xFFFE;
        uint8_t flags = lightmapped ? 1 : 0;
        Shader* shader = object.shader;
        Velmar::Shader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
        if (runtime == nullptr || runtime->subShaders.empty())
        {
            ++stats.skippedObjects;
            continue;
        }
        ForwardObjectInfo info;
        info.worldBounds = node.rendererData.m_WorldAABB;
        info.layer = node.layer;
        ForwardLightsSettings objectSettings = lightSettings;
        const NodeProbes nodeProbes = {&probes, &node};
        if (IsNodeProbeLit(node, probes))
        {
            objectSettings.flags |= kForwardLightsProbeSH;
            info.lightProbeUsage = 1;
            info.getProbeSH = &GetForwardObjectProbeSH;
            info.probeUserData = const_cast<NodeProbes*>(&nodeProbes);
        }
        const ForwardObjectSetup setup =
            SetupForwardObject(loop.lightingBuffer, *runtime, object.subShader, lightmapped, active, lists,
                               object.nodeIndex, info, objectSettings);
        if (setup.subShader < 0)
        {
            ++stats.skippedObjects;
            continue;
        }
        object.subShader = int16_t(setup.subShader);
        const Velmar::SubShader& sub = *runtime->subShaders[size_t(setup.subShader)];
        const bool vertexLit = setup.vertexLit;
        if (vertexLit)
            flags |= 2;
        const size_t at = setup.lightsAt;
        loop.objectLighting[i] = {uint32_t(at), flags};
        const ForwardLightsBlock& block = *reinterpret_cast<const ForwardLightsBlock*>(loop.lightingBuffer.data() + at);
        const bool additional = block.pixelLightCount > 0;
        if (shadowsUsed && ReceivesShadowsInRange(node, context.cameraPosition, shadowDistance))
        {
            loop.objectLighting[i].flags |= kObjectReceivesShadows;
            if (block.mainLight != nullptr && block.mainLight->light->m_Shadows.m_Type != 0)
                loop.shadows.GrowLightReceiverBounds(node.rendererData.m_WorldAABB, *block.mainLight,
                                                     context.worldToCamera, shadowDistance);
            const ActiveLight* const* lights = block.GetLights();
            for (int32_t l = 0; l < block.pixelLightCount; ++l)
                if (lights[l] != block.mainLight && lights[l]->light->m_Shadows.m_Type != 0)
                    loop.shadows.GrowLightReceiverBounds(node.rendererData.m_WorldAABB, *lights[l],
                                                         context.worldToCamera, shadowDistance);
        }

        int32_t applicable = 0;
        for (int32_t p = 0; p < sub.passCount && applicable < 2; ++p)
        {
            const Velmar::Pass& pass = *sub.passes[size_t(p)];
            if (PassAppliesToObject(true, uint32_t(pass.passFlags), pass.lightMode, lightmapped, lightmapCapability,
                                    vertexLit, additional))
                ++applicable;
        }
        bool first = true;
        for (int32_t p = 0; p < sub.passCount; ++p)
        {
            Velmar::Pass& pass = *sub.passes[size_t(p)];
            if (!PassAppliesToObject(true, uint32_t(pass.passFlags), pass.lightMode, lightmapped, lightmapCapability,
                                     vertexLit, additional))
                continue;
            uint32_t entryFlags = uint32_t(p) | (uint32_t(pass.lightMode & 0xFF) << 8);
            if (first)
                entryFlags |= kForwardEntryFirstPass;
            if (applicable > 1)
                entryFlags |= kForwardEntryManyPasses;
            if (lightmapped)
                entryFlags |= kForwardEntryLitByMaps;
            loop.passEntries.push_back({&pass, uint32_t(i), entryFlags});
            first = false;
        }
    }
    stats.passEntries = uint32_t(loop.passEntries.size());

    JobFence sorted;
    if (opaque)
        ScheduleForwardOpaqueSort(loop, sorted);
    else
        ScheduleForwardTransparentSort(loop, sorted);
    DrawForwardPasses(loop, sorted, afterDeferred, clearsTarget, stats);
    // The maps go back to the pool here, on the main thread; the record may go on the device's.
    loop.shadows.ReleaseForwardShadowMaps();
    ReleaseAfterDeviceCommands(&loop);
    return stats;
}
