#include "Game/BattleFlow/Online/OnlineRecords.h"

#include "scriptrt/Array.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using System::String;

void OnlineEntryRecord::ctor(Ref<System::Object> from)
{
    source = from;
    count = 1;
}

void OnlineScoreRecord::ctor(Ref<String> first, Ref<System::Object> from)
{
    key = first;
    source = from;
    count = 1;
}

Ref<String> OnlineScoreRecord::ToString()
{
    auto parts = scriptrt::Array<Ref<String>>::New(7);
    (*parts)[0] = value == nullptr ? String::Empty() : value;
    (*parts)[1] = Separator();
    (*parts)[2] = key == nullptr ? String::Empty() : key;
    (*parts)[3] = Separator();
    (*parts)[4] = scriptrt::ToStringOf(int64_t(count));
    (*parts)[5] = Separator();
    (*parts)[6] = scriptrt::ToStringOf(int64_t(score));
    return String::Concat(parts);
}
} // namespace Game

SCRIPT_REFLECT(Game::OnlineEntryRecord, "Game", SCRIPT_FIELD(source), SCRIPT_FIELD(count));
SCRIPT_REFLECT(Game::OnlineScoreRecord, "Game", SCRIPT_FIELD(key), SCRIPT_FIELD(source), SCRIPT_FIELD(value),
               SCRIPT_FIELD(count), SCRIPT_FIELD(score), SCRIPT_METHOD(ToString));
