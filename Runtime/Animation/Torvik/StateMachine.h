#pragma once
// The baked state machines of an animator controller and the records one state machine keeps
// per user. Constants are blocks of offset-pointer records shared read-only by every controller
// playable playing them: a state machine holds states, any-state transitions and the entry and
// exit nodes of its sub-state machines (selector states); a state holds its transitions and, per
// motion set (one per synced layer), the blend tree it plays. Tables of records are arrays of
// offset pointers, so records of one kind may differ in size and be read one by one.
//
// A transition's destination is a state index, or kSelectorStateBase plus a selector index; a
// selector resolves through the first of its transitions whose conditions hold.

#include <cstdint>

#include "Runtime/Animation/Torvik/BlendTree.h"
#include "Runtime/Animation/Torvik/Blob.h"
#include "Runtime/Animation/Torvik/Memory.h"

namespace torvik
{
struct ValueArrayConstant;

constexpr uint32_t kSelectorStateBase = 30000;
constexpr int32_t kNoBlendTree = -1;

enum ConditionMode : uint32_t
{
    kConditionIf = 1,
    kConditionIfNot = 2,
    kConditionGreater = 3,
    kConditionLess = 4,
    kConditionEquals = 6,
    kConditionNotEqual = 7,
};

enum InterruptionSource : uint32_t
{
    kInterruptionNone = 0,
    kInterruptionSource = 1,
    kInterruptionDestination = 2,
    kInterruptionSourceThenDestination = 3,
    kInterruptionDestinationThenSource = 4,
};

// Frees a table of offset pointers (not the records it points to) and clears it.
template<class T>
void DeallocatePointerTable(OffsetPtr<OffsetPtr<T>>& table, memory::Allocator& alloc)
{
    alloc.DeallocateIfSet(table.Get());
    table.Set(nullptr);
}

struct ConditionConstant
{
    uint32_t m_ConditionMode = 0;
    uint32_t m_EventID = 0; // the parameter's name hash
    float m_EventThreshold = 0;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_ConditionMode);
        TRANSFER(m_EventID);
        TRANSFER(m_EventThreshold);
    }
    static constexpr size_t MinimumSerializedSize() { return 12; }
    TORVIK_BLOB_RECORD("ConditionConstant")
};

struct TransitionConstant
{
    uint32_t m_ConditionConstantCount = 0;
    OffsetPtr<OffsetPtr<ConditionConstant>> m_ConditionConstantArray;
    uint32_t m_DestinationState = 0; // a state index, or kSelectorStateBase + a selector index
    uint32_t m_FullPathID = 0;
    uint32_t m_ID = 0;     // the transition's name hash
    uint32_t m_UserID = 0; // the hash of the name its author gave it
    float m_TransitionDuration = 0;
    float m_TransitionOffset = 0;
    float m_ExitTime = 0;
    uint8_t m_HasExitTime = 0;
    uint8_t m_HasFixedDuration = 0;
    uint32_t m_InterruptionSource = kInterruptionNone;
    uint8_t m_OrderedInterruption = 0;
    uint8_t m_CanTransitionToSelf = 0;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_ConditionConstantCount);
        TransferOffsetArray(transfer, m_ConditionConstantArray, m_ConditionConstantCount, "m_ConditionConstantArray");
        TRANSFER(m_DestinationState);
        TRANSFER(m_FullPathID);
        TRANSFER(m_ID);
        TRANSFER(m_UserID);
        TRANSFER(m_TransitionDuration);
        TRANSFER(m_TransitionOffset);
        TRANSFER(m_ExitTime);
        TRANSFER(m_HasExitTime);
        TRANSFER(m_HasFixedDuration);
        TRANSFER(m_InterruptionSource);
        TRANSFER(m_OrderedInterruption);
        TRANSFER(m_CanTransitionToSelf);
    }
    static constexpr size_t MinimumSerializedSize() { return 40; }
    TORVIK_BLOB_RECORD("TransitionConstant")
};

