// Coroutine iterators: stepping, locals across yields (also under SCRIPTRT_GC_STRESS), nesting,
// exceptions ending the iterator, and dropping a started iterator.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "scriptrt/Coroutine.h"
#include "scriptrt/GC.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace RtCoroutineTest
{

using scriptrt::Ref;
using System::String;
using System::Collections::IEnumerator;

class Turret : public System::Object
{
    SCRIPT_CLASS(Turret, System::Object);

public:
    int32_t shots;
    Ref<IEnumerator> Fire(int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            ++shots;
            co_yield scriptrt::FormatInt(shots);
        }
    }
};

} // namespace RtCoroutineTest

SCRIPT_REFLECT(RtCoroutineTest::Turret, "RtTest", SCRIPT_FIELD(shots), SCRIPT_METHOD(Fire));

namespace
{

using namespace RtCoroutineTest;

std::string Text(const Ref<System::Object>& o)
{
    return scriptrt::Cast<String>(o)->ToUTF8();
}

Ref<IEnumerator> Counter(int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        co_yield i;
}

Ref<IEnumerator> KeepsLocals()
{
    Ref<String> a = String::Concat("alpha-"_s, scriptrt::FormatInt(1));
    Ref<String> b = String::Concat("beta-"_s, scriptrt::FormatInt(2));
    for (int32_t i = 0; i < 50; ++i)
    {
        co_yield nullptr;
        co_yield String::Concat(a, b);
    }
}

Ref<IEnumerator> Outer()
{
    co_yield "start"_s;
    Ref<IEnumerator> inner = Counter(3);
    while (inner->MoveNext())
        co_yield inner->get_Current();
    co_yield Counter(2); // handed to the caller, as the scheduler nests it
}

Ref<IEnumerator> Failing()
{
    co_yield "before"_s;
    throw std::runtime_error("boom");
}

int g_steps = 0;
Ref<IEnumerator> Endless()
{
    for (;;)
    {
        ++g_steps;
        co_yield nullptr;
    }
}

TEST(CoroutineEnumerator, StepsMemberCoroutineAndRegistersReturnType)
{
    auto t = Turret::New();
    Ref<IEnumerator> it = t->Fire(2);
    EXPECT_EQ(t->shots, 0); // nothing runs before the first MoveNext
    ASSERT_TRUE(it->MoveNext());
    EXPECT_EQ(Text(it->get_Current()), "1");
    ASSERT_TRUE(it->MoveNext());
    EXPECT_EQ(Text(it->get_Current()), "2");
    EXPECT_FALSE(it->MoveNext());
    EXPECT_FALSE(it->MoveNext());
    EXPECT_EQ(t->shots, 2);

    const scriptrt::MethodInfo* m = scriptrt::FindMethodWithFlags(Turret::Class(), "Fire", 1, 0);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->returnType->klass, IEnumerator::Class());
    EXPECT_TRUE(scriptrt::IsSubclassOf(scriptrt::CoroutineEnumerator::Class(), IEnumerator::Class()));
    EXPECT_STREQ(IEnumerator::Class()->nameSpace, "System.Collections");
    EXPECT_EQ(IEnumerator::Class()->image, scriptrt::GetCorlibImage());
}

TEST(CoroutineEnumerator, BoxesValuesAndKeepsLocalsAcrossCollections)
{
    Ref<IEnumerator> counter = Counter(2);
    ASSERT_TRUE(counter->MoveNext());
    EXPECT_EQ(scriptrt::Unbox<int32_t>(counter->get_Current()), 0);

    Ref<IEnumerator> it = KeepsLocals();
    int yielded = 0;
    while (it->MoveNext())
    {
        if (!it->get_Current())
        {
            for (int i = 0; i < 20; ++i)
                scriptrt::FormatInt(i); // garbage between steps
            if (yielded % 10 == 0)
                scriptrt::GCCollect();
            continue;
        }
        ASSERT_EQ(Text(it->get_Current()), "alpha-1beta-2");
        ++yielded;
    }
    EXPECT_EQ(yielded, 50);
}

TEST(CoroutineEnumerator, NestedIterators)
{
    Ref<IEnumerator> it = Outer();
    std::string seen;
    Ref<System::Object> last;
    while (it->MoveNext())
    {
        last = it->get_Current();
        if (scriptrt::Is<String>(last))
            seen += Text(last) + " ";
        else if (scriptrt::Is<IEnumerator>(last))
            seen += "nested ";
        else
            seen += std::to_string(scriptrt::Unbox<int32_t>(last)) + " ";
    }
    EXPECT_EQ(seen, "start 0 1 2 nested ");
    Ref<IEnumerator> nested = scriptrt::Cast<IEnumerator>(last);
    int n = 0;
    while (nested->MoveNext())
        ++n;
    EXPECT_EQ(n, 2);
}

TEST(CoroutineEnumerator, ExceptionEndsTheIterator)
{
    Ref<IEnumerator> it = Failing();
    ASSERT_TRUE(it->MoveNext());
    EXPECT_THROW(it->MoveNext(), std::runtime_error);
    EXPECT_FALSE(it->MoveNext());
    EXPECT_TRUE(scriptrt::Cast<scriptrt::CoroutineEnumerator>(it)->IsFinished());
}

TEST(CoroutineEnumerator, StoppedIteratorIsDropped)
{
    g_steps = 0;
    {
        Ref<IEnumerator> it = Endless();
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(it->MoveNext());
    }
    scriptrt::GCCollect();
    EXPECT_EQ(g_steps, 3); // never resumed again, nothing ran on drop
}

} // namespace
