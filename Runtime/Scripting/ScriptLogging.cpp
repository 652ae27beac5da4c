#include "Runtime/Scripting/ScriptLogging.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/Callbacks/LogCallbacks.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Scripting/ScriptingCall.h"
#include "Runtime/Scripting/ScriptingManager.h"

namespace
{
void EndProcess()
{
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(1);
}

std::atomic<ShellUnhandledExceptionHandler> s_ShellHandler{&EndProcess};
} // namespace

uint32_t ScriptLogModeForLogType(int32_t logType)
{
    static const uint32_t kModes[] = {0x4100, 0x204000, 0x4200, 0x4400, 0x24000};
    if (logType < 0 || logType > 4)
        return 0x204000;
    return kModes[logType];
}

int32_t ScriptLogContextInstanceID(ScriptingObjectPtr context)
{
    if (context == nullptr || !Thread::CurrentThreadIsMainThread())
        return 0;
    Object* native = ScriptingObjectGetCachedPtr(context);
    return native != nullptr ? native->GetInstanceID() : 0;
}

void SetShellUnhandledExceptionHandler(ShellUnhandledExceptionHandler handler)
{
    s_ShellHandler.store(handler ? handler : &EndProcess);
}

void HandleNativeUnhandledException()
{
    if (!Thread::CurrentThreadIsMainThread())
        return;
    s_ShellHandler.load()();
}

namespace
{
ScriptingMethodPtr CallLogCallbackMethod()
{
    static std::atomic<ScriptingMethodPtr> s_Method{nullptr};
    ScriptingMethodPtr method = s_Method.load(std::memory_order_acquire);
    if (method == nullptr)
    {
        method = FindScriptingMethodByPath("QuellinEngine.dll", "QuellinEngine", "Application", "CallLogCallback");
        s_Method.store(method, std::memory_order_release);
    }
    return method;
}
} // namespace

void ScriptLogListener(const char* message, const char* stackTrace, LogType type, bool isMainThread)
{
    if (GetScriptingManager() == nullptr || ScriptingDomainGet() == nullptr)
        return;
    ScriptingThreadAttachScope attach;
    if (!attach.IsAttached())
        return;
    ScriptingMethodPtr method = CallLogCallbackMethod();
    if (method == nullptr)
        return;
    ScriptingCall call(method);
    call.Arguments().AddString(message ? message : "");
    call.Arguments().AddString(stackTrace ? stackTrace : "");
    call.Arguments().AddInt(static_cast<int32_t>(type));
    call.Arguments().AddBool(isMainThread);
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception, false);
}

void SetScriptLogListenerDefined(bool defined)
{
    if (!defined)
        LogCallbacks::Unregister(&ScriptLogListener);
    else if (!LogCallbacks::Contains(&ScriptLogListener))
        LogCallbacks::Register(&ScriptLogListener);
}

void ShutdownScriptingLogging()
{
    SetScriptLogListenerDefined(false);
}
