#include "Runtime/Core/Containers/dynamic_array.h"

#include <gtest/gtest.h>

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
