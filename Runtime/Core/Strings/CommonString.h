#pragma once
// CommonString: the built-in block of common names (type and field names of the
// serialization system) and the hash table that finds a name in it. A name from the block
// costs no allocation and compares by pointer; offsets into the block are part of the
// serialized type-tree format and never change.
//
//     const char* name = CommonString::Find("m_Name");       // pointer into the block
//     if (name) offset = CommonString::GetOffset(name);       // 427
//
// The table is built by a registered static initialiser; before that (or after its
// clean-up) Find scans the block directly and gives the same answers.

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"

class CommonString
{
public:
    enum
    {
        kBucketCount = 20,
        kBufferSize = 1052,
        kEmptyStringOffset = 1051,
    };

    struct Entry
    {
        uint32_t hash;
        const char* text; // inside the block
    };

    // Null for null or an unknown text; a pointer already inside the block is returned as is.
    static const char* Find(const char* text);

    static const char* GetBuffer();
    static bool IsInBuffer(const char* text)
    {
        uintptr_t p = reinterpret_cast<uintptr_t>(text), begin = reinterpret_cast<uintptr_t>(GetBuffer());
        return p >= begin && p < begin + kBufferSize;
    }
    static uint32_t GetOffset(const char* inBuffer) { return static_cast<uint32_t>(inBuffer - GetBuffer()); }
    static const char* GetEmptyString() { return GetBuffer() + kEmptyStringOffset; }

    // The ELF hash of a zero-terminated text.
    static uint32_t Hash(const char* text);

    // The table, or null outside its initialiser and clean-up.
    static const CommonString* GetTable();
    const dynamic_array<Entry>& GetBucket(int index) const { return m_Buckets[index]; }

    // Registered initialiser and clean-up (user data unused); safe to call again.
    static void StaticInitialize(void* userData);
    static void StaticDestroy(void* userData);

private:
    CommonString();
    const char* Lookup(const char* text) const;

    dynamic_array<Entry> m_Buckets[kBucketCount];
    // The longest name in the block: a longer text is not looked for (it is hashed no further).
    size_t m_LongestLength = 0;
};
