#include "Runtime/Animation/Torvik/AvatarEvaluation.h"

#include <cmath>
#include <cstring>

#include "Runtime/Animation/Torvik/Clip.h"
#include "Runtime/Animation/Torvik/HumanIK.h"
#include "Runtime/Animation/Torvik/HumanPose.h"
#include "Runtime/Animation/Torvik/HumanRetarget.h"
#include "Runtime/Animation/Torvik/MotionOutput.h"
#include "Runtime/Animation/Torvik/MuscleSpace.h"
#include "Runtime/Animation/Torvik/ValueArray.h"

namespace torvik
{
using namespace human;

namespace
{
// Sign vectors a and b per Euler order: q = a (sx cy cz, sx cy sz, cx cy sz, cx cy cz) +
// b (cx sy sz, cx sy cz, sx sy cz, sx sy sz), component by component as written below.
const float kEulerA[6][4] = {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, -1, 1, 1}, {1, 1, 1, 1}, {1, -1, 1, 1}, {1, -1, 1, 1}};
const float kEulerB[6][4] = {{-1, 1, -1, 1}, {1, 1, -1, -1}, {-1, 1, 1, 1},
                             {-1, 1, 1, -1}, {1, 1, -1, 1},  {1, 1, 1, -1}};

float3 Float3At(const float* s, int32_t i)
{
    return float3(s[i], s[i + 1], s[i + 2]);
}

float3 StartOf(const ValueDelta* d, int32_t i)
{
    return float3(d[i].m_Start, d[i + 1].m_Start, d[i + 2].m_Start);
}

float3 StopOf(const ValueDelta* d, int32_t i)
{
    return float3(d[i].m_Stop, d[i + 1].m_Stop, d[i + 2].m_Stop);
}

float Length3(const float3& v)
{
    return std::sqrt(dot(v, v));
}

float3 Xyz(const float4& v)
{
    return float3(v.x, v.y, v.z);
}

// The tangent form of a rotation: 2 atan of each of x, y, z over w.
float3 TangentAngles(const float4& q)
{
    const float w = (q.w < 1e-6f && q.w > -1e-6f) ? 1e-6f : q.w;
    return float3(2 * math::atan(q.x / w), 2 * math::atan(q.y / w), 2 * math::atan(q.z / w));
}

float4 FromTangentAngles(const float3& r)
{
    auto part = [](float angle) {
        const float pi = 3.14159265f;
        float wrapped = std::fmod(angle + pi, 2 * pi);
        if (wrapped < 0)
            wrapped += 2 * pi;
        float h = (wrapped - pi) * 0.5f;
        h = h < -1.5707954f ? -1.5707954f : (h > 1.5707954f ? 1.5707954f : h);
        return std::tan(h);
    };
    return normalize(float4(part(r.x), part(r.y), part(r.z), 1));
}

bool HasHumanSkeleton(const AvatarConstant* constant)
{
    return constant != nullptr && constant->isHuman();
}

bool IKNeeded(const HumanPose& pose)
{
    const float4& l = pose.m_LookAtWeight;
    if (l.x > 0 || l.y > 0 || l.z > 0 || l.w > 0)
        return true;
    for (const HumanGoal& goal : pose.m_GoalArray)
        if (goal.m_WeightT > 0 || goal.m_WeightR > 0 || goal.m_HintWeightT > 0)
            return true;
    return false;
}

void ClearIKWeights(HumanPose& pose)
{
    for (HumanGoal& goal : pose.m_GoalArray)
        goal.m_WeightT = goal.m_WeightR = goal.m_HintWeightT = 0;
    pose.m_LookAtWeight = float4(0, 0, 0, 0);
}
} // namespace

float4 EulerToQuaternion(const float3& degrees, int32_t order)
{
    const float k = 0.017453292f * 0.5f;
    const float sx = math::sin(degrees.x * k), cx = math::cos(degrees.x * k);
    const float sy = math::sin(degrees.y * k), cy = math::cos(degrees.y * k);
    const float sz = math::sin(degrees.z * k), cz = math::cos(degrees.z * k);
    const float* a = kEulerA[order];
    const float* b = kEulerB[order];
    return float4(a[0] * sx * cy * cz + b[0] * cx * sy * sz, a[1] * sx * cy * sz + b[1] * cx * sy * cz,
                  a[2] * cx * cy * sz + b[2] * sx * sy * cz, a[3] * cx * cy * cz + b[3] * sx * sy * sz);
}

