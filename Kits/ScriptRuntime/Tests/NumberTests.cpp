// Numbers: parsing under number styles, the class library's float digits ("R", "G9"), composite
// formatting's edges.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ExpectThrown.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>
#include <string_view>
#include <vector>

#include "scriptrt/Box.h"
#include "scriptrt/Convert.h"
#include "scriptrt/Decimal.h"
#include "scriptrt/Numbers.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/Utf.h"

using namespace scriptrt;
using namespace std::literals;
using RtTest::ThrownText;
using System::String;

namespace RtTest
{
// A class whose ToString gives null, as a careless script override can.
class NullText : public System::Object
{ // "RtTest.NullText"
    SCRIPT_CLASS(NullText, System::Object);

public:
    Ref<String> ToString() override { return nullptr; }
};
} // namespace RtTest

SCRIPT_REFLECT(RtTest::NullText, "RtTest");

namespace
{

const char* ResultName(ParseResult r)
{
    switch (r)
    {
        case ParseResult::Ok: return "Ok";
        case ParseResult::Format: return "Format";
        case ParseResult::Overflow: return "Overflow";
        default: return "BadStyle";
    }
}

} // namespace

TEST(NumberStyles, Int32UnderStyles)
{
    struct Case
    {
        std::u16string_view text;
        NumberStyles styles;
        ParseResult result;
        int64_t value;
    };
    const NumberStyles Any = NumberStyles::Any, Integer = NumberStyles::Integer;
    const Case cases[] = {
        {u" 12 ", Integer, ParseResult::Ok, 12},
        {u"1,000", Integer, ParseResult::Format, 0},
        {u"\u00A012", Integer, ParseResult::Format, 0}, // no-break space is not white space here
        {u"-2147483648", Integer, ParseResult::Ok, INT32_MIN},
        {u"2147483648", Integer, ParseResult::Overflow, 0},
        {u"(3)", Any, ParseResult::Ok, -3},
        {u"1,000", Any, ParseResult::Ok, 1000},
        {u"1,2,3", Any, ParseResult::Ok, 123},
        {u"2.0", Any, ParseResult::Ok, 2},
        {u"5-", Any, ParseResult::Ok, -5},
        {u"1e3", Any, ParseResult::Ok, 1000},
        {u"\u00A45", Any, ParseResult::Ok, 5},
        {u"$5", Any, ParseResult::Format, 0},
        {u"2.5", Any, ParseResult::Overflow, 0},
        {u"2147483648", Any, ParseResult::Overflow, 0},
        {u",1", Any, ParseResult::Format, 0},
        {u"(3", Any, ParseResult::Format, 0},
        {u"-(3)", Any, ParseResult::Format, 0},
        {u"- 3", Any, ParseResult::Format, 0},
        {u"-0", Any, ParseResult::Ok, 0},
        {u"1e99999999999", Any, ParseResult::Overflow, 0},
        {u"1e-99999999999", Any, ParseResult::Overflow, 0},
        {u"12\0\0"sv, Integer, ParseResult::Ok, 12}, // trailing NULs end the text
        {u"1\0 2"sv, Integer, ParseResult::Format, 0},
        {u"", Integer, ParseResult::Format, 0},
        {u"FF", NumberStyles::HexNumber, ParseResult::Ok, 255},
        {u"FFFFFFFF", NumberStyles::HexNumber, ParseResult::Ok, -1},
        {u"1FFFFFFFF", NumberStyles::HexNumber, ParseResult::Overflow, 0},
        {u"FF", NumberStyles::HexNumber | NumberStyles::AllowLeadingSign, ParseResult::BadStyle, 0},
        {u"1", NumberStyles(1024), ParseResult::BadStyle, 0},
    };
    for (const Case& c : cases)
    {
        int64_t v = 0;
        const ParseResult r = ParseInteger(c.text, c.styles, true, 4, &v, nullptr);
        EXPECT_STREQ(ResultName(r), ResultName(c.result)) << Utf16ToUtf8(c.text);
        if (r == ParseResult::Ok)
        {
            EXPECT_EQ(v, c.value) << Utf16ToUtf8(c.text);
        }
    }
}

