// Reflection probes: the default blend, per-renderer selection and weights, the render settings'
// hand-over, target resolutions and the request queues.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Camera/Probes/ReflectionProbeManager.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Tests/Support/LogRecorder.h"
#include "Tests/Support/StoredRecords.h"

namespace
{
// Probes placed by their box offset alone (no game object: the origin).
ReflectionProbe MakeProbe(const Vector3f& center, const Vector3f& size, int32_t importance)
{
    ReflectionProbe probe;
    probe.name = "Probe";
    probe.boxOffset = center;
    probe.boxSize = size;
    probe.importance = importance;
    return probe;
}

int32_t BlackCubeID()
{
    return int32_t(builtintex::GetBlackCubeTextureID());
}

struct ManagerScope
{
    ReflectionProbeManager manager;
};

// The built-in textures exist (made when absent, destroyed again after).
class ReflectionProbeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        made = builtintex::GetBlackCubeTexture() == nullptr;
        if (made)
            CreateBuiltinTextures();
        ASSERT_NE(nullptr, builtintex::GetBlackCubeTexture());
    }
    void TearDown() override
    {
        if (made)
            DestroyBuiltinTextures();
    }
    bool made = false;
};
} // namespace

TEST_F(ReflectionProbeTest, NoProbesGiveEveryRendererTheDefaultBlendOnTheBlackCube)
{
    ManagerScope scope;
    const ReflectionProbeData& data = scope.manager.GetProbeData();
    const float inf = std::numeric_limits<float>::infinity();
    for (int slot = 0; slot < 2; ++slot)
    {
        EXPECT_EQ(BlackCubeID(), data.defaultBlend.probes[slot].textureID);
        EXPECT_EQ(inf, data.defaultBlend.probes[slot].boxExtents.x);
        EXPECT_EQ(0.0f, data.defaultBlend.probes[slot].boxProjection);
    }
    EXPECT_EQ(0.0f, data.defaultBlend.weight);
    const ReflectionProbeBlend blend =
        SelectReflectionProbes(data, AABB(Vector3f(3, 0, 0), Vector3f(1, 1, 1)), -1, -1, 1);
    EXPECT_TRUE(ReflectionProbeBlendsEqual(data.defaultBlend, blend));
}

TEST_F(ReflectionProbeTest, TheDefaultReflectionIsSampledAtItsIntensity)
{
    ManagerScope scope;
    Cubemap* sky = builtintex::GetBlackCubeTexture();
    ASSERT_NE(nullptr, sky);
    scope.manager.SetDefaultReflection(sky->GetInstanceID(), 2.0f);
    const ReflectionProbeBlend& blend = scope.manager.GetProbeData().defaultBlend;
    EXPECT_EQ(int32_t(sky->GetTextureID()), blend.probes[0].textureID);
    EXPECT_EQ(GetReflectionTextureDecode(sky, 2.0f).x, blend.probes[0].hdrDecode.x);
    // An ID that resolves to nothing falls back to the black cube.
    scope.manager.SetDefaultReflection(987654, 1.0f);
    EXPECT_EQ(BlackCubeID(), scope.manager.GetProbeData().defaultBlend.probes[0].textureID);
}

