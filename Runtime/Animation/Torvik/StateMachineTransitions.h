#pragma once
// The transition decisions of a state machine: conditions on parameters, exit times, the entry
// and exit nodes of sub-state machines, and the search that, once a frame, looks for a transition
// to start (or one to interrupt the running transition with). They read the constant and the
// parameters and write only the state machine's memory, the layer's goto record, the output's
// message word and the trigger-consumed bytes; the playable tree is not touched here.

#include <cstdint>

#include "Runtime/Animation/Torvik/StateMachine.h"

namespace torvik
{
struct ClipMuscleConstant;
struct ClipOverridePair;
struct ValueArray;
struct ValueArrayConstant;

// What the evaluation asks of the behaviours of its controller (the controller playable answers).
class StateMachineMessageSender
{
public:
    // False once the controller playable has lost its memory (a behaviour destroyed the Animator):
    // the evaluation then stops where it is.
    virtual bool IsValid() const = 0;
    virtual bool HasBehaviours() const = 0;
    // enter: "OnStateMachineEnter", else "OnStateMachineExit", for the sub-state machine whose
    // entry or exit node has this full path hash.
    virtual void SendStateMachineMessage(uint32_t fullPathHash, int32_t layerIndex, bool enter) = 0;

protected:
    ~StateMachineMessageSender() = default;
};

// One state machine's frame input, built by the controller playable.
struct StateMachineInput
{
    float m_DeltaTime = 0;
    const ClipOverridePair* m_ClipOverrides = nullptr;
    uint32_t m_ClipOverrideCount = 0;
    const ClipMuscleConstant* const* m_Clips = nullptr; // the state machine's clip list
    uint32_t m_ClipCount = 0;
    float m_Speed = 1;
    ValueArray* m_Values = nullptr;
    const float* m_MotionSetWeights = nullptr;
    GotoStateInfo* m_GotoStateInfo = nullptr; // the owning layer's
    int32_t m_FirstEval = 0;
    StateMachineMessageSender* m_Sender = nullptr; // null: no behaviours, always valid
    int32_t m_LayerIndex = 0;
};

bool EvaluateCondition(const ConditionConstant& condition, const ValueArrayConstant* valueConstant,
                       const ValueArray* values);
// Whether the transition holds between the previous and the current normalized time of its
// state; overshoot receives how far past its exit point the time went (0 without one).
bool CheckTransition(const TransitionConstant& transition, const ValueArrayConstant* valueConstant,
                     const ValueArray* values, float currentTime, float previousTime, float& overshoot);
// Marks the triggers of the if-conditions in the trigger-consumed bytes (by bool slot).
void TriggerUse(const OffsetPtr<ConditionConstant>* conditions, uint32_t count, const ValueArrayConstant* valueConstant,
                uint8_t* triggerConsumed);
// The state a destination leads to, through entry and exit nodes; 0 for -1, an unresolved node
// or a sender that turned invalid.
uint32_t ResolveDestination(const StateMachineConstant& constant, uint32_t destination, const StateMachineInput& input,
                            StateMachineMemory& memory, StateMachineWorkspace& workspace);

struct TransitionCheckResult
{
    bool started = false;
    float overshoot = 0; // of the transition started, else 0
};

// Checks the first count transitions of a list (of state stateIndex, -1 for the any-state list)
// and starts the first that holds and leads somewhere.
TransitionCheckResult CheckTransitions(const StateMachineConstant& constant, const OffsetPtr<TransitionConstant>* list,
                                       uint32_t count, float currentTime, float previousTime, int32_t stateIndex,
                                       const StateMachineInput& input, StateMachineOutput& output,
                                       StateMachineMemory& memory, StateMachineWorkspace& workspace);

// The running transition as the memory names it; null when none runs or it names none.
const TransitionConstant* GetRunningTransition(const StateMachineConstant& constant, const StateMachineMemory& memory);

struct TransitionSearchResult
{
    bool started = false;
    bool stopped = false; // the sender turned invalid: the evaluation ends here
    float overshoot = 0;
};

// The frame's search: the any-state transitions, then the current or next state's as the running
// transition's interruption source allows. previousCurrentTime is the current state's time before
// this frame's advance (the memory already holds the advanced one).
TransitionSearchResult SearchTransitions(const StateMachineConstant& constant, const StateMachineInput& input,
                                         StateMachineOutput& output, StateMachineMemory& memory,
                                         StateMachineWorkspace& workspace, float previousCurrentTime,
                                         bool wasInTransition);
} // namespace torvik
