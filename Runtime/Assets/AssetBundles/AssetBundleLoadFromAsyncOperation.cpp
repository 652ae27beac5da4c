#include "Runtime/Assets/AssetBundles/AssetBundleLoadFromAsyncOperation.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Assets/AssetBundles/AssetBundle.h"
#include "Runtime/Assets/AssetBundles/AssetBundleManager.h"
#include "Runtime/Assets/Caching/Caching.h"
#include "Runtime/Core/Files/FileSystem/CopyEntry.h"
#include "Runtime/Assets/Misc/BuildSettings.h"
#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/Core/Files/Archive/ArchiveStorageReader.h"
#include "Runtime/Core/Files/FileSystem/AssetBundleFileSystem.h"
#include "Runtime/Core/Files/FileSystem/FileEntry.h"
#include "Runtime/Core/Files/FileSystem/FileSystem.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Core/Utilities/GUID.h"
#include "Runtime/Core/Utilities/Hash128.h"
#include "Runtime/Persistence/PathNamePersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"

namespace
{
const uint32_t kStreamLoadOptions = 256;
const uint32_t kConvertedChunkSize = 131072;
const uint32_t kCrcPiece = 32768;

const char* DefaultMessage(int32_t code)
{
    switch (code)
    {
        case 1: return "Cancelled loading AssetBundle '%s'.";
        case 2: return "AssetBundle '%s' has invalid crc!";
        case 3: return "Failed to initialize cache for the AssetBundle '%s'.";
        case 4: return "The '%s' file is not a valid AssetBundle.";
        case 5: return "The AssetBundle '%s' can't be loaded because it doesn't have serialized data.";
        case 6:
            return "The AssetBundle '%s' can't be loaded because it was not built with the right version or build "
                   "target.";
        case 7:
            return "The AssetBundle '%s' can't be loaded because another AssetBundle with the same files is already "
                   "loaded.";
        case 8: return "Failed to read data for the AssetBundle '%s'.";
        case 9: return "Failed to decompress data for the AssetBundle '%s'.";
        default: return "The AssetBundle '%s' can't be loaded because of internal error.";
    }
}

bool HasSerializedFile(const ArchiveStorageNodes& nodes)
{
    for (const ArchiveStorageNode& node : nodes)
        if (node.flags & kArchiveNodeSerializedFile)
            return true;
    return false;
}

// "archive:/<folder>/<node>" of every serialized-file node, in node order.
dynamic_array<EngineString> ListSerializedFiles(const ArchiveStorageReader& reader)
{
    dynamic_array<EngineString> paths(kMemTempAlloc);
    const ArchiveStorageNodes& nodes = reader.GetNodes();
    if (nodes.empty())
        return paths;
    const std::string root = AssetBundle::GetCABName(nodes[0].path.c_str()).c_str();
    for (const ArchiveStorageNode& node : nodes)
        if (node.flags & kArchiveNodeSerializedFile)
            paths.push_back(EngineString((root + node.path.c_str()).c_str()));
    return paths;
}

void FreeDataFolder(const EngineString& path, bool cached)
{
    if (path.empty())
        return;
    if (cached)
    {
        // The folder stays; a temporary one left by a failed load goes at the next start-up.
        if (CachingManager* manager = GetCachingManagerPtr())
            Caching::UnmarkInUse(*manager->GetCaches(), path.c_str());
        return;
    }
    if (FileSystem* files = GetFileSystem())
    {
        files->DeleteEntry(path.c_str(), true);
        files->ReleaseMemoryFileSystem();
    }
}
} // namespace

// ---------------------------------------------------------------------------------------
// [SECTION] The base operation
// ---------------------------------------------------------------------------------------

AssetBundleLoadFromAsyncOperation::AssetBundleLoadFromAsyncOperation(const char* name) : m_Name(name ? name : "")
{
    // The reference a later Release drops.
    Retain();
}

AssetBundleLoadFromAsyncOperation::~AssetBundleLoadFromAsyncOperation()
{
    if (m_Reader)
    {
        m_Reader->Release(kMemFile);
        m_Reader = nullptr;
    }
    FreeDataFolder(m_DataPath, m_Cached);
}

