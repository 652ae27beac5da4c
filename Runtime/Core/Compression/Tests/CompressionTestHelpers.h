#pragma once
// Test helpers: deterministic data to compress, and LZMA blocks as the engine stores them
// (5 property bytes, then the stream) made with the LZMA SDK's encoder.

#include <cstddef>
#include <cstdint>
#include <vector>

// Compresses well but not trivially.
std::vector<uint8_t> MakeCompressibleData(size_t size, uint32_t seed);
// Does not compress.
std::vector<uint8_t> MakeRandomData(size_t size, uint32_t seed);

// Empty when the encoder fails.
std::vector<uint8_t> EncodeLzmaBlock(const std::vector<uint8_t>& data, uint32_t dictionarySize, bool endMark);
