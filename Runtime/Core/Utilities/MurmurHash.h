#pragma once
// The published MurmurHash2 variants: the 64-bit MurmurHash64A and the 32-bit incremental
// MurmurHash2A. Both read the input in little-endian order, so results match on any host.
//
//     uint32_t nameHash = MurmurHash2A(name, strlen(name), 0);
//     uint64_t key = MurmurHash64A(bytes, count, 0x1234);

#include <cstddef>
#include <cstdint>

uint64_t MurmurHash64A(const void* data, size_t length, uint64_t seed);
uint32_t MurmurHash2A(const void* data, size_t length, uint32_t seed);
