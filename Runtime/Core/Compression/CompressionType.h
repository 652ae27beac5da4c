#pragma once
// Compression numbers of archive blocks. They are stored in files: never renumber.

#include <cstdint>

enum CompressionType : int32_t
{
    kCompressionNone = 0,
    kCompressionLzma = 1,
    kCompressionLz4 = 2,
    kCompressionLz4HC = 3, // decodes with the LZ4 decoder: the block format is the same
};

// Largest source or destination size the block codecs accept (0x7FFFFFFE).
constexpr uint64_t kMaxCompressionBlockSize = 2147483646;
