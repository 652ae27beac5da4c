#include "Kits/SystemShell/Foundation/PropertyList.h"

#include "Kits/SystemShell/Foundation/Tests/BinaryPlistBuilder.h"
#include "Kits/SystemShell/Foundation/Tests/KitTestSupport.h"

#include <cstdint>
#include <limits>

using plat::PropertyList;
using plat::Value;
using namespace plat_test;

namespace
{
Value Wrap(const Value& value)
{
    Value::Dictionary entries;
    entries["value"] = value;
    entries["other"] = Value::numberWithInt(7);
    return Value::dictionary(std::move(entries));
}

struct RoundTripCase
{
    const char* name;
    Value value;
    bool xml = true; // XML keeps dates to the second only, and cannot carry most control characters
};

std::vector<RoundTripCase> RoundTripCases()
{
    Value::Dictionary nested;
    nested["inner"] = Value::array({Value::string("a"), Value::numberWithDouble(2.5), Value::numberWithBool(false)});
    return {
        {"int", Value::numberWithInt(5)},
        {"minus one", Value::numberWithLongLong(-1)},
        {"int64 min", Value::numberWithLongLong(std::numeric_limits<int64_t>::min())},
        {"int64 max", Value::numberWithLongLong(std::numeric_limits<int64_t>::max())},
        {"above 32 bits", Value::numberWithLongLong(4294967301LL)},
        {"true", Value::numberWithBool(true)},
        {"float", Value::numberWithFloat(0.1f)},
        {"double", Value::numberWithDouble(-1.0e-300)},
        {"markup", Value::string("<a href=\"x\">&amp; ' ]]> </a>")},
        {"control characters", Value::string("bell\x07 esc\x1b unit\x1f del\x7f"), false},
        {"line ends", Value::string("one\r\ntwo\rthree\n\tfour")},
        {"surrounding blanks", Value::string("  both  ")},
        {"empty string", Value::string("")},
        {"unicode", Value::string("p\xC3\xA3o \xE2\x82\xAC \xF0\x9D\x84\x9E")},
        {"data", Value::data(std::string("\0\1\2\xff", 4).data(), 4)},
        {"whole-second date", Value::date(123456789.0)},
        {"fractional date", Value::date(-1000.25), false},
        {"empty array", Value::array({})},
        {"empty dictionary", Value::dictionary({})},
        {"nested", Value::dictionary(std::move(nested))},
    };
}
} // namespace

TEST(PropertyList, ValuesRoundTripThroughXmlAndBinary)
{
    for (const RoundTripCase& c : RoundTripCases())
    {
        SCOPED_TRACE(c.name);
        const Value original = Wrap(c.value);
        std::string bytes;
        std::string error;
        Value back;
        if (c.xml)
        {
            ASSERT_TRUE(PropertyList::writeXml(original, bytes, &error)) << error;
            ASSERT_TRUE(PropertyList::read(bytes, back, &error)) << error;
            EXPECT_EQ(back, original) << back.description();
        }
        ASSERT_TRUE(PropertyList::writeBinary(original, bytes, &error)) << error;
        ASSERT_TRUE(PropertyList::read(bytes, back, &error)) << error;
        EXPECT_EQ(back, original) << back.description();
    }
}

TEST(PropertyList, NumbersComeBackAsTheirStoredKind)
{
    Value::Dictionary entries;
    entries["i"] = Value::numberWithInt(-5);
    entries["f"] = Value::numberWithFloat(0.1f);
    entries["b"] = Value::numberWithBool(true);
    std::string xml;
    ASSERT_TRUE(PropertyList::writeXml(Value::dictionary(entries), xml, nullptr));
    EXPECT_NE(xml.find("<integer>-5</integer>"), std::string::npos) << xml;
    Value back;
    ASSERT_TRUE(PropertyList::read(xml, back, nullptr));
    EXPECT_EQ(back.objectForKey("i")->objCType(), 'q');
    EXPECT_EQ(back.objectForKey("i")->intValue(), -5);
    EXPECT_EQ(back.objectForKey("f")->objCType(), 'd');
    EXPECT_EQ(back.objectForKey("f")->floatValue(), 0.1f);
    EXPECT_TRUE(back.objectForKey("b")->isBoolean());
}

TEST(PropertyList, DepthLimitIsExactForWritingAndReading)
{
    Value deepest = Value::numberWithInt(1);
    for (int level = 1; level < PropertyList::kMaximumDepth; ++level)
        deepest = Value::array({deepest});
    ASSERT_EQ(deepest.depth(), PropertyList::kMaximumDepth);
    std::string xml;
    std::string error;
    ASSERT_TRUE(PropertyList::writeXml(deepest, xml, &error)) << error;
    Value back;
    ASSERT_TRUE(PropertyList::read(xml, back, &error)) << error;
    EXPECT_EQ(back.depth(), PropertyList::kMaximumDepth);

    const Value tooDeep = Value::array({deepest});
    EXPECT_FALSE(PropertyList::writeXml(tooDeep, xml, &error));
    EXPECT_NE(error.find("nested"), std::string::npos);
    EXPECT_FALSE(PropertyList::read(NestedXml(PropertyList::kMaximumDepth), back, &error));
    EXPECT_TRUE(back.isNull());
}

