// The render-node queue and its parallel build: ranges of the visible renderers are flattened by
// jobs (kinds with job handlers) or deferred to the main thread; a combine step compacts the
// ranges' nodes so that they occupy 0..count-1 without gaps.
#include "Runtime/Camera/RenderNodeQueue.h"

#include "Runtime/Camera/Projectors/Projector.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/LightProbes/LightProbeProxyVolume.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
RenderNodeMaterialHooks s_MaterialHooks;

struct KindHandlers
{
    RenderNodeHandler* mainThread = nullptr;
    RenderNodeHandler* job = nullptr;
};
KindHandlers s_Handlers[16];

enum
{
    kMaxJobs = 16
};
} // namespace

void SetRenderNodeMaterialHooks(const RenderNodeMaterialHooks& hooks)
{
    s_MaterialHooks = hooks;
}

const RenderNodeMaterialHooks& GetRenderNodeMaterialHooks()
{
    return s_MaterialHooks;
}

uint32_t RegisterRenderNodeKindHandlers(uint32_t type, RenderNodeHandler* mainThread, RenderNodeHandler* job)
{
    if (type < 16)
        s_Handlers[type] = KindHandlers{mainThread, job};
    return type;
}

// ---- the queue -----------------------------------------------------------------------------------

RenderNodeQueue::RenderNodeQueue(MemLabelIdentifier label) : m_Nodes(label), m_Pages(label, "RenderNodeQueue")
{
}

uint32_t RenderNodeQueue::ReserveCommandNodes(uint32_t count)
{
    const uint32_t first = GetUsedNodeCount();
    const size_t end = size_t(first) + count;
    if (m_Nodes.size() < end)
        m_Nodes.resize_uninitialized(end);
    if (count != 0)
        std::memset(static_cast<void*>(m_Nodes.data() + first), 0, count * sizeof(RenderNode));
    m_CommandNodeCount += count;
    return first;
}

RenderNodeQueue::~RenderNodeQueue()
{
    for (uint32_t i = 0; i < GetUsedNodeCount(); ++i)
    {
        RenderNode& node = m_Nodes[i];
        if (node.cleanup != nullptr)
            node.cleanup(*this, i);
        if (node.materials != nullptr && s_MaterialHooks.release != nullptr)
            for (int32_t m = 0; m < node.materialCount; ++m)
                if (node.materials[m].materialData != nullptr)
                    s_MaterialHooks.release(node.materials[m].materialData);
    }
}

// ---- flattening ----------------------------------------------------------------------------------

void FlattenBasicData(BaseRenderer& renderer, RenderNode& node, float lodFade)
{
    node.meshBatchingID = 0;
    node.sortTieBreaker = 0;
    node.sortingBias = 0;
    node.batchingFlags = 0;
    node.proxyVolumeIndex = 0xFFFF;
    node.reflectionProbeAnchorIndex = 0xFFFF;
    node.reflectionProbeAnchorImportance = 0;
    node.rendererData = renderer.GetRendererData();
    ShaderPropertySheet* sheet = node.rendererData.m_CustomProperties;
    node.propertySheetHash = sheet != nullptr ? sheet->GetHash() : 0;
    node.propertySheetLayoutHash = sheet != nullptr ? sheet->GetLayoutHash() : 0;
    node.nodeKind = 0;
    node.lodFade = lodFade;
    node.layer = renderer.GetLayer();
    node.instanceID = renderer.GetRendererType() <= 8 ? renderer.GetRendererInstanceID() : 0;
    node.renderer = &renderer;
    for (float& w : node.lightProbeWeights)
        w = 0;
    node.lightProbeOutsideHull = 0;
    node.lightProbeTetrahedron = -1;
    node.reflectionProbeSamplingBounds = node.rendererData.m_WorldAABB;
    // A renderer that asks for a proxy volume but finds none samples the light probes directly.
    if (((node.rendererData.m_Flags >> BaseRenderer::kLightProbeShift) & 3u) == 2)
    {
        const int32_t volume = ProxyVolumeIndexForRenderer(renderer);
        if (volume >= 0)
            node.proxyVolumeIndex = uint16_t(volume);
        else
            node.rendererData.m_Flags = (node.rendererData.m_Flags & ~(3u << BaseRenderer::kLightProbeShift)) |
                                        (1u << BaseRenderer::kLightProbeShift);
    }
    node.materials = nullptr;
    node.materialCount = 0;
    node.kindData = nullptr;
    node.drawOne = nullptr;
    node.secondCallback = nullptr;
    node.drawBatch = nullptr;
    node.cleanup = nullptr;
}

