#include "Runtime/Assets/Caching/Caching.h"

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdlib>
#include <new>
#include <thread>

#include "Runtime/Core/Files/FileSystem/CopyEntry.h"
#include "Runtime/Core/Files/FileSystem/FileAccessor.h"
#include "Runtime/Core/Files/FileSystem/FileEntry.h"
#include "Runtime/Core/Files/FileSystem/FileSystem.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Files/PlatformFolders.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/SHA1.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Core/Utilities/GUID.h"

namespace
{
std::atomic<int64_t (*)()> g_Clock{nullptr};
std::atomic<CachingManager*> g_Manager{nullptr};
Mutex g_ManagerMutex; // a download's worker may be the first user
Mutex g_FolderMutex;  // creating folders under the root

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start <= text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

bool ParseInt64(const std::string& text, int64_t& out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || end == text.c_str())
        return false;
    out = value;
    return true;
}

bool ReadWholeFile(const std::string& path, std::string& out)
{
    FileAccessor file;
    if (!file.Open(path.c_str(), FileOpenMode::Read))
        return false;
    const uint64_t size = file.Size();
    if (size > (1u << 20))
        return false; // no "__info" is that large: garbage
    out.assign(static_cast<size_t>(size), '\0');
    uint64_t got = 0;
    const bool ok = size == 0 || (file.Read(size, out.data(), &got) && got == size);
    file.Close();
    return ok;
}

size_t WriteInfoFile(const std::string& path, const std::string& text)
{
    FileAccessor file;
    bool opened = false;
    for (int attempt = 0; attempt < 5 && !opened; ++attempt)
    {
        if (attempt > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        opened = file.Open(path.c_str(), FileOpenMode::Write);
    }
    if (!opened)
        return 0;
    FileEntry(path.c_str()).SetFlags(2 | 8, 2 | 8);
    uint64_t written = 0;
    const bool ok = file.Write(text.size(), text.data(), &written) && written == text.size();
    file.Close();
    return ok ? text.size() : 0;
}

bool DirectoryExists(const std::string& path)
{
    FileEntry entry(path.c_str());
    return entry.Exists() && entry.IsDirectory();
}

uint64_t FolderSize(const std::string& folder)
{
    dynamic_array<FileEntryInfo> list(kMemTempAlloc);
    if (!GetFileSystem() || !GetFileSystem()->Enumerate(folder.c_str(), list, true, 0))
        return 0;
    uint64_t total = 0;
    for (const FileEntryInfo& info : list)
        if (!info.isDirectory)
            total += FileEntry(info.path).Size();
    return total;
}

std::string NewGuidText()
{
    GUID guid;
    GenerateGUID(guid);
    return GUIDToString(guid).c_str();
}

std::string CacheInfoPath(const Cache& cache)
{
    return AppendPathName(GetCacheSubFolder(cache.name.c_str(), false), "__info");
}

// Under the cache's mutex when the index may change meanwhile.
void WriteCacheFormatInfo(Cache& cache, bool renew)
{
    const std::string folder = GetCacheSubFolder(cache.name.c_str(), false);
    if (folder.empty() || !DirectoryExists(folder))
        return;
    if (renew)
        cache.expiration = static_cast<uint64_t>(CurrentUnixTime() + cache.expirationDelay);
    const unsigned long long oldest =
        cache.index.empty() ? 0 : static_cast<unsigned long long>(cache.index.begin()->lastUsed);
    WriteInfoFile(CacheInfoPath(cache),
                  FormatString("%llu\n%d\n%llu\n", static_cast<unsigned long long>(cache.expiration), 1, oldest));
}

bool ReadCacheFormatInfo(Cache& cache, uint64_t& outExpiration)
{
    std::string text;
    if (!ReadWholeFile(CacheInfoPath(cache), text))
        return false;
    const std::vector<std::string> pieces = SplitLines(text);
    int64_t expiration = 0;
    if (pieces.empty() || !ParseInt64(pieces[0], expiration))
        return false;
    if (pieces.size() > 1)
    {
        int64_t second = 0;
        if (!ParseInt64(pieces[1], second) || second <= 0 || pieces.size() < 3)
            return false;
    }
    if (expiration < 0)
        return false;
    outExpiration = static_cast<uint64_t>(expiration);
    return true;
}

void* ReadIndexMain(void* userData)
{
    Cache& cache = *static_cast<Cache*>(userData);
    const std::string folder = GetCacheSubFolder(cache.name.c_str(), false);
    dynamic_array<FileEntryInfo> list(kMemTempAlloc);
    if (!folder.empty() && GetFileSystem())
        GetFileSystem()->Enumerate(folder.c_str(), list, false, 0);
    std::vector<std::string> folders;
    for (const FileEntryInfo& info : list)
        if (info.isDirectory)
            folders.push_back(info.path);
    std::sort(folders.begin(), folders.end());
    for (const std::string& item : folders)
    {
        if (cache.m_IndexReady.load() || cache.indexReader.IsQuitSignaled())
            break;
        Caching::UpdateCacheEntry(cache, item, FolderSize(item));
    }
    MutexLockGuard guard(cache.mutex);
    WriteCacheFormatInfo(cache, false);
    cache.m_IndexReady.store(true);
    return nullptr;
}

// Exists, not in use, not locked, deleted without error. Under the cache's mutex.
bool DeleteIfDeletable(Cache& cache, const std::string& folder)
{
    FileEntry entry(folder.c_str());
    if (!entry.Exists() || cache.inUse.count(folder) != 0 || entry.IsLocked())
        return false;
    return GetFileSystem() && GetFileSystem()->DeleteEntry(folder.c_str(), true);
}

int64_t FreeSpaceLocked(Cache& cache)
{
    int64_t free = cache.usedBytes > cache.maximumBytes ? 0 : cache.maximumBytes - cache.usedBytes;
    const std::string root = GetCacheSubFolder("", true);
    uint64_t disk = 0;
    if (!root.empty() && GetFileSystem() && GetFileSystem()->GetAvailableDiskSpace(root.c_str(), disk))
        free = std::min<int64_t>(free, static_cast<int64_t>(std::min<uint64_t>(disk, INT64_MAX)));
    return free;
}

// Deletes least recently used folders while measure() < bytes.
template<class Measure>
bool FreeSpace(Cache& cache, int64_t bytes, Measure measure)
{
    MutexLockGuard guard(cache.mutex);
    int64_t available = measure();
    for (auto it = cache.index.begin(); it != cache.index.end() && available < bytes;)
    {
        if (!DeleteIfDeletable(cache, it->path))
        {
            ++it;
            continue;
        }
        cache.usedBytes -= static_cast<int64_t>(it->size);
        available += static_cast<int64_t>(it->size);
        it = cache.index.erase(it);
    }
    return available >= bytes;
}
} // namespace

