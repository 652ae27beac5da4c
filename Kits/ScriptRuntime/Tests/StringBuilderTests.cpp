// StringBuilder's edits and growth, StringReader's line splitting.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ExpectThrown.h"

#include "scriptrt/StringBuilder.h"

using namespace scriptrt;
using RtTest::ThrownText;
using System::String;
using System::IO::StringReader;
using System::Text::StringBuilder;

TEST(StringBuilder, LengthTruncatesOrPadsWithNul)
{
    Ref<StringBuilder> b = StringBuilder::New("hello"_s);
    b->set_Length(2);
    EXPECT_EQ(b->ToString()->ToUTF8(), "he");
    b->set_Length(4);
    Ref<String> s = b->ToString();
    ASSERT_EQ(s->get_Length(), 4);
    EXPECT_EQ(s->get_Chars(2), u'\0');
    EXPECT_EQ(s->get_Chars(3), u'\0');
    // Padding overwrites what truncation left in the buffer.
    b->Clear()->Append("abcdef"_s);
    b->set_Length(1);
    b->set_Length(3);
    EXPECT_EQ(b->ToString()->View(), std::u16string_view(u"a\0\0", 3));
    EXPECT_THAT(ThrownText([&] { b->set_Length(-1); }), testing::StartsWith("System.ArgumentOutOfRangeException: "));
}

TEST(StringBuilder, AppendOverloadsAndGrowth)
{
    Ref<StringBuilder> b = StringBuilder::New(1);
    b->Append("x="_s)->Append(int32_t(-3))->Append(u',')->Append(1.5f)->Append(u',')->Append(true);
    b->Append(u'-', 3)->Append(Ref<String>())->Append(Ref<System::Object>())->Append(uint64_t(18446744073709551615ull));
    b->AppendFormat("[{0,3}]"_s, Box(7))->AppendLine("!"_s);
    EXPECT_EQ(b->ToString()->ToUTF8(), "x=-3,1.5,True---18446744073709551615[  7]!\n");
    // A megabyte, one character at a time, through several regrowths.
    Ref<StringBuilder> big = StringBuilder::New();
    for (int i = 0; i < (1 << 20); ++i)
        big->Append(char16_t(u'a' + i % 26));
    EXPECT_EQ(big->get_Length(), 1 << 20);
    EXPECT_EQ(big->get_Chars((1 << 20) - 1), char16_t(u'a' + ((1 << 20) - 1) % 26));
    EXPECT_THAT(ThrownText([&] { b->Append("abc"_s, 2, 2); }),
                testing::StartsWith("System.ArgumentOutOfRangeException: "));
}

TEST(StringBuilder, InsertRemoveReplace)
{
    Ref<StringBuilder> b = StringBuilder::New("one two one"_s);
    b->Insert(0, "<"_s)->Insert(b->get_Length(), u'>')->Insert(1, "ab"_s, 2);
    EXPECT_EQ(b->ToString()->ToUTF8(), "<ababone two one>");
    b->Remove(1, 4);
    EXPECT_EQ(b->ToString()->ToUTF8(), "<one two one>");
    b->Replace("one"_s, "1"_s);
    EXPECT_EQ(b->ToString()->ToUTF8(), "<1 two 1>");
    b->Replace(u'1', u'9', 0, 3);
    EXPECT_EQ(b->ToString()->ToUTF8(), "<9 two 1>");
    b->Replace("two"_s, Ref<String>(), 0, 5); // the match crosses the range's end: kept
    EXPECT_EQ(b->ToString()->ToUTF8(), "<9 two 1>");
    EXPECT_EQ(b->ToString(1, 3)->ToUTF8(), "9 t");
    for (auto bad : std::initializer_list<void (*)(Ref<StringBuilder>)>{
             [](Ref<StringBuilder> s) { s->Insert(99, "x"_s); }, [](Ref<StringBuilder> s) { s->Remove(5, 99); },
             [](Ref<StringBuilder> s) { s->ToString(2, 99); }, [](Ref<StringBuilder> s) { s->set_Chars(99, u'x'); }})
        EXPECT_THAT(ThrownText([&] { bad(b); }), testing::StartsWith("System.ArgumentOutOfRangeException: "));
    EXPECT_THAT(ThrownText([&] { b->Replace(""_s, "x"_s); }), testing::StartsWith("System.ArgumentException: "));
}

TEST(StringReader, ReadLineSplitsAtCrLfAndCrLf)
{
    // Read through the reader base class, as code taking any text reader does.
    Ref<System::IO::TextReader> r = StringReader::New(u"a\rb\nc\r\n\r\nd\n"_s);
    std::string lines;
    for (Ref<String> line; (line = r->ReadLine()).object();)
        lines += "[" + line->ToUTF8() + "]";
    EXPECT_EQ(lines, "[a][b][c][][d]");
    EXPECT_EQ(r->Peek(), -1);
    Ref<StringReader> r2 = StringReader::New("xy\r"_s);
    EXPECT_EQ(r2->Read(), 'x');
    EXPECT_EQ(r2->ReadToEnd()->ToUTF8(), "y\r");
    r2->Close();
    EXPECT_THAT(ThrownText([&] { r2->ReadLine(); }), testing::StartsWith("System.ObjectDisposedException: "));
}