bool FlattenSharedMaterialData(BaseRenderer& renderer, PageAllocatorCursor& cursor, RenderNode& node, bool jobSafe)
{
    const int32_t count = renderer.GetMaterialCount();
    node.materialCount = count;
    node.materials = nullptr;
    if (count < 1)
        return true;
    auto* entries =
        static_cast<RenderNodeMaterialEntry*>(cursor.Allocate(sizeof(RenderNodeMaterialEntry) * size_t(count)));
    if (entries == nullptr)
    {
        node.materialCount = 0;
        return false;
    }
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t id = renderer.GetMaterialInstanceID(i);
        const void* data = nullptr;
        int32_t queue = -1;
        const bool found =
            id != 0 && s_MaterialHooks.resolve != nullptr && s_MaterialHooks.resolve(id, jobSafe, data, queue);
        if (!found && jobSafe && id != 0 && s_MaterialHooks.resolve != nullptr)
        {
            // Not ready off the main thread: give back what this node took; the renderer is deferred.
            for (int32_t j = 0; j < i; ++j)
                if (entries[j].materialData != nullptr && s_MaterialHooks.release != nullptr)
                    s_MaterialHooks.release(entries[j].materialData);
            node.materialCount = 0;
            return false;
        }
        // A missing material draws with the default material's data and queue -1.
        entries[i] = found ? RenderNodeMaterialEntry{data, queue} : RenderNodeMaterialEntry{nullptr, -1};
    }
    node.materials = entries;
    return true;
}

void ClearProbeUsage(RenderNode& node)
{
    node.rendererData.m_Flags &=
        ~((3u << BaseRenderer::kReflectionProbeShift) | (3u << BaseRenderer::kLightProbeShift));
    node.proxyVolumeIndex = 0xFFFF;
    node.reflectionProbeAnchorIndex = 0xFFFF;
}

// ---- the build -----------------------------------------------------------------------------------

struct RenderNodeBuild
{
    RenderNodeQueue* queue;
    const dynamic_array<int32_t>* visible;
    const CullingList* lists;
    uint32_t flags;
    uint32_t total;
    uint32_t rangeCount;
    uint32_t rangeStart[kMaxJobs];
    uint32_t rangeLength[kMaxJobs];
    RenderNodeJobContext contexts[kMaxJobs];
    PageAllocatorCursor* cursors[kMaxJobs];
};

