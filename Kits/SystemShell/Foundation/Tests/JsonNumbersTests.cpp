#include "Kits/SystemShell/Foundation/JsonNumbers.h"

#include <gtest/gtest.h>

#include <cmath>

#include <rapidjson/document.h>

namespace
{
// Zero mantissas with large exponents become zero exponents of the same length; everything
// else, strings above all, stays byte for byte.
TEST(GuardFullPrecisionNumbers, ZeroMantissaExponentsAreZeroedAndNothingElse)
{
    struct Case
    {
        const char* text;
        const char* guarded;
    };
    const Case cases[] = {
        {"0e308", "0e000"},
        {"[-0E+400, 0.000e-999]", "[-0E+000, 0.000e-000]"},
        {"{\"a\": 00.0e5000}", "{\"a\": 00.0e0000}"},
        {"[1e308, 0.5e10, 10e300, 0]", "[1e308, 0.5e10, 10e300, 0]"},
        {"[\"0e308\", \"\\\"0e308\"]", "[\"0e308\", \"\\\"0e308\"]"},
        {"{\"0e308\": 0e308}", "{\"0e308\": 0e000}"},
        {"[-e308, 0e, .e5]", "[-e308, 0e, .e5]"},
        {"", ""},
        {"\"unterminated 0e308", "\"unterminated 0e308"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::GuardFullPrecisionNumbers(c.text), c.guarded) << c.text;
}

TEST(GuardFullPrecisionNumbers, FullPrecisionParsingReadsZeroMantissasAsZero)
{
    struct Case
    {
        const char* text;
        double value;
        bool negative;
    };
    const Case cases[] = {
        {"0e308", 0.0, false},
        {"-0e308", 0.0, true},
        {"0.0E+4000", 0.0, false},
        {"0e-400", 0.0, false},
        {"0.000001e300", 1e294, false},
        {"1.5e300", 1.5e300, false},
        {"123456789012345678901234567890e-10", 12345678901234567890.1234567890, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const std::string guarded = plat::GuardFullPrecisionNumbers(c.text);
        rapidjson::Document document;
        document.Parse<rapidjson::kParseFullPrecisionFlag>(guarded.data(), guarded.size());
        ASSERT_FALSE(document.HasParseError());
        ASSERT_TRUE(document.IsNumber());
        EXPECT_DOUBLE_EQ(document.GetDouble(), c.value);
        EXPECT_EQ(std::signbit(document.GetDouble()), c.negative);
    }
}
} // namespace
