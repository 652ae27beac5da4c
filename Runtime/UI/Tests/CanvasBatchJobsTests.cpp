#include <cstring>

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/UI/CanvasBatchJobs.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/UI/Tests/UITestScene.h"

namespace
{
// Mesh data of `vertices` vertices (positions on a unit square's corners, repeated) and one
// quad's six indices, as one submesh.
SharedMeshData* MakeMeshData(uint32_t vertices)
{
    auto* data =
        new (LabeledNew(sizeof(SharedMeshData), kMemVertexData, 16, __FILE__, __LINE__)) SharedMeshData(kMemVertexData);
    data->m_VertexData.Resize(vertices, 1u << kShaderChannelVertex, 0, kVertexStreamsDefault, kDefaultChannelFormats);
    ChannelIterator it = data->m_VertexData.GetChannelIterator(kShaderChannelVertex, 0);
    const float corners[4][3] = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}};
    for (uint32_t v = 0; v < vertices; ++v)
        std::memcpy(it.pointer + size_t(v) * it.stride, corners[v % 4], 12);
    const uint16_t quad[6] = {0, 1, 2, 2, 3, 0};
    data->m_IndexBuffer.resize_uninitialized(12);
    std::memcpy(data->m_IndexBuffer.data(), quad, 12);
    SubMesh sub;
    sub.firstByte = 0;
    sub.indexCount = 6;
    sub.firstVertex = 0;
    sub.vertexCount = vertices;
    data->m_SubMeshes.clear();
    data->m_SubMeshes.push_back(sub);
    return data;
}

// A unit-square element scaled to (w, h) at (x, y).
CanvasElement MakeElement(SharedMeshData* data, int32_t material, float x, float y, float w, float h,
                          int32_t texture = 0)
{
    CanvasElement e;
    e.meshData = data;
    data->AddRef();
    e.submeshes[0] = data->m_SubMeshes[0];
    e.usedCount = 1;
    e.materials[0] = material;
    e.textureID = texture;
    e.matrix.SetTRS(Vector3f(x, y, 0), Quaternionf::identity(), Vector3f(w, h, 1));
    e.localBounds = MinMaxAABB(Vector3f(0, 0, 0), Vector3f(1, 1, 0));
    e.UpdateCanvasBounds();
    return e;
}

struct Batch
{
    dynamic_array<CanvasElement> elements;
    CanvasBatchData data;
    int32_t vertices = 0, indices = 0;

    void Add(const CanvasElement& e)
    {
        elements.push_back(e);
        vertices += int32_t(e.submeshes[0].vertexCount);
        indices += int32_t(e.submeshes[0].indexCount);
    }
    void Run(float alpha = 1.0f, bool wait = true)
    {
        ScheduleCanvasBatchJobs(data, int32_t(elements.size()), elements.data(), vertices, indices,
                                CanvasBatchSettings(), alpha);
        if (wait)
            Wait();
    }
    void Wait()
    {
        if (data.batchFence.HasGroup())
            WaitForJobFence(data.batchFence);
        if (data.hasGeometryJob)
            GetGfxDevice().EndGeometryJob(data.geometryJobHandle);
        data.hasGeometryJob = false;
    }
    ~Batch()
    {
        Wait();
        for (CanvasElement& e : elements)
            e.ReleaseMeshData();
    }
    const std::vector<uint8_t>& VertexBytes() const
    {
        return static_cast<TestGfxBuffer*>(data.vertexBuffer->GetBuffer())->bytes;
    }
    const std::vector<uint8_t>& IndexBytes() const
    {
        return static_cast<TestGfxBuffer*>(data.indexBuffer->GetBuffer())->bytes;
    }
    uint16_t Index(size_t i) const
    {
        uint16_t v;
        std::memcpy(&v, IndexBytes().data() + 2 * i, 2);
        return v;
    }
    Vector3f Position(size_t vertex) const
    {
        float p[3];
        std::memcpy(p, VertexBytes().data() + vertex * kCanvasVertexStride, 12);
        return Vector3f(p[0], p[1], p[2]);
    }
};

