#include "Game/ScriptAssembly/GrassOutput.h"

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

SCRIPT_REFLECT(Game::ScriptAssembly::GrassOutput, "Game.ScriptAssembly", SCRIPT_FIELD(flagA), SCRIPT_FIELD(flagB),
               SCRIPT_FIELD(displayColor), SCRIPT_FIELD(factor), SCRIPT_FIELD(caption), SCRIPT_FIELD(blendWidths),
               SCRIPT_FIELD(blendMode), SCRIPT_FIELD(curveUtility), SCRIPT_FIELD(curves), SCRIPT_FIELD(entries),
               SCRIPT_FIELD(choice), SCRIPT_FIELD(entryAmounts), SCRIPT_METHOD(InsertEntry), SCRIPT_METHOD(RemoveEntry),
               SCRIPT_METHOD(ClearEntries), SCRIPT_METHOD(SwapEntries), SCRIPT_METHOD(BuildBlendCurves),
               SCRIPT_METHOD(UpdateCaption), SCRIPT_SERIALIZABLE);

namespace Game::ScriptAssembly
{
void GrassOutput::ctor()
{
    caption = "Grass"_s;
    blendWidths = List<float>::New();
    curveUtility = CurveUtility::New();
    curves = List<Ref<TerrainCurve>>::New();
    entries = List<Ref<GrassOutputEntry>>::New();
    choice = WeightedChoice::New();
    entryAmounts = List<float>::New();
    InsertEntry(0);
}

void GrassOutput::InsertEntry(int32_t index)
{
    entries->Insert(index, GrassOutputEntry::New());
    entryAmounts->Insert(index, 0.0f);
    curves->Insert(index, TerrainCurve::New());
    blendWidths->Insert(index, 0.5f);
    choice->InsertEntry(index, 50.0f);
    BuildBlendCurves();
    UpdateCaption();
}

void GrassOutput::RemoveEntry(int32_t index)
{
    if (entries->get_Count() == 0)
        return;
    entries->RemoveAt(index);
    entryAmounts->RemoveAt(index);
    choice->RemoveEntry(index);
    blendWidths->RemoveAt(index);
    curves->RemoveAt(index);
    BuildBlendCurves();
    UpdateCaption();
}

void GrassOutput::ClearEntries()
{
    entries->Clear();
    entryAmounts->Clear();
    choice->ClearEntries();
    blendWidths->Clear();
    curves->Clear();
    BuildBlendCurves();
    UpdateCaption();
}

bool GrassOutput::SwapEntries(int32_t a, int32_t b)
{
    if (b < 0 || b >= entries->get_Count())
        return false;
    SwapListItems(entries, a, b);
    SwapListItems(choice->weights, a, b);
    SwapListItems(choice->enabled, a, b);
    BuildBlendCurves();
    return true;
}

void GrassOutput::BuildBlendCurves()
{
    Game::ScriptAssembly::BuildBlendCurves(curves, choice->enabled, blendWidths, blendMode, curveUtility);
}

void GrassOutput::UpdateCaption()
{
    const int32_t count = entries->get_Count();
    caption = count < 2
                  ? "Grass"_s
                  : System::String::Concat("Grass entries ("_s, System::String::FromUTF8(std::to_string(count)), ")"_s);
}
} // namespace Game::ScriptAssembly
