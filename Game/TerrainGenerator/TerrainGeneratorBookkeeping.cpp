// Marks, the reports of unused groups, filters and masks, index-list fixes after a removal, the
// finds of the first marked element, group references of object items, and sharing one entry's
// settings with the other selected entries.
#include "Game/ScriptAssembly/ScriptAssemblyRecords.h"
#include "Game/TerrainGenerator/TerrainGenerator.h"
#include "Game/TerrainGenerator/TerrainGeneratorShared.h"
#include "ScriptAPI/Object.h"
#include "ScriptAPI/Resources.h"

namespace Game::ScriptAssembly
{
using namespace Generator;

void TerrainGenerator::ClearGroupUseMarks()
{
    for (int32_t g = 0; g < layerGroups->get_Count(); ++g)
        layerGroups->get_Item(g)->usedMark = false;
}

void TerrainGenerator::ClearFilterReachMarks()
{
    for (int32_t f = 0; f < filters->get_Count(); ++f)
        filters->get_Item(f)->reachedMark = false;
}

void TerrainGenerator::ClearMaskReachMarks()
{
    for (int32_t m = 0; m < masks->get_Count(); ++m)
        masks->get_Item(m)->reachedMark = false;
}

void TerrainGenerator::ReportUnusedGroups(bool remove)
{
    int32_t g = 1;
    while (g < layerGroups->get_Count())
    {
        if (layerGroups->get_Item(g)->usedMark)
        {
            ++g;
            continue;
        }
        Log("Layer group " + std::to_string(g) + " is not used");
        if (!remove)
        {
            ++g;
            continue;
        }
        RemoveLayerGroup(g);
    }
}

void TerrainGenerator::ReportUnusedFilters(bool remove)
{
    int32_t f = 0;
    while (f < filters->get_Count())
    {
        if (filters->get_Item(f)->reachedMark)
        {
            ++f;
            continue;
        }
        Log("Filter " + std::to_string(f) + " is not used");
        if (!remove)
        {
            ++f;
            continue;
        }
        RemoveFilter(f);
    }
}

void TerrainGenerator::ReportUnusedMasks(bool remove)
{
    int32_t m = 0;
    while (m < masks->get_Count())
    {
        if (masks->get_Item(m)->reachedMark)
        {
            ++m;
            continue;
        }
        Log("Mask " + std::to_string(m) + " is not used");
        if (!remove)
        {
            ++m;
            continue;
        }
        RemoveMask(m);
    }
}

namespace
{
// Every filter-index list of the generator's layers, in walk order: a layer's own list, then its
// tree entries' lists. The visitor returns true to stop the walk.
template<class Visit>
bool ForEachFilterList(Ref<List<Ref<LayerGroup>>> groups, Visit visit)
{
    for (int32_t g = 0; g < groups->get_Count(); ++g)
    {
        Ref<List<Ref<GeneratorLayer>>> layers = groups->get_Item(g)->layers;
        for (int32_t l = 0; l < layers->get_Count(); ++l)
        {
            Ref<GeneratorLayer> layer = layers->get_Item(l);
            if (visit(layer->filterIndices))
                return true;
            Ref<List<Ref<TreeEntry>>> entries = layer->treeOutput->entries;
            for (int32_t e = 0; e < entries->get_Count(); ++e)
                if (visit(entries->get_Item(e)->filterIndices))
                    return true;
        }
    }
    return false;
}
} // namespace

int32_t TerrainGenerator::IsFilterUsed(int32_t index)
{
    const bool used =
        ForEachFilterList(layerGroups, [&](Ref<FilterIndexList> holder) { return holder->indices->Contains(index); });
    if (!used)
        return 0;
    filters->get_Item(index)->reachedMark = true;
    return 1;
}

int32_t TerrainGenerator::IsMaskUsed(int32_t index)
{
    for (int32_t f = 0; f < filters->get_Count(); ++f)
        if (filters->get_Item(f)->maskIndices->indices->Contains(index))
        {
            masks->get_Item(index)->reachedMark = true;
            return 1;
        }
    return 0;
}

void TerrainGenerator::ReplaceNewFilterIndex(int32_t newIndex)
{
    const int32_t old = filters->get_Count();
    ForEachFilterList(layerGroups, [&](Ref<FilterIndexList> holder) {
        Ref<List<int32_t>> list = holder->indices;
        for (int32_t i = 0; i < list->get_Count(); ++i)
            if (list->get_Item(i) == old)
            {
                list->set_Item(i, newIndex);
                return true;
            }
        return false;
    });
}

void TerrainGenerator::ReplaceNewMaskIndex(int32_t newIndex)
{
    const int32_t old = masks->get_Count();
    for (int32_t f = 0; f < filters->get_Count(); ++f)
    {
        Ref<List<int32_t>> list = filters->get_Item(f)->maskIndices->indices;
        for (int32_t i = 0; i < list->get_Count(); ++i)
            if (list->get_Item(i) == old)
            {
                list->set_Item(i, newIndex);
                return;
            }
    }
}

void TerrainGenerator::RemoveIndexFromSplatFilters(Ref<FilterIndexList> holder, int32_t index)
{
    for (int32_t p = 0; p < holder->indices->get_Count(); ++p)
    {
        Ref<TerrainFilter> f = filters->get_Item(holder->indices->get_Item(p));
        if (f->sourceKind != 3 || f->image->selectionMode != 1)
            continue;
        Ref<List<int32_t>> chosen = f->image->chosenEntries;
        int32_t i = 0;
        while (i < chosen->get_Count())
        {
            if (chosen->get_Item(i) == index)
                chosen->RemoveAt(i);
            else
            {
                if (chosen->get_Item(i) > index)
                    chosen->set_Item(i, index);
                ++i;
            }
        }
    }
}

void TerrainGenerator::ClearSplatFilterFlags(Ref<FilterIndexList> holder)
{
    for (int32_t p = 0; p < holder->indices->get_Count(); ++p)
        filters->get_Item(holder->indices->get_Item(p))->image->colorMode = false;
}

int32_t TerrainGenerator::FirstFilterWithMarkA()
{
    for (int32_t f = 0; f < filters->get_Count(); ++f)
        if (filters->get_Item(f)->markA)
            return f;
    return -1;
}

int32_t TerrainGenerator::FirstFilterWithMarkB()
{
    for (int32_t f = 0; f < filters->get_Count(); ++f)
        if (filters->get_Item(f)->markB)
            return f;
    return -1;
}

int32_t TerrainGenerator::FirstMaskWithMarkA()
{
    for (int32_t m = 0; m < masks->get_Count(); ++m)
        if (masks->get_Item(m)->markA)
            return m;
    return -1;
}

int32_t TerrainGenerator::FirstMaskWithMarkB()
{
    for (int32_t m = 0; m < masks->get_Count(); ++m)
        if (masks->get_Item(m)->markB)
            return m;
    maskSelectionActive = false;
    return -1;
}

namespace
{
template<class Test>
bool FindLayer(Ref<List<Ref<LayerGroup>>> groups, Test test, int32_t& group, int32_t& layer)
{
    for (int32_t g = 0; g < groups->get_Count(); ++g)
    {
        Ref<List<Ref<GeneratorLayer>>> layers = groups->get_Item(g)->layers;
        for (int32_t l = 0; l < layers->get_Count(); ++l)
            if (test(layers->get_Item(l)))
            {
                group = g;
                layer = l;
                return true;
            }
    }
    return false;
}

template<class Test>
bool FindFolder(Ref<List<Ref<LayerGroup>>> groups, Test test, int32_t& group, int32_t& folder)
{
    for (int32_t g = 0; g < groups->get_Count(); ++g)
    {
        Ref<List<Ref<GroupEntry>>> folders = groups->get_Item(g)->folders->folders;
        for (int32_t f = 0; f < folders->get_Count(); ++f)
            if (test(folders->get_Item(f)))
            {
                group = g;
                folder = f;
                return true;
            }
    }
    return false;
}

// The first object item of any layer passing the test, with its output and position.
template<class Test>
bool FindItem(Ref<List<Ref<LayerGroup>>> groups, Test test, Ref<ObjectOutput>& output, int32_t& index)
{
    for (int32_t g = 0; g < groups->get_Count(); ++g)
    {
        Ref<List<Ref<GeneratorLayer>>> layers = groups->get_Item(g)->layers;
        for (int32_t l = 0; l < layers->get_Count(); ++l)
        {
            Ref<ObjectOutput> out = layers->get_Item(l)->objectOutput;
            for (int32_t i = 0; i < out->items->get_Count(); ++i)
                if (test(out->items->get_Item(i)))
                {
                    output = out;
                    index = i;
                    return true;
                }
        }
    }
    return false;
}

template<class Test>
bool FindEntry(Ref<List<Ref<LayerGroup>>> groups, Test test, Ref<TreeOutput>& output, int32_t& index)
{
    for (int32_t g = 0; g < groups->get_Count(); ++g)
    {
        Ref<List<Ref<GeneratorLayer>>> layers = groups->get_Item(g)->layers;
        for (int32_t l = 0; l < layers->get_Count(); ++l)
        {
            Ref<TreeOutput> out = layers->get_Item(l)->treeOutput;
            for (int32_t e = 0; e < out->entries->get_Count(); ++e)
                if (test(out->entries->get_Item(e)))
                {
                    output = out;
                    index = e;
                    return true;
                }
        }
    }
    return false;
}
} // namespace

void TerrainGenerator::FindLayerWithMarkA()
{
    layerASelected =
        FindLayer(
            layerGroups, [](Ref<GeneratorLayer> l) { return l->markA; }, markedLayerAGroup, markedLayerA) ||
        layerASelected;
}

void TerrainGenerator::FindLayerWithMarkB()
{
    layerBSelected =
        FindLayer(
            layerGroups, [](Ref<GeneratorLayer> l) { return l->markB; }, markedLayerBGroup, markedLayerB) ||
        layerBSelected;
}

void TerrainGenerator::FindFolderWithMarkA()
{
    folderASelected = FindFolder(
                          layerGroups, [](Ref<GroupEntry> f) { return f->markA; }, markedFolderAGroup, markedFolderA) ||
                      folderASelected;
}

void TerrainGenerator::FindFolderWithMarkB()
{
    folderBSelected = FindFolder(
                          layerGroups, [](Ref<GroupEntry> f) { return f->markB; }, markedFolderBGroup, markedFolderB) ||
                      folderBSelected;
}

void TerrainGenerator::FindObjectItemWithMarkA()
{
    objectItemSelected =
        FindItem(
            layerGroups, [](Ref<ObjectItem> i) { return i->markA; }, markedObjectItem, markedObjectItemIndex) ||
        objectItemSelected;
}

Ref<ObjectItem> TerrainGenerator::GetObjectItemWithMarkB()
{
    Ref<ObjectOutput> output;
    int32_t index = -1;
    if (FindItem(
            layerGroups, [](Ref<ObjectItem> i) { return i->markB; }, output, index))
        return output->items->get_Item(index);
    return nullptr;
}

void TerrainGenerator::FindTreeEntryWithMarkA()
{
    treeEntrySelected =
        FindEntry(
            layerGroups, [](Ref<TreeEntry> e) { return e->markA; }, markedTreeEntry, markedTreeEntryIndex) ||
        treeEntrySelected;
}

Ref<TreeEntry> TerrainGenerator::GetTreeEntryWithMarkB()
{
    Ref<TreeOutput> output;
    int32_t index = -1;
    if (FindEntry(
            layerGroups, [](Ref<TreeEntry> e) { return e->markB; }, output, index))
        return output->entries->get_Item(index);
    return nullptr;
}

namespace
{
// Every colour range set whose ranges are choice entries, in search order: colour-output entries,
// tree entries, filter images, mask images, then the paint tool's entries.
template<class Visit>
bool ForEachRangeSet(TerrainGenerator& g, Visit visit)
{
    for (int32_t gi = 0; gi < g.layerGroups->get_Count(); ++gi)
    {
        Ref<List<Ref<GeneratorLayer>>> layers = g.layerGroups->get_Item(gi)->layers;
        for (int32_t l = 0; l < layers->get_Count(); ++l)
        {
            Ref<List<Ref<ColorRangeSet>>> sets = layers->get_Item(l)->colorOutput->sets;
            for (int32_t s = 0; s < sets->get_Count(); ++s)
                if (visit(sets->get_Item(s)))
                    return true;
        }
    }
    for (int32_t gi = 0; gi < g.layerGroups->get_Count(); ++gi)
    {
        Ref<List<Ref<GeneratorLayer>>> layers = g.layerGroups->get_Item(gi)->layers;
        for (int32_t l = 0; l < layers->get_Count(); ++l)
        {
            Ref<List<Ref<TreeEntry>>> entries = layers->get_Item(l)->treeOutput->entries;
            for (int32_t e = 0; e < entries->get_Count(); ++e)
                if (visit(entries->get_Item(e)->colorRanges))
                    return true;
        }
    }
    for (int32_t f = 0; f < g.filters->get_Count(); ++f)
        if (visit(g.filters->get_Item(f)->image->colorRanges))
            return true;
    for (int32_t m = 0; m < g.masks->get_Count(); ++m)
        if (visit(g.masks->get_Item(m)->image->colorRanges))
            return true;
    for (int32_t p = 0; p < g.paintTool->entries->get_Count(); ++p)
        if (visit(g.paintTool->entries->get_Item(p)->ranges))
            return true;
    return false;
}
} // namespace

void TerrainGenerator::FindChoiceWithMarkA()
{
    ForEachRangeSet(*this, [&](Ref<ColorRangeSet> set) {
        for (int32_t r = 0; r < set->ranges->get_Count(); ++r)
            if (set->ranges->get_Item(r)->markA)
            {
                markedChoice = set->choice;
                markedChoiceEntry = r;
                choiceSelected = true;
                return true;
            }
        return false;
    });
}

Ref<ColoredCurve> TerrainGenerator::GetChoiceWithMarkB()
{
    Ref<ColoredCurve> found;
    ForEachRangeSet(*this, [&](Ref<ColorRangeSet> set) {
        for (int32_t r = 0; r < set->ranges->get_Count(); ++r)
            if (set->ranges->get_Item(r)->markB)
            {
                found = set->ranges->get_Item(r);
                return true;
            }
        return false;
    });
    return found ? found : ColoredCurve::New();
}

void TerrainGenerator::ClearLayerMarks(Ref<GeneratorLayer> layer)
{
    GroupPath path;
    ClearLayerMarksOnPath(layer, path);
}

void TerrainGenerator::ClearLayerMarksOnPath(Ref<GeneratorLayer> layer, GroupPath& path)
{
    Ref<ObjectOutput> out = layer->objectOutput;
    for (int32_t i = 0; i < out->items->get_Count(); ++i)
    {
        Ref<ObjectItem> item = out->items->get_Item(i);
        item->markA = item->markB = false;
        item->caption = Str(kDefaultCaption);
        item->placedCount = 0;
        out->placedCount = 0;
        if (!item->hasChildGroup || OnReferencePath(path, item->childGroup, "ClearLayerMarks"))
            continue;
        path.push_back(item->childGroup);
        Ref<List<Ref<GeneratorLayer>>> layers = layerGroups->get_Item(item->childGroup)->layers;
        for (int32_t l = 0; l < layers->get_Count(); ++l)
            ClearLayerMarksOnPath(layers->get_Item(l), path);
        path.pop_back();
    }
    Ref<List<Ref<ColorRangeSet>>> sets = layer->colorOutput->sets;
    for (int32_t s = 0; s < sets->get_Count(); ++s)
        for (int32_t r = 0; r < sets->get_Item(s)->ranges->get_Count(); ++r)
        {
            Ref<ColoredCurve> range = sets->get_Item(s)->ranges->get_Item(r);
            range->markA = range->markB = false;
            range->entryCaption = Str(kDefaultCaption);
        }
    Ref<TreeOutput> trees = layer->treeOutput;
    for (int32_t e = 0; e < trees->entries->get_Count(); ++e)
    {
        Ref<TreeEntry> entry = trees->entries->get_Item(e);
        entry->markA = entry->markB = false;
        entry->caption = Str(kDefaultCaption);
        entry->placedCount = 0;
        trees->placedCount = 0;
    }
    layer->markA = layer->markB = false;
    layer->caption = Str(kDefaultCaption);
}

void TerrainGenerator::ClearReferredGroupMarks(Ref<ObjectItem> item)
{
    if (!item->hasChildGroup)
        return;
    Ref<List<Ref<GeneratorLayer>>> layers = layerGroups->get_Item(item->childGroup)->layers;
    for (int32_t l = 0; l < layers->get_Count(); ++l)
        ClearLayerMarks(layers->get_Item(l));
}

void TerrainGenerator::CopyReferredGroups(Ref<GeneratorLayer> layer, int32_t mode)
{
    GroupPath path;
    CopyReferredGroupsOnPath(layer, mode, path);
}

void TerrainGenerator::CopyReferredGroupsOnPath(Ref<GeneratorLayer> layer, int32_t mode, GroupPath& path)
{
    Ref<List<Ref<ObjectItem>>> items = layer->objectOutput->items;
    for (int32_t i = 0; i < items->get_Count(); ++i)
    {
        Ref<ObjectItem> item = items->get_Item(i);
        if (!item->hasChildGroup)
            continue;
        if (mode == -1)
            RemoveLayerGroup(item->childGroup);
        else if (mode == 1)
        {
            const int32_t referred = item->childGroup;
            if (OnReferencePath(path, referred, "CopyReferredGroups"))
                continue;
            AddLayerGroup(false);
            const int32_t slot = layerGroups->get_Count() - 1;
            Ref<LayerGroup> copy = CopyLayerGroup(layerGroups->get_Item(referred), scriptrt::Box(true));
            layerGroups->set_Item(slot, copy);
            item->childGroup = slot;
            copy->number = slot;
            copy->UpdateCaption();
            path.push_back(referred);
            for (int32_t l = 0; l < copy->layers->get_Count(); ++l)
                CopyReferredGroupsOnPath(copy->layers->get_Item(l), 1, path);
            path.pop_back();
        }
    }
}

void TerrainGenerator::ShareEntryFilters(Ref<TreeOutput> output, int32_t sourceIndex, bool all)
{
    Ref<TreeEntry> source = output->entries->get_Item(sourceIndex);
    for (int32_t i = 0; i < output->entries->get_Count(); ++i)
    {
        if (!all && !output->choice->enabled->get_Item(i))
            continue;
        Ref<TreeEntry> entry = output->entries->get_Item(i);
        if (i != sourceIndex)
        {
            RemoveAllFilterRefs(entry->filterIndices);
            entry->filterIndices = CopyFilterSelection(source->filterIndices);
        }
        if (entry->displayColor.r < 1.5f)
            entry->displayColor = entry->displayColor + Color(0.5f, 0.5f, 0.5f, 0.5f);
    }
}

void TerrainGenerator::ShareEntryChoice(Ref<TreeOutput> output, int32_t sourceIndex, bool all)
{
    Ref<TreeEntry> source = output->entries->get_Item(sourceIndex);
    for (int32_t i = 0; i < output->entries->get_Count(); ++i)
    {
        if (!all && !output->choice->enabled->get_Item(i))
            continue;
        Ref<TreeEntry> entry = output->entries->get_Item(i);
        if (i != sourceIndex)
            entry->colorRanges = CopyColorRanges(source->colorRanges);
        if (entry->displayColor.r < 1.5f)
            entry->displayColor = entry->displayColor + Color(0.5f, 0.5f, 0.5f, 0.5f);
    }
}

void TerrainGenerator::UnloadSourceTextures()
{
    auto unload = [](Ref<ImageInput> image) {
        for (int32_t t = 0; t < image->textures->get_Count(); ++t)
            if (Live(image->textures->get_Item(t)))
                QuellinEngine::Resources::UnloadAsset(image->textures->get_Item(t));
    };
    for (int32_t f = 0; f < filters->get_Count(); ++f)
        unload(filters->get_Item(f)->image);
    for (int32_t m = 0; m < masks->get_Count(); ++m)
        unload(masks->get_Item(m)->image);
}

int32_t TerrainGenerator::ImportObjectItemsFromChildren(Ref<ObjectOutput> output)
{
    if (!Live(output->sourceParent))
        return 0;
    Ref<Array<Ref<Transform>>> children = output->sourceParent->GetComponentsInChildren<Transform>(false);
    if (children->get_Length() < 2)
        return 1;
    auto append = [&](Ref<Transform> child) {
        InsertObjectItem(output, output->items->get_Count());
        output->items->get_Item(output->items->get_Count() - 1)->prefab = child->get_gameObject();
    };
    append((*children)[1]);
    for (int32_t c = 2; c < children->get_Length(); ++c)
    {
        Ref<Transform> child = (*children)[c];
        Ref<ObjectItem> last = output->items->get_Item(output->items->get_Count() - 1);
        const bool same = Live(last->prefab) && System::String::Equals(child->get_name(), last->prefab->get_name());
        if (!same)
            append(child);
        else if (output->removeDuplicates)
            QuellinEngine::Object::DestroyImmediate(child->get_gameObject());
    }
    return 1;
}
} // namespace Game::ScriptAssembly
