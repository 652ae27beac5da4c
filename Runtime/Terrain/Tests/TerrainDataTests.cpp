#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Core/Interfaces/ModuleInterfaces.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/Tests/TerrainTestSupport.h"
#include "Tests/Support/LogRecorder.h"
#include "Tests/Support/StoredRecords.h"

namespace
{
// The bytes of a new, empty asset: name, splat database, detail database with the tree arrays,
// heightmap.
StoredBytes NewAssetBytes(bool bigEndian, int32_t levels = 0, int32_t width = 0)
{
    StoredBytes b(bigEndian);
    b.Str("").Align();
    b.I32(0).I32(0).I32(512).I32(512).I32(-1).Bool(true).Bool(true).Align();   // splats
    b.I32(0).I32(0).I32(0).I32(8).I32(0).F32(0.7f).F32(0.6f).F32(0.5f).F32(0); // details
    b.F32(0.5f).F32(0.5f).F32(0.5f).I32(0).I32(0).I32(0);                      // grass, trees, atlas
    b.I32(0).Align().I32(0).I32(0).I32(width).I32(width).F32(1).I32(levels);   // heightmap
    b.F32(1).F32(1).F32(1);
    return b;
}

struct DataScope
{
    TerrainData* data = NewObject<TerrainData>();
    ~DataScope() { Object::Destroy(data); }
};
} // namespace

TEST(TerrainData, ANewAssetWritesItsLayout)
{
    DataScope a;
    const std::vector<uint8_t> bytes = WriteBytes(*a.data);
    EXPECT_EQ(bytes.size(), 128u);
    EXPECT_EQ(FirstDifference(bytes, NewAssetBytes(false).bytes), -1);
    // The other byte order reads back the same values.
    DataScope b;
    ASSERT_TRUE(ReadBytes(*b.data, NewAssetBytes(true).bytes, true));
    EXPECT_EQ(FirstDifference(WriteBytes(*b.data), bytes), -1);
}

TEST(TerrainData, AFilledAssetRoundTrips)
{
    TerrainScene scene;
    TerrainData& data = scene.MakeData(65, Vector3f(64, 20, 64));
    const float odd[3] = {0.25f, 0.5f, 0.75f};
    data.GetHeightmap().SetHeights(3, 4, 3, 1, odd, 3);
    TreeInstance tree;
    tree.position = Vector3f(0.5f, 0.25f, 0.75f);
    tree.widthScale = 1.5f;
    tree.heightScale = 2;
    tree.color = ColorRGBA32(1, 2, 3, 4);
    tree.lightmapColor = ColorRGBA32(5, 6, 7, 8);
    TreePrototype prototype;
    data.SetTreePrototypes(&prototype, 1);
    data.SetTreeInstances(&tree, 1);
    DetailPatch patch;
    patch.layerIndices.push_back(3);
    patch.numberOfObjects.push_back(9);
    patch.numberOfObjects.push_back(10);
    data.GetDetailDatabase().m_Patches.push_back(patch);
    data.GetSplatDatabase().m_Splats.resize_initialized(2);
    const std::vector<uint8_t> bytes = WriteBytes(data);
    DataScope copy;
    ASSERT_TRUE(ReadBytes(*copy.data, bytes, false));
    EXPECT_EQ(FirstDifference(WriteBytes(*copy.data), bytes), -1);
    EXPECT_EQ(copy.data->GetHeightmap().GetRawHeight(5, 4), data.GetHeightmap().GetRawHeight(5, 4));
    ASSERT_EQ(copy.data->GetTreeDatabase().GetInstances().size(), 1u);
    EXPECT_EQ(copy.data->GetTreeDatabase().GetInstances()[0].lightmapColor.b, 7);
    EXPECT_EQ(copy.data->GetSplatDatabase().m_Splats[1].tileSize.x, 15.0f);
}

TEST(TerrainData, StoredLevelCountsOutsideTheRangeReadAsOne)
{
    for (int32_t bad : {-1, 12, 40})
    {
        DataScope a;
        ASSERT_TRUE(ReadBytes(*a.data, NewAssetBytes(false, bad, 99).bytes, false));
        LogRecorder log;
        a.data->CheckConsistency();
        EXPECT_EQ(log.Count(kLogTypeError, "level count"), 1u) << bad;
        EXPECT_EQ(log.Count(kLogTypeError, "stored samples do not fit"), 1u) << bad;
        EXPECT_EQ(a.data->GetHeightmap().GetLevels(), 1);
        EXPECT_EQ(a.data->GetHeightmap().GetWidth(), 33);
        EXPECT_EQ(a.data->GetHeightmap().GetRawHeights().size(), size_t(33 * 33));
    }
}

