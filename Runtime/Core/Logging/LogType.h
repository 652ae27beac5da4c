#pragma once
// Log types and stack-trace settings, shared by the logging module and its listeners.

#include <cstdint>

enum LogType : int32_t
{
    kLogTypeError = 0,
    kLogTypeAssert = 1,
    kLogTypeWarning = 2,
    kLogTypeLog = 3,
    kLogTypeException = 4,
    kLogTypeConsole = 5, // plain printf-style console output
    kLogTypeCount = 6,
};

// How much stack trace an entry of a log type carries.
enum StackTraceLogType : int32_t
{
    kStackTraceLogNone = 0,
    kStackTraceLogScriptOnly = 1,
    kStackTraceLogFull = 2,
    kStackTraceLogTypeCount = 3,
};
