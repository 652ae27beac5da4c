// Tool, tile and layer records: set counts, filter stages, folders, neighbour links, prototype
// clean-ups, layer groups, height images, colour keys and the subclass search.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "Game/ScriptAssembly/ScriptAssemblyRecords.h"
#include "scriptrt/GC.h"
#include "scriptrt/Reflect.h"

namespace ScriptAssemblyTests
{
// A mask kind of the tests, found by the subclass search.
class TestMaskKind : public Game::ScriptAssembly::TerrainMask
{
    SCRIPT_CLASS(TestMaskKind, Game::ScriptAssembly::TerrainMask);
};
} // namespace ScriptAssemblyTests

SCRIPT_REFLECT(ScriptAssemblyTests::TestMaskKind, "ScriptAssemblyTests");

namespace
{
using namespace Game::ScriptAssembly;

TEST(ColorRangeSetList, SetCountMovesOneSetPerCallAndRebuildsTheNames)
{
    Ref<ColorRangeSetList> list = ColorRangeSetList::New();
    ASSERT_EQ(list->sets->get_Count(), 1);
    ASSERT_EQ(list->names->get_Length(), 1);
    EXPECT_EQ((*list->names)[0]->ToUTF8(), "Set 0");
    for (int32_t call = 1; call <= 3; ++call)
    {
        list->SetCount(4);
        EXPECT_EQ(list->sets->get_Count(), 1 + call);
        EXPECT_EQ(list->names->get_Length(), 1 + call);
        EXPECT_EQ(list->sets->get_Item(call)->number, 3); // numbered with the wanted count
    }
    Ref<Array<Text>> names = list->names;
    list->SetCount(4);
    EXPECT_EQ(list->names.object(), names.object()); // equal: not rebuilt
    list->SetCount(0);
    EXPECT_EQ(list->sets->get_Count(), 3);
    list->InsertSet(0);
    EXPECT_EQ(list->sets->get_Count(), 4);
    EXPECT_EQ(list->names->get_Length(), 3); // names left to the caller
    list->RemoveSet(0);
    EXPECT_EQ(list->names->get_Length(), 3);
}

TEST(TerrainFilter, StartsWithARampAndAFlatStageAndItsDirectionCurves)
{
    Ref<TerrainFilter> filter = TerrainFilter::New();
    ASSERT_EQ(filter->stages->get_Count(), 2);
    Ref<TerrainCurve> ramp = filter->stages->get_Item(0), zero = filter->stages->get_Item(1);
    EXPECT_FLOAT_EQ(ramp->curve->Evaluate(0.5f), 0.5f);
    EXPECT_FLOAT_EQ(ramp->storedCurve->Evaluate(0.5f), 0.5f);
    EXPECT_FLOAT_EQ(zero->curve->Evaluate(0.5f), 0.0f);
    EXPECT_EQ(zero->presetKind, 1);
    EXPECT_FALSE(zero->viewEnabled);
    struct Case
    {
        float x, negative, positive, y;
    };
    for (const Case& c :
         {Case{-1, 1, 0, 0}, Case{-0.5f, 0.5f, 0, 0}, Case{0, 0, 0, 0}, Case{0.5f, 0, 0.5f, 0}, Case{1, 0, 1, 0}})
    {
        SCOPED_TRACE(c.x);
        EXPECT_NEAR(filter->normalXNegCurve->curve->Evaluate(c.x), c.negative, 1e-6f);
        EXPECT_NEAR(filter->normalZNegCurve->curve->Evaluate(c.x), c.negative, 1e-6f);
        EXPECT_NEAR(filter->normalXPosCurve->curve->Evaluate(c.x), c.positive, 1e-6f);
        EXPECT_NEAR(filter->normalZPosCurve->curve->Evaluate(c.x), c.positive, 1e-6f);
        EXPECT_NEAR(filter->normalYCurve->curve->Evaluate(c.x), c.y, 1e-6f);
        EXPECT_NEAR(filter->normalXNegCurve->storedCurve->Evaluate(c.x), c.negative, 1e-6f);
    }
    EXPECT_EQ(filter->images->get_Length(), 0);
    EXPECT_EQ(filter->rayDirection, Vector3(0, -1, 0));
}

TEST(LayerFolderSet, ShiftsBeforeInsertAndRemoveAndKeepsTheLastFolder)
{
    Ref<LayerFolderSet> folders = LayerFolderSet::New();
    Ref<List<int32_t>> first = folders->folders->get_Item(0)->indices;
    for (int32_t i = 0; i < 3; ++i)
        folders->InsertLayerIndex(i, i, 0);
    folders->AddFolder(1);
    folders->InsertLayerIndex(1, 0, 1); // 1 and 2 move up before the new 1 goes in
    EXPECT_EQ(first->get_Item(1), 2);
    EXPECT_EQ(first->get_Item(2), 3);
    EXPECT_EQ(folders->folders->get_Item(1)->indices->get_Item(0), 1);
    folders->RemoveLayerIndex(2, 1, 0); // shifted first: 2 and 3 become 1 and 2, then position 1 goes
    ASSERT_EQ(first->get_Count(), 2);
    EXPECT_EQ(first->get_Item(0), 0);
    EXPECT_EQ(first->get_Item(1), 2);
    EXPECT_EQ(folders->folders->get_Item(1)->indices->get_Item(0), 1);

    folders->FindLayer(2);
    EXPECT_EQ(folders->foundFolder, 0);
    EXPECT_EQ(folders->foundPosition, 1);
    folders->FindLayer(9);
    EXPECT_EQ(folders->foundFolder, -1);
    EXPECT_EQ(folders->foundPosition, -1);

    folders->selected = 1;
    folders->RemoveFolder(1);
    EXPECT_EQ(folders->selected, 0);
    EXPECT_EQ(folders->names->get_Length(), 1);
    folders->RemoveFolder(0);
    EXPECT_EQ(folders->folders->get_Count(), 1);
}

class TerrainTiles : public testing::Test
{
protected:
    void TearDown() override
    {
        for (Ref<GameObject>& o : objects)
            QuellinEngine::Object::DestroyImmediate(o);
    }
    Ref<TerrainTile> TileAt(float x, float z, float size = 100)
    {
        Ref<QuellinEngine::TerrainData> data = QuellinEngine::TerrainData::New();
        data->set_size(Vector3(size, 10, size));
        Ref<GameObject> o = Terrain::CreateTerrainGameObject(data);
        o->get_transform()->set_position(Vector3(x, 0, z));
        objects.push_back(o);
        Ref<TerrainTile> tile = TerrainTile::New();
        tile->terrain = o->GetComponent<Terrain>();
        return tile;
    }
    scriptrt::vector<Ref<GameObject>> objects;
};

TEST_F(TerrainTiles, AGridOfEqualTerrainsLinksEachToItsTwoNeighbours)
{
    Ref<List<Ref<TerrainTile>>> tiles = List<Ref<TerrainTile>>::New();
    for (Vector2 at : {Vector2(0, 0), Vector2(100, 0), Vector2(0, 100), Vector2(100, 100)})
        tiles->Add(TileAt(at.x, at.y));
    tiles->get_Item(0)->LinkAllNeighbours(tiles);
    // Places: 0 above, 1 right, 2 below, 3 left.
    const int expected[4][4] = {{2, 1, -1, -1}, {3, -1, -1, 0}, {-1, 3, 0, -1}, {-1, -1, 1, 2}};
    for (int32_t t = 0; t < 4; ++t)
    {
        Ref<TerrainTile> tile = tiles->get_Item(t);
        for (int32_t d = 0; d < 4; ++d)
        {
            Ref<TerrainTile> neighbour = (*tile->neighbours)[d];
            if (expected[t][d] < 0)
                EXPECT_FALSE(neighbour) << t << " place " << d;
            else
                EXPECT_EQ(neighbour.object(), tiles->get_Item(expected[t][d]).object()) << t << " place " << d;
        }
    }
}

TEST_F(TerrainTiles, OffByARoundingErrorOrOfZeroSizeNothingLinks)
{
    Ref<List<Ref<TerrainTile>>> tiles = List<Ref<TerrainTile>>::New();
    tiles->Add(TileAt(0, 0));
    tiles->Add(TileAt(100.001f, 0));
    tiles->get_Item(0)->LinkNeighbours(tiles);
    for (int32_t d = 0; d < 4; ++d)
        EXPECT_FALSE((*tiles->get_Item(0)->neighbours)[d]);
    // A zero-size terrain sits at offset zero from itself: it never becomes its own neighbour.
    Ref<List<Ref<TerrainTile>>> alone = List<Ref<TerrainTile>>::New();
    alone->Add(TileAt(0, 0, 0));
    alone->get_Item(0)->LinkNeighbours(alone);
    for (int32_t d = 0; d < 4; ++d)
        EXPECT_FALSE((*alone->get_Item(0)->neighbours)[d]);
    // Without a terrain and without candidates, nothing is looked up.
    Ref<TerrainTile> bare = TerrainTile::New();
    bare->LinkNeighbours(List<Ref<TerrainTile>>::New());
    EXPECT_FALSE((*bare->neighbours)[0]);
}

TEST(TerrainTile, RemoveEmptyPrototypesKeepsTheLiveOnesInOrder)
{
    Ref<TerrainTile> tile = TerrainTile::New();
    EXPECT_EQ(tile->splatTextures->get_Count(), 0);
    EXPECT_TRUE(tile->sizeSynced && tile->resolutionsSynced && tile->splatsSynced && tile->treesSynced &&
                tile->detailsSynced);
    EXPECT_EQ(tile->treeCrossFadeLength, 200.0f);
    Ref<GameObject> a = GameObject::New("A"_s), b = GameObject::New("B"_s), gone = GameObject::New("Gone"_s);
    for (int32_t i = 0; i < 4; ++i)
        tile->InsertTreePrototype(i);
    EXPECT_FLOAT_EQ(tile->treePrototypes->get_Item(0)->bendFactor, 0.3f);
    tile->treePrototypes->get_Item(0)->prefab = a;
    tile->treePrototypes->get_Item(2)->prefab = gone;
    tile->treePrototypes->get_Item(3)->prefab = b;
    QuellinEngine::Object::DestroyImmediate(gone); // destroyed counts as absent
    tile->RemoveEmptyTreePrototypes();
    ASSERT_EQ(tile->treePrototypes->get_Count(), 2);
    EXPECT_EQ(tile->treePrototypes->get_Item(0)->prefab.object(), a.object());
    EXPECT_EQ(tile->treePrototypes->get_Item(1)->prefab.object(), b.object());

    tile->InsertDetailPrototype(0);
    tile->InsertDetailPrototype(1);
    tile->detailPrototypes->get_Item(1)->prototypeTexture = Texture2D::New(1, 1);
    tile->RemoveEmptyDetailPrototypes();
    EXPECT_EQ(tile->detailPrototypes->get_Count(), 1);
    tile->ClearSplatTextures();
    tile->RemoveSplatTexture(0); // empty: nothing
    tile->InsertSplatTexture(0);
    tile->RemoveEmptySplatTextures();
    EXPECT_EQ(tile->splatTextures->get_Count(), 0);
    QuellinEngine::Object::DestroyImmediate(a);
    QuellinEngine::Object::DestroyImmediate(b);
}

TEST(LayerGroup, StartsWithASplatLayerAndColourLayersInFolderZero)
{
    Ref<LayerGroup> group = LayerGroup::New(3, 4);
    ASSERT_EQ(group->layers->get_Count(), 3);
    EXPECT_EQ(group->layers->get_Item(0)->kind, 2);
    EXPECT_EQ(group->layers->get_Item(1)->kind, 1);
    EXPECT_EQ(group->layers->get_Item(2)->kind, 1);
    Ref<List<int32_t>> folder = group->folders->folders->get_Item(0)->indices;
    ASSERT_EQ(folder->get_Count(), 3);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(folder->get_Item(i), i);
    EXPECT_EQ(group->number, 4);
    EXPECT_EQ(group->area->thirdSize, 2048);
}

TEST(LayerGroup, SwapLayersHighlightsOnlyLayersNotMarkedNew)
{
    Ref<LayerGroup> group = LayerGroup::New(2, 0);
    Ref<GeneratorLayer> a = group->layers->get_Item(0), b = group->layers->get_Item(1);
    group->SwapLayers(0, 1);
    EXPECT_EQ(group->layers->get_Item(0).object(), b.object());
    EXPECT_EQ(a->displayColor, Color(1.5f, 1.5f, 1.5f, 1));
    a->displayColor = Color(0.5f, 0.5f, 0.5f, 1);
    b->displayColor = Color(0.5f, 0.5f, 0.5f, 1);
    group->SwapLayers(0, 1);
    EXPECT_EQ(a->displayColor, Color(1.5f, 1.5f, 1.5f, 2));
    EXPECT_EQ(b->displayColor, Color(1.5f, 1.5f, 1.5f, 2));
}

TEST(LayerGroup, FolderSwitchesActOnTheSelectedKindsOnly)
{
    Ref<LayerGroup> group = LayerGroup::New(3, 0); // kinds 2, 1, 1
    group->SetFolderLayersActive(0, true, false, false, false, false, false, false);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_TRUE(group->layers->get_Item(i)->active);
    group->SetFolderLayersActive(0, true, false, true, false, false, false, false);
    EXPECT_TRUE(group->layers->get_Item(0)->active);
    EXPECT_FALSE(group->layers->get_Item(1)->active);
    group->folders->folders->get_Item(0)->visible = false;
    group->SetFolderLayersActive(0, false, false, false, true, false, false, false);
    EXPECT_FALSE(group->layers->get_Item(0)->active);
    group->allActive = true;
    group->SetAllLayersActive(false);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_TRUE(group->layers->get_Item(i)->active);
    group->SetAllLayersSecondFlag(true);
    EXPECT_FALSE(group->layers->get_Item(2)->seeded);
}

TEST(HeightImageInput, SetImageCountAppendsUnlinkedImagesAndRemovesFromTheEnd)
{
    Ref<HeightImageInput> input = HeightImageInput::New();
    ASSERT_EQ(input->imageIndices->get_Count(), 1);
    input->imageCount = 3;
    input->SetImageCount();
    ASSERT_EQ(input->imageIndices->get_Count(), 3);
    EXPECT_EQ(input->imageIndices->get_Item(2), -1);
    EXPECT_FALSE(input->imageFlags->get_Item(2));
    EXPECT_TRUE(input->imageFlags->get_Item(0));
    input->imageCount = 0;
    input->SetImageCount();
    EXPECT_EQ(input->imageIndices->get_Count(), 0);
    EXPECT_EQ(input->imageFlags->get_Count(), 0);
}

TEST(HeightImageInput, UpdatePixelSizeNeedsALoadedImage)
{
    Ref<HeightImageInput> input = HeightImageInput::New();
    Ref<List<Ref<FilePathRecord>>> images = List<Ref<FilePathRecord>>::New();
    Ref<FilePathRecord> image = FilePathRecord::New();
    image->width = 11;
    image->height = 1;
    images->Add(image);
    input->imageIndices->set_Item(0, 0);
    input->sizeMode = 2;
    input->UpdatePixelSize(TerrainTile::New(), images, 0, Rect(0, 0, 50, 50));
    EXPECT_EQ(input->pixelSize, Vector2(1, 1)); // not loaded
    image->loaded = true;
    input->UpdatePixelSize(TerrainTile::New(), images, 0, Rect(0, 0, 50, 50));
    EXPECT_FLOAT_EQ(input->pixelSize.x, 5);
    EXPECT_TRUE(std::isinf(input->pixelSize.y)); // one row: a division by zero
}

TEST(ColorKeyInput, ColorToKeyIsZeroForWhiteAndMinusTheWeightedChannelsElse)
{
    struct Case
    {
        Color c;
        float key;
    };
    for (const Case& c : {Case{{1, 1, 1, 1}, 0}, Case{{0, 0, 0, 1}, 0}, Case{{1, 0, 0, 1}, -255},
                          Case{{0.5f, 0.5f, 1, 1}, -256}, Case{{1, 1, 1, 0.5f}, -511}})
        EXPECT_FLOAT_EQ(ColorKeyInput::ColorToKey(c.c), c.key);
}

TEST(TerrainMask, FindSubclassesSearchesEveryLoadedAssembly)
{
    Ref<System::Type> base = scriptrt::typeof<TerrainMask>();
    Ref<Array<Ref<System::Type>>> found = TerrainMask::FindSubclasses(base);
    ASSERT_EQ(found->get_Length(), 1);
    EXPECT_EQ((*found)[0]->Info(), ScriptAssemblyTests::TestMaskKind::Class());
    EXPECT_EQ(TerrainMask::FindSubclassByName(base, "TestMaskKind"_s)->Info(),
              ScriptAssemblyTests::TestMaskKind::Class());
    EXPECT_FALSE(TerrainMask::FindSubclassByName(base, "testmaskkind"_s)); // ordinal
    // The curve record has a subclass in the assembly itself.
    Ref<Array<Ref<System::Type>>> curves = TerrainMask::FindSubclasses(scriptrt::typeof<TerrainCurve>());
    ASSERT_EQ(curves->get_Length(), 1);
    EXPECT_EQ((*curves)[0]->Info(), ColoredCurve::Class());
}

TEST(FilePathRecord, FileExistsOnlyForFiles)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "quellin-filepathrecord";
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "heights.raw";
    std::FILE* f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    Ref<FilePathRecord> record = FilePathRecord::New();
    record->path = System::String::FromUTF8(file.string());
    EXPECT_TRUE(record->FileExists());
    record->path = System::String::FromUTF8(folder.string());
    EXPECT_FALSE(record->FileExists());
    std::filesystem::remove_all(folder);
    EXPECT_FALSE(record->FileExists());
}

