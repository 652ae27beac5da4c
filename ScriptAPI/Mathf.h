#pragma once
// QuellinEngine.Mathf: the float math library of scripts: clamping, interpolation, damping, angle
// arithmetic, rounding (halves to even) and the conversions to int, which saturate (NaN gives 0).
// Trigonometry and powers are computed in double and rounded to float.
//
//     float v = Mathf::Clamp01(t);
//     float h = Mathf::SmoothDamp(h, goal, velocity, 0.3f);   // velocity kept by the caller
//     int32_t cell = Mathf::FloorToInt(x / size);
#include <cstdint>

#include "scriptrt/Array.h"
#include "scriptrt/Object.h"

namespace QuellinEngine
{
class Mathf : public System::Object
{
    SCRIPT_CLASS(Mathf, System::Object);

public:
    struct Statics
    {
        // The smallest normal float where denormals are flushed, else the smallest denormal.
        float Epsilon;
    };
    static Statics& S();

    static float Sin(float f);
    static float Cos(float f);
    static float Tan(float f);
    static float Asin(float f);
    static float Acos(float f);
    static float Atan(float f);
    static float Atan2(float y, float x);
    static float Sqrt(float f);
    static float Abs(float f);
    // Wraps: the most negative int stays negative.
    static int32_t Abs(int32_t value);
    static float Min(float a, float b) { return a < b ? a : b; }
    static int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }
    // a when a > b, else b (so a NaN first argument gives b).
    static float Max(float a, float b) { return a > b ? a : b; }
    static int32_t Max(int32_t a, int32_t b) { return a > b ? a : b; }
    // 0 for an empty array; a null array raises NullReferenceException.
    static float Max(scriptrt::Ref<scriptrt::Array<float>> values);
    static float Pow(float f, float p);
    static float Exp(float power);
    static float Log(float f);
    static float Log(float f, float p);
    static float Log10(float f);
    static float Ceil(float f);
    static float Floor(float f);
    // Halves go to the even neighbour: 2.5 -> 2, 3.5 -> 4, -2.5 -> -2.
    static float Round(float f);
    static int32_t CeilToInt(float f);
    static int32_t FloorToInt(float f);
    static int32_t RoundToInt(float f);
    // 1 for f >= 0 (also -0), else -1 (also NaN).
    static float Sign(float f);
    static float Clamp(float value, float min, float max);
    static int32_t Clamp(int32_t value, int32_t min, int32_t max);
    // NaN stays NaN.
    static float Clamp01(float value);
    static float Lerp(float a, float b, float t);
    // Along the shorter way round; the result is not folded into 0 … 360.
    static float LerpAngle(float a, float b, float t);
    static float SmoothStep(float from, float to, float t);
    static bool Approximately(float a, float b);
    static float SmoothDamp(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                            float deltaTime);
    // maxSpeed unbounded, deltaTime = Time.deltaTime read at the call.
    static float SmoothDamp(float current, float target, float& currentVelocity, float smoothTime);
    static float SmoothDampAngle(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                                 float deltaTime);
    static float SmoothDampAngle(float current, float target, float& currentVelocity, float smoothTime);
    static float Repeat(float t, float length);
    static float InverseLerp(float a, float b, float value);
    // The shorter signed difference, in (-180, 180].
    static float DeltaAngle(float current, float target);
    static float GammaToLinearSpace(float value);
    static float LinearToGammaSpace(float value);
    static float PerlinNoise(float x, float y);

    // The script language's float-to-int conversion: NaN gives 0, out-of-range values saturate.
    static int32_t ToInt32Saturating(double value);
};
} // namespace QuellinEngine
