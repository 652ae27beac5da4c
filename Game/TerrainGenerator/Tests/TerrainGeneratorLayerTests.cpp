// The generator's layer structure: groups removed with their references re-pointed, folders
// sorted, swapped and deleted, layers inserted with their filters, counters, highlights, output
// switches; and the reference-cycle guard of the group walks.
#include <vector>

#include "Game/TerrainGenerator/Tests/GeneratorFixture.h"
#include "Tests/Support/LogRecorder.h"
#include "scriptrt/Box.h"
#include "scriptrt/Reflection.h"

namespace TerrainGeneratorTests
{
namespace
{
TEST_F(TerrainGenerator, StartsWithEveryOutputOnAndTheLabelArraysBuiltFromEachOther)
{
    Ref<Generator> g = NewGenerator(0);
    EXPECT_TRUE(g->generateHeights && g->generateColorMap && g->generateSplatMap && g->generateTrees &&
                g->generateGrass && g->generateObjects);
    EXPECT_FALSE(g->keepHeights);
    EXPECT_EQ(g->seed, 10);
    EXPECT_EQ(g->tileSize, 2048.0f);
    EXPECT_EQ(g->snapSize, 10.0f);
    EXPECT_EQ(g->framesPerSecond, 60);
    EXPECT_EQ(g->rowLimit, 10);
    EXPECT_EQ(g->colorMapResolution, 2048);
    for (int32_t i = 0; i < 8; ++i)
        EXPECT_EQ((*g->choiceLabelsC)[i].object(), (*g->choiceLabelsB)[i].object());
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ((*g->choiceLabelsD)[i].object(), (*g->choiceLabelsC)[8 - i].object());
    for (int32_t i = 0; i < 7; ++i)
        EXPECT_EQ((*g->choiceLabelsE)[i].object(), (*g->choiceLabelsB)[6 - i].object());
}

TEST_F(TerrainGenerator, RemovingAGroupMovesTheLastIntoItsPlaceAndRepointsOnlyTheFirstReference)
{
    Ref<Generator> g = NewGenerator(3);
    Ref<GeneratorLayer> layer = AddLayer(g, g->layerGroups->get_Item(0), 5);
    Ref<ObjectItem> first = AddItemReferring(g, layer, 2);
    Ref<ObjectItem> second = AddItemReferring(g, layer, 2);
    Ref<LayerGroup> last = g->layerGroups->get_Item(2);

    g->RemoveLayerGroup(1);

    ASSERT_EQ(g->layerGroups->get_Count(), 2);
    EXPECT_EQ(g->layerGroups->get_Item(1).object(), last.object());
    EXPECT_EQ(last->number, 1);
    EXPECT_EQ(first->childGroup, 1);
    EXPECT_EQ(second->childGroup, 2);

    // Removing the last group moves nothing, so nothing is re-pointed.
    Ref<ObjectItem> third = AddItemReferring(g, layer, 1);
    g->AddLayerGroup(false);
    g->RemoveLayerGroup(2);
    EXPECT_EQ(third->childGroup, 1);
    EXPECT_EQ(second->childGroup, 2);
}

// Kinds of a folder's layers, in folder order.
using Kinds = std::vector<int32_t>;
Kinds FolderKinds(Ref<LayerGroup> group, int32_t folder)
{
    std::vector<int32_t> kinds;
    Ref<List<int32_t>> indices = group->folders->folders->get_Item(folder)->indices;
    for (int32_t i = 0; i < indices->get_Count(); ++i)
        kinds.push_back(group->layers->get_Item(indices->get_Item(i))->kind);
    return kinds;
}

TEST_F(TerrainGenerator, FolderSortsOrderLayersByKindAndKeepEqualKindsInOrder)
{
    struct Case
    {
        const char* sort;
        std::vector<int32_t> kinds;
        std::vector<int32_t> sorted;
    };
    const Case cases[] = {
        {"gnome", {3, 0, 2, 0}, {0, 0, 2, 3}},     {"gnome", {5, 4, 3, 2, 1, 0}, {0, 1, 2, 3, 4, 5}},
        {"gnome", {1, 1, 0}, {0, 1, 1}},           {"selection", {5, 4, 3}, {3, 4, 5}},
        {"selection", {2, 0, 1, 0}, {0, 0, 1, 2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.sort) + " sort");
        Ref<Generator> g = NewGenerator();
        Ref<LayerGroup> group = g->layerGroups->get_Item(0);
        std::vector<System::Object*> zeros;
        for (int32_t kind : c.kinds)
        {
            Ref<GeneratorLayer> layer = AddLayer(g, group, kind);
            if (kind == 0)
                zeros.push_back(layer.object());
        }
        if (std::string(c.sort) == "gnome")
            g->GnomeSortFolder(group, 0);
        else
            g->SelectionSortFolder(group, 0);
        EXPECT_EQ(FolderKinds(group, 0), c.sorted);
        for (size_t i = 0; i < zeros.size(); ++i)
            EXPECT_EQ(group->layers->get_Item(int32_t(i)).object(), zeros[i]) << "kind-0 layer " << i;
    }
}

TEST_F(TerrainGenerator, SwappedLayersAreHighlightedUnlessAlreadyMarkedNew)
{
    Ref<Generator> g = NewGenerator();
    Ref<LayerGroup> group = g->layerGroups->get_Item(0);
    Ref<GeneratorLayer> a = AddLayer(g, group, 1);
    Ref<GeneratorLayer> b = AddLayer(g, group, 1);
    a->displayColor = Color(1.2f, 1, 1, 1);
    b->displayColor = Color(1.5f, 1, 1, 1);
    g->SwapLayers(group, 0, group, 1, true);
    EXPECT_EQ(group->layers->get_Item(1).object(), a.object());
    EXPECT_EQ(a->displayColor, Color(2.2f, 2, 2, 2));
    EXPECT_EQ(b->displayColor, Color(1.5f, 1, 1, 1));
    // A second index past the end changes nothing.
    g->SwapLayers(group, 0, group, 2, true);
    EXPECT_EQ(group->layers->get_Item(0).object(), b.object());
}

TEST_F(TerrainGenerator, SelectOutputSwitchesOnOneKnownKindOnly)
{
    Ref<Generator> g = NewGenerator();
    g->keepHeights = true;
    g->SelectOutput(7);
    EXPECT_TRUE(g->generateHeights && g->generateColorMap && g->generateSplatMap && g->generateTrees &&
                g->generateGrass && g->generateObjects);
    g->SelectOutput(2);
    EXPECT_TRUE(g->generateSplatMap);
    EXPECT_FALSE(g->generateHeights || g->generateColorMap || g->generateTrees || g->generateGrass ||
                 g->generateObjects);
    EXPECT_TRUE(g->keepHeights);
}

TEST_F(TerrainGenerator, InsertingAHeightLayerWithAMarkedFilterMakesItAHeightSource)
{
    struct Case
    {
        int32_t kind;
        bool mark;
        int32_t sourceKind;
    };
    for (const Case& c : {Case{0, true, 6}, Case{0, false, 0}, Case{2, true, 0}})
    {
        Ref<Generator> g = NewGenerator();
        Ref<LayerGroup> group = g->layerGroups->get_Item(0);
        g->InsertLayer(group, 0, c.kind, 0, 0, true, true, c.mark);
        ASSERT_EQ(g->filters->get_Count(), 1);
        EXPECT_EQ(group->layers->get_Item(0)->filterIndices->indices->get_Item(0), 0);
        EXPECT_EQ(g->filters->get_Item(0)->sourceKind, c.sourceKind) << "kind " << c.kind;
    }
}

TEST_F(TerrainGenerator, CountersFollowTheLayersOnlyWhileCountingIsOn)
{
    Ref<Generator> g = NewGenerator(2);
    AddLayer(g, g->layerGroups->get_Item(0), 0);
    AddLayer(g, g->layerGroups->get_Item(1), 5);
    AddLayer(g, g->layerGroups->get_Item(1), 5);
    EXPECT_EQ(g->heightLayerCount, 1);
    EXPECT_EQ(g->objectLayerCount, 2);
    g->countLayerKinds = false;
    g->layerGroups->get_Item(1)->layers->get_Item(0)->kind = 3;
    g->CountLayerKinds();
    EXPECT_EQ(g->objectLayerCount, 2);
    EXPECT_EQ(g->treeLayerCount, 0);
}

TEST_F(TerrainGenerator, SwappingFoldersExchangesTheirLayersInOrderAndTheirNames)
{
    Ref<Generator> g = NewGenerator();
    Ref<LayerGroup> group = g->layerGroups->get_Item(0);
    group->folders->AddFolder(1);
    Ref<List<Ref<GroupEntry>>> folders = group->folders->folders;
    folders->get_Item(0)->name = System::String::FromUTF8("first");
    folders->get_Item(1)->name = System::String::FromUTF8("second");
    AddLayer(g, group, 1, 0, 1)->strength = 1;
    AddLayer(g, group, 2, 0, 1)->strength = 2;
    AddLayer(g, group, 3, 1, 1)->strength = 3;

    g->SwapFolders(group, 0, 1);

    auto strengths = [&](int32_t folder) {
        std::vector<float> s;
        Ref<List<int32_t>> indices = folders->get_Item(folder)->indices;
        for (int32_t i = 0; i < indices->get_Count(); ++i)
            s.push_back(group->layers->get_Item(indices->get_Item(i))->strength);
        return s;
    };
    EXPECT_EQ(strengths(0), std::vector<float>({3}));
    EXPECT_EQ(strengths(1), std::vector<float>({1, 2}));
    EXPECT_EQ(Str(folders->get_Item(0)->name), "second");
    EXPECT_EQ(group->layers->get_Count(), 3);
    // The moved layers took their filters along: three filters, each named once.
    EXPECT_EQ(g->filters->get_Count(), 3);
}

TEST_F(TerrainGenerator, DeletingAFolderRemovesItsLayersButNeverTheLastFolder)
{
    Ref<Generator> g = NewGenerator();
    Ref<LayerGroup> group = g->layerGroups->get_Item(0);
    group->folders->AddFolder(1);
    AddLayer(g, group, 1, 0, 1);
    AddLayer(g, group, 4, 1, 2);
    g->DeleteFolder(group, 1);
    EXPECT_EQ(group->folders->folders->get_Count(), 1);
    EXPECT_EQ(group->layers->get_Count(), 1);
    EXPECT_EQ(g->filters->get_Count(), 1);
    EXPECT_EQ(g->grassLayerCount, 0);
    g->DeleteFolder(group, 0);
    EXPECT_EQ(group->folders->folders->get_Count(), 1);
    EXPECT_EQ(group->layers->get_Count(), 1);
}

TEST_F(TerrainGenerator, ResetKeepsTilesAndLeavesOneEmptyRootGroup)
{
    Ref<Generator> g = NewGenerator(3);
    AddLayer(g, g->layerGroups->get_Item(1), 2, 0, 2);
    g->ResetGenerator();
    EXPECT_EQ(g->layerGroups->get_Count(), 1);
    EXPECT_EQ(g->filters->get_Count(), 0);
    EXPECT_EQ(g->activeGroup.object(), g->layerGroups->get_Item(0).object());
    EXPECT_FALSE(g->activeGroup->area->enabled);
    EXPECT_EQ(g->terrainTiles->get_Count(), 1);
    EXPECT_EQ(g->splatLayerCount, 0);
    EXPECT_FALSE(g->generateHeights);
}

TEST_F(TerrainGenerator, ReferenceCyclesEndTheGuardedWalksWithOneLogLine)
{
    Ref<Generator> g = NewGenerator(3);
    Ref<GeneratorLayer> a = AddLayer(g, g->layerGroups->get_Item(1), 5);
    Ref<GeneratorLayer> b = AddLayer(g, g->layerGroups->get_Item(2), 5);
    AddItemReferring(g, a, 2);
    AddItemReferring(g, b, 1);
    a->caption = System::String::FromUTF8("tree A");
    {
        LogRecorder log;
        g->UpdateGroupDepth(1, 0, 0);
        EXPECT_EQ(log.Count("refers back to itself"), 1u);
    }
    {
        LogRecorder log;
        g->RenameReferences(g->layerGroups->get_Item(1), g->layerGroups->get_Item(1), b,
                            System::String::FromUTF8("tree"), System::String::FromUTF8("bush"));
        EXPECT_EQ(log.Count("refers back to itself"), 1u);
        EXPECT_EQ(Str(a->caption), "bush A");
    }
    {
        LogRecorder log;
        g->ClearLayerMarks(a);
        EXPECT_EQ(log.Count("refers back to itself"), 1u);
    }
    {
        LogRecorder log;
        Ref<GeneratorLayer> copy = g->CopyLayer(a, false, true);
        // Counted by its text: the process's first clone of a generator may also log the
        // serializer's depth warning for the tiles' neighbour records.
        EXPECT_EQ(log.Count("refers back to itself"), 1u);
        // The copy refers to a new copy of group 2, whose item refers to a new copy of group 1,
        // whose item, back at group 2, keeps its reference.
        EXPECT_EQ(g->layerGroups->get_Count(), 5);
        EXPECT_EQ(copy->objectOutput->items->get_Item(0)->childGroup, 3);
    }
}

TEST_F(TerrainGenerator, CopiedReferredGroupsAreCopiedDownTheWholeChain)
{
    Ref<Generator> g = NewGenerator(3);
    Ref<GeneratorLayer> top = AddLayer(g, g->layerGroups->get_Item(0), 5);
    AddItemReferring(g, top, 1);
    Ref<GeneratorLayer> middle = AddLayer(g, g->layerGroups->get_Item(1), 5);
    AddItemReferring(g, middle, 2);
    AddLayer(g, g->layerGroups->get_Item(2), 1, 0, 1)->strength = 7;

    Ref<GeneratorLayer> copy = g->CopyLayer(top, true, true);

    ASSERT_EQ(g->layerGroups->get_Count(), 5);
    const int32_t c1 = copy->objectOutput->items->get_Item(0)->childGroup;
    EXPECT_EQ(c1, 3);
    Ref<LayerGroup> g1 = g->layerGroups->get_Item(c1);
    EXPECT_EQ(g1->number, 3);
    const int32_t c2 = g1->layers->get_Item(0)->objectOutput->items->get_Item(0)->childGroup;
    EXPECT_EQ(c2, 4);
    Ref<GeneratorLayer> leaf = g->layerGroups->get_Item(c2)->layers->get_Item(0);
    EXPECT_EQ(leaf->strength, 7);
    // The copied group's layer has its own filter copy.
    EXPECT_NE(leaf->filterIndices->indices->get_Item(0), 0);
    EXPECT_EQ(g->filters->get_Count(), 2);
}
} // namespace
} // namespace TerrainGeneratorTests

namespace TerrainGeneratorTests
{
namespace
{
TEST_F(TerrainGenerator, AnEditorCallsTheOperationsByName)
{
    Ref<Generator> g = NewGenerator();
    Ref<scriptrt::Array<Ref<System::Object>>> args = scriptrt::Array<Ref<System::Object>>::New(1);
    (*args)[0] = scriptrt::Box(int32_t(4));
    Ref<System::Reflection::MethodInfo> select = g->GetType()->GetMethod(System::String::FromUTF8("SelectOutput"));
    ASSERT_TRUE(select);
    select->Invoke(g, args);
    EXPECT_TRUE(g->generateGrass);
    EXPECT_FALSE(g->generateHeights);
}
} // namespace
} // namespace TerrainGeneratorTests
