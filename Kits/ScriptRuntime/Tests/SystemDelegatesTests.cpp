// The class library's delegate types: generic closed types per argument list, invocation of
// lambdas, and the (target, method) constructor over the runtime's method records, with its
// binding checks.
#include <gtest/gtest.h>

#include <string>

#include "scriptrt/MemberLookup.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"
#include "scriptrt/SystemDelegates.h"

namespace RtSystemDelegateTest
{

class Counter : public System::Object
{
    SCRIPT_CLASS(Counter, System::Object);

public:
    int32_t total;
    void Add(int32_t v) { total += v; }
    bool IsEven(int32_t v) { return v % 2 == 0; }
    static int32_t Compare(int32_t a, int32_t b) { return a < b ? -1 : a > b ? 1 : 0; }
    void Tick() { ++total; }
};

} // namespace RtSystemDelegateTest

SCRIPT_REFLECT(RtSystemDelegateTest::Counter, "RtTest", SCRIPT_FIELD(total), SCRIPT_METHOD(Add), SCRIPT_METHOD(IsEven),
               SCRIPT_METHOD(Compare), SCRIPT_METHOD(Tick));

namespace
{

using namespace RtSystemDelegateTest;
using scriptrt::Ref;

void* Handle(const char* member)
{
    const std::string text(member);
    const size_t open = text.find('(');
    return const_cast<scriptrt::MethodInfo*>(scriptrt::FindMethodBySignature(
        Counter::Class(), text.substr(0, open), text.substr(open + 1, text.size() - open - 2)));
}

TEST(SystemDelegates, ClosedTypesAreInflatedFromTheirDefinitions)
{
    const scriptrt::ClassInfo* p = System::Predicate<int32_t>::Class();
    EXPECT_EQ(p->kind, scriptrt::ClassKind::Delegate);
    EXPECT_EQ(scriptrt::ClassGetFullName(p->genericDefinitionClass), std::string("System.Predicate`1"));
    EXPECT_NE(p, System::Predicate<Ref<System::String>>::Class());
    EXPECT_EQ(p, System::Predicate<int32_t>::Class());
    EXPECT_TRUE(scriptrt::ResolveMemberSignature("System.Predicate`1::Invoke(!0)"));
    EXPECT_TRUE(scriptrt::ResolveMemberSignature("System.Predicate`1::.ctor(System.Object,System.IntPtr)"));
    (void)System::Action::Class();
    EXPECT_TRUE(scriptrt::ResolveMemberSignature("System.Action::.ctor(System.Object,System.IntPtr)"));
}

TEST(SystemDelegates, LambdasInvokeWithTheirSignatures)
{
    Ref<System::Predicate<int32_t>> even = scriptrt::Lambda([](int32_t v) { return v % 2 == 0; });
    EXPECT_TRUE(even->Invoke(4));
    EXPECT_FALSE(even->Invoke(3));
    Ref<System::Comparison<int32_t>> cmp = scriptrt::Lambda([](int32_t a, int32_t b) { return b - a; });
    EXPECT_EQ(cmp->Invoke(1, 3), 2);
    Ref<System::Func2<int32_t, Ref<System::String>>> name =
        scriptrt::Lambda([](int32_t v) { return System::String::FromUTF8(std::to_string(v)); });
    EXPECT_EQ(name->Invoke(42)->ToUTF8(), "42");
    static int32_t sum = 0;
    Ref<System::Action3<int32_t, int32_t, int32_t>> add3 =
        scriptrt::Lambda([](int32_t a, int32_t b, int32_t c) { sum = a + b + c; });
    add3->Invoke(1, 2, 3);
    EXPECT_EQ(sum, 6);
}

TEST(SystemDelegates, TargetAndMethodConstructorBindsRecords)
{
    auto counter = Counter::New();
    auto add = scriptrt::New<System::Action1<int32_t>>();
    add->ctor(counter, Handle("Add(System.Int32)"));
    add->Invoke(5);
    add->Invoke(2);
    EXPECT_EQ(counter->total, 7);
    EXPECT_EQ(add->get_Target().object(), counter.object());

    auto tick = scriptrt::New<System::Action>();
    tick->ctor(counter, Handle("Tick()"));
    tick->Invoke();
    EXPECT_EQ(counter->total, 8);

    auto even = scriptrt::New<System::Predicate<int32_t>>();
    even->ctor(counter, Handle("IsEven(System.Int32)"));
    EXPECT_TRUE(even->Invoke(2));

    auto compare = scriptrt::New<System::Comparison<int32_t>>();
    compare->ctor(nullptr, Handle("Compare(System.Int32,System.Int32)"));
    EXPECT_EQ(compare->Invoke(1, 2), -1);
}

TEST(SystemDelegates, TargetAndMethodConstructorRefusesBadBindings)
{
    static int32_t notARecord = 0;
    struct Case
    {
        const char* what;
        void (*run)();
        bool nullArgument;
    };
    const Case cases[] = {
        {"null method", [] { scriptrt::New<System::Action>()->ctor(Counter::New(), nullptr); }, true},
        {"pointer that is no method record", [] { scriptrt::New<System::Action>()->ctor(Counter::New(), &notARecord); },
         false},
        {"signature differs",
         [] { scriptrt::New<System::Action>()->ctor(Counter::New(), Handle("Add(System.Int32)")); }, false},
        {"instance method without target",
         [] { scriptrt::New<System::Action1<int32_t>>()->ctor(nullptr, Handle("Add(System.Int32)")); }, false},
        {"static method with target",
         [] {
             scriptrt::New<System::Comparison<int32_t>>()->ctor(Counter::New(),
                                                                Handle("Compare(System.Int32,System.Int32)"));
         },
         false},
        {"target of another class",
         [] { scriptrt::New<System::Action>()->ctor(System::String::FromUTF8("x"), Handle("Tick()")); }, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.nullArgument)
            EXPECT_THROW(c.run(), scriptrt::Thrown<System::ArgumentNullException>);
        else
            EXPECT_THROW(c.run(), scriptrt::Thrown<System::ArgumentException>);
    }
}

} // namespace
