// Lightmap settings over scene loads: single loads, additive merges with their index offsets,
// unloads with their shifts, the lightmap limit, active-scene changes, and the scene mapping's
// re-basing and lookups.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/LoadedObjectLists.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/QuellinScene.h"
#include "Runtime/BaseClasses/Transform/RuntimeSceneManager.h"
#include "Runtime/Camera/LightProbes/LightProbes.h"
#include "Runtime/Camera/Lightmaps/LightmapSettings.h"
#include "Runtime/Camera/Tests/CameraTestClasses.h"
#include "Tests/Support/LogRecorder.h"
#include "Tests/Support/StoredRecords.h"

namespace
{
dynamic_array<LightmapData> Lightmaps(size_t count)
{
    return dynamic_array<LightmapData>(count, LightmapData());
}

// A mapping of `systems` systems with one renderer each, in `atlases` atlases.
EnlightenSceneMapping Mapping(int32_t systems, int32_t atlases, int32_t firstRendererID)
{
    EnlightenSceneMapping m;
    for (int32_t a = 0; a < atlases; ++a)
        m.m_SystemAtlases.push_back(EnlightenSystemAtlasInformation{256, Hash128(), a});
    for (int32_t s = 0; s < systems; ++s)
    {
        EnlightenSystemInformation system = {};
        system.rendererIndex = uint32_t(s);
        system.rendererSize = 1;
        system.atlasIndex = std::min(s, atlases - 1);
        system.inputSystemHash.u64[0] = uint64_t(firstRendererID + s);
        m.m_Systems.push_back(system);
        EnlightenRendererInformation renderer = {};
        renderer.renderer = PPtr<Object>(firstRendererID + s);
        renderer.systemId = s;
        m.m_Renderers.push_back(renderer);
    }
    m.BuildRendererIndex();
    return m;
}

// The active manager in table slot 26 for the scope, a loaded scene's manager and renderers.
struct LightmapScene
{
    LightmapScene() : active(NewObject<LightmapSettings>()), loaded(NewObject<LightmapSettings>())
    {
        previous = GetGlobalManager(ManagerContext::kLightmapSettings);
        SetManagerPtrInContext(ManagerContext::kLightmapSettings, active);
        objects.Init(kMemTempAlloc);
        objects.Add(loaded);
    }
    ~LightmapScene()
    {
        SetManagerPtrInContext(ManagerContext::kLightmapSettings, previous);
        for (TestRenderer* r : renderers)
            DestroyObject(r->GetGameObjectPtr());
        Renderer::UpdatePendingRenderers(true);
        DestroyObjectChecked(active, true);
        DestroyObjectChecked(loaded, true);
    }
    TestRenderer* AddRenderer(uint16_t lightmap, uint16_t realtime)
    {
        TestRenderer* r = MakeRenderer("lit", Vector3f(0, 0, 0));
        r->GetRendererData().m_LightmapIndex = lightmap;
        r->GetRendererData().m_LightmapIndexDynamic = realtime;
        objects.Add(r);
        renderers.push_back(r);
        return r;
    }
    LightmapSettings* active;
    LightmapSettings* loaded;
    Object* previous;
    LoadedObjectLists objects;
    std::vector<TestRenderer*> renderers;
};
} // namespace

TEST(LightmapSettings, SingleLoadMakesOneRange)
{
    LightmapScene s;
    s.active->SetLightmapsForScene(0, Lightmaps(4));
    s.active->GetEnlightenSceneMapping() = Mapping(3, 1, 100);
    LoadedObjectLists none;
    none.Init(kMemTempAlloc);
    LightmapSettings::OnSceneLoaded(7, none, 0);
    ASSERT_EQ(1u, s.active->GetLightmapRanges().size());
    EXPECT_EQ(7, s.active->GetLightmapRanges()[0].sceneHandle);
    EXPECT_EQ(0, s.active->GetLightmapRanges()[0].first);
    EXPECT_EQ(4, s.active->GetLightmapRanges()[0].count);
    ASSERT_EQ(1u, s.active->GetEnlightenSceneMapping().m_SystemRanges.size());
    EXPECT_EQ(3, s.active->GetEnlightenSceneMapping().m_SystemRanges[0].count);

    // A scene without lightmaps gets no lightmap range.
    LightmapSettings* empty = NewObject<LightmapSettings>();
    empty->ResetSceneSegments(8);
    EXPECT_TRUE(empty->GetLightmapRanges().empty());
    DestroyObjectChecked(empty, true);
}

