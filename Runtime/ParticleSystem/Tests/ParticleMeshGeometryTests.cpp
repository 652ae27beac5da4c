// Mesh particles in a started engine: the ranges a renderer's particles are split into, the
// per-particle mesh pick shared by the ranges and the job, the job's vertices and indices, and
// the draws of a mesh node.

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Core/Callbacks/LogCallbacks.h"
#include "Runtime/GfxDevice/Tests/RecordingDynamicDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/ParticleSystem/ParticleMeshGeometry.h"
#include "Runtime/ParticleSystem/ParticleSystemGeometryJob.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/ParticleSystem/Tests/ParticleSystemTestSupport.h"

namespace
{
std::vector<std::string> s_Logged;
void RecordLog(const char* message, const char*, LogType, bool)
{
    s_Logged.push_back(message);
}

class ParticleMeshGeometry : public testing::Test
{
protected:
    void SetUp() override
    {
        system = CreateTestSystem("MeshParticles", 5u);
        renderer = FindParticleSystemRenderer(system->GetGameObject());
        ASSERT_NE(renderer, nullptr);
        renderer->SetRenderMode(ParticleSystemRenderer::kRenderMesh);
    }
    void TearDown() override
    {
        DestroyTestSystem(system);
        for (Mesh* mesh : meshes)
            DestroyObjectChecked(mesh, true);
    }
    // A mesh of n vertices along x with normals and the triangles (0, 1, 2), (1, 2, 3), ….
    Mesh* MakeMesh(uint32_t n, bool colors = false)
    {
        Mesh* mesh = NewMesh();
        meshes.push_back(mesh);
        std::vector<Vector3f> positions(n), normals(n, Vector3f(0, 0, 1));
        for (uint32_t v = 0; v < n; ++v)
            positions[v] = Vector3f(float(v), float(v % 2), 0);
        mesh->SetVertices(positions.data(), n);
        mesh->SetNormals(normals.data(), n);
        if (colors)
        {
            std::vector<ColorRGBA32> c(n, ColorRGBA32(255, 0, 127, 255));
            mesh->SetColors32(c.data(), n);
        }
        std::vector<uint32_t> indices;
        for (uint32_t t = 0; t + 2 < std::min<uint32_t>(n, 8); ++t)
            indices.insert(indices.end(), {t, t + 1, t + 2});
        mesh->SetSubMeshCount(1, false);
        mesh->SetIndices32(indices.data(), uint32_t(indices.size()), 0, kPrimitiveTriangles, true);
        return mesh;
    }
    void UseMeshes(const std::vector<Mesh*>& list)
    {
        for (size_t m = 0; m < list.size(); ++m)
            renderer->m_Mesh[m] = ParticleMeshPPtr(list[m]->GetInstanceID());
        renderer->UpdateCachedMeshes();
    }
    // n particles at x = i, size 1, seeds 100 + 7i.
    void SetParticles(size_t n)
    {
        ParticleSystemParticles& p = system->GetParticles();
        p.Reserve((n + 31) & ~size_t(31));
        p.ResizeArrays(n);
        p.AddAxisOfRotation();
        for (size_t i = 0; i < n; ++i)
        {
            for (int c = 0; c < 3; ++c)
                p.position[c][i] = p.velocity[c][i] = p.animatedVelocity[c][i] = 0.0f;
            p.position[0][i] = float(i);
            p.axisOfRotation[0][i] = p.axisOfRotation[2][i] = 0.0f;
            p.axisOfRotation[1][i] = 1.0f;
            p.rotation[2][i] = 0.0f;
            p.size[0][i] = 1.0f;
            p.color[i] = ColorRGBA32(255, 255, 255, 255);
            p.randomSeed[i] = uint32_t(100 + 7 * i);
            p.lifePercent[i] = 50.0f;
            p.lifetimeReciprocal[i] = 1.0f;
        }
        p.PadToMultipleOf4();
    }

    ParticleSystem* system = nullptr;
    ParticleSystemRenderer* renderer = nullptr;
    std::vector<Mesh*> meshes;
};
} // namespace

