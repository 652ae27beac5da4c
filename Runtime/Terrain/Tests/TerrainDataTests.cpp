#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Core/Callbacks/ModuleRegistry.h"
#include "Runtime/Core/Interfaces/ModuleInterfaces.h"
#include "Runtime/Serialize/TypeTreeIterator.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/Tests/TerrainTestSupport.h"
#include "Tests/Support/LogRecorder.h"
#include "Tests/Support/StoredRecords.h"

namespace
{
// The running type tree, node by node: the names and types stored files are read by.
const char* const kTerrainDataLayout = R"(
0 TerrainData Base
1 string m_Name
2 Array Array
3 int size
3 char data
1 SplatDatabase m_SplatDatabase
2 vector m_Splats
3 Array Array
4 int size
4 SplatPrototype data
5 PPtr<Texture2D> texture
6 int m_FileID
6 SInt64 m_PathID
5 PPtr<Texture2D> normalMap
6 int m_FileID
6 SInt64 m_PathID
5 Vector2f tileSize
6 float x
6 float y
5 Vector2f tileOffset
6 float x
6 float y
5 Vector4f specularMetallic
6 float x
6 float y
6 float z
6 float w
5 float smoothness
2 vector m_AlphaTextures
3 Array Array
4 int size
4 PPtr<Texture2D> data
5 int m_FileID
5 SInt64 m_PathID
2 int m_AlphamapResolution
2 int m_BaseMapResolution
2 int m_ColorSpace
2 bool m_MaterialRequiresMetallic
2 bool m_MaterialRequiresSmoothness
1 DetailDatabase m_DetailDatabase
2 vector m_Patches
3 Array Array
4 int size
4 DetailPatch data
5 AABB bounds
6 Vector3f m_Center
7 float x
7 float y
7 float z
6 Vector3f m_Extent
7 float x
7 float y
7 float z
5 vector layerIndices
6 Array Array
7 int size
7 UInt8 data
5 vector numberOfObjects
6 Array Array
7 int size
7 UInt8 data
2 vector m_DetailPrototypes
3 Array Array
4 int size
4 DetailPrototype data
5 PPtr<GameObject> prototype
6 int m_FileID
6 SInt64 m_PathID
5 PPtr<Texture2D> prototypeTexture
6 int m_FileID
6 SInt64 m_PathID
5 float minWidth
5 float maxWidth
5 float minHeight
5 float maxHeight
5 float noiseSpread
5 float bendFactor
5 ColorRGBA healthyColor
6 float r
6 float g
6 float b
6 float a
5 ColorRGBA dryColor
6 float r
6 float g
6 float b
6 float a
5 float lightmapFactor
5 int renderMode
5 int usePrototypeMesh
2 int m_PatchCount
2 int m_PatchSamples
2 vector m_RandomRotations
3 Array Array
4 int size
4 Vector3f data
5 float x
5 float y
5 float z
2 ColorRGBA WavingGrassTint
3 float r
3 float g
3 float b
3 float a
2 float m_WavingGrassStrength
2 float m_WavingGrassAmount
2 float m_WavingGrassSpeed
2 vector m_TreeInstances
3 Array Array
4 int size
4 TreeInstance data
5 Vector3f position
6 float x
6 float y
6 float z
5 float widthScale
5 float heightScale
5 float rotation
5 ColorRGBA color
6 unsigned int rgba
5 ColorRGBA lightmapColor
6 unsigned int rgba
5 int index
2 vector m_TreePrototypes
3 Array Array
4 int size
4 TreePrototype data
5 PPtr<GameObject> prefab
6 int m_FileID
6 SInt64 m_PathID
5 float bendFactor
2 vector m_PreloadTextureAtlasData
3 Array Array
4 int size
4 PPtr<Texture2D> data
5 int m_FileID
5 SInt64 m_PathID
1 Heightmap m_Heightmap
2 vector m_Heights
3 Array Array
4 int size
4 SInt16 data
2 vector m_PrecomputedError
3 Array Array
4 int size
4 float data
2 vector m_MinMaxPatchHeights
3 Array Array
4 int size
4 float data
2 int m_Width
2 int m_Height
2 float m_Thickness
2 int m_Levels
2 Vector3f m_Scale
3 float x
3 float y
3 float z
)";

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