TEST(PropertyList, NullInsideAValueCannotBeWritten)
{
    std::string xml;
    std::string error;
    EXPECT_FALSE(PropertyList::writeXml(Value::array({Value::numberWithInt(1), Value()}), xml, &error));
    EXPECT_NE(error.find("null"), std::string::npos);
}

TEST(PropertyList, BadInputIsRefusedWithAReason)
{
    std::string valid;
    Value::Dictionary entries;
    entries["Name"] = Value::string("x");
    entries["List"] = Value::array({Value::numberWithInt(1), Value::numberWithInt(2)});
    ASSERT_TRUE(PropertyList::writeXml(Value::dictionary(entries), valid, nullptr));
    std::string validBinary;
    ASSERT_TRUE(PropertyList::writeBinary(Value::dictionary(entries), validBinary, nullptr));

    // Deep chains: object i is an array holding object i + 1.
    std::vector<std::string> chain;
    for (int i = 0; i < 10000; ++i)
        chain.push_back(ArrayObject({static_cast<uint64_t>(i + 1)}, 2));
    chain.push_back(IntegerObject(1));
    // Each level refers to the next twice: 2^40 objects once expanded.
    std::vector<std::string> doubling;
    for (int i = 0; i < 40; ++i)
        doubling.push_back(ArrayObject({static_cast<uint64_t>(i + 1), static_cast<uint64_t>(i + 1)}, 1));
    doubling.push_back(IntegerObject(1));

    std::string outsideOffset = BuildBinary({IntegerObject(1)}, 0, 1);
    outsideOffset[outsideOffset.size() - 32 - 1] = static_cast<char>(0xF0); // the only offset, past the table

    const struct
    {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"empty", "", "empty"},
        {"not a property list", "hello, world", "no property list"},
        {"HTML", "<html><body>hi</body></html>", "not a valid XML"},
        {"XML cut in a tag", valid.substr(0, valid.size() / 2), "truncated"},
        {"XML cut before the end", valid.substr(0, valid.rfind("</plist>")), "truncated"},
        {"XML cut in the header", valid.substr(0, 20), "truncated"},
        {"mismatched close", "<plist><array></dict></plist>", "closes no open element"},
        {"10,000 levels of XML", NestedXml(10000), "nested"},
        {"binary cut short", validBinary.substr(0, validBinary.size() - 5), ""},
        {"binary header only", "bplist00", "too short"},
        {"10,000 levels of binary", BuildBinary(chain, 0, 2), "nested"},
        {"binary cycle", BuildBinary({ArrayObject({0}, 1)}, 0, 1), "contains itself"},
        {"binary reference past the end", BuildBinary({ArrayObject({5}, 1)}, 0, 1), "past the last"},
        {"binary offset outside", outsideOffset, "outside"},
        {"binary exponential sharing", BuildBinary(doubling, 0, 1), "expands"},
        {"binary key not a string", BuildBinary({DictionaryObject({1}, {1}, 1), IntegerObject(3)}, 0, 1), "key"},
        {"binary key with a NUL character",
         BuildBinary({DictionaryObject({1}, {2}, 1), std::string("\x62\x00\x41\x00\x00", 5), IntegerObject(5)}, 0, 1),
         "NUL"},
        {"binary string longer than the data",
         BuildBinary({std::string("\x5F\x13\x7f\xff\xff\xff\xff\xff\xff\xff", 10)}, 0, 1), "cut off"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Value out = Value::numberWithInt(99);
        std::string error;
        EXPECT_FALSE(PropertyList::read(c.bytes, out, &error));
        EXPECT_TRUE(out.isNull());
        EXPECT_FALSE(error.empty());
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(PropertyList, HandBuiltBinaryIsReadLikeTheWriterOutput)
{
    // {"a": 5, "b": [5, 5]} with the integer object shared.
    const std::string bytes = BuildBinary({DictionaryObject({1, 2}, {3, 4}, 1), AsciiObject("a"), AsciiObject("b"),
                                           IntegerObject(5), ArrayObject({3, 3}, 1)},
                                          0, 1);
    Value back;
    std::string error;
    ASSERT_TRUE(PropertyList::read(bytes, back, &error)) << error;
    EXPECT_EQ(back.objectForKey("a")->longLongValue(), 5);
    ASSERT_EQ(back.objectForKey("b")->count(), 2u);
    EXPECT_EQ(back.objectForKey("b")->arrayValue()[1].longLongValue(), 5);
}

TEST(PropertyList, TextThatIsNotUtf8BecomesEmpty)
{
    const std::string xml =
        "<plist><dict><key>k</key><string>a\xC3\x28z</string><key>ok</key><string>fine</string></dict></plist>";
    Value back;
    ASSERT_TRUE(PropertyList::read(xml, back, nullptr));
    EXPECT_EQ(back.objectForKey("k")->stringValue(), "");
    EXPECT_EQ(back.objectForKey("ok")->stringValue(), "fine");
}
