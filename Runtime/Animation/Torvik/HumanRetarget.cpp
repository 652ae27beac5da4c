#include "Runtime/Animation/Torvik/HumanRetarget.h"

#include "Runtime/Animation/Torvik/HumanPose.h"
#include "Runtime/Animation/Torvik/MotionOutput.h"
#include "Runtime/Animation/Torvik/MuscleSpace.h"

namespace torvik
{
using namespace human;

namespace
{

// Per human bone the muscles of its twist and two bends (-1: that component stays 0).
const int8_t kBoneMuscles[kLastBone][3] = {
    {-1, -1, -1}, {20, 19, 18}, {28, 27, 26}, {22, -1, 21}, {30, -1, 29}, {-1, 24, 23}, {-1, 32, 31}, {2, 1, 0},
    {5, 4, 3},    {8, 7, 6},    {11, 10, 9},  {-1, 35, 34}, {-1, 44, 43}, {38, 37, 36}, {47, 46, 45}, {40, -1, 39},
    {49, -1, 48}, {-1, 42, 41}, {-1, 51, 50}, {-1, -1, 25}, {-1, -1, 33}, {-1, 13, 12}, {-1, 15, 14}, {-1, 17, 16}};

const int8_t kTranslationReference[kTranslationDoFCount] = {kHips, kSpine, kChest, kHips, kHips, kChest, kChest};

void FoldMissingBones(const Human& human, HumanPose& w)
{
    float* m = w.m_DoFArray;
    auto fold = [m](int to, int from, float share) {
        m[to] += share * m[from];
        m[from] = 0;
    };
    if (human.BoneNode(kNeck) == -1)
        for (int i = 0; i < 3; ++i)
            fold(9 + i, 6 + i, 1.0f);
    if (human.BoneNode(kChest) == -1)
        for (int i = 0; i < 3; ++i)
            fold(i, 3 + i, 1.0f);
    if (human.BoneNode(kLeftShoulder) == -1)
    {
        fold(36, 34, 0.15f);
        fold(37, 35, 0.28125f);
    }
    if (human.BoneNode(kRightShoulder) == -1)
    {
        fold(45, 43, 0.15f);
        fold(46, 44, 0.28125f);
    }
}

void MusclesToLocalPose(const Human& human, const HumanPose& w, SkeletonPose& local)
{
    const Skeleton* skeleton = human.m_Skeleton.Get();
    for (int bone = 1; bone < kLastBone; ++bone)
    {
        const int32_t node = human.BoneNode(bone);
        if (node == -1)
            continue;
        float m[3];
        for (int c = 0; c < 3; ++c)
            m[c] = kBoneMuscles[bone][c] >= 0 ? w.m_DoFArray[kBoneMuscles[bone][c]] : 0.0f;
        MusclesToRotation(skeleton, &local, float3(m[0], m[1], m[2]), node);
    }
    const Hand* hands[2] = {human.m_HasLeftHand ? human.m_LeftHand.Get() : nullptr,
                            human.m_HasRightHand ? human.m_RightHand.Get() : nullptr};
    const HandPose* poses[2] = {&w.m_LeftHandPose, &w.m_RightHandPose};
    for (int side = 0; side < 2; ++side)
    {
        if (hands[side] == nullptr)
            continue;
        const float* d = poses[side]->m_DoFArray;
        for (int f = 0; f < 5; ++f)
            for (int p = 0; p < 3; ++p)
            {
                const int32_t node = hands[side]->m_HandBoneIndex[3 * f + p];
                if (node == -1)
                    continue;
                const float stretch = p == 0 ? d[4 * f] : d[4 * f + 1 + p];
                MusclesToRotation(skeleton, &local, float3(0, p == 0 ? d[4 * f + 1] : 0.0f, stretch), node);
            }
    }
}

xform ComposeScaled(const xform& x, const xform& goal, float scale)
{
    return mul(x, xform(goal.t * scale, goal.q, goal.s));
}
} // namespace

int32_t HumanBoneMuscle(int32_t bone, int32_t component)
{
    return kBoneMuscles[bone][component];
}

int32_t TranslationDoFReferenceBone(int32_t index)
{
    return index >= 0 && index < kTranslationDoFCount ? kTranslationReference[index] : -1;
}

float4 NodePostQ(const Skeleton* skeleton, int32_t node)
{
    const Axes* axes = NodeAxes(skeleton, node);
    return axes != nullptr ? axes->m_PostQ : quatIdentity();
}

void RetargetToSkeleton(const Human& human, const HumanPose& pose, const HumanPose* secondPose, const xform& x,
                        HumanPose& w, SkeletonPose& local, SkeletonPose& global)
{
    const Skeleton* skeleton = human.m_Skeleton.Get();
    HumanPoseCopy(w, pose, false);
    w.m_RootX = ComposeScaled(x, w.m_RootX, human.m_Scale);

    const HumanPose& goals = secondPose != nullptr ? *secondPose : pose;
    for (int g = 0; g < kGoalCount; ++g)
    {
        xform goal = ComposeScaled(x, goals.m_GoalArray[g].m_X, human.m_Scale);
        if (g < 2)
        {
            const int32_t foot = human.BoneNode(g == 0 ? kLeftFoot : kRightFoot);
            const Axes* axes = foot != -1 ? NodeAxes(skeleton, foot) : nullptr;
            if (axes != nullptr)
                goal.t = goal.t + quatMulVec(goal.q, goal.s * float3(-axes->m_Length, 0, 0));
        }
        w.m_GoalArray[g].m_X = goal;
    }

    SkeletonPoseCopy(human.m_SkeletonPose.Get(), &local);
    FoldMissingBones(human, w);
    MusclesToLocalPose(human, w, local);

    const int32_t hips = human.BoneNode(kHips);
    if (hips != -1)
    {
        SkeletonPoseComputeGlobal(skeleton, &local, &global);
        const xform centre = ComputeBodyCentre(human, global);
        const float4 inverse = quatConj(centre.q);
        const xform& g = global.m_X[hips];
        local.m_X[hips] = xform(quatMulVec(inverse, g.t - centre.t), quatMul(inverse, g.q), g.s);
    }

    if (secondPose != nullptr)
    {
        HumanPoseCopy(w, *secondPose, true);
        FoldMissingBones(human, w);
        MusclesToLocalPose(human, w, local);
    }
    if (human.m_HasTDoF)
        ApplyTranslationDoF(human, w, local, global);
    if (local.m_Count > 0)
        local.m_X[0] = w.m_RootX;
}

xform ComputeBodyCentre(const Human& human, const SkeletonPose& global)
{
    auto mapped = [&](int bone) { return human.BoneNode(bone) != -1; };
    auto P = [&](int bone) { return global.m_X[human.BoneNode(bone)].t; };
    auto mid = [&](int a, int b, int self) { return mapped(a) && mapped(b) ? (P(a) + P(b)) * 0.5f : P(self); };

    float3 sum(0, 0, 0);
    float massSum = 0;
    for (int bone = 0; bone < kLastBone; ++bone)
    {
        if (!mapped(bone))
            continue;
        float3 point = P(bone);
        switch (bone)
        {
            case kHips:
                if (mapped(kLeftUpperLeg) && mapped(kRightUpperLeg) && mapped(kSpine))
                    point = (P(kLeftUpperLeg) + P(kRightUpperLeg) + P(kSpine)) * 0.333333343f;
                break;
            case kLeftUpperLeg:
            case kRightUpperLeg: point = mid(bone, bone + 2, bone); break;
            case kLeftLowerLeg:
            case kRightLowerLeg: point = mid(bone, bone + 2, bone); break;
            case kSpine:
                if (mapped(kChest))
                    point = (P(kSpine) + P(kChest)) * 0.5f;
                else if (mapped(kLeftUpperArm) && mapped(kRightUpperArm))
                    point = P(kSpine) * 0.1f + (P(kLeftUpperArm) + P(kRightUpperArm)) * 0.45f;
                break;
            case kChest:
                if (mapped(kNeck) && mapped(kLeftShoulder) && mapped(kRightShoulder))
                    point = (P(kChest) + P(kNeck) + P(kLeftShoulder) + P(kRightShoulder)) * 0.25f;
                else if (mapped(kLeftUpperArm) && mapped(kRightUpperArm))
                    point = (P(kChest) + P(kLeftUpperArm) + P(kRightUpperArm)) * 0.333333343f;
                break;
            case kNeck: point = mid(kNeck, kHead, kNeck); break;
            case kLeftShoulder:
            case kRightShoulder:
            case kLeftUpperArm:
            case kRightUpperArm:
            case kLeftLowerArm:
            case kRightLowerArm: point = mid(bone, bone + 2, bone); break;
            default: break;
        }
        const float mass = human.m_HumanBoneMass[bone];
        sum = sum + point * mass;
        massSum += mass;
    }
    xform centre;
    centre.t = massSum > 0.0f ? sum * (1.0f / massSum) : sum;

    float4 q = quatIdentity();
    if (mapped(kLeftUpperLeg) && mapped(kRightUpperLeg) && mapped(kLeftUpperArm) && mapped(kRightUpperArm))
    {
        const float3 Y =
            normalize((P(kLeftUpperArm) + P(kRightUpperArm)) * 0.5f - (P(kLeftUpperLeg) + P(kRightUpperLeg)) * 0.5f);
        const float3 Xp = normalize((P(kRightUpperLeg) - P(kLeftUpperLeg)) + (P(kRightUpperArm) - P(kLeftUpperArm)));
        const float3 Z = cross(Xp, Y);
        const float3 X = cross(Y, Z);
        const float m00 = X.x, m10 = X.y, m20 = X.z, m01 = Y.x, m11 = Y.y, m21 = Y.z, m02 = Z.x, m12 = Z.y, m22 = Z.z;
        if (m00 < 0)
        {
            if (m11 - m22 >= 0)
                q = float4(m01 + m10, 1 - m00 + m11 - m22, m12 + m21, m02 - m20);
            else
                q = float4(m02 + m20, m12 + m21, 1 - m00 - m11 + m22, m10 - m01);
        }
        else
        {
            if (m11 + m22 >= 0)
                q = float4(m21 - m12, m02 - m20, m10 - m01, 1 + m00 + m11 + m22);
            else
                q = float4(1 + m00 - m11 - m22, m01 + m10, m02 + m20, m21 - m12);
        }
    }
    centre.q = normalize(quatMul(normalize(q), quatConj(human.m_RootX.q)));
    centre.s = float3(1, 1, 1);
    return centre;
}

void ApplyTranslationDoF(const Human& human, const HumanPose& w, SkeletonPose& local, SkeletonPose& global)
{
    const Skeleton* skeleton = human.m_Skeleton.Get();
    for (int i = 0; i < kTranslationDoFCount; ++i)
    {
        const int32_t b = human.BoneNode(TranslationDoFBone(i));
        const int32_t r = human.BoneNode(kTranslationReference[i]);
        if (b == -1 || r == -1)
            continue;
        const int32_t p = skeleton->m_Node[r].m_ParentId;
        if (p != -1)
            global.m_X[p] = xform();
        global.m_X[r] = local.m_X[r];
        SkeletonPoseComputeGlobal(skeleton, &local, &global, b, r);
        const float4 R = normalize(quatMul(global.m_X[r].q, NodePostQ(skeleton, r)));
        global.m_X[b].t = global.m_X[b].t + quatMulVec(R, global.m_X[r].s * (w.m_TDoFArray[i] * human.m_Scale));
        SkeletonPoseComputeLocal(skeleton, &global, &local, b, b);
    }
}

void DistributeLimbTwists(const Human& human, SkeletonPose& local, SkeletonPose& scratch)
{
    DistributeTwist(human, local, scratch, kLeftLowerArm, kLeftHand, human.m_ForeArmTwist);
    DistributeTwist(human, local, scratch, kLeftUpperArm, kLeftLowerArm, human.m_ArmTwist);
    DistributeTwist(human, local, scratch, kRightLowerArm, kRightHand, human.m_ForeArmTwist);
    DistributeTwist(human, local, scratch, kRightUpperArm, kRightLowerArm, human.m_ArmTwist);
    DistributeTwist(human, local, scratch, kLeftLowerLeg, kLeftFoot, human.m_LegTwist);
    DistributeTwist(human, local, scratch, kLeftUpperLeg, kLeftLowerLeg, human.m_UpperLegTwist);
    DistributeTwist(human, local, scratch, kRightLowerLeg, kRightFoot, human.m_LegTwist);
    DistributeTwist(human, local, scratch, kRightUpperLeg, kRightLowerLeg, human.m_UpperLegTwist);
}

void DistributeTwist(const Human& human, SkeletonPose& local, SkeletonPose& scratch, int32_t parentBone,
                     int32_t childBone, float weight)
{
    const Skeleton* skeleton = human.m_Skeleton.Get();
    const int32_t a = human.BoneNode(parentBone);
    const int32_t c = human.BoneNode(childBone);
    if (a == -1 || c == -1)
        return;
    const int32_t above = skeleton->m_Node[a].m_ParentId;
    if (above != -1)
        scratch.m_X[above].q = quatIdentity();
    SkeletonPoseComputeGlobalQ(skeleton, &local, &scratch, c, a);
    const float4 o = local.m_X[a].q;
    const float4 g = scratch.m_X[c].q;

    float3 m = RotationToMuscles(skeleton, &local, a);
    m.x *= weight;
    MusclesToRotation(skeleton, &local, m, a);
    KeepBoneAxis(skeleton, o, local.m_X[a].q, a);

    SkeletonPoseComputeGlobalQ(skeleton, &local, &scratch, c, a);
    scratch.m_X[c].q = g;
    SkeletonPoseComputeLocalQ(skeleton, &scratch, &local, c, c);
}
} // namespace torvik
