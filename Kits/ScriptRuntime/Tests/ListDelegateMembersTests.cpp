// List`1's members that take delegates: RemoveAll(Predicate) and Sort(Comparison), called from C++
// and through their method records as scripts reach them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ExpectThrown.h"
#include "scriptrt/Collections.h"
#include "scriptrt/Invoke.h"
#include "scriptrt/MemberLookup.h"
#include "scriptrt/SystemDelegates.h"

namespace
{

using namespace System::Collections::Generic;
using RtTest::ThrownText;
using scriptrt::Ref;

using Ints = std::vector<int32_t>;

Ints Items(const Ref<List<int32_t>>& list)
{
    std::vector<int32_t> out;
    for (int32_t i = 0; i < list->get_Count(); ++i)
        out.push_back((*list)[i]);
    return out;
}

Ref<List<int32_t>> ListOf(const std::vector<int32_t>& items)
{
    auto list = List<int32_t>::New();
    for (int32_t v : items)
        list->Add(v);
    return list;
}

// The method record of a List<int32_t> member, by its signature text.
const scriptrt::MethodInfo* ListMethod(const char* name, const char* parameters)
{
    return scriptrt::FindMethodBySignature(List<int32_t>::Class(), name, parameters);
}

struct RemoveAllCase
{
    const char* name;
    std::vector<int32_t> items;
    int32_t divisor; // removes the multiples of this
    std::vector<int32_t> kept;
};

class ListRemoveAll : public testing::TestWithParam<RemoveAllCase>
{
};

TEST_P(ListRemoveAll, ReturnsTheCountAndKeepsTheOrderOfTheRest)
{
    const RemoveAllCase& c = GetParam();
    auto list = ListOf(c.items);
    const int32_t divisor = c.divisor;
    Ref<System::Predicate<int32_t>> match = scriptrt::Lambda([divisor](int32_t v) { return v % divisor == 0; });
    EXPECT_EQ(list->RemoveAll(match), int32_t(c.items.size() - c.kept.size()));
    EXPECT_EQ(Items(list), c.kept);
    // The freed tail is cleared and the list still grows from where it is.
    list->Add(-1);
    EXPECT_EQ(list->get_Count(), int32_t(c.kept.size()) + 1);
    EXPECT_EQ((*list)[list->get_Count() - 1], -1);
}

INSTANTIATE_TEST_SUITE_P(Cases, ListRemoveAll,
                         testing::Values(RemoveAllCase{"Empty", {}, 2, {}},
                                         RemoveAllCase{"None", {1, 3, 5, 7}, 2, {1, 3, 5, 7}},
                                         RemoveAllCase{"All", {2, 4, 6}, 2, {}},
                                         RemoveAllCase{"Alternate", {1, 2, 3, 4, 5, 6, 7}, 2, {1, 3, 5, 7}},
                                         RemoveAllCase{"Ends", {3, 1, 2, 4, 6}, 3, {1, 2, 4}},
                                         RemoveAllCase{"Runs", {9, 9, 1, 9, 9, 9, 2, 3, 9}, 9, {1, 2, 3}}),
                         [](const testing::TestParamInfo<RemoveAllCase>& info) { return info.param.name; });

// Keys drawn from a fixed generator: enough items for the sort's merges, many equal keys.
constexpr int32_t kKeys[] = {0, 2, 0, 2, 3, 1, 2, 2, 1, 1, 1, 3, 2, 2, 1, 2, 1, 2, 2, 0,
                             0, 3, 3, 2, 1, 0, 3, 1, 2, 2, 1, 2, 2, 2, 0, 3, 3, 0, 0, 0};
// The source positions in the order the sort leaves them (equal keys in source order).
const std::vector<int32_t> kGolden = {0, 2, 19, 20, 25, 34, 37, 38, 39, 5,  8,  9,  10, 14, 16, 24, 27, 30, 1,  3,
                                      6, 7, 12, 13, 15, 17, 18, 23, 28, 29, 31, 32, 33, 4,  11, 21, 22, 26, 35, 36};

// Items are key * 100 + source position; the comparison looks at keys only.
Ref<List<int32_t>> KeyedItems()
{
    auto list = List<int32_t>::New();
    for (int32_t i = 0; i < int32_t(std::size(kKeys)); ++i)
        list->Add(kKeys[i] * 100 + i);
    return list;
}

Ints Positions(const Ref<List<int32_t>>& list)
{
    std::vector<int32_t> out;
    for (int32_t v : Items(list))
        out.push_back(v % 100);
    return out;
}

TEST(ListSortComparison, EqualKeysFollowTheGoldenPermutation)
{
    Ref<System::Comparison<int32_t>> byKey = scriptrt::Lambda([](int32_t a, int32_t b) { return a / 100 - b / 100; });
    auto list = KeyedItems();
    list->Sort(byKey);
    EXPECT_EQ(Positions(list), kGolden);

    // The default-order Sort and the C++ comparison take the same path.
    auto again = KeyedItems();
    again->Sort([](int32_t a, int32_t b) { return a / 100 - b / 100; });
    EXPECT_EQ(Positions(again), kGolden);
}

TEST(ListSortComparison, ScriptsReachBothMembersThroughTheirRecords)
{
    const scriptrt::MethodInfo* sort = ListMethod("Sort", "System.Comparison`1<!0>");
    const scriptrt::MethodInfo* removeAll = ListMethod("RemoveAll", "System.Predicate`1<!0>");
    ASSERT_NE(sort, nullptr);
    ASSERT_NE(removeAll, nullptr);

    auto list = KeyedItems();
    Ref<System::Comparison<int32_t>> byKey = scriptrt::Lambda([](int32_t a, int32_t b) { return a / 100 - b / 100; });
    void* sortArgs[] = {byKey.object()};
    System::Object* exception = nullptr;
    scriptrt::RuntimeInvoke(sort, list.object(), sortArgs, &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(Positions(list), kGolden);

    Ref<System::Predicate<int32_t>> keyZero = scriptrt::Lambda([](int32_t v) { return v / 100 == 0; });
    void* removeArgs[] = {keyZero.object()};
    System::Object* removed = scriptrt::RuntimeInvoke(removeAll, list.object(), removeArgs, &exception);
    EXPECT_EQ(exception, nullptr);
    ASSERT_NE(removed, nullptr);
    EXPECT_EQ(scriptrt::Unbox<int32_t>(Ref<System::Object>(removed)), 9);
    EXPECT_EQ(list->get_Count(), 31);

    // A null delegate raises through the record as well.
    void* nullArgs[] = {nullptr};
    scriptrt::RuntimeInvoke(sort, list.object(), nullArgs, &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(exception->GetClassInfo(), System::ArgumentNullException::Class());
}

TEST(ListSortComparison, NullDelegatesRaiseArgumentNull)
{
    auto list = ListOf({3, 1, 2});
    EXPECT_THAT(ThrownText([&] { list->Sort(Ref<System::Comparison<int32_t>>()); }),
                testing::StartsWith("System.ArgumentNullException: "));
    EXPECT_THAT(ThrownText([&] { list->Sort(Ref<System::Comparison<int32_t>>()); }), testing::HasSubstr("comparison"));
    EXPECT_THAT(ThrownText([&] { list->RemoveAll(Ref<System::Predicate<int32_t>>()); }),
                testing::StartsWith("System.ArgumentNullException: "));
    EXPECT_THAT(ThrownText([&] { list->RemoveAll(Ref<System::Predicate<int32_t>>()); }), testing::HasSubstr("match"));
    EXPECT_EQ(Items(list), (std::vector<int32_t>{3, 1, 2}));
}

TEST(ListSortComparison, AThrowingComparisonPropagatesAndLeavesTheList)
{
    auto list = KeyedItems();
    const std::vector<int32_t> before = Items(list);
    int32_t calls = 0;
    int32_t* counter = &calls;
    Ref<System::Comparison<int32_t>> failing = scriptrt::Lambda([counter](int32_t a, int32_t b) {
        if (++*counter == 60)
            scriptrt::Throw(System::FormatException::New(System::String::FromUTF8("bad key")));
        return a - b;
    });
    // The comparison's own exception, not one wrapped around it.
    EXPECT_THAT(ThrownText([&] { list->Sort(failing); }), testing::StartsWith("System.FormatException: bad key"));
    EXPECT_EQ(Items(list), before);
}

TEST(ListSortComparison, InconsistentComparisonsStillGiveAPermutation)
{
    struct Case
    {
        const char* name;
        int32_t (*compare)(int32_t, int32_t);
    };
    const Case cases[] = {
        {"always less", [](int32_t, int32_t) { return -1; }},
        {"always greater", [](int32_t, int32_t) { return 1; }},
        {"by parity of the sum", [](int32_t a, int32_t b) { return (a + b) % 2 ? -1 : 1; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto list = KeyedItems();
        std::vector<int32_t> expected = Items(list);
        auto compare = c.compare;
        Ref<System::Comparison<int32_t>> odd =
            scriptrt::Lambda([compare](int32_t a, int32_t b) { return compare(a, b); });
        list->Sort(odd);
        std::vector<int32_t> got = Items(list);
        std::sort(expected.begin(), expected.end());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, expected);
    }
}

} // namespace
