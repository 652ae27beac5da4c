#include "Runtime/Animation/Torvik/MotionOutput.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "Runtime/Animation/Torvik/Names.h"
#include "Runtime/Core/Utilities/CRC32.h"

namespace torvik
{
namespace
{
const xform kIdentity;

// The accumulator's state before its first input: zero translation and rotation, unit scale.
void ClearX(xform& x)
{
    x.t = float3(0, 0, 0);
    x.q = float4(0, 0, 0, 0);
    x.s = float3(1, 1, 1);
}

float BlendSign(const float4& a, const float4& b)
{
    return std::signbit(dot(a, b)) ? -1.0f : 1.0f;
}

void BlendX(xform& a, const xform& b, float w)
{
    a.t = a.t + b.t * w;
    a.q = a.q + b.q * (BlendSign(b.q, a.q) * w);
}

void FinishRotation(xform& x, float missing)
{
    x.q = normalize(x.q + float4(0, 0, 0, missing));
}

void LerpX(xform& a, const xform& b, float w)
{
    a.t = a.t + (b.t - a.t) * w;
    a.s = a.s + (b.s - a.s) * w;
    const float4 q = b.q * BlendSign(a.q, b.q);
    a.q = normalize(a.q + (q - a.q) * w);
}

float4 Lerp(const float4& a, const float4& b, float w)
{
    return a + (b - a) * w;
}

struct Selection
{
    bool body, target, leftFoot, rightFoot, pivot;
};

Selection Select(bool rootMotion, bool humanoid, const HumanPoseMask& mask)
{
    const bool root = mask.test(HumanPoseMask::kRootBit);
    return Selection{rootMotion || (humanoid && root), humanoid && root,
                     humanoid && mask.test(HumanPoseMask::kLeftFootBit),
                     humanoid && mask.test(HumanPoseMask::kRightFootBit), humanoid};
}
} // namespace

void MotionOutputReset(MotionOutput& m)
{
    m.dt = 0;
    m.velocity = float4(0, 0, 0, 0);
    m.angularVelocity = float4(0, 0, 0, 0);
    for (xform* x : {&m.rootX, &m.motionX, &m.motionStartX, &m.motionStopX, &m.leftFootX, &m.rightFootX, &m.targetX})
    {
        *x = kIdentity;
        x->s.unused = 1.0f;
    }
    m.leftFootSpeedT = m.leftFootSpeedQ = m.rightFootSpeedT = m.rightFootSpeedQ = 0;
    m.gravityWeight = 0;
    m.pivotWeight = 0;
}

void MotionOutputClear(MotionOutput& m)
{
    m.velocity = float4(0, 0, 0, 0);
    m.angularVelocity = float4(0, 0, 0, 0);
    for (xform* x : {&m.rootX, &m.motionX, &m.motionStartX, &m.motionStopX, &m.leftFootX, &m.rightFootX, &m.targetX})
    {
        ClearX(*x);
        x->s.unused = 1.0f;
    }
    m.leftFootSpeedT = m.leftFootSpeedQ = m.rightFootSpeedT = m.rightFootSpeedQ = 0;
    m.gravityWeight = 0;
    m.pivotWeight = 0;
}

namespace
{
// Applies the operations to every selected part of a from b: vector to the velocities, scalar
// to the gravity and pivot weights, transform to the transforms, speed to the foot speeds.
template<class Vector, class Scalar, class Transform, class Speed>
void CombineSelected(MotionOutput& a, const MotionOutput& b, const Selection& s, Vector vector, Scalar scalar,
                     Transform transform, Speed speed)
{
    if (s.body)
    {
        a.velocity = vector(a.velocity, b.velocity);
        a.angularVelocity = vector(a.angularVelocity, b.angularVelocity);
        a.gravityWeight = scalar(a.gravityWeight, b.gravityWeight);
        transform(a.rootX, b.rootX);
        transform(a.motionX, b.motionX);
        transform(a.motionStartX, b.motionStartX);
        transform(a.motionStopX, b.motionStopX);
    }
    if (s.target)
        transform(a.targetX, b.targetX);
    if (s.leftFoot)
    {
        transform(a.leftFootX, b.leftFootX);
        a.leftFootSpeedT = speed(a.leftFootSpeedT, b.leftFootSpeedT);
        a.leftFootSpeedQ = speed(a.leftFootSpeedQ, b.leftFootSpeedQ);
    }
    if (s.rightFoot)
    {
        transform(a.rightFootX, b.rightFootX);
        a.rightFootSpeedT = speed(a.rightFootSpeedT, b.rightFootSpeedT);
        a.rightFootSpeedQ = speed(a.rightFootSpeedQ, b.rightFootSpeedQ);
    }
    if (s.pivot)
        a.pivotWeight = scalar(a.pivotWeight, b.pivotWeight);
}

float Larger(float a, float b)
{
    return std::max(a, b);
}
} // namespace

void MotionOutputBlend(MotionOutput& a, const MotionOutput& b, bool rootMotion, bool humanoid,
                       const HumanPoseMask& mask, float w)
{
    CombineSelected(
        a, b, Select(rootMotion, humanoid, mask), [w](const float4& x, const float4& y) { return x + y * w; },
        [w](float x, float y) { return x + w * y; }, [w](xform& x, const xform& y) { BlendX(x, y, w); }, Larger);
}

void MotionOutputBlendEnd(MotionOutput& a, bool rootMotion, bool humanoid, const HumanPoseMask& mask, float total)
{
    const Selection s = Select(rootMotion, humanoid, mask);
    const float missing = std::clamp(1.0f - total, 0.0f, 1.0f);
    if (s.body)
    {
        if (total > 0.0f)
            a.gravityWeight /= total;
        for (xform* x : {&a.rootX, &a.motionX, &a.motionStartX, &a.motionStopX})
            FinishRotation(*x, missing);
    }
    if (s.target)
        FinishRotation(a.targetX, missing);
    if (s.leftFoot)
        FinishRotation(a.leftFootX, missing);
    if (s.rightFoot)
        FinishRotation(a.rightFootX, missing);
    if (s.pivot && total > 0.0f)
        a.pivotWeight /= total;
}

void MotionOutputCopy(MotionOutput& a, const MotionOutput& b, bool rootMotion, bool humanoid, const HumanPoseMask& mask)
{
    auto take = [](auto, auto y) { return y; };
    CombineSelected(
        a, b, Select(rootMotion, humanoid, mask), take, take, [](xform& x, const xform& y) { x = y; }, take);
}

void MotionOutputBlendLayer(MotionOutput& a, const MotionOutput& b, bool rootMotion, bool humanoid,
                            const HumanPoseMask& mask, float w)
{
    if (w >= 1.0f)
    {
        MotionOutputCopy(a, b, rootMotion, humanoid, mask);
        return;
    }
    CombineSelected(
        a, b, Select(rootMotion, humanoid, mask), [w](const float4& x, const float4& y) { return Lerp(x, y, w); },
        [w](float x, float y) { return x + w * (y - x); }, [w](xform& x, const xform& y) { LerpX(x, y, w); }, Larger);
}

float3 MotionDeltaTranslation(const MotionOutput& m)
{
    return float3(m.velocity.x * m.dt, m.velocity.y * m.dt, m.velocity.z * m.dt);
}

float4 QuatFromAxisAngle(const MotionOutput& m)
{
    const float3 v(m.angularVelocity.x * m.dt, m.angularVelocity.y * m.dt, m.angularVelocity.z * m.dt);
    const float lengthSquared = dot(v, v);
    if (!(lengthSquared > 0.0f))
        return quatIdentity();
    const float inverseAngle = math::rsqrt(lengthSquared);
    const float half = 0.5f / inverseAngle;
    const float s = math::sin(half) * inverseAngle;
    return float4(v.x * s, v.y * s, v.z * s, math::cos(half));
}

xform MotionDeltaX(const MotionOutput& m)
{
    return xform(MotionDeltaTranslation(m), QuatFromAxisAngle(m), float3(1, 1, 1));
}

float3 ComputeAngularVelocity(const float4& quaternion)
{
    const float4 q = normalize(quaternion);
    const float rr = q.x * q.x + q.y * q.y + q.z * q.z;
    if (!(rr > 0.0f))
        return float3(0, 0, 0);
    const float r = std::sqrt(rr);
    // The half angle from both parts of the quaternion: taking |w| as sqrt(1 - rr) cancels
    // catastrophically near a half turn, where rr is within rounding of 1.
    const float half = math::atan2(r, std::fabs(q.w));
    const float scale = 2.0f * half / r;
    return float3(q.x * scale, q.y * scale, q.z * scale);
}

void ComputeVelocities(MotionOutput& m, const xform& delta)
{
    if (m.dt == 0.0f)
    {
        m.velocity = float4(0, 0, 0, 0);
        m.angularVelocity = float4(0, 0, 0, 0);
        return;
    }
    const float inverse = 1.0f / m.dt;
    m.velocity = float4(delta.t.x * inverse, delta.t.y * inverse, delta.t.z * inverse, 0);
    const float3 w = ComputeAngularVelocity(delta.q) * inverse;
    m.angularVelocity = float4(w.x, w.y, w.z, 0);
}

HumanPoseMask FullHumanPoseMask()
{
    HumanPoseMask mask;
    mask.words[0] = mask.words[1] = 0xFFFFFFFFu;
    mask.words[2] = 3u;
    return mask;
}

float4 GoalTargetRotation(int32_t goal)
{
    switch (goal)
    {
        case 0:
        case 1: return float4(0.5f, -0.5f, 0.5f, 0.5f);
        case 2: return float4(0.70710677f, 0, 0.70710677f, 0);
        case 3: return float4(0, 0.70710677f, 0, 0.70710677f);
        default: return quatIdentity();
    }
}

int32_t TranslationDoFBone(int32_t index)
{
    static const int32_t kBones[] = {7, 8, 9, 1, 2, 11, 12};
    return index >= 0 && index < 7 ? kBones[index] : -1;
}

float ComputeLoopTime(bool loop, float& phase, float& cycle, bool wrap, float t, float startTime, float stopTime,
                      float cycleOffset, float direction)
{
    const float clamped = std::min(std::max(t, 0.0f), 1.0f);
    float whole;
    const float fraction = std::modf(t + cycleOffset, &whole);
    cycle = loop ? whole : 0.0f;
    phase = loop ? fraction : clamped;
    if (loop && wrap)
        phase += 1.0f;
    if (std::signbit(direction))
        phase = 1.0f - phase;
    return startTime + (stopTime - startTime) * phase;
}

namespace
{
struct BindingNames
{
    char names[kRootMotionBindingCount][kRootMotionBindingNameSize];
    struct Entry
    {
        int32_t slot;
        uint32_t hash;
    } sorted[kRootMotionBindingCount];
};

BindingNames g_BindingNames;
std::once_flag g_BindingNamesOnce;

// Bounded copy and append: a name always ends with a zero byte at the latest in the last place.
void SetName(int32_t slot, const char* a, const char* b = "", const char* c = "", const char* d = "")
{
    char* out = g_BindingNames.names[slot];
    std::snprintf(out, kRootMotionBindingNameSize, "%s%s%s%s", a, b, c, d);
}

void BuildBindingNames()
{
    static const char* const kVector[] = {".x", ".y", ".z"};
    static const char* const kQuaternion[] = {".x", ".y", ".z", ".w"};
    int32_t slot = 0;
    for (const char* prefix : {"MotionT", "RootT"})
    {
        for (const char* c : kVector)
            SetName(slot++, prefix, c);
        for (const char* c : kQuaternion)
            SetName(slot++, prefix[0] == 'M' ? "MotionQ" : "RootQ", c);
    }
    for (uint32_t bone : {5u, 6u, 17u, 18u})
    {
        for (const char* c : kVector)
            SetName(slot++, HumanBoneName(bone), "T", c);
        for (const char* c : kQuaternion)
            SetName(slot++, HumanBoneName(bone), "Q", c);
    }
    for (uint32_t muscle = 0; muscle < kMuscleNameCount; ++muscle)
        SetName(slot++, MuscleName(muscle));
    for (const char* hand : {"LeftHand.", "RightHand."})
        for (uint32_t finger = 0; finger < kFingerCount; ++finger)
            for (uint32_t dof = 0; dof < kFingerDoFCount; ++dof)
                SetName(slot++, hand, FingerName(finger), ".", FingerDoFName(dof));
    for (int32_t t = 0; t < 7; ++t)
        for (const char* c : kVector)
            SetName(slot++, HumanBoneName(uint32_t(TranslationDoFBone(t))), "TDOF", c);
    for (int32_t i = 0; i < kRootMotionBindingCount; ++i)
        g_BindingNames.sorted[i] = {i, CRC32(g_BindingNames.names[i])};
    std::stable_sort(std::begin(g_BindingNames.sorted), std::end(g_BindingNames.sorted),
                     [](const BindingNames::Entry& a, const BindingNames::Entry& b) { return a.hash < b.hash; });
}
} // namespace

void InitializeRootMotionBindingNames()
{
    std::call_once(g_BindingNamesOnce, BuildBindingNames);
}

const char* GetRootMotionBindingName(int32_t slot)
{
    InitializeRootMotionBindingNames();
    return slot >= 0 && slot < kRootMotionBindingCount ? g_BindingNames.names[slot] : nullptr;
}

int32_t FindHumanBindingIndex(uint32_t hash)
{
    InitializeRootMotionBindingNames();
    const BindingNames::Entry* begin = g_BindingNames.sorted;
    const BindingNames::Entry* end = begin + kRootMotionBindingCount;
    const BindingNames::Entry* found =
        std::lower_bound(begin, end, hash, [](const BindingNames::Entry& e, uint32_t h) { return e.hash < h; });
    return found != end && found->hash == hash ? found->slot : -1;
}
} // namespace torvik
