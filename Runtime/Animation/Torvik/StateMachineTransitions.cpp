#include "Runtime/Animation/Torvik/StateMachineTransitions.h"

#include <cmath>

#include "Runtime/Animation/Torvik/Controller.h"
#include "Runtime/Animation/Torvik/ValueArray.h"

namespace torvik
{
namespace
{
constexpr uint32_t kNoLimit = 0xffffffffu;

bool SenderValid(const StateMachineInput& input)
{
    return input.m_Sender == nullptr || input.m_Sender->IsValid();
}

bool AllConditionsHold(const OffsetPtr<ConditionConstant>* conditions, uint32_t count,
                       const ValueArrayConstant* valueConstant, const ValueArray* values)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        if (!EvaluateCondition(*conditions[i], valueConstant, values))
            return false;
    }
    return true;
}

// The list a pass searches: 0 the any-state transitions, 1 the current state's, 2 the next state's.
enum ListKind : uint32_t
{
    kAnyStateList = 0,
    kCurrentStateList = 1,
    kNextStateList = 2,
};

// The pass (by its place) at which the running transition's own list is searched, when its
// ordered interruption limits the candidates.
uint32_t OrderedLimit(uint32_t interruptionSource, uint32_t sourceKind)
{
    if (sourceKind == kAnyStateList)
        return 0;
    switch (interruptionSource)
    {
        case kInterruptionSource: return sourceKind == kCurrentStateList ? 1 : kNoLimit;
        case kInterruptionDestination: return sourceKind == kNextStateList ? 1 : kNoLimit;
        case kInterruptionSourceThenDestination: return sourceKind == kCurrentStateList ? 1 : 2;
        case kInterruptionDestinationThenSource: return sourceKind == kNextStateList ? 1 : 2;
        default: return kNoLimit;
    }
}
} // namespace

bool EvaluateCondition(const ConditionConstant& condition, const ValueArrayConstant* valueConstant,
                       const ValueArray* values)
{
    const int32_t entry = FindValueIndex(valueConstant, condition.m_EventID);
    if (entry < 0 || values == nullptr)
        return false;
    const ValueConstant& value = valueConstant->m_ValueArray[uint32_t(entry)];
    const uint32_t mode = condition.m_ConditionMode;
    const float threshold = condition.m_EventThreshold;
    switch (value.m_Type)
    {
        case kBoolType:
        case kTriggerType:
        {
            const bool on = values->m_BoolValues[value.m_Index];
            return (mode == kConditionIf && on) || (mode == kConditionIfNot && !on);
        }
        case kIntType:
        {
            const float number = static_cast<float>(values->m_IntValues[value.m_Index]);
            switch (mode)
            {
                case kConditionEquals: return number == threshold;
                case kConditionNotEqual: return number != threshold;
                case kConditionGreater: return number > threshold;
                case kConditionLess: return number < threshold;
                default: return false;
            }
        }
        case kFloatType:
        {
            const float number = values->m_FloatValues[value.m_Index];
            return (mode == kConditionGreater && number > threshold) || (mode == kConditionLess && number < threshold);
        }
        default: return false;
    }
}

bool CheckTransition(const TransitionConstant& transition, const ValueArrayConstant* valueConstant,
                     const ValueArray* values, float currentTime, float previousTime, float& overshoot)
{
    bool result = transition.m_ConditionConstantCount > 0;
    overshoot = 0.0f;
    if (transition.m_HasExitTime != 0)
    {
        const float e = transition.m_ExitTime;
        const float c = currentTime, p = previousTime;
        bool crossed = false;
        if (e <= 1.0f)
        {
            // Within the loop the previous time lies in, or else within the loop the current one does.
            const float ip = std::trunc(p), ic = std::trunc(c);
            if (p - ip < e && e <= c - ip)
            {
                crossed = true;
                overshoot = (c - ip) - e;
            }
            else if (ic != ip && p - ic < e && e <= c - ic)
            {
                crossed = true;
                overshoot = (c - ic) - e;
            }
        }
        else if (p < e && e <= c)
        {
            crossed = true;
            overshoot = c - e;
        }
        if (!crossed)
            return false;
        result = true;
    }
    if (!result)
        return false;
    return AllConditionsHold(transition.m_ConditionConstantArray.Get(), transition.m_ConditionConstantCount,
                             valueConstant, values);
}

