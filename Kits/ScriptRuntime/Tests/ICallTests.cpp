// The internal-call registry: lookup by text, caching stubs, misses, replacement, ABI strings.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ExpectThrown.h"
#include "TestClasses.h"
#include "scriptrt/ICall.h"

using namespace scriptrt;
using namespace RtTest;

namespace
{

int32_t Twice(int32_t v)
{
    return v * 2;
}
int32_t Thrice(int32_t v)
{
    return v * 3;
}
void GetPosition(System::Object*, Point* out)
{
    *out = Point{1, 2};
}
float Half(float v)
{
    return v / 2;
}

int32_t CallLate(int32_t v)
{
    return SCRIPT_ICALL("IcallTest.Late::Value(System.Int32)", int32_t(int32_t))(v);
}

} // namespace

TEST(ICall, SignatureTextResolvesThroughTheNameBeforeTheParenthesis)
{
    RegisterInternalCall("A.B::M", &Twice);
    EXPECT_EQ(ResolveInternalCall<int32_t(int32_t)>("A.B::M(System.Int32)")(4), 8);
    EXPECT_EQ(ResolveInternalCall<int32_t(int32_t)>("A.B::M")(5), 10);
    // The full text is looked up first.
    RegisterInternalCall("A.B::M(System.Int32)", &Thrice);
    EXPECT_EQ(ResolveInternalCall<int32_t(int32_t)>("A.B::M(System.Int32)")(4), 12);
    EXPECT_EQ(ResolveInternalCall<int32_t(int32_t)>("A.B::M(System.Single)")(4), 8);
    // Registering again replaces.
    RegisterInternalCall("A.B::M", &Thrice);
    EXPECT_EQ(ResolveInternalCall<int32_t(int32_t)>("A.B::M(System.Single)")(4), 12);
}

TEST(ICall, AMissRaisesMissingMethodWithTheTextAndLaterCallsRetry)
{
    EXPECT_EQ(ThrownText([] { CallLate(1); }), "System.MissingMethodException: IcallTest.Late::Value(System.Int32)");
    EXPECT_EQ(ThrownText([] { ResolveInternalCall<void()>("A.B"); }), "System.MissingMethodException: A.B");
    RegisterInternalCall("IcallTest.Late::Value", &Thrice);
    EXPECT_EQ(CallLate(2), 6);
    RegisterInternalCall("IcallTest.Late::Value", &Twice);
    EXPECT_EQ(CallLate(2), 6); // the stub keeps the pointer it resolved
}

TEST(ICall, AbiStringsDescribeTheFunctionTypeAndMismatchesMiss)
{
    EXPECT_STREQ(detail::Abi<void(System::Object*, Point*)>::text.data(), "vop");
    EXPECT_STREQ(detail::Abi<Ref<String>(Ref<Unit>, int64_t, bool, double, Point, int16_t&)>::text.data(), "oolbdsp");
    RegisterInternalCall("Q.Transform::INTERNAL_get_position", &GetPosition);
    Point p{};
    SCRIPT_ICALL("Q.Transform::INTERNAL_get_position(Q.Vector3&)", void(Unit*, Point*))(nullptr, &p);
    EXPECT_EQ(p.y, 2.0f);
    RegisterInternalCall("Q.Math::Half", &Half);
    EXPECT_THAT(ThrownText([] { ResolveInternalCall<int32_t(int32_t)>("Q.Math::Half(System.Int32)"); }),
                testing::StartsWith("System.MissingMethodException"));
}

TEST(ICall, StubsAreListedInTheirSection)
{
    bool found = false;
    for (const InternalCallStub* s = InternalCallStubsBegin(); s != InternalCallStubsEnd(); ++s)
        if (strcmp(s->text, "Q.Transform::INTERNAL_get_position(Q.Vector3&)") == 0)
            found = strcmp(s->abi, "vop") == 0;
    EXPECT_TRUE(found);
}

TEST(ICall, EveryStubInTheSectionResolvesOnceItsNativeSideIsRegistered)
{
    static std::string missed;
    missed.clear();
    RegisterInternalCall("Q.Transform::INTERNAL_get_position", &GetPosition);
    // The late stub's native side is absent: exactly that stub is reported.
    RegisterInternalCall("IcallTest.Late::Value", &Half); // wrong ABI counts as absent
    EXPECT_EQ(CountUnresolvedInternalCallStubs([](const InternalCallStub& s) { missed += s.text; }), 1);
    EXPECT_EQ(missed, "IcallTest.Late::Value(System.Int32)");
    RegisterInternalCall("IcallTest.Late::Value", &Twice);
    EXPECT_EQ(CountUnresolvedInternalCallStubs(), 0);
}
