// A script-side tuning reader, written as game code would be and called through the invokers:
// it splits, trims and parses a line of ship settings and prints it back; and a list of floats
// saved with "R" reads back bit for bit.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "scriptrt/Invoke.h"
#include "scriptrt/Numbers.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/Reflection.h"
#include "scriptrt/StringBuilder.h"
#include "scriptrt/StringLibrary.h"

using namespace scriptrt;
using System::String;

namespace RtTest
{

enum class ShipFlags : int32_t
{
    None = 0,
    Fast = 1,
    Armoured = 2,
    Cloaked = 4
};
SCRIPT_ENUM(ShipFlags, "RtTest", None, Fast, Armoured, Cloaked);

class ShipTuning : public System::Object
{ // "RtTest.ShipTuning"
    SCRIPT_CLASS(ShipTuning, System::Object);

public:
    Ref<String> shipName;
    float speed;
    int32_t armour;
    int32_t cost;
    ShipFlags flags;

    // "name ; key=value ; ..." -> the fields, then the summary line.
    Ref<String> Read(Ref<String> line)
    {
        Ref<Array<Ref<String>>> parts =
            line->Split(MakeSeparators(u';'), System::StringSplitOptions::RemoveEmptyEntries);
        shipName = (*parts)[0]->Trim();
        for (int32_t i = 1; i < parts->get_Length(); ++i)
        {
            Ref<Array<Ref<String>>> pair = (*parts)[i]->Split(u'=');
            Ref<String> key = (*pair)[0]->Trim(), value = (*pair)[1]->Trim();
            if (key == u"speed")
                speed = ParseSingle(value, System::Globalization::NumberStyles::Float);
            else if (key == u"armour")
                armour = ParseInt32(value, System::Globalization::NumberStyles::Any);
            else if (key == u"cost")
                cost = ParseInt32(value, System::Globalization::NumberStyles::Any);
            else if (key == u"flags")
                flags = Unbox<ShipFlags>(System::Enum::Parse(
                    Ref<System::Type>(ClassGetTypeObject(ScriptClassOf(static_cast<ShipFlags*>(nullptr)))), value));
        }
        return String::Format("{0}: {1:F1} kn, cost {2:N0}"_s, shipName, speed, cost);
    }

    // Saves the values with "R", one per line, and reads them back.
    Ref<Array<float>> RoundTrip(Ref<Array<float>> values)
    {
        Ref<System::Text::StringBuilder> text = System::Text::StringBuilder::New();
        for (float v : *values)
            text->Append(FormatDouble(v, u"R", true))->AppendLine();
        Ref<System::IO::StringReader> reader = System::IO::StringReader::New(text->ToString());
        Ref<Array<float>> back = Array<float>::New(values->get_Length());
        int32_t n = 0;
        for (Ref<String> line; (line = reader->ReadLine()).object();)
            (*back)[n++] = ParseSingle(line, System::Globalization::NumberStyles::Float);
        return back;
    }

private:
    static Ref<Array<char16_t>> MakeSeparators(char16_t c)
    {
        Ref<Array<char16_t>> a = Array<char16_t>::New(1);
        (*a)[0] = c;
        return a;
    }
};

} // namespace RtTest

SCRIPT_REFLECT(RtTest::ShipTuning, "RtTest", SCRIPT_FIELD(shipName), SCRIPT_FIELD(speed), SCRIPT_FIELD(armour),
               SCRIPT_FIELD(cost), SCRIPT_FIELD(flags), SCRIPT_METHOD(Read), SCRIPT_METHOD(RoundTrip));

TEST(TuningScript, ReadsAShipLineAndPrintsItBack)
{
    Ref<RtTest::ShipTuning> tuning = RtTest::ShipTuning::New();
    const MethodInfo* read = FindMethodWithFlags(RtTest::ShipTuning::Class(), "Read", 1, 0);
    ASSERT_NE(read, nullptr);
    Ref<String> line = "  Destroyer ; speed=12.5 ; armour=(3) ; cost=1,000 ; flags=Fast, Armoured "_s;
    void* args[] = {line.object()};
    System::Object* exception = nullptr;
    System::Object* result = RuntimeInvoke(read, tuning.object(), args, &exception);
    ASSERT_EQ(exception, nullptr) << static_cast<System::Exception*>(exception)->ToString()->ToUTF8();
    EXPECT_EQ(static_cast<String*>(result)->ToUTF8(), "Destroyer: 12.5 kn, cost 1,000");
    EXPECT_EQ(tuning->armour, -3);
    EXPECT_EQ(tuning->flags, RtTest::ShipFlags(3));
}

TEST(TuningScript, TenThousandFloatsSavedWithRReadBackBitForBit)
{
    std::mt19937 random(2026);
    Ref<Array<float>> values = Array<float>::New(10000);
    for (float& v : *values)
    {
        do
        {
            const uint32_t bits = random();
            memcpy(&v, &bits, 4);
        } while (!std::isfinite(v));
    }
    Ref<RtTest::ShipTuning> tuning = RtTest::ShipTuning::New();
    const MethodInfo* roundTrip = FindMethodWithFlags(RtTest::ShipTuning::Class(), "RoundTrip", 1, 0);
    ASSERT_NE(roundTrip, nullptr);
    void* args[] = {values.object()};
    System::Object* exception = nullptr;
    Ref<Array<float>> back(static_cast<Array<float>*>(RuntimeInvoke(roundTrip, tuning.object(), args, &exception)));
    ASSERT_EQ(exception, nullptr);
    ASSERT_EQ(back->get_Length(), values->get_Length());
    EXPECT_EQ(memcmp(back->data(), values->data(), 4 * 10000), 0);
}
