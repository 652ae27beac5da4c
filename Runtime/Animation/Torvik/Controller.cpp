#include "Runtime/Animation/Torvik/Controller.h"

#include <cstring>
#include <new>

#include "Runtime/Serialize/TypeTreeConversions.h"

namespace torvik
{
namespace
{
template<class T>
T* NewRecord(memory::Allocator& alloc, uint64_t alignment = 8)
{
    return new (alloc.Allocate(sizeof(T), alignment)) T();
}

template<class T>
T* NewZeroed(uint32_t count, uint64_t alignment, memory::Allocator& alloc)
{
    if (count == 0)
        return nullptr;
    void* block = alloc.Allocate(sizeof(T) * uint64_t(count), alignment);
    std::memset(block, 0, sizeof(T) * size_t(count));
    return static_cast<T*>(block);
}

uint32_t CountTriggerValues(const ValueArrayConstant* values)
{
    uint32_t count = 0;
    for (uint32_t i = 0; values != nullptr && i < values->m_Count; ++i)
    {
        const uint32_t type = values->m_ValueArray[i].m_Type;
        if (type == kTriggerType || type == kBoolType)
            ++count;
    }
    return count;
}
} // namespace

void RegisterControllerConstantRenames()
{
    RegisterAllowNameConversion("ControllerConstant", "m_HumanLayerCount", "m_LayerCount");
    RegisterAllowNameConversion("ControllerConstant", "m_HumanLayerArray", "m_LayerArray");
    RegisterAllowNameConversion("StateConstant", "m_ID", "m_PathID");
}

ControllerInput* CreateControllerInput(const ControllerConstant& constant, memory::Allocator& alloc)
{
    ControllerInput* input = NewRecord<ControllerInput>(alloc);
    if (constant.m_LayerCount > 0)
    {
        input->m_GotoStateInfos = NewZeroed<GotoStateInfo>(constant.m_LayerCount, 4, alloc);
        for (uint32_t i = 0; i < constant.m_LayerCount; ++i)
            new (input->m_GotoStateInfos + i) GotoStateInfo();
    }
    return input;
}

void DestroyControllerInput(ControllerInput* input, memory::Allocator& alloc)
{
    if (input == nullptr)
        return;
    alloc.DeallocateIfSet(input->m_GotoStateInfos);
    alloc.Deallocate(input);
}

ControllerMemory* CreateControllerMemory(const ControllerConstant& constant, memory::Allocator& alloc)
{
    ControllerMemory* memory = NewRecord<ControllerMemory>(alloc);
    memory->m_LayerCount = constant.m_LayerCount;
    memory->m_StateMachineCount = constant.m_StateMachineCount;
    OffsetPtr<StateMachineMemory>* machines = nullptr;
    if (constant.m_StateMachineCount > 0)
    {
        machines = static_cast<OffsetPtr<StateMachineMemory>*>(
            alloc.Allocate(sizeof(OffsetPtr<StateMachineMemory>) * uint64_t(constant.m_StateMachineCount), 8));
        for (uint32_t i = 0; i < constant.m_StateMachineCount; ++i)
            new (machines + i) OffsetPtr<StateMachineMemory>();
        memory->m_StateMachineMemory.Set(machines);
    }
    float* weights = NewZeroed<float>(constant.m_LayerCount, 4, alloc);
    memory->m_LayerWeights.Set(weights);

    // A constant without parameters still has its (empty) value array.
    const ValueArrayConstant none;
    ValueArray* values = CreateValueArray(constant.m_Values.IsNull() ? &none : constant.m_Values.Get(), alloc);
    if (!constant.m_DefaultValues.IsNull())
        ValueArrayCopy(constant.m_DefaultValues.Get(), values);
    memory->m_Values.Set(values);

    for (uint32_t i = 0; i < constant.m_LayerCount; ++i)
        weights[i] = constant.m_LayerArray[i]->m_DefaultWeight;
    for (uint32_t i = 0; i < constant.m_StateMachineCount; ++i)
        machines[i].Set(CreateStateMachineMemory(*constant.m_StateMachineArray[i], alloc));
    return memory;
}

void DestroyControllerMemory(ControllerMemory* memory, memory::Allocator& alloc)
{
    if (memory == nullptr)
        return;
    OffsetPtr<StateMachineMemory>* machines = memory->m_StateMachineMemory.Get();
    for (uint32_t i = 0; machines != nullptr && i < memory->m_StateMachineCount; ++i)
        DestroyStateMachineMemory(machines[i].Get(), alloc);
    DestroyValueArray(memory->m_Values.Get(), alloc);
    alloc.DeallocateIfSet(memory->m_LayerWeights.Get());
    alloc.DeallocateIfSet(machines);
    alloc.Deallocate(memory);
}

ControllerWorkspace* CreateControllerWorkspace(const ControllerConstant& constant, memory::Allocator& alloc)
{
    ControllerWorkspace* workspace = NewRecord<ControllerWorkspace>(alloc);
    const uint32_t count = constant.m_StateMachineCount;
    workspace->m_StateMachineWorkspace = NewZeroed<StateMachineWorkspace*>(count, 8, alloc);
    workspace->m_StateMachineOutput = NewZeroed<StateMachineOutput*>(count, 8, alloc);
    workspace->m_StateMachineCount = count;

    uint32_t mostMotionSets = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t sets = constant.m_StateMachineArray[i]->m_MotionSetCount;
        mostMotionSets = sets > mostMotionSets ? sets : mostMotionSets;
    }
    workspace->m_MotionSetWeights = NewZeroed<float>(mostMotionSets, 4, alloc);