namespace
{
BaseRenderer* RendererAt(const RenderNodeJobContext& context)
{
    return context.source[context.indices[context.position]].renderer;
}

void MakeListCurrent(RenderNodeBuild& build, RenderNodeJobContext& context, uint32_t list)
{
    context.listIndex = list;
    context.indices = build.visible[list].data();
    context.source = build.lists[list].records;
}

void DeferNodesToMainThread(RenderNodeJobContext& context)
{
    context.Defer();
    ++context.position;
}

void AddNodesOnMainThread(RenderNodeJobContext& context)
{
    BaseRenderer* renderer = RendererAt(context);
    if (renderer != nullptr &&
        ((context.buildFlags & kRenderNodeShadowCastersOnly) == 0 || renderer->GetShadowCastingMode() != 0))
    {
        const RenderNodeRequest request = {renderer, RenderNodeLODFade(context), context.nextNodeIndex, context.cursor};
        const int32_t index = renderer->AddAsRenderNode(*context.queue, request);
        if (index != -1)
            context.nextNodeIndex = static_cast<uint32_t>(index) + 1;
    }
    ++context.position;
}

RenderNodeHandler* JobHandlerFor(uint32_t type)
{
    const KindHandlers& h = s_Handlers[type & 15];
    return h.mainThread != nullptr && h.job != nullptr ? h.job : &DeferNodesToMainThread;
}

RenderNodeHandler* MainHandlerFor(uint32_t type)
{
    const KindHandlers& h = s_Handlers[type & 15];
    return h.mainThread != nullptr ? h.mainThread : &AddNodesOnMainThread;
}

void PrepareRenderNodesJob(void* userData, uint32_t rangeIndex)
{
    RenderNodeBuild& build = *static_cast<RenderNodeBuild*>(userData);
    RenderNodeJobContext& context = build.contexts[rangeIndex];
    uint32_t s = build.rangeStart[rangeIndex];
    const uint32_t e = s + build.rangeLength[rangeIndex];
    uint32_t base = 0;
    for (uint32_t list = 0; list < kCullListCount && s < e; ++list)
    {
        const uint32_t count = static_cast<uint32_t>(build.visible[list].size());
        if (count != 0 && s < base + count)
        {
            MakeListCurrent(build, context, list);
            context.position = s - base;
            context.end = std::min(count, e - base);
            while (context.position < context.end)
            {
                BaseRenderer* renderer = RendererAt(context);
                RenderNodeHandler* handler =
                    renderer != nullptr ? JobHandlerFor(renderer->GetRendererType()) : &DeferNodesToMainThread;
                handler(context);
            }
            s = context.position + base;
        }
        base += count;
    }
}

void CompactRenderNodes(void* userData)
{
    RenderNodeBuild& build = *static_cast<RenderNodeBuild*>(userData);
    RenderNode* nodes = build.queue->GetNodeStorage().data();
    uint32_t produced[kMaxJobs];
    for (uint32_t k = 0; k < build.rangeCount; ++k)
        produced[k] = build.contexts[k].nextNodeIndex - build.rangeStart[k];
    for (uint32_t k = 0; k + 1 < build.rangeCount; ++k)
    {
        uint32_t slot = build.rangeStart[k] + produced[k];
        while (slot < build.rangeStart[k + 1])
        {
            int32_t donor = -1;
            for (uint32_t j = build.rangeCount; j-- > k + 1;)
                if (produced[j] != 0)
                {
                    donor = static_cast<int32_t>(j);
                    break;
                }
            if (donor < 0)
                break;
            const uint32_t from = build.rangeStart[donor] + --produced[donor];
            std::memcpy(static_cast<void*>(&nodes[slot]), &nodes[from], sizeof(RenderNode));
            ++produced[k];
            ++slot;
        }
    }
    uint32_t sum = 0;
    for (uint32_t k = 0; k < build.rangeCount; ++k)
        sum += produced[k];
    build.queue->SetJobNodeCount(sum);
}

int32_t s_WorkerCountOverride = -1;

bool AnyJobHandler()
{
    for (const KindHandlers& h : s_Handlers)
        if (h.mainThread != nullptr && h.job != nullptr)
            return true;
    return false;
}
} // namespace

void SetRenderNodeWorkerCountOverride(int32_t workers)
{
    s_WorkerCountOverride = workers;
}

bool PrepareRenderNodes(CullResults& results, uint32_t flags, RenderNodeQueue& queue)
{
    return PrepareRenderNodesFromLists(results.lists, results.visible, results.parameters, flags, queue);
}

