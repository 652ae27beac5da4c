#pragma once
// QuellinEngine.UnixClock: the wall clock, the class library's current local date and time. The
// immediate-mode GUI times the auto-repeat of its repeat buttons and sliders with it.
//
// Its one member, `now` (DateTime.Now: kind Local), needs the class library's DateTime and is
// added together with it; until then the class has no members.
#include "scriptrt/Object.h"

namespace QuellinEngine
{
class UnixClock : public System::Object
{
    SCRIPT_CLASS(UnixClock, System::Object);
};
} // namespace QuellinEngine
