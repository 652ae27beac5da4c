#include "Runtime/Animation/Torvik/BlendTree.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Animation/Torvik/Tests/BlendTreeSupport.h"

namespace
{
using namespace torvik;
using torvik_test::BlendTreeBuilder;
using torvik_test::ClipList;
using torvik_test::FloatParameters;

class CountingAllocator : public memory::Allocator
{
public:
    void* Allocate(uint64_t size, uint64_t alignment) override
    {
        ++live;
        return inner.Allocate(size, alignment);
    }
    void Deallocate(void* pointer) override
    {
        --live;
        inner.Deallocate(pointer);
    }
    memory::TorvikAllocator inner{kMemAnimation};
    int live = 0;
};

// A tree with its output and workspace, evaluated against a parameter set and clip list.
struct EvaluatedTree
{
    EvaluatedTree(BlendTreeConstant* constant, memory::Allocator& allocator) : tree(constant), alloc(allocator)
    {
        output = CreateBlendTreeOutput(CountBlendTreeLeaves(*tree), alloc);
        workspace = CreateBlendTreeWorkspace(tree->m_NodeCount, alloc);
    }
    ~EvaluatedTree()
    {
        DestroyBlendTreeWorkspace(workspace, alloc);
        DestroyBlendTreeOutput(output, alloc);
        DestroyBlendTreeConstant(tree, alloc);
    }
    void Evaluate(const FloatParameters& parameters, const ClipList& clips)
    {
        EvaluateBlendTree(*tree, parameters.constant, parameters.values, *output, *workspace, clips.Get(),
                          clips.Count());
    }
    // The weight of every leaf by its leaf index (0 for leaves without an entry).
    std::vector<float> LeafWeights() const
    {
        std::vector<float> weights(output->m_Capacity, 0.0f);
        for (uint32_t k = 0; k < output->m_Capacity && output->m_Entries[k].m_ClipIndex != -1; ++k)
            weights[output->m_Entries[k].m_LeafIndex] = output->m_Entries[k].m_Weight;
        return weights;
    }
    uint32_t UsedEntries() const
    {
        uint32_t k = 0;
        while (k < output->m_Capacity && output->m_Entries[k].m_ClipIndex != -1)
            ++k;
        return k;
    }

    BlendTreeConstant* tree;
    memory::Allocator& alloc;
    BlendTreeOutput* output;
    BlendTreeWorkspace* workspace;
};

void ExpectWeights(const std::vector<float>& actual, const std::vector<float>& expected, const char* label)
{
    ASSERT_EQ(actual.size(), expected.size()) << label;
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-5f) << label << ", child " << i;
}

float Sum(const std::vector<float>& weights)
{
    float sum = 0.0f;
    for (float w : weights)
        sum += w;
    return sum;
}

// A root of the given type over one leaf per position, driven by parameters 1 (x) and 2 (y).
BlendTreeConstant* TwoDTree(BlendTreeBuilder& builder, uint32_t type, const std::vector<float2>& positions)
{
    std::vector<uint32_t> children;
    for (uint32_t i = 0; i < positions.size(); ++i)
        children.push_back(i + 1);
    builder.TwoD(type, 1, 2, children, positions);
    for (uint32_t i = 0; i < positions.size(); ++i)
        builder.Leaf(i);
    return builder.Finish();
}

TEST(BlendTree, SingleLeafPlaysItsClipAtFullWeight)
{
    memory::TorvikAllocator alloc(kMemAnimation);
    FloatParameters parameters({}, alloc);
    ClipList clips({2.0f});
    struct Case
    {
        float durationScale;
        float speed;
        float duration;
    };
    const Case cases[] = {{1.5f, 1.0f / 1.5f, 3.0f}, {-0.5f, -2.0f, 1.0f}, {0.0f, 1.0f, 0.0f}};
    for (const Case& c : cases)
    {
        BlendTreeBuilder builder(alloc);
        builder.Leaf(0, c.durationScale, 0.25f, true);
        EvaluatedTree tree(builder.Finish(), alloc);
        tree.Evaluate(parameters, clips);
        ASSERT_EQ(tree.UsedEntries(), 1u) << c.durationScale;
        const BlendTreeOutputEntry& entry = tree.output->m_Entries[0];
        EXPECT_EQ(entry.m_Weight, 1.0f);
        EXPECT_EQ(entry.m_ClipIndex, 0);
        EXPECT_FLOAT_EQ(entry.m_Speed, c.speed) << c.durationScale;
        EXPECT_EQ(entry.m_Mirror, 1);
        EXPECT_EQ(entry.m_CycleOffset, 0.25f);
        EXPECT_FLOAT_EQ(tree.output->m_Duration, c.duration) << c.durationScale;
    }
}

