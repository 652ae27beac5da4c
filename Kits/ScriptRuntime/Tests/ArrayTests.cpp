// Arrays, boxes and the embedding's object, string and array operations.
#include <cstring>
#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ExpectThrown.h"
#include "TestClasses.h"
#include "scriptrt/Box.h"
#include "scriptrt/Embedding.h"

using namespace scriptrt;
using namespace RtTest;

namespace
{

template<class T>
void ExpectElementLayout(int64_t length)
{
    Ref<Array<T>> a = Array<T>::New(length);
    ASSERT_TRUE(a);
    const uint32_t s = ArrayElementSize(a->GetClassInfo());
    EXPECT_EQ(s, sizeof(T));
    auto* base = reinterpret_cast<char*>(a.get());
    for (int64_t i = 0; i < length; ++i)
    {
        EXPECT_EQ(reinterpret_cast<char*>(&a->data()[i]) - base, 32 + i * int64_t(s));
        EXPECT_EQ(ArrayElementPtr(a.object(), i, s), base + 32 + i * s);
    }
    EXPECT_EQ(ArrayLength(a.object()), length);
    EXPECT_EQ(*reinterpret_cast<int64_t*>(base + 24), length); // the length word of the header
}

} // namespace

TEST(Array, ElementsAt32PlusIndexTimesSize)
{
    ExpectElementLayout<int8_t>(5);
    ExpectElementLayout<char16_t>(5);
    ExpectElementLayout<double>(5);
    ExpectElementLayout<Point>(5);
    ExpectElementLayout<Holder>(3);
    ExpectElementLayout<Ref<Unit>>(4);
    ExpectElementLayout<Stance>(4);
    ExpectElementLayout<Tiny>(7);
    EXPECT_EQ(ArrayLengthSafe(nullptr), 0);
}

TEST(Array, ClassesTypesAndContents)
{
    Ref<Array<float>> a = Array<float>::New(3);
    const ClassInfo* k = a->GetClassInfo();
    EXPECT_EQ(k, ArrayClassGet(Core().single, 1));
    EXPECT_EQ(k, Array<float>::Class());
    EXPECT_STREQ(k->name, "Single[]");
    EXPECT_STREQ(ClassGetFullName(k), "System.Single[]");
    EXPECT_EQ(ClassGetParent(k), Core().array);
    EXPECT_EQ(k->elementClass, Core().single);
    EXPECT_TRUE(IsSubclassOf(k, Core().array));
    EXPECT_TRUE(k->pointerFree);
    EXPECT_FALSE(ArrayClassGet(Unit::Class(), 1)->pointerFree);
    EXPECT_FALSE(ArrayClassGet(ClassOf<Holder>(), 1)->pointerFree);
    EXPECT_EQ(ArrayClassGet(Core().single, 4), nullptr);
    for (float v : *a)
        EXPECT_EQ(v, 0.0f); // pointer-free arrays are cleared too
    a[1] = 2.5f;
    EXPECT_EQ(a->data()[1], 2.5f);

    Ref<Array<Ref<Unit>>> units = Array<Ref<Unit>>::New(2);
    Ref<Unit> u = scriptrt::New<Unit>();
    ArrayStoreReference(units.object(), 1, u.object());
    EXPECT_EQ(units[1].get(), u.get());
    EXPECT_EQ(ArrayLoadReference(units.object(), 1), u.object());
    EXPECT_EQ(ArrayLoadReference(units.object(), 0), nullptr);

    Ref<Array<float>> b = Array<float>::New(3);
    System::Array::Copy(a, 0, b, 0, 3);
    EXPECT_EQ(b[1], 2.5f);
    System::Array::Clear(b, 1, 1);
    EXPECT_EQ(b[1], 0.0f);
    EXPECT_EQ(Array<int32_t>::New(0)->get_Length(), 0);
}

TEST(Array, RankTwoAndThreeAreRowMajor)
{
    Ref<Array2<int32_t>> g = Array2<int32_t>::New(3, 4);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->get_Rank(), 2);
    EXPECT_EQ(g->get_Length(), 12);
    EXPECT_EQ(g->GetLength(0), 3);
    EXPECT_EQ(g->GetLength(1), 4);
    EXPECT_STREQ(g->GetClassInfo()->name, "Int32[,]");
    EXPECT_EQ(g->GetClassInfo()->type.code, kTypeArray);
    g->at(1, 2) = 7;
    EXPECT_EQ(reinterpret_cast<char*>(&g->at(1, 2)) - reinterpret_cast<char*>(g.get()), 32 + (1 * 4 + 2) * 4);
    EXPECT_EQ(g->data()[6], 7);

    Ref<Array3<float>> c = Array3<float>::New(2, 3, 4);
    c->at(1, 2, 3) = 1.0f;
    EXPECT_EQ(c->data()[(1 * 3 + 2) * 4 + 3], 1.0f);
    EXPECT_EQ(c->GetLength(2), 4);
    auto* raw = static_cast<System::Array*>(ArrayNew3D(Core().single, 2, 3, 4));
    EXPECT_EQ(raw->GetClassInfo(), c->GetClassInfo());
    EXPECT_EQ(raw->get_Length(), 24);
}

