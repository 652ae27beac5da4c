#pragma once
// The process arguments as the engine reads them: a switch is "-" followed by its name (the
// name's ASCII case ignored), and its values are the arguments after it up to the next one that
// begins with "-". A switch given twice answers with its first occurrence.
//
//     SetupCommandLine(argc, argv);
//     if (HasCommandLineArgument("debugallocator")) ...
//     std::string mode = GetFirstValueForCommandLineArgument("vrmode");
//     std::vector<std::string> devices = GetValuesForCommandLineArgument("vrmode");
//     if (IsInteractiveSession()) ...          // neither "-batchmode" nor "-automated"

#include <string>
#include <vector>

// Keeps a copy of the arguments (argv[0] included); calling again replaces them. Reads the
// switches: "-batchmode" turns batch mode on, "-automated" sets the automated flag, and
// "-stackTraceLogType" None, ScriptOnly or Full (exact case) sets the stack traces of every log
// type; any other value changes nothing.
void SetupCommandLine(int argc, const char* const* argv);
bool HasCommandLineArgument(const char* name);
// The arguments after "-name" up to the next one beginning with "-"; empty when the switch is
// absent or has none.
std::vector<std::string> GetValuesForCommandLineArgument(const char* name);
// The first of those values, or an empty text.
std::string GetFirstValueForCommandLineArgument(const char* name);
// The same as HasCommandLineArgument (kept for the callers that name the case rule).
bool HasCommandLineArgumentIgnoreCase(const char* name);
// Whether "-automated" was given.
bool IsAutomated();
// Neither batch mode nor automated.
bool IsInteractiveSession();
