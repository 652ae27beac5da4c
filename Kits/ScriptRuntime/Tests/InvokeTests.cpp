// Raw and boxed invokers: argument kinds, widening, by-ref slots, exceptions, virtual dispatch.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "ExpectThrown.h"
#include "TestClasses.h"
#include "scriptrt/GC.h"
#include "scriptrt/Invoke.h"
#include "scriptrt/Reflect.h"

using namespace scriptrt;
using namespace RtTest;

namespace RtTest
{

class ICounter : public scriptrt::Interface
{
    SCRIPT_INTERFACE(ICounter);

public:
    virtual int32_t Count() = 0;
};

class Caller : public System::Object, public ICounter
{
    SCRIPT_CLASS(Caller, System::Object);

public:
    int32_t calls;
    virtual int32_t Kind() { return 1; }
    int32_t Count() override { return 10 + calls; }
    int32_t Add2(int32_t a, float b)
    {
        ++calls;
        return a + int32_t(b);
    }
    double Widen(int64_t a, double b, float c) { return double(a) + b + double(c); }
    Ref<String> Mixed(int8_t a, uint8_t b, int16_t c, char16_t d, int32_t e, int64_t f, float g, double h, bool i,
                      Ref<String> j, Point k, int32_t& total)
    {
        total = a + b + c + int32_t(d) + e + int32_t(f) + int32_t(g) + int32_t(h) + (i ? 1 : 0) + int32_t(k.x + k.y);
        return String::Concat(j, "!"_s);
    }
    void Swap(Ref<String>& text, Point* p)
    {
        text = "swapped"_s;
        p->x += 1;
    }
    static Ref<System::Object> Echo(Ref<System::Object> o) { return o; }
    void Fail(Ref<String> message);
};

class LateCaller : public Caller
{
    SCRIPT_CLASS(LateCaller, Caller);

public:
    int32_t Kind() override { return 2; }
};

} // namespace RtTest

SCRIPT_REFLECT(RtTest::ICounter, "RtTest", SCRIPT_METHOD(Count));
SCRIPT_REFLECT(RtTest::Caller, "RtTest", SCRIPT_FIELD(calls), SCRIPT_METHOD(Kind), SCRIPT_METHOD(Add2),
               SCRIPT_METHOD(Widen), SCRIPT_METHOD(Mixed), SCRIPT_METHOD(Swap), SCRIPT_METHOD(Echo),
               SCRIPT_METHOD(Fail), SCRIPT_IMPLEMENTS(RtTest::ICounter));
SCRIPT_REFLECT(RtTest::LateCaller, "RtTest");

namespace
{

struct CollectOnUnwind
{
    ~CollectOnUnwind()
    {
        for (int j = 0; j < 2000; ++j)
            scriptrt::New<Unit>()->hitPoints = -1;
        GCCollect();
    }
};

const MethodInfo* Method(const ClassInfo* k, const char* name)
{
    const MethodInfo* m = FindMethodWithFlags(k, name, -1, 0);
    EXPECT_NE(m, nullptr) << name;
    return m;
}

} // namespace

void RtTest::Caller::Fail(Ref<String> message)
{
    CollectOnUnwind guard;
    Throw(Make<System::InvalidOperationException>(String::Concat("failed: "_s, message)));
}

TEST(Invoke, ThrowingMethodReturnsTheExceptionIntactAfterACollection)
{
    Ref<Caller> c = Caller::New();
    System::Object* exc = nullptr;
    void* args[] = {String::FromUTF8(std::string(200, 'q')).object()};
    EXPECT_EQ(RuntimeInvoke(Method(Caller::Class(), "Fail"), c.object(), args, &exc), nullptr);
    args[0] = nullptr;
    ScrubStack();
    GCCollect();
    for (int j = 0; j < 2000; ++j)
        scriptrt::New<Unit>()->hitPoints = -1;
    ASSERT_NE(exc, nullptr);
    ASSERT_EQ(exc->GetClassInfo(), System::InvalidOperationException::Class());
    auto* e = static_cast<System::Exception*>(exc);
    EXPECT_EQ(e->get_Message()->ToUTF8(), "failed: " + std::string(200, 'q'));
    EXPECT_THAT(e->get_StackTrace()->ToUTF8(), testing::HasSubstr("RtTest.Caller:Fail(String)"));
    EXPECT_EQ(ShadowStackDepth(), 0);
}

