// Guid: byte order, the text forms and their rejection of other text, random version-4 values.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ExpectThrown.h"
#include "SignatureLookup.h"
#include "scriptrt/Box.h"
#include "scriptrt/Guid.h"
#include "scriptrt/String.h"

using namespace scriptrt;
using System::Guid;

namespace
{
std::string Text(const Ref<String>& s)
{
    return s->ToUTF8();
}
} // namespace

TEST(GuidTest, TextGivesTheClassLibraryByteOrder)
{
    const Guid g = Guid::Parse("00112233-4455-6677-8899-aabbccddeeff"_s);
    const uint8_t expected[16] = {0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66,
                                  0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
    Ref<Array<uint8_t>> bytes = g.ToByteArray();
    ASSERT_EQ(bytes->get_Length(), 16);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(bytes->data()[i], expected[i]) << i;
    Guid back;
    back.ctor(bytes);
    EXPECT_TRUE(back.EqualsValue(g));
    EXPECT_NE(RtTest::ThrownText([] {
                  Guid x;
                  x.ctor(Array<uint8_t>::New(15));
              }).find("ArgumentException"),
              std::string::npos);
}

TEST(GuidTest, FormsFormatAndParse)
{
    const Guid g = Guid::Parse("00112233-4455-6677-8899-aabbccddeeff"_s);
    struct Case
    {
        const char16_t* format;
        const char* text;
    } cases[] = {
        {u"D", "00112233-4455-6677-8899-aabbccddeeff"},
        {u"N", "00112233445566778899aabbccddeeff"},
        {u"B", "{00112233-4455-6677-8899-aabbccddeeff}"},
        {u"P", "(00112233-4455-6677-8899-aabbccddeeff)"},
        {u"X", "{0x00112233,0x4455,0x6677,{0x88,0x99,0xaa,0xbb,0xcc,0xdd,0xee,0xff}}"},
    };
    for (const Case& c : cases)
    {
        Ref<String> format = String::FromUTF16(c.format);
        EXPECT_EQ(Text(g.ToString(format)), c.text);
        EXPECT_TRUE(Guid::Parse(String::FromUTF8(c.text)).EqualsValue(g)) << c.text;
        EXPECT_TRUE(Guid::ParseExact(String::FromUTF8(c.text), format).EqualsValue(g)) << c.text;
    }
    EXPECT_EQ(Text(g.ToString()), "00112233-4455-6677-8899-aabbccddeeff");
    EXPECT_TRUE(Guid::Parse(" 00112233-4455-6677-8899-AABBCCDDEEFF "_s).EqualsValue(g));
    EXPECT_NE(RtTest::ThrownText([] {
                  Guid::ParseExact("00112233445566778899aabbccddeeff"_s, "D"_s);
              }).find("FormatException"),
              std::string::npos);
    EXPECT_NE(RtTest::ThrownText([&] { g.ToString("Q"_s); }).find("FormatException"), std::string::npos);
}

TEST(GuidTest, OtherTextRaisesFormatException)
{
    for (const char* bad : {"", "0", "00112233-4455-6677-8899-aabbccddeef", "00112233-4455-6677-8899-aabbccddeeffa",
                            "0011223-34455-6677-8899-aabbccddeeff", "{00112233-4455-6677-8899-aabbccddeeff)",
                            "00112233-4455-6677-8899-aabbccddeegg", "00112233_4455_6677_8899_aabbccddeeff",
                            "{0x00112233,0x4455,0x6677,{0x88,0x99,0xaa,0xbb,0xcc,0xdd,0xee}}",
                            "{0x001122330,0x4455,0x6677,{0x88,0x99,0xaa,0xbb,0xcc,0xdd,0xee,0xff}}"})
    {
        EXPECT_NE(RtTest::ThrownText([&] { Guid::Parse(String::FromUTF8(bad)); }).find("System.FormatException"),
                  std::string::npos)
            << bad;
        Guid out = Guid::NewGuid();
        EXPECT_FALSE(Guid::TryParse(String::FromUTF8(bad), out)) << bad;
        EXPECT_TRUE(out.EqualsValue(Guid::S().Empty));
    }
    EXPECT_NE(RtTest::ThrownText([] { Guid::Parse(Ref<String>()); }).find("ArgumentNullException"), std::string::npos);
}

TEST(GuidTest, NewGuidIsRandomVersionFour)
{
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i)
    {
        const Guid g = Guid::NewGuid();
        uint8_t b[16];
        g.CopyBytes(b);
        EXPECT_EQ(b[7] >> 4, 4);
        EXPECT_EQ(b[8] >> 6, 2);
        EXPECT_EQ(g.ToString()->get_Chars(14), u'4');
        seen.insert(Text(g.ToString()));
    }
    EXPECT_EQ(seen.size(), 1000u);
}

TEST(GuidTest, EqualityHashAndOrder)
{
    const Guid a = Guid::Parse("00000001-0000-0000-0000-000000000000"_s);
    const Guid b = Guid::Parse("ffffffff-0000-0000-0000-000000000000"_s);
    EXPECT_LT(a.CompareTo(b), 0); // the first part compares unsigned
    EXPECT_GT(b.CompareTo(a), 0);
    EXPECT_TRUE(a.Equals(Box(a)));
    EXPECT_FALSE(a.Equals(Box(b)));
    EXPECT_FALSE(a.Equals(Ref<System::Object>(String::FromUTF8("x").get())));
    EXPECT_EQ(a.GetHashCode(), 1);
    EXPECT_EQ(Box(a)->GetHashCode(), a.GetHashCode());
    for (const char* sig :
         {"System.Guid::NewGuid()", "System.Guid::.ctor(System.String)", "System.Guid::.ctor(System.Byte[])",
          "System.Guid::ToByteArray()", "System.Guid::ToString(System.String)", "System.Guid::Parse(System.String)"})
        EXPECT_NE(RtTest::MethodBySignature(sig), nullptr) << sig;
}
