#include "Runtime/Core/Utilities/CommandLine.h"

#include <atomic>
#include <cstring>
#include <strings.h>

#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
std::vector<std::string>& Arguments()
{
    static std::vector<std::string> s_Arguments;
    return s_Arguments;
}

std::atomic<bool> s_Automated{false};

// Index of the first "-name" among the arguments (argv[0] excluded, ASCII case ignored), or -1.
int FindSwitch(const char* name)
{
    const std::vector<std::string>& args = Arguments();
    const size_t length = std::strlen(name);
    for (size_t i = 1; i < args.size(); ++i)
    {
        const std::string& a = args[i];
        if (a.size() == length + 1 && a[0] == '-' && strncasecmp(a.c_str() + 1, name, length) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

void ApplyStackTraceSwitch()
{
    if (!HasCommandLineArgument("stackTraceLogType"))
        return;
    const std::string value = GetFirstValueForCommandLineArgument("stackTraceLogType");
    static const char* const kNames[kStackTraceLogTypeCount] = {"None", "ScriptOnly", "Full"};
    for (int32_t setting = 0; setting < kStackTraceLogTypeCount; ++setting)
        if (value == kNames[setting])
            SetAllStackTraceLogTypes(static_cast<StackTraceLogType>(setting));
}
} // namespace

void SetupCommandLine(int argc, const char* const* argv)
{
    std::vector<std::string>& args = Arguments();
    args.clear();
    for (int i = 0; i < argc; ++i)
        args.emplace_back(argv[i] ? argv[i] : "");
    // Only turned on here: a program that chose batch mode itself keeps it.
    if (HasCommandLineArgument("batchmode"))
        SetBatchmode(true);
    s_Automated.store(HasCommandLineArgument("automated"));
    ApplyStackTraceSwitch();
}

bool HasCommandLineArgument(const char* name)
{
    return FindSwitch(name) >= 0;
}

std::vector<std::string> GetValuesForCommandLineArgument(const char* name)
{
    std::vector<std::string> values;
    const int index = FindSwitch(name);
    if (index < 0)
        return values;
    const std::vector<std::string>& args = Arguments();
    for (size_t i = static_cast<size_t>(index) + 1; i < args.size() && (args[i].empty() || args[i][0] != '-'); ++i)
        values.push_back(args[i]);
    return values;
}

std::string GetFirstValueForCommandLineArgument(const char* name)
{
    const std::vector<std::string> values = GetValuesForCommandLineArgument(name);
    return values.empty() ? std::string() : values[0];
}

bool HasCommandLineArgumentIgnoreCase(const char* name)
{
    return HasCommandLineArgument(name);
}

bool IsAutomated()
{
    return s_Automated.load();
}

bool IsInteractiveSession()
{
    return !IsBatchmode() && !IsAutomated();
}
