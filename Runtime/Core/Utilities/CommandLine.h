#pragma once
// The process arguments as the engine reads them: a switch is "-" followed by its name,
// and its value is the argument after it.
//
//     SetupCommandLine(argc, argv);
//     if (HasCommandLineArgument("debugallocator")) ...
//     std::string mode = GetFirstValueForCommandLineArgument("stackTraceLogType");

#include <string>

// Keeps a copy of the arguments (argv[0] included). Calling again replaces them.
void SetupCommandLine(int argc, const char* const* argv);
bool HasCommandLineArgument(const char* name);
// The argument after "-name", or an empty text when the switch is absent or last.
std::string GetFirstValueForCommandLineArgument(const char* name);
// The same with the name's ASCII case ignored ("-FORCE-GFX-MT" matches "force-gfx-mt").
bool HasCommandLineArgumentIgnoreCase(const char* name);