bool PrepareRenderNodesFromLists(const CullingList* lists, const dynamic_array<int32_t>* visible,
                                 const CullingParameters& parameters, uint32_t flags, RenderNodeQueue& queue)
{
    uint32_t total = 0;
    for (uint32_t list = 0; list < kCullListCount; ++list)
        total += static_cast<uint32_t>(visible[list].size());
    if (total == 0)
        return false;

    RenderNodeBuild build;
    build.queue = &queue;
    build.visible = visible;
    build.lists = lists;
    build.flags = flags;
    build.total = total;
    dynamic_array<RenderNode>& nodes = queue.GetNodeStorage();
    if (nodes.size() < total)
        nodes.resize_uninitialized(total);
    queue.SetNodeCount(total);

    int32_t workers = s_WorkerCountOverride;
    if (workers < 0)
        workers = GetJobQueue() != nullptr ? GetJobQueue()->GetWorkerCount() : 0;
    uint32_t jobs = 1;
    if (workers > 0)
        jobs = std::min<uint32_t>({uint32_t(2 * workers + 2), (total + 127) / 128, uint32_t(kMaxJobs)});
    jobs = std::max(jobs, 1u);
    const uint32_t chunk = (total + jobs - 1) / jobs;
    build.rangeCount = (total + chunk - 1) / chunk;
    // One cursor per range, each with its own first page.
    alignas(PageAllocatorCursor) unsigned char cursorStorage[kMaxJobs][sizeof(PageAllocatorCursor)];
    for (uint32_t k = 0; k < build.rangeCount; ++k)
    {
        build.rangeStart[k] = k * chunk;
        build.rangeLength[k] = std::min(chunk, total - k * chunk);
        RenderNodeJobContext& context = build.contexts[k];
        context.nodes = nodes.data();
        context.nextNodeIndex = build.rangeStart[k];
        context.listIndex = 0;
        context.position = 0;
        context.indices = nullptr;
        context.end = 0;
        context.source = nullptr;
        context.cursor = new (cursorStorage[k]) PageAllocatorCursor(queue.GetPageAllocator());
        context.deferred.set_memory_label(kMemTempJobAlloc);
        context.buildFlags = flags;
        context.queue = &queue;
        context.parameters = &parameters;
    }
    const uint32_t jobNodeCountBefore = queue.GetJobNodeCount();

    if (AnyJobHandler())
    {
        JobFence fence;
        // Waited for at once: this thread starts the jobs itself, and a worker is woken only
        // for more than one left over.
        ScheduleJobForEach(fence, &PrepareRenderNodesJob, &build, static_cast<int32_t>(build.rangeCount),
                           &CompactRenderNodes, JobQueue::kKindWaitedFor);
        WaitForJobFence(fence);
    }
    else
    {
        // No kind flattens off the main thread: every renderer would be deferred in visible order,
        // so the main-thread handlers take the lists in that order at once.
        queue.SetJobNodeCount(0);
        RenderNodeJobContext& context = build.contexts[0];
        context.nextNodeIndex = 0;
        for (uint32_t list = 0; list < kCullListCount; ++list)
        {
            const uint32_t count = static_cast<uint32_t>(visible[list].size());
            if (count == 0)
                continue;
            MakeListCurrent(build, context, list);
            context.position = 0;
            context.end = count;
            while (context.position < context.end)
            {
                BaseRenderer* renderer = RendererAt(context);
                if (renderer == nullptr)
                    ++context.position;
                else
                    MainHandlerFor(renderer->GetRendererType())(context);
            }
        }
        queue.SetJobNodeCount(context.nextNodeIndex);
        for (uint32_t k = 0; k < build.rangeCount; ++k)
            build.contexts[k].deferred.clear();
    }

    // The deferred renderers, in range order, on the calling thread.
    uint32_t b = queue.GetJobNodeCount();
    for (uint32_t k = 0; k < build.rangeCount; ++k)
    {
        RenderNodeJobContext& context = build.contexts[k];
        context.nextNodeIndex = b;
        for (uint64_t pair : context.deferred)
        {
            const uint32_t position = static_cast<uint32_t>(pair);
            if (position == 0xFFFFFFFFu)
                continue;
            MakeListCurrent(build, context, static_cast<uint32_t>(pair >> 32));
            context.position = position;
            context.end = position + 1;
            while (context.position < context.end)
            {
                BaseRenderer* renderer = RendererAt(context);
                if (renderer == nullptr)
                {
                    ++context.position;
                    continue;
                }
                MainHandlerFor(renderer->GetRendererType())(context);
            }
        }
        b = context.nextNodeIndex;
    }
    queue.SetJobNodeCount(b);
    queue.SetNodeCount(b);
    // The projectors the current camera sees follow the renderer nodes, one node each.
    queue.SetProjectorNodeCount((flags & kRenderNodeAppendProjectors) != 0 ? AppendProjectorNodes(queue, b) : 0);
    queue.SetNodeCount(b + queue.GetProjectorNodeCount());
    if (nodes.size() < queue.GetNodeCount())
        nodes.resize_uninitialized(queue.GetNodeCount());
    for (uint32_t k = 0; k < build.rangeCount; ++k)
        build.contexts[k].cursor->~PageAllocatorCursor();
    return queue.GetNodeCount() != jobNodeCountBefore;
}

float RenderNodeLODFade(const RenderNodeJobContext& context)
{
    if (context.parameters == nullptr || context.source == nullptr)
        return 0.0f;
    return RendererLODFade(context.source[context.indices[context.position]], *context.parameters);
}
