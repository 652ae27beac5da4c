#pragma once
// Log output of the script runtime. The runtime does not depend on the engine: the engine
// installs a hook at start-up; without one, lines go to stderr.
//
//   scriptrt::SetLogHook([](scriptrt::LogLevel level, const char* text) { ... });

namespace scriptrt
{

enum class LogLevel
{
    Info,
    Warning,
    Error
};
using LogHook = void (*)(LogLevel level, const char* text);

void SetLogHook(LogHook hook);
void Log(LogLevel level, const char* format, ...) __attribute__((format(printf, 2, 3)));

} // namespace scriptrt