void TriggerUse(const OffsetPtr<ConditionConstant>* conditions, uint32_t count, const ValueArrayConstant* valueConstant,
                uint8_t* triggerConsumed)
{
    if (triggerConsumed == nullptr)
        return;
    for (uint32_t i = 0; i < count; ++i)
    {
        const ConditionConstant& condition = *conditions[i];
        if (condition.m_ConditionMode != kConditionIf)
            continue;
        const int32_t entry = FindValueIndex(valueConstant, condition.m_EventID);
        if (entry >= 0 && valueConstant->m_ValueArray[uint32_t(entry)].m_Type == kTriggerType)
            triggerConsumed[valueConstant->m_ValueArray[uint32_t(entry)].m_Index] = 1;
    }
}

uint32_t ResolveDestination(const StateMachineConstant& constant, uint32_t destination, const StateMachineInput& input,
                            StateMachineMemory& memory, StateMachineWorkspace& workspace)
{
    // Each step leaves a node by one of its transitions; a chain longer than the nodes loops.
    for (uint32_t steps = 0; steps <= constant.m_SelectorStateConstantCount; ++steps)
    {
        if (!SenderValid(input) || destination == 0xffffffffu)
            return 0;
        if (destination < kSelectorStateBase)
            return destination;
        const uint32_t index = destination - kSelectorStateBase;
        if (index >= constant.m_SelectorStateConstantCount)
            return 0;
        const SelectorStateConstant& selector = *constant.m_SelectorStateConstantArray[index];
        memory.m_TransitionType |= selector.m_IsEntry != 0 ? 2 : 4;
        if (input.m_Sender != nullptr && input.m_Sender->HasBehaviours())
            input.m_Sender->SendStateMachineMessage(selector.m_FullPathID, input.m_LayerIndex, selector.m_IsEntry != 0);
        const SelectorTransitionConstant* taken = nullptr;
        for (uint32_t t = 0; t < selector.m_TransitionConstantCount && taken == nullptr; ++t)
        {
            const SelectorTransitionConstant& candidate = *selector.m_TransitionConstantArray[t];
            if (AllConditionsHold(candidate.m_ConditionConstantArray.Get(), candidate.m_ConditionConstantCount,
                                  workspace.m_ValueConstant, input.m_Values))
                taken = &candidate;
        }
        if (taken == nullptr)
            return 0;
        TriggerUse(taken->m_ConditionConstantArray.Get(), taken->m_ConditionConstantCount, workspace.m_ValueConstant,
                   workspace.m_TriggerConsumed);
        destination = taken->m_Destination;
    }
    return 0;
}

TransitionCheckResult CheckTransitions(const StateMachineConstant& constant, const OffsetPtr<TransitionConstant>* list,
                                       uint32_t count, float currentTime, float previousTime, int32_t stateIndex,
                                       const StateMachineInput& input, StateMachineOutput& output,
                                       StateMachineMemory& memory, StateMachineWorkspace& workspace)
{
    TransitionCheckResult result;
    for (uint32_t i = 0; i < count; ++i)
    {
        const TransitionConstant& transition = *list[i];
        float overshoot = 0.0f;
        if (!CheckTransition(transition, workspace.m_ValueConstant, input.m_Values, currentTime, previousTime,
                             overshoot))
            continue;
        // A transition that would only return to the playing state needs leave to do so.
        if (transition.m_CanTransitionToSelf == 0 && !memory.m_InTransition &&
            transition.m_DestinationState == static_cast<uint32_t>(memory.m_CurrentStateIndex))
            continue;
        TriggerUse(transition.m_ConditionConstantArray.Get(), transition.m_ConditionConstantCount,
                   workspace.m_ValueConstant, workspace.m_TriggerConsumed);

        memory.m_InTransition = true;
        memory.m_TransitionType = 1;
        memory.m_NextStateIndex =
            static_cast<int32_t>(ResolveDestination(constant, transition.m_DestinationState, input, memory, workspace));
        memory.m_TransitionIndex = static_cast<int32_t>(i);
        memory.m_TransitionSourceStateIndex = stateIndex;
        memory.m_TransitionTime = 0.0f;
        memory.m_TransitionDuration = transition.m_TransitionDuration;
        memory.m_TransitionOffset = transition.m_TransitionOffset;
        memory.m_TransitionStartTime = transition.m_HasExitTime != 0 ? transition.m_ExitTime : currentTime;
        memory.m_ActiveGotoState = true;
        memory.m_FixedTransition = transition.m_HasFixedDuration != 0;
        if (input.m_GotoStateInfo != nullptr)
        {
            GotoStateInfo& go = *input.m_GotoStateInfo;
            go = GotoStateInfo();
            go.m_NormalizedTime = transition.m_TransitionOffset;
            go.m_TimeOffset =
                std::isinf(memory.m_CurrentStateDuration) ? 0.0f : overshoot * memory.m_CurrentStateDuration;
        }
        output.m_NextStateMessageFlags = kStateMessagesOnEnter;
        result.started = true;
        result.overshoot = overshoot;
        return result;
    }
    return result;
}

