#include "Runtime/Animation/AnimationMixerPlayable.h"

#include "Runtime/Animation/Torvik/HumanPose.h"
#include "Runtime/Animation/Torvik/MotionOutput.h"
#include "Runtime/Animation/Torvik/ValueArray.h"
#include "Runtime/Core/Memory/MemoryLabels.h"

using namespace torvik;

namespace
{
const HumanPoseMask& MaskOr(const HumanPoseMask* mask, const HumanPoseMask& fallback)
{
    return mask != nullptr ? *mask : fallback;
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
} // namespace

// Mixer ----------------------------------------------------------------------------------------

AnimationMixerPlayable::AnimationMixerPlayable()
{
    m_ScriptClassName = "AnimationMixerPlayable";
}

AnimationMixerPlayable::~AnimationMixerPlayable()
{
    FreeScratch();
}

void AnimationMixerPlayable::Release()
{
    FreeScratch();
    m_MemoryReady = false;
    AnimationPlayable::Release();
}

void AnimationMixerPlayable::FreeScratch()
{
    if (m_Scratch.output != nullptr)
        DestroyAnimationOutput(m_Scratch.output, m_Allocator);
    if (m_Scratch.weights != nullptr)
        DestroyValueArrayWeight(m_Scratch.weights, m_Allocator);
    m_Scratch = Scratch();
}

AnimationMixerPlayable::Scratch& AnimationMixerPlayable::ScratchFor(const AnimatorEvaluationConstant& constant)
{
    if (m_Scratch.output == nullptr || m_Scratch.valueConstant != constant.valueArrayConstant ||
        m_Scratch.rootMotion != constant.genericRootMotion || m_Scratch.humanoid != constant.humanoid ||
        m_Scratch.skipSecondPose != constant.skipSecondPose)
    {
        FreeScratch();
        m_Scratch.valueConstant = constant.valueArrayConstant;
        m_Scratch.rootMotion = constant.genericRootMotion;
        m_Scratch.humanoid = constant.humanoid;
        m_Scratch.skipSecondPose = constant.skipSecondPose;
        m_Scratch.output = CreateAnimationOutput(constant.valueArrayConstant, constant.genericRootMotion,
                                                 constant.humanoid, constant.skipSecondPose, m_Allocator);
        m_Scratch.weights = CreateValueArrayWeight(constant.valueArrayConstant, m_Allocator);
    }
    return m_Scratch;
}

void AnimationMixerPlayable::Evaluate(const AnimatorEvaluationConstant& constant, const AnimationEvaluationInput& input,
                                      AnimationEvaluationOutput& output)
{
    // Few inputs are the rule: keep them on the stack, spill only for large mixers.
    AnimationPlayable* localInputs[16];
    float localWeights[16];
    std::vector<AnimationPlayable*> spilledInputs;
    std::vector<float> spilledWeights;
    AnimationPlayable** inputs = localInputs;
    float* weights = localWeights;
    int32_t count = 0;
    if (GetInputCount() > 16)
    {
        spilledInputs.resize(GetInputCount());
        spilledWeights.resize(GetInputCount());
        inputs = spilledInputs.data();
        weights = spilledWeights.data();
    }
    for (int32_t i = 0; i < GetInputCount(); ++i)
    {
        const PlayableInput& entry = GetInputEntry(i);
        if (entry.playable != nullptr && entry.weight > 0.0f)
        {
            inputs[count] = GetAnimationInput(i);
            weights[count++] = entry.weight;
        }
    }
    struct Context
    {
        AnimationPlayable** inputs;
        const AnimatorEvaluationConstant* constant;
        const AnimationEvaluationInput* input;
    } context{inputs, &constant, &input};
    Mix(
        constant, input, output, weights, count,
        [](void* data, int32_t index, AnimationEvaluationOutput& out) {
            const Context& c = *static_cast<const Context*>(data);
            if (c.inputs[index] == nullptr)
                return false;
            c.inputs[index]->Evaluate(*c.constant, *c.input, out);
            return true;
        },
        &context);
}

void AnimationMixerPlayable::Mix(const AnimatorEvaluationConstant& constant, const AnimationEvaluationInput& input,
                                 AnimationEvaluationOutput& output, const float* weights, int32_t count,
                                 EvaluateInputFunction evaluateInput, void* context)
{
    AnimationOutput& o = *output.output;
    if (count == 0)
    {
        SetValueArrayMask(o.m_ValueMask, false);
        ResetMotionAndPoses(constant, o);
        return;
    }
    if (count == 1 && weights[0] == 1.0f)
    {
        evaluateInput(context, 0, output);
        return;
    }

    const bool motion = constant.NeedsMotion() && o.m_Motion != nullptr;
    const HumanPoseMask full = FullHumanPoseMask();
    const HumanPoseMask& humanMask = MaskOr(input.humanMask, full);
    ClearValueArrayMask(o.m_ValueMask);
    if (motion)
        MotionOutputClear(*o.m_Motion);
    if (constant.humanoid)
    {
        if (o.m_HumanPoseA != nullptr)
            HumanPoseClear(*o.m_HumanPoseA);
        if (o.m_HumanPoseB != nullptr)
            HumanPoseClear(*o.m_HumanPoseB);
    }
    Scratch& kept = ScratchFor(constant);
    ValueArrayWeight* sums = kept.weights;
    AnimationOutput* scratch = kept.output;
    float total = 0.0f;
    for (int32_t i = 0; i < count; ++i)
    {
        const float weight = weights[i];
        AnimationEvaluationOutput inputOutput{scratch, 0};
        // An input without an animation playable behind it is left out of the sum.
        if (!evaluateInput(context, i, inputOutput))
            continue;
        total += weight;
        output.flags |= inputOutput.flags;
        ValueArrayBlend(o.m_Values, sums, o.m_ValueMask, scratch->m_Values, scratch->m_ValueMask, weight);
        if (motion && scratch->m_Motion != nullptr)
            MotionOutputBlend(*o.m_Motion, *scratch->m_Motion, constant.genericRootMotion, constant.humanoid, humanMask,
                              weight);
        if (constant.humanoid)
        {
            if (o.m_HumanPoseA != nullptr && scratch->m_HumanPoseA != nullptr)
                HumanPoseBlend(*o.m_HumanPoseA, *scratch->m_HumanPoseA, weight);
            if (o.m_HumanPoseB != nullptr && scratch->m_HumanPoseB != nullptr)
                HumanPoseBlend(*o.m_HumanPoseB, *scratch->m_HumanPoseB, weight);
        }
    }
    ValueArrayBlendEnd(o.m_Values, o.m_ValueMask, sums, input.additive ? nullptr : constant.defaultValues);
    if (motion)
        MotionOutputBlendEnd(*o.m_Motion, constant.genericRootMotion, constant.humanoid, humanMask, total);
    if (constant.humanoid)
    {
        if (o.m_HumanPoseA != nullptr)
            HumanPoseBlendEnd(*o.m_HumanPoseA, total);
        if (o.m_HumanPoseB != nullptr)
            HumanPoseBlendEnd(*o.m_HumanPoseB, total);
    }
}

// Layer mixer ----------------------------------------------------------------------------------

AnimationLayerMixerPlayable::AnimationLayerMixerPlayable()
{
    m_ScriptClassName = "AnimationLayerMixerPlayable";
}

AnimationLayerMixerPlayable::~AnimationLayerMixerPlayable()
{
    FreeLayerOutputs();
}

bool AnimationLayerMixerPlayable::SetInputConnection(Playable* input, int32_t index)
{
    if (!AnimationPlayable::SetInputConnection(input, index))
        return false;
    m_LayerInfo.resize(GetInputCount());
    return true;
}

void AnimationLayerMixerPlayable::FreeLayerOutputs()
{
    for (AnimationOutput* layer : m_LayerOutputs)
        DestroyAnimationOutput(layer, m_Allocator);
    m_LayerOutputs.clear();
}

void AnimationLayerMixerPlayable::Release()
{
    FreeLayerOutputs();
    m_MemoryReady = false;
    AnimationPlayable::Release();
}

void AnimationLayerMixerPlayable::AllocateMemory(const AnimatorEvaluationConstant& constant)
{
    if (m_TrackPerLayerOutputs && !m_MemoryReady)
    {
        FreeLayerOutputs();
        for (int32_t i = 0; i < GetInputCount(); ++i)
        {
            AnimationOutput* layer = CreateAnimationOutput(constant.valueArrayConstant, constant.genericRootMotion,
                                                           constant.humanoid, constant.skipSecondPose, m_Allocator);
            if (constant.defaultValues != nullptr)
                ValueArrayCopy(constant.defaultValues, layer->m_Values);
            m_LayerOutputs.push_back(layer);
        }
    }
    m_MemoryReady = true;
}

void AnimationLayerMixerPlayable::CollectClipInfos(std::vector<AnimationClipEventInfo>& infos, float weight)
{
    for (int32_t i = 0; i < GetInputCount(); ++i)
    {
        const float product = weight * GetInputEntry(i).weight;
        if (!(product > 0.0f))
            continue;
        if (AnimationPlayable* input = GetAnimationInput(i))
            input->CollectClipInfos(infos, product);
    }
}

AnimationEvaluationInput AnimationLayerMixerPlayable::LayerInput(int32_t layer,
                                                                 const AnimationEvaluationInput& input) const
{
    const LayerInfo& info = m_LayerInfo[layer];
    AnimationEvaluationInput layerInput;
    layerInput.avatarInput = input.avatarInput;
    layerInput.additive = info.additive;
    layerInput.humanMask = info.humanMask != nullptr ? info.humanMask : input.humanMask;
    // Every layer reads what the first layer last wrote.
    layerInput.previousLayerValues =
        m_TrackPerLayerOutputs && !m_LayerOutputs.empty() ? m_LayerOutputs[0]->m_Values : nullptr;
    return layerInput;
}

void AnimationLayerMixerPlayable::FinishSingleLayer(const AnimatorEvaluationConstant& constant,
                                                    AnimationEvaluationOutput& output)
{
    AnimationOutput& o = *output.output;
    const HumanPoseMask full = FullHumanPoseMask();
    const LayerInfo& info = m_LayerInfo[0];
    if (info.valueMask != nullptr)
        ValueArrayMaskAnd(o.m_ValueMask, info.valueMask);
    if (constant.humanoid && o.m_HumanPoseA != nullptr)
        HumanPoseClearUnmasked(*o.m_HumanPoseA, MaskOr(info.humanMask, full));
    if (m_TrackPerLayerOutputs && m_LayerOutputs.size() == 1)
        CopyAnimationOutput(&o, m_LayerOutputs[0], constant.genericRootMotion, constant.humanoid, full);
}

void AnimationLayerMixerPlayable::Evaluate(const AnimatorEvaluationConstant& constant,
                                           const AnimationEvaluationInput& input, AnimationEvaluationOutput& output)
{
    AnimationOutput& o = *output.output;
    const bool tracked = m_TrackPerLayerOutputs && static_cast<int32_t>(m_LayerOutputs.size()) == GetInputCount();
    const HumanPoseMask full = FullHumanPoseMask();
    if (GetInputCount() == 1)
    {
        if (AnimationPlayable* layer = GetAnimationInput(0))
            layer->Evaluate(constant, LayerInput(0, input), output);
        FinishSingleLayer(constant, output);
        return;
    }

    SetValueArrayMask(o.m_ValueMask, true);
    ResetMotionAndPoses(constant, o);
    memory::TorvikAllocator temp(kMemTempAlloc);
    AnimationOutput* shared = nullptr;
    const bool motion = constant.NeedsMotion() && o.m_Motion != nullptr;
    const Human* human = constant.avatarConstant != nullptr ? constant.avatarConstant->m_Human.Get() : nullptr;
    for (int32_t i = 0; i < GetInputCount(); ++i)
    {
        const float weight = GetInputEntry(i).weight;
        if (!(weight > 0.0f))
            continue;
        const LayerInfo& info = m_LayerInfo[i];
        AnimationOutput* layerOutput = tracked ? m_LayerOutputs[i] : nullptr;
        if (layerOutput == nullptr)
        {
            if (shared == nullptr)
                shared = CreateAnimationOutput(constant.valueArrayConstant, constant.genericRootMotion,
                                               constant.humanoid, constant.skipSecondPose, temp);
            layerOutput = shared;
        }
        AnimationEvaluationOutput layerResult{layerOutput, 0};
        if (AnimationPlayable* layer = GetAnimationInput(i))
            layer->Evaluate(constant, LayerInput(i, input), layerResult);
        else
            SetValueArrayMask(layerOutput->m_ValueMask, false);
        output.flags |= layerResult.flags;
        if (info.valueMask != nullptr)
            ValueArrayMaskAnd(layerOutput->m_ValueMask, info.valueMask);
        ValueArrayBlendLayer(constant.defaultValues, layerOutput->m_Values, layerOutput->m_ValueMask, info.additive,
                             o.m_Values, o.m_ValueMask, weight);
        if (motion && !info.additive && layerOutput->m_Motion != nullptr)
            MotionOutputBlendLayer(*o.m_Motion, *layerOutput->m_Motion, constant.genericRootMotion && info.rootMotion,
                                   constant.humanoid, MaskOr(info.humanMask, full), weight);
        if (constant.humanoid && o.m_HumanPoseA != nullptr && layerOutput->m_HumanPoseA != nullptr)
        {
            HumanPoseMask mask = MaskOr(info.humanMask, full);
            // The finger bits stay only for the hands the avatar's human has.
            const bool leftHand = human != nullptr && human->m_HasLeftHand;
            const bool rightHand = human != nullptr && human->m_HasRightHand;
            mask.set(HumanPoseMask::kLeftHandBit, mask.test(HumanPoseMask::kLeftHandBit) && leftHand);
            mask.set(HumanPoseMask::kRightHandBit, mask.test(HumanPoseMask::kRightHandBit) && rightHand);
            if (info.additive)
                HumanPoseAddLayer(*o.m_HumanPoseA, *layerOutput->m_HumanPoseA, mask, weight);
            else
                HumanPoseBlendLayer(*o.m_HumanPoseA, *layerOutput->m_HumanPoseA, mask, weight);
            if (o.m_HumanPoseB != nullptr && layerOutput->m_HumanPoseB != nullptr && mask.test(HumanPoseMask::kRootBit))
            {
                if (info.additive)
                    HumanPoseAddLayer(*o.m_HumanPoseB, *layerOutput->m_HumanPoseB, mask, weight);
                else
                    HumanPoseBlendLayer(*o.m_HumanPoseB, *layerOutput->m_HumanPoseB, mask, weight);
            }
        }
    }
    InvertValueArrayMask(o.m_ValueMask);
    if (shared != nullptr)
        DestroyAnimationOutput(shared, temp);
}

// Pose -----------------------------------------------------------------------------------------

AnimationPosePlayable::AnimationPosePlayable()
{
    m_ScriptClassName = "AnimationPlayable";
}

AnimationPosePlayable::~AnimationPosePlayable()
{
    if (m_Stored != nullptr)
        DestroyAnimationOutput(m_Stored, m_Allocator);
}

void AnimationPosePlayable::Release()
{
    if (m_Stored != nullptr)
        DestroyAnimationOutput(m_Stored, m_Allocator);
    m_Stored = nullptr;
    m_MemoryReady = false;
    AnimationPlayable::Release();
}

void AnimationPosePlayable::ReleaseMemory()
{
    AnimationPlayable::ReleaseMemory();
}

void AnimationPosePlayable::AllocateMemory(const AnimatorEvaluationConstant& constant)
{
    if (!m_MemoryReady)
    {
        m_Stored = CreateAnimationOutput(constant.valueArrayConstant, constant.genericRootMotion, constant.humanoid,
                                         constant.skipSecondPose, m_Allocator);
        if (constant.defaultValues != nullptr)
            ValueArrayCopy(constant.defaultValues, m_Stored->m_Values);
        SetValueArrayMask(m_Stored->m_ValueMask, true);
    }
    m_MemoryReady = true;
}

void AnimationPosePlayable::Evaluate(const AnimatorEvaluationConstant& constant, const AnimationEvaluationInput& input,
                                     AnimationEvaluationOutput& output)
{
    if (m_Stored == nullptr)
        return;
    const HumanPoseMask full = FullHumanPoseMask();
    CopyAnimationOutput(m_Stored, output.output, constant.genericRootMotion, constant.humanoid,
                        MaskOr(input.humanMask, full));
}

void AnimationPosePlayable::PrepareOutputs(const AnimatorEvaluationConstant& constant, AnimationOutput* output)
{
    if (m_CapturePose && m_Stored != nullptr && output != nullptr)
    {
        CopyAnimationOutput(output, m_Stored, constant.genericRootMotion, constant.humanoid, FullHumanPoseMask());
        m_CapturePose = false;
    }
    AnimationPlayable::PrepareOutputs(constant, output);
}