TEST(BlendTree, OneDimensionalThresholds)
{
    memory::TorvikAllocator alloc(kMemAnimation);
    ClipList clips({1.0f, 1.0f, 1.0f});
    struct Case
    {
        std::vector<float> thresholds;
        float x;
        std::vector<float> weights;
    };
    const Case cases[] = {
        {{0, 1, 2}, 0.5f, {0.5f, 0.5f, 0}},
        {{0, 1, 2}, -3.0f, {1, 0, 0}},
        {{0, 1, 2}, 7.0f, {0, 0, 1}},
        {{0, 1, 2}, 1.0f, {0, 1, 0}},
        {{0, 1, 2}, 1.75f, {0, 0.25f, 0.75f}},
        {{0, 1, 1}, 1.0f, {0, 1, 1}}, // equal thresholds both play where x sits on them
        {{-1, 0, 4}, 2.0f, {0, 0.5f, 0.5f}},
    };
    for (const Case& c : cases)
    {
        BlendTreeBuilder builder(alloc);
        builder.OneD(1, {1, 2, 3}, c.thresholds);
        builder.Leaf(0);
        builder.Leaf(1);
        builder.Leaf(2);
        EvaluatedTree tree(builder.Finish(), alloc);
        FloatParameters parameters({c.x}, alloc);
        tree.Evaluate(parameters, clips);
        ExpectWeights(tree.LeafWeights(), c.weights, "1D");
    }
}

TEST(BlendTree, SimpleDirectionalSplitsBetweenTheNearestDirections)
{
    memory::TorvikAllocator alloc(kMemAnimation);
    ClipList clips({1, 1, 1, 1, 1});
    const std::vector<float2> compass = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
    const std::vector<float2> withCentre = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}, {0, 0}};
    struct Case
    {
        const std::vector<float2>* positions;
        float x, y;
        std::vector<float> weights;
        const char* label;
    };
    const Case cases[] = {
        {&compass, 0, 0, {0.25f, 0.25f, 0.25f, 0.25f}, "origin without centre"},
        {&compass, 2, 0, {0, 1, 0, 0}, "along east"},
        {&compass, 0, -2.0f, {0, 0, 1, 0}, "along south, outside"},
        {&compass, 1, 1, {0.5f, 0.5f, 0, 0}, "between north and east"},
        {&compass, 0.25f, 0.25f, {0.375f, 0.375f, 0.125f, 0.125f}, "inside, rest shared by all"},
        {&withCentre, 0, 0, {0, 0, 0, 0, 1}, "origin with centre"},
        {&withCentre, 0.25f, 0.25f, {0.25f, 0.25f, 0, 0, 0.5f}, "inside, rest to the centre"},
        {&withCentre, -3, 0, {0, 0, 0, 1, 0}, "outside along west"},
    };
    for (const Case& c : cases)
    {
        BlendTreeBuilder builder(alloc);
        EvaluatedTree tree(TwoDTree(builder, kBlendSimpleDirectional2D, *c.positions), alloc);
        FloatParameters parameters({c.x, c.y}, alloc);
        tree.Evaluate(parameters, clips);
        ExpectWeights(tree.LeafWeights(), c.weights, c.label);
    }

    // Two children at the origin leave nothing to play.
    BlendTreeBuilder builder(alloc);
    EvaluatedTree tree(TwoDTree(builder, kBlendSimpleDirectional2D, {{0, 0}, {1, 0}, {0, 0}}), alloc);
    FloatParameters parameters({0.5f, 0.5f}, alloc);
    tree.Evaluate(parameters, clips);
    EXPECT_EQ(tree.UsedEntries(), 0u);
    EXPECT_EQ(tree.output->m_Duration, 1.0f);
}

