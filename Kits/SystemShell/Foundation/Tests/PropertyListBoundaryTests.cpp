// Values at the edges of what each property-list form holds, written and read back through
// both forms, the exact XML text other readers see, and a check against an independent
// reader and writer (Python's plistlib) when one is installed.
#include "Kits/SystemShell/Foundation/PropertyList.h"

#include "Kits/SystemShell/Foundation/Tests/BinaryPlistBuilder.h"
#include "Kits/SystemShell/Foundation/Tests/KitTestSupport.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

using plat::PropertyList;
using plat::Value;
using namespace plat_test;

namespace
{
// Seconds since 2001-01-01 00:00:00 UTC.
constexpr double kFirstXmlDate = -63113904000.0; // 0001-01-01T00:00:00Z
constexpr double kLastXmlDate = 252423993599.0;  // 9999-12-31T23:59:59Z
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Boundary
{
    std::string name;
    Value value;
    bool xmlHolds = true;
    Value xmlBack; // what XML gives back when it is not the value itself
};

Boundary Same(std::string name, Value value)
{
    return {std::move(name), value, true, value};
}

Boundary BinaryOnly(std::string name, Value value)
{
    return {std::move(name), value, false, Value()};
}

std::vector<Boundary> Boundaries()
{
    std::vector<Boundary> cases = {
        // Dates: both ends of XML's four-digit years, just beyond the old 32-bit window,
        // fractions, and what only the binary form's double holds.
        Same("first XML date", Value::date(kFirstXmlDate)),
        Same("last XML date", Value::date(kLastXmlDate)),
        Same("reference date", Value::date(0.0)),
        Same("a second before the old window", Value::date(-2147483649.0)),
        Same("a second after the old window", Value::date(2147483648.0)),
        Same("1066-10-14", Value::date(-29481062400.0)),
        {"fraction before the reference date", Value::date(-1000.25), true, Value::date(-1001.0)},
        {"fraction after it", Value::date(86400.75), true, Value::date(86400.0)},
        BinaryOnly("a second before year 1", Value::date(kFirstXmlDate - 1.0)),
        BinaryOnly("a second after year 9999", Value::date(kLastXmlDate + 1.0)),
        BinaryOnly("fraction before year 1", Value::date(kFirstXmlDate - 0.5)),
        BinaryOnly("largest double date", Value::date(std::numeric_limits<double>::max())),
        BinaryOnly("lowest double date", Value::date(std::numeric_limits<double>::lowest())),
        BinaryOnly("infinitely late", Value::date(kInfinity)),
        BinaryOnly("infinitely early", Value::date(-kInfinity)),
        BinaryOnly("NaN date", Value::date(kNaN)),
        // Integers, including the unsigned ones above 2^63 - 1.
        Same("zero", Value::numberWithLongLong(0)),
        Same("2^8 - 1", Value::numberWithLongLong(255)),
        Same("2^8", Value::numberWithLongLong(256)),
        Same("2^32", Value::numberWithLongLong(4294967296LL)),
        Same("-1", Value::numberWithLongLong(-1)),
        Same("2^63 - 1", Value::numberWithLongLong(std::numeric_limits<int64_t>::max())),
        Same("-2^63", Value::numberWithLongLong(std::numeric_limits<int64_t>::min())),
        Same("2^63", Value::numberWithUnsignedLongLong(uint64_t(1) << 63)),
        Same("2^64 - 2", Value::numberWithUnsignedLongLong(std::numeric_limits<uint64_t>::max() - 1)),
        Same("2^64 - 1", Value::numberWithUnsignedLongLong(std::numeric_limits<uint64_t>::max())),
        // Reals, compared bit for bit.
        Same("+0.0", Value::numberWithDouble(0.0)),
        Same("-0.0", Value::numberWithDouble(-0.0)),
        Same("+infinity", Value::numberWithDouble(kInfinity)),
        Same("-infinity", Value::numberWithDouble(-kInfinity)),
        Same("NaN", Value::numberWithDouble(kNaN)),
        Same("largest double", Value::numberWithDouble(std::numeric_limits<double>::max())),
        Same("smallest subnormal", Value::numberWithDouble(std::numeric_limits<double>::denorm_min())),
        Same("negative smallest normal", Value::numberWithDouble(-std::numeric_limits<double>::min())),
        Same("0.1", Value::numberWithDouble(0.1)),
        Same("float -0.0", Value::numberWithFloat(-0.0f)),
        Same("float 0.1", Value::numberWithFloat(0.1f)),
        // Text: astral characters, the last code point, the characters XML refuses.
        Same("astral", Value::string("clef \xF0\x9D\x84\x9E smile \xF0\x9F\x98\x80")),
        Same("only astral", Value::string("\xF0\x9F\x98\x80")),
        Same("last code point", Value::string("\xF4\x8F\xBF\xBF")),
        Same("replacement character", Value::string("\xEF\xBF\xBD")),
        Same("delete", Value::string("a\x7F")),
        Same("line ends", Value::string("one\r\ntwo\rthree\n\tfour\r")),
        BinaryOnly("U+FFFE", Value::string("\xEF\xBF\xBE")),
        BinaryOnly("U+FFFF", Value::string("x\xEF\xBF\xBFy")),
    };
    for (int code = 0; code < 0x20; ++code)
    {
        char name[32];
        snprintf(name, sizeof(name), "U+%04X", code);
        const Value text = Value::string(std::string("a") + static_cast<char>(code) + "z");
        if (code == '\t' || code == '\n' || code == '\r')
            cases.push_back(Same(name, text));
        else
            cases.push_back(BinaryOnly(name, text));
    }
    return cases;
}

// A value in a container and a dictionary key beside it, so the forms' structure is in play.
Value Document(const Value& value)
{
    Value::Dictionary entries;
    entries["value"] = Value::array({value});
    return Value::dictionary(std::move(entries));
}
} // namespace

