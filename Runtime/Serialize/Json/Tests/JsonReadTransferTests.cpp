#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <rapidjson/document.h>
#include <rapidjson/encodedstream.h>
#include <rapidjson/memorystream.h>

#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Serialize/Json/Tests/JsonTestTypes.h"
#include "Runtime/Serialize/Tests/SerializeTestFixtures.h"
#include "Runtime/Serialize/TypeTreeConversions.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
template<class T>
struct CoercionCase
{
    const char* json;
    T expected;
};

template<class T>
void ExpectCoercions(const std::vector<CoercionCase<T>>& cases, T initial, TransferMetaFlags flags = 0)
{
    for (const CoercionCase<T>& c : cases)
    {
        bool wasRead = false;
        EXPECT_EQ(ReadJsonMember(c.json, initial, flags, &wasRead), c.expected) << c.json;
        EXPECT_TRUE(wasRead) << c.json;
    }
}

std::string ReadText(const char* json)
{
    return ReadJsonMember(json, std::string("unchanged"));
}

std::string CreateError(std::string text)
{
    EngineString error;
    JsonReadTransfer* transfer = CreateJsonReadTransfer(text.data(), error, 0);
    DestroyJsonReadTransfer(transfer);
    return transfer ? std::string("<ok>") : std::string(error.c_str());
}
} // namespace

TEST(JsonReadTransfer, SignedIntegers_CoercionTable)
{
    ExpectCoercions<int32_t>({{"42", 42},
                              {"-7", -7},
                              {"\"42\"", 42},
                              {"\"4x\"", 4},
                              {"\"x\"", 0},
                              {"\"  -12\"", -12},
                              {"true", 0},
                              {"false", 0},
                              {"null", 0},
                              {"{}", 0},
                              {"[5]", 0},
                              {"2.9", 2},
                              {"-2.9", 0},
                              {"-1.5", 0},
                              {"3000000000", -1294967296},
                              {"1e30", -1},
                              {"123456789012345678901234567890", -1},
                              // Text beyond the 64-bit range saturates before the cut, like numbers.
                              {"\"123456789012345678901234567890\"", -1},
                              {"\"-123456789012345678901234567890\"", 0},
                              {"\"4294967295\"", -1},
                              {"\"2147483648\"", -2147483647 - 1}},
                             99);
    ExpectCoercions<int8_t>({{"300", 44}, {"-129", 127}, {"\"200\"", -56}}, 1);
    ExpectCoercions<int16_t>({{"70000", 4464}, {"-2", -2}}, 1);
}

TEST(JsonReadTransfer, UnsignedIntegers_CoercionTable)
{
    ExpectCoercions<uint32_t>({{"4294967295", 4294967295u},
                               {"-1", 0},
                               {"-1.5", 0},
                               {"2.5", 2},
                               {"1e30", 4294967295u},
                               {"\"17\"", 17},
                               {"\"4294967296\"", 0},
                               {"\"-1\"", 4294967295u},
                               {"\"99999999999999999999\"", 4294967295u},
                               {"true", 0},
                               {"null", 0}},
                              99);
    ExpectCoercions<uint16_t>({{"65537", 1}, {"70000.5", 4464}}, 9);
    ExpectCoercions<uint8_t>({{"300", 44}, {"true", 0}, {"false", 0}, {"\"255\"", 255}}, 9);
    // Under the integer-as-boolean flag true reads as 1.
    ExpectCoercions<uint8_t>({{"true", 1}, {"false", 0}, {"2", 2}}, 9, kTreatIntegerValueAsBoolean);
}

TEST(JsonReadTransfer, SixtyFourBitIntegers_ClampedAndParsed)
{
    ExpectCoercions<int64_t>({{"-1", -1},
                              {"9223372036854775807", std::numeric_limits<int64_t>::max()},
                              {"18446744073709551615", std::numeric_limits<int64_t>::max()},
                              {"2.9", 2},
                              {"-2.9", -2},
                              {"1e30", std::numeric_limits<int64_t>::max()},
                              {"-1e30", std::numeric_limits<int64_t>::min()},
                              {"\"-123\"", -123},
                              {"\"99999999999999999999\"", std::numeric_limits<int64_t>::max()},
                              {"true", 0},
                              {"{}", 0}},
                             5);
    ExpectCoercions<uint64_t>({{"18446744073709551615", std::numeric_limits<uint64_t>::max()},
                               {"-1", 0},
                               {"2.9", 2},
                               {"1e30", std::numeric_limits<uint64_t>::max()},
                               {"\"123\"", 123},
                               {"\" -5\"", 0},
                               {"[]", 0}},
                              5);
    // Not sixteen hexadecimal digits: the ordinary rules.
    EXPECT_EQ(ReadJsonMember("\"12\"", int64_t(0), kHex64Flag), 12);
    EXPECT_EQ(ReadJsonMember("7", uint64_t(0), kHex64Flag), 7u);
    EXPECT_EQ(ReadJsonMember("\"0102030405060708zz\"", uint64_t(0), kHex64Flag), 0x0807060504030201ull);
}

