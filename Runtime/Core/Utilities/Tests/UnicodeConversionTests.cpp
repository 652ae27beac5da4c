#include "Runtime/Core/Utilities/UnicodeConversion.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <string>
#include <vector>

namespace
{
// Converts with an output buffer of exactly one unit per byte (the documented need).
bool ToUTF16(const std::string& bytes, std::u16string& out)
{
    std::vector<char16_t> units(bytes.size());
    int32_t count = -1;
    const bool ok = ConvertUTF8ToUTF16(bytes.data(), static_cast<int32_t>(bytes.size()), units.data(), &count);
    EXPECT_GE(count, 0);
    EXPECT_LE(static_cast<size_t>(count), bytes.size());
    out.assign(units.data(), units.data() + count);
    return ok;
}

std::string ToUTF8(const std::u16string& units, int32_t capacity = -1)
{
    std::vector<char> bytes(capacity < 0 ? units.size() * 4 : static_cast<size_t>(capacity));
    int32_t length = -1;
    EXPECT_TRUE(ConvertUTF16ToUTF8(units.data(), static_cast<int32_t>(units.size()), bytes.data(),
                                   static_cast<int32_t>(bytes.size()), &length));
    return std::string(bytes.data(), static_cast<size_t>(length));
}
}

TEST(UnicodeConversion, DecodesUTF8)
{
    struct Case
    {
        const char* utf8;
        std::u16string utf16;
    };
    const Case cases[] = {
        {"", u""},
        {"Fleet", u"Fleet"},
        {"\x7f", u"\x7f"},
        {"\xC2\x80\xDF\xBF", u"\u0080\u07FF"},         // 2-byte range ends
        {"\xE0\xA0\x80\xEF\xBF\xBF", u"\u0800\uFFFF"}, // 3-byte range ends
        {"\xED\x9F\xBF\xEE\x80\x80", u"\uD7FF\uE000"}, // around the surrogates
        {"Sch\xC3\xB6n \xE2\x9A\x93", u"Sch\u00F6n \u2693"},
        {"\xF0\x9F\x9A\xA2", u"\U0001F6A2"},                           // a surrogate pair
        {"\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", u"\U00010000\U0010FFFF"}, // 4-byte range ends
        {"a\xF0\x9F\x8C\x8A"
         "b",
         u"a\U0001F30Ab"},
    };
    for (const Case& c : cases)
    {
        std::u16string out;
        EXPECT_TRUE(ToUTF16(c.utf8, out)) << c.utf8;
        EXPECT_EQ(out, c.utf16) << c.utf8;
    }
    EXPECT_EQ(std::u16string(u"\U0001F6A2").size(), 2u);
}

TEST(UnicodeConversion, InvalidUTF8FailsTheWholeCall)
{
    const char* const invalid[] = {
        "\x80", // stray continuation byte
        "ab\xBF"
        "cd",
        "\xC0\xAF", // overlong '/'
        "\xC1\xBF",
        "\xE0\x9F\xBF",     // overlong 3-byte
        "\xF0\x8F\xBF\xBF", // overlong 4-byte
        "\xED\xA0\x80",     // encoded high surrogate
        "\xED\xBF\xBF",     // encoded low surrogate
        "\xF4\x90\x80\x80", // above U+10FFFF
        "\xF5\x80\x80\x80",
        "\xF8\x88\x80\x80\x80", // 5-byte form
        "\xFC\x84\x80\x80\x80\x80",
        "\xC3"
        "A", // continuation missing
        "\xE2\x9A"
        "A",
        "\xFE"
        "12345", // never valid
    };
    for (const char* text : invalid)
    {
        std::u16string out;
        const std::string bytes(text);
        EXPECT_FALSE(ToUTF16(bytes, out)) << testing::PrintToString(bytes);
        EXPECT_TRUE(out.empty());
    }
}

TEST(UnicodeConversion, SequenceCutOffAtTheEndStopsThere)
{
    struct Case
    {
        const char* utf8;
        std::u16string utf16;
    };
    const Case cases[] = {
        {"ab\xC3", u"ab"},
        {"ab\xE2\x9A", u"ab"},
        {"\xF0\x9F\x9A", u""},
        {"a\xF4\x8F", u"a"},
    };
    for (const Case& c : cases)
    {
        std::u16string out;
        EXPECT_TRUE(ToUTF16(c.utf8, out)) << c.utf8;
        EXPECT_EQ(out, c.utf16);
    }
}