TEST_F(ParticleMeshGeometry, BuildMeshParticleRangesAsATable)
{
    struct Case
    {
        uint32_t vertices;
        size_t particles;
        uint16_t expectedRanges;
        std::vector<int32_t> firstParticles; // the particle ending each range
        bool warns;
    };
    const Case cases[] = {
        // 65 x 1000 = 65000; the 66th would reach 66000.
        {1000, 70, 2, {65, 70}, false},
        {100, 10, 1, {10}, false},
        // One particle a range; particles 9 to 20 do not fit into eight.
        {40000, 20, 8, {1, 2, 3, 4, 5, 6, 7, 8}, true},
    };
    LogCallbacks::Register(&RecordLog);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.vertices);
        s_Logged.clear();
        UseMeshes({MakeMesh(c.vertices)});
        SetParticles(c.particles);
        MeshParticleRanges ranges;
        ParticleSystemRenderer::BuildMeshParticleRanges(*renderer, ranges, *system);
        ASSERT_EQ(ranges.meshCount, 1);
        EXPECT_EQ(ranges.maxMeshVertexCount, int32_t(c.vertices));
        ASSERT_EQ(ranges.rangeCount, c.expectedRanges);
        for (uint16_t j = 0; j < ranges.rangeCount; ++j)
        {
            EXPECT_EQ(ranges.rangeFirstParticle[j], c.firstParticles[j]);
            EXPECT_EQ(ranges.rangeVertexEnd[j], c.firstParticles[j] * int32_t(c.vertices));
            EXPECT_EQ(ranges.rangeIndexEnd[j], c.firstParticles[j] * 18);
        }
        const bool warned = !s_Logged.empty() && s_Logged.back().find("too many vertices") != std::string::npos;
        EXPECT_EQ(warned, c.warns);
        if (c.warns)
        {
            EXPECT_NE(s_Logged.back().find("(800000 exceeds limit of 524280)"), std::string::npos) << s_Logged.back();
        }
        EXPECT_GE(ranges.meshes[0].data->GetRefCount(), 2) << "the ranges hold the mesh data";
        ranges.ReleaseMeshes();
        EXPECT_EQ(ranges.meshCount, 0);
    }
    LogCallbacks::Unregister(&RecordLog);
}

TEST_F(ParticleMeshGeometry, TwoMeshesPickAlikeInTheRangesAndTheJob)
{
    UseMeshes({MakeMesh(3), MakeMesh(9, true)});
    SetParticles(40);
    MeshParticleRanges ranges;
    ParticleSystemRenderer::BuildMeshParticleRanges(*renderer, ranges, *system);
    ASSERT_EQ(ranges.meshCount, 2);
    ASSERT_EQ(ranges.rangeCount, 1);
    // Both meshes are picked, each particle's by its seed alone.
    uint32_t picks[2] = {0, 0};
    uint32_t vertices = 0;
    for (size_t i = 0; i < 40; ++i)
    {
        const uint32_t m = PickParticleMesh(uint32_t(100 + 7 * i), 2);
        ++picks[m];
        vertices += m == 0 ? 3 : 9;
    }
    EXPECT_GT(picks[0], 5u);
    EXPECT_GT(picks[1], 5u);
    EXPECT_EQ(ranges.TotalVertices(), vertices);

    // The job writes exactly the counted vertices: the last one is the last particle's mesh's last.
    ParticleSystemGeometryJob job;
    std::memset(static_cast<void*>(&job), 0, sizeof(job));
    job.meshRanges = ranges;
    job.meshCount = ranges.meshCount;
    job.simulationToWorld.SetIdentity();
    job.viewMatrix.SetIdentity();
    job.cameraToWorld.SetIdentity();
    job.simulationToView.SetIdentity();
    job.emitterScale = Vector3f(1, 1, 1);
    job.flags = 1u | (1u << ParticleSystemGeometryJob::kTilesYShift) | ParticleSystemGeometryJob::kLocalSpaceBit;
    job.rendererData.renderMode = ParticleSystemRenderer::kRenderMesh;
    job.rendererData.vertexStreamMask = kParticleStreamPosition | kParticleStreamNormal | kParticleStreamColor;
    job.meshVertexStride = 28;
    const ParticleSystemParticles& particles = system->GetParticles();
    ParticleRenderValues values;
    values.Allocate(particles, nullptr, 0);
    ParticleSystemGeometryJob::Prepare(job.group, values, particles, job, job.rendererData);
    std::vector<uint8_t> out(size_t(vertices) * 28 + 28, 0xCD);
    std::vector<uint16_t> indices(ranges.TotalIndices() + 1, 0xABCD);
    GenerateMeshParticles(out.data(), vertices, indices.data(), ranges.TotalIndices(), job, particles, values);
    values.Free();
    struct Vertex
    {
        Vector3f position, normal;
        ColorRGBA32 color;
    };
    auto at = [&](size_t v) {
        Vertex x;
        std::memcpy(&x, out.data() + v * 28, sizeof(x));
        return x;
    };
    const uint32_t lastMesh = PickParticleMesh(uint32_t(100 + 7 * 39), 2);
    const Vertex last = at(vertices - 1);
    EXPECT_FLOAT_EQ(last.position.x, 39.0f + (lastMesh == 0 ? 2.0f : 8.0f));
    EXPECT_EQ(out[size_t(vertices) * 28], 0xCD) << "nothing past the counted vertices";
    EXPECT_EQ(indices.back(), 0xABCD);
    // The second mesh's vertex colours tint the white particle.
    const Vertex first = at(0);
    const bool firstColoured = PickParticleMesh(100, 2) == 1;
    EXPECT_EQ(first.color.g, firstColoured ? 0 : 255);
    ranges.ReleaseMeshes();
}

