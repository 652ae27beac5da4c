// The GI runtime manager over GI data written by the kit's writers: data synchronisation, the
// update manager's worker count, systems and probe sets, lights and environment, output textures
// and the solved output reaching the lightmap textures and the light probes.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Camera/LightProbes/LightProbes.h"
#include "Runtime/Camera/Lightmaps/LightmapSettings.h"
#include "Runtime/Camera/Lights/Tests/LightTestUtilities.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GI/EnlightenCommands.h"
#include "Runtime/GI/EnlightenLightInputs.h"
#include "Runtime/GI/EnlightenRuntimeManager.h"
#include "Runtime/GI/Tests/GITestScene.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
// Frames until the output settled (at most 60, the render scenes' bound).
bool SettleFrames(EnlightenRuntimeManager& manager)
{
    for (int frame = 0; frame < 60; ++frame)
    {
        manager.UpdateFrame();
        if (manager.GetUpdateManager() != nullptr)
            manager.GetUpdateManager()->FlushCommands();
        if (frame > 0 && manager.IsGIOutputComplete())
            return true;
    }
    return false;
}

struct GIRuntimeTest : testing::Test
{
    GIDataFolder folder;
    GITestScene scene;
    EnlightenRuntimeManager manager;
    void Sync() { manager.SyncGIData(folder.path.c_str()); }
    // One frame step, then wait for the kit to run what it queued (the step skips a busy kit).
    void Frame()
    {
        manager.UpdateFrame();
        if (manager.GetUpdateManager() != nullptr)
            manager.GetUpdateManager()->FlushCommands();
    }
    // Two systems of 4 x 4 texels side by side in one 8 x 8 atlas.
    void TwoSystemsInOneAtlas()
    {
        folder.WriteSystem(Key(1), Key(101), 4, 4);
        folder.WriteSystem(Key(2), Key(102), 4, 4);
        scene.AddAtlas(8, Key(900));
        scene.AddSystem(Key(101), Key(1), 0, 0, 0);
        scene.AddSystem(Key(102), Key(2), 0, 4, 0);
    }
};
} // namespace

