// The default comparers: EqualityComparer`1.Default and Comparer`1.Default over numbers, strings,
// classes with and without IEquatable`1 / IComparable`1 / IComparable, and value types; the
// comparer interfaces as classes and StringComparer implementing them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ExpectThrown.h"
#include "scriptrt/Box.h"
#include "scriptrt/Collections.h"
#include "scriptrt/Comparers.h"
#include "scriptrt/StringLibrary.h"

namespace RtCompare
{

using scriptrt::Ref;

// Equal through IEquatable`1 by id, while Object.Equals stays reference equality.
class Token : public System::Object, public System::IEquatable<Ref<Token>>
{
    SCRIPT_CLASS(Token, System::Object);

public:
    int32_t id;
    static Ref<Token> Of(int32_t id)
    {
        Ref<Token> t = scriptrt::New<Token>();
        t->id = id;
        return t;
    }
    using System::Object::Equals;
    bool Equals(Ref<Token> other) override { return other->id == id; }
};

// Equal through an overridden Object.Equals only.
class Spot : public System::Object
{
    SCRIPT_CLASS(Spot, System::Object);

public:
    int32_t x;
    static Ref<Spot> At(int32_t x)
    {
        Ref<Spot> s = scriptrt::New<Spot>();
        s->x = x;
        return s;
    }
    bool Equals(Ref<System::Object> other) override
    {
        auto* spot = dynamic_cast<Spot*>(other.object());
        return spot && spot->x == x;
    }
    int32_t GetHashCode() override { return x; }
};

// Neither equality nor order of its own.
class Plain : public System::Object
{
    SCRIPT_CLASS(Plain, System::Object);
};

// Ordered through IComparable`1.
class Rank : public System::Object, public System::IComparable1<Ref<Rank>>
{
    SCRIPT_CLASS(Rank, System::Object);

public:
    int32_t level;
    static Ref<Rank> Of(int32_t level)
    {
        Ref<Rank> r = scriptrt::New<Rank>();
        r->level = level;
        return r;
    }
    int32_t CompareTo(Ref<Rank> other) override { return level - other->level; }
};

// Ordered through the non-generic IComparable, which refuses other types.
class Weight : public System::Object, public System::IComparable
{
    SCRIPT_CLASS(Weight, System::Object);

public:
    double kilograms;
    static Ref<Weight> Of(double kilograms)
    {
        Ref<Weight> w = scriptrt::New<Weight>();
        w->kilograms = kilograms;
        return w;
    }
    int32_t CompareTo(Ref<System::Object> other) override
    {
        if (!other.object())
            return 1;
        auto* w = dynamic_cast<Weight*>(other.object());
        if (!w)
            scriptrt::RaiseArgument("Object must be of type Weight.");
        return scriptrt::DefaultCompare(kilograms, w->kilograms);
    }
};

// A value type with its own equality and order (as IEquatable`1 and IComparable`1 would give).
struct Angle
{
    SCRIPT_STRUCT(Angle);
    int32_t degrees;
    bool Equals(Angle other) const { return ((degrees - other.degrees) % 360 + 360) % 360 == 0; }
    int32_t CompareTo(Angle other) const { return (degrees % 360 + 360) % 360 - (other.degrees % 360 + 360) % 360; }
};
// A value type with neither.
struct Pair2
{
    int32_t a, b;
};

enum class Suit : int32_t
{
    Clubs,
    Hearts
};
SCRIPT_ENUM(Suit, "RtCompare", Clubs, Hearts);

} // namespace RtCompare

SCRIPT_REFLECT(RtCompare::Token, "RtCompare", SCRIPT_FIELD(id),
               SCRIPT_IMPLEMENTS(System::IEquatable<scriptrt::Ref<RtCompare::Token>>));
SCRIPT_REFLECT(RtCompare::Spot, "RtCompare", SCRIPT_FIELD(x));
SCRIPT_REFLECT(RtCompare::Plain, "RtCompare");
SCRIPT_REFLECT(RtCompare::Angle, "RtCompare", SCRIPT_FIELD(degrees));
SCRIPT_REFLECT(RtCompare::Rank, "RtCompare", SCRIPT_FIELD(level),
               SCRIPT_IMPLEMENTS(System::IComparable1<scriptrt::Ref<RtCompare::Rank>>));
SCRIPT_REFLECT(RtCompare::Weight, "RtCompare", SCRIPT_FIELD(kilograms), SCRIPT_IMPLEMENTS(System::IComparable));

