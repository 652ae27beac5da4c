#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>

#include <rapidjson/document.h>

#include "Runtime/Serialize/Json/Tests/JsonTestTypes.h"
#include "Runtime/Serialize/Tests/SerializeTestFixtures.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
const char kExampleCompact[] = "{\"count\":3,\"speed\":0.5,\"title\":\"a\\\"b\",\"ids\":[1,2],\"on\":true,\"inner\":{"
                               "\"ratio\":0.10000000149011612}}";

const char kExamplePretty[] = "{\n"
                              "    \"count\": 3,\n"
                              "    \"speed\": 0.5,\n"
                              "    \"title\": \"a\\\"b\",\n"
                              "    \"ids\": [\n"
                              "        1,\n"
                              "        2\n"
                              "    ],\n"
                              "    \"on\": true,\n"
                              "    \"inner\": {\n"
                              "        \"ratio\": 0.10000000149011612\n"
                              "    }\n"
                              "}";

struct Flagged
{
    DECLARE_SERIALIZE_NO_PPTR(Flagged)
    uint8_t enabled = 2;
    uint8_t level = 2;
};

template<class TransferFunction>
void Flagged::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(enabled, "enabled", kTreatIntegerValueAsBoolean);
    transfer.Transfer(level, "level");
}

struct Versioned
{
    DECLARE_SERIALIZE_NO_PPTR(Versioned)
    int32_t a = 1;
};

template<class TransferFunction>
void Versioned::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(a, "a");
}

struct NonFinite
{
    DECLARE_SERIALIZE_NO_PPTR(NonFinite)
    double nan = std::numeric_limits<double>::quiet_NaN();
    float inf = std::numeric_limits<float>::infinity();
    double negInf = -std::numeric_limits<double>::infinity();
    int32_t after = 7;
};

template<class TransferFunction>
void NonFinite::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(nan, "nan");
    transfer.Transfer(inf, "inf");
    transfer.Transfer(negInf, "negInf");
    transfer.Transfer(after, "after");
}

struct Empties
{
    DECLARE_SERIALIZE_NO_PPTR(Empties)
    dynamic_array<float> none;
    JsonTestInner inner;
};

template<class TransferFunction>
void Empties::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(none, "none");
    transfer.BeginTransfer("empty", 0);
    transfer.EndTransfer();
}
} // namespace

TEST(JsonWriteTransfer, DocumentedExample_GoldenCompactAndPrettyText)
{
    JsonTestExample example;
    EXPECT_EQ(WriteJson(example, false), kExampleCompact);
    EXPECT_EQ(WriteJson(example, true), kExamplePretty);
}

TEST(JsonWriteTransfer, NoFields_GivesEmptyObjectInBothForms)
{
    JsonWriteTransfer transfer(0);
    std::string compact, pretty;
    transfer.OutputToString(compact, false);
    transfer.OutputToString(pretty, true);
    EXPECT_EQ(compact, "{}");
    EXPECT_EQ(pretty, "{}");

    EngineString engineText;
    transfer.OutputToString(engineText, false);
    EXPECT_EQ(std::string(engineText.c_str()), "{}");
}

TEST(JsonWriteTransfer, EmptyContainers_StayOnTheMemberLineWhenPretty)
{
    Empties value;
    EXPECT_EQ(WriteJson(value, true), "{\n    \"none\": [],\n    \"empty\": {}\n}");
}