TEST(PropertyListBoundaries, EveryValueRoundTripsThroughBinaryAndXmlHoldsOrRefusesIt)
{
    for (const Boundary& c : Boundaries())
    {
        SCOPED_TRACE(c.name);
        std::string bytes;
        std::string error;
        Value back;
        ASSERT_TRUE(PropertyList::writeBinary(Document(c.value), bytes, &error)) << error;
        ASSERT_TRUE(PropertyList::read(bytes, back, &error)) << error;
        EXPECT_EQ(back, Document(c.value));

        // Top-level scalars too.
        ASSERT_TRUE(PropertyList::writeBinary(c.value, bytes, &error)) << error;
        ASSERT_TRUE(PropertyList::read(bytes, back, &error)) << error;
        EXPECT_EQ(back, c.value);

        if (c.xmlHolds)
        {
            ASSERT_TRUE(PropertyList::writeXml(Document(c.value), bytes, &error)) << error;
            ASSERT_TRUE(PropertyList::read(bytes, back, &error)) << error;
            EXPECT_EQ(back, Document(c.xmlBack)) << bytes;
        }
        else
        {
            bytes = "left over";
            error.clear();
            EXPECT_FALSE(PropertyList::writeXml(Document(c.value), bytes, &error));
            EXPECT_TRUE(bytes.empty());
            if (c.value.isString())
                EXPECT_NE(error.find(c.name), std::string::npos) << error;
            else
                EXPECT_NE(error.find("date"), std::string::npos) << error;
        }
    }
}

