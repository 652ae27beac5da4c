#include "ScriptAPI/Time.h"

#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
float Time::get_time()
{
    return SCRIPT_ICALL("QuellinEngine.Time::get_time()", float())();
}

float Time::get_timeSinceLevelLoad()
{
    return SCRIPT_ICALL("QuellinEngine.Time::get_timeSinceLevelLoad()", float())();
}

float Time::get_deltaTime()
{
    return SCRIPT_ICALL("QuellinEngine.Time::get_deltaTime()", float())();
}

float Time::get_unscaledTime()
{
    return SCRIPT_ICALL("QuellinEngine.Time::get_unscaledTime()", float())();
}

float Time::get_unscaledDeltaTime()
{
    return SCRIPT_ICALL("QuellinEngine.Time::get_unscaledDeltaTime()", float())();
}

float Time::get_fixedDeltaTime()
{
    return SCRIPT_ICALL("QuellinEngine.Time::get_fixedDeltaTime()", float())();
}

void Time::set_fixedDeltaTime(float value)
{
    SCRIPT_ICALL("QuellinEngine.Time::set_fixedDeltaTime(System.Single)", void(float))(value);
}

float Time::get_smoothDeltaTime()
{
    return SCRIPT_ICALL("QuellinEngine.Time::get_smoothDeltaTime()", float())();
}

float Time::get_timeScale()
{
    return SCRIPT_ICALL("QuellinEngine.Time::get_timeScale()", float())();
}

void Time::set_timeScale(float value)
{
    SCRIPT_ICALL("QuellinEngine.Time::set_timeScale(System.Single)", void(float))(value);
}

int32_t Time::get_frameCount()
{
    return SCRIPT_ICALL("QuellinEngine.Time::get_frameCount()", int32_t())();
}

float Time::get_realtimeSinceStartup()
{
    return SCRIPT_ICALL("QuellinEngine.Time::get_realtimeSinceStartup()", float())();
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::Time, "QuellinEngine", SCRIPT_PROPERTY(time), SCRIPT_PROPERTY(timeSinceLevelLoad),
               SCRIPT_PROPERTY(deltaTime), SCRIPT_PROPERTY(unscaledTime), SCRIPT_PROPERTY(unscaledDeltaTime),
               SCRIPT_PROPERTY(fixedDeltaTime), SCRIPT_PROPERTY(smoothDeltaTime), SCRIPT_PROPERTY(timeScale),
               SCRIPT_PROPERTY(frameCount), SCRIPT_PROPERTY(realtimeSinceStartup));
