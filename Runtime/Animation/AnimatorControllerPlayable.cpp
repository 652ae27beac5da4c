#include "Runtime/Animation/AnimatorControllerPlayable.h"

#include <cstring>
#include <utility>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationClipPlayable.h"
#include "Runtime/Animation/AnimationMixerPlayable.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Animation/Torvik/StateMachineEvaluation.h"
#include "Runtime/Animation/Torvik/ValueArray.h"
#include "Runtime/BaseClasses/CloneObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtilities.h"

using namespace torvik;

namespace
{
constexpr uint32_t kControllerNodeFlags =
    kPlayableCannotChangeInputs | kPlayableCannotSetWeights | kPlayableCannotDestroy;
constexpr uint32_t kBehaviourCloneHideFlags = 61;

template<class T>
T* NewNode()
{
    T* node = new T;
    node->SetFlags(kControllerNodeFlags);
    return node;
}

// Input i of the mixer takes what input order[i] held; with carryWeights its weight too, else the
// weights stay with the input indices. slots follow the inputs.
void Rewire(AnimationMixerPlayable* mixer, AnimationMixerPlayable* (&slots)[3], const int (&order)[3],
            bool carryWeights)
{
    AnimationPlayable* held[3];
    AnimationMixerPlayable* heldSlots[3];
    float weights[3];
    for (int i = 0; i < 3; ++i)
    {
        held[i] = static_cast<AnimationPlayable*>(mixer->GetInput(i));
        heldSlots[i] = slots[i];
        weights[i] = Playable::GetInputWeight(mixer, i);
    }
    for (int i = 0; i < 3; ++i)
        AnimationPlayable::DisconnectInput(mixer, i);
    for (int i = 0; i < 3; ++i)
    {
        AnimationPlayable::ConnectInput(held[order[i]], mixer, 0, i);
        Playable::SetInputWeight(mixer, i, carryWeights ? weights[order[i]] : weights[i]);
        slots[i] = heldSlots[order[i]];
    }
}

const LayerConstant& LayerAt(const ControllerConstant& constant, uint32_t index)
{
    return *constant.m_LayerArray[index];
}

const StateMachineConstant& MachineAt(const ControllerConstant& constant, uint32_t index)
{
    return *constant.m_StateMachineArray[index];
}
} // namespace

// One state machine's view of the tree: its state machine mixers by motion set, their inputs as
// the evaluation moves them.
class AnimatorControllerPlayable::MachineTree final : public StateMachineTree
{
public:
    MachineTree(AnimatorControllerPlayable& owner, uint32_t machine) : m_Owner(owner), m_Machine(machine) {}

