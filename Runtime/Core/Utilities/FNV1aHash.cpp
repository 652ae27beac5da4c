#include "Runtime/Core/Utilities/FNV1aHash.h"

uint32_t FNV1aHashString(const char* text)
{
    uint32_t hash = 2166136261u;
    for (const char* c = text; *c != '\0'; ++c)
    {
        const uint32_t byte = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(*c)));
        hash = (hash ^ byte) * 16777619u;
    }
    hash += hash << 13;
    hash ^= hash >> 7;
    hash += hash << 3;
    hash ^= hash >> 17;
    hash += hash << 5;
    return hash;
}