TEST(UnicodeConversion, BytesNearTheEndThatCannotBeCompletedFail)
{
    const char* const invalid[] = {
        "a\xE0"
        "b", // a lead broken by a byte that is not a continuation: "b" must not vanish
        "a\xF0\x9F"
        "b",
        "\xE2"
        "a",
        "ab\xC0", // overlong whatever follows
        "ab\xC1",
        "ab\xE0\x80",
        "ab\xF0\x8F",
        "ab\xED\xA0", // a surrogate whatever follows
        "ab\xF4\x90", // above U+10FFFF whatever follows
        "ab\xF5",
        "ab\xF8\x88", // 5-byte form
        "ab\xFF",
    };
    for (const char* text : invalid)
    {
        std::u16string out;
        const std::string bytes(text);
        EXPECT_FALSE(ToUTF16(bytes, out)) << testing::PrintToString(bytes);
        EXPECT_TRUE(out.empty());
    }
}

namespace
{
// glibc's UTF-8 decoder as the reference. What ConvertUTF8ToUTF16 must give for an input, from
// one iconv call over all of it:
//   - iconv converts every byte: true and iconv's units.
//   - iconv stops with EILSEQ (an invalid sequence, wherever it is): false and no units.
//   - iconv stops with EINVAL (an incomplete sequence at the end): glibc does not ask whether
//     the tail could still be completed, so the tail is looked up among the proper prefixes of
//     the UTF-8 forms of all scalar values, as iconv encodes them. A prefix is a sequence cut
//     off by the end: true with the units iconv gave before it. Anything else (E0 80, F5, C0)
//     can never become well-formed: false and no units.
class IconvReference
{
public:
    IconvReference() : m_Decode(iconv_open("UTF-16LE", "UTF-8")), m_Prefixes(kTableSize, false)
    {
        iconv_t encode = iconv_open("UTF-8", "UTF-32LE");
        if (m_Decode == reinterpret_cast<iconv_t>(-1) || encode == reinterpret_cast<iconv_t>(-1))
            return;
        for (uint32_t cp = 0; cp <= 0x10FFFF; ++cp)
        {
            if (cp >= 0xD800 && cp <= 0xDFFF)
                continue;
            uint8_t in[4] = {uint8_t(cp), uint8_t(cp >> 8), uint8_t(cp >> 16), 0};
            char out[8];
            char* inPtr = reinterpret_cast<char*>(in);
            char* outPtr = out;
            size_t inLeft = 4, outLeft = sizeof(out);
            if (iconv(encode, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1))
                return;
            const size_t length = sizeof(out) - outLeft;
            for (size_t k = 1; k < length; ++k)
                m_Prefixes[Key(reinterpret_cast<const uint8_t*>(out), k)] = true;
        }
        iconv_close(encode);
        m_Ready = true;
    }
    ~IconvReference()
    {
        if (m_Decode != reinterpret_cast<iconv_t>(-1))
            iconv_close(m_Decode);
    }

    bool Ready() const { return m_Ready; }

    bool Decode(const uint8_t* bytes, int length, char16_t* units, int32_t& count)
    {
        char in[4];
        std::memcpy(in, bytes, length);
        char out[16];
        char* inPtr = in;
        char* outPtr = out;
        size_t inLeft = length, outLeft = sizeof(out);
        iconv(m_Decode, nullptr, nullptr, nullptr, nullptr);
        const bool failed = iconv(m_Decode, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1);
        const int error = errno;
        count = static_cast<int32_t>((sizeof(out) - outLeft) / 2);
        std::memcpy(units, out, count * 2);
        if (!failed)
            return true;
        if (error == EINVAL && m_Prefixes[Key(bytes + (length - inLeft), inLeft)])
            return true;
        count = 0;
        return false;
    }

private:
    // Prefixes of 1, 2 and 3 bytes in consecutive ranges of one table.
    static constexpr size_t kTableSize = 0x100 + 0x10000 + 0x1000000;
    static size_t Key(const uint8_t* bytes, size_t length)
    {
        size_t packed = 0;
        for (size_t i = 0; i < length; ++i)
            packed = (packed << 8) | bytes[i];
        return packed + (length >= 2 ? 0x100 : 0) + (length >= 3 ? 0x10000 : 0);
    }

