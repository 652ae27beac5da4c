#include "Runtime/Animation/Torvik/ClipMotion.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Runtime/Animation/Torvik/HumanPose.h"

namespace torvik
{
namespace
{
const xform kIdentity;

xform Inverse(const xform& x)
{
    return inverse(x);
}

// A⁻¹ ∘ B by composition (the scale of A divides after the rotation).
xform Relative(const xform& a, const xform& b)
{
    return mul(inverse(a), b);
}

xform Scale(const xform& x, float u)
{
    return xform(x.t * u, normalize(float4(u * x.q.x, u * x.q.y, u * x.q.z, x.q.w)), float3(1, 1, 1));
}

float4 Yaw(const float4& q)
{
    return normalize(float4(0, q.y, 0, q.w));
}

float3 Tangent(const float4& q)
{
    const float w = std::fabs(q.w) < 1e-6f ? 1e-6f : q.w;
    return float3(q.x / w, q.y / w, q.z / w);
}

float4 FromTangent(const float3& t)
{
    return normalize(float4(t.x, t.y, t.z, 1));
}

xform Mirror(const xform& x)
{
    xform m = x;
    m.t.x = -m.t.x;
    m.q = float4(x.q.x, -x.q.y, -x.q.z, x.q.w);
    return m;
}

xform MirrorFoot(const xform& x)
{
    xform m = Mirror(x);
    m.q = quatMul(m.q, float4(0, 1, 0, 0));
    return m;
}

float Length(const float3& v)
{
    return std::sqrt(dot(v, v));
}

// Reads a slot's value, or the fallback when the clip has no curve for it.
template<class Read>
xform ReadXform(const ClipMuscleConstant& clip, int32_t first, Read read)
{
    auto value = [&](int32_t slot, float fallback) {
        const int32_t curve = clip.m_IndexArray[slot];
        return curve >= 0 ? read(curve) : fallback;
    };
    xform x;
    x.t = float3(value(first, 0), value(first + 1, 0), value(first + 2, 0));
    x.q = normalize(float4(value(first + 3, 0), value(first + 4, 0), value(first + 5, 0), value(first + 6, 1)));
    x.s = float3(1, 1, 1);
    return x;
}

template<class Read>
void ReadHumanPose(const ClipMuscleConstant& clip, Read read, HumanPose& pose)
{
    auto value = [&](int32_t slot) {
        const int32_t curve = clip.m_IndexArray[slot];
        return curve >= 0 ? read(curve) : 0.0f;
    };
    pose.m_RootX = ReadXform(clip, kRootSlot, read);
    for (int32_t g = 0; g < human::kGoalCount; ++g)
    {
        const xform x = ReadXform(clip, kLeftFootGoalSlot + 7 * g, read);
        pose.m_GoalArray[g].m_X.t = x.t;
        pose.m_GoalArray[g].m_X.q = x.q;
    }
    for (int32_t i = 0; i < human::kMuscleCount; ++i)
        pose.m_DoFArray[i] = value(kMuscleSlot + i);
    for (int32_t i = 0; i < hand::kMuscleCount; ++i)
    {
        pose.m_LeftHandPose.m_DoFArray[i] = value(kLeftFingerSlot + i);
        pose.m_RightHandPose.m_DoFArray[i] = value(kRightFingerSlot + i);
    }
    for (int32_t j = 0; j < human::kTranslationDoFCount; ++j)
    {
        const int32_t slot = kTranslationDoFSlot + 3 * j;
        pose.m_TDoFArray[j] = float3(value(slot), value(slot + 1), value(slot + 2));
    }
}

struct Phase
{
    float phase;
    float cycle;
};

Phase ClipPhase(const ClipMuscleConstant& clip, const ClipMotionInput& input, float x)
{
    Phase p;
    if (clip.m_LoopTime)
    {
        float whole;
        p.phase = std::modf(x + clip.m_CycleOffset + input.cycleOffset, &whole);
        p.cycle = whole;
        // A negative current time brings negative fractions into [0, 1) for both times.
        if (input.time < 0.0f)
            p.phase += 1.0f;
    }
    else
    {
        p.phase = std::min(std::max(x, 0.0f), 1.0f);
        p.cycle = 0.0f;
    }
    if (std::signbit(input.speed))
        p.phase = 1.0f - p.phase;
    return p;
}

float4 OrientationOffset(float degrees)
{
    const float pi = 3.14159265f;
    float a = degrees * 0.017453292f;
    a = (a < 0.0f ? -1.0f : 1.0f) * (std::fmod(std::fabs(a) + pi, 2.0f * pi) - pi);
    const float half = std::clamp(0.5f * a, -1.5707954f, 1.5707954f);
    return float4(0, math::sin(half), 0, math::cos(half));
}

int32_t ToInt(float value)
{
    return std::isfinite(value) ? int32_t(std::clamp(value, -2147483520.0f, 2147483520.0f)) : 0;
}

float3 FootRotationSpeed(const float4& q)
{
    const float3 t = Tangent(q);
    return float3(2.0f * math::atan(t.x), 2.0f * math::atan(t.y), 2.0f * math::atan(t.z));
}
} // namespace

bool HasMotionCurves(const ClipMuscleConstant& clip)
{
    return std::any_of(clip.m_IndexArray + kMotionSlot, clip.m_IndexArray + kMotionSlot + 7,
                       [](int32_t i) { return i >= 0; });
}

bool HasRootCurves(const ClipMuscleConstant& clip)
{
    return std::any_of(clip.m_IndexArray + kRootSlot, clip.m_IndexArray + kRootSlot + 7,
                       [](int32_t i) { return i >= 0; });
}

xform GetClipXform(const ClipMuscleConstant& clip, const ClipOutput& values, int32_t firstSlot)
{
    return ReadXform(clip, firstSlot, [&](int32_t curve) { return values.m_Values[curve]; });
}

xform GetClipStartXform(const ClipMuscleConstant& clip, int32_t firstSlot)
{
    const ValueDelta* deltas = clip.m_ValueArrayDelta.Get();
    return ReadXform(clip, firstSlot, [&](int32_t curve) { return deltas[curve].m_Start; });
}

xform GetClipStopXform(const ClipMuscleConstant& clip, int32_t firstSlot)
{
    const ValueDelta* deltas = clip.m_ValueArrayDelta.Get();
    return ReadXform(clip, firstSlot, [&](int32_t curve) { return deltas[curve].m_Stop; });
}

void GetClipHumanPose(const ClipMuscleConstant& clip, const ClipOutput& values, HumanPose& pose)
{
    GetClipHumanPose(clip, values.m_Values, pose);
}

void GetClipHumanPose(const ClipMuscleConstant& clip, const float* values, HumanPose& pose)
{
    ReadHumanPose(
        clip, [&](int32_t curve) { return values[curve]; }, pose);
}

void GetClipStartHumanPose(const ClipMuscleConstant& clip, HumanPose& pose)
{
    const ValueDelta* deltas = clip.m_ValueArrayDelta.Get();
    ReadHumanPose(
        clip, [&](int32_t curve) { return deltas[curve].m_Start; }, pose);
}

void HumanPoseScale(HumanPose& destination, const HumanPose& pose, float u)
{
    destination.m_RootX = Scale(pose.m_RootX, u);
    for (int g = 0; g < human::kGoalCount; ++g)
        destination.m_GoalArray[g].m_X = Scale(pose.m_GoalArray[g].m_X, u);
    for (int i = 0; i < human::kMuscleCount; ++i)
        destination.m_DoFArray[i] = pose.m_DoFArray[i] * u;
    for (int i = 0; i < hand::kMuscleCount; ++i)
    {
        destination.m_LeftHandPose.m_DoFArray[i] = pose.m_LeftHandPose.m_DoFArray[i] * u;
        destination.m_RightHandPose.m_DoFArray[i] = pose.m_RightHandPose.m_DoFArray[i] * u;
    }
    for (int j = 0; j < human::kTranslationDoFCount; ++j)
        destination.m_TDoFArray[j] = pose.m_TDoFArray[j] * u;
}

void HumanPoseAdd(HumanPose& destination, const HumanPose& a, const HumanPose& b)
{
    destination.m_RootX = mul(a.m_RootX, b.m_RootX);
    for (int g = 0; g < human::kGoalCount; ++g)
        destination.m_GoalArray[g].m_X = mul(a.m_GoalArray[g].m_X, b.m_GoalArray[g].m_X);
    for (int i = 0; i < human::kMuscleCount; ++i)
        destination.m_DoFArray[i] = a.m_DoFArray[i] + b.m_DoFArray[i];
    for (int i = 0; i < hand::kMuscleCount; ++i)
    {
        destination.m_LeftHandPose.m_DoFArray[i] = a.m_LeftHandPose.m_DoFArray[i] + b.m_LeftHandPose.m_DoFArray[i];
        destination.m_RightHandPose.m_DoFArray[i] = a.m_RightHandPose.m_DoFArray[i] + b.m_RightHandPose.m_DoFArray[i];
    }
    for (int j = 0; j < human::kTranslationDoFCount; ++j)
        destination.m_TDoFArray[j] = a.m_TDoFArray[j] + b.m_TDoFArray[j];
}

void HumanPoseSub(HumanPose& destination, const HumanPose& a, const HumanPose& b)
{
    // b⁻¹ ∘ a without dividing the translation by b's scale.
    auto sub = [](const xform& x, const xform& reference) {
        const float4 conj = quatConj(reference.q);
        return xform(quatMulVec(conj, x.t - reference.t), quatMul(conj, x.q), float3(1, 1, 1));
    };
    destination.m_RootX = sub(a.m_RootX, b.m_RootX);
    for (int g = 0; g < human::kGoalCount; ++g)
        destination.m_GoalArray[g].m_X = sub(a.m_GoalArray[g].m_X, b.m_GoalArray[g].m_X);
    for (int i = 0; i < human::kMuscleCount; ++i)
        destination.m_DoFArray[i] = a.m_DoFArray[i] - b.m_DoFArray[i];
    for (int i = 0; i < hand::kMuscleCount; ++i)
    {
        destination.m_LeftHandPose.m_DoFArray[i] = a.m_LeftHandPose.m_DoFArray[i] - b.m_LeftHandPose.m_DoFArray[i];
        destination.m_RightHandPose.m_DoFArray[i] = a.m_RightHandPose.m_DoFArray[i] - b.m_RightHandPose.m_DoFArray[i];
    }
    for (int j = 0; j < human::kTranslationDoFCount; ++j)
        destination.m_TDoFArray[j] = a.m_TDoFArray[j] - b.m_TDoFArray[j];
}

void ComputeAngularVelocity(MotionOutput& motion, const float4& rotation)
{
    if (motion.dt == 0.0f)
    {
        motion.angularVelocity = float4(0, 0, 0, 0);
        return;
    }
    const float3 w = ComputeAngularVelocity(rotation) * (1.0f / motion.dt);
    motion.angularVelocity = float4(w.x, w.y, w.z, 0);
}

xform XformPower(const xform& x, int32_t n)
{
    xform step = x;
    step.s = float3(1, 1, 1);
    xform result;
    for (int32_t i = 0; i < n; ++i)
        result = mul(result, step);
    return result;
}

xform ApplyLoopCycles(const xform& x, const xform& start, const xform& stop, int32_t n, float speed)
{
    if (n == 0)
        return x;
    const bool backward = (n < 0) != (speed < 0.0f);
    const xform cycle = backward ? mul(start, Inverse(stop)) : mul(stop, Inverse(start));
    return mul(XformPower(cycle, n < 0 ? -n : n), x);
}

void EvaluateClipMotion(const ClipMuscleConstant& clip, const ClipMotionInput& input, const ClipOutput& previous,
                        const ClipOutput& current, MotionOutput& motion, bool humanoid)
{
    const bool hasMotion = HasMotionCurves(clip);
    const bool hasRoot = HasRootCurves(clip);
    MotionOutputReset(motion);
    if (!hasMotion && !hasRoot && !humanoid)
        return;

    const Phase previousPhase = ClipPhase(clip, input, input.previousTime);
    const Phase currentPhase = ClipPhase(clip, input, input.time);
    const bool mirror = clip.m_Mirror != input.mirror;

    const xform Rp = GetClipXform(clip, previous, kRootSlot);
    const xform Rc = GetClipXform(clip, current, kRootSlot);
    xform GLp, GLc, GRp, GRc;
    if (humanoid)
    {
        GLp = GetClipXform(clip, previous, kLeftFootGoalSlot);
        GLc = GetClipXform(clip, current, kLeftFootGoalSlot);
        GRp = GetClipXform(clip, previous, kRightFootGoalSlot);
        GRc = GetClipXform(clip, current, kRightFootGoalSlot);
    }
    const xform& DL = clip.m_DeltaPose.m_GoalArray[0].m_X;
    const xform& DR = clip.m_DeltaPose.m_GoalArray[1].m_X;

    xform S, E, P, C;
    if (hasMotion)
    {
        S = GetClipStartXform(clip, kMotionSlot);
        E = GetClipStopXform(clip, kMotionSlot);
        P = GetClipXform(clip, previous, kMotionSlot);
        C = GetClipXform(clip, current, kMotionSlot);
    }
    else
    {
        S = GetClipStartXform(clip, kRootSlot);
        E = GetClipStopXform(clip, kRootSlot);
        P = Rp;
        C = Rc;
        for (xform* x : {&S, &E, &P, &C})
            x->q = Yaw(x->q);
        if (humanoid && clip.m_HeightFromFeet)
        {
            auto lowest = [](xform& x, const xform& left, const xform& right) {
                x.t.y = std::min(x.t.y, std::min(left.t.y, right.t.y));
            };
            lowest(S, mul(clip.m_StartX, clip.m_LeftFootStartX), mul(clip.m_StartX, clip.m_RightFootStartX));
            lowest(E, mul(mul(clip.m_StopX, clip.m_LeftFootStartX), Inverse(DL)),
                   mul(mul(clip.m_StopX, clip.m_RightFootStartX), Inverse(DR)));
            lowest(P, mul(Rp, GLp), mul(Rp, GRp));
            lowest(C, mul(Rc, GLc), mul(Rc, GRc));
        }
        float4 qOff = OrientationOffset(clip.m_OrientationOffsetY);
        if (clip.m_KeepOriginalOrientation)
            qOff = quatMul(qOff, quatConj(S.q));
        float3 offT(0, clip.m_Level, 0);
        if (clip.m_KeepOriginalPositionY)
            offT.y = clip.m_Level - S.t.y;
        if (clip.m_KeepOriginalPositionXZ)
        {
            offT.x = -S.t.x;
            offT.z = -S.t.z;
        }
        for (xform* x : {&S, &E, &P, &C})
        {
            x->t = x->t + offT;
            x->q = normalize(quatMul(qOff, x->q));
        }
        for (xform* x : {&E, &P, &C})
        {
            if (clip.m_LoopBlendOrientation)
                x->q = S.q;
            if (clip.m_LoopBlendPositionY)
                x->t.y = S.t.y;
            if (clip.m_LoopBlendPositionXZ)
            {
                x->t.x = S.t.x;
                x->t.z = S.t.z;
            }
        }
        motion.pivotWeight = clip.m_LoopBlendPositionXZ ? 0.0f : 1.0f;
    }

    xform rootX = Relative(C, Rc);

    xform Kp, Kc, DLp, DLc, DRp, DRc;
    if (clip.m_LoopTime && clip.m_LoopBlend)
    {
        const xform err = Relative(Relative(E, clip.m_StopX), Relative(S, clip.m_StartX));
        Kp = Scale(err, previousPhase.phase);
        Kc = Scale(err, currentPhase.phase);
        rootX = mul(rootX, Kc);
        if (humanoid)
        {
            DLp = Scale(DL, previousPhase.phase);
            DLc = Scale(DL, currentPhase.phase);
            DRp = Scale(DR, previousPhase.phase);
            DRc = Scale(DR, currentPhase.phase);
        }
    }

    xform FLp = mul(mul(Rp, Kp), mul(GLp, DLp));
    xform FLc = mul(mul(Rc, Kc), mul(GLc, DLc));
    xform FRp = mul(mul(Rp, Kp), mul(GRp, DRp));
    xform FRc = mul(mul(Rc, Kc), mul(GRc, DRc));

    xform Cloop = C;
    xform Ca = C;
    if (clip.m_LoopTime)
    {
        const int32_t n = ToInt(currentPhase.cycle - previousPhase.cycle);
        Cloop = ApplyLoopCycles(C, S, E, n, input.speed);
        const xform L = ApplyLoopCycles(kIdentity, S, E, n, input.speed);
        FLc = mul(L, FLc);
        FRc = mul(L, FRc);
        if (input.accumulateCycles)
            Ca = ApplyLoopCycles(C, S, E, ToInt(currentPhase.cycle), 0.0f);
    }

    xform delta = Relative(P, Cloop);
    float3 tangent = Tangent(delta.q);
    if (!hasMotion)
    {
        tangent.x = tangent.z = 0.0f;
        if (clip.m_LoopBlendOrientation)
            tangent.y = 0.0f;
        if (clip.m_LoopBlendPositionY)
            delta.t.y = 0.0f;
        if (clip.m_LoopBlendPositionXZ)
            delta.t.x = delta.t.z = 0.0f;
    }
    delta.q = FromTangent(tangent);

    if (mirror && humanoid)
    {
        delta = Mirror(delta);
        Ca = Mirror(Ca);
        S = Mirror(S);
        E = Mirror(E);
        rootX = Mirror(rootX);
        const xform oldFLp = FLp, oldFLc = FLc;
        FLp = MirrorFoot(FRp);
        FLc = MirrorFoot(FRc);
        FRp = MirrorFoot(oldFLp);
        FRc = MirrorFoot(oldFLc);
    }

    const float duration = clip.m_StopTime - clip.m_StartTime;
    motion.dt = input.speed == 0.0f ? 0.0f : (input.time - input.previousTime) * duration / std::fabs(input.speed);
    if (motion.dt != 0.0f)
    {
        const float inverse = 1.0f / motion.dt;
        motion.velocity = float4(delta.t.x * inverse, delta.t.y * inverse, delta.t.z * inverse, 0);
    }
    ComputeAngularVelocity(motion, delta.q);

    if (input.startRelative)
    {
        motion.motionX = Relative(S, Ca);
        motion.motionStartX = kIdentity;
        motion.motionStopX = Relative(S, E);
    }
    else
    {
        motion.motionX = Ca;
        motion.motionStartX = S;
        motion.motionStopX = E;
    }
    motion.rootX = rootX;

    if (motion.dt != 0.0f && humanoid)
    {
        const float inverse = 1.0f / std::fabs(motion.dt);
        motion.leftFootX = Relative(FLp, FLc);
        motion.rightFootX = Relative(FRp, FRc);
        motion.leftFootSpeedT = Length(motion.leftFootX.t) * inverse;
        motion.leftFootSpeedQ = Length(FootRotationSpeed(motion.leftFootX.q)) * inverse;
        motion.rightFootSpeedT = Length(motion.rightFootX.t) * inverse;
        motion.rightFootSpeedQ = Length(FootRotationSpeed(motion.rightFootX.q)) * inverse;
    }
}

void EvaluateClipHumanPose(const ClipMuscleConstant& clip, const ClipMotionInput& input, const ClipOutput& current,
                           const MotionOutput& motion, HumanPose& pose)
{
    const Phase currentPhase = ClipPhase(clip, input, input.time);
    const bool mirror = clip.m_Mirror != input.mirror;
    GetClipHumanPose(clip, current, pose);
    if (clip.m_LoopTime && clip.m_LoopBlend)
    {
        HumanPose scaled = clip.m_DeltaPose;
        HumanPoseScale(scaled, clip.m_DeltaPose, currentPhase.phase);
        HumanPoseAdd(pose, pose, scaled);
    }
    if (mirror)
        HumanPoseMirror(pose);
    pose.m_RootX = motion.rootX;
    for (HumanGoal& goal : pose.m_GoalArray)
        goal.m_X = mul(motion.rootX, goal.m_X);
}
} // namespace torvik
