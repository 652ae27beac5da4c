// Terrain sources: noise and raw16 heights, splat layers with PNG or rule alphamaps, the refusals
// naming file and member, and rebuilds that give the same bytes.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainSplats.h"
#include "Runtime/Terrain/TreeDatabase.h"
#include "Runtime/Camera/Billboards/BillboardAsset.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Tests/Support/StoredRecords.h"
#include "Runtime/Terrain/Wind/TreeWindAsset.h"
#include "Tools/ContentBuilder/TerrainSource.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Runtime/Serialize/Json/JsonReadTransfer.h"
#include "Tools/ContentBuilder/SceneBuilder.h"
#include "Tools/ContentBuilder/Tests/MinimalContent.h"

namespace
{
namespace fs = std::filesystem;

const char* const kNoise = R"({"resolution": 65, "size": [256, 40, 256], "thickness": 2,
  "heights": {"noise": {"seed": 4, "octaves": 3, "frequency": 0.01, "persistence": 0.5, "lacunarity": 2,
                        "base": 0.4, "amplitude": 0.5, "falloff": {"edge": "minX", "width": 64}}}})";

struct TerrainSources : ::testing::Test
{
    fs::path folder;
    std::vector<TerrainData*> made;
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("quellin-terrains-" + std::to_string(getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override
    {
        for (TerrainData* data : made)
            Object::Destroy(data);
        fs::remove_all(folder);
    }
    TerrainData& Make()
    {
        made.push_back(NewObject<TerrainData>());
        return *made.back();
    }
    std::string Fill(const std::string& text)
    {
        return FillTerrainFromSource(Make(), text, "terrains/Hills.json", folder);
    }
};
} // namespace

TEST_F(TerrainSources, NoiseHeightsRebuildToTheSameBytes)
{
    ASSERT_EQ(Fill(kNoise), "");
    ASSERT_EQ(Fill(kNoise), "");
    const Heightmap& map = made[0]->GetHeightmap();
    EXPECT_EQ(map.GetWidth(), 65);
    EXPECT_EQ(map.GetSize(), Vector3f(256, 40, 256));
    EXPECT_EQ(map.GetThickness(), 2.0f);
    // The falloff holds the minX edge at the base height.
    EXPECT_NEAR(map.GetHeight(0, 30), 0.4f * 40, 0.01f);
    bool varied = false;
    for (int x = 20; x < 65 && !varied; ++x)
        varied = std::fabs(map.GetHeight(x, 30) - map.GetHeight(20, 30)) > 0.5f;
    EXPECT_TRUE(varied);
    EXPECT_EQ(FirstDifference(WriteBytes(*made[0]), WriteBytes(*made[1])), -1);
}

TEST_F(TerrainSources, NeighbouringTilesMeet)
{
    const std::string a = R"({"resolution": 33, "size": [64, 10, 64],
      "heights": {"noise": {"seed": 9, "octaves": 2, "frequency": 0.05, "origin": [0, 0]}}})";
    const std::string b = R"({"resolution": 33, "size": [64, 10, 64],
      "heights": {"noise": {"seed": 9, "octaves": 2, "frequency": 0.05, "origin": [64, 0]}}})";
    ASSERT_EQ(Fill(a), "");
    ASSERT_EQ(Fill(b), "");
    for (int z = 0; z < 33; ++z)
        EXPECT_EQ(made[0]->GetHeightmap().GetRawHeight(32, z), made[1]->GetHeightmap().GetRawHeight(0, z)) << z;
}

