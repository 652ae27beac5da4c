#pragma once
// The standard CRC-32 (zlib's: reflected polynomial 0xEDB88320, register starting at all ones,
// complemented at the end). Names of animated attributes, property paths and archive checks all
// use this one.
//
//     uint32_t hash = CRC32("GravityWeight");
//     uint32_t crc = CRC32Begin();                       // streamed in pieces
//     crc = CRC32Update(crc, header, headerSize);
//     crc = CRC32Update(crc, body, bodySize);
//     uint32_t whole = CRC32End(crc);
//     uint32_t path = CRC32Append(CRC32("Hips"), "/", 1); // extend a finished CRC, as zlib's crc32

#include <cstddef>
#include <cstdint>

// The 256-entry byte table, built once on first use (safe from any thread).
const uint32_t* CRC32Table();

inline uint32_t CRC32Begin()
{
    return 0xFFFFFFFFu;
}
// Runs the register over size bytes.
uint32_t CRC32Update(uint32_t crc, const void* data, size_t size);
inline uint32_t CRC32End(uint32_t crc)
{
    return ~crc;
}
// The same three steps under the names the command-line and checksum utilities give them.
inline uint32_t Crc32Begin()
{
    return CRC32Begin();
}
inline uint32_t Crc32Update(uint32_t crc, const void* data, size_t size)
{
    return CRC32Update(crc, data, size);
}
inline uint32_t Crc32Finish(uint32_t crc)
{
    return CRC32End(crc);
}
// The CRC of the bytes that gave `previous` followed by these bytes.
inline uint32_t CRC32Append(uint32_t previous, const void* data, size_t size)
{
    return CRC32End(CRC32Update(~previous, data, size));
}
inline uint32_t CRC32(const void* data, size_t size)
{
    return CRC32End(CRC32Update(CRC32Begin(), data, size));
}
// The CRC of a zero-terminated text without its terminator; null counts as empty.
uint32_t CRC32(const char* text);
