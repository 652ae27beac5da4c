#include "Runtime/Shaders/ShaderTimeValues.h"

#include <cmath>

#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
ShaderTimeInputsFunction* s_Inputs = nullptr;

enum
{
    kTimeVector = 70,
    kSinTimeVector = 71,
    kCosTimeVector = 72,
    kPiTimeVector = 73,
    kDeltaTimeVector = 74,
};

// A frame that took no time or a very long one must not give shaders an infinite or huge step.
float ClampDelta(float dt)
{
    if (dt < 0.005f)
        return 0.005f;
    return dt > 0.2f ? 0.2f : dt;
}
} // namespace

void SetShaderTimeInputsFunction(ShaderTimeInputsFunction* function)
{
    s_Inputs = function;
}

void SetShaderTimeValues(float time)
{
    if (!IsGfxDevice())
        return;
    const ShaderTimeInputs inputs = s_Inputs != nullptr ? s_Inputs() : ShaderTimeInputs();
    const float t = time >= 0.0f ? time : static_cast<float>(inputs.timeSinceLevelLoad);
    const float dt = ClampDelta(inputs.deltaTime);
    const float sdt = ClampDelta(inputs.smoothDeltaTime);
    const float pi = 3.14159274f;

    Vector4f* vectors = GetGfxDevice().GetBuiltinParamValues().vectors;
    vectors[kTimeVector] = Vector4f(t * 0.05f, t, t + t, t * 3.0f);
    vectors[kSinTimeVector] = Vector4f(std::sin(t * 0.125f), std::sin(t * 0.25f), std::sin(t * 0.5f), std::sin(t));
    vectors[kCosTimeVector] = Vector4f(std::cos(t * 0.125f), std::cos(t * 0.25f), std::cos(t * 0.5f), std::cos(t));
    vectors[kPiTimeVector] =
        Vector4f(std::fmod(t, pi), std::fmod(t + t, pi), std::fmod(t * 3.0f, pi), std::fmod(t * 4.0f, pi));
    vectors[kDeltaTimeVector] = Vector4f(dt, 1.0f / dt, sdt, 1.0f / sdt);
}
