#pragma once
// FileSystem: the one object that decides which handler serves a path. It owns the local
// handler (the root: it serves every path no mounted handler claims) and keeps the handlers
// others mount; the last mounted is asked first.
//
//     CreateFileSystem();                        // start-up, before anything touches a file
//     GetFileSystem()->MountHandler(&archives);  // whoever mounts, unmounts and destroys
//     FileEntry entry("archive:/CAB-1234");      // bound to the handler that claims it
//     ...
//     GetFileSystem()->UnmountHandler(&archives);
//     DestroyFileSystem();                       // quit, last
//
// Lookups take the handler list's lock as readers; mounts and unmounts as the writer.
// A handler returned by FindHandler is used after the lock is dropped, so it must stay
// mounted and alive while entries bound to it exist. HandlesPath and IsAbsolutePath of
// a mounted handler must not call back into the file system's lookups.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Files/FileSystem/FileSystemTypes.h"
#include "Runtime/Core/Strings/EngineString.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/ReadWriteLock.h"

class ArchiveFileSystem;
class FileSystemHandler;
class HandlerChain;
class LocalFileSystemiPhone;
class MemoryFileSystem;

class FileSystem
{
public:
    FileSystem();
    ~FileSystem();
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;

    // The mounted handler that claims the path (last mounted first), else the root. Never null.
    FileSystemHandler* FindHandler(const char* path);
    // False for null and for a handler already mounted.
    bool MountHandler(FileSystemHandler* handler);
    // Keeps the order of the others; false when it was not mounted.
    bool UnmountHandler(FileSystemHandler* handler);

    // The path unchanged when a mounted handler calls it absolute; else the local handler's
    // absolute form (resolved against the current directory).
    EngineString ToAbsolutePath(const char* path);
    bool IsAbsolutePath(const char* path);
    // Stores at most 1039 characters; returns the previous current directory.
    EngineString SetCurrentDirectory(const char* path);

    bool DeleteEntry(const char* path, bool recursive);
    // Appends the folder's entries that pass the filter (EnumerateFilter bits). False when
    // the folder cannot be listed or the path is longer than 1039 characters.
    bool Enumerate(const char* path, dynamic_array<FileEntryInfo>& outList, bool recursive, uint32_t filter);

    // The memory file system ("mem:/") is mounted while it has users: the first acquisition
    // mounts it, the matching last release unmounts it.
    MemoryFileSystem* AcquireMemoryFileSystem();
    void ReleaseMemoryFileSystem();
    // Lays the archive at archivePath over the local files of dataFolder: from then on a path
    // under the folder is read from the archive when it holds that file, else from the disk;
    // writes reach the disk. A missing archive changes nothing, silently; a second mount
    // prints "Player data archive is already mounted!". Start-up only, on the main thread.
    void MountPlayerDataArchive(const char* dataFolder, const char* archivePath);
    ArchiveFileSystem* GetPlayerDataArchive() { return m_PlayerDataArchive; }

    LocalFileSystemiPhone* GetLocalHandler() { return m_LocalHandler; }
    FileSystemHandler* GetRootHandler() { return m_RootHandler; }
    EngineString GetApplicationPath();
    EngineString GetLastErrorText();
    bool GetAvailableDiskSpace(const char* path, uint64_t& outBytes);

private:
    FileSystemHandler* m_RootHandler;
    LocalFileSystemiPhone* m_LocalHandler;
    dynamic_array<FileSystemHandler*> m_MountedHandlers;
    ReadWriteLock m_Lock; // guards m_MountedHandlers
    ArchiveFileSystem* m_PlayerDataArchive = nullptr;
    HandlerChain* m_Chain = nullptr;
    MemoryFileSystem* m_MemoryFileSystem = nullptr;
    Mutex m_MemoryUsersMutex; // taken before m_Lock
    int32_t m_MemoryFileSystemUsers = 0;
};

// Creates the file system and makes it the one GetFileSystem returns (the existing one
// when there is one already).
FileSystem* CreateFileSystem();
void DestroyFileSystem();
// Null before creation and after destruction.
FileSystem* GetFileSystem();
// The current directory (empty until set); relative local paths resolve against it.
EngineString GetCurrentDirectory();
