#pragma once
// Pieces shared by the keyed curves (AnimationCurve, KeyedVectorCurve): sorted key insertion, the
// search for the segment around a time, and one component of a cubic Hermite segment as the
// polynomial constant + u·(linear + u·(quadratic + u·cubic)). Only the curve sources include it.
//
//     int left, right;
//     FindCurveSegment(keys.data(), count, cache.index, time, left, right);
//     HermiteCoefficients(l.time, l.value, l.outSlope, r.time, r.value, r.inSlope, cubic, quadratic);

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

// Inserts key in time order; its index, or -1 (nothing inserted) when a key has exactly that time.
template<class Keys, class Key>
int InsertCurveKey(Keys& keys, const Key& key)
{
    Key* position =
        std::lower_bound(keys.begin(), keys.end(), key, [](const Key& a, const Key& b) { return a.time < b.time; });
    if (position != keys.end() && position->time == key.time)
        return -1;
    int index = static_cast<int>(position - keys.begin());
    keys.insert(position, key);
    return index;
}

// (first key time, last key time), or (+infinity, -infinity) without keys.
template<class Keys>
std::pair<float, float> CurveKeyRange(const Keys& keys)
{
    if (keys.empty())
        return std::make_pair(std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity());
    return std::make_pair(keys.front().time, keys.back().time);
}

// The keys [left, right] around t (count >= 1). Up to three segments either side of the hint key
// are tried before a binary search; before the first key left = right = 0, after the last both
// are the last key.
template<class Key>
void FindCurveSegment(const Key* keys, int count, int hint, float t, int& left, int& right)
{
    const int h = hint;
    if (h >= 0 && h < count)
    {
        if (t > keys[h].time)
        {
            for (int i = 0; i < 3; ++i)
                if (h + i + 1 < count && t < keys[h + i + 1].time)
                {
                    left = h + i;
                    right = std::min(count - 1, h + i + 1);
                    return;
                }
        }
        else
        {
            for (int i = 0; i < 3; ++i)
                if (h - i >= 0 && t >= keys[h - i].time)
                {
                    left = h - i;
                    right = std::min(count - 1, h - i + 1);
                    return;
                }
        }
    }

    const Key* p = std::upper_bound(keys, keys + count, t, [](float time, const Key& k) { return time < k.time; });
    int position = static_cast<int>(p - keys);
    left = std::max(position - 1, 0);
    right = std::min(position, count - 1);
}

// Cubic and quadratic coefficients of the segment from (t0, v0) leaving with slope m1 to (t1, v1)
// arriving with slope m2; the linear coefficient is m1 and the constant v0. Segments shorter than
// 0.0001 are taken as that long.
inline void HermiteCoefficients(float t0, float v0, float m1, float t1, float v1, float m2, float& cubic,
                                float& quadratic)
{
    float dt = std::max(t1 - t0, 0.0001f);
    float dt2 = dt * dt;
    float dy = v1 - v0;
    cubic = (m1 * dt + m2 * dt - 2.0f * dy) / (dt2 * dt);
    quadratic = (3.0f * dy - 2.0f * m1 * dt - m2 * dt) / dt2;
}

// The segment polynomial at u = time - start. A constant segment answers its value even for
// infinite times (u · 0 would be NaN there).
inline float EvaluateCurvePolynomial(float u, float cubic, float quadratic, float linear, float constant)
{
    if (cubic == 0.0f && quadratic == 0.0f && linear == 0.0f)
        return constant;
    return constant + u * (linear + u * (quadratic + u * cubic));
}

// Time wrapped into [first, last) by whole repetitions.
inline float RepeatTime(float t, float first, float last)
{
    float range = last - first;
    return first + ((t - first) - range * std::floor((t - first) / range));
}

// Time running forward and back between first and last.
inline float PingPongTime(float t, float first, float last)
{
    float range = last - first;
    float v = (t - first) - 2.0f * range * std::floor((t - first) / (2.0f * range)) - range;
    return first + (range - std::fabs(v));
}