TEST(NumberStyles, OtherIntegerWidths)
{
    uint64_t u = 0;
    int64_t s = 0;
    EXPECT_EQ(ParseInteger(u"255", NumberStyles::Integer, false, 1, nullptr, &u), ParseResult::Ok);
    EXPECT_EQ(u, 255u);
    EXPECT_EQ(ParseInteger(u"256", NumberStyles::Integer, false, 1, nullptr, &u), ParseResult::Overflow);
    EXPECT_EQ(ParseInteger(u"-1", NumberStyles::Integer, false, 4, nullptr, &u), ParseResult::Overflow);
    EXPECT_EQ(ParseInteger(u"-0", NumberStyles::Integer, false, 4, nullptr, &u), ParseResult::Ok);
    EXPECT_EQ(ParseInteger(u"18446744073709551615", NumberStyles::Integer, false, 8, nullptr, &u), ParseResult::Ok);
    EXPECT_EQ(u, UINT64_MAX);
    EXPECT_EQ(ParseInteger(u"18446744073709551616", NumberStyles::Integer, false, 8, nullptr, &u),
              ParseResult::Overflow);
    EXPECT_EQ(ParseInteger(u"-32768", NumberStyles::Integer, true, 2, &s, nullptr), ParseResult::Ok);
    EXPECT_EQ(s, -32768);
    EXPECT_EQ(ParseInteger(u"8000", NumberStyles::HexNumber, true, 2, &s, nullptr), ParseResult::Ok);
    EXPECT_EQ(s, -32768);
    EXPECT_EQ(ParseInteger(u"-9223372036854775808", NumberStyles::Integer, true, 8, &s, nullptr), ParseResult::Ok);
    EXPECT_EQ(s, INT64_MIN);
}

TEST(NumberStyles, FloatingPoint)
{
    struct Case
    {
        const char16_t* text;
        bool single;
        ParseResult result;
        double value;
    };
    const Case cases[] = {
        {u"NaN", true, ParseResult::Ok, NAN},
        {u"Infinity", true, ParseResult::Ok, INFINITY},
        {u" -Infinity ", true, ParseResult::Ok, -INFINITY},
        {u"1e39", true, ParseResult::Overflow, 0},
        {u"3.4028235e38", true, ParseResult::Ok, 3.4028234663852886e38},
        {u"1e400", false, ParseResult::Overflow, 0},
        {u"1e-400", false, ParseResult::Ok, 0},
        {u"-1e-400", false, ParseResult::Ok, -0.0},
        {u"1,234.5", false, ParseResult::Ok, 1234.5},
        {u".5", false, ParseResult::Ok, 0.5},
        {u"1.2.3", false, ParseResult::Format, 0},
        {u"1e", false, ParseResult::Format, 0},
        {u"e5", false, ParseResult::Format, 0},
        {u"nan", false, ParseResult::Format, 0},
        {u"0.1", false, ParseResult::Ok, 0.1},
        {u"2.2250738585072011e-308", false, ParseResult::Ok, 2.2250738585072011e-308},
    };
    for (const Case& c : cases)
    {
        double v = 12345;
        const ParseResult r = ParseFloating(c.text, NumberStyles::Float | NumberStyles::AllowThousands, c.single, v);
        EXPECT_STREQ(ResultName(r), ResultName(c.result)) << Utf16ToUtf8(c.text);
        if (r != ParseResult::Ok)
            continue;
        if (std::isnan(c.value))
            EXPECT_TRUE(std::isnan(v)) << Utf16ToUtf8(c.text);
        else
        {
            if (c.single)
                EXPECT_EQ(float(v), float(c.value)) << Utf16ToUtf8(c.text);
            else
                EXPECT_EQ(v, c.value) << Utf16ToUtf8(c.text);
            EXPECT_EQ(std::signbit(v), std::signbit(c.value)) << Utf16ToUtf8(c.text);
        }
    }
    // A megabyte of digits is read (to an overflow) without trouble.
    std::u16string digits(1 << 20, u'9');
    double v = 0;
    EXPECT_EQ(ParseFloating(digits, NumberStyles::Float, false, v), ParseResult::Overflow);
    int64_t i = 0;
    EXPECT_EQ(ParseInteger(digits, NumberStyles::Integer, true, 4, &i, nullptr), ParseResult::Overflow);
    // And a long fraction still rounds correctly.
    std::u16string longOne = u"0." + std::u16string(2000, u'3');
    EXPECT_EQ(ParseFloating(longOne, NumberStyles::Float, false, v), ParseResult::Ok);
    EXPECT_EQ(v, 1.0 / 3.0);
}

