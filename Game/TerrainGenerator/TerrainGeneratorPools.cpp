// The filter and mask pools and the index lists that reference them, the list operations of the
// layers' output records, and the bulk flag operations of the host's list headers.
#include "Game/ScriptAssembly/RecordLists.h"
#include "Game/ScriptAssembly/ScriptAssemblyRecords.h"
#include "Game/TerrainGenerator/TerrainGenerator.h"
#include "Game/TerrainGenerator/TerrainGeneratorShared.h"

namespace Game::ScriptAssembly
{
using namespace Generator;

void TerrainGenerator::AddFilter(int32_t position, Ref<FilterIndexList> holder)
{
    Ref<TerrainFilter> filter = TerrainFilter::New();
    filters->Add(filter);
    holder->indices->Insert(position, filters->get_Count() - 1);
    if (terrainTiles->get_Count() > 1)
        filter->image->sizeMode = 1;
    holder->UpdateCaption();
}

void TerrainGenerator::RemoveFilterRef(int32_t position, Ref<FilterIndexList> holder)
{
    if (holder->indices->get_Count() == 0)
        return;
    const int32_t i = holder->indices->get_Item(position);
    RemoveAllMaskRefs(filters->get_Item(i));
    SwapFilters(i, filters->get_Count() - 1, false);
    filters->RemoveAt(filters->get_Count() - 1);
    holder->indices->RemoveAt(position);
    ReplaceNewFilterIndex(i);
    holder->UpdateCaption();
}

void TerrainGenerator::RemoveAllFilterRefs(Ref<FilterIndexList> holder)
{
    const int32_t count = holder->indices->get_Count();
    for (int32_t i = 0; i < count; ++i)
        RemoveFilterRef(0, holder);
}

void TerrainGenerator::RemoveFilterIndex(Ref<FilterIndexList> holder, int32_t position)
{
    holder->indices->RemoveAt(position);
    holder->UpdateCaption();
}

void TerrainGenerator::RemoveFilter(int32_t index)
{
    SwapFilters(index, filters->get_Count() - 1, false);
    filters->RemoveAt(filters->get_Count() - 1);
    ReplaceNewFilterIndex(index);
}

void TerrainGenerator::SwapFilters(int32_t a, int32_t b, bool highlight)
{
    SwapListItems(filters, a, b);
    if (highlight)
    {
        filters->get_Item(a)->displayColor = Highlighted(filters->get_Item(a)->displayColor);
        filters->get_Item(b)->displayColor = Highlighted(filters->get_Item(b)->displayColor);
    }
}

void TerrainGenerator::SwapFilterRefs(Ref<FilterIndexList> holderA, int32_t a, Ref<FilterIndexList> holderB, int32_t b)
{
    if (b < 0 || b >= holderB->indices->get_Count())
        return;
    SwapFilters(holderA->indices->get_Item(a), holderB->indices->get_Item(b), true);
}

void TerrainGenerator::AddMask(int32_t position, Ref<LayerIndexList> holder)
{
    Ref<TerrainMask> mask = TerrainMask::New();
    masks->Add(mask);
    holder->indices->Insert(position, masks->get_Count() - 1);
    if (terrainTiles->get_Count() > 1)
        mask->image->sizeMode = 1;
    holder->UpdateCaption();
}

void TerrainGenerator::RemoveMaskRef(int32_t position, Ref<LayerIndexList> holder)
{
    if (holder->indices->get_Count() == 0)
        return;
    const int32_t i = holder->indices->get_Item(position);
    SwapMasks(i, masks->get_Count() - 1, false);
    masks->RemoveAt(masks->get_Count() - 1);
    holder->indices->RemoveAt(position);
    ReplaceNewMaskIndex(i);
    holder->UpdateCaption();
}

void TerrainGenerator::RemoveAllMaskRefs(Ref<TerrainFilter> filter)
{
    const int32_t count = filter->maskIndices->indices->get_Count();
    for (int32_t i = 0; i < count; ++i)
        RemoveMaskRef(0, filter->maskIndices);
}

void TerrainGenerator::RemoveMaskIndex(Ref<LayerIndexList> holder, int32_t position)
{
    holder->indices->RemoveAt(position);
    holder->UpdateCaption();
}

void TerrainGenerator::RemoveMask(int32_t index)
{
    SwapMasks(index, masks->get_Count() - 1, false);
    masks->RemoveAt(masks->get_Count() - 1);
    ReplaceNewMaskIndex(index);
}

void TerrainGenerator::SwapMasks(int32_t a, int32_t b, bool highlight)
{
    SwapListItems(masks, a, b);
    if (highlight)
    {
        masks->get_Item(a)->displayColor = Highlighted(masks->get_Item(a)->displayColor);
        masks->get_Item(b)->displayColor = Highlighted(masks->get_Item(b)->displayColor);
    }
}

void TerrainGenerator::SwapMaskRefs(Ref<LayerIndexList> holderA, int32_t a, Ref<LayerIndexList> holderB, int32_t b)
{
    if (b < 0 || b >= holderB->indices->get_Count())
        return;
    SwapMasks(holderA->indices->get_Item(a), holderB->indices->get_Item(b), true);
}

void TerrainGenerator::InsertCurve(Ref<List<Ref<TerrainCurve>>> list, int32_t index, bool copyPrevious)
{
    if (copyPrevious)
    {
        list->Insert(index, CopyCurve(list->get_Item(index - 1)));
        return;
    }
    Ref<TerrainCurve> curve = TerrainCurve::New();
    list->Insert(index, curve);
    curve->curve = AnimationCurve::Linear(0, 0, 1, 0);
    curve->storedCurve = AnimationCurve::New(curve->curve->get_keys());
}

void TerrainGenerator::RemoveCurve(Ref<List<Ref<TerrainCurve>>> list, int32_t index)
{
    if (list->get_Count() > 0)
        list->RemoveAt(index);
}

void TerrainGenerator::SwapCurves(Ref<List<Ref<TerrainCurve>>> list, int32_t a, int32_t b)
{
    SwapListItems(list, a, b);
}

void TerrainGenerator::InsertShapeRecord(Ref<List<Ref<ShapeRecord>>> list, int32_t index)
{
    list->Insert(index, ShapeRecord::New());
}

void TerrainGenerator::RemoveShapeRecord(Ref<List<Ref<ShapeRecord>>> list, int32_t index)
{
    list->RemoveAt(index);
}

void TerrainGenerator::InsertObjectItem(Ref<ObjectOutput> output, int32_t index)
{
    output->items->Insert(index, ObjectItem::New());
    output->choice->InsertEntry(index, 50.0f);
    output->UpdateCaption();
}

void TerrainGenerator::RemoveObjectItem(Ref<ObjectOutput> output, int32_t index)
{
    if (output->items->get_Count() == 0)
        return;
    Ref<ObjectItem> item = output->items->get_Item(index);
    if (item->hasChildGroup)
        RemoveLayerGroup(item->childGroup);
    output->items->Remove(item);
    output->choice->RemoveEntry(index);
    output->UpdateCaption();
}

void TerrainGenerator::RemoveAllObjectItems(Ref<ObjectOutput> output)
{
    const int32_t count = output->items->get_Count();
    for (int32_t i = 0; i < count; ++i)
        RemoveObjectItem(output, output->items->get_Count() - 1);
}

namespace
{
// Exchanges the elements and both parallel lists of two choices, then rebuilds the choices.
template<class T>
void SwapAcross(Ref<List<T>> listA, int32_t a, Ref<List<T>> listB, int32_t b, Ref<WeightedChoice> choiceA,
                Ref<WeightedChoice> choiceB)
{
    T first = listA->get_Item(a);
    listA->set_Item(a, listB->get_Item(b));
    listB->set_Item(b, first);
}

void SwapChoices(Ref<WeightedChoice> choiceA, int32_t a, Ref<WeightedChoice> choiceB, int32_t b,
                 Ref<System::Object> ownerA, Ref<System::Object> ownerB)
{
    const float weight = choiceA->weights->get_Item(a);
    choiceA->weights->set_Item(a, choiceB->weights->get_Item(b));
    choiceB->weights->set_Item(b, weight);
    const bool enabled = choiceA->enabled->get_Item(a);
    choiceA->enabled->set_Item(a, choiceB->enabled->get_Item(b));
    choiceB->enabled->set_Item(b, enabled);
    choiceA->BuildCurve();
    if (!ScriptLanguage::Dynamic::Equal(ownerA, ownerB))
        choiceB->BuildCurve();
}
} // namespace

void TerrainGenerator::SwapObjectItems(Ref<ObjectOutput> outputA, int32_t a, Ref<ObjectOutput> outputB, int32_t b)
{
    SwapAcross(outputA->items, a, outputB->items, b, outputA->choice, outputB->choice);
    outputA->items->get_Item(a)->displayColor = ItemHighlighted(outputA->items->get_Item(a)->displayColor);
    outputB->items->get_Item(b)->displayColor = ItemHighlighted(outputB->items->get_Item(b)->displayColor);
    SwapChoices(outputA->choice, a, outputB->choice, b, outputA, outputB);
}

void TerrainGenerator::SwapTreeItems(Ref<TreeOutput> outputA, int32_t a, Ref<TreeOutput> outputB, int32_t b)
{
    SwapAcross(outputA->entries, a, outputB->entries, b, outputA->choice, outputB->choice);
    outputA->entries->get_Item(a)->displayColor = TreeHighlighted(outputA->entries->get_Item(a)->displayColor);
    outputB->entries->get_Item(b)->displayColor = TreeHighlighted(outputB->entries->get_Item(b)->displayColor);
    SwapChoices(outputA->choice, a, outputB->choice, b, outputA, outputB);
}

void TerrainGenerator::SwapColorRanges(Ref<ColorRangeSet> setA, int32_t a, Ref<ColorRangeSet> setB, int32_t b)
{
    SwapAcross(setA->ranges, a, setB->ranges, b, setA->choice, setB->choice);
    setA->ranges->get_Item(a)->displayColor = Highlighted(setA->ranges->get_Item(a)->displayColor);
    setB->ranges->get_Item(b)->displayColor = Highlighted(setB->ranges->get_Item(b)->displayColor);
    SwapChoices(setA->choice, a, setB->choice, b, setA, setB);
    setA->BuildCurves();
    if (!ScriptLanguage::Dynamic::Equal(setA, setB))
        setB->BuildCurves();
    if (setA->initialFlag)
        setA->ranges->get_Item(a)->rangeFlag = true;
    if (setB->initialFlag)
        setB->ranges->get_Item(b)->rangeFlag = true;
}

namespace
{
inline void SetFlag(bool& flag, bool toggle, bool master)
{
    flag = toggle ? !flag : master;
}
} // namespace

void TerrainGenerator::SetFilterRefsFlagA(Ref<FilterIndexList> holder, bool toggle)
{
    for (int32_t i = 0; i < holder->indices->get_Count(); ++i)
        SetFlag(filters->get_Item(holder->indices->get_Item(i))->enabled, toggle, holder->flagA);
}

void TerrainGenerator::SetFilterRefsFlagB(Ref<FilterIndexList> holder, bool toggle)
{
    for (int32_t i = 0; i < holder->indices->get_Count(); ++i)
        SetFlag(filters->get_Item(holder->indices->get_Item(i))->secondFlag, toggle, holder->flagB);
}

void TerrainGenerator::SetMaskRefsFlagA(Ref<LayerIndexList> holder, bool toggle)
{
    for (int32_t i = 0; i < holder->indices->get_Count(); ++i)
        SetFlag(masks->get_Item(holder->indices->get_Item(i))->enabled, toggle, holder->flagB);
}

void TerrainGenerator::SetMaskRefsFlagB(Ref<LayerIndexList> holder, bool toggle)
{
    // A mask's second leading flag.
    for (int32_t i = 0; i < holder->indices->get_Count(); ++i)
        SetFlag(masks->get_Item(holder->indices->get_Item(i))->flagA, toggle, holder->flagC);
}

void TerrainGenerator::SetAllTilesActive(bool toggle)
{
    for (int32_t i = 0; i < terrainTiles->get_Count(); ++i)
        SetFlag(terrainTiles->get_Item(i)->active, toggle, activateAllTiles);
}

void TerrainGenerator::SetAllTilesExpanded(bool toggle)
{
    for (int32_t i = 0; i < terrainTiles->get_Count(); ++i)
        SetFlag(terrainTiles->get_Item(i)->expanded, toggle, expandAllTiles);
}

void TerrainGenerator::SetAllMeshSourcesIncluded(bool toggle)
{
    for (int32_t i = 0; i < meshSources->get_Count(); ++i)
        SetFlag(meshSources->get_Item(i)->included, toggle, includeAllMeshSources);
}

void TerrainGenerator::SetAllMeshSourcesExpanded(bool toggle)
{
    for (int32_t i = 0; i < meshSources->get_Count(); ++i)
        SetFlag(meshSources->get_Item(i)->expanded, toggle, expandAllMeshSources);
}

namespace
{
void SetChoiceFlags(Ref<WeightedChoice> choice, bool toggle, bool master)
{
    for (int32_t i = 0; i < choice->enabled->get_Count(); ++i)
        choice->enabled->set_Item(i, toggle ? !choice->enabled->get_Item(i) : master);
}
} // namespace

void TerrainGenerator::SetAllTreeWeightsFlag(Ref<TreeOutput> output, bool toggle)
{
    SetChoiceFlags(output->choice, toggle, output->allWeightsFlag);
    output->choice->BuildCurve();
}

void TerrainGenerator::SetAllTreeItemsFlag(Ref<TreeOutput> output, bool toggle)
{
    for (int32_t i = 0; i < output->entries->get_Count(); ++i)
        SetFlag(output->entries->get_Item(i)->flagA, toggle, output->allEntriesFlag);
}

void TerrainGenerator::SetAllObjectWeightsFlag(Ref<ObjectOutput> output, bool toggle)
{
    SetChoiceFlags(output->choice, toggle, output->allWeightsFlag);
    output->choice->BuildCurve();
}

void TerrainGenerator::SetAllObjectItemsFlag(Ref<ObjectOutput> output, bool toggle)
{
    for (int32_t i = 0; i < output->items->get_Count(); ++i)
        SetFlag(output->items->get_Item(i)->randomJitter, toggle, output->allEntriesFlag);
}

void TerrainGenerator::SetAllRangeWeightsFlag(Ref<ColorRangeSet> set, bool toggle)
{
    SetChoiceFlags(set->choice, toggle, set->allWeightsFlag);
}

void TerrainGenerator::SetAllSplatTexturesFlag(Ref<TerrainTile> tile, bool toggle)
{
    for (int32_t i = 0; i < tile->splatTextures->get_Count(); ++i)
        SetFlag(tile->splatTextures->get_Item(i)->enabled, toggle, tile->allSplatTexturesFlag);
}

void TerrainGenerator::SetAllSettingsSplatTexturesFlag(Ref<TerrainTile> tile, bool toggle)
{
    Ref<Array<Ref<SplatTextureEntry>>> entries = settings->splatTextures;
    for (int32_t i = 0; i < entries->get_Length(); ++i)
        SetFlag((*entries)[i]->enabled, toggle, tile->allSplatTexturesFlag);
}

void TerrainGenerator::SetAllTreePrototypesFlag(Ref<TerrainTile> tile, bool toggle)
{
    for (int32_t i = 0; i < tile->treePrototypes->get_Count(); ++i)
        SetFlag(tile->treePrototypes->get_Item(i)->enabled, toggle, tile->allTreePrototypesFlag);
}

void TerrainGenerator::SetAllDetailPrototypesFlag(Ref<TerrainTile> tile, bool toggle)
{
    for (int32_t i = 0; i < tile->detailPrototypes->get_Count(); ++i)
        SetFlag(tile->detailPrototypes->get_Item(i)->usePrototypeMesh, toggle, tile->allDetailPrototypesFlag);
}
} // namespace Game::ScriptAssembly
