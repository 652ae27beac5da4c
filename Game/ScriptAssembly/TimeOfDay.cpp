#include "Game/ScriptAssembly/TimeOfDay.h"

#include "scriptrt/DateTime.h"
#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(Game::ScriptAssembly::TimeOfDay, "Game.ScriptAssembly", SCRIPT_FIELD(day), SCRIPT_FIELD(hour),
               SCRIPT_FIELD(minute), SCRIPT_FIELD(extra), SCRIPT_CTOR(), SCRIPT_METHOD(ReadClock));

namespace Game::ScriptAssembly
{
void TimeOfDay::ReadClock()
{
    extra = 0;
    const System::DateTime now = System::DateTime::get_Now();
    day = now.get_Day();
    hour = now.get_Hour();
    minute = now.get_Minute();
}
} // namespace Game::ScriptAssembly
