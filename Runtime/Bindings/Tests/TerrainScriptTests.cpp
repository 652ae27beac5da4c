// QuellinEngine.TerrainData, Terrain and TerrainCollider as script code uses them: assets made
// from script, heights read and written with the bounds checks, trees, terrain objects with their
// colliders, and the component's settings.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Bindings/Tests/BindingsTestEnvironment.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "Runtime/Terrain/Physics/TerrainCollider.h"
#include "Runtime/Terrain/Physics/TerrainPhysicsModule.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainManager.h"
#include "Runtime/Terrain/TerrainSplats.h"
#include "ScriptAPI/Terrain.h"
#include "Tests/Support/LogRecorder.h"

using scriptrt::Ref;
namespace Q = QuellinEngine;

namespace
{
::TerrainData* NativeOf(Ref<Q::TerrainData> data)
{
    return data == nullptr ? nullptr : dynamic_cast<::TerrainData*>(ScriptingObjectGetCachedPtr(Engine(data.get())));
}

// The bindings' engine starts no modules: the terrain ones are put in their slots for a test.
struct TerrainModules
{
    TerrainManager manager;
    TerrainPhysicsModule physics;
    ITerrainManager* previousManager = GetTerrainManagerInterface();
    ITerrainPhysics* previousPhysics = GetTerrainPhysicsInterface();
    TerrainModules()
    {
        SetTerrainManagerInterface(&manager);
        SetTerrainPhysicsInterface(&physics);
    }
    ~TerrainModules()
    {
        SetTerrainManagerInterface(previousManager);
        SetTerrainPhysicsInterface(previousPhysics);
    }
};
} // namespace

TEST(TerrainDataScript, NewAssetsAreSmallFlatAndBoundsChecked)
{
    Ref<Q::TerrainData> data = Q::TerrainData::New();
    ASSERT_NE(NativeOf(data), nullptr);
    EXPECT_EQ(data->get_heightmapWidth(), 33);
    Ref<scriptrt::Array2<float>> all = data->GetHeights(0, 0, 33, 33);
    EXPECT_EQ(all->GetLength(0), 33);
    for (int z = 0; z < 33; ++z)
        for (int x = 0; x < 33; ++x)
            ASSERT_EQ(all->at(z, x), 0.0f);
    const struct
    {
        int x, y, w, h;
    } outside[] = {{1, 0, 33, 33}, {-1, 0, 2, 2}, {0, 0, -1, 2}, {0, 0, 2, -3}, {0, 30, 2, 4}};
    for (const auto& c : outside)
        EXPECT_EQ(RaisedBy([&] { data->GetHeights(c.x, c.y, c.w, c.h); }),
                  "System.ArgumentException: Trying to access out-of-bounds terrain height information.")
            << c.x << " " << c.y << " " << c.w << " " << c.h;
    data->set_heightmapResolution(100);
    EXPECT_EQ(data->get_heightmapResolution(), 129);
    {
        // Below 0: clamped to 0 (the smallest heightmap) with a warning naming the range; a value
        // inside the range warns of nothing. (Above the maximum would make a heightmap of gigabytes.)
        LogRecorder log;
        data->set_heightmapResolution(-4);
        EXPECT_EQ(data->get_heightmapResolution(), 33);
        data->set_heightmapResolution(65);
        EXPECT_EQ(data->get_heightmapResolution(), 65);
        EXPECT_EQ(log.Count(kLogTypeWarning, "heightmapResolution is clamped to the range of [0, 34816]."), 1u);
        EXPECT_EQ(log.Count(kLogTypeWarning, ""), 1u);
    }
    data->set_size(Q::Vector3{128, 20, 128});
    EXPECT_EQ(data->get_size().y, 20.0f);
    DestroyObjectChecked(NativeOf(data), true);
}

