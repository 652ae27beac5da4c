// Batched drawing of render nodes against plain loops over the same data.
//
//   RenderNodeBatches1kCubes    1,000 small cubes drawn as dynamic runs (the job kernels transform
//                               them into DynamicVBO chunks) on a device that draws nothing
//   PlainTransform1kCubes       the same 1,000 x 8 vertex transforms and index copies done by a
//                               plain loop into one buffer
//   DrawInstancedNodes10k       instanced submission of 10,000 nodes over 8 meshes (grouping,
//                               per-instance sheets, draws)
//   SortNodes10k                sorting the same node indices by (mesh, sub-mesh) with std::sort
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <vector>

#include "Benchmarks/BenchEngine.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/Batching/InstancedDrawing.h"
#include "Runtime/GfxDevice/Batching/RenderNodeBatches.h"
#include "Runtime/GfxDevice/Tests/RecordingDynamicDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshRenderingData.h"
#include "Runtime/Shaders/GpuPrograms/InstancingLayout.h"

namespace
{
constexpr uint32_t kCubes = 1000;
constexpr uint32_t kInstancedNodes = 10000;
constexpr uint32_t kMeshKinds = 8;

// Draws nothing and records nothing: only the CPU work of the batcher is measured.
class SilentDevice : public RecordingDynamicDevice
{
public:
    void DrawBuffers(GfxBuffer*, const VertexStreamSource*, int32_t, const DrawBuffersRange*, int32_t,
                     VertexDeclaration*) override
    {
    }
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo&) override { return nullptr; }
    // Writes go straight into the buffer's memory, as into a mapped device buffer.
    void* BeginBufferWrite(GfxBuffer* buffer, uint32_t offset, uint32_t size) override
    {
        auto* test = static_cast<TestGfxBuffer*>(buffer);
        if (test->bytes.size() < offset + size)
            test->bytes.resize(offset + size);
        return test->bytes.data() + offset;
    }
    void EndBufferWrite(GfxBuffer*, uint32_t) override {}
};

const Vector3f kCorners[8] = {{-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {-0.5f, 0.5f, -0.5f}, {0.5f, 0.5f, -0.5f},
                              {-0.5f, -0.5f, 0.5f},  {0.5f, -0.5f, 0.5f},  {-0.5f, 0.5f, 0.5f},  {0.5f, 0.5f, 0.5f}};
const uint32_t kFaces[36] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                             2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};

struct World
{
    SilentDevice device;
    std::vector<Mesh*> meshes;
    RenderNodeQueue cubes{kMemRenderer};
    RenderNodeQueue instanced{kMemRenderer};
    std::deque<MeshRenderingData> captured;
    std::vector<RenderNodeBatchItem> cubeItems;
    std::vector<RenderNodeBatchItem> instancedItems;
    std::vector<uint32_t> meshOfNode;
    InstancingLayout layout;

    void Fill(RenderNodeQueue& queue, uint32_t count, bool sortedByMesh)
    {
        queue.GetNodeStorage().resize_initialized(count, RenderNode());
        queue.SetNodeCount(count);
        for (uint32_t i = 0; i < count; ++i)
        {
            const uint32_t kind = sortedByMesh ? i * kMeshKinds / count : 0;
            RenderNode& node = queue.GetNode(i);
            captured.emplace_back();
            CaptureMeshRenderingData(captured.back(), *meshes[kind], nullptr, 0, nullptr, nullptr);
            node.kindData = &captured.back();
            node.rendererData.m_Flags = 1;
            node.rendererData.m_WorldMatrix.SetTranslate(Vector3f(float(i % 100), float(i / 100), 0));
            node.meshBatchingID = kind + 1;
            node.drawOne = &DrawMeshRenderNode;
            node.drawBatch = &RenderNodeBatches;
        }
    }

    World()
    {
        StartBenchObjectModel({&RegisterClass_EditorExtension, &RegisterClass_NamedObject, &RegisterClass_Mesh});
        SetGfxDevice(&device);
        SetRealGfxDevice(&device);
        for (uint32_t k = 0; k < kMeshKinds; ++k)
        {
            Mesh* mesh = NewMesh();
            mesh->SetVertices(kCorners, 8);
            mesh->SetIndices32(kFaces, 36, 0, kPrimitiveTriangles, true);
            mesh->SetKeepVertices(true);
            mesh->SetKeepIndices(true);
            mesh->UploadMeshData();
            meshes.push_back(mesh);
        }
        Fill(cubes, kCubes, false);
        for (uint32_t i = 0; i < kCubes; ++i)
            cubeItems.push_back({i, 0});
        Fill(instanced, kInstancedNodes, true);
        for (uint32_t i = 0; i < kInstancedNodes; ++i)
        {
            instancedItems.push_back({i, 0});
            meshOfNode.push_back(i * kMeshKinds / kInstancedNodes);
        }
        layout.maxInstances = 500;
        layout.hasObjectToWorld = true;
    }
};

World& GetWorld()
{
    static World* world = new World();
    return *world;
}

void RenderNodeBatches1kCubes(benchmark::State& state)
{
    World& world = GetWorld();
    SetBatchWorkerCountOverride(1);
    RenderNodeBatchState pass = {1, true, nullptr};
    for (auto _ : state)
    {
        RenderNodeBatches(world.cubes, world.cubeItems.data(), kCubes, &pass);
        // The chunks of this frame are given back, as the player loop does once a frame.
        AdvanceDynamicVBOFrame();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCubes);
}
BENCHMARK(RenderNodeBatches1kCubes);

void PlainTransform1kCubes(benchmark::State& state)
{
    World& world = GetWorld();
    std::vector<float> vertices(size_t(kCubes) * 8 * 3);
    std::vector<uint16_t> indices(size_t(kCubes) * 36);
    for (auto _ : state)
    {
        float* out = vertices.data();
        uint16_t* index = indices.data();
        for (uint32_t c = 0; c < kCubes; ++c)
        {
            const float* m = world.cubes.GetNode(c).rendererData.m_WorldMatrix.m_Data;
            for (const Vector3f& p : kCorners)
            {
                *out++ = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
                *out++ = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
                *out++ = m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14];
            }
            for (uint32_t f : kFaces)
                *index++ = uint16_t(f + c * 8);
        }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(indices.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCubes);
}
BENCHMARK(PlainTransform1kCubes);

void DrawInstancedNodes10k(benchmark::State& state)
{
    World& world = GetWorld();
    for (auto _ : state)
        DrawInstancedNodes(world.layout, world.instanced, world.instancedItems.data(), kInstancedNodes, 1);
    state.SetItemsProcessed(int64_t(state.iterations()) * kInstancedNodes);
}
BENCHMARK(DrawInstancedNodes10k);

void SortNodes10k(benchmark::State& state)
{
    World& world = GetWorld();
    std::vector<uint32_t> order(kInstancedNodes);
    for (auto _ : state)
    {
        // A fixed shuffle each time, so every iteration sorts the same input.
        for (uint32_t i = 0; i < kInstancedNodes; ++i)
            order[i] = (i * 7919u) % kInstancedNodes;
        std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
            const uint64_t ka = (uint64_t(world.meshOfNode[a]) << 32) | world.instancedItems[a].subMesh;
            const uint64_t kb = (uint64_t(world.meshOfNode[b]) << 32) | world.instancedItems[b].subMesh;
            return ka < kb;
        });
        benchmark::DoNotOptimize(order.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kInstancedNodes);
}
BENCHMARK(SortNodes10k);
} // namespace
