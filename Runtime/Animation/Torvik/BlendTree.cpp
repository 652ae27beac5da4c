#include "Runtime/Animation/Torvik/BlendTree.h"

#include <cmath>
#include <cstring>
#include <new>

#include "Runtime/Animation/Torvik/Clip.h"
#include "Runtime/Animation/Torvik/ValueArray.h"

namespace torvik
{
namespace
{
constexpr float kMinusOneOverPi = -0.318309886f;

float Length(float x, float y)
{
    return std::sqrt(x * x + y * y);
}

// The signed angle from direction p (of length pLength) to direction q (of length qLength):
// positive counter-clockwise, 0 when either has no length.
float SignedAngle(float2 p, float pLength, float2 q, float qLength)
{
    if (pLength == 0.0f || qLength == 0.0f)
        return 0.0f;
    float c = (p.x * q.x + p.y * q.y) / (qLength * pLength);
    c = c < -1.0f ? -1.0f : (c > 1.0f ? 1.0f : c);
    const float angle = std::acos(c);
    return p.x * q.y - p.y * q.x < 0.0f ? -angle : angle;
}

bool ReadFloatParameter(const ValueArrayConstant* constant, const ValueArray* values, uint32_t id, float& value)
{
    const int32_t entry = FindValueIndex(constant, id);
    if (entry < 0 || values == nullptr)
        return false;
    const uint32_t slot = constant->m_ValueArray[static_cast<uint32_t>(entry)].m_Index;
    if (slot >= values->m_FloatCount)
        return false;
    value = values->m_FloatValues[slot];
    return true;
}

void ZeroWeights(float* weights, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        weights[i] = 0.0f;
}

void ComputeDirectWeights(const BlendDirectData& data, const ValueArrayConstant* constant, const ValueArray* values,
                          float* childWeights)
{
    float rawSum = 0.0f;
    for (uint32_t m = 0; m < data.m_ChildCount; ++m)
    {
        float value = 0.0f;
        const uint32_t id = data.m_ChildParameterIDArray[m];
        if (id != kBlendNoParameter && !ReadFloatParameter(constant, values, id, value))
            value = 0.0f;
        childWeights[m] = value > 0.0f ? value : 0.0f;
        rawSum += value;
    }
    if (data.m_NormalizedBlendValues != 0 && rawSum > 1.0f)
    {
        for (uint32_t m = 0; m < data.m_ChildCount; ++m)
            childWeights[m] /= rawSum;
    }
}

float ClipLength(const ClipMuscleConstant* const* clips, uint32_t clipCount, uint32_t clipIndex)
{
    if (clips == nullptr || clipIndex >= clipCount || clips[clipIndex] == nullptr)
        return 0.0f;
    return clips[clipIndex]->m_StopTime - clips[clipIndex]->m_StartTime;
}
} // namespace

float Blend1DChildWeight(const float* thresholds, uint32_t count, uint32_t child, float x)
{
    const float v = thresholds[child];
    float b;
    if (x >= v)
    {
        if (child + 1 >= count)
            return 1.0f;
        b = thresholds[child + 1];
        if (x > b)
            return 0.0f;
    }
    else
    {
        if (child == 0)
            return 1.0f;
        b = thresholds[child - 1];
        if (x < b)
            return 0.0f;
    }
    return v - b == 0.0f ? 1.0f : (x - b) / (v - b);
}

void ComputeBlend1DWeights(const Blend1DData& data, float* childWeights, float x)
{
    const uint32_t count = data.m_ChildCount;
    if (count == 0)
        return;
    const float* thresholds = data.m_ChildThresholdArray.Get();
    // Raised to the first threshold, then lowered to the last.
    if (x < thresholds[0])
        x = thresholds[0];
    if (x > thresholds[count - 1])
        x = thresholds[count - 1];
    for (uint32_t i = 0; i < count; ++i)
        childWeights[i] = Blend1DChildWeight(thresholds, count, i, x);
}

void ComputeSimpleDirectional2DWeights(const Blend2DData& data, float* childWeights, float x, float y)
{
    const uint32_t count = data.m_ChildPositionCount;
    const float2* positions = data.m_ChildPositionArray.Get();
    ZeroWeights(childWeights, count);
    if (count <= 1)
    {
        if (count == 1)
            childWeights[0] = 1.0f;
        return;
    }
    if (x == 0.0f && y == 0.0f)
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            if (positions[i].x == 0.0f && positions[i].y == 0.0f)
            {
                childWeights[i] = 1.0f;
                return;
            }
        }
        for (uint32_t i = 0; i < count; ++i)
            childWeights[i] = 1.0f / static_cast<float>(count);
        return;
    }

    int32_t centre = -1, left = -1, right = -1;
    float leftBest = -100000.0f, rightBest = -100000.0f;
    for (uint32_t i = 0; i < count; ++i)
    {
        const float2 p = positions[i];
        if (p.x == 0.0f && p.y == 0.0f)
        {
            // Two centres leave no sound split: nothing plays.
            if (centre >= 0)
            {
                ZeroWeights(childWeights, count);
                return;
            }
            centre = static_cast<int32_t>(i);
            continue;
        }
        const float length = Length(p.x, p.y);
        const float ux = p.x / length, uy = p.y / length;
        const float t = ux * x + uy * y;
        if (ux * y - uy * x > 0.0f)
        {
            if (t > leftBest)
            {
                leftBest = t;
                left = static_cast<int32_t>(i);
            }
        }
        else if (t > rightBest)
        {
            rightBest = t;
            right = static_cast<int32_t>(i);
        }
    }

    float rest = 1.0f;
    if (left >= 0 && right >= 0)
    {
        const float2 a = positions[left], b = positions[right];
        const float det = a.x * b.y - a.y * b.x;
        float wa = (b.y * x - b.x * y) / det;
        float wb = (a.x * y - a.y * x) / det;
        rest = 1.0f - wa - wb;
        if (rest < 0.0f)
        {
            rest = 0.0f;
            const float sum = wa + wb;
            wa /= sum;
            wb /= sum;
        }
        else if (rest > 1.0f)
        {
            rest = 1.0f;
            wa = 0.0f;
            wb = 0.0f;
        }
        childWeights[left] = wa;
        childWeights[right] = wb;
    }
    if (centre >= 0)
    {
        childWeights[centre] = rest;
    }
    else
    {
        const float share = rest / static_cast<float>(count);
        for (uint32_t i = 0; i < count; ++i)
            childWeights[i] += share;
    }
}

