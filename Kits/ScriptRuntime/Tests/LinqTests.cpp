// LINQ: stable ordering, deferred operators, version checks through them, the element operators'
// exceptions, culture order of string keys, aggregates.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ExpectThrown.h"
#include "SignatureLookup.h"
#include "TestClasses.h"
#include "scriptrt/Linq.h"
#include "scriptrt/String.h"

using namespace scriptrt;
using System::Collections::Generic::List;
using System::Linq::Enumerable;

namespace
{

std::string Text(const Ref<String>& s)
{
    return s->ToUTF8();
}

Ref<List<int32_t>> Ints(std::initializer_list<int32_t> values)
{
    auto l = List<int32_t>::New();
    for (int32_t v : values)
        l->Add(v);
    return l;
}

std::vector<int32_t> Values(const System::Linq::Seq<int32_t>& seq)
{
    std::vector<int32_t> out;
    for (auto e = seq->GetTypedEnumerator(); e->MoveNext();)
        out.push_back(e->get_TypedCurrent());
    return out;
}

} // namespace

TEST(LinqTest, OrderingIsStableOnManyEqualKeys)
{
    // Items encode (key, source position); 10 keys over 10,000 items.
    auto items = List<int32_t>::New();
    uint32_t seed = 12345;
    for (int32_t i = 0; i < 10000; ++i)
    {
        seed = seed * 1103515245u + 12345u;
        items->Add(int32_t((seed >> 16) % 10) * 100000 + i);
    }
    auto key = [](int32_t v) { return v / 100000; };
    auto check = [&](const Ref<List<int32_t>>& sorted, bool descending) {
        ASSERT_EQ(sorted->get_Count(), 10000);
        for (int32_t i = 1; i < sorted->get_Count(); ++i)
        {
            const int32_t a = (*sorted)[i - 1], b = (*sorted)[i];
            if (key(a) == key(b))
                EXPECT_LT(a % 100000, b % 100000) << "equal keys out of source order at " << i;
            else
                EXPECT_EQ(key(a) < key(b), !descending) << i;
        }
    };
    check(Enumerable::OrderBy(items, key).ToList(), false);
    check(Enumerable::OrderByDescending(items, key).ToList(), true);
    // ThenBy on a key that ties everything keeps the first key's stable order.
    check(Enumerable::OrderBy(items, key).ThenBy([](int32_t) { return 0; }).ToList(), false);
    // ThenByDescending breaks ties of the first key.
    auto byParity = Enumerable::OrderBy(Ints({5, 2, 4, 1, 3}), [](int32_t v) {
                        return v % 2;
                    }).ThenByDescending([](int32_t v) {
                          return v;
                      }).ToList();
    EXPECT_EQ(Values(Enumerable::AsEnumerable(byParity)), (std::vector<int32_t>{4, 2, 5, 3, 1}));
}

TEST(LinqTest, WhereSelectAndCastAreDeferred)
{
    auto list = Ints({1, 2, 3});
    int calls = 0;
    int* counter = &calls;
    auto evens = Enumerable::Where(list, [counter](int32_t v) {
        ++*counter;
        return v % 2 == 0;
    });
    auto doubled = Enumerable::Select(evens, [](int32_t v) { return v * 2; });
    EXPECT_EQ(calls, 0);
    list->Add(4);
    EXPECT_EQ(Values(doubled), (std::vector<int32_t>{4, 8}));
    EXPECT_EQ(calls, 4);
    // A bad Cast raises when enumerated, not when called.
    auto mixed = List<Ref<System::Object>>::New();
    mixed->Add(Ref<System::Object>("a"_s));
    mixed->Add(Box(int32_t(5)));
    System::Linq::Seq<Ref<String>> strings;
    EXPECT_EQ(RtTest::ThrownText([&] { strings = Enumerable::Cast<Ref<String>>(mixed); }), "");
    auto e = strings->GetTypedEnumerator();
    EXPECT_TRUE(e->MoveNext());
    EXPECT_NE(RtTest::ThrownText([&] { e->MoveNext(); }).find("System.InvalidCastException"), std::string::npos);
    EXPECT_EQ(Enumerable::Count(Enumerable::OfType<Ref<String>>(mixed)), 1);
    // Null arguments are checked at the call.
    EXPECT_NE(RtTest::ThrownText([] {
                  Enumerable::Where(Ref<List<int32_t>>(), [](int32_t) { return true; });
              }).find("ArgumentNullException"),
              std::string::npos);
}

TEST(LinqTest, ChangingAListDuringWhereRaises)
{
    auto list = Ints({1, 2, 3, 4});
    auto all = Enumerable::Where(list, [](int32_t) { return true; });
    const std::string thrown = RtTest::ThrownText([&] {
        for (auto e = all->GetTypedEnumerator(); e->MoveNext();)
            list->Add(9);
    });
    EXPECT_NE(thrown.find("System.InvalidOperationException"), std::string::npos) << thrown;
}