CanvasBatchElement Record(int32_t sequence, int32_t material, float x, float y, float w, float h, bool flat = true)
{
    CanvasBatchElement r = {};
    r.materialID = material;
    r.sequenceIndex = sequence;
    r.canvasBounds = MinMaxAABB(Vector3f(x, y, 0), Vector3f(x + w, y + h, flat ? 0.0f : 5.0f));
    ComputeCanvasRectVectors(r.canvasBounds, r.rect0, r.rect1);
    r.flat = flat ? 1 : 0;
    r.visible = 1;
    return r;
}

bool Linear()
{
    return true;
}
} // namespace

class CanvasBatchJobs : public UIScene
{
protected:
    void SetUp() override
    {
        UIScene::SetUp();
        quad = MakeMeshData(4);
        a = NewMaterial()->GetInstanceID();
        b = NewMaterial()->GetInstanceID();
    }
    void TearDown() override
    {
        quad->Release(kMemVertexData);
        SetCanvasLinearColorSpaceQuery(nullptr);
        UIScene::TearDown();
    }
    SharedMeshData* quad = nullptr;
    int32_t a = 0, b = 0;
};

TEST_F(CanvasBatchJobs, RecordsThatOverlapNothingShareADrawCallAcrossAnotherMaterial)
{
    Batch batch;
    batch.Add(MakeElement(quad, a, 0, 0, 10, 10, 7));
    batch.Add(MakeElement(quad, b, 40, 0, 10, 10));
    batch.Add(MakeElement(quad, a, 80, 0, 10, 10, 7));
    batch.Run();
    ASSERT_EQ(batch.data.drawCalls.size(), 2u);
    ASSERT_EQ(batch.data.commands.size(), 2u);
    const int32_t first = a < b ? a : b;
    EXPECT_EQ(batch.data.commands[0].materialID, first);
    const CanvasDrawCall& images = batch.data.drawCalls[first == a ? 0 : 1];
    EXPECT_EQ(images.indexCount, 12u);
    EXPECT_EQ(images.vertexCount, 8u);
    // The second image's indices are rebased onto its own vertices within the draw call.
    const size_t base = images.indexOffsetBytes / 2;
    EXPECT_EQ(batch.Index(base + 6), 4u);
    EXPECT_EQ(batch.Position(images.firstVertex + 6), Vector3f(90, 10, 0));
    EXPECT_EQ(batch.data.bounds.m_Max.x, 90.0f);
}

TEST_F(CanvasBatchJobs, AnOverlappingRecordOfAnotherTextureDrawsAfterTheOneBelow)
{
    Batch batch;
    batch.Add(MakeElement(quad, a, 0, 0, 10, 10, 1));
    batch.Add(MakeElement(quad, a, 5, 5, 10, 10, 2));
    batch.Add(MakeElement(quad, a, 100, 0, 10, 10, 1));
    batch.Run();
    ASSERT_EQ(batch.data.drawCalls.size(), 2u);
    EXPECT_EQ(batch.data.drawCalls[0].vertexCount, 8u); // the two texture-1 images
    EXPECT_EQ(batch.data.drawCalls[1].vertexCount, 4u);
    EXPECT_EQ(batch.Position(batch.data.drawCalls[1].firstVertex), Vector3f(5, 5, 0));
}

TEST_F(CanvasBatchJobs, ARotatedRecordSortsAboveEverythingBeforeItAndNothingAfterItSortsBelowIt)
{
    const CanvasBatchElement records[] = {Record(0, 5, 0, 0, 10, 10), Record(1, 5, 50, 0, 10, 10, false),
                                          Record(2, 1, 100, 0, 10, 10), Record(3, 1, 0, 50, 10, 10)};
    CanvasBatchElement sorted[4];
    SortCanvasBatchElements(records, 4, 120, sorted);
    const int32_t order[] = {sorted[0].sequenceIndex, sorted[1].sequenceIndex, sorted[2].sequenceIndex,
                             sorted[3].sequenceIndex};
    EXPECT_EQ(order[0], 0);
    EXPECT_EQ(order[1], 1);
    // After the rotated record the two later ones may reorder among themselves only.
    EXPECT_EQ(order[2], 2);
    EXPECT_EQ(order[3], 3);
}

