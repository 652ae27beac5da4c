#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Diagnostics/Tests/AssertCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
// Counts live instances so leaks and double destruction show up.
struct Tracked
{
    static int live;
    std::string text;
    Tracked(const char* t = "") : text(t) { ++live; }
    Tracked(const Tracked& o) : text(o.text) { ++live; }
    Tracked(Tracked&& o) noexcept : text(std::move(o.text)) { ++live; }
    Tracked& operator=(const Tracked&) = default;
    Tracked& operator=(Tracked&&) = default;
    ~Tracked() { --live; }
};
int Tracked::live = 0;
}

TEST(DynamicArray, GrowthDoublesFromOne)
{
    dynamic_array<int> a(kMemDefault);
    const size_t expected[] = {1, 2, 4, 4, 8, 8, 8, 8, 16};
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        a.push_back(static_cast<int>(i));
        EXPECT_EQ(a.capacity(), expected[i]) << "after " << i + 1 << " pushes";
    }
    EXPECT_EQ(a.get_memory_label(), kMemDefault);
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_EQ(a[i], static_cast<int>(i));
}

TEST(DynamicArray, PushBackOfOwnElementSurvivesGrowth)
{
    dynamic_array<std::string> a;
    a.push_back("first element, long enough to live on the heap");
    for (int i = 0; i < 10; ++i)
        a.push_back(a[0]);
    for (const std::string& s : a)
        EXPECT_EQ(s, "first element, long enough to live on the heap");
}

TEST(DynamicArray, InsertEraseAndAssignKeepOrderAndLifetimes)
{
    {
        dynamic_array<Tracked> a;
        for (const char* t : {"a", "b", "c", "d"})
            a.emplace_back(t);
        a.insert(a.begin() + 1, Tracked("x"));
        const Tracked more[] = {Tracked("y"), Tracked("z")};
        a.insert(a.begin() + 4, more, 2);
        a.erase(a.begin());
        std::string order;
        for (const Tracked& t : a)
            order += t.text;
        EXPECT_EQ(order, "xbcyzd");

        a.erase_swap_back(a.begin());
        EXPECT_EQ(a[0].text, "d");
        a.assign(a.begin() + 1, a.begin() + 3); // from its own storage
        ASSERT_EQ(a.size(), 2u);
        EXPECT_EQ(a[0].text + a[1].text, "bc");

        dynamic_array<Tracked> moved(std::move(a));
        EXPECT_TRUE(a.empty());
        EXPECT_EQ(moved.size(), 2u);
    }
    EXPECT_EQ(Tracked::live, 0);
}

TEST(DynamicArray, ExternalMemoryIsNeverFreedAndCopiedOnGrowth)
{
    int storage[3] = {1, 2, 3};
    dynamic_array<int> a;
    a.assign_external(storage, storage + 3);
    EXPECT_FALSE(a.owns_data());
    EXPECT_EQ(a.capacity(), 3u);
    a.push_back(4);
    EXPECT_TRUE(a.owns_data());
    EXPECT_NE(a.data(), storage);
    EXPECT_EQ(a.size(), 4u);
    EXPECT_EQ(a[3], 4);
    a[0] = 100;
    EXPECT_EQ(storage[0], 1);

    dynamic_array<int> b;
    b.assign_external(storage, storage + 3);
    b.clear_dealloc(); // must not free the caller's array
    EXPECT_EQ(storage[2], 3);
}

TEST(DynamicArray, ResizeAndShrink)
{
    dynamic_array<int> a;
    a.resize_initialized(5, 7);
    EXPECT_EQ(a.size(), 5u);
    EXPECT_EQ(a[4], 7);
    a.resize_uninitialized(2);
    EXPECT_EQ(a.size(), 2u);
    EXPECT_EQ(a.capacity(), 5u);
    a.shrink_to_fit();
    EXPECT_EQ(a.capacity(), 2u);
    a.clear();
    a.shrink_to_fit();
    EXPECT_EQ(a.capacity(), 0u);
    EXPECT_EQ(a.data(), nullptr);
}

TEST(DynamicArray, MisuseFailsAnAssertBeforeTouchingMemory)
{
    dynamic_array<Tracked> three(kMemDynamicArray);
    three.emplace_back("a");
    three.emplace_back("b");
    three.emplace_back("c");
    dynamic_array<Tracked> empty(kMemDynamicArray);
    const dynamic_array<Tracked>& constThree = three;
    Tracked* outside = three.end() + 1;

    const struct
    {
        const char* what;
        std::function<void()> action;
        const char* message; // "" when the call is allowed
    } cases[] = {
        {"last index", [&] { three[2].text += ""; }, ""},
        {"index == size", [&] { three[3].text += ""; }, "dynamic_array: index past the end"},
        {"const index == size", [&] { (void)constThree[3]; }, "dynamic_array: index past the end"},
        {"index of an empty array", [&] { (void)empty[0]; }, "dynamic_array: index past the end"},
        {"front of empty", [&] { (void)empty.front(); }, "dynamic_array: front of an empty array"},
        {"back of empty", [&] { (void)empty.back(); }, "dynamic_array: back of an empty array"},
        {"pop_back of empty", [&] { empty.pop_back(); }, "dynamic_array: pop_back on an empty array"},
        {"erase at end", [&] { three.erase(three.end()); },
         "dynamic_array: erase of a range that is not inside the array"},
        {"erase reversed range", [&] { three.erase(three.begin() + 2, three.begin() + 1); },
         "dynamic_array: erase of a range that is not inside the array"},
        {"erase_swap_back at end", [&] { three.erase_swap_back(three.end()); },
         "dynamic_array: erase_swap_back of an iterator outside the array"},
        {"insert past end", [&] { three.insert(outside, Tracked("x")); },
         "dynamic_array: insert at an iterator outside the array"},
        {"insert range past end", [&] { three.insert(outside, three.data(), 1); },
         "dynamic_array: insert at an iterator outside the array"},
        {"empty erase at end", [&] { three.erase(three.end(), three.end()); }, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FailedAssertMessage(c.action), c.message) << c.what;

    // Nothing was changed by the refused calls.
    ASSERT_EQ(three.size(), 3u);
    EXPECT_EQ(three[0].text + three[1].text + three[2].text, "abc");
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(Tracked::live, 3);
}
