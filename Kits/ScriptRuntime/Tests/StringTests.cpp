// Strings: UTF conversion, literals, ordinal equality, the library, invariant formatting and parsing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ExpectThrown.h"

#include <cmath>

#include "TestClasses.h"
#include "scriptrt/Embedding.h"
#include "scriptrt/Utf.h"

using namespace scriptrt;
using RtTest::ThrownText;
using System::String;

namespace
{

std::string U8(Ref<String> s)
{
    return StringToUTF8(s.get());
}

// Builds `units` UTF-16 units cycling through ASCII, two-byte, three-byte and surrogate-pair
// characters, and the UTF-8 text they must convert to.
void Mixed(int units, std::u16string& text, std::string& utf8)
{
    text.clear();
    utf8.clear();
    for (int i = 0; int(text.size()) < units; ++i)
    {
        switch (i % 4)
        {
            case 0:
                text += u'a';
                utf8 += "a";
                break;
            case 1:
                text += u'\u00e9';
                utf8 += "\xc3\xa9";
                break;
            case 2:
                text += u'\u20ac';
                utf8 += "\xe2\x82\xac";
                break;
            default:
                if (int(text.size()) + 2 <= units)
                {
                    text += u"\U0001F600";
                    utf8 += "\xf0\x9f\x98\x80";
                }
                else
                {
                    text += u'\u20ac';
                    utf8 += "\xe2\x82\xac";
                }
        }
    }
}

} // namespace

TEST(String, UTF8AtTheStackHeapBoundary)
{
    for (int units : {1, 498, 499, 500, 501, 4000})
    {
        std::u16string text;
        std::string expected;
        Mixed(units, text, expected);
        Ref<String> s = String::FromUTF16(text);
        ASSERT_EQ(s->get_Length(), units);
        const uint64_t heapBefore = HeapScratchConversions();
        EXPECT_EQ(U8(s), expected) << units;
        EXPECT_EQ(HeapScratchConversions() - heapBefore, units > 499 ? 1u : 0u) << units;
        EXPECT_TRUE(String::FromUTF8(expected) == s) << units; // and back
    }
    // 499 and 500 characters of the same text: the second is the first plus one character.
    std::u16string t499(499, u'\u20ac'), t500(500, u'\u20ac');
    EXPECT_EQ(U8(String::FromUTF16(t500)), U8(String::FromUTF16(t499)) + "\xe2\x82\xac");
    EXPECT_EQ(StringToUTF8(nullptr), "");
    EXPECT_EQ(U8(String::Empty()), "");
}

TEST(String, MalformedTextBecomesReplacementCharacters)
{
    EXPECT_EQ(Utf16ToUtf8(std::u16string(u"a") + char16_t(0xD800) + u"b"), "a\xef\xbf\xbd"
                                                                           "b"); // lone surrogate
    EXPECT_EQ(Utf8ToUtf16("a\xff"
                          "b"),
              u"a\ufffd"
              "b");
    EXPECT_EQ(Utf8ToUtf16("\xe2\x82"), u"\ufffd\ufffd"); // truncated sequence
    EXPECT_EQ(Utf8ToUtf16("\xc0\xaf"), u"\ufffd\ufffd"); // overlong form
    EXPECT_EQ(Utf8ToUtf16("\xf0\x9f\x98\x80"), u"\U0001F600");
}

// ASCII runs are converted eight bytes at a time: runs ending on and off that step, followed by
// text that needs decoding, and ASCII after it.
TEST(String, UTF8AfterAsciiRunsOfAnyLength)
{
    struct Tail
    {
        const char* utf8;
        std::u16string units;
    };
    const Tail tails[] = {
        {"", u""},
        {"\xc3\xbc"
         "b",
         u"\u00fc"
         "b"},
        {"\xf0\x9f\x98\x80"
         "tail ascii",
         u"\U0001F600"
         "tail ascii"},
        {"\xff"
         "x",
         u"\ufffd"
         "x"},
        {"\xe2\x82", u"\ufffd\ufffd"},
    };
    for (size_t run : {0, 1, 3, 4, 5, 7, 8, 9, 15, 16, 17, 40})
    {
        for (const Tail& tail : tails)
        {
            const std::string utf8 = std::string(run, 'k') + tail.utf8;
            const std::u16string expected = std::u16string(run, u'k') + tail.units;
            EXPECT_EQ(AsciiPrefixLength(utf8), *tail.utf8 ? run : utf8.size()) << run << " " << tail.utf8;
            EXPECT_EQ(Utf16LengthOfUtf8(utf8), expected.size()) << run << " " << tail.utf8;
            EXPECT_EQ(Utf8ToUtf16(utf8), expected) << run << " " << tail.utf8;
            EXPECT_TRUE(String::FromUTF8(utf8)->View() == expected) << run << " " << tail.utf8;
        }
    }
}

