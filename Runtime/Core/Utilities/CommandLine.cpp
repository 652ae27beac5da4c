#include "Runtime/Core/Utilities/CommandLine.h"

#include <cstring>
#include <strings.h>
#include <vector>

namespace
{
std::vector<std::string>& Arguments()
{
    static std::vector<std::string> s_Arguments;
    return s_Arguments;
}

// Index of "-name" among the arguments (argv[0] excluded), or -1.
int FindSwitch(const char* name)
{
    const std::vector<std::string>& args = Arguments();
    for (size_t i = 1; i < args.size(); ++i)
    {
        const std::string& a = args[i];
        if (a.size() == std::strlen(name) + 1 && a[0] == '-' && a.compare(1, std::string::npos, name) == 0)
            return static_cast<int>(i);
    }
    return -1;
}
}

void SetupCommandLine(int argc, const char* const* argv)
{
    std::vector<std::string>& args = Arguments();
    args.clear();
    for (int i = 0; i < argc; ++i)
        args.emplace_back(argv[i] ? argv[i] : "");
}

bool HasCommandLineArgument(const char* name)
{
    return FindSwitch(name) >= 0;
}

std::string GetFirstValueForCommandLineArgument(const char* name)
{
    int index = FindSwitch(name);
    const std::vector<std::string>& args = Arguments();
    if (index < 0 || static_cast<size_t>(index) + 1 >= args.size())
        return std::string();
    return args[index + 1];
}

bool HasCommandLineArgumentIgnoreCase(const char* name)
{
    const std::vector<std::string>& args = Arguments();
    const size_t length = std::strlen(name);
    for (size_t i = 1; i < args.size(); ++i)
    {
        const std::string& a = args[i];
        if (a.size() == length + 1 && a[0] == '-' && strncasecmp(a.c_str() + 1, name, length) == 0)
            return true;
    }
    return false;
}