TEST_F(CanvasBatchJobs, DrawCallsSplitBeforeSixteenBitIndicesRunOutAndOversizedRecordsAreSkipped)
{
    SharedMeshData* block = MakeMeshData(1000);
    SharedMeshData* huge = MakeMeshData(4);
    huge->m_SubMeshes[0].vertexCount = 70000;
    Batch batch;
    for (int i = 0; i < 70; ++i)
        batch.Add(MakeElement(block, a, float(i % 10) * 2, float(i / 10) * 2, 1, 1));
    batch.Add(MakeElement(huge, a, 500, 500, 1, 1));
    batch.Run();
    ASSERT_EQ(batch.data.drawCalls.size(), 2u);
    EXPECT_LE(batch.data.drawCalls[0].vertexCount, 65535u);
    EXPECT_EQ(batch.data.drawCalls[0].vertexCount + batch.data.drawCalls[1].vertexCount, 70000u);
    EXPECT_EQ(batch.data.drawCalls[1].firstVertex, batch.data.drawCalls[0].vertexCount);
    EXPECT_EQ(batch.data.oversizedRecords, 1);
    // Indices of the second call start again at 0 relative to its first vertex.
    EXPECT_EQ(batch.Index(batch.data.drawCalls[1].indexOffsetBytes / 2), 0u);
    block->Release(kMemVertexData);
    huge->Release(kMemVertexData);
}

TEST_F(CanvasBatchJobs, ColoursAreConvertedToLinearOnlyInLinearSpace)
{
    struct Case
    {
        bool linear;
        uint8_t red;
    };
    for (const Case& c : {Case{false, 128}, Case{true, 55}})
    {
        SetCanvasLinearColorSpaceQuery(c.linear ? &Linear : nullptr);
        Batch batch;
        CanvasElement e = MakeElement(quad, a, 0, 0, 10, 10);
        e.color = ColorRGBAf(0.5f, 1, 1, 1);
        batch.Add(e);
        batch.Run();
        EXPECT_EQ(batch.VertexBytes()[24], c.red) << c.linear;
        EXPECT_EQ(batch.VertexBytes()[27], 255);
    }
}

TEST_F(CanvasBatchJobs, InvisibleRecordsDrawNothingAndTheCanvasAlphaTintsTheRest)
{
    struct Case
    {
        const char* what;
        void (*change)(CanvasElement&, int32_t deadMaterial);
    };
    const Case cases[] = {
        {"culled", [](CanvasElement& e, int32_t) { e.cull = 1; }},
        {"transparent", [](CanvasElement& e, int32_t) { e.color.a = 0; }},
        {"faded by its groups", [](CanvasElement& e, int32_t) { e.inheritedAlpha = 0; }},
        {"material gone", [](CanvasElement& e, int32_t dead) { e.materials[0] = dead; }},
        {"no material", [](CanvasElement& e, int32_t) { e.materials[0] = 0; }},
        {"empty in x",
         [](CanvasElement& e, int32_t) {
             e.localBounds.m_Max.x = 0;
             e.UpdateCanvasBounds();
         }},
    };
    Material* doomed = Material::CreateMaterial(nullptr, 0);
    const int32_t dead = doomed->GetInstanceID();
    DestroyObjectChecked(doomed, true);
    for (const Case& c : cases)
    {
        Batch batch;
        batch.Add(MakeElement(quad, a, 0, 0, 10, 10));
        CanvasElement e = MakeElement(quad, a, 20, 0, 10, 10);
        c.change(e, dead);
        batch.Add(e);
        batch.Run();
        ASSERT_EQ(batch.data.drawCalls.size(), 1u) << c.what;
        EXPECT_EQ(batch.data.drawCalls[0].vertexCount, 4u) << c.what;
    }
    Batch faded;
    faded.Add(MakeElement(quad, a, 0, 0, 10, 10));
    faded.Run(0.0f);
    EXPECT_EQ(faded.VertexBytes()[27], 0); // the canvas alpha tints every vertex
    EXPECT_EQ(quad->GetRefCount(), 2);     // this test's and the element's: the records let theirs go
}