    for (uint32_t i = 0; i < count; ++i)
    {
        const StateMachineConstant& machine = *constant.m_StateMachineArray[i];
        const uint32_t nodes = GetMaxBlendTreeNodeCount(machine);
        workspace->m_StateMachineOutput[i] = CreateStateMachineOutput(alloc);
        workspace->m_StateMachineWorkspace[i] = CreateStateMachineWorkspace(machine, nodes, alloc);
    }

    workspace->m_TriggerFlags = NewZeroed<uint8_t>(CountTriggerValues(constant.m_Values.Get()), 1, alloc);
    for (uint32_t i = 0; i < count; ++i)
    {
        workspace->m_StateMachineWorkspace[i]->m_ValueConstant = constant.m_Values.Get();
        workspace->m_StateMachineWorkspace[i]->m_TriggerConsumed = workspace->m_TriggerFlags;
    }
    return workspace;
}

void DestroyControllerWorkspace(ControllerWorkspace* workspace, memory::Allocator& alloc)
{
    if (workspace == nullptr)
        return;
    for (uint32_t i = 0; i < workspace->m_StateMachineCount; ++i)
    {
        DestroyStateMachineOutput(workspace->m_StateMachineOutput[i], alloc);
        DestroyStateMachineWorkspace(workspace->m_StateMachineWorkspace[i], alloc);
    }
    alloc.DeallocateIfSet(workspace->m_MotionSetWeights);
    alloc.DeallocateIfSet(workspace->m_TriggerFlags);
    alloc.DeallocateIfSet(workspace->m_StateMachineWorkspace);
    alloc.DeallocateIfSet(workspace->m_StateMachineOutput);
    alloc.Deallocate(workspace);
}

ControllerMemory* CopyControllerMemoryContiguous(ControllerMemory& memory, memory::Allocator& alloc, size_t& size)
{
    dynamic_array<uint8_t> blob(kMemAnimation);
    WriteBlob(blob, memory);
    size = blob.size();
    void* block = alloc.Allocate(size, 16);
    std::memcpy(block, blob.data(), size);
    return static_cast<ControllerMemory*>(block);
}

ControllerMemory* RestoreControllerMemoryContiguous(const void* blob, size_t size, memory::Allocator& alloc)
{
    if (blob == nullptr || size < sizeof(ControllerMemory))
        return nullptr;
    void* block = alloc.Allocate(size, 16);
    std::memcpy(block, blob, size);
    ControllerMemory* memory = static_cast<ControllerMemory*>(block);
    memory->m_InPlayback = true;
    return memory;
}

namespace
{
template<class T>
bool TableComplete(const OffsetPtr<OffsetPtr<T>>& table, uint32_t count)
{
    if (count == 0)
        return true;
    if (table.IsNull())
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (table[i].IsNull())
            return false;
    }
    return true;
}