TEST(JsonWriteTransfer, Doubles_ShortestTextThatReadsBack)
{
    struct Case
    {
        double value;
        const char* text;
    } cases[] = {
        {static_cast<double>(0.1f), "0.10000000149011612"},
        {1.0, "1.0"},
        {100.0, "100.0"},
        {0.5, "0.5"},
        {-2.5, "-2.5"},
        {0.000001, "0.000001"},
        {1e-7, "1e-7"},
        {1.5e-7, "1.5e-7"},
        {1e20, "100000000000000000000.0"},
        {1e21, "1e21"},
        {1.25e300, "1.25e300"},
        {0.0, "0.0"},
        {-0.0, "0.0"},
        {std::numeric_limits<double>::denorm_min(), "5e-324"},
    };
    for (const Case& c : cases)
    {
        double value = c.value;
        EXPECT_EQ(WriteJsonMember(value), std::string("{\"v\":") + c.text + "}") << c.text;
    }
    float one = 1.0f;
    EXPECT_EQ(WriteJsonMember(one), "{\"v\":1.0}");
}

TEST(JsonWriteTransfer, Doubles_RoundTripExactly)
{
    std::mt19937_64 random(12345);
    for (int i = 0; i < 2000; ++i)
    {
        uint64_t bits = random();
        double value;
        std::memcpy(&value, &bits, sizeof(value));
        if (!std::isfinite(value))
            continue;
        const std::string text = WriteJsonMember(value);
        ASSERT_EQ(text.compare(0, 5, "{\"v\":"), 0);
        EXPECT_EQ(std::strtod(text.c_str() + 5, nullptr), value == 0.0 ? 0.0 : value) << text;
        EXPECT_EQ(ReadJsonMember(text.substr(5, text.size() - 6), 0.0), value) << text;

        float single = static_cast<float>(value);
        if (!std::isfinite(single))
            continue;
        const std::string singleText = WriteJsonMember(single);
        EXPECT_EQ(ReadJsonMember(singleText.substr(5, singleText.size() - 6), 0.0f), single) << singleText;
    }
}

TEST(JsonWriteTransfer, NonFiniteNumbers_AreStringsAndTheTextStaysValid)
{
    NonFinite value;
    const std::string text = WriteJson(value);
    EXPECT_EQ(text, "{\"nan\":\"NaN\",\"inf\":\"Infinity\",\"negInf\":\"-Infinity\",\"after\":7}");

    rapidjson::Document document;
    document.Parse(text.c_str());
    EXPECT_FALSE(document.HasParseError());

    NonFinite back;
    back.nan = back.inf = back.negInf = 0;
    ReadJson(text, back);
    EXPECT_TRUE(std::isnan(back.nan));
    EXPECT_EQ(back.inf, std::numeric_limits<float>::infinity());
    EXPECT_EQ(back.negInf, -std::numeric_limits<double>::infinity());
}

TEST(JsonWriteTransfer, Integers_DecimalWithTheirSign)
{
    int64_t minusOne = -1;
    uint64_t allOnes = std::numeric_limits<uint64_t>::max();
    int8_t smallest = -128;
    uint16_t wide = 65535;
    uint32_t big = 4294967295u;
    int32_t negative = -2147483647 - 1;
    char character = 'A';
    EXPECT_EQ(WriteJsonMember(minusOne), "{\"v\":-1}");
    EXPECT_EQ(WriteJsonMember(allOnes), "{\"v\":18446744073709551615}");
    EXPECT_EQ(WriteJsonMember(smallest), "{\"v\":-128}");
    EXPECT_EQ(WriteJsonMember(wide), "{\"v\":65535}");
    EXPECT_EQ(WriteJsonMember(big), "{\"v\":4294967295}");
    EXPECT_EQ(WriteJsonMember(negative), "{\"v\":-2147483648}");
    EXPECT_EQ(WriteJsonMember(character, kCharacterFlag), "{\"v\":65}");
}

TEST(JsonWriteTransfer, IntegerAsBooleanFlag_WritesUInt8AsTrueOrFalse)
{
    Flagged value;
    EXPECT_EQ(WriteJson(value), "{\"enabled\":true,\"level\":2}");
    value.enabled = 0;
    EXPECT_EQ(WriteJson(value), "{\"enabled\":false,\"level\":2}");
    // Inherited by everything inside a flagged field.
    EXPECT_EQ(WriteJsonMember(value, kTreatIntegerValueAsBoolean), "{\"v\":{\"enabled\":false,\"level\":true}}");
}

