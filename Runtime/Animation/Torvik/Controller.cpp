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
    if (OffsetPtr<StateMachineMemory>* machines = memory->m_StateMachineMemory.Get())
    {
        for (uint32_t i = 0; i < memory->m_StateMachineCount; ++i)
            DestroyStateMachineMemory(machines[i].Get(), alloc);
        alloc.Deallocate(machines);
    }
    DestroyValueArray(memory->m_Values.Get(), alloc);
    alloc.DeallocateIfSet(memory->m_LayerWeights.Get());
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
