#pragma once
// ArchiveFileSystem: a handler that shows the nodes of mounted archives as read-only files
// under a path prefix. Node keys compare exactly (byte-wise): the reader's mount name
// followed by the node's path.
//
//     ArchiveFileSystem archives("archive:/");
//     archives.AddArchiveFile("Bundles/ships.bundle", "CAB-1234/");   // opened and owned here
//     GetFileSystem()->MountHandler(&archives);
//     FileAccessor file;
//     file.Open("archive:/CAB-1234/ships", FileOpenMode::Read);         // an ArchiveReadFile
//
// A later mount of the same key wins. An open file keeps its reader (and the archive file)
// alive until it is closed, even when the reader is unmounted meanwhile. Every writing or
// changing operation is refused. One mutex guards the mounts and every lookup; reads through
// an open file take only the reader's own locks.

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Files/FileSystem/FileSystemHandler.h"
#include "Runtime/Core/Files/FileSystem/IFile.h"
#include "Runtime/Core/Threads/Mutex.h"

class ArchiveStorageReader;
struct ArchiveStorageNode;

class ArchiveReadFile : public IFile
{
public:
    // Takes one reference and one open request of the reader.
    ArchiveReadFile(ArchiveStorageReader* reader, const ArchiveStorageNode* node);
    ~ArchiveReadFile() override;

    bool IsValid() override { return m_Reader != nullptr; }
    bool Close() override;
    bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* outBytesRead) override;
    bool Read(uint64_t size, void* buffer, uint64_t* outBytesRead) override;
    bool WriteAt(uint64_t, uint64_t, const void*, uint64_t*) override { return false; }
    bool Write(uint64_t, const void*, uint64_t*) override { return false; }
    // A target at or past the node's size fails.
    bool Seek(int64_t offset, SeekOrigin origin) override;
    uint64_t Position() override { return m_Position; }
    bool SetLength(uint64_t) override { return false; }
    uint64_t Size() override;

private:
    ArchiveStorageReader* m_Reader;
    const ArchiveStorageNode* m_Node;
    uint64_t m_Position = 0;
};

class ArchiveFileSystem : public FileSystemHandler
{
public:
    explicit ArchiveFileSystem(const char* prefix);
    // Releases the readers it opened itself.
    ~ArchiveFileSystem() override;

    // Opens the archive at path (a reader of its own) and mounts its nodes. False, silently,
    // when it does not open or is mounted already.
    bool AddArchiveFile(const char* path, const char* mountName);
    // Mounts a reader the caller keeps alive until RemoveReader.
    bool AddReader(ArchiveStorageReader* reader);
    // Erases the keys of the reader's nodes, whatever they map to now.
    bool RemoveReader(ArchiveStorageReader* reader);
    bool HasReaders();
    const std::string& GetPrefix() const { return m_Prefix; }

    bool Open(FileEntry& entry, FileOpenMode mode, uint32_t options) override;
    bool ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* outBytesRead) override;
    bool Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t* outBytesRead) override;
    bool WriteAt(FileEntry& entry, uint64_t position, uint64_t size, const void* data,
                 uint64_t* outBytesWritten) override;
    bool Write(FileEntry& entry, uint64_t size, const void* data, uint64_t* outBytesWritten) override;
    bool Close(FileEntry& entry) override;
    bool Seek(FileEntry& entry, int64_t offset, SeekOrigin origin) override;
    uint64_t Position(FileEntry& entry) override;
    bool SetLength(FileEntry&, uint64_t) override { return false; }
    uint64_t Size(FileEntry& entry) override;

    bool HandlesPath(const char* path) override;
    EngineString ToAbsolutePath(const char* path) override;
    bool IsAbsolutePath(const char* path) override;
    void BindEntry(FileEntry& entry) override;
    void ReleaseEntry(FileEntry&) override {}
    const char* GetName() override { return "Archive"; }
    bool GetParentDirectory(const char* path, EngineString& outParent) override;
    const char* GetFileName(const char* path) override { return path; }
    bool IsDirectory(FileEntry& entry) override;
    bool TestFlag4(FileEntry&) override { return false; }
    bool IsSymlink(FileEntry&) override { return false; }
    DateTime GetModificationTime(FileEntry& entry) override;
    bool IsLocked(FileEntry&) override { return false; }
    bool SetFlags(FileEntry&, uint32_t, uint32_t) override { return false; }
    bool CreateAsFile(FileEntry&) override { return false; }
    bool CreateAsDirectory(FileEntry&) override { return false; }
    bool Delete(FileEntry&, bool) override { return false; }
    bool DeleteRecursively(FileEntry&) override { return false; }
    bool GetRealPath(FileEntry&, FileEntry&) override { return false; }
    bool Lock(FileEntry&, int32_t) override { return false; }
    bool Copy(FileEntry&, FileEntry&) override { return false; }
    bool Move(FileEntry& from, FileEntry& to) override;
    bool IsAvailable(FileEntry&, uint32_t) override { return false; }
    bool Enumerate(FileEntry& entry, dynamic_array<FileEntryInfo>& outList, bool recursive, void* opaque,
                   uint32_t filter) override;
    bool Touch(FileEntry&) override { return false; }
    bool Exists(FileEntry& entry) override;

private:
    struct MountedNode
    {
        ArchiveStorageReader* reader;
        const ArchiveStorageNode* node;
    };
    // The path relative to the prefix, without one leading '/'.
    std::string RelativePath(const char* path) const;
    const MountedNode* FindNodeLocked(const char* path);
    void RegisterNodesLocked(ArchiveStorageReader* reader);

    std::string m_Prefix;
    dynamic_array<ArchiveStorageReader*> m_Readers;
    std::unordered_map<std::string, ArchiveStorageReader*> m_ArchiveFiles;
    Mutex m_Mutex;
    std::map<std::string, MountedNode> m_NodeMap;
};
