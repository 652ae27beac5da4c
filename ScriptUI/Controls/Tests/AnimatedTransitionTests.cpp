// The Animated transition over a real Animator: a button whose controller has one state per
// interaction state ("Normal", "Highlighted", "Pressed", "Disabled", each entered from any state by
// the trigger of its name) moves between them under pointer events, and a button without an
// Animator, or whose Animator has no controller, is left alone.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Torvik/Clip.h"
#include "Runtime/Animation/Torvik/Tests/BlendTreeSupport.h"
#include "Runtime/Animation/Torvik/Tests/ControllerSupport.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Core/Utilities/CRC32.h"
#include "ScriptAPI/Animator.h"
#include "ScriptUI/Controls/Button.h"
#include "ScriptUI/Controls/Tests/ControlTestKit.h"
#include "scriptrt/String.h"

namespace UITests
{
using namespace QuellinEngine;
using namespace QuellinEngine::UI;
using QuellinEngine::EventSystems::PointerButton;

namespace
{
const char* const kStates[] = {"Normal", "Highlighted", "Pressed", "Disabled"};

uint32_t Hash(const char* name)
{
    return CRC32(name, std::strlen(name));
}

class AnimatedTransitionTest : public ControlWorldTest
{
protected:
    void SetUp() override
    {
        ControlWorldTest::SetUp();
        SelectableAnimatorLink::Install(SelectableAnimatorLink::AnimatorTriggers());
        asset = static_cast<::AnimatorController*>(
            ::Object::Produce(TypeOf<::AnimatorController>(), 0, kMemBaseObject, kCreateObjectDefault));
        torvik_test::ControllerBuilder build(asset->GetAllocator());
        std::vector<torvik::StateConstant*> states;
        std::vector<torvik::TransitionConstant*> anyState;
        std::vector<torvik_test::Parameter> parameters;
        for (uint32_t i = 0; i < 4; ++i)
        {
            torvik_test::BlendTreeBuilder tree(asset->GetAllocator());
            tree.Leaf(i);
            states.push_back(build.State(Hash(kStates[i]), {tree.Finish()}));
            anyState.push_back(build.Transition(i, {build.Condition(torvik::kConditionIf, Hash(kStates[i]), 0)}));
            parameters.push_back({Hash(kStates[i]), torvik::kTriggerType});
            ::AnimationClip* clip = static_cast<::AnimationClip*>(
                ::Object::Produce(TypeOf<::AnimationClip>(), 0, kMemBaseObject, kCreateObjectDefault));
            torvik::memory::Allocator& alloc = clip->GetClipAllocator();
            auto* muscle = new (alloc.Allocate(sizeof(torvik::ClipMuscleConstant), 16)) torvik::ClipMuscleConstant();
            muscle->m_StopTime = 1.0f;
            muscle->m_Clip.Set(new (alloc.Allocate(sizeof(torvik::Clip), 16)) torvik::Clip());
            clip->SetMuscleClip(muscle, sizeof(torvik::ClipMuscleConstant));
            clips.push_back(clip);
            asset->GetAnimationClipList().push_back(clip);
        }
        torvik::StateMachineConstant* machine = build.StateMachine(states, 1);
        build.SetTable(machine->m_AnyStateTransitionConstantArray, machine->m_AnyStateTransitionConstantCount,
                       anyState);
        asset->SetConstant(build.Controller({build.Layer(0, 0, 1.0f)}, {machine}, parameters), 4096);
    }
    void TearDown() override
    {
        DestroyObjectChecked(asset, true);
        for (::AnimationClip* clip : clips)
            DestroyObjectChecked(clip, true);
        ControlWorldTest::TearDown();
    }
    ::Animator& AnimatorOn(const Ref<Selectable>& control)
    {
        Ref<QuellinEngine::Animator> animator = control->get_gameObject()->AddComponent<QuellinEngine::Animator>();
        return *static_cast<::Animator*>(::Object::IDToPointer(animator->GetInstanceID()));
    }
    // One frame of the Animator; the state the layer is in afterwards.
    const char* Frame(::Animator& animator)
    {
        graph.frameData.previousTime = graph.frameData.time;
        graph.frameData.time += 0.1;
        ::Animator::UpdateAnimators({{&graph, &animator, 0, animator.GetOwnedControllerPlayable()}}, true, true, true);
        const int32_t state = animator.GetCurrentAnimatorStateInfo(0).shortNameHash;
        for (const char* name : kStates)
            if (uint32_t(state) == Hash(name))
                return name;
        return "none";
    }

    ::AnimatorController* asset = nullptr;
    std::vector<::AnimationClip*> clips;
    PlayableGraph graph;
};
} // namespace

TEST_F(AnimatedTransitionTest, ButtonMovesItsAnimatorBetweenTheInteractionStates)
{
    Ref<Button> button = Control<Button>("B");
    button->set_transition(TransitionMode::Animated);
    ::Animator& animator = AnimatorOn(button);
    animator.SetController(asset);
    EXPECT_STREQ(Frame(animator), "Normal");
    button->ReceivePointerEnter(Pointer());
    EXPECT_STREQ(Frame(animator), "Highlighted");
    button->ReceivePointerDown(Pointer(PointerButton::Left, button->get_gameObject()));
    EXPECT_STREQ(Frame(animator), "Pressed");
    button->ReceivePointerUp(Pointer(PointerButton::Left, button->get_gameObject()));
    EXPECT_STREQ(Frame(animator), "Highlighted") << "still selected";
    button->set_interactable(false);
    EXPECT_STREQ(Frame(animator), "Disabled");
    // The triggers not fired were reset: nothing is left pending for a later frame.
    bool pending = true;
    animator.GetBool(int32_t(Hash("Pressed")), pending);
    EXPECT_FALSE(pending);
}

TEST_F(AnimatedTransitionTest, AnimatorWithoutControllerIsNotDriven)
{
    Ref<Button> button = Control<Button>("B");
    button->set_transition(TransitionMode::Animated);
    SelectableAnimatorLink& link = *SelectableAnimatorLink::Installed();
    EXPECT_FALSE(link.CanDrive(*button->get_gameObject())) << "no Animator";
    ::Animator& animator = AnimatorOn(button);
    EXPECT_FALSE(link.CanDrive(*button->get_gameObject())) << "no controller";
    animator.SetController(asset);
    EXPECT_TRUE(link.CanDrive(*button->get_gameObject()));
    animator.SetEnabled(false);
    EXPECT_FALSE(link.CanDrive(*button->get_gameObject())) << "disabled";
}
} // namespace UITests
