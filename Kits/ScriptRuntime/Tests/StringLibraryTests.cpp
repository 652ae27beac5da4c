// The string library's class-library overloads: splitting, trimming, ranges, case mapping,
// culture-sensitive order and the searches that stay ordinal.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>

#include "ExpectThrown.h"

#include "scriptrt/Collections.h"
#include "scriptrt/StringLibrary.h"

using namespace scriptrt;
using RtTest::ThrownText;
using System::String;
using System::StringComparison;
using System::StringSplitOptions;

namespace
{

std::string Joined(const Ref<Array<Ref<String>>>& parts)
{
    std::string out = std::to_string(parts->get_LongLength()) + ":";
    for (int64_t i = 0; i < parts->get_LongLength(); ++i)
        out += "[" + (*parts)[i]->ToUTF8() + "]";
    return out;
}

Ref<Array<char16_t>> Chars(std::u16string_view s)
{
    auto a = Array<char16_t>::New(int64_t(s.size()));
    for (size_t i = 0; i < s.size(); ++i)
        (*a)[int64_t(i)] = s[i];
    return a;
}

} // namespace

TEST(StringLibrary, SplitOverloads)
{
    struct Case
    {
        const char* text;
        const char16_t* separators; // null: no separators (white space)
        int32_t count;
        bool removeEmpty;
        const char* expected;
    };
    const Case cases[] = {
        {"a,,b", u",", INT32_MAX, false, "3:[a][][b]"},
        {"a,,b", u",", INT32_MAX, true, "2:[a][b]"},
        {",a,", u",", INT32_MAX, false, "3:[][a][]"},
        {",a,", u",", INT32_MAX, true, "1:[a]"},
        {"", u",", INT32_MAX, false, "1:[]"},
        {"", u",", INT32_MAX, true, "0:"},
        {"a b\tc\u00A0d", nullptr, INT32_MAX, false, "4:[a][b][c][d]"},
        {"a  b", u"", INT32_MAX, false, "3:[a][][b]"},
        {"a,b,c,d", u",", 2, false, "2:[a][b,c,d]"},
        {"a,,,b,c", u",", 2, true, "2:[a][b,c]"},
        {"a,b", u",", 1, false, "1:[a,b]"},
        {"a,b", u",", 0, false, "0:"},
        {"   ", u",", INT32_MAX, true, "1:[   ]"},
        {"a;b,c", u",;", INT32_MAX, false, "3:[a][b][c]"},
    };
    for (const Case& c : cases)
    {
        Ref<String> s = String::FromUTF8(c.text);
        Ref<Array<char16_t>> separators = c.separators ? Chars(c.separators) : Ref<Array<char16_t>>();
        auto parts = s->Split(separators, c.count,
                              c.removeEmpty ? StringSplitOptions::RemoveEmptyEntries : StringSplitOptions::None);
        EXPECT_EQ(Joined(parts), c.expected) << c.text << " count " << c.count;
    }
    // By strings: the first separator that matches at a position wins.
    auto separators = Array<Ref<String>>::New(2);
    (*separators)[0] = "ab"_s;
    (*separators)[1] = "a"_s;
    EXPECT_EQ(Joined("xabyaz"_s->Split(separators, StringSplitOptions::None)), "3:[x][y][z]");
    EXPECT_EQ(Joined("abab"_s->Split(separators, StringSplitOptions::RemoveEmptyEntries)), "0:");
    EXPECT_THAT(ThrownText([] { "a"_s->Split(Ref<Array<char16_t>>(), -1); }),
                testing::StartsWith("System.ArgumentOutOfRangeException: "));
}