TEST(LightmapSettings, AdditiveLoadOffsetsAndUnloadShifts)
{
    LightmapScene s;
    s.active->SetLightmapsForScene(1, Lightmaps(5));
    s.active->GetEnlightenSceneMapping() = Mapping(2, 2, 100);
    s.active->GetEnlightenSceneMapping().SetSingleSceneRange(1);
    s.loaded->SetLightmapsForScene(2, Lightmaps(3));
    struct Case
    {
        uint16_t lightmap, realtime, mergedLightmap, mergedRealtime, unloadedLightmap;
    } cases[] = {
        {0, 0, 5, 2, 0},
        {1, 1, 6, 3, 1},
        {2, 0xFFFE, 7, 0xFFFE, 2},
        {0xFFFE, 0xFFFF, 0xFFFE, 0xFFFF, 0xFFFE},
        {0xFFFF, 0, 0xFFFF, 2, 0xFFFF},
    };
    for (const Case& c : cases)
        s.AddRenderer(c.lightmap, c.realtime);
    LightmapSettings::OnSceneLoaded(2, s.objects, 1);
    for (size_t i = 0; i < s.renderers.size(); ++i)
    {
        EXPECT_EQ(cases[i].mergedLightmap, s.renderers[i]->GetRendererData().m_LightmapIndex) << i;
        EXPECT_EQ(cases[i].mergedRealtime, s.renderers[i]->GetRendererData().m_LightmapIndexDynamic) << i;
    }
    const dynamic_array<SceneIndexRange>& ranges = s.active->GetLightmapRanges();
    ASSERT_EQ(2u, ranges.size());
    EXPECT_EQ(1, ranges[0].sceneHandle);
    EXPECT_EQ(5, ranges[0].count);
    EXPECT_EQ(2, ranges[1].sceneHandle);
    EXPECT_EQ(5, ranges[1].first);
    EXPECT_EQ(3, ranges[1].count);
    EXPECT_EQ(8u, s.active->GetSharedData().lightmaps.size());

    // Unloading the first scene removes lightmaps 0-4: the added scene's 5-7 become 0-2.
    LightmapSettings::OnSceneUnloaded(1);
    for (size_t i = 0; i < s.renderers.size(); ++i)
        EXPECT_EQ(cases[i].unloadedLightmap, s.renderers[i]->GetRendererData().m_LightmapIndex) << i;
    EXPECT_EQ(3u, s.active->GetLightmaps().size());
    // Unloading the last scene shifts nothing.
    LightmapSettings::OnSceneUnloaded(2);
    EXPECT_EQ(1, s.renderers[1]->GetRendererData().m_LightmapIndex);
    EXPECT_TRUE(s.active->GetLightmaps().empty());
}

TEST(LightmapSettings, LightmapLimit)
{
    LightmapSettings* settings = NewObject<LightmapSettings>();
    settings->SetLightmapsForScene(1, Lightmaps(65530));
    {
        LogRecorder log;
        EXPECT_FALSE(settings->AppendLightmaps(2, Lightmaps(10)));
        EXPECT_EQ(1u, log.Count(kLogTypeError,
                                "Can't append 10 lightmaps, since that would exceed the 65533 lightmaps limit. "));
    }
    EXPECT_EQ(65530u, settings->GetLightmaps().size());
    EXPECT_EQ(1u, settings->GetLightmapRanges().size());
    EXPECT_TRUE(settings->AppendLightmaps(2, Lightmaps(3)));
    EXPECT_EQ(65533u, settings->GetLightmaps().size());
    DestroyObjectChecked(settings, true);
}

TEST(LightmapSettings, ScenePastTheLimitSamplesNoLightmap)
{
    LightmapScene s;
    s.active->SetLightmapsForScene(1, Lightmaps(65532));
    s.loaded->SetLightmapsForScene(2, Lightmaps(3));
    TestRenderer* lit = s.AddRenderer(1, 0xFFFF);
    TestRenderer* unlit = s.AddRenderer(0xFFFE, 0xFFFF);
    LogRecorder log;
    LightmapSettings::OnSceneLoaded(2, s.objects, 1);
    EXPECT_EQ(1u, log.Count(kLogTypeError, "Can't append 3 lightmaps"));
    EXPECT_EQ(0xFFFF, lit->GetRendererData().m_LightmapIndex);
    EXPECT_EQ(0xFFFE, unlit->GetRendererData().m_LightmapIndex);
    EXPECT_EQ(65532u, s.active->GetLightmaps().size());
}

