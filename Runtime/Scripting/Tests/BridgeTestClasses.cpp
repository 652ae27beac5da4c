#include "Runtime/Scripting/Tests/BridgeTestClasses.h"

#include "ScriptAPI/DisallowMultipleComponent.h"
#include "ScriptAPI/RequireComponent.h"
#include "scriptrt/Corlib.h"
#include "scriptrt/Exception.h"
#include "scriptrt/Reflect.h"

namespace BridgeTest
{
void CallProbe::Take12(bool b_, int32_t i_, float f_, Ref<String> s1_, Ref<String> s2_, Ref<System::Object> o_,
                       QuellinEngine::Vector3 v_, Ref<System::Object> p_, Heading h_, int64_t l_, void* ip_,
                       Ref<String>& out)
{
    b = b_;
    i = i_;
    f = f_;
    s1 = s1_;
    s2 = s2_;
    o = o_;
    v = v_;
    p = p_;
    h = h_;
    l = l_;
    ip = ip_;
    out = String::FromUTF8("written");
}

void CallProbe::Explode()
{
    scriptrt::RaiseException("System", "InvalidOperationException", "boom");
}

void (*CallProbe::s_NativeHook)() = nullptr;

void CallProbe::RunNative()
{
    if (s_NativeHook)
        s_NativeHook();
}

bool CallProbe::ExplodeBool()
{
    Explode();
    return true;
}
} // namespace BridgeTest

SCRIPT_REFLECT(BridgeTest::CallProbe, "BridgeTest", SCRIPT_FIELD(b), SCRIPT_FIELD(i), SCRIPT_FIELD(f), SCRIPT_FIELD(s1),
               SCRIPT_FIELD(s2), SCRIPT_FIELD(o), SCRIPT_FIELD(v), SCRIPT_FIELD(p), SCRIPT_FIELD(h), SCRIPT_FIELD(l),
               SCRIPT_FIELD(ip), SCRIPT_FIELD(state), SCRIPT_METHOD(Take12), SCRIPT_METHOD(Explode),
               SCRIPT_METHOD(IsReady), SCRIPT_METHOD(Count), SCRIPT_METHOD(ExplodeBool), SCRIPT_METHOD(Nothing),
               SCRIPT_METHOD(Sum3), SCRIPT_METHOD(Keep1), SCRIPT_METHOD(Twice), SCRIPT_METHOD(RunNative));
SCRIPT_REFLECT(BridgeTest::Gauge, "BridgeTest", SCRIPT_FIELD(level), SCRIPT_METHOD(Doubled));
SCRIPT_REFLECT(BridgeTest::Turret, "BridgeTest", SCRIPT_ATTR(QuellinEngine::DefaultExecutionOrder, 42),
               SCRIPT_ATTR(QuellinEngine::DisallowMultipleComponent),
               SCRIPT_ATTR(QuellinEngine::RequireComponent, scriptrt::typeof<QuellinEngine::Component>()));
SCRIPT_REFLECT(BridgeTest::Component, "BridgeTest");
SCRIPT_REFLECT(BridgeTest::Fleet, "BridgeTest");
SCRIPT_REFLECT(BridgeTest::Fleet::Order, "BridgeTest", SCRIPT_NESTED_IN(BridgeTest::Fleet));
SCRIPT_REFLECT(BridgeTest::Fleet::Order::Line, "BridgeTest", SCRIPT_NESTED_IN(BridgeTest::Fleet::Order));
