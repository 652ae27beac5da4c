#include "Runtime/Core/Files/FileSystem/ArchiveFileSystem.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Runtime/Core/Files/Archive/ArchiveStorageReader.h"
#include "Runtime/Core/Files/FileSystem/FileEntry.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Strings/StringUtilities.h"

// ---------------------------------------------------------------------------------------
// ArchiveReadFile
// ---------------------------------------------------------------------------------------

ArchiveReadFile::ArchiveReadFile(ArchiveStorageReader* reader, const ArchiveStorageNode* node)
    : m_Reader(reader), m_Node(node)
{
    m_Reader->AddRef();
    // When the archive file cannot be opened the reader logs it and reads fail.
    m_Reader->Open();
}

ArchiveReadFile::~ArchiveReadFile()
{
    Close();
}

bool ArchiveReadFile::Close()
{
    if (m_Reader)
    {
        m_Reader->Close();
        m_Reader->Release(kMemFile);
        m_Reader = nullptr;
    }
    return true;
}

bool ArchiveReadFile::ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* outBytesRead)
{
    if (outBytesRead)
        *outBytesRead = 0;
    if (!m_Reader || position > m_Node->size)
        return false;
    const uint64_t want = std::min(size, m_Node->size - position);
    uint64_t got = 0;
    // At the node's end this asks for 0 bytes, which the reader refuses only at the stream's end.
    const bool ok = m_Reader->Read(m_Node->offset + position, want, buffer, &got);
    m_Position = position + got;
    if (outBytesRead)
        *outBytesRead = got;
    return ok;
}

bool ArchiveReadFile::Read(uint64_t size, void* buffer, uint64_t* outBytesRead)
{
    return ReadAt(m_Position, size, buffer, outBytesRead);
}

bool ArchiveReadFile::Seek(int64_t offset, SeekOrigin origin)
{
    uint64_t target;
    if (origin == SeekOrigin::Current)
        target = m_Position + static_cast<uint64_t>(offset);
    else if (origin == SeekOrigin::End)
        target = m_Node->size - static_cast<uint64_t>(offset);
    else
        target = static_cast<uint64_t>(offset);
    if (target >= m_Node->size)
        return false;
    m_Position = target;
    return true;
}

uint64_t ArchiveReadFile::Size()
{
    return m_Node->size;
}

// ---------------------------------------------------------------------------------------
// Mounting
// ---------------------------------------------------------------------------------------

ArchiveFileSystem::ArchiveFileSystem(const char* prefix) : m_Prefix(prefix ? prefix : ""), m_Readers(kMemFile)
{
    if (!m_Prefix.empty() && m_Prefix.back() == '/')
        m_Prefix.pop_back();
}

ArchiveFileSystem::~ArchiveFileSystem()
{
    for (auto& [path, reader] : m_ArchiveFiles)
        reader->Release(kMemFile);
}

void ArchiveFileSystem::RegisterNodesLocked(ArchiveStorageReader* reader)
{
    m_Readers.push_back(reader);
    const std::string mountName = reader->GetMountName().c_str();
    for (const ArchiveStorageNode& node : reader->GetNodes())
        m_NodeMap[mountName + node.path.c_str()] = MountedNode{reader, &node};
}

bool ArchiveFileSystem::AddArchiveFile(const char* path, const char* mountName)
{
    MutexLockGuard guard(m_Mutex);
    ArchiveStorageReader* reader = NewArchiveStorageReader();
    if (reader->ReadHeader(path) != 0)
    {
        reader->Release(kMemFile);
        return false;
    }
    reader->SetMountName(mountName);
    if (!m_ArchiveFiles.emplace(path ? path : "", reader).second)
    {
        reader->Close();
        reader->Release(kMemFile);
        return false;
    }
    RegisterNodesLocked(reader);
    // The file stays closed until a node is opened.
    reader->Close();
    return true;
}

bool ArchiveFileSystem::AddReader(ArchiveStorageReader* reader)
{
    MutexLockGuard guard(m_Mutex);
    RegisterNodesLocked(reader);
    return true;
}

bool ArchiveFileSystem::RemoveReader(ArchiveStorageReader* reader)
{
    MutexLockGuard guard(m_Mutex);
    auto found = std::find(m_Readers.begin(), m_Readers.end(), reader);
    if (found == m_Readers.end())
        return true;
    const std::string mountName = reader->GetMountName().c_str();
    for (const ArchiveStorageNode& node : reader->GetNodes())
        m_NodeMap.erase(mountName + node.path.c_str());
    m_Readers.erase(found);
    return true;
}

bool ArchiveFileSystem::HasReaders()
{
    MutexLockGuard guard(m_Mutex);
    return !m_Readers.empty();
}

std::string ArchiveFileSystem::RelativePath(const char* path) const
{
    const char* text = path ? path : "";
    if (!m_Prefix.empty() && std::strncmp(text, m_Prefix.c_str(), m_Prefix.size()) == 0)
        text += m_Prefix.size();
    if (*text == '/')
        ++text;
    return text;
}

const ArchiveFileSystem::MountedNode* ArchiveFileSystem::FindNodeLocked(const char* path)
{
    auto found = m_NodeMap.find(RelativePath(path));
    return found == m_NodeMap.end() ? nullptr : &found->second;
}

// ---------------------------------------------------------------------------------------
// Open files
// ---------------------------------------------------------------------------------------

static ArchiveReadFile* FileOf(FileEntry& entry)
{
    return static_cast<ArchiveReadFile*>(entry.file);
}