TEST_F(ReflectionProbeTest, SelectionOrdersByImportanceOverlapThenDistance)
{
    struct Case
    {
        const char* what;
        ReflectionProbe a, b;
        AABB renderer;
        int32_t usage;
        int32_t expectedFirst; // 0 a, 1 b, -1 the default blend
        float expectedWeight;
    };
    const AABB unit(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    const Case cases[] = {
        {"overlaps no box", MakeProbe({10, 0, 0}, {2, 2, 2}, 1), MakeProbe({-10, 0, 0}, {2, 2, 2}, 1), unit, 1, -1, 0},
        {"higher importance wins over a larger overlap", MakeProbe({0, 0, 0}, {4, 4, 4}, 1),
         MakeProbe({1, 0, 0}, {2, 2, 2}, 2), unit, 1, 1, 0},
        {"equal importance, larger overlap first", MakeProbe({1.5f, 0, 0}, {2, 2, 2}, 1),
         MakeProbe({0.5f, 0, 0}, {2, 2, 2}, 1), unit, 1, 1, 0},
        {"equal importance, near-equal overlap: nearer centre first", MakeProbe({0, 0, 3}, {4, 4, 4}, 1),
         MakeProbe({0, 0, 1}, {4, 4, 4}, 1), unit, 1, 1, 0},
        {"usage 2, one probe over half the volume", MakeProbe({1, 0, 0}, {2, 2, 2}, 1),
         MakeProbe({10, 0, 0}, {1, 1, 1}, 1), unit, 2, 0, 0.5f},
        {"usage 1, one probe: weight 1", MakeProbe({1, 0, 0}, {2, 2, 2}, 1), MakeProbe({10, 0, 0}, {1, 1, 1}, 1), unit,
         1, 0, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ManagerScope scope;
        ReflectionProbe a = c.a, b = c.b;
        scope.manager.RegisterProbe(a);
        scope.manager.RegisterProbe(b);
        scope.manager.RebuildProbeData();
        const ReflectionProbeData& data = scope.manager.GetProbeData();
        const ReflectionProbeBlend blend = SelectReflectionProbes(data, c.renderer, -1, -1, c.usage);
        if (c.expectedFirst < 0)
        {
            EXPECT_TRUE(ReflectionProbeBlendsEqual(data.defaultBlend, blend));
            continue;
        }
        const ReflectionProbe& first = c.expectedFirst == 0 ? a : b;
        EXPECT_EQ(data.cubeBoxes[first.dataIndex].GetCenter(), blend.probes[0].boxCenter);
        if (c.expectedWeight > 0)
        {
            EXPECT_NEAR(c.expectedWeight, blend.weight, 1e-5f);
            // The second slot is the default reflection.
            EXPECT_EQ(std::numeric_limits<float>::infinity(), blend.probes[1].boxExtents.x);
        }
    }
}

TEST_F(ReflectionProbeTest, TwoProbesBlendByTheirOverlapsAndBoxProjectionEnclosesTheRenderer)
{
    ManagerScope scope;
    ReflectionProbe a = MakeProbe({1, 0, 0}, {2, 2, 2}, 1);     // right half of the renderer
    ReflectionProbe b = MakeProbe({-1.5f, 0, 0}, {2, 2, 2}, 1); // left quarter
    a.boxProjection = true;
    scope.manager.RegisterProbe(a);
    scope.manager.RegisterProbe(b);
    scope.manager.RebuildProbeData();
    const AABB renderer(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    const ReflectionProbeBlend blend = SelectReflectionProbes(scope.manager.GetProbeData(), renderer, -1, -1, 1);
    // Neither box holds the other: w0 / (w0 + w1) = 4 / (4 + 2).
    EXPECT_NEAR(4.0f / 6.0f, blend.weight, 1e-5f);
    // Slot 0 projects onto its box grown to the renderer: x from -1 to 2.
    EXPECT_NEAR(0.5f, blend.probes[0].boxCenter.x, 1e-6f);
    EXPECT_NEAR(1.5f, blend.probes[0].boxExtents.x, 1e-6f);
    EXPECT_NEAR(-1.5f, blend.probes[1].boxCenter.x, 1e-6f);
    // An anchor picks its probe alone at weight 1.
    const ReflectionProbeBlend anchored =
        SelectReflectionProbes(scope.manager.GetProbeData(), renderer, b.dataIndex, b.importance, 1);
    EXPECT_EQ(1.0f, anchored.weight);
    EXPECT_NEAR(-1.5f, anchored.probes[0].boxCenter.x, 1e-6f);
}

TEST_F(ReflectionProbeTest, CubeSamplesCarryTheBlendDistanceNeverNegative)
{
    ManagerScope scope;
    ReflectionProbe plain = MakeProbe({0, 0, 0}, {2, 2, 2}, 1);
    ReflectionProbe wide = MakeProbe({4, 0, 0}, {2, 2, 2}, 1);
    ReflectionProbe negative = MakeProbe({8, 0, 0}, {2, 2, 2}, 1);
    wide.blendDistance = 2.5f;
    negative.blendDistance = -3.0f;
    scope.manager.RegisterProbe(plain);
    scope.manager.RegisterProbe(wide);
    scope.manager.RegisterProbe(negative);
    scope.manager.RebuildProbeData();
    const ReflectionProbeData& data = scope.manager.GetProbeData();
    EXPECT_EQ(1.0f, data.cubeSamples[size_t(plain.dataIndex)].blendDistance) << "the default";
    EXPECT_EQ(2.5f, data.cubeSamples[size_t(wide.dataIndex)].blendDistance);
    EXPECT_EQ(0.0f, data.cubeSamples[size_t(negative.dataIndex)].blendDistance);
}

TEST_F(ReflectionProbeTest, ProbeTexturesFollowTheModeAndUnknownModesLogAnError)
{
    Cubemap* cube = builtintex::GetBlackCubeTexture();
    ReflectionProbe probe;
    probe.bakedTexture = PPtr<Texture>(cube);
    EXPECT_EQ(cube->GetInstanceID(), probe.GetTexture());
    probe.mode = ReflectionProbe::kModeRealtime;
    EXPECT_EQ(0, probe.GetTexture()); // no real-time texture yet
    probe.mode = ReflectionProbe::kModeCustom;
    EXPECT_EQ(0, probe.GetTexture());
    LogRecorder log;
    probe.mode = 7;
    EXPECT_EQ(0, probe.GetTexture());
    EXPECT_EQ(1u, log.Count(kLogTypeError, "Unknown probe mode: 7"));
}

TEST_F(ReflectionProbeTest, TargetResolutionsAreBroughtIntoRangeWithAWarning)
{
    struct Case
    {
        int32_t resolution, expected;
        const char* warning;
    };
    const Case cases[] = {
        {8, 16, "The minimum cubemap resolution is 16. The reflection probe 'Hall'"},
        {4096, 2048, "The maximum cubemap resolution is 2048. The reflection probe 'Hall'"},
        {256, 256, nullptr},
    };
    for (const Case& c : cases)
    {
        ReflectionProbe probe;
        probe.name = "Hall";
        probe.resolution = c.resolution;
        LogRecorder log;
        EXPECT_EQ(c.expected, ClampReflectionProbeResolution(probe, nullptr));
        EXPECT_EQ(c.warning != nullptr ? 1u : 0u, log.lines.size());
        if (c.warning != nullptr)
        {
            EXPECT_EQ(1u, log.Count(kLogTypeWarning, c.warning));
        }
    }
}

TEST_F(ReflectionProbeTest, RequestsQueueBySlicingAndAnUnregisteredProbeIsRefused)
{
    ManagerScope scope;
    ReflectionProbe faces = MakeProbe({0, 0, 0}, {2, 2, 2}, 1);
    ReflectionProbe whole = faces;
    ReflectionProbe loose = faces;
    faces.mode = whole.mode = ReflectionProbe::kModeRealtime;
    scope.manager.RegisterProbe(faces);
    scope.manager.RegisterProbe(whole);

    scope.manager.RequestUpdate(faces, 1, nullptr, false);
    EXPECT_EQ(8u, scope.manager.GetTimeSlicedRequestCount()); // six faces, two filters
    // A pending probe is not queued again unless forced.
    scope.manager.RequestUpdate(faces, 1, nullptr, false);
    EXPECT_EQ(8u, scope.manager.GetTimeSlicedRequestCount());

    scope.manager.RequestUpdate(whole, 2, nullptr, false);
    scope.manager.RequestUpdate(whole, 2, nullptr, true);
    EXPECT_EQ(1u, scope.manager.GetDirectRequestCount()); // never twice for one probe

    LogRecorder log;
    scope.manager.RequestUpdate(loose, 0, nullptr, false);
    EXPECT_EQ(1u, log.Count(kLogTypeWarning, "Attempting to update a disabled Reflection Probe."));
    EXPECT_EQ(8u, scope.manager.GetTimeSlicedRequestCount());
}

TEST_F(ReflectionProbeTest, WithoutRealtimeProbesInTheQualityLevelRequestsWaitAndNothingRenders)
{
    ManagerScope scope;
    QualitySettings* quality = GetQualitySettingsPtr();
    const bool hadQuality = quality != nullptr;
    const bool saved = hadQuality && quality->GetCurrent().realtimeReflectionProbes;
    if (hadQuality)
        quality->m_QualitySettings[quality->GetCurrentIndex()].realtimeReflectionProbes = false;
    ReflectionProbe probe = MakeProbe({0, 0, 0}, {2, 2, 2}, 1);
    probe.mode = ReflectionProbe::kModeRealtime;
    probe.refreshMode = 1;
    scope.manager.RegisterProbe(probe);
    scope.manager.QueueEveryFrameProbes();
    EXPECT_FALSE(scope.manager.ProcessRequests());
    EXPECT_EQ(0, scope.manager.GetRealtimeProbesSetting());
    EXPECT_EQ(3u, scope.manager.GetTimeSlicedRequestCount());
    EXPECT_EQ(0, scope.manager.GetFaceRenderCount());
    if (hadQuality)
        quality->m_QualitySettings[quality->GetCurrentIndex()].realtimeReflectionProbes = saved;
}

TEST_F(ReflectionProbeTest, TheRenderSettingsHandTheirDefaultReflectionOver)
{
    ASSERT_NE(nullptr, GetReflectionProbeManager());
    RenderSettings* settings = NewObject<RenderSettings>();
    settings->ResetToDefaults();
    Cubemap* cube = builtintex::GetBlackCubeTexture();
    settings->SetDefaultReflectionMode(0);
    settings->SetGeneratedSkyboxReflection(cube->GetInstanceID());
    settings->ApplyRenderSettings();
    EXPECT_EQ(cube->GetInstanceID(), GetReflectionProbeManager()->GetDefaultReflection());
    EXPECT_EQ(settings->GetReflectionIntensity(), GetReflectionProbeManager()->GetDefaultIntensity());
    EXPECT_EQ(int32_t(cube->GetTextureID()),
              GetReflectionProbeManager()->GetProbeData().defaultBlend.probes[0].textureID);
    // Removing the skybox drops the generated reflection: none, which samples the black cube.
    settings->SetSkyboxMaterial(nullptr);
    EXPECT_EQ(0, GetReflectionProbeManager()->GetDefaultReflection());
    EXPECT_EQ(BlackCubeID(), GetReflectionProbeManager()->GetProbeData().defaultBlend.probes[0].textureID);
    DestroyObjectChecked(settings, true);
}

namespace
{
// Quality settings with real-time probes on, and render settings with a bounce count, installed
// as the engine's managers for the test.
struct ManagersScope
{
    explicit ManagersScope(int32_t bounces)
    {
        previousQuality = GetGlobalManager(ManagerContext::kQualitySettings);
        previousSettings = GetGlobalManager(ManagerContext::kRenderSettings);
        quality = NewObject<QualitySettings>();
        for (QualitySetting& level : quality->m_QualitySettings)
            level.realtimeReflectionProbes = true;
        settings = NewObject<RenderSettings>();
        settings->ResetToDefaults();
        settings->SetReflectionBounces(bounces);
        SetManagerPtrInContext(ManagerContext::kQualitySettings, quality);
        SetManagerPtrInContext(ManagerContext::kRenderSettings, settings);
    }
    ~ManagersScope()
    {
        SetManagerPtrInContext(ManagerContext::kQualitySettings, previousQuality);
        SetManagerPtrInContext(ManagerContext::kRenderSettings, previousSettings);
        DestroyObjectChecked(settings, true);
        DestroyObjectChecked(quality, true);
    }
    Object* previousQuality;
    Object* previousSettings;
    QualitySettings* quality;
    RenderSettings* settings;
};
} // namespace

TEST_F(ReflectionProbeTest, UpdatesRunOneRequestPerFrameOrAllAtOncePerBounce)
{
    for (int32_t bounces : {1, 2})
    {
        SCOPED_TRACE(bounces);
        ManagersScope managers(bounces);
        ManagerScope scope;
        ReflectionProbe probe = MakeProbe({0, 0, 0}, {2, 2, 2}, 1);
        probe.name = "Hall";
        probe.resolution = 16;
        probe.mode = ReflectionProbe::kModeRealtime;
        probe.refreshMode = 2; // on request
        probe.hdr = false;
        scope.manager.RegisterProbe(probe);
        scope.manager.RebuildProbeData(); // as every frame does

        // This test device makes no render targets: the bookkeeping is what is checked here.
        // Slicing 2: one processing step renders and finishes once per bounce.
        scope.manager.RequestUpdate(probe, 2, nullptr, false);
        EXPECT_TRUE(scope.manager.ProcessRequests());
        EXPECT_EQ(bounces, scope.manager.GetFaceRenderCount());
        EXPECT_EQ(bounces, scope.manager.GetFinishedUpdateCount());
        EXPECT_FALSE(probe.pending);
        EXPECT_FALSE(probe.updateInProgress);
        EXPECT_NE(0, probe.GetTexture()); // the owned real-time texture now shows
        ASSERT_GE(probe.dataIndex, 0);
        const RenderTexture* shown = probe.realtimeTexture.Resolve();
        ASSERT_NE(nullptr, shown);
        EXPECT_EQ(int32_t(shown->GetTextureID()), scope.manager.GetProbeData().cubeSamples[probe.dataIndex].textureID);

        // Slicing 0: faces, first mips, then the rest and the finish, one per frame.
        scope.manager.RequestUpdate(probe, 0, nullptr, false);
        EXPECT_FALSE(scope.manager.ProcessRequests());
        EXPECT_FALSE(scope.manager.ProcessRequests());
        EXPECT_EQ(bounces, scope.manager.GetFinishedUpdateCount());
        EXPECT_TRUE(scope.manager.ProcessRequests());
        EXPECT_EQ(bounces + 1, scope.manager.GetFinishedUpdateCount());
        EXPECT_EQ(0u, scope.manager.GetTimeSlicedRequestCount());
        // The render targets went back to the pool, free for the next update.
        EXPECT_EQ(1, scope.manager.GetRenderDataPoolSize());
        scope.manager.ReleaseFreeRenderData(true);
        EXPECT_EQ(0, scope.manager.GetRenderDataPoolSize());
        if (RenderTexture* owned = probe.realtimeTexture.Resolve())
            DestroyObjectChecked(owned, true);
    }
}
