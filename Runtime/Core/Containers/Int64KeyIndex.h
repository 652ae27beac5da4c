#pragma once
// Int64KeyIndex: a hash index from distinct 64-bit keys to their positions in the caller's table.
// Identifiers hashed from paths are scattered over the whole 64-bit range; a binary search of a
// large sorted table of them, asked for random identifiers, waits on memory at each of its last
// steps. The index answers with one read of a slot (key and position side by side).
//
//     Int64KeyIndex index(kMemSerialization);
//     index.Build(ids.data(), ids.size());
//     int64_t position = index.Find(key);   // -1 when absent

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"

class Int64KeyIndex
{
public:
    explicit Int64KeyIndex(MemLabelIdentifier label) : m_Slots(label) {}

    bool empty() const { return m_Slots.empty(); }
    void Clear() { m_Slots.clear_dealloc(); }

    // Keys at positions 0 .. count - 1 (distinct); replaces what was indexed before.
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
        m_Slots.resize_initialized(slots, Slot{0, 0});
        m_Mask = slots - 1;
        for (size_t position = 0; position < count; ++position)
            for (size_t slot = Mix(keys[position]) & m_Mask;; slot = (slot + 1) & m_Mask)
                if (m_Slots[slot].position == 0)
                {
                    m_Slots[slot] = Slot{keys[position], static_cast<uint32_t>(position + 1)};
                    break;
                }
    }

    // The position of `key`, -1 when it is not indexed.
    int64_t Find(int64_t key) const
    {
        if (m_Slots.empty())
            return -1;
        for (size_t slot = Mix(key) & m_Mask;; slot = (slot + 1) & m_Mask)
        {
            const Slot& entry = m_Slots[slot];
            if (entry.position == 0)
                return -1;
            if (entry.key == key)
                return static_cast<int64_t>(entry.position) - 1;
        }
    }

private:
    struct Slot
    {
        int64_t key;
        uint32_t position; // position + 1; 0 empty
    };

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