    void SetMachineInputWeight(uint32_t set, uint32_t input, float weight) override
    {
        if (AnimationMixerPlayable* mixer = Machine(set))
            Playable::SetInputWeight(mixer, static_cast<int32_t>(input), weight);
    }
    void StartInterruption(uint32_t set) override
    {
        if (MachineNode* node = Node(set))
            Rewire(node->machine, node->slots, {2, 1, 0}, true);
    }
    void CaptureInterruptionPose(uint32_t set) override
    {
        if (AnimationMixerPlayable* mixer = Machine(set))
            if (AnimationPlayable* pose = static_cast<AnimationPlayable*>(mixer->GetInput(0)))
                pose->SetCapturePose(true);
    }
    void FinishTransition(uint32_t set, bool interrupted) override
    {
        MachineNode* node = Node(set);
        if (node == nullptr)
            return;
        if (interrupted)
        {
            Rewire(node->machine, node->slots, {1, 2, 0}, false);
            return;
        }
        Rewire(node->machine, node->slots, {1, 0, 2}, false);
        if (AnimationMixerPlayable* old = StateMixer(set, kNext))
            for (int32_t j = 0; j + 1 < old->GetInputCount(); ++j)
            {
                AnimationClipPlayable::SetAnimationClip(static_cast<AnimationClipPlayable*>(old->GetInput(j)), nullptr);
                Playable::SetInputWeight(old, j, 0.0f);
            }
    }
    bool HasActiveInput(uint32_t set, Slot slot) const override
    {
        AnimationMixerPlayable* mixer = StateMixer(set, slot);
        if (mixer == nullptr)
            return false;
        for (int32_t j = 0; j < mixer->GetInputCount(); ++j)
            if (mixer->GetInputEntry(j).weight != 0.0f)
                return true;
        return false;
    }
    float GetClipWeight(uint32_t set, Slot slot, uint32_t input) const override
    {
        AnimationMixerPlayable* mixer = StateMixer(set, slot);
        return mixer != nullptr && ClipInput(mixer, input) ? mixer->GetInputEntry(int32_t(input)).weight : 0.0f;
    }
    void SetClipWeight(uint32_t set, Slot slot, uint32_t input, float weight) override
    {
        AnimationMixerPlayable* mixer = StateMixer(set, slot);
        if (mixer != nullptr && ClipInput(mixer, input))
            Playable::SetInputWeight(mixer, int32_t(input), weight);
    }
    float GetClipLength(uint32_t set, Slot slot, uint32_t input) const override
    {
        AnimationClipPlayable* clip = Clip(set, slot, input);
        if (clip == nullptr || clip->GetAnimationClip() == nullptr)
            return -1.0f;
        return clip->GetAnimationClip()->GetLength();
    }
    void AssignClip(uint32_t set, Slot slot, uint32_t input, int32_t clipIndex) override
    {
        AnimationClipPlayable* clip = Clip(set, slot, input);
        if (clip == nullptr)
            return;
        if (clipIndex < 0)
        {
            AnimationClipPlayable::SetAnimationClip(clip, nullptr);
            return;
        }
        if (static_cast<size_t>(clipIndex) >= m_Owner.m_Clips.size())
            return;
        AnimationClip* chosen = m_Owner.m_Clips[size_t(clipIndex)];
        if (chosen != nullptr)
            for (const ClipOverridePair& pair : m_Owner.m_ClipOverrides)
                if (pair.m_Original == chosen->GetInstanceID())
                {
                    if (AnimationClip* replacement =
                            dynamic_cast<AnimationClip*>(Object::IDToPointer(pair.m_Replacement)))
                        chosen = replacement;
                    break;
                }
        if (clip->GetAnimationClip() != chosen)
            AnimationClipPlayable::SetAnimationClip(clip, chosen);
    }
    int32_t GetMessageFlags(uint32_t set, Slot slot, uint32_t input) const override
    {
        AnimationClipPlayable* clip = Clip(set, slot, input);
        return clip != nullptr ? clip->GetStateMessageFlags() : kStateMessageNotSet;
    }
    void SetMessageFlags(uint32_t set, Slot slot, uint32_t input, int32_t flags) override
    {
        if (AnimationClipPlayable* clip = Clip(set, slot, input))
            clip->SetStateMessageFlags(flags);
    }
    void SetClipPlayback(uint32_t set, Slot slot, uint32_t input, const StateClipPlayback& playback) override
    {
        AnimationClipPlayable* clip = Clip(set, slot, input);
        if (clip == nullptr)
            return;
        clip->SetSpeed(playback.speed);
        clip->SetMirror(playback.mirror);
        clip->SetCycleOffset(playback.cycleOffset);
        AnimatorStateInfoRecord info = clip->GetStateInfo();
        info.shortNameHash = static_cast<int32_t>(playback.nameHash);
        info.nameHash = static_cast<int32_t>(playback.pathHash);
        info.fullPathHash = static_cast<int32_t>(playback.fullPathHash);
        info.tagHash = static_cast<int32_t>(playback.tagHash);
        info.loop = playback.loop;
        clip->SetStateInfo(info);
    }
    void SetClipTiming(uint32_t set, Slot slot, uint32_t input, const StateClipTiming& timing) override
    {
        AnimationClipPlayable* clip = Clip(set, slot, input);
        if (clip == nullptr)
            return;
        clip->SetTimes(timing.time, timing.previousTime);
        clip->SetFootIK(timing.footIK);
        clip->SetWriteDefaults(timing.writeDefaults);
        clip->SetTransitionState(&m_Owner.m_TransitionStates[m_Machine]);
        AnimatorStateInfoRecord info = clip->GetStateInfo();
        info.normalizedTime = timing.normalizedTime;
        info.length = timing.stateDuration;
        info.speed = timing.stateSpeed;
        info.speedMultiplier = timing.speedMultiplier;
        clip->SetStateInfo(info);
    }
    void SetPoseWeight(uint32_t set, Slot slot, float weight) override
    {
        AnimationMixerPlayable* mixer = StateMixer(set, slot);
        if (mixer != nullptr && mixer->GetInputCount() > 0)
            Playable::SetInputWeight(mixer, mixer->GetInputCount() - 1, weight);
    }
    void CapturePose(uint32_t set, Slot slot) override
    {
        AnimationMixerPlayable* mixer = StateMixer(set, slot);
        if (mixer != nullptr && mixer->GetInputCount() > 0)
            if (AnimationPlayable* pose = static_cast<AnimationPlayable*>(mixer->GetInput(mixer->GetInputCount() - 1)))
                pose->SetCapturePose(true);
    }

private:
    using MachineNode = AnimatorControllerPlayable::MachineNode;
    MachineNode* Node(uint32_t set) const
    {
        std::vector<MachineNode>& row = m_Owner.m_MixerTable[m_Machine];
        return set < row.size() && row[set].machine != nullptr ? &row[set] : nullptr;
    }
    AnimationMixerPlayable* Machine(uint32_t set) const
    {
        MachineNode* node = Node(set);
        return node != nullptr ? node->machine : nullptr;
    }
    // The state mixer at input slot of the state machine mixer; null while the interruption pose
    // stands there.
    AnimationMixerPlayable* StateMixer(uint32_t set, Slot slot) const
    {
        MachineNode* node = Node(set);
        return node != nullptr && slot < 3 ? node->slots[slot] : nullptr;
    }
    static bool ClipInput(AnimationMixerPlayable* mixer, uint32_t input)
    {
        return int32_t(input) + 1 < mixer->GetInputCount(); // the last input is the pose
    }
    AnimationClipPlayable* Clip(uint32_t set, Slot slot, uint32_t input) const
    {
        AnimationMixerPlayable* mixer = StateMixer(set, slot);
        if (mixer == nullptr || !ClipInput(mixer, input))
            return nullptr;
        return static_cast<AnimationClipPlayable*>(mixer->GetInput(int32_t(input)));
    }

    AnimatorControllerPlayable& m_Owner;
    uint32_t m_Machine;
};

AnimatorControllerPlayable::AnimatorControllerPlayable()
{
    m_ScriptClassName = "AnimatorControllerPlayable";
    SetFlags(kPlayableCannotChangeInputs | kPlayableCannotSetWeights);
    m_Sender.playable = this;
    m_Sender.sender = this;
}

AnimatorControllerPlayable::~AnimatorControllerPlayable()
{
    FreeRuntime();
}

bool AnimatorControllerPlayable::CanRunInJob() const
{
    return m_Controller != nullptr && m_Controller->CanRunInJob();
}

void AnimatorControllerPlayable::PrepareFrame(const FrameData& frame)
{
    if (m_OwnPlayState == kPlayStatePlaying)
        Update(static_cast<float>(frame.time - frame.previousTime), false);
}

