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

// Leaf callees with work in many vector registers, so that a caller's live values would be lost
// if the call did not keep them; each has a plain twin giving what the leaf call must give.
[[gnu::noinline]] __attribute__((ms_abi)) float LeafSpread(int32_t a, int64_t b, const float* c, bool d) noexcept
{
    float v[12];
    for (int i = 0; i < 12; ++i)
        v[i] = c[i % 4] * float(i + 1) + float(a) - float(b);
    float sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += v[i] * v[(i + 5) % 12];
    return d ? sum : -sum;
}
float PlainSpread(int32_t a, int64_t b, const float* c, bool d)
{
    return LeafSpread(a, b, c, d);
}
[[gnu::noinline]] __attribute__((ms_abi)) double LeafRatio(uint8_t a, int16_t b) noexcept
{
    return double(a) / double(b);
}
enum class Face : int32_t
{
    Front = 1,
    Back = -2
};
[[gnu::noinline]] __attribute__((ms_abi)) Face LeafFlip(Face f) noexcept
{
    return f == Face::Front ? Face::Back : Face::Front;
}
[[gnu::noinline]] __attribute__((ms_abi)) bool LeafIsOdd(uint64_t v) noexcept
{
    return (v & 1) != 0;
}
[[gnu::noinline]] __attribute__((ms_abi)) const char* LeafSkip(const char* text, size_t n) noexcept
{
    return text + n;
}
int32_t s_LeafStores = 0;
[[gnu::noinline]] __attribute__((ms_abi)) void LeafStore(int32_t* out, int32_t a, int32_t b, int32_t c) noexcept
{
    *out = a * 100 + b * 10 + c;
    ++s_LeafStores;
}
[[gnu::noinline]] __attribute__((ms_abi)) int8_t LeafNegate(int8_t v) noexcept
{
    return int8_t(-v);
}

