// A controller constant through the engine's binary stream: every table of offset pointers,
// transition, node, blend tree and mask written with BinaryWriteTransfer and read back with
// BinaryReadTransfer into a chained allocator writes the same stream again. (A stream stores a
// target for every offset pointer, so a null one reads back as a default record.)

#include <cstring>

#include <gtest/gtest.h>

#include "Runtime/Animation/Torvik/Controller.h"
#include "Runtime/Animation/Torvik/Tests/BlendTreeSupport.h"
#include "Runtime/Animation/Torvik/Tests/ControllerSupport.h"
#include "Runtime/Core/Logging/Tests/LogCapture.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"

namespace
{
using namespace torvik;
using torvik_test::BlendTreeBuilder;
using torvik_test::ControllerBuilder;

dynamic_array<uint8_t> WriteStream(ControllerConstant& constant)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer transfer;
    transfer.SetupWrite(sink, 0, kTargetPlatformInMemory);
    transfer.Transfer(constant, "Base");
    transfer.CompleteWriting();
    return bytes;
}

ControllerConstant* ReadStream(const dynamic_array<uint8_t>& bytes, size_t size, memory::Allocator& alloc)
{
    MemoryCacheReader source(bytes);
    BinaryReadTransfer<false> transfer;
    transfer.SetupRead(source, 0, size, 0, kMemAnimation);
    transfer.SetAnimationAllocator(&alloc);
    return ReadNewRecord<ControllerConstant>(transfer);
}

// Two states with a freeform directional tree over a direct node, transitions with conditions,
// an any-state transition, an entry node and a masked layer.
ControllerConstant* FullConstant(memory::Allocator& alloc)
{
    ControllerBuilder build(alloc);
    BlendTreeBuilder tree(alloc);
    tree.TwoD(kBlendFreeformDirectional2D, 10, 11, {1, 2, 3}, {{0, 0}, {1, 0}, {0, 1}});
    tree.Leaf(0, 0.5f, 0.25f, true);
    tree.Direct({4, 5}, {10, kBlendNoParameter}, true);
    tree.Leaf(1);
    tree.Leaf(2);
    tree.Leaf(3);
    TransitionConstant* toSecond =
        build.Transition(1, {build.Condition(kConditionGreater, 10, 0.5f), build.Condition(kConditionIf, 13, 0)});
    toSecond->m_HasExitTime = 1;
    toSecond->m_ExitTime = 0.75f;
    toSecond->m_InterruptionSource = kInterruptionSourceThenDestination;
    StateMachineConstant* machine =
        build.StateMachine({build.State(1, {tree.Finish()}, {toSecond}), build.State(2, {nullptr})}, 1);
    std::vector<TransitionConstant*> any = {build.Transition(kSelectorStateBase, {})};
    build.SetTable(machine->m_AnyStateTransitionConstantArray, machine->m_AnyStateTransitionConstantCount, any);
    SelectorStateConstant* entry = build.New<SelectorStateConstant>();
    entry->m_IsEntry = 1;
    entry->m_FullPathID = 77;
    SelectorTransitionConstant* first = build.New<SelectorTransitionConstant>();
    first->m_Destination = 1;
    std::vector<SelectorTransitionConstant*> firsts = {first};
    build.SetTable(entry->m_TransitionConstantArray, entry->m_TransitionConstantCount, firsts);
    std::vector<SelectorStateConstant*> selectors = {entry};
    build.SetTable(machine->m_SelectorStateConstantArray, machine->m_SelectorStateConstantCount, selectors);

    LayerConstant* layer = build.Layer(0, 0, 0.5f);
    layer->m_BodyMask.set(HumanPoseMask::kLeftHandBit);
    layer->m_LayerBlendingMode = kLayerBlendingAdditive;
    SkeletonMask* mask = build.New<SkeletonMask>();
    mask->m_Count = 1;
    SkeletonMaskElement* element = build.New<SkeletonMaskElement>();
    element->m_PathHash = 1234;
    element->m_Weight = 1;
    mask->m_Data.Set(element);
    layer->m_SkeletonMask.Set(mask);
    ControllerConstant* constant =
        build.Controller({layer}, {machine}, {{10, kFloatType}, {11, kFloatType}, {13, kTriggerType}});
    constant->m_DefaultValues->m_FloatValues[1] = 0.5f;
    return constant;
}

TEST(ControllerConstant, StreamReadGivesTheSameConstant)
{
    memory::ChainedAllocator source;
    ControllerConstant* constant = FullConstant(source);
    ASSERT_EQ(CheckControllerConstant(*constant, 4), nullptr);
    const dynamic_array<uint8_t> bytes = WriteStream(*constant);

    memory::ChainedAllocator chain;
    ControllerConstant* read = ReadStream(bytes, bytes.size(), chain);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(CheckControllerConstant(*read, 4), nullptr);
    EXPECT_EQ(WriteStream(*read), bytes);
    const StateConstant& state = *read->m_StateMachineArray[0]->m_StateConstantArray[0];
    EXPECT_EQ(state.m_TransitionConstantArray[0]->m_ExitTime, 0.75f);
    EXPECT_TRUE(read->m_LayerArray[0]->m_BodyMask.test(HumanPoseMask::kLeftHandBit));
    EXPECT_EQ(read->m_LayerArray[0]->m_SkeletonMask->m_Data[0].m_PathHash, 1234u);
    EXPECT_EQ(read->m_DefaultValues->m_FloatValues[1], 0.5f);
}

// Stored data cut short reads without harm: counts are held to the bytes left, and a constant
// read that way is either whole or refused by the check, never evaluated out of its arrays.
TEST(ControllerConstant, StreamCutShortReadsWithinItsBytes)
{
    memory::ChainedAllocator source;
    ControllerConstant* constant = FullConstant(source);
    const dynamic_array<uint8_t> bytes = WriteStream(*constant);
    LogCapture log;
    for (size_t size = 0; size < bytes.size(); size += 7)
    {
        memory::ChainedAllocator chain;
        ControllerConstant* read = ReadStream(bytes, size, chain);
        if (read != nullptr)
            CheckControllerConstant(*read, 4);
    }
}
} // namespace