TEST(LightmapSettings, ActiveSceneChangeKeepsPreviousLightmapsAndProbes)
{
    RuntimeSceneManager* scenes = GetRuntimeSceneManager();
    ASSERT_NE(nullptr, scenes);
    QuellinScene* first = scenes->CreateScene("first");
    QuellinScene* second = scenes->CreateScene("second");
    LightmapSettings* old = NewObject<LightmapSettings>();
    LightmapSettings* now = NewObject<LightmapSettings>();
    LightProbes* probes = NewObject<LightProbes>();
    old->SetLightmapsForScene(first->GetHandle(), Lightmaps(2));
    old->SetLightProbes(probes);
    now->SetLightmapsMode(0);
    const int slot = ManagerContext::kLightmapSettings - QuellinScene::kFirstSceneManagerIndex;
    first->SetSceneManagerID(slot, old->GetInstanceID());
    second->SetSceneManagerID(slot, now->GetInstanceID());

    LightmapSettings::OnActiveSceneChanged(first->GetHandle(), second->GetHandle());
    EXPECT_EQ(2u, now->GetLightmaps().size());
    EXPECT_EQ(2u, now->GetSharedData().lightmaps.size());
    EXPECT_EQ(probes->GetInstanceID(), now->GetLightProbesID());
    EXPECT_EQ(0, now->GetLightmapsMode()); // the new scene keeps its own mode

    first->SetSceneManagerID(slot, 0);
    second->SetSceneManagerID(slot, 0);
    scenes->UnloadScene(first);
    scenes->UnloadScene(second);
    DestroyObjectChecked(old, true);
    DestroyObjectChecked(now, true);
    DestroyObjectChecked(probes, true);
}

TEST(LightmapSettings, SharedDataIsCopiedBeforeAChange)
{
    LightmapSettings* settings = NewObject<LightmapSettings>();
    settings->SetLightmapsForScene(1, Lightmaps(2));
    SharedLightmapSettingsData* held = settings->AcquireSharedData();
    settings->AppendLightmaps(2, Lightmaps(1));
    EXPECT_EQ(2u, held->lightmaps.size());
    EXPECT_EQ(3u, settings->GetSharedData().lightmaps.size());
    // A lightmap without textures binds the black texture in both halves.
    EXPECT_EQ(held->lightmaps[0].lightmap, held->lightmaps[0].indirect);
    held->Release(kMemRenderer);
    DestroyObjectChecked(settings, true);
}

TEST(EnlightenSceneMapping, AppendAndRemoveRebase)
{
    EnlightenSceneMapping m = Mapping(2, 1, 100);
    m.SetSingleSceneRange(1);
    EnlightenSceneMapping added = Mapping(3, 2, 200);
    m.AppendScene(2, added);
    ASSERT_EQ(5u, m.m_Systems.size());
    EXPECT_EQ(2u, m.m_Systems[2].rendererIndex);
    EXPECT_EQ(1, m.m_Systems[2].atlasIndex);
    EXPECT_EQ(2, m.m_Renderers[2].systemId);
    EXPECT_EQ(2, m.m_SystemAtlases[1].firstSystemId);
    ASSERT_NE(nullptr, m.FindRendererInfo(201));
    EXPECT_EQ(3, m.FindRendererInfo(201)->systemId);

    // Removing the first scene brings the second's values back to 0.
    const int64_t shift = m.RemoveScene(m.FindSceneRange(1));
    EXPECT_EQ(1u, IndexShiftLow(shift));
    EXPECT_EQ(-1, IndexShiftHigh(shift));
    ASSERT_EQ(3u, m.m_Systems.size());
    EXPECT_EQ(0u, m.m_Systems[0].rendererIndex);
    EXPECT_EQ(0, m.m_Systems[0].atlasIndex);
    EXPECT_EQ(0, m.m_Renderers[0].systemId);
    EXPECT_EQ(0, m.m_SystemAtlases[0].firstSystemId);
    EXPECT_EQ(0, m.m_SystemRanges[0].first);
    // Removing the last scene: nothing to shift.
    EXPECT_EQ(-1, m.RemoveScene(m.FindSceneRange(2)));
    EXPECT_TRUE(m.m_Systems.empty());
}

TEST(EnlightenSceneMapping, DuplicateRenderersFindTheLowerIndex)
{
    EnlightenSceneMapping m = Mapping(3, 1, 100);
    m.m_Renderers[2].renderer = PPtr<Object>(100);
    m.BuildRendererIndex();
    EXPECT_EQ(&m.m_Renderers[0], m.FindRendererInfo(100));
    EXPECT_EQ(nullptr, m.FindRendererInfo(102));
}