// Both freeform types: each child weighs 1 at its own position, the weights sum to 1 anywhere,
// and half-way between two neighbours they share.
TEST(BlendTree, FreeformTypesWeighEachChildFullyAtItsPosition)
{
    memory::TorvikAllocator alloc(kMemAnimation);
    ClipList clips({1, 1, 1, 1, 1, 1, 1});
    const std::vector<float2> positions = {{0, 0}, {0, 1}, {1, 0}, {-1, 0}, {0, -1}, {0, 2}, {1.5f, 1.5f}};
    struct Split
    {
        float x, y;
        uint32_t a, b;
    };
    struct Case
    {
        uint32_t type;
        Split split;
        const char* label;
    };
    const Case cases[] = {
        {kBlendFreeformDirectional2D, {0, 1.5f, 1, 5}, "directional"},
        {kBlendFreeformCartesian2D, {0.5f, 0, 0, 2}, "cartesian"},
    };
    for (const Case& c : cases)
    {
        BlendTreeBuilder builder(alloc);
        EvaluatedTree tree(TwoDTree(builder, c.type, positions), alloc);
        FloatParameters parameters({0, 0}, alloc);
        for (uint32_t i = 0; i < positions.size(); ++i)
        {
            parameters.Set(1, positions[i].x);
            parameters.Set(2, positions[i].y);
            tree.Evaluate(parameters, clips);
            std::vector<float> expected(positions.size(), 0.0f);
            expected[i] = 1.0f;
            ExpectWeights(tree.LeafWeights(), expected, c.label);
        }
        for (float x = -2.5f; x <= 2.5f; x += 0.7f)
        {
            for (float y = -2.5f; y <= 2.5f; y += 0.9f)
            {
                parameters.Set(1, x);
                parameters.Set(2, y);
                tree.Evaluate(parameters, clips);
                const std::vector<float> weights = tree.LeafWeights();
                EXPECT_NEAR(Sum(weights), 1.0f, 1e-5f) << c.label << " at " << x << ", " << y;
                for (float w : weights)
                    EXPECT_GE(w, 0.0f) << c.label << " at " << x << ", " << y;
            }
        }
        parameters.Set(1, c.split.x);
        parameters.Set(2, c.split.y);
        tree.Evaluate(parameters, clips);
        std::vector<float> expected(positions.size(), 0.0f);
        expected[c.split.a] = 0.5f;
        expected[c.split.b] = 0.5f;
        ExpectWeights(tree.LeafWeights(), expected, c.label);
    }
}

// Children on the unit circle at 0, 90 and -30 degrees: between two neighbours the weights follow
// the angle, and a neighbour on the other side puts no bound on a child.
TEST(BlendTree, FreeformDirectionalFollowsTheSignedAngle)
{
    memory::TorvikAllocator alloc(kMemAnimation);
    ClipList clips({1, 1, 1});
    const float kDegree = 3.14159265f / 180.0f;
    const std::vector<float2> positions = {{1, 0}, {0, 1}, {std::cos(-30 * kDegree), std::sin(-30 * kDegree)}};
    struct Case
    {
        float degrees, radius;
        std::vector<float> weights;
    };
    const Case cases[] = {
        {30, 1, {2.0f / 3.0f, 1.0f / 3.0f, 0}},
        {30, 2, {2.0f / 3.0f, 1.0f / 3.0f, 0}}, // every child at one radius: the distance counts for nothing
        {-15, 1, {0.5f, 0, 0.5f}},
        {90, 0.5f, {0, 1, 0}},
    };
    for (const Case& c : cases)
    {
        BlendTreeBuilder builder(alloc);
        EvaluatedTree tree(TwoDTree(builder, kBlendFreeformDirectional2D, positions), alloc);
        FloatParameters parameters({c.radius * std::cos(c.degrees * kDegree), c.radius * std::sin(c.degrees * kDegree)},
                                   alloc);
        tree.Evaluate(parameters, clips);
        ExpectWeights(tree.LeafWeights(), c.weights, "signed angle");
    }
}

TEST(BlendTree, FreeformCartesianWeightsThatAllVanishAreShared)
{
    memory::TorvikAllocator alloc(kMemAnimation);
    ClipList clips({1, 1});
    BlendTreeBuilder builder(alloc);
    EvaluatedTree tree(TwoDTree(builder, kBlendFreeformCartesian2D, {{0, 0}, {1, 0}}), alloc);
    // Damaged pair data: bands far too narrow, so half-way no child is left.
    Blend2DData& data = *tree.tree->m_NodeArray[0]->m_Blend2DData;
    for (uint32_t p = 0; p < data.m_ChildPairAvgMagInvCount; ++p)
        data.m_ChildPairAvgMagInvArray[p] = 10.0f;
    FloatParameters parameters({0.5f, 0}, alloc);
    tree.Evaluate(parameters, clips);
    ExpectWeights(tree.LeafWeights(), {0.5f, 0.5f}, "cartesian sum 0");
}