namespace
{

using namespace RtCompare;
using namespace System::Collections::Generic;
using RtTest::ThrownText;
using System::String;

template<class T>
bool Same(const T& a, const T& b)
{
    return EqualityComparer<T>::get_Default()->Equals(a, b);
}

template<class T>
int32_t Order(const T& a, const T& b)
{
    const int32_t c = Comparer<T>::get_Default()->Compare(a, b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

TEST(ComparerDefaults, EqualityTable)
{
    const Ref<Token> token = Token::Of(7);
    const Ref<Plain> plain = scriptrt::New<Plain>();
    struct Row
    {
        const char* what;
        bool got;
        bool expected;
    };
    const Row rows[] = {
        {"equal ints", Same(3, 3), true},
        {"different ints", Same(3, 4), false},
        {"NaN equals NaN", Same(NAN, NAN), true},
        {"zero equals negative zero", Same(0.0, -0.0), true},
        {"enums", Same(Suit::Hearts, Suit::Hearts), true},
        {"strings by content", Same(String::FromUTF8("Kestrel"), String::FromUTF8("Kestrel")), true},
        {"strings are ordinal", Same("kestrel"_s, "Kestrel"_s), false},
        {"null and null", Same(Ref<String>(), Ref<String>()), true},
        {"null and a string", Same(Ref<String>(), ""_s), false},
        {"a string and null", Same(""_s, Ref<String>()), false},
        {"IEquatable before Object.Equals", Same(Token::Of(7), Token::Of(7)), true},
        {"IEquatable says different", Same(Token::Of(7), Token::Of(8)), false},
        {"IEquatable, one null", Same(token, Ref<Token>()), false},
        {"overridden Object.Equals", Same(Spot::At(2), Spot::At(2)), true},
        {"reference equality by default", Same(scriptrt::New<Plain>(), scriptrt::New<Plain>()), false},
        {"the same object", Same(plain, plain), true},
        {"objects: boxes by value", Same(Ref<System::Object>(scriptrt::Box(5)), Ref<System::Object>(scriptrt::Box(5))),
         true},
        {"objects: boxes of other types",
         Same(Ref<System::Object>(scriptrt::Box(5)), Ref<System::Object>(scriptrt::Box(5.0))), false},
        {"value type's own Equals", scriptrt::DefaultEquals(Angle{10}, Angle{370}), true},
        {"value type's own Equals, different", scriptrt::DefaultEquals(Angle{10}, Angle{20}), false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.got, row.expected) << row.what;

    // Hash codes: null is 0; equal strings hash alike.
    auto strings = EqualityComparer<Ref<String>>::get_Default();
    EXPECT_EQ(strings->GetHashCode(Ref<String>()), 0);
    EXPECT_EQ(strings->GetHashCode(String::FromUTF8("abc")), "abc"_s->GetHashCode());
}

TEST(ComparerDefaults, OrderTable)
{
    struct Row
    {
        const char* what;
        int32_t got;
        int32_t expected;
    };
    const Ref<Weight> light = Weight::Of(1.0);
    const Row rows[] = {
        {"ints", Order(1, 2), -1},
        {"bytes", Order<uint8_t>(200, 10), 1},
        {"bools", Order(false, true), -1},
        {"NaN before numbers", Order<double>(NAN, -INFINITY), -1},
        {"NaN equals NaN", Order<double>(NAN, NAN), 0},
        {"numbers after NaN", Order<float>(1.0f, NAN), 1},
        {"enums by value", Order(Suit::Hearts, Suit::Clubs), 1},
        {"strings by the collation, not ordinal", Order("a"_s, "B"_s), -1},
        {"lower case first", Order("apple"_s, "Apple"_s), -1},
        {"null string first", Order(Ref<String>(), ""_s), -1},
        {"string after null", Order("a"_s, Ref<String>()), 1},
        {"IComparable`1", Order(Rank::Of(3), Rank::Of(1)), 1},
        {"IComparable`1, null first", Order(Ref<Rank>(), Rank::Of(1)), -1},
        {"IComparable`1, both null", Order(Ref<Rank>(), Ref<Rank>()), 0},
        {"IComparable", Order(Weight::Of(2.5), Weight::Of(3.0)), -1},
        {"IComparable, the same object", Order(light, light), 0},
        {"objects: boxed numbers", Order(Ref<System::Object>(scriptrt::Box(2)), Ref<System::Object>(scriptrt::Box(10))),
         -1},
        {"objects: strings", Order(Ref<System::Object>("b"_s), Ref<System::Object>("a"_s)), 1},
        {"no order, null first", Order(Ref<Plain>(), scriptrt::New<Plain>()), -1},
        {"value type's own CompareTo", Order(Angle{370}, Angle{20}), -1},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.got, row.expected) << row.what;
}

TEST(ComparerDefaults, WithoutAnOrderCompareRaisesArgumentException)
{
    auto plains = Comparer<Ref<Plain>>::get_Default();
    EXPECT_THAT(ThrownText([&] { plains->Compare(scriptrt::New<Plain>(), scriptrt::New<Plain>()); }),
                testing::StartsWith("System.ArgumentException: At least one object must implement IComparable."));
    EXPECT_THAT(ThrownText([] {
                    scriptrt::DefaultCompare(Pair2{1, 2}, Pair2{1, 2});
                }),
                testing::StartsWith("System.ArgumentException: "));
    // A box compared with another type refuses it, as Int32.CompareTo(Object) does.
    auto objects = Comparer<Ref<System::Object>>::get_Default();
    EXPECT_THAT(ThrownText([&] { objects->Compare(scriptrt::Box(1), scriptrt::Box(1.0)); }),
                testing::StartsWith("System.ArgumentException: Object must be of type Int32."));
    // The second object's IComparable is asked when the first has none; its refusal propagates.
    EXPECT_THAT(ThrownText([&] { objects->Compare(scriptrt::New<Plain>(), Weight::Of(1.0)); }),
                testing::StartsWith("System.ArgumentException: Object must be of type Weight."));
    // Comparing with null never asks.
    EXPECT_EQ(plains->Compare(Ref<Plain>(), Ref<Plain>()), 0);
    EXPECT_GT(plains->Compare(scriptrt::New<Plain>(), Ref<Plain>()), 0);
}

TEST(ComparerDefaults, OneSharedInstancePerTypeWithTheClassRecords)
{
    auto a = EqualityComparer<Ref<String>>::get_Default();
    EXPECT_EQ(a.object(), EqualityComparer<Ref<String>>::get_Default().object());
    EXPECT_NE(static_cast<System::Object*>(a.object()), EqualityComparer<int32_t>::get_Default().object());
    const scriptrt::ClassInfo* k = a->GetClassInfo();
    EXPECT_TRUE(scriptrt::IsSubclassOf(k, EqualityComparer<Ref<String>>::Class()));
    EXPECT_TRUE(scriptrt::IsSubclassOf(k, IEqualityComparer<Ref<String>>::Class()));
    EXPECT_TRUE(IEqualityComparer<Ref<String>>::Class()->IsInterface());
    EXPECT_STREQ(IEqualityComparer<Ref<String>>::Class()->genericDefinitionClass->fullName,
                 "System.Collections.Generic.IEqualityComparer`1");
    EXPECT_TRUE(EqualityComparer<int32_t>::Class()->flags & scriptrt::kTypeAbstract);

    auto c = Comparer<int32_t>::get_Default();
    EXPECT_EQ(c.object(), Comparer<int32_t>::get_Default().object());
    EXPECT_TRUE(scriptrt::IsSubclassOf(c->GetClassInfo(), IComparer<int32_t>::Class()));
    // Through the interface.
    Ref<IComparer<int32_t>> order = c;
    EXPECT_LT(order->Compare(-5, 5), 0);
}

TEST(StringComparerAsComparer, ImplementsTheGenericInterfaces)
{
    const scriptrt::ClassInfo* k = System::StringComparer::Class();
    EXPECT_TRUE(scriptrt::IsSubclassOf(k, IEqualityComparer<Ref<String>>::Class()));
    EXPECT_TRUE(scriptrt::IsSubclassOf(k, IComparer<Ref<String>>::Class()));
    EXPECT_EQ(k->layoutProblem, nullptr);

    Ref<IEqualityComparer<Ref<String>>> ignoreCase = System::StringComparer::get_OrdinalIgnoreCase();
    EXPECT_TRUE(ignoreCase->Equals("Kestrel"_s, "KESTREL"_s));
    EXPECT_EQ(ignoreCase->GetHashCode("Kestrel"_s), ignoreCase->GetHashCode("kEsTrEl"_s));
    EXPECT_THAT(ThrownText([&] { ignoreCase->GetHashCode(Ref<String>()); }),
                testing::StartsWith("System.ArgumentNullException: "));
    Ref<IComparer<Ref<String>>> ordinal = System::StringComparer::get_Ordinal();
    EXPECT_GT(ordinal->Compare("a"_s, "B"_s), 0);
}

TEST(ListSortDefault, OrdersByTheDefaultComparer)
{
    auto numbers = List<double>::New();
    for (double v : {2.0, double(NAN), -1.0, double(INFINITY), double(NAN)})
        numbers->Add(v);
    numbers->Sort();
    EXPECT_TRUE(std::isnan((*numbers)[0]) && std::isnan((*numbers)[1]));
    EXPECT_EQ((*numbers)[2], -1.0);
    EXPECT_EQ((*numbers)[4], INFINITY);

    auto ranks = List<Ref<Rank>>::New();
    for (int32_t level : {3, 1, 2})
        ranks->Add(Rank::Of(level));
    ranks->Add(Ref<Rank>());
    ranks->Sort();
    EXPECT_EQ(ranks->get_Item(0).object(), nullptr);
    EXPECT_EQ(ranks->get_Item(1)->level, 1);
    EXPECT_EQ(ranks->get_Item(3)->level, 3);
}

TEST(ListSortDefault, ItemsWithoutAnOrderRaiseInvalidOperation)
{
    auto plains = List<Ref<Plain>>::New();
    plains->Add(scriptrt::New<Plain>());
    plains->Add(scriptrt::New<Plain>());
    const Ref<Plain> first = plains->get_Item(0);
    try
    {
        plains->Sort();
        ADD_FAILURE() << "no exception";
    }
    catch (scriptrt::Catch<System::InvalidOperationException> e)
    {
        EXPECT_EQ(e->get_Message()->ToUTF8(), "Failed to compare two elements in the array.");
        ASSERT_TRUE(e->get_InnerException().object());
        EXPECT_EQ(e->get_InnerException()->GetClassInfo(), System::ArgumentException::Class());
    }
    EXPECT_EQ(plains->get_Item(0).object(), first.object());
}

} // namespace