void ValueArrayFromClip(const ValueArray* defaults, const ClipMuscleConstant* constant, const ClipOutput* clip,
                        const ClipBindings& bindings, uint32_t referenceStride, ValueArray* values,
                        ValueArrayMask* mask, bool unboundFlag)
{
    const float* s = clip != nullptr ? clip->m_Values : nullptr;
    for (uint32_t v = 0; v < values->m_PositionCount; ++v)
    {
        const int32_t i = bindings.m_PositionIndex[v];
        values->m_PositionValues[v] = i != -1 ? Float3At(s, i) : defaults->m_PositionValues[v];
        mask->m_PositionValues[v] = i != -1 ? true : unboundFlag;
    }
    for (uint32_t v = 0; v < values->m_QuaternionCount; ++v)
    {
        const int32_t q = bindings.m_QuaternionIndex[v];
        const int32_t e = bindings.m_EulerIndex != nullptr ? bindings.m_EulerIndex[v] : -1;
        if (q != -1)
            values->m_QuaternionValues[v] = float4(s[q], s[q + 1], s[q + 2], s[q + 3]);
        else if (e != -1)
            values->m_QuaternionValues[v] = EulerToQuaternion(Float3At(s, e), bindings.m_EulerOrder[v]);
        else
            values->m_QuaternionValues[v] = defaults->m_QuaternionValues[v];
        mask->m_QuaternionValues[v] = q != -1 || e != -1 ? true : unboundFlag;
    }
    for (uint32_t v = 0; v < values->m_ScaleCount; ++v)
    {
        const int32_t i = bindings.m_ScaleIndex[v];
        values->m_ScaleValues[v] = i != -1 ? Float3At(s, i) : defaults->m_ScaleValues[v];
        mask->m_ScaleValues[v] = i != -1 ? true : unboundFlag;
    }
    for (uint32_t v = 0; v < values->m_FloatCount; ++v)
    {
        const int32_t i = bindings.m_FloatIndex[v];
        values->m_FloatValues[v] = i != -1 ? s[i] : defaults->m_FloatValues[v];
        mask->m_FloatValues[v] = i != -1 ? true : unboundFlag;
    }
    for (uint32_t v = 0; v < values->m_IntCount; ++v)
    {
        const int32_t i = bindings.m_IntIndex[v];
        if (i != -1 && bindings.m_ObjectReferences != nullptr)
        {
            const uint32_t entry = s[i] > 0.0f ? uint32_t(s[i]) : 0u;
            int32_t word;
            std::memcpy(&word, bindings.m_ObjectReferences + uint64_t(entry) * referenceStride, sizeof(word));
            values->m_IntValues[v] = word;
        }
        else
        {
            values->m_IntValues[v] = defaults->m_IntValues[v];
        }
        mask->m_IntValues[v] = i != -1 && bindings.m_ObjectReferences != nullptr ? true : unboundFlag;
    }
}

