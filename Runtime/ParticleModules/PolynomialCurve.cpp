#include "Runtime/ParticleModules/PolynomialCurve.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Core/Math/AnimationCurve.h"

namespace
{
const float kIntegrateFactors[4] = {1.0f / 4.0f, 1.0f / 3.0f, 1.0f / 2.0f, 1.0f};
const float kDoubleIntegrateFactors[4] = {0.05f, 0.083333336f, 0.16666667f, 0.5f};
// The first key after time 0 / before time 1 that still counts as the end of the range.
const float kEndTolerance = 0.0001f;
const float kPolynomialEnd = 1.01f;

inline float Polynomial(const float c[4], float x)
{
    return ((c[0] * x + c[1]) * x + c[2]) * x + c[3];
}

inline float4 Polynomial4(const float c[4], float4 x)
{
    return ((MakeFloat4(c[0]) * x + c[1]) * x + c[2]) * x + c[3];
}

inline float4 Select(int4 mask, float4 whenSet, float4 otherwise)
{
    return (float4)(((int4)whenSet & mask) | ((int4)otherwise & ~mask));
}

inline float4 Min4(float4 a, float4 b)
{
    return Select(a < b, a, b);
}

inline float4 Max4(float4 a, float4 b)
{
    return Select(a > b, a, b);
}

inline void Scale(float c[4], const float factors[4])
{
    for (int k = 0; k < 4; ++k)
        c[k] *= factors[k];
}

// Integral over [0, x] of the unintegrated cubic c.
inline float SegmentIntegral(const float c[4], float x)
{
    return x * (c[3] + x * (c[2] / 2.0f + x * (c[1] / 3.0f + x * c[0] / 4.0f)));
}

// The roots of the cubic that integrated coefficients c came from, inside [start, end), widen by
// the integral there; then the integral at end.
template<class Integral>
void WidenByIntegratedSegment(Vector2f& range, const float c[4], float start, float end, const Integral& integral)
{
    double roots[3];
    int count = SolveCubic(c[0] * 4.0, c[1] * 3.0, c[2] * 2.0, c[3], roots);
    for (int r = 0; r < count; ++r)
    {
        float x = static_cast<float>(roots[r]);
        if (x >= 0.0f && start + x < end)
            WidenRange(range, integral(start + x));
    }
    WidenRange(range, integral(end));
}

// The twenty samples 0.05 … 1.00 of a double integral, four at a time.
template<class DoubleIntegral>
Vector2f SampleDoubleIntegral(const DoubleIntegral& evaluate)
{
    Vector2f range(0.0f, 0.0f);
    float4 t = {0.05f, 0.10f, 0.15f, 0.20f};
    for (int step = 0; step < 5; ++step, t += 0.2f)
    {
        float4 v = evaluate(t);
        for (int k = 0; k < 4; ++k)
            WidenRange(range, v[k]);
    }
    return range;
}
} // namespace

void CurveSegmentCubic(const AnimationCurve& curve, int index, float out[4])
{
    AnimationCurve::Cache cache;
    curve.CalculateCacheData(cache, index, index + 1, 0.0f);
    out[0] = cache.cubic;
    out[1] = cache.quadratic;
    out[2] = cache.linear;
    out[3] = cache.constant;
}

// ---------------------------------------------------------------------------------------------
// OptimizedPolynomialCurve
// ---------------------------------------------------------------------------------------------

bool OptimizedPolynomialCurve::IsOptimizable(const AnimationCurve& curve)
{
    int keys = curve.GetKeyCount();
    if (keys > 3)
        return false;
    if (keys < 2)
        return true;
    return std::fabs(curve.GetKey(0).time) <= kEndTolerance &&
           std::fabs(curve.GetKey(keys - 1).time - 1.0f) <= kEndTolerance;
}

bool OptimizedPolynomialCurve::BuildFromAnimationCurve(const AnimationCurve& curve, float scale)
{
    if (!IsOptimizable(curve))
        return false;
    std::memset(segments, 0, sizeof(segments));
    splitTime = 1.0f;
    int keys = curve.GetKeyCount();
    if (keys == 0)
        return true;
    if (keys == 1)
    {
        segments[0][3] = segments[1][3] = curve.GetKey(0).value * scale;
        return true;
    }
    CurveSegmentCubic(curve, 0, segments[0]);
    if (keys == 3)
    {
        CurveSegmentCubic(curve, 1, segments[1]);
        splitTime = curve.GetKey(1).time;
    }
    else
        std::memcpy(segments[1], segments[0], sizeof(segments[0]));
    for (auto& segment : segments)
        for (float& c : segment)
            c *= scale;
    return true;
}

float OptimizedPolynomialCurve::Evaluate(float time) const
{
    return time > splitTime ? Polynomial(segments[1], time - splitTime) : Polynomial(segments[0], time);
}