// Short text (the usual stored name) is checked and widened in overlapping pieces: every length
// around the piece sizes, a non-ASCII character at every place, and bytes next to the text that
// must not count (the text is a view into a longer buffer of non-ASCII bytes).
TEST(String, ShortTextOfEveryLengthWithAndWithoutNonAscii)
{
    const std::string letters = "abcdefghijklmnopqrstuvwxyz";
    for (size_t length = 0; length <= 20; ++length)
    {
        std::string buffer(length + 16, '\xff');
        buffer.replace(8, length, letters.substr(0, length));
        const std::string_view ascii(buffer.data() + 8, length);
        Ref<String> s = String::FromUTF8(ascii);
        ASSERT_TRUE(s.get()) << length;
        EXPECT_EQ(s->get_Length(), int32_t(length));
        EXPECT_TRUE(s->View() == Utf8ToUtf16(ascii)) << length;
        EXPECT_EQ(s->Chars()[length], 0) << length;

        // "\xc3\xbc" (one unit, U+00FC) in place of the letter at each position.
        for (size_t at = 0; at < length; ++at)
        {
            std::string text(ascii);
            text.replace(at, 1, "\xc3\xbc");
            std::u16string expected = Utf8ToUtf16(ascii);
            expected[at] = u'\u00fc';
            Ref<String> mixed = String::FromUTF8(text);
            EXPECT_TRUE(mixed->View() == expected) << length << " at " << at;
            EXPECT_EQ(mixed->Chars()[length], 0) << length << " at " << at;
        }
    }
    // Empty text is a new empty string, not null.
    Ref<String> empty = String::FromUTF8(std::string_view());
    ASSERT_TRUE(empty.get());
    EXPECT_EQ(empty->get_Length(), 0);
}

TEST(String, LiteralsInternAndEqualityIsOrdinal)
{
    Ref<String> a = "Fire"_s;
    Ref<String> b = "Fire"_s;
    EXPECT_EQ(a.get(), b.get());
    Ref<String> built = String::FromUTF8("Fi") + "re"_s;
    EXPECT_NE(built.get(), a.get());
    EXPECT_TRUE(built == a); // contents
    EXPECT_FALSE(ReferenceEquals(Ref<System::Object>(built), Ref<System::Object>(a)));
    EXPECT_EQ(String::IsInterned(built).get(), a.get());
    EXPECT_EQ(String::Intern(built).get(), a.get());
    EXPECT_TRUE(u"Fire"_s == a);
    EXPECT_FALSE("fire"_s == a);
    EXPECT_TRUE(a == u"Fire");
    Ref<String> none;
    EXPECT_TRUE(none == nullptr);
    EXPECT_FALSE(none == a);
    EXPECT_EQ(a->GetHashCode(), built->GetHashCode());
    EXPECT_TRUE(a->Equals(Ref<System::Object>(built)));
    EXPECT_EQ(StringLength(nullptr), 0);
    EXPECT_EQ(StringChars(a.get())[3], u'e');
    EXPECT_EQ(StringChars(a.get())[4], 0); // terminated
}

