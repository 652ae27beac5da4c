#include "Runtime/Core/Logging/LogAssert.h"

#include "Runtime/Core/Logging/LogBuffer.h"
#include "Runtime/Core/Logging/LogEntry.h"
#include "Runtime/Core/Utilities/CommandLine.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace
{
// No stack trace for plain logs by default.
int32_t s_StackTraceLogTypes[kLogTypeCount] = {1, 1, 1, 0, 1, 1};

// Installed and removed during start-up and shut-down only.
StackTraceProvider s_StackTraceProvider = nullptr;
PrintfRedirect s_PrintfRedirect = nullptr;

const char kStackTraceNotSupported[] = "Stacktrace is not supported on this platform.";

thread_local HeldLogEntries* t_HeldLogEntries = nullptr;

FILE* GetConsoleStream()
{
    static FILE* const s_Stream = stdout;
    return s_Stream;
}
}

// --- Held entries ---

HeldLogEntries::HeldLogEntries() : m_Outer(t_HeldLogEntries)
{
    t_HeldLogEntries = this;
}

HeldLogEntries::~HeldLogEntries()
{
    Release();
}

void HeldLogEntries::Stop()
{
    if (!m_Holding)
        return;
    m_Holding = false;
    // Holds end in the order they began on the thread.
    if (t_HeldLogEntries == this)
        t_HeldLogEntries = m_Outer;
}

bool HeldLogEntries::Hold(const Entry& entry)
{
    HeldLogEntries* hold = t_HeldLogEntries;
    if (hold == nullptr)
        return false;
    hold->m_Entries.push_back(entry);
    return true;
}

void HeldLogEntries::Release()
{
    const bool wasHolding = m_Holding;
    Stop();
    if (!wasHolding)
        return;
    std::vector<Entry> entries;
    entries.swap(m_Entries);
    for (const Entry& e : entries)
        LogMessage(e.message.c_str(), e.errorNumber, e.file.c_str(), e.line, e.mode, e.instanceID, e.identifier,
                   e.extra);
}

void HeldLogEntries::Drop()
{
    Stop();
    m_Entries.clear();
}

// --- Log types and stack-trace settings ---

LogType GetLogTypeFromMode(uint32_t mode)
{
    if (mode & 0x20000)
        return kLogTypeException;
    if (mode & 0x102951)
        return kLogTypeError;
    if (mode & 0x200002)
        return kLogTypeAssert;
    if (mode & 0x1280)
        return kLogTypeWarning;
    return kLogTypeLog;
}

namespace
{
bool IsValidSetting(StackTraceLogType setting)
{
    if (setting >= 0 && setting < kStackTraceLogTypeCount)
        return true;
    const std::string message =
        "Stack trace log type " + std::to_string(setting) + " is out of range (0 None, 1 ScriptOnly, 2 Full).";
    LogMessage(message.c_str(), 0, "", 0, kLogModeError, 0);
    return false;
}
}

bool SetStackTraceLogType(LogType type, StackTraceLogType setting)
{
    if (type < 0 || type >= kLogTypeCount)
    {
        const std::string message = "Log type " + std::to_string(type) + " is out of range (0-5).";
        LogMessage(message.c_str(), 0, "", 0, kLogModeError, 0);
        return false;
    }
    if (!IsValidSetting(setting))
        return false;
    s_StackTraceLogTypes[type] = setting;
    return true;
}

void SetAllStackTraceLogTypes(StackTraceLogType setting)
{
    if (!IsValidSetting(setting))
        return;
    for (int32_t& value : s_StackTraceLogTypes)
        value = setting;
}

StackTraceLogType GetStackTraceLogType(LogType type)
{
    if (type < 0 || type >= kLogTypeCount)
        return kStackTraceLogNone;
    return static_cast<StackTraceLogType>(s_StackTraceLogTypes[type]);
}

bool ApplyStackTraceLogTypeFromCommandLine()
{
    if (!HasCommandLineArgument("stackTraceLogType"))
        return false;
    const std::string value = GetFirstValueForCommandLineArgument("stackTraceLogType");
    static const char* const kNames[kStackTraceLogTypeCount] = {"None", "ScriptOnly", "Full"};
    for (int32_t setting = 0; setting < kStackTraceLogTypeCount; ++setting)
    {
        if (value == kNames[setting])
        {
            SetAllStackTraceLogTypes(static_cast<StackTraceLogType>(setting));
            return true;
        }
    }
    const std::string message =
        "Unknown value '" + value + "' for -stackTraceLogType (expected None, ScriptOnly or Full).";
    LogMessage(message.c_str(), 0, "", 0, kLogModeWarning, 0);
    return false;
}

