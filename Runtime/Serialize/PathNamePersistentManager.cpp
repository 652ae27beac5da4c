#include "Runtime/Serialize/PathNamePersistentManager.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/RTTI.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferBase.h"

namespace
{
std::string ToLower(const char* text)
{
    std::string lower(text);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

bool IsBuiltinResourcePath(const std::string& path)
{
    const std::string lower = ToLower(path.c_str());
    return lower == "library/quellin default resources" || lower == "library/quellin editor resources";
}
}

PathNamePersistentManager::PathNamePersistentManager(int32_t openOption) : m_OpenOption(openOption) {}

PathNamePersistentManager::~PathNamePersistentManager()
{
    MutexLockGuard guard(m_Lock);
    for (size_t i = 0; i < m_Files.size(); ++i)
        CloseFile(static_cast<int32_t>(i), true);
    for (FileEntry& entry : m_Files)
        delete entry.destroyed;
}

int32_t PathNamePersistentManager::InsertPathName(const char* path, bool create)
{
    MutexLockGuard guard(m_Lock);
    const std::string lower = ToLower(path);
    auto found = m_PathIndexMap.find(lower);
    if (found != m_PathIndexMap.end())
        return found->second;
    if (!create)
        return -1;
    const int32_t index = static_cast<int32_t>(m_Paths.size());
    m_PathIndexMap.emplace(lower, index);
    m_Paths.emplace_back(path);
    m_Files.emplace_back();
    m_GlobalToLocal.emplace_back();
    m_LocalToGlobal.emplace_back();
    return index;
}

std::string PathNamePersistentManager::PathIndexToPath(int32_t index)
{
    MutexLockGuard guard(m_Lock);
    if (index < 0 || static_cast<size_t>(index) >= m_Paths.size())
        return std::string();
    return m_Paths[index];
}

void PathNamePersistentManager::SetPathRemap(const std::string& path, const std::string& replacement)
{
    if (replacement.empty())
        m_PathRemap.erase(path);
    else
        m_PathRemap[path] = replacement;
}

PathNamePersistentManager::FileEntry& PathNamePersistentManager::OpenSerializedFile(int32_t pathIndex)
{
    FileEntry& entry = m_Files.at(pathIndex);
    if (entry.file != nullptr)
        return entry;
    const std::string path = m_Paths[pathIndex];
    if (path.empty())
        return entry;

    auto remapped = m_PathRemap.find(path);
    const std::string filePath = remapped != m_PathRemap.end() ? remapped->second : ResolvePath(path);
    if (!FileExists(filePath))
    {
        entry.openResult = -1;   // a missing file is a load error too
        return entry;
    }
    const uint32_t options = IsBuiltinResourcePath(path) ? static_cast<uint32_t>(kBuiltinResourceFile) : 0u;

    ResourceImageGroup companions;
    companions.LoadCompanions(filePath.c_str());
    ResourceImage* images[ResourceImageGroup::kCount];
    for (int i = 0; i < ResourceImageGroup::kCount; ++i)
    {
        images[i] = companions.images[i];
        companions.images[i] = nullptr;   // the reader owns them from the open on
    }

    entry.file = SerializedFile::Create();
    entry.openResult = entry.file->Open(filePath.c_str(), images, kCacheSize, options, 0, -1);
    if (entry.openResult != 0)
    {
        entry.file->Release();
        entry.file = nullptr;
        return entry;
    }
    PostLoadStream(pathIndex);
    return m_Files[pathIndex];   // the externals may have added entries
}

void PathNamePersistentManager::PostLoadStream(int32_t pathIndex)
{
    // Entries are re-fetched: inserting the externals' paths grows the table.
    SerializedFile* file = m_Files[pathIndex].file;
    m_Files[pathIndex].highestLocalID = std::max(m_Files[pathIndex].highestLocalID, file->GetHighestLocalID());
    const size_t count = file->GetExternalCount();
    for (size_t i = 0; i < count; ++i)
    {
        const int32_t fileID = static_cast<int32_t>(i + 1);
        const int32_t target = InsertPathName(file->GetExternal(i).path.c_str(), true);
        m_LocalToGlobal[pathIndex][fileID] = target;
        m_GlobalToLocal[pathIndex][target] = fileID;
    }
    m_LocalToGlobal[pathIndex][0] = pathIndex;
    m_GlobalToLocal[pathIndex][pathIndex] = 0;
}

void PathNamePersistentManager::CloseFile(int32_t pathIndex, bool freeDestroyed)
{
    FileEntry& entry = m_Files[pathIndex];
    if (entry.file != nullptr)
    {
        entry.file->Release();
        entry.file = nullptr;
    }
    if (freeDestroyed)
    {
        delete entry.destroyed;
        entry.destroyed = nullptr;
    }
}

SerializedFile* PathNamePersistentManager::GetSerializedFile(const char* path)
{
    return OpenSerializedFile(InsertPathName(path, true)).file;
}

bool PathNamePersistentManager::IsFileOpen(const char* path)
{
    MutexLockGuard guard(m_Lock);
    const int32_t index = InsertPathName(path, false);
    return index != -1 && m_Files[index].file != nullptr;
}

bool PathNamePersistentManager::LoadExternalStream(const char* path, const char* filePath, uint32_t options,
                                                   uint32_t basePosition, int64_t availableSize)
{
    MutexLockGuard guard(m_Lock);
    const int32_t index = InsertPathName(path, true);
    if (m_Files[index].file != nullptr)
    {
        LogMessage("Tryng to load a stream which is already loaded.", 0, __FILE__, __LINE__, kLogModeError, 0);
        return false;
    }
    if (!FileExists(filePath))
        return false;
    ResourceImage* const images[ResourceImageGroup::kCount] = {};
    SerializedFile* file = SerializedFile::Create();
    m_Files[index].openResult = file->Open(filePath, images, kCacheSize, options, basePosition, availableSize);
    if (m_Files[index].openResult != 0)
    {
        file->Release();
        return false;
    }
    m_Files[index].file = file;
    PostLoadStream(index);
    MutexLockGuard streams(m_StreamsLock);
    m_Streams.insert(path);
    return true;
}

void PathNamePersistentManager::UnloadStream(const char* path, bool freeDestroyed)
{
    MutexLockGuard guard(m_Lock);
    const int32_t index = InsertPathName(path, false);
    if (index == -1 || m_Files[index].file == nullptr)
        return;
    CloseFile(index, freeDestroyed);
    m_GlobalToLocal[index].clear();
    m_LocalToGlobal[index].clear();
    MutexLockGuard streams(m_StreamsLock);
    m_Streams.erase(path);
}

bool PathNamePersistentManager::IsStreamLoaded(const char* path)
{
    MutexLockGuard streams(m_StreamsLock);
    return m_Streams.count(path) != 0;
}

bool PathNamePersistentManager::IsStreamPath(const std::string& path)
{
    MutexLockGuard streams(m_StreamsLock);
    return m_Streams.count(path) != 0;
}

void PathNamePersistentManager::UnloadUnusedFiles()
{
    MutexLockGuard guard(m_Lock);
    int closed = 0;
    int kept = 0;
    for (size_t i = 0; i < m_Files.size(); ++i)
    {
        FileEntry& entry = m_Files[i];
        if (entry.file == nullptr)
            continue;
        if (IsStreamPath(m_Paths[i]) || (entry.destroyed != nullptr && !entry.destroyed->empty()))
        {
            ++kept;
            continue;
        }
        CloseFile(static_cast<int32_t>(i), true);
        m_GlobalToLocal[i].clear();
        m_LocalToGlobal[i].clear();
        ++closed;
    }
    PrintConsole("Unloading %d Unused Serialized files (Serialized files now loaded: %d)\n", closed, kept);
}

std::string PathNamePersistentManager::GetLoadError(const char* path)
{
    MutexLockGuard guard(m_Lock);
    const int32_t index = InsertPathName(path, false);
    const int32_t result = index == -1 ? -1 : m_Files[index].openResult;
    char message[1024];
    if (result == 1)
        snprintf(message, sizeof(message),
                 "Failed to load '%s' because its serialized file version is higher than what this version of "
                 "Quellin supports.",
                 path);
    else if (result == -1)
        snprintf(message, sizeof(message), "Unknown error occurred while loading '%s'.", path);
    else
        return std::string();
    return message;
}

void PathNamePersistentManager::SetFastRange(int32_t pathIndex, int32_t first, int32_t last)
{
    MutexLockGuard guard(m_Lock);
    m_FastPathIndex = pathIndex;
    m_FastFirst = first;
    m_FastLast = last;
}

int32_t PathNamePersistentManager::FileAndLocalIDToInstanceID(int32_t pathIndex, int64_t localID)
{
    if (pathIndex == -1)
        return 0;
    if (pathIndex == m_FastPathIndex)
        return static_cast<int32_t>(m_FastFirst + 2 * localID);
    const std::pair<int32_t, int64_t> key(pathIndex, localID);
    auto found = m_IdentifierMap.find(key);
    if (found != m_IdentifierMap.end())
        return found->second;
    m_Counter += 2;
    m_IdentifierMap.emplace(key, m_Counter);
    m_InstanceMap.emplace(m_Counter, key);
    return m_Counter;
}

bool PathNamePersistentManager::InstanceIDToFileAndLocalID(int32_t instanceID, int32_t& outPathIndex,
                                                           int64_t& outLocalID)
{
    if (m_FastPathIndex != -1 && instanceID >= m_FastFirst && instanceID <= m_FastLast)
    {
        outPathIndex = m_FastPathIndex;
        outLocalID = (instanceID - m_FastFirst) / 2;
        return true;
    }
    auto found = m_InstanceMap.find(instanceID);
    if (found == m_InstanceMap.end())
    {
        outPathIndex = -1;
        outLocalID = 0;
        return false;
    }
    outPathIndex = found->second.first;
    outLocalID = found->second.second;
    return true;
}

bool PathNamePersistentManager::InstanceIDToFileAndLocalIDLocked(int32_t instanceID, int32_t& outPathIndex,
                                                                 int64_t& outLocalID)
{
    MutexLockGuard guard(m_Lock);
    return InstanceIDToFileAndLocalID(instanceID, outPathIndex, outLocalID);
}

int32_t PathNamePersistentManager::InstanceIDForPathAndLocalID(const char* path, int64_t localIdentifier)
{
    MutexLockGuard guard(m_Lock);
    return FileAndLocalIDToInstanceID(InsertPathName(path, true), localIdentifier);
}

void PathNamePersistentManager::LocalIdentifierToInstanceID(int32_t fileID, int64_t pathID, int32_t& outInstanceID)
{
    outInstanceID = 0;
    if (pathID == 0 || m_ActiveReadFile == -1)
        return;
    int32_t pathIndex = m_ActiveReadFile;
    if (fileID != 0)
    {
        const std::map<int32_t, int32_t>& table = m_LocalToGlobal[m_ActiveReadFile];
        auto found = table.find(fileID);
        if (found == table.end())
            return;
        pathIndex = found->second;
    }
    outInstanceID = FileAndLocalIDToInstanceID(pathIndex, pathID);
}

void PathNamePersistentManager::InstanceIDToLocalIdentifier(int32_t instanceID, int32_t& outFileID,
                                                            int64_t& outPathID)
{
    outFileID = 0;
    outPathID = 0;
    int32_t pathIndex;
    int64_t localID;
    if (instanceID == 0 || m_ActiveWriteFile == -1 || !InstanceIDToFileAndLocalID(instanceID, pathIndex, localID))
        return;
    std::map<int32_t, int32_t>& globalToLocal = m_GlobalToLocal[m_ActiveWriteFile];
    auto found = globalToLocal.find(pathIndex);
    int32_t fileID;
    if (found != globalToLocal.end())
    {
        fileID = found->second;
    }
    else
    {
        SerializedFile* file = m_Files[m_ActiveWriteFile].file;
        if (file == nullptr)
            return;   // nothing to record the reference in
        ExternalReference reference;
        reference.path = m_Paths[pathIndex].c_str();
        file->AddExternal(reference);
        fileID = static_cast<int32_t>(file->GetExternalCount());
        globalToLocal[pathIndex] = fileID;
        m_LocalToGlobal[m_ActiveWriteFile][fileID] = pathIndex;
    }
    outFileID = fileID;
    outPathID = localID;
}

bool PathNamePersistentManager::IsDestroyed(const FileEntry& entry, int64_t localID) const
{
    return entry.destroyed != nullptr &&
           std::find(entry.destroyed->begin(), entry.destroyed->end(), localID) != entry.destroyed->end();
}

SerializedFile* PathNamePersistentManager::GetSerializedFileOfObject(int32_t pathIndex, int64_t localID)
{
    if (pathIndex < 0 || static_cast<size_t>(pathIndex) >= m_Files.size())
        return nullptr;
    FileEntry& entry = OpenSerializedFile(pathIndex);
    if (entry.file == nullptr || !entry.file->HasObject(localID) || IsDestroyed(entry, localID))
        return nullptr;
    return entry.file;
}

const RTTI* PathNamePersistentManager::GetObjectType(int32_t instanceID)
{
    MutexLockGuard guard(m_Lock);
    int32_t pathIndex;
    int64_t localID;
    if (!InstanceIDToFileAndLocalID(instanceID, pathIndex, localID))
        return nullptr;
    SerializedFile* file = GetSerializedFileOfObject(pathIndex, localID);
    return file ? file->GetTypeOfObject(localID) : nullptr;
}

const RTTI* PathNamePersistentManager::GetTypeFromPathAndLocalID(const char* path, int64_t localID)
{
    MutexLockGuard guard(m_Lock);
    SerializedFile* file = GetSerializedFileOfObject(InsertPathName(path, false), localID);
    return file ? file->GetTypeOfObject(localID) : nullptr;
}

bool PathNamePersistentManager::InstanceIDExistsOnDisk(int32_t instanceID)
{
    const RTTI* type = GetObjectType(instanceID);
    return type != nullptr && !type->isAbstract;
}

void PathNamePersistentManager::ForgetObject(int32_t instanceID, int32_t mode)
{
    Object* object = Object::IDToPointer(instanceID);
    if (object != nullptr && !object->IsPersistent())
        return;
    MutexLockGuard guard(m_Lock);
    int32_t pathIndex;
    int64_t localID;
    if (InstanceIDToFileAndLocalID(instanceID, pathIndex, localID))
    {
        FileEntry& entry = m_Files[pathIndex];
        if (mode == kForgetDropFromFile && entry.file != nullptr)
        {
            if (entry.destroyed == nullptr)
                entry.destroyed = new std::vector<int64_t>();
            entry.destroyed->push_back(localID);
        }
        m_IdentifierMap.erase(std::make_pair(pathIndex, localID));
        m_InstanceMap.erase(instanceID);
    }
    if (object != nullptr)
        object->SetIsPersistent(false);
}

Object* PathNamePersistentManager::FindLoadedObjectLocked(int32_t instanceID)
{
    MutexLockGuard guard(m_Lock);
    return Object::IDToPointer(instanceID);
}

bool PathNamePersistentManager::RemoveFileMappings(const char* path)
{
    MutexLockGuard guard(m_Lock);
    const int32_t index = InsertPathName(path, false);
    if (index == -1)
        return false;
    auto first = m_IdentifierMap.lower_bound(std::make_pair(index, INT64_MIN));
    auto last = m_IdentifierMap.lower_bound(std::make_pair(index + 1, INT64_MIN));
    for (auto it = first; it != last; ++it)
        m_InstanceMap.erase(it->second);
    m_IdentifierMap.erase(first, last);
    return true;
}

int32_t PathNamePersistentManager::GlobalToLocalFileID(int32_t fromIndex, int32_t toIndex)
{
    MutexLockGuard guard(m_Lock);
    if (fromIndex < 0 || static_cast<size_t>(fromIndex) >= m_GlobalToLocal.size())
        return -1;
    auto found = m_GlobalToLocal[fromIndex].find(toIndex);
    return found == m_GlobalToLocal[fromIndex].end() ? -1 : found->second;
}
