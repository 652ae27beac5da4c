#pragma once
// UTF-8 <-> UTF-16 conversion into caller buffers; nothing is allocated.
//
//     char16_t units[64];                         // one unit per input byte always suffices
//     int32_t count;
//     if (ConvertUTF8ToUTF16(text, length, units, &count)) ...
//
//     char bytes[4 * 64];                         // four bytes per unit always suffice
//     ConvertUTF16ToUTF8(units, count, bytes, sizeof(bytes), &length);

#include <cstdint>

// Decodes UTF-8. Code points above U+FFFF become surrogate pairs. A sequence that is not
// well-formed UTF-8 (a stray continuation byte, an overlong form, an encoded surrogate, a
// value above U+10FFFF, a 5- or 6-byte form, a lead byte followed by a byte that is not a
// continuation byte) fails the whole call: false, *outUnitCount 0. Only a sequence cut off
// by the end of the input, whose bytes so far could still begin a well-formed sequence
// (E2 9A, F0 9F 9A), ends the conversion: true with the units before it. Bytes at the end
// that nothing could complete (C0, F5, E0 80, ED A0) fail like any other invalid sequence.
// `output` must hold `length` units.
bool ConvertUTF8ToUTF16(const char* bytes, int32_t length, char16_t* output, int32_t* outUnitCount);

// Encodes UTF-16: a high surrogate followed by a low one becomes one code point; an
// unpaired surrogate is encoded as its own value (3 bytes), so script strings that carry
// one survive a round trip through bytes. Stops, still successfully, before a code point
// that does not fit in `capacity` bytes. No terminator is written.
bool ConvertUTF16ToUTF8(const char16_t* units, int32_t count, char* output, int32_t capacity, int32_t* outLength);
