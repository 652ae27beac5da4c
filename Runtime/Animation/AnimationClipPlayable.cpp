#include "Runtime/Animation/AnimationClipPlayable.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Torvik/Clip.h"
#include "Runtime/Animation/Torvik/ClipMotion.h"
#include "Runtime/Animation/Torvik/HumanPose.h"
#include "Runtime/Animation/Torvik/MotionOutput.h"
#include "Runtime/Animation/Torvik/Skeleton.h"
#include "Runtime/Animation/Torvik/ValueArray.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryLabels.h"

#include <cmath>
#include <cstring>

using namespace torvik;

namespace
{
// The clip time of normalized time t in the playable's loop, with its phase and cycle.
float LoopTime(const ClipMuscleConstant& muscle, float t, bool wrap, float cycleOffset, float speed, float& phase,
               float& cycle)
{
    return ComputeLoopTime(muscle.m_LoopTime, phase, cycle, wrap, t, muscle.m_StartTime, muscle.m_StopTime,
                           muscle.m_CycleOffset + cycleOffset, speed);
}

void ResetMotionAndPoses(const AnimatorEvaluationConstant& constant, AnimationOutput& o)
{
    if (!constant.NeedsMotion())
        return;
    if (o.m_Motion != nullptr)
        MotionOutputReset(*o.m_Motion);
    if (constant.humanoid)
    {
        if (o.m_HumanPoseA != nullptr)
            HumanPoseReset(*o.m_HumanPoseA);
        if (o.m_HumanPoseB != nullptr)
            HumanPoseReset(*o.m_HumanPoseB);
    }
}

// x applied under the motion: what a pose's root or goal becomes once the body has moved.
xform UnderMotion(const xform& motionX, const xform& x)
{
    xform result;
    result.t = motionX.t + quatMulVec(motionX.q, x.t * motionX.s);
    result.q = quatMul(motionX.q, x.q);
    result.s = motionX.s * x.s;
    return result;
}

float ScaleOrOne(float s)
{
    return std::fabs(s) < 1e-9f ? 1.0f : s;
}
} // namespace

AnimationClipPlayable::AnimationClipPlayable()
{
    m_ScriptClassName = "AnimationClipPlayable";
    SetFlags(kPlayableCannotChangeInputs);
}

AnimationClipPlayable::~AnimationClipPlayable()
{
    Release();
}

void AnimationClipPlayable::PrepareFrame(const FrameData& frame)
{
    if (GetPlayState() != kPlayStatePaused && frame.updateId != m_LastUpdateId)
    {
        m_PreviousTime = m_Time;
        m_Time = m_Time + m_PlaybackSpeed * static_cast<float>(frame.time - frame.previousTime);
        m_LastUpdateId = frame.updateId;
        SetStateMessageFlags(128);
    }
    if (m_TimeJumpState == 1)
        m_TimeJumpState = 2;
    else if (m_TimeJumpState == 0 && frame.time - frame.previousTime != 0.0)
    {
        SetStateMessageFlags(1);
        m_TimeJumpState = 1;
    }
}

void AnimationClipPlayable::SetDuration(double)
{
    LogWarningMessage("Cannot set duration on AnimationClipPlayable, the duration is inherited from its AnimationClip");
}

void AnimationClipPlayable::SetTime(double time)
{
    m_PreviousTime = m_Time;
    m_Time = static_cast<float>(time);
}

void AnimationClipPlayable::SetAnimationClip(AnimationClipPlayable* playable, AnimationClip* clip)
{
    playable->m_Clip = clip;
    // The sampling state belongs to the clip it was made for.
    playable->m_MemoryRefreshNeeded = true;
    playable->Playable::SetDuration(clip != nullptr ? static_cast<double>(clip->GetRangeStop()) : 0.0);
}

Object* AnimationClipPlayable::GetAsset() const
{
    return m_Clip;
}

void AnimationClipPlayable::CollectClips(std::vector<const AnimationClip*>& clips) const
{
    if (m_Clip != nullptr)
        clips.push_back(m_Clip);
    AnimationPlayable::CollectClips(clips);
}

void AnimationClipPlayable::Release()
{
    if (m_Memory.clipMemory != nullptr)
        DestroyClipMemory(m_Memory.clipMemory, m_Allocator);
    DestroyClipOutput(m_Memory.sample, m_Allocator);
    m_Memory = Memory();
    m_MemoryReady = false;
    AnimationPlayable::Release();
}

