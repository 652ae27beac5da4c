#pragma once
// UTF-8 checks for text that crosses into the platform's strings. A platform string always
// holds well-formed UTF-8; text that is not becomes the empty string, as a platform string
// made from bytes that do not decode is empty.
//
//     std::string name = plat::PlatformString(bytesFromOutside);   // "" when not UTF-8

#include <string>
#include <string_view>

namespace plat
{
// Well-formed UTF-8: no stray continuation bytes, overlong forms, encoded surrogates or values
// above U+10FFFF, and no sequence cut off at the end.
bool IsValidUtf8(std::string_view text);

// The text itself when it is well-formed UTF-8, else the empty string.
std::string PlatformString(std::string_view text);
} // namespace plat