TEST(NumberStyles, ThrowingFormsRaiseTheClassLibraryErrors)
{
    EXPECT_THAT(ThrownText([] { ParseInt32("$5"_s, NumberStyles::Any); }),
                testing::StartsWith("System.FormatException: "));
    EXPECT_THAT(ThrownText([] { ParseInt32("2.5"_s, NumberStyles::Any); }),
                testing::StartsWith("System.OverflowException: "));
    EXPECT_THAT(ThrownText([] { ParseSingle("1e39"_s, NumberStyles::Float); }),
                testing::StartsWith("System.OverflowException: "));
    EXPECT_THAT(ThrownText([] { ParseInt32("1"_s, NumberStyles(4096)); }),
                testing::StartsWith("System.ArgumentException: "));
    EXPECT_THAT(ThrownText([] { ParseInt32(Ref<String>(), NumberStyles::Any); }),
                testing::StartsWith("System.ArgumentNullException: "));
    EXPECT_EQ(ParseInt32(" (3) "_s, NumberStyles::Any), -3);
    EXPECT_TRUE(ParseBoolean(" True "_s));
    EXPECT_FALSE(ParseBoolean("false\0"_s));
    EXPECT_THAT(ThrownText([] { ParseBoolean("1"_s); }), testing::StartsWith("System.FormatException: "));
}