void ClipDeltasToValueArrays(const ClipMuscleConstant* constant, const ClipBindings& bindings,
                             const ValueArrayMask* mask, ValueArray* start, ValueArray* stop, ValueArray* reference)
{
    const ValueDelta* d = constant->m_ValueArrayDelta.Get();
    const float* r = constant->m_ValueArrayReferencePoseCount > 0 ? constant->m_ValueArrayReferencePose.Get() : nullptr;
    for (uint32_t v = 0; v < start->m_PositionCount; ++v)
    {
        const int32_t i = bindings.m_PositionIndex[v];
        if (!mask->m_PositionValues[v] || i == -1)
            continue;
        start->m_PositionValues[v] = StartOf(d, i);
        stop->m_PositionValues[v] = StopOf(d, i);
        reference->m_PositionValues[v] = r != nullptr ? Float3At(r, i) : StartOf(d, i);
    }
    for (uint32_t v = 0; v < start->m_QuaternionCount; ++v)
    {
        if (!mask->m_QuaternionValues[v])
            continue;
        const int32_t q = bindings.m_QuaternionIndex[v];
        const int32_t e = bindings.m_EulerIndex != nullptr ? bindings.m_EulerIndex[v] : -1;
        if (q != -1)
        {
            const float4 a(d[q].m_Start, d[q + 1].m_Start, d[q + 2].m_Start, d[q + 3].m_Start);
            start->m_QuaternionValues[v] = a;
            stop->m_QuaternionValues[v] = float4(d[q].m_Stop, d[q + 1].m_Stop, d[q + 2].m_Stop, d[q + 3].m_Stop);
            reference->m_QuaternionValues[v] = r != nullptr ? float4(r[q], r[q + 1], r[q + 2], r[q + 3]) : a;
        }
        else if (e != -1)
        {
            const int32_t order = bindings.m_EulerOrder[v];
            const float4 a = EulerToQuaternion(StartOf(d, e), order);
            start->m_QuaternionValues[v] = a;
            stop->m_QuaternionValues[v] = EulerToQuaternion(StopOf(d, e), order);
            reference->m_QuaternionValues[v] = r != nullptr ? EulerToQuaternion(Float3At(r, e), order) : a;
        }
    }
    for (uint32_t v = 0; v < start->m_ScaleCount; ++v)
    {
        const int32_t i = bindings.m_ScaleIndex[v];
        if (!mask->m_ScaleValues[v] || i == -1)
            continue;
        start->m_ScaleValues[v] = StartOf(d, i);
        stop->m_ScaleValues[v] = StopOf(d, i);
        reference->m_ScaleValues[v] = r != nullptr ? Float3At(r, i) : StartOf(d, i);
    }
    for (uint32_t v = 0; v < start->m_FloatCount; ++v)
    {
        const int32_t i = bindings.m_FloatIndex[v];
        if (!mask->m_FloatValues[v] || i == -1)
            continue;
        start->m_FloatValues[v] = d[i].m_Start;
        stop->m_FloatValues[v] = d[i].m_Stop;
        reference->m_FloatValues[v] = r != nullptr ? r[i] : d[i].m_Start;
    }
}

void EvaluateBodyMotion(const AvatarConstant* constant, const AvatarInput* input, AvatarMemory* memory,
                        AvatarWorkspace* workspace, AvatarOutput* output)
{
    if (!HasHumanSkeleton(constant) || output->m_Motion == nullptr || output->m_HumanPoseB == nullptr)
        return;
    MotionOutput& M = *output->m_Motion;
    const HumanPose& P = *output->m_HumanPoseB;
    const float dt = M.dt;
    float3 disp = Xyz(M.velocity) * dt;
    const float4 dq = QuatFromAxisAngle(M);
    const float vL = dt != 0.0f ? Length3(M.leftFootX.t) / dt : 0.0f;
    const float vR = dt != 0.0f ? Length3(M.rightFootX.t) / dt : 0.0f;
    const xform& goal0 = P.m_GoalArray[0].m_X;
    const xform& goal1 = P.m_GoalArray[1].m_X;

    if (!memory->m_FirstEval)
    {
        auto previous = [](const xform& goal, const xform& foot) {
            return goal.t + quatMulVec(goal.q, quatMulVec(quatConj(foot.q), foot.t * -1.0f));
        };
        const float3 PL = disp + quatMulVec(dq, previous(goal0, M.leftFootX));
        const float3 PR = disp + quatMulVec(dq, previous(goal1, M.rightFootX));
        const float3 pivot = PL + (PR - PL) * memory->m_PivotWeight;
        float3 correction = memory->m_Pivot - pivot;
        const float k = input->m_FeetPivotFactor * M.pivotWeight;
        correction = float3(correction.x * k, 0, correction.z * k);
        disp = disp + quatMulVec(dq, correction);
        if (dt != 0.0f)
            M.velocity = float4(disp.x / dt, disp.y / dt, disp.z / dt, 0);
        else
            M.velocity = float4(0, 0, 0, 0);
    }

    if (vL + vR > 0.0f)
    {
        float w = vL / (vL + vR);
        w = w < 0 ? 0 : (w > 1 ? 1 : w);
        memory->m_PivotWeight = (w - 0.5f) * M.pivotWeight + 0.5f;
    }
    else
    {
        memory->m_PivotWeight = 0.5f;
    }
    memory->m_Pivot = goal0.t + (goal1.t - goal0.t) * memory->m_PivotWeight;

    const xform& X = memory->m_AvatarX;
    workspace->m_AvatarX =
        xform(X.t + quatMulVec(X.q, (disp * constant->m_Human->m_Scale) * X.s), quatMul(X.q, dq), X.s);
}

