// Runs of render nodes drawn through the batch hook, traced on a device that records every draw.
#include <cstring>

#include "Runtime/GfxDevice/Batching/Tests/BatchTestSupport.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/Shaders/GpuPrograms/InstancingLayout.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(x, y, z));
    return m;
}

std::vector<RenderNodeBatchItem> Items(uint32_t first, uint32_t count)
{
    std::vector<RenderNodeBatchItem> items;
    for (uint32_t i = 0; i < count; ++i)
        items.push_back({first + i, 0});
    return items;
}

uint32_t IndexTotal(const RecordingDynamicDevice::Draw& draw)
{
    uint32_t total = 0;
    for (const DrawBuffersRange& range : draw.ranges)
        total += range.indexCount;
    return total;
}
} // namespace

TEST(RenderNodeBatchLimits, ChannelMaskExpandsBetweenTheLowestAndHighestBlockChannel)
{
    struct Case
    {
        uint32_t mask, expanded;
    } cases[] = {
        {0x01, 0x01}, {0x05, 0x05}, {0x24, 0x3C}, {0x83 | 0x24, 0xBF}, {0x48, 0x78}, {0x82, 0x82},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expanded, ExpandBatchChannelMask(c.mask)) << std::hex << c.mask;
}

TEST_F(BatchTest, DynamicBatchabilityFollowsTheVertexAndChannelLimits)
{
    struct Case
    {
        uint32_t vertices;
        uint32_t mask;
        bool halfNormals;
        bool expected;
    } cases[] = {
        {300, 0x01, false, true}, {301, 0x01, false, false}, {250, 0x0F, false, false}, // 1,000 > 900
        {225, 0x0F, false, true}, {300, 0x07, false, true},  {301, 0x07, false, false},
        {10, 0x03, true, false}, // the mesh's own flag: half-precision normals cannot be transformed
    };
    for (const Case& c : cases)
    {
        Mesh* mesh = MakeMesh(c.vertices, 3);
        if (c.halfNormals)
        {
            std::vector<Vector3f> normals(c.vertices, Vector3f(0, 0, 1));
            mesh->SetNormals(normals.data(), c.vertices);
            mesh->SetChannelFormat(kShaderChannelNormal, kChannelFormatFloat16, 4);
        }
        SharedMeshData* data = mesh->AcquireSharedMeshData();
        EXPECT_EQ(c.expected, IsDynamicallyBatchable(*data, c.mask, c.vertices)) << c.vertices << " " << c.mask;
        data->Release(kMemVertexData);
    }
    Mesh* empty = NewMesh();
    meshes.push_back(empty);
    SharedMeshData* data = empty->AcquireSharedMeshData();
    EXPECT_FALSE(IsDynamicallyBatchable(*data, 1, 0));
    data->Release(kMemVertexData);
}