void AnimationClipPlayable::AllocateMemory(const AnimatorEvaluationConstant& constant)
{
    const ClipMuscleConstant* muscle = m_Clip != nullptr ? m_Clip->GetMuscleClip() : nullptr;
    if (m_Clip != m_AllocatedClip || muscle != m_AllocatedMuscleConstant)
    {
        ReleaseMemory();
        m_AllocatedClip = m_Clip;
        m_AllocatedMuscleConstant = muscle;
    }
    if (m_MemoryReady)
        return;
    const AnimationClipBindingEntry* entry = m_Clip != nullptr ? constant.FindClipBinding(m_Clip) : nullptr;
    if (entry != nullptr && muscle != nullptr)
    {
        m_Memory.binding = entry;
        const uint32_t used = constant.allConstantSkipped ? entry->curveCount : GetClipCurveCount(*muscle);
        m_Memory.muscleConstant = muscle;
        m_Memory.clipMemory = CreateClipMemory(muscle->m_Clip.Get(), used, m_Allocator);
        m_Memory.sample = CreateClipOutput(muscle->m_Clip.Get(), m_Allocator);
    }
    m_MemoryReady = true;
    m_MemoryRefreshNeeded = false;
}

void AnimationClipPlayable::CorrectRootMotionBone(const AnimatorEvaluationConstant& constant, ValueArray* values,
                                                  const xform& x)
{
    const AvatarConstant* avatar = constant.avatarConstant;
    const Skeleton* chain = avatar->m_RootMotionSkeleton.Get();
    if (chain == nullptr || chain->m_Count < 2 || constant.skeletonIndexMap == nullptr)
        return;
    const int32_t* map = avatar->m_RootMotionSkeletonIndexArray.Get();
    const int32_t n = static_cast<int32_t>(chain->m_Count) - 1;
    memory::TorvikAllocator temp(kMemTempAlloc);
    SkeletonPose* local = CreateSkeletonPose(chain, temp);
    SkeletonPose* global = CreateSkeletonPose(chain, temp);
    ValueArrayToSkeletonPoseChain(chain, avatar->m_AvatarSkeletonPose.Get(), values, constant.skeletonIndexMap, map,
                                  local, n, -1);
    SkeletonPoseComputeGlobal(chain, local, global);
    local->m_X[0] = x;
    if (avatar->m_RootMotionBoneIndex > 0)
        SkeletonPoseComputeGlobal(chain, local, global, n - 1, 0);
    SkeletonPoseComputeLocal(chain, global, local, n, n);
    local->m_X[0] = xform();
    SkeletonPoseChainToValueArray(chain, local, constant.skeletonIndexMap, map, values, n, 0);
    DestroySkeletonPose(global, temp);
    DestroySkeletonPose(local, temp);
}

