// Non-generic collections: boxed numbers keep their type as keys; removal leaves probe chains intact.
#include <gtest/gtest.h>

#include "scriptrt/Exception.h"
#include "scriptrt/Box.h"
#include "scriptrt/GC.h"
#include "scriptrt/Hashtable.h"
#include "scriptrt/String.h"

namespace
{

using scriptrt::Box;
using scriptrt::Ref;
using System::Collections::ArrayList;
using System::Collections::Hashtable;

TEST(Hashtable, BoxedNumbersKeepTheirType)
{
    auto t = Hashtable::New();
    t->Add(Box(int32_t(1)), "int"_s);
    t->Add(Box(1.0), "double"_s);
    t->Add(Box(1.0f), "float"_s);
    EXPECT_EQ(t->get_Count(), 3);
    EXPECT_TRUE(Ref<System::String>(scriptrt::Cast<System::String>(t->get_Item(Box(1.0)))) == "double"_s);
    EXPECT_TRUE(Ref<System::String>(scriptrt::Cast<System::String>(t->get_Item(Box(int32_t(1))))) == "int"_s);
    EXPECT_FALSE(t->ContainsKey(Box(int64_t(1))));
    EXPECT_TRUE(t->get_Item(Box(int16_t(1))) == nullptr);
}

TEST(Hashtable, GrowRemoveAndReAdd)
{
    auto t = Hashtable::New();
    for (int32_t i = 0; i < 500; ++i)
        t->set_Item(scriptrt::FormatInt(i), Box(i));
    scriptrt::GCCollect();
    for (int32_t i = 0; i < 500; i += 2)
        t->Remove(scriptrt::FormatInt(i));
    EXPECT_EQ(t->get_Count(), 250);
    for (int32_t i = 1; i < 500; i += 2)
        ASSERT_EQ(scriptrt::Unbox<int32_t>(t->get_Item(scriptrt::FormatInt(i))), i);
    for (int32_t i = 0; i < 500; i += 4)
        t->Add(scriptrt::FormatInt(i), Box(-i));
    int64_t seen = 0, sum = 0;
    for (auto entry : *t)
    {
        ++seen;
        sum += scriptrt::Unbox<int32_t>(entry.Value);
    }
    EXPECT_EQ(seen, t->get_Count());
    EXPECT_EQ(seen, 375);
    int64_t expected = 0;
    for (int32_t i = 1; i < 500; i += 2)
        expected += i;
    for (int32_t i = 0; i < 500; i += 4)
        expected -= i;
    EXPECT_EQ(sum, expected);
    t->Clear();
    EXPECT_EQ(t->get_Count(), 0);
    EXPECT_FALSE(t->ContainsKey("1"_s));
}

TEST(ArrayList, AddInsertRemoveByValue)
{
    auto l = ArrayList::New();
    for (int32_t i = 0; i < 6; ++i)
        l->Add(Box(i));
    l->Insert(0, "head"_s);
    l->Remove(Box(3));
    l->Remove(Box(3.0)); // a double 3 is not the int 3
    l->RemoveAt(1);
    EXPECT_EQ(l->get_Count(), 5);
    EXPECT_TRUE(l->Contains(Box(5)));
    EXPECT_FALSE(l->Contains(Box(0)));
    int32_t n = 0;
    for (Ref<System::Object> o : *l)
        n += scriptrt::Is<System::String>(o) ? 100 : scriptrt::Unbox<int32_t>(o);
    EXPECT_EQ(n, 100 + 1 + 2 + 4 + 5);
}

TEST(Hashtable, ErrorsRaise)
{
    auto t = Hashtable::New();
    t->Add(Box(1), nullptr);
    EXPECT_THROW(t->Add(Box(1), nullptr), scriptrt::Thrown<System::ArgumentException>);
    EXPECT_THROW(t->Add(nullptr, nullptr), scriptrt::Thrown<System::ArgumentNullException>);
    EXPECT_THROW(
        {
            for (auto e : *t)
                t->set_Item(Box(2), e.Value);
        },
        scriptrt::Thrown<System::InvalidOperationException>);
}

} // namespace
