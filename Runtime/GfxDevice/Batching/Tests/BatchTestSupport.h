#pragma once
// What the batcher tests share: a device that records draws, batching modes, world matrices,
// property sheets and the job sets of dynamic batches; and a fixture that builds render-node
// queues by hand from small meshes.

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/Batching/RenderNodeBatches.h"
#include "Runtime/GfxDevice/Tests/RecordingDynamicDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshRenderingData.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

class TracingDevice : public RecordingDynamicDevice
{
public:
    void SetBatchingMode(int32_t mode) override { trace.push_back("mode " + std::to_string(mode)); }
    void SetWorldMatrixAndType(const Matrix4x4f& matrix, uint32_t type) override
    {
        RecordingDynamicDevice::SetWorldMatrixAndType(matrix, type);
        worlds.push_back(matrix);
        trace.push_back("world " + std::to_string(type));
    }
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int32_t streamCount,
                     const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration) override
    {
        RecordingDynamicDevice::DrawBuffers(indexBuffer, streams, streamCount, ranges, rangeCount, declaration);
        trace.push_back("draw");
    }
    void ScheduleDynamicVBOGeometryJobs(DynamicVBOGeometryJobFunc* function, DynamicVBOGeometryJobReleaseFunc* release,
                                        DynamicVBOGeometryJobSet* set, uint32_t count, int32_t topology,
                                        DynamicVBOChunkHandle* outChunk) override
    {
        std::vector<DynamicVBOGeometryJobData> entries(set->entries, set->entries + count);
        jobSets.push_back(entries);
        RecordingDynamicDevice::ScheduleDynamicVBOGeometryJobs(function, release, set, count, topology, outChunk);
    }
    void SetShaderPropertiesShared(const ShaderPropertySheet& sheet) override
    {
        sharedSheets.push_back(std::make_unique<ShaderPropertySheet>(kMemTempAlloc, sheet));
        trace.push_back("shared");
    }
    void SetShaderPropertiesCopied(const ShaderPropertySheet& sheet) override
    {
        copiedSheets.push_back(std::make_unique<ShaderPropertySheet>(kMemTempAlloc, sheet));
        trace.push_back("copied");
    }
    void SetOddNegativeScale(bool odd) override
    {
        RecordingDynamicDevice::SetOddNegativeScale(odd);
        windings.push_back(odd);
    }
    void ReleaseSharedMeshData(ThreadSharedObject* data) override
    {
        ++meshReleases;
        RecordingDynamicDevice::ReleaseSharedMeshData(data);
    }

    std::vector<std::string> trace;
    std::vector<Matrix4x4f> worlds;
    std::vector<bool> windings; // odd negative scale, per call
    std::vector<std::vector<DynamicVBOGeometryJobData>> jobSets;
    std::vector<std::unique_ptr<ShaderPropertySheet>> sharedSheets;
    std::vector<std::unique_ptr<ShaderPropertySheet>> copiedSheets;
    int meshReleases = 0;
};

class BatchTest : public testing::Test
{
public:
    void SetUp() override;
    void TearDown() override;

    // A mesh of `vertices` vertices along x (position only unless channels are added) with one
    // sub-mesh of `indices` indices cycling through the vertices.
    Mesh* MakeMesh(uint32_t vertices, uint32_t indices, int32_t topology = kPrimitiveTriangles);
    // Sub-mesh i: `indicesEach` indices over its own `verticesEach` vertices, one after the other.
    Mesh* MakeCombined(uint32_t subMeshes, uint32_t verticesEach, uint32_t indicesEach);
    // Appends a node drawing `mesh`; returns its index.
    uint32_t AddNode(Mesh* mesh, const Matrix4x4f& world = Matrix4x4f::identity, uint32_t transformType = 0);
    RenderNode& Node(uint32_t index) { return queue.GetNode(index); }
    // Draws items through the batch hook.
    void Draw(const std::vector<RenderNodeBatchItem>& items, uint32_t channels = 1, bool batching = true);
    size_t Count(const std::string& event) const;

    TracingDevice device;
    RenderNodeQueue queue{kMemRenderer};
    std::deque<MeshRenderingData> captured;
    std::vector<Mesh*> meshes;
};
