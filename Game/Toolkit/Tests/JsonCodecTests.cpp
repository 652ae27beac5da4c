// The JSON codec: decoding as tables of texts and the typed trees they give (the lenient reader's
// rules, the exponent and depth limits, hostile input), encoding of every value kind as golden
// texts, and compact texts that survive a round trip unchanged.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "Game/Toolkit/JsonCodec.h"
#include "scriptrt/Array.h"
#include "scriptrt/Box.h"
#include "scriptrt/Class.h"
#include "scriptrt/Decimal.h"
#include "scriptrt/Exception.h"
#include "scriptrt/Hashtable.h"
#include "scriptrt/Numbers.h"

namespace
{
using Game::JsonCodec;
using scriptrt::Ref;
using System::String;

Ref<String> U(const std::u16string& s)
{
    return String::FromUTF16(s);
}

std::string Utf8(const Ref<String>& s)
{
    return s.object() ? s->ToUTF8() : "<null>";
}

// A typed description of a decoded tree: i<n> an Int64, d<n> a Double, T/F, null, "..." strings
// (non-ASCII units as \uXXXX), [..] lists and {"k":..} dictionaries.
std::string Describe(const Ref<System::Object>& value)
{
    if (value.object() == nullptr)
        return "null";
    const scriptrt::ClassInfo* klass = value->GetClassInfo();
    if (klass == scriptrt::ClassOf<int64_t>())
        return "i" + std::to_string(scriptrt::Unbox<int64_t>(value));
    if (klass == scriptrt::ClassOf<double>())
    {
        std::string text = Utf8(value->ToString());
        return "d" + text;
    }
    if (klass == scriptrt::ClassOf<bool>())
        return scriptrt::Unbox<bool>(value) ? "T" : "F";
    if (klass == scriptrt::ClassOf<String>())
    {
        std::string out = "\"";
        for (char16_t c : scriptrt::Cast<String>(value)->View())
        {
            if (c >= 0x20 && c < 0x7F)
                out.push_back(char(c));
            else
            {
                char buffer[8];
                std::snprintf(buffer, sizeof buffer, "\\u%04x", unsigned(c));
                out += buffer;
            }
        }
        return out + "\"";
    }
    if (klass == scriptrt::ClassOf<JsonCodec::ArrayValue>())
    {
        std::string out = "[";
        Ref<JsonCodec::ArrayValue> list = scriptrt::Cast<JsonCodec::ArrayValue>(value);
        for (int32_t i = 0; i < list->get_Count(); ++i)
            out += (i ? "," : "") + Describe(list->get_Item(i));
        return out + "]";
    }
    if (klass == scriptrt::ClassOf<JsonCodec::ObjectValue>())
    {
        std::string out = "{";
        bool first = true;
        for (const auto& entry : *scriptrt::Cast<JsonCodec::ObjectValue>(value))
        {
            out += (first ? "\"" : ",\"") + Utf8(entry.Key) + "\":" + Describe(entry.Value);
            first = false;
        }
        return out + "}";
    }
    return std::string("?") + scriptrt::ClassGetFullName(klass);
}

std::string Decoded(const std::u16string& text)
{
    return Describe(JsonCodec::Decode(U(text)));
}

std::string RaisedBy(const std::u16string& text)
{
    try
    {
        JsonCodec::Decode(U(text));
    }
    catch (scriptrt::Catch<System::Exception> e)
    {
        return scriptrt::ClassGetFullName(e->GetClassInfo());
    }
    return "";
}

std::string Encoded(const Ref<System::Object>& value)
{
    return Utf8(JsonCodec::Encode(value));
}
} // namespace

