#include "Game/ScriptAssembly/ColorRangeSet.h"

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

SCRIPT_REFLECT(Game::ScriptAssembly::ColorRangeSet, "Game.ScriptAssembly", SCRIPT_FIELD(flagA),
               SCRIPT_FIELD(allWeightsFlag), SCRIPT_FIELD(flagC), SCRIPT_FIELD(redCurve), SCRIPT_FIELD(greenCurve),
               SCRIPT_FIELD(blueCurve), SCRIPT_FIELD(curveUtility), SCRIPT_FIELD(flagD), SCRIPT_FIELD(number),
               SCRIPT_FIELD(initialFlag), SCRIPT_FIELD(caption), SCRIPT_FIELD(maxRanges), SCRIPT_FIELD(ranges),
               SCRIPT_FIELD(choice), SCRIPT_METHOD_SIG(ctor, void(int32_t, bool)), SCRIPT_METHOD(InsertRange),
               SCRIPT_METHOD(RemoveRange), SCRIPT_METHOD(ClearRanges), SCRIPT_METHOD(FillGapsAround),
               SCRIPT_METHOD(UpdateCaption), SCRIPT_METHOD(SwapRanges), SCRIPT_METHOD(RangesFromTexture),
               SCRIPT_METHOD(BuildCurves), SCRIPT_SERIALIZABLE);

namespace Game::ScriptAssembly
{
void ColorRangeSet::ctor(int32_t count, bool flag)
{
    redCurve = AnimationCurve::New();
    greenCurve = AnimationCurve::New();
    blueCurve = AnimationCurve::New();
    curveUtility = CurveUtility::New();
    caption = "Colour ranges"_s;
    ranges = List<Ref<ColoredCurve>>::New();
    choice = WeightedChoice::New();
    for (int32_t i = 0; i < count; ++i)
        InsertRange(i, flag);
    initialFlag = flag;
    UpdateCaption();
    BuildCurves();
}

void ColorRangeSet::InsertRange(int32_t index, bool flag)
{
    Ref<ColoredCurve> range = ColoredCurve::New();
    range->rangeFlag = flag;
    range->insertIndex = index;
    ranges->Insert(index, range);
    choice->InsertEntry(index, 50.0f);
    BuildCurves();
    UpdateCaption();
}

void ColorRangeSet::RemoveRange(int32_t index)
{
    if (ranges->get_Count() == 0)
        return;
    ranges->RemoveAt(index);
    choice->RemoveEntry(index);
    BuildCurves();
    UpdateCaption();
}

void ColorRangeSet::ClearRanges()
{
    ranges->Clear();
    choice->ClearEntries();
    BuildCurves();
    UpdateCaption();
}

void ColorRangeSet::FillGapsAround(int32_t a)
{
    const Color step(1.0f / 255.0f, 1.0f / 255.0f, 1.0f / 255.0f, 1);
    const Color back(-1.0f / 255.0f, -1.0f / 255.0f, -1.0f / 255.0f, 1);
    choice->enabled->set_Item(a, false);
    InsertRange(a + 1, false);
    InsertRange(a + 1, false);
    Ref<ColoredCurve> range = ranges->get_Item(a);
    Ref<ColoredCurve> before = ranges->get_Item(a + 1);
    Ref<ColoredCurve> after = ranges->get_Item(a + 2);
    if (range->rangeStart != Color(0, 0, 0, 1))
    {
        before->rangeStart = a < 2 ? Color(0, 0, 0, 1) : ranges->get_Item(a - 1)->rangeEnd + step;
        before->rangeEnd = range->rangeStart + back;
    }
    if (range->rangeEnd != Color(1, 1, 1, 1))
    {
        after->rangeStart = range->rangeEnd + step;
        after->rangeEnd =
            a + 2 == ranges->get_Count() - 1 ? Color(1, 1, 1, 1) : ranges->get_Item(a + 3)->rangeStart + back;
    }
}

void ColorRangeSet::UpdateCaption()
{
    caption =
        System::String::Concat(System::String::Concat("Set "_s, System::String::FromUTF8(std::to_string(number))),
                               " ("_s, System::String::FromUTF8(std::to_string(ranges->get_Count())), " ranges)"_s);
}

void ColorRangeSet::SwapRanges(int32_t i, int32_t j)
{
    if (j < 0 || j >= ranges->get_Count())
        return;
    Ref<ColoredCurve> first = ranges->get_Item(i);
    ranges->set_Item(i, ranges->get_Item(j));
    ranges->set_Item(j, first);
    for (int32_t k : {i, j})
    {
        Ref<ColoredCurve> range = ranges->get_Item(k);
        if (range->displayColor.r < 1.5f)
            range->displayColor = range->displayColor + Color(1, 1, 1, 1);
    }
    choice->SwapEntries(i, j);
    BuildCurves();
}

void ColorRangeSet::RangesFromTexture(Ref<Texture2D> texture)
{
    int32_t added = 0;
    for (int32_t y = 0; y < texture->get_height(); ++y)
        for (int32_t x = 0; x < texture->get_width(); ++x)
        {
            const Color c = texture->GetPixel(x, y);
            bool known = false;
            for (int32_t r = 0; r < ranges->get_Count() && !known; ++r)
                known = ranges->get_Item(r)->rangeStart == c;
            if (known)
                continue;
            InsertRange(ranges->get_Count(), true);
            ranges->get_Item(ranges->get_Count() - 1)->rangeStart = c;
            if (added >= maxRanges - 1)
                return;
            ++added;
        }
}

void ColorRangeSet::BuildCurves()
{
    redCurve = AnimationCurve::New();
    greenCurve = AnimationCurve::New();
    blueCurve = AnimationCurve::New();
    const int32_t n = ranges->get_Count();
    if (n > 1)
        for (int32_t i = 0; i < n; ++i)
        {
            const float t = float(i) / float(n - 1);
            const Color c = ranges->get_Item(i)->rangeStart;
            redCurve->AddKey(t, c.r);
            greenCurve->AddKey(t, c.g);
            blueCurve->AddKey(t, c.b);
        }
    else if (n == 1)
    {
        const Color c = ranges->get_Item(0)->rangeStart;
        for (float t : {0.0f, 1.0f})
        {
            redCurve->AddKey(t, c.r);
            greenCurve->AddKey(t, c.g);
            blueCurve->AddKey(t, c.b);
        }
    }
    redCurve = curveUtility->LinearCopy(redCurve);
    greenCurve = curveUtility->LinearCopy(greenCurve);
    blueCurve = curveUtility->LinearCopy(blueCurve);
}
} // namespace Game::ScriptAssembly
