#include "Runtime/Core/Files/FileSystem/LocalFileSystemPosix.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <set>
#include <stdio_ext.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

#include "Runtime/Core/Files/FileSystem/FileAccessor.h"
#include "Runtime/Core/Files/FileSystem/FileEntry.h"
#include "Runtime/Core/Files/FileSystem/FileSystem.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
FILE* StreamOf(const FileEntry& entry)
{
    return static_cast<FILE*>(entry.file);
}

void SetErrorFromErrno(FileEntry& entry, int error)
{
    entry.lastError = FileSystemErrorFromErrno(error);
    // A failure with no errno behind it still must not read as success.
    if (entry.lastError == FileSystemError::None)
        entry.lastError = FileSystemError::Failed;
}

void StoreCount(uint64_t* out, uint64_t value)
{
    if (out)
        *out = value;
}

// ok, with errno recorded on the entry when it is false.
bool RecordOutcome(FileEntry& entry, bool ok)
{
    if (!ok)
        SetErrorFromErrno(entry, errno);
    return ok;
}

bool SeekTo(FileEntry& entry, FILE* stream, uint64_t position)
{
    return RecordOutcome(entry, position <= static_cast<uint64_t>(INT64_MAX) &&
                                    fseeko(stream, static_cast<off_t>(position), SEEK_SET) == 0);
}

// Records the count moved by a read or write on the stream and its outcome: false with errno
// recorded on a stream error, else the entry's error cleared.
bool FinishTransfer(FileEntry& entry, FILE* stream, size_t count, uint64_t* outCount)
{
    StoreCount(outCount, count);
    if (!RecordOutcome(entry, !std::ferror(stream)))
        return false;
    entry.lastError = FileSystemError::None;
    return true;
}

const char* const kStreamModes[] = {"rb", "wb", "r+b", "ab"};

// The process-wide buffer the application contents path lives in; nothing fills it here.
char s_ApplicationContentsPath[kFileEntryPathCapacity];
} // namespace

LocalFileSystemPosix::LocalFileSystemPosix() = default;
LocalFileSystemPosix::~LocalFileSystemPosix() = default;

// ---------------------------------------------------------------------------------------
// Open files
// ---------------------------------------------------------------------------------------

bool LocalFileSystemPosix::Open(FileEntry& entry, FileOpenMode mode, uint32_t)
{
    int modeIndex = static_cast<int>(mode);
    if (modeIndex < 0 || modeIndex > 3)
        modeIndex = 0;
    FILE* stream = std::fopen(entry.path, kStreamModes[modeIndex]);
    int error = stream ? 0 : errno;
    if (!stream && mode == FileOpenMode::ReadWrite)
    {
        stream = std::fopen(entry.path, "w+b");
        error = stream ? 0 : errno;
    }
    if (stream && mode == FileOpenMode::Append)
        fseeko(stream, 0, SEEK_END);

    entry.file = stream;
    entry.handler = this;
    entry.accessorHandler = this;
    if (!stream)
    {
        SetErrorFromErrno(entry, error);
        return false;
    }
    entry.lastError = FileSystemError::None;
    return true;
}

bool LocalFileSystemPosix::ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer,
                                  uint64_t* outBytesRead)
{
    StoreCount(outBytesRead, 0);
    FILE* stream = StreamOf(entry);
    if (!stream)
        return false;
    // Reads that follow each other (the images of one data file, read in file order) find the
    // stream already there: asking the stream for its position costs no call to the system, a
    // seek always does. After a write the seek must come, to switch the stream to reading.
    const off_t current = __fwriting(stream) ? off_t(-1) : ftello(stream);
    if ((current < 0 || uint64_t(current) != position) && !SeekTo(entry, stream, position))
        return false;
    clearerr(stream);
    const size_t got = std::fread(buffer, 1, size, stream);
    return FinishTransfer(entry, stream, got, outBytesRead);
}

