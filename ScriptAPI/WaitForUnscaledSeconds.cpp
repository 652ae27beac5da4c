#include "ScriptAPI/WaitForUnscaledSeconds.h"

#include "ScriptAPI/Time.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
void WaitForUnscaledSeconds::ctor(float time)
{
    scriptrt::RunBaseConstructors<WaitForUnscaledSeconds>(this);
    resumeTime = Time::get_realtimeSinceStartup() + time;
}

bool WaitForUnscaledSeconds::get_keepWaiting()
{
    return Time::get_realtimeSinceStartup() < resumeTime;
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::WaitForUnscaledSeconds, "QuellinEngine", SCRIPT_PRIVATE_FIELD(resumeTime),
               SCRIPT_PROPERTY(keepWaiting));