struct SelectorTransitionConstant
{
    uint32_t m_Destination = 0;
    uint32_t m_ConditionConstantCount = 0;
    OffsetPtr<OffsetPtr<ConditionConstant>> m_ConditionConstantArray;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_Destination);
        TRANSFER(m_ConditionConstantCount);
        TransferOffsetArray(transfer, m_ConditionConstantArray, m_ConditionConstantCount, "m_ConditionConstantArray");
    }
    static constexpr size_t MinimumSerializedSize() { return 8; }
    TORVIK_BLOB_RECORD("SelectorTransitionConstant")
};

// The entry or exit node of a sub-state machine.
struct SelectorStateConstant
{
    uint32_t m_TransitionConstantCount = 0;
    OffsetPtr<OffsetPtr<SelectorTransitionConstant>> m_TransitionConstantArray;
    uint32_t m_FullPathID = 0;
    uint8_t m_IsEntry = 0;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_TransitionConstantCount);
        TransferOffsetArray(transfer, m_TransitionConstantArray, m_TransitionConstantCount,
                            "m_TransitionConstantArray");
        TRANSFER(m_FullPathID);
        TRANSFER(m_IsEntry);
    }
    static constexpr size_t MinimumSerializedSize() { return 9; }
    TORVIK_BLOB_RECORD("SelectorStateConstant")
};

struct StateConstant
{
    uint32_t m_TransitionConstantCount = 0;
    OffsetPtr<OffsetPtr<TransitionConstant>> m_TransitionConstantArray;
    uint32_t m_BlendTreeConstantIndexCount = 0;       // one per motion set
    OffsetPtr<int32_t> m_BlendTreeConstantIndexArray; // kNoBlendTree for none
    uint32_t m_BlendTreeConstantCount = 0;
    OffsetPtr<OffsetPtr<BlendTreeConstant>> m_BlendTreeConstantArray;
    uint32_t m_NameID = 0;     // the state's name
    uint32_t m_PathID = 0;     // its path inside the state machine (stored as "m_ID" by older data)
    uint32_t m_FullPathID = 0; // the layer's name, the sub-state machines and the state's name
    uint32_t m_TagID = 0;
    uint32_t m_SpeedParamID = 0; // 0: none
    uint32_t m_MirrorParamID = 0;
    uint32_t m_CycleOffsetParamID = 0;
    float m_Speed = 1;
    float m_CycleOffset = 0;
    uint8_t m_IKOnFeet = 0;
    uint8_t m_WriteDefaultValues = 0;
    uint8_t m_Loop = 0;
    uint8_t m_Mirror = 0;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_TransitionConstantCount);
        TransferOffsetArray(transfer, m_TransitionConstantArray, m_TransitionConstantCount,
                            "m_TransitionConstantArray");
        TRANSFER(m_BlendTreeConstantIndexCount);
        TransferOffsetArray(transfer, m_BlendTreeConstantIndexArray, m_BlendTreeConstantIndexCount,
                            "m_BlendTreeConstantIndexArray");
        TRANSFER(m_BlendTreeConstantCount);
        TransferOffsetArray(transfer, m_BlendTreeConstantArray, m_BlendTreeConstantCount, "m_BlendTreeConstantArray");
        TRANSFER(m_NameID);
        TRANSFER(m_PathID);
        TRANSFER(m_FullPathID);
        TRANSFER(m_TagID);
        TRANSFER(m_SpeedParamID);
        TRANSFER(m_MirrorParamID);
        TRANSFER(m_CycleOffsetParamID);
        TRANSFER(m_Speed);
        TRANSFER(m_CycleOffset);
        TRANSFER(m_IKOnFeet);
        TRANSFER(m_WriteDefaultValues);
        TRANSFER(m_Loop);
        TRANSFER(m_Mirror);
    }
    static constexpr size_t MinimumSerializedSize() { return 52; }
    TORVIK_BLOB_RECORD("StateConstant")
};

