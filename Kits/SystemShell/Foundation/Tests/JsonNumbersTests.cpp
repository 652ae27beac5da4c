#include "Kits/SystemShell/Foundation/JsonNumbers.h"

#include <gtest/gtest.h>

#include <cmath>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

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

// Every number reads as its correctly rounded value in the kind RapidJSON's own events give,
// including the texts that send RapidJSON's full-precision parser into undefined behaviour.
TEST(ParseJsonWithExactNumbers, NumbersReadExactlyInTheirKinds)
{
    enum Kind
    {
        kInt,
        kUint,
        kInt64,
        kUint64,
        kDouble,
    };
    struct Case
    {
        const char* text;
        Kind kind;
        double value;
        bool negative;
    };
    const Case cases[] = {
        {"0e308", kDouble, 0.0, false},
        {"-0e308", kDouble, 0.0, true},
        {"0.0E+4000", kDouble, 0.0, false},
        {"184467440737095516157", kDouble, 184467440737095516157.0, false},
        {"18446744073709551615", kUint64, 18446744073709551615.0, false},
        {"18446744073709551616", kDouble, 18446744073709551616.0, false},
        {"-9223372036854775808", kInt64, -9223372036854775808.0, true},
        {"-2147483648", kInt, -2147483648.0, true},
        {"4294967295", kUint, 4294967295.0, false},
        {"-0", kInt, 0.0, false},
        {"0.1", kDouble, 0.1, false},
        {"1.7976931348623157e308", kDouble, 1.7976931348623157e308, false},
        {"1e-400", kDouble, 0.0, false},
        {"-1e-400", kDouble, 0.0, true},
        {"0.000001e300", kDouble, 1e294, false},
        {"123456789012345678901234567890e-10", kDouble, 12345678901234567890.1234567890, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        rapidjson::Document document;
        const rapidjson::ParseResult result = plat::ParseJsonWithExactNumbers<0>(document, c.text);
        ASSERT_FALSE(result.IsError()) << rapidjson::GetParseError_En(result.Code());
        ASSERT_TRUE(document.IsNumber());
        switch (c.kind)
        {
            case kInt: EXPECT_TRUE(document.IsInt()); break;
            case kUint: EXPECT_TRUE(document.IsUint() && !document.IsInt()); break;
            case kInt64: EXPECT_TRUE(document.IsInt64() && !document.IsInt()); break;
            case kUint64: EXPECT_TRUE(document.IsUint64() && !document.IsInt64()); break;
            case kDouble: EXPECT_TRUE(document.IsDouble()); break;
        }
        EXPECT_EQ(document.GetDouble(), c.value);
        EXPECT_EQ(std::signbit(document.GetDouble()), c.negative);
    }
}

// Structure, strings and errors are RapidJSON's own; a number too large for a double is its
// "number too big" error.
TEST(ParseJsonWithExactNumbers, DocumentsAndErrorsAreTheParsersOwn)
{
    rapidjson::Document document;
    ASSERT_FALSE(
        plat::ParseJsonWithExactNumbers<0>(document, R"({"a": [1, -2, 3.5, "0e308", true, null], "b": {"c": 0e999}})")
            .IsError());
    ASSERT_TRUE(document.IsObject());
    const rapidjson::Value& a = document["a"];
    ASSERT_EQ(a.Size(), 6u);
    EXPECT_EQ(a[0].GetInt(), 1);
    EXPECT_EQ(a[1].GetInt(), -2);
    EXPECT_EQ(a[2].GetDouble(), 3.5);
    EXPECT_STREQ(a[3].GetString(), "0e308");
    EXPECT_TRUE(a[4].GetBool());
    EXPECT_TRUE(a[5].IsNull());
    EXPECT_EQ(document["b"]["c"].GetDouble(), 0.0);

    struct Case
    {
        const char* text;
        rapidjson::ParseErrorCode code;
    };
    const Case cases[] = {
        {"[1e400]", rapidjson::kParseErrorNumberTooBig},
        {"[1, 2", rapidjson::kParseErrorArrayMissCommaOrSquareBracket},
        {"{\"a\" 1}", rapidjson::kParseErrorObjectMissColon},
        {"", rapidjson::kParseErrorDocumentEmpty},
    };
    for (const Case& c : cases)
    {
        rapidjson::Document failed;
        EXPECT_EQ(plat::ParseJsonWithExactNumbers<0>(failed, c.text).Code(), c.code) << c.text;
    }
}
} // namespace