float FreeformDirectionalPairWeight(const Blend2DData& data, const float2* polar, uint32_t i, uint32_t j, float x,
                                    float y)
{
    const uint32_t count = data.m_ChildPositionCount;
    const float2 pair = data.m_ChildPairVectorArray[j * count + i];
    const float f = data.m_ChildPairAvgMagInvArray[j * count + i];
    const float2 pi = data.m_ChildPositionArray[i];
    const float2 pj = data.m_ChildPositionArray[j];
    float a = pair.x;
    const float r = pair.y;
    float angle = polar[i].x;
    const float radial = polar[i].y;
    if (pi.x == 0.0f && pi.y == 0.0f)
        a = polar[j].x;
    else if (pj.x == 0.0f && pj.y == 0.0f)
        a = angle;
    else if (a == 0.0f || (x == 0.0f && y == 0.0f))
        angle = a;
    const float denominator = r * r + a * a;
    // Two children on one spot put no bound on each other.
    if (denominator == 0.0f)
        return 1.0f;
    return 1.0f - (r * radial * f + a * angle) / denominator;
}

void ComputeFreeformDirectional2DWeights(const Blend2DData& data, float* childWeights, int32_t* intScratch,
                                         float2* polarScratch, float x, float y)
{
    const uint32_t count = data.m_ChildPositionCount;
    if (count == 0)
        return;
    const float2* positions = data.m_ChildPositionArray.Get();
    const float* magnitudes = data.m_ChildMagnitudeArray.Get();
    const float2 input(x, y);
    const float g = Length(x, y);
    for (uint32_t i = 0; i < count; ++i)
    {
        polarScratch[i].x = SignedAngle(positions[i], magnitudes[i], input, g);
        polarScratch[i].y = g - magnitudes[i];
    }

    float sum = 0.0f;
    for (uint32_t i = 0; i < count; ++i)
    {
        float w = std::fabs(polarScratch[i].x) * kMinusOneOverPi + 1.0f;
        const BlendNeighbourList& list = data.m_ChildNeighborListArray[i];
        for (uint32_t n = 0; n < list.m_NeighbourCount; ++n)
        {
            const float h = FreeformDirectionalPairWeight(data, polarScratch, i, list.m_NeighbourArray[n], x, y);
            if (!(h > 0.0f))
            {
                w = 0.0f;
                break;
            }
            w = h < w ? h : w;
        }
        childWeights[i] = w;
        sum += w;
    }
    if (sum > 0.0f)
    {
        for (uint32_t i = 0; i < count; ++i)
            childWeights[i] /= sum;
    }
    else
    {
        for (uint32_t i = 0; i < count; ++i)
            childWeights[i] = 1.0f / static_cast<float>(count);
    }
}

