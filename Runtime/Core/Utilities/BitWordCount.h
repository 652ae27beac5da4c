#pragma once
// The number of 32-bit words that hold a bit count: (bits + 31) >> 5.
//
//     std::vector<uint32_t> words(GetBitWordCount(transformCount));

#include <cstdint>

inline constexpr uint32_t GetBitWordCount(uint32_t bits)
{
    return static_cast<uint32_t>((static_cast<uint64_t>(bits) + 31) >> 5);
}
