// The controller asset: its stored form read back whole, the check that refuses a damaged
// constant, the set bindings with per-layer masks from the skeleton masks, behaviours keeping
// it on the main thread, and its users hearing about a load.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/Tests/AnimationFixture.h"
#include "Runtime/Animation/Tests/ControllerTestSupport.h"
#include "Runtime/Animation/Torvik/Tests/BlendTreeSupport.h"
#include "Runtime/Animation/Torvik/Tests/ControllerSupport.h"
#include "Runtime/Animation/Torvik/ValueArray.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Core/Logging/LogType.h"
#include "Tests/Support/LogRecorder.h"
#include "Tests/Support/StoredRecords.h"

using namespace torvik;
using torvik_test::BlendTreeBuilder;
using torvik_test::ControllerBuilder;

namespace
{
constexpr uint32_t kSpeed = 10, kJump = 13;
constexpr uint32_t kHand = 4321;

// Idle (clip 0) and Move (a 1D tree of clips 0 and 1) on a base layer, and an upper layer over
// the same state machine masked to the hand's node; the constant lives in the controller.
void Fill(AnimatorController& controller, const std::vector<AnimationClip*>& clips, uint32_t moveDestination = 1)
{
    memory::Allocator& alloc = controller.GetAllocator();
    ControllerBuilder build(alloc);
    BlendTreeBuilder idle(alloc);
    idle.Leaf(0);
    BlendTreeBuilder move(alloc);
    move.OneD(kSpeed, {1, 2}, {0, 1});
    move.Leaf(0);
    move.Leaf(1);
    TransitionConstant* go = build.Transition(moveDestination, {build.Condition(kConditionIf, kJump, 0)});
    StateMachineConstant* machine =
        build.StateMachine({build.State(100, {idle.Finish()}, {go}), build.State(200, {move.Finish()})}, 1);
    LayerConstant* upper = build.Layer(0, 0, 0.5f);
    SkeletonMask* mask = build.New<SkeletonMask>();
    mask->m_Count = 1;
    SkeletonMaskElement* element = build.New<SkeletonMaskElement>();
    element->m_PathHash = kHand;
    element->m_Weight = 1;
    mask->m_Data.Set(element);
    upper->m_SkeletonMask.Set(mask);
    ControllerConstant* constant =
        build.Controller({build.Layer(0, 0, 1.0f), upper}, {machine}, {{kSpeed, kFloatType}, {kJump, kTriggerType}});
    constant->m_DefaultValues->m_FloatValues[0] = 0.25f;
    for (AnimationClip* clip : clips)
        controller.GetAnimationClipList().push_back(clip);
    controller.GetTOS()[100] = "Idle";
    controller.GetTOS()[200] = "Move";
    controller.SetConstant(constant, 1024);
}

GenericBinding Position(uint32_t path)
{
    GenericBinding b;
    b.path = path;
    b.attribute = 1;
    b.classID = 4;
    return b;
}

class AnimatorControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (uint32_t path : {kHand, 77u})
        {
            AnimationClip* clip = NewTimedClip("clip", 1.0f);
            clip->GetBindingConstant().genericBindings.push_back(Position(path));
            clip->GetMuscleClip()->m_Clip->m_StreamedClip.curveCount = 3;
            objects.push_back(clip);
            clips.push_back(clip);
        }
    }
    void TearDown() override
    {
        for (Object* object : objects)
            DestroyObjectChecked(object, true);
    }
    AnimatorController* New(const char* name)
    {
        AnimatorController* controller = NewObject<AnimatorController>();
        controller->SetName(name);
        objects.push_back(controller);
        return controller;
    }

    std::vector<Object*> objects;
    std::vector<AnimationClip*> clips;
};