void AnimatorControllerPlayable::Release()
{
    if (m_MemoryReady && m_Controller != nullptr)
    {
        m_Controller = nullptr;
        Rebuild();
    }
    m_MemoryReady = false;
    AnimationPlayable::Release();
}

namespace
{
// The weighted inputs of one state mixer: its clip playables (the last input, its pose, is not
// among them).
struct StateClips
{
    AnimationMixerPlayable* mixer = nullptr;
    AnimationClipPlayable* clips[kMaxDirectClips];
    float weights[kMaxDirectClips];
    int32_t count = 0;
};

struct DirectMix
{
    const AnimatorEvaluationConstant* constant;
    const AnimationEvaluationInput* input;
    StateClips* states;
};

bool EvaluateClipOfState(void* context, int32_t index, AnimationEvaluationOutput& output)
{
    const std::pair<const DirectMix*, const StateClips*>& c =
        *static_cast<const std::pair<const DirectMix*, const StateClips*>*>(context);
    c.second->clips[index]->AnimationClipPlayable::Evaluate(*c.first->constant, *c.first->input, output);
    return true;
}

bool EvaluateState(void* context, int32_t index, AnimationEvaluationOutput& output)
{
    const DirectMix& mix = *static_cast<const DirectMix*>(context);
    StateClips& state = mix.states[index];
    std::pair<const DirectMix*, const StateClips*> clipContext(&mix, &state);
    state.mixer->Mix(*mix.constant, *mix.input, output, state.weights, state.count, &EvaluateClipOfState, &clipContext);
    return true;
}
} // namespace

// The tree BuildTree makes, for one layer that neither adds nor needs motion, holds nothing but
// mixers of clips and poses: while no pose plays it is evaluated here, each mixer's mix made with
// the inputs the state machine mixer's table already knows and each clip sampled by a direct call,
// instead of a walk over every node's connections and a virtual evaluation of each. The mixes,
// masks and copies are the nodes' own, so the pose is the one the tree's evaluation gives.
bool AnimatorControllerPlayable::EvaluateDirect(const AnimatorEvaluationConstant& constant,
                                                const AnimationEvaluationInput& input,
                                                AnimationEvaluationOutput& output)
{
    if (!m_DirectEvaluation || !IsValid() || m_LayerMixer == nullptr || constant.NeedsMotion() ||
        GetInputCount() != 1 || GetInput(0) != m_LayerMixer || m_LayerMixer->GetInputCount() != 1 ||
        m_Runtime.constant->m_LayerCount != 1)
        return false;
    const AnimationLayerMixerPlayable::LayerInfo& info = m_LayerMixer->GetLayerInfo(0);
    const LayerConstant& layer = LayerAt(*m_Runtime.constant, 0);
    if (info.additive || layer.m_StateMachineIndex >= m_MixerTable.size() ||
        layer.m_StateMachineMotionSetIndex >= m_MixerTable[layer.m_StateMachineIndex].size())
        return false;
    const MachineNode& node = m_MixerTable[layer.m_StateMachineIndex][layer.m_StateMachineMotionSetIndex];
    AnimationMixerPlayable* machine = node.machine;
    if (machine == nullptr || m_LayerMixer->GetInput(0) != machine || machine->GetInputCount() != 3)
        return false;

    StateClips states[3];
    float stateWeights[3];
    int32_t stateCount = 0;
    for (int32_t i = 0; i < 3; ++i)
    {
        const PlayableInput& entry = machine->GetInputEntry(i);
        if (entry.playable == nullptr || !(entry.weight > 0.0f))
            continue;
        // The interruption pose plays (or something else stands at the input).
        AnimationMixerPlayable* mixer = node.slots[i];
        if (mixer == nullptr || entry.playable != mixer)
            return false;
        StateClips& state = states[stateCount];
        state.mixer = mixer;
        const int32_t clipInputs = mixer->GetInputCount() - 1;
        for (int32_t j = 0; j <= clipInputs; ++j)
        {
            const PlayableInput& clip = mixer->GetInputEntry(j);
            if (clip.playable == nullptr || !(clip.weight > 0.0f))
                continue;
            // The state's pose plays, or more clips than kept here.
            if (j == clipInputs || state.count == kMaxDirectClips)
                return false;
            state.clips[state.count] = static_cast<AnimationClipPlayable*>(clip.playable);
            state.weights[state.count++] = clip.weight;
        }
        stateWeights[stateCount++] = entry.weight;
    }

    const AnimationEvaluationInput layerInput = m_LayerMixer->LayerInput(0, input);
    DirectMix mix{&constant, &layerInput, states};
    machine->Mix(constant, layerInput, output, stateWeights, stateCount, &EvaluateState, &mix);
    m_LayerMixer->FinishSingleLayer(constant, output);
    return true;
}

void AnimatorControllerPlayable::Evaluate(const AnimatorEvaluationConstant& constant,
                                          const AnimationEvaluationInput& input, AnimationEvaluationOutput& output)
{
    if (!EvaluateDirect(constant, input, output))
        for (int32_t i = 0; i < GetInputCount(); ++i)
            if (AnimationPlayable* child = GetAnimationInput(i))
                child->Evaluate(constant, input, output);
    if (!IsValid())
        return;
    const ControllerMemory& memory = *m_Runtime.memory;
    if (memory.m_StateMachineCount > 0 && memory.m_StateMachineMemory[0]->m_CleanAfterTransition &&
        input.avatarInput != nullptr)
        const_cast<AvatarInput*>(input.avatarInput)->m_TargetIndex = -1;
    const AnimationSetBindings* bindings = m_Controller != nullptr ? m_Controller->GetAnimationSetBindings() : nullptr;
    const AnimationSet* set = bindings != nullptr ? bindings->animationSet : nullptr;
    if (set == nullptr || set->parameterMap == nullptr || constant.valueArrayConstant == nullptr ||
        output.output == nullptr || output.output->m_Values == nullptr)
        return;
    // The parameters that curves drive take what the evaluation wrote for their curves.
    ValueArrayCopyToBound(constant.valueArrayConstant, output.output->m_Values, m_Runtime.constant->m_Values.Get(),
                          m_Runtime.memory->m_Values.Get(), set->parameterMap);
}

