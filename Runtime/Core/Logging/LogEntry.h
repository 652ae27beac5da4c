#pragma once
// LogEntry: one log report on its way to the log callbacks and the console.
// LogMessage builds and dispatches entries; the scripting bridge dispatches its own
// (managed exceptions), with or without a console stack trace.
//
//     LogEntry entry;
//     entry.message = "NullReferenceException: ...";
//     entry.mode = 0x20000;
//     entry.hasConsoleStackTrace = false;
//     LogEntry::Dispatch(entry);

#include <cstdint>
#include <string>

struct LogEntry
{
    std::string message;
    std::string listenerStackTrace; // handed to the log callbacks
    std::string consoleStackTrace;  // printed on the console
    int32_t errorNumber = 0;        // 0: none
    std::string file;               // engine code passes an empty text
    int32_t line = 0;
    uint32_t mode = 0;
    int32_t instanceID = 0; // the object the report concerns, 0: none
    int32_t identifier = 0;
    int64_t extra = 0;
    // False for an entry that carries no console stack trace at all (not even an empty one):
    // its console text is the message alone.
    bool hasConsoleStackTrace = true;

    // Log callbacks, then the console. An entry raised while the calling thread is already
    // dispatching (from a log callback or the console redirect) is dropped.
    static void Dispatch(const LogEntry& entry);
    // True while the calling thread is inside Dispatch.
    static bool IsDispatching();
};

// Fills the stack traces of an entry whose type's setting is "ScriptOnly"; may replace file and line.
typedef void (*StackTraceProvider)(const std::string& message, std::string& listenerStackTrace,
                                   std::string& consoleStackTrace, int32_t errorNumber, std::string& file,
                                   int32_t& line, uint32_t mode, int32_t instanceID);
// Null removes the provider.
void SetStackTraceProvider(StackTraceProvider provider);
