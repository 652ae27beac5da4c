#pragma once
// Blend trees: a state's tree of nodes whose inner nodes split their own weight among their
// children by one or two float parameters of the controller, and whose leaves name clips. One
// forward pass over the nodes (children always come after their parent) turns the current
// parameter values into weighted clips and an average duration:
//
//     BlendTreeOutput* output = CreateBlendTreeOutput(leafCount, alloc);
//     BlendTreeWorkspace* workspace = CreateBlendTreeWorkspace(tree->m_NodeCount, alloc);
//     EvaluateBlendTree(*tree, valueConstant, values, *output, *workspace, clips, clipCount);
//     for (uint32_t k = 0; k < output->m_Capacity && output->m_Entries[k].m_ClipIndex != -1; ++k)
//         ...
//
// The trees are baked data inside a controller's constant; nothing here builds or changes them
// except the baking helper for 2D data at the end, which the content builder and tests share.

#include <cstdint>

#include "Runtime/Animation/Torvik/Blob.h"
#include "Runtime/Animation/Torvik/Memory.h"

namespace torvik
{
struct ClipMuscleConstant;
struct ValueArray;
struct ValueArrayConstant;

enum BlendTreeType : uint32_t
{
    kBlend1D = 0,
    kBlendSimpleDirectional2D = 1,
    kBlendFreeformDirectional2D = 2,
    kBlendFreeformCartesian2D = 3,
    kBlendDirect = 4,
};

constexpr uint32_t kBlendTreeNoClip = 0xffffffffu;  // the clip index of an inner node
constexpr uint32_t kBlendNoParameter = 0xffffffffu; // a direct child without a parameter

struct float2
{
    float x = 0, y = 0;

    float2() = default;
    float2(float x_, float y_) : x(x_), y(y_) {}

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(x);
        TRANSFER(y);
    }
    static constexpr size_t MinimumSerializedSize() { return 8; }
    TORVIK_BLOB_RECORD("float2")
};

struct Blend1DData
{
    uint32_t m_ChildCount = 0;
    OffsetPtr<float> m_ChildThresholdArray; // non-decreasing, in child order

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_ChildCount);
        TransferOffsetArray(transfer, m_ChildThresholdArray, m_ChildCount, "m_ChildThresholdArray");
    }
    static constexpr size_t MinimumSerializedSize() { return 4; }
    TORVIK_BLOB_RECORD("Blend1DData")
};

struct BlendNeighbourList
{
    uint32_t m_NeighbourCount = 0;
    OffsetPtr<uint32_t> m_NeighbourArray;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_NeighbourCount);
        TransferOffsetArray(transfer, m_NeighbourArray, m_NeighbourCount, "m_NeighbourArray");
    }
    static constexpr size_t MinimumSerializedSize() { return 4; }
    TORVIK_BLOB_RECORD("BlendNeighbourList")
};

// Pair (i, j) of the pair arrays sits at j * childCount + i.
struct Blend2DData
{
    uint32_t m_ChildPositionCount = 0;
    OffsetPtr<float2> m_ChildPositionArray;
    uint32_t m_ChildMagnitudeCount = 0;
    OffsetPtr<float> m_ChildMagnitudeArray;
    uint32_t m_ChildPairVectorCount = 0;
    OffsetPtr<float2> m_ChildPairVectorArray;
    uint32_t m_ChildPairAvgMagInvCount = 0;
    OffsetPtr<float> m_ChildPairAvgMagInvArray;
    uint32_t m_ChildNeighborListCount = 0;
    OffsetPtr<BlendNeighbourList> m_ChildNeighborListArray;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_ChildPositionCount);
        TransferOffsetArray(transfer, m_ChildPositionArray, m_ChildPositionCount, "m_ChildPositionArray");
        TRANSFER(m_ChildMagnitudeCount);
        TransferOffsetArray(transfer, m_ChildMagnitudeArray, m_ChildMagnitudeCount, "m_ChildMagnitudeArray");
        TRANSFER(m_ChildPairVectorCount);
        TransferOffsetArray(transfer, m_ChildPairVectorArray, m_ChildPairVectorCount, "m_ChildPairVectorArray");
        TRANSFER(m_ChildPairAvgMagInvCount);
        TransferOffsetArray(transfer, m_ChildPairAvgMagInvArray, m_ChildPairAvgMagInvCount,
                            "m_ChildPairAvgMagInvArray");
        TRANSFER(m_ChildNeighborListCount);
        TransferOffsetArray(transfer, m_ChildNeighborListArray, m_ChildNeighborListCount, "m_ChildNeighborListArray");
    }
    static constexpr size_t MinimumSerializedSize() { return 20; }
    TORVIK_BLOB_RECORD("Blend2DData")
};