TEST(StringLibrary, TrimAndRanges)
{
    EXPECT_EQ(u"\u00A0\u2003 x \t\u00A0"_s->Trim()->ToUTF8(), "x");
    EXPECT_EQ(u"\u200Bx\u200B"_s->Trim()->get_Length(), 3); // zero-width space is not white space
    EXPECT_EQ("xxaxx"_s->Trim(Chars(u"x"))->ToUTF8(), "a");
    EXPECT_EQ("-+a+-"_s->TrimStart(Chars(u"+-"))->ToUTF8(), "a+-");
    EXPECT_EQ("  a  "_s->TrimEnd(Ref<Array<char16_t>>())->ToUTF8(), "  a");
    for (auto bad : std::initializer_list<void (*)()>{
             [] { "abc"_s->Substring(-1); }, [] { "abc"_s->Substring(4); }, [] { "abc"_s->Substring(1, 3); },
             [] { "abc"_s->Remove(3); }, [] { "abc"_s->Remove(1, 3); }, [] { "abc"_s->Remove(-1, 1); },
             [] { "abc"_s->Insert(4, "x"_s); }, [] { "abc"_s->Insert(-1, "x"_s); },
             [] { "abc"_s->IndexOf(u'a', 2, 2); }})
        EXPECT_THAT(ThrownText(bad), testing::StartsWith("System.ArgumentOutOfRangeException: "));
    EXPECT_EQ("abc"_s->Substring(3)->get_Length(), 0);
    EXPECT_EQ("abc"_s->Insert(3, "d"_s)->ToUTF8(), "abcd");
}

TEST(StringLibrary, CaseMappingIsUnicodeSimpleMapping)
{
    EXPECT_EQ(u"straße"_s->ToUpperInvariant()->ToUTF8(), "STRAßE");
    EXPECT_EQ(u"ÀÉÎÕÜ ΑΒΓ ДЖЯ Ǆ"_s->ToLowerInvariant()->ToUTF8(), "àéîõü αβγ джя ǆ");
    EXPECT_EQ(u"ǆ"_s->ToUpper()->ToUTF8(), "Ǆ");
    EXPECT_EQ(u"\U00010428"_s->ToUpper()->ToUTF8(), "\U00010400"); // Deseret: a surrogate pair
    EXPECT_EQ(u"\xD801x"_s->ToUpper()->get_Chars(0), u'\xD801');   // a lone surrogate stays
}

TEST(StringLibrary, CaseMappingKeepsTheUnchangedPrefixAndTheStringItselfWhenNothingChanges)
{
    struct Case
    {
        const char* in;
        const char* lower;
    };
    for (const Case& c :
         {Case{"duration", "duration"}, Case{"", ""}, Case{"onstephost", "onstephost"}, Case{"durationX", "durationx"},
          Case{"Duration", "duration"}, Case{"on_Step2", "on_step2"}, Case{"abcÀ", "abcà"}, Case{"abcà", "abcà"},
          Case{"ÀBC", "àbc"}, Case{"ab\U00010400c", "ab\U00010428c"}})
    {
        Ref<String> in = String::FromUTF8(c.in);
        Ref<String> out = in->ToLower();
        EXPECT_EQ(out->ToUTF8(), c.lower) << c.in;
        EXPECT_EQ(out.object() == in.object(), std::string(c.in) == c.lower) << c.in;
    }
    Ref<String> upper = "ABC 12"_s;
    EXPECT_EQ(upper->ToUpper().object(), upper.object());
    EXPECT_EQ("abC 12"_s->ToUpper()->ToUTF8(), "ABC 12");
}

TEST(StringLibrary, CultureOrderUsesTheRootCollation)
{
    auto list = System::Collections::Generic::List<Ref<String>>::New();
    for (const char* s : {"cherry", "Banana", "apple", "A", "a"})
        list->Add(String::FromUTF8(s));
    list->Sort();
    std::string order;
    for (const Ref<String>& s : *list)
        order += s->ToUTF8() + " ";
    EXPECT_EQ(order, "a A apple Banana cherry ");
    EXPECT_LT(String::Compare("a"_s, "B"_s), 0);
    EXPECT_GT(String::CompareOrdinal("a"_s, "B"_s), 0);
    EXPECT_EQ(String::Compare("abc"_s, "ABC"_s, true), 0);
    EXPECT_EQ(String::Compare("abc"_s, "ABC"_s, StringComparison::OrdinalIgnoreCase), 0);
    EXPECT_LT(String::Compare(Ref<String>(), ""_s), 0);
    EXPECT_EQ("b"_s->CompareTo(Ref<System::Object>()), 1);
    EXPECT_THAT(ThrownText([] { String::Compare("a"_s, "b"_s, StringComparison(9)); }),
                testing::StartsWith("System.ArgumentException: "));
}

