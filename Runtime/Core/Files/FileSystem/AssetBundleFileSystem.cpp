#include "Runtime/Core/Files/FileSystem/AssetBundleFileSystem.h"

#include <new>

#include "Runtime/Core/Files/FileSystem/ArchiveFileSystem.h"
#include "Runtime/Core/Files/FileSystem/FileEntry.h"
#include "Runtime/Core/Files/FileSystem/FileSystem.h"
#include "Runtime/Core/Files/FileSystem/LocalFileSystemiPhone.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Strings/StringUtilities.h"

namespace
{
AssetBundleFileSystem* g_Instance = nullptr;
const char* const kArchivePrefix = "archive:/";
} // namespace

AssetBundleFileSystem* AssetBundleFileSystem::Create()
{
    if (!g_Instance)
    {
        void* memory =
            LabeledNew(sizeof(AssetBundleFileSystem), kMemFile, alignof(AssetBundleFileSystem), __FILE__, __LINE__);
        g_Instance = new (memory) AssetBundleFileSystem();
    }
    return g_Instance;
}

AssetBundleFileSystem* AssetBundleFileSystem::Get()
{
    return g_Instance;
}

void AssetBundleFileSystem::Destroy()
{
    AssetBundleFileSystem* instance = g_Instance;
    if (!instance)
        return;
    g_Instance = nullptr;
    if (instance->m_Mounted && GetFileSystem())
        GetFileSystem()->UnmountHandler(instance);
    instance->~AssetBundleFileSystem();
    LabeledDelete(instance, kMemFile);
}

AssetBundleFileSystem::AssetBundleFileSystem() : m_Prefix(kArchivePrefix)
{
}

AssetBundleFileSystem::~AssetBundleFileSystem()
{
    if (m_ArchiveHandler)
    {
        m_ArchiveHandler->~ArchiveFileSystem();
        LabeledDelete(m_ArchiveHandler, kMemFile);
    }
}

bool AssetBundleFileSystem::AddArchive(ArchiveStorageReader* reader)
{
    Mount();
    if (!m_ArchiveHandler)
    {
        void* memory = LabeledNew(sizeof(ArchiveFileSystem), kMemFile, alignof(ArchiveFileSystem), __FILE__, __LINE__);
        m_ArchiveHandler = new (memory) ArchiveFileSystem(m_Prefix.c_str());
    }
    const bool added = m_ArchiveHandler->AddReader(reader);
    if (!added)
        UnmountIfUnused();
    return added;
}

void AssetBundleFileSystem::Remove(ArchiveStorageReader* reader)
{
    if (!m_ArchiveHandler)
        return;
    m_ArchiveHandler->RemoveReader(reader);
    UnmountIfUnused();
}

void AssetBundleFileSystem::Mount()
{
    if (m_Mounted || !GetFileSystem())
        return;
    GetFileSystem()->MountHandler(this);
    m_Mounted = true;
}

void AssetBundleFileSystem::UnmountIfUnused()
{
    if (!m_Mounted || !m_ArchiveHandler || m_ArchiveHandler->HasReaders())
        return;
    // The file system may have been replaced meanwhile (tests recreate it): unmounting from
    // one that does not hold the handler is harmless.
    if (GetFileSystem())
        GetFileSystem()->UnmountHandler(this);
    m_Mounted = false;
}

bool AssetBundleFileSystem::HandlesPath(const char* path)
{
    return path && StringStartsWith(path, m_Prefix.c_str());
}

EngineString AssetBundleFileSystem::ToAbsolutePath(const char* path)
{
    if (IsAbsolutePath(path))
        return EngineString(path);
    return EngineString(AppendPathName(m_Prefix.c_str(), path ? path : "").c_str());
}

bool AssetBundleFileSystem::IsAbsolutePath(const char* path)
{
    return HandlesPath(path);
}

void AssetBundleFileSystem::BindEntry(FileEntry& entry)
{
    if (m_ArchiveHandler)
    {
        m_ArchiveHandler->BindEntry(entry);
        return;
    }
    if (GetFileSystem() && GetFileSystem()->GetLocalHandler())
        GetFileSystem()->GetLocalHandler()->BindEntry(entry);
}

bool AssetBundleFileSystem::Move(FileEntry& from, FileEntry&)
{
    from.lastError = FileSystemError::NotSupported;
    return false;
}

bool AssetBundleFileSystem::IsAvailable(FileEntry& entry, uint32_t)
{
    entry.lastError = FileSystemError::NotSupported;
    return false;
}