TEST(BlendTree, DirectWeightsFromParameters)
{
    memory::TorvikAllocator alloc(kMemAnimation);
    ClipList clips({1, 1});
    struct Case
    {
        float a, b;
        bool normalize;
        std::vector<uint32_t> parameters;
        std::vector<float> weights;
        const char* label;
    };
    const Case cases[] = {
        {0.6f, 0.6f, true, {1, 2}, {0.5f, 0.5f}, "normalized"},
        {0.6f, 0.6f, false, {1, 2}, {0.6f, 0.6f}, "not normalized"},
        {-1.0f, 0.5f, true, {1, 2}, {0, 0.5f}, "negative value"},
        {0.3f, 0.2f, true, {1, 2}, {0.3f, 0.2f}, "sum below 1 stays"},
        {0.7f, 0.8f, true, {1, kBlendNoParameter}, {0.7f, 0}, "no parameter"},
        {0.7f, 0.8f, true, {1, 99}, {0.7f, 0}, "unknown parameter"},
    };
    for (const Case& c : cases)
    {
        BlendTreeBuilder builder(alloc);
        builder.Direct({1, 2}, c.parameters, c.normalize);
        builder.Leaf(0);
        builder.Leaf(1);
        EvaluatedTree tree(builder.Finish(), alloc);
        FloatParameters parameters({c.a, c.b}, alloc);
        tree.Evaluate(parameters, clips);
        ExpectWeights(tree.LeafWeights(), c.weights, c.label);
    }
}

TEST(BlendTree, NodeWithoutItsParameterOrOfUnknownTypeGivesNothing)
{
    memory::TorvikAllocator alloc(kMemAnimation);
    ClipList clips({1, 1, 1, 1});
    struct Case
    {
        uint32_t type;
        uint32_t x, y;
        const char* label;
    };
    const Case cases[] = {
        {kBlend1D, 9, 0, "1D, x missing"},
        {kBlendSimpleDirectional2D, 1, 9, "simple, y missing"},
        {kBlendFreeformDirectional2D, 9, 2, "directional, x missing"},
        {kBlendFreeformCartesian2D, 1, 9, "cartesian, y missing"},
        {7, 1, 2, "unknown type"},
    };
    for (const Case& c : cases)
    {
        BlendTreeBuilder builder(alloc);
        // Root: a 1D split between the node under test and a leaf; the node at full weight.
        builder.OneD(1, {1, 4}, {0, 1});
        if (c.type == kBlend1D)
            builder.OneD(c.x, {2, 3}, {0, 1});
        else
            builder.TwoD(c.type <= kBlendFreeformCartesian2D ? c.type : kBlendFreeformCartesian2D, c.x, c.y, {2, 3},
                         {{0, 1}, {1, 0}});
        builder.Leaf(0);
        builder.Leaf(1);
        builder.Leaf(2);
        EvaluatedTree tree(builder.Finish(), alloc);
        tree.tree->m_NodeArray[1]->m_BlendType = c.type;
        FloatParameters parameters({0, 0.5f}, alloc);
        tree.Evaluate(parameters, clips);
        ExpectWeights(tree.LeafWeights(), {0, 0, 0}, c.label);
        EXPECT_EQ(tree.output->m_Duration, 1.0f) << c.label;
    }
}

