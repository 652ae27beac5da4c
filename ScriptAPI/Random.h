#pragma once
// QuellinEngine.Random: the engine's one global generator (xorshift128, kept natively). Setting
// the seed makes later draws repeat exactly.
//
//     Random::set_seed(42);
//     float f = Random::get_value();             // 0 … 1, both ends included
//     int32_t i = Random::Range(0, 10);          // 0 … 9
//     Vector2 p = Random::get_insideUnitCircle();
#include <cstdint>

#include "ScriptAPI/Vector2.h"
#include "ScriptAPI/Vector3.h"
#include "scriptrt/ICall.h"
#include "scriptrt/Object.h"

namespace QuellinEngine
{
class Random : public System::Object
{
    SCRIPT_CLASS(Random, System::Object);

public:
    static void set_seed(int32_t seed);
    // Inline, so that a draw costs one load of the resolved native function at its call site (a
    // plain pointer, not a guarded static: threads meeting on the first draw store the same function).
    static float get_value()
    {
        static GetValueFunction* s_Function = nullptr;
        GetValueFunction* function = __atomic_load_n(&s_Function, __ATOMIC_ACQUIRE);
        if (function == nullptr) [[unlikely]]
        {
            function = ResolveGetValue();
            __atomic_store_n(&s_Function, function, __ATOMIC_RELEASE);
        }
        return scriptrt::CallLeaf(function);
    }
    // u * min + (1 - u) * max for a draw u: both ends included, min > max allowed.
    static float Range(float min, float max);
    // min … max - 1 (min when they are equal, without a draw; max + 1 … min when min > max).
    static int32_t Range(int32_t min, int32_t max) { return RandomRangeInt(min, max); }
    static int32_t RandomRangeInt(int32_t min, int32_t max);
    static Vector3 get_insideUnitSphere();
    static Vector3 get_onUnitSphere();
    static Vector2 get_insideUnitCircle();

private:
    // A leaf call (ICall.h): a caller's running sum stays in its register across the draw.
    using GetValueFunction = scriptrt::LeafFunction<float()>;
    // The native function of get_value (a miss raises MissingMethodException; the next draw tries again).
    static GetValueFunction* ResolveGetValue();
    static void INTERNAL_get_insideUnitSphere(Vector3& value);
    static void INTERNAL_get_onUnitSphere(Vector3& value);
    static void GetRandomUnitCircle(Vector2& output);
};
} // namespace QuellinEngine
