#include "scriptrt/Log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace scriptrt
{

namespace
{
std::atomic<LogHook> g_hook{nullptr};
}

void SetLogHook(LogHook hook)
{
    g_hook.store(hook);
}

void Log(LogLevel level, const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (LogHook hook = g_hook.load())
        hook(level, text);
    else
        fprintf(stderr, "%s%s\n",
                level == LogLevel::Error     ? "error: "
                : level == LogLevel::Warning ? "warning: "
                                             : "",
                text);
}

} // namespace scriptrt
