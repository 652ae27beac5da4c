#include "Runtime/Animation/Torvik/Controller.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Animation/Torvik/Tests/BlendTreeSupport.h"
#include "Runtime/Animation/Torvik/Tests/ControllerSupport.h"
#include "Runtime/Serialize/TypeTreeConversions.h"

namespace
{
using namespace torvik;
using torvik_test::BlendTreeBuilder;
using torvik_test::ControllerBuilder;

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

// Two layers over two state machines: the first with one motion set and a 5-node tree in its
// second state, the second with two motion sets and a 3-node tree. Parameters: two floats, an int,
// three triggers and two bools.
struct LocomotionConstant
{
    LocomotionConstant()
    {
        ControllerBuilder build(chain);
        BlendTreeBuilder five(chain);
        five.OneD(10, {1, 2, 3, 4}, {0, 1, 2, 3});
        for (uint32_t i = 0; i < 4; ++i)
            five.Leaf(i);
        BlendTreeBuilder three(chain);
        three.OneD(10, {1, 2}, {0, 1});
        three.Leaf(0);
        three.Leaf(1);

        StateMachineConstant* first =
            build.StateMachine({build.State(100, {nullptr}), build.State(200, {five.Finish()})}, 1, 1);
        StateMachineConstant* second = build.StateMachine({build.State(300, {nullptr, three.Finish()})}, 2, 0);
        constant = build.Controller({build.Layer(0, 0, 1.0f), build.Layer(1, 0, 0.25f)}, {first, second},
                                    {{10, kFloatType},
                                     {11, kFloatType},
                                     {12, kIntType},
                                     {13, kTriggerType},
                                     {14, kBoolType},
                                     {15, kTriggerType},
                                     {16, kTriggerType},
                                     {17, kBoolType}});
        constant->m_DefaultValues->m_FloatValues[1] = 2.5f;
        constant->m_DefaultValues->m_IntValues[0] = 7;
        constant->m_DefaultValues->m_BoolValues[1] = true;
    }