TEST_F(TerrainSources, Raw16HeightsAreReadRowByRow)
{
    std::vector<uint8_t> bytes(33 * 33 * 2, 0);
    // Sample (x = 5, z = 2): row 2, column 5; 65535 is the full height.
    bytes[2 * (2 * 33 + 5)] = 0xFF;
    bytes[2 * (2 * 33 + 5) + 1] = 0xFF;
    bytes[2 * (7 * 33 + 1) + 1] = 0x80; // 32768 / 65535
    std::ofstream(folder / "valley.r16", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    ASSERT_EQ(Fill(R"({"resolution": 33, "size": [32, 100, 32], "heights": {"raw16": "valley.r16"}})"), "");
    const Heightmap& map = made[0]->GetHeightmap();
    EXPECT_FLOAT_EQ(map.GetHeight(5, 2), 100.0f);
    EXPECT_NEAR(map.GetHeight(1, 7), 50.0f, 0.01f);
    EXPECT_EQ(map.GetHeight(2, 5), 0.0f);
}

TEST_F(TerrainSources, FaultsNameTheFileAndTheMember)
{
    std::ofstream(folder / "short.r16", std::ios::binary) << "abcd";
    const struct
    {
        const char* text;
        const char* fault;
    } cases[] = {
        {R"({"resolution": 0, "size": [1, 1, 1], "heights": {"raw16": "x"}})", "terrains/Hills.json: resolution:"},
        {R"({"resolution": 33, "size": [1, 1, 1], "heights": {"raw16": "short.r16"}})",
         "terrains/Hills.json: heights.raw16: "},
        {R"({"resolution": 33, "size": [1, 1, 1], "colour": 3, "heights": {"raw16": "short.r16"}})",
         "terrains/Hills.json: colour: not a member"},
        {R"({"resolution": 33, "size": [1, NaN, 1], "heights": {"raw16": "short.r16"}})",
         "terrains/Hills.json: size: must be an array of 3 finite numbers"},
        {R"({"resolution": 33, "size": [1, 1, 1], "heights": {"noise": {"seed": 1, "octaves": 2, "frequency": NaN}}})",
         "terrains/Hills.json: heights.noise.frequency: must be a finite number"},
        {R"({"resolution": 33, "size": [1, 1, 1], "heights": {"noise": {"seed": 1, "octaves": 2, "frequency": 1,
            "wobble": 1}}})",
         "terrains/Hills.json: heights.noise.wobble: not a member"},
        {R"({"resolution": 33, "size": [1, 0, 1], "heights": {"raw16": "short.r16"}})",
         "terrains/Hills.json: size: every component must be above 0"},
        {R"({"resolution": 33, "size": [1, 1, 1], "heights": {}})", "terrains/Hills.json: heights: must hold exactly"},
    };
    for (const auto& c : cases)
    {
        const std::string error = Fill(c.text);
        EXPECT_EQ(error.compare(0, std::strlen(c.fault), c.fault), 0) << error;
    }
    EXPECT_NE(Fill(R"({"resolution": 33, "size": [1, 1, 1], "heights": {"raw16": "short.r16"}})").find("holds 4 bytes"),
              std::string::npos);
}

namespace
{
// A readable 8 x 8 layer texture, and an RGBA PNG of the size with every pixel the colour.
Texture2D* LayerTexture(std::vector<Object*>& owned)
{
    Texture2D* texture = CreateTexture2D(8, 8, kTexFormatRGBA32, false, true);
    owned.push_back(texture);
    return texture;
}

std::string SolidPng(int32_t size, const ColorRGBA32& colour, std::vector<Object*>& owned)
{
    Texture2D* image = CreateTexture2D(size, size, kTexFormatRGBA32, false, true);
    owned.push_back(image);
    std::vector<ColorRGBA32> pixels(size_t(size) * size_t(size), colour);
    image->SetAllPixels32(0, pixels.data(), int32_t(pixels.size()));
    std::vector<uint8_t> png;
    image->EncodeToPNG(png);
    return std::string(png.begin(), png.end());
}
} // namespace