TEST(StringLibrary, SearchesAreOrdinal)
{
    // The soft hyphen is ignorable to a culture-sensitive search; here it is an ordinary character.
    EXPECT_EQ(u"co\u00ADop"_s->IndexOf("coop"_s), -1);
    EXPECT_FALSE(u"\u00ADab"_s->StartsWith("ab"_s));
    EXPECT_TRUE("Hello"_s->EndsWith("LO"_s, StringComparison::OrdinalIgnoreCase));
    EXPECT_FALSE("Hello"_s->EndsWith("LO"_s));
    EXPECT_EQ("abcabc"_s->IndexOf("BC"_s, 2, StringComparison::CurrentCultureIgnoreCase), 4);
    EXPECT_EQ("abcabc"_s->LastIndexOf("bc"_s), 4);
    EXPECT_EQ("abcabc"_s->LastIndexOf(u'a', 2), 0);
    EXPECT_EQ("abcabc"_s->IndexOfAny(Chars(u"cb")), 1);
    EXPECT_EQ("abcabc"_s->LastIndexOfAny(Chars(u"ab")), 4);
    EXPECT_EQ("abc"_s->IndexOf(""_s), 0);
}

TEST(StringLibrary, ConstructorsJoinConcatFormat)
{
    EXPECT_EQ(String::New(u'x', 3)->ToUTF8(), "xxx");
    EXPECT_EQ(String::New(Chars(u"hello"), 1, 3)->ToUTF8(), "ell");
    auto values = Array<Ref<String>>::New(3);
    (*values)[0] = "a"_s;
    (*values)[2] = "c"_s;
    EXPECT_EQ(String::Join(","_s, values)->ToUTF8(), "a,,c");
    EXPECT_EQ(String::Join("-"_s, values, 1, 2)->ToUTF8(), "-c");
    EXPECT_EQ(String::Concat(values)->ToUTF8(), "ac");
    auto args = Array<Ref<System::Object>>::New(2);
    (*args)[0] = Box(7);
    EXPECT_EQ(String::Format("{0}/{1}"_s, args)->ToUTF8(), "7/");
    EXPECT_EQ(System::Globalization::CultureInfo::get_CurrentCulture()->get_Name()->get_Length(), 0);
}

TEST(StringLibrary, ComparersAndNumberSymbols)
{
    using System::StringComparer;
    EXPECT_TRUE(StringComparer::get_OrdinalIgnoreCase()->Equals("Fleet"_s, "FLEET"_s));
    EXPECT_EQ(StringComparer::get_OrdinalIgnoreCase()->GetHashCode("Fleet"_s),
              StringComparer::get_OrdinalIgnoreCase()->GetHashCode("fLEET"_s));
    EXPECT_FALSE(StringComparer::get_Ordinal()->Equals("a"_s, "A"_s));
    EXPECT_LT(StringComparer::get_CurrentCulture()->Compare("apple"_s, "Banana"_s), 0);
    EXPECT_GT(StringComparer::get_Ordinal()->Compare("apple"_s, "Banana"_s), 0);
    // Canonically equivalent texts are equal to the collation, and hash alike.
    Ref<String> composed = u"\u00e9"_s, decomposed = u"e\u0301"_s;
    EXPECT_TRUE(StringComparer::get_InvariantCulture()->Equals(composed, decomposed));
    EXPECT_EQ(StringComparer::get_InvariantCulture()->GetHashCode(composed),
              StringComparer::get_InvariantCulture()->GetHashCode(decomposed));
    auto info = System::Globalization::NumberFormatInfo::get_InvariantInfo();
    EXPECT_EQ(info->get_NumberDecimalSeparator()->ToUTF8() + info->get_NumberGroupSeparator()->ToUTF8() +
                  info->get_NegativeSign()->ToUTF8(),
              ".,-");
}