void AnimatorControllerPlayable::CollectClips(std::vector<const AnimationClip*>& clips) const
{
    if (!IsValid() || m_Controller == nullptr)
        return;
    for (const PPtr<AnimationClip>& clip : m_Controller->GetAnimationClips())
        if (AnimationClip* resolved = clip)
            clips.push_back(resolved);
}

void AnimatorControllerPlayable::PrepareOutputs(const AnimatorEvaluationConstant& constant, torvik::AnimationOutput*)
{
    if (!IsValid() || GetInputCount() == 0 || m_LayerMixer == nullptr)
        return;
    ClearBindingsChanged();
    m_LayerMixer->ClearBindingsChanged();
    const ControllerConstant& controller = *m_Runtime.constant;
    for (int32_t i = 0; i < m_LayerMixer->GetInputCount() && uint32_t(i) < controller.m_LayerCount; ++i)
    {
        if (AnimationPlayable* layer = m_LayerMixer->GetAnimationInput(i))
            layer->PrepareOutputs(constant, const_cast<torvik::AnimationOutput*>(m_LayerMixer->GetLayerOutput(i)));
        m_LayerMixer->GetLayerInfo(i).humanMask = &LayerAt(controller, uint32_t(i)).m_BodyMask;
    }
    m_PoseRefreshNeeded = false;
}

void AnimatorControllerPlayable::CollectControllerPlayables(std::vector<AnimationPlayable*>& playables)
{
    playables.push_back(this);
    AnimationPlayable::CollectControllerPlayables(playables);
}

void AnimatorControllerPlayable::DestroyBehaviours()
{
    const StateMachineBehaviourScriptHooks* hooks = GetStateMachineBehaviourScriptHooks();
    // Without the script side no behaviour was copied: the list names the controller's own.
    if (hooks != nullptr && hooks->isSharedBetweenAnimators != nullptr)
        for (int32_t id : m_BehaviourInstances)
            if (Object* behaviour = Object::IDToPointer(id); behaviour != nullptr && id != 0)
                if (!hooks->isSharedBetweenAnimators(*behaviour))
                    DestroyObjectChecked(behaviour, true);
    m_BehaviourInstances.clear();
}

void AnimatorControllerPlayable::ReleaseMemory()
{
    CheckController();
    AnimationPlayable::ReleaseMemory();
}

void AnimatorControllerPlayable::RegisterUser(void* user)
{
    if (m_Controller != nullptr && user != nullptr)
        m_Controller->RegisterUser(*static_cast<MotionUserNode*>(user));
    AnimationPlayable::RegisterUser(user);
}

bool AnimatorControllerPlayable::CreateBehaviours(void* animator)
{
    if (!IsValid() || !m_BehaviourInstances.empty())
        return true;
    const std::vector<PPtr<Object>>& behaviours = m_Controller->GetBehaviours();
    m_BehaviourInstances.reserve(behaviours.size());
    m_Sender.animator = static_cast<Object*>(animator);
    const StateMachineBehaviourScriptHooks* hooks = GetStateMachineBehaviourScriptHooks();
    const bool scripts = hooks != nullptr && hooks->isSharedBetweenAnimators != nullptr;
    for (const PPtr<Object>& reference : behaviours)
    {
        Object* behaviour = reference;
        if (behaviour != nullptr && scripts && !hooks->isSharedBetweenAnimators(*behaviour))
        {
            Object* copy = CloneObject(*behaviour);
            const bool script =
                copy != nullptr && (hooks->isScriptBehaviour == nullptr || hooks->isScriptBehaviour(*copy));
            m_BehaviourInstances.push_back(script ? copy->GetInstanceID() : 0);
            if (copy != nullptr)
                copy->SetHideFlags(kBehaviourCloneHideFlags);
        }
        else
            m_BehaviourInstances.push_back(reference.GetInstanceID());
    }
    if (!m_BehaviourInstances.empty())
        return true;
    return AnimationPlayable::CreateBehaviours(animator);
}

Object* AnimatorControllerPlayable::GetAsset() const
{
    return m_Controller;
}

const StateMachineBehaviourIndexTable* AnimatorControllerPlayable::GetBehaviourIndexTable() const
{
    return m_Controller != nullptr ? &m_Controller->GetBehaviourIndexTable() : nullptr;
}

int32_t AnimatorControllerPlayable::LookupParameter(uint32_t id, int32_t& index) const
{
    if (!IsValid())
        return kParameterNoMemory;
    index = FindValueIndex(m_Runtime.constant->m_Values.Get(), id);
    return index < 0 ? kParameterMissing : kParameterDone;
}

bool AnimatorControllerPlayable::IsCurveDriven(int32_t parameterIndex) const
{
    const AnimationSetBindings* bindings = m_Controller != nullptr ? m_Controller->GetAnimationSetBindings() : nullptr;
    const AnimationSet* set = bindings != nullptr ? bindings->animationSet : nullptr;
    return set != nullptr && set->parameterMap != nullptr && parameterIndex < set->parameterCount &&
           set->parameterMap[parameterIndex] != -1;
}

namespace
{
const ValueConstant& Parameter(const ControllerConstant& constant, int32_t index)
{
    return constant.m_Values->m_ValueArray[uint32_t(index)];
}
bool IsBoolType(uint32_t type)
{
    return type == kBoolType || type == kTriggerType;
}
} // namespace