void RetargetAvatarHumanPose(const AvatarConstant* constant, const AvatarInput* input, AvatarOutput* output,
                             AvatarMemory* memory, AvatarWorkspace* workspace, bool singleLayer)
{
    if (!HasHumanSkeleton(constant) || output->m_HumanPoseA == nullptr || output->m_HumanPoseB == nullptr ||
        workspace->m_BodySkeletonPoseLocal == nullptr)
        return;
    const Human& human = *constant->m_Human;
    HumanPose& A = *output->m_HumanPoseA;
    HumanPose& B = *output->m_HumanPoseB;
    const xform X = memory->m_AvatarX;
    HumanPose second;
    HumanPoseInit(second);
    const HumanPose* secondPose = nullptr;
    if (singleLayer)
    {
        HumanPoseCopy(A, B, false);
    }
    else
    {
        HumanPoseCopy(second, B, false);
        secondPose = &second;
    }
    RetargetToSkeleton(human, A, secondPose, X, B, *workspace->m_BodySkeletonPoseLocal,
                       *workspace->m_BodySkeletonPoseGlobal);
    ClearIKWeights(B);
    if (input->m_FootIK)
    {
        PlaceFootGoal(true, constant, input, memory, workspace, output);
        PlaceFootGoal(false, constant, input, memory, workspace, output);
    }
}

void PlaceFootGoal(bool left, const AvatarConstant* constant, const AvatarInput* input, AvatarMemory* memory,
                   AvatarWorkspace* workspace, AvatarOutput* output)
{
    if (!HasHumanSkeleton(constant) || output->m_HumanPoseB == nullptr)
        return;
    const Human& human = *constant->m_Human;
    xform& F = left ? memory->m_LeftFootX : memory->m_RightFootX;
    HumanGoal& G = output->m_HumanPoseB->m_GoalArray[left ? 0 : 1];
    G.m_WeightT = 1;
    G.m_WeightR = 1;

    const float dt = input->m_DeltaTime;
    if (input->m_StabilizeFeet && !memory->m_FirstEval)
    {
        const MotionOutput* M = output->m_Motion;
        const float speedT = M != nullptr ? (left ? M->leftFootSpeedT : M->rightFootSpeedT) : 0.0f;
        const float speedQ = M != nullptr ? (left ? M->leftFootSpeedQ : M->rightFootSpeedQ) : 0.0f;
        float3 d = quatMulVec(quatConj(F.q), G.m_X.t - F.t);
        const float m = Length3(d);
        if (m > 0.0f)
        {
            if (dt > 0.0f)
            {
                float speed = Length3(workspace->m_AvatarX.t - memory->m_AvatarX.t) / dt + speedT;
                speed = speed <= 0.1f ? 0.0f : (speed > 1.0f ? speed * 2.0f : speed);
                const float wanted = m / dt;
                d = d * ((speed < wanted ? speed : wanted) / wanted);
            }
            else
            {
                d = float3(0, 0, 0);
            }
        }
        const float4 turn = quatMul(quatConj(F.q), G.m_X.q);
        float3 r = TangentAngles(turn);
        float4 u = turn;
        const float rl = Length3(r);
        if (rl > 0.0f)
        {
            if (dt > 0.0f)
            {
                const float3 b = TangentAngles(quatMul(quatConj(memory->m_AvatarX.q), workspace->m_AvatarX.q));
                float speed = Length3(b) / dt + speedQ;
                speed = speed <= 0.17453292f ? 0.0f : (speed > 1.7453293f ? speed * 2.0f : speed);
                const float wanted = rl / dt;
                r = r * ((speed < wanted ? speed : wanted) / wanted);
            }
            else
            {
                r = float3(0, 0, 0);
            }
            u = FromTangentAngles(r);
        }
        F = xform(F.t + quatMulVec(F.q, d * F.s), quatMul(F.q, u), F.s);
        G.m_X = F;
    }

    const float L = human.m_Scale * human.m_FeetSpacing;
    const float3 offset = quatMulVec(G.m_X.q, float3(0, 0, left ? -L : L)) * memory->m_AvatarX.s;
    G.m_X.t = G.m_X.t + float3(offset.x, 0, offset.z);
}

