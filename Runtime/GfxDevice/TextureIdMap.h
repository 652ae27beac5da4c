#pragma once
// TextureIdMap: texture identifier -> the back end's texture record, the one table every
// back-end operation that receives a texture identifier looks its record up in. Flat open
// addressing (entries in the bucket array, quadratic probing by triangular numbers), so a lookup
// is one hash and a few probes and never allocates.
//
//     CreateTextureIdMap();                            // device initialisation
//     GetTextureIdMap()->Insert(id, glTextureRecord);  // texture creation, or replaces the record
//     if (TextureIdMap::Entry* e = GetTextureIdMap()->Find(id)) use(e->value);
//     GetTextureIdMap()->Erase(id);                    // texture deletion
//     DestroyTextureIdMap();                           // device destruction
//
// Identifiers 0xFFFFFFFF (empty) and 0xFFFFFFFE (deleted) mark buckets and are never stored;
// 0 (no texture) is an ordinary key. The map does not own the records. No lock: only the
// thread that drives the real device uses it.

#include <cstddef>
#include <cstdint>

class TextureIdMap
{
public:
    struct Entry
    {
        uint32_t key;
        void* value;
    };

    enum : uint32_t
    {
        kEmptyKey = 0xFFFFFFFF,
        kDeletedKey = 0xFFFFFFFE,
        kMinBuckets = 32,
    };

    TextureIdMap();
    ~TextureIdMap();
    TextureIdMap(const TextureIdMap&) = delete;
    TextureIdMap& operator=(const TextureIdMap&) = delete;

    // The entry, or null when the identifier is absent.
    Entry* Find(uint32_t key) const;
    // Sets the record of an identifier (inserted, or the old record replaced). The two marker
    // keys are refused (false, nothing stored).
    bool Insert(uint32_t key, void* value);
    // 1 when an entry was removed, else 0.
    size_t Erase(uint32_t key);
    // Grows (or, after erasures, shrinks) so that delta more elements fit.
    void ResizeDelta(size_t delta, size_t minBuckets = 0);

    size_t GetBucketCount() const { return m_BucketCount; }
    // Used buckets, deleted markers included.
    size_t GetElementCount() const { return m_ElementCount; }
    size_t GetDeletedCount() const { return m_DeletedCount; }
    size_t size() const { return m_ElementCount - m_DeletedCount; }

    // Visits every live entry (empty and deleted buckets skipped).
    template<typename F>
    void ForEach(F&& visit) const
    {
        for (size_t i = 0; i < m_BucketCount; ++i)
            if (m_Buckets[i].key != kEmptyKey && m_Buckets[i].key != kDeletedKey)
                visit(m_Buckets[i]);
    }

    static uint32_t Hash(uint32_t key);

private:
    // Bucket holding the key, or npos; outInsert is where the key would go.
    size_t FindPosition(uint32_t key, size_t& outInsert) const;
    void Rebuild(size_t bucketCount);
    void SetThresholds();
    static size_t SmallestSize(size_t count, size_t minBuckets);

    static constexpr size_t kNoBucket = static_cast<size_t>(-1);

    size_t m_DeletedCount = 0;
    Entry* m_Buckets = nullptr;
    size_t m_BucketCount = 0;
    size_t m_ElementCount = 0;
    size_t m_ShrinkThreshold = 0;
    size_t m_EnlargeThreshold = 0;
    bool m_ConsiderShrink = false;
};

// The global table: created by InitializeGfxDevice, destroyed by DestroyGfxDevice.
void CreateTextureIdMap();
void DestroyTextureIdMap();
// Null before creation and after destruction.
TextureIdMap* GetTextureIdMap();