TEST(Box, ValueAtSixteenAndUnboxRules)
{
    Ref<System::Object> o = Box(int32_t(42));
    EXPECT_EQ(o->GetClassInfo(), Core().int32);
    EXPECT_EQ(*reinterpret_cast<int32_t*>(reinterpret_cast<char*>(o.get()) + 16), 42);
    EXPECT_EQ(ObjectUnbox(o.object()), reinterpret_cast<char*>(o.get()) + 16);
    EXPECT_EQ(Unbox<int32_t>(o), 42);
    EXPECT_TRUE(o->ToString() == u"42");
    EXPECT_TRUE(o->Equals(Box(int32_t(42))));
    EXPECT_FALSE(o->Equals(Box(int64_t(42))));
    EXPECT_EQ(o->GetHashCode(), 42);

    Ref<System::Object> e = Box(Stance::Flee);
    EXPECT_EQ(e->GetClassInfo(), ClassOf<Stance>());
    EXPECT_TRUE(e->ToString() == u"Flee");
    EXPECT_EQ(Unbox<int32_t>(e), 8); // an enum unboxes to its underlying type
    EXPECT_EQ(Unbox<Stance>(Box(int32_t(4))), Stance::Attack);

    Point p{1.5f, -2.0f};
    Ref<System::Object> bp = ValueBox(ClassOf<Point>(), &p);
    EXPECT_EQ(Unbox<Point>(bp).y, -2.0f);
    EXPECT_TRUE(bp->ToString() == u"RtTest.Point");
    EXPECT_TRUE(Box(2.5)->ToString() == u"2.5");
    EXPECT_TRUE(Box(true)->ToString() == u"True");
    EXPECT_TRUE(Box(0.1f)->Equals(Box(0.1f)));

    Ref<System::Object> zero(ObjectNew(ClassOf<Point>())); // a zeroed box of a value type
    EXPECT_EQ(Unbox<Point>(zero).x, 0.0f);
}

TEST(Ref, NullAndBadCastsRaiseManagedExceptions)
{
    Ref<Unit> none;
    Ref<Array<int32_t>> a = Array<int32_t>::New(2);
    EXPECT_THAT(ThrownText([&] { none->Fire(); }), testing::StartsWith("System.NullReferenceException: "));
    EXPECT_THAT(ThrownText([] { Unbox<float>(Box(int32_t(1))); }),
                testing::MatchesRegex("System.InvalidCastException: .*System.Int32.*System.Single.*"));
    EXPECT_THAT(ThrownText([] { Cast<Ship>(Ref<System::Object>(scriptrt::New<Unit>())); }),
                testing::StartsWith("System.InvalidCastException: "));
    EXPECT_THAT(ThrownText([&] { a[2] = 1; }), testing::StartsWith("System.IndexOutOfRangeException: "));
    EXPECT_THAT(ThrownText([&] { a[-1] = 1; }), testing::StartsWith("System.IndexOutOfRangeException: "));
}

TEST(Ref, CastsInterfacesAndComparisons)
{
    Ref<Cruiser> c = Cruiser::New();
    c->name = "Vigil"_s;
    Ref<System::Object> o = c;
    EXPECT_TRUE(Is<Ship>(o));
    EXPECT_FALSE(Is<Fleet>(o));
    EXPECT_EQ(As<Fleet>(o), nullptr);
    EXPECT_EQ(Cast<Unit>(o).get(), static_cast<Unit*>(c.get()));

    // Interface references hold the object start and reach the interface subobject.
    Ref<IDamageable> d = c;
    EXPECT_EQ(d.object(), c.object());
    EXPECT_EQ(d->TakeDamage(3), 7);
    Ref<INamed> n = As<INamed>(o);
    ASSERT_TRUE(n);
    EXPECT_TRUE(n->Name() == u"Vigil");
    EXPECT_EQ(static_cast<void*>(n.get()), static_cast<void*>(static_cast<INamed*>(c.get())));
    Ref<IArmored> armored = As<IArmored>(Ref<System::Object>(scriptrt::New<Ship>()));
    EXPECT_TRUE(armored);
    EXPECT_EQ(As<INamed>(Ref<System::Object>(scriptrt::New<Ship>())), nullptr);
    IDamageable* raw = c.get();
    Ref<System::Object> back = Ref<IDamageable>(raw);
    EXPECT_EQ(back.object(), c.object());
    EXPECT_TRUE(d == Ref<Ship>(c));
    EXPECT_FALSE(d == Ref<Ship>(scriptrt::New<Ship>()));
}

TEST(Ref, EngineObjectsCountAsNullOnceDestroyed)
{
    Ref<EngineChild> a = EngineChild::New();
    Ref<EngineLike> b = EngineLike::New();
    EXPECT_TRUE(a);
    EXPECT_FALSE(a == b);
    a->destroyed = true;
    EXPECT_FALSE(a);
    EXPECT_TRUE(a == nullptr);
    EXPECT_NE(a.object(), nullptr); // the managed object itself is still there
    EXPECT_FALSE(a == b);
    b->destroyed = true;
    EXPECT_TRUE(a == b);                                            // two destroyed objects compare equal, as two nulls
    EXPECT_FALSE(Ref<System::Object>(a) == Ref<System::Object>(b)); // typed as Object: identity
    EXPECT_FALSE(ReferenceEquals(Ref<EngineLike>(a), b));
}