    iconv_t m_Decode;
    std::vector<bool> m_Prefixes;
    bool m_Ready = false;
};
}

// Every input of 1 to 3 bytes against the reference: catches valid characters dropped after a
// broken sequence and failures reported as success.
TEST(UnicodeConversion, AgreesWithIconvOnEveryInputOfUpToThreeBytes)
{
    IconvReference reference;
    ASSERT_TRUE(reference.Ready()) << "iconv cannot convert between UTF-8, UTF-16LE and UTF-32LE";
    int mismatches = 0;
    for (int length = 1; length <= 3; ++length)
    {
        const uint32_t inputCount = 1u << (8 * length);
        for (uint32_t n = 0; n < inputCount; ++n)
        {
            uint8_t bytes[3];
            for (int i = 0; i < length; ++i)
                bytes[i] = static_cast<uint8_t>(n >> (8 * (length - 1 - i)));
            char16_t expected[4];
            int32_t expectedCount = 0;
            const bool expectedOk = reference.Decode(bytes, length, expected, expectedCount);

            char16_t actual[3] = {0xAAAA, 0xAAAA, 0xAAAA};
            int32_t actualCount = -1;
            const bool actualOk =
                ConvertUTF8ToUTF16(reinterpret_cast<const char*>(bytes), length, actual, &actualCount);
            const bool same = actualOk == expectedOk && actualCount == expectedCount &&
                              std::memcmp(actual, expected, expectedCount * sizeof(char16_t)) == 0;
            if (!same && ++mismatches <= 10)
            {
                ADD_FAILURE() << "input " << testing::PrintToString(std::string(reinterpret_cast<char*>(bytes), length))
                              << ": " << (actualOk ? "true" : "false") << " with " << actualCount
                              << " units, iconv gives " << (expectedOk ? "true" : "false") << " with " << expectedCount
                              << " units";
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(UnicodeConversion, EncodesUTF16)
{
    struct Case
    {
        std::u16string utf16;
        const char* utf8;
    };
    const Case cases[] = {
        {u"", ""},
        {u"Fleet \u00F6\u2693", "Fleet \xC3\xB6\xE2\x9A\x93"},
        {u"\U0001F6A2x", "\xF0\x9F\x9A\xA2x"},
        {u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
        {std::u16string(1, char16_t(0xD800)) + u"x", "\xED\xA0\x80x"}, // unpaired high surrogate
        {std::u16string(1, char16_t(0xDC00)), "\xED\xB0\x80"},         // unpaired low surrogate
        {std::u16string(u"a") + char16_t(0xDBFF), "a\xED\xAF\xBF"},    // high surrogate at the end
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToUTF8(c.utf16), c.utf8);
}

TEST(UnicodeConversion, EncodingStopsBeforeACodePointThatDoesNotFit)
{
    EXPECT_EQ(ToUTF8(u"ab\u2693", 4), "ab");
    EXPECT_EQ(ToUTF8(u"ab\u2693", 5), "ab\xE2\x9A\x93");
    EXPECT_EQ(ToUTF8(u"a\U0001F6A2", 4), "a");
    EXPECT_EQ(ToUTF8(u"abc", 0), "");
}

TEST(UnicodeConversion, RoundTripsEveryScalarValueRange)
{
    std::u16string all;
    for (uint32_t cp = 1; cp <= 0x10FFFF; cp += (cp < 0x800 ? 1 : 97))
    {
        if (cp >= 0xD800 && cp <= 0xDFFF)
            continue;
        if (cp > 0xFFFF)
        {
            all += char16_t(0xD800 + ((cp - 0x10000) >> 10));
            all += char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
        }
        else
            all += char16_t(cp);
    }
    std::u16string back;
    ASSERT_TRUE(ToUTF16(ToUTF8(all), back));
    EXPECT_EQ(back, all);
}
