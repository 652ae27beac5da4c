#include "Runtime/Core/Math/AnimationCurve.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Core/Math/CurveSegment.h"
#include "Runtime/Core/Math/MathUtility.h"

namespace
{
const float kInfinity = std::numeric_limits<float>::infinity();
}

// ---------------------------------------------------------------------------------------------
// Cache
// ---------------------------------------------------------------------------------------------

void AnimationCurve::Cache::Invalidate()
{
    index = 0;
    start = kInfinity;
    end = -kInfinity;
    cubic = quadratic = linear = constant = 0.0f;
}

float AnimationCurve::Cache::Evaluate(float time) const
{
    return EvaluateCurvePolynomial(time - start, cubic, quadratic, linear, constant);
}

// ---------------------------------------------------------------------------------------------
// Construction and edits
// ---------------------------------------------------------------------------------------------

AnimationCurve::AnimationCurve()
    : m_Curve(kMemDynamicArray), m_PreInfinity(kInfinityClamp), m_PostInfinity(kInfinityClamp), m_RotationOrder(4)
{
}

void AnimationCurve::InvalidateCache() const
{
    m_Cache.Invalidate();
    m_ClampCache.Invalidate();
}

int32_t AnimationCurve::WrapModeToInfinityCode(int wrapMode)
{
    static const int32_t kCodes[5] = {kInfinityDefault, kInfinityClamp, kInfinityRepeat, kInfinityClamp,
                                      kInfinityPingPong};
    return (wrapMode >= 0 && wrapMode < 5) ? kCodes[wrapMode] : kInfinityClamp;
}

void AnimationCurve::SetPreInfinity(int wrapMode)
{
    SetPreInfinityCode(WrapModeToInfinityCode(wrapMode));
}

void AnimationCurve::SetPostInfinity(int wrapMode)
{
    SetPostInfinityCode(WrapModeToInfinityCode(wrapMode));
}

void AnimationCurve::SetPreInfinityCode(int32_t code)
{
    m_PreInfinity = code;
    InvalidateCache();
}

void AnimationCurve::SetPostInfinityCode(int32_t code)
{
    m_PostInfinity = code;
    InvalidateCache();
}

int AnimationCurve::AddKey(const Keyframe& key)
{
    InvalidateCache();
    return InsertCurveKey(m_Curve, key);
}

int AnimationCurve::AddKeyAutoTangents(float time, float value)
{
    int index = AddKey(Keyframe(time, value));
    if (index < 0)
        return index;
    if (index > 0)
        SmoothTangents(index - 1, 0.0f);
    SmoothTangents(index, 0.0f);
    if (index + 1 < GetKeyCount())
        SmoothTangents(index + 1, 0.0f);
    return index;
}

void AnimationCurve::SmoothTangents(int index, float weight)
{
    const int count = GetKeyCount();
    if (count < 2 || index < 0 || index >= count)
        return;

    // Slope between two keys; keys closer than 0.00001 in time contribute 0.
    auto sideSlope = [this](int a, int b) {
        float dt = m_Curve[b].time - m_Curve[a].time;
        if (!(std::fabs(dt) > 0.00001f))
            return 0.0f;
        return (m_Curve[b].value - m_Curve[a].value) / dt;
    };

    float slope;
    if (index == 0)
        slope = sideSlope(0, 1);
    else
    {
        float left = sideSlope(index - 1, index);
        if (index == count - 1)
            slope = left;
        else
        {
            float right = sideSlope(index, index + 1);
            slope = (1.0f + weight) * 0.5f * left + (1.0f - weight) * 0.5f * right;
        }
    }
    m_Curve[index].inSlope = slope;
    m_Curve[index].outSlope = slope;
    InvalidateCache();
}

void AnimationCurve::SetConstant(float value)
{
    ReplaceKeys(Keyframe(0.0f, value), Keyframe(1.0f, value));
}