bool ArchiveFileSystem::Open(FileEntry& entry, FileOpenMode mode, uint32_t)
{
    if (mode != FileOpenMode::Read)
        return false;
    ArchiveReadFile* file = nullptr;
    {
        MutexLockGuard guard(m_Mutex);
        const MountedNode* mounted = FindNodeLocked(entry.path);
        if (!mounted)
            return false;
        void* memory = LabeledNew(sizeof(ArchiveReadFile), kMemFile, alignof(ArchiveReadFile), __FILE__, __LINE__);
        file = new (memory) ArchiveReadFile(mounted->reader, mounted->node);
    }
    entry.handler = this;
    entry.accessorHandler = this;
    entry.file = file;
    return true;
}

bool ArchiveFileSystem::ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* outBytesRead)
{
    ArchiveReadFile* file = FileOf(entry);
    return file ? file->ReadAt(position, size, buffer, outBytesRead) : false;
}

bool ArchiveFileSystem::Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t* outBytesRead)
{
    ArchiveReadFile* file = FileOf(entry);
    return file ? file->Read(size, buffer, outBytesRead) : false;
}

bool ArchiveFileSystem::WriteAt(FileEntry&, uint64_t, uint64_t, const void*, uint64_t* outBytesWritten)
{
    if (outBytesWritten)
        *outBytesWritten = 0;
    return false;
}

bool ArchiveFileSystem::Write(FileEntry&, uint64_t, const void*, uint64_t* outBytesWritten)
{
    if (outBytesWritten)
        *outBytesWritten = 0;
    return false;
}

bool ArchiveFileSystem::Close(FileEntry& entry)
{
    ArchiveReadFile* file = FileOf(entry);
    if (!file)
        return false;
    file->~ArchiveReadFile();
    LabeledDelete(file, kMemFile);
    entry.lastError = FileSystemError::None;
    entry.file = nullptr;
    return true;
}

bool ArchiveFileSystem::Seek(FileEntry& entry, int64_t offset, SeekOrigin origin)
{
    ArchiveReadFile* file = FileOf(entry);
    return file ? file->Seek(offset, origin) : false;
}

uint64_t ArchiveFileSystem::Position(FileEntry& entry)
{
    ArchiveReadFile* file = FileOf(entry);
    return file ? file->Position() : 0;
}

uint64_t ArchiveFileSystem::Size(FileEntry& entry)
{
    if (ArchiveReadFile* file = FileOf(entry))
        return file->Size();
    MutexLockGuard guard(m_Mutex);
    const MountedNode* mounted = FindNodeLocked(entry.path);
    return mounted ? mounted->node->size : 0;
}

// ---------------------------------------------------------------------------------------
// Paths and queries
// ---------------------------------------------------------------------------------------

bool ArchiveFileSystem::HandlesPath(const char* path)
{
    return path && !m_Prefix.empty() && std::strstr(path, m_Prefix.c_str()) != nullptr;
}

EngineString ArchiveFileSystem::ToAbsolutePath(const char* path)
{
    return EngineString(AppendPathName(m_Prefix, path ? path : ""));
}

bool ArchiveFileSystem::IsAbsolutePath(const char* path)
{
    return path && !m_Prefix.empty() && std::strncmp(path, m_Prefix.c_str(), m_Prefix.size()) == 0;
}

void ArchiveFileSystem::BindEntry(FileEntry& entry)
{
    entry.handler = this;
    entry.accessorHandler = this;
}

bool ArchiveFileSystem::GetParentDirectory(const char* path, EngineString& outParent)
{
    outParent = EngineString(DeleteLastPathNameComponent(path ? path : ""));
    MutexLockGuard guard(m_Mutex);
    return FindNodeLocked(outParent.c_str()) != nullptr;
}

bool ArchiveFileSystem::IsDirectory(FileEntry& entry)
{
    MutexLockGuard guard(m_Mutex);
    const MountedNode* mounted = FindNodeLocked(entry.path);
    return mounted && (mounted->node->flags & kArchiveNodeDirectory) != 0;
}

DateTime ArchiveFileSystem::GetModificationTime(FileEntry&)
{
    DateTime none;
    FileTimestampClear(none);
    return none;
}

bool ArchiveFileSystem::Move(FileEntry& from, FileEntry&)
{
    from.lastError = FileSystemError::NotSupported;
    return false;
}

bool ArchiveFileSystem::Exists(FileEntry& entry)
{
    MutexLockGuard guard(m_Mutex);
    return FindNodeLocked(entry.path) != nullptr;
}

bool ArchiveFileSystem::Enumerate(FileEntry& entry, dynamic_array<FileEntryInfo>& outList, bool recursive, void*,
                                  uint32_t filter)
{
    std::string dir = RelativePath(entry.path);
    if (!dir.empty() && dir.back() == '/')
        dir.pop_back();
    const bool absolute = IsAbsolutePath(entry.path);
    MutexLockGuard guard(m_Mutex);
    auto it = m_NodeMap.begin();
    if (!dir.empty())
    {
        it = m_NodeMap.find(dir);
        if (it == m_NodeMap.end())
            return false;
        ++it;
    }
    const size_t skip = dir.empty() ? 0 : dir.size() + 1;
    for (; it != m_NodeMap.end() && it->first.compare(0, dir.size(), dir) == 0; ++it)
    {
        const std::string& key = it->first;
        if (!recursive && key.find('/', skip) != std::string::npos)
            continue;
        std::string path = absolute ? m_Prefix + "/" + key : key;
        if (path.size() > kFileEntryMaxPathLength)
            path.resize(kFileEntryMaxPathLength);
        FileEntryInfo info;
        std::memcpy(info.path, path.c_str(), path.size() + 1);
        FileTimestampClear(info.modificationTime);
        info.isDirectory = (it->second.node->flags & kArchiveNodeDirectory) != 0;
        info.isSymlink = false;
        info.isHidden = false;
        if (!IsDroppedByEnumerateFilter(info, filter))
            outList.push_back(info);
    }
    return true;
}