struct BlendDirectData
{
    uint32_t m_ChildCount = 0;
    OffsetPtr<uint32_t> m_ChildParameterIDArray; // kBlendNoParameter for none
    uint8_t m_NormalizedBlendValues = 0;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_ChildCount);
        TransferOffsetArray(transfer, m_ChildParameterIDArray, m_ChildCount, "m_ChildParameterIDArray");
        TRANSFER(m_NormalizedBlendValues);
    }
    static constexpr size_t MinimumSerializedSize() { return 5; }
    TORVIK_BLOB_RECORD("BlendDirectData")
};

struct BlendTreeNode
{
    uint32_t m_BlendType = kBlend1D;
    uint32_t m_BlendEventID = 0;  // the float parameter of types 0 to 3 (x of the 2D types)
    uint32_t m_BlendEventYID = 0; // y of the 2D types
    uint32_t m_ChildCount = 0;    // 0 for a leaf
    OffsetPtr<uint32_t> m_ChildIndices;
    OffsetPtr<Blend1DData> m_Blend1DData;
    OffsetPtr<Blend2DData> m_Blend2DData;
    OffsetPtr<BlendDirectData> m_BlendDirectData;
    uint32_t m_ClipID = kBlendTreeNoClip; // index into the state machine's clip list
    float m_Duration = 1;                 // the factor on the clip's length when this leaf plays it
    float m_CycleOffset = 0;
    uint8_t m_Mirror = 0;

    bool IsLeaf() const { return m_ClipID != kBlendTreeNoClip; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_BlendType);
        TRANSFER(m_BlendEventID);
        TRANSFER(m_BlendEventYID);
        TRANSFER(m_ChildCount);
        TransferOffsetArray(transfer, m_ChildIndices, m_ChildCount, "m_ChildIndices");
        TransferOffsetPtr(transfer, m_Blend1DData, "m_Blend1dData");
        TransferOffsetPtr(transfer, m_Blend2DData, "m_Blend2dData");
        TransferOffsetPtr(transfer, m_BlendDirectData, "m_BlendDirectData");
        TRANSFER(m_ClipID);
        TRANSFER(m_Duration);
        TRANSFER(m_CycleOffset);
        TRANSFER(m_Mirror);
    }
    static constexpr size_t MinimumSerializedSize() { return 62; }
    TORVIK_BLOB_RECORD("BlendTreeNodeConstant")
};

struct BlendTreeConstant
{
    uint32_t m_NodeCount = 0;
    OffsetPtr<OffsetPtr<BlendTreeNode>> m_NodeArray; // node 0 is the root

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_NodeCount);
        TransferOffsetArray(transfer, m_NodeArray, m_NodeCount, "m_NodeArray");
    }
    static constexpr size_t MinimumSerializedSize() { return 4; }
    TORVIK_BLOB_RECORD("BlendTreeConstant")
};