void ComputeFreeformCartesian2DWeights(const Blend2DData& data, float* childWeights, int32_t* intScratch,
                                       float2* offsetScratch, float x, float y)
{
    const uint32_t count = data.m_ChildPositionCount;
    if (count == 0)
        return;
    const float2* positions = data.m_ChildPositionArray.Get();
    for (uint32_t i = 0; i < count; ++i)
        offsetScratch[i] = float2(x - positions[i].x, y - positions[i].y);

    float sum = 0.0f;
    for (uint32_t i = 0; i < count; ++i)
    {
        float w = 1.0f;
        const BlendNeighbourList& list = data.m_ChildNeighborListArray[i];
        for (uint32_t n = 0; n < list.m_NeighbourCount; ++n)
        {
            const uint32_t j = list.m_NeighbourArray[n];
            if (j == i)
                continue;
            const float2 pair = data.m_ChildPairVectorArray[j * count + i];
            const float inverse = data.m_ChildPairAvgMagInvArray[j * count + i];
            const float v = 1.0f - (offsetScratch[i].x * pair.x + offsetScratch[i].y * pair.y) * inverse;
            if (v < 0.0f)
            {
                w = 0.0f;
                break;
            }
            w = v < w ? v : w;
        }
        childWeights[i] = w;
        sum += w;
    }
    // Weights that all vanish would divide by zero: every child shares alike instead.
    for (uint32_t i = 0; i < count; ++i)
        childWeights[i] = sum > 0.0f ? childWeights[i] / sum : 1.0f / static_cast<float>(count);
}

void ComputeBlendTreeChildWeights(const BlendTreeNode& node, BlendTreeWorkspace& workspace, float* childWeights,
                                  float x, float y)
{
    switch (node.m_BlendType)
    {
        case kBlend1D: ComputeBlend1DWeights(*node.m_Blend1DData, childWeights, x); break;
        case kBlendSimpleDirectional2D:
            ComputeSimpleDirectional2DWeights(*node.m_Blend2DData, childWeights, x, y);
            break;
        case kBlendFreeformDirectional2D:
            ComputeFreeformDirectional2DWeights(*node.m_Blend2DData, childWeights, workspace.m_IntScratch,
                                                workspace.m_VectorScratch, x, y);
            break;
        case kBlendFreeformCartesian2D:
            ComputeFreeformCartesian2DWeights(*node.m_Blend2DData, childWeights, workspace.m_IntScratch,
                                              workspace.m_VectorScratch, x, y);
            break;
        case kBlendDirect:
        {
            const uint32_t count = node.m_BlendDirectData.IsNull() ? 0 : node.m_BlendDirectData->m_ChildCount;
            ZeroWeights(childWeights, count > 1 ? count : 1);
            break;
        }
        default: break;
    }
}