TEST_F(ParticleMeshGeometry, AgedParticlesAreZeroSizedAndIndicesFollowTheirRange)
{
    UseMeshes({MakeMesh(4)});
    SetParticles(3);
    ParticleSystemParticles& p = system->GetParticles();
    p.lifePercent[1] = 100.0f;
    p.size[0][2] = 2.0f;
    MeshParticleRanges ranges;
    ParticleSystemRenderer::BuildMeshParticleRanges(*renderer, ranges, *system);
    ParticleSystemGeometryJob job;
    std::memset(static_cast<void*>(&job), 0, sizeof(job));
    job.meshRanges = ranges;
    job.meshCount = 1;
    job.simulationToWorld.SetIdentity();
    job.emitterScale = Vector3f(1, 1, 1);
    job.flags = 1u | (1u << ParticleSystemGeometryJob::kTilesYShift) | ParticleSystemGeometryJob::kLocalSpaceBit;
    job.rendererData.renderMode = ParticleSystemRenderer::kRenderMesh;
    job.rendererData.vertexStreamMask = kParticleStreamPosition;
    job.meshVertexStride = 12;
    ParticleRenderValues values;
    values.Allocate(p, nullptr, 0);
    ParticleSystemGeometryJob::Prepare(job.group, values, p, job, job.rendererData);
    std::vector<Vector3f> out(12);
    std::vector<uint16_t> indices(18);
    GenerateMeshParticles(reinterpret_cast<uint8_t*>(out.data()), 12, indices.data(), 18, job, p, values);
    values.Free();
    // The dead particle: all four vertices at its centre, its triangles still there.
    for (int v = 4; v < 8; ++v)
        EXPECT_EQ(out[v].x, 1.0f);
    // The third at size 2: the mesh's x of 3 at 2 x 3 from its centre.
    EXPECT_EQ(out[11].x, 2.0f + 6.0f);
    EXPECT_EQ(out[11].y, 2.0f);
    const uint16_t expected[6] = {0, 1, 2, 1, 2, 3};
    for (int k = 0; k < 6; ++k)
    {
        EXPECT_EQ(indices[k], expected[k]);
        EXPECT_EQ(indices[6 + k], expected[k] + 4);
        EXPECT_EQ(indices[12 + k], expected[k] + 8);
    }
    ranges.ReleaseMeshes();
}

namespace
{
class WorldRecordingDevice : public RecordingDynamicDevice
{
public:
    void SetWorldMatrixAndType(const Matrix4x4f& matrix, uint32_t type) override
    {
        RecordingDynamicDevice::SetWorldMatrixAndType(matrix, type);
        types.push_back(type);
    }
    std::vector<uint32_t> types;
};
} // namespace

