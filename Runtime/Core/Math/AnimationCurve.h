#pragma once
// AnimationCurve: a keyframed float curve evaluated as cubic Hermite segments. Keys are sorted by
// time with unique times; the segment last evaluated is cached as a polynomial, so that nearby
// times cost one polynomial evaluation. Before the first and after the last key the infinity
// modes apply (0 ping-pong, 1 repeat, 2 clamp, 3 repeat through the uncached path).
//
//     AnimationCurve curve;                          // no keys, clamp at both ends
//     curve.AddKey(Keyframe(0.0f, 0.0f));
//     curve.AddKeyAutoTangents(1.0f, 1.0f);
//     float v = curve.Evaluate(0.5f);
//     AnimationCurve::Cache perThread;               // several threads: one cache each
//     float w = curve.Evaluate(0.5f, &perThread);
//
// Evaluation writes the cache it uses: share one curve between threads only with external caches.
// A NaN time gives NaN; so does an infinite time under ping-pong or repeat.

#include <cstdint>
#include <utility>

#include "Runtime/Core/Containers/dynamic_array.h"

struct Keyframe
{
    float time;
    float value;
    float inSlope;
    float outSlope;

    // Serialized as "Keyframe": "time", "value", "inSlope", "outSlope" (version 2).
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

    Keyframe() = default;
    Keyframe(float inTime, float inValue) : time(inTime), value(inValue), inSlope(0.0f), outSlope(0.0f) {}
    Keyframe(float inTime, float inValue, float inIn, float inOut)
        : time(inTime), value(inValue), inSlope(inIn), outSlope(inOut)
    {
    }
    bool operator==(const Keyframe& o) const
    {
        return time == o.time && value == o.value && inSlope == o.inSlope && outSlope == o.outSlope;
    }
};

// Infinity mode codes as stored in "m_PreInfinity" / "m_PostInfinity".
enum CurveInfinityMode : int32_t
{
    kInfinityPingPong = 0,
    kInfinityRepeat = 1,
    kInfinityClamp = 2,
    kInfinityDefault = 3,
};

class AnimationCurve
{
public:
    // One segment as value = constant + u·(linear + u·(quadratic + u·cubic)), u = time - start,
    // valid for start <= time < end.
    struct Cache
    {
        int32_t index;
        float start;
        float end;
        float cubic;
        float quadratic;
        float linear;
        float constant;

        Cache() { Invalidate(); }
        // index 0, start +infinity: no time hits.
        void Invalidate();
        float Evaluate(float time) const;
    };

    typedef dynamic_array<Keyframe> Keyframes;

    AnimationCurve();

    // Value with the infinity modes; uses the given cache, else the curve's evaluation cache.
    float Evaluate(float time, Cache* cache = nullptr) const;
    // Value clamped to the key range; uses the given cache, else the curve's clamp cache.
    float EvaluateClamp(float time, Cache* cache = nullptr) const;

    // Inserts in time order; the index, or -1 (nothing inserted) when a key has exactly that time.
    int AddKey(const Keyframe& key);
    // AddKey with zero slopes, then smooths the new key and its neighbours.
    int AddKeyAutoTangents(float time, float value);
    // Sets both slopes of key index from its neighbours; weight -1 … 1 leans left or right.
    void SmoothTangents(int index, float weight);
    // Each key's out slope and the next key's in slope become the straight line between them.
    void SetTangentsLinear();
    // Keys (0, value) and (1, value), all slopes 0.
    void SetConstant(float value);
    // Keys (0, 0) with out slope 1 and (1, 1) with in slope 1, the outer slopes 0.
    void SetLinearRamp();
    // Removes keys [first, last).
    void EraseKeys(int first, int last);
    // Removes keys whose time or value is infinite or NaN.
    void RemoveInvalidKeys();
    // Times multiplied by factor, slopes divided by it.
    void ScaleTime(float factor);

    // Replaces the keys as given (no sorting); see Sort.
    void Assign(const Keyframe* begin, const Keyframe* end);
    // Stable sort by time.
    void Sort();

    // (first key time, last key time), or (+infinity, -infinity) without keys.
    std::pair<float, float> GetRange() const;

    int GetKeyCount() const { return static_cast<int>(m_Curve.size()); }
    const Keyframe& GetKey(int index) const
    {
        QUELLIN_ASSERT(index >= 0 && index < GetKeyCount(), "AnimationCurve::GetKey: index outside the keys");
        return m_Curve[index];
    }
    const Keyframes& GetKeys() const { return m_Curve; }
    // Direct edits must keep the keys sorted and then call InvalidateCache.
    Keyframes& GetKeysForEdit() { return m_Curve; }
    void InvalidateCache() const;

    // Serialized as "AnimationCurve" (version 2): "m_Curve", "m_PreInfinity", "m_PostInfinity",
    // "m_RotationOrder", each marked hidden (meta flag 1); reading resets both caches.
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

    // Script wrap modes 0-4 map to the codes 3, 2, 1, 2, 0; any other value to clamp (2).
    void SetPreInfinity(int wrapMode);
    void SetPostInfinity(int wrapMode);
    static int32_t WrapModeToInfinityCode(int wrapMode);
    // The stored codes, as serialized.
    int32_t GetPreInfinityCode() const { return m_PreInfinity; }
    int32_t GetPostInfinityCode() const { return m_PostInfinity; }
    void SetPreInfinityCode(int32_t code);
    void SetPostInfinityCode(int32_t code);
    int32_t GetRotationOrder() const { return m_RotationOrder; }
    void SetRotationOrder(int32_t order) { m_RotationOrder = order; }

    // The segment from key left to key right as cache: start and end shifted by timeOffset, the
    // Hermite cubic in powers of the time since key left; a stepped key (out or in slope
    // +infinity) gives the constant value of key left.
    void CalculateCacheData(Cache& cache, int left, int right, float timeOffset) const;

private:
    void FindSegment(const Cache& hint, float time, int& left, int& right) const;
    void ReplaceKeys(const Keyframe& first, const Keyframe& second);
    void SetConstantCache(Cache& cache, int index, float start, float end, float value) const;
    float EvaluateUncached(float time, const Cache& hint) const;

    mutable Cache m_Cache;
    mutable Cache m_ClampCache;
    Keyframes m_Curve;
    int32_t m_PreInfinity;
    int32_t m_PostInfinity;
    int32_t m_RotationOrder;
};