void EvaluateBlendTree(const BlendTreeConstant& tree, const ValueArrayConstant* valueConstant, const ValueArray* values,
                       BlendTreeOutput& output, BlendTreeWorkspace& workspace, const ClipMuscleConstant* const* clips,
                       uint32_t clipCount)
{
    for (uint32_t k = 0; k < output.m_Capacity; ++k)
        output.m_Entries[k].m_ClipIndex = -1;
    output.m_Duration = 0.0f;
    if (tree.m_NodeCount == 0)
    {
        output.m_Duration = 1.0f;
        return;
    }

    float* weights = workspace.m_NodeWeights;
    float* childWeights = workspace.m_ChildWeights;
    weights[0] = 1.0f;
    uint32_t leaf = 0, k = 0;
    float weightSum = 0.0f, duration = 0.0f;
    for (uint32_t i = 0; i < tree.m_NodeCount; ++i)
    {
        const BlendTreeNode& node = *tree.m_NodeArray[i];
        if (node.IsLeaf())
        {
            const float w = weights[i];
            if (w > 0.0f && k < output.m_Capacity)
            {
                BlendTreeOutputEntry& entry = output.m_Entries[k++];
                entry.m_Weight = w;
                entry.m_ClipIndex = static_cast<int32_t>(node.m_ClipID);
                entry.m_Speed = node.m_Duration != 0.0f ? 1.0f / node.m_Duration : 1.0f;
                entry.m_Mirror = node.m_Mirror;
                entry.m_CycleOffset = node.m_CycleOffset;
                entry.m_LeafIndex = leaf;
                duration += std::fabs(ClipLength(clips, clipCount, node.m_ClipID) * node.m_Duration) * w;
                weightSum += w;
            }
            ++leaf;
            continue;
        }
        if (node.m_ChildCount == 0)
            continue;

        bool computed = false;
        if (node.m_BlendType == kBlendDirect)
        {
            if (!node.m_BlendDirectData.IsNull())
            {
                ComputeDirectWeights(*node.m_BlendDirectData, valueConstant, values, childWeights);
                computed = true;
            }
        }
        else if (node.m_BlendType <= kBlendFreeformCartesian2D)
        {
            float x = 0.0f, y = 0.0f;
            const bool twoD = node.m_BlendType != kBlend1D;
            if (ReadFloatParameter(valueConstant, values, node.m_BlendEventID, x) &&
                (!twoD || ReadFloatParameter(valueConstant, values, node.m_BlendEventYID, y)))
            {
                ComputeBlendTreeChildWeights(node, workspace, childWeights, x, y);
                computed = true;
            }
        }
        // A node without its parameter, or of a type no rule knows, gives its children nothing.
        if (!computed)
            ZeroWeights(childWeights, node.m_ChildCount);
        for (uint32_t m = 0; m < node.m_ChildCount; ++m)
            weights[node.m_ChildIndices[m]] = childWeights[m] * weights[i];
    }

    if (weightSum == 0.0f)
        duration = 1.0f;
    else if (weightSum < 1.0f)
        duration /= weightSum;
    output.m_Duration = duration;
}

uint32_t CountBlendTreeLeaves(const BlendTreeConstant& tree)
{
    uint32_t leaves = 0;
    for (uint32_t i = 0; i < tree.m_NodeCount; ++i)
    {
        if (tree.m_NodeArray[i]->IsLeaf())
            ++leaves;
    }
    return leaves;
}

