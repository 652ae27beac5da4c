// Layer groups, the folders that order a group's layers, the layers themselves, and the operations
// that reset the generator and choose its outputs.
#include "Game/ScriptAssembly/ScriptAssemblyRecords.h"
#include "Game/TerrainGenerator/TerrainGenerator.h"
#include "Game/TerrainGenerator/TerrainGeneratorShared.h"

namespace Game::ScriptAssembly
{
using namespace Generator;

bool TerrainGenerator::OnReferencePath(const GroupPath& path, int32_t group, const char* operation)
{
    for (int32_t g : path)
        if (g == group)
        {
            Log(std::string(operation) + ": group " + std::to_string(group) +
                " refers back to itself through its object items; the walk stops there");
            return true;
        }
    return false;
}

void TerrainGenerator::AddLayerGroup(bool recompute)
{
    Ref<LayerGroup> group = LayerGroup::New(0, layerGroups->get_Count());
    layerGroups->Add(group);
    group->area->previousArea = settings->defaultArea;
    group->area->RestoreArea();
    group->UpdateCaption();
    if (recompute)
        UpdateGroupDepth(0, group->number, 0);
}

void TerrainGenerator::RemoveLayerGroup(int32_t index)
{
    Ref<LayerGroup> removed = layerGroups->get_Item(index);
    RemoveAllLayers(removed);
    // Releasing the layers removes the groups they refer to, which can move this group into a
    // freed position; it goes from where it stands now.
    index = layerGroups->IndexOf(removed);
    int32_t count = layerGroups->get_Count();
    if (index < count - 1)
        SwapLayerGroups(index, count - 1);
    layerGroups->RemoveAt(layerGroups->get_Count() - 1);
    if (index < layerGroups->get_Count())
    {
        RepointGroupReference(index);
        Ref<LayerGroup> moved = layerGroups->get_Item(index);
        moved->number = index;
        moved->UpdateCaption();
    }
}

void TerrainGenerator::SwapLayerGroups(int32_t a, int32_t b)
{
    Ref<LayerGroup> first = layerGroups->get_Item(a);
    layerGroups->set_Item(a, layerGroups->get_Item(b));
    layerGroups->set_Item(b, first);
}

void TerrainGenerator::RepointGroupReference(int32_t newNumber)
{
    const int32_t oldNumber = layerGroups->get_Count();
    for (int32_t g = 0; g < layerGroups->get_Count(); ++g)
    {
        Ref<List<Ref<GeneratorLayer>>> layers = layerGroups->get_Item(g)->layers;
        for (int32_t l = 0; l < layers->get_Count(); ++l)
        {
            Ref<List<Ref<ObjectItem>>> items = layers->get_Item(l)->objectOutput->items;
            for (int32_t i = 0; i < items->get_Count(); ++i)
                if (items->get_Item(i)->childGroup == oldNumber)
                {
                    items->get_Item(i)->childGroup = newNumber;
                    return;
                }
        }
    }
}

void TerrainGenerator::UpdateGroupDepth(int32_t group, int32_t target, int32_t depth)
{
    GroupPath path;
    UpdateGroupDepthOnPath(group, target, depth, path);
}

void TerrainGenerator::UpdateGroupDepthOnPath(int32_t group, int32_t target, int32_t depth, GroupPath& path)
{
    if (OnReferencePath(path, group, "UpdateGroupDepth"))
        return;
    path.push_back(group);
    Ref<List<Ref<GeneratorLayer>>> layers = layerGroups->get_Item(group)->layers;
    for (int32_t l = 0; l < layers->get_Count(); ++l)
    {
        Ref<List<Ref<ObjectItem>>> items = layers->get_Item(l)->objectOutput->items;
        for (int32_t i = 0; i < items->get_Count(); ++i)
        {
            Ref<ObjectItem> item = items->get_Item(i);
            if (!item->hasChildGroup)
                continue;
            if (item->childGroup == target)
            {
                layerGroups->get_Item(target)->depth = depth + 1;
                path.pop_back();
                return;
            }
            UpdateGroupDepthOnPath(item->childGroup, target, depth + 1, path);
        }
    }
    path.pop_back();
}

bool TerrainGenerator::RenameReferences(Ref<LayerGroup> group, Ref<LayerGroup> owner, Ref<GeneratorLayer> layer,
                                        Text oldText, Text newText)
{
    if (owner->number <= 0)
        return false;
    GroupPath path;
    RenameReferencesOnPath(group, layer, oldText, newText, path);
    return false;
}

void TerrainGenerator::RenameReferencesOnPath(Ref<LayerGroup> group, Ref<GeneratorLayer> layer, Text oldText,
                                              Text newText, GroupPath& path)
{
    if (OnReferencePath(path, group->number, "RenameReferences"))
        return;
    path.push_back(group->number);
    for (int32_t l = 0; l < group->layers->get_Count(); ++l)
    {
        Ref<GeneratorLayer> referrer = group->layers->get_Item(l);
        Ref<List<Ref<ObjectItem>>> items = referrer->objectOutput->items;
        for (int32_t i = 0; i < items->get_Count(); ++i)
        {
            Ref<ObjectItem> item = items->get_Item(i);
            if (!item->hasChildGroup)
                continue;
            Ref<LayerGroup> referred = layerGroups->get_Item(item->childGroup);
            for (int32_t k = 0; k < referred->layers->get_Count(); ++k)
            {
                if (referred->layers->get_Item(k).object() == layer.object())
                    referrer->caption = referrer->caption->Replace(oldText, newText);
                if (referred->layers->get_Count() > 0)
                    RenameReferencesOnPath(referred, layer, oldText, newText, path);
            }
        }
    }
    path.pop_back();
}

void TerrainGenerator::SetGroupOutputKind(Ref<LayerGroup> group, int32_t kind, bool exclusive)
{
    if (exclusive)
    {
        group->heightsEnabled = group->colorMapEnabled = group->splatEnabled = false;
        group->treesEnabled = group->grassEnabled = group->objectsEnabled = false;
    }
    switch (kind)
    {
        case 0: group->heightsEnabled = true; break;
        case 1: group->colorMapEnabled = true; break;
        case 2: group->splatEnabled = true; break;
        case 3: group->treesEnabled = true; break;
        case 4: group->grassEnabled = true; break;
        case 5: group->objectsEnabled = true; break;
        default: break;
    }
}

void TerrainGenerator::DeleteFolderWithLayers(Ref<LayerGroup> group, int32_t folder)
{
    Ref<GroupEntry> entry = group->folders->folders->get_Item(folder);
    const int32_t count = entry->indices->get_Count();
    for (int32_t i = 0; i < count; ++i)
        RemoveLayer(group, entry->indices->get_Item(0), folder, 0, true, true, false);
}

void TerrainGenerator::DeleteFolder(Ref<LayerGroup> group, int32_t folder)
{
    if (group->folders->folders->get_Count() > 1)
    {
        DeleteFolderWithLayers(group, folder);
        group->folders->RemoveFolder(folder);
    }
    CountLayerKinds();
}

void TerrainGenerator::SwapFolders(Ref<LayerGroup> group, int32_t a, int32_t b)
{
    Ref<List<Ref<GroupEntry>>> folders = group->folders->folders;
    if (b < 0 || b >= folders->get_Count())
        return;
    Ref<GroupEntry> fa = folders->get_Item(a);
    Ref<GroupEntry> fb = folders->get_Item(b);
    const int32_t n = fa->indices->get_Count();
    const int32_t m = fb->indices->get_Count();
    std::swap(fa->name, fb->name);
    std::swap(fa->visible, fb->visible);
    std::swap(fa->active, fb->active);
    for (int32_t i = 0; i < n; ++i)
        MoveLayerToFolder(0, a, b, group);
    for (int32_t i = 0; i < m; ++i)
        MoveLayerToFolder(0, b, a, group);
    group->folders->BuildNames();
}

void TerrainGenerator::MoveLayerToFolder(int32_t position, int32_t fromFolder, int32_t toFolder, Ref<LayerGroup> group)
{
    Ref<List<Ref<GroupEntry>>> folders = group->folders->folders;
    const int32_t targetCount = folders->get_Item(toFolder)->indices->get_Count();
    const int32_t p = FolderLayerPosition(targetCount, toFolder, group);
    InsertLayer(group, p, 1, toFolder, targetCount, false, false, true);
    const int32_t source = folders->get_Item(fromFolder)->indices->get_Item(position);
    group->layers->set_Item(p, CopyLayer(group->layers->get_Item(source), true, true));
    RemoveLayer(group, folders->get_Item(fromFolder)->indices->get_Item(position), fromFolder, position, true, true,
                true);
}

int32_t TerrainGenerator::FolderLayerPosition(int32_t offset, int32_t folder, Ref<LayerGroup> group)
{
    Ref<List<Ref<GroupEntry>>> folders = group->folders->folders;
    if (folder >= folders->get_Count())
        return -1;
    int32_t position = offset;
    for (int32_t f = 0; f < folder; ++f)
        position += folders->get_Item(f)->indices->get_Count();
    return position;
}

int32_t TerrainGenerator::FindFolderOfLayer(Ref<LayerGroup> group, int32_t layerIndex)
{
    Ref<List<Ref<GroupEntry>>> folders = group->folders->folders;
    for (int32_t f = 0; f < folders->get_Count(); ++f)
        if (folders->get_Item(f)->indices->Contains(layerIndex))
            return f;
    return -1;
}

void TerrainGenerator::SelectionSortFolder(Ref<LayerGroup> group, int32_t folder)
{
    Ref<List<int32_t>> indices = group->folders->folders->get_Item(folder)->indices;
    for (int32_t s = 0; s < indices->get_Count(); ++s)
    {
        int32_t first[6] = {-1, -1, -1, -1, -1, -1};
        for (int32_t p = s; p < indices->get_Count(); ++p)
        {
            const int32_t kind = group->layers->get_Item(indices->get_Item(p))->kind;
            if (kind >= 0 && kind < 6 && first[kind] < 0)
                first[kind] = p;
        }
        for (int32_t kind = 0; kind < 6; ++kind)
            if (first[kind] >= 0)
            {
                SwapLayers(group, indices->get_Item(s), group, indices->get_Item(first[kind]), false);
                break;
            }
    }
}

void TerrainGenerator::GnomeSortFolder(Ref<LayerGroup> group, int32_t folder)
{
    Ref<List<int32_t>> indices = group->folders->folders->get_Item(folder)->indices;
    auto kindAt = [&](int32_t p) { return group->layers->get_Item(indices->get_Item(p))->kind; };
    int32_t i = 1;
    int32_t r = -1;
    while (i < indices->get_Count())
    {
        if (kindAt(i) < kindAt(i - 1))
        {
            SwapLayers(group, indices->get_Item(i), group, indices->get_Item(i - 1), false);
            if (r == -1)
                r = i;
            if (i >= 2)
                i = i - 1;
            else
            {
                i = r + 1;
                r = -1;
            }
        }
        else if (r != -1)
        {
            i = r + 1;
            r = -1;
        }
        else
            i = i + 1;
    }
}

void TerrainGenerator::SortAllFolders(Ref<LayerGroup> group)
{
    for (int32_t f = 0; f < group->folders->folders->get_Count(); ++f)
        GnomeSortFolder(group, f);
}

void TerrainGenerator::InsertLayer(Ref<LayerGroup> group, int32_t index, int32_t kind, int32_t folder, int32_t position,
                                   bool addFilter, bool recount, bool markHeightFilter)
{
    Ref<GeneratorLayer> layer = GeneratorLayer::New();
    group->layers->Insert(index, layer);
    if (addFilter)
        AddFilter(0, layer->filterIndices);
    layer->kind = kind;
    group->folders->InsertLayerIndex(index, position, folder);
    if (recount)
        CountLayerKinds();
    group->UpdateCaption();
    if (kind == 0 && addFilter && markHeightFilter)
        filters->get_Item(filters->get_Count() - 1)->sourceKind = 6;
}

void TerrainGenerator::RemoveLayer(Ref<LayerGroup> group, int32_t index, int32_t folder, int32_t position,
                                   bool updateFolders, bool release, bool recount)
{
    if (group->layers->get_Count() >= 1)
    {
        Ref<GeneratorLayer> layer = group->layers->get_Item(index);
        if (release)
            CopyReferredGroups(layer, -1);
        RemoveAllFilterRefs(layer->filterIndices);
        Ref<List<Ref<TreeEntry>>> entries = layer->treeOutput->entries;
        for (int32_t e = 0; e < entries->get_Count(); ++e)
            RemoveAllFilterRefs(entries->get_Item(e)->filterIndices);
        // Removing referred groups may have moved this group in the list; the layer object is
        // still the one to go.
        group->layers->Remove(layer);
    }
    if (updateFolders)
        group->folders->RemoveLayerIndex(index, position, folder);
    if (recount)
        CountLayerKinds();
    group->UpdateCaption();
}

void TerrainGenerator::RemoveAllLayers(Ref<LayerGroup> group)
{
    const int32_t count = group->layers->get_Count();
    for (int32_t i = 0; i < count; ++i)
        RemoveLayer(group, 0, 0, 0, false, true, false);
}

void TerrainGenerator::ReleaseLayerGroups(Ref<LayerGroup> group, int32_t index)
{
    Ref<GeneratorLayer> layer = group->layers->get_Item(index);
    Ref<List<Ref<ObjectItem>>> items = layer->objectOutput->items;
    for (int32_t i = 0; i < items->get_Count(); ++i)
        if (items->get_Item(i)->hasChildGroup)
            RemoveLayerGroup(items->get_Item(i)->childGroup);
    RemoveAllFilterRefs(layer->filterIndices);
}

void TerrainGenerator::SwapLayers(Ref<LayerGroup> groupA, int32_t a, Ref<LayerGroup> groupB, int32_t b, bool highlight)
{
    if (b < 0 || b >= groupB->layers->get_Count())
        return;
    Ref<GeneratorLayer> first = groupA->layers->get_Item(a);
    groupA->layers->set_Item(a, groupB->layers->get_Item(b));
    groupB->layers->set_Item(b, first);
    if (highlight)
    {
        Ref<GeneratorLayer> la = groupA->layers->get_Item(a);
        la->displayColor = Highlighted(la->displayColor);
        Ref<GeneratorLayer> lb = groupB->layers->get_Item(b);
        lb->displayColor = Highlighted(lb->displayColor);
    }
}

void TerrainGenerator::CountLayerKinds()
{
    if (!countLayerKinds)
        return;
    int32_t* counters[6] = {&heightLayerCount, &colorLayerCount, &splatLayerCount,
                            &treeLayerCount,   &grassLayerCount, &objectLayerCount};
    for (int32_t* c : counters)
        *c = 0;
    for (int32_t g = 0; g < layerGroups->get_Count(); ++g)
    {
        Ref<List<Ref<GeneratorLayer>>> layers = layerGroups->get_Item(g)->layers;
        for (int32_t l = 0; l < layers->get_Count(); ++l)
        {
            const int32_t kind = layers->get_Item(l)->kind;
            if (kind >= 0 && kind < 6)
                ++*counters[kind];
        }
    }
}

void TerrainGenerator::ResetLayerMarks()
{
    layerMarkTotal = 0;
    for (int32_t g = 0; g < layerGroups->get_Count(); ++g)
    {
        Ref<List<Ref<GeneratorLayer>>> layers = layerGroups->get_Item(g)->layers;
        for (int32_t l = 0; l < layers->get_Count(); ++l)
            layers->get_Item(l)->mark = 0;
    }
}

int32_t TerrainGenerator::LayerItemCount(Ref<GeneratorLayer> layer)
{
    switch (layer->kind)
    {
        case 0:
        case 1: return 0;
        case 2: return layer->splatOutput->prototypeIndices->get_Count();
        case 3: return layer->treeOutput->entries->get_Count();
        case 4: return layer->grassOutput->entries->get_Count();
        case 5: return layer->objectOutput->items->get_Count();
        default: return -1;
    }
}

void TerrainGenerator::ResetGenerator()
{
    filters->Clear();
    masks->Clear();
    layerGroups->Clear();
    ClearSelections();
    ClearOutputFlags();
    Ref<LayerGroup> root = LayerGroup::New(0, 0);
    layerGroups->Add(root);
    activeGroup = root;
    root->area->enabled = false;
    messageText = Str("");
    SetupAreaGrid(terrainTiles->get_Count() > 0 ? terrainTiles->get_Item(0) : Ref<TerrainTile>(), root->area);
    settings->colorMapInFirstSplat = false;
    CountLayerKinds();
}

void TerrainGenerator::ClearSelections()
{
    choiceSelected = treeEntrySelected = objectItemSelected = false;
    folderASelected = folderBSelected = layerASelected = layerBSelected = false;
    filterASelected = filterBSelected = maskASelected = maskBSelected = rangeSelected = false;
    const Text caption = TerrainCurve::New()->caption;
    for (int32_t f = 0; f < filters->get_Count(); ++f)
    {
        Ref<List<Ref<TerrainCurve>>> stages = filters->get_Item(f)->stages;
        for (int32_t c = 0; c < stages->get_Count(); ++c)
            stages->get_Item(c)->caption = caption;
    }
    for (int32_t m = 0; m < masks->get_Count(); ++m)
    {
        Ref<List<Ref<TerrainCurve>>> stages = masks->get_Item(m)->stages;
        for (int32_t c = 0; c < stages->get_Count(); ++c)
            stages->get_Item(c)->caption = caption;
    }
}

void TerrainGenerator::SelectOutput(int32_t kind)
{
    if (kind < 0 || kind > 5)
        return;
    ClearOutputFlags();
    bool* switches[6] = {&generateHeights, &generateColorMap, &generateSplatMap,
                         &generateTrees,   &generateGrass,    &generateObjects};
    *switches[kind] = true;
}

void TerrainGenerator::ClearOutputFlags()
{
    generateHeights = generateColorMap = generateSplatMap = false;
    generateTrees = generateGrass = generateObjects = false;
}

void TerrainGenerator::ResetTreeItemCounters()
{
    for (int32_t l = 0; l < activeGroup->layers->get_Count(); ++l)
    {
        Ref<GeneratorLayer> layer = activeGroup->layers->get_Item(l);
        if (layer->kind != 3)
            continue;
        for (int32_t e = 0; e < layer->treeOutput->entries->get_Count(); ++e)
            layer->treeOutput->entries->get_Item(e)->placedCount = 0;
    }
}
} // namespace Game::ScriptAssembly
