#pragma once
// FNV1aHashString: a 32-bit hash of a zero-terminated text, FNV-1a over its bytes followed by a
// final mix that spreads the last bytes over every bit. Names looked up often (the input
// manager's axis names) are hashed once and compared by hash before their text.
//
//     const uint32_t hash = FNV1aHashString("Horizontal");
//
// Pure; any thread. Bytes 0x80-0xFF enter as sign-extended values, so texts with such bytes hash
// the same on every platform whatever the signedness of char.

#include <cstdint>

uint32_t FNV1aHashString(const char* text);
