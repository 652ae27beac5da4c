#include "Kits/NetworkingKit/TextCompressor.h"

namespace netkit
{
void TextCompressor::EncodeString(const std::string& text, unsigned limit, BitStream& stream)
{
    if (limit > kMaxLimit)
        limit = kMaxLimit;
    size_t count = limit == 0 ? 0 : limit - 1;
    if (text.size() < count)
        count = text.size();
    stream.Write(static_cast<uint16_t>(count));
    stream.WriteBytes(reinterpret_cast<const uint8_t*>(text.data()), count);
}

bool TextCompressor::DecodeString(std::string& text, unsigned limit, BitStream& stream)
{
    text.clear();
    if (limit > kMaxLimit)
        limit = kMaxLimit;
    const size_t start = stream.ReadBit();
    uint16_t count = 0;
    if (!stream.Read(count))
        return false;
    if (limit == 0 || count > limit - 1 || static_cast<size_t>(count) * 8 > stream.BitsLeft())
    {
        stream.SetReadBit(start);
        return false;
    }
    text.resize(count);
    if (count > 0)
        stream.ReadBytes(reinterpret_cast<uint8_t*>(&text[0]), count);
    return true;
}
} // namespace netkit
