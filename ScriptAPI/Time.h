#pragma once
// QuellinEngine.Time: the game clock of the time manager, read and set from script.
//
//     float step = Time::get_deltaTime();
//     Time::set_timeScale(0.5f);   // outside 0-100 refused with an error
#include <cstdint>

#include "scriptrt/Object.h"

namespace QuellinEngine
{
class Time : public System::Object
{
    SCRIPT_CLASS(Time, System::Object);

public:
    static float get_time();
    static float get_timeSinceLevelLoad();
    static float get_deltaTime();
    static float get_unscaledTime();
    static float get_unscaledDeltaTime();
    static float get_fixedDeltaTime();
    static void set_fixedDeltaTime(float value);
    static float get_smoothDeltaTime();
    static float get_timeScale();
    static void set_timeScale(float value);
    static int32_t get_frameCount();
    static float get_realtimeSinceStartup();
};
} // namespace QuellinEngine
