#include "ScriptAPI/Mathf.h"

#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
float Mathf::GammaToLinearSpace(float value)
{
    return SCRIPT_ICALL("QuellinEngine.Mathf::GammaToLinearSpace(System.Single)", float(float))(value);
}

float Mathf::LinearToGammaSpace(float value)
{
    return SCRIPT_ICALL("QuellinEngine.Mathf::LinearToGammaSpace(System.Single)", float(float))(value);
}

float Mathf::PerlinNoise(float x, float y)
{
    return SCRIPT_ICALL("QuellinEngine.Mathf::PerlinNoise(System.Single,System.Single)", float(float, float))(x, y);
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::Mathf, "QuellinEngine", SCRIPT_METHOD_SIG(Max, float(float, float)),
               SCRIPT_METHOD(GammaToLinearSpace), SCRIPT_METHOD(LinearToGammaSpace), SCRIPT_METHOD(PerlinNoise));
