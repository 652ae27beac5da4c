#pragma once
// Curves shared by the curve tests and a double-precision reference integration.

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/ParticleModules/PolynomialCurve.h"

struct NamedCurve
{
    std::string name;
    AnimationCurve curve;
};

// Keys at the given times with varied values, slopes from the neighbours.
inline AnimationCurve CurveAtTimes(const std::vector<float>& times)
{
    AnimationCurve curve;
    for (size_t i = 0; i < times.size(); ++i)
        curve.AddKeyAutoTangents(times[i], (i % 2 == 0) ? 0.5f + 0.25f * i : -0.75f);
    return curve;
}

inline NamedCurve MakeNamed(const char* name, std::vector<Keyframe> keys)
{
    NamedCurve named{name, AnimationCurve()};
    named.curve.Assign(keys.data(), keys.data() + keys.size());
    return named;
}

// Curves from time 0 to 1 of up to three keys.
inline std::vector<NamedCurve> EligibleCurves()
{
    const float inf = std::numeric_limits<float>::infinity();
    return {
        MakeNamed("one key", {Keyframe(0.3f, 1.5f)}),
        MakeNamed("two keys", {Keyframe(0.0f, 0.2f, 0.0f, 3.0f), Keyframe(1.0f, 1.0f, -1.0f, 0.0f)}),
        MakeNamed("three keys", {Keyframe(0.0f, 0.0f, 0.0f, 1.0f), Keyframe(0.4f, 2.0f, 0.5f, 0.5f),
                                 Keyframe(1.0f, -1.0f, -4.0f, 0.0f)}),
        MakeNamed("stepped middle", {Keyframe(0.0f, 1.0f, 0.0f, 2.0f), Keyframe(0.6f, 3.0f, 0.0f, inf),
                                     Keyframe(1.0f, 0.5f, 0.0f, 0.0f)}),
    };
}

// Eligible curves and curves with leading or trailing constants for the eight-segment form.
inline std::vector<NamedCurve> PolynomialCurves()
{
    std::vector<NamedCurve> curves = EligibleCurves();
    curves.push_back(
        MakeNamed("leading constant", {Keyframe(0.25f, 2.0f, 0.0f, 1.0f), Keyframe(0.5f, 1.0f, -1.0f, -1.0f),
                                       Keyframe(1.0f, 4.0f, 2.0f, 0.0f)}));
    curves.push_back(
        MakeNamed("trailing constant", {Keyframe(0.0f, -1.0f, 0.0f, 4.0f), Keyframe(0.7f, 1.0f, 0.0f, 0.0f)}));
    curves.push_back(
        MakeNamed("both constants and a step",
                  {Keyframe(0.1f, 1.0f, 0.0f, 0.0f), Keyframe(0.3f, 2.0f, 0.0f, std::numeric_limits<float>::infinity()),
                   Keyframe(0.5f, -2.0f, 1.0f, 1.0f), Keyframe(0.8f, 0.0f, 0.0f, 0.0f)}));
    return curves;
}

// The unintegrated eight-segment form at t.
inline float EvaluatePolynomial(const PolynomialCurve& form, float t)
{
    float start = 0.0f;
    int i = 0;
    while (i + 1 < form.segmentCount && t > form.times[i])
        start = form.times[i++];
    const float* c = form.segments[i];
    float u = t - start;
    return ((c[0] * u + c[1]) * u + c[2]) * u + c[3];
}

// ∫0^t f (or ∫0^t (t - s) f(s) ds, the double integral) of the clamped curve times scale, by
// composite Simpson on the pieces between key times; piece ends are sampled just inside, so that
// a stepped key's jump falls between samples.
inline double SimpsonIntegral(const AnimationCurve& curve, double scale, float t, bool twice)
{
    std::vector<double> breaks = {0.0};
    for (int k = 0; k < curve.GetKeyCount(); ++k)
        if (curve.GetKey(k).time > 0.0f && curve.GetKey(k).time < t)
            breaks.push_back(curve.GetKey(k).time);
    breaks.push_back(t);
    const int n = 400;
    double sum = 0.0;
    for (size_t p = 0; p + 1 < breaks.size(); ++p)
    {
        double lo = breaks[p], hi = breaks[p + 1], h = (hi - lo) / n;
        for (int j = 0; j <= n; ++j)
        {
            double s = lo + h * j;
            float fs = static_cast<float>(s);
            if (j == 0)
                fs = std::nextafter(static_cast<float>(lo), static_cast<float>(hi));
            if (j == n)
                fs = std::nextafter(static_cast<float>(hi), static_cast<float>(lo));
            double f = curve.EvaluateClamp(fs) * scale * (twice ? (t - s) : 1.0);
            double weight = (j == 0 || j == n) ? 1.0 : (j % 2 ? 4.0 : 2.0);
            sum += weight * f * h / 3.0;
        }
    }
    return sum;
}
