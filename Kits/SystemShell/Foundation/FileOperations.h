#pragma once
// File access of the platform kit: whole-file reads, atomic replacement (temporary file in the
// same folder, written, flushed to disk, renamed over the target, folder flushed), folder
// creation and path joining. The system calls of a write go through a table that tests can
// replace entry by entry, so that a failed rename or write can be provoked without relying on
// permissions (which root ignores):
//
//     plat::GetFileOperations().rename = [](const char*, const char*) { errno = EIO; return -1; };
//     ...
//     plat::ResetFileOperations();
//
//     std::string error;
//     if (!plat::WriteFileAtomically(path, bytes, &error)) ...   // the old file is untouched

#include <string>
#include <string_view>
#include <sys/types.h>

namespace plat
{
struct FileOperations
{
    int (*open)(const char* path, int flags, mode_t mode);
    ssize_t (*write)(int fd, const void* data, size_t size);
    int (*fsync)(int fd);
    int (*close)(int fd);
    int (*rename)(const char* from, const char* to);
    int (*unlink)(const char* path);
};

// The table in use (the system calls unless a test replaced entries). Not synchronised:
// replace entries only while no other thread writes files through the kit.
FileOperations& GetFileOperations();
void ResetFileOperations();

enum class ReadResult
{
    Ok,
    Missing,  // no such file
    Failed,   // exists but could not be read (error text says why)
    TooLarge, // above the caller's limit
};

// Reads the whole file. `error` (optional) receives the reason on failure.
ReadResult ReadWholeFile(const std::string& path, std::string& out, size_t maximumSize, std::string* error);

// Replaces `path` with `bytes` atomically: either the new content is complete on disk under
// `path`, or the old file is left as it was and `error` says what failed. The new file gets
// mode 0600 (preferences and account data are private to the user).
bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* error);

// Creates the folder and its missing parents (mode 0755). True when the folder exists afterwards.
bool CreateDirectories(const std::string& path);
bool IsDirectory(const std::string& path);
bool FileExists(const std::string& path);

// Path text helpers: "a" + "b" = "a/b" with exactly one separator; an empty side gives the other.
std::string AppendPath(std::string_view base, std::string_view component);
// The last component ("/a/b.plist" -> "b.plist"); the folder part ("/a/b.plist" -> "/a").
std::string LastPathComponent(std::string_view path);
std::string DeleteLastPathComponent(std::string_view path);
} // namespace plat