TEST(TerrainDataScript, AlphamapsAreClampedCheckedAndReadBack)
{
    Ref<Q::TerrainData> data = Q::TerrainData::New();
    ::TerrainData* native = NativeOf(data);
    ASSERT_NE(native, nullptr);
    // Resolutions clamp (8 -> 16, 4096 -> 2048); width and height are the resolution.
    LogRecorder log;
    data->set_alphamapResolution(8);
    EXPECT_EQ(data->get_alphamapResolution(), 16);
    data->set_alphamapResolution(4096);
    EXPECT_EQ(data->get_alphamapResolution(), 2048);
    EXPECT_EQ(log.Count(kLogTypeWarning, "alphamapResolution is clamped to the range of [16, 2048]."), 2u);
    data->set_baseMapResolution(8);
    EXPECT_EQ(data->get_baseMapResolution(), 16);
    data->set_baseMapResolution(4096);
    EXPECT_EQ(data->get_baseMapResolution(), 2048);
    data->set_alphamapResolution(16);
    EXPECT_EQ(data->get_alphamapWidth(), 16);
    EXPECT_EQ(data->get_alphamapHeight(), 16);
    // Two layers: one alphamap texture, the first layer full.
    native->GetSplatDatabase().m_Splats.resize_initialized(2);
    EnsureAlphamapTextures(*native);
    EXPECT_EQ(data->get_alphamapLayers(), 2);
    Ref<scriptrt::Array3<float>> block = data->GetAlphamaps(2, 3, 4, 5);
    ASSERT_EQ(block->GetLength(0), 5);
    ASSERT_EQ(block->GetLength(1), 4);
    ASSERT_EQ(block->GetLength(2), 2);
    EXPECT_FLOAT_EQ(block->at(1, 2, 0), 1.0f);
    EXPECT_FLOAT_EQ(block->at(1, 2, 1), 0.0f);
    EXPECT_EQ(data->GetAlphamaps(0, 0, 0, 3)->GetLength(1), 0);
    EXPECT_EQ(RaisedBy([&] { data->GetAlphamaps(0, -1, 2, 2); }),
              "System.ArgumentException: Invalid argument for GetAlphaMaps");
    // Written weights read back; a map of the wrong layer count is refused before any change.
    Ref<scriptrt::Array3<float>> map = scriptrt::Array3<float>::New(2, 2, 2);
    for (int j = 0; j < 2; ++j)
        for (int k = 0; k < 2; ++k)
        {
            map->at(j, k, 0) = 0.25f;
            map->at(j, k, 1) = 0.75f;
        }
    data->SetAlphamaps(4, 4, map);
    block = data->GetAlphamaps(4, 4, 2, 2);
    EXPECT_NEAR(block->at(1, 1, 1), 0.75f, 1.0f / 255);
    EXPECT_TRUE(native->GetSplatDatabase().m_BaseMapDirty);
    Ref<scriptrt::Array3<float>> wrong = scriptrt::Array3<float>::New(2, 2, 1);
    EXPECT_EQ(RaisedBy([&] { data->SetAlphamaps(0, 0, wrong); }),
              "System.Exception: Float array size wrong (layers should be 2)");
    for (const PPtr<Texture2D>& t : native->GetSplatDatabase().m_AlphaTextures)
        if (Object* texture = Object::IDToPointer(t.GetInstanceID()))
            DestroyObjectChecked(texture, true);
    DestroyObjectChecked(native, true);
}

