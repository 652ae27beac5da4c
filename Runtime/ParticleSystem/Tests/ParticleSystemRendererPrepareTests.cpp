// The renderer's preparation for a camera in a started engine: which renderers get geometry, the
// cache that keeps it for the same camera, the storage references the jobs hold, the layouts of
// the vertex streams and the split of a node into sub-draws.

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Kits/SystemShell/OpenGLES/GLContext.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlesCaps.h"
#include "Runtime/ParticleSystem/ParticleSystemGeometryJob.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/ParticleSystem/Tests/ParticleSystemTestSupport.h"
#include "Tests/Support/MesaGlesDevice.h"

namespace
{
class ParticleSystemRendererPrepare : public testing::Test
{
protected:
    void SetUp() override
    {
        GameObject* eye = CreateGameObjectWithTransform("ParticleEye");
        camera = static_cast<Camera*>(AddComponentChecked(*eye, 20, nullptr, nullptr));
        eye->QueryComponent<Transform>()->SetPosition(Vector3f(0, 0, -10));
        system = CreateTestSystem("Prepared", 77u);
        system->GetShapeModule().enabled = false;
        system->GetEmissionModule().rateOverTime.SetConstantScalar(100.0f);
        system->Play(false);
        system->UpdateNow(0, 0.1f);
        renderer = FindParticleSystemRenderer(system->GetGameObject());
        ASSERT_NE(nullptr, renderer);
        ASSERT_GT(system->GetParticleCount(), 0u);
    }
    void TearDown() override
    {
        if (system != nullptr)
            DestroyTestSystem(system);
        if (camera != nullptr)
            DestroyGameObjectHierarchy(camera->GetGameObject());
    }
    void Prepare(const Matrix4x4f& view)
    {
        BaseRenderer* list[1] = {renderer};
        ParticleSystemRenderer::PrepareRenderers(list, 1, *camera, view);
        GetGfxDevice().EndAllGeometryJobs();
    }
    int32_t References() const { return system->GetParticles().refCount.load(); }

    Camera* camera = nullptr;
    ParticleSystem* system = nullptr;
    ParticleSystemRenderer* renderer = nullptr;
};
// With a GLES device on a surfaceless Mesa context: the geometry jobs run into its DynamicVBO.
class ParticleSystemRendererPrepareDrawn : public ParticleSystemRendererPrepare
{
protected:
    void SetUp() override
    {
        if (!mesa.Open(kGlesLevelES3))
            GTEST_SKIP() << "no surfaceless Mesa context";
        ASSERT_NE(mesa.device, nullptr);
        device = mesa.device.get();
        ParticleSystemRendererPrepare::SetUp();
    }
    void TearDown() override
    {
        if (device == nullptr)
            return;
        device->EndAllGeometryJobs();
        ParticleSystemRendererPrepare::TearDown();
        mesa.Close();
    }
    MesaGlesDevice mesa;
    GfxDeviceGLES* device = nullptr;
};
} // namespace

TEST_F(ParticleSystemRendererPrepareDrawn, SameCameraReusesAndTheSmallestStepRebuilds)
{
    const Matrix4x4f view = camera->GetWorldToCameraMatrix();
    const int32_t before = References();
    Prepare(view);
    const DynamicVBOChunkHandle first = renderer->GetGeometryChunk();
    ASSERT_TRUE(GetGfxDevice().GetDynamicVBO()->IsHandleValid(first));
    EXPECT_EQ(system->GetParticleCount(), renderer->GetPreparedParticleCount());
    // The job dropped its reference when it ended.
    EXPECT_EQ(before, References());

    Prepare(view);
    EXPECT_EQ(first.handle, renderer->GetGeometryChunk().handle) << "unchanged camera: the geometry is kept";

    Matrix4x4f moved = view;
    moved.Get(0, 3) = std::nextafter(moved.Get(0, 3), 1.0f);
    Prepare(moved);
    EXPECT_NE(first.handle, renderer->GetGeometryChunk().handle) << "one float step is another camera";
}

TEST_F(ParticleSystemRendererPrepareDrawn, ModeNoneBuildsNothingAndTakesNoReference)
{
    renderer->SetRenderMode(ParticleSystemRenderer::kRenderNone);
    const int32_t before = References();
    BaseRenderer* list[1] = {renderer};
    ParticleSystemRenderer::PrepareRenderers(list, 1, *camera, camera->GetWorldToCameraMatrix());
    EXPECT_EQ(before, References());
    EXPECT_FALSE(GetGfxDevice().GetDynamicVBO()->IsHandleValid(renderer->GetGeometryChunk()));
    EXPECT_EQ(0u, renderer->GetPreparedParticleCount());
    GetGfxDevice().EndAllGeometryJobs();
}

