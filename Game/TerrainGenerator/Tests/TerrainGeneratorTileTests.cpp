// Tiles grown and shrunk, the generator placed over a tile, output cleared from real terrains,
// shared height images, names of scene references, tile lookups and neighbour indices, and the
// small codecs and utilities.
#include <cmath>

#include "Game/TerrainGenerator/Tests/GeneratorFixture.h"
#include "ScriptAPI/Keyframe.h"

namespace TerrainGeneratorTests
{
namespace
{
TEST_F(TerrainGenerator, SetTileCountMovesOneTileAPerCall)
{
    Ref<Generator> g = NewGenerator();
    Ref<TerrainTile> first = g->terrainTiles->get_Item(0);
    first->size = Vector3(300, 40, 200);
    first->heightmapResolutionChoice = 3;
    first->alphamapResolutionChoice = 2;
    g->SetTileCount(4);
    ASSERT_EQ(g->terrainTiles->get_Count(), 2);
    Ref<TerrainTile> second = g->terrainTiles->get_Item(1);
    EXPECT_EQ(second->size, Vector3(300, 40, 200));
    EXPECT_EQ(second->heightmapResolutionChoice, 3);
    EXPECT_EQ(second->heightmapResolution, 513.0f);
    EXPECT_EQ(second->alphamapResolution, 512.0f);
    EXPECT_EQ(second->area->area.get_xMax(), 2048.0f);
    EXPECT_EQ(second->index, 1);
    g->SetTileCount(4);
    g->SetTileCount(4);
    g->SetTileCount(4);
    EXPECT_EQ(g->terrainTiles->get_Count(), 4);
    EXPECT_EQ(g->tileNames->get_Length(), 5);
    EXPECT_EQ(g->tileNameChoice, 4);

    g->terrainTiles->RemoveAt(3);
    for (int32_t i = 0; i < 3; ++i)
    {
        g->terrainTiles->get_Item(i)->gridX = float(i);
        g->terrainTiles->get_Item(i)->gridCount = Vector2(3, 1);
    }
    g->SetTileCount(1);
    EXPECT_EQ(g->terrainTiles->get_Count(), 2);
    EXPECT_EQ(g->terrainTiles->get_Item(0)->gridCount, Vector2(3, 1));
    g->SetTileCount(1);
    EXPECT_EQ(g->terrainTiles->get_Count(), 1);
    EXPECT_EQ(first->gridCount, Vector2(1, 1));
    EXPECT_EQ(first->gridX, 0.0f);
    EXPECT_EQ(g->tileNameChoice, 0);
    // The only tile stays.
    g->RemoveTile(0);
    EXPECT_EQ(g->terrainTiles->get_Count(), 1);
}

TEST_F(TerrainGenerator, PlaceOverTilePutsTheGeneratorOverTheTilesWorkArea)
{
    Ref<Generator> g = NewGenerator();
    Ref<TerrainTile> tile = g->terrainTiles->get_Item(0);
    tile->terrain = NewTerrain(Vector3(100, 0, 200), Vector3(1000, 50, 1000));
    g->get_transform()->set_position(Vector3(0, 7, 0));
    struct Case
    {
        Rect area;
        Vector3 position;
        Vector3 scale;
    };
    const Case cases[] = {{Rect(0, 0, 1024, 2048), Vector3(350, 7, 700), Vector3(500, 50, 1000)},
                          {Rect(0, 0, 2048, 2048), Vector3(600, 7, 700), Vector3(1000, 50, 1000)}};
    for (const Case& c : cases)
    {
        tile->area->area = c.area;
        g->PlaceOverTile(0);
        const Vector3 p = g->get_transform()->get_position();
        EXPECT_NEAR(p.x, c.position.x, 1e-3f);
        EXPECT_NEAR(p.y, c.position.y, 1e-3f);
        EXPECT_NEAR(p.z, c.position.z, 1e-3f);
        EXPECT_EQ(g->get_transform()->get_localScale(), c.scale);
    }
}

TEST_F(TerrainGenerator, ClearingHeightsFitsTheArrayToEachTerrain)
{
    Ref<Generator> g = NewGenerator();
    g->terrainTiles->Clear();
    for (int32_t resolution : {513, 513, 257})
    {
        Ref<TerrainTile> tile = TerrainTile::New();
        tile->terrain = NewTerrain(Vector3(0, 0, 0), Vector3(100, 10, 100), resolution);
        Ref<scriptrt::Array2<float>> raised = scriptrt::Array2<float>::New(resolution, resolution);
        for (int32_t i = 0; i < resolution; ++i)
            raised->at(i, i) = 0.5f;
        tile->terrain->get_terrainData()->SetHeights(0, 0, raised);
        g->terrainTiles->Add(tile);
    }
    g->ClearHeights(g->terrainTiles->get_Item(0), true);
    for (int32_t t = 0; t < 3; ++t)
    {
        Ref<QuellinEngine::TerrainData> data = g->terrainTiles->get_Item(t)->terrain->get_terrainData();
        const int32_t last = data->get_heightmapResolution() - 1;
        EXPECT_EQ(data->GetHeight(last / 2, last / 2), 0.0f) << "tile " << t;
        EXPECT_EQ(data->GetHeight(last, last), 0.0f) << "tile " << t;
        EXPECT_EQ(g->terrainTiles->get_Item(t)->displayColor, Color(0.5f, 0.5f, 1, 1));
    }
}

TEST_F(TerrainGenerator, ClearingTreesOfOneTileLeavesTheOthers)
{
    Ref<Generator> g = NewGenerator();
    g->terrainTiles->Clear();
    for (int32_t i = 0; i < 2; ++i)
    {
        Ref<TerrainTile> tile = TerrainTile::New();
        tile->terrain = NewTerrain(Vector3(0, 0, 0), Vector3(100, 10, 100));
        g->terrainTiles->Add(tile);
    }
    g->ClearTrees(g->terrainTiles->get_Item(1), false);
    EXPECT_EQ(g->terrainTiles->get_Item(0)->displayColor, Color(2, 2, 2, 1));
    EXPECT_EQ(g->terrainTiles->get_Item(1)->displayColor, Color(0.5f, 0.5f, 1, 1));
    g->ClearTrees(g->terrainTiles->get_Item(1), true);
    EXPECT_EQ(g->terrainTiles->get_Item(0)->displayColor, Color(0.5f, 0.5f, 1, 1));
}

TEST_F(TerrainGenerator, UnusedHeightImagesArePurgedAndReferencesFollow)
{
    Ref<Generator> g = NewGenerator();
    for (const char* name : {"A.raw", "B.raw", "C.raw"})
    {
        Ref<FilePathRecord> image = FilePathRecord::New();
        image->path = System::String::FromUTF8(name);
        image->enabled = false;
        g->heightImages->Add(image);
    }
    Ref<TerrainTile> tile = g->terrainTiles->get_Item(0);
    tile->selection = 0;
    Ref<FilterIndexList> holder = FilterIndexList::New();
    g->AddFilter(0, holder);
    g->filters->get_Item(0)->heightImage = HeightImageInput::New();
    g->filters->get_Item(0)->heightImage->imageIndices->Clear();
    g->filters->get_Item(0)->heightImage->imageIndices->Add(0);
    EXPECT_EQ(g->FindHeightImage(System::String::FromUTF8("b.RAW")), 1);
    g->PurgeUnusedHeightImages();
    ASSERT_EQ(g->heightImages->get_Count(), 1);
    EXPECT_EQ(Str(g->heightImages->get_Item(0)->path), "A.raw");
    EXPECT_EQ(tile->selection, 0);
    EXPECT_EQ(g->filters->get_Item(0)->heightImage->imageIndices->get_Item(0), 0);
    EXPECT_FALSE(g->RemoveHeightImage(1));
}

TEST_F(TerrainGenerator, HeightImageScansCountAndRemap)
{
    Ref<Generator> g = NewGenerator();
    for (int32_t i = 0; i < 4; ++i)
        g->heightImages->Add(FilePathRecord::New());
    g->terrainTiles->Add(TerrainTile::New());
    Ref<FilterIndexList> holder = FilterIndexList::New();
    g->AddFilter(0, holder);
    g->AddFilter(1, holder);
    g->filters->get_Item(0)->heightImage = HeightImageInput::New();
    Ref<List<int32_t>> images = g->filters->get_Item(0)->heightImage->imageIndices;
    images->Clear();
    images->Add(2);
    EXPECT_FALSE(g->ScanHeightImageReferences(2, true, false, false));
    g->terrainTiles->get_Item(1)->selection = 2;
    EXPECT_TRUE(g->ScanHeightImageReferences(2, true, false, false));
    images->Add(3);
    EXPECT_TRUE(g->RemoveHeightImage(1));
    EXPECT_EQ(images->get_Item(1), 1);
    g->UnlinkHeightImage(2);
    EXPECT_EQ(images->get_Item(0), -1);
    EXPECT_EQ(g->terrainTiles->get_Item(1)->selection, 2);
}

TEST_F(TerrainGenerator, ADuplicateTerrainIsReleasedFromTheLaterRecordOnly)
{
    Ref<Generator> g = NewGenerator();
    Ref<Terrain> terrain = NewTerrain(Vector3(0, 0, 0), Vector3(100, 10, 100));
    g->terrainTiles->get_Item(0)->terrain = terrain;
    g->terrainTiles->Add(TerrainTile::New());
    g->terrainTiles->get_Item(1)->terrain = terrain;
    EXPECT_TRUE(g->ReleaseDuplicateTerrain(g->terrainTiles->get_Item(1)));
    EXPECT_FALSE(g->terrainTiles->get_Item(1)->terrain);
    EXPECT_EQ(g->terrainTiles->get_Item(0)->terrain.object(), terrain.object());
    EXPECT_FALSE(g->ReleaseDuplicateTerrain(g->terrainTiles->get_Item(0)));
}

TEST_F(TerrainGenerator, SceneReferencesAreStoredAndResolvedByName)
{
    Ref<Generator> g = NewGenerator();
    Ref<Terrain> terrain = NewTerrain(Vector3(0, 0, 0), Vector3(100, 10, 100));
    terrain->get_gameObject()->set_name(System::String::FromUTF8("Named terrain"));
    Ref<GameObject> prefab = GameObject::New(System::String::FromUTF8("Named prefab"));
    objects.push_back(prefab);
    g->terrainTiles->get_Item(0)->terrain = terrain;
    Ref<GeneratorLayer> layer = AddLayer(g, g->layerGroups->get_Item(0), 5);
    g->InsertObjectItem(layer->objectOutput, 0);
    Ref<ObjectItem> item = layer->objectOutput->items->get_Item(0);
    item->prefab = prefab;
    item->parent = prefab->get_transform();
    g->StoreReferenceNames();
    EXPECT_EQ(Str(g->terrainTiles->get_Item(0)->terrainName), "Named terrain");
    EXPECT_EQ(Str(item->prefabName), "Named prefab");
    g->terrainTiles->get_Item(0)->terrain = nullptr;
    item->prefab = nullptr;
    item->parent = nullptr;
    g->ResolveReferencesByName();
    EXPECT_EQ(g->terrainTiles->get_Item(0)->terrain.object(), terrain.object());
    EXPECT_EQ(item->prefab.object(), prefab.object());
    EXPECT_EQ(item->parent.object(), prefab->get_transform().object());
}

TEST_F(TerrainGenerator, ThreeByTwoGridNeighboursAndLookups)
{
    Ref<Generator> g = NewGenerator();
    g->terrainTiles->Clear();
    for (int32_t row = 0; row < 2; ++row)
        for (int32_t column = 0; column < 3; ++column)
        {
            Ref<TerrainTile> tile = TerrainTile::New();
            tile->terrain = NewTerrain(Vector3(100.0f * column, 0, 100.0f * row), Vector3(100, 10, 100));
            tile->gridX = float(column);
            tile->gridY = float(row);
            tile->gridCount = Vector2(3, 2);
            g->terrainTiles->Add(tile);
        }
    g->AssignTileNeighbourIndices();
    Ref<TileNeighborIndices> corner = g->terrainTiles->get_Item(0)->neighbourIndices;
    EXPECT_EQ(corner->left, -1);
    EXPECT_EQ(corner->bottom, -1);
    EXPECT_EQ(corner->bottomLeft, -1);
    EXPECT_EQ(corner->bottomRight, -1);
    EXPECT_EQ(corner->topLeft, -1);
    EXPECT_EQ(corner->right, 1);
    EXPECT_EQ(corner->top, 3);
    EXPECT_EQ(corner->topRight, 4);
    EXPECT_EQ(corner->own, 0);
    Ref<TileNeighborIndices> middle = g->terrainTiles->get_Item(4)->neighbourIndices;
    EXPECT_EQ(middle->left, 3);
    EXPECT_EQ(middle->right, 5);
    EXPECT_EQ(middle->bottom, 1);
    EXPECT_EQ(middle->bottomLeft, 0);
    EXPECT_EQ(middle->bottomRight, 2);
    EXPECT_EQ(middle->top, -1);

    g->UpdateTileRects();
    EXPECT_EQ(g->FindTileAt(150, 50), 1);
    EXPECT_EQ(g->FindTileAt(100, 50), 1); // the right edge of tile 0 belongs to tile 1
    EXPECT_EQ(g->FindTileAt(300, 50), -1);
    EXPECT_EQ(g->FindTileByTerrainName(g->terrainTiles->get_Item(2)->terrain), 0); // same default names
    EXPECT_EQ(g->FindTileByGrid(2, 1), 5);

    Ref<Generator> viewer = NewGenerator();
    for (int32_t i = 1; i < 6; ++i)
        viewer->terrainTiles->Add(TerrainTile::New());
    viewer->terrainTiles->get_Item(3)->gridX = 2;
    g->previewViewer = viewer;
    EXPECT_EQ(g->FindTileByGrid(7, 7), 0);
    EXPECT_TRUE(g->stepRunning);
    EXPECT_EQ(viewer->terrainTiles->get_Item(3)->gridX, 0.0f);

    Ref<TileCoord> size = TileCoord::New();
    size->x = 3;
    Ref<TileCoord> coord = Generator::IndexToTileCoord(7, size);
    EXPECT_EQ(coord->x, 1);
    EXPECT_EQ(coord->y, 2);
    EXPECT_TRUE(coord->initialised);
    EXPECT_EQ(Generator::TileCoordToIndex(coord, size), 7);
}

TEST_F(TerrainGenerator, FloatColourCodecRoundTrips)
{
    const Color one = Generator::FloatToColor(1.0f);
    EXPECT_EQ(one, Color(0, 0, 128 / 255.0f, 63 / 255.0f));
    for (float x : {1.0f, -2.5f, 3.1415927f, 1e-20f, 0.0f})
        EXPECT_EQ(Generator::ColorToFloat(Generator::FloatToColor(x)), x) << x;
}

TEST_F(TerrainGenerator, RotatePointTurnsClockwiseAboutThePivot)
{
    const Vector2 turned = Generator::RotatePoint(Vector2(1, 0), Vector2(0, 0), 90);
    EXPECT_NEAR(turned.x, 0, 1e-5f);
    EXPECT_NEAR(turned.y, -1, 1e-5f);
    const Vector2 pivot = Generator::RotatePoint(Vector2(2, 3), Vector2(2, 3), 45);
    EXPECT_NEAR(pivot.x, 2, 1e-5f);
    EXPECT_NEAR(pivot.y, 3, 1e-5f);
    const Vector2 back = Generator::RotatePoint(Vector2(0, 2), Vector2(0, 0), -90);
    EXPECT_NEAR(back.x, -2, 1e-5f);
    EXPECT_NEAR(back.y, 0, 1e-5f);
}

TEST_F(TerrainGenerator, SmallUtilities)
{
    Ref<List<int32_t>> values = List<int32_t>::New();
    for (int32_t v : {5, 1, 5, 3})
        values->Add(v);
    EXPECT_EQ(Generator::CountSmallerValues(values, 0), 2);
    EXPECT_EQ(Generator::CountSmallerValues(values, 1), 0);
    EXPECT_EQ(Generator::Truncate(-1.7f), -1.0f);
    EXPECT_EQ(Generator::Truncate(2.9f), 2.0f);
    EXPECT_EQ(Str(Generator::FormatDuration(true, 125.25f)), "2:05.25");
    EXPECT_EQ(Str(Generator::FormatDuration(false, 125.25f)), "2:05");
    EXPECT_EQ(Str(Generator::FormatDuration(false, 59.9f)), "59.90");

    Ref<AnimationCurve> one = AnimationCurve::New();
    one->AddKey(Keyframe(0.5f, 1, 3, 3));
    Ref<Array<Keyframe>> k1 = Generator::LinearTangentCurve(one)->get_keys();
    ASSERT_EQ(k1->get_Length(), 1);
    EXPECT_EQ((*k1)[0].get_inTangent(), 0.0f);
    EXPECT_EQ((*k1)[0].get_outTangent(), 0.0f);
    Ref<AnimationCurve> two = AnimationCurve::New();
    two->AddKey(0, 0);
    two->AddKey(2, 1);
    Ref<Array<Keyframe>> k2 = Generator::LinearTangentCurve(two)->get_keys();
    ASSERT_EQ(k2->get_Length(), 2);
    EXPECT_EQ((*k2)[0].get_inTangent(), 0.0f);
    EXPECT_EQ((*k2)[0].get_outTangent(), 0.5f);
    EXPECT_EQ((*k2)[1].get_inTangent(), 0.5f);
    EXPECT_EQ((*k2)[1].get_outTangent(), 0.0f);
}

TEST_F(TerrainGenerator, SettingsUpgradeRunsTheStepsBelowTheStoredVersion)
{
    struct Case
    {
        float version;
        bool rebuiltRanges;
        bool synced;
        float after;
    };
    const Case cases[] = {
        {1.0f, true, true, 1.8f}, {1.5f, false, true, 1.8f}, {1.8f, false, false, 1.8f}, {2.0f, false, false, 2.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        Ref<Generator> g = NewGenerator();
        Ref<GeneratorLayer> layer = AddLayer(g, g->layerGroups->get_Item(0), 2, 0, 1);
        g->terrainTiles->get_Item(0)->InsertSplatTexture(0);
        g->terrainTiles->get_Item(0)->InsertSplatTexture(0);
        // A filter image choice whose curve is stale, and a splat output with one spread too many.
        Ref<WeightedChoice> rangeChoice = g->filters->get_Item(0)->image->colorRanges->choice;
        rangeChoice->selectionCurve = AnimationCurve::New();
        const int32_t spreadsBefore = layer->splatOutput->spreads->get_Item(0)->weights->get_Count();
        g->dataVersion = c.version;
        g->UpgradeSettings();
        EXPECT_EQ(g->dataVersion, c.after);
        EXPECT_EQ(rangeChoice->selectionCurve->get_keys()->get_Length() > 0, c.rebuiltRanges);
        const int32_t spreads = layer->splatOutput->spreads->get_Item(0)->weights->get_Count();
        EXPECT_EQ(spreads, c.synced ? 2 : spreadsBefore);
    }
}

TEST_F(TerrainGenerator, AreaGridsFollowTheChosenOutput)
{
    Ref<Generator> g = NewGenerator();
    Ref<TerrainTile> tile = g->terrainTiles->get_Item(0);
    tile->terrain = NewTerrain(Vector3(0, 0, 0), Vector3(1024, 10, 512), 513);
    tile->terrain->get_terrainData()->set_alphamapResolution(1024);
    Ref<TerrainArea> area = TerrainArea::New();
    g->ChooseAreaOutput(tile, area);
    EXPECT_EQ(area->resolutionChoice, 8);
    g->SetupAreaGrid(tile, area);
    EXPECT_EQ(area->gridStepX, 1024.0f / 2048);
    EXPECT_EQ(area->gridStepCopyY, 512.0f / 2048);
    EXPECT_EQ(tile->alphamapResolution, 2048.0f);
    area->resolutionChoice = 1;
    g->SetupAreaGrid(tile, area);
    EXPECT_EQ(area->gridStepX, 2.0f);
    EXPECT_EQ(area->gridStepY, 1.0f);
    g->UseSnapAsTileSize(area);
    g->SetAreaGridToSnap(area);
    EXPECT_EQ(area->resolutionChoice, 5);
    EXPECT_EQ(g->tileSize, 10.0f);
    EXPECT_EQ(area->gridStepY, 10.0f);
    EXPECT_EQ(Generator::SizeToChoice(256), 3);
    EXPECT_EQ(Generator::SizeToChoice(300), -1);
    EXPECT_EQ(Generator::ChoiceToSize(7), 4096);
    EXPECT_EQ(Generator::ChoiceToSize(8), -1);
    tile->heightmapResolution = 256;
    tile->heightmapResolutionChoice = 5;
    g->ResolutionsToChoices(tile);
    EXPECT_EQ(tile->heightmapResolutionChoice, 5);
    EXPECT_EQ(g->GetGridSizeRect(), Rect(0, 0, 1024, 512));
}
} // namespace
} // namespace TerrainGeneratorTests

namespace TerrainGeneratorTests
{
namespace
{
TEST_F(TerrainGenerator, ClearingASplatMapFillsTheTerrainsAlphamapTextures)
{
    Ref<Generator> g = NewGenerator();
    Ref<TerrainTile> tile = g->terrainTiles->get_Item(0);
    tile->terrain = NewTerrain(Vector3(0, 0, 0), Vector3(100, 10, 100));
    Ref<QuellinEngine::TerrainData> data = tile->terrain->get_terrainData();
    data->set_alphamapResolution(16);
    Ref<scriptrt::Array<Ref<QuellinEngine::SplatPrototype>>> layers =
        scriptrt::Array<Ref<QuellinEngine::SplatPrototype>>::New(5);
    for (int32_t i = 0; i < 5; ++i)
    {
        (*layers)[i] = QuellinEngine::SplatPrototype::New();
        (*layers)[i]->set_texture(Texture2D::New(4, 4));
    }
    data->set_splatPrototypes(layers);
    Ref<scriptrt::Array3<float>> weights = scriptrt::Array3<float>::New(16, 16, 5);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x)
            weights->at(y, x, 4) = 1;
    data->SetAlphamaps(0, 0, weights);

    g->ClearSplatMap(tile);

    // Five layers take two textures; the first layer is full again everywhere.
    ASSERT_TRUE(tile->reflectedArray);
    EXPECT_EQ(tile->reflectedArray->get_Length(), 2);
    Ref<scriptrt::Array3<float>> after = data->GetAlphamaps(0, 0, 16, 16);
    EXPECT_NEAR(after->at(7, 9, 0), 1.0f, 1e-3f);
    EXPECT_NEAR(after->at(7, 9, 4), 0.0f, 1e-3f);
    EXPECT_EQ(tile->displayColor, Color(0.5f, 0.5f, 1, 1));
}
} // namespace
} // namespace TerrainGeneratorTests
