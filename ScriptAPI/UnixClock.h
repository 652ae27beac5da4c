#pragma once
// QuellinEngine.UnixClock: the wall clock, the class library's current local date and time. The
// immediate-mode GUI times the auto-repeat of its repeat buttons and sliders with it.
//
//     System::DateTime started = UnixClock::get_now();   // kind Local, in the zone of TZ
#include "scriptrt/DateTime.h"
#include "scriptrt/Object.h"

namespace QuellinEngine
{
class UnixClock : public System::Object
{
    SCRIPT_CLASS(UnixClock, System::Object);

public:
    static System::DateTime get_now() { return System::DateTime::get_Now(); }
};
} // namespace QuellinEngine