// A filled asset laid out by hand: one splat, a detail patch and prototype, a tree and its
// prototype, and the heightmap's arrays as the asset holds them (a 33-sample field, the smallest).
StoredBytes FilledAssetBytes(bool bigEndian, const Heightmap& map)
{
    StoredBytes b(bigEndian);
    b.Str("Isle").Align();
    b.I32(1).Ref().Ref().F32(8).F32(6).F32(1).F32(2).F32(0.1f).F32(0.2f).F32(0.3f).F32(0.4f).F32(0.5f); // splat
    b.I32(0).I32(256).I32(128).I32(1).Bool(true).Bool(false).Align();
    b.I32(1).F32(1).F32(2).F32(3).F32(4).F32(5).F32(6);              // detail patch bounds
    b.I32(1).U8(3).Align().I32(2).U8(9).U8(10).Align();              // its layers and counts
    b.I32(1).Ref().Ref().F32(1).F32(2).F32(1).F32(2).F32(10).F32(1); // detail prototype
    b.F32(0.25f).F32(0.5f).F32(0.75f).F32(1).F32(0.5f).F32(0.5f).F32(0.5f).F32(1);
    b.F32(1).I32(2).I32(0);
    b.I32(16).I32(8).I32(0).F32(0.7f).F32(0.6f).F32(0.5f).F32(0); // patches, samples, rotations, tint
    b.F32(0.5f).F32(0.5f).F32(0.5f);
    b.I32(1).F32(0.5f).F32(0.25f).F32(0.75f).F32(1.5f).F32(2).F32(0.125f); // tree instance
    b.U8(1).U8(2).U8(3).U8(4).U8(5).U8(6).U8(7).U8(8).I32(0);
    b.I32(1).Ref().F32(1).I32(0); // tree prototype, atlas
    b.I32(int32_t(map.GetRawHeights().size()));
    for (int16_t sample : map.GetRawHeights())
        b.Raw(&sample, 2);
    b.Align().I32(int32_t(map.GetPrecomputedError().size()));
    for (float error : map.GetPrecomputedError())
        b.F32(error);
    b.I32(int32_t(map.GetMinMaxPatchHeights().size()));
    for (float height : map.GetMinMaxPatchHeights())
        b.F32(height);
    b.I32(map.GetWidth()).I32(map.GetHeight()).F32(map.GetThickness()).I32(map.GetLevels());
    b.F32(map.GetScale().x).F32(map.GetScale().y).F32(map.GetScale().z);
    return b;
}

void FillAsset(TerrainData& data)
{
    data.SetName("Isle");
    data.GetHeightmap().SetResolution(33);
    data.GetHeightmap().SetSize(Vector3f(32, 10, 48));
    const float raised[4] = {0.25f, 0.5f, 0.75f, 1};
    data.GetHeightmap().SetHeights(3, 4, 2, 2, raised, 4);
    SplatDatabase& splats = data.GetSplatDatabase();
    SplatPrototype splat;
    splat.tileSize = Vector2f(8, 6);
    splat.tileOffset = Vector2f(1, 2);
    splat.specularMetallic = Vector4f(0.1f, 0.2f, 0.3f, 0.4f);
    splat.smoothness = 0.5f;
    splats.m_Splats.push_back(splat);
    splats.m_AlphamapResolution = 256;
    splats.m_BaseMapResolution = 128;
    splats.m_ColorSpace = 1;
    splats.m_MaterialRequiresSmoothness = false;
    DetailDatabase& details = data.GetDetailDatabase();
    DetailPatch patch;
    patch.bounds = AABB(Vector3f(1, 2, 3), Vector3f(4, 5, 6));
    patch.layerIndices.push_back(3);
    patch.numberOfObjects.push_back(9);
    patch.numberOfObjects.push_back(10);
    details.m_Patches.push_back(patch);
    DetailPrototype prototype;
    prototype.healthyColor = ColorRGBAf(0.25f, 0.5f, 0.75f, 1);
    prototype.dryColor = ColorRGBAf(0.5f, 0.5f, 0.5f, 1);
    details.m_DetailPrototypes.push_back(prototype);
    details.m_PatchCount = 16;
    TreePrototype tree;
    data.SetTreePrototypes(&tree, 1);
    TreeInstance instance;
    instance.position = Vector3f(0.5f, 0.25f, 0.75f);
    instance.widthScale = 1.5f;
    instance.heightScale = 2;
    instance.rotation = 0.125f;
    instance.color = ColorRGBA32(1, 2, 3, 4);
    instance.lightmapColor = ColorRGBA32(5, 6, 7, 8);
    data.SetTreeInstances(&instance, 1);
}

