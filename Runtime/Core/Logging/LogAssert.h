#pragma once
// LogMessage: the one entry point for every native error, warning and message.
// The mode bits choose the log type and the console form; execution always continues.
// Reports that are only a text at the caller's file and line use the logging words, which
// fill in the rest; LogMessage itself is for those that also carry an error number, the
// instance identifier of the object concerned, or another file and line.
//
//     LogErrorMessage("Layer index out of bounds");
//     LogWarningMessage(FormatString("%d objects could not be loaded.", count));
//     LogMessage("Overflow in memory allocator.", 0, "", __LINE__, kLogModeError, 0);
//     PrintConsole("UnloadTime: %f ms\n", milliseconds);
//
// Every entry reaches the log callbacks (Callbacks/LogCallbacks.h) and then the console.
// Console text goes to standard output unless the redirect installed by SetPrintfRedirect
// takes it. Stack traces follow the per-log-type setting (SetStackTraceLogType) and come from
// the provider the scripting bridge installs (Logging/LogEntry.h).

#include "Runtime/Core/Diagnostics/SourceLocation.h"
#include "Runtime/Core/Logging/LogType.h"

#include <cstdarg>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Mode words the engine's own reports use.
enum : uint32_t
{
    kLogModeErrorPlain = 0x1,     // error
    kLogModeAssert = 0x2,         // assert (failed QUELLIN_ASSERT)
    kLogModeLog = 0x4,            // plain message
    kLogModeError = 0x11,         // error
    kLogModeWarning = 0x200,      // warning
    kLogModeOutOfMemory = 0x8011, // error (the out-of-memory report)
    kLogModeNoStackTrace = 0x40000,
};

void LogMessage(const char* message, int32_t errorNumber, const char* file, int32_t line, uint32_t mode,
                int32_t instanceID, int32_t identifier = 0, int64_t extra = 0);

// Holds what this thread logs while it lives, for a task that decides only at its end whether its
// reports are worth reading one by one: a damaged file read object by object reports each object,
// where one summary says it all. The destructor (or Release) logs what is held, in order, as it
// would have been logged; Drop forgets it. Holds nest: an inner hold hands its entries on to the
// outer one. Other threads' entries are never held.
//
//     HeldLogEntries held;
//     ReadTheFile();
//     if (damaged) { held.Drop(); LogErrorMessage(summary); }   // else the entries go out now
class HeldLogEntries
{
public:
    struct Entry
    {
        std::string message;
        int32_t errorNumber;
        std::string file;
        int32_t line;
        uint32_t mode;
        int32_t instanceID;
        int32_t identifier;
        int64_t extra;
    };

    HeldLogEntries();
    ~HeldLogEntries();
    HeldLogEntries(const HeldLogEntries&) = delete;
    HeldLogEntries& operator=(const HeldLogEntries&) = delete;

    const std::vector<Entry>& Entries() const { return m_Entries; }
    // Stops holding and logs the held entries.
    void Release();
    // Stops holding and forgets the held entries.
    void Drop();
    // Called by LogMessage: true when the entry was held.
    static bool Hold(const Entry& entry);

private:
    void Stop();
    std::vector<Entry> m_Entries;
    HeldLogEntries* m_Outer;
    bool m_Holding = true;
};

// The logging words: LogMessage with mode kLogModeError, kLogModeWarning or kLogModeLog, the
// caller's file and line, no error number and no object. The text is a C string or anything
// that converts to std::string_view (std::string, EngineString and its kin).
void LogErrorMessage(const char* text, SourceLocation where = SourceLocation::Current());
void LogErrorMessage(std::string_view text, SourceLocation where = SourceLocation::Current());
void LogWarningMessage(const char* text, SourceLocation where = SourceLocation::Current());
void LogWarningMessage(std::string_view text, SourceLocation where = SourceLocation::Current());
void LogInfoMessage(const char* text, SourceLocation where = SourceLocation::Current());
void LogInfoMessage(std::string_view text, SourceLocation where = SourceLocation::Current());

// The log type an entry with these mode bits has (0-4).
LogType GetLogTypeFromMode(uint32_t mode);

// Stack-trace setting per log type; out-of-range types or settings are refused with an error.
bool SetStackTraceLogType(LogType type, StackTraceLogType setting);
void SetAllStackTraceLogTypes(StackTraceLogType setting);
StackTraceLogType GetStackTraceLogType(LogType type);
// Applies "-stackTraceLogType None|ScriptOnly|Full" from the command line to all log types.
// False when the switch is absent or its value unknown (the latter with a warning).
bool ApplyStackTraceLogTypeFromCommandLine();

// Receives every console text before it is written; returning false keeps it off the console.
typedef bool (*PrintfRedirect)(LogType type, const char* format, va_list args);
void SetPrintfRedirect(PrintfRedirect redirect);

void ConsoleVPrint(LogType type, const char* format, va_list args);
// printf-style console output (log type 5, plain).
void PrintConsole(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Prints text line by line, each line cut to at most maxLineLength characters
// (1023 for -1 or any other value below 1); empty lines are not printed.
void PrintMessageLines(const char* text, int32_t maxLineLength);

// Shut-down: frees the calling thread's logging buffers. Logging still works afterwards.
void CleanupLogging();