bool AssetBundleLoadFromAsyncOperation::IsDone()
{
    return GetResult() != 0 || PreloadManagerOperation::IsDone();
}

void AssetBundleLoadFromAsyncOperation::SetResult(int32_t code, const char* text)
{
    int32_t expected = 0;
    if (code == 0)
        return;
    MutexLockGuard guard(m_Mutex);
    if (!m_Result.compare_exchange_strong(expected, code))
        return;
    m_ErrorText = text ? EngineString(text) : EngineString(FormatString(DefaultMessage(code), m_Name.c_str()).c_str());
}

EngineString AssetBundleLoadFromAsyncOperation::GetErrorText()
{
    MutexLockGuard guard(m_Mutex);
    return m_ErrorText;
}

void AssetBundleLoadFromAsyncOperation::LogResult()
{
    const int32_t result = GetResult();
    if (result == 0 || result == 1)
        return;
    LogErrorMessage(GetErrorText().c_str());
}

void AssetBundleLoadFromAsyncOperation::IntegrateMainThread()
{
    if (!IntegrateBundle())
        LogResult();
}

int AssetBundleLoadFromAsyncOperation::OpenArchive(const char* path, uint64_t offset)
{
    ArchiveStorageReader* reader = NewArchiveStorageReader();
    const int status = reader->ReadHeader(path, offset);
    if (status != 0)
    {
        reader->Release(kMemFile);
        return status < 0 ? -1 : 1;
    }
    if (reader->GetBlocks().empty() && reader->GetNodes().empty())
    {
        reader->Close();
        reader->Release(kMemFile);
        return 1;
    }
    if (reader->HasStreamedCompressedBlocks())
    {
        reader->Close();
        reader->Release(kMemFile);
        return 1;
    }
    if (!VerifyCrc(*reader))
    {
        reader->Close();
        reader->Release(kMemFile);
        return -1;
    }
    reader->Close();
    if (m_Reader)
        m_Reader->Release(kMemFile);
    m_Reader = reader;
    return 0;
}

bool AssetBundleLoadFromAsyncOperation::VerifyCrc(ArchiveStorageReader& reader)
{
    if (m_ExpectedCrc == 0)
        return true;
    uint64_t total = 0;
    for (const ArchiveStorageBlock& block : reader.GetBlocks())
        total += block.uncompressedSize;
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    buffer.resize_uninitialized(kCrcPiece);
    uLong crc = crc32(0L, Z_NULL, 0);
    for (uint64_t at = 0; at < total;)
    {
        uint64_t got = 0;
        if (!reader.Read(at, std::min<uint64_t>(kCrcPiece, total - at), buffer.data(), &got) || got == 0)
            break;
        crc = crc32(crc, buffer.data(), static_cast<uInt>(got));
        at += got;
    }
    const uint32_t calculated = static_cast<uint32_t>(crc);
    if (calculated == m_ExpectedCrc)
        return true;
    SetResult(2, FormatString("CRC Mismatch. Provided %x, calculated %x from data. Will not load AssetBundle '%s'",
                              m_ExpectedCrc, calculated, m_Name.c_str())
                     .c_str());
    return false;
}

void AssetBundleLoadFromAsyncOperation::CloseFiles(const dynamic_array<EngineString>& paths)
{
    PathNamePersistentManager* manager = GetPathNamePersistentManager();
    for (const EngineString& path : paths)
        if (manager)
            manager->UnloadStream(path.c_str(), true);
    if (AssetBundleFileSystem* bundles = AssetBundleFileSystem::Get())
        bundles->Remove(m_Reader);
}

