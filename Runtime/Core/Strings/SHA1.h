#pragma once
// The SHA-1 digest of a byte buffer as 40 lower-case hexadecimal characters.
//
//     std::string digest = ComputeSHA1Hex(bytes, size);

#include <cstddef>
#include <string>

std::string ComputeSHA1Hex(const void* data, size_t length);