TEST_F(CanvasBatchJobs, BuffersGrowNeverShrinkAndAreUnsharedBeforeRewrite)
{
    Batch batch;
    for (int i = 0; i < 10; ++i)
        batch.Add(MakeElement(quad, a, float(i) * 20, 0, 10, 10));
    batch.Run();
    CanvasSharedBuffer* first = batch.data.vertexBuffer;
    EXPECT_EQ(batch.data.vertexBufferSize, 40u * kCanvasVertexStride);
    // A render entry still holds the buffer: the next rebuild writes a new one.
    first->AddRef();
    for (int i = 2; i < 10; ++i)
        batch.elements[i].ReleaseMeshData();
    batch.elements.resize_uninitialized(2);
    batch.vertices = 8;
    batch.indices = 12;
    batch.Run();
    EXPECT_NE(batch.data.vertexBuffer, first);
    first->Release(kMemGfxDevice);
    CanvasSharedBuffer* second = batch.data.vertexBuffer;
    batch.Run();
    EXPECT_EQ(batch.data.vertexBuffer, second);
}

namespace
{
// A 25 x 20 grid of 30-pixel quads of two materials: the same bytes whatever the worker count.
void RunGrid(SharedMeshData* quad, int32_t a, int32_t b, int copies, std::vector<uint8_t>& vertices,
             std::vector<uint8_t>& indices)
{
    Batch batch;
    for (int c = 0; c < copies; ++c)
        for (int i = 0; i < 500; ++i)
            batch.Add(MakeElement(quad, (i + c) % 3 == 0 ? a : b, float(i % 25) * 32 + c * 0.25f, float(i / 25) * 32,
                                  30, 30));
    batch.Run();
    vertices = batch.VertexBytes();
    indices = batch.IndexBytes();
}

struct WorkerScope
{
    explicit WorkerScope(int32_t workers)
    {
        previous = GetJobQueue() != nullptr ? GetJobQueue()->GetWorkerCount() : 0;
        DestroyJobQueue();
        CreateJobQueue("Quellin Job System", "Worker Thread", workers);
    }
    ~WorkerScope()
    {
        DestroyJobQueue();
        if (previous > 0)
            CreateJobQueue("Quellin Job System", "Worker Thread", previous);
    }
    int32_t previous;
};
} // namespace

TEST_F(CanvasBatchJobs, OneAndThreeWorkersWriteIdenticalBytes)
{
    std::vector<uint8_t> v1, i1, v3, i3;
    {
        WorkerScope workers(1);
        RunGrid(quad, a, b, 10, v1, i1);
    }
    {
        WorkerScope workers(3);
        RunGrid(quad, a, b, 10, v3, i3);
    }
    ASSERT_EQ(v1.size(), 5000u * 4 * kCanvasVertexStride);
    EXPECT_TRUE(v1 == v3);
    EXPECT_TRUE(i1 == i3);
}

TEST_F(CanvasBatchJobs, TwoCanvasesBatchInParallel)
{
    WorkerScope workers(3);
    Batch first, second;
    for (int i = 0; i < 3000; ++i)
    {
        first.Add(MakeElement(quad, i % 2 ? a : b, float(i % 50) * 12, float(i / 50) * 12, 10, 10));
        second.Add(MakeElement(quad, i % 3 ? a : b, float(i % 40) * 12, float(i / 40) * 12, 10, 10));
    }
    first.Run(1.0f, false);
    second.Run(0.5f, false);
    first.Wait();
    second.Wait();
    uint32_t drawn = 0;
    for (const CanvasDrawCall& call : first.data.drawCalls)
        drawn += call.vertexCount;
    EXPECT_EQ(drawn, 12000u);
    EXPECT_EQ(second.VertexBytes()[27], 128); // the tint's alpha of 0.5
}
