#include "Game/ScriptAssembly/ColorRangeSetList.h"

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

SCRIPT_REFLECT(Game::ScriptAssembly::ColorRangeSetList, "Game.ScriptAssembly", SCRIPT_FIELD(showAll),
               SCRIPT_FIELD(expanded), SCRIPT_FIELD(scale), SCRIPT_FIELD(names), SCRIPT_FIELD(sets),
               SCRIPT_FIELD(caption), SCRIPT_METHOD(RebuildNames), SCRIPT_METHOD(SetCount), SCRIPT_METHOD(InsertSet),
               SCRIPT_METHOD(RemoveSet), SCRIPT_SERIALIZABLE);

namespace Game::ScriptAssembly
{
void ColorRangeSetList::ctor()
{
    names = Array<Text>::New(1);
    sets = List<Ref<ColorRangeSet>>::New();
    caption = "Colour ranges"_s;
    sets->Add(ColorRangeSet::New(1, true));
    RebuildNames();
}

void ColorRangeSetList::RebuildNames()
{
    names = Array<Text>::New(sets->get_Count());
    for (int32_t i = 0; i < sets->get_Count(); ++i)
        (*names)[i] = System::String::Concat("Set "_s, System::String::FromUTF8(std::to_string(i)));
}

void ColorRangeSetList::SetCount(int32_t wanted)
{
    const int32_t count = sets->get_Count();
    if (count == wanted)
        return;
    if (count < wanted)
    {
        Ref<ColorRangeSet> set = ColorRangeSet::New(1, true);
        sets->Add(set);
        set->number = wanted - 1;
        set->UpdateCaption();
    }
    else
        sets->RemoveAt(count - 1);
    RebuildNames();
}

void ColorRangeSetList::InsertSet(int32_t index)
{
    Ref<ColorRangeSet> set = ColorRangeSet::New(1, true);
    sets->Insert(index, set);
    set->number = index;
    set->UpdateCaption();
}

void ColorRangeSetList::RemoveSet(int32_t index)
{
    sets->RemoveAt(index);
    RebuildNames();
}
} // namespace Game::ScriptAssembly