TEST(JsonReadTransfer, Floats_CoercionTable)
{
    ExpectCoercions<float>({{"2.5", 2.5f},
                            {"7", 7.0f},
                            {"0.10000000149011612", 0.1f},
                            {"1e300", std::numeric_limits<float>::infinity()},
                            // Beyond the float range: IEEE rounding, stated so it is not undefined.
                            {"-1e300", -std::numeric_limits<float>::infinity()},
                            {"3.4028235e38", std::numeric_limits<float>::max()},
                            {"3.4028235677973362e38", std::numeric_limits<float>::max()},
                            {"3.4028235677973366e38", std::numeric_limits<float>::infinity()},
                            {"-3.5e38", -std::numeric_limits<float>::infinity()},
                            {"1e-50", 0.0f},
                            {"\"1000000000000000000000000000000000000000\"", std::numeric_limits<float>::infinity()},
                            {"\"2.5\"", 2.5f},
                            {"\"2.5e3\"", 2.5f},
                            {"\"-0.25x\"", -0.25f},
                            {"\" 2\"", 0.0f},
                            {"true", 0.0f},
                            {"null", 0.0f},
                            {"[]", 0.0f}},
                           9.0f);
    ExpectCoercions<double>({{"0.1", 0.1},
                             {"-3", -3.0},
                             {"18446744073709551615", 18446744073709551615.0},
                             {"\"0.5\"", 0.5},
                             {"\"0.1\"", static_cast<double>(0.1f)},
                             {"false", 0.0}},
                            9.0);
    EXPECT_TRUE(std::isnan(ReadJsonMember("\"NaN\"", 0.0f)));
    EXPECT_EQ(ReadJsonMember("\"-Infinity\"", 0.0), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(ReadJsonMember("\"nan\"", 1.0f), 0.0f);
}

TEST(JsonReadTransfer, Bools_CoercionTable)
{
    ExpectCoercions<bool>({{"true", true},
                           {"\"TRUE\"", true},
                           {"\"True\"", true},
                           {"\"yes\"", false},
                           {"\"true \"", false},
                           {"0.0", false},
                           {"0.5", true},
                           {"7", true},
                           {"0", false},
                           {"18446744073709551615", true},
                           {"null", false},
                           {"{}", false}},
                          true);
    EXPECT_FALSE(ReadJsonMember("false", true));
}

TEST(JsonReadTransfer, Strings_CoercionTable)
{
    EXPECT_EQ(ReadText("5"), "5");
    EXPECT_EQ(ReadText("-5"), "-5");
    EXPECT_EQ(ReadText("3000000000"), "3000000000");
    EXPECT_EQ(ReadText("-3000000000"), "-3000000000");
    EXPECT_EQ(ReadText("18446744073709551615"), "18446744073709551615");
    EXPECT_EQ(ReadText("1.5"), "1.500000");
    EXPECT_EQ(ReadText("1e300").size(), 308u);
    EXPECT_EQ(ReadText("false"), "false");
    EXPECT_EQ(ReadText("true"), "true");
    EXPECT_EQ(ReadText("null"), "");
    EXPECT_EQ(ReadText("{\"a\":1}"), "");
    EXPECT_EQ(ReadText("[1]"), "");
    EXPECT_EQ(ReadText("\"a\\u0000b\""), "a");
    EXPECT_EQ(ReadText("\"\\u00e9\\ud83d\\ude00\""), "\xc3\xa9\xf0\x9f\x98\x80");

    EngineString engineText("old");
    engineText = ReadJsonMember("\"new text that is longer than the inline capacity\"", engineText);
    EXPECT_STREQ(engineText.c_str(), "new text that is longer than the inline capacity");
}

TEST(JsonReadTransfer, Members_MissingKeepsTheValueAndFirstOfTwinsCounts)
{
    std::string text = "{\"a\":1,\"a\":2,\"B\":3,\"c\":null}";
    JsonReadTransfer transfer(text.data(), 0, kMemDefault, true);
    int32_t a = 0, b = 7, c = 9;
    transfer.Transfer(a, "a");
    EXPECT_TRUE(transfer.MemberWasRead());
    EXPECT_EQ(a, 1);
    transfer.Transfer(b, "b");
    EXPECT_FALSE(transfer.MemberWasRead());
    EXPECT_EQ(b, 7);
    transfer.Transfer(c, "c");
    EXPECT_TRUE(transfer.MemberWasRead());
    EXPECT_EQ(c, 0);
    EXPECT_NE(transfer.GetMember("B"), nullptr);
    EXPECT_EQ(transfer.GetMember("b"), nullptr);
}

TEST(JsonReadTransfer, Members_AnyRequestOrderFindsTheFirstOfEachName)
{
    // Requests in member order take a fast path; every order must still find the first member of
    // each name ("axb" and "ayb" share their length, first and last letters).
    struct Case
    {
        const char* text;
        std::vector<const char*> names;
        std::vector<int32_t> expected; // -1: missing
    };
    const Case cases[] = {
        {"{\"a\":1,\"b\":2,\"a\":3}", {"a", "b", "a"}, {1, 2, 1}},
        {"{\"a\":1,\"b\":2,\"a\":3}", {"b", "a", "a"}, {2, 1, 1}},
        {"{\"b\":2,\"a\":1}", {"a", "b"}, {1, 2}},
        {"{\"zz\":0,\"a\":1,\"a\":5,\"b\":2}", {"a", "a", "b", "zz"}, {1, 1, 2, 0}},
        {"{\"axb\":1,\"ayb\":2,\"axb\":3,\"ayb\":4}", {"axb", "ayb", "axb", "ayb"}, {1, 2, 1, 2}},
        {"{\"a\":1,\"b\":2,\"c\":3,\"b\":4}", {"a", "b", "c", "b", "d", "c"}, {1, 2, 3, 2, -1, 3}},
        {"{\"ab\":1,\"a\":2}", {"a", "ab"}, {2, 1}},
    };
    for (const Case& c : cases)
    {
        std::string text = c.text;
        JsonReadTransfer transfer(text.data(), 0, kMemDefault, true);
        for (size_t i = 0; i < c.names.size(); ++i)
        {
            int32_t value = -1;
            transfer.Transfer(value, c.names[i]);
            EXPECT_EQ(value, c.expected[i]) << c.text << " request " << i << " " << c.names[i];
        }
    }

    // Stepping into a member and out again keeps the outer object's order.
    std::string nested = "{\"o\":{\"a\":1,\"a\":7},\"a\":2,\"a\":3}";
    JsonReadTransfer transfer(nested.data(), 0, kMemDefault, true);
    int32_t inner = 0, outer = 0, again = 0;
    ASSERT_TRUE(transfer.BeginTransfer("o", "Inner", 0));
    transfer.Transfer(inner, "a");
    transfer.EndTransfer();
    transfer.Transfer(outer, "a");
    transfer.PushMetaFlag(kNoTransferFlags);
    transfer.Transfer(again, "a");
    transfer.PopMetaFlag();
    EXPECT_EQ(inner, 1);
    EXPECT_EQ(outer, 2);
    EXPECT_EQ(again, 2);
}

TEST(JsonReadTransfer, DocumentedExample_ReadsBackEveryField)
{
    JsonTestExample written;
    written.count = -4;
    written.speed = 1.0f / 3.0f;
    written.title = "line\nbreak \"quoted\" \xc3\xa9";
    written.ids.push_back(-7);
    written.on = false;
    written.inner.ratio = 3.4028235e38f;
    const std::string text = WriteJson(written, true);

    JsonTestExample read;
    ReadJson(text, read);
    EXPECT_EQ(read.count, written.count);
    EXPECT_EQ(read.speed, written.speed);
    EXPECT_STREQ(read.title.c_str(), written.title.c_str());
    EXPECT_EQ(std::vector<int32_t>(read.ids.begin(), read.ids.end()), (std::vector<int32_t>{1, 2, -7}));
    EXPECT_EQ(read.on, false);
    EXPECT_EQ(read.inner.ratio, written.inner.ratio);

    // "{}" leaves every field as constructed.
    JsonTestExample untouched;
    ReadJson("{}", untouched);
    EXPECT_EQ(untouched.count, 3);
    EXPECT_EQ(untouched.ids.size(), 2u);
}

TEST(JsonReadTransfer, SkipOnOptionFlag_ReadsNothingUnderOptionBit1)
{
    for (uint32_t options : {0u, 2u})
    {
        std::string text = "{\"v\":5}";
        JsonReadTransfer transfer(text.data(), options, kMemDefault, true);
        int32_t value = 1;
        transfer.Transfer(value, "v", kSkipOnOptionFlag);
        EXPECT_EQ(value, options ? 1 : 5);
        EXPECT_EQ(transfer.MemberWasRead(), options == 0);
    }
}

TEST(JsonReadTransfer, OldNames_ApplyInsideTypedValuesOnly)
{
    RegisterAllowNameConversion("JsonTestInner", "m_OldRatio", "ratio");
    RegisterAllowNameConversion("JsonTestInner", "m_OlderRatio", "ratio");
    RegisterAllowNameConversion("JsonTestExample", "m_Count", "count");

    JsonTestExample value;
    ReadJson("{\"m_Count\":9,\"inner\":{\"m_OlderRatio\":2,\"m_OldRatio\":3}}", value);
    EXPECT_EQ(value.count, 3);          // the root has no type name: present names only
    EXPECT_EQ(value.inner.ratio, 3.0f); // old names in the set's order: "m_OldRatio" before "m_OlderRatio"

    ReadJson("{\"inner\":{\"ratio\":1,\"m_OldRatio\":3}}", value);
    EXPECT_EQ(value.inner.ratio, 1.0f); // the present name wins

    std::string text = "{\"v\":{\"m_Count\":5}}";
    JsonReadTransfer transfer(text.data(), 0, kMemDefault, true);
    ASSERT_TRUE(transfer.BeginTransfer("v", "JsonTestExample", 0));
    EXPECT_EQ(transfer.GetMember("count"), nullptr); // GetMember has no fallback
    int32_t count = 0;
    transfer.Transfer(count, "count");
    EXPECT_EQ(count, 5);
    transfer.EndTransfer();
}

TEST(JsonReadTransfer, NotAnObject_ReadsNothing)
{
    std::string text = "[1, 2]";
    JsonReadTransfer transfer(text.data(), 0, kMemDefault, true);
    EXPECT_EQ(transfer.GetParseError(), 0);
    int32_t value = 3;
    Vector3f vector(1, 2, 3);
    transfer.Transfer(value, "v");
    transfer.Transfer(vector, "w");
    EXPECT_EQ(value, 3);
    EXPECT_EQ(vector, Vector3f(1, 2, 3));
    EXPECT_FALSE(transfer.MemberWasRead());
}

TEST(JsonReadTransfer, NotInPlace_LeavesTheTextAsItWas)
{
    const std::string text = "{\"name\":\"a\\nb\",\"n\":1}";
    const std::string copy = text;
    JsonReadTransfer transfer(text.data(), text.size(), 0, kMemDefault);
    std::string name;
    transfer.Transfer(name, "name");
    EXPECT_EQ(name, "a\nb");
    EXPECT_EQ(text, copy);
}

TEST(JsonReadTransfer, BeginTransfer_StepsIntoMembersAndBack)
{
    std::string text = "{\"outer\":{\"inner\":{\"n\":4}},\"n\":1}";
    JsonReadTransfer transfer(text.data(), 0, kMemDefault, true);
    const JsonValue* root = transfer.GetCurrentNode();
    int32_t n = 0;
    ASSERT_TRUE(transfer.BeginTransfer("outer", "Outer", 0));
    EXPECT_STREQ(transfer.GetCurrentTypeName(), "Outer");
    ASSERT_TRUE(transfer.BeginTransfer("inner", "Inner", kTreatIntegerValueAsBoolean));
    EXPECT_EQ(transfer.GetMetaFlags(), kTreatIntegerValueAsBoolean);
    transfer.Transfer(n, "n");
    EXPECT_EQ(n, 4);
    EXPECT_FALSE(transfer.BeginTransfer("missing", "X", 0));
    transfer.EndTransfer();
    EXPECT_TRUE(transfer.MemberWasRead());
    transfer.EndTransfer();
    EXPECT_EQ(transfer.GetCurrentNode(), root);
    EXPECT_EQ(transfer.GetCurrentTypeName(), nullptr);
    EXPECT_EQ(transfer.GetMetaFlags(), 0u);
    transfer.Transfer(n, "n");
    EXPECT_EQ(n, 1);
}

TEST(JsonReadTransfer, GetVersion_FromTheSerializedVersionMember)
{
    struct Case
    {
        const char* member;
        int version;
    } cases[] = {
        {"", 1},
        {",\"serializedVersion\":1", 1},
        {",\"serializedVersion\":3", 3},
        {",\"serializedVersion\":\"2\"", 2},
        {",\"serializedVersion\":\"1\"", 0},
        {",\"serializedVersion\":\"x\"", 0},
        {",\"serializedVersion\":1.0", 0},
        {",\"serializedVersion\":4294967297", 0},
        {",\"serializedVersion\":true", 0},
        {",\"serializedVersion\":null", 0},
        {",\"serializedVersion\":{}", 0},
    };
    for (const Case& c : cases)
    {
        std::string text = std::string("{\"v\":{\"a\":0") + c.member + "}}";
        JsonReadTransfer transfer(text.data(), 0, kMemDefault, true);
        ASSERT_TRUE(transfer.BeginTransfer("v", "V", 0));
        EXPECT_EQ(transfer.GetVersion(), c.version) << text;
        EXPECT_EQ(transfer.IsOldVersion(1), c.version == 1) << text;
        transfer.EndTransfer();
    }
}

TEST(JsonReadTransfer, NodeToNumber_AnyNumberKind)
{
    std::string text = "[1, -2, 3000000000, -5000000000, 18446744073709551615, 0.5, \"7\", true]";
    JsonReadTransfer transfer(text.data(), 0, kMemDefault, true);
    const JsonDocument& document = transfer.GetDocument();
    const double expected[] = {1.0, -2.0, 3000000000.0, -5000000000.0, 18446744073709551615.0, 0.5, 0.0, 0.0};
    for (rapidjson::SizeType i = 0; i < document.Size(); ++i)
        EXPECT_EQ(JsonReadTransfer::NodeToNumber(document[i]), expected[i]) << i;
}

TEST(JsonReadTransfer, Numbers_KeepTheNarrowestKindAndExactDoubles)
{
    std::string text = "[0, -0, 2147483647, 2147483648, -2147483648, -2147483649, 4294967296, 18446744073709551615,"
                       " -9223372036854775808, 18446744073709551616, -9223372036854775809, 0.1, -0.0, 1e-400,"
                       " 9.9e308, 1.7976931348623157e308, 4.9406564584124654e-324, 12345678901234567890123]";
    JsonReadTransfer transfer(text.data(), 0, kMemDefault, true);
    ASSERT_EQ(transfer.GetParseError(), 0);
    const JsonDocument& d = transfer.GetDocument();
    EXPECT_TRUE(d[0].IsInt() && d[0].IsUint());
    EXPECT_TRUE(d[1].IsInt() && d[1].GetInt() == 0);
    EXPECT_TRUE(d[2].IsInt());
    EXPECT_TRUE(!d[3].IsInt() && d[3].IsUint());
    EXPECT_TRUE(d[4].IsInt() && d[4].GetInt() == -2147483647 - 1);
    EXPECT_TRUE(!d[5].IsInt() && d[5].IsInt64() && d[5].GetInt64() == -2147483649ll);
    EXPECT_TRUE(!d[6].IsUint() && d[6].IsUint64());
    EXPECT_TRUE(d[7].IsUint64() && d[7].GetUint64() == std::numeric_limits<uint64_t>::max());
    EXPECT_TRUE(d[8].IsInt64() && d[8].GetInt64() == std::numeric_limits<int64_t>::min());
    EXPECT_TRUE(d[9].IsDouble() && d[9].GetDouble() == 18446744073709551616.0);
    EXPECT_TRUE(d[10].IsDouble() && d[10].GetDouble() == -9223372036854775809.0);
    EXPECT_TRUE(d[11].IsDouble() && d[11].GetDouble() == 0.1);
    EXPECT_TRUE(d[12].IsDouble() && std::signbit(d[12].GetDouble()));
    EXPECT_EQ(d[13].GetDouble(), 0.0);
    EXPECT_EQ(d[14].GetDouble(), std::numeric_limits<double>::infinity());
    EXPECT_EQ(d[15].GetDouble(), std::numeric_limits<double>::max());
    EXPECT_EQ(d[16].GetDouble(), std::numeric_limits<double>::denorm_min());
    EXPECT_EQ(d[17].GetDouble(), 12345678901234567890123.0);

    // The same values when the text is only read, not parsed in place.
    const std::string constant = "{\"v\":[-2147483649, 0.1]}";
    JsonReadTransfer copying(constant.data(), constant.size(), 0, kMemDefault);
    dynamic_array<double> values;
    copying.Transfer(values, "v");
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0], -2147483649.0);
    EXPECT_EQ(values[1], 0.1);
}

