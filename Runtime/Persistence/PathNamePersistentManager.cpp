// Sections: paths and files; identifiers; loading (queue, reads, integration); creation.
#include "Runtime/Persistence/PathNamePersistentManager.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <functional>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/BaseClasses/LoadedObjectLists.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/RTTI.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/BaseClasses/Transform/TransformHierarchy.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Files/AsyncReadManager.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Persistence/SerializedObjectRead.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Runtime/Serialize/TypeTreeReadTransfer.h"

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

// Every read of the manager is a persistent-manager read: references met while reading take the
// locked, queueing path instead of a load of their own.
const int32_t kReadModePersistentManager = 1;

const PersistentManagerScriptingHooks* s_Hooks = nullptr;

// Set on the thread that reads a fresh block, for as long as it reads it.
thread_local bool t_ReadingFreshBlock = false;
// The object whose data this thread is reading; null between reads.
thread_local Object* t_ObjectBeingRead = nullptr;

// Names the object a thread reads for as long as it reads it, and gives the active read file and
// the object of an outer read back afterwards: a behaviour's script is read in the middle of the
// behaviour's read, whose remaining references resolve against the behaviour's file.
class ActiveReadScope
{
public:
    ActiveReadScope(int32_t& activeReadFile, int32_t pathIndex, Object& object)
        : m_ActiveReadFile(activeReadFile), m_OuterFile(activeReadFile), m_OuterObject(t_ObjectBeingRead)
    {
        m_ActiveReadFile = pathIndex;
        t_ObjectBeingRead = &object;
    }
    ~ActiveReadScope()
    {
        m_ActiveReadFile = m_OuterFile;
        t_ObjectBeingRead = m_OuterObject;
    }
    ActiveReadScope(const ActiveReadScope&) = delete;
    ActiveReadScope& operator=(const ActiveReadScope&) = delete;

private:
    int32_t& m_ActiveReadFile;
    int32_t m_OuterFile;
    Object* m_OuterObject;
};

class FreshBlockReadScope
{
public:
    explicit FreshBlockReadScope(bool reading) : m_Saved(t_ReadingFreshBlock)
    {
        t_ReadingFreshBlock = reading || m_Saved;
    }
    ~FreshBlockReadScope() { t_ReadingFreshBlock = m_Saved; }
    FreshBlockReadScope(const FreshBlockReadScope&) = delete;
    FreshBlockReadScope& operator=(const FreshBlockReadScope&) = delete;

private:
    bool m_Saved;
};
// The manager lock for a look-up, skipped on the thread reading a fresh block, which holds it
// throughout (its references are many; taking a held lock again is a pair of atomic operations).
class LockUnlessReadingFreshBlock
{
public:
    explicit LockUnlessReadingFreshBlock(Mutex& mutex) : m_Mutex(t_ReadingFreshBlock ? nullptr : &mutex)
    {
        if (m_Mutex != nullptr)
            m_Mutex->Lock();
    }
    ~LockUnlessReadingFreshBlock()
    {
        if (m_Mutex != nullptr)
            m_Mutex->Unlock();
    }
    LockUnlessReadingFreshBlock(const LockUnlessReadingFreshBlock&) = delete;
    LockUnlessReadingFreshBlock& operator=(const LockUnlessReadingFreshBlock&) = delete;

private:
    Mutex* m_Mutex;
};
PathNamePersistentManager* s_Manager = nullptr;

// Runs a pair of the scripting hooks around a scope: `enter` (when installed) gives a token that
// `leave` (when installed) gets back. After-load calls run with the thread's attachment record
// cleared; a reading thread is attached while it reads (script fields touch managed memory).
class ScriptingHookScope
{
public:
    typedef void* (*EnterHook)();
    typedef void (*LeaveHook)(void*);

    ScriptingHookScope(EnterHook PersistentManagerScriptingHooks::*enter,
                       LeaveHook PersistentManagerScriptingHooks::*leave)
        : m_Leave(s_Hooks != nullptr ? s_Hooks->*leave : nullptr)
    {
        EnterHook enterHook = s_Hooks != nullptr ? s_Hooks->*enter : nullptr;
        if (enterHook != nullptr)
            m_Token = enterHook();
    }
    ScriptingHookScope(const ScriptingHookScope&) = delete;
    ScriptingHookScope& operator=(const ScriptingHookScope&) = delete;
    ~ScriptingHookScope()
    {
        if (m_Leave != nullptr)
            m_Leave(m_Token);
    }

private:
    LeaveHook m_Leave;
    void* m_Token = nullptr;
};

ScriptingHookScope AttachmentClearedScope()
{
    return ScriptingHookScope(&PersistentManagerScriptingHooks::clearThreadAttachment,
                              &PersistentManagerScriptingHooks::restoreThreadAttachment);
}

ScriptingHookScope ReadingThreadScope()
{
    return ScriptingHookScope(&PersistentManagerScriptingHooks::attachReadingThread,
                              &PersistentManagerScriptingHooks::detachReadingThread);
}

bool IsCodeBehaviour(Object* object)
{
    return s_Hooks != nullptr && s_Hooks->isCodeBehaviour != nullptr && s_Hooks->isCodeBehaviour(object);
}

bool IsCodeScript(Object* object)
{
    return object != nullptr && s_Hooks != nullptr && s_Hooks->isCodeScript != nullptr && s_Hooks->isCodeScript(object);
}
}

PathNamePersistentManager::PathNamePersistentManager(int32_t openOption) : m_OpenOption(openOption)
{
}

PathNamePersistentManager::~PathNamePersistentManager()
{
    MutexLockGuard guard(m_Lock);
    {
        // Objects still waiting were never registered: nothing else frees them.
        MutexLockGuard queue(m_IntegrationLock);
        for (auto& queued : m_LoadQueue)
            Object::DeleteUnregistered(queued.second.object);
        ClearQueue();
    }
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
    // Keyed like the path table, without regard to case: the engine names its built-in file
    // "Library/..." and maps the lower-case form.
    if (replacement.empty())
        m_PathRemap.erase(ToLower(path.c_str()));
    else
        m_PathRemap[ToLower(path.c_str())] = replacement;
}

