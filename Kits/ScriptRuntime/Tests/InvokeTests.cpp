// Raw and boxed invokers: argument kinds, widening, by-ref slots, exceptions, virtual dispatch.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>

#include "ExpectThrown.h"
#include "LogCapture.h"
#include "TestClasses.h"
#include "scriptrt/Delegate.h"
#include "scriptrt/GC.h"
#include "scriptrt/Invoke.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/Reflection.h"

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
    void Crash(Ref<String> message) { throw std::runtime_error(message->ToUTF8()); }
};

SCRIPT_DELEGATE(AddFn, "RtTest", int32_t(int32_t, float));
SCRIPT_DELEGATE(SwapFn, "RtTest", void(Ref<String>&, Point*));
SCRIPT_DELEGATE(EchoTextFn, "RtTest", Ref<System::Object>(Ref<String>));
SCRIPT_DELEGATE(CountFn, "RtTest", int32_t());
SCRIPT_DELEGATE(TextFn, "RtTest", void(Ref<String>));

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
               SCRIPT_METHOD(Fail), SCRIPT_METHOD(Crash), SCRIPT_IMPLEMENTS(RtTest::ICounter));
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

// A delegate of D made from the method record, as reflection makes one.
template<class D>
Ref<D> Over(System::Object* target, const MethodInfo* m)
{
    return Cast<D>(System::Delegate::CreateDelegate(Ref<System::Type>(ClassGetTypeObject(D::Class())),
                                                    Ref<System::Object>(target), MethodObject(m)));
}

// The managed exception `f` throws: "Class: message", or "" when none.
template<class F>
std::string Raised(F&& f)
{
    try
    {
        f();
    }
    catch (Catch<System::Exception> e)
    {
        return std::string(ClassGetFullName(e->GetClassInfo())) + ": " + e->get_Message()->ToUTF8();
    }
    return "";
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

// Results the invokers box (Int32 and Double here) come from the thread's object runs, as Box's
// do: each is a new object of the result's class holding its value, intact through collections
// that fall between and during refills, and in the stress mode each counts as an allocation.
TEST(Invoke, BoxedResultsAreNewObjectsThatSurviveCollectionsAndCountInTheStressMode)
{
    SKIP_WITHOUT_PLAIN_COLLECTOR();
    Ref<Caller> c = Caller::New();
    const MethodInfo* add = Method(Caller::Class(), "Add2");
    const MethodInfo* widen = Method(Caller::Class(), "Widen");
    constexpr int32_t kCalls = 1000;
    const struct
    {
        const char* what;
        uint32_t stressEvery;
    } cases[] = {{"runs", 0}, {"stress mode", 7}};
    for (const auto& k : cases)
    {
        StressScope stress(k.stressEvery);
        const int64_t collectionsBefore = GCCollectionCount();
        // In malloc memory: only the vector's scanned storage refers to the results.
        auto* kept = new scriptrt::vector<Ref<System::Object>>;
        for (int32_t i = 0; i < kCalls; ++i)
        {
            System::Object* exc = nullptr;
            int32_t a = i;
            float b = 1;
            void* addArgs[] = {&a, &b};
            kept->push_back(Ref<System::Object>(RuntimeInvoke(add, c.object(), addArgs, &exc)));
            int64_t x = i;
            double y = 0.5;
            float z = 0;
            void* widenArgs[] = {&x, &y, &z};
            kept->push_back(Ref<System::Object>(RuntimeInvoke(widen, c.object(), widenArgs, &exc)));
            ASSERT_EQ(exc, nullptr) << k.what;
            if (i % 250 == 0)
            {
                for (int j = 0; j < 300; ++j) // garbage of the same size, for memory to be handed out again
                    Box(int32_t(-1));
                GCCollect();
            }
        }
        GCCollect();
        std::set<System::Object*> seen;
        for (int32_t i = 0; i < kCalls; ++i)
        {
            const Ref<System::Object>& sum = (*kept)[size_t(i) * 2];
            const Ref<System::Object>& wide = (*kept)[size_t(i) * 2 + 1];
            ASSERT_TRUE(sum.object() && wide.object()) << k.what;
            ASSERT_EQ(sum->GetClassInfo(), Core().int32) << k.what;
            ASSERT_EQ(wide->GetClassInfo(), Core().doubleClass) << k.what;
            EXPECT_EQ(Unbox<int32_t>(sum), i + 1) << k.what;
            EXPECT_EQ(Unbox<double>(wide), i + 0.5) << k.what;
            EXPECT_TRUE(seen.insert(sum.object()).second && seen.insert(wide.object()).second)
                << k.what << ": one object handed out twice";
        }
        if (k.stressEvery)
        {
            EXPECT_GE(GCCollectionCount() - collectionsBefore, 2 * kCalls / int64_t(k.stressEvery)) << k.what;
        }
        delete kept;
    }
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

TEST(Invoke, DelegatesOverRecordsCallAsTheRawInvokerDoes)
{
    // A delegate whose C++ signature is the method's calls its typed entry; one that only fits
    // (a parameter of a derived class) goes through the raw invoker. Both call the same way.
    Ref<Caller> late = LateCaller::New();
    const MethodInfo* add = Method(Caller::Class(), "Add2");
    EXPECT_EQ(static_cast<const BoxedEntry*>(add->invokeBoxed)->directSignature,
              &detail::SignatureKey<int32_t(int32_t, float)>::id);
    EXPECT_EQ(Over<AddFn>(late.object(), add)->Invoke(2, 3.5f), 5);
    EXPECT_EQ(late->calls, 1);

    Ref<String> text = "before"_s;
    Point p{1, 2};
    Over<SwapFn>(late.object(), Method(Caller::Class(), "Swap"))->Invoke(text, &p);
    EXPECT_EQ(text->ToUTF8(), "swapped");
    EXPECT_EQ(p.x, 2.0f);

    Ref<String> echoed = "echo"_s;
    EXPECT_EQ(Over<EchoTextFn>(nullptr, Method(Caller::Class(), "Echo"))->Invoke(echoed).object(), echoed.object());

    // Interface and virtual methods dispatch on the object.
    EXPECT_EQ(Over<CountFn>(late.object(), Method(ICounter::Class(), "Count"))->Invoke(), 11);
    EXPECT_EQ(Over<CountFn>(late.object(), Method(Caller::Class(), "Kind"))->Invoke(), 2);

    // Exceptions: the method's own as it is, with the method's script frame in its trace; a C++
    // one as a managed exception. The script stack is left as it was found.
    auto fail = Over<TextFn>(late.object(), Method(Caller::Class(), "Fail"));
    std::string trace;
    try
    {
        fail->Invoke("x"_s);
    }
    catch (Catch<System::InvalidOperationException> e)
    {
        trace = e->get_StackTrace()->ToUTF8();
    }
    EXPECT_THAT(trace, testing::HasSubstr("RtTest.Caller:Fail(String)"));
    EXPECT_EQ(ShadowStackDepth(), 0);
    System::Object* exc = nullptr;
    void* args[] = {"native"_s.object()};
    RuntimeInvoke(Method(Caller::Class(), "Crash"), late.object(), args, &exc);
    ASSERT_NE(exc, nullptr);
    const std::string expected = std::string(ClassGetFullName(exc->GetClassInfo())) + ": native";
    EXPECT_EQ(Raised([&] { Over<TextFn>(late.object(), Method(Caller::Class(), "Crash"))->Invoke("native"_s); }),
              expected);
    EXPECT_EQ(ShadowStackDepth(), 0);
}
