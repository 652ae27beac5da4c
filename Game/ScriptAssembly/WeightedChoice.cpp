#include "Game/ScriptAssembly/WeightedChoice.h"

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

SCRIPT_REFLECT(Game::ScriptAssembly::WeightedChoice, "Game.ScriptAssembly", SCRIPT_FIELD(weights), SCRIPT_FIELD(ranges),
               SCRIPT_FIELD(midpoints), SCRIPT_FIELD(enabled), SCRIPT_FIELD(extras), SCRIPT_FIELD(labels),
               SCRIPT_FIELD(allEnabledFlag), SCRIPT_FIELD(total), SCRIPT_FIELD(enabledCount),
               SCRIPT_FIELD(selectionCurve), SCRIPT_FIELD(curveUtility), SCRIPT_FIELD(rangeMode), SCRIPT_FIELD(markA),
               SCRIPT_FIELD(markB), SCRIPT_FIELD(runMark), SCRIPT_METHOD(ComputeTotal),
               SCRIPT_METHOD(CountEnabledBefore), SCRIPT_METHOD(Refresh), SCRIPT_METHOD(PreviousEnabledEnd),
               SCRIPT_METHOD(PreviousEnabledIndex), SCRIPT_METHOD(NextEnabledStart), SCRIPT_METHOD(NextEnabledIndex),
               SCRIPT_METHOD(BuildCurve), SCRIPT_METHOD(AdjustRanges), SCRIPT_METHOD(ResetAll),
               SCRIPT_METHOD(EvenRanges), SCRIPT_METHOD(ResetEntry), SCRIPT_METHOD(SetAllEnabled),
               SCRIPT_METHOD(InsertEntry), SCRIPT_METHOD(RemoveEntry), SCRIPT_METHOD(ClearEntries),
               SCRIPT_METHOD(SyncRanges), SCRIPT_METHOD(SwapEntries), SCRIPT_SERIALIZABLE);