int64_t CurrentUnixTime()
{
    if (int64_t(*clock)() = g_Clock.load())
        return clock();
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void SetCurrentUnixTimeForTesting(int64_t (*clock)())
{
    g_Clock.store(clock);
}

// ---------------------------------------------------------------------------------------
// [SECTION] Cache and manager
// ---------------------------------------------------------------------------------------

Cache::Cache()
{
    indexReader.SetName("ReadCacheIndex");
}

Cache::~Cache()
{
    m_IndexReady.store(true);
    indexReader.WaitForExit(true);
}

void Cache::WaitForIndex()
{
    indexReader.WaitForExit(false);
}

CachingManager::CachingManager()
{
    m_Cache = Caching::CreateCache("Shared", INT64_MAX);
    Caching::CleanTempFolders();
    m_Compression = true;
}

CachingManager::~CachingManager()
{
    delete m_Cache;
}

CachingManager& GetCachingManager()
{
    if (CachingManager* manager = g_Manager.load())
        return *manager;
    MutexLockGuard guard(g_ManagerMutex);
    if (!g_Manager.load())
        g_Manager.store(new CachingManager());
    return *g_Manager.load();
}

CachingManager* GetCachingManagerPtr()
{
    return g_Manager.load();
}

void DestroyCachingManager()
{
    MutexLockGuard guard(g_ManagerMutex);
    delete g_Manager.exchange(nullptr);
}

// ---------------------------------------------------------------------------------------
// [SECTION] Paths and names
// ---------------------------------------------------------------------------------------

std::string GetCacheRootPath()
{
    const char* library = GetLibraryFolder();
    if (!library || !*library)
        return std::string();
    return AppendPathName(library, "QuellinCache");
}

std::string GetCacheSubFolder(const char* name, bool create)
{
    const std::string root = GetCacheRootPath();
    if (root.empty())
        return root;
    const std::string path = name && *name ? AppendPathName(root, name) : root;
    if (!create)
        return path;
    MutexLockGuard guard(g_FolderMutex);
    if (DirectoryExists(path))
        return path;
    // Every missing parent, from the top down.
    std::string partial;
    size_t at = 0;
    while (at != std::string::npos)
    {
        at = path.find('/', at + 1);
        partial = path.substr(0, at);
        if (partial.empty() || DirectoryExists(partial))
            continue;
        FileEntry entry(partial.c_str());
        if (!entry.CreateAsDirectory() && !DirectoryExists(partial))
            return std::string();
    }
    return path;
}

std::string GetCacheNameForURL(Cache&, const char* url, const Hash128& version)
{
    std::string text = url ? url : "";
    const size_t slash = text.rfind('/');
    if (slash != std::string::npos)
        text = text.substr(slash + 1);
    const size_t query = text.find('?');
    if (query != std::string::npos)
        text = text.substr(0, query);
    if (version.IsValid())
    {
        static const char kHex[] = "0123456789abcdef";
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&version);
        for (size_t i = 0; i < sizeof(Hash128); ++i)
        {
            text += kHex[bytes[i] >> 4];
            text += kHex[bytes[i] & 15];
        }
    }
    return ComputeSHA1Hex(text.data(), text.size());
}

