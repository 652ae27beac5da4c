#pragma once
// Render nodes: after a camera has culled the scene, the visible renderers are flattened into
// fixed-size RenderNode records that the render loops, the shadow pass and command buffers read
// without touching the renderer objects again. The records live in a RenderNodeQueue built in
// parallel by jobs: renderer kinds that can be flattened off the main thread register job
// handlers (RegisterRenderNodeKindHandlers); everything else is deferred to the main thread.
//
//     RenderNodeQueue queue(kMemRenderer);
//     if (PrepareRenderNodes(results, 0, queue))   // false: nothing new was built
//         for (uint32_t i = 0; i < queue.GetNodeCount(); ++i) draw(queue.GetNode(i));
//
// A queue is built once and then only read; it owns its nodes' references and its pages.

#include <cstdint>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Memory/PageAllocator.h"
#include "Runtime/Core/Memory/PageAllocatorCursor.h"

class CullResults;
struct CullingList;
struct CullingParameters;
struct RenderNode;
struct SceneRendererRecord;

// One material slot of a node: the material's shared render data (null: the default material's)
// and its custom render queue (-1 for an empty or missing slot).
struct RenderNodeMaterialEntry
{
    const void* materialData;
    int32_t customRenderQueue;
};

// How a node's materials are found; the materials module installs it. Without it, or when it
// answers false, a slot takes the default material with queue -1. `jobSafe` asks for data that is
// already built (false defers the renderer to the main thread).
struct RenderNodeMaterialHooks
{
    bool (*resolve)(int32_t materialID, bool jobSafe, const void*& outData, int32_t& outQueue) = nullptr;
    void (*release)(const void* materialData) = nullptr;
};
void SetRenderNodeMaterialHooks(const RenderNodeMaterialHooks& hooks);
const RenderNodeMaterialHooks& GetRenderNodeMaterialHooks();

// One entry of a run handed to a node's batch-draw hook: the node and the sub-mesh to draw. Every
// `drawBatch` reads its `items` as an array of these.
struct RenderNodeBatchItem
{
    uint32_t nodeIndex;
    uint32_t subMesh;
};

struct RenderNode
{
    RendererData rendererData;
    uint32_t nodeKind; // 0 renderer, 1 projector
    uint32_t layer;
    int32_t materialCount;
    uint32_t meshBatchingID;
    float lodFade;
    float sortingBias;
    uint32_t propertySheetHash;
    uint32_t propertySheetLayoutHash;
    uint16_t proxyVolumeIndex;
    uint16_t sortTieBreaker;
    uint16_t reflectionProbeAnchorIndex;
    uint16_t reflectionProbeAnchorImportance;
    AABB reflectionProbeSamplingBounds;
    float lightProbeWeights[4];
    float lightProbeOutsideHull;
    int32_t lightProbeTetrahedron;
    RenderNodeMaterialEntry* materials;
    void* kindData;
    void (*drawOne)(const RenderNodeQueue& queue, uint32_t nodeIndex, void* drawState, int32_t subMesh);
    void (*secondCallback)(const RenderNodeQueue& queue, uint32_t nodeIndex);
    void (*drawBatch)(const RenderNodeQueue& queue, const void* items, uint32_t count, void* drawState);
    void (*cleanup)(RenderNodeQueue& queue, uint32_t nodeIndex);
    uint32_t batchingFlags;
    int32_t instanceID;
    BaseRenderer* renderer;
};

struct RenderNodeRequest
{
    BaseRenderer* renderer;
    float lodFade;
    uint32_t nodeIndex;
    PageAllocatorCursor* cursor;
};

class RenderNodeQueue
{
public:
    explicit RenderNodeQueue(MemLabelIdentifier label);
    ~RenderNodeQueue();
    RenderNodeQueue(const RenderNodeQueue&) = delete;
    RenderNodeQueue& operator=(const RenderNodeQueue&) = delete;

