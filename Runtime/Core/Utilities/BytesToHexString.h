#pragma once
// A 16-byte digest (MD5, a UUID's bytes) as 32 lower-case hexadecimal digits, two per byte
// in byte order.
//
//     EngineString hex = BytesToHexString(digest);

#include <cstdint>

#include "Runtime/Core/Strings/EngineString.h"

EngineString BytesToHexString(const uint8_t (&bytes)[16]);
