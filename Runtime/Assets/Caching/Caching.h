#pragma once
// The asset-bundle disk cache: a folder tree under <library>/QuellinCache. "Shared" holds one
// folder per cached item ("__info" plus its data files, for a bundle "__data"); "Temp" holds
// the folders of bundles being written, each locked through its "__lock" file. The cache
// indexes its item folders (size and last-used time, read in the background by the thread
// "ReadCacheIndex"), frees space by deleting the least recently used folders that are neither
// in use nor locked, and deletes folders not used within the expiration delay (150 days).
//
//     Cache& cache = *GetCachingManager().GetCaches();
//     std::string name = GetCacheNameForURL(cache, url, versionHash);   // 40 hex digits
//     if (Caching::MakeSpace(cache, bytes)) { std::string temp = GetCachingTempFolder(); ... }
//     MoveCacheFolder(temp.c_str(), Caching::GetCacheFolderPath(cache, name.c_str(), false).c_str());
//
// The clock is CurrentUnixTime; tests replace it. The index, the in-use set and the used bytes
// are guarded by the cache's mutex.

#include <atomic>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Utilities/Hash128.h"

int64_t CurrentUnixTime();
// Null restores the system clock.
void SetCurrentUnixTimeForTesting(int64_t (*clock)());

struct CacheIndexEntry
{
    std::string path;
    uint64_t size = 0;
    int32_t version = 0;
    int64_t lastUsed = 0;

    // By last-used time; a multiset keeps equal times in insertion order.
    bool operator<(const CacheIndexEntry& other) const { return lastUsed < other.lastUsed; }
};

class Cache
{
public:
    Cache();
    // Stops and joins the index reader.
    ~Cache();
    Cache(const Cache&) = delete;
    Cache& operator=(const Cache&) = delete;

    // Blocks until the index has been read (tests, and callers that need the whole index).
    void WaitForIndex();
    bool IsIndexReady() const { return m_IndexReady.load(); }

    std::string name;
    uint64_t expiration = 2147483647;
    int64_t usedBytes = 0;
    int64_t maximumBytes = INT64_MAX;
    int32_t expirationDelay = 12960000;
    Thread indexReader;
    Mutex mutex;
    std::multiset<CacheIndexEntry> index;
    std::set<std::string> inUse;
    std::atomic<bool> m_IndexReady{false};
};

class CachingManager
{
public:
    CachingManager();
    ~CachingManager();
    Cache* GetCaches() { return m_Cache; }
    bool GetCompression() const { return m_Compression; }

private:
    Cache* m_Cache = nullptr;
    bool m_Compression = false;
};

// Created on first use: the cache "Shared" without a size limit; stale temporary folders
// are removed.
CachingManager& GetCachingManager();
CachingManager* GetCachingManagerPtr();
// Destroys the manager (shut-down, tests); the next GetCachingManager makes a new one.
void DestroyCachingManager();

// <library folder>/QuellinCache; empty without a library folder.
std::string GetCacheRootPath();
// The root joined with name; created (with its parents) when asked; empty when that fails.
std::string GetCacheSubFolder(const char* name, bool create);
// SHA-1 (hex) of the address's last path component without its query, followed by the
// version hash's 32 hex digits when it is not zero.
std::string GetCacheNameForURL(Cache& cache, const char* url, const Hash128& version);
// A new root/"Temp"/<32 hex digits> folder; empty (and logged) when none can be made.
std::string GetCachingTempFolder();
// Fails, logged, when the destination exists or the move fails.
bool MoveCacheFolder(const char* source, const char* destination);

namespace Caching
{
Cache* CreateCache(const char* name, int64_t maximumBytes);
std::string GetCacheFolderPath(Cache& cache, const char* name, bool create);
void UpdateCacheEntry(Cache& cache, const std::string& folder, uint64_t size);
void TouchCacheEntry(Cache& cache, const std::string& folder, int64_t time);
void MarkInUse(Cache& cache, const std::string& folder);
void UnmarkInUse(Cache& cache, const std::string& folder);
bool IsInUse(Cache& cache, const std::string& folder);
int64_t GetFreeSpace(Cache& cache);
bool MakeSpace(Cache& cache, int64_t bytes);
bool CleanCache(Cache& cache, int64_t bytes);
bool ReadCacheInfo(const std::string& folder, int64_t& outTime, std::vector<std::string>* outFiles);
size_t WriteCacheInfo(const std::string& folder, const std::vector<std::string>& files, int64_t time);
size_t WriteCacheInfoNow(const std::string& folder, const std::vector<std::string>& files);
// Removes the temporary folders whose "__lock" is missing or not held.
void CleanTempFolders();
} // namespace Caching