void AnimationClipPlayable::Evaluate(const AnimatorEvaluationConstant& constant, const AnimationEvaluationInput& input,
                                     AnimationEvaluationOutput& output)
{
    AnimationOutput& o = *output.output;
    output.flags |= m_FootIK ? 1 : 0;
    const ClipMuscleConstant* muscle = m_Memory.muscleConstant;
    const bool motion = constant.NeedsMotion() && o.m_Motion != nullptr;
    if (muscle == nullptr || m_Memory.binding == nullptr)
    {
        SetValueArrayMask(o.m_ValueMask, !m_WriteDefaults);
        if (!m_WriteDefaults && input.previousLayerValues != nullptr)
            ValueArrayCopyMasked(input.previousLayerValues, o.m_Values, o.m_ValueMask);
        ResetMotionAndPoses(constant, o);
        return;
    }
    memory::TorvikAllocator temp(kMemTempAlloc);
    const Clip* clip = muscle->m_Clip.Get();
    // The clip the memory was made for: a clip set since then waits for the next allocation.
    const float length = m_AllocatedClip->GetLength();

    ClipMotionInput motionInput;
    motionInput.time = length != 0.0f ? m_Time / length : 0.0f;
    motionInput.previousTime = length != 0.0f ? m_PreviousTime / length : 0.0f;
    motionInput.speed = m_Speed;
    motionInput.mirror = m_Mirror;
    motionInput.cycleOffset = m_CycleOffset;
    motionInput.accumulateCycles = constant.accumulateCycles;
    motionInput.startRelative = false;
    const bool wrap = m_Time < 0.0f;

    ClipOutput* current = m_Memory.sample;
    ClipOutput* previous = nullptr;
    float phase = 0.0f, cycle = 0.0f;
    if (motion)
    {
        previous = CreateClipOutput(clip, temp);
        const float t = LoopTime(*muscle, motionInput.previousTime, wrap, m_CycleOffset, m_Speed, phase, cycle);
        EvaluateClip(clip, t, m_Memory.clipMemory, previous);
    }
    const float currentTime = LoopTime(*muscle, motionInput.time, wrap, m_CycleOffset, m_Speed, phase, cycle);
    const float currentPhase = phase;
    EvaluateClip(clip, currentTime, m_Memory.clipMemory, current);
    if (motion)
        EvaluateClipMotion(*muscle, motionInput, *previous, *current, *o.m_Motion, constant.humanoid);

    const bool fromDefaults = m_WriteDefaults || input.previousLayerValues == nullptr;
    ValueArrayFromClip(fromDefaults ? constant.defaultValues : input.previousLayerValues, muscle, current,
                       m_Memory.binding->bindings, constant.objectReferenceStride, o.m_Values, o.m_ValueMask,
                       !m_WriteDefaults);

    const bool loopBlend = muscle->m_LoopTime && muscle->m_LoopBlend;
    ValueArray* start = nullptr;
    ValueArray* stop = nullptr;
    ValueArray* reference = nullptr;
    if (input.additive || loopBlend)
    {
        start = CreateValueArray(constant.valueArrayConstant, temp);
        stop = CreateValueArray(constant.valueArrayConstant, temp);
        reference = CreateValueArray(constant.valueArrayConstant, temp);
        ClipDeltasToValueArrays(muscle, m_Memory.binding->bindings, o.m_ValueMask, start, stop, reference);
    }

    if (motion)
    {
        MotionOutput& m = *o.m_Motion;
        const AvatarConstant* avatar = constant.avatarConstant;
        if (constant.humanoid && o.m_HumanPoseA != nullptr)
        {
            HumanPose& pose = *o.m_HumanPoseA;
            EvaluateClipHumanPose(*muscle, motionInput, *current, m, pose);
            if (input.additive)
            {
                HumanPose referencePose;
                HumanPoseInit(referencePose);
                if (muscle->m_ValueArrayReferencePoseCount > 0)
                    GetClipHumanPose(*muscle, muscle->m_ValueArrayReferencePose.Get(), referencePose);
                else
                    GetClipStartHumanPose(*muscle, referencePose);
                if (muscle->m_Mirror)
                    HumanPoseMirror(referencePose);
                pose.m_RootX = UnderMotion(m.motionX, pose.m_RootX);
                HumanPoseSub(pose, pose, referencePose);
                for (HumanGoal& goal : pose.m_GoalArray)
                    goal.m_X = xform();
                MotionOutputReset(m);
            }
            if (o.m_HumanPoseB != nullptr)
                HumanPoseCopy(*o.m_HumanPoseB, pose, false);
        }
        else if (!constant.humanoid && avatar != nullptr && avatar->m_RootMotionBoneIndex != -1)
        {
            if (input.additive)
                MotionOutputReset(m);
            else
            {
                CorrectRootMotionBone(constant, o.m_Values, m.motionX);
                if (loopBlend)
                {
                    CorrectRootMotionBone(constant, start, m.motionStartX);
                    CorrectRootMotionBone(constant, stop, m.motionStopX);
                }
            }
        }

        const int32_t g = constant.gravityWeightIndex;
        if (g != -1 && o.m_ValueMask->m_FloatValues[g])
            m.gravityWeight = o.m_Values->m_FloatValues[g];
        else if (constant.humanoid || (avatar != nullptr && avatar->m_RootMotionBoneIndex != -1))
            m.gravityWeight = muscle->m_LoopBlendPositionY ? 1.0f : 0.0f;
        else
            m.gravityWeight = 1.0f;
        if (input.avatarInput == nullptr || !input.avatarInput->m_LinearVelocityBlending)
        {
            m.velocity = m.velocity * m.dt;
            m.angularVelocity = m.angularVelocity * m.dt;
        }

        if (input.avatarInput != nullptr && input.avatarInput->m_TargetIndex != -1)
        {
            const float targetTime = input.avatarInput->m_TargetTime;
            float targetPhase = 0.0f, targetCycle = 0.0f;
            const float t = LoopTime(*muscle, targetTime, wrap, m_CycleOffset, m_Speed, targetPhase, targetCycle);
            EvaluateClip(clip, t, m_Memory.clipMemory, current);
            ClipMotionInput targetInput = motionInput;
            targetInput.time = targetTime;
            targetInput.previousTime = targetTime;
            targetInput.accumulateCycles = true;
            MotionOutput targetMotion;
            MotionOutputReset(targetMotion);
            EvaluateClipMotion(*muscle, targetInput, *current, *current, targetMotion, constant.humanoid);
            xform target = targetMotion.motionX;
            const int32_t index = input.avatarInput->m_TargetIndex;
            if (constant.humanoid && index >= 1 && index <= 5)
            {
                HumanPose targetPose;
                HumanPoseInit(targetPose);
                EvaluateClipHumanPose(*muscle, targetInput, *current, targetMotion, targetPose);
                target = UnderMotion(target, index == 1 ? targetPose.m_RootX : targetPose.m_GoalArray[index - 2].m_X);
            }
            // Relative to the motion of this evaluation.
            const float3 s(ScaleOrOne(m.motionX.s.x), ScaleOrOne(m.motionX.s.y), ScaleOrOne(m.motionX.s.z));
            const float3 d = quatMulVec(quatConj(m.motionX.q), target.t - m.motionX.t);
            m.targetX.t = float3(d.x / s.x, d.y / s.y, d.z / s.z);
            m.targetX.q = quatMul(quatConj(m.motionX.q), target.q);
            m.targetX.s = float3(target.s.x / s.x, target.s.y / s.y, target.s.z / s.z);
        }
    }

    if (input.additive)
        ValueArraySub(reference, o.m_Values, o.m_ValueMask);
    if (loopBlend)
        ValueArrayLoop(start, stop, o.m_Values, o.m_ValueMask, currentPhase);

    DestroyValueArray(reference, temp);
    DestroyValueArray(stop, temp);
    DestroyValueArray(start, temp);
    DestroyClipOutput(previous, temp);
}

