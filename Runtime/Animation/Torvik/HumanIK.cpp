#include "Runtime/Animation/Torvik/HumanIK.h"

#include <cmath>

#include "Runtime/Animation/Torvik/HumanRetarget.h"
#include "Runtime/Animation/Torvik/MuscleSpace.h"

namespace torvik
{
using namespace human;

namespace
{
const float kHalfPi = 1.57079637f;

float Clamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

float Clamp(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// acos through the polynomial arctangent.
float Acos(float x)
{
    const float rest = 1.0f - x * x;
    return math::atan2(rest > 0.0f ? std::sqrt(rest) : 0.0f, x);
}

float Log2Approx(float x)
{
    int e = 0;
    const float mantissa = std::frexp(x, &e); // x = mantissa 2^e, mantissa in [0.5, 1)
    const float f = mantissa * 2.0f - 1.0f;
    return float(e - 1) + f * (1.4379071f + f * (-0.632288218f + f * 0.194381133f));
}

float Pow2Approx(float y)
{
    const float n = std::floor(y);
    const float r = y - n;
    return std::ldexp(1.0f + r * (0.68227011f + r * 0.31772992f), int(n));
}

// L[a].q from G[a] and its parent's G.
void UpdateLocalRotation(const Skeleton* skeleton, const SkeletonPose& global, SkeletonPose& local, int32_t a)
{
    SkeletonPoseComputeLocalQ(skeleton, &global, &local, a, a);
}

void Turn(SkeletonPose& global, int32_t node, const float4& rotation)
{
    global.m_X[node].q = normalize(quatMul(rotation, global.m_X[node].q));
}

float4 BlendRotation(const float4& from, const float4& to, float w)
{
    const float4 target = dot(from, to) < 0.0f ? to * -1.0f : to;
    return normalize(from + (target - from) * w);
}

struct Head
{
    const Human& human;
    const Skeleton* skeleton;
    int32_t node;

    float4 Frame(const SkeletonPose& global) const
    {
        return normalize(quatMul(global.m_X[node].q, NodePostQ(skeleton, node)));
    }
    float3 EyePoint(const SkeletonPose& global) const
    {
        const xform& h = global.m_X[node];
        const int32_t left = human.BoneNode(kLeftEye), right = human.BoneNode(kRightEye);
        if (left == -1 || right == -1)
            return h.t;
        const SkeletonPose* reference = human.m_SkeletonPose.Get();
        const float3 m = (reference->m_X[left].t + reference->m_X[right].t) * 0.5f;
        return h.t + quatMulVec(h.q, h.s * m);
    }
};
} // namespace

float IKBlendPower(float w)
{
    const float base = 1.0f - w;
    float y = base > 0.0f ? 4.0f * Log2Approx(base) : -127.0f;
    y = y < -127.0f ? -127.0f : y;
    return Pow2Approx(y);
}

void GoalLimb(int32_t goal, int32_t& top, int32_t& mid, int32_t& end)
{
    static const int32_t kLimbs[kGoalCount][3] = {{kLeftUpperLeg, kLeftLowerLeg, kLeftFoot},
                                                  {kRightUpperLeg, kRightLowerLeg, kRightFoot},
                                                  {kLeftUpperArm, kLeftLowerArm, kLeftHand},
                                                  {kRightUpperArm, kRightLowerArm, kRightHand}};
    top = kLimbs[goal][0];
    mid = kLimbs[goal][1];
    end = kLimbs[goal][2];
}

float4 LookAtRotation(const float3& joint, const float3& eye, const float4& frame, const float3& direction,
                      const float3& target, float weight)
{
    const float d = length(target - eye);
    const float3 a = eye - quatMulVec(frame, direction * d) - joint;
    const float3 b = target - joint;
    const float4 r = QuatFromTo(a, b);
    return normalize(float4(r.x * weight, r.y * weight, r.z * weight, r.w));
}

void StretchLimb(const Skeleton* skeleton, int32_t top, int32_t mid, int32_t end, const float3& target, float stretch,
                 SkeletonPose& local, SkeletonPose& global)
{
    const float3 A = global.m_X[top].t, B = global.m_X[mid].t, C = global.m_X[end].t;
    const float limb = length(B - A) + length(C - B);
    if (!(limb > 0.0f) || !(stretch > 0.0f))
        return;
    const float ratio = length(target - A) / limb;
    if (ratio <= 1.0f - stretch)
        return;
    const float s = Clamp((ratio - (1.0f - stretch)) / (2.0f * stretch), 0.0f, 1.0f);
    const float k = 1.0f + stretch * s * s;
    local.m_X[mid].t = local.m_X[mid].t * k;
    local.m_X[end].t = local.m_X[end].t * k;
}

void SolveTwoBoneLimb(const Skeleton* skeleton, int32_t top, int32_t mid, int32_t end, const HumanGoal& goal,
                      float weight, SkeletonPose& local, SkeletonPose& global)
{
    const float4 oldTop = local.m_X[top].q;
    const float4 oldMid = local.m_X[mid].q;
    const float3 muscles = RotationToMuscles(skeleton, &local, mid);
    MusclesToRotation(skeleton, &local, float3(muscles.x, 0, muscles.z * 0.9f), mid);
    SkeletonPoseComputeGlobal(skeleton, &local, &global, end, mid);

    const float3 goalPosition = goal.m_X.t;
    float3 A = global.m_X[top].t, B = global.m_X[mid].t, C = global.m_X[end].t;
    const float a = length(B - A), b = length(C - B);
    if (a > 0.0f && b > 0.0f)
    {
        const float3 ca = C - A, ga = goalPosition - A;
        const float alpha = Acos(Clamp((a * a + b * b - dot(ca, ca)) / (2 * a * b), -1.0f, 1.0f));
        const float beta = Acos(Clamp((a * a + b * b - dot(ga, ga)) / (2 * a * b), -1.0f, 1.0f));
        const float3 n = normalize(cross(B - A, C - B));
        const float half = (alpha - beta) * 0.5f;
        const float sn = math::sin(half);
        Turn(global, mid, float4(n.x * sn, n.y * sn, n.z * sn, math::cos(half)));
        SkeletonPoseComputeLocal(skeleton, &global, &local, mid, mid);
    }
    local.m_X[mid].q = BlendRotation(oldMid, local.m_X[mid].q, weight);
    SkeletonPoseComputeGlobal(skeleton, &local, &global, end, mid);

    A = global.m_X[top].t;
    C = global.m_X[end].t;
    Turn(global, top, QuatFromTo(C - A, goalPosition - A));
    SkeletonPoseComputeLocal(skeleton, &global, &local, top, top);

    const float k = IKBlendPower(weight);
    const float4 solved = local.m_X[top].q;
    const float4 old = dot(oldTop, solved) < 0.0f ? oldTop * -1.0f : oldTop;
    local.m_X[top].q = normalize(solved + (old - solved) * k);
}

void SolveLimbHint(const Skeleton* skeleton, int32_t top, int32_t mid, int32_t end, const float3& hint, float weight,
                   SkeletonPose& local, SkeletonPose& global, float tolerance)
{
    const float3 A = global.m_X[top].t, B = global.m_X[mid].t, C = global.m_X[end].t;
    const float3 h = C - A;
    const float hl = length(h);
    if (!(hl > 0.0f))
        return;
    const float3 u = h * (1.0f / hl);
    const float3 v = (B - A) - u * dot(B - A, u);
    const float3 p = (hint - A) - u * dot(hint - A, u);
    const float vl = length(v), pl = length(p);
    if (!(vl > 0.0f) || !(pl > 0.0f))
        return;
    const float e = tolerance * (length(B - A) + length(C - B));
    if (!(vl > e))
        return;
    const float f = vl > 2 * e ? weight : weight * (1.0f - (2 * e - vl) / e);
    const float3 axis = cross(v, p) * f;
    Turn(global, top, normalize(float4(axis.x, axis.y, axis.z, dot(v, p) + vl * pl)));
    SkeletonPoseComputeLocal(skeleton, &global, &local, top, top);
}

void MoveEndTwistToMid(const Human& human, SkeletonPose& local, SkeletonPose& scratch, int32_t midBone, int32_t endBone,
                       float toleranceDegrees)
{
    const Skeleton* skeleton = human.m_Skeleton.Get();
    const int32_t a = human.BoneNode(midBone), c = human.BoneNode(endBone);
    if (a == -1 || c == -1)
        return;
    const int32_t above = skeleton->m_Node[a].m_ParentId;
    if (above != -1)
        scratch.m_X[above].q = quatIdentity();
    SkeletonPoseComputeGlobalQ(skeleton, &local, &scratch, c, a);
    const float4 o = local.m_X[a].q;
    const float4 g = scratch.m_X[c].q;

    const Axes* axes = NodeAxes(skeleton, c);
    const float4 pre = axes != nullptr ? axes->m_PreQ : quatIdentity();
    const float4 post = axes != nullptr ? axes->m_PostQ : quatIdentity();
    const float4 u = normalize(quatMul(quatMul(quatConj(pre), local.m_X[c].q), post));
    const float w = (u.w < 1e-6f && u.w > -1e-6f) ? 1e-6f : u.w;
    const float twist = 2.0f * std::atan(u.x / w) * 57.2957802f;
    if ((twist < 0 ? -twist : twist) < toleranceDegrees)
        return;

    MusclesToRotation(skeleton, &local, float3(0, 0, 0), a);
    MusclesToRotation(skeleton, &local, float3(0, 0, 0), c);
    SkeletonPoseComputeGlobalQ(skeleton, &local, &scratch, c, a);
    const float4 z = scratch.m_X[c].q;
    local.m_X[a].q = normalize(quatMul(quatMul(g, quatConj(z)), local.m_X[a].q));
    KeepBoneAxis(skeleton, o, local.m_X[a].q, a);

    SkeletonPoseComputeGlobalQ(skeleton, &local, &scratch, c, a);
    scratch.m_X[c].q = g;
    SkeletonPoseComputeLocalQ(skeleton, &scratch, &local, c, c);
}

void SetGoalRotation(const Human& human, const float4& rotation, int32_t goal, SkeletonPose& local,
                     SkeletonPose& global, SkeletonPose& scratch)
{
    int32_t top, mid, end;
    GoalLimb(goal, top, mid, end);
    const Skeleton* skeleton = human.m_Skeleton.Get();
    const int32_t e = human.BoneNode(end);
    if (e == -1)
        return;
    const int32_t p = skeleton->m_Node[e].m_ParentId;
    local.m_X[e].q = p != -1 ? normalize(quatMul(quatConj(global.m_X[p].q), rotation)) : rotation;
    MoveEndTwistToMid(human, local, scratch, mid, end, 0.05f);
}

float3 ClampLookAtTarget(const float3& eye, const float4& frame, const float3& target, float clampWeight)
{
    const float3 toTarget = target - eye;
    const float3 f = quatMulVec(frame, float3(0, -length(toTarget), 0));
    float4 q = QuatFromTo(f, toTarget);
    if (q.w < 0.0f)
        q = q * -1.0f;
    const float c = math::cos((1.0f - clampWeight) * kHalfPi);
    if (c > q.w)
    {
        const float t = (c - q.w) / c;
        q = float4(q.x * (1 - t), q.y * (1 - t), q.z * (1 - t), c + (1 - c) * t);
    }
    // The unit-quaternion matrix of a quaternion that may no longer be unit: it also scales.
    float3 r0, r1, r2;
    QuatToMatrixColumns(q, r0, r1, r2);
    return eye + r0 * f.x + r1 * f.y + r2 * f.z;
}

void SolveHumanIK(const Human& human, HumanPose& pose, SkeletonPose& local, SkeletonPose& global, SkeletonPose& scratch)
{
    const Skeleton* skeleton = human.m_Skeleton.Get();
    const float clampWeight = Clamp01(pose.m_LookAtWeight.x);
    const float bodyWeight = Clamp01(pose.m_LookAtWeight.y);
    const float headWeight = Clamp01(pose.m_LookAtWeight.z);
    const float eyesWeight = Clamp01(pose.m_LookAtWeight.w);
    const int32_t hips = human.BoneNode(kHips), spine = human.BoneNode(kSpine), chest = human.BoneNode(kChest);
    const int32_t neck = human.BoneNode(kNeck);
    const Head head{human, skeleton, human.BoneNode(kHead)};
    const float3 up(0, 1, 0);
    float3 target = pose.m_LookAtPosition;
    // The head's chain is refreshed from the spine when there is one.
    const int32_t headStop = spine != -1 ? spine : (hips != -1 ? hips : head.node);

    if (head.node != -1 && clampWeight > 0.0f)
        target = ClampLookAtTarget(head.EyePoint(global), head.Frame(global), target, clampWeight);

    if (head.node != -1 && spine != -1 && bodyWeight > 0.0f)
    {
        const float spineWeight = chest != -1 ? bodyWeight * 0.5f : bodyWeight;
        Turn(global, spine,
             LookAtRotation(global.m_X[spine].t, global.m_X[head.node].t, head.Frame(global), up, target, spineWeight));
        UpdateLocalRotation(skeleton, global, local, spine);
        if (chest != -1)
        {
            SkeletonPoseComputeGlobal(skeleton, &local, &global, head.node, spine);
            Turn(global, chest,
                 LookAtRotation(global.m_X[chest].t, global.m_X[head.node].t, head.Frame(global), up, target,
                                bodyWeight));
            UpdateLocalRotation(skeleton, global, local, chest);
        }
    }

    if (head.node != -1 && headWeight > 0.0f)
    {
        SkeletonPoseComputeGlobal(skeleton, &local, &global, head.node, headStop);
        if (neck != -1)
        {
            Turn(global, neck,
                 LookAtRotation(global.m_X[neck].t, head.EyePoint(global), head.Frame(global), up, target,
                                headWeight * 0.5f));
            UpdateLocalRotation(skeleton, global, local, neck);
        }
        for (int i = 0; i < 3; ++i)
        {
            Turn(global, head.node,
                 LookAtRotation(global.m_X[head.node].t, head.EyePoint(global), head.Frame(global), up, target,
                                headWeight * headWeight));
            UpdateLocalRotation(skeleton, global, local, head.node);
            SkeletonPoseComputeGlobal(skeleton, &local, &global, head.node, head.node);
        }
    }

    if (eyesWeight > 0.0f)
        for (int32_t bone : {int32_t(kLeftEye), int32_t(kRightEye)})
        {
            const int32_t eye = human.BoneNode(bone);
            if (eye == -1)
                continue;
            SkeletonPoseComputeGlobal(skeleton, &local, &global, eye, spine != -1 ? spine : eye);
            const float4 frame = normalize(quatMul(global.m_X[eye].q, NodePostQ(skeleton, eye)));
            Turn(global, eye,
                 LookAtRotation(global.m_X[eye].t, global.m_X[eye].t, frame, float3(-1, 0, 0), target, eyesWeight));
            UpdateLocalRotation(skeleton, global, local, eye);
        }

    for (int32_t g = 0; g < kGoalCount; ++g)
    {
        int32_t topBone, midBone, endBone;
        GoalLimb(g, topBone, midBone, endBone);
        const int32_t top = human.BoneNode(topBone), mid = human.BoneNode(midBone), end = human.BoneNode(endBone);
        if (top == -1 || mid == -1 || end == -1)
            continue;
        const HumanGoal& goal = pose.m_GoalArray[g];
        const float stretch = g < 2 ? human.m_LegStretch : human.m_ArmStretch;
        if (goal.m_WeightT > 0.0f)
        {
            const float w = goal.m_WeightT < 1.0f ? goal.m_WeightT : 1.0f;
            SkeletonPoseComputeGlobal(skeleton, &local, &global, end, hips != -1 ? hips : top);
            const float3 P = global.m_X[end].t + (goal.m_X.t - global.m_X[end].t) * w;
            StretchLimb(skeleton, top, mid, end, P, w * stretch, local, global);
            SkeletonPoseComputeGlobal(skeleton, &local, &global, end, top);
            SolveTwoBoneLimb(skeleton, top, mid, end, goal, w, local, global);
        }
        if (goal.m_HintWeightT > 0.0f)
        {
            SkeletonPoseComputeGlobal(skeleton, &local, &global, end, top);
            SolveLimbHint(skeleton, top, mid, end, goal.m_HintT, goal.m_HintWeightT < 1.0f ? goal.m_HintWeightT : 1.0f,
                          local, global, 0.05f);
        }
    }

    for (int32_t g = 0; g < kGoalCount; ++g)
    {
        const HumanGoal& goal = pose.m_GoalArray[g];
        if (!(goal.m_WeightR > 0.0f))
            continue;
        int32_t topBone, midBone, endBone;
        GoalLimb(g, topBone, midBone, endBone);
        const int32_t end = human.BoneNode(endBone);
        if (end == -1)
            continue;
        const float w = goal.m_WeightR < 1.0f ? goal.m_WeightR : 1.0f;
        SkeletonPoseComputeGlobal(skeleton, &local, &global, end, hips != -1 ? hips : end);
        const float4 post = NodePostQ(skeleton, end);
        const float4 current = normalize(quatMul(global.m_X[end].q, post));
        const float4 wanted = BlendRotation(current, goal.m_X.q, w);
        SetGoalRotation(human, normalize(quatMul(wanted, quatConj(post))), g, local, global, scratch);
    }
}
} // namespace torvik
