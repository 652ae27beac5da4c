#include "Runtime/Core/Files/FileUtilities.h"

#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/FileSystem/FileEntry.h"
#include "Runtime/Core/Files/FileSystem/FileSystem.h"
#include "Runtime/Core/Files/FileSystem/FileSystemHandler.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Core/Utilities/GUID.h"

std::string ResolvePath(const std::string& path)
{
    FileSystem* fileSystem = GetFileSystem();
    if (!fileSystem)
        return path;
    const EngineString resolved = fileSystem->ToAbsolutePath(path.c_str());
    return std::string(std::string_view(resolved));
}

bool DirectoryExists(const std::string& path)
{
    FileEntry entry(ResolvePath(path).c_str());
    return entry.Exists() && entry.IsDirectory();
}

bool FileExists(const std::string& path)
{
    FileEntry entry(ResolvePath(path).c_str());
    return entry.Exists() && !entry.IsDirectory();
}

bool PathExists(const std::string& path)
{
    if (path.empty())
        return false;
    FileEntry entry(ResolvePath(path).c_str());
    return entry.Exists();
}

bool IsPathHandled(const std::string& path)
{
    FileSystem* fileSystem = GetFileSystem();
    return fileSystem && fileSystem->IsAbsolutePath(path.c_str());
}

uint64_t GetFileLength(const std::string& path)
{
    FileEntry entry(ResolvePath(path).c_str());
    return entry.Size();
}

bool SetFileFlags(const std::string& path, uint32_t mask, uint32_t flags)
{
    FileEntry entry(ResolvePath(path).c_str());
    return entry.SetFlags(mask, flags);
}

bool IsPathLocked(const std::string& path)
{
    FileEntry entry(ResolvePath(path).c_str());
    return entry.IsLocked();
}

bool CreateDirectory(const std::string& path)
{
    const std::string resolved = ResolvePath(path);
    FileEntry entry(resolved.c_str());
    if (entry.Exists())
        return entry.IsDirectory();
    if (entry.CreateAsDirectory())
        return true;
    FileSystem* fileSystem = GetFileSystem();
    const EngineString errorText = fileSystem ? fileSystem->GetLastErrorText() : EngineString();
    const EngineString currentDirectory = GetCurrentDirectory();
    PrintConsole("CreateDirectory '%s' failed: %s (current dir: %s)\n", resolved.c_str(), errorText.c_str(),
                 currentDirectory.c_str());
    return false;
}

bool CreateDirectoryRecursive(const std::string& path)
{
    if (path.empty())
        return false;
    const std::string resolved = ResolvePath(path);
    // Each parent in turn, from the top.
    size_t end = resolved.find_first_not_of('/');
    while (end != std::string::npos)
    {
        end = resolved.find('/', end);
        const std::string level = resolved.substr(0, end);
        FileEntry entry(level.c_str());
        if (entry.Exists())
        {
            if (!entry.IsDirectory())
                return false;
        }
        else if (!entry.CreateAsDirectory() && !entry.DirectoryExists())
        {
            return false;
        }
        if (end != std::string::npos)
            end = resolved.find_first_not_of('/', end);
    }
    FileEntry entry(resolved.c_str());
    return entry.DirectoryExists();
}

bool DeleteFileOrDirectory(const std::string& path)
{
    FileSystem* fileSystem = GetFileSystem();
    return fileSystem && fileSystem->DeleteEntry(ResolvePath(path).c_str(), true);
}

bool CreateDirectoryIfMissing(const std::string& path)
{
    FileEntry entry(ResolvePath(path).c_str());
    if (entry.Exists())
        return entry.IsDirectory();
    return entry.CreateAsDirectory();
}

bool CreateFileIfMissing(const std::string& path)
{
    FileEntry entry(ResolvePath(path).c_str());
    if (entry.Exists())
        return !entry.IsDirectory();
    return entry.CreateAsFile();
}

bool DeletePathIfExists(const std::string& path, bool recursive)
{
    if (path.empty())
        return false;
    FileEntry entry(ResolvePath(path).c_str());
    if (!entry.Exists())
        return false;
    return entry.Delete(recursive);
}

std::string CreateTemporaryCacheDirectory(const std::string& base, int attempts)
{
    for (int attempt = 0; attempt < attempts; ++attempt)
    {
        GUID guid;
        GenerateGUID(guid);
        char digits[33];
        GUIDToString(guid, digits);
        const std::string path = base + digits;
        if (PathExists(path))
        {
            LogWarningMessage(FormatString("Temporary cache directory '%s' exists", path.c_str()));
            continue;
        }
        FileEntry entry(ResolvePath(path).c_str());
        if (!entry.CreateAsDirectory())
        {
            LogWarningMessage(FormatString("Failed to create temporary cache directory '%s'", path.c_str()));
            continue;
        }
        return path;
    }
    return std::string();
}

std::string GetApplicationFolder()
{
    FileSystem* fileSystem = GetFileSystem();
    return fileSystem ? std::string(fileSystem->GetApplicationPath().c_str()) : std::string();
}

bool DeleteFileSystemEntry(const std::string& resolvedPath)
{
    FileEntry entry(resolvedPath.c_str());
    return entry.Delete(false);
}

// The path after the prefix and the '/' that follow it, when the prefix covers whole
// components; else the path whole.
static std::string StripPrefix(const std::string& path, const std::string& prefix)
{
    if (prefix.empty() || path.compare(0, prefix.size(), prefix) != 0)
        return path;
    if (path.size() > prefix.size() && prefix.back() != '/' && path[prefix.size()] != '/')
        return path;
    const size_t rest = path.find_first_not_of('/', prefix.size());
    return rest == std::string::npos ? std::string() : path.substr(rest);
}

bool GetFolderContentsAtPath(const std::string& path, std::set<std::string>& outPaths, FolderContentsMode mode,
                             const std::string& prefix)
{
    FileSystem* fileSystem = GetFileSystem();
    if (!fileSystem)
        return true;
    dynamic_array<FileEntryInfo> listed(kMemDynamicArray);
    fileSystem->Enumerate(ResolvePath(path).c_str(), listed, false, 0);

    std::string strip;
    if (mode == kFolderContentsRelativeToCurrentDirectory)
        strip = std::string(std::string_view(GetCurrentDirectory()));
    else if (mode == kFolderContentsRelativeToPrefix)
        strip = prefix;

    for (const FileEntryInfo& info : listed)
    {
        if (mode == kFolderContentsAsListed)
            outPaths.insert(info.path);
        else
            outPaths.insert(StripPrefix(info.path, strip));
    }
    return true;
}

bool ReadStringFromFile(std::string* outText, const std::string& path)
{
    File file;
    if (!file.Open(path, FileOpenMode::Read))
    {
        outText->clear();
        return false;
    }
    const uint64_t size = file.GetFileLength();
    if (size > 0x7FFFFFEF)
    {
        file.Close();
        outText->clear();
        return false;
    }
    outText->resize(size);
    const uint64_t got = size ? file.Read(outText->data(), size) : 0;
    file.Close();
    if (got != size)
    {
        outText->clear();
        return false;
    }
    return true;
}

bool ReadFromFile(const std::string& path, void* buffer, uint64_t position, uint64_t size)
{
    File file;
    if (!file.Open(path, FileOpenMode::Read))
        return false;
    const uint64_t got = file.ReadAt(position, buffer, size);
    file.Close();
    return got == size;
}

bool WriteBytesToFile(const void* data, uint64_t size, const std::string& path)
{
    File file;
    if (!file.Open(path, FileOpenMode::Write))
        return false;
    const bool written = file.Write(data, size);
    return file.Close() && written;
}