float3 ComputeGoalHint(const Human& human, const SkeletonPose& global, int32_t goal)
{
    if (goal >= 2)
    {
        const int32_t node = human.BoneNode(goal == 2 ? kLeftLowerArm : kRightLowerArm);
        return node != -1 ? global.m_X[node].t : float3(0, 0, 0);
    }
    const int32_t knee = human.BoneNode(goal == 0 ? kLeftLowerLeg : kRightLowerLeg);
    const int32_t foot = human.BoneNode(goal == 0 ? kLeftFoot : kRightFoot);
    if (knee == -1 || foot == -1)
        return float3(0, 0, 0);
    const float4 frame = quatMul(global.m_X[foot].q, NodePostQ(human.m_Skeleton.Get(), foot));
    float3 x, y, z;
    QuatToMatrixColumns(frame, x, y, z);
    return global.m_X[knee].t - y * (0.25f * human.m_Scale);
}

void EvaluateAvatarIK(const AvatarConstant* constant, const AvatarInput* input, AvatarOutput* output,
                      AvatarMemory* memory, AvatarWorkspace* workspace, bool computeHints)
{
    if (!HasHumanSkeleton(constant) || output->m_HumanPoseB == nullptr || workspace->m_BodySkeletonPoseLocal == nullptr)
        return;
    const Human& human = *constant->m_Human;
    HumanPose& B = *output->m_HumanPoseB;
    SkeletonPose& L = *workspace->m_BodySkeletonPoseLocal;
    SkeletonPose& G = *workspace->m_BodySkeletonPoseGlobal;
    const bool needed = IKNeeded(B);
    L.m_X[0] = B.m_RootX;
    if (needed || computeHints)
    {
        SkeletonPoseComputeGlobal(human.m_Skeleton.Get(), &L, &G);
        if (computeHints)
            for (int32_t g = 0; g < kGoalCount; ++g)
                B.m_GoalArray[g].m_HintT = ComputeGoalHint(human, G, g);
        if (needed)
            SolveHumanIK(human, B, L, G, *workspace->m_BodySkeletonPoseScratch);
    }
    memory->m_LeftFootX = B.m_GoalArray[0].m_X;
    memory->m_RightFootX = B.m_GoalArray[1].m_X;
    ClearIKWeights(B);
}

