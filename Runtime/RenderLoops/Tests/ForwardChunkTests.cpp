// The forward loop's records: chunking, the chunks' custom-draw starts, the sort jobs, and the
// lifetime of the shared scene the records hold.
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/Lights/Light.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/RenderLoops/RenderJobState.h"

namespace
{
struct ChunkCase
{
    uint32_t entries;
    int32_t workers;
    bool grab;
    bool split;
    std::vector<uint32_t> sizes;
};

TEST(ForwardShaderRenderLoop, ChunksFollowTheWorkersUnlessAGrabPassOrNoSplitAsksForOne)
{
    const ChunkCase cases[] = {
        {300, 3, false, true, {128, 128, 44}}, // max(128, 300 / 3 + 1) each, the last the rest
        {100, 3, false, true, {100}},
        {300, 3, true, true, {300}},   // a grab pass: one chunk whatever the workers
        {300, 3, false, false, {300}}, // the pass is not split into jobs
        {1000, 4, false, true, {251, 251, 251, 247}},
        {0, 3, false, true, {0}}, // still one (empty) chunk: it draws the custom nodes
    };
    for (const ChunkCase& c : cases)
    {
        dynamic_array<ForwardChunkRange> chunks(kMemTempAlloc);
        ComputeForwardChunks(c.entries, c.workers, c.grab, c.split, chunks);
        std::vector<uint32_t> sizes;
        uint32_t expectedBegin = 0;
        for (const ForwardChunkRange& chunk : chunks)
        {
            EXPECT_EQ(expectedBegin, chunk.begin);
            expectedBegin = chunk.end;
            sizes.push_back(chunk.end - chunk.begin);
        }
        EXPECT_EQ(c.sizes, sizes) << c.entries << " entries, " << c.workers << " workers, grab " << c.grab;
    }
}

TEST(ForwardShaderRenderLoop, TheSwitchForcesOneChunk)
{
    SetRenderLoopChunking(kRenderLoopChunkByWorkers, 3);
    EXPECT_TRUE(RenderLoopSplitsIntoJobs());
    EXPECT_EQ(3, GetRenderLoopChunkWorkers());
    SetRenderLoopChunking(kRenderLoopChunkSingle, 3);
    EXPECT_FALSE(RenderLoopSplitsIntoJobs());
    SetRenderLoopChunking(kRenderLoopChunkByWorkers, 1);
    EXPECT_FALSE(RenderLoopSplitsIntoJobs()) << "one worker: nothing to split over";
    SetRenderLoopChunking(kRenderLoopChunkByWorkers);
}

// A loop record over a queue of plain nodes, one object per node.
class ForwardShaderRenderLoopRecords : public testing::Test
{
protected:
    void AddObject(int16_t queue, float distanceKey)
    {
        RenderNode node = {};
        node.rendererData.m_LightmapIndex = 0xFFFF;
        node.rendererData.m_LightmapIndexDynamic = 0xFFFF;
        nodes.push_back(node);
        RenderObjectData object = {};
        object.nodeIndex = uint32_t(objects.size());
        object.queue = queue;
        object.distanceKey = distanceKey;
        object.subShader = -1;
        objects.push_back(object);
    }
    ForwardShaderRenderLoop& MakeLoop(bool opaque)
    {
        queue.GetNodeStorage().resize_initialized(nodes.size(), RenderNode());
        for (size_t i = 0; i < nodes.size(); ++i)
            queue.GetNode(uint32_t(i)) = nodes[i];
        queue.SetNodeCount(uint32_t(nodes.size()));
        context.nodeQueue = &queue;
        loop = new (LabeledNew(sizeof(ForwardShaderRenderLoop), kMemTempJobAlloc, 16, __FILE__, __LINE__))
            ForwardShaderRenderLoop(context);
        loop->opaque = opaque;
        loop->renderObjects.assign(objects.data(), objects.data() + objects.size());
        for (uint32_t i = 0; i < objects.size(); ++i)
            loop->passEntries.push_back({nullptr, i, kForwardEntryFirstPass});
        return *loop;
    }
    void TearDown() override
    {
        if (loop != nullptr)
            loop->Release(kMemTempJobAlloc);
        EXPECT_EQ(1, context.GetRefCount()) << "every record gave its context reference back";
        queue.SetNodeCount(0);
    }

