#include "Runtime/Core/Strings/StringUtilities.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

TEST(StringUtilities, PrefixSuffixAndCaseFreeComparison)
{
    EXPECT_TRUE(StringStartsWith("Assets/file", "Assets/"));
    EXPECT_TRUE(StringStartsWith("abc", ""));
    EXPECT_FALSE(StringStartsWith("Ass", "Assets"));
    EXPECT_FALSE(StringStartsWith("assets/file", "Assets/"));
    EXPECT_TRUE(StringStartsWithNoCase("assets/file", "ASSETS/"));

    const char* name = "Texture.PNG";
    EXPECT_TRUE(StringEndsWith(name, 11, ".PNG", 4));
    EXPECT_FALSE(StringEndsWith(name, 11, ".png", 4));
    EXPECT_TRUE(StringEndsWithNoCase(name, 11, ".png", 4));
    EXPECT_FALSE(StringEndsWith(".png", 4, "x.png", 5)) << "a suffix longer than the text";

    EXPECT_EQ(StringCompareNoCase("Hello", "hELLO"), 0);
    EXPECT_LT(StringCompareNoCase("apple", "Banana"), 0);
    EXPECT_EQ(StringCompareNoCase("abc", "abcd"), -'d');
    EXPECT_EQ(StringCompareNoCaseN("ABCdef", "abcXYZ", 3), 0);
    EXPECT_EQ(StringCompareNoCaseN("ab", "ab\0zz", 5), 0) << "stops at the first text's terminator";
    EXPECT_EQ(StringCompare("a", "b"), -1);
    EXPECT_GT(StringCompare("\xFF", "a"), 0) << "bytes compare unsigned";
    EXPECT_EQ(StringCompare("same", "same"), 0);
}

TEST(StringUtilities, NumbersToTextAndBack)
{
    EXPECT_EQ(IntToString(-42), "-42");
    EXPECT_EQ(IntToStringUnsigned(4000000000u), "4000000000");
    EXPECT_EQ(Int64ToString(-9000000000LL), "-9000000000");
    EXPECT_EQ(UInt64ToString(18446744073709551615ULL), "18446744073709551615");
    EXPECT_EQ(FloatToString(1.5f), "1.500000");
    struct IntCase
    {
        const char* text;
        int value;
    };
    const IntCase intCases[] = {
        {"123abc", 123},
        {"  -7", -7},
        {"", 0},
        {"x1", 0},
        {"2147483647", 2147483647},
        {"4294967295", -1}, // cut: unsigned 32-bit text keeps its bits
        {"2147483648", -2147483647 - 1},
        {"99999999999999999999", -1}, // saturates to the 64-bit maximum first, then cut
        {"-99999999999999999999", 0},
        {"-9223372036854775809", 0},
    };
    for (const IntCase& c : intCases)
        EXPECT_EQ(StringToInt(c.text), c.value) << c.text;
    EXPECT_EQ(StringToUInt64("18446744073709551615"), 18446744073709551615ULL);

    struct Case
    {
        const char* text;
        float value;
        int consumed;
    };
    const Case cases[] = {
        {"-12.5x", -12.5f, 5},
        {"+3", 3.0f, 2},
        {"7.", 7.0f, 2},
        {".25", 0.25f, 3},
        {"1e5", 1.0f, 1},
        {"abc", 0.0f, 0},
        {"0.1", 0.1f, 3},
        {"123456.789", 123456.789f, 10},
        // Beyond the float range: infinity, not an undefined conversion.
        {"1000000000000000000000000000000000000000", std::numeric_limits<float>::infinity(), 40},
        {"-1000000000000000000000000000000000000000", -std::numeric_limits<float>::infinity(), 41},
        {"340282346638528859811704183484516925440", std::numeric_limits<float>::max(), 39},
    };
    for (const Case& c : cases)
    {
        int consumed = -1;
        EXPECT_EQ(SimpleStringToFloat(c.text, &consumed), c.value) << c.text;
        EXPECT_EQ(consumed, c.consumed) << c.text;
    }
    float negativeZero = SimpleStringToFloat("-", nullptr);
    EXPECT_EQ(negativeZero, 0.0f);
    EXPECT_TRUE(std::signbit(negativeZero)) << "a lone minus gives -0";
}

TEST(StringUtilities, FormatStringCutsAt10239Characters)
{
    EXPECT_EQ(FormatString("%s=%d", "count", 7), "count=7");
    std::string huge(20000, 'x');
    std::string formatted = FormatString("%s", huge.c_str());
    EXPECT_EQ(formatted.size(), 10239u);

    char small[8];
    EXPECT_EQ(FormatToBuffer(small, sizeof(small), "%s", "truncated"), 9) << "the full length, as vsnprintf reports";
    EXPECT_STREQ(small, "truncat");
}

TEST(StringUtilities, HexConversion)
{
    const uint8_t bytes[] = {0x00, 0x0F, 0xA5, 0xFF};
    EXPECT_EQ(HexStringOfBytes(bytes, 4), "000fa5ff");

    char out[9] = "########";
    BytesToHex(bytes, 2, out);
    EXPECT_STREQ(out, "000f####") << "no terminator is written";

    uint8_t decoded[4] = {};
    HexToBytes("000Fa5fF", 4, decoded);
    EXPECT_EQ(0, std::memcmp(decoded, bytes, 4)) << "upper and lower case digits both decode";
}