bool DestinationValid(uint32_t destination, const StateMachineConstant& machine)
{
    if (destination == 0xffffffffu)
        return true; // plays state 0
    if (destination < kSelectorStateBase)
        return destination < machine.m_StateConstantCount;
    return destination - kSelectorStateBase < machine.m_SelectorStateConstantCount;
}

const char* CheckTransitionTable(const OffsetPtr<OffsetPtr<TransitionConstant>>& table, uint32_t count,
                                 const StateMachineConstant& machine)
{
    if (!TableComplete(table, count))
        return "a transition table is missing";
    for (uint32_t t = 0; t < count; ++t)
    {
        const TransitionConstant& transition = *table[t];
        if (!TableComplete(transition.m_ConditionConstantArray, transition.m_ConditionConstantCount))
            return "a condition table is missing";
        if (!DestinationValid(transition.m_DestinationState, machine))
            return "a transition's destination is out of range";
    }
    return nullptr;
}

const char* CheckBlend2DData(const Blend2DData& data, uint32_t blendType, uint32_t children)
{
    if (data.m_ChildPositionCount != children || (children > 0 && data.m_ChildPositionArray.IsNull()))
        return "a 2D blend node's positions do not match its children";
    if (blendType == kBlendSimpleDirectional2D)
        return nullptr;
    const uint64_t pairs = uint64_t(children) * children;
    if (data.m_ChildMagnitudeCount != children || data.m_ChildPairVectorCount != pairs ||
        data.m_ChildPairAvgMagInvCount != pairs || data.m_ChildNeighborListCount != children ||
        (children > 0 && (data.m_ChildMagnitudeArray.IsNull() || data.m_ChildPairVectorArray.IsNull() ||
                          data.m_ChildPairAvgMagInvArray.IsNull() || data.m_ChildNeighborListArray.IsNull())))
        return "a freeform blend node's pair data does not match its children";
    for (uint32_t i = 0; i < children; ++i)
    {
        const BlendNeighbourList& list = data.m_ChildNeighborListArray[i];
        if (list.m_NeighbourCount > 0 && list.m_NeighbourArray.IsNull())
            return "a freeform blend node's neighbour list is missing";
        for (uint32_t n = 0; n < list.m_NeighbourCount; ++n)
        {
            if (list.m_NeighbourArray[n] >= children)
                return "a freeform blend node's neighbour is out of range";
        }
    }
    return nullptr;
}

const char* CheckBlendTree(const BlendTreeConstant& tree, uint32_t clipCount)
{
    if (!TableComplete(tree.m_NodeArray, tree.m_NodeCount))
        return "a blend tree's node table is missing";
    for (uint32_t i = 0; i < tree.m_NodeCount; ++i)
    {
        const BlendTreeNode& node = *tree.m_NodeArray[i];
        if (node.IsLeaf())
        {
            if (node.m_ClipID >= clipCount)
                return "a blend tree leaf's clip is out of range";
            continue;
        }
        const uint32_t children = node.m_ChildCount;
        if (children == 0)
            continue;
        if (node.m_ChildIndices.IsNull())
            return "a blend node's children are missing";
        for (uint32_t m = 0; m < children; ++m)
        {
            const uint32_t child = node.m_ChildIndices[m];
            if (child <= i || child >= tree.m_NodeCount)
                return "a blend node's child is not after it in the tree";
        }
        switch (node.m_BlendType)
        {
            case kBlend1D:
                if (node.m_Blend1DData.IsNull() || node.m_Blend1DData->m_ChildCount != children ||
                    node.m_Blend1DData->m_ChildThresholdArray.IsNull())
                    return "a 1D blend node's thresholds do not match its children";
                break;
            case kBlendSimpleDirectional2D:
            case kBlendFreeformDirectional2D:
            case kBlendFreeformCartesian2D:
            {
                if (node.m_Blend2DData.IsNull())
                    return "a 2D blend node has no positions";
                if (const char* error = CheckBlend2DData(*node.m_Blend2DData, node.m_BlendType, children))
                    return error;
                break;
            }
            case kBlendDirect:
                if (node.m_BlendDirectData.IsNull() || node.m_BlendDirectData->m_ChildCount != children ||
                    node.m_BlendDirectData->m_ChildParameterIDArray.IsNull())
                    return "a direct blend node's parameters do not match its children";
                break;
            default: break; // plays nothing
        }
    }
    return nullptr;
}

