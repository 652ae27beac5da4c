// Deep copies through the engine's cloning with the index references renumbered by copying what
// they name, and layers exported to a layer package and imported into a second generator.
#include <functional>
#include <sstream>

#include "Game/TerrainGenerator/Tests/GeneratorFixture.h"

namespace TerrainGeneratorTests
{
namespace
{
// A layer tree with its indices resolved: every filter and mask by its values, every child group
// by its contents, so two trees compare equal whatever the pool positions.
std::string Dump(Ref<List<Ref<LayerGroup>>> groups, Ref<List<Ref<TerrainFilter>>> filters,
                 Ref<List<Ref<TerrainMask>>> masks, Ref<GeneratorLayer> layer, int depth = 0)
{
    std::ostringstream out;
    out << "layer kind " << layer->kind << " strength " << layer->strength << " [";
    auto dumpFilters = [&](Ref<FilterIndexList> list) {
        for (int32_t i = 0; i < list->indices->get_Count(); ++i)
        {
            Ref<TerrainFilter> f = filters->get_Item(list->indices->get_Item(i));
            out << " filter " << f->sourceKind << "/" << f->strength << " (";
            for (int32_t m = 0; m < f->maskIndices->indices->get_Count(); ++m)
                out << " mask " << masks->get_Item(f->maskIndices->indices->get_Item(m))->strength;
            out << " )";
        }
    };
    dumpFilters(layer->filterIndices);
    for (int32_t e = 0; e < layer->treeOutput->entries->get_Count(); ++e)
    {
        out << " entry " << layer->treeOutput->entries->get_Item(e)->prototypeIndex << " {";
        dumpFilters(layer->treeOutput->entries->get_Item(e)->filterIndices);
        out << " }";
    }
    for (int32_t i = 0; i < layer->objectOutput->items->get_Count(); ++i)
    {
        Ref<ObjectItem> item = layer->objectOutput->items->get_Item(i);
        out << " item";
        if (item->hasChildGroup && depth < 8)
        {
            Ref<LayerGroup> child = groups->get_Item(item->childGroup);
            out << " group {";
            for (int32_t l = 0; l < child->layers->get_Count(); ++l)
                out << " " << Dump(groups, filters, masks, child->layers->get_Item(l), depth + 1);
            out << " }";
        }
    }
    out << " ]";
    return out.str();
}

// The neighbour links are not part of a tile's copy: copying them would copy each neighbour again
// inside it, its neighbours inside that, down to the serializer's depth limit.
TEST_F(TerrainGenerator, ATileCopyLeavesItsNeighboursBehind)
{
    Ref<Generator> g = NewGenerator();
    Ref<TerrainTile> a = TerrainTile::New();
    Ref<TerrainTile> b = TerrainTile::New();
    (*a->neighbours)[1] = b;
    (*b->neighbours)[3] = a;
    a->index = 7;
    Ref<TerrainTile> copy = g->CopyTile(a);
    ASSERT_NE(copy.object(), nullptr);
    EXPECT_EQ(copy->index, 7);
    ASSERT_NE(copy->neighbours.object(), nullptr);
    ASSERT_EQ(copy->neighbours->get_Length(), 4) << "four places, as every tile has";
    for (int32_t d = 0; d < 4; ++d)
        EXPECT_EQ((*copy->neighbours)[d].object(), nullptr) << d;
    EXPECT_EQ((*a->neighbours)[1].object(), b.object()) << "the source keeps its links";
}

TEST_F(TerrainGenerator, ALayerCopyGetsItsOwnCopyOfEveryFilterItNames)
{
    Ref<Generator> g = NewGenerator();
    Ref<FilterIndexList> pool = FilterIndexList::New();
    for (int32_t i = 0; i < 4; ++i)
        g->AddFilter(i, pool);
    g->filters->get_Item(3)->strength = 0.25f;
    Ref<GeneratorLayer> layer = AddLayer(g, g->layerGroups->get_Item(0), 1);
    layer->filterIndices->indices->Add(3);
    layer->filterIndices->indices->Add(3);

    Ref<GeneratorLayer> copy = g->CopyLayer(layer, true, false);

    ASSERT_EQ(g->filters->get_Count(), 6);
    EXPECT_EQ(copy->filterIndices->indices->get_Item(0), 4);
    EXPECT_EQ(copy->filterIndices->indices->get_Item(1), 5);
    EXPECT_NE(g->filters->get_Item(4).object(), g->filters->get_Item(5).object());
    EXPECT_EQ(g->filters->get_Item(5)->strength, 0.25f);
    EXPECT_EQ(g->filters->get_Item(5)->displayColor, Color(2, 2, 2, 1));
    EXPECT_EQ(copy->displayColor, Color(2, 2, 2, 1));
    // The source is untouched.
    EXPECT_EQ(layer->filterIndices->indices->get_Item(0), 3);
    EXPECT_EQ(layer->filterIndices->indices->get_Item(1), 3);
}

TEST_F(TerrainGenerator, AFilterCopyCopiesItsMasksAndChangingItLeavesTheSource)
{
    Ref<Generator> g = NewGenerator();
    Ref<FilterIndexList> pool = FilterIndexList::New();
    g->AddFilter(0, pool);
    Ref<TerrainFilter> source = g->filters->get_Item(0);
    Ref<LayerIndexList> spare = LayerIndexList::New();
    for (int32_t i = 0; i < 3; ++i)
        g->AddMask(i, spare);
    source->maskIndices->indices->Add(0);
    source->maskIndices->indices->Add(2);
    source->image->colorRanges->InsertRange(0, false);
    source->image->colorRanges->ranges->get_Item(0)->selected = true;

    Ref<TerrainFilter> copy = g->CopyFilter(source, true);

    ASSERT_EQ(g->masks->get_Count(), 5);
    EXPECT_EQ(copy->maskIndices->indices->get_Item(0), 3);
    EXPECT_EQ(copy->maskIndices->indices->get_Item(1), 4);
    EXPECT_EQ(source->maskIndices->indices->get_Item(0), 0);
    EXPECT_EQ(source->maskIndices->indices->get_Item(1), 2);
    EXPECT_FALSE(copy->image->colorRanges->ranges->get_Item(0)->selected);
    EXPECT_TRUE(source->image->colorRanges->ranges->get_Item(0)->selected);
    EXPECT_EQ(Str(copy->normalXNegCurve->caption), Generator::kCopyCurveCaption);
    EXPECT_NE(Str(copy->normalYCurve->caption), Generator::kCopyCurveCaption);

    copy->strength = 9;
    copy->stages->get_Item(0)->curve->AddKey(0.5f, 0.1f);
    copy->maskIndices->indices->Add(1);
    EXPECT_EQ(source->strength, 1.0f);
    EXPECT_EQ(source->stages->get_Item(0)->curve->get_keys()->get_Length(), 2);
    EXPECT_EQ(source->maskIndices->indices->get_Count(), 2);
}

TEST_F(TerrainGenerator, AFolderCopiedAsAGroupKeepsTheFolderOrder)
{
    Ref<Generator> g = NewGenerator();
    Ref<LayerGroup> group = g->layerGroups->get_Item(0);
    group->folders->AddFolder(1);
    for (int32_t i = 0; i < 5; ++i)
        AddLayer(g, group, 1, 0, 1)->strength = float(i);
    Ref<List<int32_t>> folder = group->folders->folders->get_Item(1)->indices;
    folder->Add(4);
    folder->Add(1);

    Ref<LayerGroup> copy = g->CopyFolderAsGroup(group, 1, true);

    ASSERT_EQ(copy->layers->get_Count(), 2);
    EXPECT_EQ(copy->layers->get_Item(0)->strength, 4.0f);
    EXPECT_EQ(copy->layers->get_Item(1)->strength, 1.0f);
    EXPECT_EQ(g->filters->get_Count(), 7);
    EXPECT_EQ(copy->layers->get_Item(0)->filterIndices->indices->get_Item(0), 5);
    EXPECT_EQ(copy->layers->get_Item(1)->filterIndices->indices->get_Item(0), 6);
}

TEST_F(TerrainGenerator, AFolderCopiedIntoAGroupKeepsTheSourceOrderAtTheFolderStart)
{
    Ref<Generator> g = NewGenerator(2);
    Ref<LayerGroup> source = g->layerGroups->get_Item(0);
    Ref<LayerGroup> target = g->layerGroups->get_Item(1);
    for (int32_t i = 0; i < 3; ++i)
        AddLayer(g, source, 1 + i, 0, 1);
    AddLayer(g, target, 5);
    g->CopyFolderToGroup(source, 0, target, 0);
    ASSERT_EQ(target->layers->get_Count(), 4);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(target->layers->get_Item(i)->kind, 1 + i);
    EXPECT_EQ(target->layers->get_Item(3)->kind, 5);
    EXPECT_EQ(g->filters->get_Count(), 6);
    EXPECT_EQ(g->objectLayerCount, 1);
    EXPECT_EQ(target->folders->folders->get_Item(0)->indices->get_Count(), 4);
}

// A generator with one exported layer: filters with masks, a tree entry with its filter, and two
// object items each naming a child group with a layer of its own.
struct Scene
{
    Ref<GeneratorLayer> layer;
};

Ref<GeneratorLayer> BuildRichLayer(Ref<Generator> g)
{
    Ref<GeneratorLayer> layer = GeneratorFixture::AddLayer(g, g->layerGroups->get_Item(0), 5, 0, 2);
    g->filters->get_Item(1)->strength = 0.5f;
    g->AddMask(0, g->filters->get_Item(1)->maskIndices);
    g->masks->get_Item(0)->strength = 0.75f;
    layer->treeOutput->InsertEntry(0, g, true);
    layer->treeOutput->entries->get_Item(0)->prototypeIndex = 3;
    g->AddLayerGroup(false);
    g->AddLayerGroup(false);
    GeneratorFixture::AddLayer(g, g->layerGroups->get_Item(1), 2, 0, 1)->strength = 2;
    GeneratorFixture::AddLayer(g, g->layerGroups->get_Item(2), 4, 0, 1)->strength = 4;
    GeneratorFixture::AddItemReferring(g, layer, 1);
    GeneratorFixture::AddItemReferring(g, layer, 2);
    return layer;
}

TEST_F(TerrainGenerator, ExportThenImportGivesAnEqualLayerTree)
{
    Ref<Generator> g = NewGenerator();
    Ref<GeneratorLayer> layer = BuildRichLayer(g);
    const std::string before = Dump(g->layerGroups, g->filters, g->masks, layer);

    Ref<LayerPackage> package = LayerPackage::New();
    package->layerGroups->Add(LayerGroup::New(0, 0));
    package->layerGroups->get_Item(0)->layers->Add(g->CopyLayer(layer, false, false));
    g->ExportLayer(0, 0, 0, 0, package);

    // Two items with child groups: two package groups after the layer's own.
    EXPECT_EQ(package->layerGroups->get_Count(), 3);
    EXPECT_EQ(package->filters->get_Count(), 5);
    EXPECT_EQ(package->masks->get_Count(), 2);
    Ref<GeneratorLayer> packaged = package->layerGroups->get_Item(0)->layers->get_Item(0);
    EXPECT_EQ(Dump(package->layerGroups, package->filters, package->masks, packaged), before);

    Ref<Generator> second = NewGenerator();
    Ref<GeneratorLayer> landed = AddLayer(second, second->layerGroups->get_Item(0), 1);
    second->layerGroups->get_Item(0)->layers->set_Item(0, second->CopyLayer(packaged, false, false));
    landed = second->layerGroups->get_Item(0)->layers->get_Item(0);
    second->ImportLayer(0, 0, 0, 0, package);
    EXPECT_EQ(Dump(second->layerGroups, second->filters, second->masks, landed), before);
    EXPECT_EQ(second->layerGroups->get_Count(), 3);
    for (int32_t i = 0; i < second->layerGroups->get_Count(); ++i)
        EXPECT_EQ(second->layerGroups->get_Item(i)->number, i);
    // The source generator is unchanged by either step.
    EXPECT_EQ(Dump(g->layerGroups, g->filters, g->masks, layer), before);
    EXPECT_EQ(g->filters->get_Count(), 5);
}

TEST_F(TerrainGenerator, TreeEntryAndObjectItemCopiesAreFreshAndIndependent)
{
    Ref<Generator> g = NewGenerator();
    Ref<TreeOutput> trees = TreeOutput::New();
    trees->InsertEntry(0, g, true);
    Ref<TreeEntry> entry = trees->entries->get_Item(0);
    entry->placedCount = 5;
    entry->markA = true;
    Ref<TreeEntry> copy = g->CopyTreeOutputEntry(entry);
    EXPECT_EQ(copy->placedCount, 0);
    EXPECT_FALSE(copy->markA);
    EXPECT_EQ(copy->filterIndices->indices->get_Item(0), 1);
    EXPECT_EQ(g->filters->get_Count(), 2);
    EXPECT_EQ(g->masks->get_Count(), 2);
    EXPECT_EQ(g->filters->get_Item(1)->maskIndices->indices->get_Item(0), 1);

    Ref<ObjectItem> item = ObjectItem::New();
    item->instanceNumber = 4;
    item->rotationSource->image->tint = Color(0, 1, 0, 1);
    Ref<ObjectItem> itemCopy = g->CopyObjectItem(item);
    EXPECT_EQ(itemCopy->instanceNumber, 0);
    EXPECT_EQ(itemCopy->displayColor, Color(2, 2, 2, 1));
    itemCopy->rotationSource->image->tint = Color(1, 0, 0, 1);
    EXPECT_EQ(item->rotationSource->image->tint, Color(0, 1, 0, 1));

    // The third settings copy of an object output gives each item its own rotation source.
    Ref<ObjectOutput> out = ObjectOutput::New();
    g->InsertObjectItem(out, 0);
    g->InsertObjectItem(out, 1);
    out->CopyItemSettingsC(item, 0, true);
    Ref<ObjectItem> target = out->items->get_Item(1);
    EXPECT_EQ(target->rotationSource->image->tint, Color(0, 1, 0, 1));
    EXPECT_NE(target->rotationSource.object(), item->rotationSource.object());
}
} // namespace
} // namespace TerrainGeneratorTests
