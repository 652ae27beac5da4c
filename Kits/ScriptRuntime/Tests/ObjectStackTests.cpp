// The non-generic Stack: pop order across growth, enumeration and ToArray in pop order, null
// items, the empty-stack and modified-during-enumeration errors, and the enumerator's states.
#include <gtest/gtest.h>

#include <string>

#include "scriptrt/Box.h"
#include "scriptrt/Exception.h"
#include "scriptrt/ObjectCollections.h"
#include "scriptrt/String.h"

using namespace scriptrt;
using System::Collections::Stack;

namespace
{

Ref<System::Object> Num(int32_t v)
{
    return Box(v);
}

int32_t NumOf(const Ref<System::Object>& o)
{
    return Unbox<int32_t>(o);
}

TEST(ObjectStack, PopsInReverseOrderAcrossGrowth)
{
    for (int32_t count : {0, 1, 10, 11, 25})
    {
        SCOPED_TRACE(count);
        auto s = Stack::New();
        for (int32_t i = 0; i < count; ++i)
            s->Push(Num(i));
        ASSERT_EQ(s->get_Count(), count);

        auto array = s->ToArray();
        ASSERT_EQ(array->get_Length(), count);
        int32_t expected = count - 1;
        for (Ref<System::Object> o : *s)
            EXPECT_EQ(NumOf(o), expected--);
        auto e = s->GetBoxedEnumerator();
        for (int32_t i = 0; i < count; ++i)
        {
            ASSERT_TRUE(e->MoveNext());
            EXPECT_EQ(NumOf(e->get_Current()), count - 1 - i);
            EXPECT_EQ(NumOf(array->data()[i]), count - 1 - i);
        }
        EXPECT_FALSE(e->MoveNext());

        for (int32_t i = count - 1; i >= 0; --i)
        {
            EXPECT_EQ(NumOf(s->Peek()), i);
            EXPECT_EQ(NumOf(s->Pop()), i);
        }
        EXPECT_EQ(s->get_Count(), 0);
    }
}

TEST(ObjectStack, NullItemsAndEqualityInContains)
{
    auto s = Stack::New();
    EXPECT_FALSE(s->Contains(nullptr));
    s->Push(String::FromUTF8("kestrel"));
    EXPECT_FALSE(s->Contains(nullptr));
    s->Push(nullptr);
    EXPECT_TRUE(s->Contains(nullptr));
    EXPECT_TRUE(s->Contains(String::FromUTF8("kestrel"))); // equal, not the same object
    EXPECT_TRUE(s->Contains(Num(0)) == false);
    EXPECT_EQ(s->Pop().object(), nullptr);
    s->Clear();
    EXPECT_EQ(s->get_Count(), 0);
    EXPECT_FALSE(s->Contains(String::FromUTF8("kestrel")));
}

TEST(ObjectStack, ErrorsAreTheClassLibrarys)
{
    struct Case
    {
        const char* what;
        void (*run)();
        const char* message;
    };
    const Case cases[] = {
        {"Pop of empty", [] { Stack::New()->Pop(); }, "Stack empty."},
        {"Peek of empty", [] { Stack::New()->Peek(); }, "Stack empty."},
        {"Pop after Clear",
         [] {
             auto s = Stack::New();
             s->Push(Num(1));
             s->Clear();
             s->Pop();
         },
         "Stack empty."},
        {"push while enumerating",
         [] {
             auto s = Stack::New();
             s->Push(Num(1));
             s->Push(Num(2));
             for (Ref<System::Object> o : *s)
                 s->Push(o);
         },
         "Collection was modified; enumeration operation may not execute."},
        {"enumerator after Pop",
         [] {
             auto s = Stack::New();
             s->Push(Num(1));
             auto e = s->GetBoxedEnumerator();
             s->Pop();
             e->MoveNext();
         },
         "Collection was modified; enumeration operation may not execute."},
        {"Current before MoveNext",
         [] {
             auto s = Stack::New();
             s->Push(Num(1));
             s->GetBoxedEnumerator()->get_Current();
         },
         "Enumeration has not started. Call MoveNext."},
        {"Current after the end",
         [] {
             auto s = Stack::New();
             auto e = s->GetBoxedEnumerator();
             e->MoveNext();
             e->get_Current();
         },
         "Enumeration already finished."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string message;
        try
        {
            c.run();
        }
        catch (Catch<System::InvalidOperationException> e)
        {
            message = e->get_Message()->ToUTF8();
        }
        EXPECT_EQ(message, c.message);
    }
    EXPECT_THROW(Stack::New()->ctor(-1), Thrown<System::ArgumentOutOfRangeException>);
}

TEST(ObjectStack, ResetStartsOverAtTheTop)
{
    auto s = Stack::New();
    s->Push(Num(1));
    s->Push(Num(2));
    auto e = s->GetBoxedEnumerator();
    ASSERT_TRUE(e->MoveNext());
    ASSERT_TRUE(e->MoveNext());
    EXPECT_EQ(NumOf(e->get_Current()), 1);
    e->Reset();
    ASSERT_TRUE(e->MoveNext());
    EXPECT_EQ(NumOf(e->get_Current()), 2);
}

} // namespace
