#pragma once
// The MD5 digest of a block of bytes (checksums of cached downloads and of the analytics
// client's payloads; not for security).
//
//     uint8_t digest[16];
//     ComputeMD5(data, size, digest);

#include <cstddef>
#include <cstdint>

// Writes the 16-byte digest; true (false only for a null output, or null data with a size).
bool ComputeMD5(const void* data, size_t length, uint8_t* outDigest);