TEST(TerrainData, StoredSamplesDecideWhenTheLevelCountDisagrees)
{
    // A 65 x 65 heightmap stored under a level count of 11: no 32769 x 32769 array is made.
    TerrainScene scene;
    TerrainData& data = scene.MakeData(65, Vector3f(64, 10, 64));
    const float one = 1.0f;
    data.GetHeightmap().SetHeights(7, 9, 1, 1, &one, 1);
    std::vector<uint8_t> bytes = WriteBytes(data);
    // m_Levels is the fifth int from the end: before the three floats of m_Scale.
    const size_t levels = bytes.size() - 16;
    const int32_t eleven = 11;
    std::memcpy(&bytes[levels], &eleven, 4);
    DataScope a;
    ASSERT_TRUE(ReadBytes(*a.data, bytes, false));
    LogRecorder log;
    a.data->CheckConsistency();
    EXPECT_EQ(log.Count(kLogTypeError, "65 x 65") + log.Count(kLogTypeError, "4225 stored samples"), 1u);
    EXPECT_EQ(a.data->GetHeightmap().GetWidth(), 65);
    EXPECT_EQ(a.data->GetHeightmap().GetRawHeight(7, 9), 32766);
}

TEST(TerrainData, CountsBeyondTheDataGiveAnEmptyArray)
{
    StoredBytes b(false);
    b.Str("").Align().I32(1 << 28); // far more splat prototypes than bytes
    DataScope a;
    LogRecorder log;
    EXPECT_FALSE(ReadBytes(*a.data, b.bytes, false));
    EXPECT_GE(log.Count(kLogTypeError, "corrupted"), 1u);
    EXPECT_TRUE(a.data->GetSplatDatabase().m_Splats.empty());
}

TEST(TerrainData, UsersHearOfChangesInOrderTheTerrainFirst)
{
    TerrainScene scene;
    TerrainData& data = scene.MakeData(33, Vector3f(32, 10, 32));
    Terrain& first = scene.MakeTerrain("First", &data);
    Terrain& second = scene.MakeTerrain("Second", &data);
    EXPECT_EQ(data.GetUsers().size(), 2u);
    // Users are told in ascending order of their game objects' identifiers.
    const bool firstIsLower = first.GetGameObject().GetInstanceID() < second.GetGameObject().GetInstanceID();
    const std::string lower = firstIsLower ? "First" : "Second", higher = firstIsLower ? "Second" : "First";
    TerrainChangeTracer::log.clear();
    const float one = 1.0f;
    ASSERT_TRUE(data.SetHeightsFromScript(0, 0, 1, 1, &one, 1));
    EXPECT_EQ(TerrainChangeTracer::log, std::vector<std::string>({lower + " message 1", higher + " message 1",
                                                                  lower + " message 2", higher + " message 2"}));
    // The terrain's own handler ran before the message: the flags wait for its next cull.
    EXPECT_EQ(first.GetPendingChanges(), 3);
    first.ApplyPendingChanges();
    EXPECT_EQ(first.GetPendingChanges(), 0);
    // Flushing changes are not kept.
    const int32_t flushes = second.GetFlushCount();
    data.UpdateUsers(TerrainData::kFlushAllRenderers);
    EXPECT_EQ(second.GetFlushCount(), flushes + 1);
}

TEST(TerrainData, DestructionIsAnnouncedWhileTheDataAreThere)
{
    TerrainScene scene;
    TerrainData* data = TerrainData::CreateForScript();
    Terrain& terrain = scene.MakeTerrain("T", data);
    TerrainChangeTracer::log.clear();
    Object::Destroy(data);
    EXPECT_EQ(TerrainChangeTracer::log, std::vector<std::string>({"T message 256"}));
    EXPECT_EQ(terrain.GetTerrainData(), nullptr);
    LogRecorder log;
    EXPECT_EQ(terrain.SampleHeight(Vector3f(1, 0, 1)), 0.0f);
    EXPECT_EQ(log.Count(kLogTypeError, "Terrain has no valid TerrainData!"), 1u);
}