TEST(BlendTree, LeavesKeepTheirIndexAndDurationIsTheWeightedMean)
{
    memory::TorvikAllocator alloc(kMemAnimation);
    ClipList clips({2.0f, 4.0f, 8.0f});

    // 1D over a leaf and a nested 1D of two leaves: the nested weights multiply.
    BlendTreeBuilder builder(alloc);
    builder.OneD(1, {1, 2}, {0, 1});
    builder.Leaf(0);
    builder.OneD(2, {3, 4}, {0, 1});
    builder.Leaf(1, 0.5f);
    builder.Leaf(2);
    EvaluatedTree tree(builder.Finish(), alloc);
    FloatParameters parameters({0.5f, 1.0f}, alloc);
    tree.Evaluate(parameters, clips);
    ExpectWeights(tree.LeafWeights(), {0.5f, 0, 0.5f}, "nested");
    ASSERT_EQ(tree.UsedEntries(), 2u);
    EXPECT_EQ(tree.output->m_Entries[1].m_LeafIndex, 2u); // the leaf of weight 0 still counts
    EXPECT_EQ(tree.output->m_Entries[1].m_ClipIndex, 2);
    EXPECT_FLOAT_EQ(tree.output->m_Duration, 0.5f * 2.0f + 0.5f * 8.0f);

    // The evaluation overwrites all of the previous output.
    parameters.Set(1, 1.0f);
    parameters.Set(2, 0.0f);
    tree.Evaluate(parameters, clips);
    ASSERT_EQ(tree.UsedEntries(), 1u);
    EXPECT_EQ(tree.output->m_Entries[0].m_LeafIndex, 1u);
    EXPECT_FLOAT_EQ(tree.output->m_Entries[0].m_Speed, 2.0f);
    EXPECT_FLOAT_EQ(tree.output->m_Duration, 2.0f); // 4 s at duration factor 0.5

    // Weights summing below 1 give the mean duration of what plays.
    BlendTreeBuilder direct(alloc);
    direct.Direct({1, 2}, {1, 2}, false);
    direct.Leaf(0);
    direct.Leaf(1);
    EvaluatedTree partial(direct.Finish(), alloc);
    FloatParameters values({0.3f, 0.2f}, alloc);
    partial.Evaluate(values, clips);
    EXPECT_FLOAT_EQ(partial.output->m_Duration, (0.3f * 2.0f + 0.2f * 4.0f) / 0.5f);

    // A missing clip plays with no length.
    ClipList shorter({2.0f});
    shorter.pointers[0] = nullptr;
    values.Set(1, 1.0f);
    values.Set(2, 0.0f);
    partial.Evaluate(values, shorter);
    EXPECT_EQ(partial.UsedEntries(), 1u);
    EXPECT_EQ(partial.output->m_Duration, 0.0f);
}

TEST(BlendTree, RecordsStartEmptyAndFreeEveryPart)
{
    CountingAllocator alloc;
    BlendTreeOutput* output = CreateBlendTreeOutput(3, alloc);
    ASSERT_EQ(output->m_Capacity, 3u);
    for (uint32_t k = 0; k < 3; ++k)
    {
        const BlendTreeOutputEntry& e = output->m_Entries[k];
        EXPECT_EQ(e.m_Weight, 0.0f);
        EXPECT_EQ(e.m_ClipIndex, 0);
        EXPECT_EQ(e.m_Speed, 1.0f);
        EXPECT_EQ(e.m_Mirror, 0);
        EXPECT_EQ(e.m_CycleOffset, 0.0f);
    }
    BlendTreeWorkspace* empty = CreateBlendTreeWorkspace(0, alloc);
    EXPECT_EQ(empty->m_NodeWeights, nullptr);
    EXPECT_EQ(empty->m_ChildWeights, nullptr);
    EXPECT_EQ(empty->m_IntScratch, nullptr);
    EXPECT_EQ(empty->m_VectorScratch, nullptr);
    BlendTreeMemory* memory = CreateBlendTreeMemory(alloc);
    EXPECT_EQ(memory->m_Cursor, 0u);
    DestroyBlendTreeMemory(memory, alloc);
    DestroyBlendTreeWorkspace(empty, alloc);
    DestroyBlendTreeOutput(output, alloc);
    DestroyBlendTreeOutput(nullptr, alloc);
    DestroyBlendTreeConstant(nullptr, alloc);
    EXPECT_EQ(alloc.live, 0);

    {
        BlendTreeBuilder builder(alloc);
        builder.Direct({1, 2, 5}, {1, 2, 3}, true);
        builder.OneD(1, {3, 4}, {0, 1});
        builder.TwoD(kBlendFreeformDirectional2D, 1, 2, {6, 7}, {{0, 1}, {1, 0}});
        builder.Leaf(0);
        builder.Leaf(1);
        builder.TwoD(kBlendSimpleDirectional2D, 1, 2, {8}, {{0, 1}});
        builder.Leaf(2);
        builder.Leaf(3);
        builder.Leaf(4);
        EvaluatedTree tree(builder.Finish(), alloc);
        EXPECT_EQ(CountBlendTreeLeaves(*tree.tree), 5u);
    }
    EXPECT_EQ(alloc.live, 0);
}
} // namespace