    uint32_t GetNodeCount() const { return m_NodeCount; }
    RenderNode& GetNode(uint32_t index) { return m_Nodes[index]; }
    const RenderNode& GetNode(uint32_t index) const { return m_Nodes[index]; }
    uint32_t GetJobNodeCount() const { return m_JobNodeCount; }
    uint32_t GetProjectorNodeCount() const { return m_ProjectorNodeCount; }
    PageAllocator& GetPageAllocator() { return m_Pages; }

    // Slots taken after the camera's own nodes for the draws of command buffers: they follow
    // GetNodeCount() in the storage but are not counted by it, so the loops, passes and light
    // lists that walk the camera's nodes never see them; the queue cleans them up as its own.
    // The storage grows when it has no room (callers make room before jobs read the queue).
    uint32_t ReserveCommandNodes(uint32_t count);
    uint32_t GetCommandNodeCount() const { return m_CommandNodeCount; }
    // The camera's nodes and the command-buffer slots after them.
    uint32_t GetUsedNodeCount() const { return m_NodeCount + m_CommandNodeCount; }

    // The build's access: the node storage (may be longer than the count) and the counts.
    dynamic_array<RenderNode>& GetNodeStorage() { return m_Nodes; }
    void SetNodeCount(uint32_t count) { m_NodeCount = count; }
    void SetJobNodeCount(uint32_t count) { m_JobNodeCount = count; }
    void SetProjectorNodeCount(uint32_t count) { m_ProjectorNodeCount = count; }

private:
    dynamic_array<RenderNode> m_Nodes;
    uint32_t m_NodeCount = 0;
    uint32_t m_CommandNodeCount = 0;
    PageAllocator m_Pages;
    uint32_t m_JobNodeCount = 0;
    uint32_t m_ProjectorNodeCount = 0;
};

// Build flags.
enum
{
    kRenderNodeAppendProjectors = 1,
    kRenderNodeProbeData = 2,
    kRenderNodeShadowCastersOnly = 4,
};

// Flattens the visible renderers of the results into the queue. True when the final node count
// differs from the job node count the queue held before the build; an empty visible set builds
// nothing, returns false and leaves the queue as it was.
bool PrepareRenderNodes(CullResults& results, uint32_t flags, RenderNodeQueue& queue);
// The same over index lists of one's own into the results' five renderer lists (a shadowed
// light's casters, built with kRenderNodeShadowCastersOnly).
bool PrepareRenderNodesFromLists(const CullingList* lists, const dynamic_array<int32_t>* visible,
                                 const CullingParameters& parameters, uint32_t flags, RenderNodeQueue& queue);
// Tests and benchmarks fix the worker count the build splits for (-1: the job queue's).
void SetRenderNodeWorkerCountOverride(int32_t workers);

// The flattening steps the base add-as-render-node operation runs; kinds call them too.
void FlattenBasicData(BaseRenderer& renderer, RenderNode& node, float lodFade);
// Main-thread variant; the job-safe variant fails (releasing what it took) when a material's data
// is not ready.
bool FlattenSharedMaterialData(BaseRenderer& renderer, PageAllocatorCursor& cursor, RenderNode& node, bool jobSafe);
void ClearProbeUsage(RenderNode& node);

// A renderer kind's handlers. Each processes a run of consecutive renderers of its type from the
// context's position and advances it.
struct RenderNodeJobContext;
struct CullingParameters;
typedef void RenderNodeHandler(RenderNodeJobContext& context);
// The LOD fade of the renderer at the context's position (0 without a LOD group).
float RenderNodeLODFade(const RenderNodeJobContext& context);
uint32_t RegisterRenderNodeKindHandlers(uint32_t type, RenderNodeHandler* mainThread, RenderNodeHandler* job);

struct RenderNodeJobContext
{
    RenderNode* nodes;
    uint32_t nextNodeIndex;
    uint32_t listIndex;
    uint32_t position;
    const int32_t* indices;
    uint32_t end;
    const SceneRendererRecord* source;
    PageAllocatorCursor* cursor;
    dynamic_array<uint64_t> deferred; // (list index << 32) | position
    uint32_t buildFlags;
    RenderNodeQueue* queue;
    const CullingParameters* parameters; // the cull's LOD data

    void Defer() { deferred.push_back((uint64_t(listIndex) << 32) | position); }
};
