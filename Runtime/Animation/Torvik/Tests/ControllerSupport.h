#pragma once
// Hand-built controller constants for the core's tests: tables, states, state machines, layers
// and parameters made through one allocator.

#include <new>
#include <utility>
#include <vector>

#include "Runtime/Animation/Torvik/Controller.h"

namespace torvik_test
{
struct Parameter
{
    uint32_t id;
    uint32_t type;
};

class ControllerBuilder
{
public:
    explicit ControllerBuilder(torvik::memory::Allocator& allocator) : alloc(allocator) {}

    template<class T>
    T* New()
    {
        return new (alloc.Allocate(sizeof(T), alignof(T) < 8 ? 8 : alignof(T))) T();
    }

    // A table of offset pointers to the records; null for none.
    template<class T>
    torvik::OffsetPtr<T>* Table(const std::vector<T*>& records)
    {
        if (records.empty())
            return nullptr;
        auto* table =
            static_cast<torvik::OffsetPtr<T>*>(alloc.Allocate(sizeof(torvik::OffsetPtr<T>) * records.size(), 8));
        for (size_t i = 0; i < records.size(); ++i)
        {
            new (table + i) torvik::OffsetPtr<T>();
            table[i].Set(records[i]);
        }
        return table;
    }

    template<class T>
    void SetTable(torvik::OffsetPtr<torvik::OffsetPtr<T>>& field, uint32_t& count, const std::vector<T*>& records)
    {
        count = static_cast<uint32_t>(records.size());
        field.Set(Table(records));
    }

    torvik::ConditionConstant* Condition(uint32_t mode, uint32_t parameter, float threshold)
    {
        torvik::ConditionConstant* condition = New<torvik::ConditionConstant>();
        condition->m_ConditionMode = mode;
        condition->m_EventID = parameter;
        condition->m_EventThreshold = threshold;
        return condition;
    }

    torvik::TransitionConstant* Transition(uint32_t destination, std::vector<torvik::ConditionConstant*> conditions)
    {
        torvik::TransitionConstant* transition = New<torvik::TransitionConstant>();
        transition->m_DestinationState = destination;
        SetTable(transition->m_ConditionConstantArray, transition->m_ConditionConstantCount, conditions);
        return transition;
    }

    // blendTrees: the state's tree per motion set (null for none).
    torvik::StateConstant* State(uint32_t nameID, std::vector<torvik::BlendTreeConstant*> blendTrees,
                                 std::vector<torvik::TransitionConstant*> transitions = {})
    {
        torvik::StateConstant* state = New<torvik::StateConstant>();
        state->m_NameID = nameID;
        state->m_PathID = nameID + 1;
        state->m_FullPathID = nameID + 2;
        SetTable(state->m_TransitionConstantArray, state->m_TransitionConstantCount, transitions);
        std::vector<torvik::BlendTreeConstant*> trees;
        std::vector<int32_t> indices;
        for (torvik::BlendTreeConstant* tree : blendTrees)
        {
            indices.push_back(tree != nullptr ? static_cast<int32_t>(trees.size()) : torvik::kNoBlendTree);
            if (tree != nullptr)
                trees.push_back(tree);
        }
        state->m_BlendTreeConstantIndexCount = static_cast<uint32_t>(indices.size());
        if (!indices.empty())
        {
            int32_t* block = static_cast<int32_t*>(alloc.Allocate(4 * indices.size(), 4));
            for (size_t i = 0; i < indices.size(); ++i)
                block[i] = indices[i];
            state->m_BlendTreeConstantIndexArray.Set(block);
        }
        SetTable(state->m_BlendTreeConstantArray, state->m_BlendTreeConstantCount, trees);
        return state;
    }

    torvik::StateMachineConstant* StateMachine(std::vector<torvik::StateConstant*> states, uint32_t motionSets,
                                               uint32_t defaultState = 0)
    {
        torvik::StateMachineConstant* machine = New<torvik::StateMachineConstant>();
        SetTable(machine->m_StateConstantArray, machine->m_StateConstantCount, states);
        machine->m_MotionSetCount = motionSets;
        machine->m_DefaultState = defaultState;
        return machine;
    }

    torvik::LayerConstant* Layer(uint32_t stateMachine, uint32_t motionSet, float defaultWeight)
    {
        torvik::LayerConstant* layer = New<torvik::LayerConstant>();
        layer->m_StateMachineIndex = stateMachine;
        layer->m_StateMachineMotionSetIndex = motionSet;
        layer->m_DefaultWeight = defaultWeight;
        return layer;
    }

    // Parameters take the next slot of their type's group, in the order given.
    torvik::ControllerConstant* Controller(std::vector<torvik::LayerConstant*> layers,
                                           std::vector<torvik::StateMachineConstant*> machines,
                                           std::vector<Parameter> parameters)
    {
        torvik::ControllerConstant* controller = New<torvik::ControllerConstant>();
        SetTable(controller->m_LayerArray, controller->m_LayerCount, layers);
        SetTable(controller->m_StateMachineArray, controller->m_StateMachineCount, machines);
        torvik::ValueArrayConstant* values =
            torvik::CreateValueArrayConstant(torvik::kLastType, static_cast<uint32_t>(parameters.size()), alloc);
        uint32_t floats = 0, ints = 0, bools = 0;
        for (size_t i = 0; i < parameters.size(); ++i)
        {
            torvik::ValueConstant& entry = values->m_ValueArray[static_cast<uint32_t>(i)];
            entry.m_ID = parameters[i].id;
            entry.m_Type = parameters[i].type;
            if (entry.m_Type == torvik::kFloatType)
                entry.m_Index = floats++;
            else if (entry.m_Type == torvik::kIntType)
                entry.m_Index = ints++;
            else
                entry.m_Index = bools++;
        }
        controller->m_Values.Set(values);
        controller->m_DefaultValues.Set(torvik::CreateValueArray(values, alloc));
        return controller;
    }

    torvik::memory::Allocator& alloc;
};
} // namespace torvik_test