// One table over the ways a run is split into draws.
TEST_F(BatchTest, RunsSplitIntoStaticDynamicAndSingleDraws)
{
    struct Case
    {
        const char* name;
        void (*build)(BatchTest& test, std::vector<RenderNodeBatchItem>& items, bool& batching);
        size_t draws;   // device draw calls
        size_t batches; // of which dynamic chunk draws
        uint32_t channels = 1;
    };
    static const Case cases[] = {
        {"two small quads join",
         [](BatchTest& t, std::vector<RenderNodeBatchItem>& items, bool&) {
             Mesh* m = t.MakeMesh(4, 6);
             t.AddNode(m);
             t.AddNode(m, Translation(5, 0, 0));
             items = Items(0, 2);
         },
         1, 1},
        {"never-batch flag on the second",
         [](BatchTest& t, std::vector<RenderNodeBatchItem>& items, bool&) {
             Mesh* m = t.MakeMesh(4, 6);
             t.AddNode(m);
             t.Node(t.AddNode(m)).batchingFlags = 4;
             items = Items(0, 2);
         },
         2, 0},
        {"batching off",
         [](BatchTest& t, std::vector<RenderNodeBatchItem>& items, bool& batching) {
             Mesh* m = t.MakeMesh(4, 6);
             t.AddNode(m);
             t.AddNode(m);
             items = Items(0, 2);
             batching = false;
         },
         2, 0},
        {"line strips draw alone",
         [](BatchTest& t, std::vector<RenderNodeBatchItem>& items, bool&) {
             Mesh* m = t.MakeMesh(4, 4, kPrimitiveLineStrip);
             t.AddNode(m);
             t.AddNode(m);
             items = Items(0, 2);
         },
         2, 0},
        {"32,001 indices draw alone",
         [](BatchTest& t, std::vector<RenderNodeBatchItem>& items, bool&) {
             Mesh* big = t.MakeMesh(4, 32001);
             Mesh* small = t.MakeMesh(4, 6);
             t.AddNode(big);
             t.AddNode(small);
             t.AddNode(small);
             items = Items(0, 3);
         },
         2, 1},
        {"40,000 indices make two dynamic runs",
         [](BatchTest& t, std::vector<RenderNodeBatchItem>& items, bool&) {
             Mesh* m = t.MakeMesh(100, 3000);
             for (int i = 0; i < 14; ++i)
                 t.AddNode(m);
             items = Items(0, 14); // 10 x 3,000 fit 32,000; the other 4 form a second run
         },
         2, 2},
        {"65,536 vertices end a run; a run of one draws alone",
         [](BatchTest& t, std::vector<RenderNodeBatchItem>& items, bool&) {
             Mesh* m = t.MakeMesh(300, 3);
             for (int i = 0; i < 219; ++i)
                 t.AddNode(m);
             items = Items(0, 219); // 218 x 300 = 65,400; one more would pass 65,535
         },
         2, 1},
        {"another available channel set ends the run",
         [](BatchTest& t, std::vector<RenderNodeBatchItem>& items, bool&) {
             Mesh* plain = t.MakeMesh(4, 6);
             Mesh* coloured = t.MakeMesh(4, 6);
             std::vector<ColorRGBAf> colors(4, ColorRGBAf(1, 0, 0, 1));
             coloured->SetColors(colors.data(), 4);
             t.AddNode(plain);
             t.AddNode(plain);
             t.AddNode(coloured);
             t.AddNode(coloured);
             items = Items(0, 4);
         },
         2, 2, 0x05},
        {"another colour format ends the run",
         [](BatchTest& t, std::vector<RenderNodeBatchItem>& items, bool&) {
             Mesh* bytes = t.MakeMesh(4, 6);
             Mesh* floats = t.MakeMesh(4, 6);
             std::vector<ColorRGBAf> colors(4, ColorRGBAf(1, 0, 0, 1));
             bytes->SetColors(colors.data(), 4);
             floats->SetColors(colors.data(), 4);
             floats->SetChannelFormat(kShaderChannelColor, kChannelFormatFloat16, 4);
             t.AddNode(bytes);
             t.AddNode(floats);
             items = Items(0, 2);
         },
         2, 0, 0x05},
        {"nodes without a mesh are skipped and end a run",
         [](BatchTest& t, std::vector<RenderNodeBatchItem>& items, bool&) {
             Mesh* m = t.MakeMesh(4, 6);
             t.AddNode(m);
             t.AddNode(nullptr);
             t.AddNode(m);
             t.AddNode(m);
             items = Items(0, 4);
         },
         2, 1},
        {"a static batch is one draw",
         [](BatchTest& t, std::vector<RenderNodeBatchItem>& items, bool&) {
             Mesh* m = t.MakeCombined(3, 4, 6);
             for (uint32_t i = 0; i < 3; ++i)
             {
                 t.Node(t.AddNode(m, Translation(float(i), 0, 0))).rendererData.m_StaticBatchSubMeshCount = 1;
                 items.push_back({i, i});
             }
         },
         1, 0},
        {"a static run splits where its identifier changes",
         [](BatchTest& t, std::vector<RenderNodeBatchItem>& items, bool&) {
             Mesh* a = t.MakeCombined(2, 4, 6);
             Mesh* b = t.MakeCombined(2, 4, 6);
             Mesh* meshes[4] = {a, a, b, b};
             for (uint32_t i = 0; i < 4; ++i)
             {
                 t.Node(t.AddNode(meshes[i])).rendererData.m_StaticBatchSubMeshCount = 1;
                 items.push_back({i, i % 2});
             }
         },
         2, 0},
        {"a static run holds at most 49,152 indices",
         [](BatchTest& t, std::vector<RenderNodeBatchItem>& items, bool&) {
             Mesh* m = t.MakeCombined(4, 4, 16383); // 3 x 16,383 = 49,149 fit, a fourth does not
             for (uint32_t i = 0; i < 4; ++i)
             {
                 t.Node(t.AddNode(m)).rendererData.m_StaticBatchSubMeshCount = 1;
                 items.push_back({i, i});
             }
         },
         2, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        queue.GetNodeStorage().clear_dealloc();
        captured.clear();
        meshes.clear();
        device.draws.clear();
        device.trace.clear();
        device.GetFrameStats().GetDrawStats().batches = 0;
        std::vector<RenderNodeBatchItem> items;
        bool batching = true;
        c.build(*this, items, batching);
        Draw(items, c.channels, batching);
        EXPECT_EQ(c.draws, device.draws.size());
        EXPECT_EQ(int32_t(c.batches), device.GetFrameStats().GetDrawStats().batches);
    }
}

TEST_F(BatchTest, AStaticBatchMergesFollowingSubMeshesAndUsesTheFirstNodesMatrix)
{
    Mesh* m = MakeCombined(3, 4, 6);
    std::vector<RenderNodeBatchItem> items;
    for (uint32_t i = 0; i < 3; ++i)
    {
        Node(AddNode(m, Translation(float(i + 1), 0, 0), 1)).rendererData.m_StaticBatchSubMeshCount = 1;
        items.push_back({i, i});
    }
    Draw(items);
    ASSERT_EQ(1u, device.draws.size());
    ASSERT_EQ(1u, device.draws[0].ranges.size()); // the three sub-meshes follow each other
    EXPECT_EQ(18u, device.draws[0].ranges[0].indexCount);
    EXPECT_EQ(0u, device.draws[0].ranges[0].firstVertex);
    EXPECT_EQ(12u, device.draws[0].ranges[0].vertexCount);
    ASSERT_FALSE(device.worlds.empty());
    EXPECT_FLOAT_EQ(1.0f, device.worlds.back().Get(0, 3));
    const std::vector<std::string> expected = {"mode 1", "world 0", "draw", "mode 0"};
    EXPECT_EQ(expected, device.trace);
}

TEST_F(BatchTest, ADynamicRunIsOneChunkOfTransformedVerticesAndRebasedIndices)
{
    Mesh* m = MakeMesh(4, 6);
    AddNode(m, Translation(10, 0, 0));
    AddNode(m, Translation(20, 0, 0));
    const int releasesBefore = device.meshReleases;
    const int32_t references = captured[0].sharedMeshData->GetRefCount();
    Draw(Items(0, 2));
    ASSERT_EQ(1u, device.draws.size());
    const RecordingDynamicDevice::Draw& draw = device.draws[0];
    ASSERT_EQ(1u, draw.ranges.size());
    EXPECT_EQ(12u, draw.ranges[0].indexCount);
    EXPECT_EQ(8u, draw.ranges[0].vertexCount);
    EXPECT_EQ(12u, draw.stride);
    const auto* indices = reinterpret_cast<const uint16_t*>(draw.indexBytes.data() + draw.ranges[0].firstIndexByte);
    const uint16_t expected[12] = {0, 1, 2, 3, 0, 3, 4, 5, 6, 7, 4, 7};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(expected[i], uint16_t(indices[i] - draw.ranges[0].firstVertex)) << i;
    const auto* vertices =
        reinterpret_cast<const float*>(draw.vertexBytes.data() + size_t(draw.ranges[0].firstVertex) * 12);
    EXPECT_FLOAT_EQ(10.0f, vertices[0]);
    EXPECT_FLOAT_EQ(13.0f, vertices[3 * 3]);
    EXPECT_FLOAT_EQ(20.0f, vertices[4 * 3]);
    const std::vector<std::string> trace = {"mode 2", "world 0", "draw", "mode 0"};
    EXPECT_EQ(trace, device.trace);
    // The run shares one mesh: one reference keeps it alive for the jobs, and is given back.
    EXPECT_EQ(releasesBefore + 1, device.meshReleases);
    EXPECT_EQ(references, captured[0].sharedMeshData->GetRefCount());
}

TEST_F(BatchTest, ItemsOutsideTheQueueAreSkippedWithOneErrorAndSubMeshesClamp)
{
    Mesh* m = MakeMesh(4, 6);
    AddNode(m);
    AddNode(m);
    LogRecorder log;
    Draw({{0, 9}, {7, 0}, {8, 0}, {1, 0}});
    EXPECT_EQ(1u, log.Count(kLogTypeError, "outside its queue"));
    ASSERT_EQ(1u, device.draws.size());
    EXPECT_EQ(12u, IndexTotal(device.draws[0]));
}

TEST_F(BatchTest, InstancingDataTakesTheInstancedPathAlone)
{
    Mesh* m = MakeMesh(4, 6);
    AddNode(m);
    AddNode(m);
    InstancingLayout layout;
    layout.maxInstances = 10;
    layout.hasObjectToWorld = true;
    const std::vector<RenderNodeBatchItem> items = Items(0, 2);
    RenderNodeBatchState state = {1, true, &layout};
    RenderNodeBatches(queue, items.data(), 2, &state);
    ASSERT_EQ(1u, device.draws.size());
    EXPECT_EQ(2u, device.draws[0].ranges[0].instanceCount);
    EXPECT_EQ(0u, Count("mode 2"));
    EXPECT_EQ(0u, Count("mode 1"));
}

TEST_F(BatchTest, JobRecordsFollowTheIndexBudgetOfTheWorkerCount)
{
    Mesh* m = MakeMesh(100, 3000);
    for (int i = 0; i < 10; ++i)
        AddNode(m);
    const std::vector<RenderNodeBatchItem> items = Items(0, 10);
    struct Case
    {
        int32_t workers;
        std::vector<uint32_t> recordIndices;
    } cases[] = {
        {1, {30000}},                         // budget 32,000: one record
        {4, {9000, 9000, 9000, 3000}},        // budget 8,000: a record closes once it reaches it
        {16, {6000, 6000, 6000, 6000, 6000}}, // budget max(4,000, 2,000)
    };
    for (const Case& c : cases)
    {
        device.jobSets.clear();
        SetBatchWorkerCountOverride(c.workers);
        DrawDynamicBatchWithJobs(device, queue, items.data(), 10, 1, 1, kPrimitiveTriangles);
        ASSERT_EQ(1u, device.jobSets.size()) << c.workers;
        std::vector<uint32_t> got;
        for (const DynamicVBOGeometryJobData& entry : device.jobSets[0])
            got.push_back(entry.indexCount);
        EXPECT_EQ(c.recordIndices, got) << c.workers;
    }
}

TEST_F(BatchTest, ChunksCloseBeforeTheirIndexLimitAndQuadsBecomeTriangles)
{
    Mesh* m = MakeMesh(100, 3000);
    for (int i = 0; i < 11; ++i)
        AddNode(m);
    std::vector<RenderNodeBatchItem> items = Items(0, 11);
    const int releasesBefore = device.meshReleases;
    DrawDynamicBatchWithJobs(device, queue, items.data(), 11, 1, 1, kPrimitiveTriangles);
    ASSERT_EQ(2u, device.draws.size()); // 10 x 3,000 then the eleventh
    EXPECT_EQ(30000u, IndexTotal(device.draws[0]));
    EXPECT_EQ(3000u, IndexTotal(device.draws[1]));
    const std::vector<std::string> trace = {"mode 2", "world 0", "draw", "world 0", "draw", "mode 0"};
    EXPECT_EQ(trace, device.trace);
    EXPECT_EQ(releasesBefore + 1, device.meshReleases);

    device.draws.clear();
    Mesh* quads = MakeMesh(4, 4, kPrimitiveQuads);
    const uint32_t a = AddNode(quads);
    AddNode(quads, Translation(2, 0, 0));
    items = {{a, 0}, {a + 1, 0}};
    Draw(items);
    ASSERT_EQ(1u, device.draws.size());
    EXPECT_EQ(kPrimitiveTriangles, device.draws[0].ranges[0].topology);
    EXPECT_EQ(12u, device.draws[0].ranges[0].indexCount);
}

TEST_F(BatchTest, MissingChannelsAreFilledAndNonUniformScalesUseTheInverseTranspose)
{
    Mesh* m = MakeMesh(4, 6);
    std::vector<Vector3f> normals(4, Vector3f(1, 0, 0));
    m->SetNormals(normals.data(), 4);
    Matrix4x4f scale;
    scale.SetScale(Vector3f(2, 1, 1));
    AddNode(m, scale, 2);
    AddNode(m, scale, 2);
    // Position, normal, colour, texture coordinate 0, tangent: the mesh has the first two.
    Draw(Items(0, 2), 0x8F);
    ASSERT_EQ(1u, device.draws.size());
    const RecordingDynamicDevice::Draw& draw = device.draws[0];
    EXPECT_EQ(52u, draw.stride); // 12 + 12 + 4 + 8 + 16
    ASSERT_NE(nullptr, draw.channels);
    EXPECT_EQ(24u, draw.channels->channels[kShaderChannelColor].offset);
    EXPECT_EQ(28u, draw.channels->channels[kShaderChannelTexCoord0].offset);
    EXPECT_EQ(36u, draw.channels->channels[kShaderChannelTangent].offset);
    const uint8_t* vertex = draw.vertexBytes.data() + size_t(draw.ranges[0].firstVertex) * 52;
    float normal[3];
    std::memcpy(normal, vertex + 12, 12);
    EXPECT_FLOAT_EQ(0.5f, normal[0]); // inverse transpose of the x scale
    uint32_t color;
    std::memcpy(&color, vertex + 24, 4);
    EXPECT_EQ(0xFFFFFFFFu, color);
    float uv[2];
    std::memcpy(uv, vertex + 28, 8);
    EXPECT_FLOAT_EQ(0.0f, uv[0]);
}

TEST_F(BatchTest, StripsJoinAcrossJobRecordsWithDegenerateTriangles)
{
    Mesh* m = MakeMesh(4, 4001, kPrimitiveTriangleStrip); // odd: repeats its last index
    AddNode(m);
    AddNode(m);
    SetBatchWorkerCountOverride(16); // a budget of 4,000: each strip gets a record of its own
    Draw(Items(0, 2));
    ASSERT_EQ(1u, device.jobSets.size());
    ASSERT_EQ(2u, device.jobSets[0].size());
    ASSERT_EQ(1u, device.draws.size());
    const RecordingDynamicDevice::Draw& draw = device.draws[0];
    EXPECT_EQ(4002u + 4004u, draw.ranges[0].indexCount); // 4,001 + 1; then 2 joining + 4,001 + 1
    const auto* indices = reinterpret_cast<const uint16_t*>(draw.indexBytes.data() + draw.ranges[0].firstIndexByte);
    const uint32_t base = draw.ranges[0].firstVertex;
    EXPECT_EQ(3u, uint32_t(indices[4001] - base)); // the repeated last index
    EXPECT_EQ(3u, uint32_t(indices[4002] - base)); // the join: the previous strip's last index
    EXPECT_EQ(4u, uint32_t(indices[4003] - base)); // and the next strip's first
    EXPECT_EQ(4u, uint32_t(indices[4004] - base));
}

TEST_F(BatchTest, EveryMeshReferenceTakenForTheJobsIsGivenBack)
{
    Mesh* a = MakeMesh(4, 6);
    Mesh* b = MakeMesh(4, 6);
    for (Mesh* mesh : {a, b, b, a})
        AddNode(mesh);
    SharedMeshData* shared[2] = {captured[0].sharedMeshData, captured[1].sharedMeshData};
    const int32_t before[2] = {shared[0]->GetRefCount(), shared[1]->GetRefCount()};
    const int releases = device.meshReleases;
    Draw(Items(0, 4));
    ASSERT_EQ(1u, device.draws.size());
    EXPECT_EQ(releases + 3, device.meshReleases); // a, b b, a: one per change of mesh
    EXPECT_EQ(before[0], shared[0]->GetRefCount());
    EXPECT_EQ(before[1], shared[1]->GetRefCount());
}
