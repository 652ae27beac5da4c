#include "ScriptAPI/Random.h"

#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
void Random::set_seed(int32_t seed)
{
    SCRIPT_ICALL("QuellinEngine.Random::set_seed(System.Int32)", void(int32_t))(seed);
}

Random::GetValueFunction* Random::ResolveGetValue()
{
    return SCRIPT_LEAF_ICALL("QuellinEngine.Random::get_value()", float());
}

float Random::Range(float min, float max)
{
    return SCRIPT_ICALL("QuellinEngine.Random::Range(System.Single,System.Single)", float(float, float))(min, max);
}

int32_t Random::RandomRangeInt(int32_t min, int32_t max)
{
    return SCRIPT_ICALL("QuellinEngine.Random::RandomRangeInt(System.Int32,System.Int32)",
                        int32_t(int32_t, int32_t))(min, max);
}

Vector3 Random::get_insideUnitSphere()
{
    Vector3 value;
    INTERNAL_get_insideUnitSphere(value);
    return value;
}

Vector3 Random::get_onUnitSphere()
{
    Vector3 value;
    INTERNAL_get_onUnitSphere(value);
    return value;
}

Vector2 Random::get_insideUnitCircle()
{
    Vector2 output{0.0f, 0.0f};
    GetRandomUnitCircle(output);
    return output;
}

void Random::INTERNAL_get_insideUnitSphere(Vector3& value)
{
    SCRIPT_ICALL("QuellinEngine.Random::INTERNAL_get_insideUnitSphere(QuellinEngine.Vector3&)", void(Vector3*))(&value);
}

void Random::INTERNAL_get_onUnitSphere(Vector3& value)
{
    SCRIPT_ICALL("QuellinEngine.Random::INTERNAL_get_onUnitSphere(QuellinEngine.Vector3&)", void(Vector3*))(&value);
}

void Random::GetRandomUnitCircle(Vector2& output)
{
    SCRIPT_ICALL("QuellinEngine.Random::GetRandomUnitCircle(QuellinEngine.Vector2&)", void(Vector2*))(&output);
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::Random, "QuellinEngine", SCRIPT_METHOD(set_seed), SCRIPT_METHOD(get_value),
               SCRIPT_METHOD_SIG(Range, float(float, float)), SCRIPT_METHOD_SIG(Range, int32_t(int32_t, int32_t)),
               SCRIPT_METHOD(RandomRangeInt), SCRIPT_METHOD(get_insideUnitSphere), SCRIPT_METHOD(get_onUnitSphere),
               SCRIPT_METHOD(get_insideUnitCircle), SCRIPT_METHOD(INTERNAL_get_insideUnitSphere),
               SCRIPT_METHOD(INTERNAL_get_onUnitSphere), SCRIPT_METHOD(GetRandomUnitCircle));
