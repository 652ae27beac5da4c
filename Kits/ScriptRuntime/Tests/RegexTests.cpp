// Regular expressions: a censor over a word list, bad patterns, the match limit, matches and
// groups, replacement patterns and splitting.
#include <gtest/gtest.h>

#include <string>

#include "ExpectThrown.h"
#include "SignatureLookup.h"
#include "scriptrt/Delegate.h"
#include "scriptrt/Regex.h"
#include "scriptrt/String.h"

using namespace scriptrt;
using namespace System::Text::RegularExpressions;

namespace
{

std::string Text(const Ref<String>& s)
{
    return s->ToUTF8();
}

// Each word becomes a pattern of its own, matched without regard to case and masked with stars.
std::string Censor(std::string text, std::initializer_list<const char*> words)
{
    Ref<String> current = String::FromUTF8(text);
    for (const char* w : words)
    {
        Ref<String> word = String::FromUTF8(w);
        current = Regex::Replace(current, word, String::FromUTF8(std::string(size_t(word->get_Length()), '*')),
                                 RegexOptions::IgnoreCase);
    }
    return Text(current);
}

} // namespace

TEST(RegexTest, CaseInsensitiveReplaceOverAWordList)
{
    EXPECT_EQ(Censor("Darn it, DARN and darnation; heck!", {"darn", "heck"}), "**** it, **** and ****ation; ****!");
    // The words keep their pattern meaning, and non-ASCII letters fold too.
    EXPECT_EQ(Censor("b4d bad bed \xC3\x89T\xC3\x89 \xC3\xA9t\xC3\xA9", {"b.d", "\xC3\xA9t\xC3\xA9"}),
              "*** *** *** *** ***");
    EXPECT_EQ(Censor("nothing here", {"zzz"}), "nothing here");
}

TEST(RegexTest, InvalidPatternsRaiseArgumentException)
{
    for (const char* bad : {"(", "[a-", "a{2,1}", "*x", "(?<n>a)(?<n>b)", "[a-z-[aeiou]]", "\\"})
    {
        const std::string thrown = RtTest::ThrownText([&] { Regex::New(String::FromUTF8(bad)); });
        EXPECT_EQ(thrown.rfind("System.ArgumentException", 0), 0u) << bad << ": " << thrown;
        EXPECT_NE(thrown.find("parsing \""), std::string::npos) << bad;
    }
    EXPECT_NE(RtTest::ThrownText([] { Regex::New("a"_s, RegexOptions::RightToLeft); }).find("NotSupportedException"),
              std::string::npos);
    EXPECT_NE(RtTest::ThrownText([] { Regex::New(nullptr); }).find("ArgumentNullException"), std::string::npos);
}

TEST(RegexTest, CatastrophicBacktrackingHitsTheMatchLimit)
{
    std::string input(40, 'a');
    input += '!';
    // Without the step limit this input backtracks for longer than the test run is allowed to last.
    const std::string thrown = RtTest::ThrownText([&] { Regex::IsMatch(String::FromUTF8(input), "^(a+)+$"_s); });
    EXPECT_NE(thrown.find("RegexMatchTimeoutException"), std::string::npos) << thrown;
    try
    {
        Regex::IsMatch(String::FromUTF8(input), "^(a|aa)+$"_s);
        ADD_FAILURE() << "no timeout";
    }
    catch (Catch<System::TimeoutException> e)
    {
        EXPECT_EQ(Text(static_cast<RegexMatchTimeoutException*>(e.get().get())->get_Pattern()), "^(a|aa)+$");
    }
}

TEST(RegexTest, MatchesGroupsAndNextMatch)
{
    Ref<Regex> r = Regex::New("(?<key>\\w+)=(\\d+)"_s);
    Ref<Match> m = r->Match("a=1, bb=22; c=x"_s);
    ASSERT_TRUE(m->get_Success());
    EXPECT_EQ(Text(m->get_Value()), "a=1");
    EXPECT_EQ(Text(m->get_Groups()->get_Item("key"_s)->get_Value()), "a");
    EXPECT_EQ(Text(m->get_Groups()->get_Item(2)->get_Value()), "1");
    EXPECT_FALSE(m->get_Groups()->get_Item(7)->get_Success());
    m = m->NextMatch();
    EXPECT_EQ(m->get_Index(), 5);
    EXPECT_EQ(Text(m->Result("${key}:$2 [$0] $$"_s)), "bb:22 [bb=22] $");
    EXPECT_FALSE(m->NextMatch()->get_Success());
    EXPECT_EQ(r->Matches("a=1 b=2 c=3"_s)->get_Count(), 3);
    // Empty matches advance one character at a time.
    Ref<MatchCollection> empty = Regex::Matches("abc"_s, "x*"_s);
    EXPECT_EQ(empty->get_Count(), 4);
    EXPECT_EQ(empty->get_Item(3)->get_Index(), 3);
    EXPECT_NE(RtTest::ThrownText([&] { empty->get_Item(4); }).find("ArgumentOutOfRangeException"), std::string::npos);
    EXPECT_TRUE(Regex::IsMatch("Line1\nLine2"_s, "^Line2$"_s, RegexOptions::Multiline));
    EXPECT_FALSE(Regex::IsMatch("Line1\nLine2"_s, "^Line2$"_s));
    EXPECT_TRUE(Regex::IsMatch("A\nB"_s, "A.B"_s, RegexOptions::Singleline));
}

TEST(RegexTest, ReplaceSplitEscape)
{
    EXPECT_EQ(Text(Regex::Replace("2001-01-31"_s, "(\\d+)-(\\d+)-(\\d+)"_s, "$3/$2/$1 ($&, $10)"_s)),
              "31/01/2001 (2001-01-31, 20010)");
    Ref<Regex> digits = Regex::New("\\d"_s);
    EXPECT_EQ(Text(digits->Replace("a1b2c3"_s, "#"_s, 2)), "a#b#c3");
    Ref<MatchEvaluator> twice =
        Lambda([](Ref<Match> m) -> Ref<String> { return String::Concat(m->get_Value(), m->get_Value()); });
    EXPECT_EQ(Text(digits->Replace("a1b2"_s, twice)), "a11b22");
    Ref<Array<Ref<String>>> parts = Regex::Split("a1b22c"_s, "(\\d+)"_s);
    ASSERT_EQ(parts->get_Length(), 5);
    EXPECT_EQ(Text((*parts)[1]), "1");
    EXPECT_EQ(Text((*parts)[4]), "c");
    EXPECT_EQ(Text(Regex::Escape("a.b*c (d)"_s)), "a\\.b\\*c\\ \\(d\\)");
    EXPECT_EQ(Text(Regex::Unescape("a\\.b\\n"_s)), "a.b\n");
    EXPECT_TRUE(Regex::IsMatch("x.y"_s, Regex::Escape("x.y"_s)));
    EXPECT_FALSE(Regex::IsMatch("xzy"_s, Regex::Escape("x.y"_s)));
    for (const char* sig :
         {"System.Text.RegularExpressions.Regex::Replace(System.String,System.String,System.String,"
          "System.Text.RegularExpressions.RegexOptions)",
          "System.Text.RegularExpressions.Regex::.ctor(System.String,System.Text.RegularExpressions.RegexOptions)",
          "System.Text.RegularExpressions.Regex::IsMatch(System.String)",
          "System.Text.RegularExpressions.Match::get_Groups()", "System.Text.RegularExpressions.Group::get_Value()"})
        EXPECT_NE(RtTest::MethodBySignature(sig), nullptr) << sig;
}