TEST(String, Library)
{
    Ref<String> s = "  Hello, World  "_s;
    EXPECT_TRUE(s->Trim() == u"Hello, World");
    EXPECT_TRUE(s->TrimStart() == u"Hello, World  ");
    EXPECT_TRUE(s->Trim()->ToUpper() == u"HELLO, WORLD");
    EXPECT_TRUE("\u00c0\u00c9\u00ce \u0391\u0416"_s->ToLower() == u"\u00e0\u00e9\u00ee \u03b1\u0436");
    EXPECT_TRUE("stra\u00dfe i"_s->ToUpper() == u"STRA\u00dfE I"); // invariant: no special casing
    Ref<String> t = s->Trim();
    EXPECT_EQ(t->IndexOf(u','), 5);
    EXPECT_EQ(t->IndexOf("World"_s), 7);
    EXPECT_EQ(t->IndexOf("world"_s), -1);
    EXPECT_EQ(t->LastIndexOf(u'o'), 8);
    EXPECT_TRUE(t->StartsWith("Hell"_s));
    EXPECT_TRUE(t->EndsWith("ld"_s));
    EXPECT_TRUE(t->Contains(", "_s));
    EXPECT_TRUE(t->Substring(7) == u"World");
    EXPECT_TRUE(t->Substring(0, 5) == u"Hello");
    EXPECT_TRUE(t->Replace("l"_s, "L"_s) == u"HeLLo, WorLd");
    EXPECT_TRUE(t->Replace(u'o', u'0') == u"Hell0, W0rld");
    EXPECT_TRUE(t->Insert(5, "!"_s) == u"Hello!, World");
    EXPECT_TRUE(t->Remove(5, 7) == u"Hello");
    EXPECT_TRUE("7"_s->PadLeft(3, u'0') == u"007");
    EXPECT_TRUE("ab"_s->PadRight(4) == u"ab  ");
    EXPECT_TRUE(String::IsNullOrEmpty(nullptr));
    EXPECT_TRUE(String::IsNullOrWhiteSpace(" \t"_s));
    EXPECT_LT(String::CompareOrdinal("a"_s, "b"_s), 0);
    EXPECT_LT(String::CompareOrdinal("Z"_s, "a"_s), 0); // ordinal, not linguistic

    auto parts = "a,,b,c"_s->Split(u',');
    ASSERT_EQ(parts->get_Length(), 4);
    EXPECT_TRUE(parts[1] == u"");
    EXPECT_TRUE(parts[3] == u"c");
    auto kept = "a,,b;c"_s->Split(u",;", true);
    ASSERT_EQ(kept->get_Length(), 3);
    EXPECT_TRUE(String::Join("-"_s, kept) == u"a-b-c");
    EXPECT_EQ("abc"_s->ToCharArray()->get_Length(), 3);
    EXPECT_EQ("abc"_s->get_Chars(2), u'c');

    EXPECT_TRUE("Shots: "_s + 12 == u"Shots: 12");
    EXPECT_TRUE(1.5f + " m"_s == u"1.5 m");
    EXPECT_TRUE("ok: "_s + true == u"ok: True");
    EXPECT_TRUE("x"_s + Ref<String>() == u"x");
}

