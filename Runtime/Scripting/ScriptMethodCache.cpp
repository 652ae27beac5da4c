#include "Runtime/Scripting/ScriptMethodCache.h"

#include <cstring>

#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Utilities/MurmurHash.h"

namespace
{
char* CopyName(const char* name)
{
    const size_t length = std::strlen(name) + 1;
    char* copy = static_cast<char*>(LabeledNew(length, kMemLazyScriptCache, 16, __FILE__, __LINE__));
    if (copy != nullptr)
        std::memcpy(copy, name, length);
    return copy;
}
} // namespace

ScriptMethodCache::ScriptMethodCache() : m_Buckets(nullptr), m_BucketCount(0), m_EntryCount(0), m_Generation(0)
{
}

ScriptMethodCache::~ScriptMethodCache()
{
    FreeBuckets();
}

ScriptMethodCache& ScriptMethodCache::Get()
{
    // Never destroyed: its storage is freed by Clear at shut-down, before the allocators go.
    static ScriptMethodCache* s_Cache = new ScriptMethodCache();
    return *s_Cache;
}

uint32_t ScriptMethodCache::HashName(const char* name)
{
    return MurmurHash2A(name, std::strlen(name), kNameHashSeed);
}

size_t ScriptMethodCache::BucketIndex(ScriptingClassPtr klass, uint32_t nameHash) const
{
    unsigned char key[16] = {};
    const uintptr_t address = reinterpret_cast<uintptr_t>(klass);
    std::memcpy(key, &address, sizeof(address));
    std::memcpy(key + 8, &nameHash, sizeof(nameHash));
    return MurmurHash2A(key, sizeof(key), kKeyHashSeed) & (m_BucketCount - 1);
}

ScriptingMethodPtr ScriptMethodCache::Find(ScriptingClassPtr klass, const char* name)
{
    if (klass == nullptr || name == nullptr)
        return nullptr;
    return Find(klass, name, HashName(name));
}

ScriptingMethodPtr ScriptMethodCache::Find(ScriptingClassPtr klass, const char* name, uint32_t nameHash)
{
    if (klass == nullptr || name == nullptr)
        return nullptr;
    {
        MutexLockGuard guard(m_Lock);
        if (m_Buckets != nullptr)
        {
            // Linear probing; a name that only shares the hash is another entry.
            for (size_t i = BucketIndex(klass, nameHash);; i = (i + 1) & (m_BucketCount - 1))
            {
                const Bucket& bucket = m_Buckets[i];
                if (bucket.klass == nullptr)
                    break;
                if (bucket.klass == klass && bucket.nameHash == nameHash && std::strcmp(bucket.name, name) == 0)
                    return bucket.method;
            }
        }
    }
    // The search may run script-runtime code paths that take their own locks: search unlocked.
    ScriptingMethodPtr method = ScriptingClassFindMethod(klass, name, -1);
    MutexLockGuard guard(m_Lock);
    Insert(klass, nameHash, name, method);
    return method;
}

void ScriptMethodCache::Insert(ScriptingClassPtr klass, uint32_t nameHash, const char* name, ScriptingMethodPtr method)
{
    if (m_Buckets == nullptr || (m_EntryCount + 1) * 2 > m_BucketCount)
        Grow();
    if (m_Buckets == nullptr)
        return; // out of memory: answer without caching
    for (size_t i = BucketIndex(klass, nameHash);; i = (i + 1) & (m_BucketCount - 1))
    {
        Bucket& bucket = m_Buckets[i];
        if (bucket.klass == klass && bucket.nameHash == nameHash && std::strcmp(bucket.name, name) == 0)
            return; // another thread stored it meanwhile
        if (bucket.klass != nullptr)
            continue;
        char* copy = CopyName(name);
        if (copy == nullptr)
            return;
        bucket = Bucket{klass, nameHash, copy, method};
        ++m_EntryCount;
        return;
    }
}

void ScriptMethodCache::Grow()
{
    const size_t newCount = m_Buckets == nullptr ? kInitialBucketCount : m_BucketCount * 2;
    Bucket* buckets =
        static_cast<Bucket*>(LabeledNew(newCount * sizeof(Bucket), kMemLazyScriptCache, 16, __FILE__, __LINE__));
    if (buckets == nullptr)
        return;
    for (size_t i = 0; i < newCount; ++i)
        buckets[i] = Bucket{nullptr, 0, nullptr, nullptr};
    Bucket* old = m_Buckets;
    const size_t oldCount = m_BucketCount;
    m_Buckets = buckets;
    m_BucketCount = newCount;
    for (size_t i = 0; i < oldCount; ++i)
    {
        if (old[i].klass == nullptr)
            continue;
        size_t j = BucketIndex(old[i].klass, old[i].nameHash);
        while (m_Buckets[j].klass != nullptr)
            j = (j + 1) & (m_BucketCount - 1);
        m_Buckets[j] = old[i];
    }
    if (old != nullptr)
        LabeledDelete(old, kMemLazyScriptCache);
}

void ScriptMethodCache::FreeBuckets()
{
    if (m_Buckets == nullptr)
        return;
    for (size_t i = 0; i < m_BucketCount; ++i)
        if (m_Buckets[i].klass != nullptr)
            LabeledDelete(m_Buckets[i].name, kMemLazyScriptCache);
    LabeledDelete(m_Buckets, kMemLazyScriptCache);
    m_Buckets = nullptr;
    m_BucketCount = 0;
    m_EntryCount = 0;
}

void ScriptMethodCache::Clear()
{
    MutexLockGuard guard(m_Lock);
    FreeBuckets();
    m_Generation.fetch_add(1, std::memory_order_acq_rel);
}

size_t ScriptMethodCache::GetEntryCount()
{
    MutexLockGuard guard(m_Lock);
    return m_EntryCount;
}

size_t ScriptMethodCache::GetBucketCount()
{
    MutexLockGuard guard(m_Lock);
    return m_Buckets == nullptr ? kInitialBucketCount : m_BucketCount;
}

void ClearScriptMethodCache()
{
    ScriptMethodCache::Get().Clear();
}
