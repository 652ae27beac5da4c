#pragma once
// AssetBundleFileSystem: the one handler that serves "archive:/", the files of every loaded
// asset bundle. It owns an ArchiveFileSystem into which the bundle loader mounts each
// bundle's reader; it is mounted in the file system while at least one reader is there.
//
//     AssetBundleFileSystem* bundles = AssetBundleFileSystem::Create();
//     bundles->AddArchive(reader);                    // mounts "archive:/" on the first one
//     FileAccessor file;
//     file.Open("archive:/CAB-1234/CAB-1234", FileOpenMode::Read);
//     bundles->Remove(reader);                        // unmounted after the last one
//
// Entries under the prefix are bound to the archive handler, which serves them; this handler
// itself answers every file operation with false. AddArchive, Remove and the mount changes
// take no lock: the bundle loading and unloading code runs them on one thread at a time.

#include "Runtime/Core/Files/FileSystem/FileSystemHandler.h"

class ArchiveFileSystem;
class ArchiveStorageReader;

class AssetBundleFileSystem : public FileSystemHandler
{
public:
    // The instance; the first call creates it.
    static AssetBundleFileSystem* Create();
    // The instance or null.
    static AssetBundleFileSystem* Get();
    // Unmounts and destroys the instance with its archive handler (shut-down).
    static void Destroy();

    bool AddArchive(ArchiveStorageReader* reader);
    void Remove(ArchiveStorageReader* reader);
    void Mount();
    void UnmountIfUnused();
    bool IsMounted() const { return m_Mounted; }
    ArchiveFileSystem* GetArchiveHandler() { return m_ArchiveHandler; }

    bool Open(FileEntry&, FileOpenMode, uint32_t) override { return false; }
    bool ReadAt(FileEntry&, uint64_t, uint64_t, void*, uint64_t*) override { return false; }
    bool Read(FileEntry&, uint64_t, void*, uint64_t*) override { return false; }
    bool WriteAt(FileEntry&, uint64_t, uint64_t, const void*, uint64_t*) override { return false; }
    bool Write(FileEntry&, uint64_t, const void*, uint64_t*) override { return false; }
    bool Close(FileEntry&) override { return false; }
    bool Seek(FileEntry&, int64_t, SeekOrigin) override { return false; }
    uint64_t Position(FileEntry&) override { return 0; }
    bool SetLength(FileEntry&, uint64_t) override { return false; }
    uint64_t Size(FileEntry&) override { return 0; }

    bool HandlesPath(const char* path) override;
    EngineString ToAbsolutePath(const char* path) override;
    bool IsAbsolutePath(const char* path) override;
    void BindEntry(FileEntry& entry) override;
    void ReleaseEntry(FileEntry&) override {}
    const char* GetName() override { return "ArchiveRedirect"; }
    bool IsDirectory(FileEntry&) override { return false; }
    bool CreateAsDirectory(FileEntry&) override { return false; }
    bool Delete(FileEntry&, bool) override { return false; }
    bool Move(FileEntry& from, FileEntry& to) override;
    bool IsAvailable(FileEntry& entry, uint32_t option) override;
    bool Enumerate(FileEntry&, dynamic_array<FileEntryInfo>&, bool, void*, uint32_t) override { return false; }
    bool Exists(FileEntry&) override { return false; }

private:
    AssetBundleFileSystem();
    ~AssetBundleFileSystem() override;

    ArchiveFileSystem* m_ArchiveHandler = nullptr;
    EngineString m_Prefix;
    bool m_Mounted = false;
};
