#pragma once
// LogMessage: the one entry point for every native error, warning and message.
// The mode bits choose the log type and the console form; execution always continues.
//
//     LogMessage("Overflow in memory allocator.", 0, "", __LINE__, kLogModeError, 0);

#include <cstdint>

// Mode words the engine's own reports use.
enum : uint32_t
{
    kLogModeErrorPlain = 0x1,      // error
    kLogModeError = 0x11,          // error
    kLogModeWarning = 0x200,       // warning
    kLogModeOutOfMemory = 0x8011,  // error (the out-of-memory report)
    kLogModeNoStackTrace = 0x40000,
};

void LogMessage(const char* message, int32_t errorNumber, const char* file, int32_t line, uint32_t mode,
                int32_t instanceID, int32_t identifier = 0, int64_t extra = 0);

// printf-style console output (log type 5, plain).
void PrintConsole(const char* format, ...) __attribute__((format(printf, 1, 2)));
