#include "Runtime/Core/Files/FileSystem/MemoryFileSystem.h"

#include <cstring>
#include <new>
#include <vector>

#include "Runtime/Core/Files/FileSystem/FileEntry.h"
#include "Runtime/Core/Files/FileSystem/MemoryFile.h"
#include "Runtime/Core/Files/FileSystem/MemoryFileData.h"
#include "Runtime/Core/Files/PathNameUtility.h"

namespace
{
MemoryFile* OpenFileOf(FileEntry& entry)
{
    return static_cast<MemoryFile*>(entry.file);
}

void DestroyMemoryFile(MemoryFile* file)
{
    file->~MemoryFile();
    LabeledDelete(file, kMemFile);
}

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The key lies below the directory key: same text ignoring case, then a '/'. Every other
// key lies below the root's empty key.
bool IsPathUnderDirectory(const std::string& key, const std::string& directory)
{
    if (directory.empty())
        return !key.empty();
    if (key.size() <= directory.size() || key[directory.size()] != '/')
        return false;
    for (size_t i = 0; i < directory.size(); ++i)
        if (Lower(key[i]) != Lower(directory[i]))
            return false;
    return true;
}

void StoreCount(uint64_t* out, uint64_t value)
{
    if (out)
        *out = value;
}
} // namespace

MemoryFileSystem::MemoryFileSystem(const char* root) : m_Root(root ? root : "")
{
    if (!m_Root.empty() && m_Root.back() == '/')
        m_Root.pop_back();
    m_Nodes[std::string()] =
        new (LabeledNew(sizeof(MemoryFileNode), kMemFile, alignof(MemoryFileNode), "", 0)) MemoryFileNode();
}

MemoryFileSystem::~MemoryFileSystem()
{
    for (auto& [key, node] : m_Nodes)
        FreeNode(node);
}

void MemoryFileSystem::FreeNode(MemoryFileNode* node)
{
    if (node->data)
        node->data->Release(node->data->GetLabel());
    node->~MemoryFileNode();
    LabeledDelete(node, kMemFile);
}

// ---------------------------------------------------------------------------------------
// Keys and nodes
// ---------------------------------------------------------------------------------------

static std::string SpelledName(const char* path, const std::string& root)
{
    std::string text = path ? path : "";
    if (!root.empty())
    {
        const size_t at = text.find(root);
        if (at != std::string::npos)
            text.erase(0, at + root.size());
    }
    size_t start = 0;
    while (start < text.size() && text[start] == '/')
        ++start;
    text.erase(0, start);
    if (!text.empty() && text.back() == '/')
        text.pop_back();
    return text;
}

std::string MemoryFileSystem::MakeKey(const char* path) const
{
    std::string key = SpelledName(path, m_Root);
    for (char& c : key)
        c = Lower(c);
    return key;
}

MemoryFileNode* MemoryFileSystem::FindNode(const char* path)
{
    auto found = m_Nodes.find(MakeKey(path));
    return found == m_Nodes.end() ? nullptr : found->second;
}

MemoryFileNode* MemoryFileSystem::GetOrCreateNode(const char* path, bool asDirectory)
{
    const std::string spelled = SpelledName(path, m_Root);
    std::string key = spelled;
    for (char& c : key)
        c = Lower(c);
    auto found = m_Nodes.find(key);
    if (found != m_Nodes.end())
        return found->second;
    MemoryFileNode* node =
        new (LabeledNew(sizeof(MemoryFileNode), kMemFile, alignof(MemoryFileNode), "", 0)) MemoryFileNode();
    if (!asDirectory)
        node->data = NewMemoryFileData<MultiBlocksMemoryFileData>(kMemFile, kMemFile,
                                                                  MultiBlocksMemoryFileData::kDefaultBlockSize);
    if (spelled != key)
        node->spelledName = spelled;
    m_Nodes.emplace(key, node);
    return node;
}

// ---------------------------------------------------------------------------------------
// Open files
// ---------------------------------------------------------------------------------------