// Every decimal reads as the correctly rounded double (the C library's strtod), whether its
// digits and power of ten allow the short exact conversion or not; negative zero keeps its sign.
TEST(JsonReadTransfer, Numbers_DecimalsAreCorrectlyRoundedOnEitherSideOfTheShortConversion)
{
    const char* numbers[] = {
        "0.5",
        "-0.0",
        "0.0e5",
        "1.5",
        "-16.25",
        "0.1",
        "0.30000000000000004",
        "0.36999998986721039",
        "1e22",
        "1e23",
        "1e-22",
        "1e-23",
        "1.5e-22",
        "123.456e-20",
        "9007199254740992.5",
        "9007199254740993e0",
        "900719925474099.3",
        "90071992547409.93e1",
        "9007199254740993e-1",
        "90071992547409931e-2",
        "4.35e+2",
        "4.35E2",
        "1.000000000000000000000000001",
        "2.2250738585072014e-308",
        "1e0",
        "7E-0",
        "3.4028234663852886e38",
        "100000000000000000000000e-3",
    };
    std::string text = "[";
    for (const char* number : numbers)
        text += std::string(number) + ",";
    text.back() = ']';
    JsonReadTransfer transfer(text.data(), 0, kMemDefault, true);
    ASSERT_EQ(transfer.GetParseError(), 0);
    const JsonDocument& d = transfer.GetDocument();
    ASSERT_EQ(d.Size(), sizeof(numbers) / sizeof(numbers[0]));
    for (rapidjson::SizeType i = 0; i < d.Size(); ++i)
    {
        const double expected = std::strtod(numbers[i], nullptr);
        ASSERT_TRUE(d[i].IsDouble()) << numbers[i];
        const double read = d[i].GetDouble();
        EXPECT_EQ(std::memcmp(&expected, &read, sizeof(double)), 0)
            << numbers[i] << " " << d[i].GetDouble() << " " << expected;
    }
}

