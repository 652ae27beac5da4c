#include "Runtime/Animation/Torvik/HumanPose.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace torvik
{
namespace
{
const xform kIdentity;

float4 Vec4(const float3& v)
{
    return float4(v.x, v.y, v.z, v.unused);
}
float3 Vec3(const float4& v)
{
    float3 r(v.x, v.y, v.z);
    r.unused = v.w;
    return r;
}

void SetZero(float3& v)
{
    v = float3(0, 0, 0);
}

void ForEachGoalAndRoot(HumanPose& pose, auto f)
{
    for (HumanGoal& goal : pose.m_GoalArray)
        f(goal.m_X);
    f(pose.m_RootX);
}

void ZeroFingers(HandPose& hand)
{
    std::fill(std::begin(hand.m_DoFArray), std::end(hand.m_DoFArray), 0.0f);
}

void CopyFingers(HandPose& to, const HandPose& from)
{
    std::copy(std::begin(from.m_DoFArray), std::end(from.m_DoFArray), to.m_DoFArray);
}

bool Inactive(float weight)
{
    return !(weight > 0.0f); // also NaN
}
} // namespace

void HumanPoseInit(HumanPose& pose)
{
    pose.m_RootX = kIdentity;
    pose.m_LookAtPosition = float3(0, 0, 0);
    pose.m_LookAtWeight = float4(0, 0, 0, 0);
    for (HumanGoal& goal : pose.m_GoalArray)
    {
        goal.m_X = kIdentity;
        goal.m_WeightT = goal.m_WeightR = 0;
        goal.m_HintT = float3(0, 0, 0);
        goal.m_HintWeightT = 0;
    }
    for (HandPose* hand : {&pose.m_LeftHandPose, &pose.m_RightHandPose})
    {
        hand->m_GrabX = kIdentity;
        ZeroFingers(*hand);
        hand->m_Override = hand->m_CloseOpen = hand->m_InOut = hand->m_Grab = 0;
    }
    std::fill(std::begin(pose.m_DoFArray), std::end(pose.m_DoFArray), 0.0f);
    for (float3& offset : pose.m_TDoFArray)
        SetZero(offset);
}

void HumanPoseReset(HumanPose& pose)
{
    ForEachGoalAndRoot(pose, [](xform& x) { x = kIdentity; });
    std::fill(std::begin(pose.m_DoFArray), std::end(pose.m_DoFArray), 0.0f);
    ZeroFingers(pose.m_LeftHandPose);
    ZeroFingers(pose.m_RightHandPose);
    for (float3& offset : pose.m_TDoFArray)
        SetZero(offset);
}

void HumanPoseCopy(HumanPose& to, const HumanPose& from, bool musclesOnly)
{
    if (!musclesOnly)
    {
        to.m_RootX = from.m_RootX;
        for (int g = 0; g < human::kGoalCount; ++g)
            to.m_GoalArray[g].m_X = from.m_GoalArray[g].m_X;
    }
    std::copy(std::begin(from.m_DoFArray), std::end(from.m_DoFArray), to.m_DoFArray);
    CopyFingers(to.m_LeftHandPose, from.m_LeftHandPose);
    CopyFingers(to.m_RightHandPose, from.m_RightHandPose);
    std::copy(std::begin(from.m_TDoFArray), std::end(from.m_TDoFArray), to.m_TDoFArray);
}

void HumanPoseCopyMasked(HumanPose& to, const HumanPose& from, const HumanPoseMask& mask)
{
    if (mask.IsFull())
    {
        HumanPoseCopy(to, from, false);
        return;
    }
    for (int i = 0; i < human::kMuscleCount; ++i)
        to.m_DoFArray[i] = mask.test(HumanPoseMask::kFirstMuscleBit + i) ? from.m_DoFArray[i] : 0.0f;
    if (mask.test(HumanPoseMask::kLeftHandBit))
        CopyFingers(to.m_LeftHandPose, from.m_LeftHandPose);
    else
        ZeroFingers(to.m_LeftHandPose);
    if (mask.test(HumanPoseMask::kRightHandBit))
        CopyFingers(to.m_RightHandPose, from.m_RightHandPose);
    else
        ZeroFingers(to.m_RightHandPose);
    for (int g = 0; g < human::kGoalCount; ++g)
        to.m_GoalArray[g].m_X = mask.test(HumanPoseMask::kFirstGoalBit + g) ? from.m_GoalArray[g].m_X : kIdentity;
    to.m_RootX = mask.test(HumanPoseMask::kRootBit) ? from.m_RootX : kIdentity;
    for (int j = 0; j < human::kTranslationDoFCount; ++j)
    {
        if (mask.test(HumanPoseMask::kFirstTranslationBit + j))
            to.m_TDoFArray[j] = from.m_TDoFArray[j];
        else
            SetZero(to.m_TDoFArray[j]);
    }
}

void HumanPoseClear(HumanPose& pose)
{
    std::fill(std::begin(pose.m_DoFArray), std::end(pose.m_DoFArray), 0.0f);
    ZeroFingers(pose.m_LeftHandPose);
    ZeroFingers(pose.m_RightHandPose);
    for (float3& offset : pose.m_TDoFArray)
        SetZero(offset);
    ForEachGoalAndRoot(pose, [](xform& x) {
        x.t = float3(0, 0, 0);
        x.q = float4(0, 0, 0, 0);
        x.s = float3(1, 1, 1);
        x.s.unused = 1.0f;
    });
}

void HumanPoseBlend(HumanPose& a, const HumanPose& b, float w)
{
    for (int i = 0; i < human::kMuscleCount; ++i)
        a.m_DoFArray[i] += w * b.m_DoFArray[i];
    for (int i = 0; i < hand::kMuscleCount; ++i)
    {
        a.m_LeftHandPose.m_DoFArray[i] += w * b.m_LeftHandPose.m_DoFArray[i];
        a.m_RightHandPose.m_DoFArray[i] += w * b.m_RightHandPose.m_DoFArray[i];
    }
    for (int j = 0; j < human::kTranslationDoFCount; ++j)
        a.m_TDoFArray[j] = Vec3(Vec4(a.m_TDoFArray[j]) + Vec4(b.m_TDoFArray[j]) * w);
    auto blend = [w](xform& x, const xform& y) {
        x.t = Vec3(Vec4(x.t) + Vec4(y.t) * w);
        const float sign = std::signbit(dot(y.q, x.q)) ? -w : w;
        x.q = x.q + y.q * sign;
    };
    for (int g = 0; g < human::kGoalCount; ++g)
        blend(a.m_GoalArray[g].m_X, b.m_GoalArray[g].m_X);
    blend(a.m_RootX, b.m_RootX);
}

void HumanPoseBlendEnd(HumanPose& a, const float& totalWeight)
{
    const float missing = std::min(std::max(1.0f - totalWeight, 0.0f), 1.0f);
    ForEachGoalAndRoot(a, [missing](xform& x) { x.q = normalize(x.q + float4(0, 0, 0, missing)); });
}

void HumanPoseBlendLayer(HumanPose& a, const HumanPose& b, const HumanPoseMask& mask, float w)
{
    if (Inactive(w))
        return;
    const bool replace = w >= 1.0f;
    auto mix = [&](float& x, float y) { x = replace ? y : (1.0f - w) * x + w * y; };
    for (int i = 0; i < human::kMuscleCount; ++i)
        if (mask.test(HumanPoseMask::kFirstMuscleBit + i))
            mix(a.m_DoFArray[i], b.m_DoFArray[i]);
    if (mask.test(HumanPoseMask::kLeftHandBit))
        for (int i = 0; i < hand::kMuscleCount; ++i)
            mix(a.m_LeftHandPose.m_DoFArray[i], b.m_LeftHandPose.m_DoFArray[i]);
    if (mask.test(HumanPoseMask::kRightHandBit))
        for (int i = 0; i < hand::kMuscleCount; ++i)
            mix(a.m_RightHandPose.m_DoFArray[i], b.m_RightHandPose.m_DoFArray[i]);
    for (int j = 0; j < human::kTranslationDoFCount; ++j)
        if (mask.test(HumanPoseMask::kFirstTranslationBit + j))
        {
            float3& x = a.m_TDoFArray[j];
            const float3& y = b.m_TDoFArray[j];
            mix(x.x, y.x);
            mix(x.y, y.y);
            mix(x.z, y.z);
            mix(x.unused, y.unused);
        }
    auto layer = [&](xform& x, const xform& y) {
        if (replace)
        {
            x = y;
            return;
        }
        x.t = Vec3(Vec4(x.t) + (Vec4(y.t) - Vec4(x.t)) * w);
        x.s = Vec3(Vec4(x.s) + (Vec4(y.s) - Vec4(x.s)) * w);
        const float4 q = std::signbit(dot(x.q, y.q)) ? y.q * -1.0f : y.q;
        x.q = normalize(x.q + (q - x.q) * w);
    };
    for (int g = 0; g < human::kGoalCount; ++g)
        if (mask.test(HumanPoseMask::kFirstGoalBit + g))
            layer(a.m_GoalArray[g].m_X, b.m_GoalArray[g].m_X);
    if (mask.test(HumanPoseMask::kRootBit))
        layer(a.m_RootX, b.m_RootX);
}

void HumanPoseAddLayer(HumanPose& a, const HumanPose& b, const HumanPoseMask& mask, float w)
{
    if (Inactive(w))
        return;
    for (int i = 0; i < human::kMuscleCount; ++i)
        if (mask.test(HumanPoseMask::kFirstMuscleBit + i))
            a.m_DoFArray[i] += w * b.m_DoFArray[i];
    if (mask.test(HumanPoseMask::kLeftHandBit))
        for (int i = 0; i < hand::kMuscleCount; ++i)
            a.m_LeftHandPose.m_DoFArray[i] += w * b.m_LeftHandPose.m_DoFArray[i];
    if (mask.test(HumanPoseMask::kRightHandBit))
        for (int i = 0; i < hand::kMuscleCount; ++i)
            a.m_RightHandPose.m_DoFArray[i] += w * b.m_RightHandPose.m_DoFArray[i];
    for (int j = 0; j < human::kTranslationDoFCount; ++j)
        if (mask.test(HumanPoseMask::kFirstTranslationBit + j))
            a.m_TDoFArray[j] = Vec3(Vec4(a.m_TDoFArray[j]) + Vec4(b.m_TDoFArray[j]) * w);
    auto add = [w](xform& x, const xform& y) {
        const float3 dt = y.t * w;
        const float4 dq = normalize(float4(w * y.q.x, w * y.q.y, w * y.q.z, y.q.w));
        x.t = x.t + quatMulVec(x.q, x.s * dt);
        x.q = quatMul(x.q, dq);
    };
    for (int g = 0; g < human::kGoalCount; ++g)
        if (mask.test(HumanPoseMask::kFirstGoalBit + g))
            add(a.m_GoalArray[g].m_X, b.m_GoalArray[g].m_X);
    if (mask.test(HumanPoseMask::kRootBit))
        add(a.m_RootX, b.m_RootX);
}

void HumanPoseClearUnmasked(HumanPose& pose, const HumanPoseMask& mask)
{
    if (!mask.test(HumanPoseMask::kRootBit))
        pose.m_RootX = kIdentity;
    for (int g = 0; g < human::kGoalCount; ++g)
        if (!mask.test(HumanPoseMask::kFirstGoalBit + g))
            pose.m_GoalArray[g].m_X = kIdentity;
    for (int i = 0; i < human::kMuscleCount; ++i)
        if (!mask.test(HumanPoseMask::kFirstMuscleBit + i))
            pose.m_DoFArray[i] = 0.0f;
    if (!mask.test(HumanPoseMask::kLeftHandBit))
        ZeroFingers(pose.m_LeftHandPose);
    if (!mask.test(HumanPoseMask::kRightHandBit))
        ZeroFingers(pose.m_RightHandPose);
    for (int j = 0; j < human::kTranslationDoFCount; ++j)
        if (!mask.test(HumanPoseMask::kFirstTranslationBit + j))
            SetZero(pose.m_TDoFArray[j]);
}

void HumanPoseMirror(HumanPose& pose)
{
    static const float kCentre[18] = {1, -1, -1, 1, -1, -1, 1, -1, -1, 1, -1, -1, 1, -1, 1, -1, 1, -1};
    for (int i = 0; i < 18; ++i)
        pose.m_DoFArray[i] *= kCentre[i];
    std::swap_ranges(pose.m_DoFArray + 34, pose.m_DoFArray + 43, pose.m_DoFArray + 43);
    std::swap_ranges(pose.m_DoFArray + 18, pose.m_DoFArray + 26, pose.m_DoFArray + 26);
    std::swap(pose.m_GoalArray[0].m_X, pose.m_GoalArray[1].m_X);
    std::swap(pose.m_GoalArray[2].m_X, pose.m_GoalArray[3].m_X);
    auto mirror = [](xform& x) {
        x.t = float3(-x.t.x, x.t.y, x.t.z); // fourth component 0
        x.q = float4(x.q.x, -x.q.y, -x.q.z, x.q.w);
    };
    for (int g = 0; g < human::kGoalCount; ++g)
    {
        xform& x = pose.m_GoalArray[g].m_X;
        mirror(x);
        x.q = normalize(quatMul(x.q, g < 2 ? float4(0, 1, 0, 0) : float4(0, 0, 1, 0)));
    }
    mirror(pose.m_RootX);
    std::swap_ranges(pose.m_LeftHandPose.m_DoFArray, pose.m_LeftHandPose.m_DoFArray + hand::kMuscleCount,
                     pose.m_RightHandPose.m_DoFArray);
    for (float3& offset : pose.m_TDoFArray)
        offset = float3(-offset.x, offset.y, offset.z);
    std::swap(pose.m_TDoFArray[5], pose.m_TDoFArray[6]);
    std::swap(pose.m_TDoFArray[3], pose.m_TDoFArray[4]);
}
} // namespace torvik