int32_t AnimatorControllerPlayable::GetFloat(uint32_t id, float& out) const
{
    out = 0.0f;
    int32_t index = -1;
    if (int32_t code = LookupParameter(id, index); code != kParameterDone)
        return code;
    const ValueConstant& parameter = Parameter(*m_Runtime.constant, index);
    if (parameter.m_Type != kFloatType)
        return kParameterTypeMismatch;
    out = m_Runtime.memory->m_Values->m_FloatValues[parameter.m_Index];
    return kParameterDone;
}

int32_t AnimatorControllerPlayable::SetFloat(uint32_t id, float value)
{
    int32_t index = -1;
    if (int32_t code = LookupParameter(id, index); code != kParameterDone)
        return code;
    if (IsCurveDriven(index))
        return kParameterCurveDriven;
    const ValueConstant& parameter = Parameter(*m_Runtime.constant, index);
    if (parameter.m_Type != kFloatType)
        return kParameterTypeMismatch;
    m_Runtime.memory->m_Values->m_FloatValues[parameter.m_Index] = value;
    return kParameterDone;
}

int32_t AnimatorControllerPlayable::GetInteger(uint32_t id, int32_t& out) const
{
    out = 0;
    int32_t index = -1;
    if (int32_t code = LookupParameter(id, index); code != kParameterDone)
        return code;
    const ValueConstant& parameter = Parameter(*m_Runtime.constant, index);
    if (parameter.m_Type != kIntType)
        return kParameterTypeMismatch;
    out = m_Runtime.memory->m_Values->m_IntValues[parameter.m_Index];
    return kParameterDone;
}

int32_t AnimatorControllerPlayable::SetInteger(uint32_t id, int32_t value)
{
    int32_t index = -1;
    if (int32_t code = LookupParameter(id, index); code != kParameterDone)
        return code;
    if (IsCurveDriven(index))
        return kParameterCurveDriven;
    const ValueConstant& parameter = Parameter(*m_Runtime.constant, index);
    if (parameter.m_Type != kIntType)
        return kParameterTypeMismatch;
    m_Runtime.memory->m_Values->m_IntValues[parameter.m_Index] = value;
    return kParameterDone;
}

int32_t AnimatorControllerPlayable::GetBool(uint32_t id, bool& out) const
{
    out = false;
    int32_t index = -1;
    if (int32_t code = LookupParameter(id, index); code != kParameterDone)
        return code;
    const ValueConstant& parameter = Parameter(*m_Runtime.constant, index);
    if (!IsBoolType(parameter.m_Type))
        return kParameterTypeMismatch;
    out = m_Runtime.memory->m_Values->m_BoolValues[parameter.m_Index];
    return kParameterDone;
}

int32_t AnimatorControllerPlayable::SetBool(uint32_t id, bool value)
{
    int32_t index = -1;
    if (int32_t code = LookupParameter(id, index); code != kParameterDone)
        return code;
    if (IsCurveDriven(index))
        return kParameterCurveDriven;
    const ValueConstant& parameter = Parameter(*m_Runtime.constant, index);
    if (!IsBoolType(parameter.m_Type))
        return kParameterTypeMismatch;
    m_Runtime.memory->m_Values->m_BoolValues[parameter.m_Index] = value;
    return kParameterDone;
}

void AnimatorControllerPlayable::SetController(RuntimeAnimatorController* controller)
{
    if (controller == m_Controller)
        return;
    m_Controller = controller;
    Rebuild();
}

bool AnimatorControllerPlayable::ValidateLayerIndex(int32_t index) const
{
    if (!IsValid())
        return false;
    if (index >= 0 && uint32_t(index) < m_Runtime.constant->m_LayerCount)
        return true;
    LogMessage(FormatString("Invalid Layer Index '%d'", index).c_str(), 0, __FILE__, __LINE__, kLogModeWarning,
               m_Controller != nullptr ? m_Controller->GetInstanceID() : 0);
    return false;
}

float AnimatorControllerPlayable::GetLayerWeight(int32_t index) const
{
    if (!ValidateLayerIndex(index))
        return index == 0 ? 1.0f : 0.0f;
    return m_Runtime.memory->m_LayerWeights[uint32_t(index)];
}

bool AnimatorControllerPlayable::SetLayerWeight(int32_t index, float weight)
{
    if (!ValidateLayerIndex(index))
        return false;
    m_Runtime.memory->m_LayerWeights[uint32_t(index)] = weight;
    return true;
}

bool AnimatorControllerPlayable::IsInTransition(int32_t layer) const
{
    if (!IsValid() || layer < 0 || uint32_t(layer) >= m_Runtime.constant->m_LayerCount)
        return false;
    const uint32_t machine = LayerAt(*m_Runtime.constant, uint32_t(layer)).m_StateMachineIndex;
    return m_Runtime.memory->m_StateMachineMemory[machine]->m_InTransition;
}

bool AnimatorControllerPlayable::GetStateInfo(int32_t layer, int32_t which, AnimatorStateInfoRecord& out) const
{
    if (!ValidateLayerIndex(layer))
        return false;
    const uint32_t machine = LayerAt(*m_Runtime.constant, uint32_t(layer)).m_StateMachineIndex;
    const StateMachineMemory& memory = *m_Runtime.memory->m_StateMachineMemory[machine];
    int32_t state = -1;
    if (which == 0)
        state = memory.m_CurrentStateIndex;
    else if (which == 1 && memory.m_InTransition)
        state = memory.m_NextStateIndex;
    else if (which == 2)
        state = memory.m_ExitStateIndex;
    return FillStateInfo(layer, state, out);
}