const char* CheckStateMachine(const StateMachineConstant& machine, uint32_t clipCount)
{
    if (!TableComplete(machine.m_StateConstantArray, machine.m_StateConstantCount) ||
        !TableComplete(machine.m_SelectorStateConstantArray, machine.m_SelectorStateConstantCount))
        return "a state or node table is missing";
    if (machine.m_StateConstantCount > 0 && machine.m_DefaultState >= machine.m_StateConstantCount)
        return "the default state is out of range";
    if (const char* error = CheckTransitionTable(machine.m_AnyStateTransitionConstantArray,
                                                 machine.m_AnyStateTransitionConstantCount, machine))
        return error;
    for (uint32_t s = 0; s < machine.m_SelectorStateConstantCount; ++s)
    {
        const SelectorStateConstant& selector = *machine.m_SelectorStateConstantArray[s];
        if (!TableComplete(selector.m_TransitionConstantArray, selector.m_TransitionConstantCount))
            return "an entry or exit node's transitions are missing";
        for (uint32_t t = 0; t < selector.m_TransitionConstantCount; ++t)
        {
            const SelectorTransitionConstant& transition = *selector.m_TransitionConstantArray[t];
            if (!TableComplete(transition.m_ConditionConstantArray, transition.m_ConditionConstantCount))
                return "a condition table is missing";
            if (!DestinationValid(transition.m_Destination, machine))
                return "an entry or exit node's destination is out of range";
        }
    }
    for (uint32_t s = 0; s < machine.m_StateConstantCount; ++s)
    {
        const StateConstant& state = *machine.m_StateConstantArray[s];
        if (const char* error =
                CheckTransitionTable(state.m_TransitionConstantArray, state.m_TransitionConstantCount, machine))
            return error;
        if (!TableComplete(state.m_BlendTreeConstantArray, state.m_BlendTreeConstantCount))
            return "a state's blend tree table is missing";
        if (state.m_BlendTreeConstantIndexCount > 0 && state.m_BlendTreeConstantIndexArray.IsNull())
            return "a state's blend tree indices are missing";
        for (uint32_t m = 0; m < state.m_BlendTreeConstantIndexCount; ++m)
        {
            const int32_t index = state.m_BlendTreeConstantIndexArray[m];
            if (index != kNoBlendTree && (index < 0 || uint32_t(index) >= state.m_BlendTreeConstantCount))
                return "a state's blend tree index is out of range";
        }
        for (uint32_t t = 0; t < state.m_BlendTreeConstantCount; ++t)
        {
            if (const char* error = CheckBlendTree(*state.m_BlendTreeConstantArray[t], clipCount))
                return error;
        }
    }
    return nullptr;
}

struct GroupSizes
{
    uint32_t positions = 0, quaternions = 0, scales = 0, floats = 0, ints = 0, bools = 0;
};

bool SlotFits(const ValueConstant& value, const GroupSizes& sizes)
{
    switch (value.m_Type)
    {
        case kPositionType: return value.m_Index < sizes.positions;
        case kQuaternionType: return value.m_Index < sizes.quaternions;
        case kScaleType: return value.m_Index < sizes.scales;
        case kFloatType: return value.m_Index < sizes.floats;
        case kIntType: return value.m_Index < sizes.ints;
        case kBoolType:
        case kTriggerType: return value.m_Index < sizes.bools;
        default: return true; // counted in no group, never read
    }
}
} // namespace