TEST(JsonCodec, DecodesTheReadersRulesAsTheTableSays)
{
    struct Case
    {
        std::u16string text;
        std::string tree;
    } cases[] = {
        {uR"({"a":1,"b":[true,null,"x"]})", R"({"a":i1,"b":[T,null,"x"]})"},
        // A repeated key keeps its first position and takes the later value.
        {uR"({"a":1,"b":2,"a":3})", R"({"a":i3,"b":i2})"},
        // Numbers: only a period or an exponent makes a double; what does not read is the integer 0.
        {u"[1.5,2,-3e2,1e5,2E-1]", "[d1.5,i2,d-300,d100000,d0.2]"},
        {u"[99999999999999999999,-,1x,-Infinity]", "[i0,i0,i0,i0]"},
        {u"[-9223372036854775808]", "[i-9223372036854775808]"},
        {u"[NaN]", "null"},
        {u"Infinity", "null"},
        // +1 is a bare word: null under a key, the end of an array.
        {uR"({"a":+1,"b":2})", R"({"a":null,"b":i2})"},
        {u"[+1]", "null"},
        // Commas are optional and may repeat.
        {u"[1 2]", "[i1,i2]"},
        {u"[1,,2]", "[i1,i2]"},
        {u"[1,2,]", "[i1,i2]"},
        {uR"({,"a":1,,})", R"({"a":i1})"},
        // Empty and cut-off texts.
        {u"", "null"},
        {u" \t\r\n\u00a0\u2028", "null"},
        {u"[1", "null"},
        {uR"({"a")", "null"},
        {uR"({"a":1)", "null"},
        {uR"({"a" 1})", "null"},
        {u"[1:2]", "null"},
        {u"}", "null"},
        // A failed nested value is null in its parent, which goes on after it.
        {uR"([[1,{"a"}],2])", "[[i1,null],i2]"},
        // Strings: unterminated, escapes, unknown escapes dropped.
        {uR"("abc)", R"("abc")"},
        {uR"("a\qb")", R"("ab")"},
        {uR"("\"\\\/\b\f\n\r\t")", R"(""\/\u0008\u000c\u000a\u000d\u0009")"},
        {uR"("\u00e9\u00E9")", R"("\u00e9\u00e9")"},
        {uR"("\ud83d\ude00")", R"("\ud83d\ude00")"},
        {uR"("\ud800")", R"("\ud800")"},
        {u"\"a\\", R"("a")"},
        // Text after the first value is ignored.
        {u"1 2", "i1"},
        {u"true false", "T"},
        {u"false", "F"},
        {u"nul", "null"},
        {std::u16string(u"[\"a\0b\",1]", 9), R"(["a\u0000b",i1])"},
        {std::u16string(u"[\0]", 3), "null"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Decoded(c.text), c.tree) << "text: " << Utf8(U(c.text));
}

TEST(JsonCodec, BadUnicodeEscapesRaiseFormatErrors)
{
    for (const std::u16string text : {uR"("\u12")", uR"("\u12g4")", uR"("\u)", uR"(["ok","\uZZZZ"])"})
        EXPECT_EQ(RaisedBy(text), "System.FormatException") << Utf8(U(text));
    EXPECT_TRUE(JsonCodec::Decode(nullptr) == nullptr);
}

TEST(JsonCodec, NestingBeyondTheLimitIsNullAtThatLevelAndNeverExhaustsTheStack)
{
    // 600 closed levels: 512 lists are built, the 513th is read over and is null.
    const int levels = 600;
    std::u16string text(levels, u'[');
    text.append(levels, u']');
    Ref<System::Object> value = JsonCodec::Decode(U(text));
    for (int depth = 1; depth < JsonCodec::kMaxDepth; ++depth)
    {
        auto list = scriptrt::As<JsonCodec::ArrayValue>(value);
        ASSERT_TRUE(list != nullptr) << "depth " << depth;
        ASSERT_EQ(list->get_Count(), 1);
        value = list->get_Item(0);
    }
    EXPECT_EQ(Describe(value), "[null]");

    // The same inside objects, and a sibling after the skipped value is still read.
    std::u16string objects;
    for (int i = 0; i < levels; ++i)
        objects += uR"({"k":)";
    objects += u"\"}]\"";
    objects.append(levels, u'}');
    EXPECT_TRUE(JsonCodec::Decode(U(u"[" + objects + u",7]")) != nullptr);
    EXPECT_EQ(
        Describe(scriptrt::Cast<JsonCodec::ArrayValue>(JsonCodec::Decode(U(u"[" + objects + u",7]")))->get_Item(1)),
        "i7");

    // Hostile depth, closed or not.
    EXPECT_EQ(Decoded(std::u16string(100000, u'[')), "null");
    EXPECT_EQ(Decoded(std::u16string(100000, u'{')), "null");
    std::u16string mixed;
    for (int i = 0; i < 50000; ++i)
        mixed += u"[{\"a\":";
    EXPECT_EQ(Decoded(mixed), "null");
}

TEST(JsonCodec, AMegabyteStringDecodesWhole)
{
    std::u16string text = u"\"" + std::u16string(1 << 20, u'a') + u"\"";
    Ref<String> s = scriptrt::Cast<String>(JsonCodec::Decode(U(text)));
    EXPECT_EQ(s->get_Length(), 1 << 20);
    text.pop_back(); // unterminated: the same characters
    EXPECT_EQ(scriptrt::Cast<String>(JsonCodec::Decode(U(text)))->get_Length(), 1 << 20);
}

TEST(JsonCodec, EncodesEveryValueKindAsTheGoldenTexts)
{
    auto ints = System::Collections::Generic::List<int32_t>::New();
    ints->Add(1);
    ints->Add(2);
    auto array = scriptrt::Array<int16_t>::New(3);
    (*array)[0] = -1;
    (*array)[2] = 7;
    auto strings = scriptrt::Array<Ref<String>>::New(2);
    (*strings)[0] = "a"_s;
    auto arrayList = System::Collections::ArrayList::New();
    arrayList->Add(scriptrt::Box(1.5));
    arrayList->Add(nullptr);
    auto hashtable = System::Collections::Hashtable::New();
    hashtable->set_Item(scriptrt::Box(3), "three"_s);
    auto generic = System::Collections::Generic::Dictionary<Ref<String>, int32_t>::New();
    generic->set_Item("b"_s, 2);
    generic->set_Item("a"_s, 1);
    auto byNumber = System::Collections::Generic::Dictionary<int32_t, Ref<String>>::New();
    byNumber->set_Item(5, "five"_s);

    struct Case
    {
        Ref<System::Object> value;
        std::string text;
    } cases[] = {
        {nullptr, "null"},
        {scriptrt::Box(true), "true"},
        {scriptrt::Box(false), "false"},
        {U(u"\u00e9\n\v\"\\/\u007f~"), R"("\u00e9\n\u000b\"\\/\u007f~")"},
        {U(std::u16string(u"\b\f\r\t\u0001") + char16_t(0xd83d)), R"("\b\f\r\t\u0001\ud83d")"},
        {ints, "[1,2]"},
        {array, "[-1,0,7]"},
        {strings, R"(["a",null])"},
        {arrayList, "[1.5,null]"},
        {hashtable, R"({"3":"three"})"},
        {generic, R"({"b":2,"a":1})"},
        {byNumber, R"({"5":"five"})"},
        {scriptrt::Box(u'x'), R"("x")"},
        {scriptrt::Box(Game::JsonToken::Colon), R"("Colon")"},
        {scriptrt::Box(0.1f), "0.1"},
        {scriptrt::Box(0.1), "0.1"},
        {scriptrt::Box(1.0 / 3.0), "0.3333333333333333"},
        {scriptrt::Box(int8_t(-5)), "-5"},
        {scriptrt::Box(uint8_t(200)), "200"},
        {scriptrt::Box(int64_t(INT64_MIN)), "-9223372036854775808"},
        {scriptrt::Box(uint64_t(UINT64_MAX)), "18446744073709551615"},
        {scriptrt::Box(std::numeric_limits<double>::quiet_NaN()), "NaN"},
        {scriptrt::Box(-std::numeric_limits<float>::infinity()), "-Infinity"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Encoded(c.value), c.text);
}

TEST(JsonCodec, CompactTextsSurviveARoundTrip)
{
    for (const std::u16string text : {
             uR"({"a":1,"b":[true,null,"x"]})",
             uR"([1.5,-2,"\u00e9\n",{"k":{}},[],false])",
             uR"({"nested":[[[]]],"e":"\\\"/","n":-0.25})",
             uR"([1E+20,-3E-05,9223372036854775807])",
             uR"({"":"","\u0000":"\ud800"})",
         })
        EXPECT_EQ(Utf8(JsonCodec::Encode(JsonCodec::Decode(U(text)))), Utf8(U(text)));
    // An exponent without a period comes back as the double it writes.
    EXPECT_EQ(Utf8(JsonCodec::Encode(JsonCodec::Decode(U(u"[-3e2,1e5]")))), "[-300,100000]");
}

TEST(JsonCodec, AValueThatHoldsItselfRaisesInsteadOfRecursingForever)
{
    auto list = JsonCodec::ArrayValue::New();
    list->Add(list);
    std::string raised;
    try
    {
        JsonCodec::Encode(list);
    }
    catch (scriptrt::Catch<System::Exception> e)
    {
        raised = scriptrt::ClassGetFullName(e->GetClassInfo());
    }
    EXPECT_EQ(raised, "System.ArgumentException");
}

TEST(JsonCodec, NumbersWithAPeriodReadAsTheClassLibrarysParserReadsThem)
{
    for (const char16_t* text : {u"0.1", u"-0.0", u"5.", u"-.5", u"123456789012.345", u"1.23456789012345678",
                                 u"0.000000000000001", u"9007199254740993.0", u"1.5e3", u"1.7976931348623157e308"})
    {
        double expected = 0.0;
        ASSERT_EQ(scriptrt::ParseFloating(std::u16string_view(text), System::Globalization::NumberStyles::Float, false,
                                          expected),
                  scriptrt::ParseResult::Ok);
        Ref<System::Object> value = JsonCodec::Decode(U(text));
        ASSERT_TRUE(value != nullptr);
        const double decoded = scriptrt::Unbox<double>(value);
        EXPECT_EQ(std::memcmp(&decoded, &expected, sizeof decoded), 0) << Utf8(U(text));
    }
}