bool AssetBundleLoadFromAsyncOperation::IntegrateBundle()
{
    if (GetResult() != 0)
    {
        if (m_Reader)
        {
            m_Reader->Release(kMemFile);
            m_Reader = nullptr;
        }
        return false;
    }
    if (!m_Reader)
        return false;
    const ArchiveStorageNodes& nodes = m_Reader->GetNodes();
    if (!nodes.empty())
        m_Reader->SetMountName(GetAssetBundleMountFolder(nodes[0].path.c_str()).c_str());
    const dynamic_array<EngineString> paths = ListSerializedFiles(*m_Reader);
    if (paths.empty())
    {
        SetResult(5);
        return false;
    }
    PathNamePersistentManager* manager = GetPathNamePersistentManager();
    if (!manager)
    {
        SetResult(6);
        return false;
    }
    for (const EngineString& path : paths)
        if (manager->IsStreamLoaded(path.c_str()))
        {
            SetResult(7);
            return false;
        }

    AssetBundleFileSystem::Create()->AddArchive(m_Reader);
    for (const EngineString& path : paths)
        if (!manager->LoadExternalStream(path.c_str(), path.c_str(), kStreamLoadOptions))
        {
            SetResult(6);
            CloseFiles(paths);
            return false;
        }
    if (m_CompatibilityChecks)
        for (const EngineString& path : paths)
        {
            EngineString text;
            if (!CheckTypeCompatibility(path.c_str(), text))
            {
                SetResult(6, text.c_str());
                CloseFiles(paths);
                return false;
            }
        }
    return CreateBundleObject(paths[0].c_str());
}

bool AssetBundleLoadFromAsyncOperation::CheckTypeCompatibility(const char* path, EngineString& outText)
{
    PathNamePersistentManager* manager = GetPathNamePersistentManager();
    SerializedFile* file = manager ? manager->GetSerializedFile(path) : nullptr;
    if (!file || file->HasTypeTrees() || file->GetTypes().empty())
        return true;
    BuildSettings* build = GetBuildSettingsPtr();
    for (const SerializedTypeEntry& type : file->GetTypes())
    {
        const bool script = type.classID == kCodeBehaviourClassID;
        Hash128 expected;
        if (build)
        {
            if (script)
            {
                Hash128 scriptID;
                std::memcpy(&scriptID, type.scriptIDHash, sizeof(scriptID));
                expected = build->GetScriptHash(scriptID);
            }
            else if (type.type)
            {
                expected = build->GetRuntimeClassHash(type.type);
            }
        }
        Hash128 stored;
        std::memcpy(&stored, type.typeHash, sizeof(stored));
        if (!(expected == stored))
        {
            outText = EngineString(
                FormatString(script ? "The AssetBundle '%s' could not be loaded because it references scripts that are "
                                      "not compatible with the currently loaded ones. Rebuild the AssetBundle to fix "
                                      "this error."
                                    : "The AssetBundle '%s' could not be loaded because it contains run-time classes "
                                      "of incompatible version. Rebuild the AssetBundle to fix this error.",
                             m_Name.c_str())
                    .c_str());
            return false;
        }
    }
    return true;
}

bool AssetBundleLoadFromAsyncOperation::CreateBundleObject(const char* path)
{
    PathNamePersistentManager* manager = GetPathNamePersistentManager();
    AssetBundle* bundle = nullptr;
    int64_t localID = 1;
    if (manager->GetTypeFromPathAndLocalID(path, 1) != TypeOf<AssetBundle>())
        localID = 2;
    if (manager->GetTypeFromPathAndLocalID(path, localID) == TypeOf<AssetBundle>())
    {
        const int32_t id = manager->InstanceIDForPathAndLocalID(path, localID);
        Object* object = GetPersistentManager().LoadObject(id);
        if (object && object->IsDerivedFrom(TypeOf<AssetBundle>()))
            bundle = static_cast<AssetBundle*>(object);
    }
    if (!bundle)
    {
        bundle =
            static_cast<AssetBundle*>(Object::Produce(TypeOf<AssetBundle>(), 0, kMemBaseObject, kCreateObjectDefault));
        bundle->ResetToDefaults();
        bundle->AwakeAfterLoad(kAwakeFromLoadCreatedOrCloned);
        bundle->m_RuntimeCompatibility = 0;
    }
    if (bundle->m_ArchiveStorage)
        bundle->m_ArchiveStorage->Release(kMemFile);
    bundle->m_ArchiveStorage = m_Reader;
    m_Reader = nullptr;
    bundle->m_DataPath = m_DataPath;
    bundle->m_DataPathCached = m_Cached;
    m_DataPath = EngineString();

    if (m_CompatibilityChecks && bundle->m_RuntimeCompatibility == 0)
    {
        SetResult(6, FormatString("The AssetBundle '%s' could not be loaded because it is not compatible with this "
                                  "newer version of the Quellin runtime. Rebuild the AssetBundle to fix this error.",
                                  m_Name.c_str())
                         .c_str());
        AssetBundle::Unload(bundle, true);
        return false;
    }
    GetAssetBundleManager().RegisterAssetBundle(bundle);
    m_Bundle.store(bundle->GetInstanceID(), std::memory_order_release);
    return true;
}

