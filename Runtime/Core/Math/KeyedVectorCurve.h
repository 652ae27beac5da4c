#pragma once
// KeyedVectorCurve: a curve of several components keyed under one time (KeyedVector3Curve:
// three, KeyedQuaternionCurve: four), evaluated as cubic Hermite segments per component. An out
// slope of +infinity on a key (or in slope on the next key) makes a component step;
// KeyedQuaternionCurve steps all four components when any one slope is +infinity. Before the
// first and after the last key the infinity modes of AnimationCurve apply (0 ping-pong, 1 repeat,
// 2 clamp, 3 repeat); EvaluateClamp ignores them. Each kind of evaluation has its own cache.
//
//     KeyedVector3Curve positions;
//     positions.AddKey(KeyedVector3Curve::Key(0.0f, Vector3f(0, 0, 0)));
//     positions.AddKey(KeyedVector3Curve::Key(1.0f, Vector3f(0, 2, 0)));
//     Vector3f p = positions.EvaluateClamp(0.25f);
//
// Stored as "AnimationCurve" (version 2) with "Keyframe" keys of 40 (Vector3f) or 52
// (Quaternionf) bytes, whose in-memory layout is the stored one, so a native read takes the keys
// as one block.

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

        // "Keyframe" (version 2): "time", "value", "inSlope", "outSlope".
        static const char* GetTypeString() { return "Keyframe"; }
        static constexpr bool MightContainPPtr() { return false; }
        static constexpr bool AllowTransferOptimization() { return true; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.SetVersion(2);
            transfer.Transfer(time, "time");
            transfer.Transfer(value, "value");
            transfer.Transfer(inSlope, "inSlope");
            transfer.Transfer(outSlope, "outSlope");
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

    KeyedVectorCurve() : m_Curve(kMemDynamicArray), m_PreInfinity(2), m_PostInfinity(2), m_RotationOrder(4) {}

    // Evaluation with the infinity modes; uses the given cache, else the curve's first cache.
    // No keys: zero (the identity for quaternions); a NaN time: NaN in every component; an
    // infinite time outside the keys under ping-pong or repeat: NaN.
    T Evaluate(float time, Cache* cache = nullptr) const;
    // Evaluation clamped to the key range; uses the given cache, else the curve's second cache.
    T EvaluateClamp(float time, Cache* cache = nullptr) const;

    // Inserts in time order; -1 (nothing inserted) when a key has exactly that time.
    int AddKey(const Key& key);
    void Assign(const Key* begin, const Key* end);
    std::pair<float, float> GetRange() const;
    int GetKeyCount() const { return static_cast<int>(m_Curve.size()); }
    const Key& GetKey(int index) const { return m_Curve[index]; }
    const Keys& GetKeys() const { return m_Curve; }
    void InvalidateCache() const;

    // The stored infinity codes (CurveInfinityMode values) and rotation order.
    int32_t GetPreInfinityCode() const { return m_PreInfinity; }
    int32_t GetPostInfinityCode() const { return m_PostInfinity; }
    void SetPreInfinityCode(int32_t code) { m_PreInfinity = code; }
    void SetPostInfinityCode(int32_t code) { m_PostInfinity = code; }
    int32_t GetRotationOrder() const { return m_RotationOrder; }
    void SetRotationOrder(int32_t order) { m_RotationOrder = order; }

    // "AnimationCurve" (version 2): "m_Curve", "m_PreInfinity", "m_PostInfinity",
    // "m_RotationOrder", each hidden (meta flag 1); reading resets both caches.
    static const char* GetTypeString() { return "AnimationCurve"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_Curve, "m_Curve", 0x1);
        transfer.Transfer(m_PreInfinity, "m_PreInfinity", 0x1);
        transfer.Transfer(m_PostInfinity, "m_PostInfinity", 0x1);
        transfer.Transfer(m_RotationOrder, "m_RotationOrder", 0x1);
        if (transfer.IsReading())
            InvalidateCache();
    }

private:
    // The time mapped into the key range by the infinity modes (first <= result <= last).
    float WrapIntoKeys(float time, float first, float last) const;
    T EvaluateInRange(Cache& cache, float time) const;
    void FindSegment(const Cache& hint, float time, int& left, int& right) const;
    void FillCache(Cache& cache, int left, int right) const;
    void SetConstantCache(Cache& cache, int index, float start, float end, const T& value) const;

    mutable Cache m_Cache;
    mutable Cache m_ClampCache;
    Keys m_Curve;
    int32_t m_PreInfinity;
    int32_t m_PostInfinity;
    int32_t m_RotationOrder;
};

typedef KeyedVectorCurve<Vector3f, 3, false> KeyedVector3Curve;
typedef KeyedVectorCurve<Quaternionf, 4, true> KeyedQuaternionCurve;
static_assert(sizeof(KeyedVector3Curve::Key) == 40, "Vector3f keys are stored as 40 bytes");
static_assert(sizeof(KeyedQuaternionCurve::Key) == 52, "Quaternionf keys are stored as 52 bytes");

extern template class KeyedVectorCurve<Vector3f, 3, false>;
extern template class KeyedVectorCurve<Quaternionf, 4, true>;
