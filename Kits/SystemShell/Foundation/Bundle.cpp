#include "Kits/SystemShell/Foundation/Bundle.h"

#include "Kits/SystemShell/Foundation/FileOperations.h"
#include "Kits/SystemShell/Foundation/FolderRules.h"
#include "Kits/SystemShell/Foundation/Log.h"
#include "Kits/SystemShell/Foundation/ProcessInfo.h"
#include "Kits/SystemShell/Foundation/PropertyList.h"

#include <algorithm>
#include <dirent.h>
#include <mutex>
#include <sys/stat.h>

namespace plat
{
namespace
{
std::mutex s_Lock;
std::string s_Folder;                 // set explicitly
std::shared_ptr<Bundle> s_MainBundle; // made on first use

std::string FolderFromRule(const std::string& explicitFolder)
{
    if (!explicitFolder.empty())
        return explicitFolder;
    std::string folder = folder_rules::CommandLineFolder("bundle");
    if (folder.empty())
        folder = folder_rules::AbsoluteEnvironment("QUELLIN_BUNDLE");
    if (folder.empty())
        folder = DeleteLastPathComponent(ProcessInfo::executablePath());
    return folder;
}
} // namespace

Bundle::Bundle(std::string path, bool isMain) : m_Path(std::move(path)), m_IsMain(isMain), m_Info(Value::dictionary({}))
{
    const std::string infoPath = AppendPath(m_Path, "Info.plist");
    Value info;
    std::string error;
    bool missing = false;
    if (PropertyList::readFile(infoPath, info, &error, &missing))
    {
        if (info.isDictionary())
            m_Info = info;
        else
            Log(LogLevel::Error, "Info.plist '%s' is not a dictionary; the bundle's information is empty",
                infoPath.c_str());
    }
    else if (!missing)
        Log(LogLevel::Error, "Info.plist '%s' cannot be read (%s); the bundle's information is empty", infoPath.c_str(),
            error.c_str());
}

std::shared_ptr<Bundle> Bundle::mainBundle()
{
    std::lock_guard<std::mutex> guard(s_Lock);
    if (!s_MainBundle)
        s_MainBundle = std::make_shared<Bundle>(FolderFromRule(s_Folder), true);
    return s_MainBundle;
}

void Bundle::setMainBundleFolder(const char* path)
{
    std::lock_guard<std::mutex> guard(s_Lock);
    s_Folder = (path && path[0] == '/') ? path : "";
    s_MainBundle.reset();
}

std::string Bundle::mainBundleFolder()
{
    std::string explicitFolder;
    {
        std::lock_guard<std::mutex> guard(s_Lock);
        explicitFolder = s_Folder;
    }
    return FolderFromRule(explicitFolder);
}

std::shared_ptr<Bundle> Bundle::bundleWithPath(const std::string& path)
{
    if (!IsDirectory(path))
        return nullptr;
    return std::make_shared<Bundle>(path, false);
}

std::string Bundle::executablePath() const
{
    const Value* executable = objectForInfoDictionaryKey("CFBundleExecutable");
    if (executable && executable->isString() && !executable->stringValue().empty())
        return AppendPath(m_Path, executable->stringValue());
    return m_IsMain ? ProcessInfo::executablePath() : std::string();
}

const Value* Bundle::objectForInfoDictionaryKey(std::string_view key) const
{
    return m_Info.objectForKey(key);
}

std::string Bundle::bundleIdentifier() const
{
    const Value* identifier = objectForInfoDictionaryKey("CFBundleIdentifier");
    return identifier && identifier->isString() ? identifier->stringValue() : std::string();
}

std::string Bundle::pathForResource(std::string_view name, std::string_view type, std::string_view directory) const
{
    if (name.empty())
        return std::string();
    std::string file(name);
    if (!type.empty())
    {
        file.push_back('.');
        file.append(type);
    }
    const std::string path = AppendPath(AppendPath(m_Path, directory), file);
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? path : std::string();
}

std::vector<std::string> Bundle::pathsForResourcesOfType(std::string_view type, std::string_view directory) const
{
    std::vector<std::string> result;
    const std::string folder = AppendPath(m_Path, directory);
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return result;
    while (const dirent* entry = readdir(dir))
    {
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        if (!type.empty())
        {
            if (name.size() <= type.size() + 1 || !name.ends_with(type) || name[name.size() - type.size() - 1] != '.')
                continue;
        }
        result.push_back(AppendPath(folder, name));
    }
    closedir(dir);
    std::sort(result.begin(), result.end());
    return result;
}
} // namespace plat