BlendTreeOutput* CreateBlendTreeOutput(uint32_t leafCount, memory::Allocator& alloc)
{
    BlendTreeOutput* output = new (alloc.Allocate(sizeof(BlendTreeOutput), 8)) BlendTreeOutput();
    output->m_Capacity = leafCount;
    if (leafCount > 0)
    {
        output->m_Entries = static_cast<BlendTreeOutputEntry*>(
            alloc.Allocate(sizeof(BlendTreeOutputEntry) * uint64_t(leafCount), alignof(BlendTreeOutputEntry)));
        for (uint32_t k = 0; k < leafCount; ++k)
            new (output->m_Entries + k) BlendTreeOutputEntry();
    }
    return output;
}

void DestroyBlendTreeOutput(BlendTreeOutput* output, memory::Allocator& alloc)
{
    if (output == nullptr)
        return;
    alloc.DeallocateIfSet(output->m_Entries);
    alloc.Deallocate(output);
}

BlendTreeWorkspace* CreateBlendTreeWorkspace(uint32_t nodeCount, memory::Allocator& alloc)
{
    BlendTreeWorkspace* workspace = new (alloc.Allocate(sizeof(BlendTreeWorkspace), 8)) BlendTreeWorkspace();
    if (nodeCount == 0)
        return workspace;
    workspace->m_NodeWeights = static_cast<float*>(alloc.Allocate(4 * uint64_t(nodeCount), 4));
    workspace->m_ChildWeights = static_cast<float*>(alloc.Allocate(4 * uint64_t(nodeCount), 4));
    workspace->m_IntScratch = static_cast<int32_t*>(alloc.Allocate(4 * uint64_t(nodeCount), 4));
    workspace->m_VectorScratch = static_cast<float2*>(alloc.Allocate(sizeof(float2) * uint64_t(nodeCount), 4));
    std::memset(workspace->m_NodeWeights, 0, 4 * size_t(nodeCount));
    std::memset(workspace->m_ChildWeights, 0, 4 * size_t(nodeCount));
    std::memset(workspace->m_IntScratch, 0, 4 * size_t(nodeCount));
    for (uint32_t i = 0; i < nodeCount; ++i)
        new (workspace->m_VectorScratch + i) float2();
    return workspace;
}

void DestroyBlendTreeWorkspace(BlendTreeWorkspace* workspace, memory::Allocator& alloc)
{
    if (workspace == nullptr)
        return;
    alloc.DeallocateIfSet(workspace->m_NodeWeights);
    alloc.DeallocateIfSet(workspace->m_ChildWeights);
    alloc.DeallocateIfSet(workspace->m_IntScratch);
    alloc.DeallocateIfSet(workspace->m_VectorScratch);
    alloc.Deallocate(workspace);
}

BlendTreeMemory* CreateBlendTreeMemory(memory::Allocator& alloc)
{
    return new (alloc.Allocate(sizeof(BlendTreeMemory), 8)) BlendTreeMemory();
}

void DestroyBlendTreeMemory(BlendTreeMemory* memory, memory::Allocator& alloc)
{
    alloc.DeallocateIfSet(memory);
}

void DestroyBlendTreeNode(BlendTreeNode* node, memory::Allocator& alloc)
{
    if (node == nullptr)
        return;
    alloc.DeallocateIfSet(node->m_ChildIndices.Get());
    if (Blend1DData* data = node->m_Blend1DData.Get())
    {
        alloc.DeallocateIfSet(data->m_ChildThresholdArray.Get());
        alloc.Deallocate(data);
    }
    if (BlendDirectData* data = node->m_BlendDirectData.Get())
    {
        alloc.DeallocateIfSet(data->m_ChildParameterIDArray.Get());
        alloc.Deallocate(data);
    }
    if (Blend2DData* data = node->m_Blend2DData.Get())
    {
        alloc.DeallocateIfSet(data->m_ChildPositionArray.Get());
        alloc.DeallocateIfSet(data->m_ChildMagnitudeArray.Get());
        alloc.DeallocateIfSet(data->m_ChildPairVectorArray.Get());
        alloc.DeallocateIfSet(data->m_ChildPairAvgMagInvArray.Get());
        if (BlendNeighbourList* lists = data->m_ChildNeighborListArray.Get())
        {
            for (uint32_t i = 0; i < data->m_ChildNeighborListCount; ++i)
                alloc.DeallocateIfSet(lists[i].m_NeighbourArray.Get());
            alloc.Deallocate(lists);
        }
        alloc.Deallocate(data);
    }
    alloc.Deallocate(node);
}

