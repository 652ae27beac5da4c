// Deep copies through the engine's cloning: the value rides in a slot of a throw-away holder
// behaviour, the holder's game object is cloned and the copy read back, so every record reachable
// through serialized fields is new and engine assets are shared. Index references between the
// generator's pools are renumbered afterwards by copying what they name; the same machinery moves
// a layer into a layer package and back.
#include "Game/ScriptAssembly/ScriptAssemblyRecords.h"
#include "Game/TerrainGenerator/TerrainGenerator.h"
#include "Game/TerrainGenerator/TerrainGeneratorShared.h"
#include "ScriptAPI/Object.h"

namespace Game::ScriptAssembly
{
using namespace Generator;

namespace
{
template<class T>
Ref<T> HolderCopy(Ref<T> value, Ref<T> CopyHolder::*slot)
{
    Ref<GameObject> original = GameObject::New(Str("Copy holder"));
    Ref<CopyHolder> holder = original->AddComponent<CopyHolder>();
    static_cast<CopyHolder*>(holder.object())->*slot = value;
    Ref<GameObject> clone = QuellinEngine::Object::Instantiate<GameObject>(original);
    QuellinEngine::Object::DestroyImmediate(original);
    Ref<CopyHolder> cloned = clone->GetComponent<CopyHolder>();
    Ref<T> copy = static_cast<CopyHolder*>(cloned.object())->*slot;
    QuellinEngine::Object::DestroyImmediate(clone);
    return copy;
}
} // namespace

void TerrainGenerator::ResetCopiedRanges(Ref<ImageInput> image)
{
    Ref<List<Ref<ColoredCurve>>> ranges = image->colorRanges->ranges;
    for (int32_t r = 0; r < ranges->get_Count(); ++r)
    {
        Ref<ColoredCurve> range = ranges->get_Item(r);
        range->entryCaption = Str(kCopyCaption);
        range->rangeFlag = false;
        range->selected = false;
    }
}

Ref<TerrainTile> TerrainGenerator::CopyTile(Ref<TerrainTile> tile)
{
    return HolderCopy(tile, &CopyHolder::tileSlot);
}

Ref<LayerGroup> TerrainGenerator::CopyLayerGroup(Ref<LayerGroup> group, Ref<System::Object> copyFilters)
{
    Ref<LayerGroup> copy = HolderCopy(group, &CopyHolder::groupSlot);
    if (ScriptLanguage::Dynamic::IsTrue(copyFilters))
        for (int32_t j = 0; j < group->layers->get_Count(); ++j)
            copy->layers->get_Item(j)->filterIndices = CopyFilterSelection(group->layers->get_Item(j)->filterIndices);
    return copy;
}

Ref<LayerGroup> TerrainGenerator::CopyFolderAsGroup(Ref<LayerGroup> group, int32_t folderIndex, bool copyFilters)
{
    Ref<List<int32_t>> indices = group->folders->folders->get_Item(folderIndex)->indices;
    Ref<LayerGroup> made = LayerGroup::New(0, 0);
    for (int32_t i = 0; i < indices->get_Count(); ++i)
    {
        made->layers->Insert(i, GeneratorLayer::New());
        made->layers->set_Item(i, CopyLayer(group->layers->get_Item(indices->get_Item(i)), false, false));
    }
    Ref<LayerGroup> copy = HolderCopy(made, &CopyHolder::groupSlot);
    if (copyFilters)
        for (int32_t j = 0; j < copy->layers->get_Count(); ++j)
        {
            Ref<GeneratorLayer> source = group->layers->get_Item(indices->get_Item(j));
            Ref<GeneratorLayer> layer = copy->layers->get_Item(j);
            layer->filterIndices = CopyFilterSelection(source->filterIndices);
            for (int32_t k = 0; k < layer->treeOutput->entries->get_Count(); ++k)
                layer->treeOutput->entries->get_Item(k)->filterIndices =
                    CopyFilterSelection(source->treeOutput->entries->get_Item(k)->filterIndices);
        }
    return copy;
}

Ref<GeneratorLayer> TerrainGenerator::CopyLayer(Ref<GeneratorLayer> layer, bool copyFilters, bool copyChildGroups)
{
    Ref<GeneratorLayer> copy = HolderCopy(layer, &CopyHolder::layerSlot);
    if (copyFilters)
    {
        copy->filterIndices = CopyFilterSelection(layer->filterIndices);
        for (int32_t i = 0; i < layer->treeOutput->entries->get_Count(); ++i)
            copy->treeOutput->entries->get_Item(i)->filterIndices =
                CopyFilterSelection(layer->treeOutput->entries->get_Item(i)->filterIndices);
    }
    copy->textB = Str("");
    if (copyChildGroups)
        CopyReferredGroups(copy, 1);
    copy->caption = Str(kCopyCaption);
    copy->markA = copy->markB = false;
    copy->displayColor = kCopyColor;
    return copy;
}

Ref<TerrainFilter> TerrainGenerator::CopyFilter(Ref<TerrainFilter> filter, bool copyMasks)
{
    Ref<TerrainFilter> copy = HolderCopy(filter, &CopyHolder::filterSlot);
    if (copyMasks)
    {
        Ref<List<int32_t>> list = copy->maskIndices->indices;
        for (int32_t i = 0; i < list->get_Count(); ++i)
        {
            masks->Add(CopyMask(masks->get_Item(list->get_Item(i))));
            list->set_Item(i, masks->get_Count() - 1);
        }
    }
    ResetCopiedRanges(copy->image);
    copy->caption = Str(kCopyCaption);
    copy->markA = copy->markB = false;
    const Text curveCaption = Str(kCopyCurveCaption);
    copy->normalXNegCurve->caption = curveCaption;
    copy->normalXPosCurve->caption = curveCaption;
    copy->normalZNegCurve->caption = curveCaption;
    copy->normalZPosCurve->caption = curveCaption;
    copy->extraCurveB->caption = curveCaption;
    copy->displayColor = kCopyColor;
    return copy;
}

Ref<TerrainMask> TerrainGenerator::CopyMask(Ref<TerrainMask> mask)
{
    Ref<TerrainMask> copy = HolderCopy(mask, &CopyHolder::maskSlot);
    copy->caption = Str(kCopyCaption);
    copy->markA = copy->markB = false;
    ResetCopiedRanges(copy->image);
    copy->displayColor = kCopyColor;
    return copy;
}

Ref<ColorRangeSet> TerrainGenerator::CopyColorRanges(Ref<ColorRangeSet> ranges)
{
    return HolderCopy(ranges, &CopyHolder::rangesSlot);
}

Ref<ColoredCurve> TerrainGenerator::CopyColorRange(Ref<ColoredCurve> range)
{
    Ref<ColoredCurve> copy = HolderCopy(range, &CopyHolder::rangeSlot);
    copy->entryCaption = Str(kDefaultCaption);
    copy->rangeFlag = false;
    copy->selected = false;
    return copy;
}

Ref<TreeEntry> TerrainGenerator::CopyTreeOutputEntry(Ref<TreeEntry> entry)
{
    Ref<TreeEntry> copy = HolderCopy(entry, &CopyHolder::treeEntrySlot);
    Ref<List<int32_t>> list = copy->filterIndices->indices;
    for (int32_t i = 0; i < list->get_Count(); ++i)
    {
        filters->Add(CopyFilter(filters->get_Item(list->get_Item(i)), true));
        list->set_Item(i, filters->get_Count() - 1);
    }
    copy->placedCount = 0;
    copy->caption = Str(kDefaultCaption);
    copy->markA = copy->markB = false;
    return copy;
}

Ref<ObjectItem> TerrainGenerator::CopyObjectItem(Ref<ObjectItem> item)
{
    Ref<ObjectItem> copy = HolderCopy(item, &CopyHolder::objectItemSlot);
    copy->displayColor = kCopyColor;
    copy->caption = Str(kCopyCaption);
    copy->markA = copy->markB = false;
    copy->instanceNumber = 0;
    return copy;
}

Ref<TerrainCurve> TerrainGenerator::CopyCurve(Ref<TerrainCurve> curve)
{
    return HolderCopy(curve, &CopyHolder::curveSlot);
}

Ref<IntPair> TerrainGenerator::CopySpareValueA(Ref<IntPair> value)
{
    return HolderCopy(value, &CopyHolder::spareSlotA);
}

Ref<ScalePair> TerrainGenerator::CopySpareValueB(Ref<ScalePair> value)
{
    return HolderCopy(value, &CopyHolder::spareSlotB);
}

Ref<ColorKeyInput> TerrainGenerator::CopyColorKey(Ref<ColorKeyInput> value)
{
    return HolderCopy(value, &CopyHolder::colorKeySlot);
}

Ref<FilterIndexList> TerrainGenerator::CopyFilterSelection(Ref<FilterIndexList> selection)
{
    Ref<FilterIndexList> made = FilterIndexList::New();
    for (int32_t i = 0; i < selection->indices->get_Count(); ++i)
    {
        filters->Add(CopyFilter(filters->get_Item(selection->indices->get_Item(i)), true));
        made->indices->Add(filters->get_Count() - 1);
    }
    made->UpdateCaption();
    return made;
}

void TerrainGenerator::CopyFolderToGroup(Ref<LayerGroup> source, int32_t sourceFolder, Ref<LayerGroup> target,
                                         int32_t targetFolder)
{
    Ref<GroupEntry> from = source->folders->folders->get_Item(sourceFolder);
    Ref<GroupEntry> to = target->folders->folders->get_Item(targetFolder);
    to->name = System::String::Concat(from->name, Str(kFolderCopySuffix));
    to->visible = from->visible;
    to->active = from->active;
    const int32_t w = FolderLayerPosition(0, targetFolder, target);
    const int32_t n = from->indices->get_Count();
    for (int32_t i = 0; i < n; ++i)
    {
        InsertLayer(target, w, 1, targetFolder, 0, false, false, false);
        target->layers->set_Item(w,
                                 CopyLayer(source->layers->get_Item(from->indices->get_Item(n - 1 - i)), true, true));
    }
    CountLayerKinds();
}

void TerrainGenerator::ExportFilters(Ref<FilterIndexList> source, Ref<FilterIndexList> target,
                                     Ref<LayerPackage> package)
{
    for (int32_t i = 0; i < source->indices->get_Count(); ++i)
    {
        Ref<TerrainFilter> original = filters->get_Item(source->indices->get_Item(i));
        Ref<TerrainFilter> copy = CopyFilter(original, false);
        package->filters->Add(copy);
        target->indices->set_Item(i, package->filters->get_Count() - 1);
        for (int32_t j = 0; j < original->maskIndices->indices->get_Count(); ++j)
        {
            package->masks->Add(CopyMask(masks->get_Item(original->maskIndices->indices->get_Item(j))));
            copy->maskIndices->indices->set_Item(j, package->masks->get_Count() - 1);
        }
    }
}

void TerrainGenerator::ImportFilters(Ref<FilterIndexList> source, Ref<FilterIndexList> target,
                                     Ref<LayerPackage> package)
{
    for (int32_t i = 0; i < source->indices->get_Count(); ++i)
    {
        Ref<TerrainFilter> original = package->filters->get_Item(source->indices->get_Item(i));
        Ref<TerrainFilter> copy = CopyFilter(original, false);
        filters->Add(copy);
        target->indices->set_Item(i, filters->get_Count() - 1);
        for (int32_t j = 0; j < original->maskIndices->indices->get_Count(); ++j)
        {
            masks->Add(CopyMask(package->masks->get_Item(original->maskIndices->indices->get_Item(j))));
            copy->maskIndices->indices->set_Item(j, masks->get_Count() - 1);
        }
    }
}

void TerrainGenerator::ExportLayer(int32_t group, int32_t layer, int32_t packageGroup, int32_t packageLayer,
                                   Ref<LayerPackage> package)
{
    Ref<GeneratorLayer> s = layerGroups->get_Item(group)->layers->get_Item(layer);
    Ref<GeneratorLayer> d = package->layerGroups->get_Item(packageGroup)->layers->get_Item(packageLayer);
    d->caption = Str(kDefaultCaption);
    d->markA = d->markB = false;
    ExportFilters(s->filterIndices, d->filterIndices, package);
    for (int32_t e = 0; e < s->treeOutput->entries->get_Count(); ++e)
        ExportFilters(s->treeOutput->entries->get_Item(e)->filterIndices,
                      d->treeOutput->entries->get_Item(e)->filterIndices, package);
    for (int32_t k = 0; k < s->objectOutput->items->get_Count(); ++k)
    {
        Ref<ObjectItem> item = s->objectOutput->items->get_Item(k);
        if (!item->hasChildGroup)
            continue;
        const int32_t child = item->childGroup;
        package->layerGroups->Add(CopyLayerGroup(layerGroups->get_Item(child), scriptrt::Box(false)));
        const int32_t p = package->layerGroups->get_Count() - 1;
        package->layerGroups->get_Item(p)->number = p;
        d->objectOutput->items->get_Item(k)->childGroup = p;
        for (int32_t l = 0; l < layerGroups->get_Item(child)->layers->get_Count(); ++l)
            ExportLayer(child, l, p, l, package);
    }
}

void TerrainGenerator::ImportLayer(int32_t group, int32_t layer, int32_t packageGroup, int32_t packageLayer,
                                   Ref<LayerPackage> package)
{
    Ref<GeneratorLayer> s = package->layerGroups->get_Item(packageGroup)->layers->get_Item(packageLayer);
    Ref<GeneratorLayer> d = layerGroups->get_Item(group)->layers->get_Item(layer);
    ImportFilters(s->filterIndices, d->filterIndices, package);
    for (int32_t e = 0; e < s->treeOutput->entries->get_Count(); ++e)
        ImportFilters(s->treeOutput->entries->get_Item(e)->filterIndices,
                      d->treeOutput->entries->get_Item(e)->filterIndices, package);
    for (int32_t k = 0; k < s->objectOutput->items->get_Count(); ++k)
    {
        Ref<ObjectItem> item = s->objectOutput->items->get_Item(k);
        if (!item->hasChildGroup)
            continue;
        const int32_t child = item->childGroup;
        layerGroups->Add(CopyLayerGroup(package->layerGroups->get_Item(child), scriptrt::Box(false)));
        const int32_t p = layerGroups->get_Count() - 1;
        // The copy keeps the package's number otherwise; group numbers equal positions.
        layerGroups->get_Item(p)->number = p;
        layerGroups->get_Item(p)->UpdateCaption();
        d->objectOutput->items->get_Item(k)->childGroup = p;
        for (int32_t l = 0; l < package->layerGroups->get_Item(child)->layers->get_Count(); ++l)
            ImportLayer(p, l, child, l, package);
    }
}
} // namespace Game::ScriptAssembly
