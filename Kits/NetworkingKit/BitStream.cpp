#include "Kits/NetworkingKit/BitStream.h"

#include <cstring>

namespace netkit
{
BitStream::BitStream(const uint8_t* data, size_t byteCount)
{
    SetData(data, byteCount);
}

void BitStream::Reset()
{
    // The memory stays for the next use; the bytes written go back to zero.
    if (ByteCount() > 0)
        std::memset(m_Bytes.data(), 0, ByteCount());
    m_BitCount = 0;
    m_ReadBit = 0;
}

void BitStream::Reserve(size_t byteCount)
{
    if (byteCount <= m_Bytes.size())
        return;
    size_t grown = m_Bytes.size() < 64 ? 64 : m_Bytes.size() * 2;
    if (grown < byteCount)
        grown = byteCount;
    m_Bytes.resize(grown, 0);
}

void BitStream::SetData(const uint8_t* data, size_t byteCount)
{
    if (byteCount > 0 && data != nullptr)
        m_Bytes.assign(data, data + byteCount);
    else
        m_Bytes.clear();
    m_BitCount = m_Bytes.size() * 8;
    m_ReadBit = 0;
}

void BitStream::SetBitCount(size_t bitCount)
{
    if (bitCount >= m_BitCount)
        return;
    const size_t oldBytes = ByteCount();
    m_BitCount = bitCount;
    const size_t bytes = ByteCount();
    std::memset(m_Bytes.data() + bytes, 0, oldBytes - bytes);
    if (bitCount % 8 != 0)
        m_Bytes[bytes - 1] &= static_cast<uint8_t>(0xFF00u >> (bitCount % 8));
    if (m_ReadBit > m_BitCount)
        m_ReadBit = m_BitCount;
}

void BitStream::WriteBit(bool bit)
{
    Reserve(m_BitCount / 8 + 1);
    if (bit)
        m_Bytes[m_BitCount / 8] |= static_cast<uint8_t>(0x80u >> (m_BitCount % 8));
    ++m_BitCount;
}

void BitStream::WriteBits(uint64_t value, unsigned count)
{
    if (count == 0)
        return;
    if (count > 64)
        count = 64;
    if (count < 64)
        value &= (uint64_t(1) << count) - 1;
    const size_t newBitCount = m_BitCount + count;
    Reserve((newBitCount + 7) / 8);
    uint8_t* p = m_Bytes.data() + m_BitCount / 8;
    unsigned remaining = count;
    const unsigned offset = static_cast<unsigned>(m_BitCount % 8);
    if (offset != 0)
    {
        // The rest of the partly written byte first.
        const unsigned room = 8 - offset;
        const unsigned take = remaining < room ? remaining : room;
        const unsigned chunk = static_cast<unsigned>((value >> (remaining - take)) & ((1u << take) - 1));
        *p++ |= static_cast<uint8_t>(chunk << (room - take));
        remaining -= take;
    }
    while (remaining >= 8)
    {
        remaining -= 8;
        *p++ = static_cast<uint8_t>(value >> remaining);
    }
    if (remaining > 0)
        *p = static_cast<uint8_t>(value << (8 - remaining));
    m_BitCount = newBitCount;
}

void BitStream::WriteBitsFrom(const uint8_t* data, size_t bitCount)
{
    if (data == nullptr || bitCount == 0)
        return;
    if (m_BitCount % 8 == 0)
    {
        const size_t whole = bitCount / 8;
        Reserve(ByteCount() + whole + 1);
        std::memcpy(m_Bytes.data() + m_BitCount / 8, data, whole);
        m_BitCount += whole * 8;
        data += whole;
        bitCount -= whole * 8;
        if (bitCount > 0)
            WriteBits(static_cast<uint64_t>(data[0] >> (8 - bitCount)), static_cast<unsigned>(bitCount));
        return;
    }
    size_t i = 0;
    for (; i + 8 <= bitCount; i += 8)
        WriteBits(data[i / 8], 8);
    if (i < bitCount)
        WriteBits(static_cast<uint64_t>(data[i / 8] >> (8 - (bitCount - i))), static_cast<unsigned>(bitCount - i));
}

void BitStream::Write(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    WriteBits(bits, 32);
}

void BitStream::Write(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    WriteBits(bits, 64);
}

bool BitStream::ReadBit(bool& bit)
{
    if (m_ReadBit >= m_BitCount)
        return false;
    bit = (m_Bytes[m_ReadBit / 8] & (0x80u >> (m_ReadBit % 8))) != 0;
    ++m_ReadBit;
    return true;
}

bool BitStream::ReadBits(uint64_t& value, unsigned count)
{
    if (count > 64 || count > BitsLeft())
        return false;
    uint64_t result = 0;
    while (count > 0)
    {
        const size_t offset = m_ReadBit % 8;
        const unsigned room = 8 - static_cast<unsigned>(offset);
        const unsigned take = count < room ? count : room;
        const uint8_t byte = m_Bytes[m_ReadBit / 8];
        const uint8_t chunk = static_cast<uint8_t>((byte >> (room - take)) & ((1u << take) - 1));
        result = (result << take) | chunk;
        m_ReadBit += take;
        count -= take;
    }
    value = result;
    return true;
}

bool BitStream::ReadBitsTo(uint8_t* out, size_t bitCount)
{
    if (bitCount > BitsLeft() || (out == nullptr && bitCount > 0))
        return false;
    if (m_ReadBit % 8 == 0)
    {
        const size_t whole = bitCount / 8;
        if (whole > 0)
            std::memcpy(out, m_Bytes.data() + m_ReadBit / 8, whole);
        m_ReadBit += whole * 8;
        const size_t rest = bitCount - whole * 8;
        if (rest > 0)
        {
            uint64_t tail = 0;
            ReadBits(tail, static_cast<unsigned>(rest));
            out[whole] = static_cast<uint8_t>(tail << (8 - rest));
        }
        return true;
    }
    size_t i = 0;
    for (; i + 8 <= bitCount; i += 8)
    {
        uint64_t byte = 0;
        ReadBits(byte, 8);
        out[i / 8] = static_cast<uint8_t>(byte);
    }
    if (i < bitCount)
    {
        uint64_t tail = 0;
        const unsigned rest = static_cast<unsigned>(bitCount - i);
        ReadBits(tail, rest);
        out[i / 8] = static_cast<uint8_t>(tail << (8 - rest));
    }
    return true;
}

bool BitStream::Read(float& value)
{
    uint64_t raw = 0;
    if (!ReadBits(raw, 32))
        return false;
    const uint32_t bits = static_cast<uint32_t>(raw);
    std::memcpy(&value, &bits, 4);
    return true;
}

bool BitStream::Read(double& value)
{
    uint64_t raw = 0;
    if (!ReadBits(raw, 64))
        return false;
    std::memcpy(&value, &raw, 8);
    return true;
}

bool BitStream::IgnoreBits(size_t count)
{
    if (count > BitsLeft())
        return false;
    m_ReadBit += count;
    return true;
}
} // namespace netkit
