// Native half of QuellinEngine.Random: the script-visible generator (GetScriptingRand, one global
// xorshift128 state that only these calls advance). Main thread only, like all script code.
#include "Runtime/Bindings/RegisterInternalCalls.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "Runtime/Core/Math/Rand.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Scripting/InternalCallConventions.h"

namespace
{
// The float nearest to 1/8388607 rather than 2^-23, so the largest 23-bit value gives exactly 1.
const float kUnitScale = std::bit_cast<float>(0x34000001u);
const float kTwoPi = 6.2831855f;

// The generator, reached once: its accessor is a call with a guarded static behind it, as much
// again as the draw itself for Random.value. The generator is seeded on that first reach, as before.
Rand* s_ScriptingRand = nullptr;

Rand& ScriptingRand()
{
    if (s_ScriptingRand == nullptr) [[unlikely]]
        s_ScriptingRand = &GetScriptingRand();
    return *s_ScriptingRand;
}

float NextUnit()
{
    return static_cast<float>(ScriptingRand().Get() & 0x7FFFFFu) * kUnitScale;
}

void Random_set_seed(int32_t seed)
{
    ScriptingRand().SetSeed(static_cast<uint32_t>(seed));
}

// The leaf draw's first reach of the generator, under the leaf convention itself and reached by a
// tail jump: a call of the ordinary convention inside the draw would make it save xmm6-xmm15 on
// every call, and a call of any kind a frame.
[[gnu::noinline, gnu::cold]] QUELLIN_LEAF_ICALL float DrawAfterFirstReach() noexcept
{
    return NextUnit();
}

// A leaf call: the draw touches only the generator, so a script loop keeps its registers across it.
QUELLIN_LEAF_ICALL float Random_get_value() noexcept
{
    const Rand* const reached = s_ScriptingRand;
    if (reached == nullptr) [[unlikely]]
        return DrawAfterFirstReach();
    return static_cast<float>(s_ScriptingRand->Get() & 0x7FFFFFu) * kUnitScale;
}

float Random_Range(float min, float max)
{
    const float u = NextUnit();
    return u * min + (1.0f - u) * max;
}

int32_t Random_RandomRangeInt(int32_t min, int32_t max)
{
    // The span and remainder are unsigned, so (int.MinValue, int.MaxValue) spans 4294967295.
    const uint32_t low = static_cast<uint32_t>(min);
    const uint32_t high = static_cast<uint32_t>(max);
    if (min < max)
        return static_cast<int32_t>(low + ScriptingRand().Get() % (high - low));
    if (max < min)
        return static_cast<int32_t>(low - ScriptingRand().Get() % (low - high));
    return min;
}

// z from the first draw, the angle from the second.
void SpherePoint(float& s, float& angle, float& z)
{
    const float u1 = NextUnit();
    const float u2 = NextUnit();
    z = 1.0f - u1 - u1;
    angle = u2 * 0.0f + (1.0f - u2) * kTwoPi;
    s = std::sqrt(1.0f - z * z);
}

void Random_get_onUnitSphere(Vector3f* result)
{
    float s, angle, z;
    SpherePoint(s, angle, z);
    *result = Vector3f(s * std::cos(angle), s * std::sin(angle), z);
}

void Random_get_insideUnitSphere(Vector3f* result)
{
    float s, angle, z;
    SpherePoint(s, angle, z);
    const float radius = std::pow(NextUnit(), 0.33333334f);
    *result = Vector3f(s * std::cos(angle) * radius, s * std::sin(angle) * radius, radius * z);
}

void Random_GetRandomUnitCircle(Vector2f* result)
{
    const float u1 = NextUnit();
    const float u2 = NextUnit();
    const float angle = u1 * 0.0f + (1.0f - u1) * kTwoPi;
    const float radius = std::sqrt(u2 * 0.0f + (1.0f - u2));
    *result = Vector2f(std::cos(angle) * radius, std::sin(angle) * radius);
}
} // namespace

void RegisterRandomInternalCalls()
{
    RegisterInternalCall("QuellinEngine.Random::set_seed", &Random_set_seed);
    RegisterLeafInternalCall<&Random_get_value>("QuellinEngine.Random::get_value");
    RegisterInternalCall("QuellinEngine.Random::Range", &Random_Range);
    RegisterInternalCall("QuellinEngine.Random::RandomRangeInt", &Random_RandomRangeInt);
    RegisterInternalCall("QuellinEngine.Random::INTERNAL_get_onUnitSphere", &Random_get_onUnitSphere);
    RegisterInternalCall("QuellinEngine.Random::INTERNAL_get_insideUnitSphere", &Random_get_insideUnitSphere);
    RegisterInternalCall("QuellinEngine.Random::GetRandomUnitCircle", &Random_GetRandomUnitCircle);
}
