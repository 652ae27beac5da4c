#include "Game/ScriptAssembly/TreeOutput.h"

#include "Game/ScriptAssembly/RecordLists.h"
#include "Game/ScriptAssembly/ScriptAssemblyRecords.h"
#include "Game/TerrainGenerator/TerrainGenerator.h"
#include <cmath>
#include <string>

#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Mathf.h"
#include "ScriptAPI/Random.h"
#include "scriptrt/IO.h"
#include "scriptrt/Reflect.h"
#include "Kits/Packages/ScriptLanguage/Dynamic.h"
#include "ScriptAPI/Renderer.h"
#include "scriptrt/AppDomain.h"
#include "scriptrt/Box.h"
#include "scriptrt/Reflection.h"
#include "scriptrt/Streams.h"

SCRIPT_REFLECT(Game::ScriptAssembly::TreeOutput, "Game.ScriptAssembly", SCRIPT_FIELD(displayColor), SCRIPT_FIELD(flagA),
               SCRIPT_FIELD(factor), SCRIPT_FIELD(flagB), SCRIPT_FIELD(flagC), SCRIPT_FIELD(allWeightsFlag),
               SCRIPT_FIELD(allEntriesFlag), SCRIPT_FIELD(caption), SCRIPT_FIELD(scaleFactor), SCRIPT_FIELD(entries),
               SCRIPT_FIELD(choice), SCRIPT_FIELD(placedCount), SCRIPT_FIELD(runMark), SCRIPT_FIELD(foundMark),
               SCRIPT_METHOD(CopyPlacementSettings), SCRIPT_METHOD(CopyBoxSettings),
               SCRIPT_METHOD_SIG(InsertEntry, void(int32_t)),
               SCRIPT_METHOD_SIG(InsertEntry,
                                 void(int32_t, scriptrt::Ref<Game::ScriptAssembly::TerrainGenerator>, bool)),
               SCRIPT_METHOD(RemoveEntry), SCRIPT_METHOD(RemoveAllEntries), SCRIPT_METHOD(SwapEntries),
               SCRIPT_METHOD(UpdateCaption), SCRIPT_SERIALIZABLE);

namespace Game::ScriptAssembly
{
void TreeOutput::ctor()
{
    caption = "Tree (0)"_s;
    entries = List<Ref<TreeEntry>>::New();
    choice = WeightedChoice::New();
}

namespace
{
void Highlight(Ref<TreeEntry> entry)
{
    if (entry->displayColor.r < 1.5f)
        entry->displayColor = entry->displayColor + Color(0.5f, 0.5f, 0.5f, 0);
}
} // namespace

void TreeOutput::CopyPlacementSettings(Ref<TreeEntry> source, int32_t sourceIndex, bool all)
{
    for (int32_t i = 0; i < entries->get_Count(); ++i)
    {
        if (!choice->enabled->get_Item(i) && !all)
            continue;
        Ref<TreeEntry> entry = entries->get_Item(i);
        if (i != sourceIndex)
        {
            entry->placeFlagA = source->placeFlagA;
            entry->placeFlagB = source->placeFlagB;
            entry->widthMin = source->widthMin;
            entry->widthMax = source->widthMax;
            entry->heightMin = source->heightMin;
            entry->heightMax = source->heightMax;
            entry->heightOffset = source->heightOffset;
            entry->widthSpread = source->widthSpread;
            entry->randomOffset = source->randomOffset;
            entry->groundProbe = source->groundProbe;
            entry->probeLayerMask = source->probeLayerMask;
            entry->probeDistance = source->probeDistance;
            entry->probeHeight = source->probeHeight;
            entry->probeRadius = source->probeRadius;
            entry->probeDirection = source->probeDirection;
            entry->probeRay = source->probeRay;
        }
        Highlight(entry);
    }
}

void TreeOutput::CopyBoxSettings(Ref<TreeEntry> source, int32_t sourceIndex, bool all)
{
    for (int32_t i = 0; i < entries->get_Count(); ++i)
    {
        if (!choice->enabled->get_Item(i) && !all)
            continue;
        Ref<TreeEntry> entry = entries->get_Item(i);
        if (i != sourceIndex)
        {
            entry->boxSize = source->boxSize;
            entry->boxList = source->boxList;
            entry->boxValueA = source->boxValueA;
            entry->boxValueB = source->boxValueB;
            entry->boxByScale = source->boxByScale;
            entry->boxByOutput = source->boxByOutput;
        }
        Highlight(entry);
    }
}

void TreeOutput::InsertEntry(int32_t index)
{
    entries->Insert(index, TreeEntry::New());
    choice->InsertEntry(index, 50.0f);
    UpdateCaption();
}

void TreeOutput::InsertEntry(int32_t index, Ref<TerrainGenerator> generator, bool withFilter)
{
    entries->Insert(index, TreeEntry::New(generator, withFilter));
    choice->InsertEntry(index, 50.0f);
    UpdateCaption();
}

void TreeOutput::RemoveEntry(int32_t index, Ref<TerrainGenerator> generator)
{
    if (entries->get_Count() == 0)
        return;
    generator->RemoveAllFilterRefs(entries->get_Item(index)->filterIndices);
    entries->RemoveAt(index);
    choice->RemoveEntry(index);
    UpdateCaption();
}

void TreeOutput::RemoveAllEntries(Ref<TerrainGenerator> generator)
{
    const int32_t count = entries->get_Count();
    for (int32_t i = 0; i < count; ++i)
        RemoveEntry(entries->get_Count() - 1, generator);
}

void TreeOutput::SwapEntries(int32_t a, int32_t b)
{
    if (b < 0 || b >= entries->get_Count())
        return;
    SwapListItems(entries, a, b);
    Highlight(entries->get_Item(a));
    Highlight(entries->get_Item(b));
    choice->SwapEntries(a, b);
}

void TreeOutput::UpdateCaption()
{
    const int32_t count = entries->get_Count();
    caption = System::String::Concat(count < 2 ? "Tree ("_s : "Trees ("_s,
                                     System::String::FromUTF8(std::to_string(count)), ")"_s);
}
} // namespace Game::ScriptAssembly
