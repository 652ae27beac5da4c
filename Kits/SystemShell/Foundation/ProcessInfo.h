#pragma once
// The running process as the platform describes it: its arguments, name, environment and
// processors. The program entry records the arguments; until it does, they are read from
// /proc/self/cmdline, so a query never finds nothing.
//
//     plat::ProcessInfo::setArguments(argc, argv);
//     std::string bundle = plat::ProcessInfo::argumentValue("bundle");   // after "-bundle"
//
// Thread-safe.

#include <string>
#include <string_view>
#include <vector>

namespace plat
{
class ProcessInfo
{
public:
    static void setArguments(int argc, const char* const* argv);
    static void setArguments(std::vector<std::string> arguments);
    // Back to the process's own command line (tests).
    static void resetArguments();

    // argv[0] included.
    static std::vector<std::string> arguments();
    // True when "-name" is among the arguments after argv[0].
    static bool hasArgument(std::string_view name);
    // The argument after the first "-name"; empty when the switch is absent or last.
    static std::string argumentValue(std::string_view name);
    // The working directory when the arguments were recorded (relative paths given on the
    // command line are taken against it).
    static std::string launchDirectory();

    // The file name of the running executable ("quellin-player").
    static std::string processName();
    // The absolute path of the running executable; empty when the system does not say.
    static std::string executablePath();

    // The variable's value; empty when unset.
    static std::string environment(const char* name);

    static int processorCount();
    // Processors this process may run on.
    static int activeProcessorCount();
};
} // namespace plat
