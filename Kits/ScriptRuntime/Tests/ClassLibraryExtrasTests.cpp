// Hashtable's clone, views and dictionary enumerator; Array.CreateInstance by rank and the short
// Array.Copy; MemberInfo.MemberType over the reflection objects.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "scriptrt/Box.h"
#include "scriptrt/Collections.h"
#include "scriptrt/Exception.h"
#include "scriptrt/Hashtable.h"
#include "scriptrt/ReflectionEnums.h"
#include "scriptrt/String.h"
#include "scriptrt/SystemBasics.h"

using namespace scriptrt;
using System::Collections::Hashtable;

namespace
{

using Enumerable = Ref<System::Collections::IEnumerable>;

// The unboxed Int32 items of an enumerable.
std::set<int32_t> Numbers(const Enumerable& e)
{
    std::set<int32_t> out;
    auto it = e->GetBoxedEnumerator();
    while (it->MoveNext())
        out.insert(Unbox<int32_t>(it->get_Current()));
    return out;
}

TEST(HashtableExtras, CloneViewsAndEnumerator)
{
    auto t = Hashtable::New(40);
    for (int32_t i = 0; i < 40; ++i)
        t->Add(Box(i), Box(i * 10));
    auto keys = t->get_Keys();
    auto values = t->get_Values();
    EXPECT_EQ(keys->get_Count(), 40);

    auto copy = Cast<Hashtable>(t->Clone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->get_Count(), 40);
    copy->Remove(Box(0));
    EXPECT_EQ(t->get_Count(), 40); // independent of the original
    EXPECT_EQ(Unbox<int32_t>(copy->get_Item(Box(7))), 70);

    // The views are live: they follow the table.
    t->Remove(Box(39));
    EXPECT_EQ(keys->get_Count(), 39);
    std::set<int32_t> expectedKeys, expectedValues;
    for (int32_t i = 0; i < 39; ++i)
    {
        expectedKeys.insert(i);
        expectedValues.insert(i * 10);
    }
    EXPECT_EQ(Numbers(keys), expectedKeys);
    EXPECT_EQ(Numbers(values), expectedValues);

    // The dictionary enumerator: Key, Value, Entry and a boxed DictionaryEntry as Current, in the
    // same order as C++ iteration.
    auto e = t->GetDictionaryEnumerator();
    int32_t seen = 0;
    for (auto entry : *t)
    {
        ASSERT_TRUE(e->MoveNext());
        EXPECT_EQ(e->get_Key().object(), entry.Key.object());
        EXPECT_EQ(Unbox<int32_t>(e->get_Value()), Unbox<int32_t>(entry.Key) * 10);
        auto boxed = Unbox<System::Collections::DictionaryEntry>(e->get_Current());
        EXPECT_EQ(boxed.Key.object(), entry.Key.object());
        EXPECT_EQ(e->get_Entry().Value.object(), entry.Value.object());
        ++seen;
    }
    EXPECT_EQ(seen, 39);
    EXPECT_FALSE(e->MoveNext());
}

TEST(HashtableExtras, ErrorsAreTheClassLibrarys)
{
    EXPECT_THROW(Hashtable::New(-1), Thrown<System::ArgumentOutOfRangeException>);
    auto t = Hashtable::New();
    t->Add("a"_s, Box(1));
    auto e = t->GetDictionaryEnumerator();
    EXPECT_THROW(e->get_Key(), Thrown<System::InvalidOperationException>); // not started
    ASSERT_TRUE(e->MoveNext());
    EXPECT_FALSE(e->MoveNext());
    EXPECT_THROW(e->get_Current(), Thrown<System::InvalidOperationException>); // finished
    e->Reset();
    ASSERT_TRUE(e->MoveNext());
    t->Add("b"_s, Box(2));
    EXPECT_THROW(e->MoveNext(), Thrown<System::InvalidOperationException>); // modified
    auto empty = Hashtable::New();
    EXPECT_FALSE(empty->GetDictionaryEnumerator()->MoveNext());
    EXPECT_EQ(empty->get_Keys()->get_Count(), 0);
    EXPECT_EQ(Cast<Hashtable>(empty->Clone())->get_Count(), 0);
}

TEST(ArrayStatics, CreateInstanceMakesRanksOneToThree)
{
    struct Case
    {
        std::vector<int32_t> lengths;
        int32_t rank;
        int64_t total;
    };
    const Case cases[] = {{{5}, 1, 5}, {{0}, 1, 0}, {{2, 3}, 2, 6}, {{2, 3, 4}, 3, 24}, {{4, 0, 2}, 3, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rank);
        auto lengths = Array<int32_t>::New(int64_t(c.lengths.size()));
        for (size_t i = 0; i < c.lengths.size(); ++i)
            lengths->data()[i] = c.lengths[i];
        auto a = ArrayCreateInstanceRanks(typeof<System::String>(), lengths);
        EXPECT_EQ(a->get_Rank(), c.rank);
        EXPECT_EQ(a->get_LongLength(), c.total);
        EXPECT_EQ(a->ElementClass(), System::String::Class());
        for (int32_t d = 0; d < c.rank; ++d)
            EXPECT_EQ(a->GetLength(d), c.lengths[size_t(d)]);
    }
    auto one = ArrayCreateInstance(Ref<System::Type>(ClassGetTypeObject(Core().int32)), 3);
    EXPECT_EQ(one->GetClassInfo(), Array<int32_t>::Class());

    auto four = Array<int32_t>::New(4);
    for (int32_t i = 0; i < 4; ++i)
        four->data()[i] = 1;
    auto stringType = typeof<System::String>();
    EXPECT_THROW(ArrayCreateInstance(nullptr, 1), Thrown<System::ArgumentNullException>);
    EXPECT_THROW(ArrayCreateInstance(stringType, -1), Thrown<System::ArgumentOutOfRangeException>);
    EXPECT_THROW(ArrayCreateInstanceRanks(stringType, Array<int32_t>::New(0)), Thrown<System::ArgumentException>);
    EXPECT_THROW(ArrayCreateInstanceRanks(stringType, four), Thrown<System::NotSupportedException>);
    EXPECT_THROW(ArrayCreateInstance(Ref<System::Type>(ClassGetTypeObject(Core().voidClass)), 1),
                 Thrown<System::NotSupportedException>);
}

TEST(ArrayStatics, ShortCopyChecksTypesAndLengths)
{
    auto strings = Array<Ref<System::String>>::New(3);
    strings->data()[0] = "a"_s;
    strings->data()[1] = "b"_s;
    auto objects = Array<Ref<System::Object>>::New(3);
    ArrayCopyFromStart(strings, objects, 2); // references into an array of a base class
    EXPECT_EQ(objects->data()[1].object(), strings->data()[1].object());
    EXPECT_THROW(ArrayCopyFromStart(objects, strings, 1), Thrown<System::ArgumentException>);
    EXPECT_THROW(ArrayCopyFromStart(Array<int32_t>::New(2), Array<int64_t>::New(2), 1),
                 Thrown<System::ArgumentException>);
    EXPECT_THROW(ArrayCopyFromStart(strings, objects, 4), Thrown<System::ArgumentException>);
    EXPECT_THROW(ArrayCopyFromStart(strings, nullptr, 1), Thrown<System::ArgumentNullException>);
}

TEST(ReflectionExtras, MemberTypeOfEachKindOfMember)
{
    using System::Reflection::BindingFlags;
    using System::Reflection::MemberTypes;
    auto t = typeof<Hashtable>();
    EXPECT_EQ(t->GetMethod("Clone"_s)->get_MemberType(), MemberTypes::Method);
    EXPECT_EQ(t->GetProperty("Count"_s)->get_MemberType(), MemberTypes::Property);
    EXPECT_EQ(t->GetField("count"_s, BindingFlags::NonPublic | BindingFlags::Instance)->get_MemberType(),
              MemberTypes::Field);
    // Constructors are methods of the records under the name the runtime gives them.
    auto intOnly = Array<Ref<System::Type>>::New(1);
    intOnly->data()[0] = Ref<System::Type>(ClassGetTypeObject(Core().int32));
    auto ctor = t->GetMethod("ctor"_s, BindingFlags::Public | BindingFlags::Instance, nullptr, intOnly, nullptr);
    ASSERT_TRUE(ctor);
    EXPECT_EQ(ctor->get_MemberType(), MemberTypes::Constructor);
}

TEST(ReflectionExtras, GenericCollectionMembersInvokeByValue)
{
    using namespace System::Collections::Generic;
    using Args = Array<Ref<System::Object>>;
    auto list = List<Ref<System::String>>::New();
    auto t = typeof<List<Ref<System::String>>>();
    auto one = Args::New(1);
    one->data()[0] = "kestrel"_s;
    t->GetMethod("Add"_s)->Invoke(list, one);
    t->GetMethod("Add"_s)->Invoke(list, one);
    EXPECT_EQ(list->get_Count(), 2);
    EXPECT_TRUE(Unbox<bool>(t->GetMethod("Contains"_s)->Invoke(list, one)));
    EXPECT_EQ(Unbox<int32_t>(t->GetMethod("IndexOf"_s)->Invoke(list, one)), 0);
    auto copy = List<Ref<System::String>>::New(Ref<IEnumerable<Ref<System::String>>>(list));
    copy->AddEnumerable(copy); // itself: its items once more
    EXPECT_EQ(copy->get_Count(), 4);
    EXPECT_THROW(copy->AddEnumerable(nullptr), Thrown<System::ArgumentNullException>);

    auto dict = Dictionary<Ref<System::String>, int32_t>::New();
    dict->Add("a"_s, 1);
    auto d = typeof<Dictionary<Ref<System::String>, int32_t>>();
    auto key = Args::New(1);
    key->data()[0] = "a"_s;
    EXPECT_EQ(Unbox<int32_t>(d->GetMethod("get_Item"_s)->Invoke(dict, key)), 1);
    key->data()[0] = "b"_s;
    EXPECT_THROW(d->GetMethod("get_Item"_s)->Invoke(dict, key), Thrown<KeyNotFoundException>);
}

TEST(ReflectionExtras, TypeQueries)
{
    using namespace System::Collections::Generic;
    auto listType = typeof<List<Ref<System::String>>>();
    auto stringType = typeof<System::String>();
    auto objectType = typeof<System::Object>();
    EXPECT_TRUE(listType->get_IsGenericType());
    EXPECT_FALSE(stringType->get_IsGenericType());
    auto args = listType->GetGenericArguments();
    ASSERT_EQ(args->get_Length(), 1);
    EXPECT_TRUE(System::Type::op_Equality(args->data()[0], stringType));
    EXPECT_TRUE(System::Type::op_Inequality(stringType, objectType));
    EXPECT_EQ(stringType->GetGenericArguments()->get_Length(), 0);

    struct Case
    {
        Ref<System::Type> type;
        Ref<System::Object> value;
        bool expected;
    };
    const Case cases[] = {
        {stringType, "x"_s, true},    {objectType, "x"_s, true},
        {stringType, nullptr, false}, {stringType, Box(1), false},
        {objectType, Box(1), true},   {Ref<System::Type>(ClassGetTypeObject(Core().int32)), Box(1), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.type->IsInstanceOfType(c.value), c.expected) << c.type->get_FullName()->ToUTF8();
}

} // namespace
