#pragma once
// A bit-exact stream: bits go most significant first with no byte alignment, and every multi-byte
// value travels big-endian. Reads never run past the written bits: a read that does not fit
// answers false and leaves both the value and the read position untouched.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace netkit
{
class BitStream
{
public:
    BitStream() = default;
    // A copy of `byteCount` bytes, read from the start.
    BitStream(const uint8_t* data, size_t byteCount);

    void Reset();
    void ResetReadPointer() { m_ReadBit = 0; }
    void SetReadBit(size_t bit) { m_ReadBit = bit <= m_BitCount ? bit : m_BitCount; }
    // Replaces the contents with a copy of the bytes; the read position goes to the start.
    void SetData(const uint8_t* data, size_t byteCount);
    // Bits beyond `bitCount` are dropped (a stream over a partial last byte).
    void SetBitCount(size_t bitCount);

    void WriteBit(bool bit);
    // The low `count` bits of `value` (count up to 64), the highest of them first.
    void WriteBits(uint64_t value, unsigned count);
    // Bits of `data` from its first byte's most significant bit on.
    void WriteBitsFrom(const uint8_t* data, size_t bitCount);
    void WriteBytes(const uint8_t* data, size_t byteCount) { WriteBitsFrom(data, byteCount * 8); }
    void Write(bool value) { WriteBit(value); }
    void Write(uint8_t value) { WriteBits(value, 8); }
    void Write(int8_t value) { WriteBits(static_cast<uint8_t>(value), 8); }
    void Write(uint16_t value) { WriteBits(value, 16); }
    void Write(int16_t value) { WriteBits(static_cast<uint16_t>(value), 16); }
    void Write(uint32_t value) { WriteBits(value, 32); }
    void Write(int32_t value) { WriteBits(static_cast<uint32_t>(value), 32); }
    void Write(uint64_t value) { WriteBits(value, 64); }
    void Write(int64_t value) { WriteBits(static_cast<uint64_t>(value), 64); }
    void Write(float value);
    void Write(double value);

    bool ReadBit(bool& bit);
    bool ReadBits(uint64_t& value, unsigned count);
    // Copies `bitCount` bits into `out` (rounded up to whole bytes, the last one padded with 0).
    bool ReadBitsTo(uint8_t* out, size_t bitCount);
    bool ReadBytes(uint8_t* out, size_t byteCount) { return ReadBitsTo(out, byteCount * 8); }
    bool Read(bool& value) { return ReadBit(value); }
    bool Read(uint8_t& value) { return ReadTyped(value, 8); }
    bool Read(int8_t& value) { return ReadTyped(value, 8); }
    bool Read(uint16_t& value) { return ReadTyped(value, 16); }
    bool Read(int16_t& value) { return ReadTyped(value, 16); }
    bool Read(uint32_t& value) { return ReadTyped(value, 32); }
    bool Read(int32_t& value) { return ReadTyped(value, 32); }
    bool Read(uint64_t& value) { return ReadTyped(value, 64); }
    bool Read(int64_t& value) { return ReadTyped(value, 64); }
    bool Read(float& value);
    bool Read(double& value);
    bool IgnoreBits(size_t count);

    size_t BitCount() const { return m_BitCount; }
    size_t ByteCount() const { return (m_BitCount + 7) / 8; }
    size_t ReadBit() const { return m_ReadBit; }
    size_t BitsLeft() const { return m_BitCount - m_ReadBit; }
    const uint8_t* Data() const { return m_Bytes.data(); }
    // A copy of the written bytes.
    std::vector<uint8_t> Bytes() const { return std::vector<uint8_t>(m_Bytes.begin(), m_Bytes.begin() + ByteCount()); }

private:
    template<typename T>
    bool ReadTyped(T& value, unsigned count)
    {
        uint64_t raw = 0;
        if (!ReadBits(raw, count))
            return false;
        value = static_cast<T>(raw);
        return true;
    }

    // Grows ahead of the written bits; every byte past them is zero, so writes only OR bits in.
    void Reserve(size_t byteCount);
    std::vector<uint8_t> m_Bytes;
    size_t m_BitCount = 0;
    size_t m_ReadBit = 0;
};
} // namespace netkit
