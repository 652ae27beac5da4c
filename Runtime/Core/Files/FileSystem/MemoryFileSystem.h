#pragma once
// MemoryFileSystem: a handler that keeps a tree of named files and directories in memory.
// Paths compare without regard to ASCII case and keep the spelling they were first given:
// "mem:/Dir/File.TXT" and "mem:/dir/file.txt" are one node, listed as "Dir/File.TXT".
//
//     MemoryFileSystem* memory = GetFileSystem()->AcquireMemoryFileSystem();   // mounts "mem:/"
//     FileAccessor file;
//     file.Open("mem:/bundles/a", FileOpenMode::Write);                         // creates it
//     ...
//     GetFileSystem()->ReleaseMemoryFileSystem();
//
// A node opened for writing refuses readers, a second writer and copies; readers never block a
// writer. Copies share the data until one of them is opened for writing. One recursive mutex
// guards the tree; reads and writes through an open file do not take it.

#include <cstdint>
#include <map>
#include <string>

#include "Runtime/Core/Files/FileSystem/FileSystemHandler.h"
#include "Runtime/Core/Threads/Mutex.h"

class MemoryFileData;

struct MemoryFileNode
{
    enum : int32_t
    {
        kOpenForReading = 1,
        kOpenForWriting = 2,
        kClosed = 8,
    };
    MemoryFileData* data = nullptr; // null: a directory
    DateTime modificationTime{};
    int32_t openState = kClosed;
    uint32_t flags = 0;
    bool copyOnWrite = false;
    std::string spelledName; // empty when equal to the key
};

class MemoryFileSystem : public FileSystemHandler
{
public:
    explicit MemoryFileSystem(const char* root);
    ~MemoryFileSystem() override;

    // "mem:/Dir/File.TXT" -> "dir/file.txt": everything up to the root's first occurrence, the
    // leading '/' and one trailing '/' dropped, A-Z lowered.
    std::string MakeKey(const char* path) const;
    // Null when missing; the caller holds the lock.
    MemoryFileNode* FindNode(const char* path);
    MemoryFileNode* GetOrCreateNode(const char* path, bool asDirectory);
    Mutex& GetMutex() { return m_Mutex; }
    const std::string& GetRoot() const { return m_Root; }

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
    void ReleaseEntry(FileEntry& entry) override {}
    const char* GetName() override { return "Memory"; }
    bool GetParentDirectory(const char* path, EngineString& outParent) override;
    const char* GetFileName(const char* path) override;
    bool IsDirectory(FileEntry& entry) override;
    bool TestFlag4(FileEntry& entry) override;
    bool IsSymlink(FileEntry& entry) override { return false; }
    DateTime GetModificationTime(FileEntry& entry) override;
    bool IsLocked(FileEntry& entry) override;
    bool SetFlags(FileEntry& entry, uint32_t mask, uint32_t value) override;
    bool CreateAsFile(FileEntry& entry) override;
    bool CreateAsDirectory(FileEntry& entry) override;
    // A directory with anything below it is deleted only with recursion.
    bool Delete(FileEntry& entry, bool recursive) override;
    bool DeleteRecursively(FileEntry& entry) override { return false; }
    bool GetRealPath(FileEntry& entry, FileEntry& outEntry) override { return false; }
    bool Lock(FileEntry& entry, int32_t kind) override;
    bool Copy(FileEntry& from, FileEntry& to) override;
    bool Move(FileEntry& from, FileEntry& to) override;
    bool IsAvailable(FileEntry& entry, uint32_t option) override { return false; }
    bool Enumerate(FileEntry& entry, dynamic_array<FileEntryInfo>& outList, bool recursive, void* opaque,
                   uint32_t filter) override;
    bool Touch(FileEntry& entry) override;
    bool Exists(FileEntry& entry) override;

private:
    typedef std::map<std::string, MemoryFileNode*> NodeMap;
    void FreeNode(MemoryFileNode* node);

    std::string m_Root;
    NodeMap m_Nodes;
    Mutex m_Mutex;
};