    memory::ChainedAllocator chain;
    ControllerConstant* constant;
};

TEST(ControllerMemory, StartsFromTheConstantsDefaults)
{
    LocomotionConstant c;
    CountingAllocator alloc;
    ControllerInput* input = CreateControllerInput(*c.constant, alloc);
    ControllerMemory* memory = CreateControllerMemory(*c.constant, alloc);

    EXPECT_EQ(input->m_Speed, 1.0f);
    EXPECT_EQ(input->m_ClipOverrides, nullptr);
    EXPECT_EQ(input->m_ClipOverrideCount, 0u);
    ASSERT_NE(input->m_GotoStateInfos, nullptr);
    EXPECT_EQ(input->m_GotoStateInfos[1].m_StateID, 0u);
    EXPECT_EQ(input->m_GotoStateInfos[1].m_FixedDuration, 0);

    ASSERT_EQ(memory->m_LayerCount, 2u);
    EXPECT_EQ(memory->m_LayerWeights[0], 1.0f);
    EXPECT_EQ(memory->m_LayerWeights[1], 0.25f);
    EXPECT_EQ(memory->m_FirstEval, 0u);
    EXPECT_FALSE(memory->m_InPlayback);
    const ValueArray& values = *memory->m_Values;
    ASSERT_EQ(values.m_FloatCount, 2u);
    EXPECT_EQ(values.m_FloatValues[1], 2.5f);
    EXPECT_EQ(values.m_IntValues[0], 7);
    ASSERT_EQ(values.m_BoolCount, 5u);
    EXPECT_TRUE(values.m_BoolValues[1]);
    EXPECT_FALSE(values.m_BoolValues[0]);

    ASSERT_EQ(memory->m_StateMachineCount, 2u);
    const StateMachineMemory& first = *memory->m_StateMachineMemory[0];
    EXPECT_EQ(first.m_MotionSetCount, 1u);
    EXPECT_EQ(first.m_MotionSetAutoWeightArray[0], 0.0f);
    EXPECT_EQ(first.m_CurrentStateIndex, 1); // the default state
    EXPECT_EQ(first.m_NextStateIndex, 0);
    EXPECT_EQ(first.m_TransitionIndex, -1);
    EXPECT_EQ(first.m_TransitionSourceStateIndex, -1);
    EXPECT_EQ(first.m_TransitionType, 1);
    EXPECT_EQ(first.m_TransitionDuration, 0.0f);
    EXPECT_FALSE(first.m_InTransition);
    EXPECT_FALSE(first.m_ResetPlayableGraph);
    EXPECT_EQ(memory->m_StateMachineMemory[1]->m_MotionSetCount, 2u);

    DestroyControllerMemory(memory, alloc);
    DestroyControllerInput(input, alloc);
    DestroyControllerMemory(nullptr, alloc);
    DestroyControllerInput(nullptr, alloc);
    EXPECT_EQ(alloc.live, 0);
}

TEST(ControllerWorkspace, IsSizedForTheLargestTreeAndMotionSets)
{
    LocomotionConstant c;
    CountingAllocator alloc;
    ControllerWorkspace* workspace = CreateControllerWorkspace(*c.constant, alloc);
    ASSERT_EQ(workspace->m_StateMachineCount, 2u);
    ASSERT_NE(workspace->m_TriggerFlags, nullptr); // three triggers and two bools: five bytes
    ASSERT_NE(workspace->m_MotionSetWeights, nullptr);
    EXPECT_EQ(workspace->m_MotionSetWeights[1], 0.0f);

    struct Expected
    {
        uint32_t motionSets, nodes;
    };
    const Expected expected[] = {{1, 5}, {2, 3}};
    for (uint32_t i = 0; i < 2; ++i)
    {
        const StateMachineWorkspace& machine = *workspace->m_StateMachineWorkspace[i];
        EXPECT_EQ(machine.m_MotionSetCount, expected[i].motionSets) << i;
        EXPECT_EQ(machine.m_MaxNodeCount, expected[i].nodes) << i;
        EXPECT_EQ(machine.m_ValueConstant, c.constant->m_Values.Get());
        EXPECT_EQ(machine.m_TriggerConsumed, workspace->m_TriggerFlags);
        for (uint32_t m = 0; m < machine.m_MotionSetCount; ++m)
        {
            EXPECT_EQ(machine.m_BlendTreeOutput[m]->m_Capacity, expected[i].nodes);
            EXPECT_NE(machine.m_BlendTreeWorkspace[m]->m_NodeWeights, nullptr);
            EXPECT_NE(machine.m_BlendTreeMemory[m], nullptr);
        }
        const StateMachineOutput& output = *workspace->m_StateMachineOutput[i];
        EXPECT_EQ(output.m_CurrentStateMessageFlags, kStateMessageNotSet);
        EXPECT_EQ(output.m_NextStateMessageFlags, kStateMessageNotSet);
        EXPECT_EQ(output.m_PoseHeld, 0);
    }
    for (uint32_t b = 0; b < 5; ++b)
        EXPECT_EQ(workspace->m_TriggerFlags[b], 0);

    DestroyControllerWorkspace(workspace, alloc);
    DestroyControllerWorkspace(nullptr, alloc);
    EXPECT_EQ(alloc.live, 0);
}

TEST(ControllerMemory, EmptyConstantHasNullArraysAndABareBlob)
{
    memory::ChainedAllocator chain;
    ControllerBuilder build(chain);
    ControllerConstant* constant = build.Controller({}, {}, {});
    CountingAllocator alloc;
    ControllerInput* input = CreateControllerInput(*constant, alloc);
    ControllerMemory* memory = CreateControllerMemory(*constant, alloc);
    ControllerWorkspace* workspace = CreateControllerWorkspace(*constant, alloc);
    EXPECT_EQ(input->m_GotoStateInfos, nullptr);
    EXPECT_TRUE(memory->m_StateMachineMemory.IsNull());
    EXPECT_TRUE(memory->m_LayerWeights.IsNull());
    EXPECT_FALSE(memory->m_Values.IsNull());
    EXPECT_EQ(workspace->m_StateMachineWorkspace, nullptr);
    EXPECT_EQ(workspace->m_StateMachineOutput, nullptr);
    EXPECT_EQ(workspace->m_TriggerFlags, nullptr);
    EXPECT_EQ(workspace->m_MotionSetWeights, nullptr);

    dynamic_array<uint8_t> blob(kMemTempAlloc);
    WriteBlob(blob, *memory);
    EXPECT_EQ(blob.size(), 48u + 96u); // the root, then only the value array

    // A constant stored without its parameter list still gets an empty value array.
    constant->m_Values.Set(nullptr);
    constant->m_DefaultValues.Set(nullptr);
    ControllerMemory* bare = CreateControllerMemory(*constant, alloc);
    EXPECT_EQ(bare->m_Values->m_FloatCount, 0u);
    DestroyControllerMemory(bare, alloc);

    DestroyControllerWorkspace(workspace, alloc);
    DestroyControllerMemory(memory, alloc);
    DestroyControllerInput(input, alloc);
    EXPECT_EQ(alloc.live, 0);
}

TEST(ControllerMemory, BlobRecordSizes)
{
    ControllerMemory memory;
    StateMachineMemory machine;
    ValueArray values{};
    EXPECT_EQ(BlobSizeOf(memory), 48u);
    EXPECT_EQ(BlobSizeOf(machine), 96u);
    EXPECT_EQ(BlobSizeOf(values), 96u);
    EXPECT_EQ(sizeof(StateMachineMemory), 96u);
}

void ExpectSameMemory(const ControllerMemory& a, const ControllerMemory& b)
{
    ASSERT_EQ(a.m_StateMachineCount, b.m_StateMachineCount);
    ASSERT_EQ(a.m_LayerCount, b.m_LayerCount);
    for (uint32_t i = 0; i < a.m_LayerCount; ++i)
        EXPECT_EQ(a.m_LayerWeights[i], b.m_LayerWeights[i]);
    for (uint32_t i = 0; i < a.m_StateMachineCount; ++i)
    {
        const StateMachineMemory& x = *a.m_StateMachineMemory[i];
        const StateMachineMemory& y = *b.m_StateMachineMemory[i];
        ASSERT_EQ(x.m_MotionSetCount, y.m_MotionSetCount);
        for (uint32_t m = 0; m < x.m_MotionSetCount; ++m)
            EXPECT_EQ(x.m_MotionSetAutoWeightArray[m], y.m_MotionSetAutoWeightArray[m]);
        EXPECT_EQ(x.m_MotionSetAutoWeightArray.IsNull(), y.m_MotionSetAutoWeightArray.IsNull());
        EXPECT_EQ(x.m_CurrentStateIndex, y.m_CurrentStateIndex);
        EXPECT_EQ(x.m_TransitionSourceStateIndex, y.m_TransitionSourceStateIndex);
        EXPECT_EQ(x.m_TransitionTime, y.m_TransitionTime);
        EXPECT_EQ(x.m_NextStateDuration, y.m_NextStateDuration);
        EXPECT_EQ(x.m_InTransition, y.m_InTransition);
        EXPECT_EQ(x.m_ResetPlayableGraph, y.m_ResetPlayableGraph);
    }
    const ValueArray& u = *a.m_Values;
    const ValueArray& v = *b.m_Values;
    ASSERT_EQ(u.m_FloatCount, v.m_FloatCount);
    ASSERT_EQ(u.m_IntCount, v.m_IntCount);
    ASSERT_EQ(u.m_BoolCount, v.m_BoolCount);
    for (uint32_t i = 0; i < u.m_FloatCount; ++i)
        EXPECT_EQ(u.m_FloatValues[i], v.m_FloatValues[i]);
    for (uint32_t i = 0; i < u.m_IntCount; ++i)
        EXPECT_EQ(u.m_IntValues[i], v.m_IntValues[i]);
    for (uint32_t i = 0; i < u.m_BoolCount; ++i)
        EXPECT_EQ(u.m_BoolValues[i], v.m_BoolValues[i]);
    EXPECT_EQ(a.m_FirstEval, b.m_FirstEval);
}

TEST(ControllerMemory, BlobCopyReadsTheSameAnywhere)
{
    LocomotionConstant c;
    c.constant->m_StateMachineArray[1]->m_MotionSetCount = 0; // writes no auto weights
    CountingAllocator alloc;
    ControllerMemory* memory = CreateControllerMemory(*c.constant, alloc);
    memory->m_LayerWeights[1] = 0.75f;
    memory->m_FirstEval = 2;
    memory->m_StateMachineMemory[0]->m_MotionSetAutoWeightArray[0] = 0.5f;
    memory->m_StateMachineMemory[0]->m_TransitionTime = 0.3f;
    memory->m_StateMachineMemory[0]->m_InTransition = true;
    memory->m_StateMachineMemory[1]->m_ResetPlayableGraph = true;
    memory->m_StateMachineMemory[1]->m_NextStateDuration = 4.0f;
    memory->m_Values->m_FloatValues[0] = -1.5f;
    memory->m_Values->m_BoolValues[4] = true;
    EXPECT_TRUE(memory->m_StateMachineMemory[1]->m_MotionSetAutoWeightArray.IsNull());

    // The blob copied to another block reads through its own offset pointers.
    dynamic_array<uint8_t> blob(kMemTempAlloc);
    WriteBlob(blob, *memory);
    void* elsewhere = alloc.Allocate(blob.size(), 16);
    std::memcpy(elsewhere, blob.data(), blob.size());
    std::memset(blob.data(), 0xCD, blob.size());
    ExpectSameMemory(*memory, *static_cast<ControllerMemory*>(elsewhere));
    alloc.Deallocate(elsewhere);

    // A contiguous copy is one block; restoring a recorded blob marks it as played back.
    size_t size = 0;
    ControllerMemory* contiguous = CopyControllerMemoryContiguous(*memory, alloc, size);
    dynamic_array<uint8_t> again(kMemTempAlloc);
    WriteBlob(again, *memory);
    EXPECT_EQ(size, again.size());
    ExpectSameMemory(*memory, *contiguous);
    EXPECT_FALSE(contiguous->m_InPlayback);
    ControllerMemory* restored = RestoreControllerMemoryContiguous(contiguous, size, alloc);
    ExpectSameMemory(*memory, *restored);
    EXPECT_TRUE(restored->m_InPlayback);
    EXPECT_EQ(RestoreControllerMemoryContiguous(contiguous, 16, alloc), nullptr);
    alloc.Deallocate(restored);
    alloc.Deallocate(contiguous);

    DestroyControllerMemory(memory, alloc);
    EXPECT_EQ(alloc.live, 0);
}

TEST(ControllerMemory, BlobInTheOtherByteOrderSwapsEachField)
{
    LocomotionConstant c;
    memory::TorvikAllocator alloc(kMemAnimation);
    ControllerMemory* memory = CreateControllerMemory(*c.constant, alloc);
    memory->m_FirstEval = 1;
    dynamic_array<uint8_t> blob(kMemTempAlloc);
    WriteBlob(blob, *memory, kTargetPlatformInMemory, kSwapEndianess);
    const uint8_t count[4] = {0, 0, 0, 2};
    EXPECT_EQ(std::memcmp(blob.data(), count, 4), 0);
    EXPECT_EQ(std::memcmp(blob.data() + 16, count, 4), 0); // the layer count
    const uint8_t firstEval[4] = {0, 0, 0, 1};
    EXPECT_EQ(std::memcmp(blob.data() + 40, firstEval, 4), 0);
    DestroyControllerMemory(memory, alloc);
}

TEST(ControllerConstant, SingleChainConstantFreesEveryPart)
{
    CountingAllocator alloc;
    {
        ControllerBuilder build(alloc);
        BlendTreeBuilder tree(alloc);
        tree.OneD(10, {1, 2}, {0, 1});
        tree.Leaf(0);
        tree.Leaf(1);
        TransitionConstant* self = build.Transition(0, {build.Condition(kConditionIf, 13, 0)});
        StateMachineConstant* machine = build.StateMachine({build.State(1, {tree.Finish()}, {self})}, 1);
        LayerConstant* layer = build.Layer(0, 0, 1.0f);
        SkeletonMask* mask = build.New<SkeletonMask>();
        mask->m_Count = 1;
        mask->m_Data.Set(build.New<SkeletonMaskElement>());
        layer->m_SkeletonMask.Set(mask);
        ControllerConstant* constant = build.Controller({layer}, {machine}, {{10, kFloatType}, {13, kTriggerType}});
        EXPECT_GT(alloc.live, 10);
        DestroySingleChainControllerConstant(constant, alloc);
    }
    DestroySingleChainControllerConstant(nullptr, alloc);
    EXPECT_EQ(alloc.live, 0);
}

TEST(ControllerConstant, OlderFieldNamesAreAccepted)
{
    RegisterControllerConstantRenames();
    struct Case
    {
        const char* type;
        const char* current;
        const char* old;
    };
    const Case cases[] = {
        {"ControllerConstant", "m_LayerCount", "m_HumanLayerCount"},
        {"ControllerConstant", "m_LayerArray", "m_HumanLayerArray"},
        {"StateConstant", "m_PathID", "m_ID"},
    };
    for (const Case& c : cases)
    {
        const std::set<std::string>* names = FindAllowNameConversions(c.type, c.current);
        ASSERT_NE(names, nullptr) << c.current;
        EXPECT_EQ(names->count(c.old), 1u) << c.current;
    }
}

TEST(StateMachineConstant, BlendTreeOfEachMotionSet)
{
    memory::ChainedAllocator chain;
    ControllerBuilder build(chain);
    BlendTreeBuilder a(chain), b(chain);
    a.Leaf(0);
    b.Leaf(1);
    BlendTreeConstant* first = a.Finish();
    BlendTreeConstant* second = b.Finish();
    StateConstant* state = build.State(1, {first, nullptr, second});
    EXPECT_EQ(GetBlendTree(*state, 0), first);
    EXPECT_EQ(GetBlendTree(*state, 1), nullptr);
    EXPECT_EQ(GetBlendTree(*state, 2), second);
    EXPECT_EQ(GetBlendTree(*state, 3), nullptr); // past the motion sets
    StateMachineConstant* machine = build.StateMachine({state, build.State(2, {})}, 3);
    EXPECT_EQ(GetMaxBlendTreeNodeCount(*machine), 1u);
}
TEST(ControllerConstant, CheckFindsEveryIndexOutOfRange)
{
    {
        LocomotionConstant c;
        EXPECT_EQ(CheckControllerConstant(*c.constant, 4), nullptr);
    }
    struct Case
    {
        const char* label;
        uint32_t clipCount;
        void (*damage)(ControllerConstant&);
    };
    const Case cases[] = {
        {"clip list too short", 3, [](ControllerConstant&) {}},
        {"layer's state machine", 4, [](ControllerConstant& c) { c.m_LayerArray[1]->m_StateMachineIndex = 2; }},
        {"layer's motion set", 4, [](ControllerConstant& c) { c.m_LayerArray[0]->m_StateMachineMotionSetIndex = 1; }},
        {"default state", 4, [](ControllerConstant& c) { c.m_StateMachineArray[0]->m_DefaultState = 2; }},
        {"blend tree index", 4,
         [](ControllerConstant& c) {
             c.m_StateMachineArray[1]->m_StateConstantArray[0]->m_BlendTreeConstantIndexArray[0] = 1;
         }},
        {"child before its node", 4,
         [](ControllerConstant& c) {
             c.m_StateMachineArray[0]
                 ->m_StateConstantArray[1]
                 ->m_BlendTreeConstantArray[0]
                 ->m_NodeArray[0]
                 ->m_ChildIndices[2] = 0;
         }},
        {"child past the nodes", 4,
         [](ControllerConstant& c) {
             c.m_StateMachineArray[0]
                 ->m_StateConstantArray[1]
                 ->m_BlendTreeConstantArray[0]
                 ->m_NodeArray[0]
                 ->m_ChildIndices[3] = 5;
         }},
        {"thresholds", 4,
         [](ControllerConstant& c) {
             c.m_StateMachineArray[1]
                 ->m_StateConstantArray[0]
                 ->m_BlendTreeConstantArray[0]
                 ->m_NodeArray[0]
                 ->m_Blend1DData->m_ChildCount = 3;
         }},
        {"2D data missing", 4,
         [](ControllerConstant& c) {
             c.m_StateMachineArray[1]
                 ->m_StateConstantArray[0]
                 ->m_BlendTreeConstantArray[0]
                 ->m_NodeArray[0]
                 ->m_BlendType = kBlendFreeformCartesian2D;
         }},
        {"parameter slot", 4, [](ControllerConstant& c) { c.m_Values->m_ValueArray[2].m_Index = 1; }},
        {"motion sets past the layers", 4,
         [](ControllerConstant& c) { c.m_StateMachineArray[1]->m_MotionSetCount = 3; }},
        {"default values", 4, [](ControllerConstant& c) { c.m_DefaultValues->m_FloatCount = 1; }},
        {"state table", 4,
         [](ControllerConstant& c) { c.m_StateMachineArray[0]->m_StateConstantArray[1].Set(nullptr); }},
    };
    for (const Case& k : cases)
    {
        LocomotionConstant c;
        k.damage(*c.constant);
        EXPECT_NE(CheckControllerConstant(*c.constant, k.clipCount), nullptr) << k.label;
    }

    // Destinations: states, entry and exit nodes, and none.
    memory::ChainedAllocator chain;
    ControllerBuilder build(chain);
    TransitionConstant* transition = build.Transition(1, {});
    StateMachineConstant* machine = build.StateMachine({build.State(1, {}, {transition}), build.State(2, {})}, 1);
    ControllerConstant* constant = build.Controller({build.Layer(0, 0, 1)}, {machine}, {});
    struct Destination
    {
        uint32_t destination;
        bool valid;
    };
    const Destination destinations[] = {{1, true}, {2, false}, {0xffffffffu, true}, {kSelectorStateBase, false}};
    for (const Destination& d : destinations)
    {
        transition->m_DestinationState = d.destination;
        EXPECT_EQ(CheckControllerConstant(*constant, 0) == nullptr, d.valid) << d.destination;
    }
}

} // namespace
