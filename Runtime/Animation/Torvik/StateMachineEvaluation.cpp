#include "Runtime/Animation/Torvik/StateMachineEvaluation.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Animation/Torvik/ValueArray.h"

namespace torvik
{
namespace
{
using Slot = StateMachineTree::Slot;

struct Frame
{
    const StateMachineConstant& constant;
    const StateMachineInput& input;
    StateMachineOutput& output;
    StateMachineMemory& memory;
    StateMachineWorkspace& workspace;
    StateMachineTree& tree;

    uint32_t MotionSets() const { return constant.m_MotionSetCount; }
    uint32_t ClipInputs() const { return workspace.m_MaxNodeCount; }
    float MotionSetWeight(uint32_t set) const
    {
        return input.m_MotionSetWeights != nullptr ? input.m_MotionSetWeights[set] : 1.0f;
    }
    // While interrupted the pose stands at input 0 and counts as the playing current state.
    bool CurrentActive(uint32_t set) const
    {
        return memory.m_InInterruptedTransition || tree.HasActiveInput(set, StateMachineTree::kCurrent);
    }
};

bool ReadFloat(const Frame& f, uint32_t id, float& value)
{
    const int32_t entry = FindValueIndex(f.workspace.m_ValueConstant, id);
    if (entry < 0 || f.input.m_Values == nullptr)
        return false;
    const ValueConstant& v = f.workspace.m_ValueConstant->m_ValueArray[uint32_t(entry)];
    if (v.m_Type != kFloatType)
        return false;
    value = f.input.m_Values->m_FloatValues[v.m_Index];
    return true;
}

bool ReadBool(const Frame& f, uint32_t id, bool& value)
{
    const int32_t entry = FindValueIndex(f.workspace.m_ValueConstant, id);
    if (entry < 0 || f.input.m_Values == nullptr)
        return false;
    const ValueConstant& v = f.workspace.m_ValueConstant->m_ValueArray[uint32_t(entry)];
    if (v.m_Type != kBoolType && v.m_Type != kTriggerType)
        return false;
    value = f.input.m_Values->m_BoolValues[v.m_Index];
    return true;
}

void SetStateMessageFlags(Frame& f, int32_t mode, Slot slot)
{
    for (uint32_t set = 0; set < f.MotionSets(); ++set)
    {
        for (uint32_t j = 0; j < f.ClipInputs(); ++j)
            f.tree.SetMessageFlags(set, slot, j,
                                   f.tree.GetClipWeight(set, slot, j) > 0.0f ? mode : kStateMessageNotSet);
    }
}

void AssignClips(Frame& f, const StateConstant& state, Slot slot)
{
    f.output.m_ClipsReassigned = 1;
    for (uint32_t set = 0; set < f.MotionSets(); ++set)
    {
        uint32_t k = 0;
        if (const BlendTreeConstant* blendTree = GetBlendTree(state, set))
        {
            for (uint32_t i = 0; i < blendTree->m_NodeCount && k < f.ClipInputs(); ++i)
            {
                const BlendTreeNode& node = *blendTree->m_NodeArray[i];
                if (node.IsLeaf())
                    f.tree.AssignClip(set, slot, k++, static_cast<int32_t>(node.m_ClipID));
            }
        }
        for (; k < f.ClipInputs(); ++k)
            f.tree.AssignClip(set, slot, k, -1);
    }
}

void CleanAfterTransition(Frame& f)
{
    for (uint32_t set = 0; set < f.MotionSets(); ++set)
    {
        f.tree.FinishTransition(set, f.memory.m_InInterruptedTransition);
        f.tree.SetMachineInputWeight(set, 1, 0.0f);
        f.tree.SetMachineInputWeight(set, 2, 0.0f);
    }
    f.memory.m_CleanAfterTransition = false;
    f.memory.m_InInterruptedTransition = false;
}

// Weights the state's clips on its mixer from its blend trees; the state's weighted duration.
float BlendTrees(Frame& f, const StateConstant& state, Slot slot)
{
    bool mirror = state.m_Mirror != 0;
    if (state.m_MirrorParamID != 0)
        ReadBool(f, state.m_MirrorParamID, mirror);
    float cycleOffset = state.m_CycleOffset;
    if (state.m_CycleOffsetParamID != 0)
        ReadFloat(f, state.m_CycleOffsetParamID, cycleOffset);
    cycleOffset = cycleOffset < 0.0f ? 0.0f : (cycleOffset > 1.0f ? 1.0f : cycleOffset);

    float duration = 0.0f;
    for (uint32_t set = 0; set < f.MotionSets(); ++set)
    {
        for (uint32_t j = 0; j < f.ClipInputs(); ++j)
            f.tree.SetClipWeight(set, slot, j, 0.0f);
        const BlendTreeConstant* blendTree = GetBlendTree(state, set);
        if (blendTree == nullptr)
            continue;
        BlendTreeOutput& out = *f.workspace.m_BlendTreeOutput[set];
        EvaluateBlendTree(*blendTree, f.workspace.m_ValueConstant, f.input.m_Values, out,
                          *f.workspace.m_BlendTreeWorkspace[set], f.input.m_Clips, f.input.m_ClipCount);
        for (uint32_t k = 0; k < out.m_Capacity && out.m_Entries[k].m_ClipIndex != -1; ++k)
        {
            const BlendTreeOutputEntry& entry = out.m_Entries[k];
            if (entry.m_LeafIndex >= f.ClipInputs())
                continue;
            f.tree.SetClipWeight(set, slot, entry.m_LeafIndex, entry.m_Weight);
            StateClipPlayback playback;
            playback.speed = state.m_Speed * entry.m_Speed;
            playback.mirror = mirror != (entry.m_Mirror != 0);
            playback.cycleOffset = (mirror ? 0.5f : 0.0f) + cycleOffset + entry.m_CycleOffset;
            playback.nameHash = state.m_NameID;
            playback.pathHash = state.m_PathID;
            playback.fullPathHash = state.m_FullPathID;
            playback.tagHash = state.m_TagID;
            playback.loop = state.m_Loop != 0;
            f.tree.SetClipPlayback(set, slot, entry.m_LeafIndex, playback);
        }
        // Later motion sets (synced layers) cover the earlier ones by their weight.
        float share = out.m_Duration * f.MotionSetWeight(set);
        for (uint32_t later = set + 1; later < f.MotionSets(); ++later)
        {
            if (GetBlendTree(state, later) != nullptr)
                share *= 1.0f - f.MotionSetWeight(later);
        }
        duration += share;
    }
    return duration;
}

void EvaluateState(Frame& f, const StateConstant& state, Slot slot, bool dynamicStart)
{
    StateMachineMemory& M = f.memory;
    const bool current = slot == StateMachineTree::kCurrent;
    float D = BlendTrees(f, state, slot);
    if (D == 0.0f)
        D = 1.0f;

    float multiplier = 1.0f;
    if (state.m_SpeedParamID != 0)
        ReadFloat(f, state.m_SpeedParamID, multiplier);
    (current ? M.m_CurrentStateSpeedModifier : M.m_NextStateSpeedModifier) = multiplier;

    const float m = f.input.m_Speed * multiplier * std::fabs(state.m_Speed);
    const float duration = m == 0.0f ? std::numeric_limits<float>::infinity() : D / std::fabs(m);
    (current ? M.m_CurrentStateDuration : M.m_NextStateDuration) = duration;
    const float step = m * f.input.m_DeltaTime / D;

    GotoStateInfo* go = f.input.m_GotoStateInfo;
    const float timeOffset = go != nullptr && !std::isinf(duration) ? go->m_TimeOffset / duration : 0.0f;
    float& stored = current ? M.m_CurrentStatePreviousTime : M.m_NextStatePreviousTime;
    float u, previous;
    if (M.m_ActiveGotoState && go != nullptr && go->m_StateID == 0)
    {
        u = go->m_NormalizedTime + timeOffset;
        previous = u - step;
        M.m_ActiveGotoState = false;
        go->m_TimeOffset = 0.0f;
    }
    else if (dynamicStart)
    {
        u = M.m_NextStatePreviousTime + timeOffset;
        previous = u - step;
        if (go != nullptr)
            go->m_TimeOffset = 0.0f;
    }
    else
    {
        previous = stored;
        u = previous + step;
    }

    for (uint32_t set = 0; set < f.MotionSets(); ++set)
    {
        bool anyPlaying = false;
        for (uint32_t j = 0; j < f.ClipInputs(); ++j)
        {
            const float length = f.tree.GetClipLength(set, slot, j);
            if (length < 0.0f)
                continue;
            const float weight = f.tree.GetClipWeight(set, slot, j);
            if (weight > 0.0f)
            {
                anyPlaying = true;
                if ((f.tree.GetMessageFlags(set, slot, j) & kStateMessageNotSet) != 0)
                    f.tree.SetMessageFlags(set, slot, j,
                                           f.input.m_FirstEval == 1 ? kStateMessagesOnEnter : kStateMessagesOnUpdate);
            }
            StateClipTiming timing;
            timing.time = u * length;
            timing.previousTime = previous * length;
            timing.footIK = state.m_IKOnFeet != 0;
            timing.writeDefaults = state.m_WriteDefaultValues != 0;
            timing.timeJumpState = f.input.m_FirstEval;
            timing.memory = &M;
            timing.normalizedTime = u;
            timing.stateDuration = duration;
            timing.stateSpeed = state.m_Speed;
            timing.speedMultiplier = multiplier;
            f.tree.SetClipTiming(set, slot, j, timing);
        }
        // A state that plays nothing and writes no defaults holds the last pose.
        const bool hold = !anyPlaying && state.m_WriteDefaultValues == 0;
        f.tree.SetPoseWeight(set, slot, hold ? 1.0f : 0.0f);
        if (hold)
            f.tree.CapturePose(set, slot);
        f.output.m_PoseHeld = hold ? 1 : 0;
    }

    int32_t& word = current ? f.output.m_CurrentStateMessageFlags : f.output.m_NextStateMessageFlags;
    if (word == kStateMessageNotSet)
        word = f.input.m_FirstEval == 1 ? kStateMessagesOnEnter : kStateMessagesOnUpdate;
    stored = u;
}

int32_t FindStateIndex(const StateMachineConstant& constant, uint32_t hash)
{
    for (uint32_t s = 0; s < constant.m_StateConstantCount; ++s)
    {
        const StateConstant& state = *constant.m_StateConstantArray[s];
        if (state.m_NameID == hash || state.m_PathID == hash || state.m_FullPathID == hash)
            return static_cast<int32_t>(s);
    }
    return -1;
}
} // namespace

void EvaluateStateMachine(const StateMachineConstant& constant, const StateMachineInput& input,
                          StateMachineOutput& output, StateMachineMemory& memory, StateMachineWorkspace& workspace,
                          StateMachineTree& tree)
{
    Frame f{constant, input, output, memory, workspace, tree};
    StateMachineMemory& M = memory;
    float* autoWeights = M.m_MotionSetAutoWeightArray.Get();

    output.m_Interrupted = 0;
    output.m_ClipsReassigned = 0;
    if (constant.m_StateConstantCount == 0)
    {
        for (uint32_t set = 0; set < M.m_MotionSetCount; ++set)
            autoWeights[set] = 0.0f;
        return;
    }
    if (M.m_CurrentStateIndex < 0 || uint32_t(M.m_CurrentStateIndex) >= constant.m_StateConstantCount)
        M.m_CurrentStateIndex = 0;

    output.m_CurrentStateMessageFlags = kStateMessageNotSet;
    output.m_NextStateMessageFlags = kStateMessageNotSet;
    for (uint32_t set = 0; set < f.MotionSets(); ++set)
    {
        for (uint32_t j = 0; j < f.ClipInputs(); ++j)
        {
            tree.SetMessageFlags(set, StateMachineTree::kCurrent, j, kStateMessageNotSet);
            tree.SetMessageFlags(set, StateMachineTree::kNext, j, kStateMessageNotSet);
        }
    }

    if (M.m_CleanAfterTransition)
        CleanAfterTransition(f);
    const StateConstant& currentState = *constant.m_StateConstantArray[uint32_t(M.m_CurrentStateIndex)];
    // A machine without motion sets has no mixers to fill.
    if (f.MotionSets() > 0 && (!tree.HasActiveInput(0, StateMachineTree::kCurrent) || M.m_ResetPlayableGraph))
        AssignClips(f, currentState, StateMachineTree::kCurrent);

    for (uint32_t set = 0; set < f.MotionSets(); ++set)
    {
        tree.SetMachineInputWeight(set, 0, 1.0f);
        tree.SetMachineInputWeight(set, 1, 0.0f);
    }

    const float previousCurrentTime = M.m_CurrentStatePreviousTime;
    if (!M.m_InInterruptedTransition)
        EvaluateState(f, currentState, StateMachineTree::kCurrent, false);
    const bool wasInTransition = M.m_InTransition;

    for (uint32_t set = 0; set < f.MotionSets() && set < M.m_MotionSetCount; ++set)
        autoWeights[set] = f.CurrentActive(set) ? 1.0f : 0.0f;

    bool started = false;
    bool searchStarted = false;
    float overshoot = 0.0f;
    GotoStateInfo* go = input.m_GotoStateInfo;
    if (M.m_ActiveGotoState && go != nullptr && go->m_StateID != 0)
    {
        const int32_t target = FindStateIndex(constant, go->m_StateID);
        if (target >= 0)
        {
            M.m_ActiveGotoState = false;
            M.m_InTransition = true;
            M.m_InDynamicTransition = true;
            M.m_NextStateIndex = target;
            M.m_TransitionIndex = -1;
            M.m_TransitionSourceStateIndex = -1;
            M.m_TransitionDuration = go->m_TransitionDuration;
            M.m_TransitionOffset = go->m_NormalizedTime;
            M.m_TransitionStartTime = M.m_CurrentStatePreviousTime;
            M.m_TransitionTime = go->m_TransitionTime;
            M.m_FixedTransition = go->m_FixedDuration != 0;
            M.m_NextStatePreviousTime = go->m_NormalizedTime + go->m_TransitionTime;
            output.m_Interrupted = wasInTransition ? 1 : 0;
            output.m_NextStateMessageFlags = kStateMessagesOnEnter;
            started = true;
        }
    }

    // The transition that ran before this frame's search, for its fixed-duration flag.
    const TransitionConstant* running = GetRunningTransition(constant, M);
    if (!started && !M.m_InDynamicTransition)
    {
        const TransitionSearchResult search =
            SearchTransitions(constant, input, output, M, workspace, previousCurrentTime, wasInTransition);
        if (search.stopped)
            return;
        started = search.started;
        searchStarted = search.started;
        overshoot = search.overshoot;
    }

    if (output.m_Interrupted != 0)
    {
        if (!M.m_InInterruptedTransition)
        {
            for (uint32_t set = 0; set < f.MotionSets(); ++set)
                tree.StartInterruption(set);
            M.m_InInterruptedTransition = true;
        }
        for (uint32_t set = 0; set < f.MotionSets(); ++set)
            tree.CaptureInterruptionPose(set);
    }

    if (!M.m_InTransition)
        return;
    if (M.m_NextStateIndex < 0 || uint32_t(M.m_NextStateIndex) >= constant.m_StateConstantCount)
        M.m_NextStateIndex = 0;
    const StateConstant& nextState = *constant.m_StateConstantArray[uint32_t(M.m_NextStateIndex)];
    if (started || M.m_ResetPlayableGraph)
        AssignClips(f, nextState, StateMachineTree::kNext);

    const bool fixed = M.m_FixedTransition || (running != nullptr && running->m_HasFixedDuration != 0);
    const float currentDuration = M.m_CurrentStateDuration;
    const float stepDivisor = fixed ? 1.0f : (currentDuration != 0.0f ? currentDuration : 1.0f);
    const float step = searchStarted ? 0.0f : input.m_DeltaTime * input.m_Speed / stepDivisor;
    const float scale = fixed ? (std::isinf(currentDuration) ? 1.0f : currentDuration) : 1.0f;
    const float progress =
        M.m_TransitionTime +
        (M.m_TransitionDuration != 0.0f ? (step + overshoot * scale) / M.m_TransitionDuration : 1.0f);
    M.m_TransitionTime = progress;

    EvaluateState(f, nextState, StateMachineTree::kNext, started && M.m_InDynamicTransition);
    output.m_Flags |= nextState.m_IKOnFeet != 0 ? 1 : 0;
    if (started)
        SetStateMessageFlags(f, kStateMessagesOnEnter, StateMachineTree::kNext);

    // The progress runs past 1 in the frame the transition ends (the frame's whole step counts);
    // the mix must not: a weight above 1 overshoots the next state's pose and a negative one
    // is refused by the mixer, which would keep the current state's old weight beside it.
    const float mix = std::min(std::max(progress, 0.0f), 1.0f);
    for (uint32_t set = 0; set < f.MotionSets(); ++set)
    {
        float w = mix;
        const bool currentActive = f.CurrentActive(set);
        const bool nextActive = tree.HasActiveInput(set, StateMachineTree::kNext);
        if (!currentActive && nextActive)
        {
            if (set < M.m_MotionSetCount)
                autoWeights[set] = mix;
            w = 1.0f;
        }
        else if (!nextActive && currentActive)
        {
            if (set < M.m_MotionSetCount)
                autoWeights[set] = 1.0f - mix;
            w = 0.0f;
        }
        tree.SetMachineInputWeight(set, 0, 1.0f - w);
        tree.SetMachineInputWeight(set, 1, w);
    }

    if (M.m_TransitionTime >= 1.0f)
    {
        M.m_ExitStateIndex = M.m_CurrentStateIndex;
        M.m_ExitStateDuration = M.m_CurrentStateDuration;
        output.m_CurrentStateMessageFlags = kStateMessagesOnExit;
        SetStateMessageFlags(f, kStateMessagesOnExit, StateMachineTree::kCurrent);
        M.m_InTransition = false;
        M.m_TransitionTime = 0.0f;
        M.m_TransitionOffset = 0.0f;
        M.m_InDynamicTransition = false;
        M.m_TransitionIndex = -1;
        M.m_TransitionSourceStateIndex = -1;
        M.m_CurrentStateIndex = M.m_NextStateIndex;
        M.m_CurrentStatePreviousTime = M.m_NextStatePreviousTime;
        M.m_CurrentStateDuration = M.m_NextStateDuration;
        M.m_CurrentStateSpeedModifier = M.m_NextStateSpeedModifier;
        M.m_CleanAfterTransition = true;
    }
}
} // namespace torvik
