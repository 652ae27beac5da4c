#pragma once
// Int64KeyIndex: a hash index from distinct 64-bit keys to their positions in the caller's table.
// Identifiers hashed from paths are scattered over the whole 64-bit range; a binary search of a
// large sorted table of them, asked for random identifiers, waits on memory at each of its last
// steps. The index answers with one read of a slot (key and position side by side). Each slot also
// keeps a 32-bit tag and a pointer of the caller's (0 and null until set), read with the position
// at no further cost. The pointer is stored and read atomically: one thread may clear it while
// another looks keys up (nothing else may change meanwhile).
//
//     Int64KeyIndex index(kMemSerialization);
//     index.Build(ids.data(), ids.size());
//     int64_t position = index.Find(key);   // -1 when absent
//     index.SetTag(key, 7);
//     uint32_t tag;
//     void* value;
//     index.Find(key, tag, value);          // the position, tag 7, value null

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"

class Int64KeyIndex
{
public:
    explicit Int64KeyIndex(MemLabelIdentifier label) : m_Slots(label) {}

    bool empty() const { return m_Slots.empty(); }
    void Clear() { m_Slots.clear_dealloc(); }

    // Keys at positions 0 .. count - 1 (distinct), every tag 0 and value null; replaces what was
    // indexed before.
    void Build(const int64_t* keys, size_t count)
    {
        m_Slots.clear();
        if (count == 0 || count >= UINT32_MAX)
        {
            m_Slots.clear_dealloc();
            return;
        }
        // At most half full: a missing key ends its probe after two slots on average.
        size_t slots = 16;
        while (slots < 2 * count)
            slots *= 2;
        m_Slots.resize_initialized(slots, Slot{0, 0, 0, nullptr});
        m_Mask = slots - 1;
        for (size_t position = 0; position < count; ++position)
            for (size_t slot = Mix(keys[position]) & m_Mask;; slot = (slot + 1) & m_Mask)
                if (m_Slots[slot].position == 0)
                {
                    m_Slots[slot] = Slot{keys[position], static_cast<uint32_t>(position + 1), 0, nullptr};
                    break;
                }
    }

    // The position of `key`, -1 when it is not indexed.
    int64_t Find(int64_t key) const
    {
        uint32_t tag;
        return Find(key, tag);
    }
    // The same, with the key's tag and value (0 and null when it is not indexed).
    int64_t Find(int64_t key, uint32_t& outTag, void*& outValue) const
    {
        const Slot* entry = FindSlot(key);
        if (entry == nullptr)
        {
            outTag = 0;
            outValue = nullptr;
            return -1;
        }
        outTag = entry->tag;
        outValue = __atomic_load_n(&entry->value, __ATOMIC_ACQUIRE);
        return static_cast<int64_t>(entry->position) - 1;
    }
    int64_t Find(int64_t key, uint32_t& outTag) const
    {
        void* value;
        return Find(key, outTag, value);
    }
    // Sets the key's tag; false when the key is not indexed.
    bool SetTag(int64_t key, uint32_t tag)
    {
        Slot* entry = const_cast<Slot*>(FindSlot(key));
        if (entry == nullptr)
            return false;
        entry->tag = tag;
        return true;
    }

    // Sets the key's value; false when the key is not indexed.
    bool SetValue(int64_t key, void* value)
    {
        Slot* entry = const_cast<Slot*>(FindSlot(key));
        if (entry == nullptr)
            return false;
        __atomic_store_n(&entry->value, value, __ATOMIC_RELEASE);
        return true;
    }
    // Sets the tags and values of many keys at once (tags[i] and values[i] for keys[i]; keys not
    // indexed are skipped). The slots are fetched a few keys ahead: one by one, each would wait on
    // memory in turn.
    void SetTagsAndValues(const int64_t* keys, const uint32_t* tags, void* const* values, size_t count)
    {
        if (m_Slots.empty())
            return;
        constexpr size_t kAhead = 8;
        for (size_t i = 0; i < count; ++i)
        {
            if (i + kAhead < count)
                __builtin_prefetch(&m_Slots[Mix(keys[i + kAhead]) & m_Mask], 1);
            if (Slot* entry = const_cast<Slot*>(FindSlot(keys[i])))
            {
                entry->tag = tags[i];
                __atomic_store_n(&entry->value, values[i], __ATOMIC_RELEASE);
            }
        }
    }
    // Sets every value to null.
    void ClearValues()
    {
        for (Slot& entry : m_Slots)
            __atomic_store_n(&entry.value, nullptr, __ATOMIC_RELEASE);
    }

private:
    struct Slot
    {
        int64_t key;
        uint32_t position; // position + 1; 0 empty
        uint32_t tag;
        void* value;
    };

    const Slot* FindSlot(int64_t key) const
    {
        if (m_Slots.empty())
            return nullptr;
        for (size_t slot = Mix(key) & m_Mask;; slot = (slot + 1) & m_Mask)
        {
            const Slot& entry = m_Slots[slot];
            if (entry.position == 0)
                return nullptr;
            if (entry.key == key)
                return &entry;
        }
    }

    static uint64_t Mix(int64_t key)
    {
        uint64_t x = static_cast<uint64_t>(key);
        x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
        x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
        return x ^ (x >> 31);
    }

    dynamic_array<Slot> m_Slots;
    size_t m_Mask = 0;
};