TEST_F(TerrainSources, SplatLayersTakeTheirTexturesAndAlphamaps)
{
    std::vector<Object*> owned;
    Texture2D* sand = LayerTexture(owned);
    const auto Find = [&](const std::string& name) -> Object* { return name == "art/sand" ? sand : nullptr; };
    std::ofstream(folder / "mix.png", std::ios::binary) << SolidPng(16, ColorRGBA32(51, 204, 0, 0), owned);
    std::ofstream(folder / "small.png", std::ios::binary) << SolidPng(8, ColorRGBA32(255, 0, 0, 0), owned);
    const std::string head = R"({"resolution": 33, "size": [64, 10, 64], "heights": {"noise": {"seed": 1,
      "octaves": 2, "frequency": 0.05}}, "alphamapResolution": 16, "baseMapResolution": 32,
      "splats": [{"texture": "@asset:art/sand", "tileSize": [4, 8], "smoothness": 0.5},
                 {"texture": "@asset:art/sand", "tileOffset": [1, 2]}])";
    const auto Build = [&](const std::string& tail, std::string* error) -> TerrainData* {
        TerrainData& data = Make();
        const std::string text = head + tail + "}";
        std::vector<Texture2D*> made;
        *error = FillTerrainFromSource(data, text, "terrains/Hills.json", folder);
        if (error->empty())
            *error = FillTerrainSplatsFromSource(data, text, "terrains/Hills.json", folder, Find, made);
        owned.insert(owned.end(), made.begin(), made.end());
        return &data;
    };
    // PNG weights: one alphamap texture of the resolution, read back as the layers' weights.
    std::string error;
    TerrainData* data = Build(R"(, "alphamaps": ["mix.png"])", &error);
    ASSERT_EQ(error, "");
    SplatDatabase& splats = data->GetSplatDatabase();
    ASSERT_EQ(splats.m_Splats.size(), 2u);
    EXPECT_EQ(splats.m_Splats[0].tileSize.y, 8.0f);
    EXPECT_EQ(splats.m_Splats[1].tileOffset.x, 1.0f);
    EXPECT_EQ(splats.m_Splats[0].smoothness, 0.5f);
    EXPECT_EQ(splats.m_BaseMapResolution, 32);
    ASSERT_EQ(splats.m_AlphaTextures.size(), 1u);
    std::vector<float> w(2 * 2 * 2);
    GetAlphamaps(*data, 3, 3, 2, 2, w.data());
    EXPECT_NEAR(w[0], 51.0f / 255.0f, 1e-6f);
    EXPECT_NEAR(w[1], 204.0f / 255.0f, 1e-6f);
    // Rules: sums of one per texel, the low layer where the ground is low.
    data =
        Build(R"(, "alphamaps": {"rules": [{"height": [0, 0.5], "blend": 0.1}, {"height": [0.5, 1], "blend": 0.1}]})",
              &error);
    ASSERT_EQ(error, "");
    std::vector<float> all(16 * 16 * 2);
    GetAlphamaps(*data, 0, 0, 16, 16, all.data());
    for (size_t p = 0; p < 16 * 16; ++p)
        ASSERT_NEAR(all[2 * p] + all[2 * p + 1], 1.0f, 1e-6f) << p;
    // Refusals name the file and the member.
    const struct
    {
        const char* tail;
        const char* fault;
    } cases[] = {
        {R"(, "alphamaps": ["small.png"])", "terrains/Hills.json: alphamaps[0]: "},
        {R"(, "alphamaps": ["mix.png", "mix.png"])", "terrains/Hills.json: alphamaps: must name 1 PNG"},
        {R"(, "alphamaps": {"rules": [{"height": [0, 1]}]})", "terrains/Hills.json: alphamaps.rules: must be an array"},
        {R"(, "alphamaps": {"rules": [{"height": [1, 0]}, {}]})", "terrains/Hills.json: alphamaps.rules[0].height:"},
        {R"(, "alphamaps": {"rules": [{"tilt": 3}, {}]})",
         "terrains/Hills.json: alphamaps.rules[0].tilt: not a member"},
    };
    for (const auto& c : cases)
    {
        Build(c.tail, &error);
        EXPECT_EQ(error.compare(0, std::strlen(c.fault), c.fault), 0) << c.tail << ": " << error;
    }
    TerrainData& coarse = Make();
    std::vector<Texture2D*> made;
    const std::string small = R"({"resolution": 33, "size": [1, 1, 1], "heights": {"noise": {"seed": 1, "octaves": 1,
      "frequency": 1}}, "alphamapResolution": 8})";
    ASSERT_EQ(FillTerrainFromSource(coarse, small, "terrains/Hills.json", folder), "");
    EXPECT_EQ(FillTerrainSplatsFromSource(coarse, small, "terrains/Hills.json", folder, Find, made)
                  .find("terrains/Hills.json: alphamapResolution: must be a whole number from 16"),
              0u);
    TerrainData& missing = Make();
    const std::string text = R"({"resolution": 33, "size": [1, 1, 1], "heights": {"noise": {"seed": 1, "octaves": 1,
      "frequency": 1}}, "splats": [{"texture": "@asset:art/grass"}]})";
    ASSERT_EQ(FillTerrainFromSource(missing, text, "terrains/Hills.json", folder), "");
    EXPECT_EQ(FillTerrainSplatsFromSource(missing, text, "terrains/Hills.json", folder, Find, made)
                  .find("terrains/Hills.json: splats[0].texture: must name a built texture"),
              0u);
    owned.insert(owned.end(), made.begin(), made.end());
    for (Object* object : owned)
        if (Object::IDToPointer(object->GetInstanceID()) == object)
            Object::Destroy(object);
}