TEST(PropertyListBoundaries, UnsignedIntegersStayApartFromTheSignedOnesWithTheSameBits)
{
    const Value unsignedMax = Value::numberWithUnsignedLongLong(std::numeric_limits<uint64_t>::max());
    EXPECT_NE(unsignedMax, Value::numberWithLongLong(-1));
    EXPECT_EQ(Value::numberWithUnsignedLongLong(5), Value::numberWithLongLong(5));
    EXPECT_EQ(unsignedMax.objCType(), 'Q');
    EXPECT_EQ(unsignedMax.intValue(), -1); // the low 32 bits
    EXPECT_EQ(unsignedMax.doubleValue(), 18446744073709551615.0);

    // The binary form's 16-byte integer: high half zero is unsigned, all ones a negative
    // 64-bit value; anything else does not fit and is refused.
    auto sixteen = [](uint64_t high, uint64_t low) {
        std::string object = "\x14";
        AppendBigEndian(object, high, 8);
        AppendBigEndian(object, low, 8);
        return BuildBinary({object}, 0, 1);
    };
    Value back;
    std::string error;
    ASSERT_TRUE(PropertyList::read(sixteen(0, 0xFFFFFFFFFFFFFFFFull), back, &error)) << error;
    EXPECT_EQ(back, unsignedMax);
    ASSERT_TRUE(PropertyList::read(sixteen(0, 7), back, &error)) << error;
    EXPECT_EQ(back.objCType(), 'q');
    ASSERT_TRUE(PropertyList::read(sixteen(~0ull, 0xFFFFFFFFFFFFFFFEull), back, &error)) << error;
    EXPECT_EQ(back, Value::numberWithLongLong(-2));
    EXPECT_FALSE(PropertyList::read(sixteen(1, 0), back, &error));
    EXPECT_NE(error.find("64 bits"), std::string::npos) << error;
    EXPECT_FALSE(PropertyList::read(sixteen(~0ull, 5), back, &error));

    // And that is the form written for 2^64 - 1, while -1 takes eight bytes.
    std::string bytes;
    ASSERT_TRUE(PropertyList::writeBinary(unsignedMax, bytes, &error));
    EXPECT_EQ(bytes.substr(8, 17), std::string("\x14", 1) + std::string(8, '\0') + std::string(8, '\xFF'));
    ASSERT_TRUE(PropertyList::writeBinary(Value::numberWithLongLong(-1), bytes, &error));
    EXPECT_EQ(bytes.substr(8, 9), std::string("\x13", 1) + std::string(8, '\xFF'));
}

