#pragma once
// FileEntry: one path plus the handler that serves it. A value type copied freely; copies
// are bound but never open. Every query forwards to the bound handler and answers false
// (or 0) when the entry has none.
//
//     FileEntry entry("Data/level0");          // binds the handler that serves the path
//     if (entry.Exists() && !entry.IsDirectory())
//         size = entry.Size();
//     FileAccessor file;
//     file.Open(entry, FileOpenMode::Read);
//
// A path is cut to 1039 characters; an entry whose path had to be cut stays unbound, so no
// operation ever acts on the shorter path instead of the one asked for.

#include <cstdint>

#include "Runtime/Core/Files/FileSystem/FileSystemTypes.h"
#include "Runtime/Core/Memory/MemoryLabels.h"

class FileAccessor;
class FileAccessorHandler;
class FileSystemHandler;
class IFile;

class FileEntry
{
public:
    FileEntry();
    explicit FileEntry(const char* path);
    // A stream entry: no path, no handler, and an IFileAdapter over the stream as the
    // accessor handler. Open it through a FileAccessor exactly once: the adapter frees itself
    // on that accessor's Close. An owned stream must have been allocated with the label.
    FileEntry(MemLabelIdentifier label, IFile* stream, bool ownsStream);
    FileEntry(const FileEntry& other);
    FileEntry& operator=(const FileEntry& other);
    ~FileEntry();

    // Releases the binding, stores the path ('\\' becomes '/') and binds the handler the file
    // system finds for it.
    void SetPath(const char* path);
    // Empty and unbound, without telling the handler.
    void Clear();

    const char* GetPath() const { return path; }
    // The text after the last '/', else after the last '\\', else the whole path.
    const char* GetFileName() const;

    bool Exists();
    bool IsDirectory();
    bool DirectoryExists();
    bool IsLocked();
    bool CreateAsFile();
    bool CreateAsDirectory();
    bool Delete(bool recursive);
    bool SetFlags(uint32_t mask, uint32_t value);
    // Through the accessor handler; 0 without one.
    uint64_t Size();
    // Takes or drops an advisory lock. When taking succeeds and an accessor is given, the
    // accessor takes over the open, locked stream: the lock lasts until it closes.
    bool Lock(int32_t kind, FileAccessor* accessor = nullptr);

    char path[kFileEntryPathCapacity];
    FileSystemHandler* handler;
    FileAccessorHandler* accessorHandler;
    void* file;                // the handler's per-open object; null while not open
    FileSystemError lastError; // None after success, a copy and a clear

private:
    // Path and handlers of other, closed and without error, bound to the handler.
    void CopyClosedFrom(const FileEntry& other);
};