TEST(StringUtilities, HexDigitToIntRejectsNeighboursOfTheDigitRanges)
{
    EXPECT_EQ(HexDigitToInt('0'), 0);
    EXPECT_EQ(HexDigitToInt('9'), 9);
    EXPECT_EQ(HexDigitToInt('a'), 10);
    EXPECT_EQ(HexDigitToInt('F'), 15);
    for (char c : {'/', ':', '@', 'G', '`', 'g', '\0'})
        EXPECT_EQ(HexDigitToInt(c), -1) << int(c);
}

TEST(StringUtilities, FormatBytesHumanReadable)
{
    struct Case
    {
        int64_t bytes;
        const char* text;
    };
    const Case cases[] = {
        {0, "0 B"},
        {511, "511 B"},
        {512, "0.5 KB"},
        {524287, "512.0 KB"},
        {524288, "0.5 MB"},
        {268435456, "256.0 MB"},
        {536870911, "512.0 MB"},
        {536870912, "0.50 GB"},
        {5368709120LL, "5.00 GB"},
        {-1, "Unknown"},
    };
    for (const Case& c : cases)
    {
        LabeledString text = FormatBytesHumanReadable(c.bytes);
        EXPECT_EQ(std::string_view(text), c.text) << c.bytes;
        EXPECT_EQ(text.get_memory_label(), c.bytes < 0 ? kMemString : kMemTempAlloc) << c.bytes;
    }
}

TEST(StringUtilities, ConcatTrimAndSplit)
{
    EXPECT_EQ(StringConcat("left", "right"), "leftright");
    EXPECT_EQ(StringAppend(std::string("a"), "b"), "ab");

    EXPECT_EQ(TrimString(" \t padded\tword \t", " \t"), "padded\tword");
    EXPECT_EQ(TrimString(" \t ", " \t"), "");
    EXPECT_EQ(TrimString("  keep  ", ""), "  keep  ");

    struct Case
    {
        const char* text;
        char separator;
        int maxParts;
        std::vector<std::string> parts;
    };
    const Case cases[] = {
        {"a,,b,c", ',', 0, {"a", "b", "c"}},
        {"a,,b,c", ',', 2, {"a", "b,c"}},
        {"a,,b,c", ',', 1, {"a,,b,c"}},
        {"a,,b,c", ',', -3, {"a", "b", "c"}},
        {",a,b,", ',', 0, {"a", "b"}},
        {"OpenGL ES 3.2  Mesa 22.3.6", ' ', 4, {"OpenGL", "ES", "3.2", "Mesa 22.3.6"}},
        {"a,b", ',', 5, {"a", "b"}},
        {"", ',', 0, {}},
        {",,,", ',', 0, {}},
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> parts{"kept"};
        SplitString(c.text, c.separator, parts, c.maxParts);
        std::vector<std::string> expected{"kept"};
        expected.insert(expected.end(), c.parts.begin(), c.parts.end());
        EXPECT_EQ(parts, expected) << '"' << c.text << "\" max " << c.maxParts;
    }
}

TEST(StringUtilities, OutsideTextIsCutForMessagesWithItsLengthGiven)
{
    const std::string longName = "Game." + std::string(50u << 20, 'X') + "Loader";
    const std::string accented = std::string(99, 'a') + "\xc3\xa9" + std::string(150, 'b'); // 'é' across the cut
    struct Case
    {
        std::string text;
        size_t limit;
        std::string cut;
    };
    const Case cases[] = {
        {"Game.Loader", kMessageQuoteLimit, "Game.Loader"},
        {"", kMessageQuoteLimit, ""},
        {std::string(200, 'x'), kMessageQuoteLimit, std::string(200, 'x')},
        {std::string(201, 'x'), kMessageQuoteLimit,
         std::string(100, 'x') + "..." + std::string(100, 'x') + " (201 bytes)"},
        {longName, kMessageQuoteLimit,
         "Game." + std::string(95, 'X') + "..." + std::string(94, 'X') + "Loader (52428811 bytes)"},
        // No character is split: the head stops before the two bytes of 'é'.
        {accented, kMessageQuoteLimit, std::string(99, 'a') + "..." + std::string(100, 'b') + " (251 bytes)"},
        {"line\nbreak\ttab\x1b", kMessageQuoteLimit, "line\\nbreak\\ttab\\x1b"},
        {"abcdef", 2, "a...f (6 bytes)"},
        {"abcdef", 0, "... (6 bytes)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text.substr(0, 40));
        EXPECT_EQ(CutForMessage(c.text, c.limit), c.cut);
    }
    EXPECT_EQ(QuoteForMessage("Game.Loader"), "\"Game.Loader\"");
    EXPECT_EQ(QuoteForMessage("abcdef", 4), "\"ab...ef\" (6 bytes)");
    EXPECT_EQ(QuoteForMessage("say \"hi\"\n"), "\"say \"hi\"\\n\"");
    EXPECT_EQ(QuoteForMessage("abcdef", 4, '\''), "'ab...ef' (6 bytes)");
    EXPECT_EQ(QuoteForMessage("fast", kMessageQuoteLimit, '\''), "'fast'");
    EXPECT_LT(QuoteForMessage(longName).size(), kMessageQuoteLimit + 40);
}
