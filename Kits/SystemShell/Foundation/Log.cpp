#include "Kits/SystemShell/Foundation/Log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace plat
{
namespace
{
std::atomic<LogHook> s_Hook{nullptr};
}

void SetLogHook(LogHook hook)
{
    s_Hook.store(hook);
}

void Log(LogLevel level, const char* format, ...)
{
    char text[2048];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    if (LogHook hook = s_Hook.load())
        hook(level, text);
    else
        fprintf(stderr, "%s%s\n",
                level == LogLevel::Error     ? "error: "
                : level == LogLevel::Warning ? "warning: "
                                             : "",
                text);
}
} // namespace plat