float4 OptimizedPolynomialCurve::Evaluate4(float4 time) const
{
    float4 first = Polynomial4(segments[0], time);
    float4 second = Polynomial4(segments[1], time - splitTime);
    return Select(time > splitTime, second, first);
}

void OptimizedPolynomialCurve::Integrate()
{
    Scale(segments[0], kIntegrateFactors);
    Scale(segments[1], kIntegrateFactors);
}

void OptimizedPolynomialCurve::DoubleIntegrate()
{
    integralAtSplit = SegmentIntegral(segments[0], splitTime);
    Scale(segments[0], kDoubleIntegrateFactors);
    Scale(segments[1], kDoubleIntegrateFactors);
}

float4 OptimizedPolynomialCurve::EvaluateIntegrated4(float4 time) const
{
    float4 u = Min4(time, MakeFloat4(splitTime));
    float4 w = Max4(time - splitTime, MakeFloat4(0.0f));
    return u * Polynomial4(segments[0], u) + w * Polynomial4(segments[1], w);
}

float4 OptimizedPolynomialCurve::EvaluateDoubleIntegrated4(float4 time) const
{
    float4 u = Min4(time, MakeFloat4(splitTime));
    float4 w = Max4(time - splitTime, MakeFloat4(0.0f));
    return w * integralAtSplit + u * u * Polynomial4(segments[0], u) + w * w * Polynomial4(segments[1], w);
}

Vector2f OptimizedPolynomialCurve::FindMinMaxIntegrated() const
{
    Vector2f range(0.0f, 0.0f);
    auto integral = [this](float t) { return EvaluateIntegrated4(MakeFloat4(t))[0]; };
    WidenByIntegratedSegment(range, segments[0], 0.0f, splitTime, integral);
    WidenByIntegratedSegment(range, segments[1], splitTime, 1.0f, integral);
    return range;
}

Vector2f OptimizedPolynomialCurve::FindMinMaxDoubleIntegrated() const
{
    return SampleDoubleIntegral([this](float4 t) { return EvaluateDoubleIntegrated4(t); });
}

// ---------------------------------------------------------------------------------------------
// PolynomialCurve
// ---------------------------------------------------------------------------------------------

bool PolynomialCurve::IsOptimizable(const AnimationCurve& curve)
{
    int keys = curve.GetKeyCount();
    if (keys == 0)
        return true;
    int needed = (keys - 1) + (curve.GetKey(0).time != 0.0f ? 1 : 0) + (curve.GetKey(keys - 1).time != 1.0f ? 1 : 0);
    return needed <= kMaxSegments;
}

bool PolynomialCurve::BuildFromAnimationCurve(const AnimationCurve& curve, float scale)
{
    std::memset(this, 0, sizeof(*this));
    segmentCount = 1;
    times[0] = kPolynomialEnd;
    if (!IsOptimizable(curve))
        return false;
    int keys = curve.GetKeyCount();
    if (keys == 0)
        return true;
    if (keys == 1)
    {
        segments[0][3] = curve.GetKey(0).value * scale;
        return true;
    }
    int k = 0;
    if (curve.GetKey(0).time != 0.0f)
    {
        segments[0][3] = curve.GetKey(0).value;
        times[0] = curve.GetKey(0).time;
        k = 1;
    }
    for (int i = 0; i + 1 < keys; ++i)
    {
        CurveSegmentCubic(curve, i, segments[i + k]);
        times[i + k] = curve.GetKey(i + 1).time;
    }
    segmentCount = keys - 1 + k;
    const Keyframe& last = curve.GetKey(keys - 1);
    if (last.time != 1.0f)
    {
        segments[segmentCount][3] = last.value;
        ++segmentCount;
    }
    times[segmentCount - 1] = kPolynomialEnd;
    for (int i = 0; i < segmentCount; ++i)
        for (float& c : segments[i])
            c *= scale;
    return true;
}

void PolynomialCurve::GenerateIntegrationCache()
{
    float sum = 0.0f;
    float previous = 0.0f;
    for (int i = 0; i < segmentCount; ++i)
    {
        integrationCache[i] = sum;
        if (i + 1 == segmentCount)
            break;
        sum += SegmentIntegral(segments[i], times[i] - previous);
        previous = times[i];
    }
}

void PolynomialCurve::GenerateDoubleIntegrationCache()
{
    float sum = 0.0f;
    float previous = 0.0f;
    for (int i = 0; i < segmentCount; ++i)
    {
        doubleIntegrationCache[i] = sum;
        float d = std::max(times[i] - previous, 0.0f);
        sum += integrationCache[i] * d + d * d * Polynomial(segments[i], d);
        previous = times[i];
    }
}

void PolynomialCurve::Integrate()
{
    GenerateIntegrationCache();
    for (int i = 0; i < segmentCount; ++i)
        Scale(segments[i], kIntegrateFactors);
}

void PolynomialCurve::DoubleIntegrate()
{
    GenerateIntegrationCache();
    for (int i = 0; i < segmentCount; ++i)
        Scale(segments[i], kDoubleIntegrateFactors);
    GenerateDoubleIntegrationCache();
}