bool MemoryFileSystem::Open(FileEntry& entry, FileOpenMode mode, uint32_t)
{
    const int modeNumber = static_cast<int>(mode);
    if (modeNumber < 0 || modeNumber > 3)
        return false;
    MemoryFile* file = nullptr;
    {
        MutexLockGuard guard(m_Mutex);
        if (mode == FileOpenMode::Read)
        {
            MemoryFileNode* node = FindNode(entry.path);
            if (node && !(node->data && node->openState == MemoryFileNode::kOpenForWriting))
            {
                node->openState = MemoryFileNode::kOpenForReading;
                // A directory has no data: it opens as a new empty file.
                file = NewMemoryFile(kMemFile, node->data, FileOpenMode::Read);
            }
        }
        else
        {
            MemoryFileNode* node = GetOrCreateNode(entry.path, false);
            if (node->data && node->openState != MemoryFileNode::kOpenForWriting)
            {
                if (node->copyOnWrite)
                {
                    MemoryFileData* own = node->data->Clone();
                    node->data->Release(node->data->GetLabel());
                    node->data = own;
                    node->copyOnWrite = false;
                }
                if (node->data)
                {
                    node->openState = MemoryFileNode::kOpenForWriting;
                    file = NewMemoryFile(kMemFile, node->data, mode);
                    if (mode == FileOpenMode::Write)
                        file->SetLength(0);
                    else if (mode == FileOpenMode::Append && !file->Seek(0, SeekOrigin::End))
                        file->Close();
                }
            }
        }
    }
    if (file && file->IsValid())
    {
        entry.handler = this;
        entry.accessorHandler = this;
        entry.file = file;
        return true;
    }
    if (file)
        DestroyMemoryFile(file);
    entry.lastError = FileSystemError::Failed;
    return false;
}

bool MemoryFileSystem::ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* outBytesRead)
{
    MemoryFile* file = OpenFileOf(entry);
    if (!file)
    {
        StoreCount(outBytesRead, 0);
        return false;
    }
    return file->ReadAt(position, size, buffer, outBytesRead);
}

bool MemoryFileSystem::Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t* outBytesRead)
{
    MemoryFile* file = OpenFileOf(entry);
    if (!file)
    {
        StoreCount(outBytesRead, 0);
        return false;
    }
    return file->Read(size, buffer, outBytesRead);
}

bool MemoryFileSystem::WriteAt(FileEntry& entry, uint64_t position, uint64_t size, const void* data,
                               uint64_t* outBytesWritten)
{
    MemoryFile* file = OpenFileOf(entry);
    if (!file)
    {
        StoreCount(outBytesWritten, 0);
        return false;
    }
    return file->WriteAt(position, size, data, outBytesWritten);
}

bool MemoryFileSystem::Write(FileEntry& entry, uint64_t size, const void* data, uint64_t* outBytesWritten)
{
    MemoryFile* file = OpenFileOf(entry);
    if (!file)
    {
        StoreCount(outBytesWritten, 0);
        return false;
    }
    return file->Write(size, data, outBytesWritten);
}

bool MemoryFileSystem::Close(FileEntry& entry)
{
    MemoryFile* file = OpenFileOf(entry);
    if (!file)
        return true;
    DestroyMemoryFile(file);
    entry.file = nullptr;
    entry.lastError = FileSystemError::None;
    MutexLockGuard guard(m_Mutex);
    MemoryFileNode* node = FindNode(entry.path);
    if (node && (!node->data || node->data->GetRefCount() == 1))
        node->openState = MemoryFileNode::kClosed;
    return true;
}

bool MemoryFileSystem::Seek(FileEntry& entry, int64_t offset, SeekOrigin origin)
{
    MemoryFile* file = OpenFileOf(entry);
    return file ? file->Seek(offset, origin) : false;
}

uint64_t MemoryFileSystem::Position(FileEntry& entry)
{
    MemoryFile* file = OpenFileOf(entry);
    return file ? file->Position() : 0;
}

bool MemoryFileSystem::SetLength(FileEntry& entry, uint64_t length)
{
    MemoryFile* file = OpenFileOf(entry);
    return file ? file->SetLength(length) : false;
}

uint64_t MemoryFileSystem::Size(FileEntry& entry)
{
    if (MemoryFile* file = OpenFileOf(entry))
        return file->Size();
    MutexLockGuard guard(m_Mutex);
    MemoryFileNode* node = FindNode(entry.path);
    return node && node->data ? node->data->GetSize() : 0;
}

// ---------------------------------------------------------------------------------------
// Paths and entries
// ---------------------------------------------------------------------------------------

bool MemoryFileSystem::HandlesPath(const char* path)
{
    return path && !m_Root.empty() && std::strstr(path, m_Root.c_str()) != nullptr;
}

EngineString MemoryFileSystem::ToAbsolutePath(const char* path)
{
    return EngineString(AppendPathName(m_Root, path ? path : ""));
}