// ---------------------------------------------------------------------------------------
// [SECTION] The stream operation
// ---------------------------------------------------------------------------------------

AssetBundleLoadFromStreamAsyncOperation::AssetBundleLoadFromStreamAsyncOperation(const char* name)
    : AssetBundleLoadFromAsyncOperation(name)
{
}

AssetBundleLoadFromStreamAsyncOperation::~AssetBundleLoadFromStreamAsyncOperation()
{
    DestroyConverter();
    m_LockFile.Close();
}

void AssetBundleLoadFromStreamAsyncOperation::DestroyConverter()
{
    if (!m_Converter)
        return;
    m_Converter->~ArchiveStorageConverter();
    LabeledDelete(m_Converter, kMemFile);
    m_Converter = nullptr;
}

float AssetBundleLoadFromStreamAsyncOperation::GetProgress()
{
    if (GetBundleInstanceID() != 0)
        return 1.0f;
    return 0.1f * PreloadManagerOperation::GetProgress() + 0.9f * m_ConversionProgress.load();
}

void AssetBundleLoadFromStreamAsyncOperation::SetPriority(int32_t priority)
{
    PreloadManagerOperation::SetPriority(priority);
    if (m_Converter)
        m_Converter->SetThreadPriority(priority);
}

bool AssetBundleLoadFromStreamAsyncOperation::FeedData(const void* data, uint64_t size)
{
    if (GetResult() != 0 || m_Reader)
        return false;
    if (!m_Converter)
    {
        void* memory =
            LabeledNew(sizeof(ArchiveStorageConverter), kMemFile, alignof(ArchiveStorageConverter), __FILE__, __LINE__);
        m_Converter = new (memory) ArchiveStorageConverter(this, m_ThreadedConversion);
        m_Converter->SetThreadPriority(GetPriority());
    }
    if (data && size && m_Converter->FeedData(data, size) < 0)
    {
        SetResult(9);
        return false;
    }
    m_ConversionProgress.store(m_Converter->GetProgress());
    return true;
}

bool AssetBundleLoadFromStreamAsyncOperation::FinishData()
{
    if (GetResult() != 0 || m_Reader)
        return false;
    if (!FinishConversion())
    {
        SetResult(9);
        return false;
    }
    m_ConversionProgress.store(1.0f);
    return true;
}

uint64_t AssetBundleLoadFromStreamAsyncOperation::GetProgressBytes()
{
    return m_Converter ? m_Converter->GetConvertedSizeEstimate() : 0;
}

bool AssetBundleLoadFromStreamAsyncOperation::OnHeaderRead(ArchiveStorageConverter& converter,
                                                           ArchiveStorageReader& reader)
{
    if (!PrepareCacheOutput(converter) && !PrepareMemoryOutput(reader))
    {
        SetResult(3);
        return false;
    }
    FileEntry folder(m_DataPath.c_str());
    folder.SetFlags(1 | 2, 1 | 2);
    const std::string lockPath = AppendPathName(m_DataPath.c_str(), "__lock");
    {
        FileAccessor create;
        if (!create.Open(lockPath.c_str(), FileOpenMode::Write))
        {
            SetResult(3);
            return false;
        }
        create.Close();
    }
    // The lock keeps the folder from the cache's clean-up while it is written; memory folders
    // cannot be locked and need no lock (the outcome is not checked).
    FileEntry lock(lockPath.c_str());
    if (!lock.Lock(kFileLockExclusive, &m_LockFile))
        m_LockFile.Open(lockPath.c_str(), FileOpenMode::Write);
    const bool compress = GetCachingManager().GetCompression();
    const std::string dataPath = AppendPathName(m_DataPath.c_str(), "__data");
    if (!converter.OpenOutput(dataPath.c_str(), compress ? 2 : 0, kConvertedChunkSize))
    {
        SetResult(9);
        return false;
    }
    return true;
}

