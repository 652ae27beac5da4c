#include "Kits/NetworkingKit/BitStream.h"
#include "Kits/NetworkingKit/TextCompressor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using netkit::BitStream;
using netkit::TextCompressor;

namespace
{
std::string Bits(const BitStream& stream)
{
    std::string text;
    BitStream copy = stream;
    copy.ResetReadPointer();
    bool bit = false;
    while (copy.ReadBit(bit))
        text += bit ? '1' : '0';
    return text;
}
} // namespace

TEST(BitStream, WritesMostSignificantBitFirstWithoutAlignment)
{
    struct Case
    {
        const char* name;
        void (*write)(BitStream&);
        std::vector<uint8_t> bytes;
        size_t bits;
    };
    const Case cases[] = {
        {"one bit", [](BitStream& s) { s.Write(true); }, {0x80}, 1},
        {"uint16 big-endian", [](BitStream& s) { s.Write(uint16_t(0x1234)); }, {0x12, 0x34}, 16},
        {"int32 -2", [](BitStream& s) { s.Write(int32_t(-2)); }, {0xFF, 0xFF, 0xFF, 0xFE}, 32},
        {"bit then byte straddles",
         [](BitStream& s) {
             s.Write(true);
             s.Write(uint8_t(0xFF));
         },
         {0xFF, 0x80},
         9},
        {"float 1.0", [](BitStream& s) { s.Write(1.0f); }, {0x3F, 0x80, 0x00, 0x00}, 32},
        {"double 1.0", [](BitStream& s) { s.Write(1.0); }, {0x3F, 0xF0, 0, 0, 0, 0, 0, 0}, 64},
        {"3 bits then uint32",
         [](BitStream& s) {
             s.WriteBits(5, 3);
             s.Write(uint32_t(0x80000001));
         },
         {0xB0, 0x00, 0x00, 0x00, 0x20},
         35},
        {"uint64", [](BitStream& s) { s.Write(uint64_t(0x0102030405060708ull)); }, {1, 2, 3, 4, 5, 6, 7, 8}, 64},
    };
    for (const Case& c : cases)
    {
        BitStream s;
        c.write(s);
        EXPECT_EQ(s.Bytes(), c.bytes) << c.name;
        EXPECT_EQ(s.BitCount(), c.bits) << c.name;
    }
}

TEST(BitStream, ReadsBackMixedValuesAtAnyOffset)
{
    for (unsigned lead = 0; lead < 8; ++lead)
    {
        BitStream s;
        s.WriteBits(0x55, lead);
        s.Write(int16_t(-12345));
        s.Write(false);
        s.Write(3.25f);
        s.Write(uint64_t(0xDEADBEEFCAFEF00Dull));
        const uint8_t raw[3] = {0xA1, 0xB2, 0xC3};
        s.WriteBitsFrom(raw, 20);

        uint64_t skipped = 0;
        int16_t i16 = 0;
        bool b = true;
        float f = 0;
        uint64_t u64 = 0;
        uint8_t back[3] = {};
        ASSERT_TRUE(s.ReadBits(skipped, lead));
        ASSERT_TRUE(s.Read(i16));
        ASSERT_TRUE(s.Read(b));
        ASSERT_TRUE(s.Read(f));
        ASSERT_TRUE(s.Read(u64));
        ASSERT_TRUE(s.ReadBitsTo(back, 20));
        EXPECT_EQ(i16, -12345) << lead;
        EXPECT_FALSE(b);
        EXPECT_EQ(f, 3.25f);
        EXPECT_EQ(u64, 0xDEADBEEFCAFEF00Dull);
        EXPECT_EQ(back[0], 0xA1);
        EXPECT_EQ(back[1], 0xB2);
        EXPECT_EQ(back[2], 0xC0) << "the last partial byte is padded with zeros";
        EXPECT_EQ(s.BitsLeft(), 0u);
    }
}

TEST(BitStream, AReadThatDoesNotFitChangesNothing)
{
    BitStream s;
    s.WriteBits(0x3, 2);
    s.Write(uint8_t(0xAB));
    uint32_t value = 77;
    EXPECT_FALSE(s.Read(value));
    EXPECT_EQ(value, 77u);
    EXPECT_EQ(s.ReadBit(), 0u);
    uint8_t out[2] = {};
    EXPECT_FALSE(s.ReadBitsTo(out, 11));
    EXPECT_FALSE(s.IgnoreBits(11));
    EXPECT_TRUE(s.IgnoreBits(10));
    bool bit = false;
    EXPECT_FALSE(s.ReadBit(bit));
}

TEST(BitStream, SetBitCountDropsTheTail)
{
    const uint8_t raw[2] = {0xFF, 0xFF};
    BitStream s(raw, 2);
    s.SetBitCount(9);
    EXPECT_EQ(Bits(s), "111111111");
    EXPECT_EQ(s.Bytes(), (std::vector<uint8_t>{0xFF, 0x80}));
}

TEST(TextCompressor, RoundTripsAndRefusesWhatItCannotHold)
{
    BitStream s;
    s.Write(true); // off the byte boundary
    TextCompressor::EncodeString("hello", 4096, s);
    TextCompressor::EncodeString(std::string(5000, 'x'), 4096, s);
    TextCompressor::EncodeString("", 4096, s);
    bool lead = false;
    s.Read(lead);
    std::string a, b, c;
    ASSERT_TRUE(TextCompressor::DecodeString(a, 4096, s));
    ASSERT_TRUE(TextCompressor::DecodeString(b, 4096, s));
    ASSERT_TRUE(TextCompressor::DecodeString(c, 4096, s));
    EXPECT_EQ(a, "hello");
    EXPECT_EQ(b.size(), 4095u) << "the limit counts the reader's terminator";
    EXPECT_TRUE(c.empty());

    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        unsigned limit;
    };
    const Case bad[] = {
        {"count past the stream", {0x00, 0x05, 'a', 'b'}, 4096},
        {"count over the limit", {0x00, 0x03, 'a', 'b', 'c'}, 3},
        {"cut count", {0x00}, 4096},
    };
    for (const Case& c : bad)
    {
        BitStream in(c.bytes.data(), c.bytes.size());
        std::string text = "old";
        EXPECT_FALSE(TextCompressor::DecodeString(text, c.limit, in)) << c.name;
        EXPECT_EQ(in.ReadBit(), 0u) << c.name;
    }
}