PathNamePersistentManager::FileEntry& PathNamePersistentManager::OpenSerializedFile(int32_t pathIndex)
{
    FileEntry& entry = m_Files.at(pathIndex);
    if (entry.file != nullptr)
        return entry;
    const std::string path = m_Paths[pathIndex];
    if (path.empty())
        return entry;

    auto remapped = m_PathRemap.find(ToLower(path.c_str()));
    const std::string filePath = remapped != m_PathRemap.end() ? remapped->second : ResolvePath(path);
    if (!FileExists(filePath))
    {
        entry.openResult = -1; // a missing file is a load error too
        return entry;
    }
    const uint32_t options = IsBuiltinResourcePath(path) ? static_cast<uint32_t>(kBuiltinResourceFile) : 0u;

    ResourceImageGroup companions;
    companions.LoadCompanions(filePath.c_str());
    ResourceImage* images[ResourceImageGroup::kCount];
    for (int i = 0; i < ResourceImageGroup::kCount; ++i)
    {
        images[i] = companions.images[i];
        companions.images[i] = nullptr; // the reader owns them from the open on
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
    return m_Files[pathIndex]; // the externals may have added entries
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
        LogErrorMessage("Tryng to load a stream which is already loaded.");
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

int32_t PathNamePersistentManager::GetLeftOutCount(const char* path)
{
    int32_t index;
    {
        MutexLockGuard guard(m_Lock);
        index = InsertPathName(path, false);
    }
    if (index == -1)
        return 0;
    MutexLockGuard queue(m_IntegrationLock);
    const auto found = m_LeftOut.find(index);
    return found == m_LeftOut.end() ? 0 : found->second;
}

std::string PathNamePersistentManager::GetLoadError(const char* path)
{
    MutexLockGuard guard(m_Lock);
    const int32_t index = InsertPathName(path, false);
    const int32_t result = index == -1 ? -1 : m_Files[index].openResult;
    char message[1024];
    if (result == 1)
        snprintf(message, sizeof(message),
                 "Failed to load %s because its serialized file version is higher than what this version of "
                 "Quellin supports.",
                 QuoteForMessage(path, kMessageQuoteLimit, '\'').c_str());
    else if (result == -1)
        snprintf(message, sizeof(message), "Unknown error occurred while loading %s.",
                 QuoteForMessage(path, kMessageQuoteLimit, '\'').c_str());
    else
        return std::string();
    return message;
}

std::string PathNamePersistentManager::CheckFileVersion(const char* path)
{
    {
        MutexLockGuard guard(m_Lock);
        const int32_t index = InsertPathName(path, true);
        if (index == -1 || OpenSerializedFile(index).openResult != 1)
            return std::string();
    }
    return GetLoadError(path);
}

// The range is also changed under the integration lock, under which integration clears the
// queued objects of the rank index (ForgetRankedObject).
void PathNamePersistentManager::SetFastRange(int32_t pathIndex, int32_t first, int32_t last)
{
    MutexLockGuard guard(m_Lock);
    MutexLockGuard queue(m_IntegrationLock);
    m_FastPathIndex = pathIndex;
    m_FastFirst = first;
    m_FastLast = last;
    m_FastLocalIDs.clear();
    m_FastRanks.Clear();
}

void PathNamePersistentManager::SetRankedRange(int32_t pathIndex, int32_t first, std::vector<int64_t> sortedLocalIDs)
{
    MutexLockGuard guard(m_Lock);
    MutexLockGuard queue(m_IntegrationLock);
    m_FastPathIndex = pathIndex;
    m_FastFirst = first;
    m_FastLast = first + 2 * (static_cast<int32_t>(sortedLocalIDs.size()) - 1);
    m_FastLocalIDs = std::move(sortedLocalIDs);
    if (m_FastLocalIDs.size() >= kIndexedRankCount)
    {
        m_FastRanks.Build(m_FastLocalIDs.data(), m_FastLocalIDs.size());
    }
    else
        m_FastRanks.Clear();
}

int64_t PathNamePersistentManager::FastRank(int64_t localID) const
{
    if (!m_FastRanks.empty())
        return m_FastRanks.Find(localID);
    auto rank = std::lower_bound(m_FastLocalIDs.begin(), m_FastLocalIDs.end(), localID);
    return rank != m_FastLocalIDs.end() && *rank == localID ? rank - m_FastLocalIDs.begin() : -1;
}

int32_t PathNamePersistentManager::FileAndLocalIDToInstanceID(int32_t pathIndex, int64_t localID)
{
    if (pathIndex == -1)
        return 0;
    // Only identifiers inside the range are computed; others of the file use the maps.
    if (pathIndex == m_FastPathIndex)
    {
        if (!m_FastLocalIDs.empty())
        {
            const int64_t rank = FastRank(localID);
            if (rank >= 0)
                return static_cast<int32_t>(m_FastFirst + 2 * rank);
        }
        else if (localID >= 0 && localID <= (int64_t(m_FastLast) - m_FastFirst) / 2)
        {
            return static_cast<int32_t>(m_FastFirst + 2 * localID);
        }
    }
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
        const int32_t offset = (instanceID - m_FastFirst) / 2;
        outPathIndex = m_FastPathIndex;
        outLocalID = m_FastLocalIDs.empty() ? offset : m_FastLocalIDs[static_cast<size_t>(offset)];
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
    outInstanceID = m_ActiveReadFile == -1 ? 0 : LocalIdentifierToInstanceIDOfFile(m_ActiveReadFile, fileID, pathID);
}

int32_t PathNamePersistentManager::LocalIdentifierToInstanceIDAndType(int32_t fileID, int64_t pathID,
                                                                      uint32_t& outTypeIndexPlusOne, Object*& outQueued)
{
    outTypeIndexPlusOne = 0;
    outQueued = nullptr;
    if (m_ActiveReadFile == -1)
        return 0;
    // A reference inside the file being read, to an object of its ranked range: rank, class and
    // queued object come from one slot of the index. Only the thread reading the block, which
    // holds the manager lock, takes the object: another thread may integrate it meanwhile, which
    // clears the slot's object under the integration lock.
    if (fileID == 0 && pathID != 0 && m_ActiveReadFile == m_FastPathIndex && !m_FastRanks.empty())
    {
        void* queued = nullptr;
        const int64_t rank = m_FastRanks.Find(pathID, outTypeIndexPlusOne, queued);
        if (rank >= 0)
        {
            if (t_ReadingFreshBlock)
                outQueued = static_cast<Object*>(queued);
            return static_cast<int32_t>(m_FastFirst + 2 * rank);
        }
    }
    return LocalIdentifierToInstanceIDOfFile(m_ActiveReadFile, fileID, pathID);
}

int32_t PathNamePersistentManager::LocalIdentifierToInstanceIDOfFile(int32_t fromIndex, int32_t fileID, int64_t pathID)
{
    if (pathID == 0 || fromIndex < 0 || static_cast<size_t>(fromIndex) >= m_LocalToGlobal.size())
        return 0;
    int32_t pathIndex = fromIndex;
    if (fileID != 0)
    {
        const std::map<int32_t, int32_t>& table = m_LocalToGlobal[fromIndex];
        auto found = table.find(fileID);
        if (found == table.end())
            return 0;
        pathIndex = found->second;
    }
    return FileAndLocalIDToInstanceID(pathIndex, pathID);
}

void PathNamePersistentManager::InstanceIDToLocalIdentifier(int32_t instanceID, int32_t& outFileID, int64_t& outPathID)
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
            return; // nothing to record the reference in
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
    if (mode != kForgetUnloaded && InstanceIDToFileAndLocalID(instanceID, pathIndex, localID))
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
    LockObjectCreation();
    Object* object = Object::IDToPointer(instanceID);
    UnlockObjectCreation();
    return object != nullptr ? object : FindCompletedQueuedObject(instanceID);
}

void PathNamePersistentManager::ListObjectsInFile(const char* path, dynamic_array<int64_t>& out)
{
    MutexLockGuard guard(m_Lock);
    const int32_t index = InsertPathName(path, false);
    if (index == -1)
        return;
    const FileEntry& entry = OpenSerializedFile(index);
    if (entry.file == nullptr)
        return;
    dynamic_array<int64_t> all(kMemTempAlloc);
    entry.file->GetAllLocalIDs(all);
    for (int64_t localID : all)
        if (!IsDestroyed(entry, localID))
            out.push_back(localID);
}

int64_t PathNamePersistentManager::FindObjectOutsideRange(const char* path, int64_t first, int64_t last)
{
    dynamic_array<int64_t> localIDs(kMemTempAlloc);
    ListObjectsInFile(path, localIDs);
    for (int64_t localID : localIDs)
        if (localID < first || localID > last)
            return localID;
    return 0;
}

void PathNamePersistentManager::ListObjectsAndTypesOfFile(const char* path, dynamic_array<int64_t>& outLocalIDs,
                                                          dynamic_array<const RTTI*>& outTypes)
{
    MutexLockGuard guard(m_Lock);
    const size_t first = outLocalIDs.size();
    ListObjectsInFile(path, outLocalIDs);
    const int32_t index = InsertPathName(path, false);
    for (size_t i = first; i < outLocalIDs.size(); ++i)
        outTypes.push_back(m_Files[index].file->GetTypeOfObject(outLocalIDs[i]));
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

// ---- Loading: the queue ------------------------------------------------------------------

bool PathNamePersistentManager::LoadObjectLockedFindsRegistered() const
{
    return t_ReadingFreshBlock;
}

void PathNamePersistentManager::SetScriptingHooks(const PersistentManagerScriptingHooks* hooks)
{
    s_Hooks = hooks;
}

Object* PathNamePersistentManager::ProduceObject(SerializedFile& file, int32_t pathIndex, int64_t localID,
                                                 int32_t instanceID)
{
    int32_t classID;
    ScriptTypeReference script;
    int32_t label;
    if (!file.GetObjectInfo(localID, classID, script, label))
        return nullptr;
    TypeManager* types = TypeManager::GetPtr();
    const RTTI* type = classID >= 0 && types != nullptr ? types->ClassIDToRTTI(classID) : nullptr;
    Object* object = type != nullptr ? Object::Produce(type, instanceID, static_cast<MemLabelIdentifier>(label),
                                                       kCreateObjectFromNonMainThread)
                                     : nullptr;
    if (object == nullptr)
    {
        char message[512];
        snprintf(message, sizeof(message),
                 "Could not produce class with ID %d.\nThis could be caused by a class being stripped from the build "
                 "even though it is needed. Try disabling 'Strip Engine Code' in Player Settings.",
                 classID);
        LogErrorMessage(message);
        return nullptr;
    }
    if (script.localIdentifierInFile == 0 || !IsCodeBehaviour(object))
        return object;

    const int32_t scriptID =
        LocalIdentifierToInstanceIDOfFile(pathIndex, script.localSerializedFileIndex, script.localIdentifierInFile);
    Object* scriptObject = nullptr;
    QueueEntry* queued = FindQueueEntry(scriptID);
    if (queued != nullptr && IsCodeScript(queued->object))
    {
        scriptObject = queued->object;
    }
    else
    {
        LockObjectCreation();
        Object* registered = scriptID != 0 ? Object::IDToPointer(scriptID) : nullptr;
        UnlockObjectCreation();
        if (IsCodeScript(registered))
            scriptObject = registered;
    }
    if (s_Hooks->prepareBehaviourForRead != nullptr)
        s_Hooks->prepareBehaviourForRead(object, scriptID, scriptObject);
    return object;
}

// Under the integration lock, as everything that touches the queue.
PathNamePersistentManager::DenseEntry* PathNamePersistentManager::DenseSlot(int32_t instanceID)
{
    const int64_t offset = int64_t(instanceID) - m_DenseFirst;
    if (offset < 0 || (offset & 1) != 0 || static_cast<uint64_t>(offset >> 1) >= m_DenseQueue.size())
        return nullptr;
    return &m_DenseQueue[static_cast<size_t>(offset >> 1)];
}

namespace
{
// What a dense slot holds once its entry has left the queue.
PathNamePersistentManager::QueueEntry s_LeftQueue;
} // namespace

// The object is stored atomically: the thread reading the fresh block reads it without the
// integration lock (see GetObjectOrQueue).
void PathNamePersistentManager::SetDenseSlot(DenseEntry& slot, QueueEntry* entry, Object* object)
{
    slot.entry = entry;
    __atomic_store_n(&slot.object, object, __ATOMIC_RELEASE);
}

PathNamePersistentManager::QueueEntry* PathNamePersistentManager::FindQueueEntry(int32_t instanceID)
{
    if (DenseEntry* slot = DenseSlot(instanceID))
        return slot->entry != &s_LeftQueue ? slot->entry : nullptr;
    auto found = m_LoadQueue.find(instanceID);
    return found != m_LoadQueue.end() ? &found->second : nullptr;
}

bool PathNamePersistentManager::MayBeRegistered(int32_t instanceID)
{
    DenseEntry* slot = DenseSlot(instanceID);
    return slot == nullptr || slot->entry != nullptr;
}

void PathNamePersistentManager::EraseQueueEntry(std::unordered_map<int32_t, QueueEntry>::iterator entry)
{
    if (DenseEntry* slot = DenseSlot(entry->first))
        SetDenseSlot(*slot, &s_LeftQueue, nullptr);
    ForgetRankedObject(entry->first);
    m_LoadQueue.erase(entry);
    if (m_LoadQueue.empty())
        ClearQueue();
}

void PathNamePersistentManager::ForgetRankedObject(int32_t instanceID)
{
    if (m_FastRanks.empty() || instanceID < m_FastFirst || instanceID > m_FastLast)
        return;
    const size_t rank = static_cast<size_t>((int64_t(instanceID) - m_FastFirst) / 2);
    if (rank < m_FastLocalIDs.size())
        m_FastRanks.SetValue(m_FastLocalIDs[rank], nullptr);
}

// The direct index stays while its block is being read (the queue may run empty in between, as
// integration keeps up); once the queue is empty after that, its memory goes.
void PathNamePersistentManager::ClearQueue()
{
    m_LoadQueue.clear();
    m_FastRanks.ClearValues();
    m_AnyFailed = false;
    if (!m_ReadingFreshBlock)
        ReleaseDenseIndex();
    else
        for (DenseEntry& slot : m_DenseQueue)
            if (slot.entry != nullptr)
                SetDenseSlot(slot, &s_LeftQueue, nullptr);
}

void PathNamePersistentManager::ReleaseDenseIndex()
{
    std::vector<DenseEntry>().swap(m_DenseQueue);
    m_DenseFirst = 0;
}

void PathNamePersistentManager::EndFreshBlock()
{
    MutexLockGuard queue(m_IntegrationLock);
    m_ReadingFreshBlock = false;
    if (m_LoadQueue.empty())
        ReleaseDenseIndex();
}

// A block of fresh identifiers first, first + 2, ... (`slots` of them) gets the direct index;
// identifiers of earlier blocks still queued are found through the map.
void PathNamePersistentManager::IndexFreshBlock(int32_t first, size_t slots, size_t count)
{
    MutexLockGuard queue(m_IntegrationLock);
    m_LoadQueue.reserve(m_LoadQueue.size() + count);
    // A sparse block (a few objects with large identifiers) is left to the map.
    m_ReadingFreshBlock = true;
    if (slots > 4 * count + 1024)
    {
        ReleaseDenseIndex();
        return;
    }
    m_DenseFirst = first;
    m_DenseQueue.assign(slots, DenseEntry{nullptr, nullptr});
}

PathNamePersistentManager::QueueEntry* PathNamePersistentManager::QueueObject(SerializedFile& file, int32_t pathIndex,
                                                                              int64_t localID, int32_t instanceID,
                                                                              bool start)
{
    MutexLockGuard queue(m_IntegrationLock);
    if (QueueEntry* found = FindQueueEntry(instanceID))
    {
        if (start)
            found->loadStarted = true;
        return found;
    }
    // Integration takes an object out of the queue and registers it in one step under this lock,
    // so a caller that looked for a loaded object before taking it may have missed one that was
    // integrated since: reading it again would make a second copy under the same identifier.
    if (MayBeRegistered(instanceID))
    {
        LockObjectCreation();
        const bool loaded = Object::IDToPointer(instanceID) != nullptr;
        UnlockObjectCreation();
        if (loaded)
            return nullptr;
    }
    Object* object = ProduceObject(file, pathIndex, localID, instanceID);
    if (object == nullptr)
        return nullptr;
    QueueEntry& entry = m_LoadQueue[instanceID];
    if (DenseEntry* slot = DenseSlot(instanceID))
        SetDenseSlot(*slot, &entry, object);
    entry.instanceID = instanceID;
    entry.object = object;
    entry.completed = false;
    entry.loadStarted = start;
    return &entry;
}

void PathNamePersistentManager::MarkRead(int32_t instanceID)
{
    MutexLockGuard queue(m_IntegrationLock);
    QueueEntry* found = FindQueueEntry(instanceID);
    if (found == nullptr)
        return;
    found->object->AfterDataRead();
    found->completed = true;
}

void PathNamePersistentManager::MarkFailed(int32_t instanceID)
{
    MutexLockGuard queue(m_IntegrationLock);
    QueueEntry* found = FindQueueEntry(instanceID);
    if (found == nullptr)
        return;
    found->failed = true;
    found->loadStarted = true; // never read again
    found->completed = false;
    m_AnyFailed = true;
}

void PathNamePersistentManager::ReleaseAllFailed()
{
    MutexLockGuard queue(m_IntegrationLock);
    if (!m_AnyFailed)
        return;
    std::vector<int32_t> failed;
    for (const auto& queued : m_LoadQueue)
        if (queued.second.failed)
            failed.push_back(queued.first);
    if (!failed.empty())
        ReleaseFailedLocked(failed.data(), failed.size(), nullptr);
}

void PathNamePersistentManager::ReleaseFailedLocked(const int32_t* instanceIDs, size_t count,
                                                    const LoadedObjectLists* lists)
{
    MutexLockGuard queue(m_IntegrationLock);
    // Nothing was marked failed since the queue was last empty: nothing to release.
    if (!m_AnyFailed)
        return;
    const auto isFailed = [this](const Object* object) {
        if (object == nullptr)
            return false;
        const QueueEntry* found = FindQueueEntry(object->GetInstanceID());
        return found != nullptr && found->object == object && found->failed;
    };
    // A game object that could not be read takes its queued components with it: they would keep
    // its address as their owner.
    for (auto& queued : m_LoadQueue)
    {
        QueueEntry& entry = queued.second;
        if (entry.failed || entry.object == nullptr || !entry.object->IsDerivedFrom<Component>())
            continue;
        if (isFailed(static_cast<Component*>(entry.object)->GetGameObjectPtr()))
        {
            entry.failed = true;
            entry.loadStarted = true;
            entry.completed = false;
        }
    }

    std::vector<int32_t> released;
    for (size_t i = 0; i < count; ++i)
    {
        auto found = m_LoadQueue.find(instanceIDs[i]);
        if (found != m_LoadQueue.end() && found->second.failed)
            released.push_back(instanceIDs[i]);
    }
    // Components of released game objects go in the same step, whatever their identifiers.
    for (const auto& queued : m_LoadQueue)
        if (queued.second.failed && queued.second.object != nullptr && queued.second.object->IsDerivedFrom<Component>())
        {
            GameObject* owner = static_cast<Component*>(queued.second.object)->GetGameObjectPtr();
            if (owner != nullptr &&
                std::find(released.begin(), released.end(), owner->GetInstanceID()) != released.end() &&
                std::find(released.begin(), released.end(), queued.first) == released.end())
                released.push_back(queued.first);
        }
    if (released.empty())
        return;

    std::vector<Object*> objects;
    objects.reserve(released.size());
    for (int32_t instanceID : released)
    {
        auto found = m_LoadQueue.find(instanceID);
        objects.push_back(found->second.object);
        EraseQueueEntry(found);
    }
    ForgetFailedObjects(objects, lists);

    for (Object* object : objects)
    {
        if (object == nullptr)
            continue;
        // Never registered: it goes without the destroy notifications of registered objects.
        object->SetIsPersistent(false);
        Object::DeleteUnregistered(object);
    }
}

namespace
{
// Takes every raw link `holder` keeps to one of `freed` (sorted addresses) out of it, without
// messages: a game object's component entries, a component's game object, a transform's parent
// and children.
void ForgetLinksTo(Object* holder, const std::vector<Object*>& freed)
{
    if (holder == nullptr || std::binary_search(freed.begin(), freed.end(), holder))
        return;
    if (holder->IsDerivedFrom<GameObject>())
    {
        auto* gameObject = static_cast<GameObject*>(holder);
        for (Object* object : freed)
            if (object->IsDerivedFrom<Component>())
                gameObject->ForgetUnloadedComponent(static_cast<Component*>(object));
        return;
    }
    if (!holder->IsDerivedFrom<Component>())
        return;
    auto* component = static_cast<Component*>(holder);
    // A component whose game object goes keeps no owner: it is one that was integrated before
    // its game object's read failed (queued ones go with their game object).
    if (std::binary_search(freed.begin(), freed.end(), static_cast<Object*>(component->GetGameObjectPtr())))
        component->SetGameObjectInternal(nullptr);
    if (holder->IsDerivedFrom<Transform>())
        for (Object* object : freed)
            if (object->IsDerivedFrom<Transform>())
                static_cast<Transform*>(holder)->ForgetUnloadedTransform(static_cast<Transform*>(object));
}
} // namespace

void PathNamePersistentManager::ForgetFailedObjects(const std::vector<Object*>& objects, const LoadedObjectLists* lists)
{
    std::vector<Object*> freed;
    freed.reserve(objects.size());
    for (Object* object : objects)
        if (object != nullptr && (object->IsDerivedFrom<GameObject>() || object->IsDerivedFrom<Component>()))
            freed.push_back(object);
    // Only game objects and components are held by raw address.
    if (freed.empty())
        return;
    std::sort(freed.begin(), freed.end());

    // A live tree that took a failed transform into its storage block (its root was integrated
    // while the failed one was still queued) gives the block up; each transform keeps its values
    // staged and builds a new block without the failed one when next used.
    for (Object* object : freed)
        if (object->IsDerivedFrom<Transform>())
            TransformHierarchy::Dissolve(static_cast<Transform*>(object)->GetHierarchy());

    // The holders: what is still queued, what is being integrated, and what is already live (an
    // object integrated on its own, or in an earlier step, while the failed one was still being
    // read). The links may have been read in either direction, and a read cut short may have
    // stopped before the failed object's own links: every candidate is looked at, not only the
    // failed object's own parent or owner. This walks all live objects, but only when a game
    // object or component failed.
    for (const auto& queued : m_LoadQueue)
        ForgetLinksTo(queued.second.object, freed);
    if (lists != nullptr)
        for (int32_t kind = 0; kind < kLoadKindCount; ++kind)
            for (const LoadedObjectLists::Record& record : lists->GetList(kind))
                ForgetLinksTo(record.object, freed);
    dynamic_array<Object*> live(kMemTempAlloc);
    LockObjectCreation();
    FindObjectsOfType(TypeOf<GameObject>(), live, false);
    FindObjectsOfType(TypeOf<Component>(), live, false);
    UnlockObjectCreation();
    for (Object* object : live)
        ForgetLinksTo(object, freed);
}

Object* PathNamePersistentManager::ReadQueuedObject(SerializedFile& file, int32_t pathIndex, int64_t localID,
                                                    int32_t instanceID, bool makePersistent)
{
    Object* object;
    {
        MutexLockGuard queue(m_IntegrationLock);
        QueueEntry* found = FindQueueEntry(instanceID);
        if (found == nullptr)
            return nullptr;
        object = found->object;
    }
    bool complete;
    {
        ActiveReadScope reading(m_ActiveReadFile, pathIndex, *object);
        complete =
            ReadSerializedObject(file, localID, kReadModePersistentManager, makePersistent, nullptr, nullptr, *object);
    }
    if (!complete)
    {
        // A half-read object must not pass for the stored one: it is left out of the load. The
        // objects read with it may already hold its address, so it is freed only once the load
        // has read all it will read and those objects have let go of it.
        char message[512];
        snprintf(message, sizeof(message), "The %s of %s (local identifier %lld) could not be read; it is left out.",
                 object->GetType()->className, QuoteForMessage(m_Paths[pathIndex], kMessageQuoteLimit, '\'').c_str(),
                 static_cast<long long>(localID));
        LogMessage(message, 0, __FILE__, __LINE__, kLogModeError, instanceID);
        MarkFailed(instanceID);
        {
            MutexLockGuard queue(m_IntegrationLock);
            ++m_LeftOut[pathIndex];
        }
        return nullptr;
    }
    MarkRead(instanceID);
    return object;
}

Object* PathNamePersistentManager::FindQueuedObject(int32_t instanceID)
{
    MutexLockGuard queue(m_IntegrationLock);
    QueueEntry* found = FindQueueEntry(instanceID);
    return found != nullptr ? found->object : nullptr;
}

Object* PathNamePersistentManager::FindCompletedQueuedObject(int32_t instanceID)
{
    MutexLockGuard queue(m_IntegrationLock);
    QueueEntry* found = FindQueueEntry(instanceID);
    return found != nullptr && found->completed ? found->object : nullptr;
}

size_t PathNamePersistentManager::GetQueuedCount()
{
    MutexLockGuard queue(m_IntegrationLock);
    return m_LoadQueue.size();
}

void PathNamePersistentManager::FilterLoadedIDs(int32_t* instanceIDs, size_t count)
{
    // Both looks under one hold of the integration lock: an object integrated between them would
    // be in neither the queue nor, yet, the registry.
    MutexLockGuard queue(m_IntegrationLock);
    for (size_t i = 0; i < count; ++i)
        if (instanceIDs[i] != 0 && m_LoadQueue.count(instanceIDs[i]) != 0)
            instanceIDs[i] = 0;
    ClearLoadedInstanceIDs(instanceIDs, count);
}

// ---- Loading: single objects -------------------------------------------------------------

Object* PathNamePersistentManager::IntegrateQueuedObject(int32_t instanceID, bool& outFound)
{
    m_IntegrationLock.Lock();
    return IntegrateQueuedObjectAndUnlock(instanceID, outFound);
}

bool PathNamePersistentManager::TryIntegrateQueuedObject(int32_t instanceID)
{
    if (!m_IntegrationLock.TryLock())
        return false;
    bool found;
    IntegrateQueuedObjectAndUnlock(instanceID, found);
    return true;
}

Object* PathNamePersistentManager::IntegrateQueuedObjectAndUnlock(int32_t instanceID, bool& outFound)
{
    auto found = m_LoadQueue.find(instanceID);
    outFound = found != m_LoadQueue.end();
    if (!outFound || !found->second.completed)
    {
        m_IntegrationLock.Unlock();
        return nullptr;
    }
    Object* object = found->second.object;
    EraseQueueEntry(found);
    Object::RegisterInstanceIDLocked(object);
    m_IntegrationLock.Unlock();
    {
        ScriptingHookScope attachment = AttachmentClearedScope();
        object->AwakeAfterLoad(kAwakeFromLoadDidLoadFromFile);
    }
    // The after-load call may have destroyed it.
    return Object::IDToPointer(instanceID);
}

Object* PathNamePersistentManager::LoadObject(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    bool queued;
    if (Object* object = IntegrateQueuedObject(instanceID, queued))
        return object;

    // The integration lock is released: the manager lock always comes first.
    MutexLockGuard guard(m_Lock);
    if (m_ActiveReadFile != -1)
    {
        if (IsScriptOfBehaviourBeingRead(instanceID))
            return LoadScriptDuringRead(instanceID);
        LogErrorMessage("Recursive Serialization is not supported. You can't dereference a PPtr while loading. "
                        "(Constructors of script classes may not load objects either. See stacktrace.)");
        return nullptr;
    }
    Object* object = LoadAndQueue(instanceID);
    if (object == nullptr)
    {
        ReleaseAllFailed();
        return nullptr;
    }
    LoadRemainingAndIntegrate();
    // Awake calls of the batch may have destroyed it.
    return Object::IDToPointer(instanceID);
}

bool PathNamePersistentManager::IsScriptOfBehaviourBeingRead(int32_t instanceID)
{
    if (t_ObjectBeingRead == nullptr || !IsCodeBehaviour(t_ObjectBeingRead) || s_Hooks->isCodeScriptType == nullptr)
        return false;
    int32_t pathIndex;
    int64_t localID;
    if (!InstanceIDToFileAndLocalID(instanceID, pathIndex, localID))
        return false;
    SerializedFile* file = GetSerializedFileOfObject(pathIndex, localID);
    return file != nullptr && s_Hooks->isCodeScriptType(file->GetTypeOfObject(localID));
}

Object* PathNamePersistentManager::LoadScriptDuringRead(int32_t instanceID)
{
    // A script holds no references: its read loads nothing more. It is integrated at once, as a
    // script that was already read and waiting would be, so the behaviour binds to a loaded one.
    Object* script = LoadAndQueue(instanceID);
    if (script == nullptr)
        return nullptr;
    bool queued;
    if (Object* integrated = IntegrateQueuedObject(instanceID, queued))
        return integrated;
    LockObjectCreation();
    Object* loaded = Object::IDToPointer(instanceID);
    UnlockObjectCreation();
    return loaded;
}

Object* PathNamePersistentManager::LoadAndQueue(int32_t instanceID)
{
    MutexLockGuard guard(m_Lock);
    {
        MutexLockGuard queue(m_IntegrationLock);
        const QueueEntry* found = FindQueueEntry(instanceID);
        if (found != nullptr && found->loadStarted)
            return found->failed ? nullptr : found->object;
    }
    int32_t pathIndex;
    int64_t localID;
    if (!InstanceIDToFileAndLocalID(instanceID, pathIndex, localID))
        return nullptr;
    SerializedFile* file = GetSerializedFileOfObject(pathIndex, localID);
    if (file == nullptr)
        return nullptr;
    if (QueueObject(*file, pathIndex, localID, instanceID, true) == nullptr)
    {
        // Not producible, or integrated since the caller looked: then that is the loaded object.
        LockObjectCreation();
        Object* loaded = Object::IDToPointer(instanceID);
        UnlockObjectCreation();
        return loaded;
    }
    return ReadQueuedObject(*file, pathIndex, localID, instanceID, true);
}

Object* PathNamePersistentManager::GetObjectOrQueue(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    // The thread reading a fresh block finds the block's queued objects without taking a lock: its
    // references are many, and a locked instruction between two of them keeps the processor from
    // waiting on their memory at once. The index stays in place until that thread ends the block;
    // a slot's object is null unless its entry is queued (integration on another thread clears it).
    if (t_ReadingFreshBlock)
        if (const DenseEntry* slot = DenseSlot(instanceID))
            if (Object* object = __atomic_load_n(&slot->object, __ATOMIC_ACQUIRE))
                return object;
    LockUnlessReadingFreshBlock guard(m_Lock);
    MutexLockGuard queue(m_IntegrationLock);
    // Under the integration lock an object is either queued or registered, never both: while a
    // scene is read most references are to queued objects, found without the registry.
    if (const DenseEntry* slot = DenseSlot(instanceID))
    {
        if (slot->entry != nullptr && slot->entry != &s_LeftQueue)
            return slot->object;
    }
    else if (instanceID > 0)
    {
        if (const QueueEntry* found = FindQueueEntry(instanceID))
            return found->object;
    }
    if (MayBeRegistered(instanceID))
    {
        LockObjectCreation();
        Object* registered = Object::IDToPointer(instanceID);
        UnlockObjectCreation();
        if (registered != nullptr || instanceID < 0)
            return registered;
    }
    int32_t pathIndex;
    int64_t localID;
    if (!InstanceIDToFileAndLocalID(instanceID, pathIndex, localID))
        return nullptr;
    SerializedFile* file = GetSerializedFileOfObject(pathIndex, localID);
    if (file == nullptr)
        return nullptr;
    QueueEntry* entry = QueueObject(*file, pathIndex, localID, instanceID, false);
    return entry != nullptr ? entry->object : nullptr;
}

bool PathNamePersistentManager::ReloadFromDisk(Object& object)
{
    MutexLockGuard guard(m_Lock);
    const int32_t instanceID = object.GetInstanceID();
    int32_t pathIndex;
    int64_t localID;
    if (!InstanceIDToFileAndLocalID(instanceID, pathIndex, localID))
    {
        LogMessage("Trying to reload asset from disk that is not stored on disk", 0, __FILE__, __LINE__, kLogModeError,
                   instanceID);
        return false;
    }
    SerializedFile* file = GetSerializedFileOfObject(pathIndex, localID);
    if (file == nullptr)
    {
        LogMessage("Trying to reload asset but can't find object on disk", 0, __FILE__, __LINE__, kLogModeError,
                   instanceID);
        return false;
    }
    bool complete;
    {
        ActiveReadScope reading(m_ActiveReadFile, pathIndex, object);
        complete = ReadSerializedObject(*file, localID, kReadModePersistentManager, true, nullptr, nullptr, object);
        object.AfterDataRead();
    }
    {
        ScriptingHookScope attachment = AttachmentClearedScope();
        object.AwakeAfterLoad(kAwakeFromLoadDidLoadFromFile);
    }
    LoadRemainingAndIntegrate();
    // A read that failed leaves the object in memory but is not reported as a reload.
    return complete;
}

// ---- Loading: batches --------------------------------------------------------------------

void PathNamePersistentManager::LoadObjectsThreaded(const int32_t* instanceIDs, size_t count)
{
    LoadObjectsThreaded(instanceIDs, count, nullptr);
}

void PathNamePersistentManager::LoadObjectsThreaded(const int32_t* instanceIDs, size_t count, LoadProgress* progress)
{
    MutexLockGuard guard(m_Lock);
    ScriptingHookScope attachment = ReadingThreadScope();
    std::vector<int32_t> ids(instanceIDs, instanceIDs + count);
    FilterLoadedIDs(ids.data(), ids.size());
    for (int32_t instanceID : ids)
    {
        if (progress != nullptr)
            progress->Advance();
        if (instanceID == 0)
            continue;
        int32_t pathIndex;
        int64_t localID;
        if (!InstanceIDToFileAndLocalID(instanceID, pathIndex, localID))
            continue;
        SerializedFile* file = GetSerializedFileOfObject(pathIndex, localID);
        if (file == nullptr || QueueObject(*file, pathIndex, localID, instanceID, true) == nullptr)
            continue;
        Object* object = ReadQueuedObject(*file, pathIndex, localID, instanceID, true);
        if (object != nullptr && progress != nullptr)
            progress->NotifyRead(object);
    }
    LoadQueuedButUnread();
    ReleaseAllFailed();
}

bool PathNamePersistentManager::ReadObjectsForPreload(const char* path, const int64_t* localIDs, int32_t* instanceIDs,
                                                      int32_t count, int32_t flags, LoadProgress* progress)
{
    MutexLockGuard guard(m_Lock);
    const int32_t pathIndex = InsertPathName(path, true);
    SerializedFile* file = OpenSerializedFile(pathIndex).file;
    if (file == nullptr)
        return true;
    ScriptingHookScope attachment = ReadingThreadScope();

    dynamic_array<int64_t> allLocalIDs(kMemTempAlloc);
    std::vector<int32_t> ownIDs;
    if (count == -1)
    {
        ListObjectsInFile(path, allLocalIDs);
        localIDs = allLocalIDs.data();
        count = static_cast<int32_t>(allLocalIDs.size());
        if (progress != nullptr)
            progress->total += static_cast<float>(count);
        instanceIDs = nullptr;
    }
    if (count < 0)
        count = 0;
    if (instanceIDs == nullptr)
    {
        ownIDs.assign(static_cast<size_t>(count), 0);
        instanceIDs = ownIDs.data();
    }

    // A block of fresh identifiers: the objects are the caller's own copies (a scene's objects,
    // new on every load), read without the persistent mark and known to no identifier map.
    const bool freshBlock = (flags & kPreloadContiguousRange) != 0;
    bool assigned = false;
    if (freshBlock)
    {
        // Identifiers first + 2 x local identifier must stay positive 32-bit numbers.
        int64_t largest = 0;
        bool fits = true;
        for (int32_t i = 0; i < count; ++i)
        {
            fits = fits && localIDs[i] >= 0 && localIDs[i] <= INT32_MAX / 2;
            largest = std::max(largest, localIDs[i]);
        }
        const int64_t first = int64_t(m_Counter) + 2;
        // Only computed when every identifier fits: twice a 64-bit hash would overflow.
        const int64_t last = fits ? first + 2 * largest : INT64_MAX;
        if (fits && last <= INT32_MAX - 1)
        {
            m_Counter = static_cast<int32_t>(last);
            SetFastRange(pathIndex, static_cast<int32_t>(first), static_cast<int32_t>(last));
            IndexFreshBlock(static_cast<int32_t>(first), static_cast<size_t>((last - first) / 2 + 1),
                            static_cast<size_t>(count));
            for (int32_t i = 0; i < count; ++i)
                instanceIDs[i] = static_cast<int32_t>(first + 2 * localIDs[i]);
            assigned = true;
        }
        else
        {
            // Local identifiers too large or scattered for that (hashes of source paths): the
            // block is numbered by rank instead, first + 2 x the identifier's place in sorted order.
            // A scene asks for its file's objects in the file's order, which is ascending: then
            // the ranks are the positions, and neither a sort nor a look-up per object is needed.
            std::vector<int64_t> sorted(localIDs, localIDs + count);
            const bool ascending =
                std::adjacent_find(sorted.begin(), sorted.end(), std::greater_equal<int64_t>()) == sorted.end();
            if (!ascending)
            {
                std::sort(sorted.begin(), sorted.end());
                sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
            }
            const int64_t rankedLast = first + 2 * (static_cast<int64_t>(sorted.size()) - 1);
            if (!sorted.empty() && rankedLast <= INT32_MAX - 1)
            {
                m_Counter = static_cast<int32_t>(rankedLast);
                IndexFreshBlock(static_cast<int32_t>(first), sorted.size(), static_cast<size_t>(count));
                SetRankedRange(pathIndex, static_cast<int32_t>(first), std::move(sorted));
                if (ascending)
                    for (int32_t i = 0; i < count; ++i)
                        instanceIDs[i] = static_cast<int32_t>(first + 2 * int64_t(i));
                else
                    for (int32_t i = 0; i < count; ++i)
                        instanceIDs[i] = FileAndLocalIDToInstanceID(pathIndex, localIDs[i]);
                assigned = true;
            }
        }
    }
    if (!assigned)
    {
        for (int32_t i = 0; i < count; ++i)
            instanceIDs[i] = FileAndLocalIDToInstanceID(pathIndex, localIDs[i]);
        FilterLoadedIDs(instanceIDs, static_cast<size_t>(count));
    }

    FreshBlockReadScope reading(assigned && freshBlock);
    if (assigned && freshBlock)
        QueueFreshBlock(pathIndex, localIDs, instanceIDs, count);

    for (int32_t i = 0; i < count; ++i)
    {
        if (progress != nullptr)
            progress->Advance();
        const int32_t instanceID = instanceIDs[i];
        if (instanceID == 0)
            continue;
        SerializedFile* holder = GetSerializedFileOfObject(pathIndex, localIDs[i]);
        if (holder == nullptr)
            continue;
        {
            MutexLockGuard queue(m_IntegrationLock);
            QueueEntry* entry = QueueObject(*holder, pathIndex, localIDs[i], instanceID, false);
            if (entry == nullptr || entry->loadStarted)
                continue; // not producible, or already read
            entry->loadStarted = true;
        }
        Object* object = ReadQueuedObject(*holder, pathIndex, localIDs[i], instanceID, !freshBlock);
        if (object != nullptr && progress != nullptr)
            progress->NotifyRead(object);
    }
    m_ActiveReadFile = -1;
    LoadQueuedButUnread();
    ReleaseAllFailed();
    if (flags != 0)
        SetFastRange(-1, 0, 0);
    if (assigned && freshBlock)
        EndFreshBlock();
    return false;
}

// The objects of a fresh block are produced and queued in the order they are read, before any is
// read, as references met during the reads would otherwise produce them one by one: the block's
// objects and queue entries then lie in memory in reading order, and a reference finds its target
// queued instead of searching the file and producing it. A script behaviour is left to be produced
// when first needed (its script may be queued by then), and so is an object of a class that cannot
// be produced (the error is logged where it is met, as before).
void PathNamePersistentManager::QueueFreshBlock(int32_t pathIndex, const int64_t* localIDs, const int32_t* instanceIDs,
                                                int32_t count)
{
    TypeManager* types = TypeManager::GetPtr();
    if (types == nullptr)
        return;
    const bool ranked = pathIndex == m_FastPathIndex && !m_FastRanks.empty();
    dynamic_array<uint32_t> tags(kMemTempAlloc);
    dynamic_array<void*> objects(kMemTempAlloc);
    if (ranked)
    {
        tags.resize_initialized(m_FastLocalIDs.size(), 0u);
        objects.resize_initialized(m_FastLocalIDs.size(), nullptr);
    }
    MutexLockGuard queue(m_IntegrationLock);
    for (int32_t i = 0; i < count; ++i)
    {
        if (instanceIDs[i] == 0)
            continue;
        SerializedFile* holder = GetSerializedFileOfObject(pathIndex, localIDs[i]);
        int32_t classID;
        ScriptTypeReference script;
        int32_t label;
        if (holder == nullptr || !holder->GetObjectInfo(localIDs[i], classID, script, label) ||
            script.localIdentifierInFile != 0 || classID < 0)
            continue;
        const RTTI* type = types->ClassIDToRTTI(classID);
        if (type == nullptr || type->factory == nullptr)
            continue;
        QueueEntry* entry = QueueObject(*holder, pathIndex, localIDs[i], instanceIDs[i], false);
        const int64_t rank = (int64_t(instanceIDs[i]) - m_FastFirst) / 2;
        if (entry != nullptr && ranked && rank >= 0 && static_cast<size_t>(rank) < tags.size())
        {
            tags[static_cast<size_t>(rank)] = entry->object->GetRuntimeTypeIndex() + 1;
            objects[static_cast<size_t>(rank)] = entry->object;
        }
    }
    // Classes and objects are kept beside the ranks, so a reference to a queued object takes one
    // look-up and never reads the object. Still under the integration lock: none has left the queue.
    if (ranked)
        m_FastRanks.SetTagsAndValues(m_FastLocalIDs.data(), tags.data(), objects.data(), tags.size());
}

int32_t PathNamePersistentManager::LoadFileForStartup(const char* path)
{
    MutexLockGuard guard(m_Lock);
    const bool nothingRead = ReadObjectsForPreload(path, nullptr, nullptr, -1, 0, nullptr);
    IntegrateAllQueued();
    return nothingRead ? 1 : 0;
}

void PathNamePersistentManager::LoadQueuedButUnread()
{
    MutexLockGuard guard(m_Lock);
    std::vector<int32_t> unread;
    for (;;)
    {
        unread.clear();
        unread.reserve(100);
        {
            MutexLockGuard queue(m_IntegrationLock);
            for (const auto& queued : m_LoadQueue)
                if (!queued.second.loadStarted)
                    unread.push_back(queued.first);
        }
        if (unread.empty())
            return;
        for (int32_t instanceID : unread)
        {
            // An entry that cannot be read any more (its file or mapping went) would be asked
            // for again for ever: it fails, and integration frees it.
            if (LoadAndQueue(instanceID) == nullptr)
                MarkFailed(instanceID);
        }
    }
}

// ---- Loading: integration ----------------------------------------------------------------

void PathNamePersistentManager::LoadRemainingAndIntegrate()
{
    MutexLockGuard guard(m_Lock);
    MutexLockGuard queue(m_IntegrationLock);
    while (!m_LoadQueue.empty())
    {
        LoadQueuedButUnread();
        IntegrateAllQueued();
    }
}

void PathNamePersistentManager::IntegrateAllQueued()
{
    LoadedObjectLists lists;
    lists.Init(kMemTempAlloc);
    {
        MutexLockGuard queue(m_IntegrationLock);
        std::vector<int32_t> all;
        all.reserve(m_LoadQueue.size());
        for (const auto& queued : m_LoadQueue)
            all.push_back(queued.first);
        ReleaseFailedLocked(all.data(), all.size(), nullptr);
        lists.Reserve(m_LoadQueue.size());
        for (const auto& queued : m_LoadQueue)
            lists.Add(queued.second.object);
        ClearQueue();
    }
    lists.RegisterAll();
    lists.AwakeAllSortedByID(kAwakeFromLoadDidLoadFromFile);
    lists.Clear(true);
}

void PathNamePersistentManager::IntegrateObjects(const int32_t* instanceIDs, size_t count, LoadedObjectLists& lists)
{
    MutexLockGuard queue(m_IntegrationLock);
    ReleaseFailedLocked(instanceIDs, count, &lists);
    for (size_t i = 0; i < count; ++i)
    {
        auto found = m_LoadQueue.find(instanceIDs[i]);
        if (found == m_LoadQueue.end())
            continue;
        if (found->second.object != nullptr)
            lists.Add(found->second.object);
        EraseQueueEntry(found);
    }
}

void PathNamePersistentManager::CollectQueuedIDs(dynamic_array<int32_t>& out)
{
    LoadedObjectLists lists;
    lists.Init(kMemTempAlloc);
    {
        MutexLockGuard queue(m_IntegrationLock);
        for (const auto& queued : m_LoadQueue)
            lists.Add(queued.second.object);
    }
    std::vector<int32_t> kind;
    for (int32_t k = 0; k < kLoadKindCount; ++k)
    {
        kind.clear();
        for (const LoadedObjectLists::Record& record : lists.GetList(k))
            kind.push_back(record.instanceID);
        std::sort(kind.begin(), kind.end());
        for (int32_t instanceID : kind)
            out.push_back(instanceID);
    }
    lists.Clear(true);
}

// ---- Creation ----------------------------------------------------------------------------

PathNamePersistentManager* CreatePersistentManager()
{
    if (s_Manager != nullptr)
        return s_Manager;
    s_Manager = new PathNamePersistentManager(2);
    SetPersistentManager(s_Manager);
    RegisterBuiltinTypeConverters();
    return s_Manager;
}

void CleanupPersistentManager()
{
    if (s_Manager != nullptr)
    {
        if (GetPersistentManagerPtr() == s_Manager)
            SetPersistentManager(nullptr);
        delete s_Manager;
        s_Manager = nullptr;
        TypeTreeReadTransfer::ClearConverters();
    }
    DestroyAsyncReadManager();
}

PathNamePersistentManager* GetPathNamePersistentManager()
{
    return s_Manager;
}