float PlainHalf(int32_t v)
{
    return float(v) / 2;
}
[[gnu::noinline]] __attribute__((ms_abi)) float LeafHalf(int32_t v) noexcept
{
    return float(v) / 2;
}
float CallLeafStub(int32_t v)
{
    return CallLeaf(SCRIPT_LEAF_ICALL("IcallTest.Leaf::Half(System.Int32)", float(int32_t)), v);
}
void RegisterLeafHalf()
{
    detail::RegisterLeafInternalCall("IcallTest.Leaf::Half", reinterpret_cast<void*>(&PlainHalf), "fi",
                                     reinterpret_cast<void*>(&LeafHalf), "Lfi");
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

TEST(ICall, OnlyARegistrationOfAnotherFunctionCountsAsAReplacement)
{
    TakeReplacedInternalCalls();
    RegisterInternalCall("Replaced.A::M", &Twice);
    RegisterInternalCall("Replaced.A::M", &Twice); // the same function again: not a replacement
    RegisterInternalCall("Replaced.B::M", &Twice);
    RegisterInternalCall("Replaced.B::M", &Thrice);
    detail::RegisterLeafInternalCall("Replaced.C::M", reinterpret_cast<void*>(&Twice), "ii",
                                     reinterpret_cast<void*>(&Twice), "Lii");
    RegisterInternalCall("Replaced.C::M", &Thrice);
    EXPECT_THAT(TakeReplacedInternalCalls(), testing::ElementsAre("Replaced.B::M", "Replaced.C::M"));
    EXPECT_TRUE(TakeReplacedInternalCalls().empty());                         // taking empties the record
    EXPECT_EQ(ResolveInternalCall<int32_t(int32_t)>("Replaced.B::M")(4), 12); // the later one still wins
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
    RegisterLeafHalf();
    // The late stub's native side is absent: exactly that stub is reported.
    RegisterInternalCall("IcallTest.Late::Value", &Half); // wrong ABI counts as absent
    EXPECT_EQ(CountUnresolvedInternalCallStubs([](const InternalCallStub& s) { missed += s.text; }), 1);
    EXPECT_EQ(missed, "IcallTest.Late::Value(System.Int32)");
    RegisterInternalCall("IcallTest.Late::Value", &Twice);
    EXPECT_EQ(CountUnresolvedInternalCallStubs(), 0);
}

TEST(ICall, LeafCallsGiveWhatAnOrdinaryCallGivesAndKeepTheCallersValues)
{
    // Values live in vector registers across every call: a leaf call must leave them as they were.
    const float c[4] = {0.5f, -1.25f, 2.0f, 3.5f};
    struct Case
    {
        int32_t a;
        int64_t b;
        bool d;
    };
    const Case cases[] = {{0, 0, true}, {7, -3, false}, {-40, 1LL << 40, true}, {INT32_MIN, INT64_MAX, false}};
    float live[8];
    for (int i = 0; i < 8; ++i)
        live[i] = float(i) * 1.5f;
    float runningLeaf = 0, runningPlain = 0;
    for (const Case& k : cases)
    {
        float x0 = live[0], x1 = live[1], x2 = live[2], x3 = live[3], x4 = live[4], x5 = live[5];
        const float leaf = CallLeaf(&LeafSpread, k.a, k.b, c, k.d);
        runningLeaf += leaf + x0 * x1 + x2 * x3 + x4 * x5;
        runningPlain += PlainSpread(k.a, k.b, c, k.d) + live[0] * live[1] + live[2] * live[3] + live[4] * live[5];
        EXPECT_EQ(leaf, PlainSpread(k.a, k.b, c, k.d)) << k.a << " " << k.b;
    }
    EXPECT_EQ(runningLeaf, runningPlain);

    EXPECT_EQ(CallLeaf(&LeafRatio, uint8_t(200), int16_t(-8)), -25.0);
    EXPECT_EQ(CallLeaf(&LeafFlip, Face::Front), Face::Back);
    EXPECT_EQ(CallLeaf(&LeafFlip, Face::Back), Face::Front);
    // Results narrower than a register: only their own bits count.
    EXPECT_TRUE(CallLeaf(&LeafIsOdd, uint64_t(0xFFFFFFFF00000001ull)));
    EXPECT_FALSE(CallLeaf(&LeafIsOdd, uint64_t(0x100000000ull)));
    EXPECT_EQ(CallLeaf(&LeafNegate, int8_t(-128)), int8_t(-128));
    EXPECT_EQ(CallLeaf(&LeafNegate, int8_t(5)), int8_t(-5));
    const char* text = "leaf";
    EXPECT_EQ(CallLeaf(&LeafSkip, text, size_t(2)), text + 2);
    int32_t out = 0;
    const int32_t before = s_LeafStores;
    CallLeaf(&LeafStore, &out, 1, 2, 3);
    EXPECT_EQ(out, 123);
    EXPECT_EQ(s_LeafStores, before + 1);
}

TEST(ICall, LeafStubsResolveOnlyLeafRegistrationsAndPlainStubsTheirTwin)
{
    EXPECT_STREQ(detail::Abi<LeafFunction<float(int32_t)>>::text.data(), "Lfi");
    EXPECT_STREQ(detail::Abi<LeafFunction<void()>>::text.data(), "Lv");
    // A plain registration misses a leaf stub: it cannot be called under the leaf convention.
    RegisterInternalCall("IcallTest.Leaf::Half", &PlainHalf);
    EXPECT_THAT(ThrownText([] { CallLeafStub(3); }), testing::StartsWith("System.MissingMethodException"));
    // Registered with both conventions, each kind of stub gets its own function for the one call.
    RegisterLeafHalf();
    EXPECT_EQ(CallLeafStub(3), 1.5f);
    EXPECT_EQ(ResolveInternalCall<float(int32_t)>("IcallTest.Leaf::Half(System.Int32)"), &PlainHalf);
    EXPECT_EQ(ResolveInternalCall<LeafFunction<float(int32_t)>>("IcallTest.Leaf::Half"), &LeafHalf);
    // The leaf ABI is checked as the plain one is.
    EXPECT_THAT(ThrownText([] { ResolveInternalCall<LeafFunction<float(float)>>("IcallTest.Leaf::Half"); }),
                testing::StartsWith("System.MissingMethodException"));
    // A plain registration of the name later replaces both.
    RegisterInternalCall("IcallTest.Leaf::Half", &PlainHalf);
    EXPECT_THAT(ThrownText([] { ResolveInternalCall<LeafFunction<float(int32_t)>>("IcallTest.Leaf::Half"); }),
                testing::StartsWith("System.MissingMethodException"));
    EXPECT_EQ(CallLeafStub(4), 2.0f); // the stub keeps the function it resolved
}
