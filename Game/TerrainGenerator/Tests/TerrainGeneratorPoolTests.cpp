// The filter and mask pools with the index lists that name them, output-entry exchanges and their
// colour rules, bulk flags, curves; the bookkeeping finds and fixes; and the layer check passes.
#include "Game/TerrainGenerator/GeneratorRequests.h"
#include "Game/TerrainGenerator/Tests/GeneratorFixture.h"
#include "Tests/Support/LogRecorder.h"

namespace TerrainGeneratorTests
{
namespace
{
namespace R = Game::ScriptAssembly::GeneratorRequests;

Text Request(std::initializer_list<const char*> keywords)
{
    return System::String::FromUTF8(R::Join(keywords));
}

TEST_F(TerrainGenerator, RemovingAPoolEntryMovesTheLastIntoItsPlaceAndRepointsItsReference)
{
    Ref<Generator> g = NewGenerator();
    Ref<LayerGroup> group = g->layerGroups->get_Item(0);
    scriptrt::vector<Ref<GeneratorLayer>> layers;
    for (int32_t i = 0; i < 5; ++i)
        layers.push_back(AddLayer(g, group, 1, 0, 1));
    Ref<TerrainFilter> last = g->filters->get_Item(4);
    g->RemoveFilterRef(0, layers[2]->filterIndices);
    ASSERT_EQ(g->filters->get_Count(), 4);
    EXPECT_EQ(g->filters->get_Item(2).object(), last.object());
    EXPECT_EQ(layers[4]->filterIndices->indices->get_Item(0), 2);
    EXPECT_EQ(layers[2]->filterIndices->indices->get_Count(), 0);
    for (int32_t i : {0, 1, 3})
        EXPECT_EQ(layers[size_t(i)]->filterIndices->indices->get_Item(0), i);
}

TEST_F(TerrainGenerator, RemovingAFilterTakesItsMasksOutOfTheirPoolFirst)
{
    Ref<Generator> g = NewGenerator();
    Ref<LayerGroup> group = g->layerGroups->get_Item(0);
    Ref<GeneratorLayer> a = AddLayer(g, group, 1, 0, 1);
    Ref<GeneratorLayer> b = AddLayer(g, group, 1, 0, 1);
    Ref<TerrainFilter> fa = g->filters->get_Item(0);
    Ref<TerrainFilter> fb = g->filters->get_Item(1);
    g->AddMask(0, fa->maskIndices);
    g->AddMask(0, fb->maskIndices);
    g->AddMask(1, fa->maskIndices);
    Ref<TerrainMask> kept = g->masks->get_Item(1);
    g->RemoveFilterRef(0, a->filterIndices);
    ASSERT_EQ(g->masks->get_Count(), 1);
    EXPECT_EQ(g->masks->get_Item(0).object(), kept.object());
    EXPECT_EQ(fb->maskIndices->indices->get_Item(0), 0);
    EXPECT_EQ(g->filters->get_Item(0).object(), fb.object());
    EXPECT_EQ(b->filterIndices->indices->get_Item(0), 0);
}

TEST_F(TerrainGenerator, NewFiltersSampleEveryTileOnlyWhenThereAreSeveral)
{
    Ref<Generator> g = NewGenerator();
    Ref<FilterIndexList> holder = FilterIndexList::New();
    g->AddFilter(0, holder);
    EXPECT_EQ(g->filters->get_Item(0)->image->sizeMode, 0);
    g->terrainTiles->Add(TerrainTile::New());
    g->AddFilter(0, holder);
    EXPECT_EQ(g->filters->get_Item(1)->image->sizeMode, 1);
    EXPECT_EQ(holder->indices->get_Item(0), 1);
    EXPECT_EQ(holder->indices->get_Item(1), 0);
}

TEST_F(TerrainGenerator, ExchangedEntriesFollowTheirOwnColourRules)
{
    struct Case
    {
        const char* what;
        Color before;
        Color after;
    };
    const Case items[] = {{"item", Color(1, 1, 1, 1), Color(0.5f, 1, 0.5f, 1)},
                          {"item", Color(0.4f, 1, 1, 1), Color(0.4f, 1, 1, 1)}};
    const Case entries[] = {{"entry", Color(1.6f, 1, 1, 1), Color(1.6f, 1, 1, 1)},
                            {"entry", Color(1, 1, 1, 1), Color(1.5f, 1.5f, 1.5f, 1)}};
    Ref<Generator> g = NewGenerator();
    Ref<ObjectOutput> out = ObjectOutput::New();
    g->InsertObjectItem(out, 0);
    g->InsertObjectItem(out, 1);
    out->items->get_Item(0)->displayColor = items[0].before;
    out->items->get_Item(1)->displayColor = items[1].before;
    out->choice->weights->set_Item(0, 10);
    Ref<ObjectItem> first = out->items->get_Item(0);
    g->SwapObjectItems(out, 0, out, 1);
    EXPECT_EQ(out->items->get_Item(1).object(), first.object());
    EXPECT_EQ(first->displayColor, items[0].after);
    EXPECT_EQ(out->items->get_Item(0)->displayColor, items[1].after);
    EXPECT_EQ(out->choice->weights->get_Item(1), 10);

    Ref<TreeOutput> trees = TreeOutput::New();
    Ref<TreeOutput> others = TreeOutput::New();
    trees->InsertEntry(0);
    others->InsertEntry(0);
    trees->entries->get_Item(0)->displayColor = entries[0].before;
    others->entries->get_Item(0)->displayColor = entries[1].before;
    others->choice->enabled->set_Item(0, false);
    g->SwapTreeItems(trees, 0, others, 0);
    EXPECT_EQ(others->entries->get_Item(0)->displayColor, entries[0].after);
    EXPECT_EQ(trees->entries->get_Item(0)->displayColor, entries[1].after);
    EXPECT_FALSE(trees->choice->enabled->get_Item(0));
    EXPECT_TRUE(others->choice->enabled->get_Item(0));
}

TEST_F(TerrainGenerator, ExchangedColourRangesTakeTheirSetsInitialFlag)
{
    Ref<Generator> g = NewGenerator();
    for (bool initial : {true, false})
    {
        Ref<ColorRangeSet> set = ColorRangeSet::New(2, false);
        set->initialFlag = initial;
        g->SwapColorRanges(set, 0, set, 1);
        EXPECT_EQ(set->ranges->get_Item(0)->rangeFlag, initial);
        EXPECT_EQ(set->ranges->get_Item(1)->rangeFlag, initial);
    }
}

TEST_F(TerrainGenerator, BulkTileFlagsToggleOrTakeTheMasterValue)
{
    Ref<Generator> g = NewGenerator();
    g->terrainTiles->Add(TerrainTile::New());
    g->terrainTiles->get_Item(1)->active = false;
    g->SetAllTilesActive(true);
    EXPECT_FALSE(g->terrainTiles->get_Item(0)->active);
    EXPECT_TRUE(g->terrainTiles->get_Item(1)->active);
    g->activateAllTiles = false;
    g->SetAllTilesActive(false);
    EXPECT_FALSE(g->terrainTiles->get_Item(0)->active);
    EXPECT_FALSE(g->terrainTiles->get_Item(1)->active);
}

TEST_F(TerrainGenerator, InsertedCurvesAreFlatZeroOrCopiesOfTheirPredecessor)
{
    Ref<Generator> g = NewGenerator();
    Ref<List<Ref<TerrainCurve>>> list = List<Ref<TerrainCurve>>::New();
    g->InsertCurve(list, 0, false);
    for (float t : {0.0f, 0.5f, 1.0f})
    {
        EXPECT_EQ(list->get_Item(0)->curve->Evaluate(t), 0.0f);
        EXPECT_EQ(list->get_Item(0)->storedCurve->Evaluate(t), 0.0f);
    }
    list->get_Item(0)->curve->AddKey(0.5f, 0.75f);
    g->InsertCurve(list, 1, true);
    EXPECT_NE(list->get_Item(1).object(), list->get_Item(0).object());
    EXPECT_NEAR(list->get_Item(1)->curve->Evaluate(0.5f), 0.75f, 1e-5f);
    list->get_Item(1)->curve->AddKey(0.25f, 1.0f);
    EXPECT_EQ(list->get_Item(0)->curve->get_keys()->get_Length(), 3);
}

TEST_F(TerrainGenerator, SplatFilterChoicesFollowARemovedEntry)
{
    Ref<Generator> g = NewGenerator();
    Ref<FilterIndexList> holder = FilterIndexList::New();
    g->AddFilter(0, holder);
    g->AddFilter(1, holder);
    Ref<TerrainFilter> image = g->filters->get_Item(0);
    image->sourceKind = 3;
    image->image->selectionMode = 1;
    Ref<TerrainFilter> other = g->filters->get_Item(1);
    for (int32_t v : {0, 2, 3, 5})
    {
        image->image->chosenEntries->Add(v);
        other->image->chosenEntries->Add(v);
    }
    g->RemoveIndexFromSplatFilters(holder, 2);
    ASSERT_EQ(image->image->chosenEntries->get_Count(), 3);
    EXPECT_EQ(image->image->chosenEntries->get_Item(0), 0);
    EXPECT_EQ(image->image->chosenEntries->get_Item(1), 2);
    EXPECT_EQ(image->image->chosenEntries->get_Item(2), 2);
    EXPECT_EQ(other->image->chosenEntries->get_Count(), 4);
}

TEST_F(TerrainGenerator, FindsStopAtTheFirstMark)
{
    Ref<Generator> g = NewGenerator(2);
    Ref<FilterIndexList> holder = FilterIndexList::New();
    for (int32_t i = 0; i < 3; ++i)
        g->AddFilter(i, holder);
    g->filters->get_Item(1)->markA = true;
    g->filters->get_Item(2)->markA = true;
    EXPECT_EQ(g->FirstFilterWithMarkA(), 1);
    EXPECT_EQ(g->FirstFilterWithMarkB(), -1);
    g->maskSelectionActive = true;
    EXPECT_EQ(g->FirstMaskWithMarkB(), -1);
    EXPECT_FALSE(g->maskSelectionActive);

    AddLayer(g, g->layerGroups->get_Item(0), 1);
    AddLayer(g, g->layerGroups->get_Item(1), 1)->markB = true;
    AddLayer(g, g->layerGroups->get_Item(1), 1)->markB = true;
    g->FindLayerWithMarkB();
    EXPECT_EQ(g->markedLayerBGroup, 1);
    EXPECT_EQ(g->markedLayerB, 0);
    // Without a hit the last result stays.
    g->FindLayerWithMarkA();
    EXPECT_EQ(g->markedLayerA, -1);

    Ref<ColoredCurve> fresh = g->GetChoiceWithMarkB();
    ASSERT_TRUE(fresh);
    EXPECT_EQ(g->GetChoiceWithMarkB().object() == fresh.object(), false);
    g->filters->get_Item(2)->image->colorRanges->InsertRange(0, false);
    Ref<ColoredCurve> marked = g->filters->get_Item(2)->image->colorRanges->ranges->get_Item(0);
    marked->markB = true;
    EXPECT_EQ(g->GetChoiceWithMarkB().object(), marked.object());
}

TEST_F(TerrainGenerator, UnusedGroupReportsNeverTouchTheRootGroup)
{
    Ref<Generator> g = NewGenerator(3);
    LogRecorder log;
    g->ReportUnusedGroups(true);
    EXPECT_EQ(g->layerGroups->get_Count(), 1);
    EXPECT_EQ(log.Count("Layer group"), 2u);
    EXPECT_EQ(log.Count("group 0"), 0u);
}

TEST_F(TerrainGenerator, ACheckWithoutKeywordsOnlyWalksAndSetsTheMaskInversion)
{
    Ref<Generator> g = NewGenerator();
    Ref<GeneratorLayer> layer = AddLayer(g, g->layerGroups->get_Item(0), 2, 0, 2);
    layer->runMark = true;
    Ref<TerrainFilter> withMask = g->filters->get_Item(0);
    g->AddMask(0, withMask->maskIndices);
    Ref<TerrainFilter> plain = g->filters->get_Item(1);
    plain->invertMasks = true;
    LogRecorder log;
    g->CheckLayers(System::String::FromUTF8(""), 0, false);
    EXPECT_TRUE(withMask->invertMasks);
    EXPECT_FALSE(plain->invertMasks);
    EXPECT_TRUE(layer->runMark);
    EXPECT_EQ(layer->filterIndices->indices->get_Count(), 2);
    EXPECT_EQ(g->masks->get_Count(), 1);
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(TerrainGenerator, AnIndexPastTheFilterPoolIsLoggedAndRemovedUnlessOnlyCounted)
{
    for (const char* option : {R::kRepair, R::kCount})
    {
        SCOPED_TRACE(option);
        Ref<Generator> g = NewGenerator();
        Ref<GeneratorLayer> layer = AddLayer(g, g->layerGroups->get_Item(0), 1, 0, 1);
        layer->filterIndices->indices->Add(g->filters->get_Count());
        LogRecorder log;
        g->CheckLayers(Request({option}), 0, false);
        EXPECT_EQ(log.Count("outside the filter list"), 1u);
        EXPECT_EQ(layer->filterIndices->indices->get_Count(), option == R::kCount ? 2 : 1);
    }
}

TEST_F(TerrainGenerator, AFilterUsedTwiceIsLoggedRepairedByACopyAndCountedOnce)
{
    Ref<Generator> g = NewGenerator();
    AddLayer(g, g->layerGroups->get_Item(0), 1, 0, 1);
    Ref<GeneratorLayer> b = AddLayer(g, g->layerGroups->get_Item(0), 1);
    b->filterIndices->indices->Add(0);
    {
        LogRecorder log;
        g->CheckLayers(Request({R::kCount}), 0, false);
        EXPECT_EQ(log.Count("used more than once"), 1u);
        EXPECT_EQ(g->settings->filterUseCount, 1);
        EXPECT_EQ(b->filterIndices->indices->get_Item(0), 0);
    }
    LogRecorder log;
    g->CheckLayers(Request({R::kRepair}), 0, false);
    EXPECT_EQ(log.Count("used more than once"), 1u);
    EXPECT_EQ(g->filters->get_Count(), 2);
    EXPECT_EQ(b->filterIndices->indices->get_Item(0), 1);
    EXPECT_EQ(g->settings->filterUseCount, 1);
    // Repaired, a second check finds nothing.
    log.Clear();
    g->CheckLayers(Request({R::kRepair}), 0, false);
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(TerrainGenerator, PruningRemovesLayersOfSwitchedOffOutputsAndInactiveFilters)
{
    Ref<Generator> g = NewGenerator();
    Ref<LayerGroup> group = g->layerGroups->get_Item(0);
    AddLayer(g, group, 3, 0, 1);
    Ref<GeneratorLayer> colour = AddLayer(g, group, 1, 0, 2);
    AddLayer(g, group, 3, 0, 1);
    g->filters->get_Item(colour->filterIndices->indices->get_Item(1))->enabled = false;
    g->generateTrees = false;
    g->CheckLayers(Request({R::kPrune}), 0, false);
    ASSERT_EQ(group->layers->get_Count(), 1);
    EXPECT_EQ(group->layers->get_Item(0).object(), colour.object());
    EXPECT_EQ(group->folders->folders->get_Item(0)->indices->get_Count(), 1);
    EXPECT_EQ(g->filters->get_Count(), 1);
    EXPECT_EQ(colour->filterIndices->indices->get_Item(0), 0);
}

TEST_F(TerrainGenerator, CountingReportsEveryGroupFromOneAsUnusedWithoutRemovingAny)
{
    Ref<Generator> g = NewGenerator(3);
    Ref<GeneratorLayer> layer = AddLayer(g, g->layerGroups->get_Item(0), 5);
    AddItemReferring(g, layer, 1);
    AddItemReferring(g, layer, 2);
    LogRecorder log;
    g->CheckLayers(Request({R::kCount}), 0, false);
    EXPECT_EQ(g->settings->groupRefCount, 2);
    EXPECT_EQ(log.Count("Layer group"), 2u);
    EXPECT_EQ(g->layerGroups->get_Count(), 3);
    // Repairing marks them used instead.
    log.Clear();
    g->CheckLayers(Request({R::kRepair}), 0, false);
    EXPECT_EQ(log.Count("Layer group"), 0u);
    EXPECT_EQ(g->layerGroups->get_Count(), 3);
}

TEST_F(TerrainGenerator, FindingAFilterMarksItsLayerFolderGroupAndHolder)
{
    Ref<Generator> g = NewGenerator();
    Ref<LayerGroup> group = g->layerGroups->get_Item(0);
    AddLayer(g, group, 1, 0, 1);
    Ref<GeneratorLayer> trees = AddLayer(g, group, 3);
    trees->treeOutput->InsertEntry(0, g, true);
    g->CheckLayers(Request({R::kFindFilter}), 1, false);
    Ref<TreeEntry> entry = trees->treeOutput->entries->get_Item(0);
    EXPECT_TRUE(entry->foundMark);
    EXPECT_TRUE(entry->filterIndices->foundMark);
    EXPECT_TRUE(g->filters->get_Item(1)->foundMark);
    EXPECT_FALSE(g->filters->get_Item(0)->foundMark);
    EXPECT_TRUE(trees->runMark);
    EXPECT_TRUE(group->folders->folders->get_Item(0)->foundMark);
    // The entry's own filter colours trees through its mask.
    EXPECT_EQ(g->filters->get_Item(1)->sourceKind, 4);
    EXPECT_TRUE(g->masks->get_Item(0)->colorTrees);
    g->CheckLayers(Request({R::kClearMarks}), 0, false);
    EXPECT_FALSE(entry->foundMark);
    EXPECT_FALSE(g->filters->get_Item(1)->foundMark);
    // Removing the entry takes its filter and mask along.
    trees->treeOutput->RemoveAllEntries(g);
    EXPECT_EQ(g->filters->get_Count(), 1);
    EXPECT_EQ(g->masks->get_Count(), 0);
}
} // namespace
} // namespace TerrainGeneratorTests

namespace TerrainGeneratorTests
{
namespace
{
TEST_F(TerrainGenerator, PruningDropsGrassEntriesPastTheTerrainsPrototypesAndTheirFilterChoices)
{
    Ref<Generator> g = NewGenerator();
    Ref<TerrainTile> tile = g->terrainTiles->get_Item(0);
    tile->terrain = NewTerrain(Vector3(0, 0, 0), Vector3(100, 10, 100));
    Ref<scriptrt::Array<Ref<QuellinEngine::DetailPrototype>>> prototypes =
        scriptrt::Array<Ref<QuellinEngine::DetailPrototype>>::New(1);
    (*prototypes)[0] = QuellinEngine::DetailPrototype::New();
    (*prototypes)[0]->set_prototypeTexture(Texture2D::New(2, 2));
    tile->terrain->get_terrainData()->set_detailPrototypes(prototypes);
    Ref<GeneratorLayer> grass = AddLayer(g, g->layerGroups->get_Item(0), 4, 0, 1);
    Ref<GrassOutput> out = grass->grassOutput;
    out->ClearEntries();
    out->InsertEntry(0);
    out->InsertEntry(1);
    out->entries->get_Item(1)->prototypeIndex = 1; // equal to the prototype count
    Ref<TerrainFilter> filter = g->filters->get_Item(0);
    filter->sourceKind = 3;
    filter->image->selectionMode = 1;
    filter->image->chosenEntries->Add(0);
    filter->image->chosenEntries->Add(1);

    g->CheckLayers(System::String::FromUTF8(R::kPrune), 0, false);

    ASSERT_EQ(out->entries->get_Count(), 1);
    EXPECT_EQ(out->entries->get_Item(0)->prototypeIndex, 0);
    ASSERT_EQ(filter->image->chosenEntries->get_Count(), 1);
    EXPECT_EQ(filter->image->chosenEntries->get_Item(0), 0);
    EXPECT_EQ(g->layerGroups->get_Item(0)->layers->get_Count(), 1);
}
} // namespace
} // namespace TerrainGeneratorTests
