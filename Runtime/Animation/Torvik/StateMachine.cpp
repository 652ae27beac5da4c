#include "Runtime/Animation/Torvik/StateMachine.h"

#include <cstring>
#include <new>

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
T** NewPointerArray(uint32_t count, memory::Allocator& alloc)
{
    if (count == 0)
        return nullptr;
    T** pointers = static_cast<T**>(alloc.Allocate(sizeof(T*) * uint64_t(count), 8));
    std::memset(pointers, 0, sizeof(T*) * size_t(count));
    return pointers;
}

void DestroyConditions(OffsetPtr<OffsetPtr<ConditionConstant>>& table, uint32_t count, memory::Allocator& alloc)
{
    if (OffsetPtr<ConditionConstant>* conditions = table.Get())
    {
        for (uint32_t i = 0; i < count; ++i)
            DestroyConditionConstant(conditions[i].Get(), alloc);
    }
    DeallocatePointerTable(table, alloc);
}

void DestroyTransitions(OffsetPtr<OffsetPtr<TransitionConstant>>& table, uint32_t count, memory::Allocator& alloc)
{
    if (OffsetPtr<TransitionConstant>* transitions = table.Get())
    {
        for (uint32_t i = 0; i < count; ++i)
            DestroyTransitionConstant(transitions[i].Get(), alloc);
    }
    DeallocatePointerTable(table, alloc);
}
} // namespace

const BlendTreeConstant* GetBlendTree(const StateConstant& state, uint32_t motionSet)
{
    if (motionSet >= state.m_BlendTreeConstantIndexCount)
        return nullptr;
    const int32_t index = state.m_BlendTreeConstantIndexArray[motionSet];
    if (index == kNoBlendTree || index < 0 || uint32_t(index) >= state.m_BlendTreeConstantCount)
        return nullptr;
    return state.m_BlendTreeConstantArray[uint32_t(index)].Get();
}

uint32_t GetMaxBlendTreeNodeCount(const StateMachineConstant& constant)
{
    uint32_t most = 0;
    for (uint32_t s = 0; s < constant.m_StateConstantCount; ++s)
    {
        const StateConstant& state = *constant.m_StateConstantArray[s];
        for (uint32_t m = 0; m < constant.m_MotionSetCount; ++m)
        {
            const BlendTreeConstant* tree = GetBlendTree(state, m);
            if (tree != nullptr && tree->m_NodeCount > most)
                most = tree->m_NodeCount;
        }
    }
    return most;
}

StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant& constant, memory::Allocator& alloc)
{
    StateMachineMemory* memory = NewRecord<StateMachineMemory>(alloc);
    memory->m_MotionSetCount = constant.m_MotionSetCount;
    if (constant.m_MotionSetCount > 0)
    {
        float* weights = static_cast<float*>(alloc.Allocate(4 * uint64_t(constant.m_MotionSetCount), 4));
        std::memset(weights, 0, 4 * size_t(constant.m_MotionSetCount));
        memory->m_MotionSetAutoWeightArray.Set(weights);
    }
    memory->m_CurrentStateIndex = static_cast<int32_t>(constant.m_DefaultState);
    return memory;
}

void DestroyStateMachineMemory(StateMachineMemory* memory, memory::Allocator& alloc)
{
    if (memory == nullptr)
        return;
    alloc.DeallocateIfSet(memory->m_MotionSetAutoWeightArray.Get());
    alloc.Deallocate(memory);
}

StateMachineOutput* CreateStateMachineOutput(memory::Allocator& alloc)
{
    return NewRecord<StateMachineOutput>(alloc);
}

void DestroyStateMachineOutput(StateMachineOutput* output, memory::Allocator& alloc)
{
    alloc.DeallocateIfSet(output);
}

