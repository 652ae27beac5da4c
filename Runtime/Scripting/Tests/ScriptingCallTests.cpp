// Calls from native into script code: arguments, targets, results and exceptions.
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Scripting/ScriptingCall.h"
#include "Runtime/Scripting/Tests/BridgeTestClasses.h"
#include "Runtime/Scripting/Tests/ScriptingTestEnvironment.h"
#include "scriptrt/Box.h"

namespace
{
using BridgeTest::CallProbe;

ScriptingObjectPtr NewProbe()
{
    return reinterpret_cast<ScriptingObjectPtr>(CallProbe::New().object());
}
CallProbe* Probe(ScriptingObjectPtr object)
{
    return reinterpret_cast<CallProbe*>(object);
}
} // namespace

TEST(ScriptingCall, TwelveTypedArgumentsReachTheMethod)
{
    ScriptingObjectPtr probe = NewProbe();
    ScriptingObjectPtr other = NewProbe();
    ScriptingObjectPtr pointed = NewProbe();
    QuellinEngine::Vector3 v{1.5f, -2.0f, 8.25f};
    int marker = 0;
    ScriptingStringPtr out = nullptr;

    ScriptingCall call(probe, ScriptingClassFindMethod(CallProbe::Class(), "Take12", -1));
    ScriptingCallArgs& args = call.Arguments();
    args.AddBool(true);
    args.AddInt(-123456);
    args.AddFloat(0.375f);
    args.AddString("h\xc3\xa9llo");
    args.AddScriptingString(ScriptingStringNew("given"));
    args.AddObject(other);
    args.AddStruct(&v);
    args.AddPointer(pointed);
    args.AddEnum(int32_t(BridgeTest::Heading::South));
    args.AddInt64(int64_t(1) << 40);
    args.AddIntPtr(&marker);
    args.AddRawPointer(&out);
    ASSERT_EQ(args.Count(), 12);
    const int32_t kinds[] = {0, 1, 2, 4, 4, 5, 6, 7, 8, 9, 10, 12};
    for (int32_t i = 0; i < 12; ++i)
        EXPECT_EQ(args.GetKind(i), kinds[i]) << i;

    ScriptingExceptionPtr exception = reinterpret_cast<ScriptingExceptionPtr>(1); // cleared by the call
    EXPECT_EQ(call.Invoke(&exception, false), nullptr);                           // void
    ASSERT_EQ(exception, nullptr);
    CallProbe* p = Probe(probe);
    EXPECT_TRUE(p->b);
    EXPECT_EQ(p->i, -123456);
    EXPECT_EQ(p->f, 0.375f);
    EXPECT_EQ(p->s1->ToUTF8(), "h\xc3\xa9llo");
    EXPECT_EQ(p->s2->ToUTF8(), "given");
    EXPECT_EQ(reinterpret_cast<ScriptingObjectPtr>(p->o.object()), other);
    EXPECT_EQ(std::memcmp(&p->v, &v, sizeof(v)), 0);
    EXPECT_EQ(reinterpret_cast<ScriptingObjectPtr>(p->p.object()), pointed);
    EXPECT_EQ(p->h, BridgeTest::Heading::South);
    EXPECT_EQ(p->l, int64_t(1) << 40);
    EXPECT_EQ(p->ip, &marker);
    EXPECT_EQ(ScriptingStringToEngineString(out), "written");

    args.AddInt(13); // a thirteenth argument is refused
    EXPECT_EQ(args.Count(), 12);
    args.Clear();
    EXPECT_EQ(args.Count(), 0);
}

TEST(ScriptingCall, ThrowingMethodReturnsTheExceptionAndLogsIt)
{
    ScriptingObjectPtr probe = NewProbe();
    for (uint8_t logFlag : {uint8_t(1), uint8_t(0)})
    {
        LogRecorder log;
        ScriptingCall call = ScriptingCall::ScriptingCallByMethodName(probe, "Explode");
        call.instanceID = -42;
        call.logException = logFlag;
        ScriptingExceptionPtr exception = nullptr;
        EXPECT_EQ(call.Invoke(&exception, false), nullptr);
        ASSERT_NE(exception, nullptr);
        EXPECT_STREQ(ScriptingClassGetName(ScriptingObjectGetClass(exception)), "InvalidOperationException");
        if (logFlag)
        {
            ASSERT_EQ(log.lines.size(), 1u);
            EXPECT_EQ(log.lines[0].type, kLogTypeException);
            EXPECT_EQ(log.lines[0].message, "InvalidOperationException: boom");
            EXPECT_NE(log.lines[0].stackTrace.find("BridgeTest.CallProbe:Explode()"), std::string::npos)
                << log.lines[0].stackTrace;
        }
        else
        {
            EXPECT_TRUE(log.lines.empty());
        }
    }
}

