#include "Runtime/Core/Utilities/MurmurHash.h"

#include <cstring>

namespace
{
uint64_t Load64(const unsigned char* p)
{
    uint64_t v;
    std::memcpy(&v, p, sizeof(v)); // unaligned input is allowed; the host is little-endian
    return v;
}
uint32_t Load32(const unsigned char* p)
{
    uint32_t v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

constexpr uint32_t kM32 = 0x5bd1e995u;
constexpr int kR32 = 24;

inline void Mix(uint32_t& h, uint32_t k)
{
    k *= kM32;
    k ^= k >> kR32;
    k *= kM32;
    h *= kM32;
    h ^= k;
}
} // namespace

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the hashes read their input little-endian");

uint64_t MurmurHash64A(const void* data, size_t length, uint64_t seed)
{
    constexpr uint64_t m = 0xc6a4a7935bd1e995ull;
    constexpr int r = 47;
    const unsigned char* p = static_cast<const unsigned char*>(data);
    uint64_t h = seed ^ (uint64_t(length) * m);

    for (size_t blocks = length / 8; blocks > 0; --blocks, p += 8)
    {
        uint64_t k = Load64(p);
        k *= m;
        k ^= k >> r;
        k *= m;
        h ^= k;
        h *= m;
    }

    size_t tail = length & 7;
    if (tail)
    {
        for (size_t i = tail; i > 0; --i)
            h ^= uint64_t(p[i - 1]) << (8 * (i - 1));
        h *= m;
    }

    h ^= h >> r;
    h *= m;
    h ^= h >> r;
    return h;
}

uint32_t MurmurHash2A(const void* data, size_t length, uint32_t seed)
{
    const unsigned char* p = static_cast<const unsigned char*>(data);
    uint32_t h = seed;
    size_t remaining = length;
    for (; remaining >= 4; remaining -= 4, p += 4)
        Mix(h, Load32(p));

    uint32_t t = 0;
    for (size_t i = remaining; i > 0; --i)
        t ^= uint32_t(p[i - 1]) << (8 * (i - 1));
    Mix(h, t);
    Mix(h, uint32_t(length));

    h ^= h >> 13;
    h *= kM32;
    h ^= h >> 15;
    return h;
}