TEST_F(TerrainSources, DetailLayersReadBackFieldForField)
{
    std::vector<Object*> owned;
    Texture2D* grass = LayerTexture(owned);
    GameObject* rock = CreateGameObjectWithTransform("Rock");
    owned.push_back(rock);
    const auto FindTexture = [&](const std::string& name) -> Object* { return name == "art/grass" ? grass : nullptr; };
    const auto FindPrefab = [&](const std::string& name) -> Object* { return name == "details/rock" ? rock : nullptr; };
    // Grey 160 everywhere: 10 objects a sample.
    std::ofstream(folder / "grass.png", std::ios::binary) << SolidPng(16, ColorRGBA32(160, 160, 160, 255), owned);
    std::ofstream(folder / "small.png", std::ios::binary) << SolidPng(8, ColorRGBA32(160, 160, 160, 255), owned);
    const std::string head = R"({"resolution": 33, "size": [64, 10, 64], "heights": {"noise": {"seed": 1,
      "octaves": 2, "frequency": 0.05}}, "details": {)";
    const std::string body = R"("resolution": 16, "resolutionPerPatch": 8,
      "prototypes": [{"texture": "@asset:art/grass", "minWidth": 0.5, "maxWidth": 0.75, "minHeight": 1,
                      "maxHeight": 3, "noiseSpread": 0.2, "healthyColor": [0, 1, 0, 1],
                      "dryColor": [1, 1, 0, 1], "renderMode": "grassBillboard"},
                     {"prefab": "@prefab:details/rock", "renderMode": "vertexLit"}],
      "layers": [{"png": "grass.png"}, {"rules": {"count": 2, "height": [0, 1]}}],
      "wavingGrass": {"strength": 0.3, "amount": 0.4, "speed": 0.6, "tint": [0.1, 0.2, 0.3, 0.4]})";
    const auto Build = [&](const std::string& details, std::string* error) -> TerrainData* {
        TerrainData& data = Make();
        const std::string text = head + details + "}}";
        std::vector<Texture2D*> textures;
        *error = FillTerrainFromSource(data, text, "terrains/Hills.json", folder);
        if (error->empty())
            *error = FillTerrainDetailsFromSource(data, text, "terrains/Hills.json", folder, FindTexture, FindPrefab,
                                                  textures);
        owned.insert(owned.end(), textures.begin(), textures.end());
        return &data;
    };
    std::string error;
    const DetailDatabase& details = Build(body, &error)->GetDetailDatabase();
    ASSERT_EQ(error, "");
    EXPECT_EQ(details.m_PatchCount, 2);
    EXPECT_EQ(details.m_PatchSamples, 8);
    ASSERT_EQ(details.m_DetailPrototypes.size(), 2u);
    const DetailPrototype& g = details.m_DetailPrototypes[0];
    EXPECT_EQ(g.prototypeTexture.GetInstanceID(), grass->GetInstanceID());
    EXPECT_EQ(g.usePrototypeMesh, 0);
    EXPECT_EQ(g.minWidth, 0.5f);
    EXPECT_EQ(g.maxWidth, 0.75f);
    EXPECT_EQ(g.maxHeight, 3.0f);
    EXPECT_EQ(g.noiseSpread, 0.2f);
    EXPECT_EQ(g.dryColor.b, 0.0f);
    EXPECT_EQ(g.renderMode, 0);
    const DetailPrototype& r = details.m_DetailPrototypes[1];
    EXPECT_EQ(r.prototype.GetInstanceID(), rock->GetInstanceID());
    EXPECT_EQ(r.usePrototypeMesh, 1);
    EXPECT_EQ(r.renderMode, 1);
    EXPECT_EQ(r.minWidth, 1.0f) << "defaults stay";
    EXPECT_EQ(details.GetDetailCount(3, 12, 0), 10);
    EXPECT_EQ(details.GetDetailCount(15, 0, 1), 2);
    EXPECT_EQ(details.m_WavingGrassAmount, 0.4f);
    EXPECT_EQ(details.m_WavingGrassTint.a, 0.4f);
    ASSERT_EQ(details.m_PreloadTextureAtlasData.size(), 1u);
    // Refusals name the file and the member.
    const struct
    {
        std::string details;
        const char* fault;
    } cases[] = {
        {R"("resolution": 16, "prototypes": [{"texture": "@asset:art/sand"}], "layers": [{"png": "grass.png"}])",
         "terrains/Hills.json: details.prototypes[0].texture: must name a built texture"},
        {R"("resolution": 16, "prototypes": [{"prefab": "@prefab:none"}], "layers": [{"png": "grass.png"}])",
         "terrains/Hills.json: details.prototypes[0].prefab: must name a prefab"},
        {R"("resolution": 16, "prototypes": [{"texture": "@asset:art/grass", "minWidth": 2, "maxWidth": 1}],
            "layers": [{"png": "grass.png"}])",
         "terrains/Hills.json: details.prototypes[0].maxWidth:"},
        {R"("resolution": 16, "prototypes": [{"texture": "@asset:art/grass", "renderMode": "tree"}],
            "layers": [{"png": "grass.png"}])",
         "terrains/Hills.json: details.prototypes[0].renderMode:"},
        {R"("resolution": 16, "prototypes": [{"texture": "@asset:art/grass"}], "layers": [{"png": "small.png"}])",
         "terrains/Hills.json: details.layers[0].png:"},
        {R"("resolution": 16, "prototypes": [{"texture": "@asset:art/grass"}], "layers": [])",
         "terrains/Hills.json: details.layers: must be an array of one layer per prototype"},
        {R"("resolution": 16, "prototypes": [{"texture": "@asset:art/grass"}], "layers": [{"rules": {"count": 300}}])",
         "terrains/Hills.json: details.layers[0].rules.count:"},
        {R"("resolution": 16, "resolutionPerPatch": 4, "prototypes": [], "layers": [])",
         "terrains/Hills.json: details.resolutionPerPatch:"},
        {R"("resolution": 16, "prototypes": [{"texture": "@asset:art/grass"}], "layers": [{"png": "grass.png"}],
            "wind": 1)",
         "terrains/Hills.json: details.wind: not a member"},
    };
    for (const auto& c : cases)
    {
        Build(c.details, &error);
        EXPECT_EQ(error.compare(0, std::strlen(c.fault), c.fault), 0) << c.details << ": " << error;
    }
    for (Object* object : owned)
        if (Object::IDToPointer(object->GetInstanceID()) == object)
            Object::Destroy(object);
}