TEST(LinqTest, ElementOperatorsRaiseTheDocumentedExceptions)
{
    auto empty = Ints({});
    auto one = Ints({7});
    auto many = Ints({1, 2, 3});
    auto isBig = [](int32_t v) { return v > 100; };
    struct Case
    {
        const char* what;
        std::string thrown;
        const char* expected;
    } cases[] = {
        {"First empty", RtTest::ThrownText([&] { Enumerable::First(empty); }), "Sequence contains no elements"},
        {"First no match", RtTest::ThrownText([&] { Enumerable::First(many, isBig); }),
         "Sequence contains no matching element"},
        {"Single empty", RtTest::ThrownText([&] { Enumerable::Single(empty); }), "Sequence contains no elements"},
        {"Single many", RtTest::ThrownText([&] { Enumerable::Single(many); }),
         "Sequence contains more than one element"},
        {"Single many matches", RtTest::ThrownText([&] { Enumerable::Single(many, [](int32_t) { return true; }); }),
         "Sequence contains more than one matching element"},
        {"SingleOrDefault many", RtTest::ThrownText([&] { Enumerable::SingleOrDefault(many); }),
         "Sequence contains more than one element"},
        {"ElementAt past end", RtTest::ThrownText([&] { Enumerable::ElementAt(many, 3); }),
         "System.ArgumentOutOfRangeException"},
        {"ElementAt negative", RtTest::ThrownText([&] { Enumerable::ElementAt(many, -1); }),
         "System.ArgumentOutOfRangeException"},
        {"Max empty", RtTest::ThrownText([&] { Enumerable::Max(empty); }), "Sequence contains no elements"},
        {"Last empty", RtTest::ThrownText([&] { Enumerable::Last(empty); }), "Sequence contains no elements"},
    };
    for (const Case& c : cases)
        EXPECT_NE(c.thrown.find(c.expected), std::string::npos) << c.what << ": " << c.thrown;
    EXPECT_NE(cases[0].thrown.find("System.InvalidOperationException"), std::string::npos);
    EXPECT_EQ(Enumerable::Single(one), 7);
    EXPECT_EQ(Enumerable::FirstOrDefault(empty), 0);
    EXPECT_EQ(Enumerable::ElementAt(many, 2), 3);
    EXPECT_EQ(Enumerable::ElementAtOrDefault(many, 5), 0);
    EXPECT_EQ(Enumerable::Last(many), 3);
}

TEST(LinqTest, StringKeysOrderByTheCollation)
{
    auto words = List<Ref<String>>::New();
    for (const char* w : {"cherry", "Banana", "apple", "A", "a"})
        words->Add(String::FromUTF8(w));
    auto sorted = Enumerable::OrderBy(words, [](Ref<String> s) { return s; }).ToList();
    std::vector<std::string> out;
    for (int32_t i = 0; i < sorted->get_Count(); ++i)
        out.push_back(Text((*sorted)[i]));
    EXPECT_EQ(out, (std::vector<std::string>{"a", "A", "apple", "Banana", "cherry"}));
}

TEST(LinqTest, AggregatesAndConversions)
{
    auto list = Ints({3, 1, 4, 1, 5});
    EXPECT_EQ(Enumerable::Sum(list), 14);
    EXPECT_EQ(Enumerable::Max(list), 5);
    EXPECT_EQ(Enumerable::Min(list, [](int32_t v) { return -v; }), -5);
    EXPECT_DOUBLE_EQ(Enumerable::Average(list), 2.8);
    EXPECT_EQ(Enumerable::Count(list, [](int32_t v) { return v == 1; }), 2);
    EXPECT_TRUE(Enumerable::Any(list));
    EXPECT_FALSE(Enumerable::All(list, [](int32_t v) { return v > 1; }));
    EXPECT_TRUE(Enumerable::Contains(list, 4));
    EXPECT_EQ(Values(Enumerable::Distinct(list)), (std::vector<int32_t>{3, 1, 4, 5}));
    EXPECT_EQ(Values(Enumerable::Take(Enumerable::Skip(list, 1), 2)), (std::vector<int32_t>{1, 4}));
    EXPECT_EQ(Values(Enumerable::Reverse(list)), (std::vector<int32_t>{5, 1, 4, 1, 3}));
    EXPECT_EQ(Values(Enumerable::Concat(list, Enumerable::Range(10, 2))),
              (std::vector<int32_t>{3, 1, 4, 1, 5, 10, 11}));
    EXPECT_EQ(Enumerable::ToArray(list)->get_Length(), 5);
    auto big = Ints({INT32_MAX, 1});
    EXPECT_NE(RtTest::ThrownText([&] { Enumerable::Sum(big); }).find("OverflowException"), std::string::npos);
    auto names = List<Ref<String>>::New();
    names->Add("one"_s);
    names->Add("three"_s);
    auto byLength = Enumerable::ToDictionary(names, [](Ref<String> s) { return s->get_Length(); });
    EXPECT_EQ(Text(byLength->get_Item(5)), "three");
    names->Add("two"_s);
    EXPECT_NE(RtTest::ThrownText([&] {
                  Enumerable::ToDictionary(names, [](Ref<String> s) { return s->get_Length(); });
              }).find("ArgumentException"),
              std::string::npos);
    auto arr = Array<int32_t>::New(3);
    arr->data()[0] = 9;
    EXPECT_EQ(Enumerable::First(arr), 9);
    EXPECT_TRUE(Enumerable::SequenceEqual(Enumerable::Range(1, 3), Ints({1, 2, 3})));
    for (const char* name : {"Where", "Select", "OrderBy", "ThenBy", "First", "Any", "ToList", "ToArray",
                             "ToDictionary", "Sum", "Max", "Count", "Distinct", "Cast"})
    {
        const ClassInfo* k = RtTest::ClassByFullName("System.Linq.Enumerable");
        ASSERT_NE(k, nullptr);
        bool found = false;
        for (const MethodInfo& m : k->methods)
            found = found || (std::string(m.name) == name && m.genericDefinition);
        EXPECT_TRUE(found) << name;
    }
}