bool AnimatorControllerPlayable::FillStateInfo(int32_t layer, int32_t stateIndex, AnimatorStateInfoRecord& out) const
{
    if (!IsValid() || layer < 0 || uint32_t(layer) >= m_Runtime.constant->m_LayerCount)
        return false;
    const uint32_t machineIndex = LayerAt(*m_Runtime.constant, uint32_t(layer)).m_StateMachineIndex;
    const StateMachineConstant& machine = MachineAt(*m_Runtime.constant, machineIndex);
    if (uint32_t(stateIndex) >= machine.m_StateConstantCount)
        return false;
    const StateConstant& state = *machine.m_StateConstantArray[uint32_t(stateIndex)];
    const StateMachineMemory& memory = *m_Runtime.memory->m_StateMachineMemory[machineIndex];
    out.shortNameHash = int32_t(state.m_NameID);
    out.nameHash = int32_t(state.m_PathID);
    out.fullPathHash = int32_t(state.m_FullPathID);
    if (stateIndex == memory.m_CurrentStateIndex)
    {
        out.normalizedTime = memory.m_CurrentStatePreviousTime;
        out.length = memory.m_CurrentStateDuration;
        out.speedMultiplier = memory.m_CurrentStateSpeedModifier;
    }
    else if (stateIndex == memory.m_NextStateIndex)
    {
        out.normalizedTime = memory.m_NextStatePreviousTime;
        out.length = memory.m_NextStateDuration;
        out.speedMultiplier = memory.m_NextStateSpeedModifier;
    }
    else
    {
        out.normalizedTime = 1.0f;
        out.length = memory.m_ExitStateDuration;
        out.speedMultiplier = memory.m_ExitStateSpeedModifier;
    }
    out.speed = state.m_Speed;
    out.tagHash = int32_t(state.m_TagID);
    out.loop = state.m_Loop != 0;
    return true;
}

int32_t AnimatorControllerPlayable::LayerCount() const
{
    return m_Runtime.constant != nullptr ? int32_t(m_Runtime.constant->m_LayerCount) : 0;
}

void AnimatorControllerPlayable::NoteFirstEvaluationApplied()
{
    if (IsValid() && m_Runtime.memory->m_FirstEval == 1)
        m_Runtime.memory->m_FirstEval = 2;
}

void AnimatorControllerPlayable::SaveMemory(torvik::memory::Allocator& alloc)
{
    if (m_Runtime.memory == nullptr || m_Runtime.memoryBlobSize != 0)
        return;
    size_t size = 0;
    ControllerMemory* blob = CopyControllerMemoryContiguous(*m_Runtime.memory, alloc, size);
    DestroyControllerMemory(m_Runtime.memory, m_Allocator);
    m_Runtime.memory = blob;
    m_Runtime.memoryBlobSize = size;
    m_Runtime.blobAllocator = &alloc;
}

void AnimatorControllerPlayable::RestoreMemory(const void* blob, size_t size, torvik::memory::Allocator& alloc)
{
    if (blob == nullptr || size < sizeof(ControllerMemory))
        return;
    if (m_Runtime.memory != nullptr && m_Runtime.memoryBlobSize >= size)
    {
        // Offset pointers make the copy valid wherever it lands.
        std::memcpy(m_Runtime.memory, blob, size);
        m_Runtime.memory->m_InPlayback = true;
        return;
    }
    FreeMemory();
    m_Runtime.memory = RestoreControllerMemoryContiguous(blob, size, alloc);
    m_Runtime.memoryBlobSize = size;
    m_Runtime.blobAllocator = &alloc;
}

void AnimatorControllerPlayable::SendStateMachineMessage(uint32_t fullPathHash, int32_t layerIndex, bool enter)
{
    ::SendStateMachineMessage(m_Sender, fullPathHash, layerIndex,
                              enter ? kStateMachineMessageMachineEnter : kStateMachineMessageMachineExit);
}

void AnimatorControllerPlayable::FreeMemory()
{
    if (m_Runtime.memory == nullptr)
        return;
    if (m_Runtime.memoryBlobSize != 0)
        m_Runtime.blobAllocator->Deallocate(m_Runtime.memory);
    else
        DestroyControllerMemory(m_Runtime.memory, m_Allocator);
    m_Runtime.memory = nullptr;
    m_Runtime.memoryBlobSize = 0;
    m_Runtime.blobAllocator = nullptr;
}

void AnimatorControllerPlayable::FreeRuntime()
{
    if (m_Runtime.workspace != nullptr)
        DestroyControllerWorkspace(m_Runtime.workspace, m_Allocator);
    if (m_Runtime.input != nullptr)
        DestroyControllerInput(m_Runtime.input, m_Allocator);
    FreeMemory();
    m_Runtime = Runtime();
}

void AnimatorControllerPlayable::Rebuild()
{
    FreeRuntime();
    m_MixerTable.clear();
    if (m_Controller != nullptr)
    {
        if (const ControllerConstant* constant = m_Controller->GetConstant(true))
        {
            m_Runtime.constant = constant;
            m_Runtime.input = CreateControllerInput(*constant, m_Allocator);
            m_Runtime.memory = CreateControllerMemory(*constant, m_Allocator);
            m_Runtime.workspace = CreateControllerWorkspace(*constant, m_Allocator);
            m_Runtime.memory->m_FirstEval = 0;
        }
        else
            LogMessage(FormatString("The Animator Controller (%s) you have used is not valid. Animations will not play",
                                    m_Controller->GetName())
                           .c_str(),
                       0, __FILE__, __LINE__, kLogModeWarning, m_Controller->GetInstanceID());
    }
    RefreshClips();
    BuildTree();
}