TEST_F(ParticleSystemRendererPrepare, LayoutsFollowTheStreamMask)
{
    struct Case
    {
        bool custom;
        int32_t mask;
        uint32_t stride;
        uint32_t texCoordChannels; // shader channels 3-6 present
    };
    const Case cases[] = {
        {false, 27, 36, 1u},
        {false, 0x3FFF, 36, 1u}, // without custom streams the default layout is written
        {true, 27 | (1 << 5), 52, 3u},
        {true, 1 | (1 << 2), 28, 0u},
        {true, 2, 24, 0u}, // a position is always laid out
        // Six texture-coordinate attributes: channels 0-3, the last three all on channel 3.
        {true, 1 | (1 << 4) | (1 << 5) | (1 << 6) | (1 << 7) | (1 << 8) | (1 << 9), 12 + 8 + 16 + 16 + 12 + 12 + 12,
         15u},
    };
    for (const Case& c : cases)
    {
        renderer->m_UseCustomVertexStreams = c.custom;
        renderer->m_VertexStreamMask = c.mask;
        ParticleSystemRenderer::UpdateVertexLayout(*renderer);
        EXPECT_EQ(c.stride, renderer->GetVertexStride()) << c.mask;
        EXPECT_EQ(c.stride, GetParticleVertexStride(renderer->GetLayoutMask())) << "the kernels write the layout";
        uint32_t texCoords = 0;
        for (int k = 0; k < 4; ++k)
            if (renderer->GetVertexChannels().channels[3 + k].dimension != 0)
                texCoords |= 1u << k;
        EXPECT_EQ(c.texCoordChannels, texCoords) << c.mask;
    }
    // The last of six lands on channel 3 with its own format (velocity: float × 3 at offset 76).
    EXPECT_EQ(3, renderer->GetVertexChannels().channels[6].dimension);
    EXPECT_EQ(76, renderer->GetVertexChannels().channels[6].offset);
}

TEST_F(ParticleSystemRendererPrepare, AJobOutlivesItsDestroyedSystemAndFreesTheStorage)
{
    // The preparation's record: the group and a camera; the system goes before the job runs.
    ParticleSystemGeometryJob job;
    std::memset(static_cast<void*>(&job), 0, sizeof(job));
    job.group = system->AcquireRenderGroup();
    ParticleSystemRenderer::SetupJobTransforms(*renderer, *system, *camera, camera->GetWorldToCameraMatrix(), job,
                                               10.0f);
    ParticleSystemRendererData::Copy(job, *renderer);
    DestroyTestSystem(system);
    system = nullptr;
    FlushBatchDeleteObjects();
    ASSERT_EQ(1, job.group.particles->refCount.load());
    // Sized for the particles it had; the emptied storage leaves empty quads, never old bytes.
    std::vector<uint8_t> vertices(8 * 36, 0xCD);
    DynamicVBOGeometryJobData entry = {vertices.data(), nullptr, 8, 0, 36};
    ParticleGeometryJobList list = {&job, 1};
    DynamicVBOGeometryJobSet set = {&entry, &list, 0};
    ParticleSystemGeometryJob::Run(&set, 0);
    EXPECT_EQ(nullptr, job.group.particles) << "the last reference freed the storage and the modules";
    for (uint8_t b : vertices)
        EXPECT_EQ(0, b);
}

TEST(ParticleSystemRendererDraws, NodesSplitIntoSubDrawsOfTheBatchLimit)
{
    struct Case
    {
        uint32_t particles;
        std::vector<uint32_t> draws;
    };
    const Case cases[] = {{40000, {16384, 16384, 7232}}, {16384, {16384}}, {5, {5}}, {0, {}}};
    for (const Case& c : cases)
    {
        ParticleSystemRenderNodeData data = {};
        data.particleCount = c.particles;
        data.vertexStride = 36;
        data.vertexByteOffset = 720;
        dynamic_array<DynamicVBODrawRange> draws(kMemTempAlloc);
        ParticleSystemRenderer::CollectBillboardDraws(data, draws);
        ASSERT_EQ(c.draws.size(), draws.size()) << c.particles;
        uint32_t offset = 720;
        for (size_t i = 0; i < draws.size(); ++i)
        {
            EXPECT_EQ(4 * c.draws[i], draws[i].vertexCount);
            EXPECT_EQ(6 * c.draws[i], draws[i].indexCount);
            EXPECT_EQ(offset, draws[i].firstVertexByte);
            EXPECT_EQ(0u, draws[i].firstIndexByte);
            offset += 4 * c.draws[i] * 36;
        }
    }
}
