#pragma once
// Texts on a bit stream: a 16-bit byte count followed by the bytes, cut to fit the limit. The
// limit counts the terminator the reader's buffer needs, so at most `limit - 1` bytes travel;
// a reader refuses a count it could not hold or that runs past the stream.

#include "Kits/NetworkingKit/BitStream.h"

#include <string>

namespace netkit
{
class TextCompressor
{
public:
    static constexpr unsigned kMaxLimit = 65536;
    static void EncodeString(const std::string& text, unsigned limit, BitStream& stream);
    static bool DecodeString(std::string& text, unsigned limit, BitStream& stream);
};
} // namespace netkit
