// Encodings (names, lookup, malformed input), Base64 and Convert's conversions.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ExpectThrown.h"

#include "scriptrt/BitConverter.h"
#include "scriptrt/Convert.h"
#include "scriptrt/Corlib.h"
#include "scriptrt/Encoding.h"

using namespace scriptrt;
using RtTest::ThrownText;
using System::Convert;
using System::String;
using System::Text::Encoding;

namespace
{

Ref<Array<uint8_t>> Bytes(std::string_view s)
{
    auto a = Array<uint8_t>::New(int64_t(s.size()));
    for (size_t i = 0; i < s.size(); ++i)
        (*a)[int64_t(i)] = uint8_t(s[i]);
    return a;
}

std::string Hex(const Ref<Array<uint8_t>>& a)
{
    std::string out;
    char buf[4];
    for (int64_t i = 0; i < a->get_LongLength(); ++i)
    {
        snprintf(buf, sizeof buf, "%02X ", (*a)[i]);
        out += buf;
    }
    return out;
}

} // namespace

TEST(Encoding, NamesAndLookup)
{
    EXPECT_EQ(Encoding::get_UTF8()->get_WebName()->ToUTF8(), "utf-8");
    EXPECT_EQ(Encoding::get_ASCII()->get_WebName()->ToUTF8(), "us-ascii");
    EXPECT_EQ(Encoding::GetEncoding("ISO-8859-1"_s)->get_WebName()->ToUTF8(), "iso-8859-1");
    EXPECT_EQ(Encoding::GetEncoding("Latin1"_s)->get_CodePage(), 28591);
    EXPECT_EQ(Encoding::GetEncoding("UTF-8"_s).get(), Encoding::get_UTF8().get());
    EXPECT_EQ(Encoding::GetEncoding(20127)->get_WebName()->ToUTF8(), "us-ascii");
    EXPECT_THAT(ThrownText([] { Encoding::GetEncoding("klingon"_s); }),
                testing::StartsWith("System.ArgumentException: "));
    EXPECT_THAT(ThrownText([] { Encoding::GetEncoding(437); }), testing::StartsWith("System.NotSupportedException: "));
    EXPECT_EQ(Hex(Encoding::get_UTF8()->GetPreamble()), "EF BB BF ");
}

TEST(Encoding, BytesBothWays)
{
    struct Case
    {
        Ref<Encoding> (*encoding)();
        std::u16string text;
        const char* bytes;
    };
    const Case cases[] = {
        {&Encoding::get_UTF8, u"h\u00e9\u20ac\U0001F600", "68 C3 A9 E2 82 AC F0 9F 98 80 "},
        {&Encoding::get_UTF8, std::u16string(1, char16_t(0xD800)), "EF BF BD "}, // lone surrogate
        {&Encoding::get_ASCII, u"a\u00e9\U0001F600", "61 3F 3F "},               // a pair falls back once
        {[] { return Encoding::GetEncoding("iso-8859-1"_s); }, u"\u00ff\u0100", "FF 3F "},
        {&Encoding::get_Unicode, u"A\u20ac", "41 00 AC 20 "},
        {&Encoding::get_BigEndianUnicode, u"A", "00 41 "},
        {&Encoding::get_UTF32, u"\U0001F600", "00 F6 01 00 "},
    };
    for (const Case& c : cases)
    {
        Ref<Encoding> e = c.encoding();
        Ref<String> s = String::FromUTF16(c.text);
        EXPECT_EQ(Hex(e->GetBytes(s)), c.bytes) << e->get_WebName()->ToUTF8();
        EXPECT_EQ(e->GetByteCount(s), e->GetBytes(s)->get_Length());
    }
    // Invalid UTF-8 decodes to U+FFFD; ASCII above 0x7F to '?'; Latin-1 byte for byte.
    EXPECT_EQ(Encoding::get_UTF8()
                  ->GetString(Bytes("a\xff"
                                    "b\xc3"))
                  ->View(),
              u"a\ufffdb\ufffd");
    EXPECT_EQ(Encoding::get_UTF8()->GetCharCount(Bytes("\xf0\x9f\x98\x80")), 2);
    EXPECT_EQ(Encoding::get_ASCII()->GetString(Bytes("a\xe9"))->ToUTF8(), "a?");
    EXPECT_EQ(Encoding::GetEncoding(28591)->GetString(Bytes("\xe9"))->View(), u"\u00e9");
    EXPECT_EQ(Encoding::get_Unicode()->GetString(Bytes(std::string_view("A\0\0\xd8", 4)))->View(), u"A\ufffd");
    // The strict form raises instead.
    Ref<Encoding> strict = System::Text::UTF8Encoding::New(false, true);
    EXPECT_THAT(ThrownText([&] { strict->GetString(Bytes("\xc0\xaf")); }),
                testing::StartsWith("System.Text.DecoderFallbackException: "));
    EXPECT_THAT(ThrownText([&] { strict->GetBytes(String::FromUTF16(std::u16string(1, char16_t(0xDC00)))); }),
                testing::StartsWith("System.Text.EncoderFallbackException: "));
    EXPECT_EQ(strict->GetPreamble()->get_Length(), 0);
}