struct StateMachineConstant
{
    uint32_t m_StateConstantCount = 0;
    OffsetPtr<OffsetPtr<StateConstant>> m_StateConstantArray;
    uint32_t m_AnyStateTransitionConstantCount = 0;
    OffsetPtr<OffsetPtr<TransitionConstant>> m_AnyStateTransitionConstantArray;
    uint32_t m_SelectorStateConstantCount = 0;
    OffsetPtr<OffsetPtr<SelectorStateConstant>> m_SelectorStateConstantArray;
    uint32_t m_DefaultState = 0;
    uint32_t m_MotionSetCount = 1;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_StateConstantCount);
        TransferOffsetArray(transfer, m_StateConstantArray, m_StateConstantCount, "m_StateConstantArray");
        TRANSFER(m_AnyStateTransitionConstantCount);
        TransferOffsetArray(transfer, m_AnyStateTransitionConstantArray, m_AnyStateTransitionConstantCount,
                            "m_AnyStateTransitionConstantArray");
        TRANSFER(m_SelectorStateConstantCount);
        TransferOffsetArray(transfer, m_SelectorStateConstantArray, m_SelectorStateConstantCount,
                            "m_SelectorStateConstantArray");
        TRANSFER(m_DefaultState);
        TRANSFER(m_MotionSetCount);
    }
    static constexpr size_t MinimumSerializedSize() { return 20; }
    TORVIK_BLOB_RECORD("StateMachineConstant")
};

// The state's blend tree for one motion set; null without one.
const BlendTreeConstant* GetBlendTree(const StateConstant& state, uint32_t motionSet);
// The largest node count among the blend trees of every state over every motion set (0 for none):
// the size of the blend tree records and of each state mixer's clip list.
uint32_t GetMaxBlendTreeNodeCount(const StateMachineConstant& constant);

// The goto request of one layer, filled by the controller playable: a state to start by its name,
// path or full path hash (0: the next state the search chose), when and how.
struct GotoStateInfo
{
    uint32_t m_StateID = 0;
    float m_NormalizedTime = 0;
    float m_TransitionDuration = 0;
    float m_TransitionTime = 0;
    float m_TimeOffset = 0; // seconds
    uint8_t m_FixedDuration = 0;
};
static_assert(sizeof(GotoStateInfo) == 24, "one goto request a layer");

// Everything of one state machine that lasts from one evaluation to the next; state times are
// normalized (1 is one state length), durations in seconds.
struct StateMachineMemory
{
    uint32_t m_MotionSetCount = 0;
    OffsetPtr<float> m_MotionSetAutoWeightArray;
    int32_t m_CurrentStateIndex = 0;
    int32_t m_NextStateIndex = 0;
    int32_t m_ExitStateIndex = 0;
    int32_t m_TransitionIndex = -1;
    int32_t m_TransitionSourceStateIndex = -1; // -1: an any-state transition
    int32_t m_TransitionType = 1;
    float m_CurrentStatePreviousTime = 0;
    float m_NextStatePreviousTime = 0;
    float m_CurrentStateDuration = 0;
    float m_NextStateDuration = 0;
    float m_ExitStateDuration = 0;
    float m_CurrentStateSpeedModifier = 0;
    float m_NextStateSpeedModifier = 0;
    float m_ExitStateSpeedModifier = 0;
    float m_TransitionStartTime = 0;
    float m_TransitionTime = 0;
    float m_TransitionDuration = 0;
    float m_TransitionOffset = 0;
    bool m_InInterruptedTransition = false;
    bool m_InTransition = false;
    bool m_InDynamicTransition = false;
    bool m_ActiveGotoState = false;
    bool m_FixedTransition = false;
    bool m_CleanAfterTransition = false;
    bool m_ResetPlayableGraph = false;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_MotionSetCount);
        TransferOffsetArray(transfer, m_MotionSetAutoWeightArray, m_MotionSetCount, "m_MotionSetAutoWeightArray");
        TRANSFER(m_CurrentStateIndex);
        TRANSFER(m_NextStateIndex);
        TRANSFER(m_ExitStateIndex);
        TRANSFER(m_TransitionIndex);
        TRANSFER(m_TransitionSourceStateIndex);
        TRANSFER(m_TransitionType);
        TRANSFER(m_CurrentStatePreviousTime);
        TRANSFER(m_NextStatePreviousTime);
        TRANSFER(m_CurrentStateDuration);
        TRANSFER(m_NextStateDuration);
        TRANSFER(m_ExitStateDuration);
        TRANSFER(m_CurrentStateSpeedModifier);
        TRANSFER(m_NextStateSpeedModifier);
        TRANSFER(m_ExitStateSpeedModifier);
        TRANSFER(m_TransitionStartTime);
        TRANSFER(m_TransitionTime);
        TRANSFER(m_TransitionDuration);
        TRANSFER(m_TransitionOffset);
        TRANSFER(m_InInterruptedTransition);
        TRANSFER(m_InTransition);
        TRANSFER(m_InDynamicTransition);
        TRANSFER(m_ActiveGotoState);
        TRANSFER(m_FixedTransition);
        TRANSFER(m_CleanAfterTransition);
        TRANSFER(m_ResetPlayableGraph);
    }
    TORVIK_BLOB_RECORD("StateMachineMemory")
};