namespace Game::ScriptAssembly
{
void WeightedChoice::ctor()
{
    weights = List<float>::New();
    ranges = List<Vector2>::New();
    midpoints = List<float>::New();
    enabled = List<bool>::New();
    extras = List<Vector4>::New();
    labels = List<Text>::New();
    selectionCurve = AnimationCurve::New();
    curveUtility = CurveUtility::New();
}

void WeightedChoice::ComputeTotal()
{
    enabledCount = 0;
    for (int32_t i = 0; i < enabled->get_Count(); ++i)
        if (enabled->get_Item(i))
        {
            ++enabledCount;
            total += weights->get_Item(i);
        }
}

int32_t WeightedChoice::CountEnabledBefore(int32_t n)
{
    int32_t count = 0;
    for (int32_t i = 0; i < n; ++i)
        if (enabled->get_Item(i))
            ++count;
    return count;
}

void WeightedChoice::Refresh(int32_t a)
{
    if (rangeMode)
        AdjustRanges(a);
    else
        BuildCurve();
}

float WeightedChoice::PreviousEnabledEnd(int32_t n)
{
    for (int32_t j = n - 1; j >= 0; --j)
        if (enabled->get_Item(j))
            return ranges->get_Item(j).y;
    return 0.0f;
}

int32_t WeightedChoice::PreviousEnabledIndex(int32_t n)
{
    for (int32_t j = n - 1; j >= 0; --j)
        if (enabled->get_Item(j))
            return j;
    return -1;
}

float WeightedChoice::NextEnabledStart(int32_t a)
{
    for (int32_t j = a + 1; j < enabled->get_Count(); ++j)
        if (enabled->get_Item(j))
            return ranges->get_Item(j).x;
    return 0.0f;
}

int32_t WeightedChoice::NextEnabledIndex(int32_t a)
{
    for (int32_t j = a + 1; j < enabled->get_Count(); ++j)
        if (enabled->get_Item(j))
            return j;
    return enabled->get_Count();
}

void WeightedChoice::BuildCurve()
{
    total = 0.0f;
    ComputeTotal();
    const int32_t n = enabledCount;
    // One place per enabled entry and a last one that stays (0, 0): the curve's first key.
    Ref<Array<Keyframe>> keys = Array<Keyframe>::New(n + 1);
    float previous = 0.0f;
    int32_t k = 0;
    for (int32_t j = 0; j < enabled->get_Count(); ++j)
    {
        if (!enabled->get_Item(j))
        {
            labels->set_Item(j, "off"_s);
            continue;
        }
        Keyframe& key = (*keys)[k];
        key.m_Value = float(k + 1) * (1.0f / float(n));
        if (rangeMode)
        {
            const float time = ranges->get_Item(j).y / 100.0f;
            key.m_Time = time;
            if (time == previous)
            {
                if (time < 1.0f)
                    key.m_Time = time + 0.01f;
                else
                    (*keys)[k - 1].m_Time -= 0.01f;
            }
        }
        else
        {
            const float share = weights->get_Item(j) / total;
            key.m_Time = previous + share;
            midpoints->set_Item(j, (previous + previous + share) * 0.5f);
        }
        labels->set_Item(j, RangeLabel(previous, key.m_Time));
        previous = key.m_Time;
        ++k;
    }
    selectionCurve = curveUtility->LinearCopy(AnimationCurve::New(keys));
}

void WeightedChoice::AdjustRanges(int32_t a)
{
    const int32_t count = ranges->get_Count();
    if (count == 0)
        return;
    ComputeTotal();
    Vector2 edited = ranges->get_Item(a);
    if (edited.y < edited.x)
        ranges->set_Item(a, Vector2(edited.x, edited.x + 0.5f));
    int32_t skipped = 0;
    for (int32_t j = 0; j < count; ++j)
    {
        if (!enabled->get_Item(j) && j > 0)
        {
            ++skipped;
            continue;
        }
        if (j > a)
        {
            Vector2 range(ranges->get_Item(j - skipped - 1).y, ranges->get_Item(j).y);
            if (range.x > range.y)
                range.y = range.x + 0.5f;
            ranges->set_Item(j, range);
        }
        skipped = 0;
    }
    if (a > 0)
    {
        skipped = 0;
        for (int32_t j = a - 1; j >= 0; --j)
        {
            if (!enabled->get_Item(j))
            {
                ++skipped;
                continue;
            }
            Vector2 range(ranges->get_Item(j).x, ranges->get_Item(j + skipped + 1).x);
            if (range.y < range.x)
                range.x = range.y - 0.5f;
            ranges->set_Item(j, range);
            skipped = 0;
        }
    }
    int32_t seen = 0;
    for (int32_t j = 0; j < count; ++j)
        if (enabled->get_Item(j))
        {
            ++seen;
            Vector2 range = ranges->get_Item(j);
            if (seen == 1)
                range.x = 0.0f;
            if (seen == enabledCount)
                range.y = 100.0f;
            ranges->set_Item(j, range);
        }
    BuildCurve();
}

void WeightedChoice::ResetAll()
{
    if (rangeMode)
        EvenRanges();
    else
        for (int32_t i = 0; i < weights->get_Count(); ++i)
            weights->set_Item(i, 50.0f);
    BuildCurve();
}

void WeightedChoice::EvenRanges()
{
    ComputeTotal();
    const int32_t n = enabledCount;
    if (n == 0)
        return;
    int32_t skipped = 0, k = 0;
    for (int32_t j = 0; j < enabled->get_Count(); ++j)
    {
        if (!enabled->get_Item(j))
        {
            ++skipped;
            continue;
        }
        const float start = k == 0 ? 0.0f : ranges->get_Item(j - skipped - 1).y;
        const float end = k == n - 1 ? 100.0f : start + 100.0f / float(n);
        ranges->set_Item(j, Vector2(start, end));
        ++k;
        skipped = 0;
    }
}

void WeightedChoice::ResetEntry(int32_t i)
{
    if (rangeMode)
    {
        if (!enabled->get_Item(i))
            return;
        ComputeTotal();
        const float k = float(CountEnabledBefore(i));
        const float step = 1.0f / float(enabledCount);
        ranges->set_Item(i, Vector2(k * step * 100.0f, (step + k * step) * 100.0f));
        AdjustRanges(i);
        return;
    }
    weights->set_Item(i, 50.0f);
    BuildCurve();
}

void WeightedChoice::SetAllEnabled(bool toggle)
{
    for (int32_t i = 0; i < enabled->get_Count(); ++i)
        enabled->set_Item(i, toggle ? !enabled->get_Item(i) : allEnabledFlag);
    Refresh(0);
}

void WeightedChoice::InsertEntry(int32_t i, float weight)
{
    weights->Insert(i, weight);
    ranges->Insert(i, i >= 1 ? Vector2(100, 100) : Vector2(0, 100));
    extras->Insert(i, Vector4{0, 0, 0, 0});
    midpoints->Insert(i, 0.0f);
    enabled->Insert(i, true);
    labels->Insert(i, System::String::Empty());
    BuildCurve();
}

void WeightedChoice::RemoveEntry(int32_t i)
{
    weights->RemoveAt(i);
    ranges->RemoveAt(i);
    extras->RemoveAt(i);
    midpoints->RemoveAt(i);
    enabled->RemoveAt(i);
    labels->RemoveAt(i);
    if (weights->get_Count() > 0)
        Refresh(0);
}

void WeightedChoice::ClearEntries()
{
    weights->Clear();
    ranges->Clear();
    extras->Clear();
    midpoints->Clear();
    enabled->Clear();
    labels->Clear();
}

void WeightedChoice::SyncRanges()
{
    bool appended = false;
    while (ranges->get_Count() < weights->get_Count())
    {
        ranges->Add(appended ? Vector2(100, 100) : Vector2(0, 100));
        extras->Add(Vector4{0, 0, 0, 0});
        appended = true;
    }
    if (appended)
        EvenRanges();
}

void WeightedChoice::SwapEntries(int32_t a, int32_t b)
{
    SwapListItems(weights, a, b);
    SwapListItems(midpoints, a, b);
    SwapListItems(enabled, a, b);
    BuildCurve();
}
} // namespace Game::ScriptAssembly