    std::vector<RenderNode> nodes;
    std::vector<RenderObjectData> objects;
    RenderNodeQueue queue{kMemTempAlloc};
    RenderLoopContext context;
    ForwardShaderRenderLoop* loop = nullptr;
};

struct QueueStartCase
{
    bool suppressed;
    std::vector<uint32_t> customStarts;
    std::vector<int32_t> lastQueues;
};

// 200 objects of queue 1000 then 100 of queue 3000 in chunks of 128, 128, 44: the boundary lies
// inside the second chunk, so that chunk draws the queue-2000 node and the third starts past it.
TEST_F(ForwardShaderRenderLoopRecords, ChunkStartsCarryTheCustomDrawNodesTheEarlierEntriesDrew)
{
    for (int i = 0; i < 200; ++i)
        AddObject(1000, -1.0f);
    for (int i = 0; i < 100; ++i)
        AddObject(3000, -1.0f);
    ForwardShaderRenderLoop& records = MakeLoop(true);
    records.customNodes.push_back({0, 2000, nullptr});
    const QueueStartCase cases[] = {
        {false, {0, 0, 1}, {-1, 1000, 3000}},
        {true, {0, 0, 0}, {-1, 1000, 3000}}, // the camera suppresses them: no chunk draws one
    };
    GlobalShaderState state;
    for (const QueueStartCase& c : cases)
    {
        context.suppressCustomDraw = c.suppressed;
        dynamic_array<ForwardChunkRange> ranges(kMemTempAlloc);
        ComputeForwardChunks(uint32_t(records.passEntries.size()), 3, false, true, ranges);
        ASSERT_EQ(3u, ranges.size());
        std::vector<ForwardShaderRenderLoopScratch*> chunks;
        for (const ForwardChunkRange& range : ranges)
        {
            chunks.push_back(
                NewRenderLoopRecord<ForwardShaderRenderLoopScratch>(state, context, range.begin, range.end));
            chunks.back()->lastQueue = -1;
        }
        FixChunkQueueStarts(records, chunks.data(), int32_t(chunks.size()));
        for (size_t k = 0; k < chunks.size(); ++k)
        {
            EXPECT_EQ(c.customStarts[k], chunks[k]->customStart) << "chunk " << k << " suppressed " << c.suppressed;
            EXPECT_EQ(c.lastQueues[k], chunks[k]->lastQueue) << "chunk " << k;
        }
        for (ForwardShaderRenderLoopScratch* chunk : chunks)
        {
            chunk->Release();
            chunk->Release(kMemTempJobAlloc);
        }
    }
}

struct SortCase
{
    bool opaque;
    std::vector<uint32_t> order;
};

// Distance keys: view depth of the farthest object lowest (-d^2). Transparent entries go back to
// front, opaque ones front to back, both sorted by the job.
TEST_F(ForwardShaderRenderLoopRecords, SortJobsOrderTransparentBackToFrontAndOpaqueFrontToBack)
{
    AddObject(2000, -4.0f);
    AddObject(2000, -25.0f);
    AddObject(2000, -1.0f);
    AddObject(1000, -9.0f);
    const SortCase cases[] = {
        {false, {3, 1, 0, 2}}, // queue first, then farther first
        {true, {3, 2, 0, 1}},  // queue first, then nearer first
    };
    for (const SortCase& c : cases)
    {
        if (loop != nullptr)
            loop->Release(kMemTempJobAlloc);
        ForwardShaderRenderLoop& records = MakeLoop(c.opaque);
        JobFence sorted;
        if (c.opaque)
            ScheduleForwardOpaqueSort(records, sorted);
        else
            ScheduleForwardTransparentSort(records, sorted);
        WaitForJobFence(sorted);
        std::vector<uint32_t> order;
        for (const ForwardPassEntry& entry : records.passEntries)
            order.push_back(entry.objectIndex);
        EXPECT_EQ(c.order, order) << (c.opaque ? "opaque" : "transparent");
    }
}

// The culling results' reference goes with them; a loop record that still holds the scene keeps
// it, and with it the copied lights' references, until its own release.
TEST(SharedRendererScene, ALoopRecordKeepsTheSceneAndItsLightsAfterTheResultsWent)
{
    const int32_t before = SharedRendererScene::GetLiveCount();
    auto* light =
        new (LabeledNew(sizeof(SharedLightData), kMemTempAlloc, 16, __FILE__, __LINE__)) SharedLightData(kMemTempAlloc);
    RenderLoopContext context;
    ForwardShaderRenderLoop* loop = nullptr;
    {
        CullResults results;
        ActiveLight& active = results.activeLights.Add();
        active.light = light;
        light->AddRef(); // the results' own record
        results.activeLights.directionalCount = 1;
        SharedRendererScene& scene = results.GetOrCreateSharedScene();
        EXPECT_EQ(&scene, &results.GetOrCreateSharedScene()) << "one scene per cull";
        EXPECT_EQ(&scene.renderNodes, &results.GetOrCreateRenderNodes());
        EXPECT_EQ(before + 1, SharedRendererScene::GetLiveCount());
        ASSERT_EQ(1u, scene.activeLights.size());
        EXPECT_EQ(light, scene.activeLights.lights[0].light);
        EXPECT_EQ(1, scene.activeLights.directionalCount);
        EXPECT_EQ(3, light->GetRefCount()) << "ours, the results' record, the scene's copy";
        scene.AddRef();
        context.scene = &scene;
        loop = new (LabeledNew(sizeof(ForwardShaderRenderLoop), kMemTempJobAlloc, 16, __FILE__, __LINE__))
            ForwardShaderRenderLoop(context);
        context.scene = nullptr;
        scene.Release(kMemTempJobAlloc);
    }
    EXPECT_EQ(before + 1, SharedRendererScene::GetLiveCount()) << "the loop record still holds it";
    EXPECT_EQ(2, light->GetRefCount());
    EXPECT_EQ(2, context.GetRefCount());
    loop->Release(kMemTempJobAlloc);
    EXPECT_EQ(before, SharedRendererScene::GetLiveCount());
    EXPECT_EQ(1, light->GetRefCount()) << "the scene released its copy's references";
    EXPECT_EQ(1, context.GetRefCount());
    light->Release(kMemTempAlloc);
}
} // namespace

