// The game values: implicit conversions with their plain types, equality, hash and text by the
// plain value, and their shape in the game's image (a value type with the one field `value`).
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "Game/Foundation/GameValues.h"
#include "scriptrt/Box.h"
#include "scriptrt/Class.h"
#include "scriptrt/String.h"

namespace
{
using namespace Game;
using QuellinEngine::Vector2;
using QuellinEngine::Vector3;
using scriptrt::Box;
using scriptrt::Ref;

std::string Text(Ref<System::String> s)
{
    return s == nullptr ? "<null>" : s->ToUTF8();
}

TEST(GameValues, ConvertImplicitlyBothWays)
{
    IntValue cost = 50;
    int32_t points = cost + 10;
    EXPECT_EQ(points, 60);
    BoolValue flag = true;
    EXPECT_TRUE(flag);
    DoubleValue d = 2.5;
    EXPECT_EQ(double(d) * 2, 5.0);
    FloatValue f = 0.25f;
    EXPECT_EQ(float(f), 0.25f);
    TextValue name = "Harrier"_s;
    Ref<System::String> plain = name;
    EXPECT_EQ(Text(plain), "Harrier");
    Vector2Value v2 = Vector2(1, 2);
    EXPECT_EQ(Vector2(v2).y, 2.0f);
    Vector3Value v3 = Vector3(1, 2, 3);
    EXPECT_EQ(Vector3(v3).z, 3.0f);
}

// Equals through the boxes as script code sees them: same type and equal plain value.
TEST(GameValues, EqualityHashAndTextGoByThePlainValue)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char* what;
        Ref<System::Object> a, b;
        bool equal;
        const char* text; // of a
    };
    const Case cases[] = {
        {"int", Box(IntValue(5)), Box(IntValue(5)), true, "5"},
        {"int differs", Box(IntValue(-5)), Box(IntValue(5)), false, "-5"},
        {"bool", Box(BoolValue(true)), Box(BoolValue(true)), true, "True"},
        {"double", Box(DoubleValue(2.5)), Box(DoubleValue(2.5)), true, "2.5"},
        {"double NaN", Box(DoubleValue(nan)), Box(DoubleValue(nan)), true, "NaN"},
        {"double zero signs", Box(DoubleValue(0.0)), Box(DoubleValue(-0.0)), true, "0"},
        {"float", Box(FloatValue(0.5f)), Box(FloatValue(0.5f)), true, "0.5"},
        {"float differs", Box(FloatValue(0.5f)), Box(FloatValue(0.25f)), false, "0.5"},
        {"text", Box(TextValue("Kestrel"_s)), Box(TextValue(System::String::Concat("Kes"_s, "trel"_s))), true,
         "Kestrel"},
        {"text case", Box(TextValue("Kestrel"_s)), Box(TextValue("kestrel"_s)), false, "Kestrel"},
        {"text nulls", Box(TextValue(nullptr)), Box(TextValue(nullptr)), true, ""},
        {"text null and empty", Box(TextValue(nullptr)), Box(TextValue(System::String::Empty())), false, ""},
        {"vector2", Box(Vector2Value(Vector2(1, 2))), Box(Vector2Value(Vector2(1, 2))), true, "(1.0, 2.0)"},
        {"vector3", Box(Vector3Value(Vector3(1, 2, 3))), Box(Vector3Value(Vector3(1, 2, 3.5f))), false,
         "(1.0, 2.0, 3.0)"},
        // Another type never equals, even with the same plain value.
        {"int against Int32", Box(IntValue(5)), Box(int32_t(5)), false, "5"},
        {"int against float value", Box(IntValue(1)), Box(FloatValue(1.0f)), false, "1"},
        {"int against null", Box(IntValue(0)), nullptr, false, "0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.a->Equals(c.b), c.equal);
        if (c.equal)
        {
            EXPECT_EQ(c.a->GetHashCode(), c.b->GetHashCode());
        }
        EXPECT_EQ(Text(c.a->ToString()), c.text);
    }
    EXPECT_EQ(Box(IntValue(5))->GetHashCode(), Box(int32_t(5))->GetHashCode());
}

TEST(GameValues, AreValueTypesOfTheGameImageWithOneFieldNamedValue)
{
    const scriptrt::Image* image = scriptrt::ImageFromName("Assembly-CSharp");
    ASSERT_NE(image, nullptr);
    struct Case
    {
        const char* name;
        const scriptrt::ClassInfo* plain;
    };
    const Case cases[] = {
        {"BoolValue", scriptrt::ClassOf<bool>()},
        {"DoubleValue", scriptrt::ClassOf<double>()},
        {"FloatValue", scriptrt::ClassOf<float>()},
        {"IntValue", scriptrt::ClassOf<int32_t>()},
        {"TextValue", scriptrt::ClassOf<Ref<System::String>>()},
        {"Vector2Value", scriptrt::ClassOf<Vector2>()},
        {"Vector3Value", scriptrt::ClassOf<Vector3>()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const scriptrt::ClassInfo* k = scriptrt::ClassFromName(image, "Game", c.name);
        ASSERT_NE(k, nullptr);
        EXPECT_TRUE(k->IsValueType());
        ASSERT_EQ(k->fields.count, 1u);
        const scriptrt::FieldInfo* f = scriptrt::ClassGetFieldFromName(k, "value");
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->type->klass, c.plain);
        EXPECT_EQ(k->layoutProblem, nullptr);
    }
}
} // namespace
