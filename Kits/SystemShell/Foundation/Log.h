#pragma once
// Log output of the platform kit. The kit sits below the engine: the engine installs a hook at
// start-up that forwards to its own log; without one, lines go to stderr.
//
//     plat::SetLogHook([](plat::LogLevel level, const char* text) { ... });
//     plat::Log(plat::LogLevel::Error, "Preferences file '%s' is not a property list", path);

namespace plat
{
enum class LogLevel
{
    Info,
    Warning,
    Error,
};

using LogHook = void (*)(LogLevel level, const char* text);

// Null goes back to stderr. The hook may be called from any thread.
void SetLogHook(LogHook hook);
void Log(LogLevel level, const char* format, ...) __attribute__((format(printf, 2, 3)));
} // namespace plat