namespace
{
struct OcclusionCase
{
    const char* what;
    int32_t probe;
    int32_t light;
    bool withData;
    float expected;
};

// Two probes: probe 0 occludes light 7 to 0.25, probe 1 belongs to light 9.
TEST(ProbeOcclusionOfProbe, OnlyAProbeOfTheSameBakedLightOccludesIt)
{
    const int32_t ids[2] = {7, 9};
    const float occlusion[2] = {0.25f, 0.5f};
    const OcclusionCase cases[] = {
        {"the probe's own light", 0, 7, true, 0.25f}, {"another light", 0, 9, true, 1.0f},
        {"out of range", 2, 7, true, 1.0f},           {"negative", -1, 7, true, 1.0f},
        {"no occlusion data", 0, 7, false, 1.0f},
    };
    for (const OcclusionCase& c : cases)
    {
        LightProbeData probes;
        probes.probeCount = 2;
        if (c.withData)
        {
            probes.occlusionLightIDs = ids;
            probes.occlusion = occlusion;
        }
        EXPECT_FLOAT_EQ(c.expected, ProbeOcclusionOfProbe(probes, c.probe, c.light)) << c.what;
    }
    // Interpolated: half of each probe of an outer cell's three, the third probe out of range.
    LightProbeData probes;
    probes.probeCount = 2;
    probes.occlusionLightIDs = ids;
    probes.occlusion = occlusion;
    const int32_t cell[4] = {0, 1, 5, -1};
    probes.tetrahedra = cell;
    probes.tetrahedronCount = 1;
    ProbeInterpolation record;
    record.tetrahedron = 0;
    record.weights[0] = 0.5f;
    record.weights[1] = 0.25f;
    record.weights[2] = 0.25f;
    record.weights[3] = 0.0f;
    EXPECT_FLOAT_EQ(0.5f * 0.25f + 0.25f + 0.25f, ProbeOcclusionForLight(probes, record, 7));
}
} // namespace
