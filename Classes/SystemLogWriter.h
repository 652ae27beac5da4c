#pragma once
// The shell's system-log writer: when standard output cannot tell its position (a pipe or a
// terminal, where a crash could lose what was printed), every console print is also written to
// the system log (syslog(3), under the program's name), and still goes to standard output.
//
//     if (ShellShouldInstallSystemLogWriter(stdout))
//     {
//         ShellOpenSystemLog(argv[0]);
//         QuellinInstallLogWriter(&MyWriterCallingShellSystemLogWriter);
//     }

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

// True when ftell fails on the stream.
bool ShellShouldInstallSystemLogWriter(FILE* stream);
// Opens the system log under the base name of `programPath`.
void ShellOpenSystemLog(const char* programPath);
// Writes the formatted text (without its trailing newline) to the system log at the priority of
// the engine's log type (0 error, 1 assert, 2 warning, 3 log, 4 exception); true: the print
// goes on to standard output.
bool ShellSystemLogWriter(int32_t logType, const char* format, va_list args);
// Tests: the lines go here instead of the system log (empty: the system log again).
void SetSystemLogSinkForTests(std::function<void(int priority, const std::string& text)> sink);