StateMachineWorkspace* CreateStateMachineWorkspace(const StateMachineConstant& constant, uint32_t maxNodeCount,
                                                   memory::Allocator& alloc)
{
    StateMachineWorkspace* workspace = NewRecord<StateMachineWorkspace>(alloc);
    const uint32_t sets = constant.m_MotionSetCount;
    workspace->m_MotionSetCount = sets;
    workspace->m_MaxNodeCount = maxNodeCount;
    workspace->m_BlendTreeMemory = NewPointerArray<BlendTreeMemory>(sets, alloc);
    workspace->m_BlendTreeOutput = NewPointerArray<BlendTreeOutput>(sets, alloc);
    workspace->m_BlendTreeWorkspace = NewPointerArray<BlendTreeWorkspace>(sets, alloc);
    for (uint32_t m = 0; m < sets; ++m)
    {
        workspace->m_BlendTreeMemory[m] = CreateBlendTreeMemory(alloc);
        workspace->m_BlendTreeOutput[m] = CreateBlendTreeOutput(maxNodeCount, alloc);
        workspace->m_BlendTreeWorkspace[m] = CreateBlendTreeWorkspace(maxNodeCount, alloc);
    }
    return workspace;
}

void DestroyStateMachineWorkspace(StateMachineWorkspace* workspace, memory::Allocator& alloc)
{
    if (workspace == nullptr)
        return;
    for (uint32_t m = 0; m < workspace->m_MotionSetCount; ++m)
    {
        DestroyBlendTreeMemory(workspace->m_BlendTreeMemory[m], alloc);
        DestroyBlendTreeOutput(workspace->m_BlendTreeOutput[m], alloc);
        DestroyBlendTreeWorkspace(workspace->m_BlendTreeWorkspace[m], alloc);
    }
    alloc.DeallocateIfSet(workspace->m_BlendTreeMemory);
    alloc.DeallocateIfSet(workspace->m_BlendTreeOutput);
    alloc.DeallocateIfSet(workspace->m_BlendTreeWorkspace);
    alloc.Deallocate(workspace);
}

void DestroyConditionConstant(ConditionConstant* condition, memory::Allocator& alloc)
{
    alloc.DeallocateIfSet(condition);
}

void DestroyTransitionConstant(TransitionConstant* transition, memory::Allocator& alloc)
{
    if (transition == nullptr)
        return;
    DestroyConditions(transition->m_ConditionConstantArray, transition->m_ConditionConstantCount, alloc);
    alloc.Deallocate(transition);
}

void DestroySelectorStateConstant(SelectorStateConstant* selector, memory::Allocator& alloc)
{
    if (selector == nullptr)
        return;
    if (OffsetPtr<SelectorTransitionConstant>* transitions = selector->m_TransitionConstantArray.Get())
    {
        for (uint32_t i = 0; i < selector->m_TransitionConstantCount; ++i)
        {
            if (SelectorTransitionConstant* transition = transitions[i].Get())
            {
                DestroyConditions(transition->m_ConditionConstantArray, transition->m_ConditionConstantCount, alloc);
                alloc.Deallocate(transition);
            }
        }
    }
    DeallocatePointerTable(selector->m_TransitionConstantArray, alloc);
    alloc.Deallocate(selector);
}

void DestroyStateConstant(StateConstant* state, memory::Allocator& alloc)
{
    if (state == nullptr)
        return;
    DestroyTransitions(state->m_TransitionConstantArray, state->m_TransitionConstantCount, alloc);
    alloc.DeallocateIfSet(state->m_BlendTreeConstantIndexArray.Get());
    DeallocatePointerTable(state->m_BlendTreeConstantArray, alloc);
    alloc.Deallocate(state);
}

void DestroyStateMachineConstant(StateMachineConstant* constant, memory::Allocator& alloc)
{
    if (constant == nullptr)
        return;
    DeallocatePointerTable(constant->m_StateConstantArray, alloc);
    DestroyTransitions(constant->m_AnyStateTransitionConstantArray, constant->m_AnyStateTransitionConstantCount, alloc);
    if (OffsetPtr<SelectorStateConstant>* selectors = constant->m_SelectorStateConstantArray.Get())
    {
        for (uint32_t i = 0; i < constant->m_SelectorStateConstantCount; ++i)
            DestroySelectorStateConstant(selectors[i].Get(), alloc);
    }
    DeallocatePointerTable(constant->m_SelectorStateConstantArray, alloc);
    alloc.Deallocate(constant);
}
} // namespace torvik
