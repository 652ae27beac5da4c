#pragma once
// Managed exceptions in the engine's log, and script stack traces for native log entries.
//
//     ScriptingExceptionPtr exception = nullptr;
//     call.Invoke(&exception, false);               // a ScriptingCall logs its own exceptions;
//     LogScriptingException(exception, id, "Update: ");   // others log them like this
//
// The texts come from the engine's managed "StackTraceUtility" (common scripting classes); when
// it is missing, entries carry no script stack trace. Nothing here lets an exception escape.

#include <cstdint>
#include <string>

#include "Runtime/Core/Strings/EngineString.h"
#include "Runtime/Scripting/ScriptingApi.h"

struct ScriptingExceptionInfo
{
    EngineString message; // type and message of the exception
    EngineString processedStackTrace;
    EngineString stackTrace; // as the managed method gives it
    int32_t errorNumber = 0;
    EngineString file; // the source file is never known
    int32_t line = -1;
};

// Mode bits of the exception log entry.
constexpr uint32_t kScriptingExceptionLogMode = 0x20104;
// The file text of exception entries.
extern const char kScriptingExceptionFileUnknown[];

void ExtractScriptingExceptionText(ScriptingExceptionPtr exception, ScriptingExceptionInfo& info);
// The exception entry LogScriptingException dispatches.
struct LogEntry MakeScriptingExceptionLogEntry(ScriptingExceptionPtr exception, int32_t instanceID, const char* prefix);
// One exception entry against `instanceID`; `prefix` (may be null) goes before the message.
void LogScriptingException(ScriptingExceptionPtr exception, int32_t instanceID, const char* prefix);
// `result` keeps its value when the managed post-processing is missing or throws.
void PostprocessStackTrace(const char* stackTrace, EngineString& result);
// The log's stack-trace provider: the script stack trace of the moment, for entries logged on a
// thread attached to the script runtime.
void LogEntryStackTraceHandler(const std::string& message, std::string& processedStackTrace, std::string& stackTrace,
                               int32_t errorNumber, std::string& file, int32_t& line, uint32_t mode,
                               int32_t instanceID);