void AnimationCurve::SetLinearRamp()
{
    ReplaceKeys(Keyframe(0.0f, 0.0f, 0.0f, 1.0f), Keyframe(1.0f, 1.0f, 1.0f, 0.0f));
}

void AnimationCurve::ReplaceKeys(const Keyframe& first, const Keyframe& second)
{
    const Keyframe keys[2] = {first, second};
    Assign(keys, keys + 2);
    RemoveInvalidKeys(); // a NaN or infinite value leaves no key rather than a broken one
}

void AnimationCurve::SetTangentsLinear()
{
    for (int i = 0; i + 1 < GetKeyCount(); ++i)
    {
        Keyframe& a = m_Curve[i];
        Keyframe& b = m_Curve[i + 1];
        float slope = (a.value - b.value) / (a.time - b.time);
        a.outSlope = slope;
        b.inSlope = slope;
    }
    InvalidateCache();
}

void AnimationCurve::EraseKeys(int first, int last)
{
    first = std::max(first, 0);
    last = std::min(last, GetKeyCount());
    if (first < last)
        m_Curve.erase(m_Curve.begin() + first, m_Curve.begin() + last);
    InvalidateCache();
}

void AnimationCurve::RemoveInvalidKeys()
{
    for (int i = GetKeyCount() - 1; i >= 0; --i)
        if (!IsFinite(m_Curve[i].time) || !IsFinite(m_Curve[i].value))
            m_Curve.erase(m_Curve.begin() + i);
    InvalidateCache();
}

void AnimationCurve::ScaleTime(float factor)
{
    for (Keyframe& key : m_Curve)
    {
        key.time *= factor;
        key.inSlope /= factor;
        key.outSlope /= factor;
    }
    InvalidateCache();
}

void AnimationCurve::Assign(const Keyframe* begin, const Keyframe* end)
{
    m_Curve.assign(begin, end);
    InvalidateCache();
}

