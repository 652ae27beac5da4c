#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Core/Utilities/MurmurHash.h"

namespace
{
// The published reference algorithms, written byte by byte.
uint64_t Reference64A(const unsigned char* key, int len, uint64_t seed)
{
    const uint64_t m = 0xc6a4a7935bd1e995ull;
    const int r = 47;
    uint64_t h = seed ^ (uint64_t(len) * m);
    int blocks = len / 8;
    for (int b = 0; b < blocks; ++b)
    {
        uint64_t k = 0;
        for (int i = 7; i >= 0; --i)
            k = (k << 8) | key[b * 8 + i];
        k *= m;
        k ^= k >> r;
        k *= m;
        h ^= k;
        h *= m;
    }
    const unsigned char* tail = key + blocks * 8;
    switch (len & 7)
    {
        case 7: h ^= uint64_t(tail[6]) << 48; [[fallthrough]];
        case 6: h ^= uint64_t(tail[5]) << 40; [[fallthrough]];
        case 5: h ^= uint64_t(tail[4]) << 32; [[fallthrough]];
        case 4: h ^= uint64_t(tail[3]) << 24; [[fallthrough]];
        case 3: h ^= uint64_t(tail[2]) << 16; [[fallthrough]];
        case 2: h ^= uint64_t(tail[1]) << 8; [[fallthrough]];
        case 1: h ^= uint64_t(tail[0]); h *= m;
    }
    h ^= h >> r;
    h *= m;
    h ^= h >> r;
    return h;
}

#define MMIX(h, k)   \
    {                \
        k *= m;      \
        k ^= k >> r; \
        k *= m;      \
        h *= m;      \
        h ^= k;      \
    }

uint32_t Reference2A(const unsigned char* data, int len, uint32_t seed)
{
    const uint32_t m = 0x5bd1e995;
    const int r = 24;
    uint32_t l = uint32_t(len);
    uint32_t h = seed;
    while (len >= 4)
    {
        uint32_t k = uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24;
        MMIX(h, k);
        data += 4;
        len -= 4;
    }
    uint32_t t = 0;
    switch (len)
    {
        case 3: t ^= uint32_t(data[2]) << 16; [[fallthrough]];
        case 2: t ^= uint32_t(data[1]) << 8; [[fallthrough]];
        case 1: t ^= data[0];
    }
    MMIX(h, t);
    MMIX(h, l);
    h ^= h >> 13;
    h *= m;
    h ^= h >> 15;
    return h;
}
} // namespace

TEST(MurmurHash, AgreesWithTheReferenceForEveryTailLengthAndSeed)
{
    unsigned char bytes[48];
    for (int i = 0; i < 48; ++i)
        bytes[i] = static_cast<unsigned char>(i * 37 + 0x91); // high bits set: no sign-extension slips
    for (uint64_t seed : {uint64_t(0), uint64_t(1), uint64_t(0x9747b28c), uint64_t(0xdeadbeefcafef00dull)})
        for (int len = 0; len <= 40; ++len)
        {
            EXPECT_EQ(MurmurHash64A(bytes, size_t(len), seed), Reference64A(bytes, len, seed)) << len;
            EXPECT_EQ(MurmurHash2A(bytes, size_t(len), uint32_t(seed)), Reference2A(bytes, len, uint32_t(seed))) << len;
            // Unaligned input gives the same result.
            EXPECT_EQ(MurmurHash64A(bytes + 1, size_t(len), seed), Reference64A(bytes + 1, len, seed)) << len;
            EXPECT_EQ(MurmurHash2A(bytes + 3, size_t(len), uint32_t(seed)), Reference2A(bytes + 3, len, uint32_t(seed)))
                << len;
        }
}

TEST(MurmurHash, EmptyInputAndSensitivity)
{
    EXPECT_EQ(MurmurHash64A("", 0, 0), 0u);
    EXPECT_EQ(MurmurHash2A("", 0, 0), 0u);
    EXPECT_NE(MurmurHash2A("ab", 2, 0), MurmurHash2A("ba", 2, 0));
    EXPECT_NE(MurmurHash64A("abcdefgh", 8, 0), MurmurHash64A("abcdefgh", 8, 1));
    // The length is mixed in: a zero byte more changes the hash.
    EXPECT_NE(MurmurHash2A("\0\0\0", 3, 0), MurmurHash2A("\0\0\0\0", 4, 0));
}