void AnimatorControllerPlayable::RefreshClips()
{
    m_Clips.clear();
    m_ClipConstants.clear();
    m_ClipOverrides.clear();
    if (m_Controller == nullptr || m_Runtime.constant == nullptr)
        return;
    const AnimationSetBindings* bindings = m_Controller->GetAnimationSetBindings();
    if (bindings != nullptr && bindings->animationSet != nullptr)
    {
        const AnimationSet& set = *bindings->animationSet;
        for (int32_t i = 0; i < set.clipCount; ++i)
            m_Clips.push_back(set.clips[i].clip);
    }
    else
        for (const PPtr<AnimationClip>& clip : m_Controller->GetAnimationClips())
            m_Clips.push_back(clip);
    for (AnimationClip* clip : m_Clips)
        m_ClipConstants.push_back(clip != nullptr ? clip->GetMuscleClip() : nullptr);
    for (const AnimationClipOverride& entry : m_Controller->GetClipOverrides())
    {
        ClipOverridePair pair;
        pair.m_Original = entry.originalInstanceID;
        pair.m_Replacement = entry.replacement.GetInstanceID();
        m_ClipOverrides.push_back(pair);
    }
}

void AnimatorControllerPlayable::BuildTree()
{
    m_MixerTable.clear();
    for (int32_t i = GetInputCount() - 1; i >= 0; --i)
    {
        AnimationPlayable* input = GetAnimationInput(i);
        if (input == nullptr || GetInput(i) == nullptr)
            continue;
        DisconnectInput(this, i);
        ReleaseTree(input);
        input->DestroyTree();
    }
    m_LayerMixer = nullptr;
    const ControllerConstant* constant = m_Runtime.constant;
    if (m_Controller == nullptr || constant == nullptr)
        return;

    m_LayerMixer = NewNode<AnimationLayerMixerPlayable>();
    m_LayerMixer->SetTrackPerLayerOutputs(true);
    ConnectInput(m_LayerMixer, this, 0, GetInputCount() == 0 ? -1 : 0);

    m_MixerTable.resize(constant->m_StateMachineCount);
    m_TransitionStates.assign(constant->m_StateMachineCount, AnimationClipTransitionState());
    for (uint32_t s = 0; s < constant->m_StateMachineCount; ++s)
        m_MixerTable[s].assign(MachineAt(*constant, s).m_MotionSetCount, MachineNode());

    for (uint32_t l = 0; l < constant->m_LayerCount; ++l)
    {
        const LayerConstant& layer = LayerAt(*constant, l);
        for (uint32_t s = 0; s < constant->m_StateMachineCount; ++s)
        {
            if (s != layer.m_StateMachineIndex)
                continue;
            m_Runtime.memory->m_StateMachineMemory[s]->m_ResetPlayableGraph = false;
            const uint32_t clipCount = m_Runtime.workspace->m_StateMachineWorkspace[s]->m_MaxNodeCount;
            AnimationMixerPlayable* machine = NewNode<AnimationMixerPlayable>();
            ConnectInput(machine, m_LayerMixer, 0, -1);
            AnimationMixerPlayable* current = NewNode<AnimationMixerPlayable>();
            AnimationMixerPlayable* next = NewNode<AnimationMixerPlayable>();
            AnimationPosePlayable* interruption = NewNode<AnimationPosePlayable>();
            ConnectInput(current, machine, 0, -1);
            ConnectInput(next, machine, 0, -1);
            ConnectInput(interruption, machine, 0, -1);
            Playable::SetInputWeight(machine, 0, 1.0f);
            Playable::SetInputWeight(machine, 1, 0.0f);
            Playable::SetInputWeight(machine, 2, 0.0f);
            for (uint32_t j = 0; j < clipCount; ++j)
            {
                AnimationClipPlayable* a = NewNode<AnimationClipPlayable>();
                AnimationClipPlayable* b = NewNode<AnimationClipPlayable>();
                a->SetPlayState(kPlayStatePaused);
                b->SetPlayState(kPlayStatePaused);
                ConnectInput(a, current, 0, -1);
                Playable::SetInputWeight(current, int32_t(j), 0.0f);
                ConnectInput(b, next, 0, -1);
                Playable::SetInputWeight(next, int32_t(j), 0.0f);
            }
            AnimationPosePlayable* poseA = NewNode<AnimationPosePlayable>();
            AnimationPosePlayable* poseB = NewNode<AnimationPosePlayable>();
            ConnectInput(poseA, current, 0, -1);
            Playable::SetInputWeight(current, int32_t(clipCount), 0.0f);
            ConnectInput(poseB, next, 0, -1);
            Playable::SetInputWeight(next, int32_t(clipCount), 0.0f);
            if (layer.m_StateMachineMotionSetIndex < m_MixerTable[s].size())
            {
                MachineNode& node = m_MixerTable[s][layer.m_StateMachineMotionSetIndex];
                node.machine = machine;
                node.slots[0] = current;
                node.slots[1] = next;
                node.slots[2] = nullptr;
            }
        }
    }
}

void AnimatorControllerPlayable::CheckController()
{
    if (m_Controller != nullptr && m_Controller->GetConstant(false) != m_Runtime.constant)
        Rebuild();
}

AnimationMixerPlayable* AnimatorControllerPlayable::GetStateMachineMixer(uint32_t stateMachine,
                                                                         uint32_t motionSet) const
{
    if (stateMachine >= m_MixerTable.size() || motionSet >= m_MixerTable[stateMachine].size())
        return nullptr;
    return m_MixerTable[stateMachine][motionSet].machine;
}