TEST(Base64, RoundTripWhiteSpaceAndErrors)
{
    EXPECT_EQ(Convert::ToBase64String(Bytes("Man"))->ToUTF8(), "TWFu");
    EXPECT_EQ(Convert::ToBase64String(Bytes("Ma"))->ToUTF8(), "TWE=");
    EXPECT_EQ(Convert::ToBase64String(Bytes(""))->ToUTF8(), "");
    EXPECT_EQ(Hex(Convert::FromBase64String(" T W\r\nE= "_s)), "4D 61 ");
    std::string sixty(60, 'x');
    EXPECT_EQ(
        Convert::ToBase64String(Bytes(sixty), System::Base64FormattingOptions::InsertLineBreaks)->IndexOf("\r\n"_s),
        76);
    for (const char* bad : {"AAA", "A===", "AA=A", "AA*A", "=AAA", "AAAAA"})
        EXPECT_THAT(ThrownText([&] { Convert::FromBase64String(String::FromUTF8(bad)); }),
                    testing::StartsWith("System.FormatException: "))
            << bad;
}

TEST(Convert, Conversions)
{
    EXPECT_EQ(Convert::ToInt32(2.5), 2);
    EXPECT_EQ(Convert::ToInt32(3.5), 4);
    EXPECT_EQ(Convert::ToInt32(-2.5f), -2);
    EXPECT_EQ(Convert::ToInt32("  -12 "_s), -12);
    EXPECT_EQ(Convert::ToInt32(Ref<String>()), 0);
    EXPECT_EQ(Convert::ToInt32("ff"_s, 16), 255);
    EXPECT_EQ(Convert::ToInt32("0xFFFFFFFF"_s, 16), -1);
    EXPECT_EQ(Convert::ToByte("11111111"_s, 2), 255);
    EXPECT_EQ(Convert::ToString(int32_t(-1), 16)->ToUTF8(), "ffffffff");
    EXPECT_EQ(Convert::ToString(int16_t(5), 2)->ToUTF8(), "101");
    EXPECT_EQ(Convert::ToDouble("1,234.5"_s), 1234.5);
    EXPECT_TRUE(Convert::ToBoolean(" true "_s));
    EXPECT_TRUE(Convert::ToBoolean(0.1));
    EXPECT_EQ(Convert::ToChar(int32_t(65)), u'A');
    EXPECT_EQ(Convert::ToInt32(Box(int64_t(7))), 7);
    EXPECT_EQ(Convert::ToString(Box(1.5f))->ToUTF8(), "1.5");
    EXPECT_EQ(Convert::ToSingle(1e300), INFINITY);
    EXPECT_EQ(Convert::ToUInt64(1.8446744073709550e19), 18446744073709549568ull);
    EXPECT_EQ(Unbox<int16_t>(
                  Convert::ChangeType(Box(int32_t(12)), Ref<System::Type>(ClassGetTypeObject(ClassOf<int16_t>())))),
              12);
    const std::pair<const char*, void (*)()> errors[] = {
        {"System.OverflowException: ", [] { Convert::ToByte(int32_t(256)); }},
        {"System.OverflowException: ", [] { Convert::ToInt32(2147483647.5); }},
        {"System.OverflowException: ", [] { Convert::ToInt64(NAN); }},
        {"System.OverflowException: ", [] { Convert::ToUInt64(1.8446744073709552e19); }},
        {"System.OverflowException: ", [] { Convert::ToUInt32(int32_t(-1)); }},
        {"System.OverflowException: ", [] { Convert::ToByte("100000000"_s, 2); }},
        {"System.InvalidCastException: ", [] { Convert::ToDouble(u'x'); }},
        {"System.InvalidCastException: ", [] { Convert::ToChar(true); }},
        {"System.InvalidCastException: ", [] { Convert::ToInt32(Ref<System::Object>("x"_s->ToCharArray())); }},
        {"System.FormatException: ", [] { Convert::ToInt32("12x"_s); }},
        {"System.FormatException: ", [] { Convert::ToChar("ab"_s); }},
        {"System.FormatException: ", [] { Convert::ToInt32("12x"_s, 16); }},
        {"System.ArgumentException: ", [] { Convert::ToInt32("1"_s, 3); }},
        {"System.ArgumentException: ", [] { Convert::ToInt32("-1"_s, 16); }},
    };
    for (const auto& [expected, f] : errors)
        EXPECT_THAT(ThrownText(f), testing::StartsWith(expected)) << expected;
}

TEST(BitConverter, BytesBothWaysAndRanges)
{
    using System::BitConverter;
    EXPECT_EQ(Hex(BitConverter::GetBytes(int32_t(258))), "02 01 00 00 ");
    EXPECT_EQ(BitConverter::ToInt32(BitConverter::GetBytes(int32_t(-7)), 0), -7);
    EXPECT_EQ(BitConverter::ToSingle(BitConverter::GetBytes(1.5f), 0), 1.5f);
    EXPECT_EQ(BitConverter::ToString(Bytes("\x01\xab\xff"))->ToUTF8(), "01-AB-FF");
    EXPECT_EQ(BitConverter::ToString(Bytes(""))->ToUTF8(), "");
    EXPECT_EQ(BitConverter::Int64BitsToDouble(BitConverter::DoubleToInt64Bits(-0.0)), 0.0);
    EXPECT_THAT(ThrownText([] { BitConverter::ToInt32(Bytes("abc"), 0); }),
                testing::StartsWith("System.ArgumentException: "));
    EXPECT_THAT(ThrownText([] { BitConverter::ToInt16(Bytes("abc"), 3); }),
                testing::StartsWith("System.ArgumentOutOfRangeException: "));
}
