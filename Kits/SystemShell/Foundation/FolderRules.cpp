#include "Kits/SystemShell/Foundation/FolderRules.h"

#include "Kits/SystemShell/Foundation/FileOperations.h"
#include "Kits/SystemShell/Foundation/ProcessInfo.h"

#include <cstdlib>

namespace plat
{
namespace folder_rules
{
std::string AbsoluteEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    if (!value || value[0] != '/')
        return std::string();
    return value;
}

std::string CommandLineFolder(const char* name)
{
    const std::string value = ProcessInfo::argumentValue(name);
    if (value.empty() || value[0] == '/')
        return value;
    const std::string base = ProcessInfo::launchDirectory();
    return base.empty() ? std::string() : AppendPath(base, value);
}
} // namespace folder_rules
} // namespace plat
