#pragma once
// An animator controller's baked constant (layers over state machines, the parameter list and its
// default values) and the three records a controller playable keeps for it: the input of each
// frame, the memory that lasts from one evaluation to the next, and the scratch workspace sized
// once so that an evaluation allocates nothing.
//
//     ControllerInput* input = CreateControllerInput(constant, alloc);
//     ControllerMemory* memory = CreateControllerMemory(constant, alloc);
//     ControllerWorkspace* workspace = CreateControllerWorkspace(constant, alloc);
//     ...
//     dynamic_array<uint8_t> blob(kMemAnimation);
//     WriteBlob(blob, *memory);                   // the memory as one relocatable block
//
// The memory holds offset pointers throughout, so its blob copy works wherever it lies; a memory
// made contiguous is released with one Deallocate of its block.

#include <cstddef>
#include <cstdint>

#include "Runtime/Animation/Torvik/HumanPoseTypes.h"
#include "Runtime/Animation/Torvik/StateMachine.h"
#include "Runtime/Animation/Torvik/ValueArray.h"

namespace torvik
{
enum LayerBlendingMode : uint32_t
{
    kLayerBlendingOverride = 0,
    kLayerBlendingAdditive = 1,
};

struct SkeletonMaskElement
{
    uint32_t m_PathHash = 0; // the skeleton node's ID
    float m_Weight = 0;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_PathHash);
        TRANSFER(m_Weight);
    }
    static constexpr size_t MinimumSerializedSize() { return 8; }
    TORVIK_BLOB_RECORD("SkeletonMaskElement")
};

struct SkeletonMask
{
    uint32_t m_Count = 0;
    OffsetPtr<SkeletonMaskElement> m_Data;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_Count);
        TransferOffsetArray(transfer, m_Data, m_Count, "m_Data");
    }
    static constexpr size_t MinimumSerializedSize() { return 4; }
    TORVIK_BLOB_RECORD("SkeletonMask")
};

struct LayerConstant
{
    uint32_t m_StateMachineIndex = 0;
    uint32_t m_StateMachineMotionSetIndex = 0; // 0 for the layer owning its state machine, above for a synced one
    HumanPoseMask m_BodyMask;
    OffsetPtr<SkeletonMask> m_SkeletonMask; // null or empty: every value (a stream reads null as empty)
    uint32_t m_Binding = 0;                 // the layer's name hash
    uint32_t m_LayerBlendingMode = kLayerBlendingOverride;
    float m_DefaultWeight = 0;
    uint8_t m_IKPass = 0;
    uint8_t m_SyncedLayerAffectsTiming = 0;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_StateMachineIndex);
        TRANSFER(m_StateMachineMotionSetIndex);
        TRANSFER(m_BodyMask);
        TransferOffsetPtr(transfer, m_SkeletonMask, "m_SkeletonMask");
        TRANSFER(m_Binding);
        TRANSFER(m_LayerBlendingMode);
        TRANSFER(m_DefaultWeight);
        TRANSFER(m_IKPass);
        TRANSFER(m_SyncedLayerAffectsTiming);
    }
    static constexpr size_t MinimumSerializedSize() { return 38; }
    TORVIK_BLOB_RECORD("LayerConstant")
};

struct ControllerConstant
{
    uint32_t m_LayerCount = 0;
    OffsetPtr<OffsetPtr<LayerConstant>> m_LayerArray;
    uint32_t m_StateMachineCount = 0;
    OffsetPtr<OffsetPtr<StateMachineConstant>> m_StateMachineArray;
    OffsetPtr<ValueArrayConstant> m_Values; // the parameters
    OffsetPtr<ValueArray> m_DefaultValues;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_LayerCount);
        TransferOffsetArray(transfer, m_LayerArray, m_LayerCount, "m_LayerArray");
        TRANSFER(m_StateMachineCount);
        TransferOffsetArray(transfer, m_StateMachineArray, m_StateMachineCount, "m_StateMachineArray");
        TransferOffsetPtr(transfer, m_Values, "m_Values");
        TransferOffsetPtr(transfer, m_DefaultValues, "m_DefaultValues");
    }
    TORVIK_BLOB_RECORD("ControllerConstant")
};