// Behaviour message bits of a state's clips and of the output's two words.
enum StateMessageFlags : int32_t
{
    kStateMessageEnter = 1,
    kStateMessageExit = 2,
    kStateMessageUpdate = 4,
    kStateMessageMove = 8,
    kStateMessageIK = 16,
    kStateMessageNotSet = 128,
    kStateMessagesOnEnter = kStateMessageEnter | kStateMessageMove | kStateMessageIK,
    kStateMessagesOnExit = kStateMessageExit | kStateMessageMove | kStateMessageIK,
    kStateMessagesOnUpdate = kStateMessageUpdate | kStateMessageMove | kStateMessageIK,
};

struct StateMachineOutput
{
    uint8_t m_Flags = 0; // bit 0: a playing state asks for foot IK
    int32_t m_CurrentStateMessageFlags = kStateMessageNotSet;
    int32_t m_NextStateMessageFlags = kStateMessageNotSet;
    uint8_t m_PoseHeld = 0;
    uint8_t m_Interrupted = 0;
    uint8_t m_ClipsReassigned = 0;
};

// The scratch of one state machine: per motion set the records of its blend tree, sized for the
// state machine's largest tree, and the controller's parameter constant and trigger-consumed bytes
// (one per value of the bool group, owned by the controller's workspace).
struct StateMachineWorkspace
{
    uint32_t m_MotionSetCount = 0;
    BlendTreeMemory** m_BlendTreeMemory = nullptr;
    BlendTreeOutput** m_BlendTreeOutput = nullptr;
    BlendTreeWorkspace** m_BlendTreeWorkspace = nullptr;
    uint32_t m_MaxNodeCount = 0; // also the clip playables of each state mixer
    const ValueArrayConstant* m_ValueConstant = nullptr;
    uint8_t* m_TriggerConsumed = nullptr;
};

StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant& constant, memory::Allocator& alloc);
void DestroyStateMachineMemory(StateMachineMemory* memory, memory::Allocator& alloc);
StateMachineOutput* CreateStateMachineOutput(memory::Allocator& alloc);
void DestroyStateMachineOutput(StateMachineOutput* output, memory::Allocator& alloc);
// The blend tree outputs and workspaces are sized for maxNodeCount nodes.
StateMachineWorkspace* CreateStateMachineWorkspace(const StateMachineConstant& constant, uint32_t maxNodeCount,
                                                   memory::Allocator& alloc);
void DestroyStateMachineWorkspace(StateMachineWorkspace* workspace, memory::Allocator& alloc);

// Each frees the record's conditions, transitions and tables and the record; the blend trees of a
// state and the states of a state machine are freed before, by their own destroy functions.
void DestroyConditionConstant(ConditionConstant* condition, memory::Allocator& alloc);
void DestroyTransitionConstant(TransitionConstant* transition, memory::Allocator& alloc);
void DestroySelectorStateConstant(SelectorStateConstant* selector, memory::Allocator& alloc);
void DestroyStateConstant(StateConstant* state, memory::Allocator& alloc);
void DestroyStateMachineConstant(StateMachineConstant* constant, memory::Allocator& alloc);
} // namespace torvik
