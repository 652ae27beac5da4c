// Grids of terrains made from the first record, numbered terrains made from a template, scene
// terrains adopted by name; records and terrains kept in step by request keywords; and the
// terrain settings read into the records and pushed to one tile or all.
#include <string>
#include <vector>

#include "Game/TerrainGenerator/GeneratorRequests.h"
#include "Game/TerrainGenerator/Tests/GeneratorFixture.h"

namespace TerrainGeneratorTests
{
namespace
{
namespace Rq = Game::ScriptAssembly::GeneratorRequests;

Text T(const std::string& s)
{
    return System::String::FromUTF8(s);
}

bool Alive(Ref<QuellinEngine::Object> o)
{
    return QuellinEngine::Object::op_Implicit(o);
}

struct GridCase
{
    float columns;
    float rows;
    std::vector<std::pair<int, int>> cells;
};

TEST_F(TerrainGenerator, GridsAreBuiltRowByRowCentredAndLinked)
{
    const GridCase cases[] = {{1, 1, {{0, 0}}},
                              {3, 2, {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}},
                              {2.5f, 1, {{0, 0}, {1, 0}, {2, 0}}},
                              // No column at all still keeps the first record and its terrain.
                              {0, 0, {{0, 0}}}};
    for (const GridCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.columns << " x " << c.rows);
        Ref<Generator> g = NewGenerator();
        Ref<TerrainTile> first = g->terrainTiles->get_Item(0);
        Ref<Terrain> old = NewTerrain(Vector3(0, 0, 0), Vector3(10, 10, 10));
        first->terrain = old;
        first->size = Vector3(0, 0, 0);
        first->heightmapResolution = 33;
        g->CreateTerrainGrid(first, c.columns, c.rows);
        KeepTileTerrains(g);
        // The old terrain is destroyed (at the end of the frame) and the first record gets a new one.
        EXPECT_FALSE(g->terrainTiles->get_Item(0)->terrain == old);
        ASSERT_EQ(g->terrainTiles->get_Count(), int32_t(c.cells.size()));
        const float columns = c.columns < 1 ? 1 : c.columns, rows = c.rows < 1 ? 1 : c.rows;
        for (int32_t i = 0; i < int32_t(c.cells.size()); ++i)
        {
            Ref<TerrainTile> t = g->terrainTiles->get_Item(i);
            const auto [x, y] = c.cells[i];
            EXPECT_EQ(t->index, i);
            EXPECT_EQ(t->gridX, float(x));
            EXPECT_EQ(t->gridY, float(y));
            EXPECT_EQ(t->gridCount, Vector2(columns, rows));
            ASSERT_TRUE(Alive(t->terrain));
            EXPECT_EQ(Str(t->terrain->get_name()), "Terrain_x" + std::to_string(x) + "_z" + std::to_string(y));
            EXPECT_EQ(t->terrain->get_terrainData()->get_size(), Vector3(1000, 500, 1000));
            EXPECT_EQ(t->terrain->get_terrainData()->get_heightmapResolution(), 33);
            const Vector3 p = t->terrain->get_transform()->get_position();
            EXPECT_EQ(p, Vector3(-500 * columns + 1000 * x, 0, -500 * rows + 1000 * y));
            EXPECT_TRUE(Alive(t->terrain->GetComponent<QuellinEngine::TerrainCollider>()));
        }
        if (c.columns == 3)
        {
            Ref<TerrainNeighbors> n = g->terrainTiles->get_Item(1)->terrain->GetComponent<TerrainNeighbors>();
            ASSERT_TRUE(Alive(n));
            EXPECT_TRUE(n->left == g->terrainTiles->get_Item(0)->terrain);
            EXPECT_TRUE(n->right == g->terrainTiles->get_Item(2)->terrain);
            EXPECT_TRUE(n->top == g->terrainTiles->get_Item(4)->terrain);
            EXPECT_FALSE(Alive(n->bottom));
        }
    }
}

TEST_F(TerrainGenerator, NumberedTerrainsFillTheirRecordsWithTheFirstOnesSettings)
{
    Ref<Generator> g = NewGenerator();
    for (int32_t i = 0; i < 3; ++i)
        g->SetTileCount(4);
    ASSERT_EQ(g->terrainTiles->get_Count(), 4);
    Ref<TerrainTile> tmpl = TerrainTile::New();
    tmpl->size = Vector3(400, 0, 200);
    tmpl->heightmapResolution = 33;
    tmpl->area->area = Rect(10, 20, 30, 40);
    tmpl->area->resolutionChoice = 6;
    g->CreateTerrains(tmpl, 3, 5);
    KeepTileTerrains(g);
    // Afterwards every record, old or new, shares the template's work area.
    for (int32_t i = 0; i < g->terrainTiles->get_Count(); ++i)
    {
        EXPECT_EQ(g->terrainTiles->get_Item(i)->area->area, Rect(10, 20, 30, 40)) << i;
        EXPECT_EQ(g->terrainTiles->get_Item(i)->area->resolutionChoice, 6) << i;
        EXPECT_EQ(g->terrainTiles->get_Item(i)->displayColor, Color(0.5f, 1, 0.5f, 1)) << i;
    }
    EXPECT_EQ(tmpl->size, Vector3(400, 500, 200));
    ASSERT_EQ(g->terrainTiles->get_Count(), 7);
    // Record 4 was made first; records 5 and 6 take its settings onto their terrains.
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_FALSE(Alive(g->terrainTiles->get_Item(i)->terrain)) << i;
    for (int32_t i = 4; i < 7; ++i)
    {
        Ref<TerrainTile> t = g->terrainTiles->get_Item(i);
        ASSERT_TRUE(Alive(t->terrain)) << i;
        EXPECT_EQ(Str(t->terrain->get_name()), "Terrain" + std::to_string(i + 1));
        EXPECT_EQ(t->terrain->get_transform()->get_position(), Vector3(-200, 0, -100));
        EXPECT_EQ(t->terrain->get_terrainData()->get_size(), Vector3(400, 500, 200));
        EXPECT_EQ(t->gridCount, Vector2(1, 1));
    }

    Ref<Generator> h = NewGenerator();
    for (int32_t i = 0; i < 3; ++i)
        h->SetTileCount(4);
    h->terrainTiles->get_Item(3)->heightmapPixelError = 17;
    h->terrainTiles->get_Item(3)->treeDistance = 321;
    h->CreateTerrains(tmpl, 3, 4);
    KeepTileTerrains(h);
    for (int32_t i = 3; i < 6; ++i)
    {
        Ref<Terrain> t = h->terrainTiles->get_Item(i)->terrain;
        EXPECT_EQ(t->get_heightmapPixelError(), 17.0f) << i;
        EXPECT_EQ(t->get_treeDistance(), 321.0f) << i;
    }
}

TEST_F(TerrainGenerator, GridWidthIsTheFirstTilesWidthOrTheWholeGrids)
{
    Ref<Generator> g = NewGenerator();
    Ref<TerrainTile> first = g->terrainTiles->get_Item(0);
    first->size = Vector3(700, 1, 1);
    first->gridCount = Vector2(3, 2);
    g->StoreGridWidth(false);
    EXPECT_EQ((*g->settings->groupAWidth)[0], 700);
    g->terrainTiles->Add(TerrainTile::New());
    g->StoreGridWidth(true);
    EXPECT_EQ((*g->settings->groupBWidth)[0], 2100);
    EXPECT_EQ((*g->settings->groupAWidth)[0], 700);
}

TEST_F(TerrainGenerator, LayerOffsetsRepeatPerSeedAndOnlyForTheKind)
{
    Ref<Generator> g = NewGenerator();
    Ref<LayerGroup> group = g->layerGroups->get_Item(0);
    Ref<GeneratorLayer> a = AddLayer(g, group, 2);
    Ref<GeneratorLayer> other = AddLayer(g, group, 3);
    Ref<GeneratorLayer> b = AddLayer(g, group, 2);
    g->RandomizeLayerOffsets(2, 7, -5, 5);
    const Vector2 first = a->randomOffset, second = b->randomOffset;
    EXPECT_EQ(a->savedRandomOffset, first);
    EXPECT_NE(first, second);
    EXPECT_GE(first.x, -5.0f);
    EXPECT_LE(first.y, 5.0f);
    EXPECT_EQ(other->randomOffset, Vector2(0, 0));
    g->RandomizeLayerOffsets(2, 8, -5, 5);
    EXPECT_NE(a->randomOffset, first);
    g->RandomizeLayerOffsets(2, 7, -5, 5);
    EXPECT_EQ(a->randomOffset, first);
    EXPECT_EQ(b->randomOffset, second);
}

TEST_F(TerrainGenerator, SceneTerrainsAreAdoptedWhenTheirNamesCarryANumber)
{
    Ref<Generator> g = NewGenerator();
    Ref<TerrainTile> kept = g->terrainTiles->get_Item(0);
    g->AdoptSceneTerrains();
    ASSERT_EQ(g->terrainTiles->get_Count(), 1);
    EXPECT_TRUE(g->terrainTiles->get_Item(0) == kept);

    for (const char* name : {"Terrain3", "Hills", "Terrain_x1_z0"})
        NewTerrain(Vector3(0, 0, 0), Vector3(100, 10, 100))->get_gameObject()->set_name(T(name));
    g->AdoptSceneTerrains();
    ASSERT_EQ(g->terrainTiles->get_Count(), 2);
    std::vector<std::string> names;
    for (int32_t i = 0; i < 2; ++i)
    {
        Ref<TerrainTile> t = g->terrainTiles->get_Item(i);
        EXPECT_EQ(t->index, i);
        EXPECT_EQ(t->size, Vector3(100, 10, 100));
        names.push_back(Str(t->terrainName));
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Terrain3", "Terrain_x1_z0"}));
    EXPECT_EQ(Str(g->terrainCountText), "Terrains (2)");
}

struct RefreshCase
{
    const char* name;
    std::string request;
    bool readsSize;
    bool readsResolutions;
    bool resetsArea;
    bool setsUpGrid;
};

TEST_F(TerrainGenerator, RefreshReadsOnlyTheRequestedParts)
{
    const RefreshCase cases[] = {
        {"no keyword", "", false, false, false, false},
        {"area reset", Rq::kAreaReset, false, false, true, true},
        {"size", Rq::kSize, true, false, false, true},
        {"all", Rq::kAll, true, true, false, true},
    };
    for (const RefreshCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<Generator> g = NewGenerator();
        Ref<TerrainTile> tile = g->terrainTiles->get_Item(0);
        tile->terrain = NewTerrain(Vector3(0, 0, 0), Vector3(1000, 50, 2000), 33);
        tile->terrain->get_gameObject()->set_name(T("Hill"));
        tile->terrain->set_heightmapPixelError(9);
        Ref<Array<Ref<QuellinEngine::SplatPrototype>>> splats = Array<Ref<QuellinEngine::SplatPrototype>>::New(2);
        for (int32_t i = 0; i < 2; ++i)
            (*splats)[i] = QuellinEngine::SplatPrototype::New();
        tile->terrain->get_terrainData()->set_splatPrototypes(splats);
        tile->size = Vector3(1, 1, 1);
        tile->area->area = Rect(100, 100, 5000, 5000);
        tile->area->resolutionChoice = 1;
        g->RefreshTileFromTerrain(tile, T(c.request));

        EXPECT_EQ(tile->splatCount, 2);
        EXPECT_EQ(Str(tile->terrainName), "Hill");
        EXPECT_EQ(tile->size, c.readsSize ? Vector3(1000, 50, 2000) : Vector3(1, 1, 1));
        EXPECT_EQ(tile->heightmapResolution, c.readsResolutions ? 33.0f : 256.0f);
        EXPECT_EQ(tile->heightmapPixelError, c.resetsArea ? 9.0f : 5.0f);
        // The far edges are clamped to the terrain in every case.
        EXPECT_EQ(tile->area->area, c.resetsArea ? Rect(0, 0, 1000, 2000) : Rect(100, 100, 900, 1900));
        EXPECT_EQ(tile->area->gridStepX, c.setsUpGrid ? 1000.0f / 32 : 0.0f);
        EXPECT_EQ(tile->area->gridStepY, c.setsUpGrid ? 2000.0f / 32 : 0.0f);
    }
}

TEST_F(TerrainGenerator, AResolutionOutsideTheChoicesKeepsTheChoice)
{
    Ref<Generator> g = NewGenerator();
    Ref<TerrainTile> tile = g->terrainTiles->get_Item(0);
    tile->heightmapResolutionChoice = 3;
    g->ResolutionsToChoices(tile);
    EXPECT_EQ(tile->heightmapResolutionChoice, 3);
    tile->heightmapResolution = 129;
    g->ResolutionsToChoices(tile);
    EXPECT_EQ(tile->heightmapResolutionChoice, 5);
}

TEST_F(TerrainGenerator, ApplyingANewSizeScalesTheWorkArea)
{
    Ref<Generator> g = NewGenerator();
    Ref<TerrainTile> tile = g->terrainTiles->get_Item(0);
    tile->terrain = NewTerrain(Vector3(0, 0, 0), Vector3(1000, 50, 1000), 33);
    g->RefreshTileFromTerrain(tile, T(Rq::kAll));
    tile->area->area = Rect(100, 0, 200, 1000);
    tile->size = Vector3(2000, 50, 1000);
    g->ApplyTileToTerrain(tile, T(Rq::kSize));
    EXPECT_EQ(tile->terrain->get_terrainData()->get_size(), Vector3(2000, 50, 1000));
    EXPECT_EQ(tile->area->area.get_xMin(), 200.0f);
    EXPECT_EQ(tile->area->area.get_xMax(), 600.0f);
    EXPECT_EQ(tile->area->area.get_yMax(), 1000.0f);
    EXPECT_EQ(tile->area->previousArea, Rect(0, 0, 2000, 1000));
    // The spacing is always refreshed after an apply.
    EXPECT_EQ(tile->heightmapSpacing, Vector2(2000.0f / 32, 1000.0f / 32));

    tile->heightmapResolution = 65;
    g->ApplyTileToTerrain(tile, T(Rq::kResolution));
    EXPECT_EQ(tile->terrain->get_terrainData()->get_heightmapResolution(), 65);
    EXPECT_EQ(tile->terrain->get_terrainData()->get_size(), Vector3(2000, 50, 1000));
}

TEST_F(TerrainGenerator, ApplyToAllTilesHeedsOnlyTheSizeAndResolutionKeywords)
{
    Ref<Generator> g = NewGenerator();
    g->terrainTiles->Clear();
    for (int32_t i = 0; i < 2; ++i)
    {
        Ref<TerrainTile> t = TerrainTile::New();
        t->terrain = NewTerrain(Vector3(0, 0, 0), Vector3(300, 30, 300), 33);
        g->terrainTiles->Add(t);
        g->RefreshTileFromTerrain(t, T(Rq::kAll));
    }
    Ref<TerrainTile> source = TerrainTile::New();
    source->size = Vector3(800, 80, 800);
    g->ApplyToAllTiles(source, T(Rq::kAll));
    for (int32_t i = 0; i < 2; ++i)
    {
        Ref<TerrainTile> t = g->terrainTiles->get_Item(i);
        EXPECT_EQ(t->size, Vector3(300, 30, 300));
        EXPECT_EQ(t->terrain->get_terrainData()->get_size(), Vector3(300, 30, 300));
        EXPECT_EQ(t->displayColor, Color(0.5f, 1, 0.5f, 1));
    }
    g->ApplyToAllTiles(source, T(Rq::kSize));
    for (int32_t i = 0; i < 2; ++i)
        EXPECT_EQ(g->terrainTiles->get_Item(i)->terrain->get_terrainData()->get_size(), Vector3(800, 80, 800));
}

TEST_F(TerrainGenerator, GatheringInComponentModeAddsTheComponentAndReadsItsDefaults)
{
    Ref<Generator> g = NewGenerator();
    Ref<TerrainTile> tile = g->terrainTiles->get_Item(0);
    tile->terrain = NewTerrain(Vector3(0, 0, 0), Vector3(100, 10, 100));
    tile->settingsOnTerrain = false;
    tile->drawTreesAndDetails = false;
    g->GatherTerrainSettings(tile);
    ASSERT_TRUE(Alive(tile->settingsComponent));
    EXPECT_TRUE(tile->settingsComponent == tile->terrain->GetComponent<TerrainSettings>());
    EXPECT_EQ(tile->heightmapPixelError, 5.0f);
    EXPECT_EQ(tile->basemapDistance, 5000.0f);
    EXPECT_EQ(tile->treeDistance, 20000.0f);
    EXPECT_EQ(tile->detailObjectDistance, 250.0f);
    EXPECT_EQ(tile->detailObjectDensity, 1.0f);
    EXPECT_EQ(tile->treeBillboardDistance, 200.0f);
    EXPECT_EQ(tile->treeCrossFadeLength, 50.0f);
    EXPECT_EQ(tile->treeMaximumFullLODCount, 50);
    EXPECT_TRUE(tile->drawTreesAndDetails);

    // Component mode writes the component, not the terrain.
    tile->heightmapPixelError = 12;
    const float before = tile->terrain->get_heightmapPixelError();
    g->SetPixelError(tile, false);
    EXPECT_EQ(tile->settingsComponent->pixelError, 12.0f);
    EXPECT_EQ(tile->terrain->get_heightmapPixelError(), before);
}

TEST_F(TerrainGenerator, DrawingOffZeroesTheDistancesAndOnRestoresThem)
{
    Ref<Generator> g = NewGenerator();
    Ref<TerrainTile> tile = g->terrainTiles->get_Item(0);
    tile->terrain = NewTerrain(Vector3(0, 0, 0), Vector3(100, 10, 100));
    tile->treeDistance = 900;
    tile->detailObjectDistance = 90;
    g->SetDrawTreesAndDetails(tile, false, false);
    EXPECT_EQ(tile->terrain->get_treeDistance(), 0.0f);
    EXPECT_EQ(tile->terrain->get_detailObjectDistance(), 0.0f);
    EXPECT_FALSE(tile->terrainDrawTreesAndDetails);
    EXPECT_EQ(tile->treeDistance, 900.0f);
    g->SetDrawTreesAndDetails(tile, false, true);
    EXPECT_EQ(tile->terrain->get_treeDistance(), 900.0f);
    EXPECT_EQ(tile->terrain->get_detailObjectDistance(), 90.0f);
    EXPECT_TRUE(tile->terrainDrawTreesAndDetails);
}

TEST_F(TerrainGenerator, SettersForAllTilesFollowTheirCopyRuleForTilesWithoutTerrain)
{
    Ref<Generator> g = NewGenerator();
    g->terrainTiles->Clear();
    for (int32_t i = 0; i < 3; ++i)
    {
        Ref<TerrainTile> t = TerrainTile::New();
        t->terrain = NewTerrain(Vector3(0, 0, 0), Vector3(100, 10, 100));
        g->terrainTiles->Add(t);
    }
    Ref<TerrainTile> edited = g->terrainTiles->get_Item(0);
    Ref<TerrainTile> gone = g->terrainTiles->get_Item(2);
    QuellinEngine::Object::DestroyImmediate(gone->terrain->get_gameObject());
    edited->heightmapPixelError = 3;
    edited->treeDistance = 123;
    edited->castShadows = true;
    edited->detailObjectDensity = 0.25f;
    g->SetPixelError(edited, true);
    g->SetTreeDistance(edited, true);
    g->SetCastShadows(edited, true);
    g->SetDetailDensity(edited, true);
    Ref<TerrainTile> other = g->terrainTiles->get_Item(1);
    EXPECT_EQ(other->heightmapPixelError, 3.0f);
    EXPECT_EQ(other->terrain->get_heightmapPixelError(), 3.0f);
    EXPECT_EQ(other->terrain->get_treeDistance(), 123.0f);
    EXPECT_TRUE(other->terrain->get_castShadows());
    EXPECT_EQ(other->terrain->get_detailObjectDensity(), 0.25f);
    EXPECT_EQ(gone->heightmapPixelError, 5.0f);
    EXPECT_EQ(gone->detailObjectDensity, 1.0f);
    EXPECT_EQ(gone->treeDistance, 123.0f);
    EXPECT_TRUE(gone->castShadows);

    // One tile only: the others keep their terrain values.
    edited->treeDistance = 55;
    g->SetTreeDistance(edited, false);
    EXPECT_EQ(edited->terrain->get_treeDistance(), 55.0f);
    EXPECT_EQ(other->terrain->get_treeDistance(), 123.0f);
    EXPECT_EQ(other->treeDistance, 123.0f);
}

TEST_F(TerrainGenerator, MaterialTemplateAndWavingGrassGoOnlyWhereAsked)
{
    Ref<Generator> g = NewGenerator();
    g->terrainTiles->Clear();
    for (int32_t i = 0; i < 2; ++i)
    {
        Ref<TerrainTile> t = TerrainTile::New();
        t->terrain = NewTerrain(Vector3(0, 0, 0), Vector3(100, 10, 100));
        g->terrainTiles->Add(t);
    }
    Ref<TerrainTile> a = g->terrainTiles->get_Item(0), b = g->terrainTiles->get_Item(1);
    Ref<Material> mine = Material::New(T("")), theirs = Material::New(T(""));
    a->terrain->set_materialTemplate(mine);
    b->terrain->set_materialTemplate(theirs);
    g->SetMaterialTemplate(a, false);
    EXPECT_TRUE(b->terrain->get_materialTemplate() == theirs);
    g->SetMaterialTemplate(a, true);
    EXPECT_TRUE(b->terrain->get_materialTemplate() == mine);

    a->wavingGrassSpeed = 0.9f;
    a->settingsOnTerrain = false;
    const float pixelError = b->terrain->get_heightmapPixelError();
    g->SetWavingGrassSpeed(a, false);
    EXPECT_EQ(b->wavingGrassSpeed, 0.5f);
    g->SetWavingGrassSpeed(a, true);
    EXPECT_EQ(b->wavingGrassSpeed, 0.9f);
    // Waving grass lives on the terrain data: no settings component was needed or made.
    EXPECT_FALSE(Alive(b->terrain->GetComponent<TerrainSettings>()));
    EXPECT_EQ(b->terrain->get_heightmapPixelError(), pixelError);
}
} // namespace
} // namespace TerrainGeneratorTests