TEST(PropertyListBoundaries, XmlTextIsWhatOtherReadersExpect)
{
    const struct
    {
        const char* name;
        Value value;
        const char* text;
    } cases[] = {
        {"-0.0 keeps its sign", Value::numberWithDouble(-0.0), "<real>-0</real>"},
        {"+0.0", Value::numberWithDouble(0.0), "<real>0</real>"},
        {"NaN", Value::numberWithDouble(kNaN), "<real>nan</real>"},
        {"infinity", Value::numberWithDouble(kInfinity), "<real>+infinity</real>"},
        {"minus infinity", Value::numberWithDouble(-kInfinity), "<real>-infinity</real>"},
        {"shortest real", Value::numberWithDouble(0.1), "<real>0.1</real>"},
        {"2^64 - 1", Value::numberWithUnsignedLongLong(~0ull), "<integer>18446744073709551615</integer>"},
        {"-2^63", Value::numberWithLongLong(std::numeric_limits<int64_t>::min()),
         "<integer>-9223372036854775808</integer>"},
        {"first date", Value::date(kFirstXmlDate), "<date>0001-01-01T00:00:00Z</date>"},
        {"last date", Value::date(kLastXmlDate), "<date>9999-12-31T23:59:59Z</date>"},
        {"after the old window", Value::date(2147483648.0), "<date>2069-01-19T03:14:08Z</date>"},
        {"before the old window", Value::date(-2147483649.0), "<date>1932-12-13T20:45:51Z</date>"},
        {"a fraction rounds down", Value::date(-0.5), "<date>2000-12-31T23:59:59Z</date>"},
        {"leap day", Value::date(5011200.0), "<date>2001-02-28T00:00:00Z</date>"},
        {"carriage return", Value::string("a\rb"), "<string>a&#13;b</string>"},
        {"markup", Value::string("<&>"), "<string>&lt;&amp;&gt;</string>"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string xml;
        std::string error;
        ASSERT_TRUE(PropertyList::writeXml(c.value, xml, &error)) << error;
        EXPECT_NE(xml.find(c.text), std::string::npos) << xml;
    }
}

TEST(PropertyListBoundaries, XmlFromOtherWritersIsRead)
{
    const struct
    {
        const char* name;
        const char* object;
        Value expected;
    } cases[] = {
        {"date with a fraction", "<date>2001-01-01T00:00:01.25Z</date>", Value::date(1.25)},
        {"date in 1066", "<date>1066-10-14T00:00:00Z</date>", Value::date(-29481062400.0)},
        {"leap day 2000", "<date>2000-02-29T12:00:00Z</date>", Value::date(-26481600.0)},
        {"inf", "<real>inf</real>", Value::numberWithDouble(kInfinity)},
        {"-Infinity", "<real>-Infinity</real>", Value::numberWithDouble(-kInfinity)},
        {"NaN", "<real>NaN</real>", Value::numberWithDouble(kNaN)},
        {"-0.0", "<real>-0.0</real>", Value::numberWithDouble(-0.0)},
        {"exponent", "<real> 1E+3 </real>", Value::numberWithDouble(1000.0)},
        {"underflow to zero", "<real>1e-400</real>", Value::numberWithDouble(0.0)},
        {"hexadecimal integer", "<integer>0xFFFFFFFFFFFFFFFF</integer>", Value::numberWithUnsignedLongLong(~0ull)},
        {"spaced integer", "<integer>\n\t42\n</integer>", Value::numberWithLongLong(42)},
        {"plus sign", "<integer>+7</integer>", Value::numberWithLongLong(7)},
        {"raw line ends become line feeds", "<string>a\r\nb\rc</string>", Value::string("a\nb\nc")},
        {"references", "<string>&#x1F600;&#13;&quot;&apos;</string>", Value::string("\xF0\x9F\x98\x80\r\"'")},
        {"CDATA", "<string>a<![CDATA[<&>]]>b</string>", Value::string("a<&>b")},
        {"empty string", "<string/>", Value::string("")},
        {"base64 over lines", "<data>\n\tAAEC\n\t/w==\n</data>", Value::data("\0\1\2\xff", 4)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Value back;
        std::string error;
        ASSERT_TRUE(PropertyList::read(std::string("<plist version=\"1.0\">") + c.object + "</plist>", back, &error))
            << error;
        EXPECT_EQ(back, c.expected);
    }

    const struct
    {
        const char* object;
        const char* reason;
    } refused[] = {
        {"<date>2001-02-29T00:00:00Z</date>", "does not exist"},
        {"<date>0000-01-01T00:00:00Z</date>", "does not exist"},
        {"<date>2001-01-01T24:00:00Z</date>", "does not exist"},
        {"<date>2001-01-01 00:00:00</date>", "YYYY"},
        {"<date>2001-01-01T00:00:00.Z</date>", "YYYY"},
        {"<integer>18446744073709551616</integer>", "64-bit"},
        {"<integer>-9223372036854775809</integer>", "64-bit"},
        {"<integer>12abc</integer>", "64-bit"},
        {"<integer></integer>", "64-bit"},
        {"<real>one</real>", "not a number"},
        {"<data>AA!A</data>", "base64"},
        {"<string>&#1;</string>", "&#1;"},
        {"<string>&bogus;</string>", "&bogus;"},
        {"<string>a<b/></string>", "holds an element"},
        {"<dict><string>x</string></dict>", "<key>"},
        {"<dict><key>x</key></dict>", "no value"},
        {"<set/>", "not a property-list object"},
    };
    for (const auto& c : refused)
    {
        SCOPED_TRACE(c.object);
        Value back = Value::numberWithInt(1);
        std::string error;
        EXPECT_FALSE(PropertyList::read(std::string("<plist>") + c.object + "</plist>", back, &error));
        EXPECT_TRUE(back.isNull());
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(PropertyListBoundaries, ASharedObjectUsedBelowTheDepthLimitIsRefused)
{
    // Object 1 is a chain 500 levels deep, met first near the top; object 0 then uses it again
    // under a second chain of 100 levels: 600 levels in all.
    std::vector<std::string> objects;
    const uint64_t deepStart = 1;
    const uint64_t secondStart = deepStart + 500;
    objects.push_back(ArrayObject({deepStart, secondStart}, 2));
    for (uint64_t i = 0; i < 500; ++i)
        objects.push_back(i + 1 < 500 ? ArrayObject({deepStart + i + 1}, 2) : IntegerObject(1));
    for (uint64_t i = 0; i < 100; ++i)
        objects.push_back(ArrayObject({i + 1 < 100 ? secondStart + i + 1 : deepStart}, 2));
    Value back;
    std::string error;
    EXPECT_FALSE(PropertyList::read(BuildBinary(objects, 0, 2), back, &error));
    EXPECT_NE(error.find("nested"), std::string::npos) << error;

    // Without the second chain the same object reads, and is shared rather than copied.
    objects[0] = ArrayObject({deepStart, deepStart}, 2);
    ASSERT_TRUE(PropertyList::read(BuildBinary(objects, 0, 2), back, &error)) << error;
    EXPECT_EQ(back.depth(), 501);
    EXPECT_EQ(&back.arrayValue()[0].arrayValue(), &back.arrayValue()[1].arrayValue());
}

// Python's plistlib reads what we write and writes what we read, value for value. It cannot
// hold dates outside years 1-9999 (nor infinite ones), its XML writer refuses the control
// characters and turns carriage returns into line feeds, and its binary writer stores equal
// numbers once, so -0.0 beside +0.0 would come back as +0.0: those are left out of its part.
class PropertyListAgainstPlistlib : public TempFolderTest
{
};

TEST_F(PropertyListAgainstPlistlib, BothFormsAgreeValueForValue)
{
    if (std::system("python3 -c 'import plistlib' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 with plistlib is not installed";

    Value::Dictionary all;
    Value::Dictionary xmlForm;
    for (const Boundary& c : Boundaries())
    {
        if ((c.value.isDate() && !(c.value.dateValue() >= kFirstXmlDate && c.value.dateValue() < kLastXmlDate + 1)) ||
            c.name == "+0.0")
            continue;
        all[c.name] = c.value;
        if (c.xmlHolds && c.value.stringValue().find('\r') == std::string::npos)
            xmlForm[c.name] = c.xmlBack;
    }
    std::string bytes;
    std::string error;
    ASSERT_TRUE(PropertyList::writeBinary(Value::dictionary(all), bytes, &error)) << error;
    writeFile("ours.bin", bytes);
    ASSERT_TRUE(PropertyList::writeXml(Value::dictionary(xmlForm), bytes, &error)) << error;
    writeFile("ours.xml", bytes);
    writeFile("convert.py",
              "import plistlib, re, sys\n"
              "bad = re.compile('[\\x00-\\x08\\x0b-\\x1f\\ufffe\\uffff]')\n"
              "def convert(source, target):\n"
              "    with open(source, 'rb') as f:\n"
              "        value = plistlib.load(f)\n"
              "    with open(target + '.bin', 'wb') as f:\n"
              "        plistlib.dump(value, f, fmt=plistlib.FMT_BINARY)\n"
              "    value = {k: v for k, v in value.items() if not (isinstance(v, str) and bad.search(v))}\n"
              "    with open(target + '.xml', 'wb') as f:\n"
              "        plistlib.dump(value, f, fmt=plistlib.FMT_XML)\n"
              "convert(sys.argv[1] + '/ours.bin', sys.argv[1] + '/frombin')\n"
              "convert(sys.argv[1] + '/ours.xml', sys.argv[1] + '/fromxml')\n");
    const std::string command = "python3 '" + path("convert.py") + "' '" + path("") + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << "plistlib refused a file we wrote";

    // plistlib's binary files hold everything; its XML what XML can, fractions of seconds dropped.
    const struct
    {
        const char* file;
        Value expected;
    } files[] = {
        {"frombin.bin", Value::dictionary(all)},
        {"fromxml.bin", Value::dictionary(xmlForm)},
        {"frombin.xml", Value::dictionary(xmlForm)},
        {"fromxml.xml", Value::dictionary(xmlForm)},
    };
    for (const auto& f : files)
    {
        SCOPED_TRACE(f.file);
        Value back;
        ASSERT_TRUE(PropertyList::readFile(path(f.file), back, &error)) << error;
        ASSERT_EQ(back.count(), f.expected.count());
        for (const auto& entry : f.expected.dictionaryValue())
        {
            const Value* found = back.objectForKey(entry.first);
            ASSERT_NE(found, nullptr) << entry.first;
            EXPECT_EQ(*found, entry.second) << entry.first;
        }
    }
}