bool LocalFileSystemPosix::Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t* outBytesRead)
{
    StoreCount(outBytesRead, 0);
    FILE* stream = StreamOf(entry);
    if (!stream)
        return false;
    clearerr(stream);
    const size_t got = std::fread(buffer, 1, size, stream);
    return FinishTransfer(entry, stream, got, outBytesRead) && got > 0;
}

bool LocalFileSystemPosix::WriteAt(FileEntry& entry, uint64_t position, uint64_t size, const void* data,
                                   uint64_t* outBytesWritten)
{
    StoreCount(outBytesWritten, 0);
    FILE* stream = StreamOf(entry);
    if (!stream || !SeekTo(entry, stream, position))
        return false;
    return Write(entry, size, data, outBytesWritten);
}

bool LocalFileSystemPosix::Write(FileEntry& entry, uint64_t size, const void* data, uint64_t* outBytesWritten)
{
    StoreCount(outBytesWritten, 0);
    FILE* stream = StreamOf(entry);
    if (!stream)
        return false;
    clearerr(stream);
    const size_t written = std::fwrite(data, 1, size, stream);
    return FinishTransfer(entry, stream, written, outBytesWritten);
}

bool LocalFileSystemPosix::Close(FileEntry& entry)
{
    FILE* stream = StreamOf(entry);
    if (!stream)
        return true;
    entry.lastError = FileSystemError::None;
    entry.file = nullptr;
    return RecordOutcome(entry, std::fclose(stream) == 0);
}

bool LocalFileSystemPosix::Seek(FileEntry& entry, int64_t offset, SeekOrigin origin)
{
    FILE* stream = StreamOf(entry);
    if (!stream)
        return false;
    int whence = SEEK_SET;
    if (origin == SeekOrigin::Current)
        whence = SEEK_CUR;
    else if (origin == SeekOrigin::End)
        whence = SEEK_END;
    return RecordOutcome(entry, fseeko(stream, static_cast<off_t>(offset), whence) == 0);
}

uint64_t LocalFileSystemPosix::Position(FileEntry& entry)
{
    FILE* stream = StreamOf(entry);
    if (!stream)
        return 0;
    const off_t position = ftello(stream);
    return position < 0 ? 0 : static_cast<uint64_t>(position);
}

bool LocalFileSystemPosix::SetLength(FileEntry& entry, uint64_t length)
{
    // Buffered writes must reach the file before it is cut or extended by name.
    if (FILE* stream = StreamOf(entry))
        std::fflush(stream);
    return RecordOutcome(entry, length <= static_cast<uint64_t>(INT64_MAX) &&
                                    truncate(entry.path, static_cast<off_t>(length)) == 0);
}

uint64_t LocalFileSystemPosix::Size(FileEntry& entry)
{
    if (FILE* stream = StreamOf(entry))
        std::fflush(stream);
    struct stat info;
    if (stat(entry.path, &info) != 0)
        return 0;
    return static_cast<uint64_t>(info.st_size);
}

// ---------------------------------------------------------------------------------------
// Paths
// ---------------------------------------------------------------------------------------

bool LocalFileSystemPosix::HandlesPath(const char*)
{
    return true;
}

