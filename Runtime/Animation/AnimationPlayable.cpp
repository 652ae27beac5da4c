#include "Runtime/Animation/AnimationPlayable.h"

#include "Runtime/Animation/Torvik/HumanPose.h"
#include "Runtime/Animation/Torvik/MotionOutput.h"
#include "Runtime/Animation/Torvik/ValueArray.h"
#include "Runtime/Core/Memory/MemoryLabels.h"

#include <cstring>

const AnimationClipBindingEntry* AnimatorEvaluationConstant::FindClipBinding(const AnimationClip* clip) const
{
    for (int32_t i = 0; i < clipBindingCount; ++i)
        if (clipBindings[i].clip == clip)
            return &clipBindings[i];
    return nullptr;
}

AnimationPlayable::AnimationPlayable() : Playable(0), m_Allocator(kMemAnimation)
{
}

AnimationPlayable::~AnimationPlayable() = default;

bool AnimationPlayable::SetInputConnection(Playable* input, int32_t index)
{
    m_BindingsChanged = true;
    return Playable::SetInputConnection(input, index);
}

ScriptClass* AnimationPlayable::AnimationClassNamed(const char* name)
{
    const PlayableScriptHooks& hooks = GetPlayableScriptHooks();
    return hooks.animationPlayableClass != nullptr ? hooks.animationPlayableClass(name) : nullptr;
}

ScriptClass* AnimationPlayable::GetScriptClass() const
{
    return AnimationClassNamed(m_ScriptClassName);
}

bool AnimationPlayable::IsOfType(ScriptClass* klass) const
{
    if (klass == nullptr)
        return false;
    return klass == GetScriptClass() || klass == AnimationClassNamed("AnimationPlayable");
}

AnimationPlayable* AnimationPlayable::GetAnimationInput(int32_t index) const
{
    if (index < 0 || index >= GetInputCount())
        return nullptr;
    Playable* input = GetInput(index);
    // Playables of other kinds are transparent: follow their first input.
    while (input != nullptr && input->GetKind() != 0)
        input = input->GetInputCount() > 0 ? input->GetInput(0) : nullptr;
    return static_cast<AnimationPlayable*>(input);
}

void AnimationPlayable::Evaluate(const AnimatorEvaluationConstant&, const AnimationEvaluationInput&,
                                 AnimationEvaluationOutput&)
{
}

void AnimationPlayable::CollectClips(std::vector<const AnimationClip*>& clips) const
{
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* input = GetAnimationInput(i))
            input->CollectClips(clips);
}

void AnimationPlayable::PrepareOutputs(const AnimatorEvaluationConstant& constant, torvik::AnimationOutput* output)
{
    m_BindingsChanged = false;
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* input = GetAnimationInput(i))
            input->PrepareOutputs(constant, output);
}

void AnimationPlayable::CollectClipInfos(std::vector<AnimationClipEventInfo>& infos, float weight)
{
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* input = GetAnimationInput(i))
            input->CollectClipInfos(infos, weight * GetInputEntry(i).weight);
}

void AnimationPlayable::CollectControllerPlayables(std::vector<AnimationPlayable*>& playables)
{
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* input = GetAnimationInput(i))
            input->CollectControllerPlayables(playables);
}

void AnimationPlayable::DestroyBehaviours()
{
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* input = GetAnimationInput(i))
            input->DestroyBehaviours();
}

void AnimationPlayable::ReleaseMemory()
{
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* input = GetAnimationInput(i))
            input->ReleaseMemory();
}

void AnimationPlayable::RegisterUser(void* user)
{
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* input = GetAnimationInput(i))
            input->RegisterUser(user);
}

bool AnimationPlayable::BindingsChanged() const
{
    bool changed = m_BindingsChanged;
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* input = GetAnimationInput(i))
            changed = input->BindingsChanged() || changed;
    return changed;
}