TEST(ScriptingCall, BoolAndIntResultsNeverReadANullResult)
{
    ScriptingObjectPtr probe = NewProbe();
    Probe(probe)->state = 7;
    struct Case
    {
        const char* method;
        bool expectedBool;
        int32_t expectedInt;
    };
    const Case cases[] = {
        {"IsReady", true, 1},
        {"Nothing", false, 0},     // no result at all
        {"ExplodeBool", false, 0}, // throws
    };
    LogRecorder log;
    for (const Case& c : cases)
    {
        ScriptingCall boolCall = ScriptingCall::ScriptingCallByMethodName(probe, c.method);
        boolCall.logException = 0;
        ScriptingExceptionPtr exception = nullptr;
        EXPECT_EQ(boolCall.InvokeBool(&exception, false), c.expectedBool) << c.method;
    }
    ScriptingCall count = ScriptingCall::ScriptingCallByMethodName(probe, "Count");
    EXPECT_EQ(count.InvokeInt(nullptr, false), 7);
    ScriptingCall nothing = ScriptingCall::ScriptingCallByMethodName(probe, "Nothing");
    EXPECT_EQ(nothing.InvokeInt(nullptr, false), 0);
    ScriptingCall explode = ScriptingCall::ScriptingCallByMethodName(probe, "ExplodeBool");
    explode.logException = 0;
    EXPECT_EQ(explode.InvokeInt(nullptr, true), 0);
    EXPECT_TRUE(log.lines.empty());
}

TEST(ScriptingCall, CheckedCallsAndArgumentLimits)
{
    ScriptingObjectPtr probe = NewProbe();
    ScriptingCall sum = ScriptingCall::ScriptingCallByMethodName(probe, "Sum3");
    sum.Arguments().AddInt(1);
    sum.Arguments().AddInt(2);
    ScriptingExceptionPtr untouched = reinterpret_cast<ScriptingExceptionPtr>(0x10);
    EXPECT_EQ(sum.InvokeChecked(&untouched), nullptr); // two arguments for three parameters: not called
    EXPECT_EQ(untouched, reinterpret_cast<ScriptingExceptionPtr>(0x10));
    sum.Arguments().AddInt(4);
    ScriptingObjectPtr result = sum.InvokeChecked();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(*static_cast<int32_t*>(ScriptingObjectUnbox(result)), 7);

    // A method declared with fewer parameters still receives the leading arguments.
    ScriptingCall keep = ScriptingCall::ScriptingCallByMethodName(probe, "Keep1");
    keep.Arguments().AddInt(11);
    keep.Arguments().AddFloat(2.0f);
    keep.Arguments().AddObject(nullptr);
    EXPECT_EQ(keep.LimitArgCount(), 1);
    EXPECT_EQ(keep.Arguments().Count(), 1);
    EXPECT_NE(keep.InvokeChecked(), nullptr);
    EXPECT_EQ(Probe(probe)->state, 11);
}

TEST(ScriptingCall, TargetsByNameClassAndValue)
{
    // Static method by names, with boxed arguments converted by the runtime.
    ScriptingCall twice = ScriptingCall::ScriptingCallByNames(kTestAssembly, "BridgeTest", "CallProbe", "Twice");
    ASSERT_NE(twice.GetMethod(), nullptr);
    twice.Arguments().AddObject(reinterpret_cast<ScriptingObjectPtr>(scriptrt::Box(int16_t(21)).object()));
    EXPECT_EQ(twice.InvokeInt(nullptr, true), 42);
    EXPECT_EQ(ScriptingCall::ScriptingCallByNames(kTestAssembly, "BridgeTest", "Nobody", "Twice").GetMethod(), nullptr);
    EXPECT_EQ(ScriptingCall::ScriptingCallByNames("Missing.dll", "BridgeTest", "CallProbe", "Twice").GetMethod(),
              nullptr);
    EXPECT_NE(ScriptingCall::ScriptingCallByClassAndName(CallProbe::Class(), "Twice").GetMethod(), nullptr);

    // A value-type target is used when no object target is set.
    BridgeTest::Gauge gauge{17};
    ScriptingMethodPtr doubled = ScriptingClassFindMethod(BridgeTest::Gauge::Class(), "Doubled", 0);
    ScriptingCall onValue = ScriptingCall::ScriptingCallForObjectMethod(&gauge, doubled);
    EXPECT_EQ(onValue.InvokeInt(nullptr, false), 34);
    ScriptingObjectPtr probe = NewProbe();
    Probe(probe)->state = 5;
    ScriptingCall onObject =
        ScriptingCall::ScriptingCallForObjectMethod(&gauge, ScriptingClassFindMethod(CallProbe::Class(), "Count", 0));
    onObject.target = probe; // the object wins over the value
    EXPECT_EQ(onObject.InvokeInt(nullptr, false), 5);
}
