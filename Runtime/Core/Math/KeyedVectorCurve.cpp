#include "Runtime/Core/Math/KeyedVectorCurve.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/CurveSegment.h"

namespace
{
const float kInfinity = std::numeric_limits<float>::infinity();

template<class T>
T EmptyCurveValue();
template<>
Vector3f EmptyCurveValue<Vector3f>()
{
    return Vector3f::zero();
}
template<>
Quaternionf EmptyCurveValue<Quaternionf>()
{
    return Quaternionf::identity();
}

template<class T, int N>
T Filled(float value)
{
    T v;
    for (int i = 0; i < N; ++i)
        v[i] = value;
    return v;
}

template<class T, int N>
T Zero()
{
    return Filled<T, N>(0.0f);
}
}

template<class T, int N, bool kStepAll>
KeyedVectorCurve<T, N, kStepAll>::Key::Key(float inTime, const T& inValue)
    : time(inTime), value(inValue), inSlope(Zero<T, N>()), outSlope(Zero<T, N>())
{
}

template<class T, int N, bool kStepAll>
void KeyedVectorCurve<T, N, kStepAll>::Cache::Invalidate()
{
    index = 0;
    start = kInfinity;
    end = -kInfinity;
    cubic = quadratic = linear = constant = Zero<T, N>();
}

template<class T, int N, bool kStepAll>
T KeyedVectorCurve<T, N, kStepAll>::Cache::Evaluate(float time) const
{
    float u = time - start;
    T result;
    for (int i = 0; i < N; ++i)
        result[i] = EvaluateCurvePolynomial(u, cubic[i], quadratic[i], linear[i], constant[i]);
    return result;
}

template<class T, int N, bool kStepAll>
void KeyedVectorCurve<T, N, kStepAll>::InvalidateCache() const
{
    m_Cache.Invalidate();
    m_ClampCache.Invalidate();
}

template<class T, int N, bool kStepAll>
int KeyedVectorCurve<T, N, kStepAll>::AddKey(const Key& key)
{
    InvalidateCache();
    return InsertCurveKey(m_Curve, key);
}

template<class T, int N, bool kStepAll>
void KeyedVectorCurve<T, N, kStepAll>::Assign(const Key* begin, const Key* end)
{
    m_Curve.assign(begin, end);
    InvalidateCache();
}

template<class T, int N, bool kStepAll>
std::pair<float, float> KeyedVectorCurve<T, N, kStepAll>::GetRange() const
{
    return CurveKeyRange(m_Curve);
}

template<class T, int N, bool kStepAll>
void KeyedVectorCurve<T, N, kStepAll>::FindSegment(const Cache& hint, float t, int& left, int& right) const
{
    FindCurveSegment(m_Curve.data(), GetKeyCount(), hint.index, t, left, right);
}

template<class T, int N, bool kStepAll>
void KeyedVectorCurve<T, N, kStepAll>::FillCache(Cache& cache, int left, int right) const
{
    const Key& l = m_Curve[left];
    const Key& r = m_Curve[right];
    cache.index = left;
    cache.start = l.time;
    cache.end = r.time;

    bool anyStep = false;
    if (kStepAll)
        for (int i = 0; i < N; ++i)
            anyStep = anyStep || l.outSlope[i] == kInfinity || r.inSlope[i] == kInfinity;

    for (int i = 0; i < N; ++i)
    {
        float m1 = l.outSlope[i];
        float m2 = r.inSlope[i];
        if (anyStep || m1 == kInfinity || m2 == kInfinity)
        {
            cache.cubic[i] = cache.quadratic[i] = cache.linear[i] = 0.0f;
            cache.constant[i] = l.value[i];
            continue;
        }
        HermiteCoefficients(l.time, l.value[i], m1, r.time, r.value[i], m2, cache.cubic[i], cache.quadratic[i]);
        cache.linear[i] = m1;
        cache.constant[i] = l.value[i];
    }
}

template<class T, int N, bool kStepAll>
void KeyedVectorCurve<T, N, kStepAll>::SetConstantCache(Cache& cache, int index, float start, float end,
                                                        const T& value) const
{
    cache.index = index;
    cache.start = start;
    cache.end = end;
    cache.cubic = cache.quadratic = cache.linear = Zero<T, N>();
    cache.constant = value;
}

template<class T, int N, bool kStepAll>
T KeyedVectorCurve<T, N, kStepAll>::EvaluateInRange(Cache& cache, float t) const
{
    const int count = GetKeyCount();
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
        FillCache(cache, left, right);
    }
    return cache.Evaluate(t);
}

template<class T, int N, bool kStepAll>
T KeyedVectorCurve<T, N, kStepAll>::EvaluateClamp(float t, Cache* externalCache) const
{
    Cache& cache = externalCache ? *externalCache : m_ClampCache;
    const int count = GetKeyCount();
    if (count == 1)
        return m_Curve[0].value;
    if (t >= cache.start && t < cache.end)
        return cache.Evaluate(t);
    if (count == 0)
        return EmptyCurveValue<T>();
    if (std::isnan(t))
        return Filled<T, N>(t);
    return EvaluateInRange(cache, t);
}

template<class T, int N, bool kStepAll>
float KeyedVectorCurve<T, N, kStepAll>::WrapIntoKeys(float t, float first, float last) const
{
    const int32_t mode = t < first ? m_PreInfinity : (t > last ? m_PostInfinity : kInfinityClamp);
    if (mode == kInfinityClamp || !(last > first))
        return std::min(std::max(t, first), last);
    const float w = mode == kInfinityPingPong ? PingPongTime(t, first, last) : RepeatTime(t, first, last);
    return std::min(std::max(w, first), last);
}

template<class T, int N, bool kStepAll>
T KeyedVectorCurve<T, N, kStepAll>::Evaluate(float t, Cache* externalCache) const
{
    Cache& cache = externalCache ? *externalCache : m_Cache;
    const int count = GetKeyCount();
    if (count == 1)
        return m_Curve[0].value;
    if (count == 0)
        return EmptyCurveValue<T>();
    if (std::isnan(t))
        return Filled<T, N>(t);
    const float first = m_Curve[0].time;
    const float last = m_Curve[count - 1].time;
    if (std::isinf(t) &&
        ((t < first && m_PreInfinity != kInfinityClamp) || (t > last && m_PostInfinity != kInfinityClamp)))
        return Filled<T, N>(std::numeric_limits<float>::quiet_NaN()); // a cycle has no phase at infinity
    const float w = WrapIntoKeys(t, first, last);
    if (w >= cache.start && w < cache.end)
        return cache.Evaluate(w);
    return EvaluateInRange(cache, w);
}

template class KeyedVectorCurve<Vector3f, 3, false>;
template class KeyedVectorCurve<Quaternionf, 4, true>;