TEST(JsonReadTransfer, ParseErrors_TheirExactTexts)
{
    struct Case
    {
        const char* text;
        const char* error;
    } cases[] = {
        {"", "JSON parse error: The document is empty."},
        {" \t\r\n ", "JSON parse error: The document is empty."},
        {"{} x", "JSON parse error: The document root must not follow by other values."},
        {"{}{}", "JSON parse error: The document root must not follow by other values."},
        {"{\"a\":nul}", "JSON parse error: Invalid value."},
        {"{\"a\":NaN}", "JSON parse error: Invalid value."},
        {"{\"a\":[1,]}", "JSON parse error: Invalid value."},
        {"{1:2}", "JSON parse error: Missing a name for object member."},
        {"{\"a\" 1}", "JSON parse error: Missing a colon after a name of object member."},
        {"{\"a\":1 \"b\":2}", "JSON parse error: Missing a comma or '}' after an object member."},
        {"{\"a\":[1 2]}", "JSON parse error: Missing a comma or ']' after an array element."},
        {"{\"a\":\"\\uZZZZ\"}", "JSON parse error: Incorrect hex digit after \\u escape in string."},
        {"{\"a\":\"\\uD800\\u0041\"}", "JSON parse error: The surrogate pair in string is invalid."},
        {"{\"a\":\"\\q\"}", "JSON parse error: Invalid escape character in string."},
        {"{\"a\":\"abc}", "JSON parse error: Missing a closing quotation mark in string."},
        {"{\"a\":1e400}", "JSON parse error: Number too big to be stored in double."},
        {"{\"a\":-1e400}", "JSON parse error: Number too big to be stored in double."},
        {"{\"a\":1.}", "JSON parse error: Miss fraction part in number."},
        {"{\"a\":1e}", "JSON parse error: Miss exponent in number."},
        {"[]", "JSON must represent an object type."},
        {"1", "JSON must represent an object type."},
        {"\"s\"", "JSON must represent an object type."},
        {"true", "JSON must represent an object type."},
        {"false", "JSON must represent an object type."},
        {"null", "JSON must represent an object type."},
        {" {\"a\":[1,{\"b\":null}]} \n", "<ok>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CreateError(c.text), c.error) << c.text;

    EXPECT_STREQ(GetJsonParseErrorText(0), "No error.");
    EXPECT_STREQ(GetJsonParseErrorText(12), "Invalid encoding in string.");
    EXPECT_STREQ(GetJsonParseErrorText(16), "Terminate parsing due to Handler error.");
    EXPECT_STREQ(GetJsonParseErrorText(17), "Unspecific syntax error.");
    EXPECT_STREQ(GetJsonParseErrorText(18), "Unknown error.");
    EXPECT_STREQ(GetJsonParseErrorText(-1), "Unknown error.");

    EngineString error;
    EXPECT_EQ(CreateJsonReadTransfer(nullptr, error, 0), nullptr);
    EXPECT_STREQ(error.c_str(), "JSON parse error: The document is empty.");
}

TEST(JsonReadTransfer, DeepNesting_ParsesWithoutRecursion)
{
    for (int depth : {10000, 200000})
    {
        std::string arrays = std::string(depth, '[') + std::string(depth, ']');
        EXPECT_EQ(CreateError(arrays), "JSON must represent an object type.");

        std::string objects;
        for (int i = 0; i < depth; ++i)
            objects += "{\"v\":";
        objects += "1" + std::string(depth, '}');
        EngineString error;
        JsonReadTransfer* transfer = CreateJsonReadTransfer(objects.data(), error, 0);
        ASSERT_NE(transfer, nullptr);
        int32_t value = 5;
        Vector3f vector(1, 2, 3);
        dynamic_array<int32_t> list{4};
        transfer->Transfer(value, "v");
        transfer->Transfer(vector, "v");
        LogRecorder log;
        transfer->Transfer(list, "v");
        EXPECT_EQ(value, 0);
        EXPECT_EQ(vector, Vector3f(1, 2, 3));
        EXPECT_EQ(list.size(), 1u);
        EXPECT_EQ(log.Messages(), std::vector<std::string>{"Unexpected node type."});
        DestroyJsonReadTransfer(transfer);

        // Unterminated nesting is an error, not a crash.
        std::string open(depth, '[');
        EXPECT_EQ(CreateError(open), "JSON parse error: Invalid value.");
    }
}

// Text nested up to the depth the recursive parse takes and beyond it, valid or not, ends as the
// library's iterative parse of the same text ends: the same error at the same offset, the same
// values (both constructors; text of a given length may hold a NUL).
TEST(JsonReadTransfer, ParseResults_EqualTheIterativeParseAtEveryDepth)
{
    auto nested = [](int depth, const char* inner) {
        std::string text = "{\"v\":";
        for (int i = 1; i < depth; ++i)
            text += i % 2 ? "[" : "{\"v\":";
        text += inner;
        for (int i = depth - 1; i >= 1; --i)
            text += i % 2 ? "]" : "}";
        return text + "}";
    };
    std::vector<std::string> texts;
    for (int depth : {1, 2, 63, 64, 65, 66, 200})
        for (const char* inner : {"7", "\"s\\n\"", "[1,]", "{\"a\" 1}", "\"\\q\"", "1e400", "nul", ""})
            texts.push_back(nested(depth, inner));
    texts.push_back(std::string("{\"a\":1}\0x", 9));
    texts.push_back(std::string("{\"a\":\"b\0c\"}", 11));
    for (const std::string& text : texts)
    {
        rapidjson::Document reference;
        rapidjson::MemoryStream memory(text.data(), text.size());
        rapidjson::EncodedInputStream<rapidjson::UTF8<char>, rapidjson::MemoryStream> stream(memory);
        reference.ParseStream<rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag>(stream);

        std::string inPlace(text.c_str()); // up to the first NUL, as the terminated text is read
        rapidjson::Document terminatedReference;
        terminatedReference.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag>(
            inPlace.c_str());

        JsonReadTransfer given(text.data(), text.size(), 0, kMemDefault);
        EXPECT_EQ(given.GetParseError(), static_cast<int>(reference.GetParseError())) << text;
        EXPECT_EQ(given.GetParseErrorOffset(), reference.GetErrorOffset()) << text;
        JsonReadTransfer terminated(inPlace.data(), 0, kMemDefault, true);
        EXPECT_EQ(terminated.GetParseError(), static_cast<int>(terminatedReference.GetParseError())) << text;
        EXPECT_EQ(terminated.GetParseErrorOffset(), terminatedReference.GetErrorOffset()) << text;
        if (reference.HasParseError())
            continue;
        // The innermost value, reached through every level.
        const JsonValue* node = given.GetCurrentNode();
        const rapidjson::Value* expected = &reference;
        while (node != nullptr && (node->IsObject() || (node->IsArray() && node->Size() == 1)))
        {
            ASSERT_EQ(node->IsObject(), expected->IsObject()) << text;
            if (node->IsObject())
            {
                const auto member = node->FindMember("v");
                if (member == node->MemberEnd())
                    break;
                node = &member->value;
                expected = &(*expected)["v"];
            }
            else
            {
                node = &(*node)[0];
                expected = &(*expected)[0];
            }
        }
        ASSERT_NE(node, nullptr) << text;
        if (node->IsNumber())
        {
            // The library hands numbers over as their text here.
            ASSERT_TRUE(expected->IsString()) << text;
            EXPECT_EQ(node->GetDouble(), std::stod(expected->GetString())) << text;
            continue;
        }
        EXPECT_EQ(node->GetType(), expected->GetType()) << text;
        if (node->IsString())
        {
            EXPECT_EQ(std::string(node->GetString(), node->GetStringLength()),
                      std::string(expected->GetString(), expected->GetStringLength()))
                << text;
        }
    }
}

TEST(JsonReadTransfer, MalformedTexts_GiveAnErrorOrTheCoercion)
{
    const char* texts[] = {
        "{",
        "}",
        "{\"",
        "{\"a",
        "{\"a\"",
        "{\"a\":",
        "{\"a\":}",
        "{\"a\":[",
        "{\"a\":[}",
        "{\"a\":{]}",
        "{,}",
        "{\"a\":1,,}",
        "{\"a\":\"\x80\xff\"}",
        "{\"a\":\"\\u\"}",
        "{\"a\":\"\\uD83D\"}",
        "{\"a\":--1}",
        "{\"a\":+1}",
        "{\"a\":01}",
        "{\"a\":.5}",
        "{\"a\":1e+}",
        "{\"a\":tru}",
        "{\"a\":\"\t\"}",
        "\xef\xbb\xbf{}",
        "{\"a\":1}\0x",
    };
    for (const char* text : texts)
    {
        std::string copy(text);
        EngineString error;
        JsonReadTransfer* transfer = CreateJsonReadTransfer(copy.data(), error, 0);
        if (transfer)
        {
            JsonTestExample value;
            JsonSerializeTraits<JsonTestExample>::Transfer(value, *transfer);
            DestroyJsonReadTransfer(transfer);
        }
        else
            EXPECT_EQ(std::string(error.c_str()).rfind("JSON parse error: ", 0), 0u) << text;
    }
}

// ---- Arrays ------------------------------------------------------------------------------------

TEST(JsonReadTransfer, Arrays_ElementsConvertLikeSingleValues)
{
    dynamic_array<int32_t> ints = ReadJsonMember("[1, 2.7, \"3\", true]", dynamic_array<int32_t>());
    EXPECT_EQ(std::vector<int32_t>(ints.begin(), ints.end()), (std::vector<int32_t>{1, 2, 3, 0}));

    dynamic_array<uint8_t> flags =
        ReadJsonMember("[true, false]", dynamic_array<uint8_t>(), kTreatIntegerValueAsBoolean);
    EXPECT_EQ(std::vector<uint8_t>(flags.begin(), flags.end()), (std::vector<uint8_t>{1, 0}));
    flags = ReadJsonMember("[true, false]", dynamic_array<uint8_t>());
    EXPECT_EQ(std::vector<uint8_t>(flags.begin(), flags.end()), (std::vector<uint8_t>{0, 0}));

    std::vector<EngineString> texts = ReadJsonMember("[\"a\", 5, null, false]", std::vector<EngineString>());
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_STREQ(texts[0].c_str(), "a");
    EXPECT_STREQ(texts[1].c_str(), "5");
    EXPECT_STREQ(texts[2].c_str(), "");
    EXPECT_STREQ(texts[3].c_str(), "false");

    dynamic_array<int64_t> hex = ReadJsonMember("[\"0100000000000000\", 2]", dynamic_array<int64_t>(), kHex64Flag);
    EXPECT_EQ(std::vector<int64_t>(hex.begin(), hex.end()), (std::vector<int64_t>{1, 2}));

    std::vector<std::vector<float>> nested = ReadJsonMember("[[1], [], [2, 3]]", std::vector<std::vector<float>>());
    EXPECT_EQ(nested, (std::vector<std::vector<float>>{{1.0f}, {}, {2.0f, 3.0f}}));
}

TEST(JsonReadTransfer, Arrays_CompoundElementsReadMembersByName)
{
    dynamic_array<Vector3f> vectors{Vector3f(7, 8, 9)};
    vectors = ReadJsonMember("[{\"z\":5}, {\"x\":1}]", vectors);
    ASSERT_EQ(vectors.size(), 2u);
    EXPECT_EQ(vectors[0], Vector3f(7, 8, 5));
    EXPECT_EQ(vectors[1], Vector3f(1, 0, 0));
}

TEST(JsonReadTransfer, Arrays_NullEmptiesAndKeepsDynamicArrayStorage)
{
    dynamic_array<float> floats{1, 2, 3};
    const size_t capacity = floats.capacity();
    bool wasRead = false;
    floats = ReadJsonMember("null", std::move(floats), 0, &wasRead);
    EXPECT_TRUE(wasRead);
    EXPECT_EQ(floats.size(), 0u);
    EXPECT_EQ(floats.capacity(), capacity);

    std::vector<int32_t> ints{1, 2};
    ints = ReadJsonMember("null", std::move(ints));
    EXPECT_TRUE(ints.empty());
    EXPECT_EQ(ints.capacity(), 0u);

    dynamic_array<float> empty = ReadJsonMember("[]", dynamic_array<float>{4});
    EXPECT_EQ(empty.size(), 0u);
}

TEST(JsonReadTransfer, Arrays_WrongKindLogsOnceAndKeepsTheContents)
{
    for (const char* json : {"{}", "5", "\"[1]\"", "true"})
    {
        LogRecorder log;
        bool wasRead = false;
        std::vector<int32_t> ints = ReadJsonMember(json, std::vector<int32_t>{1, 2}, 0, &wasRead);
        EXPECT_EQ(ints, (std::vector<int32_t>{1, 2})) << json;
        EXPECT_TRUE(wasRead);
        EXPECT_EQ(log.Messages(), std::vector<std::string>{"Unexpected node type."}) << json;
    }
    // A missing member leaves the container and member-was-read clear.
    std::vector<int32_t> kept{3};
    std::string text = "{\"other\":[1]}";
    JsonReadTransfer transfer(text.data(), 0, kMemDefault, true);
    transfer.Transfer(kept, "v");
    EXPECT_FALSE(transfer.MemberWasRead());
    EXPECT_EQ(kept, std::vector<int32_t>{3});
}

TEST(JsonReadTransfer, Arrays_ResizeToExactlyTheElementCount)
{
    // A shorter array drops the tail and leaves no spare capacity.
    std::vector<int32_t> shorter{1, 2, 3, 4};
    shorter = ReadJsonMember("[9, 8]", std::move(shorter));
    EXPECT_EQ(shorter, (std::vector<int32_t>{9, 8}));
    EXPECT_EQ(shorter.capacity(), 2u);

    // A longer one grows to exactly its length.
    std::vector<int32_t> longer{1};
    longer.reserve(8);
    longer = ReadJsonMember("[1, 2, 3]", std::move(longer));
    EXPECT_EQ(longer.capacity(), 3u);

    // Exactly the capacity: elements are appended in place.
    std::vector<int32_t> fitting;
    fitting.reserve(3);
    fitting.push_back(1);
    const int32_t* storage = fitting.data();
    fitting = ReadJsonMember("[4, 5, 6]", std::move(fitting));
    EXPECT_EQ(fitting.data(), storage);
    EXPECT_EQ(fitting, (std::vector<int32_t>{4, 5, 6}));

    dynamic_array<float> grown{1};
    grown = ReadJsonMember("[1, 2, 3, 4, 5]", std::move(grown));
    EXPECT_EQ(grown.capacity(), 5u);
}

TEST(JsonReadTransfer, Arrays_WithoutStorageTakeTheReaderLabel)
{
    std::string text = "{\"v\":[1.5]}";
    JsonReadTransfer transfer(text.data(), 0, kMemTest, true);
    dynamic_array<float> floats(kMemDynamicArray);
    transfer.Transfer(floats, "v");
    ASSERT_EQ(floats.size(), 1u);
    EXPECT_EQ(floats[0], 1.5f);
    EXPECT_EQ(floats.get_memory_label(), kMemTest);

    std::string nullText = "{\"v\":null}";
    JsonReadTransfer nullTransfer(nullText.data(), 0, kMemTest, true);
    dynamic_array<float> none(kMemDynamicArray);
    nullTransfer.Transfer(none, "v");
    EXPECT_EQ(none.get_memory_label(), kMemTest);
}