struct BlendTreeOutputEntry
{
    float m_Weight = 0;
    int32_t m_ClipIndex = 0; // -1 marks the end of the used entries
    float m_Speed = 1;       // 1 / the leaf's duration factor, 1 for a factor of 0
    uint8_t m_Mirror = 0;
    float m_CycleOffset = 0;
    uint32_t m_LeafIndex = 0; // the leaf's place among all leaves, in node order
};

struct BlendTreeOutput
{
    BlendTreeOutputEntry* m_Entries = nullptr;
    uint32_t m_Capacity = 0;
    float m_Duration = 0;
};

struct BlendTreeWorkspace
{
    float* m_NodeWeights = nullptr;
    float* m_ChildWeights = nullptr;
    int32_t* m_IntScratch = nullptr;
    float2* m_VectorScratch = nullptr;
};

// Kept per tree and user beside the output; the evaluation does not read it.
struct BlendTreeMemory
{
    uint64_t m_Reserved = 0;
    uint64_t m_Cursor = 0;
};

// clips: the state machine's clip list (null entries for missing clips); a leaf's clip length is
// its constant's stop time minus its start time.
void EvaluateBlendTree(const BlendTreeConstant& tree, const ValueArrayConstant* valueConstant, const ValueArray* values,
                       BlendTreeOutput& output, BlendTreeWorkspace& workspace, const ClipMuscleConstant* const* clips,
                       uint32_t clipCount);

// The rules of types 0 to 3 into childWeights; type 4 only zeroes the first max(count, 1).
void ComputeBlendTreeChildWeights(const BlendTreeNode& node, BlendTreeWorkspace& workspace, float* childWeights,
                                  float x, float y);
void ComputeBlend1DWeights(const Blend1DData& data, float* childWeights, float x);
float Blend1DChildWeight(const float* thresholds, uint32_t count, uint32_t child, float x);
void ComputeSimpleDirectional2DWeights(const Blend2DData& data, float* childWeights, float x, float y);
void ComputeFreeformDirectional2DWeights(const Blend2DData& data, float* childWeights, int32_t* intScratch,
                                         float2* polarScratch, float x, float y);
// The bound neighbour j puts on child i; polar holds each child's (angle, radial) offset.
float FreeformDirectionalPairWeight(const Blend2DData& data, const float2* polar, uint32_t i, uint32_t j, float x,
                                    float y);
void ComputeFreeformCartesian2DWeights(const Blend2DData& data, float* childWeights, int32_t* intScratch,
                                       float2* offsetScratch, float x, float y);

BlendTreeOutput* CreateBlendTreeOutput(uint32_t leafCount, memory::Allocator& alloc);
void DestroyBlendTreeOutput(BlendTreeOutput* output, memory::Allocator& alloc);
BlendTreeWorkspace* CreateBlendTreeWorkspace(uint32_t nodeCount, memory::Allocator& alloc);
void DestroyBlendTreeWorkspace(BlendTreeWorkspace* workspace, memory::Allocator& alloc);
BlendTreeMemory* CreateBlendTreeMemory(memory::Allocator& alloc);
void DestroyBlendTreeMemory(BlendTreeMemory* memory, memory::Allocator& alloc);
void DestroyBlendTreeNode(BlendTreeNode* node, memory::Allocator& alloc);
void DestroyBlendTreeConstant(BlendTreeConstant* tree, memory::Allocator& alloc);

uint32_t CountBlendTreeLeaves(const BlendTreeConstant& tree);

// Fills the pair vectors, inverse averages, magnitudes and neighbour lists of 2D data from its
// child positions (already set), for the freeform type given; every child lists every other one.
// Directional pairs are (signed angle from p_i to p_j, (|p_j| - |p_i|) * f) with
// f = 2 / (|p_i| + |p_j|), cartesian pairs p_j - p_i with 1 / |p_j - p_i|^2, so each child weighs
// 1 at its own position and 0 at every other child's.
void BakeBlend2DData(Blend2DData& data, uint32_t blendType, memory::Allocator& alloc);
} // namespace torvik
