#include "Runtime/Core/Utilities/UnicodeConversion.h"

#include <gtest/gtest.h>

#include <cstring>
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
        {"\xC2\x80\xDF\xBF", u"\u0080\u07FF"},                       // 2-byte range ends
        {"\xE0\xA0\x80\xEF\xBF\xBF", u"\u0800\uFFFF"},               // 3-byte range ends
        {"\xED\x9F\xBF\xEE\x80\x80", u"\uD7FF\uE000"},               // around the surrogates
        {"Sch\xC3\xB6n \xE2\x9A\x93", u"Sch\u00F6n \u2693"},
        {"\xF0\x9F\x9A\xA2", u"\U0001F6A2"},                         // a surrogate pair
        {"\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", u"\U00010000\U0010FFFF"}, // 4-byte range ends
        {"a\xF0\x9F\x8C\x8A" "b", u"a\U0001F30Ab"},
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
        "\x80",                 // stray continuation byte
        "ab\xBF" "cd",
        "\xC0\xAF",             // overlong '/'
        "\xC1\xBF",
        "\xE0\x9F\xBF",         // overlong 3-byte
        "\xF0\x8F\xBF\xBF",     // overlong 4-byte
        "\xED\xA0\x80",         // encoded high surrogate
        "\xED\xBF\xBF",         // encoded low surrogate
        "\xF4\x90\x80\x80",     // above U+10FFFF
        "\xF5\x80\x80\x80",
        "\xF8\x88\x80\x80\x80", // 5-byte form
        "\xFC\x84\x80\x80\x80\x80",
        "\xC3" "A",             // continuation missing
        "\xE2\x9A" "A",
        "\xFE" "12345",         // never valid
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
    };
    for (const Case& c : cases)
    {
        std::u16string out;
        EXPECT_TRUE(ToUTF16(c.utf8, out)) << c.utf8;
        EXPECT_EQ(out, c.utf16);
    }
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
        {std::u16string(1, char16_t(0xD800)) + u"x", "\xED\xA0\x80x"},   // unpaired high surrogate
        {std::u16string(1, char16_t(0xDC00)), "\xED\xB0\x80"},           // unpaired low surrogate
        {std::u16string(u"a") + char16_t(0xDBFF), "a\xED\xAF\xBF"},      // high surrogate at the end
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