std::string GetCachingTempFolder()
{
    const std::string temp = GetCacheSubFolder("Temp", true);
    if (temp.empty())
    {
        LogErrorMessage("Failed to get Caching Temp directory!");
        return std::string();
    }
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const std::string path = temp + "/" + NewGuidText();
        FileEntry entry(path.c_str());
        if (entry.Exists())
        {
            LogWarningMessage(FormatString("Temporary cache directory '%s' exists", path.c_str()).c_str());
            continue;
        }
        if (!entry.CreateAsDirectory())
        {
            LogWarningMessage(FormatString("Failed to create temporary cache directory '%s'", path.c_str()).c_str());
            continue;
        }
        return path;
    }
    return std::string();
}

bool MoveCacheFolder(const char* source, const char* destination)
{
    FileEntry to(destination);
    if (to.Exists())
    {
        LogErrorMessage(
            FormatString("Unable to move cache folder '%s' to '%s': destination exists", source, destination).c_str());
        return false;
    }
    FileEntry from(source);
    if (!MoveEntry(from, to, 0))
    {
        LogErrorMessage(FormatString("Unable to move cache folder '%s' to '%s': error code - %d", source, destination,
                                     static_cast<int>(from.lastError))
                            .c_str());
        return false;
    }
    FileEntry(destination).SetFlags(1, 0);
    return true;
}

// ---------------------------------------------------------------------------------------
// [SECTION] Cache operations
// ---------------------------------------------------------------------------------------