template<bool kDouble>
float4 PolynomialCurve::EvaluateIntegrated4Impl(float4 time) const
{
    int i = 0;
    for (; i < segmentCount; ++i)
    {
        int4 inside = time <= times[i];
        if (inside[0] | inside[1] | inside[2] | inside[3])
            break;
    }
    if (i >= segmentCount)
        return MakeFloat4(1.0f);

    float4 result = MakeFloat4(0.0f);
    int4 settled = {0, 0, 0, 0};
    float start = i > 0 ? times[i - 1] : 0.0f;
    for (; i < segmentCount; ++i)
    {
        float4 u = time - start;
        float4 value = kDouble
                           ? doubleIntegrationCache[i] + u * integrationCache[i] + u * u * Polynomial4(segments[i], u)
                           : integrationCache[i] + u * Polynomial4(segments[i], u);
        result = Select(settled, result, value);
        settled |= time <= times[i];
        if (settled[0] & settled[1] & settled[2] & settled[3])
            break;
        start = times[i];
    }
    return result;
}

float4 PolynomialCurve::EvaluateIntegrated4(float4 time) const
{
    return EvaluateIntegrated4Impl<false>(time);
}

float4 PolynomialCurve::EvaluateDoubleIntegrated4(float4 time) const
{
    return EvaluateIntegrated4Impl<true>(time);
}

Vector2f PolynomialCurve::FindMinMaxIntegrated() const
{
    Vector2f range(0.0f, 0.0f);
    auto integral = [this](float t) { return EvaluateIntegrated4(MakeFloat4(t))[0]; };
    float start = 0.0f;
    for (int i = 0; i < segmentCount; ++i)
    {
        WidenByIntegratedSegment(range, segments[i], start, times[i], integral);
        start = times[i];
    }
    return range;
}

Vector2f PolynomialCurve::FindMinMaxDoubleIntegrated() const
{
    return SampleDoubleIntegral([this](float4 t) { return EvaluateDoubleIntegrated4(t); });
}

// ---------------------------------------------------------------------------------------------
// SolveCubic
// ---------------------------------------------------------------------------------------------

namespace
{
// The real roots of the quadratic a·x² + b·x + c (single precision), appended to roots.
int SolveQuadratic(float a, float b, float c, double* roots)
{
    float discriminant = b * b - 4.0f * a * c;
    if (discriminant < 0.0f)
        return 0;
    float root = std::sqrt(discriminant);
    roots[0] = (root - b) / (2.0f * a);
    roots[1] = (-root - b) / (2.0f * a);
    return 2;
}
} // namespace

int SolveCubic(double a, double b, double c, double d, double roots[3])
{
    if (std::fabs(a) < 0.0001)
    {
        float fb = static_cast<float>(b);
        float fc = static_cast<float>(c);
        float fd = static_cast<float>(d);
        if (std::fabs(fb) < 0.00001f)
        {
            if (std::fabs(fc) <= 0.00001f)
                return 0;
            roots[0] = -fd / fc;
            return 1;
        }
        return SolveQuadratic(fb, fc, fd, roots);
    }

    double f = b / (3.0 * a);
    double g = c / (3.0 * a) - f * f;
    double q = d / (2.0 * a) + f * f * f - c * f / (2.0 * a);
    double h = g * g * g;
    double delta = h + q * q;
    double x0;
    if (delta > 0.0)
    {
        // Either cube root of Cardano's pair gives the root (their product is -g); taking the one
        // away from cancellation keeps s nonzero, where √Δ - q alone is 0 for x³ + d, d > 0.
        double root = std::sqrt(delta);
        double s = std::cbrt(q > 0.0 ? -q - root : root - q);
        x0 = s - f - g / s;
    }
    else
    {
        double rho = std::sqrt(-h);
        if (rho == 0.0)
            x0 = -f; // g = q = 0: a triple root, where the angle below would be 0/0
        else
        {
            // Rounding can carry the cosine a hair past ±1, where acos has no value.
            double cosine = std::max(-1.0, std::min(1.0, -q / rho));
            double theta = std::acos(cosine);
            double k = std::pow(rho, 0.3333333333333333);
            double K = k - g / k;
            double r0 = K * std::cos(theta / 3.0) - f;
            double r1 = K * std::cos((theta + 6.2831854820251465) / 3.0) - f;
            double r2 = K * std::cos((theta + 12.566370964050293) / 3.0) - f;
            x0 = std::max(r0, std::max(r1, r2));
        }
    }
    roots[0] = x0;
    float fa = static_cast<float>(a);
    float fx = static_cast<float>(x0);
    float fB = fx * fa + static_cast<float>(b);
    float fC = fx * static_cast<float>(b) + static_cast<float>(c) + fx * fx * fa;
    return 1 + SolveQuadratic(fa, fB, fC, roots + 1);
}