TEST_F(AnimatorControllerTest, StoredFormReadsBackWhole)
{
    AnimatorController* source = New("Soldier");
    Fill(*source, clips);
    AnimationClip* behaviour = NewLegacyClip("Behaviour");
    objects.push_back(behaviour);
    source->GetBehaviourList().push_back(behaviour);
    source->GetBehaviourTable().entries = {{202, 1, 0, 1}, {102, 0, 0, 1}};
    source->GetBehaviourTable().indices = {0};
    source->Validate(); // sorts the table
    ASSERT_NE(source->GetConstant(true), nullptr);
    const std::vector<uint8_t> bytes = WriteBytes(*source);

    AnimatorController* back = New("");
    ASSERT_TRUE(ReadBytes(*back, bytes, false));
    EXPECT_EQ(FirstDifference(WriteBytes(*back), bytes), -1);
    EXPECT_STREQ(back->GetName(), "Soldier");
    const ControllerConstant* constant = back->GetConstant(false);
    ASSERT_NE(constant, nullptr);
    EXPECT_EQ(constant->m_LayerCount, 2u);
    EXPECT_EQ(constant->m_StateMachineArray[0]->m_StateConstantArray[1]->m_NameID, 200u);
    EXPECT_EQ(constant->m_DefaultValues->m_FloatValues[0], 0.25f);
    EXPECT_EQ(constant->m_LayerArray[1]->m_SkeletonMask->m_Data[0].m_PathHash, kHand);
    EXPECT_EQ(back->GetTOS().at(200), "Move");
    ASSERT_EQ(back->GetAnimationClips().size(), 2u);
    EXPECT_EQ(back->GetAnimationClips()[1].GetInstanceID(), clips[1]->GetInstanceID());
    ASSERT_EQ(back->GetBehaviourIndexTable().entries.size(), 2u);
    EXPECT_EQ(back->GetBehaviourIndexTable().entries[0].hash, 102u);
    EXPECT_NE(back->GetBehaviourIndexTable().Find(202, 1), nullptr);
    EXPECT_FALSE(back->CanRunInJob()); // it has a behaviour
    EXPECT_TRUE(back->GetClipOverrides().empty());

    // Through the running type tree too (the constant is one block of bytes to it).
    AnimatorController* treeRead = New("");
    ASSERT_TRUE(ReadThroughTree(*treeRead, TreeOf(*source), bytes));
    ASSERT_NE(treeRead->GetConstant(false), nullptr);
    EXPECT_EQ(FirstDifference(WriteBytes(*treeRead), bytes), -1);
}

TEST_F(AnimatorControllerTest, DamagedConstantIsRefusedAndPlaysNothing)
{
    LogRecorder log;
    AnimatorController* broken = New("Broken");
    Fill(*broken, clips, 7); // a transition to a state that is not there
    EXPECT_EQ(log.Count(kLogTypeError, "The animator controller 'Broken' is damaged"), 1u);
    EXPECT_EQ(broken->GetConstant(true), nullptr);
    EXPECT_EQ(broken->GetAnimationSetBindings(), nullptr);

    AnimatorControllerPlayable playable;
    playable.SetController(broken);
    EXPECT_FALSE(playable.IsValid());
    EXPECT_EQ(log.Count(kLogTypeWarning, "The Animator Controller (Broken) you have used is not valid"), 1u);

    // Too few clips for the blend trees is as damaged.
    log.Clear();
    AnimatorController* short_ = New("Short");
    Fill(*short_, {clips[0]});
    EXPECT_EQ(short_->GetConstant(true), nullptr);
    EXPECT_EQ(log.Count(kLogTypeError, "The animator controller 'Short' is damaged"), 1u);
}

TEST_F(AnimatorControllerTest, SetBindingsMaskEachLayerBySkeletonMaskAndMapParameters)
{
    AnimatorController* controller = New("Masked");
    Fill(*controller, clips);
    const AnimationSetBindings* bindings = controller->GetAnimationSetBindings();
    ASSERT_NE(bindings, nullptr);
    EXPECT_EQ(controller->GetAnimationSetBindings(), bindings); // built once
    const AnimationSet& set = *bindings->animationSet;
    EXPECT_EQ(set.layerCount, 2);
    EXPECT_EQ(set.clipCount, 2);
    EXPECT_EQ(set.parameterCount, 2);
    EXPECT_EQ(set.layerMasks[0], nullptr); // no skeleton mask: every value
    ASSERT_NE(set.layerMasks[1], nullptr);
    ASSERT_EQ(bindings->transformBindingCount, 2);
    for (int32_t t = 0; t < bindings->transformBindingCount; ++t)
    {
        const uint32_t path = bindings->transformBindings[t].path;
        EXPECT_EQ(set.layerMasks[1]->m_PositionValues[uint32_t(t)], path == kHand) << path;
    }
}

void Heard(MotionUserNode& node, const char* message)
{
    static_cast<std::vector<std::string>*>(node.user)->push_back(message);
}

TEST_F(AnimatorControllerTest, UsersHearAboutALoad)
{
    AnimatorController* controller = New("Loaded");
    Fill(*controller, clips);
    std::vector<std::string> heard;
    MotionUserNode node;
    node.notify = &Heard;
    node.user = &heard;
    controller->RegisterUser(node);
    controller->AwakeAfterLoad(0);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], "OnDidModifyAnimatorController");
    EXPECT_TRUE(controller->CanRunInJob());
}
} // namespace