TEST(Array, CloneIsShallowWithTheSameClassAndLengths)
{
    Ref<Array<int32_t>> ints = Array<int32_t>::New(4);
    for (int32_t i = 0; i < 4; ++i)
        ints[i] = i * 10;
    Ref<Array<Ref<Unit>>> units = Array<Ref<Unit>>::New(2);
    units[0] = scriptrt::New<Unit>();
    Ref<Array2<int32_t>> grid = Array2<int32_t>::New(2, 3);
    grid->at(1, 2) = 7;
    struct Case
    {
        const char* name;
        Ref<System::Array> source;
    };
    const Case cases[] = {{"Int32[]", ints}, {"Unit[]", units}, {"Int32[,]", grid}, {"empty", Array<float>::New(0)}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<System::Object> o = c.source->Clone();
        ASSERT_TRUE(o);
        auto* copy = static_cast<System::Array*>(o.object());
        EXPECT_NE(copy, c.source.get());
        EXPECT_EQ(copy->GetClassInfo(), c.source->GetClassInfo());
        ASSERT_EQ(copy->get_Rank(), c.source->get_Rank());
        for (int32_t d = 0; d < copy->get_Rank(); ++d)
            EXPECT_EQ(copy->GetLength(d), c.source->GetLength(d));
        if (c.source->get_Length())
        {
            EXPECT_EQ(std::memcmp(copy->ElementAddress(0), c.source->ElementAddress(0),
                                  size_t(copy->get_Length()) * copy->ElementSize()),
                      0);
        }
    }
    // The copy is independent of the source, but references inside are shared.
    auto copy = Ref<Array<int32_t>>(static_cast<Array<int32_t>*>(ints->Clone().object()));
    copy[1] = 99;
    EXPECT_EQ(ints[1], 10);
    auto unitsCopy = Ref<Array<Ref<Unit>>>(static_cast<Array<Ref<Unit>>*>(units->Clone().object()));
    EXPECT_EQ(unitsCopy[0].get(), units[0].get());
}

TEST(Array, SetValueUnboxesWidensAndChecksClasses)
{
    Ref<Array<int64_t>> longs = Array<int64_t>::New(3);
    longs->SetValue(Box<int32_t>(-5), 0); // Int32 widens to Int64
    longs->SetValue(Box<int64_t>(int64_t(1) << 40), 1);
    EXPECT_EQ(longs[0], -5);
    EXPECT_EQ(longs[1], int64_t(1) << 40);
    longs->SetValue(nullptr, 1); // null clears a value element
    EXPECT_EQ(longs[1], 0);

    Ref<Array<Point>> points = Array<Point>::New(1);
    points->SetValue(Box(Point{1.5f, -2.0f}), 0);
    EXPECT_EQ(points[0].x, 1.5f);
    EXPECT_EQ(points[0].y, -2.0f);

    Ref<Array<Ref<Ship>>> ships = Array<Ref<Ship>>::New(2);
    Ref<Cruiser> cruiser = scriptrt::New<Cruiser>();
    ships->SetValue(cruiser, 0); // a derived class fits
    EXPECT_EQ(ships[0].object(), cruiser.object());
    ships->SetValue(nullptr, 0);
    EXPECT_FALSE(ships[0]);

    Ref<Array<Ref<IDamageable>>> damageables = Array<Ref<IDamageable>>::New(1);
    damageables->SetValue(cruiser, 0); // so does a class implementing the interface
    EXPECT_EQ(damageables[0].object(), cruiser.object());

    longs[2] = 42;
    struct Case
    {
        const char* name;
        std::function<void()> call;
        const char* exception;
    };
    const Case cases[] = {
        {"index past the end", [&] { longs->SetValue(Box<int64_t>(1), 3); }, "System.IndexOutOfRangeException"},
        {"negative index", [&] { longs->SetValue(Box<int64_t>(1), -1); }, "System.IndexOutOfRangeException"},
        {"narrowing primitive", [&] { Array<int32_t>::New(1)->SetValue(Box<int64_t>(1), 0); },
         "System.ArgumentException"},
        {"string into Int64[]", [&] { longs->SetValue("x"_s, 2); }, "System.InvalidCastException"},
        {"struct of another class", [&] { points->SetValue(Box<int32_t>(1), 0); }, "System.InvalidCastException"},
        {"base class into derived", [&] { ships->SetValue(scriptrt::New<Unit>(), 1); }, "System.InvalidCastException"},
        {"rank two", [&] { Array2<int32_t>::New(2, 2)->SetValue(Box<int32_t>(1), 0); }, "System.ArgumentException"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_THAT(ThrownText(c.call), ::testing::StartsWith(c.exception));
    }
    EXPECT_EQ(longs[2], 42); // a failed store leaves the element as it was
    EXPECT_FALSE(ships[1]);
}
