#pragma once
// SpookyHash version 2: a fast 128-bit non-cryptographic hash. The two words are the seeds
// on entry and receive the two halves of the hash; passing them again chains the hash over
// several pieces.
//
//     uint64_t h1 = 0, h2 = 0;
//     SpookyHash::Hash128(data, size, &h1, &h2);

#include <cstddef>
#include <cstdint>

class SpookyHash
{
public:
    static void Hash128(const void* message, size_t length, uint64_t* hash1, uint64_t* hash2);

    static uint64_t Hash64(const void* message, size_t length, uint64_t seed)
    {
        uint64_t hash1 = seed;
        Hash128(message, length, &hash1, &seed);
        return hash1;
    }

    static uint32_t Hash32(const void* message, size_t length, uint32_t seed)
    {
        uint64_t hash1 = seed, hash2 = seed;
        Hash128(message, length, &hash1, &hash2);
        return static_cast<uint32_t>(hash1);
    }

private:
    // Inputs shorter than this take the short path.
    static constexpr size_t kBufferSize = 192;
    static void Short(const void* message, size_t length, uint64_t* hash1, uint64_t* hash2);
};
