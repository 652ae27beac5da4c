#include "Runtime/Core/Utilities/FNV1aHash.h"

#include <gtest/gtest.h>

namespace
{
// Plain FNV-1a with the final mix, bytes taken unsigned: differs from the engine's hash only for
// bytes of 0x80 and above.
uint32_t UnsignedBytesHash(const char* text)
{
    uint32_t hash = 2166136261u;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c != 0; ++c)
        hash = (hash ^ *c) * 16777619u;
    hash += hash << 13;
    hash ^= hash >> 7;
    hash += hash << 3;
    hash ^= hash >> 17;
    hash += hash << 5;
    return hash;
}

TEST(FNV1aHashString, KnownValues)
{
    EXPECT_EQ(FNV1aHashString("abc"), 0x02062503u);
    EXPECT_NE(FNV1aHashString("Horizontal"), FNV1aHashString("horizontal"));
}

TEST(FNV1aHashString, HighBytesEnterSignExtended)
{
    const char text[] = "\xE9t\xE9";
    EXPECT_NE(FNV1aHashString(text), UnsignedBytesHash(text));
    // One byte 0xFF XORs 0xFFFFFFFF into the basis before the multiply.
    uint32_t hash = (2166136261u ^ 0xFFFFFFFFu) * 16777619u;
    hash += hash << 13;
    hash ^= hash >> 7;
    hash += hash << 3;
    hash ^= hash >> 17;
    hash += hash << 5;
    EXPECT_EQ(FNV1aHashString("\xFF"), hash);
}
} // namespace