TEST(ParticleSystemRenderer, MeshNodesDrawEveryRangeAndMirroredOnesWithTypeFour)
{
    SavedGfxDevices saved;
    WorldRecordingDevice device;
    SetGfxDevice(&device);
    SetRealGfxDevice(&device);
    DynamicVBO& vbo = *device.GetDynamicVBO();
    DynamicVBOChunkHandle chunk = {nullptr, nullptr, DynamicVBO::kInvalidId, 0};
    ASSERT_TRUE(vbo.GetChunk(12, 3000, 3000, kPrimitiveTriangles, &chunk));
    vbo.ReleaseChunk(chunk, 3000, 3000);

    RenderNodeQueue queue(kMemRenderer);
    ParticleSystemRenderNodeData data[2];
    for (int n = 0; n < 2; ++n)
    {
        std::memset(static_cast<void*>(&data[n]), 0, sizeof(data[n]));
        data[n].chunk = chunk;
        data[n].particleCount = 30;
        data[n].vertexStride = 12;
        data[n].vertexByteOffset = 120;
        data[n].indexByteOffset = 40;
        data[n].simulationToWorld.SetIdentity();
        data[n].renderMode = ParticleSystemRenderer::kRenderMesh;
        data[n].channels.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
        data[n].channelMask = 1u << kShaderChannelVertex;
        data[n].oddNegativeScale = n == 1;
        data[n].meshRanges.rangeCount = 3;
        const int32_t vertexEnds[3] = {100, 250, 300}, indexEnds[3] = {150, 300, 330};
        for (int j = 0; j < 3; ++j)
        {
            data[n].meshRanges.rangeVertexEnd[j] = vertexEnds[j];
            data[n].meshRanges.rangeIndexEnd[j] = indexEnds[j];
        }
        queue.GetNodeStorage().resize_initialized(n + 1, RenderNode());
        queue.SetNodeCount(n + 1);
        queue.GetNode(n) = RenderNode();
        queue.GetNode(n).kindData = &data[n];
    }
    dynamic_array<DynamicVBODrawRange> draws(kMemTempAlloc);
    ParticleSystemRenderer::CollectMeshDraws(data[0], draws);
    ASSERT_EQ(draws.size(), 3u);
    const DynamicVBODrawRange expected[3] = {
        {12, 120, 100, 40, 150}, {12, 120 + 12 * 100, 150, 40 + 2 * 150, 150}, {12, 120 + 12 * 250, 50, 40 + 600, 30}};
    for (int j = 0; j < 3; ++j)
    {
        EXPECT_EQ(draws[j].firstVertexByte, expected[j].firstVertexByte);
        EXPECT_EQ(draws[j].vertexCount, expected[j].vertexCount);
        EXPECT_EQ(draws[j].firstIndexByte, expected[j].firstIndexByte);
        EXPECT_EQ(draws[j].indexCount, expected[j].indexCount);
    }

    const RenderNodeBatchItem items[2] = {{0, 0}, {1, 0}};
    ParticleSystemRenderer::DrawMeshParticleNodes(queue, items, 2, nullptr);
    EXPECT_EQ(device.draws.size(), 6u) << "three draws a node";
    ASSERT_GE(device.types.size(), 2u);
    EXPECT_EQ(device.types[device.types.size() - 2], 0u);
    EXPECT_EQ(device.types.back(), uint32_t(kOddNegativeScaleTransform));
    saved.Restore();
}

