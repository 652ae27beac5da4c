// List.Sort and LINQ ordering give one fixed order of equal keys on every run and machine.
#include <gtest/gtest.h>

#include <vector>

#include "scriptrt/Collections.h"
#include "scriptrt/Linq.h"

using namespace scriptrt;
using System::Collections::Generic::List;

namespace
{
// Items are key * 100 + source position; the comparison looks at keys only.
int32_t KeyOf(int32_t item)
{
    return item / 100;
}
} // namespace

TEST(SortOrderTest, EqualKeysFollowTheGoldenPermutation)
{
    const int32_t keys[] = {3, 1, 3, 0, 1, 2, 0, 3, 1, 2, 0, 0};
    auto list = List<int32_t>::New();
    for (int32_t i = 0; i < 12; ++i)
        list->Add(keys[i] * 100 + i);
    list->Sort([](int32_t a, int32_t b) { return KeyOf(a) - KeyOf(b); });
    // Source positions in the order the sort leaves them.
    const std::vector<int32_t> golden = {3, 6, 10, 11, 1, 4, 8, 5, 9, 0, 2, 7};
    std::vector<int32_t> got;
    for (int32_t i = 0; i < list->get_Count(); ++i)
        got.push_back((*list)[i] % 100);
    EXPECT_EQ(got, golden);
    // LINQ's ordering agrees.
    auto again = List<int32_t>::New();
    for (int32_t i = 0; i < 12; ++i)
        again->Add(keys[i] * 100 + i);
    auto ordered = System::Linq::Enumerable::OrderBy(again, [](int32_t v) { return KeyOf(v); }).ToList();
    for (int32_t i = 0; i < ordered->get_Count(); ++i)
        EXPECT_EQ((*ordered)[i] % 100, golden[size_t(i)]) << i;
}
