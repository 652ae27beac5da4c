#pragma once
// UTF-8 <-> UTF-16 conversion of the runtime. Malformed input becomes U+FFFD; nothing throws.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace scriptrt
{

// Length of the leading run of ASCII bytes (each converts to one unit of the same value).
size_t AsciiPrefixLength(std::string_view utf8);
// Number of UTF-16 units the UTF-8 text converts to.
size_t Utf16LengthOfUtf8(std::string_view utf8);
// Writes the UTF-16 form of `utf8` into `out` (room for Utf16LengthOfUtf8 units); returns units written.
size_t Utf8ToUtf16(std::string_view utf8, char16_t* out);
// Writes the UTF-8 form of `count` units into `out`, which needs 3 * count bytes at most
// (a surrogate pair takes 4 bytes for 2 units); returns bytes written.
size_t Utf16ToUtf8(const char16_t* units, size_t count, char* out);

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view units);

} // namespace scriptrt