void AnimationCurve::Sort()
{
    std::stable_sort(m_Curve.begin(), m_Curve.end(),
                     [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
    InvalidateCache();
}

std::pair<float, float> AnimationCurve::GetRange() const
{
    return CurveKeyRange(m_Curve);
}

// ---------------------------------------------------------------------------------------------
// Evaluation
// ---------------------------------------------------------------------------------------------

void AnimationCurve::FindSegment(const Cache& hint, float t, int& left, int& right) const
{
    FindCurveSegment(m_Curve.data(), GetKeyCount(), hint.index, t, left, right);
}

void AnimationCurve::CalculateCacheData(Cache& cache, int left, int right, float timeOffset) const
{
    const Keyframe& l = m_Curve[left];
    const Keyframe& r = m_Curve[right];
    cache.index = left;
    cache.start = l.time + timeOffset;
    cache.end = r.time + timeOffset;

    float m1 = l.outSlope;
    float m2 = r.inSlope;
    if (m1 == kInfinity || m2 == kInfinity)
    {
        cache.cubic = cache.quadratic = cache.linear = 0.0f;
        cache.constant = l.value;
        return;
    }
    HermiteCoefficients(l.time, l.value, m1, r.time, r.value, m2, cache.cubic, cache.quadratic);
    cache.linear = m1;
    cache.constant = l.value;
}

void AnimationCurve::SetConstantCache(Cache& cache, int index, float start, float end, float value) const
{
    cache.index = index;
    cache.start = start;
    cache.end = end;
    cache.cubic = cache.quadratic = cache.linear = 0.0f;
    cache.constant = value;
}

float AnimationCurve::EvaluateUncached(float t, const Cache& hint) const
{
    const int count = GetKeyCount();
    if (count == 1)
        return m_Curve[0].value;

    const float first = m_Curve[0].time;
    const float last = m_Curve[count - 1].time;
    if (t < first)
    {
        if (m_PreInfinity == kInfinityClamp)
            t = first;
        else if (m_PreInfinity == kInfinityPingPong)
            t = PingPongTime(t, first, last);
        else
            t = RepeatTime(t, first, last);
    }
    else if (t >= last)
    {
        if (m_PostInfinity == kInfinityClamp)
            t = last;
        else if (m_PostInfinity == kInfinityPingPong)
            t = PingPongTime(t, first, last);
        else
            t = RepeatTime(t, first, last);
    }

    int left, right;
    FindSegment(hint, t, left, right);
    const Keyframe& l = m_Curve[left];
    const Keyframe& r = m_Curve[right];
    float m1 = l.outSlope;
    float m2 = r.inSlope;
    if (m1 == kInfinity || m2 == kInfinity)
        return l.value;

    float dt = r.time - l.time;
    float s = dt != 0.0f ? (t - l.time) / dt : 0.0f;
    float s2 = s * s;
    float s3 = s2 * s;
    return l.value * (2.0f * s3 - 3.0f * s2 + 1.0f) + dt * m1 * (s3 - 2.0f * s2 + s) + dt * m2 * (s3 - s2) +
           r.value * (3.0f * s2 - 2.0f * s3);
}

float AnimationCurve::Evaluate(float t, Cache* externalCache) const
{
    Cache& cache = externalCache ? *externalCache : m_Cache;
    const int count = GetKeyCount();
    if (count == 1)
        return m_Curve[0].value;
    if (t >= cache.start && t < cache.end)
        return cache.Evaluate(t);
    if (count == 0)
        return 0.0f;

    const float first = m_Curve[0].time;
    const float last = m_Curve[count - 1].time;
    if (!IsFinite(first) || !IsFinite(last))
        return 0.0f;
    if (std::isnan(t))
        return t;

    int left, right;
    if (t >= last)
    {
        if (m_PostInfinity != kInfinityClamp && std::isinf(t))
            return std::numeric_limits<float>::quiet_NaN(); // a cycle has no phase at infinity
        if (m_PostInfinity == kInfinityRepeat)
        {
            // Later times of the same repetition hit the cache through the offset.
            float w = ClampNaNLow(RepeatTime(t, first, last), first, last);
            FindSegment(cache, w, left, right);
            CalculateCacheData(cache, left, right, t - w);
        }
        else if (m_PostInfinity == kInfinityClamp)
            SetConstantCache(cache, count - 1, last, kInfinity, m_Curve[count - 1].value);
        else
            return EvaluateUncached(t, cache);
    }
    else if (t < first)
    {
        if (m_PreInfinity != kInfinityClamp && std::isinf(t))
            return std::numeric_limits<float>::quiet_NaN();
        if (m_PreInfinity == kInfinityRepeat)
        {
            float w = ClampNaNLow(RepeatTime(t, first, last), first, last);
            FindSegment(cache, w, left, right);
            CalculateCacheData(cache, left, right, t - w);
        }
        else if (m_PreInfinity == kInfinityClamp)
            SetConstantCache(cache, 0, t - 1000.0f, first, m_Curve[0].value);
        else
            return EvaluateUncached(t, cache);
    }
    else
    {
        FindSegment(cache, t, left, right);
        CalculateCacheData(cache, left, right, 0.0f);
    }
    return cache.Evaluate(t);
}

float AnimationCurve::EvaluateClamp(float t, Cache* externalCache) const
{
    Cache& cache = externalCache ? *externalCache : m_ClampCache;
    const int count = GetKeyCount();
    if (count == 1)
        return m_Curve[0].value;
    if (t >= cache.start && t < cache.end)
        return cache.Evaluate(t);
    if (count == 0)
        return 0.0f;

    if (std::isnan(t))
        return t;
    const float first = m_Curve[0].time;
    const float last = m_Curve[count - 1].time;
    if (t > last)
        SetConstantCache(cache, count - 1, last, kInfinity, m_Curve[count - 1].value);
    else if (t < first)
        SetConstantCache(cache, 0, t - 1000.0f, first, m_Curve[0].value);
    else
    {
        int left, right;
        FindSegment(cache, t, left, right);
        CalculateCacheData(cache, left, right, 0.0f);
    }
    return cache.Evaluate(t);
}