TEST(TerrainData, ScriptCreatedAssetsAreSmallAndFlat)
{
    TerrainData* data = TerrainData::CreateForScript();
    EXPECT_EQ(data->GetHeightmap().GetWidth(), 33);
    std::vector<float> heights(33 * 33, 1.0f);
    data->GetHeightmap().GetHeights(0, 0, 33, 33, heights.data());
    for (float h : heights)
        ASSERT_EQ(h, 0.0f);
    Object::Destroy(data);
}

TEST(TreeDatabase, InvalidPrototypesAreRemovedAndReportedOnce)
{
    TerrainScene scene;
    TerrainData& data = scene.MakeData(33, Vector3f(32, 10, 32));
    TreePrototype prototypes[2];
    LogRecorder log;
    data.SetTreePrototypes(prototypes, 2);
    EXPECT_EQ(log.Count(kLogTypeError, "A tree couldn't be loaded because the prefab is missing."), 2u);
    std::vector<TreeInstance> trees(6);
    const int32_t indices[6] = {0, -1, 1, 2, -1, 1};
    for (int i = 0; i < 6; ++i)
    {
        trees[i].index = indices[i];
        trees[i].position = Vector3f(float(i) * 0.1f, 0, 0);
    }
    trees[0].position = Vector3f(-2, 5, std::numeric_limits<float>::quiet_NaN());
    log.Clear();
    data.SetTreeInstances(trees.data(), trees.size());
    const dynamic_array<TreeInstance>& kept = data.GetTreeDatabase().GetInstances();
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[0].position, Vector3f(0, 1, 0)); // clamped, not removed
    EXPECT_FLOAT_EQ(kept[1].position.x, 0.2f);
    EXPECT_FLOAT_EQ(kept[2].position.x, 0.5f);
    EXPECT_EQ(log.Messages(),
              std::vector<std::string>({"Tree removed: invalid prototype -1", "Tree removed: invalid prototype 2"}));
}

TEST(Terrain, SampleHeightReadsTheHeightmapAtTheTerrainsPosition)
{
    TerrainScene scene;
    TerrainData& data = scene.MakeData(33, Vector3f(64, 10, 32));
    std::vector<float> values(33 * 33);
    for (int z = 0; z < 33; ++z)
        for (int x = 0; x < 33; ++x)
            values[size_t(z) * 33 + x] = TestSurface(x, z);
    data.GetHeightmap().SetHeights(0, 0, 33, 33, values.data(), values.size());
    Terrain& terrain = scene.MakeTerrain("T", &data, Vector3f(100, 50, -20));
    EXPECT_FLOAT_EQ(terrain.SampleHeight(Vector3f(100, -7, -20)), data.GetHeightmap().GetHeight(0, 0));
    EXPECT_FLOAT_EQ(terrain.SampleHeight(Vector3f(164, 900, 12)), data.GetHeightmap().GetHeight(32, 32));
    EXPECT_FLOAT_EQ(terrain.SampleHeight(Vector3f(132, 0, -4)), data.GetHeightmap().GetInterpolatedHeight(0.5f, 0.5f));
    // Bounds: the root patch moved to the position; without data an empty box there.
    const AABB bounds = terrain.GetWorldBounds();
    EXPECT_FLOAT_EQ(bounds.m_Center.x, 132);
    EXPECT_FLOAT_EQ(bounds.m_Extent.z, 16);
    terrain.SetTerrainData(0);
    EXPECT_EQ(terrain.GetWorldBounds(), AABB(Vector3f(100, 50, -20), Vector3f(0, 0, 0)));
}

