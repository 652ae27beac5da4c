#pragma once
// The values every file-system handler and file user share: error codes, open modes, seek
// origins, lock kinds, enumeration filters and the enumeration record.

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Utilities/FileTimestamp.h"

// Seconds since 1970 in the split form of FileTimestamp; all zeros means "no time known".
typedef FileTimestamp DateTime;

// A path in an entry or an enumeration record holds at most 1039 characters.
enum : size_t
{
    kFileEntryPathCapacity = 1040,
    kFileEntryMaxPathLength = kFileEntryPathCapacity - 1,
};

// The entry's lastError. Values 2-8 and 11-13 are never produced.
enum class FileSystemError : int32_t
{
    None = 0,
    NotFound = 1,
    AccessDenied = 9,
    CrossDevice = 10,
    Failed = 14,
    NotSupported = 15,
};

// errno 0 -> None, EPERM/EACCES -> AccessDenied, ENOENT -> NotFound, EXDEV -> CrossDevice,
// anything else -> Failed.
FileSystemError FileSystemErrorFromErrno(int error);

enum class FileOpenMode : int32_t
{
    Read = 0,      // "rb"
    Write = 1,     // "wb": truncates or creates
    ReadWrite = 2, // "r+b", the local handler falls back to "w+b" (creates)
    Append = 3,    // "ab", positioned at the end
};

// An origin outside 1-3 counts as Begin for local files.
enum class SeekOrigin : int32_t
{
    Begin = 1,
    Current = 2,
    End = 3,
};

// Lock kinds: the values of the advisory file lock (flock).
enum : int32_t
{
    kFileLockShared = 1,
    kFileLockExclusive = 2,
    kFileLockUnlock = 8,
};

// Bits of the enumeration filter; 0 keeps everything.
enum EnumerateFilter : uint32_t
{
    kEnumerateSkipHiddenFiles = 0x02,
    kEnumerateSkipHiddenDirectories = 0x04,
    kEnumerateSkipVisibleFiles = 0x08,
    kEnumerateSkipVisibleDirectories = 0x10,
    kEnumerateSkipIgnoredNames = 0x20, // ".name", "cvs" (any case), "name~"
    kEnumerateSkipTempFiles = 0x40,    // files ending in ".tmp" (any case)
};

// One element of an enumeration result.
struct FileEntryInfo
{
    char path[kFileEntryPathCapacity]; // full path
    DateTime modificationTime;         // zero when the handler has none
    bool isDirectory;
    bool isSymlink; // always false as produced by the handlers
    bool isHidden;  // the name begins with '.' (local files)
};

// Whether the enumeration filter drops this record (the name is its last path component).
bool IsDroppedByEnumerateFilter(const FileEntryInfo& info, uint32_t filter);