EngineString LocalFileSystemPosix::GetHomeFolder()
{
    MutexLockGuard guard(m_HomeFolderLock);
    if (m_HomeFolder.empty())
    {
        const char* home = std::getenv("HOME");
        if (home && *home)
        {
            m_HomeFolder = home;
        }
        else
        {
            struct passwd record;
            struct passwd* found = nullptr;
            std::vector<char> buffer(16384);
            if (getpwuid_r(getuid(), &record, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
                m_HomeFolder = found->pw_dir;
        }
    }
    return m_HomeFolder;
}

EngineString LocalFileSystemPosix::ToAbsolutePath(const char* path)
{
    if (IsAbsolutePath(path))
        return EngineString(path);
    if (!path)
        path = "";
    if (path[0] == '~')
    {
        EngineString result = GetHomeFolder();
        result += path + 1;
        return result;
    }
    const EngineString current = GetCurrentDirectory();
    return EngineString(AppendPathName(std::string_view(current), path));
}

bool LocalFileSystemPosix::IsAbsolutePath(const char* path)
{
    return path && path[0] == '/';
}

void LocalFileSystemPosix::BindEntry(FileEntry& entry)
{
    entry.handler = this;
    entry.accessorHandler = this;
}

void LocalFileSystemPosix::ReleaseEntry(FileEntry&)
{
}

const char* LocalFileSystemPosix::GetName()
{
    return "Local";
}

bool LocalFileSystemPosix::GetParentDirectory(const char* path, EngineString& outParent)
{
    std::string text(path ? path : "");
    for (char& c : text)
    {
        if (c == '\\')
            c = '/';
    }
    while (!text.empty() && text.back() == '/')
        text.pop_back();
    const size_t slash = text.rfind('/');
    if (slash == std::string::npos)
        return false;
    outParent.assign(text.data(), slash);
    return true;
}

const char* LocalFileSystemPosix::GetFileName(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    if (slash)
        return slash + 1;
    const char* backslash = std::strrchr(path, '\\');
    return backslash ? backslash + 1 : path;
}

// ---------------------------------------------------------------------------------------
// Entry queries and changes
// ---------------------------------------------------------------------------------------

bool LocalFileSystemPosix::IsDirectory(FileEntry& entry)
{
    struct stat info;
    return stat(entry.path, &info) == 0 && S_ISDIR(info.st_mode);
}

bool LocalFileSystemPosix::TestFlag4(FileEntry&)
{
    return false;
}

bool LocalFileSystemPosix::IsSymlink(FileEntry& entry)
{
    struct stat info;
    return lstat(entry.path, &info) == 0 && S_ISLNK(info.st_mode);
}

DateTime LocalFileSystemPosix::GetModificationTime(FileEntry& entry)
{
    DateTime time;
    FileTimestampClear(time);
    struct stat info;
    if (stat(entry.path, &info) == 0)
        FileTimestampFromSeconds(info.st_mtime, time);
    return time;
}

bool LocalFileSystemPosix::IsLocked(FileEntry& entry)
{
    // A linked directory is not descended into: a link back up the tree would never end.
    if (DirectoryExists(entry.path))
    {
        if (IsSymlink(entry))
            return false;
        std::set<std::string> contents;
        GetFolderContentsAtPath(entry.path, contents, kFolderContentsAsListed, "");
        for (const std::string& path : contents)
        {
            if (IsPathLocked(path))
                return true;
        }
        return false;
    }
    if (FileExists(entry.path))
    {
        FileEntry copy(entry);
        if (!Open(copy, FileOpenMode::Read, 0))
            return true;
        const bool taken = flock(fileno(StreamOf(copy)), LOCK_EX | LOCK_NB) == 0;
        if (taken)
            flock(fileno(StreamOf(copy)), LOCK_UN);
        Close(copy);
        return !taken;
    }
    return false;
}

bool LocalFileSystemPosix::SetFlags(FileEntry&, uint32_t, uint32_t)
{
    return true;
}

bool LocalFileSystemPosix::CreateAsFile(FileEntry& entry)
{
    FILE* stream = std::fopen(entry.path, "w");
    if (!stream)
    {
        SetErrorFromErrno(entry, errno);
        return false;
    }
    std::fclose(stream);
    return true;
}

bool LocalFileSystemPosix::CreateAsDirectory(FileEntry& entry)
{
    return RecordOutcome(entry, mkdir(entry.path, 0755) == 0);
}

bool LocalFileSystemPosix::Delete(FileEntry& entry, bool recursive)
{
    if (IsDirectory(entry))
    {
        const bool isLink = IsSymlink(entry);
        if (recursive && !isLink)
        {
            dynamic_array<FileEntryInfo> listed(kMemFile);
            Enumerate(entry, listed, false, nullptr, 0);
            for (const FileEntryInfo& info : listed)
            {
                FileEntry child(info.path);
                if (child.handler)
                    child.handler->Delete(child, true);
            }
        }
        if (!isLink)
            return RecordOutcome(entry, rmdir(entry.path) == 0);
    }
    return RecordOutcome(entry, unlink(entry.path) == 0);
}

bool LocalFileSystemPosix::GetRealPath(FileEntry& entry, FileEntry& outEntry)
{
    char resolved[PATH_MAX];
    if (!realpath(entry.path, resolved))
    {
        SetErrorFromErrno(entry, errno);
        return false;
    }
    outEntry.SetPath(resolved);
    return outEntry.handler != nullptr;
}

bool LocalFileSystemPosix::Lock(FileEntry& entry, int32_t kind)
{
    if (kind != kFileLockUnlock)
    {
        if (!StreamOf(entry) && !Open(entry, FileOpenMode::ReadWrite, 0))
            return false;
        if (flock(fileno(StreamOf(entry)), kind | LOCK_NB) == 0)
            return true;
        SetErrorFromErrno(entry, errno);
        Close(entry);
        return false;
    }
    FILE* stream = StreamOf(entry);
    if (stream && flock(fileno(stream), LOCK_UN) == 0)
        return Close(entry);
    return false;
}

bool LocalFileSystemPosix::Copy(FileEntry& from, FileEntry& to)
{
    struct stat source;
    struct stat target;
    if (stat(from.path, &source) == 0 && stat(to.path, &target) == 0 && source.st_dev == target.st_dev &&
        source.st_ino == target.st_ino)
    {
        from.lastError = FileSystemError::Failed;
        return false;
    }

    FileAccessor reader;
    FileAccessor writer;
    if (!reader.Open(from, FileOpenMode::Read) || !writer.Open(to, FileOpenMode::Write))
        return false;

    const uint64_t size = reader.Size();
    if (size == 0)
        return true;

    const uint64_t bufferSize = size < 65536 ? size : 65536;
    void* buffer = LabeledMalloc(bufferSize, 16, kMemTempAlloc, 0, "", __LINE__);
    if (!buffer)
        return false;

    bool ok = true;
    uint64_t written = 0;
    while (written < size)
    {
        const uint64_t want = size - written < bufferSize ? size - written : bufferSize;
        uint64_t got = 0;
        if (!reader.Read(want, buffer, &got))
        {
            ok = false;
            break;
        }
        uint64_t put = 0;
        if (!writer.Write(got, buffer, &put) || put != got)
        {
            ok = false;
            break;
        }
        written += put;
    }
    LabeledFree(buffer, kMemTempAlloc);
    if (!ok)
        return false;
    return writer.Close();
}

bool LocalFileSystemPosix::Move(FileEntry& from, FileEntry& to)
{
    const EngineString source = ToAbsolutePath(from.path);
    const EngineString target = ToAbsolutePath(to.path);
    from.lastError =
        std::rename(source.c_str(), target.c_str()) == 0 ? FileSystemError::None : FileSystemErrorFromErrno(errno);
    return from.lastError == FileSystemError::None;
}

bool LocalFileSystemPosix::IsAvailable(FileEntry& entry, uint32_t option)
{
    if (option & 1)
        return false;
    return Exists(entry);
}

bool LocalFileSystemPosix::Enumerate(FileEntry& entry, dynamic_array<FileEntryInfo>& outList, bool recursive,
                                     void* opaque, uint32_t filter)
{
    DIR* directory = opendir(entry.path);
    if (!directory)
    {
        SetErrorFromErrno(entry, errno);
        return false;
    }

    std::string prefix(entry.path);
    if (!prefix.empty() && prefix.back() != '/')
        prefix += '/';

    bool complete = true;
    while (struct dirent* record = readdir(directory))
    {
        const char* name = record->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        const std::string fullPath = prefix + name;
        if (fullPath.size() > kFileEntryMaxPathLength)
        {
            // A cut path would name some other file.
            complete = false;
            continue;
        }

        FileEntryInfo info;
        std::memcpy(info.path, fullPath.c_str(), fullPath.size() + 1);
        FileTimestampClear(info.modificationTime);
        info.isDirectory = false;
        info.isSymlink = false;
        info.isHidden = name[0] == '.';
        struct stat status;
        if (stat(info.path, &status) == 0)
        {
            info.isDirectory = S_ISDIR(status.st_mode);
            FileTimestampFromSeconds(status.st_mtime, info.modificationTime);
        }
        if (IsDroppedByEnumerateFilter(info, filter))
            continue;
        outList.push_back(info);

        if (recursive && info.isDirectory)
        {
            struct stat linkStatus;
            if (lstat(info.path, &linkStatus) == 0 && S_ISLNK(linkStatus.st_mode))
                continue;
            FileEntry child;
            std::memcpy(child.path, info.path, fullPath.size() + 1);
            BindEntry(child);
            if (!Enumerate(child, outList, true, opaque, filter))
            {
                closedir(directory);
                return false;
            }
        }
    }
    closedir(directory);
    return complete;
}

bool LocalFileSystemPosix::Touch(FileEntry& entry)
{
    return RecordOutcome(entry, utimensat(AT_FDCWD, entry.path, nullptr, 0) == 0);
}

bool LocalFileSystemPosix::Exists(FileEntry& entry)
{
    return access(entry.path, F_OK) == 0;
}

// ---------------------------------------------------------------------------------------
// Application folders
// ---------------------------------------------------------------------------------------

EngineString LocalFileSystemPosix::GetApplicationContentsPath()
{
    return EngineString(s_ApplicationContentsPath);
}

EngineString LocalFileSystemPosix::GetApplicationPath()
{
    const EngineString contents = GetApplicationContentsPath();
    return EngineString(DeleteLastPathNameComponent(std::string_view(contents)));
}

EngineString LocalFileSystemPosix::GetManagedPath()
{
    const EngineString data = GetDataPath();
    return EngineString(AppendPathName(std::string_view(data), "Managed"));
}

EngineString LocalFileSystemPosix::GetDataPath()
{
    const EngineString application = GetApplicationPath();
    return EngineString(AppendPathName(std::string_view(application), "Data"));
}

EngineString LocalFileSystemPosix::GetCachesPath()
{
    const EngineString library = GetLibraryPath();
    if (library.empty())
        return EngineString();
    const std::string caches = AppendPathName(std::string_view(library), "Caches");
    if (!DirectoryExists(caches))
        CreateDirectory(caches);
    return EngineString(caches);
}

EngineString LocalFileSystemPosix::GetLibraryPath()
{
    return GetUserConfigPath();
}

EngineString LocalFileSystemPosix::GetUserConfigPath()
{
    const char* home = std::getenv("HOME");
    if (!home || !*home)
        return EngineString();
    const std::string path = AppendPathName(home, ".config/quellin3d");
    if (!DirectoryExists(path))
    {
        PrintConsole("Creating user config folder: %s\n", path.c_str());
        mkdir(path.c_str(), 0700);
    }
    return EngineString(path);
}

EngineString LocalFileSystemPosix::GetLastErrorText()
{
    return EngineString();
}

bool LocalFileSystemPosix::GetAvailableDiskSpace(const char* path, uint64_t& outBytes)
{
    struct statvfs info;
    if (statvfs(path, &info) != 0)
    {
        PrintConsole("statvfs failed with errno=%d; path was %s\n", errno, path);
        return false;
    }
    outBytes = static_cast<uint64_t>(info.f_frsize) * static_cast<uint64_t>(info.f_bavail);
    return true;
}
