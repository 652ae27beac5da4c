// Internal calls of QuellinEngine.DebugLogHandler, Debug and UnhandledExceptionHandler: the script
// log's way into the engine's log. The log calls may come from any thread.
#include "Runtime/Assets/Misc/BuildSettings.h"
#include "Runtime/Bindings/RegisterInternalCalls.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Scripting/InternalCallConventions.h"
#include "Runtime/Scripting/ScriptLogging.h"
#include "Runtime/Scripting/ScriptingExceptions.h"

namespace
{
// Where script log messages say they come from: the binding file and line that log readers expect.
const char kDebugBindingsFile[] = "artifacts/generated/common/runtime/DebugBindings.gen";
const int32_t kDebugBindingsLine = 51;

void DebugLogHandler_Internal_Log(int32_t level, ScriptingStringPtr message, ScriptingObjectPtr context)
{
    const EngineString text = ScriptingStringToEngineString(message);
    LogMessage(text.c_str(), 0, kDebugBindingsFile, kDebugBindingsLine, ScriptLogModeForLogType(level),
               ScriptLogContextInstanceID(context));
}

void DebugLogHandler_Internal_LogException(ScriptingExceptionPtr exception, ScriptingObjectPtr context)
{
    LogScriptingException(exception, ScriptLogContextInstanceID(context), nullptr);
}

void Debug_INTERNAL_CALL_DrawLine(const void*, const void*, const void*, float, bool)
{
}

void Debug_Break()
{
}

bool Debug_get_isDebugBuild()
{
    const BuildSettings* settings = GetBuildSettingsPtr();
    return settings != nullptr && settings->m_IsDebugBuild;
}

void UnhandledExceptionHandler_NativeUnhandledExceptionHandler()
{
    HandleNativeUnhandledException();
}
} // namespace

void RegisterDebugInternalCalls()
{
    RegisterInternalCall("QuellinEngine.DebugLogHandler::Internal_Log", &DebugLogHandler_Internal_Log);
    RegisterInternalCall("QuellinEngine.DebugLogHandler::Internal_LogException",
                         &DebugLogHandler_Internal_LogException);
    RegisterInternalCall("QuellinEngine.Debug::INTERNAL_CALL_DrawLine", &Debug_INTERNAL_CALL_DrawLine);
    RegisterInternalCall("QuellinEngine.Debug::Break", &Debug_Break);
    RegisterInternalCall("QuellinEngine.Debug::get_isDebugBuild", &Debug_get_isDebugBuild);
    RegisterInternalCall("QuellinEngine.UnhandledExceptionHandler::NativeUnhandledExceptionHandler",
                         &UnhandledExceptionHandler_NativeUnhandledExceptionHandler);
}