bool AssetBundleLoadFromStreamAsyncOperation::PrepareCacheOutput(ArchiveStorageConverter& converter)
{
    if (m_CacheName.empty())
        return false;
    Cache& cache = *GetCachingManager().GetCaches();
    const std::string existing = Caching::GetCacheFolderPath(cache, m_CacheName.c_str(), false);
    FileEntry existingEntry(existing.c_str());
    // A cached bundle of the same name is replaced only after the new one is complete; one that
    // is loaded or being written cannot be replaced at all.
    if (existingEntry.Exists() && (Caching::IsInUse(cache, existing) || existingEntry.IsLocked()))
    {
        LogWarningMessage(FormatString("Couldn't remove existing cached file '%s'.", existing.c_str()).c_str());
        return false;
    }
    const int64_t needed = static_cast<int64_t>(converter.GetArchiveSize());
    bool fits = Caching::GetFreeSpace(cache) >= needed;
    if (!fits)
    {
        // Freeing space must not take the bundle this download may replace.
        const bool protect = existingEntry.Exists();
        if (protect)
            Caching::MarkInUse(cache, existing);
        fits = Caching::MakeSpace(cache, needed);
        if (protect)
            Caching::UnmarkInUse(cache, existing);
    }
    if (!fits)
    {
        LogWarningMessage("Not enough space in cache to write file.");
        return false;
    }
    const std::string temp = GetCachingTempFolder();
    if (temp.empty())
    {
        LogWarningMessage(
            FormatString("Couldn't create temporary cache directory '%s'!", GetCacheSubFolder("Temp", false).c_str())
                .c_str());
        return false;
    }
    m_DataPath = EngineString(temp.c_str());
    m_Cached = true;
    return true;
}

bool AssetBundleLoadFromStreamAsyncOperation::OnDirectoryRead(ArchiveStorageConverter&, ArchiveStorageReader& reader)
{
    if (HasSerializedFile(reader.GetNodes()))
        return true;
    SetResult(4);
    return false;
}

bool AssetBundleLoadFromStreamAsyncOperation::PrepareMemoryOutput(ArchiveStorageReader& reader)
{
    m_CacheName = EngineString();
    FileSystem* files = GetFileSystem();
    if (!files || !files->AcquireMemoryFileSystem())
        return false;
    const char* first = reader.IsDirectoryKnown() && !reader.GetNodes().empty() ? reader.GetNodes()[0].path.c_str()
                                                                                : "QuellinAssetBundle";
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        GUID guid;
        GenerateGUID(guid);
        const std::string path = std::string("mem:/") + first + GUIDToString(guid).c_str();
        FileEntry entry(path.c_str());
        if (entry.Exists())
            continue;
        if (!entry.CreateAsDirectory())
            break;
        m_DataPath = EngineString(path.c_str());
        m_Cached = false;
        return true;
    }
    files->ReleaseMemoryFileSystem();
    return false;
}

bool AssetBundleLoadFromStreamAsyncOperation::FinishConversion()
{
    if (!m_Converter)
        return false;
    uint32_t crc = 0;
    const bool finished = m_Converter->Finish(&crc);
    DestroyConverter();
    if (!finished)
        return false;
    const std::string dataPath = AppendPathName(m_DataPath.c_str(), "__data");
    if (m_ExpectedCrc != 0)
    {
        if (crc == 0)
        {
            if (OpenArchive(dataPath.c_str(), 0) != 0)
                return false;
            m_Reader->Release(kMemFile);
            m_Reader = nullptr;
        }
        else if (crc != m_ExpectedCrc)
        {
            SetResult(2, FormatString("CRC Mismatch. Provided %x, calculated %x from data. Will not load AssetBundle "
                                      "'%s'",
                                      m_ExpectedCrc, crc, m_Name.c_str())
                             .c_str());
            return false;
        }
        m_ExpectedCrc = 0;
    }
    if (!CommitToCache())
        return false;
    if (m_CacheName.empty()) // a committed cache folder has lost its lock already
    {
        m_LockFile.Close();
        GetFileSystem()->DeleteEntry(AppendPathName(m_DataPath.c_str(), "__lock").c_str(), false);
    }
    return OpenArchive(AppendPathName(m_DataPath.c_str(), "__data").c_str(), 0) == 0;
}

