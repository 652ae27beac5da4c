#include "Runtime/Core/Math/KeyedVectorCurve.h"

#include <algorithm>
#include <cmath>
#include <limits>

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
T Zero()
{
    T v;
    for (int i = 0; i < N; ++i)
        v[i] = 0.0f;
    return v;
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
    {
        if (cubic[i] == 0.0f && quadratic[i] == 0.0f && linear[i] == 0.0f)
            result[i] = constant[i];  // constant even for infinite times
        else
            result[i] = constant[i] + u * (linear[i] + u * (quadratic[i] + u * cubic[i]));
    }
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
    Key* position = std::lower_bound(m_Curve.begin(), m_Curve.end(), key,
                                     [](const Key& a, const Key& b) { return a.time < b.time; });
    if (position != m_Curve.end() && position->time == key.time)
        return -1;
    int index = static_cast<int>(position - m_Curve.begin());
    m_Curve.insert(position, key);
    return index;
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
    if (m_Curve.empty())
        return std::make_pair(kInfinity, -kInfinity);
    return std::make_pair(m_Curve.front().time, m_Curve.back().time);
}

template<class T, int N, bool kStepAll>
void KeyedVectorCurve<T, N, kStepAll>::FindSegment(const Cache& hint, float t, int& left, int& right) const
{
    const int count = GetKeyCount();
    const int h = hint.index;
    if (h >= 0 && h < count)
    {
        if (t > m_Curve[h].time)
        {
            for (int i = 0; i < 3; ++i)
                if (h + i + 1 < count && t < m_Curve[h + i + 1].time)
                {
                    left = h + i;
                    right = std::min(count - 1, h + i + 1);
                    return;
                }
        }
        else
        {
            for (int i = 0; i < 3; ++i)
                if (h - i >= 0 && t >= m_Curve[h - i].time)
                {
                    left = h - i;
                    right = std::min(count - 1, h - i + 1);
                    return;
                }
        }
    }
    const Key* p = std::upper_bound(m_Curve.begin(), m_Curve.end(), t,
                                    [](float time, const Key& k) { return time < k.time; });
    int position = static_cast<int>(p - m_Curve.begin());
    left = std::max(position - 1, 0);
    right = std::min(position, count - 1);
}

template<class T, int N, bool kStepAll>
void KeyedVectorCurve<T, N, kStepAll>::FillCache(Cache& cache, int left, int right) const
{
    const Key& l = m_Curve[left];
    const Key& r = m_Curve[right];
    cache.index = left;
    cache.start = l.time;
    cache.end = r.time;

    float dt = std::max(r.time - l.time, 0.0001f);
    float dt2 = dt * dt;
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
        float dy = r.value[i] - l.value[i];
        cache.cubic[i] = (m1 * dt + m2 * dt - 2.0f * dy) / (dt2 * dt);
        cache.quadratic[i] = (3.0f * dy - 2.0f * m1 * dt - m2 * dt) / dt2;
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
T KeyedVectorCurve<T, N, kStepAll>::Evaluate(float t, Cache* externalCache) const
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
    {
        T nan;
        for (int i = 0; i < N; ++i)
            nan[i] = t;
        return nan;
    }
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

template class KeyedVectorCurve<Vector3f, 3, false>;
template class KeyedVectorCurve<Quaternionf, 4, true>;
