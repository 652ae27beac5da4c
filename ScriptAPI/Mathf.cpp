#include "ScriptAPI/Mathf.h"

#include <cmath>
#include <limits>

#include "ScriptAPI/Helpers/FloatLimits.h"
#include "ScriptAPI/Time.h"
#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
namespace
{
const float kSmallestSmoothTime = 0.0001f;
const float kDampingA = 0.48f;
const float kDampingB = 0.235f;
} // namespace

Mathf::Statics& Mathf::S()
{
    static Statics statics = [] {
        const Helpers::FloatLimits::Statics& limits = Helpers::FloatLimits::S();
        return Statics{limits.flushToZero ? limits.minNormal : limits.minDenormal};
    }();
    return statics;
}

float Mathf::Sin(float f)
{
    return float(std::sin(double(f)));
}

float Mathf::Cos(float f)
{
    return float(std::cos(double(f)));
}

float Mathf::Tan(float f)
{
    return float(std::tan(double(f)));
}

float Mathf::Asin(float f)
{
    return float(std::asin(double(f)));
}

float Mathf::Acos(float f)
{
    return float(std::acos(double(f)));
}

float Mathf::Atan(float f)
{
    return float(std::atan(double(f)));
}

float Mathf::Atan2(float y, float x)
{
    return float(std::atan2(double(y), double(x)));
}

float Mathf::Sqrt(float f)
{
    return std::sqrt(f);
}

float Mathf::Abs(float f)
{
    return std::fabs(f);
}

int32_t Mathf::Abs(int32_t value)
{
    // Negated through unsigned arithmetic so the most negative value wraps onto itself.
    return value < 0 ? int32_t(0u - uint32_t(value)) : value;
}

float Mathf::Max(scriptrt::Ref<scriptrt::Array<float>> values)
{
    const int32_t length = values->get_Length();
    if (length == 0)
        return 0.0f;
    float result = (*values)[0];
    for (int32_t i = 1; i < length; ++i)
        if ((*values)[i] > result)
            result = (*values)[i];
    return result;
}

float Mathf::Pow(float f, float p)
{
    return float(std::pow(double(f), double(p)));
}

float Mathf::Exp(float power)
{
    return float(std::exp(double(power)));
}

float Mathf::Log(float f)
{
    return float(std::log(double(f)));
}

float Mathf::Log(float f, float p)
{
    // The class library's rule: base 1, or base 0 or infinite for any value but 1, has no logarithm.
    const double a = f, base = p;
    if (base == 1.0)
        return std::numeric_limits<float>::quiet_NaN();
    if (a != 1.0 && (base == 0.0 || std::isinf(base)))
        return std::numeric_limits<float>::quiet_NaN();
    return float(std::log(a) / std::log(base));
}

float Mathf::Log10(float f)
{
    return float(std::log10(double(f)));
}

float Mathf::Ceil(float f)
{
    return std::ceil(f);
}

float Mathf::Floor(float f)
{
    return std::floor(f);
}

namespace
{
double RoundHalfEven(double d)
{
    double whole;
    const double fraction = std::modf(d, &whole);
    if (d >= 0.0)
    {
        if (fraction == 0.5)
            return std::fmod(whole, 2.0) == 0.0 ? whole : whole + 1.0;
        return std::floor(d + 0.5);
    }
    if (fraction == -0.5)
        return std::fmod(whole, 2.0) == 0.0 ? whole : whole - 1.0;
    return std::ceil(d - 0.5);
}
} // namespace

float Mathf::Round(float f)
{
    return float(RoundHalfEven(f));
}