namespace Caching
{
Cache* CreateCache(const char* name, int64_t maximumBytes)
{
    Cache* cache = new Cache();
    cache->name = name ? name : "";
    if (DirectoryExists(GetCacheSubFolder(cache->name.c_str(), false)))
        WriteCacheFormatInfo(*cache, true);
    cache->maximumBytes = maximumBytes;
    cache->expiration = static_cast<uint64_t>(CurrentUnixTime() + cache->expirationDelay);
    uint64_t stored = 0;
    if (ReadCacheFormatInfo(*cache, stored))
        cache->expiration = stored;
    cache->m_IndexReady.store(false);
    {
        MutexLockGuard guard(cache->mutex);
        cache->usedBytes = 0;
        cache->index.clear();
    }
    cache->indexReader.Run(&ReadIndexMain, cache);
    return cache;
}

std::string GetCacheFolderPath(Cache& cache, const char* name, bool create)
{
    const std::string folder = GetCacheSubFolder(cache.name.c_str(), create);
    if (folder.empty() || !name || !*name)
        return folder;
    return AppendPathName(folder, name);
}

void UpdateCacheEntry(Cache& cache, const std::string& folder, uint64_t size)
{
    int64_t lastUsed = 0;
    {
        std::string text;
        if (ReadWholeFile(AppendPathName(folder, "__info"), text))
        {
            const std::vector<std::string> pieces = SplitLines(text);
            int64_t first = 0;
            int64_t second = 0;
            if (pieces.size() >= 2 && ParseInt64(pieces[0], first) && first < 0 && ParseInt64(pieces[1], second))
                lastUsed = second;
        }
    }
    if (lastUsed > 0 && lastUsed < CurrentUnixTime() - cache.expirationDelay)
    {
        if (GetFileSystem())
            GetFileSystem()->DeleteEntry(folder.c_str(), true);
        return;
    }
    CacheIndexEntry entry;
    entry.path = folder;
    entry.size = size;
    entry.lastUsed = lastUsed;
    const std::string last = folder.substr(folder.rfind('/') == std::string::npos ? 0 : folder.rfind('/') + 1);
    const size_t at = last.rfind('@');
    if (at != std::string::npos)
        entry.version = std::atoi(last.c_str() + at + 1);
    MutexLockGuard guard(cache.mutex);
    cache.usedBytes += static_cast<int64_t>(size);
    cache.index.insert(entry);
}

void TouchCacheEntry(Cache& cache, const std::string& folder, int64_t time)
{
    MutexLockGuard guard(cache.mutex);
    for (auto it = cache.index.begin(); it != cache.index.end(); ++it)
        if (it->path == folder)
        {
            CacheIndexEntry entry = *it;
            cache.index.erase(it);
            entry.lastUsed = time;
            cache.index.insert(entry);
            return;
        }
}

void MarkInUse(Cache& cache, const std::string& folder)
{
    MutexLockGuard guard(cache.mutex);
    cache.inUse.insert(folder);
}

void UnmarkInUse(Cache& cache, const std::string& folder)
{
    MutexLockGuard guard(cache.mutex);
    cache.inUse.erase(folder);
}

bool IsInUse(Cache& cache, const std::string& folder)
{
    MutexLockGuard guard(cache.mutex);
    return cache.inUse.count(folder) != 0;
}

int64_t GetFreeSpace(Cache& cache)
{
    MutexLockGuard guard(cache.mutex);
    return FreeSpaceLocked(cache);
}

bool MakeSpace(Cache& cache, int64_t bytes)
{
    return FreeSpace(cache, bytes, [&cache] { return FreeSpaceLocked(cache); });
}

bool CleanCache(Cache& cache, int64_t bytes)
{
    return FreeSpace(cache, bytes, [&cache] { return cache.maximumBytes - cache.usedBytes; });
}

bool ReadCacheInfo(const std::string& folder, int64_t& outTime, std::vector<std::string>* outFiles)
{
    outTime = 0;
    std::string text;
    if (!ReadWholeFile(AppendPathName(folder, "__info"), text))
        return false;
    const std::vector<std::string> pieces = SplitLines(text);
    int64_t first = 0;
    if (pieces.size() < 2 || !ParseInt64(pieces[0], first) || first >= 0 || !ParseInt64(pieces[1], outTime))
        return false;
    if (pieces.size() < 3)
        return false;
    int64_t count = 0;
    if (!ParseInt64(pieces[2], count) || count < 0)
        return false;
    if (!outFiles)
        return true;
    const size_t available = pieces.size() - 3;
    // A huge count must not allocate: only the names present can be listed.
    outFiles->assign(pieces.begin() + 3,
                     pieces.begin() + 3 +
                         std::min<size_t>(available, static_cast<size_t>(std::min<int64_t>(count, INT32_MAX))));
    if (static_cast<uint64_t>(count) <= available)
        outFiles->resize(static_cast<size_t>(count));
    return count > 0 && static_cast<uint64_t>(count) <= available;
}

size_t WriteCacheInfo(const std::string& folder, const std::vector<std::string>& files, int64_t time)
{
    // The whole time: one cut to 32 bits reads back as another time (or a negative one) from 2038 on.
    std::string text = FormatString("-1\n%lld\n%d\n", static_cast<long long>(time), static_cast<int>(files.size()));
    for (const std::string& file : files)
        text += file + "\n";
    return WriteInfoFile(AppendPathName(folder, "__info"), text);
}

size_t WriteCacheInfoNow(const std::string& folder, const std::vector<std::string>& files)
{
    return WriteCacheInfo(folder, files, CurrentUnixTime());
}

void CleanTempFolders()
{
    const std::string temp = GetCacheSubFolder("Temp", false);
    if (temp.empty() || !DirectoryExists(temp) || !GetFileSystem())
        return;
    dynamic_array<FileEntryInfo> list(kMemTempAlloc);
    GetFileSystem()->Enumerate(temp.c_str(), list, false, 0);
    for (const FileEntryInfo& info : list)
    {
        FileEntry lock(AppendPathName(info.path, "__lock").c_str());
        if (!lock.Exists() || !lock.IsLocked())
            GetFileSystem()->DeleteEntry(info.path, true);
    }
}
} // namespace Caching
