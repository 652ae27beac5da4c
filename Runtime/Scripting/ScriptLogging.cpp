#include "Runtime/Scripting/ScriptLogging.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/Threads/Thread.h"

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
