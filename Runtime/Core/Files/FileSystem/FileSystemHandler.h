#pragma once
// FileSystemHandler: a handler that serves paths. The file system (FileSystem.h) finds the
// handler for a path; the entry bound to it forwards every operation here.
//
//     class MyHandler : public FileSystemHandler
//     {
//         bool HandlesPath(const char* path) override { return StringStartsWith(path, "my:"); }
//         ...
//     };
//     GetFileSystem()->MountHandler(&myHandler);   // last mounted is asked first
//
// Operations a handler does not override answer false (or zero) and set NotSupported,
// except where noted.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Files/FileSystem/FileAccessorHandler.h"
#include "Runtime/Core/Strings/EngineString.h"

class FileSystemHandler : public FileAccessorHandler
{
public:
    // Path queries -------------------------------------------------------------------
    virtual bool HandlesPath(const char* path) = 0;
    virtual EngineString ToAbsolutePath(const char* path) = 0;
    virtual bool IsAbsolutePath(const char* path) = 0;
    // Sets the entry's handler and accessorHandler.
    virtual void BindEntry(FileEntry& entry) = 0;
    // Called before an entry drops or changes its binding.
    virtual void ReleaseEntry(FileEntry& entry) = 0;
    virtual const char* GetName() = 0;
    // Default: false.
    virtual bool GetParentDirectory(const char* path, EngineString& outParent);
    // A pointer into path; default: null.
    virtual const char* GetFileName(const char* path);

    // Entry queries and changes --------------------------------------------------------
    virtual bool IsDirectory(FileEntry& entry) = 0;
    virtual bool TestFlag4(FileEntry& entry);
    virtual bool IsSymlink(FileEntry& entry);
    virtual DateTime GetModificationTime(FileEntry& entry);
    virtual bool IsLocked(FileEntry& entry);
    // The bits selected by mask take the bits of value. Default: false (no error code).
    virtual bool SetFlags(FileEntry& entry, uint32_t mask, uint32_t value);
    // Default: false (no error code).
    virtual bool CreateAsFile(FileEntry& entry);
    virtual bool CreateAsDirectory(FileEntry& entry) = 0;
    virtual bool Delete(FileEntry& entry, bool recursive) = 0;
    // Default: Delete with recursion, and its answer (its code in entry.lastError).
    virtual bool DeleteRecursively(FileEntry& entry);
    virtual bool GetRealPath(FileEntry& entry, FileEntry& outEntry);
    // kFileLockShared/kFileLockExclusive take a lock (opening the file), kFileLockUnlock drops it.
    virtual bool Lock(FileEntry& entry, int32_t kind);
    virtual bool Copy(FileEntry& from, FileEntry& to);
    // On failure the code is in from.lastError.
    virtual bool Move(FileEntry& from, FileEntry& to);
    virtual bool IsAvailable(FileEntry& entry, uint32_t option);
    // Appends the directory's entries that pass the filter (the list is not cleared);
    // with recursive, a directory's record precedes its content. The opaque pointer is
    // passed on unchanged. False when the directory cannot be listed.
    virtual bool Enumerate(FileEntry& entry, dynamic_array<FileEntryInfo>& outList, bool recursive, void* opaque,
                           uint32_t filter) = 0;
    virtual bool Touch(FileEntry& entry);
    virtual bool Exists(FileEntry& entry) = 0;
};