TEST(JsonWriteTransfer, Hex64Flag_SixteenLowerCaseDigitsLeastSignificantByteFirst)
{
    int64_t value = 0x0102030405060AFFll;
    EXPECT_EQ(WriteJsonMember(value, kHex64Flag), "{\"v\":\"ff0a060504030201\"}");
    uint64_t unsignedValue = 0xFEDCBA9876543210ull;
    EXPECT_EQ(WriteJsonMember(unsignedValue, kHex64Flag), "{\"v\":\"1032547698badcfe\"}");
    EXPECT_EQ(ReadJsonMember("\"1032547698BADCFE\"", uint64_t(0), kHex64Flag), unsignedValue);
    EXPECT_EQ(ReadJsonMember("\"ff0a060504030201\"", int64_t(0), kHex64Flag), value);
}

TEST(JsonWriteTransfer, Strings_EscapeTable)
{
    struct Case
    {
        std::string text;
        const char* json;
    } cases[] = {
        {"a\"b\\c\td\x01", "\"a\\\"b\\\\c\\td\\u0001\""},
        {"/", "\"/\""},
        {"\b\f\n\r", "\"\\b\\f\\n\\r\""},
        {std::string("\x00", 1), "\"\""},
        {"\x1f\x0b\x7f", "\"\\u001F\\u000B\x7f\""},
        {"\xc3\xa9\xe2\x82\xac", "\"\xc3\xa9\xe2\x82\xac\""},
        {std::string("ab\0cd", 5), "\"ab\""},
        {std::string(40, 'x'), nullptr},
    };
    for (const Case& c : cases)
    {
        EngineString value(c.text.data(), c.text.size());
        const std::string expected = c.json ? std::string(c.json) : "\"" + c.text + "\"";
        EXPECT_EQ(WriteJsonMember(value), "{\"v\":" + expected + "}");
        std::string standard = c.text;
        EXPECT_EQ(WriteJsonMember(standard), "{\"v\":" + expected + "}");
    }
}

TEST(JsonWriteTransfer, SameNameTwice_GivesTwoMembersInCallOrder)
{
    JsonWriteTransfer transfer(0);
    int32_t first = 1, second = 2;
    transfer.Transfer(first, "x");
    transfer.Transfer(second, "x");
    std::string text;
    transfer.OutputToString(text, false);
    EXPECT_EQ(text, "{\"x\":1,\"x\":2}");
}

TEST(JsonWriteTransfer, SetVersion_IsTheFirstMemberAsAString)
{
    Versioned value;
    EXPECT_EQ(WriteJsonMember(value), "{\"v\":{\"serializedVersion\":\"2\",\"a\":1}}");
}

TEST(JsonWriteTransfer, SkipOnOptionFlag_LeavesNoMemberOnlyUnderOptionBit1)
{
    int32_t value = 5;
    dynamic_array<int32_t> values{1};
    JsonTestInner inner;
    for (uint32_t options : {0u, 2u})
    {
        JsonWriteTransfer transfer(options);
        transfer.Transfer(value, "scalar", kSkipOnOptionFlag);
        transfer.Transfer(values, "array", kSkipOnOptionFlag);
        transfer.Transfer(inner, "object", kSkipOnOptionFlag);
        transfer.Transfer(value, "kept");
        std::string text;
        transfer.OutputToString(text, false);
        if (options)
            EXPECT_EQ(text, "{\"kept\":5}");
        else
            EXPECT_EQ(text, "{\"scalar\":5,\"array\":[1],\"object\":{\"ratio\":0.10000000149011612},\"kept\":5}");
    }
}

