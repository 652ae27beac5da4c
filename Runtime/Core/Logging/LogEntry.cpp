#include "Runtime/Core/Logging/LogEntry.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Logging/LogBuffer.h"
#include "Runtime/Core/Threads/Thread.h"

#include <cstdio>
#include <cstring>

namespace
{
thread_local bool t_Dispatching = false;

struct DispatchScope
{
    DispatchScope() { t_Dispatching = true; }
    ~DispatchScope() { t_Dispatching = false; }
};

LogType GetConsoleTypeFromMode(uint32_t mode)
{
    if (mode & 0x404)
        return kLogTypeLog;
    if (mode & 0x280)
        return kLogTypeWarning;
    if (mode & 0x200002)
        return kLogTypeAssert;
    return kLogTypeError;
}

void ConsolePrint(LogType type, const char* format, ...) __attribute__((format(printf, 2, 3)));
void ConsolePrint(LogType type, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ConsoleVPrint(type, format, args);
    va_end(args);
}

void PrintToConsole(const LogEntry& entry)
{
    const LogType consoleType = GetConsoleTypeFromMode(entry.mode);
    const bool detailed =
        GetStackTraceLogType(GetLogTypeFromMode(entry.mode)) != kStackTraceLogNone || (entry.mode & 0x300);
    if (!detailed)
    {
        ConsolePrint(consoleType, "%s\n", entry.message.c_str());
        return;
    }

    // The console text: the message, then a line break and the console stack trace when the
    // entry carries one (even an empty one).
    LogBuffer buffer;
    const char* text = entry.message.c_str();
    if (entry.hasConsoleStackTrace)
    {
        const size_t messageLength = entry.message.size();
        const size_t traceLength = entry.consoleStackTrace.size();
        if (char* composed = buffer.Reserve(messageLength + 1 + traceLength + 1))
        {
            std::memcpy(composed, entry.message.data(), messageLength);
            composed[messageLength] = '\n';
            std::memcpy(composed + messageLength + 1, entry.consoleStackTrace.data(), traceLength);
            composed[messageLength + 1 + traceLength] = '\0';
            text = composed;
        }
    }

    char errorPart[32] = "";
    if (entry.errorNumber != 0)
        std::snprintf(errorPart, sizeof(errorPart), "Error: %i ", entry.errorNumber);

    const bool multiLine = std::strchr(text, '\n') != nullptr;
    ConsolePrint(consoleType, "%s %s(%sFilename: %s Line: %i)%s", text, multiLine ? "\n" : "", errorPart,
                 entry.file.c_str(), entry.line, multiLine ? "\n\n" : "\n");
}
}

void LogEntry::Dispatch(const LogEntry& entry)
{
    if (t_Dispatching)
        return;
    DispatchScope scope;

    GetGlobalCallbacks().logMessage.Invoke(entry.message.c_str(), entry.listenerStackTrace.c_str(),
                                           GetLogTypeFromMode(entry.mode), Thread::CurrentThreadIsMainThread());
    PrintToConsole(entry);
}

bool LogEntry::IsDispatching()
{
    return t_Dispatching;
}
