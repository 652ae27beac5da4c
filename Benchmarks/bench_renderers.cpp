// Renderers of meshes and sprites: the level-of-detail selection of 1,000 groups for one camera,
// against a plain loop computing each group's relative distance and walking its thresholds; and
// batching 10,000 quad sprites into dynamic geometry, against a plain loop writing the same
// transformed vertices and indices into a std::vector.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchEngine.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/Tests/TestGfxDevice.h"
#include "Runtime/Meshes/Renderers/LODGroupManager.h"
#include "Runtime/Meshes/Renderers/SpriteRenderer.h"

namespace
{
constexpr int kGroups = 1000;

Vector3f GroupPosition(int i)
{
    return Vector3f(float(i % 40) * 3.0f - 60.0f, 0.0f, float(i / 40) * 4.0f);
}

void LODGroupUpdate1k(benchmark::State& state)
{
    LODGroupManager lods;
    LODGroupDescription group;
    group.levels = {{0.6f, 0}, {0.3f, 0}, {0.1f, 0}, {0.02f, 0}};
    for (int i = 0; i < kGroups; ++i)
        lods.AddLODGroup(group, GroupPosition(i), 2.0f);
    const LODCameraParameters camera = {false, Vector3f(0, 5, -10), 60.0f, 5.0f};
    double now = 0;
    for (auto _ : state)
    {
        now += 0.02;
        benchmark::DoNotOptimize(lods.GetCameraLODData(camera, 1, 0.02f, now).masks.data());
    }
    state.SetItemsProcessed(state.iterations() * kGroups);
}

void PlainLODLoop1k(benchmark::State& state)
{
    struct Group
    {
        Vector3f point;
        float thresholds[4];
        uint32_t count;
    };
    std::vector<Group> groups(kGroups);
    const float heights[4] = {0.6f, 0.3f, 0.1f, 0.02f};
    for (int i = 0; i < kGroups; ++i)
    {
        groups[i].point = GroupPosition(i);
        groups[i].count = 4;
        for (int l = 0; l < 4; ++l)
            groups[i].thresholds[l] = 2.0f / heights[l];
    }
    std::vector<uint8_t> masks(kGroups);
    const Vector3f eye(0, 5, -10);
    const float scale = 2.0f * std::tan(60.0f * 3.14159265358979f / 360.0f);
    for (auto _ : state)
    {
        for (int i = 0; i < kGroups; ++i)
        {
            const Vector3f d = eye - groups[i].point;
            const float distance = scale * std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            uint8_t mask = 0;
            for (uint32_t l = 0; l < groups[i].count; ++l)
                if (groups[i].thresholds[l] > distance)
                {
                    mask = uint8_t(1u << l);
                    break;
                }
            masks[i] = mask;
        }
        benchmark::DoNotOptimize(masks.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kGroups);
}
// ---- Sprite batches ---------------------------------------------------------------------------

constexpr uint32_t kSprites = 10000;

// Chunks from two reused buffers; draws do nothing.
class BenchDynamicVBO : public DynamicVBO
{
public:
    DynamicVBOChunk* GetChunkInfo(const DynamicVBOChunkHandle&, bool) override { return &m_Info; }
    void DrawChunk(const DynamicVBOChunkHandle&, uint32_t, uint32_t, VertexDeclaration*, const DynamicVBODrawRange*,
                   uint32_t) override
    {
        ++draws;
    }
    uint64_t draws = 0;

protected:
    void* GetVertexMemory(uint32_t bytes, const DynamicVBOChunkHandle&) override
    {
        if (m_Vertices.size() < bytes)
            m_Vertices.resize(bytes);
        return m_Vertices.data();
    }
    void* GetIndexMemory(uint32_t bytes, const DynamicVBOChunkHandle&) override
    {
        if (m_Indices.size() < bytes)
            m_Indices.resize(bytes);
        return m_Indices.data();
    }
    void DrawChunkInternal(const DynamicVBOChunkHandle&, uint32_t, uint32_t, VertexDeclaration*,
                           const DrawBuffersRange*, uint32_t, uint32_t) override
    {
    }
    void ReleaseChunkInternal(const DynamicVBOChunkHandle&, uint32_t, uint32_t) override {}

private:
    DynamicVBOChunk m_Info = {};
    std::vector<uint8_t> m_Vertices, m_Indices;
};

class SpriteBenchDevice : public TestGfxDevice
{
public:
    DynamicVBO* CreateDynamicVBO() override { return new BenchDynamicVBO(); }
    void ScheduleDynamicVBOGeometryJobs(DynamicVBOGeometryJobFunc* job, DynamicVBOGeometryJobReleaseFunc* release,
                                        DynamicVBOGeometryJobSet* set, uint32_t count, int32_t topology,
                                        DynamicVBOChunkHandle* chunk) override
    {
        ScheduleDynamicVBOJobsOnSlots(job, release, set, count, topology, chunk);
    }
};

// One quad of 1 x 1 unit about its pivot.
SharedSpriteRenderData* MakeQuad()
{
    SharedSpriteRenderData* quad = NewSharedSpriteRenderData();
    const float corners[4][2] = {{-0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, -0.5f}};
    for (const auto& c : corners)
        quad->vertices.push_back(SpriteVertex{Vector3f(c[0], c[1], 0), Vector2f(c[0] + 0.5f, c[1] + 0.5f)});
    for (uint16_t i : {0, 1, 2, 2, 3, 0})
        quad->indices.push_back(i);
    return quad;
}

Matrix4x4f SpriteMatrix(uint32_t i)
{
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 3) = float(i % 100);
    m.Get(1, 3) = float(i / 100);
    return m;
}

void SpriteBatch10k(benchmark::State& state)
{
    StartBenchObjectModel({});
    static SpriteBenchDevice device;
    SetGfxDevice(&device);
    SetRealGfxDevice(&device);
    SharedSpriteRenderData* quad = MakeQuad();
    RenderNodeQueue queue(kMemRenderer);
    PageAllocatorCursor cursor(queue.GetPageAllocator());
    queue.GetNodeStorage().resize_uninitialized(kSprites);
    std::vector<uint32_t> items(kSprites);
    for (uint32_t i = 0; i < kSprites; ++i)
    {
        RenderNode& node = queue.GetNode(i);
        std::memset(static_cast<void*>(&node), 0, sizeof(node));
        node.rendererData.m_WorldMatrix = SpriteMatrix(i);
        auto* data = static_cast<SpriteRenderNodeData*>(cursor.Allocate(sizeof(SpriteRenderNodeData)));
        quad->AddRef();
        *data = {quad, 0, 0, ColorRGBAf(1, 1, 1, 1)};
        node.kindData = data;
        items[i] = i;
    }
    queue.SetNodeCount(kSprites);
    for (auto _ : state)
    {
        DrawSpriteRenderNodesBatched(queue, items.data(), kSprites, nullptr);
        // Each frame's handles go stale with the frame, as the player loop advances it.
        AdvanceDynamicVBOFrame();
    }
    state.SetItemsProcessed(state.iterations() * kSprites);
    for (uint32_t i = 0; i < kSprites; ++i)
        ReleaseSpriteRenderNode(queue, i);
    quad->Release(kMemSprites);
    SetRealGfxDevice(nullptr);
    SetGfxDevice(nullptr);
}

void PlainSpriteLoop10k(benchmark::State& state)
{
    struct Vertex
    {
        Vector3f pos;
        ColorRGBA32 color;
        Vector2f uv;
    };
    const float corners[4][2] = {{-0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, -0.5f}};
    const uint16_t quadIndices[6] = {0, 1, 2, 2, 3, 0};
    std::vector<Matrix4x4f> matrices(kSprites);
    for (uint32_t i = 0; i < kSprites; ++i)
        matrices[i] = SpriteMatrix(i);
    std::vector<Vertex> vertices(kSprites * 4);
    std::vector<uint16_t> indices(kSprites * 6);
    const ColorRGBA32 white(255, 255, 255, 255);
    for (auto _ : state)
    {
        uint32_t base = 0;
        for (uint32_t i = 0; i < kSprites; ++i)
        {
            // Vertex numbers restart where a batch would, so they fit 16 bits.
            if (base + 4 > 65535)
                base = 0;
            for (int v = 0; v < 4; ++v)
                vertices[i * 4 + v] = {matrices[i].MultiplyPoint3(Vector3f(corners[v][0], corners[v][1], 0)), white,
                                       Vector2f(corners[v][0] + 0.5f, corners[v][1] + 0.5f)};
            for (int k = 0; k < 6; ++k)
                indices[i * 6 + k] = uint16_t(quadIndices[k] + base);
            base += 4;
        }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(indices.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSprites);
}
} // namespace

BENCHMARK(LODGroupUpdate1k);
BENCHMARK(PlainLODLoop1k);
BENCHMARK(SpriteBatch10k);
BENCHMARK(PlainSpriteLoop10k);