void AnimationClipPlayable::CollectClipInfos(std::vector<AnimationClipEventInfo>& infos, float weight)
{
    const ClipMuscleConstant* muscle = m_Memory.muscleConstant;
    const bool enterOrExit = (m_StateMessageFlags & 3) != 0;
    if (m_TimeJumpState == 0 || m_Clip == nullptr || m_Clip != m_AllocatedClip || !m_Clip->HasEvents() ||
        muscle == nullptr || !(weight > 0.0f || enterOrExit))
        return;
    AnimationClipEventInfo info;
    info.clip = m_Clip;
    info.state = m_StateInfo;
    info.clipInstanceID = m_Clip->GetInstanceID();
    info.weight = weight;
    info.direction = m_Speed * m_StateInfo.speedMultiplier;

    const float length = m_Clip->GetLength();
    const float divisor = length != 0.0f ? length : 1.0f;
    const bool wrap = m_Time < 0.0f;
    float phase = 0.0f, previousCycle = 0.0f, currentCycle = 0.0f;
    float previous = LoopTime(*muscle, m_PreviousTime / divisor, wrap, m_CycleOffset, m_Speed, phase, previousCycle);
    float current = LoopTime(*muscle, m_Time / divisor, wrap, m_CycleOffset, m_Speed, phase, currentCycle);
    if (currentCycle > previousCycle && info.direction > 0.0f)
        current += length * (currentCycle - previousCycle);
    else if (currentCycle < previousCycle && info.direction < 0.0f)
        current -= length * (previousCycle - currentCycle);

    if (m_StateMessageFlags & 1)
    {
        // An entered state fires the events at its very start too.
        previous += std::signbit(info.direction) ? 0.000001f : -0.000001f;
    }
    else if ((m_StateMessageFlags & 2) && muscle->m_LoopTime && m_TransitionState != nullptr)
    {
        const float start = m_TransitionState->m_TransitionStartTime;
        float k = 0.0f;
        const float s = ComputeLoopTime(true, phase, k, start < 0.0f, start, muscle->m_StartTime, muscle->m_StopTime,
                                        muscle->m_CycleOffset + m_CycleOffset, m_Speed);
        const float duration = m_TransitionState->m_FixedTransition ? m_TransitionState->m_TransitionDuration
                                                                    : m_TransitionState->m_TransitionDuration * length;
        const float end = s + (k != 0.0f && s == 0.0f ? length : 0.0f) + duration;
        if (current >= end)
        {
            current = end;
            if (previous > end)
                previous = end;
        }
    }
    info.time = current;
    info.previousTime = previous;
    infos.push_back(info);
}