TEST(Invoke, TwelveMixedArgumentsThroughBothInvokers)
{
    Ref<Caller> c = Caller::New();
    const MethodInfo* m = Method(Caller::Class(), "Mixed");
    ASSERT_EQ(m->ParamCount(), 12u);
    int8_t a = -1;
    uint8_t b = 2;
    int16_t cc = 3;
    char16_t d = 4;
    int32_t e = 5;
    int64_t f = 6;
    float g = 7.5f;
    double h = 8.5;
    bool i = true;
    Ref<String> j = "twelve"_s;
    Point k{9, 10};
    int32_t total = 0;
    void* raw[] = {&a, &b, &cc, &d, &e, &f, &g, &h, &i, j.object(), &k, &total};
    System::Object* exc = nullptr;
    Ref<System::Object> r(RuntimeInvoke(m, c.object(), raw, &exc));
    EXPECT_EQ(exc, nullptr);
    EXPECT_EQ(Cast<String>(r)->ToUTF8(), "twelve!");
    EXPECT_EQ(total, -1 + 2 + 3 + 4 + 5 + 6 + 7 + 8 + 1 + 19);

    System::Object* boxed[] = {Box(a).object(),          Box(b).object(), Box(cc).object(), Box(d).object(),
                               Box(e).object(),
                               Box(int32_t(6)).object(), // Int32 widens to Int64
                               Box(int16_t(7)).object(), // Int16 widens to Single
                               Box(8.5f).object(),       // Single widens to Double
                               Box(i).object(),          j.object(),      Box(k).object(),  nullptr};
    r = Ref<System::Object>(RuntimeInvokeBoxed(m, c.object(), boxed, &exc));
    EXPECT_EQ(exc, nullptr);
    EXPECT_EQ(Cast<String>(r)->ToUTF8(), "twelve!");
    ASSERT_NE(boxed[11], nullptr); // the by-ref result comes back boxed in its slot
    EXPECT_EQ(Unbox<int32_t>(Ref<System::Object>(boxed[11])), -1 + 2 + 3 + 4 + 5 + 6 + 7 + 8 + 1 + 19);
}

TEST(Invoke, BoxedArgumentsFollowTheWideningRules)
{
    Ref<Caller> c = Caller::New();
    const MethodInfo* add = Method(Caller::Class(), "Add2");
    struct Case
    {
        Ref<System::Object> a, b;
        const char* error;
    };
    const Case cases[] = {
        {Box(int32_t(2)), Box(3.0f), nullptr},
        {Box(int16_t(2)), Box(int32_t(3)), nullptr}, // Int16 -> Int32, Int32 -> Single
        {Box(uint8_t(2)), Box(uint16_t(3)), nullptr},
        {Box(int64_t(2)), Box(3.0f), "Object of type 'System.Int64' cannot be converted to type 'System.Int32'."},
        {Box(int32_t(2)), Box(3.0), "Object of type 'System.Double' cannot be converted to type 'System.Single'."},
        {"2"_s, Box(3.0f), "Object of type 'System.String' cannot be converted to type 'System.Int32'."},
        {nullptr, Box(5.0f), nullptr}, // null is the default value
    };
    for (const Case& t : cases)
    {
        System::Object* args[] = {t.a.object(), t.b.object()};
        System::Object* exc = nullptr;
        Ref<System::Object> r(RuntimeInvokeBoxed(add, c.object(), args, &exc));
        if (t.error)
        {
            ASSERT_NE(exc, nullptr);
            EXPECT_EQ(static_cast<System::Exception*>(exc)->get_Message()->ToUTF8(), t.error);
        }
        else
        {
            ASSERT_EQ(exc, nullptr);
            EXPECT_EQ(Unbox<int32_t>(r), 5);
        }
    }
}

TEST(Invoke, ByRefSlotsStaticsAndNullTargets)
{
    Ref<Caller> c = Caller::New();
    Ref<String> text = "before"_s;
    Point p{1, 2};
    void* args[] = {&text, &p};
    System::Object* exc = nullptr;
    RuntimeInvoke(Method(Caller::Class(), "Swap"), c.object(), args, &exc);
    EXPECT_EQ(exc, nullptr);
    EXPECT_EQ(text->ToUTF8(), "swapped");
    EXPECT_EQ(p.x, 2.0f);

    Ref<Unit> u = scriptrt::New<Unit>();
    void* echo[] = {u.object()};
    EXPECT_EQ(RuntimeInvoke(Method(Caller::Class(), "Echo"), nullptr, echo, &exc), u.object());

    int32_t one = 1;
    float two = 2;
    void* add[] = {&one, &two};
    EXPECT_EQ(RuntimeInvoke(Method(Caller::Class(), "Add2"), nullptr, add, &exc), nullptr);
    ASSERT_NE(exc, nullptr);
    EXPECT_EQ(exc->GetClassInfo(), System::NullReferenceException::Class());
}

TEST(Invoke, VirtualAndInterfaceMethodsDispatchOnTheObject)
{
    Ref<Caller> late = LateCaller::New();
    late->calls = 5;
    const MethodInfo* kind = Method(Caller::Class(), "Kind");
    EXPECT_EQ(GetVirtualMethod(late.object(), kind), kind);
    EXPECT_EQ(GetVirtualMethod(Unit::New().object(), kind), nullptr);
    System::Object* exc = nullptr;
    EXPECT_EQ(Unbox<int32_t>(Ref<System::Object>(RuntimeInvoke(kind, late.object(), nullptr, &exc))), 2);

    const MethodInfo* count = Method(ICounter::Class(), "Count");
    EXPECT_EQ(GetVirtualMethod(late.object(), count), count);
    EXPECT_EQ(Unbox<int32_t>(Ref<System::Object>(RuntimeInvoke(count, late.object(), nullptr, &exc))), 15);
    RuntimeInvoke(count, Unit::New().object(), nullptr, &exc);
    ASSERT_NE(exc, nullptr);
    EXPECT_EQ(exc->GetClassInfo(), System::InvalidCastException::Class());
}