void WriteAvatarSkeletonPose(const AvatarConstant* constant, const AvatarInput* input, AvatarOutput* output,
                             AvatarMemory* memory, AvatarWorkspace* workspace)
{
    if (!HasHumanSkeleton(constant) || output->m_SkeletonPose == nullptr ||
        workspace->m_BodySkeletonPoseLocal == nullptr)
        return;
    const Human& human = *constant->m_Human;
    SkeletonPose& U = *workspace->m_BodySkeletonPoseGlobal;
    SkeletonPoseCopy(workspace->m_BodySkeletonPoseLocal, &U);
    DistributeLimbTwists(human, U, *workspace->m_BodySkeletonPoseScratch);

    SkeletonPose& V = *output->m_SkeletonPose;
    const Skeleton* avatar = constant->m_AvatarSkeleton.Get();
    SkeletonPoseCopy(constant->m_AvatarSkeletonPose.Get(), &V);
    if (V.m_Count == 0)
        return;
    V.m_X[0] = memory->m_AvatarX;
    const int32_t* index = constant->m_HumanSkeletonIndexArray.Get();
    const uint32_t count = constant->m_HumanSkeletonIndexCount;
    const int32_t d = count > 0 ? index[0] : -1;
    if (d != -1 && U.m_Count > 1)
    {
        xform world = V.m_X[d];
        for (int32_t p = avatar->m_Node[d].m_ParentId; p != -1; p = avatar->m_Node[p].m_ParentId)
            world = mul(V.m_X[p], world);
        U.m_X[1] = invMul(world, mul(U.m_X[0], U.m_X[1]));
        U.m_X[0] = V.m_X[d];
    }
    SkeletonPoseCopyToIndices(&U, &V, count, index);
}

void SkeletonPoseToValueArray(uint32_t bindingCount, const SkeletonPose* pose, const int32_t* indices,
                              ValueArray* values)
{
    for (uint32_t i = 0; i < bindingCount; ++i)
    {
        const xform& x = pose->m_X[i];
        if (indices[3 * i] != -1)
            values->m_PositionValues[indices[3 * i]] = x.t;
        if (indices[3 * i + 1] != -1)
            values->m_QuaternionValues[indices[3 * i + 1]] = x.q;
        if (indices[3 * i + 2] != -1)
            values->m_ScaleValues[indices[3 * i + 2]] = x.s;
    }
}

void SkeletonPoseChainToValueArray(const Skeleton* skeleton, const SkeletonPose* pose, const int32_t* indices,
                                   const int32_t* map, ValueArray* values, int32_t node, int32_t stop)
{
    if (node == -1 || node == stop)
        return;
    SkeletonPoseChainToValueArray(skeleton, pose, indices, map, values, skeleton->m_Node[node].m_ParentId, stop);
    const int32_t c = map[node];
    if (c == -1)
        return;
    const xform& x = pose->m_X[node];
    if (indices[3 * c] != -1)
        values->m_PositionValues[indices[3 * c]] = x.t;
    if (indices[3 * c + 1] != -1)
        values->m_QuaternionValues[indices[3 * c + 1]] = x.q;
    if (indices[3 * c + 2] != -1)
        values->m_ScaleValues[indices[3 * c + 2]] = x.s;
}

void ValueArrayToSkeletonPoseChain(const Skeleton* skeleton, const SkeletonPose* defaultPose, const ValueArray* values,
                                   const int32_t* indices, const int32_t* map, SkeletonPose* pose, int32_t node,
                                   int32_t stop)
{
    if (node == -1 || node == stop)
        return;
    ValueArrayToSkeletonPoseChain(skeleton, defaultPose, values, indices, map, pose, skeleton->m_Node[node].m_ParentId,
                                  stop);
    const int32_t c = map[node];
    if (c == -1)
        return;
    xform& x = pose->m_X[node];
    const xform& d = defaultPose->m_X[c];
    x.t = indices[3 * c] != -1 ? values->m_PositionValues[indices[3 * c]] : d.t;
    x.q = indices[3 * c + 1] != -1 ? values->m_QuaternionValues[indices[3 * c + 1]] : d.q;
    x.s = indices[3 * c + 2] != -1 ? values->m_ScaleValues[indices[3 * c + 2]] : d.s;
}

void ClearFlagUnlessZero(AvatarMemory* memory, float deltaTime)
{
    memory->m_FirstEval = memory->m_FirstEval && deltaTime == 0.0f;
}

void AccumulateRootMotion(const AvatarConstant* constant, const MotionOutput* motion, xform& x)
{
    float3 d = MotionDeltaTranslation(*motion);
    if (constant != nullptr && constant->isHuman())
        d = d * constant->m_Human->m_Scale;
    d = d * x.s;
    x.t = x.t + quatMulVec(x.q, d);
    x.q = quatMul(x.q, QuatFromAxisAngle(*motion));
}
} // namespace torvik