TEST(Terrain, SettersKeepTheirRules)
{
    TerrainScene scene;
    TerrainData& a = scene.MakeData(33, Vector3f(32, 10, 32));
    TerrainData& b = scene.MakeData(33, Vector3f(32, 10, 32));
    Terrain& terrain = scene.MakeTerrain("T", &a);
    const struct
    {
        float in, out;
    } densities[] = {{1.5f, 1}, {-1, 0}, {0.25f, 0.25f}, {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const auto& d : densities)
    {
        terrain.SetDetailObjectDensity(d.in);
        EXPECT_EQ(terrain.GetDetailObjectDensity(), d.out) << d.in;
    }
    const int32_t flushes = terrain.GetFlushCount();
    terrain.SetTerrainData(a.GetInstanceID());
    EXPECT_EQ(terrain.GetFlushCount(), flushes);
    terrain.SetTerrainData(b.GetInstanceID());
    EXPECT_EQ(terrain.GetFlushCount(), flushes + 1);
    EXPECT_TRUE(a.GetUsers().empty());
    EXPECT_EQ(b.GetUsers().size(), 1u);
    terrain.SetEnabled(false);
    EXPECT_TRUE(b.GetUsers().empty());
}

TEST(TerrainManager, KeepsActiveTerrainsInOrderAndAnswersHeights)
{
    TerrainScene scene;
    ITerrainManager* manager = GetTerrainManagerInterface();
    ASSERT_NE(manager, nullptr);
    TerrainData& data = scene.MakeData(33, Vector3f(32, 10, 32));
    ASSERT_TRUE(manager->GetActiveTerrains()->empty());
    Terrain& first = scene.MakeTerrain("A", &data, Vector3f(10, 3, 10));
    Terrain& second = scene.MakeTerrain("B", &data);
    EXPECT_EQ(manager->GetActiveTerrain(), &first);
    manager->AddTerrain(first);
    EXPECT_EQ(manager->GetActiveTerrains()->size(), 2u);
    first.SetEnabled(false);
    EXPECT_EQ(manager->GetActiveTerrain(), &second);
    first.SetEnabled(true);
    EXPECT_EQ(manager->GetActiveTerrains()->back(), &first);
    EXPECT_EQ(manager->GetTerrainData(first), &data);
    EXPECT_EQ(manager->GetTerrainPosition(first), Vector3f(10, 3, 10));

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        Vector3f point;
        bool answers;
    } cases[] = {{Vector3f(10, 0, 10), true},     {Vector3f(42, 0, 42), true},   {Vector3f(42.01f, 0, 20), false},
                 {Vector3f(9.99f, 0, 20), false}, {Vector3f(nan, 0, 20), false}, {Vector3f(20, 0, 20), true}};
    for (const auto& c : cases)
    {
        float h = -1;
        EXPECT_EQ(manager->GetInterpolatedHeight(&data, Vector3f(10, 3, 10), c.point, h), c.answers) << c.point.x;
        if (c.answers)
            EXPECT_FLOAT_EQ(h, 3 + first.SampleHeight(c.point));
    }
    float h;
    EXPECT_FALSE(manager->GetInterpolatedHeight(&first, Vector3f(0, 0, 0), Vector3f(1, 0, 1), h));
    EXPECT_FALSE(manager->GetInterpolatedHeight(nullptr, Vector3f(0, 0, 0), Vector3f(1, 0, 1), h));
    // A zero-size terrain answers nothing.
    TerrainData& flat = scene.MakeData(33, Vector3f(0, 10, 0));
    EXPECT_FALSE(manager->GetInterpolatedHeight(&flat, Vector3f(0, 0, 0), Vector3f(0, 0, 0), h));
}

TEST(Terrain, VersionTwoDataTakeTheirMaterialKindFromTheTemplate)
{
    TerrainScene scene;
    TerrainData& data = scene.MakeData(33, Vector3f(32, 10, 32));
    Terrain& terrain = scene.MakeTerrain("T", &data);
    const struct
    {
        int32_t templateID;
        int32_t kind;
    } cases[] = {{0, 1}, {data.GetInstanceID(), 3}};
    for (const auto& c : cases)
    {
        terrain.SetMaterialTemplate(c.templateID);
        terrain.m_MaterialType = 0;
        const std::vector<uint8_t> bytes = WriteBytes(terrain);
        TypeTree tree = TreeOf(terrain);
        tree.GetNode(tree.Root()).m_Version = 2;
        Terrain* copy = NewObject<Terrain>();
        ASSERT_TRUE(ReadThroughTree(*copy, tree, bytes));
        EXPECT_EQ(copy->m_MaterialType, c.kind) << c.templateID;
        // Current data keep the stored kind.
        Terrain* current = NewObject<Terrain>();
        ASSERT_TRUE(ReadThroughTree(*current, TreeOf(terrain), bytes));
        EXPECT_EQ(current->m_MaterialType, 0);
        Object::Destroy(copy);
        Object::Destroy(current);
    }
}