// Trees: prototypes name prefabs; placed instances read back (a negative height stands the tree
// on the ground); a scatter places its count inside its height range with scales from its ranges,
// the same for the same seed; refusals name the member.
TEST_F(TerrainSources, TreesReadBackAndScatterInsideTheirRanges)
{
    GameObject* pine = CreateGameObjectWithTransform("Pine");
    const auto FindPrefab = [&](const std::string& name) -> Object* { return name == "Pine" ? pine : nullptr; };
    const std::string head = R"({"resolution": 33, "size": [64, 10, 64], "heights": {"noise": {"seed": 1,
      "octaves": 2, "frequency": 0.05}}, "trees": {)";
    const auto Build = [&](const std::string& trees, std::string* error) -> TerrainData* {
        TerrainData& data = Make();
        const std::string text = head + trees + "}}";
        *error = FillTerrainFromSource(data, text, "terrains/Hills.json", folder);
        if (error->empty())
            *error = FillTerrainTreesFromSource(data, text, "terrains/Hills.json", FindPrefab);
        return &data;
    };
    std::string error;
    const std::string body = R"("prototypes": [{"prefab": "@prefab:Pine", "bendFactor": 0.5}],
      "instances": [{"position": [0.25, 0.5, 0.75], "widthScale": 2, "heightScale": 3, "rotation": 1,
                     "color": [1, 0.5, 0, 1]},
                    {"position": [0.5, -1, 0.5]}],
      "scatter": [{"seed": 5, "count": 40, "height": [0.4, 0.6], "width": [1, 2], "scale": [0.5, 0.5]}])";
    TerrainData* data = Build(body, &error);
    ASSERT_EQ(error, "");
    const TreeDatabase& trees = data->GetTreeDatabase();
    ASSERT_EQ(trees.GetTreePrototypes().size(), 1u);
    EXPECT_EQ(trees.GetTreePrototypes()[0].prefab.GetInstanceID(), pine->GetInstanceID());
    EXPECT_EQ(trees.GetTreePrototypes()[0].bendFactor, 0.5f);
    const dynamic_array<TreeInstance>& list = trees.GetInstances();
    ASSERT_EQ(list.size(), 42u);
    EXPECT_EQ(list[0].position, Vector3f(0.25f, 0.5f, 0.75f));
    EXPECT_EQ(list[0].widthScale, 2.0f);
    EXPECT_EQ(list[0].heightScale, 3.0f);
    EXPECT_EQ(list[0].rotation, 1.0f);
    EXPECT_EQ(list[0].color, ColorRGBA32(255, 128, 0, 255));
    EXPECT_EQ(list[1].lightmapColor, ColorRGBA32(255, 255, 255, 255));
    const Heightmap& map = data->GetHeightmap();
    EXPECT_NEAR(list[1].position.y, map.GetInterpolatedHeight(0.5f, 0.5f) / 10.0f, 1e-6f);
    for (size_t i = 2; i < list.size(); ++i)
    {
        const TreeInstance& t = list[i];
        EXPECT_GE(t.position.y, 0.4f);
        EXPECT_LE(t.position.y, 0.6f);
        EXPECT_NEAR(t.position.y, map.GetInterpolatedHeight(t.position.x, t.position.z) / 10.0f, 1e-5f);
        EXPECT_GE(t.widthScale, 1.0f);
        EXPECT_LE(t.widthScale, 2.0f);
        EXPECT_FLOAT_EQ(t.heightScale, t.widthScale * 0.5f);
    }
    const dynamic_array<TreeInstance> first = list;
    const dynamic_array<TreeInstance>& again = Build(body, &error)->GetTreeDatabase().GetInstances();
    ASSERT_EQ(again.size(), first.size());
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(again[i].position, first[i].position) << i;
    const struct
    {
        std::string trees;
        const char* fault;
    } cases[] = {
        {R"("prototypes": [])", "terrains/Hills.json: trees.prototypes: must be a non-empty array"},
        {R"("prototypes": [{"prefab": "@prefab:Oak"}])", "terrains/Hills.json: trees.prototypes[0].prefab:"},
        {R"("prototypes": [{"prefab": "@prefab:Pine"}], "instances": [{"position": [0.5, 0, 0.5], "prototype": 1}])",
         "terrains/Hills.json: trees.instances[0].prototype: must be the index of a prototype"},
        {R"("prototypes": [{"prefab": "@prefab:Pine"}], "instances": [{"position": [1.5, 0, 0.5]}])",
         "terrains/Hills.json: trees.instances[0].position:"},
        {R"("prototypes": [{"prefab": "@prefab:Pine"}], "scatter": [{"count": 2.5}])",
         "terrains/Hills.json: trees.scatter[0].count:"},
        {R"("prototypes": [{"prefab": "@prefab:Pine"}], "scatter": [{"count": 2, "height": [0.6, 0.4]}])",
         "terrains/Hills.json: trees.scatter[0].height:"},
        {R"("prototypes": [{"prefab": "@prefab:Pine"}], "forest": 1)",
         "terrains/Hills.json: trees.forest: not a member"},
    };
    for (const auto& c : cases)
    {
        Build(c.trees, &error);
        EXPECT_EQ(error.compare(0, std::strlen(c.fault), c.fault), 0) << c.trees << ": " << error;
    }
    Object::Destroy(pine);
}