bool AnimationPlayable::HasRootMotion() const
{
    bool any = false;
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* input = GetAnimationInput(i))
            any = input->HasRootMotion() || any;
    return any;
}

bool AnimationPlayable::CreateBehaviours(void* animator)
{
    bool any = false;
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* input = GetAnimationInput(i))
            any = input->CreateBehaviours(animator) || any;
    return any;
}

void AnimationPlayable::DestroyTree()
{
    for (int32_t i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* input = GetAnimationInput(i))
            input->DestroyTree();
    delete this;
}

void AnimationPlayable::ConnectInput(AnimationPlayable* source, AnimationPlayable* target, int32_t sourcePort,
                                     int32_t targetInput)
{
    Playables::ConnectInternal(source, target, sourcePort, targetInput);
    if (source != nullptr)
        source->m_BindingsChanged = false;
    if (target != nullptr)
        target->m_BindingsChanged = false;
}

void AnimationPlayable::DisconnectInput(AnimationPlayable* playable, int32_t input)
{
    Playables::DisconnectInternal(playable, input);
    if (playable != nullptr)
        playable->m_BindingsChanged = false;
}

void AnimationPlayable::ClearOutput(const AnimatorEvaluationConstant& constant, const AnimationEvaluationInput&,
                                    AnimationEvaluationOutput& output)
{
    torvik::AnimationOutput& o = *output.output;
    torvik::SetValueArrayMask(o.m_ValueMask, false);
    if (!constant.NeedsMotion())
        return;
    if (o.m_Motion != nullptr)
        torvik::MotionOutputReset(*o.m_Motion);
    if (constant.humanoid)
    {
        if (o.m_HumanPoseA != nullptr)
            torvik::HumanPoseReset(*o.m_HumanPoseA);
        if (o.m_HumanPoseB != nullptr)
            torvik::HumanPoseReset(*o.m_HumanPoseB);
    }
}

void AnimationPlayable::FinishOutput(const AnimatorEvaluationConstant& constant, const AnimationEvaluationInput& input,
                                     AnimationEvaluationOutput& output)
{
    torvik::AnimationOutput& o = *output.output;
    torvik::InvertValueArrayMask(o.m_ValueMask);
    if (constant.defaultValues != nullptr)
        torvik::ValueArrayCopyMasked(constant.defaultValues, o.m_Values, o.m_ValueMask);
    if (!constant.NeedsMotion() || o.m_Motion == nullptr)
        return;
    torvik::MotionOutput& motion = *o.m_Motion;
    const float dt = input.avatarInput != nullptr ? input.avatarInput->m_DeltaTime : 0.0f;
    motion.dt = dt;
    if (input.avatarInput != nullptr && input.avatarInput->m_LinearVelocityBlending)
        return;
    if (dt == 0.0f)
    {
        motion.velocity = torvik::float4(0.0f, 0.0f, 0.0f, 0.0f);
        motion.angularVelocity = torvik::float4(0.0f, 0.0f, 0.0f, 0.0f);
        return;
    }
    motion.velocity = torvik::float4(motion.velocity.x / dt, motion.velocity.y / dt, motion.velocity.z / dt, 0.0f);
    motion.angularVelocity = torvik::float4(motion.angularVelocity.x / dt, motion.angularVelocity.y / dt,
                                            motion.angularVelocity.z / dt, 0.0f);
}

void AllocateMemoryTree(AnimationPlayable* playable, const AnimatorEvaluationConstant& constant)
{
    if (playable == nullptr)
        return;
    playable->AllocateMemory(constant);
    for (int32_t i = 0; i < playable->GetInputCount(); ++i)
        AllocateMemoryTree(playable->GetAnimationInput(i), constant);
}

void ReleaseTree(AnimationPlayable* playable)
{
    if (playable == nullptr)
        return;
    for (int32_t i = 0; i < playable->GetInputCount(); ++i)
        ReleaseTree(playable->GetAnimationInput(i));
    playable->Release();
}
