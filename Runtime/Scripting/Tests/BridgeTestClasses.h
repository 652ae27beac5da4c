#pragma once
// Script classes of the tests' own image ("Assembly-CSharp.dll").
#include <cstdint>

#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/Component.h"
#include "ScriptAPI/DefaultExecutionOrder.h"
#include "ScriptAPI/Vector3.h"
#include "scriptrt/Enum.h"
#include "scriptrt/String.h"

namespace BridgeTest
{
using scriptrt::Ref;
using System::String;

enum class Heading : int32_t
{
    North,
    East,
    South,
    West
};
SCRIPT_ENUM(Heading, "BridgeTest", North, East, South, West);

// Receives calls from native code and keeps what it was given.
class CallProbe : public System::Object
{
    SCRIPT_CLASS(CallProbe, System::Object);

public:
    bool b;
    int32_t i;
    float f;
    Ref<String> s1;
    Ref<String> s2;
    Ref<System::Object> o;
    QuellinEngine::Vector3 v;
    Ref<System::Object> p;
    Heading h;
    int64_t l;
    void* ip;
    int32_t state;

    void Take12(bool b, int32_t i, float f, Ref<String> s1, Ref<String> s2, Ref<System::Object> o,
                QuellinEngine::Vector3 v, Ref<System::Object> p, Heading h, int64_t l, void* ip, Ref<String>& out);
    void Explode(); // InvalidOperationException "boom"
    bool IsReady() { return state > 0; }
    int32_t Count() { return state; }
    bool ExplodeBool();
    void Nothing() {}
    int32_t Sum3(int32_t a, int32_t b, int32_t c) { return a + b + c; }
    int32_t Keep1(int32_t a)
    {
        state = a;
        return a;
    }
    static int32_t Twice(int32_t a) { return 2 * a; }
    // Calls the native hook from inside a script frame.
    void RunNative();
    static void (*s_NativeHook)();
};

// A value type with a method, called on an unboxed value.
struct Gauge
{
    SCRIPT_STRUCT(Gauge);
    int32_t level;
    int32_t Doubled() { return 2 * level; }
};

// Nested classes: "Fleet/Order" and "Fleet/Order/Line".
class Fleet : public System::Object
{
    SCRIPT_CLASS(Fleet, System::Object);

public:
    class Order : public System::Object
    {
        SCRIPT_CLASS(Order, System::Object);

    public:
        class Line : public System::Object
        {
            SCRIPT_CLASS(Line, System::Object);
        };
    };
};

// A game behaviour, and one named like an engine class.
class Turret : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(Turret, QuellinEngine::CodeBehaviour);
};
class Component : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(Component, QuellinEngine::CodeBehaviour);
};
} // namespace BridgeTest
