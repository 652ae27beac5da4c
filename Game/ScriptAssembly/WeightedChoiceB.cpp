#include "Game/ScriptAssembly/WeightedChoiceB.h"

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

SCRIPT_REFLECT(Game::ScriptAssembly::WeightedChoiceB, "Game.ScriptAssembly", SCRIPT_FIELD(weights),
               SCRIPT_FIELD(midpoints), SCRIPT_FIELD(enabled), SCRIPT_FIELD(labels), SCRIPT_FIELD(total),
               SCRIPT_FIELD(enabledCount), SCRIPT_FIELD(selectionCurve), SCRIPT_FIELD(curveUtility),
               SCRIPT_METHOD(BuildCurve), SCRIPT_METHOD(InsertEntry), SCRIPT_METHOD(RemoveEntry),
               SCRIPT_METHOD(ClearEntries), SCRIPT_METHOD(SwapEntries), SCRIPT_METHOD(PadMidpoints),
               SCRIPT_SERIALIZABLE);

namespace Game::ScriptAssembly
{
void WeightedChoiceB::ctor()
{
    weights = List<float>::New();
    midpoints = List<float>::New();
    enabled = List<bool>::New();
    labels = List<Text>::New();
    selectionCurve = AnimationCurve::New();
    curveUtility = CurveUtility::New();
}

void WeightedChoiceB::PadMidpoints()
{
    while (midpoints->get_Count() < weights->get_Count())
        midpoints->Add(0.0f);
}

void WeightedChoiceB::BuildCurve()
{
    PadMidpoints();
    total = 0.0f;
    enabledCount = 0;
    for (int32_t i = 0; i < enabled->get_Count(); ++i)
        if (enabled->get_Item(i))
        {
            ++enabledCount;
            total += weights->get_Item(i);
        }
    Ref<Array<Keyframe>> keys = Array<Keyframe>::New(enabledCount + 1);
    float previous = 0.0f;
    int32_t k = 0;
    for (int32_t j = 0; j < enabled->get_Count(); ++j)
    {
        if (!enabled->get_Item(j))
        {
            labels->set_Item(j, "off"_s);
            continue;
        }
        const float share = weights->get_Item(j) / total;
        Keyframe& key = (*keys)[k];
        key.m_Value = float(k + 1) * (1.0f / float(enabledCount));
        key.m_Time = previous + share;
        midpoints->set_Item(j, (previous + previous + share) * 0.5f);
        labels->set_Item(j, RangeLabel(previous, key.m_Time));
        previous = key.m_Time;
        ++k;
    }
    selectionCurve = curveUtility->LinearCopy(AnimationCurve::New(keys));
}

void WeightedChoiceB::InsertEntry(int32_t i, float weight)
{
    PadMidpoints();
    weights->Insert(i, weight);
    midpoints->Insert(i, 0.0f);
    labels->Insert(i, System::String::Empty());
    enabled->Insert(i, true);
    BuildCurve();
}

void WeightedChoiceB::RemoveEntry(int32_t i)
{
    weights->RemoveAt(i);
    if (i < midpoints->get_Count())
        midpoints->RemoveAt(i);
    labels->RemoveAt(i);
    enabled->RemoveAt(i);
    BuildCurve();
}

void WeightedChoiceB::ClearEntries()
{
    weights->Clear();
    midpoints->Clear();
    labels->Clear();
    enabled->Clear();
}

void WeightedChoiceB::SwapEntries(int32_t a, int32_t b)
{
    PadMidpoints();
    SwapListItems(weights, a, b);
    SwapListItems(enabled, a, b);
    SwapListItems(midpoints, a, b);
    BuildCurve();
}
} // namespace Game::ScriptAssembly
