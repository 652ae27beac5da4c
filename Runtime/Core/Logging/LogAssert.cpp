// Interim console-only logging: replaced by the full logging module.
#include "Runtime/Core/Logging/LogAssert.h"

#include <cstdarg>
#include <cstdio>

void LogMessage(const char* message, int32_t, const char*, int32_t, uint32_t, int32_t, int32_t, int64_t)
{
    std::printf("%s\n", message);
    std::fflush(stdout);
}

void PrintConsole(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vfprintf(stdout, format, args);
    va_end(args);
    std::fflush(stdout);
}