TEST(EnlightenRuntimeManager, WorkerThreadCountFollowsTheCpuUsage)
{
    struct Case
    {
        int32_t cpus, percent, expected;
    };
    const Case cases[] = {{2, 0, 1}, {2, 1, 1}, {4, 100, 4}, {8, 25, 2}, {4, 150, 4}, {4, -20, 1}, {1, 100, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, EnlightenRuntimeManager::CalculateWorkerThreadCount(c.cpus, c.percent))
            << c.cpus << " " << c.percent;
}

TEST(EnlightenRuntimeManager, DataFolderSitsBesideTheScene)
{
    EXPECT_EQ("Assets/Levels/GI/Harbour", EnlightenRuntimeManager::GetGIDataFolder("Assets/Levels/Harbour.quellin"));
    EXPECT_EQ("GI/level0", EnlightenRuntimeManager::GetGIDataFolder("level0"));
}

TEST_F(GIRuntimeTest, SecondSyncWithAnUnchangedMappingLoadsAndSendsNothing)
{
    TwoSystemsInOneAtlas();
    LogRecorder log;
    Sync();
    EXPECT_EQ(0u, log.Count(kLogTypeError, ""));
    ASSERT_NE(nullptr, manager.GetUpdateManager());
    EXPECT_EQ(2u, manager.GetAddedSystems().size());
    EXPECT_EQ(2u, manager.GetDataStore().loadedSystems.size());
    const EnlightenRuntimeManager::CommandCounts before = manager.GetCommandCounts();
    EXPECT_EQ(2u, before.systemAdds);

    Sync();
    const EnlightenRuntimeManager::CommandCounts after = manager.GetCommandCounts();
    EXPECT_EQ(before.systemAdds, after.systemAdds);
    EXPECT_EQ(before.systemRemoves, after.systemRemoves);
    EXPECT_EQ(1u, after.managerCreations);
    EXPECT_EQ(2u, manager.GetDataStore().loadedSystems.size());
}

TEST_F(GIRuntimeTest, SyncAfterAnUnloadRemovesExactlyWhatTheMappingNoLongerLists)
{
    TwoSystemsInOneAtlas();
    folder.WriteProbeSet(Key(7), Key(107), 4);
    scene.AddProbeSet(Key(7));
    scene.SetLightProbes(4, Key(7));
    Sync();
    ASSERT_EQ(2u, manager.GetAddedSystems().size());
    ASSERT_EQ(1u, manager.GetAddedProbeSets().size());

    scene.RemoveSystem(Key(1));
    manager.SyncGIData("");
    EXPECT_EQ(1u, manager.GetAddedSystems().size());
    EXPECT_NE(nullptr, manager.GetAddedSystems().FindValue(Key(2)));
    EXPECT_EQ(nullptr, manager.GetDataStore().FindSystem(Key(1)));
    EXPECT_NE(nullptr, manager.GetDataStore().FindSystem(Key(2)));
    EXPECT_EQ(1u, manager.GetAddedProbeSets().size());
    EXPECT_EQ(1u, manager.GetCommandCounts().systemRemoves);
    EXPECT_EQ(0u, manager.GetCommandCounts().probeSetRemoves);
}

TEST_F(GIRuntimeTest, ProbeOutputFollowsTheSceneProbeCount)
{
    Sync();
    EXPECT_TRUE(manager.GetProbeOutput().empty());

    folder.WriteProbeSet(Key(7), Key(107), 5);
    scene.AddProbeSet(Key(7));
    scene.SetLightProbes(5, Key(7));
    Sync();
    ASSERT_EQ(5u * 27u, manager.GetProbeOutput().size());
    EXPECT_EQ(manager.GetProbeOutput().data(), scene.probes->GetRealtimeCoefficients());

    scene.SetLightProbes(3, Key(7));
    Sync();
    ASSERT_EQ(3u * 27u, manager.GetProbeOutput().size());
    for (float v : manager.GetProbeOutput())
        EXPECT_EQ(0.0f, v);
}

TEST_F(GIRuntimeTest, WithRealtimeLightmapsOffTheFrameStepChangesNothing)
{
    TwoSystemsInOneAtlas();
    Sync();
    ASSERT_FALSE(manager.GetPendingMaterialSystems().empty());
    scene.lightmaps->GetGISettings().m_EnableRealtimeLightmaps = false;
    const EnlightenRuntimeManager::CommandCounts before = manager.GetCommandCounts();
    const size_t pending = manager.GetPendingMaterialSystems().size();
    const uint32_t updates = manager.GetUpdateManager()->GetCompletedUpdateCount();
    manager.UpdateFrame();
    manager.GetUpdateManager()->FlushCommands();
    EXPECT_EQ(pending, manager.GetPendingMaterialSystems().size());
    EXPECT_EQ(before.environmentUpdates, manager.GetCommandCounts().environmentUpdates);
    EXPECT_EQ(updates, manager.GetUpdateManager()->GetCompletedUpdateCount());
}

TEST_F(GIRuntimeTest, AChangedWorkerCountRebuildsTheUpdateManagerOnce)
{
    TwoSystemsInOneAtlas();
    manager.SetCpuCount(4); // 25 percent: one worker
    Sync();
    ASSERT_EQ(1, manager.GetWorkerThreadCount());
    manager.SetCpuCount(8); // two workers
    manager.UpdateFrame();
    manager.UpdateFrame();
    EXPECT_EQ(2, manager.GetWorkerThreadCount());
    EXPECT_EQ(2u, manager.GetCommandCounts().managerCreations);
    // Every loaded system went back into the new manager.
    EXPECT_EQ(2u, manager.GetAddedSystems().size());
}

TEST_F(GIRuntimeTest, ASystemMissingItsRgbOrEcmFileIsUnloadedAndReportedOnce)
{
    for (const char* missing : {"rgb", "ecm"})
    {
        GIDataFolder local;
        GITestScene localScene;
        EnlightenRuntimeManager localManager;
        local.WriteSystem(Key(3), Key(103), 4, 4, {missing});
        localScene.AddAtlas(4, Key(901));
        localScene.AddSystem(Key(103), Key(3), 0, 0, 0);
        LogRecorder log;
        localManager.SyncGIData(local.path.c_str());
        EXPECT_EQ(1u, log.Count(kLogTypeError, "Failed loading Enlighten system data for hash: 0x")) << missing;
        EXPECT_EQ(nullptr, localManager.GetDataStore().FindSystem(Key(3))) << missing;
        EXPECT_TRUE(localManager.GetAddedSystems().empty()) << missing;
    }
}

TEST_F(GIRuntimeTest, AnEmptyWantedSetRemovesEverythingAndUnloadFreesTheData)
{
    TwoSystemsInOneAtlas();
    Sync();
    manager.SynchronizeSystems(SortedHashSet(), false);
    EXPECT_TRUE(manager.GetAddedSystems().empty());
    EXPECT_TRUE(manager.GetSystems().empty());
    EXPECT_NE(nullptr, manager.GetDataStore().FindSystem(Key(1)));

    manager.AddLoadedData({});
    ASSERT_EQ(2u, manager.GetAddedSystems().size());
    manager.SynchronizeSystems(SortedHashSet(), true);
    EXPECT_TRUE(manager.GetAddedSystems().empty());
    EXPECT_EQ(nullptr, manager.GetDataStore().FindSystem(Key(1)));
    EXPECT_EQ(nullptr, manager.GetDataStore().FindSystem(Key(2)));
}

TEST_F(GIRuntimeTest, TwoSystemsInOneAtlasShareOneRecordReleasedAfterBothGo)
{
    TwoSystemsInOneAtlas();
    Sync();
    ASSERT_EQ(1u, manager.GetAtlasTextures().size());
    const AtlasTextureRecord* record = manager.GetAtlasTextures().begin()->second;
    EXPECT_EQ(4, record->systemRefCount.load());
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(0, record->textures[i]) << i;
    // The published table holds the atlas's three textures.
    const SharedLightmapSettingsData& shared = scene.lightmaps->GetSharedData();
    ASSERT_EQ(1u, shared.realtimeLightmaps.size());
    EXPECT_NE(builtintex::GetBlackTextureID(), shared.realtimeLightmaps[0].ids[0]);

    scene.RemoveSystem(Key(1));
    scene.RemoveSystem(Key(2));
    manager.SyncGIData("");
    manager.GetUpdateManager()->Update();
    manager.GetUpdateManager()->FlushCommands();
    for (int frame = 0; frame < 4 && !manager.GetAtlasTextures().empty(); ++frame)
        manager.UpdateFrame();
    EXPECT_TRUE(manager.GetAtlasTextures().empty());
}

TEST_F(GIRuntimeTest, AtlasWhoseFirstSystemFailedPublishesBlackAndWarnsOncePerSync)
{
    // System 1 has no files at all; it is the atlas's first system.
    folder.WriteSystem(Key(2), Key(102), 4, 4);
    scene.AddAtlas(8, Key(900));
    scene.AddSystem(Key(101), Key(1), 0, 0, 0);
    scene.AddSystem(Key(102), Key(2), 0, 4, 0);
    for (int sync = 0; sync < 2; ++sync)
    {
        LogRecorder log;
        Sync();
        EXPECT_EQ(1u, log.Count(kLogTypeWarning, "is missing.")) << sync;
        const SharedLightmapSettingsData& shared = scene.lightmaps->GetSharedData();
        ASSERT_EQ(1u, shared.realtimeLightmaps.size());
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(builtintex::GetBlackTextureID(), shared.realtimeLightmaps[0].ids[i]) << i;
    }
}

TEST_F(GIRuntimeTest, ASetParameterCommandForAnUnknownGuidDoesNothing)
{
    TwoSystemsInOneAtlas();
    Sync();
    HLRTManager& kit = *manager.GetUpdateManager();
    EnqueueSetParameter<Enlighten::BaseSystem, Geo::GeoGuid>(
        kit, ToGeoGuid(Key(999)), &Enlighten::BaseSystem::SetEnvironment, Geo::GeoGuid{1, 2});
    kit.FlushCommands();
    for (const auto& entry : manager.GetSystems())
        EXPECT_EQ(EnlightenRuntimeManager::kEnvironmentGuid, entry.second->GetEnvironment());
}

TEST_F(GIRuntimeTest, LightsAreSentOnlyWhenTheirHashChanges)
{
    TwoSystemsInOneAtlas();
    Sync();
    LightScope lights;
    Light* sun = lights.Add(kLightDirectional, Vector3f(0, 0, 0), Vector3f(40, 0, 0));
    sun->SetLightmapping(4);
    Frame();
    EnlightenRuntimeManager::CommandCounts counts = manager.GetCommandCounts();
    EXPECT_EQ(1u, counts.lightUpdates);
    EXPECT_EQ(0u, counts.lightRemoves);

    // Moved without turning: nothing.
    static_cast<Transform*>(sun->GetGameObject().GetTransformComponent())->SetPosition(Vector3f(30, 2, -9));
    sun->OnTransformChanged();
    Frame();
    EXPECT_EQ(1u, manager.GetCommandCounts().lightUpdates);
    EXPECT_EQ(0u, manager.GetCommandCounts().lightRemoves);

    // Turned: one remove and one add.
    static_cast<Transform*>(sun->GetGameObject().GetTransformComponent())->SetLocalEulerAngles(Vector3f(60, 0, 0));
    sun->OnTransformChanged();
    Frame();
    EXPECT_EQ(2u, manager.GetCommandCounts().lightUpdates);
    EXPECT_EQ(1u, manager.GetCommandCounts().lightRemoves);

    // No bounce: removed, nothing added.
    sun->SetBounceIntensity(0.0f);
    Frame();
    EXPECT_EQ(2u, manager.GetCommandCounts().lightUpdates);
    EXPECT_EQ(2u, manager.GetCommandCounts().lightRemoves);
    EXPECT_EQ(1u, manager.GetLights().size());
}

TEST_F(GIRuntimeTest, ABlackSkySendsABlackEnvironmentAndNothingWhileUnchanged)
{
    TwoSystemsInOneAtlas();
    scene.render->SetAmbientMode(3);
    scene.render->SetAmbientSkyColor(ColorRGBAf(0, 0, 0, 1));
    Sync();
    Frame();
    EXPECT_EQ(1u, manager.GetCommandCounts().environmentUpdates);
    EXPECT_TRUE(manager.GetEnvironmentHash().IsValid());
    Frame();
    EXPECT_EQ(1u, manager.GetCommandCounts().environmentUpdates);

    std::vector<float> buffer(6 * 8 * 8 * 4, -1.0f);
    ASSERT_TRUE(EnlightenRuntimeManager::RenderEnvironment(8, buffer.data()));
    for (size_t i = 0; i < buffer.size(); ++i)
        EXPECT_EQ(i % 4 == 3 ? 1.0f : 0.0f, buffer[i]) << i;

    // A disabled realtime environment removes it.
    scene.lightmaps->GetGISettings().m_EnvironmentLightingMode = 1;
    Frame();
    EXPECT_EQ(1u, manager.GetCommandCounts().environmentRemoves);
}

TEST(EnlightenRuntimeManagerEnvironment, TrilightFacesTakeEquatorSkyAndGround)
{
    GITestScene scene;
    scene.render->SetAmbientMode(1);
    scene.render->SetAmbientSkyColor(ColorRGBAf(1, 0, 0, 1));
    scene.render->SetAmbientEquatorColor(ColorRGBAf(0, 1, 0, 1));
    scene.render->SetAmbientGroundColor(ColorRGBAf(0, 0, 1, 1));
    std::vector<float> buffer(6 * 2 * 2 * 4, -1.0f);
    ASSERT_TRUE(EnlightenRuntimeManager::RenderEnvironment(2, buffer.data()));
    const int dominant[6] = {1, 1, 0, 2, 1, 1}; // +X, -X equator, +Y sky, -Y ground, +Z, -Z equator
    for (int face = 0; face < 6; ++face)
        for (int c = 0; c < 3; ++c)
            EXPECT_FLOAT_EQ(c == dominant[face] ? 1.0f : 0.0f, buffer[size_t(face * 16 + c)]) << face << " " << c;
}

TEST_F(GIRuntimeTest, TheSolvedAmbientReachesTheLightmapsAndTheProbes)
{
    TwoSystemsInOneAtlas();
    folder.WriteProbeSet(Key(7), Key(107), 2);
    scene.AddProbeSet(Key(7));
    scene.SetLightProbes(2, Key(7));
    scene.render->SetAmbientMode(3);
    scene.render->SetAmbientSkyColor(ColorRGBAf(0.5f, 0.5f, 0.5f, 1));
    Sync();
    ASSERT_TRUE(SettleFrames(manager));
    const AtlasTextureRecord* record = manager.GetAtlasTextures().begin()->second;
    Texture2D* irradiance = static_cast<Texture2D*>(Object::IDToPointer(record->textures[0]));
    ASSERT_NE(nullptr, irradiance);
    const ColorRGBAf lit = irradiance->GetPixel(0, 1, 1);
    EXPECT_GT(lit.r, 0.0f);
    // A uniform environment of radiance L gives the probes' first coefficient L, the others 0.
    const float L = LineariseColourChannel(0.5f);
    ASSERT_EQ(2u * 27u, manager.GetProbeOutput().size());
    EXPECT_NEAR(L, manager.GetProbeOutput()[0], 1e-3f);
    EXPECT_NEAR(0.0f, manager.GetProbeOutput()[1], 1e-3f);
    EXPECT_NEAR(L, manager.GetProbeOutput()[27 + 9], 1e-3f);
}

TEST_F(GIRuntimeTest, WithoutARealDeviceTheAlbedoErrorIsLoggedAndThePreviousAlbedoKept)
{
    TwoSystemsInOneAtlas();
    Sync();
    RadiosityData* data = manager.GetDataStore().FindSystem(Key(1));
    ASSERT_NE(nullptr, data);
    ASSERT_TRUE(data->CreateMaterialBuffers());
    int32_t w = 0, h = 0;
    ASSERT_TRUE(Enlighten::GetTextureSize(data->radSystemCore, Enlighten::kTextureAlbedo, w, h));
    std::fill(data->albedoTextureData, data->albedoTextureData + size_t(w * h * 4), uint8_t(0x5A));
    LogRecorder log;
    // The tests run on the device-less client.
    EXPECT_FALSE(manager.RenderSystemAlbedo(Key(101)));
    EXPECT_EQ(1u, log.Count(kLogTypeError, "Error: Global Illumination requires a graphics device to render albedo."));
    for (int32_t i = 0; i < w * h * 4; ++i)
        EXPECT_EQ(0x5A, data->albedoTextureData[i]) << i;
    // The frame step leaves the system out of the albedo updates.
    manager.UpdateFrame();
    EXPECT_TRUE(manager.GetPendingMaterialSystems().empty());
    EXPECT_EQ(0u, manager.GetCommandCounts().albedoUpdates);
}

TEST_F(GIRuntimeTest, TurningALightChangesTheLightmapsWithinOneSettle)
{
    TwoSystemsInOneAtlas();
    scene.render->SetAmbientMode(3);
    scene.render->SetAmbientSkyColor(ColorRGBAf(0, 0, 0, 1));
    LightScope lights;
    Light* sun = lights.Add(kLightDirectional, Vector3f(0, 10, 0), Vector3f(90, 0, 0)); // straight down
    sun->SetLightmapping(4);
    Sync();
    ASSERT_TRUE(SettleFrames(manager));
    const AtlasTextureRecord* record = manager.GetAtlasTextures().begin()->second;
    Texture2D* irradiance = static_cast<Texture2D*>(Object::IDToPointer(record->textures[0]));
    ASSERT_NE(nullptr, irradiance);
    const ColorRGBAf overhead = irradiance->GetPixel(0, 5, 1);
    EXPECT_GT(overhead.r, 0.0f);

    // Lower towards the horizon: the up-facing texels receive less.
    static_cast<Transform*>(sun->GetGameObject().GetTransformComponent())->SetLocalEulerAngles(Vector3f(20, 0, 0));
    sun->OnTransformChanged();
    ASSERT_TRUE(SettleFrames(manager));
    const ColorRGBAf low = irradiance->GetPixel(0, 5, 1);
    EXPECT_LT(low.r * low.a, overhead.r * overhead.a);
}

TEST_F(GIRuntimeTest, ASkyboxTextureSwapSendsNothingAFloatChangeSendsTheEnvironment)
{
    TwoSystemsInOneAtlas();
    Material* sky = Material::CreateMaterial(nullptr, 0);
    ASSERT_NE(nullptr, sky);
    QuellinPropertySheet& saved = sky->GetSavedProperties();
    saved.GetOrAddTexEnv(FastPropertyName("_Tex")).m_Texture = PPtr<Object>(1234);
    saved.GetOrAddFloat(FastPropertyName("_Exposure")) = 1.0f;
    scene.render->SetAmbientMode(0);
    scene.render->SetSkyboxMaterial(sky);
    Sync();
    Frame();
    auto sent = [&] {
        const EnlightenRuntimeManager::CommandCounts& c = manager.GetCommandCounts();
        return c.environmentUpdates + c.environmentRemoves;
    };
    const uint32_t first = sent();
    EXPECT_EQ(1u, first);

    saved.GetOrAddTexEnv(FastPropertyName("_Tex")).m_Texture = PPtr<Object>(5678);
    Frame();
    EXPECT_EQ(first, sent());

    saved.GetOrAddFloat(FastPropertyName("_Exposure")) = 1.3f;
    Frame();
    EXPECT_EQ(first + 1, sent());
    scene.render->SetSkyboxMaterial(nullptr);
    DestroyObjectChecked(sky, true);
}

TEST_F(GIRuntimeTest, AnEmissiveColourChangeReachesTheKitWithoutRendering)
{
    TwoSystemsInOneAtlas();
    // A renderer of system 1 whose material is the fixture's one material.
    EnlightenSceneMapping& mapping = scene.lightmaps->GetEnlightenSceneMapping();
    EnlightenRendererInformation renderer = {};
    renderer.renderer = PPtr<Object>(4242);
    renderer.systemId = 0;
    renderer.instanceHash = Key(0xA1BED0);
    mapping.m_Renderers.push_back(renderer);
    mapping.m_Systems[0].rendererIndex = 0;
    mapping.m_Systems[0].rendererSize = 1;
    mapping.BuildRendererIndex();
    Sync();
    Frame(); // the first frame's material rendering fails on the device-less client

    EXPECT_FALSE(manager.UpdateRendererEmissiveColor(777, ColorRGBAf(1, 0, 0, 1)));
    ASSERT_TRUE(manager.UpdateRendererEmissiveColor(4242, ColorRGBAf(0.5f, 0, 0, 1)));
    ASSERT_EQ(1u, manager.GetPendingAlbedoUpdates().size());
    EXPECT_EQ(Key(101), manager.GetPendingAlbedoUpdates()[0]);
    const RadiosityData* data = manager.GetDataStore().FindSystem(Key(1));
    ASSERT_NE(nullptr, data);
    float colour[4];
    ASSERT_TRUE(Enlighten::GetMaterialEmissiveColour(data->clusterAlbedo, data->materialWorkspace,
                                                     ToGeoGuid(Key(0xA1BED0)), colour));
    EXPECT_FLOAT_EQ(LineariseColourChannel(0.5f), colour[0]);
    EXPECT_EQ(0.0f, colour[1]);

    const uint32_t before = manager.GetCommandCounts().albedoUpdates;
    Frame();
    EXPECT_EQ(before + 1, manager.GetCommandCounts().albedoUpdates);
    EXPECT_TRUE(manager.GetPendingAlbedoUpdates().empty());
}
