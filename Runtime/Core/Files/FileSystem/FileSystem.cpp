#include "Runtime/Core/Files/FileSystem/FileSystem.h"

#include <atomic>
#include <cstring>
#include <new>

#include "Runtime/Core/Files/FileSystem/ArchiveFileSystem.h"
#include "Runtime/Core/Files/FileSystem/FileEntry.h"
#include "Runtime/Core/Files/FileSystem/HandlerChain.h"
#include "Runtime/Core/Files/FileSystem/LocalFileSystemiPhone.h"
#include "Runtime/Core/Files/FileSystem/MemoryFileSystem.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
std::atomic<FileSystem*> s_FileSystem{nullptr};
// Written only during start-up and quit on the main thread.
char s_CurrentDirectory[kFileEntryPathCapacity];
} // namespace

FileSystem::FileSystem() : m_MountedHandlers(kMemFile)
{
    void* memory = LabeledNew(sizeof(LocalFileSystemiPhone), kMemFile, alignof(LocalFileSystemiPhone), "", __LINE__);
    m_LocalHandler = new (memory) LocalFileSystemiPhone();
    m_RootHandler = m_LocalHandler;
    memory = LabeledNew(sizeof(MemoryFileSystem), kMemFile, alignof(MemoryFileSystem), "", __LINE__);
    m_MemoryFileSystem = new (memory) MemoryFileSystem("mem:/");
}

namespace
{
template<class T>
void DeleteOnFileLabel(T*& object)
{
    if (!object)
        return;
    object->~T();
    LabeledDelete(object, kMemFile);
    object = nullptr;
}
} // namespace

FileSystem::~FileSystem()
{
    DeleteOnFileLabel(m_MemoryFileSystem);
    DeleteOnFileLabel(m_PlayerDataArchive);
    DeleteOnFileLabel(m_Chain);
    m_LocalHandler->~LocalFileSystemiPhone();
    LabeledDelete(m_LocalHandler, kMemFile);
    m_LocalHandler = nullptr;
    m_RootHandler = nullptr;
}

FileSystemHandler* FileSystem::FindHandler(const char* path)
{
    ReadLockGuard guard(m_Lock);
    for (size_t i = m_MountedHandlers.size(); i-- > 0;)
    {
        if (m_MountedHandlers[i]->HandlesPath(path))
            return m_MountedHandlers[i];
    }
    return m_RootHandler;
}

bool FileSystem::MountHandler(FileSystemHandler* handler)
{
    if (!handler)
        return false;
    WriteLockGuard guard(m_Lock);
    for (FileSystemHandler* mounted : m_MountedHandlers)
    {
        if (mounted == handler)
            return false;
    }
    m_MountedHandlers.push_back(handler);
    return true;
}

bool FileSystem::UnmountHandler(FileSystemHandler* handler)
{
    WriteLockGuard guard(m_Lock);
    for (size_t i = 0; i < m_MountedHandlers.size(); ++i)
    {
        if (m_MountedHandlers[i] == handler)
        {
            for (size_t j = i + 1; j < m_MountedHandlers.size(); ++j)
                m_MountedHandlers[j - 1] = m_MountedHandlers[j];
            m_MountedHandlers.resize_uninitialized(m_MountedHandlers.size() - 1);
            return true;
        }
    }
    return false;
}

EngineString FileSystem::ToAbsolutePath(const char* path)
{
    {
        ReadLockGuard guard(m_Lock);
        for (size_t i = m_MountedHandlers.size(); i-- > 0;)
        {
            if (m_MountedHandlers[i]->IsAbsolutePath(path))
                return EngineString(path);
        }
    }
    return m_LocalHandler->ToAbsolutePath(path);
}

bool FileSystem::IsAbsolutePath(const char* path)
{
    {
        ReadLockGuard guard(m_Lock);
        for (size_t i = m_MountedHandlers.size(); i-- > 0;)
        {
            if (m_MountedHandlers[i]->IsAbsolutePath(path))
                return true;
        }
    }
    return m_LocalHandler->IsAbsolutePath(path);
}

