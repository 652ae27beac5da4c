// Math's edge cases, the primitives' members, Enum's extras, and the class library as reflection
// sees it (members found by their managed signatures and callable through the invokers).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ExpectThrown.h"

#include <cmath>
#include <cstring>

#include "scriptrt/Corlib.h"
#include "scriptrt/Invoke.h"
#include "scriptrt/MathLib.h"
#include "scriptrt/Numbers.h"
#include "scriptrt/Reflection.h"

using namespace scriptrt;
using RtTest::ThrownText;
using System::Math;
using System::MidpointRounding;
using System::String;

namespace RtTest
{
enum class Signed : int32_t
{
    A = 5,
    B = -1,
    C = 0
};
SCRIPT_ENUM(Signed, "RtTest", A, B, C);
} // namespace RtTest

namespace
{

// "Ns.Class::Name(Ns.P1,Ns.P2&)" -> the registered method, or null.
const MethodInfo* Resolve(const std::string& line)
{
    const size_t colons = line.find("::"), open = line.find('(', colons);
    const std::string className = line.substr(0, colons);
    const ClassInfo* k = ClassFromTypeName(className.c_str(), className.size());
    if (!k)
        return nullptr;
    const std::string name = line.substr(colons + 2, open - colons - 2);
    std::vector<std::string> params;
    std::string list = line.substr(open + 1, line.size() - open - 2);
    for (size_t start = 0; !list.empty() && start <= list.size();)
    {
        size_t comma = list.find(',', start);
        if (comma == std::string::npos)
            comma = list.size();
        params.push_back(list.substr(start, comma - start));
        start = comma + 1;
    }
    for (const MethodInfo& m : k->methods)
    {
        if (name != m.name || m.parameters.count != params.size())
            continue;
        bool same = true;
        for (uint32_t i = 0; i < m.parameters.count && same; ++i)
        {
            const TypeInfo* t = m.parameters[i];
            same = std::string(t->klass->fullName) + (t->byRef ? "&" : "") == params[i];
        }
        if (same)
            return &m;
    }
    return nullptr;
}

} // namespace

TEST(Math, RoundingAndEdgeCases)
{
    EXPECT_EQ(Math::Round(2.5), 2.0);
    EXPECT_EQ(Math::Round(3.5), 4.0);
    EXPECT_EQ(Math::Round(-2.5), -2.0);
    EXPECT_EQ(Math::Round(2.5, MidpointRounding::AwayFromZero), 3.0);
    EXPECT_EQ(Math::Round(-2.5, MidpointRounding::AwayFromZero), -3.0);
    EXPECT_EQ(Math::Round(1.125, 2), 1.12);
    EXPECT_EQ(Math::Round(1.125, 2, MidpointRounding::AwayFromZero), 1.13);
    EXPECT_EQ(Math::Round(1e17 + 0.0, 3), 1e17);
    EXPECT_TRUE(std::isnan(Math::Max(double(NAN), 1.0)));
    EXPECT_TRUE(std::isnan(Math::Max(1.0, double(NAN))));
    EXPECT_TRUE(std::isnan(Math::Min(NAN, 1.0f)));
    EXPECT_EQ(Math::Max(int64_t(-3), int64_t(2)), 2);
    EXPECT_EQ(Math::Sign(-0.0), 0);
    EXPECT_EQ(Math::Sign(int64_t(-9)), -1);
    EXPECT_TRUE(std::isnan(Math::Log(8.0, 1.0)));
    EXPECT_DOUBLE_EQ(Math::Log(8.0, 2.0), 3.0);
    int32_t remainder = 0;
    EXPECT_EQ(Math::DivRem(7, -2, remainder), -3);
    EXPECT_EQ(remainder, 1);
    const std::pair<const char*, void (*)()> errors[] = {
        {"System.ArithmeticException: ", [] { Math::Sign(NAN); }},
        {"System.ArithmeticException: ", [] { Math::Sign(float(NAN)); }},
        {"System.OverflowException: ", [] { Math::Abs(INT32_MIN); }},
        {"System.OverflowException: ", [] { Math::Abs(int8_t(-128)); }},
        {"System.OverflowException: ", [] { Math::Abs(INT64_MIN); }},
        {"System.ArgumentOutOfRangeException: ", [] { Math::Round(1.0, 16); }},
        {"System.DivideByZeroException: ",
         [] {
             int32_t r;
             Math::DivRem(1, 0, r);
         }},
        {"System.OverflowException: ",
         [] {
             int32_t r;
             Math::DivRem(INT32_MIN, -1, r);
         }},
    };
    for (const auto& [expected, f] : errors)
        EXPECT_THAT(ThrownText(f), testing::StartsWith(expected)) << expected;
}

TEST(Primitives, FloatHashIsTheRawBits)
{
    for (float f : {0.0f, -0.0f, 1.0f, -2.5f, INFINITY})
    {
        int32_t bits;
        memcpy(&bits, &f, 4);
        EXPECT_EQ(Box(f)->GetHashCode(), bits) << f;
    }
    EXPECT_NE(Box(0.0f)->GetHashCode(), Box(-0.0f)->GetHashCode());
    EXPECT_TRUE(Box(0.0f)->Equals(Box(-0.0f))); // equal values, different hashes: a documented difference
}