// Billboards: sizes, image rectangles, a polygon with its triangles (the whole quad without one)
// and the material read back; refusals name the member.
TEST(BillboardSources, FieldsReadBackAndFaultsNameTheMember)
{
    Material* material = Material::CreateMaterial(nullptr, 0);
    const auto Find = [&](const std::string& name) -> Object* { return name == "materials/Pine" ? material : nullptr; };
    BillboardAsset* asset = NewObject<BillboardAsset>();
    std::string error = FillBillboardFromSource(*asset, R"({"width": 3, "height": 8, "bottom": -0.5,
        "images": [[0, 0, 0.5, 1], [0.5, 0, 0.5, 1]], "polygon": [[0, 0], [1, 0], [0.5, 1]], "indices": [0, 1, 2],
        "material": "@asset:materials/Pine"})",
                                                "billboards/Pine.json", Find);
    ASSERT_EQ(error, "");
    EXPECT_EQ(asset->GetWidth(), 3.0f);
    EXPECT_EQ(asset->GetHeight(), 8.0f);
    EXPECT_EQ(asset->GetBottom(), -0.5f);
    ASSERT_EQ(asset->GetData()->imageTexCoords.size(), 2u);
    EXPECT_EQ(asset->GetData()->imageTexCoords[1], Vector4f(0.5f, 0, 0.5f, 1));
    ASSERT_EQ(asset->GetData()->vertices.size(), 3u);
    EXPECT_EQ(asset->GetData()->vertices[2], Vector2f(0.5f, 1));
    EXPECT_EQ(asset->GetData()->indices.size(), 3u);
    EXPECT_EQ(asset->GetMaterialID(), material->GetInstanceID());
    error = FillBillboardFromSource(*asset, R"({"width": 1, "height": 1, "images": [[0, 0, 1, 1]]})",
                                    "billboards/Quad.json", Find);
    ASSERT_EQ(error, "");
    EXPECT_EQ(asset->GetData()->vertices.size(), 4u);
    EXPECT_EQ(asset->GetData()->indices.size(), 6u);
    const struct
    {
        const char* text;
        const char* fault;
    } cases[] = {
        {R"({"width": 0, "height": 1, "images": [[0, 0, 1, 1]]})", "billboards/B.json: width: must be above 0"},
        {R"({"width": 1, "height": 1, "images": []})", "billboards/B.json: images:"},
        {R"({"width": 1, "height": 1, "images": [[0, 0, 1]]})", "billboards/B.json: images[0]:"},
        {R"({"width": 1, "height": 1, "images": [[0, 0, 1, 1]], "polygon": [[0, 0], [1, 0], [0, 2]],
            "indices": [0, 1, 2]})",
         "billboards/B.json: polygon[2]:"},
        {R"({"width": 1, "height": 1, "images": [[0, 0, 1, 1]], "polygon": [[0, 0], [1, 0], [0, 1]],
            "indices": [0, 1, 3]})",
         "billboards/B.json: indices[2]:"},
        {R"({"width": 1, "height": 1, "images": [[0, 0, 1, 1]], "material": "@asset:materials/Oak"})",
         "billboards/B.json: material:"},
        {R"({"width": 1, "height": 1, "images": [[0, 0, 1, 1]], "colour": 1})",
         "billboards/B.json: colour: not a member"},
    };
    for (const auto& c : cases)
    {
        error = FillBillboardFromSource(*asset, c.text, "billboards/B.json", Find);
        EXPECT_EQ(error.compare(0, std::strlen(c.fault), c.fault), 0) << c.text << ": " << error;
    }
    Object::Destroy(asset);
    Object::Destroy(material);
}