TEST(String, InvariantNumberFormats)
{
    struct Case
    {
        double value;
        bool single;
        const char16_t* format;
        const char16_t* expected;
    };
    const Case cases[] = {
        {0.1, true, u"", u"0.1"},
        {1e10, true, u"", u"1E+10"},
        {123456789.0, true, u"", u"1.234568E+08"},
        {1.0 / 3.0, false, u"", u"0.333333333333333"},
        {0.0001, false, u"", u"0.0001"},
        {0.00001, false, u"", u"1E-05"},
        {-0.0, false, u"", u"0"},
        {1.5, false, u"F2", u"1.50"},
        {2.675, false, u"F2", u"2.68"}, // decimal rounding of the 15-digit form
        {-0.001, false, u"F2", u"0.00"},
        {1234567.891, false, u"N2", u"1,234,567.89"},
        {0.5, false, u"P0", u"50 %"},
        {12345.678, false, u"E2", u"1.23E+004"},
        {12345.678, false, u"e3", u"1.235e+004"},
        {7, false, u"00", u"07"},
        {1234.56, false, u"#,##0.0", u"1,234.6"},
        {0.5, false, u"0.##", u"0.5"},
        {-3.25, false, u"0.0;(0.0)", u"(3.3)"},
        {0.1f, true, u"R", u"0.1"},
        {0.1, false, u"R", u"0.1"},
        {NAN, false, u"", u"NaN"},
        {-INFINITY, false, u"", u"-Infinity"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatNumberText(c.value, c.format, c.single), std::u16string(c.expected))
            << c.value << " " << Utf16ToUtf8(c.format);

    EXPECT_TRUE(FormatInt(-42) == u"-42");
    EXPECT_TRUE(FormatInt(-1, u"X", 4) == u"FFFFFFFF");
    EXPECT_TRUE(FormatInt(255, u"x4") == u"00ff");
    EXPECT_TRUE(FormatInt(42, u"D5") == u"00042");
    EXPECT_TRUE(FormatInt(-42, u"D5") == u"-00042");
    EXPECT_TRUE(FormatInt(1234567, u"N0") == u"1,234,567");
    EXPECT_TRUE(FormatUInt(18446744073709551615ull) == u"18446744073709551615");
    EXPECT_TRUE(FormatInt(INT64_MIN) == u"-9223372036854775808");
}

TEST(String, CompositeFormatting)
{
    EXPECT_TRUE(String::Format("{0} of {1}"_s, 3, "ten"_s) == u"3 of ten");
    EXPECT_TRUE(String::Format("{0:F2}|{1,5}|{2,-4}|"_s, 1.5f, 42, "ab"_s) == u"1.50|   42|ab  |");
    EXPECT_TRUE(String::Format("{{{0}}}"_s, 1) == u"{1}");
    EXPECT_TRUE(String::Format("{0:X}"_s, -1) == u"FFFFFFFF");
    EXPECT_TRUE(String::Format("{0}/{0:D}"_s, RtTest::Stance::Attack) == u"Attack/4");
    EXPECT_TRUE(String::Format("{0}"_s, RtTest::Stance(12)) == u"Attack, Flee");
    EXPECT_TRUE(String::Format("{0}-{1}"_s, true, Ref<String>()) == u"True-");
    EXPECT_TRUE(String::Format("{0}"_s, u'q') == u"q");
}

TEST(String, InvariantParsing)
{
    int64_t i = 0;
    EXPECT_TRUE(TryParseInt64(u"  -42 ", i, INT32_MIN, INT32_MAX));
    EXPECT_EQ(i, -42);
    EXPECT_TRUE(TryParseInt64(u"2147483647", i, INT32_MIN, INT32_MAX));
    EXPECT_FALSE(TryParseInt64(u"2147483648", i, INT32_MIN, INT32_MAX));
    EXPECT_TRUE(TryParseInt64(u"-2147483648", i, INT32_MIN, INT32_MAX));
    EXPECT_EQ(i, INT32_MIN);
    EXPECT_FALSE(TryParseInt64(u"12a", i, INT32_MIN, INT32_MAX));
    EXPECT_FALSE(TryParseInt64(u"", i, INT32_MIN, INT32_MAX));
    EXPECT_FALSE(TryParseInt64(u"-", i, INT32_MIN, INT32_MAX));
    uint64_t u = 0;
    EXPECT_TRUE(TryParseUInt64(u"18446744073709551615", u, UINT64_MAX));
    EXPECT_FALSE(TryParseUInt64(u"18446744073709551616", u, UINT64_MAX));
    double d = 0;
    EXPECT_TRUE(TryParseDouble(u"1,234.5", d));
    EXPECT_EQ(d, 1234.5);
    EXPECT_TRUE(TryParseDouble(u" -1e3 ", d));
    EXPECT_EQ(d, -1000.0);
    EXPECT_TRUE(TryParseDouble(u".5", d));
    EXPECT_EQ(d, 0.5);
    EXPECT_TRUE(TryParseDouble(u"NaN", d));
    EXPECT_TRUE(std::isnan(d));
    EXPECT_FALSE(TryParseDouble(u"1.2.3", d));
    EXPECT_FALSE(TryParseDouble(u"1,5e", d));
    bool b = false;
    EXPECT_TRUE(TryParseBool(u" TRUE ", b));
    EXPECT_TRUE(b);
    EXPECT_FALSE(TryParseBool(u"yes", b));
    EXPECT_EQ(ParseInt32("-17"_s), -17);
    EXPECT_EQ(ParseSingle("0.25"_s), 0.25f);
}

TEST(String, BadInputRaisesTheErrorsScriptsSee)
{
    EXPECT_THAT(ThrownText([] { ParseInt32("2147483648"_s); }), testing::StartsWith("System.OverflowException: "));
    EXPECT_THAT(ThrownText([] { ParseInt32("seven"_s); }), testing::StartsWith("System.FormatException: "));
    EXPECT_THAT(ThrownText([] { "abc"_s->Substring(4); }), testing::StartsWith("System.ArgumentOutOfRangeException: "));
    EXPECT_THAT(ThrownText([] { String::Format("{1}"_s, 0); }), testing::StartsWith("System.FormatException: "));
}