TEST(Enum, ParsingAndValueOrder)
{
    auto type = Ref<System::Type>(ClassGetTypeObject(ScriptClassOf(static_cast<RtTest::Signed*>(nullptr))));
    EXPECT_EQ(Unbox<RtTest::Signed>(System::Enum::Parse(type, " A "_s)), RtTest::Signed::A);
    EXPECT_EQ(Unbox<RtTest::Signed>(System::Enum::Parse(type, "-1"_s)), RtTest::Signed::B);
    EXPECT_EQ(Unbox<RtTest::Signed>(System::Enum::Parse(type, "a"_s, true)), RtTest::Signed::A);
    EXPECT_THAT(ThrownText([&] { System::Enum::Parse(type, ""_s); }),
                testing::StartsWith("System.ArgumentException: "));
    EXPECT_THAT(ThrownText([&] { System::Enum::Parse(type, "D"_s); }),
                testing::StartsWith("System.ArgumentException: "));
    auto names = System::Enum::GetNames(type);
    ASSERT_EQ(names->get_Length(), 3);
    EXPECT_EQ((*names)[0]->ToUTF8() + (*names)[1]->ToUTF8() + (*names)[2]->ToUTF8(), "CAB");
}

TEST(ClassLibraryReflection, MembersResolveBySignatureAndRun)
{
    const char* lines[] = {
        "System.String::Split(System.Char[],System.StringSplitOptions)",
        "System.String::Split(System.String[],System.Int32,System.StringSplitOptions)",
        "System.String::Compare(System.String,System.String,System.StringComparison)",
        "System.String::Format(System.String,System.Object[])",
        "System.String::.ctor(System.Char,System.Int32)",
        "System.String::Join(System.String,System.String[])",
        "System.Int32::Parse(System.String,System.Globalization.NumberStyles)",
        "System.Int32::Parse(System.String,System.Globalization.NumberStyles,System.IFormatProvider)",
        "System.Int32::TryParse(System.String,System.Int32&)",
        "System.Single::Parse(System.String)",
        "System.Single::ToString(System.String)",
        "System.Double::IsNaN(System.Double)",
        "System.Boolean::Parse(System.String)",
        "System.Char::IsDigit(System.Char)",
        "System.Enum::Parse(System.Type,System.String,System.Boolean)",
        "System.Enum::GetValues(System.Type)",
        "System.Math::Round(System.Double,System.MidpointRounding)",
        "System.Math::Max(System.Single,System.Single)",
        "System.Math::Abs(System.Int32)",
        "System.Convert::ToBase64String(System.Byte[])",
        "System.Convert::FromBase64String(System.String)",
        "System.Convert::ToInt32(System.String,System.Int32)",
        "System.Text.Encoding::GetEncoding(System.String)",
        "System.Text.Encoding::GetString(System.Byte[])",
        "System.Text.Encoding::get_UTF8()",
        "System.Text.StringBuilder::Append(System.String)",
        "System.Text.StringBuilder::.ctor(System.Int32)",
        "System.Text.StringBuilder::get_Length()",
        "System.IO.StringReader::ReadLine()",
        "System.Globalization.CultureInfo::get_InvariantCulture()",
    };
    for (const char* line : lines)
        EXPECT_NE(Resolve(line), nullptr) << line;

    // And they run: a static parse, an instance method on a primitive value, a by-ref result.
    System::Object* exception = nullptr;
    Ref<String> text = "(42)"_s;
    auto styles = System::Globalization::NumberStyles::Any;
    void* parseArgs[] = {text.object(), &styles};
    System::Object* parsed =
        RuntimeInvoke(Resolve("System.Int32::Parse(System.String,System.Globalization.NumberStyles)"), nullptr,
                      parseArgs, &exception);
    ASSERT_EQ(exception, nullptr);
    EXPECT_EQ(Unbox<int32_t>(Ref<System::Object>(parsed)), -42);

    float value = 0.25f;
    Ref<String> format = "F3"_s;
    void* formatArgs[] = {format.object()};
    System::Object* formatted = RuntimeInvoke(Resolve("System.Single::ToString(System.String)"),
                                              reinterpret_cast<System::Object*>(&value), formatArgs, &exception);
    ASSERT_EQ(exception, nullptr);
    EXPECT_EQ(static_cast<String*>(formatted)->ToUTF8(), "0.250");

    int32_t out = 7;
    Ref<String> bad = "x"_s;
    void* tryArgs[] = {bad.object(), &out};
    System::Object* ok =
        RuntimeInvoke(Resolve("System.Int32::TryParse(System.String,System.Int32&)"), nullptr, tryArgs, &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_FALSE(Unbox<bool>(Ref<System::Object>(ok)));
    EXPECT_EQ(out, 0);
}
