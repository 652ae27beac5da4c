// Delegates: binding, invocation order, Combine/Remove as the class library does, events.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "scriptrt/Delegate.h"
#include "scriptrt/Reflect.h"

namespace RtDelegateTest
{

using scriptrt::Ref;

SCRIPT_DELEGATE(Report, "RtTest", void(int32_t));
SCRIPT_DELEGATE(OtherReport, "RtTest", void(int32_t));
SCRIPT_DELEGATE(Compute, "RtTest", int32_t(int32_t));

struct Trace
{
    static std::string text;
};
std::string Trace::text;

class Listener : public System::Object
{
    SCRIPT_CLASS(Listener, System::Object);

public:
    char16_t tag;
    void OnReport(int32_t v) { Trace::text += std::string(1, char(tag)) + std::to_string(v); }
    int32_t Twice(int32_t v) { return v * 2; }
};

void StaticReport(int32_t v)
{
    Trace::text += "s" + std::to_string(v);
}

} // namespace RtDelegateTest

SCRIPT_REFLECT(RtDelegateTest::Listener, "RtTest", SCRIPT_FIELD(tag), SCRIPT_METHOD(OnReport), SCRIPT_METHOD(Twice));

namespace
{

using namespace RtDelegateTest;
using System::Delegate;

Ref<Listener> MakeListener(char16_t tag)
{
    auto l = Listener::New();
    l->tag = tag;
    return l;
}

TEST(Delegate, ClassPerTypeAndBinding)
{
    EXPECT_NE(Report::Class(), OtherReport::Class());
    EXPECT_EQ(Report::Class()->kind, scriptrt::ClassKind::Delegate);
    EXPECT_EQ(Report::Class()->parent, System::MulticastDelegate::Class());
    EXPECT_STREQ(Report::Class()->name, "Report");
    EXPECT_NE(scriptrt::FindMethodWithFlags(Report::Class(), "Invoke", 1, 0), nullptr);

    auto a = MakeListener(u'a');
    Ref<Compute> twice = scriptrt::Bind<&Listener::Twice>(a);
    EXPECT_EQ(twice->Invoke(21), 42);
    EXPECT_TRUE(twice->get_Target() == Ref<System::Object>(a));
    int32_t offset = 5;
    Ref<Compute> add = scriptrt::Lambda([offset](int32_t v) { return v + offset; });
    scriptrt::GCCollect();
    EXPECT_EQ(add->Invoke(1), 6);
    Ref<Compute> both = Delegate::Combine(twice, add);
    EXPECT_EQ(both->Invoke(10), 15); // the last result is returned
}

TEST(Delegate, CombineInvokesInOrderAndRemoveTakesLastOccurrence)
{
    auto a = MakeListener(u'a');
    auto b = MakeListener(u'b');
    Ref<Report> ra = scriptrt::Bind<&Listener::OnReport>(a);
    Ref<Report> rb = scriptrt::Bind<&Listener::OnReport>(b);
    Ref<Report> rs = scriptrt::Bind<&StaticReport>();
    Ref<Report> chain = Delegate::Combine(Delegate::Combine(Delegate::Combine(ra, rb), rs), ra); // a b s a
    Trace::text.clear();
    chain->Invoke(1);
    EXPECT_EQ(Trace::text, "a1b1s1a1");

    struct Case
    {
        Ref<Report> remove;
        const char* expected;
    };
    const Case cases[] = {
        {scriptrt::Bind<&Listener::OnReport>(a), "a2b2s2"},                    // a fresh, equal delegate
        {Delegate::Combine(rb, rs), "a2a2"},                                   // a contiguous sub-list
        {Delegate::Combine(rs, rb), "a2b2s2a2"},                               // not contiguous: unchanged
        {scriptrt::Bind<&Listener::OnReport>(MakeListener(u'c')), "a2b2s2a2"}, // another target
    };
    for (const Case& c : cases)
    {
        Trace::text.clear();
        Ref<Report> left = Delegate::Remove(chain, c.remove);
        left->Invoke(2);
        EXPECT_EQ(Trace::text, c.expected);
    }
    EXPECT_TRUE(Delegate::Remove(ra, ra) == nullptr);
    EXPECT_TRUE(Delegate::Remove(Delegate::Combine(ra, ra), Delegate::Combine(ra, ra)) == nullptr);
    EXPECT_TRUE(Delegate::Combine(Ref<Report>(), ra) == ra);
    EXPECT_EQ(chain->GetInvocationList()->get_Length(), 4);
}

TEST(Delegate, ExceptionSkipsTheRest)
{
    Trace::text.clear();
    Ref<Report> thrower = scriptrt::Lambda([](int32_t) { throw std::runtime_error("stop"); });
    Ref<Report> chain = Delegate::Combine(Delegate::Combine(Ref<Report>(scriptrt::Bind<&StaticReport>()), thrower),
                                          Ref<Report>(scriptrt::Bind<&StaticReport>()));
    EXPECT_THROW(chain->Invoke(7), std::runtime_error);
    EXPECT_EQ(Trace::text, "s7");
}

TEST(Delegate, EventsAddAndRemove)
{
    Ref<Report> onReport;
    auto a = MakeListener(u'a');
    Ref<Report> h = scriptrt::Bind<&Listener::OnReport>(a);
    scriptrt::EventAdd(onReport, h);
    scriptrt::EventAdd(onReport, Ref<Report>(scriptrt::Bind<&StaticReport>()));
    Trace::text.clear();
    onReport->Invoke(3);
    EXPECT_EQ(Trace::text, "a3s3");
    scriptrt::EventRemove(onReport, h);
    scriptrt::EventRemove(onReport, Ref<Report>(scriptrt::Bind<&StaticReport>()));
    EXPECT_TRUE(onReport == nullptr);
}

} // namespace