TEST(TreeWindSources, RolesReadBackAndFaultsNameTheMember)
{
    TreeWindAsset* asset = NewObject<TreeWindAsset>();
    ASSERT_NE(asset, nullptr);
    const std::string text = R"({"strengthResponse": 3, "globalCurve": [0, 1, 2, 3, 4, 5, 6, 7, 8, 9],
      "oscillators": [[1, 1, 1, 1, 1, 1, 1, 1, 1, 1], [2, 2, 2, 2, 2, 2, 2, 2, 2, 3]],
      "branches": [{"turbulence": 0.1}, {"twitchScale": 0.9, "whipCurve": [9, 8, 7, 6, 5, 4, 3, 2, 1, 0]}],
      "leaves": [{}, {"rippleTile": 4}], "gusts": {"frequency": 20, "durationMax": 6},
      "anchor": {"position": [0, 1, 0], "scale": 0.5}, "options": [0, 0, 0, 1]})";
    ASSERT_EQ(FillTreeWindFromSource(*asset, text, "wind/Oak.json"), "");
    const TreeWindParameters& p = asset->GetParameters();
    struct Case
    {
        int32_t item;
        float value;
    };
    const Case cases[] = {
        {0, 3},
        {1, 2.5f} /* default */,
        {106, 0},
        {115, 9},
        {4, 1},
        {23, 3},
        {24, 0} /* third oscillator */,
        {156, 0.1f},
        {191, 0.9f},
        {179, 9},
        {188, 0},
        {303, 4},
        {247, 1},
        {326, 20},
        {330, 6},
        {329, 1} /* default */,
        {334, 1},
        {336, 0.5f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(p.items[c.item], c.value) << c.item;
    EXPECT_EQ(p.options[3], 1);
    const struct
    {
        const char* text;
        const char* fault;
    } faults[] = {
        {R"({"strenghtResponse": 3})", "wind/Oak.json: strenghtResponse: not a member"},
        {R"({"globalCurve": [1, 2]})", "wind/Oak.json: globalCurve: must be an array of 10 numbers"},
        {R"({"branches": [{}, {}, {}]})", "wind/Oak.json: branches: must be an array of at most two groups"},
        {R"({"leaves": [{"twirl": 1}]})", "wind/Oak.json: leaves[0].twirl: not a member"},
        {R"({"gusts": {"strengthMin": 2, "strengthMax": 1}})", "wind/Oak.json: gusts: a minimum"},
        {R"({"options": [256]})", "wind/Oak.json: options[0]: must be a whole number"},
        {R"({"oscillators": [[1]]})", "wind/Oak.json: oscillators[0]: must be ten numbers"},
    };
    for (const auto& f : faults)
    {
        const std::string error = FillTreeWindFromSource(*asset, f.text, "wind/Oak.json");
        EXPECT_EQ(error.compare(0, std::strlen(f.fault), f.fault), 0) << f.text << ": " << error;
    }
    EXPECT_EQ(asset->GetParameters().items[0], 3.0f) << "a refused source changes nothing";
    Object::Destroy(asset);
}

// The loading thread makes a terrain's base map as it reads the terrain when the layer textures
// and alphamaps are loaded already, and a file is read in ascending identifier order: built
// terrains are stored after every texture their base map reads, whatever their names hash to.
TEST_F(TerrainSources, BuiltTerrainsAreStoredAfterTheTexturesTheirBaseMapReads)
{
    // A layer texture whose name hashes above the terrain's, so that by name alone it would be
    // stored after it.
    const int64_t terrainID = LocalIdentifierOfPath("terrains/Order");
    std::string late;
    for (const char* name : {"art/order/a", "art/order/b", "art/order/c", "art/order/d", "art/order/e", "art/order/f"})
        if (LocalIdentifierOfPath(name) > terrainID)
        {
            late = name;
            break;
        }
    ASSERT_NE(late, "") << "no candidate name hashes above the terrain's";

    // The project's own terrain and its layer art too: every built terrain is checked below.
    const fs::path sources = folder / "Content";
    WriteMinimalContent(sources, {"terrains", "art/terrain"});
    std::vector<Object*> owned;
    for (const std::string& name : {late, std::string("art/order/low")})
    {
        fs::create_directories((sources / name).parent_path());
        std::ofstream(sources / (name + ".png"), std::ios::binary)
            << SolidPng(16, ColorRGBA32(90, 120, 60, 255), owned);
        std::ofstream(sources / (name + ".json")) << R"({"readable": true, "wrap": "Repeat"})";
    }
    std::ofstream(sources / "terrains" / "Order.json")
        << R"({"resolution": 33, "size": [64, 10, 64], "heights": {"noise": {"seed": 1, "octaves": 2,
              "frequency": 0.05}}, "alphamapResolution": 16, "baseMapResolution": 32,
              "splats": [{"texture": "@asset:art/order/low", "tileSize": [4, 4]},
                         {"texture": "@asset:)"
        << late << R"(", "tileSize": [4, 4]}],
              "alphamaps": {"rules": [{"height": [0, 0.5], "blend": 0.1}, {"height": [0.5, 1], "blend": 0.1}]}})";
    const fs::path data = folder / "Data";
    ASSERT_EQ(BuildContentFolder(sources.string(), data.string()), "");
    std::string listing;
    ASSERT_EQ(DumpContentFolder(data.string(), listing), "");
    for (Object* object : owned)
        Object::Destroy(object);

    // In the shared asset file, the terrain of "Order" (the one naming the late texture) and the
    // identifiers its layers and alphamaps name in the same file.
    const size_t file = listing.find("sharedassets0.assets: ");
    ASSERT_NE(file, std::string::npos);
    const std::regex objectLine(R"(^  object (-?[0-9]+): ([A-Za-z0-9]+) \(class)");
    // A layer's texture on a line of its own, the alphamaps as one list.
    const std::regex textureField(R"(^    m_SplatDatabase\.(m_Splats\[[0-9]+\]\.texture|m_AlphaTextures) = )");
    const std::regex sameFile(R"(\{"m_FileID": 0, "m_PathID": (-?[0-9]+)\})");
    std::istringstream lines(listing.substr(file));
    std::string line;
    int64_t current = 0;
    bool inTerrain = false;
    std::vector<std::pair<int64_t, std::vector<int64_t>>> terrains;
    std::getline(lines, line);
    while (std::getline(lines, line) && (line.empty() || line[0] == ' '))
    {
        std::smatch m;
        if (std::regex_search(line, m, objectLine))
        {
            current = std::stoll(m[1].str());
            inTerrain = m[2].str() == "TerrainData";
            if (inTerrain)
                terrains.push_back({current, {}});
        }
        else if (inTerrain && std::regex_search(line, m, textureField))
            for (std::sregex_iterator it(line.begin(), line.end(), sameFile), end; it != end; ++it)
                terrains.back().second.push_back(std::stoll((*it)[1].str()));
    }
    ASSERT_FALSE(terrains.empty());
    const int64_t lateID = LocalIdentifierOfPath(late);
    bool found = false;
    for (const auto& [terrain, textures] : terrains)
    {
        SCOPED_TRACE(terrain);
        EXPECT_FALSE(textures.empty());
        for (int64_t texture : textures)
            EXPECT_LT(texture, terrain) << "a texture the base map reads is stored after the terrain";
        if (std::find(textures.begin(), textures.end(), lateID) != textures.end())
        {
            found = true;
            EXPECT_EQ(textures.size(), 3u) << "two layers and one alphamap";
        }
    }
    EXPECT_TRUE(found) << "the terrain naming " << late;
}
