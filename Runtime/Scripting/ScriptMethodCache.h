#pragma once
// ScriptMethodCache: the global cache of script methods looked up by name (SendMessage,
// Invoke, StartCoroutine by name ...). A lookup searches the class and its base classes once
// for a method of that name with any parameter list; the answer, found or not, is kept until
// unused assets are unloaded (which empties the cache), so a method added to a loaded class is
// not seen before that.
//
//     ScriptingMethodPtr fire = ScriptMethodCache::Get().Find(klass, "Fire");   // null when none
//
// Entries are keyed by (class, MurmurHash2A of the name with seed 0xD00DD00D); the names are
// compared too, so two names that share a hash keep their own entries. Thread-safe.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Scripting/ScriptingApi.h"

class ScriptMethodCache
{
public:
    static constexpr uint32_t kNameHashSeed = 0xD00DD00Du;
    static constexpr uint32_t kKeyHashSeed = 438422212u;
    static constexpr size_t kInitialBucketCount = 32;

    ScriptMethodCache();
    ~ScriptMethodCache();
    ScriptMethodCache(const ScriptMethodCache&) = delete;
    ScriptMethodCache& operator=(const ScriptMethodCache&) = delete;

    // The engine's cache. Emptied by the after-unload callback the script classes install.
    static ScriptMethodCache& Get();

    // Null for a null class or name, and when the class and its bases have no such method.
    ScriptingMethodPtr Find(ScriptingClassPtr klass, const char* name);
    // The same, with the name's HashName already taken (a sender asking for many classes).
    ScriptingMethodPtr Find(ScriptingClassPtr klass, const char* name, uint32_t nameHash);
    // Back to 32 empty buckets.
    void Clear();

    // Counts the times the cache was emptied: an answer kept aside is good while this stays.
    uint32_t GetGeneration() const { return m_Generation.load(std::memory_order_acquire); }

    size_t GetEntryCount();
    size_t GetBucketCount();

    static uint32_t HashName(const char* name);

private:
    struct Bucket
    {
        ScriptingClassPtr klass; // null: unused
        uint32_t nameHash;
        char* name;                // owned, label kMemLazyScriptCache
        ScriptingMethodPtr method; // may be null (a cached miss)
    };

    size_t BucketIndex(ScriptingClassPtr klass, uint32_t nameHash) const;
    void Insert(ScriptingClassPtr klass, uint32_t nameHash, const char* name, ScriptingMethodPtr method);
    void Grow();
    void FreeBuckets();

    Mutex m_Lock;
    Bucket* m_Buckets;
    size_t m_BucketCount;
    size_t m_EntryCount;
    std::atomic<uint32_t> m_Generation;
};

// The after-unload callback (empties the engine's cache).
void ClearScriptMethodCache();