TEST(ParticleSystemRenderer, ATrailPassDrawsOnlyTheTrailsInOneDraw)
{
    SavedGfxDevices saved;
    WorldRecordingDevice device;
    SetGfxDevice(&device);
    SetRealGfxDevice(&device);
    DynamicVBO& vbo = *device.GetDynamicVBO();
    DynamicVBOChunkHandle billboards = {nullptr, nullptr, DynamicVBO::kInvalidId, 0};
    DynamicVBOChunkHandle trails = {nullptr, nullptr, DynamicVBO::kInvalidId, 0};
    ASSERT_TRUE(vbo.GetChunk(36, 400, 0, kPrimitiveQuads, &billboards));
    vbo.ReleaseChunk(billboards, 400, 0);
    ASSERT_TRUE(vbo.GetChunk(24, 100, 0, kPrimitiveTriangleStrip, &trails));
    vbo.ReleaseChunk(trails, 100, 0);

    RenderNodeQueue queue(kMemRenderer);
    // Two nodes with trails, one without any.
    const uint32_t trailCounts[3] = {20, 0, 30};
    ParticleSystemRenderNodeData data[3];
    for (int n = 0; n < 3; ++n)
    {
        std::memset(static_cast<void*>(&data[n]), 0, sizeof(data[n]));
        data[n].chunk = billboards;
        data[n].particleCount = 10;
        data[n].vertexStride = 36;
        data[n].renderMode = ParticleSystemRenderer::kRenderBillboard;
        data[n].trailChunk = trails;
        data[n].trailVertexCount = trailCounts[n];
        data[n].trailVertexByteOffset = n == 2 ? 24 * 20 : 0;
        queue.GetNodeStorage().resize_initialized(n + 1, RenderNode());
        queue.SetNodeCount(n + 1);
        queue.GetNode(n) = RenderNode();
        queue.GetNode(n).kindData = &data[n];
    }
    const RenderNodeBatchItem trailPass[3] = {{0, 1}, {1, 1}, {2, 1}};
    ParticleSystemRenderer::DrawBillboardNodes(queue, trailPass, 3, nullptr);
    ASSERT_EQ(device.draws.size(), 1u) << "the trails only, in one draw";
    EXPECT_EQ(device.draws[0].stride, 24u);
    ASSERT_EQ(device.draws[0].ranges.size(), 2u);
    EXPECT_EQ(device.draws[0].ranges[0].vertexCount, 20u);
    EXPECT_EQ(device.draws[0].ranges[1].vertexCount, 30u);
    EXPECT_EQ(device.draws[0].ranges[1].firstVertex - device.draws[0].ranges[0].firstVertex, 20u);

    // The particle pass draws the billboards and no trails.
    device.draws.clear();
    const RenderNodeBatchItem particlePass[3] = {{0, 0}, {1, 0}, {2, 0}};
    ParticleSystemRenderer::DrawBillboardNodes(queue, particlePass, 3, nullptr);
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.draws[0].stride, 36u);
    saved.Restore();
}

TEST_F(ParticleMeshGeometry, CustomStreamsWriteTheSameGeometryAndTheirValues)
{
    UseMeshes({MakeMesh(5, true)});
    SetParticles(6);
    ParticleSystemParticles& p = system->GetParticles();
    for (size_t i = 0; i < 6; ++i)
    {
        p.rotation[2][i] = 0.3f * float(i);
        p.size[0][i] = 1.0f + 0.5f * float(i);
    }
    MeshParticleRanges ranges;
    ParticleSystemRenderer::BuildMeshParticleRanges(*renderer, ranges, *system);
    auto run = [&](uint32_t mask, uint32_t stride) {
        ParticleSystemGeometryJob job;
        std::memset(static_cast<void*>(&job), 0, sizeof(job));
        job.meshRanges = ranges;
        job.meshCount = 1;
        job.simulationToWorld.SetIdentity();
        job.emitterScale = Vector3f(1, 1, 1);
        job.flags = 1u | (1u << ParticleSystemGeometryJob::kTilesYShift) | ParticleSystemGeometryJob::kLocalSpaceBit;
        job.rendererData.renderMode = ParticleSystemRenderer::kRenderMesh;
        job.rendererData.vertexStreamMask = mask;
        job.meshVertexStride = stride;
        ParticleRenderValues values;
        values.Allocate(p, nullptr, 0);
        ParticleSystemGeometryJob::Prepare(job.group, values, p, job, job.rendererData);
        std::vector<uint8_t> out(size_t(30) * stride);
        std::vector<uint16_t> indices(ranges.TotalIndices());
        GenerateMeshParticles(out.data(), 30, indices.data(), uint32_t(indices.size()), job, p, values);
        values.Free();
        return out;
    };
    const uint32_t plainMask = kParticleStreamPosition | kParticleStreamNormal | kParticleStreamColor;
    const std::vector<uint8_t> plain = run(plainMask, 28);
    // The size and centre streams come after the colour (texture-coordinate channels).
    const std::vector<uint8_t> custom = run(plainMask | kParticleStreamCenterAndVertexID | kParticleStreamSize, 56);
    for (size_t v = 0; v < 30; ++v)
    {
        EXPECT_EQ(std::memcmp(plain.data() + 28 * v, custom.data() + 56 * v, 28), 0) << "vertex " << v;
        float centre[4], size[3];
        std::memcpy(centre, custom.data() + 56 * v + 28, 16);
        std::memcpy(size, custom.data() + 56 * v + 44, 12);
        const size_t particle = v / 5;
        EXPECT_EQ(centre[0], float(particle));
        EXPECT_EQ(centre[3], float(v % 5)) << "the vertex index within the mesh";
        EXPECT_EQ(size[0], 1.0f + 0.5f * float(particle));
    }
    ranges.ReleaseMeshes();
}

