#pragma once
// Small blend trees and parameter sets for the core's tests: nodes are added in array order
// (children after their parent) through one allocator, so a destroy function can be checked
// against what was made.

#include <initializer_list>
#include <new>
#include <vector>

#include "Runtime/Animation/Torvik/BlendTree.h"
#include "Runtime/Animation/Torvik/Clip.h"
#include "Runtime/Animation/Torvik/ValueArray.h"

namespace torvik_test
{
// Float parameters with ids 1, 2, 3, ... in the order given; Set changes one by id.
struct FloatParameters
{
    FloatParameters(std::initializer_list<float> initial, torvik::memory::Allocator& allocator) : alloc(allocator)
    {
        constant = torvik::CreateValueArrayConstant(torvik::kFloatType, static_cast<uint32_t>(initial.size()), alloc);
        for (uint32_t i = 0; i < constant->m_Count; ++i)
            constant->m_ValueArray[i].m_ID = i + 1;
        values = torvik::CreateValueArray(constant, alloc);
        uint32_t i = 0;
        for (float v : initial)
            values->m_FloatValues[i++] = v;
    }
    ~FloatParameters()
    {
        torvik::DestroyValueArray(values, alloc);
        torvik::DestroyValueArrayConstant(constant, alloc);
    }
    void Set(uint32_t id, float value) { values->m_FloatValues[id - 1] = value; }

    torvik::memory::Allocator& alloc;
    torvik::ValueArrayConstant* constant;
    torvik::ValueArray* values;
};

class BlendTreeBuilder
{
public:
    explicit BlendTreeBuilder(torvik::memory::Allocator& allocator) : alloc(allocator) {}

    uint32_t Leaf(uint32_t clip, float durationScale = 1.0f, float cycleOffset = 0.0f, bool mirror = false)
    {
        torvik::BlendTreeNode* node = NewNode();
        node->m_ClipID = clip;
        node->m_Duration = durationScale;
        node->m_CycleOffset = cycleOffset;
        node->m_Mirror = mirror ? 1 : 0;
        return Add(node);
    }

    uint32_t OneD(uint32_t parameter, std::vector<uint32_t> children, std::vector<float> thresholds)
    {
        torvik::BlendTreeNode* node = Inner(torvik::kBlend1D, parameter, 0, children);
        torvik::Blend1DData* data = New<torvik::Blend1DData>();
        data->m_ChildCount = static_cast<uint32_t>(thresholds.size());
        data->m_ChildThresholdArray.Set(Copy(thresholds));
        node->m_Blend1DData.Set(data);
        return Add(node);
    }

    // Positions as x, y pairs; the freeform types get their baked pair data.
    uint32_t TwoD(uint32_t type, uint32_t parameterX, uint32_t parameterY, std::vector<uint32_t> children,
                  std::vector<torvik::float2> positions)
    {
        torvik::BlendTreeNode* node = Inner(type, parameterX, parameterY, children);
        torvik::Blend2DData* data = New<torvik::Blend2DData>();
        data->m_ChildPositionCount = static_cast<uint32_t>(positions.size());
        data->m_ChildPositionArray.Set(Copy(positions));
        if (type == torvik::kBlendFreeformDirectional2D || type == torvik::kBlendFreeformCartesian2D)
            torvik::BakeBlend2DData(*data, type, alloc);
        node->m_Blend2DData.Set(data);
        return Add(node);
    }

    uint32_t Direct(std::vector<uint32_t> children, std::vector<uint32_t> parameters, bool normalize)
    {
        torvik::BlendTreeNode* node = Inner(torvik::kBlendDirect, 0, 0, children);
        torvik::BlendDirectData* data = New<torvik::BlendDirectData>();
        data->m_ChildCount = static_cast<uint32_t>(parameters.size());
        data->m_ChildParameterIDArray.Set(Copy(parameters));
        data->m_NormalizedBlendValues = normalize ? 1 : 0;
        node->m_BlendDirectData.Set(data);
        return Add(node);
    }

    // The tree of the nodes added so far; the builder gives up their ownership.
    torvik::BlendTreeConstant* Finish()
    {
        torvik::BlendTreeConstant* tree = New<torvik::BlendTreeConstant>();
        tree->m_NodeCount = static_cast<uint32_t>(nodes.size());
        auto* array = static_cast<torvik::OffsetPtr<torvik::BlendTreeNode>*>(
            alloc.Allocate(sizeof(torvik::OffsetPtr<torvik::BlendTreeNode>) * nodes.size(), 8));
        for (size_t i = 0; i < nodes.size(); ++i)
            new (array + i) torvik::OffsetPtr<torvik::BlendTreeNode>();
        for (size_t i = 0; i < nodes.size(); ++i)
            array[i].Set(nodes[i]);
        tree->m_NodeArray.Set(array);
        nodes.clear();
        return tree;
    }

    // The next node's index.
    uint32_t Next() const { return static_cast<uint32_t>(nodes.size()); }

    torvik::memory::Allocator& alloc;
    std::vector<torvik::BlendTreeNode*> nodes;

private:
    template<class T>
    T* New()
    {
        return new (alloc.Allocate(sizeof(T), alignof(T) < 8 ? 8 : alignof(T))) T();
    }
    template<class T>
    T* Copy(const std::vector<T>& items)
    {
        if (items.empty())
            return nullptr;
        T* block = static_cast<T*>(alloc.Allocate(sizeof(T) * items.size(), alignof(T)));
        for (size_t i = 0; i < items.size(); ++i)
            new (block + i) T(items[i]);
        return block;
    }
    torvik::BlendTreeNode* NewNode() { return New<torvik::BlendTreeNode>(); }
    torvik::BlendTreeNode* Inner(uint32_t type, uint32_t x, uint32_t y, const std::vector<uint32_t>& children)
    {
        torvik::BlendTreeNode* node = NewNode();
        node->m_BlendType = type;
        node->m_BlendEventID = x;
        node->m_BlendEventYID = y;
        node->m_ChildCount = static_cast<uint32_t>(children.size());
        node->m_ChildIndices.Set(Copy(children));
        return node;
    }
    uint32_t Add(torvik::BlendTreeNode* node)
    {
        nodes.push_back(node);
        return static_cast<uint32_t>(nodes.size() - 1);
    }
};

// Clip constants of the given lengths (0 to length), as a state machine's clip list.
struct ClipList
{
    explicit ClipList(std::initializer_list<float> lengths)
    {
        for (float length : lengths)
        {
            constants.emplace_back();
            constants.back().m_StartTime = 0.0f;
            constants.back().m_StopTime = length;
        }
        for (const torvik::ClipMuscleConstant& c : constants)
            pointers.push_back(&c);
    }
    const torvik::ClipMuscleConstant* const* Get() const { return pointers.data(); }
    uint32_t Count() const { return static_cast<uint32_t>(pointers.size()); }

    std::vector<torvik::ClipMuscleConstant> constants;
    std::vector<const torvik::ClipMuscleConstant*> pointers;
};
} // namespace torvik_test