TEST(SmallRecords, ConstructorsSetTheirDefaults)
{
    EXPECT_EQ(TileNeighborIndices::New()->topRight, -1);
    EXPECT_EQ(DetailPrototypeSettings::New()->dryColor, Color(0.8f, 0.76f, 0.53f, 1));
    EXPECT_EQ(DetailPrototypeSettings::New()->renderMode, 2);
    EXPECT_TRUE(TileCoord::New()->initialised);
    Ref<IntPair> pair = IntPair::New(3, 4);
    pair->Reset();
    EXPECT_EQ(pair->first, 0);
    EXPECT_EQ(pair->second, 4);
    Ref<LayerIndexList> indices = LayerIndexList::New();
    indices->UpdateCaption();
    const std::string one = indices->caption->ToUTF8();
    indices->indices->Add(1);
    indices->UpdateCaption();
    EXPECT_EQ(indices->caption->ToUTF8().substr(0, 5), one.substr(0, 5));
    indices->indices->Add(2);
    indices->UpdateCaption();
    EXPECT_NE(indices->caption->ToUTF8().substr(0, 7), one.substr(0, 7));
    Ref<GeneratorSettings> settings = GeneratorSettings::New();
    EXPECT_EQ((*settings->groupAWidth)[0], 1000000);
    EXPECT_EQ(settings->splatTextures->get_Length(), 3);
    EXPECT_EQ(settings->defaultArea, Rect(-256, -256, 512, 512));
    EXPECT_EQ(TreeEntry::New()->colorRanges->ranges->get_Item(0)->rangeStart, Color(0.75f, 0.75f, 0.75f, 1));
}
} // namespace