EngineString FileSystem::SetCurrentDirectory(const char* path)
{
    EngineString previous(s_CurrentDirectory);
    if (!path)
        path = "";
    const size_t length = strnlen(path, kFileEntryMaxPathLength);
    std::memcpy(s_CurrentDirectory, path, length);
    s_CurrentDirectory[length] = '\0';
    return previous;
}

bool FileSystem::DeleteEntry(const char* path, bool recursive)
{
    FileEntry entry(path);
    if (!entry.handler)
        return false;
    return entry.handler->Delete(entry, recursive);
}

bool FileSystem::Enumerate(const char* path, dynamic_array<FileEntryInfo>& outList, bool recursive, uint32_t filter)
{
    if (!path || strnlen(path, kFileEntryPathCapacity) > kFileEntryMaxPathLength)
        return false;
    FileSystemHandler* handler = FindHandler(path);
    FileEntry entry;
    std::strcpy(entry.path, path);
    handler->BindEntry(entry);
    if (!entry.handler)
        return false;
    uint64_t opaque = 0;
    return entry.handler->Enumerate(entry, outList, recursive, &opaque, filter);
}

MemoryFileSystem* FileSystem::AcquireMemoryFileSystem()
{
    MutexLockGuard guard(m_MemoryUsersMutex);
    if (m_MemoryFileSystemUsers++ <= 0)
        MountHandler(m_MemoryFileSystem);
    return m_MemoryFileSystem;
}

void FileSystem::ReleaseMemoryFileSystem()
{
    MutexLockGuard guard(m_MemoryUsersMutex);
    if (m_MemoryFileSystemUsers-- == 1)
        UnmountHandler(m_MemoryFileSystem);
}

void FileSystem::MountPlayerDataArchive(const char* dataFolder, const char* archivePath)
{
    FileEntry archive(archivePath);
    if (!archive.Exists())
        return;
    if (m_PlayerDataArchive)
    {
        PrintConsole("Player data archive is already mounted!\n");
        return;
    }
    void* memory = LabeledNew(sizeof(ArchiveFileSystem), kMemFile, alignof(ArchiveFileSystem), "", __LINE__);
    ArchiveFileSystem* handler = new (memory) ArchiveFileSystem(dataFolder);
    if (!handler->AddArchiveFile(archivePath, nullptr))
    {
        PrintConsole("Failed to install Player data archive: %s!\n", archivePath);
        DeleteOnFileLabel(handler);
        return;
    }
    memory = LabeledNew(sizeof(HandlerChain), kMemFile, alignof(HandlerChain), "", __LINE__);
    HandlerChain* chain = new (memory) HandlerChain();
    chain->AddHandler(m_LocalHandler);
    chain->AddHandler(handler);
    {
        WriteLockGuard guard(m_Lock);
        m_Chain = chain;
        m_PlayerDataArchive = handler;
        m_RootHandler = chain;
    }
}

EngineString FileSystem::GetApplicationPath()
{
    return m_LocalHandler->GetApplicationPath();
}

EngineString FileSystem::GetLastErrorText()
{
    return m_LocalHandler->GetLastErrorText();
}

bool FileSystem::GetAvailableDiskSpace(const char* path, uint64_t& outBytes)
{
    return m_LocalHandler->GetAvailableDiskSpace(path, outBytes);
}

FileSystem* CreateFileSystem()
{
    if (FileSystem* existing = GetFileSystem())
        return existing;
    void* memory = LabeledNew(sizeof(FileSystem), kMemFile, alignof(FileSystem), "", __LINE__);
    FileSystem* fileSystem = new (memory) FileSystem();
    s_FileSystem.store(fileSystem);
    return fileSystem;
}

void DestroyFileSystem()
{
    FileSystem* fileSystem = s_FileSystem.exchange(nullptr);
    if (!fileSystem)
        return;
    fileSystem->~FileSystem();
    LabeledDelete(fileSystem, kMemFile);
}

FileSystem* GetFileSystem()
{
    return s_FileSystem.load(std::memory_order_acquire);
}

EngineString GetCurrentDirectory()
{
    return EngineString(s_CurrentDirectory);
}
