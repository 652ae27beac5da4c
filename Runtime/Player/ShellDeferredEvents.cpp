#include "Runtime/Player/ShellDeferredEvents.h"

#include "Runtime/BaseClasses/GameObjectQueries.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingCall.h"
#include "Runtime/Scripting/ScriptingRuntime.h"

namespace
{
ShellDeferredEvents s_Events;

void SendApplicationPause(bool paused)
{
    MessageData data;
    data.SetBool(paused);
    SendMessageToAllActiveGameObjects(kOnApplicationPause, data);
}

void FireDisplaysUpdated()
{
    // Until the script API has its display class there is nobody to tell.
    if (!IsScriptingRuntimeInitialized())
        return;
    ScriptingMethodPtr method = GetCommonScriptingClasses().display_FireDisplaysUpdated;
    if (method == nullptr)
        return;
    ScriptingCall call(method);
    ScriptingExceptionPtr exception = nullptr; // logged by the call
    call.Invoke(&exception, false);
}
} // namespace

ShellDeferredEvents& GetShellDeferredEvents()
{
    return s_Events;
}

void SetDisplaysChangedPending()
{
    s_Events.displaysChanged = true;
}

void SetWillResignActivePending()
{
    s_Events.willResignActive = true;
}

void SetDidBecomeActivePending()
{
    s_Events.didBecomeActive = true;
}

void ProcessDeferredShellEvents()
{
    if (s_Events.displaysChanged)
    {
        FireDisplaysUpdated();
        s_Events.displaysChanged = false;
    }
    if (s_Events.willResignActive)
    {
        SendApplicationPause(true);
        s_Events.willResignActive = false;
    }
    if (s_Events.didBecomeActive)
    {
        SendApplicationPause(false);
        s_Events.didBecomeActive = false;
    }
}