TEST(JsonWriteTransfer, ScalarParent_LogsUnexpectedNodeTypeAndDropsTheValue)
{
    LogRecorder log;
    JsonWriteTransfer transfer(0);
    ASSERT_TRUE(transfer.BeginTransfer("name", 0));
    transfer.SetString("text");
    int32_t dropped = 1;
    JsonTestInner inner;
    transfer.Transfer(dropped, "x");
    transfer.Transfer(inner, "y");
    transfer.EndTransfer();
    int32_t kept = 2;
    transfer.Transfer(kept, "after");

    std::string text;
    transfer.OutputToString(text, false);
    EXPECT_EQ(text, "{\"name\":\"text\",\"after\":2}");
    ASSERT_EQ(log.Messages().size(), 2u);
    EXPECT_EQ(log.Messages()[0], "Unexpected node type.");
    EXPECT_EQ(log.Messages()[1], "Unexpected node type.");
}

TEST(JsonWriteTransfer, AddMember_AppendsToArraysAndObjects)
{
    LogRecorder log;
    JsonWriteTransfer transfer(0);
    JsonDocument& document = transfer.GetDocument();
    JsonValue list(rapidjson::kArrayType);
    JsonValue number(1);
    transfer.AddMember(list, "ignored", number);
    transfer.AddMember(document, "list", list);
    JsonValue scalar(5);
    JsonValue lost(6);
    transfer.AddMember(scalar, "x", lost);
    std::string text;
    transfer.OutputToString(text, false);
    EXPECT_EQ(text, "{\"list\":[1]}");
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"Unexpected node type."});
}

TEST(JsonWriteTransfer, AfterEveryCall_TheStackIsBackAtTheRoot)
{
    JsonTestExample example;
    JsonWriteTransfer transfer(0);
    JsonValue* root = transfer.GetCurrentNode();
    transfer.PushMetaFlag(kTreatIntegerValueAsBoolean);
    EXPECT_EQ(transfer.GetMetaFlags(), kTreatIntegerValueAsBoolean);
    transfer.PopMetaFlag();
    transfer.Transfer(example, "example", kHex64Flag);
    EXPECT_EQ(transfer.GetCurrentNode(), root);
    EXPECT_EQ(transfer.GetMetaFlags(), 0u);
}

TEST(JsonWriteTransfer, Arrays_ElementsInIndexOrderWithTheArrayFlags)
{
    dynamic_array<int32_t> empty;
    EXPECT_EQ(WriteJsonMember(empty), "{\"v\":[]}");
    dynamic_array<int32_t> back{5};
    back = ReadJsonMember("[]", std::move(back));
    EXPECT_TRUE(back.empty());

    dynamic_array<uint8_t> bytes{1, 0, 7};
    EXPECT_EQ(WriteJsonMember(bytes), "{\"v\":[1,0,7]}");
    EXPECT_EQ(WriteJsonMember(bytes, kTreatIntegerValueAsBoolean), "{\"v\":[true,false,true]}");

    dynamic_array<uint64_t> wide{1, 0xFFFFFFFFFFFFFFFFull};
    EXPECT_EQ(WriteJsonMember(wide), "{\"v\":[1,18446744073709551615]}");
    EXPECT_EQ(WriteJsonMember(wide, kHex64Flag), "{\"v\":[\"0100000000000000\",\"ffffffffffffffff\"]}");

    std::vector<EngineString> texts{EngineString("a"), EngineString("\"")};
    EXPECT_EQ(WriteJsonMember(texts), "{\"v\":[\"a\",\"\\\"\"]}");

    std::vector<std::vector<float>> nested{{1.0f}, {}, {0.5f, -2.0f}};
    EXPECT_EQ(WriteJsonMember(nested), "{\"v\":[[1.0],[],[0.5,-2.0]]}");

    std::vector<JsonTestInner> objects(2);
    objects[1].ratio = 2.0f;
    EXPECT_EQ(WriteJsonMember(objects), "{\"v\":[{\"ratio\":0.10000000149011612},{\"ratio\":2.0}]}");
}
