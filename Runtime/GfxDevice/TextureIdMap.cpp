#include "Runtime/GfxDevice/TextureIdMap.h"

#include <new>

#include "Runtime/Core/Memory/MemoryLabels.h"

namespace
{
TextureIdMap* s_TextureIdMap = nullptr;

TextureIdMap::Entry* AllocateBuckets(size_t count)
{
    auto* buckets = static_cast<TextureIdMap::Entry*>(LabeledMalloc(
        count * sizeof(TextureIdMap::Entry), alignof(TextureIdMap::Entry), kMemSTL, 0, __FILE__, __LINE__));
    for (size_t i = 0; i < count; ++i)
        buckets[i] = {TextureIdMap::kEmptyKey, nullptr};
    return buckets;
}
} // namespace

TextureIdMap::TextureIdMap()
{
    m_Buckets = AllocateBuckets(kMinBuckets);
    m_BucketCount = kMinBuckets;
    SetThresholds();
}

TextureIdMap::~TextureIdMap()
{
    LabeledFree(m_Buckets, kMemSTL);
}

uint32_t TextureIdMap::Hash(uint32_t a)
{
    // Robert Jenkins' 32-bit integer mix.
    a = (a + 0x7ed55d16) + (a << 12);
    a = (a ^ 0xc761c23c) ^ (a >> 19);
    a = (a + 0x165667b1) + (a << 5);
    a = (a + 0xd3a2646c) ^ (a << 9);
    a = (a + 0xfd7046c5) + (a << 3);
    a = (a ^ 0xb55a4f09) ^ (a >> 16);
    return a;
}

void TextureIdMap::SetThresholds()
{
    m_ShrinkThreshold = static_cast<size_t>(static_cast<float>(m_BucketCount) * 0.2f);
    m_EnlargeThreshold = static_cast<size_t>(static_cast<float>(m_BucketCount) * 0.5f);
}

size_t TextureIdMap::FindPosition(uint32_t key, size_t& outInsert) const
{
    const size_t mask = m_BucketCount - 1;
    size_t bucket = Hash(key) & mask;
    size_t firstDeleted = kNoBucket;
    for (size_t probe = 1;; ++probe)
    {
        const uint32_t held = m_Buckets[bucket].key;
        if (held == kEmptyKey)
        {
            outInsert = firstDeleted != kNoBucket ? firstDeleted : bucket;
            return kNoBucket;
        }
        if (held == kDeletedKey && m_DeletedCount > 0)
        {
            if (firstDeleted == kNoBucket)
                firstDeleted = bucket;
        }
        else if (held == key)
        {
            outInsert = bucket;
            return bucket;
        }
        bucket = (bucket + probe) & mask;
    }
}

TextureIdMap::Entry* TextureIdMap::Find(uint32_t key) const
{
    // Nothing live: no probing at all. The two marker keys are never stored, and refusing them
    // here lets the probe below treat a key match as a hit without a marker test.
    if (m_ElementCount == m_DeletedCount || key >= kDeletedKey)
        return nullptr;
    const uint32_t mask = static_cast<uint32_t>(m_BucketCount - 1);
    uint32_t bucket = Hash(key) & mask;
    Entry* buckets = m_Buckets;
    // At a load of at most one half the first bucket is the usual answer.
    if (__builtin_expect(buckets[bucket].key == key, 1))
        return &buckets[bucket];
    for (uint32_t probe = 1; buckets[bucket].key != kEmptyKey; ++probe)
    {
        bucket = (bucket + probe) & mask;
        if (buckets[bucket].key == key)
            return &buckets[bucket];
    }
    return nullptr;
}

bool TextureIdMap::Insert(uint32_t key, void* value)
{
    if (key == kEmptyKey || key == kDeletedKey)
        return false;
    if (Entry* entry = Find(key))
    {
        entry->value = value;
        return true;
    }
    ResizeDelta(1);
    size_t insert;
    FindPosition(key, insert);
    if (m_Buckets[insert].key == kDeletedKey)
        --m_DeletedCount; // the bucket is already counted
    else
        ++m_ElementCount;
    m_Buckets[insert] = {key, value};
    return true;
}

size_t TextureIdMap::Erase(uint32_t key)
{
    Entry* entry = Find(key);
    if (entry == nullptr)
        return 0;
    *entry = {kDeletedKey, nullptr};
    ++m_DeletedCount;
    m_ConsiderShrink = true;
    return 1;
}

size_t TextureIdMap::SmallestSize(size_t count, size_t minBuckets)
{
    size_t size = kMinBuckets;
    while (size < minBuckets || static_cast<float>(count) >= static_cast<float>(size) * 0.5f)
        size *= 2;
    return size;
}

void TextureIdMap::ResizeDelta(size_t delta, size_t minBuckets)
{
    if (m_ConsiderShrink)
    {
        const size_t live = m_ElementCount - m_DeletedCount;
        if (live < m_ShrinkThreshold && m_BucketCount > kMinBuckets)
        {
            size_t size = m_BucketCount / 2;
            while (size > kMinBuckets && static_cast<float>(live) < static_cast<float>(size) * 0.2f)
                size /= 2;
            Rebuild(size);
        }
        m_ConsiderShrink = false;
    }
    if (m_BucketCount > minBuckets && m_ElementCount + delta <= m_EnlargeThreshold)
        return;
    if (SmallestSize(m_ElementCount + delta, minBuckets) <= m_BucketCount)
        return;
    // Deleted markers are dropped by the rebuild, so they do not count towards its size.
    Rebuild(SmallestSize(m_ElementCount - m_DeletedCount + delta, minBuckets));
}

void TextureIdMap::Rebuild(size_t bucketCount)
{
    Entry* old = m_Buckets;
    const size_t oldCount = m_BucketCount;
    m_Buckets = AllocateBuckets(bucketCount);
    m_BucketCount = bucketCount;
    const size_t mask = bucketCount - 1;
    size_t live = 0;
    for (size_t i = 0; i < oldCount; ++i)
    {
        const Entry& entry = old[i];
        if (entry.key == kEmptyKey || entry.key == kDeletedKey)
            continue;
        // Keys are unique: the first empty bucket on the probe path is the place.
        size_t bucket = Hash(entry.key) & mask;
        for (size_t probe = 1; m_Buckets[bucket].key != kEmptyKey; ++probe)
            bucket = (bucket + probe) & mask;
        m_Buckets[bucket] = entry;
        ++live;
    }
    m_ElementCount = live;
    m_DeletedCount = 0;
    m_ConsiderShrink = false;
    SetThresholds();
    LabeledFree(old, kMemSTL);
}

void CreateTextureIdMap()
{
    if (s_TextureIdMap != nullptr)
        return;
    void* memory = LabeledNew(sizeof(TextureIdMap), kMemRenderer, alignof(TextureIdMap), __FILE__, __LINE__);
    s_TextureIdMap = new (memory) TextureIdMap();
}

void DestroyTextureIdMap()
{
    if (s_TextureIdMap == nullptr)
        return;
    s_TextureIdMap->~TextureIdMap();
    LabeledDelete(s_TextureIdMap, kMemRenderer);
    s_TextureIdMap = nullptr;
}

TextureIdMap* GetTextureIdMap()
{
    return s_TextureIdMap;
}
