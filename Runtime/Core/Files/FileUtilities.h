#pragma once
// Queries and small whole-file operations by path. Each resolves the path through the file
// system first (FileSystem::ToAbsolutePath: a path a mounted handler calls absolute stays
// as it is, a relative local path is joined to the current directory) and acts through the
// handler that serves it.
//
//     std::string text;
//     if (ReadStringFromFile(&text, "Data/boot.config")) ...
//     WriteBytesToFile(bytes, count, AppendPathName(folder, "save.dat"));
//     std::set<std::string> names;
//     GetFolderContentsAtPath(folder, names, kFolderContentsRelativeToPrefix, folder);

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

std::string ResolvePath(const std::string& path);
bool DirectoryExists(const std::string& path);
bool FileExists(const std::string& path);
// False for an empty path.
bool PathExists(const std::string& path);
// Whether a mounted handler, or else the local file system, calls the path absolute.
bool IsPathHandled(const std::string& path);
uint64_t GetFileLength(const std::string& path);
bool SetFileFlags(const std::string& path, uint32_t mask, uint32_t flags);
// Whether the file is in use (for a folder: any file in it).
bool IsPathLocked(const std::string& path);
// One level. True when the path already exists as a directory or was created; a failure
// prints "CreateDirectory '<path>' failed: ..." to the console.
bool CreateDirectory(const std::string& path);
// With every missing parent; false when a file of that name is in the way.
bool CreateDirectoryRecursive(const std::string& path);
// Deletes recursively; a symbolic link is removed, its target untouched.
bool DeleteFileOrDirectory(const std::string& path);
// True when the path is a directory; false when something else is in the way; a missing path
// is created (one level) and the answer is whether that worked. Nothing is printed.
bool CreateDirectoryIfMissing(const std::string& path);
// True when the path exists and is not a directory; a missing path is created as an empty
// file and the answer is whether that worked.
bool CreateFileIfMissing(const std::string& path);
// Deletes the entry (a directory with its contents when recursive); false when the path does
// not exist or the deletion failed.
bool DeletePathIfExists(const std::string& path, bool recursive);
// An already resolved path; not recursive.
bool DeleteFileSystemEntry(const std::string& resolvedPath);

// `base` followed by the 32 hexadecimal digits of a new GUID, created as a directory; up to
// `attempts` tries, each failure logged as a warning ("Temporary cache directory '%s' exists",
// "Failed to create temporary cache directory '%s'"). Empty when every try failed.
std::string CreateTemporaryCacheDirectory(const std::string& base, int attempts);
// The application folder the file system reports (the data path is it joined with "Data").
std::string GetApplicationFolder();

enum FolderContentsMode
{
    kFolderContentsRelativeToCurrentDirectory = 0,
    kFolderContentsRelativeToPrefix = 1,
    kFolderContentsAsListed = 2,
};
// Inserts the folder's entries (not recursive). In the relative modes a leading prefix that
// is a whole-component match is stripped with the '/' after it. Always true.
bool GetFolderContentsAtPath(const std::string& path, std::set<std::string>& outPaths, FolderContentsMode mode,
                             const std::string& prefix);

// The whole file; a file above 2147483631 bytes is refused. On failure the string is empty.
bool ReadStringFromFile(std::string* outText, const std::string& path);
// True when size bytes were read at the position.
bool ReadFromFile(const std::string& path, void* buffer, uint64_t position, uint64_t size);
// Creates or truncates the file.
bool WriteBytesToFile(const void* data, uint64_t size, const std::string& path);
