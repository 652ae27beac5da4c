#pragma once
// AssetCatalogFileSystemHandler: serves the data assets of the application's asset catalog as
// read-only files under a prefix ("res:"). On this platform the catalog is the folder
// <bundle>/AssetCatalog, one file per data asset, the file's name the asset's name.
//
//     AssetCatalogFileSystemHandler handler("res:", bundlePath + "/AssetCatalog", "10.0");
//     GetFileSystem()->MountHandler(&handler);
//     FileAccessor file;
//     file.Open("res:/icon", FileOpenMode::Read);     // the same asset as "res:icon"
//
// Data assets exist from system version 9 on: with an older version every lookup prints
// "Asset catalog file system is since iOS9 (path: "...")" and fails. An open entry holds the
// asset's bytes until it is closed; names that would leave the catalog folder ("..") are not
// assets.

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Core/Files/FileSystem/FileSystemHandler.h"

class AssetCatalogFileSystemHandler : public FileSystemHandler
{
public:
    AssetCatalogFileSystemHandler(const char* prefix, const std::string& catalogFolder,
                                  const std::string& systemVersion);

    bool Open(FileEntry& entry, FileOpenMode mode, uint32_t options) override;
    bool ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* outBytesRead) override;
    bool Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t* outBytesRead) override;
    bool WriteAt(FileEntry&, uint64_t, uint64_t, const void*, uint64_t*) override { return false; }
    bool Write(FileEntry&, uint64_t, const void*, uint64_t*) override { return false; }
    bool Close(FileEntry& entry) override;
    bool Seek(FileEntry& entry, int64_t offset, SeekOrigin origin) override;
    uint64_t Position(FileEntry& entry) override;
    bool SetLength(FileEntry&, uint64_t) override { return false; }
    uint64_t Size(FileEntry& entry) override;

    bool HandlesPath(const char* path) override;
    EngineString ToAbsolutePath(const char* path) override;
    bool IsAbsolutePath(const char* path) override { return HandlesPath(path); }
    void BindEntry(FileEntry& entry) override;
    void ReleaseEntry(FileEntry&) override {}
    const char* GetName() override { return "AssetCatalog"; }
    bool IsDirectory(FileEntry&) override { return false; }
    bool CreateAsDirectory(FileEntry&) override { return false; }
    bool Delete(FileEntry&, bool) override { return false; }
    bool Lock(FileEntry&, int32_t) override { return true; }
    bool Enumerate(FileEntry&, dynamic_array<FileEntryInfo>&, bool, void*, uint32_t) override { return false; }
    bool Exists(FileEntry& entry) override;

    // For tests: how often the catalog was asked for an asset.
    int GetLookupCount() const { return m_Lookups; }

private:
    struct Reader
    {
        std::vector<uint8_t> data;
        uint64_t position = 0;
    };
    // The asset's bytes; false when the system has no data assets or the asset is missing.
    bool Lookup(const char* path, std::vector<uint8_t>* outData);
    std::string AssetName(const char* path) const;

    EngineString m_Prefix;
    std::string m_Folder;
    bool m_Supported;
    int m_Lookups = 0;
};

// The shell's handler: created and mounted once launching has finished, removed at quit.
void CreateAssetCatalogHandler(const std::string& bundlePath);
void DestroyAssetCatalogHandler();
AssetCatalogFileSystemHandler* GetAssetCatalogHandler();
