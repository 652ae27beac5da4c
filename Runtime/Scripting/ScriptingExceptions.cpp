#include "Runtime/Scripting/ScriptingExceptions.h"

#include <atomic>
#include <cstdio>
#include <string>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Logging/LogEntry.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingCall.h"
#include "Runtime/Scripting/ScriptingManager.h"

const char kScriptingExceptionFileUnknown[] = "<source file is not available>";

namespace
{
const char kProjectFolderPlaceholder[] = "/quellin/project/";
constexpr uint32_t kLogModeNoFileSuffix = 0x4000;

std::atomic<bool> s_ProjectFolderSet{false};
} // namespace

void PostprocessStackTrace(const char* stackTrace, EngineString& result)
{
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    if (common.stackTraceUtility_SetProjectFolder && !s_ProjectFolderSet.exchange(true))
    {
        ScriptingCall setFolder(common.stackTraceUtility_SetProjectFolder);
        setFolder.logException = 0;
        setFolder.Arguments().AddString(kProjectFolderPlaceholder);
        ScriptingExceptionPtr ignored = nullptr;
        setFolder.Invoke(&ignored, false);
    }
    if (common.stackTraceUtility_PostprocessStacktrace == nullptr)
        return;
    ScriptingCall call(common.stackTraceUtility_PostprocessStacktrace);
    call.logException = 0;
    call.Arguments().AddString(stackTrace);
    call.Arguments().AddBool(true);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr processed = call.Invoke(&exception, false);
    if (exception != nullptr)
    {
        PrintConsole("Failed to postprocess stacktrace\n");
        return;
    }
    result = ScriptingStringToEngineString(processed);
}

void ExtractScriptingExceptionText(ScriptingExceptionPtr exception, ScriptingExceptionInfo& info)
{
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    if (common.stackTraceUtility_ExtractStringFromExceptionInternal == nullptr)
        return;
    // Out slots on this frame: the collector scans the stack.
    ScriptingStringPtr message = nullptr;
    ScriptingStringPtr stackTrace = nullptr;
    ScriptingCall call(common.stackTraceUtility_ExtractStringFromExceptionInternal);
    call.logException = 0;
    call.Arguments().AddObject(exception);
    call.Arguments().AddRawPointer(&message);
    call.Arguments().AddRawPointer(&stackTrace);
    ScriptingExceptionPtr thrown = nullptr;
    call.Invoke(&thrown, false);
    if (thrown != nullptr)
    {
        std::string text = "Couldn't extract exception string from exception (another exception of class '";
        text += ScriptingClassGetName(ScriptingObjectGetClass(thrown));
        text += "' was thrown while processing the stack trace)";
        LogErrorMessage(text);
        return;
    }
    info.message = ScriptingStringToEngineString(message);
    info.stackTrace = ScriptingStringToEngineString(stackTrace);
    info.processedStackTrace = info.stackTrace;
    PostprocessStackTrace(info.stackTrace.c_str(), info.processedStackTrace);
    info.errorNumber = 0;
    info.file = kScriptingExceptionFileUnknown;
    info.line = -1;
}

LogEntry MakeScriptingExceptionLogEntry(ScriptingExceptionPtr exception, int32_t instanceID, const char* prefix)
{
    ScriptingExceptionInfo info;
    ExtractScriptingExceptionText(exception, info);
    LogEntry entry;
    entry.message = prefix ? std::string(prefix) + info.message.c_str() : std::string(info.message.c_str());
    entry.listenerStackTrace = info.processedStackTrace.c_str();
    entry.consoleStackTrace = info.stackTrace.c_str();
    entry.errorNumber = info.errorNumber;
    entry.file = info.file.c_str();
    entry.line = info.line;
    entry.mode = kScriptingExceptionLogMode;
    entry.instanceID = instanceID;
    return entry;
}

void LogScriptingException(ScriptingExceptionPtr exception, int32_t instanceID, const char* prefix)
{
    if (exception != nullptr)
        LogEntry::Dispatch(MakeScriptingExceptionLogEntry(exception, instanceID, prefix));
}

void LogEntryStackTraceHandler(const std::string& message, std::string& processedStackTrace, std::string& stackTrace,
                               int32_t errorNumber, std::string& file, int32_t& line, uint32_t mode, int32_t instanceID)
{
    if ((mode & kLogModeNoStackTrace) != 0)
        return;
    if (ScriptingThreadCurrent() == nullptr)
        return;
    ScriptingClassPtr utility = FindScriptingClass("QuellinEngine.dll", "QuellinEngine", "StackTraceUtility");
    ScriptingMethodPtr extract = utility ? ScriptingClassFindMethod(utility, "ExtractStackTrace", 0) : nullptr;
    if (extract == nullptr)
        return;
    ScriptingCall call(extract);
    call.logException = 0;
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = call.Invoke(&exception, false);
    if (exception != nullptr)
    {
        PrintConsole("The script stack trace could not be extracted for the log message.\n");
        return;
    }
    EngineString trace = ScriptingStringToEngineString(result);
    if (trace.empty())
        return;
    if ((mode & kLogModeNoFileSuffix) == 0)
    {
        char suffix[64];
        std::snprintf(suffix, sizeof(suffix), " line %d]", line);
        stackTrace = std::string(trace.c_str()) + "\n[" + file + suffix;
    }
    else
    {
        stackTrace = trace.c_str();
    }
    EngineString processed(stackTrace.c_str());
    PostprocessStackTrace(stackTrace.c_str(), processed);
    processedStackTrace = processed.c_str();
}
