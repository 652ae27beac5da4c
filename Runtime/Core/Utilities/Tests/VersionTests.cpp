#include "Runtime/Core/Logging/Tests/LogCapture.h"
#include "Runtime/Core/Utilities/Version.h"

#include <gtest/gtest.h>

namespace
{
struct ParseCase
{
    const char* text;
    int32_t fields[5];
    const char* error; // null: parses cleanly
};

const ParseCase kParseCases[] = {
    {"5.5.0p2", {5, 5, 0, 3, 2}, nullptr},
    {"2017.1", {2017, 1, 0, 2, 0}, nullptr},
    {"5.5.0x", {5, 5, 0, 4, 0}, nullptr},
    {"5.5.0X7", {5, 5, 0, 4, 0}, nullptr}, // "x" ends the text
    {"5.5.0a1", {5, 5, 0, 0, 1}, nullptr},
    {"5.5.0B3", {5, 5, 0, 1, 3}, nullptr},
    {"5.5.1f12", {5, 5, 1, 2, 12}, nullptr},
    {"5.5.0p2-extra", {5, 5, 0, 3, 2}, nullptr}, // text after the release number is ignored
    {"5.", {5, 0, 0, 2, 0}, nullptr},
    {"", {0, 0, 0, 2, 0}, nullptr},
    {"5.5x", {5, 5, 0, 0, 0}, "separator (.) or end of string expected, got x"},
    {"5-5", {5, 0, 0, 0, 0}, "separator (.) or end of string expected, got -"},
    {"5.5.0q1", {5, 5, 0, 0, 0}, "release type(a|b|f|p|x) or end of string expected, got q"},
    {"v5", {0, 0, 0, 0, 0}, "number digit(0 - 9) or end of string expected, got v"},
    {"5..1", {5, 0, 0, 0, 0}, "number digit(0 - 9) or end of string expected, got ."},
    {"5.5.0pz", {5, 5, 0, 3, 0}, "number digit(0 - 9) or end of string expected, got z"},
};
}

TEST(Version, ParseTable)
{
    for (const ParseCase& c : kParseCases)
    {
        SCOPED_TRACE(c.text);
        LogCapture capture;
        bool ok = false;
        const Version v = Version::Parse(c.text, &ok);
        EXPECT_EQ(v.major, c.fields[0]);
        EXPECT_EQ(v.minor, c.fields[1]);
        EXPECT_EQ(v.patch, c.fields[2]);
        EXPECT_EQ(v.releaseType, c.fields[3]);
        EXPECT_EQ(v.releaseNumber, c.fields[4]);
        EXPECT_EQ(ok, c.error == nullptr);
        if (c.error)
        {
            ASSERT_EQ(capture.callbacks.size(), 1u);
            EXPECT_EQ(capture.callbacks[0].message, std::string("Invalid version provided - ") + c.error);
            EXPECT_EQ(capture.callbacks[0].type, kLogTypeError);
        }
        else
        {
            EXPECT_TRUE(capture.callbacks.empty());
        }
    }
}

TEST(Version, CompareOrdersFieldByField)
{
    struct CompareCase
    {
        const char* a;
        const char* b;
        bool less;
    };
    const CompareCase cases[] = {
        {"5.5.0p2", "5.5.0f3", false}, // release type 3 is above 2
        {"5.5.0f3", "5.5.0p2", true},  {"5.4.9p9", "5.5.0a1", true}, {"5.5.0p2", "5.5.0p2", false},
        {"5.5.0p2", "5.5.0p10", true}, {"2017.1", "5.6", false},
    };
    for (const CompareCase& c : cases)
        EXPECT_EQ(Version::Compare(Version::Parse(c.a), Version::Parse(c.b)), c.less) << c.a << " < " << c.b;
}

TEST(Version, EngineVersionIs552p2)
{
    const Version expected = {5, 5, 0, Version::kPatch, 2};
    EXPECT_EQ(GetEngineVersion(), expected);
}

TEST(Version, LongDigitRunsDoNotOverflow)
{
    const Version v = Version::Parse("99999999999999999999.1");
    EXPECT_EQ(v.minor, 1);
}