bool AssetBundleLoadFromStreamAsyncOperation::CommitToCache()
{
    if (m_CacheName.empty())
        return true;
    Cache& cache = *GetCachingManager().GetCaches();
    const std::string temp = m_DataPath.c_str();
    if (Caching::WriteCacheInfoNow(temp, {"__data"}) == 0)
    {
        SetResult(
            3, FormatString("Couldn't write cache header file when caching AssetBundle '%s'.", m_Name.c_str()).c_str());
        return false;
    }
    const uint64_t infoSize = FileEntry(AppendPathName(temp, "__info").c_str()).Size();
    const uint64_t dataSize = FileEntry(AppendPathName(temp, "__data").c_str()).Size();
    const std::string lockPath = AppendPathName(temp, "__lock");
    FileEntry(lockPath.c_str()).Lock(kFileLockUnlock, nullptr);
    m_LockFile.Close();
    GetFileSystem()->DeleteEntry(lockPath.c_str(), false);

    if (Caching::GetCacheFolderPath(cache, "", true).empty())
    {
        SetResult(3, FormatString("Couldn't create cache folder '%s' when caching AssetBundle '%s'.", temp.c_str(),
                                  m_Name.c_str())
                         .c_str());
        return false;
    }
    const std::string destination = Caching::GetCacheFolderPath(cache, m_CacheName.c_str(), false);
    // The previous bundle moves aside first and comes back when the new one cannot move in.
    std::string backup;
    if (FileEntry(destination.c_str()).Exists())
    {
        backup = AppendPathName(GetCacheSubFolder("Temp", true), FormatString("%s.old", m_CacheName.c_str()));
        GetFileSystem()->DeleteEntry(backup.c_str(), true);
        if (!MoveCacheFolder(destination.c_str(), backup.c_str()))
            backup.clear();
    }
    if (!MoveCacheFolder(temp.c_str(), destination.c_str()))
    {
        if (!backup.empty())
            MoveCacheFolder(backup.c_str(), destination.c_str());
        SetResult(3, FormatString("Couldn't move cache data '%s' into place '%s' when caching AssetBundle '%s'.",
                                  temp.c_str(), destination.c_str(), m_Name.c_str())
                         .c_str());
        return false;
    }
    if (!backup.empty())
    {
        GetFileSystem()->DeleteEntry(backup.c_str(), true);
        MutexLockGuard guard(cache.mutex);
        for (auto it = cache.index.begin(); it != cache.index.end();)
            if (it->path == destination)
            {
                cache.usedBytes -= static_cast<int64_t>(it->size);
                it = cache.index.erase(it);
            }
            else
            {
                ++it;
            }
    }
    FileEntry(AppendPathName(destination, "__data").c_str()).SetFlags(2 | 8, 2 | 8);
    Caching::MarkInUse(cache, destination);
    Caching::UpdateCacheEntry(cache, destination, infoSize + dataSize);
    m_DataPath = EngineString(destination.c_str());
    m_Cached = true;
    return true;
}

bool AssetBundleLoadFromStreamAsyncOperation::OpenCached(const char* cacheName)
{
    if (GetResult() != 0 || m_Reader || m_Converter || !m_DataPath.empty() || !cacheName || !*cacheName)
        return false;
    Cache& cache = *GetCachingManager().GetCaches();
    const std::string folder = Caching::GetCacheFolderPath(cache, cacheName, false);
    int64_t lastUsed = 0;
    std::vector<std::string> files;
    if (!Caching::ReadCacheInfo(folder, lastUsed, &files) ||
        std::find(files.begin(), files.end(), "__data") == files.end())
        return false;
    Caching::MarkInUse(cache, folder);
    m_DataPath = EngineString(folder.c_str());
    m_Cached = true;
    m_CacheName = EngineString(cacheName);
    if (OpenArchive(AppendPathName(folder, "__data").c_str(), 0) != 0)
    {
        Caching::UnmarkInUse(cache, folder);
        m_DataPath = EngineString();
        return false;
    }
    const int64_t now = CurrentUnixTime();
    Caching::WriteCacheInfo(folder, files, now);
    Caching::TouchCacheEntry(cache, folder, now);
    m_ConversionProgress.store(1.0f);
    return true;
}
