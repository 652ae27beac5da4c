#include "Classes/AssetCatalogFileSystemHandler.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>

#include "Runtime/Core/Files/FileSystem/FileEntry.h"
#include "Runtime/Core/Files/FileSystem/FileSystem.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Kits/SystemShell/UIKit/Device.h"

namespace
{
AssetCatalogFileSystemHandler* g_Handler = nullptr;
} // namespace

AssetCatalogFileSystemHandler::AssetCatalogFileSystemHandler(const char* prefix, const std::string& catalogFolder,
                                                             const std::string& systemVersion)
    : m_Prefix(prefix ? prefix : ""), m_Folder(catalogFolder), m_Supported(std::atoi(systemVersion.c_str()) >= 9)
{
}

std::string AssetCatalogFileSystemHandler::AssetName(const char* path) const
{
    const char* prefix = m_Prefix.c_str();
    size_t shared = 0;
    while (path[shared] && prefix[shared] && path[shared] == prefix[shared])
        ++shared;
    while (path[shared] == '/')
        ++shared;
    return path + shared;
}

bool AssetCatalogFileSystemHandler::Lookup(const char* path, std::vector<uint8_t>* outData)
{
    ++m_Lookups;
    const std::string name = AssetName(path ? path : "");
    if (!m_Supported)
    {
        PrintConsole("Asset catalog file system is since iOS9 (path: \"%s\")", name.c_str());
        return false;
    }
    // An asset name never reaches outside the catalog.
    if (name.empty() || name.find("..") != std::string::npos || name.back() == '/')
        return false;
    std::ifstream in(m_Folder + "/" + name, std::ios::binary);
    if (!in)
        return false;
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return false;
    if (outData)
        *outData = std::move(data);
    return true;
}

bool AssetCatalogFileSystemHandler::Open(FileEntry& entry, FileOpenMode mode, uint32_t)
{
    if (mode != FileOpenMode::Read)
        return false;
    std::vector<uint8_t> data;
    if (!Lookup(entry.path, &data))
        return false;
    void* memory = LabeledNew(sizeof(Reader), kMemFile, alignof(Reader), __FILE__, __LINE__);
    Reader* reader = new (memory) Reader();
    reader->data = std::move(data);
    entry.file = reader;
    entry.handler = this;
    entry.accessorHandler = this;
    return true;
}

bool AssetCatalogFileSystemHandler::ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer,
                                           uint64_t* outBytesRead)
{
    Reader* reader = static_cast<Reader*>(entry.file);
    if (!reader)
        return false;
    const uint64_t length = reader->data.size();
    uint64_t count = 0;
    if (position <= length)
    {
        count = std::min(size, length - position);
        if (count > 0)
            std::memcpy(buffer, reader->data.data() + position, static_cast<size_t>(count));
    }
    if (outBytesRead)
        *outBytesRead = count;
    reader->position = position + count;
    return true;
}

bool AssetCatalogFileSystemHandler::Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t* outBytesRead)
{
    Reader* reader = static_cast<Reader*>(entry.file);
    if (!reader)
        return false;
    return ReadAt(entry, reader->position, size, buffer, outBytesRead);
}

bool AssetCatalogFileSystemHandler::Close(FileEntry& entry)
{
    Reader* reader = static_cast<Reader*>(entry.file);
    if (!reader)
        return false;
    reader->~Reader();
    LabeledDelete(reader, kMemFile);
    entry.lastError = FileSystemError::None;
    entry.file = nullptr;
    return true;
}

bool AssetCatalogFileSystemHandler::Seek(FileEntry& entry, int64_t offset, SeekOrigin origin)
{
    Reader* reader = static_cast<Reader*>(entry.file);
    if (!reader)
        return false;
    const int64_t length = static_cast<int64_t>(reader->data.size());
    int64_t target;
    switch (origin)
    {
        case SeekOrigin::Begin: target = offset; break;
        case SeekOrigin::Current: target = static_cast<int64_t>(reader->position) + offset; break;
        case SeekOrigin::End: target = length - offset; break;
        default: reader->position = 0; return true;
    }
    if (target > length || target < 0)
        return false;
    reader->position = static_cast<uint64_t>(target);
    return true;
}

uint64_t AssetCatalogFileSystemHandler::Position(FileEntry& entry)
{
    Reader* reader = static_cast<Reader*>(entry.file);
    return reader ? reader->position : 0;
}

uint64_t AssetCatalogFileSystemHandler::Size(FileEntry& entry)
{
    if (Reader* reader = static_cast<Reader*>(entry.file))
        return reader->data.size();
    std::vector<uint8_t> data;
    return Lookup(entry.path, &data) ? data.size() : 0;
}

bool AssetCatalogFileSystemHandler::HandlesPath(const char* path)
{
    return path && std::strncmp(path, m_Prefix.c_str(), m_Prefix.size()) == 0;
}

EngineString AssetCatalogFileSystemHandler::ToAbsolutePath(const char* path)
{
    return EngineString(AppendPathName(m_Prefix.c_str(), path ? path : "").c_str());
}

void AssetCatalogFileSystemHandler::BindEntry(FileEntry& entry)
{
    entry.handler = this;
    entry.accessorHandler = this;
}

bool AssetCatalogFileSystemHandler::Exists(FileEntry& entry)
{
    return Lookup(entry.path, nullptr);
}

void CreateAssetCatalogHandler(const std::string& bundlePath)
{
    if (g_Handler)
        return;
    g_Handler = new AssetCatalogFileSystemHandler("res:", bundlePath + "/AssetCatalog", plat::Device::systemVersion());
    if (FileSystem* files = GetFileSystem())
        files->MountHandler(g_Handler);
}

void DestroyAssetCatalogHandler()
{
    if (!g_Handler)
        return;
    if (FileSystem* files = GetFileSystem())
        files->UnmountHandler(g_Handler);
    delete g_Handler;
    g_Handler = nullptr;
}

AssetCatalogFileSystemHandler* GetAssetCatalogHandler()
{
    return g_Handler;
}
