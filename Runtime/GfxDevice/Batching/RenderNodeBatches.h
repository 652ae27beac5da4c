#pragma once
// Drawing runs of render nodes that share one material pass with as few draw calls as possible:
// instanced when the pass carries an instancing layout, as static batches when consecutive nodes
// belong to one combined static mesh, as dynamic batches when small meshes can be merged on the
// CPU (jobs transform them into one chunk of the device's DynamicVBO), and one by one otherwise.
// Mesh renderers store RenderNodeBatches as the batch-draw hook of their nodes; render loops call
// the hook of a run's first node.
//
//     RenderNodeBatchItem run[3] = {{4, 0}, {5, 0}, {9, 1}};
//     RenderNodeBatchState pass = {channelMask, true, nullptr};
//     queue.GetNode(run[0].nodeIndex).drawBatch(queue, run, 3, &pass);
//
// Main thread (the thread that drives the device); only the batch jobs run elsewhere.

#include <cstdint>

class GfxDevice;
class InstancingLayout;
class RenderNodeQueue;
class SharedMeshData;

// One entry of a run: the node and the sub-mesh to draw.
struct RenderNodeBatchItem
{
    uint32_t nodeIndex;
    uint32_t subMesh;
};

// What a run is drawn with. It starts like MeshDrawPassState, so single draws hand it on to the
// node's draw callback unchanged.
struct RenderNodeBatchState
{
    uint32_t channels;                  // the channels the pass reads (bit n: vertex channel n)
    bool dynamicBatching;               // the run may be batched
    const InstancingLayout* instancing; // null, or a layout without instances: not instanced
};

// The batch-draw hook: `items` is an array of `count` RenderNodeBatchItem; `drawState` a
// RenderNodeBatchState, or null (every channel of the first node's mesh, batching allowed).
void RenderNodeBatches(const RenderNodeQueue& queue, const void* items, uint32_t count, void* drawState);

// Whether a mesh of vertexCount vertices may be merged on the CPU for a pass reading channelMask.
bool IsDynamicallyBatchable(const SharedMeshData& mesh, uint32_t channelMask, uint32_t vertexCount);

// Draws the nodes (all dynamically batchable, of one topology and channel layout) as one or more
// DynamicVBO chunks. availableChannels: the channels of channelMask the meshes hold.
void DrawDynamicBatchWithJobs(GfxDevice& device, const RenderNodeQueue& queue, const RenderNodeBatchItem* items,
                              uint32_t count, uint32_t channelMask, uint32_t availableChannels, int32_t topology);

// The channel mask with every channel between the lowest and highest requested one of channels 2
// to 6 added (their block is copied in one piece).
uint32_t ExpandBatchChannelMask(uint32_t channelMask);

// Tests and benchmarks fix the worker count the per-record index budget is split for (-1: the job
// queue's).
void SetBatchWorkerCountOverride(int32_t workers);