bool MemoryFileSystem::IsAbsolutePath(const char* path)
{
    return path && !m_Root.empty() && std::strncmp(path, m_Root.c_str(), m_Root.size()) == 0;
}

void MemoryFileSystem::BindEntry(FileEntry& entry)
{
    entry.handler = this;
    entry.accessorHandler = this;
}

bool MemoryFileSystem::GetParentDirectory(const char* path, EngineString& outParent)
{
    const char* text = path ? path : "";
    const char* slash = std::strrchr(text, '/');
    outParent = slash ? EngineString(text, static_cast<size_t>(slash - text)) : EngineString();
    MutexLockGuard guard(m_Mutex);
    return FindNode(outParent.c_str()) != nullptr;
}

const char* MemoryFileSystem::GetFileName(const char* path)
{
    if (!path)
        return nullptr;
    if (const char* slash = std::strrchr(path, '/'))
        return slash + 1;
    if (const char* backslash = std::strrchr(path, '\\'))
        return backslash + 1;
    return path;
}

bool MemoryFileSystem::IsDirectory(FileEntry& entry)
{
    MutexLockGuard guard(m_Mutex);
    MemoryFileNode* node = FindNode(entry.path);
    return node && !node->data;
}

bool MemoryFileSystem::TestFlag4(FileEntry& entry)
{
    MutexLockGuard guard(m_Mutex);
    MemoryFileNode* node = FindNode(entry.path);
    return node && (node->flags & 4) != 0;
}

DateTime MemoryFileSystem::GetModificationTime(FileEntry& entry)
{
    MutexLockGuard guard(m_Mutex);
    MemoryFileNode* node = FindNode(entry.path);
    if (node)
        return node->modificationTime;
    DateTime none;
    FileTimestampClear(none);
    return none;
}

bool MemoryFileSystem::IsLocked(FileEntry& entry)
{
    MutexLockGuard guard(m_Mutex);
    MemoryFileNode* node = FindNode(entry.path);
    return node && node->data && node->openState == MemoryFileNode::kOpenForWriting;
}

bool MemoryFileSystem::SetFlags(FileEntry& entry, uint32_t mask, uint32_t value)
{
    MutexLockGuard guard(m_Mutex);
    MemoryFileNode* node = FindNode(entry.path);
    if (!node)
        return false;
    node->flags = value | (node->flags & ~mask);
    return true;
}

bool MemoryFileSystem::CreateAsFile(FileEntry& entry)
{
    MutexLockGuard guard(m_Mutex);
    if (FindNode(entry.path))
        return false;
    GetOrCreateNode(entry.path, false);
    return true;
}

bool MemoryFileSystem::CreateAsDirectory(FileEntry& entry)
{
    const char* path = entry.path[0] == '/' ? entry.path + 1 : entry.path;
    MutexLockGuard guard(m_Mutex);
    if (FindNode(path))
        return false;
    GetOrCreateNode(path, true);
    return true;
}

bool MemoryFileSystem::Delete(FileEntry& entry, bool recursive)
{
    const std::string key = MakeKey(entry.path);
    if (key.empty())
        return false;
    MutexLockGuard guard(m_Mutex);
    auto found = m_Nodes.find(key);
    if (found == m_Nodes.end())
        return false;
    MemoryFileNode* node = found->second;
    if (node->data)
    {
        FreeNode(node);
        m_Nodes.erase(found);
        return true;
    }
    // The keys below lie after the directory; siblings such as "dir.txt" sort among them.
    std::vector<NodeMap::iterator> below;
    for (auto it = std::next(found); it != m_Nodes.end() && it->first.compare(0, key.size(), key) == 0; ++it)
    {
        if (it->first.size() > key.size() && it->first[key.size()] == '/')
        {
            if (!recursive)
                return false;
            below.push_back(it);
        }
    }
    for (NodeMap::iterator it : below)
    {
        FreeNode(it->second);
        m_Nodes.erase(it);
    }
    FreeNode(node);
    m_Nodes.erase(found);
    return true;
}

bool MemoryFileSystem::Lock(FileEntry&, int32_t)
{
    MutexLockGuard guard(m_Mutex);
    return false;
}

bool MemoryFileSystem::Touch(FileEntry&)
{
    MutexLockGuard guard(m_Mutex);
    return false;
}

