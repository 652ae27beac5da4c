#pragma once
// KeyedVectorCurve: a curve of several components keyed under one time (Vector3Curve: three,
// QuaternionCurve: four), evaluated clamped to the key range as cubic Hermite segments per
// component. An out slope of +infinity on a key (or in slope on the next key) makes a component
// step; QuaternionCurve steps all four components when any one slope is +infinity.
//
//     Vector3Curve positions;
//     positions.AddKey(Vector3Curve::Key(0.0f, Vector3f(0, 0, 0)));
//     positions.AddKey(Vector3Curve::Key(1.0f, Vector3f(0, 2, 0)));
//     Vector3f p = positions.Evaluate(0.25f);

#include <cstdint>
#include <utility>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"

template<class T, int kComponents, bool kStepAllComponents>
class KeyedVectorCurve
{
public:
    struct Key
    {
        float time;
        T value;
        T inSlope;
        T outSlope;

        Key() = default;
        // Both slopes zero.
        Key(float inTime, const T& inValue);
        Key(float inTime, const T& inValue, const T& inIn, const T& inOut)
            : time(inTime), value(inValue), inSlope(inIn), outSlope(inOut)
        {
        }
    };

    struct Cache
    {
        int32_t index;
        float start;
        float end;
        T cubic;
        T quadratic;
        T linear;
        T constant;

        Cache() { Invalidate(); }
        void Invalidate();
        T Evaluate(float time) const;
    };

    typedef dynamic_array<Key> Keys;

    KeyedVectorCurve() : m_Curve(kMemDynamicArray) {}

    // Clamped evaluation; uses the given cache, else the curve's second cache. No keys: zero
    // (the identity for quaternions); a NaN time: NaN in every component.
    T Evaluate(float time, Cache* cache = nullptr) const;

    // Inserts in time order; -1 (nothing inserted) when a key has exactly that time.
    int AddKey(const Key& key);
    void Assign(const Key* begin, const Key* end);
    std::pair<float, float> GetRange() const;
    int GetKeyCount() const { return static_cast<int>(m_Curve.size()); }
    const Key& GetKey(int index) const { return m_Curve[index]; }
    const Keys& GetKeys() const { return m_Curve; }
    void InvalidateCache() const;

private:
    void FindSegment(const Cache& hint, float time, int& left, int& right) const;
    void FillCache(Cache& cache, int left, int right) const;
    void SetConstantCache(Cache& cache, int index, float start, float end, const T& value) const;

    mutable Cache m_Cache;
    mutable Cache m_ClampCache;
    Keys m_Curve;
};

typedef KeyedVectorCurve<Vector3f, 3, false> Vector3Curve;
typedef KeyedVectorCurve<Quaternionf, 4, true> QuaternionCurve;

extern template class KeyedVectorCurve<Vector3f, 3, false>;
extern template class KeyedVectorCurve<Quaternionf, 4, true>;