TEST_F(ParticleMeshGeometry, SortedOnlyWhenEveryMeshHasTheSameVertexCount)
{
    struct Case
    {
        const char* name;
        uint32_t secondMeshVertices;
        bool sorted;
    };
    const Case cases[] = {
        {"equal counts: oldest in front", 6, true},
        {"different counts: storage order", 9, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        UseMeshes({MakeMesh(6), MakeMesh(c.secondMeshVertices)});
        SetParticles(8);
        ParticleSystemParticles& p = system->GetParticles();
        for (size_t i = 0; i < 8; ++i)
            p.lifePercent[i] = 10.0f * float(7 - i); // particle 0 is the oldest
        MeshParticleRanges ranges;
        ParticleSystemRenderer::BuildMeshParticleRanges(*renderer, ranges, *system);
        ParticleSystemGeometryJob job;
        std::memset(static_cast<void*>(&job), 0, sizeof(job));
        job.meshRanges = ranges;
        job.meshCount = ranges.meshCount;
        job.simulationToWorld.SetIdentity();
        job.viewMatrix.SetIdentity();
        job.simulationToView.SetIdentity();
        job.cameraToWorld.SetIdentity();
        job.emitterScale = Vector3f(1, 1, 1);
        job.flags = 1u | (1u << ParticleSystemGeometryJob::kTilesYShift) | ParticleSystemGeometryJob::kLocalSpaceBit;
        job.rendererData.renderMode = ParticleSystemRenderer::kRenderMesh;
        job.rendererData.sortMode = ParticleSystemRenderer::kSortOldestInFront;
        job.rendererData.vertexStreamMask = kParticleStreamPosition;
        job.meshVertexStride = 12;
        ParticleRenderValues values;
        values.Allocate(p, nullptr, job.rendererData.sortMode);
        ParticleSystemGeometryJob::Prepare(job.group, values, p, job, job.rendererData);
        const uint32_t vertices = ranges.TotalVertices();
        std::vector<Vector3f> out(vertices, Vector3f(-1, -1, -1));
        std::vector<uint16_t> indices(ranges.TotalIndices());
        GenerateMeshParticles(reinterpret_cast<uint8_t*>(out.data()), vertices, indices.data(),
                              uint32_t(indices.size()), job, p, values);
        values.Free();
        // Each copy starts with the mesh's vertex 0, at its particle (particle i at x = i): the
        // oldest in front is drawn last, so sorted the order is 7 … 0.
        uint32_t v = 0;
        for (size_t k = 0; k < 8; ++k)
        {
            const size_t particle = c.sorted ? 7 - k : k;
            ASSERT_LT(v, vertices);
            EXPECT_EQ(out[v].x, float(particle)) << "copy " << k;
            v += PickParticleMesh(uint32_t(100 + 7 * particle), 2) == 0 ? 6 : c.secondMeshVertices;
        }
        EXPECT_EQ(v, vertices);
        ranges.ReleaseMeshes();
    }
}