// Older stored constants name the layers "m_HumanLayerCount" and "m_HumanLayerArray", and a
// state's path hash "m_ID"; the type-tree read accepts those names.
void RegisterControllerConstantRenames();

// A clip the controller names and the clip that plays in its place, by instance identifier.
struct ClipOverridePair
{
    int32_t m_Original = 0;
    int32_t m_Replacement = 0;
};

struct ControllerInput
{
    float m_Speed = 1;
    const ClipOverridePair* m_ClipOverrides = nullptr;
    uint64_t m_ClipOverrideCount = 0;
    GotoStateInfo* m_GotoStateInfos = nullptr; // one per layer
};

struct ControllerMemory
{
    uint32_t m_StateMachineCount = 0;
    OffsetPtr<OffsetPtr<StateMachineMemory>> m_StateMachineMemory;
    uint32_t m_LayerCount = 0;
    OffsetPtr<float> m_LayerWeights;
    OffsetPtr<ValueArray> m_Values;
    uint32_t m_FirstEval = 0;  // advanced by the controller playable
    bool m_InPlayback = false; // restored from a recorded blob

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_StateMachineCount);
        TransferOffsetArray(transfer, m_StateMachineMemory, m_StateMachineCount, "m_StateMachineMemory");
        TRANSFER(m_LayerCount);
        TransferOffsetArray(transfer, m_LayerWeights, m_LayerCount, "m_LayerWeights");
        TransferOffsetPtr(transfer, m_Values, "m_Values");
        TRANSFER(m_FirstEval);
        TRANSFER(m_InPlayback);
    }
    TORVIK_BLOB_RECORD("ControllerMemory")
};

struct ControllerWorkspace
{
    StateMachineWorkspace** m_StateMachineWorkspace = nullptr;
    StateMachineOutput** m_StateMachineOutput = nullptr;
    uint8_t* m_TriggerFlags = nullptr; // one per bool or trigger value: consumed this frame
    uint32_t m_StateMachineCount = 0;
    float* m_MotionSetWeights = nullptr; // as many as the most motion sets of a state machine
};

ControllerInput* CreateControllerInput(const ControllerConstant& constant, memory::Allocator& alloc);
void DestroyControllerInput(ControllerInput* input, memory::Allocator& alloc);
ControllerMemory* CreateControllerMemory(const ControllerConstant& constant, memory::Allocator& alloc);
void DestroyControllerMemory(ControllerMemory* memory, memory::Allocator& alloc);
ControllerWorkspace* CreateControllerWorkspace(const ControllerConstant& constant, memory::Allocator& alloc);
void DestroyControllerWorkspace(ControllerWorkspace* workspace, memory::Allocator& alloc);

// A copy of the memory as one block of exactly its blob size (alignment 16), released with one
// Deallocate; size receives the block's size.
ControllerMemory* CopyControllerMemoryContiguous(ControllerMemory& memory, memory::Allocator& alloc, size_t& size);
// A contiguous memory from blob bytes (a recorded copy), marked as in playback; null for a blob
// too small for its root.
ControllerMemory* RestoreControllerMemoryContiguous(const void* blob, size_t size, memory::Allocator& alloc);

// Why a constant read from outside cannot be evaluated (an index of a state, destination, entry or
// exit node, blend tree, blend tree child, clip, layer, motion set or parameter slot out of range,
// or a table missing); null when it holds together. clipCount: the controller's clip list.
const char* CheckControllerConstant(const ControllerConstant& constant, uint32_t clipCount);

// The last step of freeing a constant built at run time: its layer and state machine tables and
// the record (the layers and state machines are freed before).
void DestroyControllerConstantRecord(ControllerConstant* constant, memory::Allocator& alloc);
// A run-time constant of one layer, one state machine, one state and one blend tree, all parts.
void DestroySingleChainControllerConstant(ControllerConstant* constant, memory::Allocator& alloc);
} // namespace torvik