TEST(TerrainDataScript, SplatPrototypesGoInAndComeBack)
{
    Ref<Q::TerrainData> data = Q::TerrainData::New();
    ::TerrainData* native = NativeOf(data);
    ASSERT_NE(native, nullptr);
    data->set_alphamapResolution(16);
    auto layers = scriptrt::Array<Ref<Q::SplatPrototype>>::New(5);
    for (int i = 0; i < 5; ++i)
    {
        (*layers)[i] = Q::SplatPrototype::New();
        (*layers)[i]->set_tileSize(Q::Vector2(float(4 + i), 6));
        (*layers)[i]->set_tileOffset(Q::Vector2(1, float(i)));
    }
    data->set_splatPrototypes(layers);
    EXPECT_EQ(data->get_alphamapLayers(), 5);
    // Five layers take two alphamap textures, the first layer full at first.
    EXPECT_EQ(native->GetSplatDatabase().m_AlphaTextures.size(), 2u);
    EXPECT_FLOAT_EQ(data->GetAlphamaps(0, 0, 1, 1)->at(0, 0, 0), 1.0f);
    // The same two textures as script objects, in order.
    auto textures = data->get_alphamapTextures();
    ASSERT_EQ(textures->get_Length(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ((*textures)[i]->GetInstanceID(),
                  native->GetSplatDatabase().m_AlphaTextures[size_t(i)].GetInstanceID());
    auto back = data->get_splatPrototypes();
    ASSERT_EQ(back->get_Length(), 5);
    EXPECT_EQ((*back)[3]->get_tileSize().x, 7.0f);
    EXPECT_EQ((*back)[4]->get_tileOffset().y, 4.0f);
    EXPECT_EQ((*back)[0]->get_texture(), nullptr);
    EXPECT_NE(RaisedBy([&] { data->set_splatPrototypes(nullptr); }), "");
    for (const PPtr<Texture2D>& t : native->GetSplatDatabase().m_AlphaTextures)
        if (Object* texture = Object::IDToPointer(t.GetInstanceID()))
            DestroyObjectChecked(texture, true);
    DestroyObjectChecked(native, true);
}

TEST(TerrainDataScript, HeightsWrittenAreReadBackAndTreesFollowThem)
{
    Ref<Q::TerrainData> data = Q::TerrainData::New();
    data->set_size(Q::Vector3{32, 10, 32});
    Ref<scriptrt::Array2<float>> block = scriptrt::Array2<float>::New(2, 3); // 2 along Z, 3 along X
    for (int z = 0; z < 2; ++z)
        for (int x = 0; x < 3; ++x)
            block->at(z, x) = 0.1f * float(1 + x + 3 * z);
    data->SetHeights(4, 5, block);
    EXPECT_NEAR(data->GetHeight(6, 5), 3.0f, 1e-3f);
    EXPECT_NEAR(data->GetHeight(4, 6), 4.0f, 1e-3f);
    Ref<scriptrt::Array2<float>> back = data->GetHeights(4, 5, 3, 2);
    EXPECT_NEAR(back->at(1, 2), 0.6f, 1.0f / 32766);
    EXPECT_EQ(RaisedBy([&] { data->SetHeights(31, 0, block); }).rfind("System.ArgumentException", 0), 0u);
    EXPECT_EQ(RaisedBy([&] { data->SetHeights(0, 0, nullptr); }).rfind("System.ArgumentNullException", 0), 0u);

    Ref<scriptrt::Array<Ref<Q::TreePrototype>>> prototypes = scriptrt::Array<Ref<Q::TreePrototype>>::New(1);
    (*prototypes)[0] = Q::TreePrototype::New();
    (*prototypes)[0]->set_bendFactor(0.25f);
    data->set_treePrototypes(prototypes);
    EXPECT_EQ(data->get_treePrototypes()->GetLength(0), 1);
    EXPECT_EQ((*data->get_treePrototypes())[0]->get_bendFactor(), 0.25f);
    Ref<scriptrt::Array<Q::TreeInstance>> trees = scriptrt::Array<Q::TreeInstance>::New(2);
    (*trees)[0].position = Q::Vector3{0.2f, 0, 0.2f};
    (*trees)[1].position = Q::Vector3{0.5f, 0, 0.5f};
    (*trees)[1].prototypeIndex = 3; // no such prototype: removed
    data->set_treeInstances(trees);
    ASSERT_EQ(NativeOf(data)->GetTreeDatabase().GetInstances().size(), 1u);
    // Read back as a copy of the stored instances.
    Ref<scriptrt::Array<Q::TreeInstance>> kept = data->get_treeInstances();
    ASSERT_EQ(kept->get_Length(), 1);
    EXPECT_EQ((*kept)[0].position.x, 0.2f);
    (*kept)[0].position.x = 0.9f;
    EXPECT_EQ(NativeOf(data)->GetTreeDatabase().GetInstances()[0].position.x, 0.2f);
    // A height write puts the trees onto the new surface.
    Ref<scriptrt::Array2<float>> raise = scriptrt::Array2<float>::New(33, 33);
    for (int z = 0; z < 33; ++z)
        for (int x = 0; x < 33; ++x)
            raise->at(z, x) = 0.5f;
    data->SetHeights(0, 0, raise);
    EXPECT_NEAR(NativeOf(data)->GetTreeDatabase().GetInstances()[0].position.y, 0.5f, 1e-4f);
    DestroyObjectChecked(NativeOf(data), true);
}

TEST(TerrainScript, TerrainObjectsSampleHeightsAndKeepTheirSettings)
{
    TerrainModules modules;
    Ref<Q::TerrainData> data = Q::TerrainData::New();
    data->set_size(Q::Vector3{64, 10, 64});
    Ref<Q::GameObject> go = Q::Terrain::CreateTerrainGameObject(data);
    ASSERT_NE(go, nullptr);
    GameObject* native = dynamic_cast<GameObject*>(ScriptingObjectGetCachedPtr(Engine(go.get())));
    ASSERT_NE(native, nullptr);
    ::Terrain* terrain = native->QueryComponent<::Terrain>();
    ASSERT_NE(terrain, nullptr);
    EXPECT_NE(native->QueryComponent<::TerrainCollider>(), nullptr);
    Ref<Q::Terrain> script = scriptrt::Cast<Q::Terrain>(Ref<System::Object>(WrapperOf(terrain)));
    EXPECT_EQ(NativeOf(script->get_terrainData()), NativeOf(data));
    EXPECT_EQ(Q::Terrain::get_activeTerrain(), script);
    EXPECT_EQ(Q::Terrain::get_activeTerrains()->GetLength(0), 1);
    Ref<scriptrt::Array2<float>> one = scriptrt::Array2<float>::New(1, 1);
    one->at(0, 0) = 1.0f;
    data->SetHeights(0, 0, one);
    EXPECT_NEAR(script->SampleHeight(Q::Vector3{0, 77, 0}), 10.0f, 1e-4f);
    script->set_detailObjectDensity(1.5f);
    EXPECT_EQ(script->get_detailObjectDensity(), 1.0f);
    script->set_heightmapPixelError(-2);
    EXPECT_EQ(script->get_heightmapPixelError(), -2.0f);
    script->set_castShadows(false);
    EXPECT_FALSE(script->get_castShadows());
    script->set_terrainData(nullptr);
    EXPECT_EQ(script->get_terrainData(), nullptr);
    EXPECT_EQ(script->SampleHeight(Q::Vector3{0, 0, 0}), 0.0f);
    DestroyObjectChecked(native, true);
    DestroyObjectChecked(NativeOf(data), true);
}

TEST(TerrainDataScript, DetailResolutionsAreCorrectedWithAWarning)
{
    Ref<Q::TerrainData> data = Q::TerrainData::New();
    ::TerrainData* native = NativeOf(data);
    ASSERT_NE(native, nullptr);
    struct Case
    {
        int32_t resolution, perPatch;
        int32_t patches, samples;
        size_t warnings;
    };
    const Case cases[] = {
        {1024, 4, 128, 8, 1}, // per patch below 8
        {-5, 16, 0, 16, 1},   // a negative resolution
        {512, 16, 32, 16, 0},
    };
    for (const Case& c : cases)
    {
        LogRecorder log;
        data->SetDetailResolution(c.resolution, c.perPatch);
        EXPECT_EQ(native->GetDetailDatabase().m_PatchCount, c.patches) << c.resolution;
        EXPECT_EQ(native->GetDetailDatabase().m_PatchSamples, c.samples) << c.resolution;
        EXPECT_EQ(data->get_detailResolution(), c.patches * c.samples) << c.resolution;
        EXPECT_EQ(log.Count(kLogTypeWarning, ""), c.warnings) << c.resolution;
    }
    // 20000 patches a side become the most scripts may ask for, 10000, which the terrain refuses
    // to store (a hundred million patch records) with an error naming them.
    LogRecorder log;
    data->SetDetailResolution(2000000, 100);
    EXPECT_EQ(log.Count(kLogTypeWarning, ""), 1u);
    EXPECT_EQ(log.Count(kLogTypeError, "A detail resolution of 10000 patches a side"), 1u);
    EXPECT_EQ(data->get_detailResolution(), 0);
    DestroyObjectChecked(native, true);
}

TEST(TerrainDataScript, DetailPrototypesAndLayersGoInAndComeBack)
{
    Ref<Q::TerrainData> data = Q::TerrainData::New();
    ::TerrainData* native = NativeOf(data);
    ASSERT_NE(native, nullptr);
    auto layers = scriptrt::Array<Ref<Q::DetailPrototype>>::New(3);
    for (int i = 0; i < 3; ++i)
    {
        (*layers)[i] = Q::DetailPrototype::New();
        (*layers)[i]->set_minWidth(float(i) + 0.5f);
        (*layers)[i]->set_renderMode(Q::DetailRenderMode::GrassBillboard);
        (*layers)[i]->set_healthyColor(Q::Color(0.25f, 0.5f, 0.75f, 1));
    }
    (*layers)[1]->set_usePrototypeMesh(true);
    data->set_detailPrototypes(layers);
    const DetailDatabase& details = native->GetDetailDatabase();
    ASSERT_EQ(details.m_DetailPrototypes.size(), 3u);
    EXPECT_EQ(details.m_DetailPrototypes[2].minWidth, 2.5f);
    EXPECT_EQ(details.m_DetailPrototypes[0].renderMode, 0);
    EXPECT_EQ(details.m_DetailPrototypes[1].usePrototypeMesh, 1);
    EXPECT_EQ(details.m_DetailPrototypes[0].healthyColor.b, 0.75f);
    // Read back as copies: changing one changes nothing stored.
    auto back = data->get_detailPrototypes();
    ASSERT_EQ(back->get_Length(), 3);
    EXPECT_EQ((*back)[1]->get_minWidth(), 1.5f);
    EXPECT_EQ((*back)[0]->get_renderMode(), Q::DetailRenderMode::GrassBillboard);
    (*back)[1]->set_minWidth(9);
    EXPECT_EQ(details.m_DetailPrototypes[1].minWidth, 1.5f);
    EXPECT_EQ((*data->get_detailPrototypes())[1]->get_minWidth(), 1.5f);
    // A null element: the error names it and the old prototypes stay.
    auto holes = scriptrt::Array<Ref<Q::DetailPrototype>>::New(3);
    (*holes)[0] = Q::DetailPrototype::New();
    (*holes)[1] = Q::DetailPrototype::New();
    EXPECT_EQ(RaisedBy([&] { data->set_detailPrototypes(holes); }), "System.NullReferenceException: Element 2 is null");
    EXPECT_EQ(details.m_DetailPrototypes.size(), 3u);
    EXPECT_EQ(details.m_DetailPrototypes[2].minWidth, 2.5f);
    // Counts [y, x] of a layer.
    data->SetDetailResolution(32, 16);
    auto counts = scriptrt::Array2<int32_t>::New(2, 3);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            counts->at(y, x) = 10 * y + x + 1;
    data->SetDetailLayer(14, 5, 2, counts);
    EXPECT_EQ(details.GetDetailCount(14, 5, 2), 1);
    EXPECT_EQ(details.GetDetailCount(16, 6, 2), 13);
    EXPECT_NE(RaisedBy([&] { data->SetDetailLayer(0, 0, 0, nullptr); }), "");
    // Read back [y, x] over a block around the written one; outside the layers an argument error.
    auto read = data->GetDetailLayer(13, 5, 5, 2, 2);
    ASSERT_EQ(read->GetLength(0), 2);
    ASSERT_EQ(read->GetLength(1), 5);
    EXPECT_EQ(read->at(0, 0), 0);
    EXPECT_EQ(read->at(0, 1), 1);
    EXPECT_EQ(read->at(1, 3), 13);
    EXPECT_EQ(data->GetDetailLayer(0, 0, 32, 32, 1)->at(5, 14), 0);
    EXPECT_EQ(RaisedBy([&] { data->GetDetailLayer(30, 0, 3, 1, 0); }).rfind("System.ArgumentException", 0), 0u);
    EXPECT_EQ(RaisedBy([&] { data->GetDetailLayer(-1, 0, 1, 1, 0); }).rfind("System.ArgumentException", 0), 0u);
    // The waving grass settings are stored as they are.
    data->set_wavingGrassSpeed(0.25f);
    data->set_wavingGrassTint(Q::Color(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(details.m_WavingGrassSpeed, 0.25f);
    EXPECT_EQ(details.m_WavingGrassTint.g, 0.2f);
    DestroyObjectChecked(native, true);
}