void DestroyBlendTreeConstant(BlendTreeConstant* tree, memory::Allocator& alloc)
{
    if (tree == nullptr)
        return;
    if (OffsetPtr<BlendTreeNode>* nodes = tree->m_NodeArray.Get())
    {
        for (uint32_t i = 0; i < tree->m_NodeCount; ++i)
            DestroyBlendTreeNode(nodes[i].Get(), alloc);
        alloc.Deallocate(nodes);
    }
    alloc.Deallocate(tree);
}

void BakeBlend2DData(Blend2DData& data, uint32_t blendType, memory::Allocator& alloc)
{
    const uint32_t count = data.m_ChildPositionCount;
    const float2* positions = data.m_ChildPositionArray.Get();
    if (count == 0)
        return;
    float* magnitudes = static_cast<float*>(alloc.Allocate(4 * uint64_t(count), 4));
    for (uint32_t i = 0; i < count; ++i)
        magnitudes[i] = Length(positions[i].x, positions[i].y);
    const uint64_t pairs = uint64_t(count) * count;
    float2* pairVectors = static_cast<float2*>(alloc.Allocate(sizeof(float2) * pairs, 4));
    float* inverses = static_cast<float*>(alloc.Allocate(4 * pairs, 4));
    const bool directional = blendType == kBlendFreeformDirectional2D;
    for (uint32_t j = 0; j < count; ++j)
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            const float2 pi = positions[i], pj = positions[j];
            float2 vector;
            float inverse = 0.0f;
            if (directional)
            {
                const float magnitudeSum = magnitudes[i] + magnitudes[j];
                inverse = magnitudeSum > 0.0f ? 2.0f / magnitudeSum : 0.0f;
                vector = float2(SignedAngle(pi, magnitudes[i], pj, magnitudes[j]),
                                (magnitudes[j] - magnitudes[i]) * inverse);
            }
            else
            {
                vector = float2(pj.x - pi.x, pj.y - pi.y);
                const float squared = vector.x * vector.x + vector.y * vector.y;
                inverse = squared > 0.0f ? 1.0f / squared : 0.0f;
            }
            new (pairVectors + j * count + i) float2(vector);
            inverses[j * count + i] = inverse;
        }
    }
    BlendNeighbourList* lists =
        static_cast<BlendNeighbourList*>(alloc.Allocate(sizeof(BlendNeighbourList) * uint64_t(count), 8));
    for (uint32_t i = 0; i < count; ++i)
    {
        BlendNeighbourList* list = new (lists + i) BlendNeighbourList();
        if (count < 2)
            continue;
        uint32_t* neighbours = static_cast<uint32_t*>(alloc.Allocate(4 * uint64_t(count - 1), 4));
        uint32_t n = 0;
        for (uint32_t j = 0; j < count; ++j)
        {
            if (j != i)
                neighbours[n++] = j;
        }
        list->m_NeighbourCount = n;
        list->m_NeighbourArray.Set(neighbours);
    }
    data.m_ChildMagnitudeCount = count;
    data.m_ChildMagnitudeArray.Set(magnitudes);
    data.m_ChildPairVectorCount = static_cast<uint32_t>(pairs);
    data.m_ChildPairVectorArray.Set(pairVectors);
    data.m_ChildPairAvgMagInvCount = static_cast<uint32_t>(pairs);
    data.m_ChildPairAvgMagInvArray.Set(inverses);
    data.m_ChildNeighborListCount = count;
    data.m_ChildNeighborListArray.Set(lists);
}
} // namespace torvik
