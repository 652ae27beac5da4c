// The layer check: one walk over groups, folders, layers, entries, filters and masks that, as the
// request asks, prunes the tree, tests and repairs indices, counts uses, finds the uses of one
// filter or mask, clears per-run marks and captions, prepares areas and images, and unloads
// textures. Problems are logged one line each and repaired only when asked.
#include "Game/ScriptAssembly/ScriptAssemblyRecords.h"
#include "Game/TerrainGenerator/GeneratorRequests.h"
#include "Game/TerrainGenerator/TerrainGenerator.h"
#include "Game/TerrainGenerator/TerrainGeneratorShared.h"
#include "ScriptAPI/Object.h"
#include "ScriptAPI/Resources.h"

namespace Game::ScriptAssembly
{
using namespace Generator;
namespace R = GeneratorRequests;

namespace
{
// Options handed from the walk to the filter-list check.
enum CheckOption : int32_t
{
    kOptUnload = 1 << 0,
    kOptPrune = 1 << 1,
    kOptNotRecording = 1 << 2,
    kOptClearCaptions = 1 << 3,
    kOptNoteNormals = 1 << 4,
    kOptClearMarks = 1 << 5,
    kOptFindFilter = 1 << 6,
    kOptFindMask = 1 << 7,
    kOptStoreCurves = 1 << 8,
    kOptRecordProfiles = 1 << 9,
};

Text FixedCaption()
{
    return Str(TerrainGenerator::kDefaultCaption);
}

void UnloadImageTextures(Ref<ImageInput> image)
{
    for (int32_t t = 0; t < image->textures->get_Count(); ++t)
        if (Live(image->textures->get_Item(t)))
            QuellinEngine::Resources::UnloadAsset(image->textures->get_Item(t));
}

void BindImage(Ref<ImageInput> image, Ref<TerrainTile> tile, Rect rect)
{
    for (int32_t t = 0; t < image->textures->get_Count(); ++t)
        image->UpdatePixelSize(tile, t, rect);
}
} // namespace

void TerrainGenerator::RemoveUnselectedEntries(Ref<ColorRangeSet> choice)
{
    int32_t i = 0;
    while (i < choice->ranges->get_Count())
    {
        if (!choice->ranges->get_Item(i)->selected)
            choice->RemoveRange(i);
        else
            ++i;
    }
}

void TerrainGenerator::RemoveDisabledCurves(Ref<List<Ref<TerrainCurve>>> curves)
{
    int32_t i = 0;
    while (i < curves->get_Count())
    {
        if (!curves->get_Item(i)->viewEnabled)
            RemoveCurve(curves, i);
        else
            ++i;
    }
}

void TerrainGenerator::ClearPlacedObjects(Ref<ObjectItem> item)
{
    if (settings->parentToTile)
    {
        for (int32_t t = 0; t < terrainTiles->get_Count(); ++t)
        {
            Ref<TerrainTile> tile = terrainTiles->get_Item(t);
            if (!Live(tile->terrain))
                continue;
            Ref<Transform> parent = tile->terrain->get_transform();
            int32_t c = 0;
            while (c < parent->get_childCount())
            {
                Ref<Transform> child = parent->GetChild(c);
                if (System::String::Equals(child->get_name(), Str(kPlacedObjectName)))
                    QuellinEngine::Object::DestroyImmediate(child->get_gameObject());
                else
                    ++c;
            }
        }
        return;
    }
    if (!Live(item->parent) || !item->clearPlaced)
        return;
    Ref<Array<Ref<Transform>>> below = item->parent->GetComponentsInChildren<Transform>(true);
    Ref<GameObject> own = item->parent->get_gameObject();
    for (int32_t i = 0; i < below->get_Length(); ++i)
    {
        Ref<Transform> t = (*below)[i];
        if (Live(t) && !QuellinEngine::Object::op_Equality(t->get_gameObject(), own))
            QuellinEngine::Object::DestroyImmediate(t->get_gameObject());
    }
}

void TerrainGenerator::BindImageToArea(Ref<ImageInput> image)
{
    if (image->sizeMode != 1 || !settings->useTerrainTiles)
        return;
    Ref<TerrainTile> first = terrainTiles->get_Item(0);
    Ref<TerrainArea> groupArea = layerGroups->get_Item(checkGroupIndex)->area;
    BindImage(image, first, groupArea->enabled ? groupArea->placementRect : first->area->placementRect);
}

void TerrainGenerator::CheckLayers(Text request, int32_t findIndex, bool includeInactive)
{
    const bool resizeSplat = Has(request, R::kResizeSplatOutputs);
    const bool clearCaptions = Has(request, R::kClearCaptions);
    const bool bindImages = Has(request, R::kBindImages);
    const bool prune = Has(request, R::kPrune);
    const bool recordProfiles = Has(request, R::kRecordProfiles);
    const bool unload = Has(request, R::kUnloadTextures);
    const bool collectChildren = Has(request, R::kCollectChildren);
    const bool setUpAreas = Has(request, R::kSetUpAreas);
    const bool clearObjects = Has(request, R::kClearObjects);
    const bool count = Has(request, R::kCount);
    const bool repair = Has(request, R::kRepair);
    const bool keepHeightsOption = request && request->Contains(Str(R::kKeepHeights));
    const bool clearMarks = Has(request, R::kClearMarks);
    const bool findFilter = Has(request, R::kFindFilter);
    const bool findMask = Has(request, R::kFindMask);
    const bool storeCurves = Has(request, R::kStoreCurves);
    const bool noteNormals = Has(request, R::kNoteNormals);
    if (count || repair)
    {
        ClearFilterReachMarks();
        ClearMaskReachMarks();
        ClearGroupUseMarks();
        settings->groupRefCount = settings->filterUseCount = settings->maskUseCount = 0;
    }
    const bool kindMarks = Has(request, R::kKind);
    int32_t requestedKind = 0;
    if (kindMarks)
    {
        const char* kinds[6] = {R::kKindHeights, R::kKindColorMap, R::kKindSplatMap,
                                R::kKindTrees,   R::kKindGrass,    R::kKindObjects};
        for (int32_t k = 0; k < 6; ++k)
            if (Has(request, kinds[k]))
            {
                requestedKind = k;
                break;
            }
    }
    const int32_t mode = Has(request, R::kKindMode) ? 1 : 0;
    int32_t options = 0;
    options |= unload ? kOptUnload : 0;
    options |= prune ? kOptPrune : 0;
    options |= recordProfiles ? kOptRecordProfiles : kOptNotRecording;
    options |= clearCaptions ? kOptClearCaptions : 0;
    options |= noteNormals ? kOptNoteNormals : 0;
    options |= clearMarks ? kOptClearMarks : 0;
    options |= findFilter ? kOptFindFilter : 0;
    options |= findMask ? kOptFindMask : 0;
    options |= storeCurves ? kOptStoreCurves : 0;

    for (checkGroupIndex = 0; checkGroupIndex < layerGroups->get_Count(); ++checkGroupIndex)
    {
        Ref<LayerGroup> g = layerGroups->get_Item(checkGroupIndex);
        if (setUpAreas)
        {
            if (settings->useTerrainTiles)
            {
                if (g->area->resolutionChoice == 0)
                    ChooseAreaOutput(terrainTiles->get_Item(0), g->area);
                SetupAreaGrid(terrainTiles->get_Item(0), g->area);
            }
            else
            {
                UseSnapAsTileSize(g->area);
                SetAreaGridToSnap(g->area);
            }
            g->area->placementRect = g->area->area;
            g->area->extentX = g->area->gridStepX;
            g->area->extentZ = g->area->gridStepY;
        }
        if (clearCaptions || clearMarks)
        {
            for (int32_t f = 0; f < g->folders->folders->get_Count(); ++f)
            {
                Ref<GroupEntry> folder = g->folders->folders->get_Item(f);
                if (clearCaptions)
                {
                    folder->caption = FixedCaption();
                    folder->markA = folder->markB = false;
                }
                if (clearMarks)
                    folder->foundMark = false;
            }
            if (clearMarks)
                g->area->secondOption = false;
        }
        checkLayerIndex = 0;
        while (checkLayerIndex < g->layers->get_Count())
        {
            Ref<GeneratorLayer> l = g->layers->get_Item(checkLayerIndex);
            if (prune)
            {
                bool remove = !l->active;
                if (!remove)
                    switch (l->kind)
                    {
                        case 0: remove = !generateHeights; break;
                        case 1: remove = !generateColorMap; break;
                        case 2: remove = !generateSplatMap; break;
                        case 3: remove = !generateTrees; break;
                        case 4: remove = !generateGrass; break;
                        case 5: remove = !generateObjects; break;
                        default: break;
                    }
                if (remove)
                {
                    const int32_t folder = FindFolderOfLayer(g, checkLayerIndex);
                    if (folder >= 0)
                        RemoveLayer(g, checkLayerIndex, folder,
                                    g->folders->folders->get_Item(folder)->indices->IndexOf(checkLayerIndex), true,
                                    true, false);
                    else
                        RemoveLayer(g, checkLayerIndex, 0, 0, false, true, false);
                    continue;
                }
                Ref<TerrainTile> first = terrainTiles->get_Count() > 0 ? terrainTiles->get_Item(0) : nullptr;
                Ref<QuellinEngine::TerrainData> data =
                    first && Live(first->terrain) ? first->terrain->get_terrainData() : nullptr;
                if (l->kind == 1)
                {
                    Ref<List<Ref<ColorRangeSet>>> sets = l->colorOutput->sets;
                    for (int32_t s = 0; s < sets->get_Count(); ++s)
                    {
                        Ref<ColorRangeSet> set = sets->get_Item(s);
                        int32_t j = 0;
                        while (j < set->ranges->get_Count())
                        {
                            if (!set->ranges->get_Item(j)->selected)
                            {
                                set->RemoveRange(j);
                                RemoveIndexFromSplatFilters(l->filterIndices, j);
                            }
                            else
                                ++j;
                        }
                    }
                }
                else if (l->kind == 2)
                {
                    Ref<SplatOutput> out = l->splatOutput;
                    const int32_t prototypes = Live(data) ? data->get_splatPrototypes()->get_Length() : 0;
                    int32_t j = 0;
                    while (j < out->prototypeIndices->get_Count())
                    {
                        if (!out->choice->enabled->get_Item(j) || out->prototypeIndices->get_Item(j) >= prototypes)
                        {
                            out->RemoveEntry(j);
                            RemoveIndexFromSplatFilters(l->filterIndices, j);
                        }
                        else
                            ++j;
                    }
                }
                else if (l->kind == 4)
                {
                    Ref<GrassOutput> out = l->grassOutput;
                    const int32_t prototypes = Live(data) ? data->get_detailPrototypes()->get_Length() : 0;
                    int32_t j = 0;
                    while (j < out->entries->get_Count())
                    {
                        if (!out->choice->enabled->get_Item(j) ||
                            out->entries->get_Item(j)->prototypeIndex >= prototypes)
                        {
                            out->RemoveEntry(j);
                            RemoveIndexFromSplatFilters(l->filterIndices, j);
                        }
                        else
                            ++j;
                    }
                }
            }
            if (resizeSplat && splatReferenceTile)
                l->splatOutput->ResizeSpreads(splatReferenceTile->splatTextures->get_Count());
            if (clearCaptions)
            {
                l->caption = FixedCaption();
                l->markA = l->markB = false;
                l->textB = Str("");
                l->treeOutput->placedCount = 0;
                l->objectOutput->placedCount = 0;
                for (int32_t e = 0; e < l->treeOutput->entries->get_Count(); ++e)
                    l->treeOutput->entries->get_Item(e)->placedCount = 0;
                for (int32_t i = 0; i < l->objectOutput->items->get_Count(); ++i)
                    l->objectOutput->items->get_Item(i)->placedCount = 0;
            }
            if (clearMarks)
            {
                l->runMark = false;
                l->treeOutput->runMark = l->treeOutput->foundMark = false;
                for (int32_t e = 0; e < l->treeOutput->entries->get_Count(); ++e)
                {
                    Ref<TreeEntry> entry = l->treeOutput->entries->get_Item(e);
                    entry->runMark = entry->foundMark = false;
                    entry->colorRanges->choice->runMark = false;
                }
                l->objectOutput->runMark = false;
                for (int32_t i = 0; i < l->objectOutput->items->get_Count(); ++i)
                    l->objectOutput->items->get_Item(i)->runMark = false;
            }
            if (!l->active && !includeInactive)
            {
                ++checkLayerIndex;
                continue;
            }
            if (keepHeightsOption && l->kind == 0)
            {
                if (l->heightCurve)
                    applyHeightCurve = true;
                keepHeights = true;
            }
            if (kindMarks)
                l->runMark = l->kind == requestedKind && mode == 0;

            Ref<List<Ref<TreeEntry>>> entries = l->treeOutput->entries;
            checkEntryIndex = 0;
            while (checkEntryIndex < entries->get_Count())
            {
                Ref<TreeEntry> entry = entries->get_Item(checkEntryIndex);
                if (prune)
                {
                    Ref<TerrainTile> first = terrainTiles->get_Item(0);
                    const int32_t prototypes =
                        Live(first->terrain) && Live(first->terrain->get_terrainData())
                            ? first->terrain->get_terrainData()->get_treePrototypes()->get_Length()
                            : 0;
                    if (!l->treeOutput->choice->enabled->get_Item(checkEntryIndex) ||
                        entry->prototypeIndex >= prototypes)
                    {
                        RemoveAllFilterRefs(entry->filterIndices);
                        entries->RemoveAt(checkEntryIndex);
                        l->treeOutput->choice->RemoveEntry(checkEntryIndex);
                        RemoveIndexFromSplatFilters(l->filterIndices, checkEntryIndex);
                        continue;
                    }
                    RemoveUnselectedEntries(entry->colorRanges);
                }
                checkInOutputEntry = 1;
                CheckFilterList(entry->filterIndices, findIndex, repair, count, includeInactive, bindImages, options);
                checkInOutputEntry = 0;
                ++checkEntryIndex;
            }

            if (l->kind == 5)
            {
                Ref<ObjectOutput> out = l->objectOutput;
                int32_t i = 0;
                while (i < out->items->get_Count())
                {
                    Ref<ObjectItem> item = out->items->get_Item(i);
                    if (prune && (!out->choice->enabled->get_Item(i) || !Live(item->prefab)))
                    {
                        RemoveObjectItem(out, i);
                        RemoveIndexFromSplatFilters(l->filterIndices, i);
                        continue;
                    }
                    if ((count || repair) && item->hasChildGroup)
                    {
                        if (item->childGroup >= 0 && item->childGroup < layerGroups->get_Count())
                        {
                            if (count)
                                ++settings->groupRefCount;
                            else
                                layerGroups->get_Item(item->childGroup)->usedMark = true;
                        }
                        else if (!count)
                        {
                            Log("Object item refers to missing layer group " + std::to_string(item->childGroup));
                            item->hasChildGroup = false;
                            item->childGroup = -1;
                        }
                    }
                    if (clearObjects && (includeInactive || (out->choice->enabled->get_Item(i) && generateObjects)))
                    {
                        if (collectChildren)
                            CollectChildEntries(item);
                        if (item->clearPlaced || includeInactive)
                            ClearPlacedObjects(item);
                    }
                    if (item->rotationSource->enabled && terrainTiles->get_Count() > 0)
                        BindImage(item->rotationSource->image, terrainTiles->get_Item(0), g->area->placementRect);
                    ++i;
                }
            }
            CheckFilterList(l->filterIndices, findIndex, repair, count, includeInactive, bindImages, options);
            ++checkLayerIndex;
        }
    }
    if (count || repair)
    {
        ReportUnusedGroups(repair);
        ReportUnusedFilters(repair);
        ReportUnusedMasks(repair);
    }
}

void TerrainGenerator::CheckFilterList(Ref<FilterIndexList> holder, int32_t findIndex, bool repair, bool count,
                                       bool includeInactive, bool bindImages, int32_t options)
{
    if (options & kOptClearMarks)
        holder->foundMark = false;
    Ref<List<int32_t>> list = holder->indices;
    checkFilterPosition = 0;
    while (checkFilterPosition < list->get_Count())
    {
        const int32_t index = list->get_Item(checkFilterPosition);
        if (count || repair)
        {
            if (index < 0 || index >= filters->get_Count())
            {
                Log("Filter index " + std::to_string(index) + " is outside the filter list");
                if (!count)
                {
                    RemoveFilterIndex(holder, checkFilterPosition);
                    continue;
                }
                ++checkFilterPosition;
                continue;
            }
        }
        Ref<TerrainFilter> f = filters->get_Item(index);
        if (options & kOptPrune)
        {
            if (!f->enabled)
            {
                RemoveFilterRef(checkFilterPosition, holder);
                continue;
            }
            RemoveUnselectedEntries(f->image->colorRanges);
            RemoveDisabledCurves(f->stages);
        }
        if (count || repair)
        {
            if (f->reachedMark)
            {
                Log("Filter " + std::to_string(index) + " is used more than once");
                if (repair)
                {
                    Ref<TerrainFilter> copy = CopyFilter(f, true);
                    filters->Add(copy);
                    list->set_Item(checkFilterPosition, filters->get_Count() - 1);
                    copy->reachedMark = true;
                    f = copy;
                }
            }
            else
            {
                f->reachedMark = true;
                ++settings->filterUseCount;
            }
        }
        if ((options & kOptFindFilter) && index == findIndex)
        {
            Ref<LayerGroup> g = layerGroups->get_Item(checkGroupIndex);
            const int32_t folder = FindFolderOfLayer(g, checkLayerIndex);
            if (folder >= 0)
                g->folders->folders->get_Item(folder)->foundMark = true;
            g->foundMark = true;
            Ref<GeneratorLayer> l = g->layers->get_Item(checkLayerIndex);
            l->runMark = true;
            if (checkInOutputEntry == 1)
            {
                l->treeOutput->foundMark = true;
                l->treeOutput->entries->get_Item(checkEntryIndex)->foundMark = true;
            }
            holder->foundMark = true;
            f->foundMark = true;
        }
        if (options & kOptStoreCurves)
            for (int32_t c = 0; c < f->stages->get_Count(); ++c)
                f->stages->get_Item(c)->StoreCurve();
        if (options & kOptClearMarks)
        {
            f->foundMark = false;
            f->maskIndices->foundMark = false;
        }
        if (options & kOptClearCaptions)
        {
            f->caption = FixedCaption();
            f->markA = f->markB = false;
        }
        if ((options & kOptNoteNormals) && f->enabled && !sampleNormals && f->sourceKind == 2)
            sampleNormals = true;
        if (f->enabled || includeInactive)
        {
            if (bindImages)
                BindImageToArea(f->image);
            if (options & kOptUnload)
                UnloadImageTextures(f->image);
            f->invertMasks = false;
            Ref<List<int32_t>> maskList = f->maskIndices->indices;
            checkMaskPosition = 0;
            while (checkMaskPosition < maskList->get_Count())
            {
                const int32_t mi = maskList->get_Item(checkMaskPosition);
                if (count || repair)
                {
                    if (mi < 0 || mi >= masks->get_Count())
                    {
                        Log("Mask index " + std::to_string(mi) + " is outside the mask list");
                        if (!count)
                        {
                            RemoveMaskIndex(f->maskIndices, checkMaskPosition);
                            continue;
                        }
                        ++checkMaskPosition;
                        continue;
                    }
                }
                Ref<TerrainMask> m = masks->get_Item(mi);
                if (options & kOptPrune)
                {
                    if (!m->enabled)
                    {
                        RemoveMaskRef(checkMaskPosition, f->maskIndices);
                        continue;
                    }
                    RemoveDisabledCurves(m->stages);
                    RemoveUnselectedEntries(m->image->colorRanges);
                }
                if (count || repair)
                {
                    if (m->reachedMark)
                    {
                        Log("Mask " + std::to_string(mi) + " is used more than once");
                        if (repair)
                        {
                            Ref<TerrainMask> copy = CopyMask(m);
                            masks->Add(copy);
                            maskList->set_Item(checkMaskPosition, masks->get_Count() - 1);
                            copy->reachedMark = true;
                            m = copy;
                        }
                    }
                    else
                    {
                        m->reachedMark = true;
                        if (f->reachedMark)
                            ++settings->maskUseCount;
                    }
                }
                if ((options & kOptFindMask) && mi == findIndex)
                {
                    Ref<LayerGroup> g = layerGroups->get_Item(checkGroupIndex);
                    const int32_t folder = FindFolderOfLayer(g, checkLayerIndex);
                    if (folder >= 0)
                        g->folders->folders->get_Item(folder)->foundMark = true;
                    g->foundMark = true;
                    Ref<GeneratorLayer> l = g->layers->get_Item(checkLayerIndex);
                    l->runMark = true;
                    if (checkInOutputEntry == 1)
                    {
                        l->treeOutput->foundMark = true;
                        l->treeOutput->entries->get_Item(checkEntryIndex)->foundMark = true;
                    }
                    holder->foundMark = true;
                    f->maskIndices->foundMark = true;
                    m->foundMark = true;
                    f->foundMark = true;
                }
                if (options & kOptStoreCurves)
                {
                    m->curveA->StoreCurve();
                    m->curveB->StoreCurve();
                }
                if (options & kOptClearMarks)
                    m->foundMark = false;
                if ((options & kOptNoteNormals) && m->enabled && !sampleNormals && m->sourceKind == 2)
                    sampleNormals = true;
                if (options & kOptClearCaptions)
                {
                    m->caption = FixedCaption();
                    m->markA = m->markB = false;
                }
                if (m->enabled || includeInactive)
                {
                    if (bindImages)
                        BindImageToArea(m->image);
                    if (m->profileMode == 0)
                        f->invertMasks = true;
                    else if ((options & kOptRecordProfiles) && (!Live(profileFilter) || !profileFilter->recordProfile))
                    {
                        // Without a profile filter nothing is being recorded yet.
                        Ref<LayerGroup> g = layerGroups->get_Item(checkGroupIndex);
                        Ref<TerrainTile> first = terrainTiles->get_Item(0);
                        const float n = areaSpansTiles ? g->area->area.get_width() / g->area->gridStepX + 1
                                                       : first->size.x / first->area->gridStepX + 2;
                        f->latestValue = Array<float>::New(1);
                        f->rowProfile = Array<float>::New(int32_t(n));
                        f->profileIndex = 4097;
                        f->recordProfile = true;
                    }
                    if (options & kOptUnload)
                        UnloadImageTextures(m->image);
                }
                ++checkMaskPosition;
            }
        }
        ++checkFilterPosition;
    }
}
} // namespace Game::ScriptAssembly
