// The object counting scan: counts that follow the tiles, the seeds, the row budget and the child
// groups, without an object made.
#include "Game/TerrainGenerator/Tests/GeneratorFixture.h"
#include "Game/TerrainGenerator/TerrainGeneratorShared.h"
#include "ScriptAPI/Quaternion.h"

namespace TerrainGeneratorTests
{
namespace
{
Text T(const char* s)
{
    return System::String::FromUTF8(s);
}

// A generator on one 16 x 16 terrain at the origin whose group 0 scans `area` in unit steps with
// one object layer (value 0.5, mask full, chance `strength`) of one item.
struct Counting
{
    Ref<Generator> g;
    Ref<LayerGroup> group;
    Ref<GeneratorLayer> layer;
    Ref<ObjectItem> item;
    Ref<TerrainTile> tile;

    // Steps until the group reports it finished (or a child group opens); the codes returned.
    using Codes = std::vector<int32_t>;
    Codes Run(Ref<LayerGroup> scanned, int32_t limit = 1000)
    {
        std::vector<int32_t> codes;
        for (int32_t i = 0; i < limit; ++i)
        {
            codes.push_back(g->CountObjectsStep(scanned));
            if (codes.back() != 1)
                break;
        }
        return codes;
    }
};

Ref<GeneratorLayer> AddObjectLayer(Ref<Generator> g, Ref<LayerGroup> group, float strength)
{
    Ref<GeneratorLayer> layer = GeneratorFixture::AddLayer(g, group, 5, 0, 1);
    layer->seeded = false;
    layer->strength = strength;
    Ref<TerrainFilter> f = g->filters->get_Item(layer->filterIndices->indices->get_Item(0));
    f->stages->Clear();
    f->sourceKind = 6;
    f->constant = 0.5f;
    Ref<ObjectOutput> out = layer->objectOutput;
    out->items->Clear();
    out->choice->ClearEntries();
    g->InsertObjectItem(out, 0);
    out->items->get_Item(0)->randomJitter = false;
    return layer;
}

Counting NewCounting(GeneratorFixture& fixture, Rect area, float strength = 1)
{
    Counting s;
    s.g = fixture.NewGenerator();
    s.g->terrainTiles->Clear();
    Ref<Terrain> terrain = fixture.NewTerrain(Vector3(0, 0, 0), Vector3(16, 10, 16), 17);
    s.tile = TerrainTile::New();
    s.tile->terrain = terrain;
    s.g->terrainTiles->Add(s.tile);
    s.g->RefreshTileFromTerrain(s.tile, T("[all][area-reset]"));
    s.g->UpdateTileRects();
    s.group = s.g->layerGroups->get_Item(0);
    s.group->area->area = area;
    s.group->area->gridStepX = s.group->area->gridStepY = 1;
    s.group->startRow = area.get_yMax();
    s.g->activeGroup = s.group;
    s.g->currentTile = s.tile;
    s.g->pendingGroups->Clear();
    s.g->pendingGroups->Add(0);
    s.g->rowLimit = 1000;
    s.g->generating = false;
    s.layer = AddObjectLayer(s.g, s.group, strength);
    s.item = s.layer->objectOutput->items->get_Item(0);
    return s;
}

// A child group 1 over a 2 x 2 rectangle around each counted object, one object layer of its own.
Ref<LayerGroup> AddChildGroup(Counting& s, bool enabled)
{
    s.g->AddLayerGroup(false);
    Ref<LayerGroup> child = s.g->layerGroups->get_Item(1);
    child->area->enabled = enabled;
    child->area->placementRect = Rect(-1, -1, 2, 2);
    child->area->extentX = 2; // grid steps of 0.5 * |(2, 0)| = 1
    child->area->extentZ = 0;
    AddObjectLayer(s.g, child, 1);
    s.item->hasChildGroup = true;
    s.item->childGroup = 1;
    return child;
}
} // namespace

using CountObjectsStep = GeneratorFixture;

TEST_F(CountObjectsStep, CountsEverySampleInsideATileAndNothingOutside)
{
    // The group (number 1) looks up the tile of every sample; half its area lies east of the tile.
    Counting s = NewCounting(*this, Rect(0, 0, 32, 15));
    s.g->AddLayerGroup(false);
    Ref<LayerGroup> scanned = s.g->layerGroups->get_Item(1);
    scanned->area->area = Rect(0, 0, 32, 15);
    scanned->area->gridStepX = scanned->area->gridStepY = 1;
    scanned->startRow = 15;
    scanned->layers = s.group->layers;
    s.g->activeGroup = scanned;
    EXPECT_EQ(s.Run(scanned), std::vector<int32_t>{2});
    // Rows 15 .. 0, columns 0 .. 15 of the 33 scanned: the tile holds x < 16.
    EXPECT_EQ(s.item->placedCount, 16 * 16);
    EXPECT_EQ(s.item->instanceNumber, 16 * 16);
    EXPECT_EQ(s.layer->objectOutput->placedCount, 16 * 16);
    EXPECT_EQ(s.g->objectsThisStep, 16 * 16);
    EXPECT_EQ(s.g->layerGroups->get_Count(), 2) << "nothing made";
}

TEST_F(CountObjectsStep, SeededDecisionsRepeatWhereverTheStepsAreCut)
{
    int32_t counts[3] = {};
    const int32_t limits[3] = {1000, 2, 1000};
    const int32_t seeds[3] = {10, 10, 11};
    for (int32_t run = 0; run < 3; ++run)
    {
        Counting s = NewCounting(*this, Rect(0, 0, 15, 15), 0.3f);
        s.layer->seeded = true;
        s.g->seed = seeds[run];
        s.g->rowLimit = limits[run];
        const std::vector<int32_t> codes = s.Run(s.group);
        EXPECT_EQ(codes.back(), 2);
        counts[run] = s.item->placedCount;
    }
    EXPECT_GT(counts[0], 20);
    EXPECT_LT(counts[0], 120);
    EXPECT_EQ(counts[1], counts[0]) << "each sample reseeds: the cuts do not matter";
    EXPECT_NE(counts[2], counts[0]) << "another seed, other decisions";
}

TEST_F(CountObjectsStep, ARowLimitOfTenScansElevenRowsAStepAndResumesAtTheNext)
{
    Counting s = NewCounting(*this, Rect(0, 0, 15, 15));
    s.g->rowLimit = 10;
    EXPECT_EQ(s.g->CountObjectsStep(s.group), 1);
    EXPECT_EQ(s.g->objectsThisStep, 11 * 16) << "rows 15 .. 5";
    EXPECT_FLOAT_EQ(s.group->startRow, 4);
    EXPECT_EQ(s.g->CountObjectsStep(s.group), 2);
    EXPECT_EQ(s.g->objectsThisStep, 5 * 16) << "rows 4 .. 0";
    EXPECT_EQ(s.item->placedCount, 16 * 16);
}

TEST_F(CountObjectsStep, ADisabledChildAreaCountsTheItemAndStartsNothing)
{
    Counting s = NewCounting(*this, Rect(0, 0, 3, 3));
    AddChildGroup(s, false);
    EXPECT_EQ(s.Run(s.group), std::vector<int32_t>{2});
    EXPECT_EQ(s.item->placedCount, 16);
    EXPECT_EQ(s.g->activeGroup, s.group);
    EXPECT_EQ(s.g->pendingGroups->get_Count(), 1);
}

TEST_F(CountObjectsStep, AChildGroupIsCountedAndTheParentResumesOneStepRight)
{
    Counting s = NewCounting(*this, Rect(2, 2, 4, 4));
    Ref<LayerGroup> child = AddChildGroup(s, true);
    Ref<ObjectItem> childItem = child->layers->get_Item(0)->objectOutput->items->get_Item(0);
    // No turn (the quaternion's y is 0): the child's rotation settings stay as they were.
    child->area->rotation = Vector3(0, 45, 0);
    child->area->rotated = false;
    EXPECT_EQ(s.g->CountObjectsStep(s.group), 3) << "the first sample opens the child";
    EXPECT_EQ(s.item->placedCount, 1);
    EXPECT_EQ(s.g->activeGroup, child);
    EXPECT_FLOAT_EQ(s.group->resumeOffset, 1);
    EXPECT_FLOAT_EQ(s.group->startRow, 6);
    EXPECT_FLOAT_EQ(child->area->area.get_x(), 1);
    EXPECT_FLOAT_EQ(child->area->area.get_yMax(), 7);
    EXPECT_FLOAT_EQ(child->area->gridStepX, 1);
    EXPECT_FALSE(child->area->rotated);
    EXPECT_FLOAT_EQ(child->area->rotation.y, 45);
    // The child counts its 3 x 3 samples and hands the scan back.
    EXPECT_EQ(s.g->CountObjectsStep(child), 2);
    EXPECT_EQ(childItem->placedCount, 9);
    EXPECT_EQ(s.g->activeGroup, s.group);
    // The parent goes on without opening more children: the rest of row 6 from x 3, then every
    // later row from the left edge, 24 samples: 25 with the first.
    s.item->hasChildGroup = false;
    EXPECT_EQ(s.Run(s.group), std::vector<int32_t>{2});
    EXPECT_EQ(s.item->placedCount, 25);
}

TEST_F(CountObjectsStep, AChildUnderATurnTakesTheTurn)
{
    Counting s = NewCounting(*this, Rect(2, 2, 4, 4));
    Ref<LayerGroup> child = AddChildGroup(s, true);
    s.item->rotationMin = s.item->rotationMax = Vector3(0, 30, 0);
    EXPECT_EQ(s.g->CountObjectsStep(s.group), 3);
    EXPECT_TRUE(child->area->rotated);
    EXPECT_NEAR(child->area->rotation.y, 30, 1e-3f);
    EXPECT_FLOAT_EQ(child->area->rotationCenter.x, 2);
    EXPECT_FLOAT_EQ(child->area->rotationCenter.y, 6);
}

TEST_F(CountObjectsStep, EveryObjectLayerOfTheGroupCounts)
{
    Counting s = NewCounting(*this, Rect(0, 0, 3, 3));
    Ref<GeneratorLayer> second = AddObjectLayer(s.g, s.group, 1);
    // A layer of another output is no object layer: it counts nothing and breaks nothing.
    GeneratorFixture::AddLayer(s.g, s.group, 2, 0, 0);
    EXPECT_EQ(s.Run(s.group), std::vector<int32_t>{2});
    EXPECT_EQ(s.item->placedCount, 16);
    EXPECT_EQ(second->objectOutput->items->get_Item(0)->placedCount, 16);
    EXPECT_EQ(s.g->objectsThisStep, 32);
}

TEST_F(CountObjectsStep, AZeroGridStepEndsTheScanInsteadOfLoopingForEver)
{
    Counting s = NewCounting(*this, Rect(0, 0, 3, 3));
    s.group->area->gridStepX = 0;
    s.g->generating = true;
    EXPECT_EQ(s.g->CountObjectsStep(s.group), -1);
    EXPECT_FALSE(s.g->generating);
    EXPECT_EQ(s.item->placedCount, 0);
}
} // namespace TerrainGeneratorTests
