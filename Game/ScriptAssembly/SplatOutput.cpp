#include "Game/ScriptAssembly/SplatOutput.h"

#include "Game/ScriptAssembly/RecordLists.h"
#include "Game/ScriptAssembly/ScriptAssemblyRecords.h"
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

SCRIPT_REFLECT(Game::ScriptAssembly::SplatOutput, "Game.ScriptAssembly", SCRIPT_FIELD(flagA), SCRIPT_FIELD(flagB),
               SCRIPT_FIELD(displayColor), SCRIPT_FIELD(factor), SCRIPT_FIELD(blendWidths), SCRIPT_FIELD(allSpreadFlag),
               SCRIPT_FIELD(caption), SCRIPT_FIELD(blendMode), SCRIPT_FIELD(entryCurves), SCRIPT_FIELD(curveUtility),
               SCRIPT_FIELD(prototypeIndices), SCRIPT_FIELD(choice), SCRIPT_FIELD(entryNames), SCRIPT_FIELD(spreads),
               SCRIPT_METHOD(ResizeSpreads), SCRIPT_METHOD(SetAllSpreadFlags), SCRIPT_METHOD(InsertEntry),
               SCRIPT_METHOD(RemoveEntry), SCRIPT_METHOD(ClearEntries), SCRIPT_METHOD(SwapEntries),
               SCRIPT_METHOD(BuildBlendCurves), SCRIPT_METHOD(UpdateCaption), SCRIPT_SERIALIZABLE);

namespace Game::ScriptAssembly
{
void SplatOutput::ctor()
{
    blendWidths = List<float>::New();
    caption = "Splat"_s;
    entryCurves = List<Ref<TerrainCurve>>::New();
    curveUtility = CurveUtility::New();
    prototypeIndices = List<int32_t>::New();
    choice = WeightedChoice::New();
    entryNames = List<Text>::New();
    spreads = List<Ref<SplatSpread>>::New();
    InsertEntry(0, 0, 0);
    InsertEntry(1, 1, 0);
    InsertEntry(2, 2, 0);
}

void SplatOutput::ResizeSpreads(int32_t n)
{
    while (spreads->get_Count() < prototypeIndices->get_Count())
        spreads->Add(SplatSpread::New(n));
    while (spreads->get_Count() > prototypeIndices->get_Count())
        spreads->RemoveAt(spreads->get_Count() - 1);
    for (int32_t i = 0; i < spreads->get_Count(); ++i)
    {
        Ref<List<float>> weights = spreads->get_Item(i)->weights;
        while (weights->get_Count() < n)
            weights->Add(0.0f);
        while (weights->get_Count() > n)
            weights->RemoveAt(weights->get_Count() - 1);
    }
}

void SplatOutput::SetAllSpreadFlags(bool toggle)
{
    for (int32_t i = 0; i < spreads->get_Count(); ++i)
    {
        Ref<SplatSpread> spread = spreads->get_Item(i);
        spread->expanded = toggle ? !spread->expanded : allSpreadFlag;
    }
    if (!toggle)
        allSpreadFlag = !allSpreadFlag;
}

void SplatOutput::InsertEntry(int32_t index, int32_t prototype, int32_t n)
{
    prototypeIndices->Insert(index, prototype);
    entryCurves->Insert(index, TerrainCurve::New());
    blendWidths->Insert(index, 0.5f);
    choice->InsertEntry(index, 50.0f);
    entryNames->Insert(index, "Splat entry"_s);
    spreads->Insert(index, SplatSpread::New(n));
    BuildBlendCurves();
    UpdateCaption();
}

void SplatOutput::RemoveEntry(int32_t index)
{
    if (prototypeIndices->get_Count() == 0)
        return;
    prototypeIndices->RemoveAt(index);
    blendWidths->RemoveAt(index);
    entryCurves->RemoveAt(index);
    choice->RemoveEntry(index);
    entryNames->RemoveAt(index);
    spreads->RemoveAt(index);
    BuildBlendCurves();
    UpdateCaption();
}

void SplatOutput::ClearEntries()
{
    prototypeIndices->Clear();
    blendWidths->Clear();
    entryCurves->Clear();
    choice->ClearEntries();
    entryNames->Clear();
    spreads->Clear();
    BuildBlendCurves();
    UpdateCaption();
}

void SplatOutput::SwapEntries(int32_t a, int32_t b)
{
    if (b < 0 || b >= prototypeIndices->get_Count())
        return;
    SwapListItems(prototypeIndices, a, b);
    SwapListItems(spreads, a, b);
    choice->SwapEntries(a, b);
    BuildBlendCurves();
}

void SplatOutput::BuildBlendCurves()
{
    Game::ScriptAssembly::BuildBlendCurves(entryCurves, choice->enabled, blendWidths, blendMode, curveUtility);
}

void SplatOutput::UpdateCaption()
{
    const int32_t count = prototypeIndices->get_Count();
    caption = count < 2
                  ? "Splat"_s
                  : System::String::Concat("Splat entries ("_s, System::String::FromUTF8(std::to_string(count)), ")"_s);
}
} // namespace Game::ScriptAssembly