int32_t Mathf::ToInt32Saturating(double value)
{
    if (value != value)
        return 0;
    if (value >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

int32_t Mathf::CeilToInt(float f)
{
    return ToInt32Saturating(std::ceil(double(f)));
}

int32_t Mathf::FloorToInt(float f)
{
    return ToInt32Saturating(std::floor(double(f)));
}

int32_t Mathf::RoundToInt(float f)
{
    return ToInt32Saturating(RoundHalfEven(f));
}

float Mathf::Sign(float f)
{
    return f >= 0.0f ? 1.0f : -1.0f;
}

float Mathf::Clamp(float value, float min, float max)
{
    if (value < min)
        return min;
    if (value > max)
        return max;
    return value;
}

int32_t Mathf::Clamp(int32_t value, int32_t min, int32_t max)
{
    if (value < min)
        return min;
    if (value > max)
        return max;
    return value;
}

float Mathf::Clamp01(float value)
{
    if (value < 0.0f)
        return 0.0f;
    return value > 1.0f ? 1.0f : value;
}

float Mathf::Lerp(float a, float b, float t)
{
    return a + (b - a) * Clamp01(t);
}

float Mathf::LerpAngle(float a, float b, float t)
{
    float d = Repeat(b - a, 360.0f);
    if (d > 180.0f)
        d -= 360.0f;
    return a + d * Clamp01(t);
}

float Mathf::SmoothStep(float from, float to, float t)
{
    t = Clamp01(t);
    const float s = t * (t * 3.0f) + t * (t * (t * -2.0f));
    return to * s + from * (1.0f - s);
}

bool Mathf::Approximately(float a, float b)
{
    return std::fabs(b - a) < Max(1e-06f * Max(std::fabs(a), std::fabs(b)), S().Epsilon * 8.0f);
}

float Mathf::SmoothDamp(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                        float deltaTime)
{
    smoothTime = Max(kSmallestSmoothTime, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    const float decay = 1.0f / (1.0f + x + x * (x * kDampingA) + x * (x * (x * kDampingB)));
    float change = current - target;
    const float goal = target;
    const float maxChange = maxSpeed * smoothTime;
    change = Clamp(change, -maxChange, maxChange);
    target = current - change;
    const float temp = (currentVelocity + omega * change) * deltaTime;
    float output = target + (change + temp) * decay;
    // Passing the goal (or landing on it while not moving up) ends the motion there.
    if ((goal - current > 0.0f) == (output > goal))
    {
        output = goal;
        currentVelocity = 0.0f;
    }
    else
    {
        currentVelocity = (currentVelocity - omega * temp) * decay;
    }
    return output;
}

float Mathf::SmoothDamp(float current, float target, float& currentVelocity, float smoothTime)
{
    return SmoothDamp(current, target, currentVelocity, smoothTime, std::numeric_limits<float>::infinity(),
                      Time::get_deltaTime());
}

float Mathf::SmoothDampAngle(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                             float deltaTime)
{
    return SmoothDamp(current, current + DeltaAngle(current, target), currentVelocity, smoothTime, maxSpeed, deltaTime);
}

float Mathf::SmoothDampAngle(float current, float target, float& currentVelocity, float smoothTime)
{
    return SmoothDampAngle(current, target, currentVelocity, smoothTime, std::numeric_limits<float>::infinity(),
                           Time::get_deltaTime());
}

float Mathf::Repeat(float t, float length)
{
    return t - std::floor(t / length) * length;
}

float Mathf::InverseLerp(float a, float b, float value)
{
    if (a != b)
        return Clamp01((value - a) / (b - a));
    return 0.0f;
}

float Mathf::DeltaAngle(float current, float target)
{
    float d = Repeat(target - current, 360.0f);
    if (d > 180.0f)
        d -= 360.0f;
    return d;
}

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

SCRIPT_REFLECT(QuellinEngine::Mathf, "QuellinEngine", SCRIPT_STATIC_FIELD(Epsilon), SCRIPT_METHOD(Sin),
               SCRIPT_METHOD(Cos), SCRIPT_METHOD(Tan), SCRIPT_METHOD(Asin), SCRIPT_METHOD(Acos), SCRIPT_METHOD(Atan),
               SCRIPT_METHOD(Atan2), SCRIPT_METHOD(Sqrt), SCRIPT_METHOD_SIG(Abs, float(float)),
               SCRIPT_METHOD_SIG(Abs, int32_t(int32_t)), SCRIPT_METHOD_SIG(Min, float(float, float)),
               SCRIPT_METHOD_SIG(Min, int32_t(int32_t, int32_t)), SCRIPT_METHOD_SIG(Max, float(float, float)),
               SCRIPT_METHOD_SIG(Max, int32_t(int32_t, int32_t)),
               SCRIPT_METHOD_SIG(Max, float(scriptrt::Ref<scriptrt::Array<float>>)), SCRIPT_METHOD(Pow),
               SCRIPT_METHOD(Exp), SCRIPT_METHOD_SIG(Log, float(float)), SCRIPT_METHOD_SIG(Log, float(float, float)),
               SCRIPT_METHOD(Log10), SCRIPT_METHOD(Ceil), SCRIPT_METHOD(Floor), SCRIPT_METHOD(Round),
               SCRIPT_METHOD(CeilToInt), SCRIPT_METHOD(FloorToInt), SCRIPT_METHOD(RoundToInt), SCRIPT_METHOD(Sign),
               SCRIPT_METHOD_SIG(Clamp, float(float, float, float)),
               SCRIPT_METHOD_SIG(Clamp, int32_t(int32_t, int32_t, int32_t)), SCRIPT_METHOD(Clamp01),
               SCRIPT_METHOD(Lerp), SCRIPT_METHOD(LerpAngle), SCRIPT_METHOD(SmoothStep), SCRIPT_METHOD(Approximately),
               SCRIPT_METHOD_SIG(SmoothDamp, float(float, float, float&, float, float, float)),
               SCRIPT_METHOD_SIG(SmoothDamp, float(float, float, float&, float)),
               SCRIPT_METHOD_SIG(SmoothDampAngle, float(float, float, float&, float, float, float)),
               SCRIPT_METHOD_SIG(SmoothDampAngle, float(float, float, float&, float)), SCRIPT_METHOD(Repeat),
               SCRIPT_METHOD(InverseLerp), SCRIPT_METHOD(DeltaAngle), SCRIPT_METHOD(GammaToLinearSpace),
               SCRIPT_METHOD(LinearToGammaSpace), SCRIPT_METHOD(PerlinNoise));
