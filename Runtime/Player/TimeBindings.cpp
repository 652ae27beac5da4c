// Internal calls of QuellinEngine.Time: the time manager's clock. Without a time manager the
// getters answer 0 and the setters do nothing.
#include "Runtime/Player/TimeBindings.h"

#include "Runtime/Player/TimeManager.h"
#include "Runtime/Scripting/InternalCallConventions.h"

namespace
{
float Time_get_time()
{
    TimeManager* time = GetTimeManager();
    return time != nullptr ? static_cast<float>(time->GetCurTime()) : 0.0f;
}

float Time_get_timeSinceLevelLoad()
{
    TimeManager* time = GetTimeManager();
    return time != nullptr ? static_cast<float>(time->GetTimeSinceLevelLoad()) : 0.0f;
}

float Time_get_deltaTime()
{
    TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetDeltaTime() : 0.0f;
}

float Time_get_unscaledTime()
{
    TimeManager* time = GetTimeManager();
    return time != nullptr ? static_cast<float>(time->GetUnscaledTime()) : 0.0f;
}

float Time_get_unscaledDeltaTime()
{
    TimeManager* time = GetTimeManager();
    return time != nullptr ? static_cast<float>(time->GetUnscaledDeltaTime()) : 0.0f;
}

float Time_get_fixedDeltaTime()
{
    TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetFixedDeltaTime() : 0.0f;
}

void Time_set_fixedDeltaTime(float value)
{
    if (TimeManager* time = GetTimeManager())
        time->SetFixedDeltaTime(value);
}

float Time_get_smoothDeltaTime()
{
    TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetSmoothDeltaTime() : 0.0f;
}

float Time_get_timeScale()
{
    TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetTimeScale() : 0.0f;
}

void Time_set_timeScale(float value)
{
    if (TimeManager* time = GetTimeManager())
        time->SetTimeScale(value);
}

int32_t Time_get_frameCount()
{
    TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetFrameCount() : 0;
}

float Time_get_realtimeSinceStartup()
{
    TimeManager* time = GetTimeManager();
    return time != nullptr ? static_cast<float>(time->GetRealtime()) : 0.0f;
}
} // namespace

void RegisterTimeInternalCalls()
{
    RegisterInternalCall("QuellinEngine.Time::get_time", &Time_get_time);
    RegisterInternalCall("QuellinEngine.Time::get_timeSinceLevelLoad", &Time_get_timeSinceLevelLoad);
    RegisterInternalCall("QuellinEngine.Time::get_deltaTime", &Time_get_deltaTime);
    RegisterInternalCall("QuellinEngine.Time::get_unscaledTime", &Time_get_unscaledTime);
    RegisterInternalCall("QuellinEngine.Time::get_unscaledDeltaTime", &Time_get_unscaledDeltaTime);
    RegisterInternalCall("QuellinEngine.Time::get_fixedDeltaTime", &Time_get_fixedDeltaTime);
    RegisterInternalCall("QuellinEngine.Time::set_fixedDeltaTime", &Time_set_fixedDeltaTime);
    RegisterInternalCall("QuellinEngine.Time::get_smoothDeltaTime", &Time_get_smoothDeltaTime);
    RegisterInternalCall("QuellinEngine.Time::get_timeScale", &Time_get_timeScale);
    RegisterInternalCall("QuellinEngine.Time::set_timeScale", &Time_set_timeScale);
    RegisterInternalCall("QuellinEngine.Time::get_frameCount", &Time_get_frameCount);
    RegisterInternalCall("QuellinEngine.Time::get_realtimeSinceStartup", &Time_get_realtimeSinceStartup);
}
