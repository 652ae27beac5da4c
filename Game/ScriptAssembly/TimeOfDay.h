#pragma once
// TimeOfDay: the local clock's day of the month, hour and minute, read on request.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class TimeOfDay : public System::Object
{
    SCRIPT_CLASS(TimeOfDay, System::Object);

public:
    int32_t day;
    int32_t hour;
    int32_t minute;
    int32_t extra;

    void ctor() {}
    // Reads the local time now; `extra` is cleared.
    void ReadClock();
};
} // namespace Game::ScriptAssembly