const char* CheckControllerConstant(const ControllerConstant& constant, uint32_t clipCount)
{
    if (!TableComplete(constant.m_LayerArray, constant.m_LayerCount) ||
        !TableComplete(constant.m_StateMachineArray, constant.m_StateMachineCount))
        return "a layer or state machine table is missing";
    for (uint32_t i = 0; i < constant.m_LayerCount; ++i)
    {
        const LayerConstant& layer = *constant.m_LayerArray[i];
        if (layer.m_StateMachineIndex >= constant.m_StateMachineCount)
            return "a layer's state machine is out of range";
        if (layer.m_StateMachineMotionSetIndex >=
            constant.m_StateMachineArray[layer.m_StateMachineIndex]->m_MotionSetCount)
            return "a layer's motion set is out of range";
        if (!layer.m_SkeletonMask.IsNull() && layer.m_SkeletonMask->m_Count > 0 &&
            layer.m_SkeletonMask->m_Data.IsNull())
            return "a layer's skeleton mask is missing";
    }
    for (uint32_t i = 0; i < constant.m_StateMachineCount; ++i)
    {
        // Each motion set belongs to a layer playing the machine (its own or a synced one).
        if (constant.m_StateMachineArray[i]->m_MotionSetCount > constant.m_LayerCount)
            return "a state machine has more motion sets than there are layers";
        if (const char* error = CheckStateMachine(*constant.m_StateMachineArray[i], clipCount))
            return error;
    }
    const ValueArrayConstant* values = constant.m_Values.Get();
    if (values == nullptr)
        return nullptr;
    if (values->m_Count > 0 && values->m_ValueArray.IsNull())
        return "the parameter list is missing";
    // The slots must fit the value array the memory makes from this list, and the defaults with it.
    GroupSizes sizes;
    for (uint32_t i = 0; i < values->m_Count; ++i)
    {
        switch (values->m_ValueArray[i].m_Type)
        {
            case kPositionType: ++sizes.positions; break;
            case kQuaternionType: ++sizes.quaternions; break;
            case kScaleType: ++sizes.scales; break;
            case kFloatType: ++sizes.floats; break;
            case kIntType: ++sizes.ints; break;
            case kBoolType:
            case kTriggerType: ++sizes.bools; break;
            default: break;
        }
    }
    for (uint32_t i = 0; i < values->m_Count; ++i)
    {
        if (!SlotFits(values->m_ValueArray[i], sizes))
            return "a parameter's slot is out of range";
    }
    if (const ValueArray* defaults = constant.m_DefaultValues.Get())
    {
        if (defaults->m_FloatCount != sizes.floats || defaults->m_IntCount != sizes.ints ||
            defaults->m_BoolCount != sizes.bools || defaults->m_PositionCount != sizes.positions ||
            defaults->m_QuaternionCount != sizes.quaternions || defaults->m_ScaleCount != sizes.scales)
            return "the default values do not match the parameters";
    }
    return nullptr;
}

void DestroyControllerConstantRecord(ControllerConstant* constant, memory::Allocator& alloc)
{
    if (constant == nullptr)
        return;
    DeallocatePointerTable(constant->m_LayerArray, alloc);
    DeallocatePointerTable(constant->m_StateMachineArray, alloc);
    alloc.Deallocate(constant);
}

void DestroySingleChainControllerConstant(ControllerConstant* constant, memory::Allocator& alloc)
{
    if (constant == nullptr)
        return;
    StateMachineConstant* machine =
        constant->m_StateMachineCount > 0 ? constant->m_StateMachineArray[0].Get() : nullptr;
    StateConstant* state =
        machine != nullptr && machine->m_StateConstantCount > 0 ? machine->m_StateConstantArray[0].Get() : nullptr;
    if (state != nullptr && state->m_BlendTreeConstantCount > 0)
        DestroyBlendTreeConstant(state->m_BlendTreeConstantArray[0].Get(), alloc);
    DestroyStateConstant(state, alloc);
    DestroyStateMachineConstant(machine, alloc);
    if (constant->m_LayerCount > 0)
    {
        if (LayerConstant* layer = constant->m_LayerArray[0].Get())
        {
            if (SkeletonMask* mask = layer->m_SkeletonMask.Get())
            {
                alloc.DeallocateIfSet(mask->m_Data.Get());
                alloc.Deallocate(mask);
            }
            alloc.Deallocate(layer);
        }
    }
    DestroyValueArray(constant->m_DefaultValues.Get(), alloc);
    DestroyValueArrayConstant(constant->m_Values.Get(), alloc);
    DestroyControllerConstantRecord(constant, alloc);
}
} // namespace torvik