void SetStackTraceProvider(StackTraceProvider provider)
{
    s_StackTraceProvider = provider;
}

// --- LogMessage ---

void LogMessage(const char* message, int32_t errorNumber, const char* file, int32_t line, uint32_t mode,
                int32_t instanceID, int32_t identifier, int64_t extra)
{
    // Nothing to do on a thread already dispatching: the entry would be dropped anyway.
    if (LogEntry::IsDispatching())
        return;
    if (t_HeldLogEntries != nullptr &&
        HeldLogEntries::Hold({message != nullptr ? message : "", errorNumber, file != nullptr ? file : "", line, mode,
                              instanceID, identifier, extra}))
        return;

    LogEntry entry;
    entry.message = message != nullptr ? message : "";
    entry.errorNumber = errorNumber;
    entry.file = file != nullptr ? file : "";
    entry.line = line;
    entry.mode = mode;
    entry.instanceID = instanceID;
    entry.identifier = identifier;
    entry.extra = extra;

    const int32_t setting = s_StackTraceLogTypes[GetLogTypeFromMode(mode)];
    if ((mode & kLogModeNoStackTrace) == 0)
    {
        if (setting == kStackTraceLogFull)
        {
            entry.listenerStackTrace = kStackTraceNotSupported;
            entry.consoleStackTrace = kStackTraceNotSupported;
        }
        else if (setting == kStackTraceLogScriptOnly && s_StackTraceProvider != nullptr)
        {
            s_StackTraceProvider(entry.message, entry.listenerStackTrace, entry.consoleStackTrace, errorNumber,
                                 entry.file, entry.line, mode, instanceID);
        }
    }
    LogEntry::Dispatch(entry);
}

// --- Logging words ---

void LogErrorMessage(const char* text, SourceLocation where)
{
    LogMessage(text, 0, where.file, where.line, kLogModeError, 0);
}

void LogErrorMessage(std::string_view text, SourceLocation where)
{
    LogMessage(std::string(text).c_str(), 0, where.file, where.line, kLogModeError, 0);
}

void LogWarningMessage(const char* text, SourceLocation where)
{
    LogMessage(text, 0, where.file, where.line, kLogModeWarning, 0);
}

void LogWarningMessage(std::string_view text, SourceLocation where)
{
    LogMessage(std::string(text).c_str(), 0, where.file, where.line, kLogModeWarning, 0);
}

void LogInfoMessage(const char* text, SourceLocation where)
{
    LogMessage(text, 0, where.file, where.line, kLogModeLog, 0);
}

void LogInfoMessage(std::string_view text, SourceLocation where)
{
    LogMessage(std::string(text).c_str(), 0, where.file, where.line, kLogModeLog, 0);
}

// --- Console ---

void SetPrintfRedirect(PrintfRedirect redirect)
{
    s_PrintfRedirect = redirect;
}

void ConsoleVPrint(LogType type, const char* format, va_list args)
{
    if (s_PrintfRedirect != nullptr)
    {
        va_list redirectArgs;
        va_copy(redirectArgs, args);
        const bool toConsole = s_PrintfRedirect(type, format, redirectArgs);
        va_end(redirectArgs);
        if (!toConsole)
            return;
    }
    FILE* stream = GetConsoleStream();
    std::vfprintf(stream, format, args);
    std::fflush(stream);
}

void PrintConsole(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ConsoleVPrint(kLogTypeConsole, format, args);
    va_end(args);
}

void PrintMessageLines(const char* text, int32_t maxLineLength)
{
    if (text == nullptr)
        return;
    // A maximum of 0 would never advance.
    const size_t maximum = maxLineLength > 0 ? static_cast<size_t>(maxLineLength) : 1023;
    LogBuffer buffer;
    char* line = buffer.Reserve(maximum + 1);
    if (line == nullptr)
        return;

    auto isBreak = [](char c) { return c == '\n' || c == '\r'; };
    const char* p = text;
    while (isBreak(*p))
        ++p;
    while (*p != '\0')
    {
        size_t length = 0;
        while (length < maximum && p[length] != '\0' && !isBreak(p[length]))
            ++length;
        std::memcpy(line, p, length);
        line[length] = '\0';
        PrintConsole("%s\n", line);
        p += length;
        // A line cut at the maximum continues where it was cut.
        while (isBreak(*p))
            ++p;
    }
}

void CleanupLogging()
{
    LogBuffer::ReleaseThreadCache();
}