// "level type name" per node, one line each.
std::string Layout(const TypeTree& tree)
{
    std::string text;
    for (size_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        const TypeTreeNode& node = tree.GetNode(uint32_t(i));
        text += std::to_string(node.m_Level) + " " + tree.GetString(node.m_TypeStrOffset) + " " +
                tree.GetString(node.m_NameStrOffset) + "\n";
    }
    return text;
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

TEST(TerrainData, AFilledAssetWritesItsLayoutInBothByteOrders)
{
    TerrainScene scene;
    TerrainData& data = scene.MakeData(33, Vector3f(1, 1, 1));
    FillAsset(data);
    const std::vector<uint8_t> bytes = WriteBytes(data);
    EXPECT_EQ(FirstDifference(bytes, FilledAssetBytes(false, data.GetHeightmap()).bytes), -1);
    // Read from the other byte order, the copy writes the same bytes and holds the same values.
    DataScope copy;
    ASSERT_TRUE(ReadBytes(*copy.data, FilledAssetBytes(true, data.GetHeightmap()).bytes, true));
    EXPECT_EQ(FirstDifference(WriteBytes(*copy.data), bytes), -1);
    const Heightmap& map = copy.data->GetHeightmap();
    EXPECT_EQ(map.GetRawHeight(4, 5), data.GetHeightmap().GetRawHeight(4, 5));
    EXPECT_EQ(map.GetScale().z, 1.5f);
    EXPECT_EQ(copy.data->GetSplatDatabase().m_Splats[0].specularMetallic.w, 0.4f);
    EXPECT_EQ(copy.data->GetDetailDatabase().m_Patches[0].numberOfObjects[1], 10);
    ASSERT_EQ(copy.data->GetTreeDatabase().GetInstances().size(), 1u);
    EXPECT_EQ(copy.data->GetTreeDatabase().GetInstances()[0].color.g, 2);
    EXPECT_EQ(copy.data->GetTreeDatabase().GetInstances()[0].rotation, 0.125f);
}

TEST(TerrainData, TypeTreeKeepsItsLayout)
{
    DataScope a;
    EXPECT_EQ("\n" + Layout(TreeOf(*a.data)), kTerrainDataLayout);
}

TEST(Terrain, NeighborsAreKeptByIdentifier)
{
    TerrainScene scene;
    TerrainData& data = scene.MakeData(33, Vector3f(10, 10, 10));
    Terrain& centre = scene.MakeTerrain("Centre", &data);
    Terrain& left = scene.MakeTerrain("Left", &data, Vector3f(-10, 0, 0));
    Terrain& top = scene.MakeTerrain("Top", &data, Vector3f(0, 0, 10));
    Terrain& right = scene.MakeTerrain("Right", &data, Vector3f(10, 0, 0));
    centre.SetNeighbors(&left, &top, &right, nullptr);
    EXPECT_EQ(centre.GetLeftNeighbor(), left.GetInstanceID());
    EXPECT_EQ(centre.GetTopNeighbor(), top.GetInstanceID());
    EXPECT_EQ(centre.GetRightNeighbor(), right.GetInstanceID());
    EXPECT_EQ(centre.GetBottomNeighbor(), 0);
    // Each call replaces all four; the other terrains learn nothing of it.
    centre.SetNeighbors(nullptr, nullptr, nullptr, &top);
    EXPECT_EQ(centre.GetLeftNeighbor(), 0);
    EXPECT_EQ(centre.GetTopNeighbor(), 0);
    EXPECT_EQ(centre.GetRightNeighbor(), 0);
    EXPECT_EQ(centre.GetBottomNeighbor(), top.GetInstanceID());
    EXPECT_EQ(top.GetBottomNeighbor(), 0);
    EXPECT_EQ(left.GetRightNeighbor(), 0);
}

TEST(TerrainManager, ShutDownDestroysTheAssetsStillAlive)
{
    // Runs the module's clean-up and creation again: assets left alive go with the clean-up,
    // their terrains told first, and a new manager takes the slot.
    TerrainScene scene;
    TerrainData& data = scene.MakeData(33, Vector3f(10, 10, 10));
    const int32_t id = data.GetInstanceID();
    Terrain& terrain = scene.MakeTerrain("Ground", &data);
    TerrainChangeTracer::log.clear();
    ModuleRegistry& modules = ModuleRegistry::Get();
    modules.m_CleanupHooks.Invoke();
    EXPECT_EQ(Object::IDToPointer(id), nullptr);
    EXPECT_EQ(GetTerrainManagerInterface(), nullptr);
    ASSERT_FALSE(TerrainChangeTracer::log.empty());
    EXPECT_EQ(TerrainChangeTracer::log.back(), "Ground message 256");
    EXPECT_EQ(terrain.GetTerrainData(), nullptr);
    modules.m_InitializeHooks.Invoke();
    ASSERT_NE(GetTerrainManagerInterface(), nullptr);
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
        {
            EXPECT_FLOAT_EQ(h, 3 + first.SampleHeight(c.point));
        }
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