TEST(EnlightenSceneMapping, BarycentricWeights)
{
    const float A[3] = {0, 0, 0}, B[3] = {1, 0, 0}, C[3] = {0, 1, 0};
    struct Case
    {
        float p[3];
        float w[3];
    } cases[] = {
        {{0, 0, 0}, {1, 0, 0}},
        {{1, 0, 0}, {0, 1, 0}},
        {{0, 1, 0}, {0, 0, 1}},
        {{1, 1, 0}, {-1, 1, 1}},
        {{0.25f, 0.25f, 0}, {0.5f, 0.25f, 0.25f}},
    };
    for (const Case& c : cases)
    {
        float w[3];
        ComputeTriangleBarycentricCoordinates(A, B, C, c.p, w);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(c.w[i], w[i], 1e-6f) << c.p[0] << "," << c.p[1] << " " << i;
    }
    // A triangle whose points share one x value is solved in (y, z); a normal with |x| = |y| > |z| too.
    const float A2[3] = {2, 0, 0}, B2[3] = {2, 1, 0}, C2[3] = {2, 0, 1}, P2[3] = {2, 0.5f, 0.5f};
    float w[3];
    ComputeTriangleBarycentricCoordinates(A2, B2, C2, P2, w);
    EXPECT_NEAR(0.0f, w[0], 1e-6f);
    EXPECT_NEAR(0.5f, w[1], 1e-6f);
    const float A3[3] = {0, 0, 0}, B3[3] = {1, -1, 0}, C3[3] = {0, 0, 1}, P3[3] = {0.5f, -0.5f, 0.25f};
    ComputeTriangleBarycentricCoordinates(A3, B3, C3, P3, w);
    EXPECT_NEAR(0.25f, w[0], 1e-6f);
    EXPECT_NEAR(0.5f, w[1], 1e-6f);
    EXPECT_NEAR(0.25f, w[2], 1e-6f);
}

TEST(EnlightenSceneMapping, LookupsByRendererSystemAndTerrain)
{
    EnlightenSceneMapping m = Mapping(4, 2, 100);
    m.m_Systems[1].radiositySystemHash.u64[0] = 77;
    m.m_Renderers[2].instanceHash.u64[1] = 9;
    // A terrain of 2 x 1 chunks over systems 2 and 3, named by the renderer of system 2.
    m.m_TerrainChunks.push_back(EnlightenTerrainChunksInformation{2, 2, 1});
    m.BuildRendererIndex();
    EXPECT_EQ(1, m.GetRendererCountOfSystem(0));
    EXPECT_EQ(0, m.GetRendererCountOfSystem(9));
    EXPECT_EQ(9u, m.GetRendererInstanceHash(102).u64[1]);
    EXPECT_EQ(9u, m.GetInstanceHashForTerrainOrRenderer(102).u64[1]);
    EXPECT_EQ(101u, m.GetInputSystemHashOfRenderer(101).u64[0]);
    EXPECT_FALSE(m.GetInputSystemHashOfRenderer(999).IsValid());
    dynamic_array<Hash128> hashes;
    m.CollectRadiositySystemHashes(hashes);
    ASSERT_EQ(4u, hashes.size());
    EXPECT_EQ(77u, hashes[1].u64[0]);
    Hash128 input;
    input.u64[0] = 103;
    EXPECT_EQ(3, m.FindSystemIndexByInputHash(input));
    ASSERT_NE(nullptr, m.GetSystemAtlasByInputHash(input));
    EXPECT_EQ(1, m.GetSystemAtlasByInputHash(input)->firstSystemId);
    int32_t first = 0, x = 0, y = 0;
    ASSERT_TRUE(m.FindTerrainChunks(102, first, x, y));
    EXPECT_EQ(2, first);
    EXPECT_EQ(2, x);
    Vector4f st;
    ASSERT_TRUE(m.GetTerrainChunkLightmapST(102, input, st)); // the second chunk
    EXPECT_EQ(Vector4f(0.5f, 1.0f, 0.5f, 0.0f), st);
    Hash128 terrainInput;
    terrainInput.u64[0] = 102;
    ASSERT_TRUE(m.GetTerrainChunkCounts(terrainInput, x, y));
    EXPECT_EQ(1, y);
    EXPECT_FALSE(m.FindTerrainChunks(100, first, x, y));
    // A renderer's rectangle moved into its atlas region.
    EnlightenRendererInformation r = {};
    r.dynamicLightmapSTInSystem = Vector4f(0.5f, 0.5f, 0.25f, 0.25f);
    const Vector4f region(0.5f, 0.25f, 0.5f, 0.25f);
    EXPECT_EQ(Vector4f(1.0f, 2.0f, -0.25f, -0.25f),
              EnlightenSceneMapping::ComputeRendererDynamicLightmapST(&region, r));
    EXPECT_EQ(r.dynamicLightmapSTInSystem, EnlightenSceneMapping::ComputeRendererDynamicLightmapST(nullptr, r));
}