TEST(NumberFormatting, FloatDigitsFollowTheClassLibrary)
{
    struct Case
    {
        double value;
        bool single;
        const char16_t* format;
        const char16_t* expected;
    };
    const Case cases[] = {
        {0.1f, true, u"G", u"0.1"},
        {0.1f, true, u"R", u"0.1"},
        {0.1f, true, u"G9", u"0.100000001"},
        {1.0f / 3.0f, true, u"G", u"0.3333333"},
        {1.0f / 3.0f, true, u"R", u"0.333333343"},
        {0.1 + 0.2, false, u"", u"0.3"},
        {0.1 + 0.2, false, u"R", u"0.30000000000000004"},
        {1e16, false, u"R", u"1E+16"},
        {-0.0, false, u"", u"0"},
        {-0.0, false, u"R", u"0"},
        {2.675, false, u"F2", u"2.68"},
        {1.005, false, u"0.00", u"1.01"},
        {0.5, false, u"P", u"50.00 %"},
        {1234.5, false, u"N", u"1,234.50"},
        {1234.5678, false, u"E", u"1.234568E+003"},
        {1.0 / 3.0, false, u"G17", u"0.33333333333333331"},
        {1.0 / 3.0, false, u"E16", u"3.3333333333333331E-001"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf16ToUtf8(FormatNumberText(c.value, c.format, c.single)), Utf16ToUtf8(c.expected))
            << c.value << " " << Utf16ToUtf8(c.format);
    EXPECT_TRUE(FormatInt(-1, u"X", 4) == u"FFFFFFFF");
    EXPECT_TRUE(FormatInt(-42, u"D5") == u"-00042");
    // A custom pattern of a million zeros pads in linear time.
    const std::u16string padded = FormatNumberText(1.5, std::u16string(1 << 20, u'0'), false);
    ASSERT_EQ(padded.size(), size_t(1) << 20);
    EXPECT_EQ(padded.back(), u'2');
}

TEST(NumberFormatting, RAndG9RoundTripRandomFloatsBitForBit)
{
    std::mt19937 random(42);
    int failures = 0;
    for (int i = 0; i < 1000000 && failures < 5; ++i)
    {
        uint32_t bits = random();
        float f;
        memcpy(&f, &bits, 4);
        if (!std::isfinite(f))
            continue;
        for (const char16_t* format : {u"R", u"G9"})
        {
            const std::u16string text = FormatNumberText(f, format, true);
            double back = 0;
            if (ParseFloating(text, NumberStyles::Float, true, back) != ParseResult::Ok)
            {
                ADD_FAILURE() << Utf16ToUtf8(text) << " does not parse";
                ++failures;
                continue;
            }
            const float g = float(back);
            if (memcmp(&f, &g, 4) != 0)
            {
                ADD_FAILURE() << Utf16ToUtf8(format) << " of bits " << bits << " gave " << Utf16ToUtf8(text);
                ++failures;
            }
        }
    }
    // Doubles through "R" as well.
    std::mt19937_64 random64(7);
    for (int i = 0; i < 100000 && failures < 5; ++i)
    {
        uint64_t bits = random64();
        double d;
        memcpy(&d, &bits, 8);
        if (!std::isfinite(d))
            continue;
        const std::u16string text = FormatNumberText(d, u"R", false);
        double back = 0;
        if (ParseFloating(text, NumberStyles::Float, false, back) != ParseResult::Ok || memcmp(&d, &back, 8) != 0)
        {
            ADD_FAILURE() << "R of " << bits << " gave " << Utf16ToUtf8(text);
            ++failures;
        }
    }
}

TEST(CompositeFormatting, AlignmentEscapesAndErrors)
{
    EXPECT_EQ(String::Format("{0,5}|{0,-5}|"_s, 42)->ToUTF8(), "   42|42   |");
    EXPECT_EQ(String::Format("{{0}}"_s, 42)->ToUTF8(), "{0}");
    EXPECT_EQ(String::Format("[{0}]"_s, Ref<String>())->ToUTF8(), "[]");
    EXPECT_EQ(String::Format("[{0,3}]"_s, RtTest::NullText::New())->ToUTF8(), "[   ]");
    // A short format that asks for gigabytes of padding is refused, not attempted.
    std::string huge;
    for (int i = 0; i < 100; ++i)
        huge += "{0,999999}";
    EXPECT_THAT(ThrownText([&] { String::Format(String::FromUTF8(huge), 1); }),
                testing::StartsWith("System.OutOfMemoryException: "));
    for (const char* bad : {"{1}", "{", "{0", "{x}", "}", "{2147483647}", "{0,2147483647}", "{0,}", "{-1}"})
    {
        Ref<String> format = String::FromUTF8(bad);
        EXPECT_THAT(ThrownText([&] { String::Format(format, 1); }), testing::StartsWith("System.FormatException: "))
            << bad;
    }
}

// Decimal: the number grammar of NumberStyles.Number, the scale kept as written, rounding past 28
// places or 96 bits, and the double it converts to.
TEST(Decimal, ParsesKeepingTheWrittenScaleAndConvertsToDouble)
{
    struct Case
    {
        const char16_t* text;
        const char* stored; // ToString, which shows the stored scale; or the exception class
        double value;
    };
    const Case cases[] = {
        {u" 1,299.950 ", "1299.950", 1299.95},
        {u"-0.5", "-0.5", -0.5},
        {u"5-", "-5", -5},
        {u"0", "0", 0},
        {u"-0.00", "0.00", 0}, // no negative zero
        {u"79228162514264337593543950335", "79228162514264337593543950335", 7.922816251426434e28},
        {u"0.1234567890123456789012345678", "0.1234567890123456789012345678", 0.12345678901234568},
        {u"0.12345678901234567890123456789", "0.1234567890123456789012345679", 0.12345678901234568}, // rounded
        {u"0.00000000000000000000000000005", "0.0000000000000000000000000001", 1e-28},
        {u"0.000000000000000000000000000001", "0.0000000000000000000000000000", 0},
        {u"79228162514264337593543950336", "System.OverflowException", 0},
        {u"1e3", "System.FormatException", 0}, // no exponent under Number
        {u"(3)", "System.FormatException", 0},
        {u"", "System.FormatException", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Utf16ToUtf8(c.text));
        const std::string expected = c.stored;
        if (expected.rfind("System.", 0) == 0)
        {
            EXPECT_EQ(0u, ThrownText([&] {
                              System::Decimal::Parse(String::FromUTF16(std::u16string_view(c.text)));
                          }).rfind(expected, 0));
            continue;
        }
        const System::Decimal d = System::Decimal::Parse(String::FromUTF16(std::u16string_view(c.text)), nullptr);
        EXPECT_EQ(expected, d.ToString()->ToUTF8());
        EXPECT_EQ(c.value, System::Convert::ToDouble(d));
    }
    EXPECT_EQ(0u, ThrownText([] { System::Decimal::Parse(nullptr); }).rfind("System.ArgumentNullException", 0));

    // 1.0 and 1.00 are one value: equal, with one hash.
    const System::Decimal one = System::Decimal::Parse("1.0"_s), same = System::Decimal::Parse("1.00"_s);
    EXPECT_TRUE(one.Equals(Box(same)));
    EXPECT_EQ(one.GetHashCode(), same.GetHashCode());
    EXPECT_FALSE(one.Equals(Box(System::Decimal::Parse("-1"_s))));

    // Under the Float styles an exponent is part of the number; thousands separators are not.
    const struct
    {
        const char16_t* text;
        const char* stored;
    } floats[] = {{u"1E+07", "10000000"},
                  {u"2.5E-05", "0.000025"},
                  {u"-1.5e2", "-150"},
                  {u"1.50E-1", "0.150"},
                  {u"1,000", "System.FormatException"}};
    for (const auto& c : floats)
    {
        SCOPED_TRACE(Utf16ToUtf8(c.text));
        const Ref<String> text = String::FromUTF16(std::u16string_view(c.text));
        const auto parse = [&] {
            return System::Decimal::Parse(text, System::Globalization::NumberStyles::Float, nullptr);
        };
        if (std::string(c.stored).rfind("System.", 0) == 0)
            EXPECT_EQ(0u, ThrownText([&] { parse(); }).rfind(c.stored, 0));
        else
            EXPECT_EQ(c.stored, parse().ToString()->ToUTF8());
    }
}

namespace
{
// Edge values of both widths: zeros, the ends of the ranges, subnormals, exact ties of the digit
// counts, powers of ten and two with their neighbours.
std::vector<double> EdgeValues(bool single)
{
    std::vector<double> out = {0.0,     -0.0,       1.0,        -1.0,       0.1,         0.3,       1.0 / 3.0,
                               2.675,   10000005.0, 16777215.0, 16777216.0, 123456789.0, 999999.95, 9999999.5,
                               0.00001, 0.0001,     1e15,       1e16,       1e17};
    if (single)
    {
        for (float f : {FLT_MIN, FLT_MAX, -FLT_MAX, FLT_TRUE_MIN, FLT_EPSILON, 1e-45f, 1e-38f, 3.4e38f})
            out.push_back(f);
        for (int e = -45; e <= 38; ++e)
        {
            const float p = std::pow(10.0f, float(e));
            out.insert(out.end(), {p, std::nextafter(p, 0.0f), std::nextafter(p, INFINITY)});
        }
        for (int e = -149; e <= 127; ++e)
        {
            const float p = std::ldexp(1.0f, e);
            out.insert(out.end(), {p, std::nextafter(p, 0.0f), std::nextafter(p, INFINITY)});
        }
    }
    else
    {
        for (double d : {DBL_MIN, DBL_MAX, -DBL_MAX, DBL_TRUE_MIN, DBL_EPSILON, 5e-324, 1.7976931348623157e308})
            out.push_back(d);
        for (int e = -323; e <= 308; e += 7)
        {
            const double p = std::pow(10.0, double(e));
            out.insert(out.end(), {p, std::nextafter(p, 0.0), std::nextafter(p, INFINITY)});
        }
    }
    return out;
}

uint64_t Fnv1a(uint64_t hash, std::u16string_view text)
{
    for (char16_t c : text)
        hash = (hash ^ c) * 1099511628211ull;
    return (hash ^ 0xffff) * 1099511628211ull;
}
} // namespace

// The texts of many values under the usual formats, hashed: any change to what a value prints as,
// however rare, shows here. The hash was taken from the straightforward digit generation (correctly
// rounded digits, read back to choose the "R" width) this formatting replaced.
TEST(NumberFormatting, TextsOfManyValuesStayTheSame)
{
    struct Width
    {
        bool single;
        std::vector<const char16_t*> formats;
        int randomCount;
        uint64_t expectedHash;
    };
    const Width widths[] = {
        {true, {u"R", u"r", u"G", u"", u"G9", u"E3", u"F2", u"0.###"}, 6000, 434260202193920152ull},
        {false, {u"R", u"G", u"", u"G17", u"E3", u"F2", u"N1", u"0.###"}, 3000, 3870203132049242010ull},
    };
    for (const Width& w : widths)
    {
        std::vector<double> values = EdgeValues(w.single);
        std::mt19937_64 random(w.single ? 11 : 12);
        for (int i = 0; i < w.randomCount; ++i)
        {
            const uint64_t bits = random();
            double v;
            if (w.single)
            {
                float f;
                const uint32_t low = uint32_t(bits);
                memcpy(&f, &low, 4);
                v = f;
            }
            else
            {
                memcpy(&v, &bits, 8);
            }
            // Random bits and also values of ordinary magnitudes, where games' numbers live.
            if (i % 2)
                v = std::ldexp(double(bits >> 11) / double(1ull << 53), int(bits % 40) - 20) * (bits & 1 ? -1 : 1);
            if (w.single)
                v = float(v);
            values.push_back(v);
        }
        values.insert(values.end(), {NAN, INFINITY, -INFINITY});
        uint64_t hash = 14695981039346656037ull;
        for (double v : values)
            for (const char16_t* format : w.formats)
            {
                hash = Fnv1a(hash, FormatNumberText(v, format, w.single));
                // The managed string of the same value holds the same text.
                if (format[0] == u'R')
                {
                    EXPECT_TRUE(FormatDouble(v, format, w.single)->View() == FormatNumberText(v, format, w.single))
                        << v;
                }
            }
        EXPECT_EQ(hash, w.expectedHash) << (w.single ? "Single" : "Double");
    }
    // Singles whose "R" digits sit on a choice: integers past seven digits, powers of two (a closer
    // lower neighbour), the ends of the range and subnormals.
    const std::pair<float, const char*> singles[] = {
        {10000005.0f, "10000005"},
        {10000015.0f, "10000015"},
        {16777215.0f, "16777215"},
        {33554432.0f, "33554432"},
        {FLT_MAX, "3.40282347E+38"},
        {-FLT_MAX, "-3.40282347E+38"},
        {FLT_MIN, "1.17549435E-38"},
        {FLT_TRUE_MIN, "1.401298E-45"},
        {-3e-45f, "-2.802597E-45"},
        {0x1p-126f, "1.17549435E-38"},
        {0x1p100f, "1.2676506E+30"},
        {std::nextafter(1.0f, 2.0f), "1.00000012"},
        {std::nextafter(1.0f, 0.0f), "0.99999994"},
        {9.999999e-5f, "9.999999E-05"},
        {1e-5f, "1E-05"},
        {9999999.0f, "9999999"},
        {0.3f, "0.3"},
        {-0.0f, "0"},
        {1e10f, "1E+10"},
        {123456.7f, "123456.7"},
    };
    for (const auto& [value, expected] : singles)
        EXPECT_EQ(Utf16ToUtf8(FormatNumberText(value, u"R", true)), expected) << value;
}