void AnimatorControllerPlayable::Update(float dt, bool forced)
{
    if (!IsValid() || GetInputCount() == 0 || GetInput(0) == nullptr)
        return;
    CheckController();
    if (!IsValid())
        return;
    if (!forced)
    {
        if (m_Runtime.memory->m_InPlayback)
            return;
        if (m_Runtime.memory->m_FirstEval == 0 && dt != 0.0f)
            m_Runtime.memory->m_FirstEval = 1;
    }
    RunStateMachines(dt);

    // The root of the animation tree above takes the refresh requests.
    Playable* root = this;
    while (root != nullptr)
    {
        if (root->GetOutputCount() > 1 || root->GetKind() != 0)
        {
            root = nullptr;
            break;
        }
        Playable* up = root->GetOutputCount() == 1 ? root->GetOutput(0) : nullptr;
        if (up == nullptr)
            break;
        root = up;
    }
    if (root != nullptr && root != this)
        static_cast<AnimationPlayable*>(root)->RequestRefresh(m_PoseRefreshNeeded, m_MemoryRefreshNeeded);
}

void AnimatorControllerPlayable::RunStateMachines(float dt)
{
    m_PoseRefreshNeeded = false;
    m_MemoryRefreshNeeded = false;
    if (!IsValid() || m_Controller == nullptr)
        return;
    const ControllerConstant* constant = m_Controller->GetConstant(true);
    if (constant == nullptr)
        return;
    ControllerMemory& memory = *m_Runtime.memory;
    ControllerWorkspace& workspace = *m_Runtime.workspace;
    ValueArray* values = memory.m_Values.Get();
    if (workspace.m_TriggerFlags != nullptr && values->m_BoolCount > 0)
        std::memset(workspace.m_TriggerFlags, 0, values->m_BoolCount);

    for (uint32_t s = 0; s < constant->m_StateMachineCount; ++s)
    {
        const StateMachineConstant& machine = MachineAt(*constant, s);
        int32_t owner = -1;
        for (uint32_t l = 0; l < constant->m_LayerCount; ++l)
        {
            const LayerConstant& layer = LayerAt(*constant, l);
            if (layer.m_StateMachineIndex != s)
                continue;
            if (layer.m_StateMachineMotionSetIndex == 0)
            {
                if (owner < 0)
                    owner = int32_t(l);
                workspace.m_MotionSetWeights[0] = 1.0f;
            }
            else if (layer.m_StateMachineMotionSetIndex < machine.m_MotionSetCount)
                workspace.m_MotionSetWeights[layer.m_StateMachineMotionSetIndex] =
                    layer.m_SyncedLayerAffectsTiming != 0 ? memory.m_LayerWeights[l] : 0.0f;
        }
        if (owner < 0)
            continue; // no layer plays this state machine

        StateMachineInput input;
        input.m_DeltaTime = dt;
        input.m_ClipOverrides = m_ClipOverrides.empty() ? nullptr : m_ClipOverrides.data();
        input.m_ClipOverrideCount = uint32_t(m_ClipOverrides.size());
        input.m_Clips = m_ClipConstants.empty() ? nullptr : m_ClipConstants.data();
        input.m_ClipCount = uint32_t(m_ClipConstants.size());
        input.m_Speed = m_Runtime.input->m_Speed;
        input.m_Values = values;
        input.m_MotionSetWeights = workspace.m_MotionSetWeights;
        input.m_GotoStateInfo = &m_Runtime.input->m_GotoStateInfos[owner];
        input.m_FirstEval = int32_t(memory.m_FirstEval);
        input.m_Sender = this;
        input.m_LayerIndex = owner;

        StateMachineWorkspace& machineWorkspace = *workspace.m_StateMachineWorkspace[s];
        machineWorkspace.m_ValueConstant = constant->m_Values.Get();
        machineWorkspace.m_TriggerConsumed = workspace.m_TriggerFlags;
        StateMachineMemory& machineMemory = *memory.m_StateMachineMemory[s];
        StateMachineOutput& output = *workspace.m_StateMachineOutput[s];

        MachineTree tree(*this, s);
        EvaluateStateMachine(machine, input, output, machineMemory, machineWorkspace, tree);

        // A behaviour may have destroyed the Animator, and the memory with it.
        if (!IsValid())
            return;
        AnimationClipTransitionState& transition = m_TransitionStates[s];
        transition.m_TransitionStartTime = machineMemory.m_TransitionStartTime;
        transition.m_TransitionDuration = machineMemory.m_TransitionDuration;
        transition.m_FixedTransition = machineMemory.m_FixedTransition;
        m_PoseRefreshNeeded = m_PoseRefreshNeeded || machineMemory.m_InInterruptedTransition || output.m_PoseHeld != 0;
        m_MemoryRefreshNeeded = m_MemoryRefreshNeeded || output.m_ClipsReassigned != 0;
        machineMemory.m_ResetPlayableGraph = false;
    }

    for (uint32_t b = 0; b < values->m_BoolCount; ++b)
        if (workspace.m_TriggerFlags[b] != 0)
            values->m_BoolValues[b] = false;

    for (uint32_t l = 0; l < constant->m_LayerCount && m_LayerMixer != nullptr; ++l)
    {
        const LayerConstant& layer = LayerAt(*constant, l);
        float weight = 1.0f;
        if (l != 0)
        {
            const StateMachineMemory& machineMemory = *memory.m_StateMachineMemory[layer.m_StateMachineIndex];
            const float autoWeight = layer.m_StateMachineMotionSetIndex < machineMemory.m_MotionSetCount
                                         ? machineMemory.m_MotionSetAutoWeightArray[layer.m_StateMachineMotionSetIndex]
                                         : 1.0f;
            weight = autoWeight * memory.m_LayerWeights[l];
        }
        if (int32_t(l) < m_LayerMixer->GetInputCount())
        {
            Playable::SetInputWeight(m_LayerMixer, int32_t(l), weight);
            m_LayerMixer->GetLayerInfo(int32_t(l)).additive = layer.m_LayerBlendingMode == kLayerBlendingAdditive;
        }
    }
}
