#pragma once
// LocalFileSystemPosix: local files through POSIX stdio streams, directory listing, advisory
// locks (flock, so a second open of the same file sees the lock even in this process) and
// status queries. Paths are used as they stand in the entry: absolute, or relative to the
// process's working directory. Only ToAbsolutePath and Move resolve relative paths against
// the file system's current directory. The handler holds no lock; it shares only the cached
// home folder.

#include "Runtime/Core/Files/FileSystem/LocalFileSystemHandler.h"
#include "Runtime/Core/Threads/Mutex.h"

class LocalFileSystemPosix : public LocalFileSystemHandler
{
public:
    LocalFileSystemPosix();
    ~LocalFileSystemPosix() override;

    // FileAccessorHandler ----------------------------------------------------------------
    bool Open(FileEntry& entry, FileOpenMode mode, uint32_t options) override;
    bool ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* outBytesRead) override;
    bool Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t* outBytesRead) override;
    bool WriteAt(FileEntry& entry, uint64_t position, uint64_t size, const void* data,
                 uint64_t* outBytesWritten) override;
    bool Write(FileEntry& entry, uint64_t size, const void* data, uint64_t* outBytesWritten) override;
    bool Close(FileEntry& entry) override;
    bool Seek(FileEntry& entry, int64_t offset, SeekOrigin origin) override;
    uint64_t Position(FileEntry& entry) override;
    bool SetLength(FileEntry& entry, uint64_t length) override;
    uint64_t Size(FileEntry& entry) override;

    // FileSystemHandler ------------------------------------------------------------------
    bool HandlesPath(const char* path) override;
    EngineString ToAbsolutePath(const char* path) override;
    bool IsAbsolutePath(const char* path) override;
    void BindEntry(FileEntry& entry) override;
    void ReleaseEntry(FileEntry& entry) override;
    const char* GetName() override;
    bool GetParentDirectory(const char* path, EngineString& outParent) override;
    const char* GetFileName(const char* path) override;
    bool IsDirectory(FileEntry& entry) override;
    bool TestFlag4(FileEntry& entry) override;
    bool IsSymlink(FileEntry& entry) override;
    DateTime GetModificationTime(FileEntry& entry) override;
    bool IsLocked(FileEntry& entry) override;
    bool SetFlags(FileEntry& entry, uint32_t mask, uint32_t value) override;
    bool CreateAsFile(FileEntry& entry) override;
    bool CreateAsDirectory(FileEntry& entry) override;
    // A symbolic link is removed as a link, never followed into its target.
    bool Delete(FileEntry& entry, bool recursive) override;
    bool GetRealPath(FileEntry& entry, FileEntry& outEntry) override;
    bool Lock(FileEntry& entry, int32_t kind) override;
    // Refuses to copy a file onto itself (the target's truncation would empty the source).
    bool Copy(FileEntry& from, FileEntry& to) override;
    bool Move(FileEntry& from, FileEntry& to) override;
    bool IsAvailable(FileEntry& entry, uint32_t option) override;
    // Symbolic links to directories are listed as directories but not descended into, and
    // a record whose path would not fit in 1039 characters is left out (the result is then
    // false).
    bool Enumerate(FileEntry& entry, dynamic_array<FileEntryInfo>& outList, bool recursive, void* opaque,
                   uint32_t filter) override;
    bool Touch(FileEntry& entry) override;
    bool Exists(FileEntry& entry) override;

    // LocalFileSystemHandler -------------------------------------------------------------
    EngineString GetApplicationContentsPath() override;
    EngineString GetApplicationPath() override;
    EngineString GetManagedPath() override;
    EngineString GetDataPath() override;
    EngineString GetCachesPath() override;
    EngineString GetLibraryPath() override;
    // $HOME/.config/quellin3d, created (mode 0700) when missing; empty without HOME.
    EngineString GetUserConfigPath() override;
    EngineString GetLastErrorText() override;
    bool GetAvailableDiskSpace(const char* path, uint64_t& outBytes) override;

private:
    EngineString GetHomeFolder();

    Mutex m_HomeFolderLock;
    EngineString m_HomeFolder;
};
