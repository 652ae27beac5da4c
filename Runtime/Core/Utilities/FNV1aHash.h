#pragma once
// FNV1aHashString: a 32-bit hash of a zero-terminated text, FNV-1a over its bytes followed by a
// final mix that spreads the last bytes over every bit. Names looked up often (the input
// manager's axis names) are hashed once and compared by hash before their text.
//
//     const uint32_t hash = FNV1aHashString("Horizontal");
//
// Pure; any thread. Bytes 0x80-0xFF enter as sign-extended values, so texts with such bytes hash
// the same on every platform whatever the signedness of char.

#include <cstddef>
#include <cstdint>

// Inline: lookups hash their query on every call, and the call costs as much as a short name.
// The same hash; the text's length (up to the terminating zero) is stored in `outLength`, found in
// the same pass.
inline uint32_t FNV1aHashString(const char* text, size_t* outLength)
{
    uint32_t hash = 2166136261u;
    const char* c = text;
    for (; *c != '\0'; ++c)
    {
        const uint32_t byte = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(*c)));
        hash = (hash ^ byte) * 16777619u;
    }
    *outLength = static_cast<size_t>(c - text);
    hash += hash << 13;
    hash ^= hash >> 7;
    hash += hash << 3;
    hash ^= hash >> 17;
    hash += hash << 5;
    return hash;
}

inline uint32_t FNV1aHashString(const char* text)
{
    size_t length;
    return FNV1aHashString(text, &length);
}