const TransitionConstant* GetRunningTransition(const StateMachineConstant& constant, const StateMachineMemory& memory)
{
    if (memory.m_TransitionIndex < 0)
        return nullptr;
    const uint32_t index = static_cast<uint32_t>(memory.m_TransitionIndex);
    const int32_t source = memory.m_TransitionSourceStateIndex;
    if (source == -1)
        return index < constant.m_AnyStateTransitionConstantCount
                   ? constant.m_AnyStateTransitionConstantArray[index].Get()
                   : nullptr;
    if (source < 0 || uint32_t(source) >= constant.m_StateConstantCount)
        return nullptr;
    const StateConstant& state = *constant.m_StateConstantArray[uint32_t(source)];
    return index < state.m_TransitionConstantCount ? state.m_TransitionConstantArray[index].Get() : nullptr;
}

TransitionSearchResult SearchTransitions(const StateMachineConstant& constant, const StateMachineInput& input,
                                         StateMachineOutput& output, StateMachineMemory& memory,
                                         StateMachineWorkspace& workspace, float previousCurrentTime,
                                         bool wasInTransition)
{
    TransitionSearchResult result;
    if (memory.m_InDynamicTransition)
        return result;

    // The running transition, as the memory names it before the search.
    const TransitionConstant* running = GetRunningTransition(constant, memory);
    const int32_t source = memory.m_TransitionSourceStateIndex;

    uint32_t passes = 2;
    uint32_t kinds[3] = {kAnyStateList, kCurrentStateList, kCurrentStateList};
    uint32_t limit = kNoLimit;
    uint32_t sourceKind = kAnyStateList;
    if (running != nullptr)
    {
        sourceKind =
            source == -1 ? kAnyStateList : (source == memory.m_CurrentStateIndex ? kCurrentStateList : kNextStateList);
        switch (running->m_InterruptionSource)
        {
            case kInterruptionSource: passes = 2; break;
            case kInterruptionDestination:
                passes = 2;
                kinds[1] = kNextStateList;
                break;
            case kInterruptionSourceThenDestination:
                passes = 3;
                kinds[2] = kNextStateList;
                break;
            case kInterruptionDestinationThenSource:
                passes = 3;
                kinds[1] = kNextStateList;
                kinds[2] = kCurrentStateList;
                break;
            default: passes = 0; break;
        }
        if (running->m_OrderedInterruption != 0 && memory.m_InTransition)
            limit = OrderedLimit(running->m_InterruptionSource, sourceKind);
    }

    for (uint32_t pass = 0; pass < passes; ++pass)
    {
        const uint32_t kind = kinds[pass];
        if (limit != kNoLimit && pass > limit)
            break;

        const OffsetPtr<TransitionConstant>* list = nullptr;
        uint32_t count = 0;
        int32_t stateIndex = -1;
        float current = memory.m_CurrentStatePreviousTime, previous = previousCurrentTime;
        if (kind == kAnyStateList)
        {
            list = constant.m_AnyStateTransitionConstantArray.Get();
            count = constant.m_AnyStateTransitionConstantCount;
        }
        else
        {
            stateIndex = kind == kCurrentStateList ? memory.m_CurrentStateIndex : memory.m_NextStateIndex;
            if (stateIndex < 0 || uint32_t(stateIndex) >= constant.m_StateConstantCount)
                continue;
            const StateConstant& state = *constant.m_StateConstantArray[uint32_t(stateIndex)];
            list = state.m_TransitionConstantArray.Get();
            count = state.m_TransitionConstantCount;
            if (kind == kNextStateList)
            {
                // A next state without a length yet advances as one of length 1.
                const float duration = memory.m_NextStateDuration != 0.0f ? memory.m_NextStateDuration : 1.0f;
                current = memory.m_NextStatePreviousTime;
                previous = current - input.m_DeltaTime * input.m_Speed / duration;
            }
        }
        if (limit != kNoLimit && pass == limit && sourceKind != kNextStateList)
        {
            const uint32_t before = static_cast<uint32_t>(memory.m_TransitionIndex);
            count = before < count ? before : count;
        }

        const TransitionCheckResult check =
            CheckTransitions(constant, list, count, current, previous, stateIndex, input, output, memory, workspace);
        if (!SenderValid(input))
        {
            result.stopped = true;
            return result;
        }
        if (check.started)
        {
            output.m_Interrupted = wasInTransition ? 1 : 0;
            result.started = true;
            result.overshoot = check.overshoot;
            return result;
        }
    }
    return result;
}
} // namespace torvik