bool MemoryFileSystem::Exists(FileEntry& entry)
{
    MutexLockGuard guard(m_Mutex);
    return FindNode(entry.path) != nullptr;
}

// ---------------------------------------------------------------------------------------
// Copy, move, enumerate
// ---------------------------------------------------------------------------------------

bool MemoryFileSystem::Copy(FileEntry& from, FileEntry& to)
{
    MutexLockGuard guard(m_Mutex);
    MemoryFileNode* source = FindNode(from.path);
    if (!source || !source->data || source->openState == MemoryFileNode::kOpenForWriting)
        return false;
    MemoryFileNode* target = GetOrCreateNode(to.path, true);
    if (target == source)
        return true;
    MemoryFileData* previous = target->data;
    source->data->AddRef();
    target->data = source->data;
    if (previous)
        previous->Release(previous->GetLabel());
    source->copyOnWrite = true;
    target->copyOnWrite = true;
    return true;
}

bool MemoryFileSystem::Move(FileEntry& from, FileEntry& to)
{
    const std::string sourceKey = MakeKey(from.path);
    if (sourceKey.empty())
        return false;
    MutexLockGuard guard(m_Mutex);
    MemoryFileNode* target = FindNode(to.path);
    auto sourceIt = m_Nodes.find(sourceKey);
    if ((target && !target->data) || sourceIt == m_Nodes.end())
        return false;
    MemoryFileNode* source = sourceIt->second;
    if (target && (target == source || target->openState == MemoryFileNode::kOpenForWriting))
        return false;

    std::vector<std::string> keys{sourceKey};
    if (!source->data)
    {
        for (auto it = std::next(sourceIt); it != m_Nodes.end(); ++it)
        {
            if (IsPathUnderDirectory(it->first, sourceKey))
            {
                if (it->second->data && it->second->openState == MemoryFileNode::kOpenForWriting)
                    return false;
                keys.push_back(it->first);
            }
            else if (it->first.compare(0, sourceKey.size(), sourceKey) != 0)
            {
                break;
            }
        }
    }

    const std::string destination = SpelledName(to.path, m_Root);
    for (const std::string& key : keys)
    {
        auto it = m_Nodes.find(key);
        if (it == m_Nodes.end())
            continue;
        MemoryFileNode* old = it->second;
        const std::string& spelled = old->spelledName.empty() ? key : old->spelledName;
        std::string newPath = destination + spelled.substr(sourceKey.size());
        for (char& c : newPath)
            if (c == '\\')
                c = '/';
        MemoryFileNode* moved = FindNode(newPath.c_str());
        if (moved && moved->data)
            moved->data->Release(moved->data->GetLabel());
        if (!moved)
            moved = GetOrCreateNode(newPath.c_str(), true);
        moved->data = old->data;
        moved->modificationTime = old->modificationTime;
        moved->flags = old->flags;
        moved->copyOnWrite = old->copyOnWrite;
        old->data = nullptr;
        FreeNode(old);
        m_Nodes.erase(it);
    }
    return true;
}

bool MemoryFileSystem::Enumerate(FileEntry& entry, dynamic_array<FileEntryInfo>& outList, bool recursive, void*,
                                 uint32_t filter)
{
    const bool withRoot = IsAbsolutePath(entry.path);
    const std::string key = MakeKey(entry.path);
    MutexLockGuard guard(m_Mutex);
    auto start = m_Nodes.find(key);
    if (start == m_Nodes.end())
        return false;
    bool inside = false;
    for (auto it = std::next(start); it != m_Nodes.end(); ++it)
    {
        if (!IsPathUnderDirectory(it->first, key))
        {
            if (inside)
                break;
            continue;
        }
        inside = true;
        const size_t childStart = key.empty() ? 0 : key.size() + 1;
        if (!recursive && it->first.find('/', childStart) != std::string::npos)
            continue;
        const MemoryFileNode* node = it->second;
        std::string path = node->spelledName.empty() ? it->first : node->spelledName;
        if (withRoot)
            path = m_Root + "/" + path;
        if (path.size() > kFileEntryMaxPathLength)
            path.resize(kFileEntryMaxPathLength);
        FileEntryInfo info;
        std::memcpy(info.path, path.c_str(), path.size() + 1);
        info.modificationTime = node->modificationTime;
        info.isDirectory = node->data == nullptr;
        info.isSymlink = false;
        info.isHidden = false;
        if (!IsDroppedByEnumerateFilter(info, filter))
            outList.push_back(info);
    }
    return true;
}
