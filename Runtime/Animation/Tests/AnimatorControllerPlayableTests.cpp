// The controller playable over hand-built controllers: the tree it builds, parameters and their
// result codes, layer weights, transitions driving the tree, triggers, recorded memory, behaviour
// instances and the behaviour messages, and the controller's user list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Animation/AnimationClipPlayable.h"
#include "Runtime/Animation/AnimationMixerPlayable.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Tests/AnimationFixture.h"
#include "Runtime/Animation/Tests/ControllerTestSupport.h"
#include "Runtime/Animation/Torvik/Tests/BlendTreeSupport.h"
#include "Runtime/Animation/Torvik/Tests/ControllerSupport.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Core/Logging/LogType.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Tests/Support/LogRecorder.h"

using namespace torvik;
using torvik_test::BlendTreeBuilder;
using torvik_test::ControllerBuilder;

namespace
{
enum Parameters : uint32_t
{
    kSpeed = 10,
    kJump = 13,
    kGrounded = 14,
    kCount = 15,
};

enum States : uint32_t
{
    kIdle = 100, // hashes 100, 101, 102 (name, path, full path)
    kMove = 200,
    kJumping = 300,
    kLook = 400,
};

constexpr uint32_t kSubMachine = 777; // the entry node's full path

// Layer 0: Idle (clip 0, 1 s), Move (a 1D tree of clips 1 and 2 by Speed) and Jumping (clip 3),
// Idle -> Move when Speed > 0.1 over a fixed 0.2 s, any state -> Jumping on the Jump trigger,
// Idle -> the entry node of a sub-state machine when Count equals 3, resolving to Move.
// Layer 1: Look (clip 4) alone.
struct Locomotion
{
    Locomotion() : build(chain)
    {
        BlendTreeBuilder idle(chain);
        idle.Leaf(0);
        BlendTreeBuilder move(chain);
        move.OneD(kSpeed, {1, 2}, {0, 1});
        move.Leaf(1);
        move.Leaf(2);
        BlendTreeBuilder jump(chain);
        jump.Leaf(3);
        BlendTreeBuilder look(chain);
        look.Leaf(4);

        toMove = build.Transition(1, {build.Condition(kConditionGreater, kSpeed, 0.1f)});
        toMove->m_HasFixedDuration = 1;
        toMove->m_TransitionDuration = 0.2f;
        toSub = build.Transition(kSelectorStateBase + 0, {build.Condition(kConditionEquals, kCount, 3.0f)});
        states = {build.State(kIdle, {idle.Finish()}, {toMove, toSub}), build.State(kMove, {move.Finish()}),
                  build.State(kJumping, {jump.Finish()})};
        machine = build.StateMachine(states, 1);
        TransitionConstant* anyJump = build.Transition(2, {build.Condition(kConditionIf, kJump, 0.0f)});
        build.SetTable(machine->m_AnyStateTransitionConstantArray, machine->m_AnyStateTransitionConstantCount,
                       std::vector<TransitionConstant*>{anyJump});
        SelectorStateConstant* entry = build.New<SelectorStateConstant>();
        entry->m_IsEntry = 1;
        entry->m_FullPathID = kSubMachine;
        SelectorTransitionConstant* inside = build.New<SelectorTransitionConstant>();
        inside->m_Destination = 1;
        build.SetTable(entry->m_TransitionConstantArray, entry->m_TransitionConstantCount,
                       std::vector<SelectorTransitionConstant*>{inside});
        build.SetTable(machine->m_SelectorStateConstantArray, machine->m_SelectorStateConstantCount,
                       std::vector<SelectorStateConstant*>{entry});

        lookMachine = build.StateMachine({build.State(kLook, {look.Finish()})}, 1);
        upper = build.Layer(1, 0, 0.5f);
        constant =
            build.Controller({build.Layer(0, 0, 1.0f), upper}, {machine, lookMachine},
                             {{kSpeed, kFloatType}, {kJump, kTriggerType}, {kGrounded, kBoolType}, {kCount, kIntType}});
    }

    memory::ChainedAllocator chain;
    ControllerBuilder build;
    std::vector<StateConstant*> states;
    StateMachineConstant* machine;
    StateMachineConstant* lookMachine;
    TransitionConstant* toMove;
    TransitionConstant* toSub;
    LayerConstant* upper;
    ControllerConstant* constant;
};

template<class T>
T* NewAsset(const char* name)
{
    T* object = static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    object->SetName(name);
    return object;
}

class ControllerPlayableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        controller = NewAsset<TestAnimatorController>("Soldier");
        controller->constant = loco.constant;
        for (int i = 0; i < 5; ++i)
        {
            const float lengths[] = {1.0f, 2.0f, 4.0f, 0.5f, 1.0f};
            clips.push_back(NewTimedClip(("clip" + std::to_string(i)).c_str(), lengths[i]));
            controller->clips.push_back(clips.back());
        }
        playable = new AnimatorControllerPlayable;
        playable->SetController(controller);
    }
    void TearDown() override
    {
        ReleaseTree(playable);
        playable->DestroyTree();
        DestroyObjectChecked(controller, true);
        for (AnimationClip* clip : clips)
            DestroyObjectChecked(clip, true);
        for (Object* object : extra)
            if (Object::IDToPointer(object->GetInstanceID()) == object)
                DestroyObjectChecked(object, true);
        SetStateMachineBehaviourScriptHooks(nullptr);
        if (bindings != nullptr)
            DestroyAnimationSetBindings(bindings, bindingAlloc);
    }

    AnimationMixerPlayable* MachineMixer(uint32_t machine = 0) const
    {
        return playable->GetStateMachineMixer(machine, 0);
    }
    AnimationMixerPlayable* StateMixer(int32_t input) const
    {
        return dynamic_cast<AnimationMixerPlayable*>(MachineMixer()->GetInput(input));
    }
    AnimationClip* ClipOf(AnimationMixerPlayable* mixer, int32_t input) const
    {
        return static_cast<AnimationClipPlayable*>(mixer->GetInput(input))->GetAnimationClip();
    }
    void Frames(int count, float dt = 0.1f)
    {
        for (int i = 0; i < count; ++i)
            playable->Update(dt, false);
    }

    Locomotion loco;
    TestAnimatorController* controller = nullptr;
    std::vector<AnimationClip*> clips;
    std::vector<Object*> extra;
    AnimatorControllerPlayable* playable = nullptr;
    memory::TorvikAllocator bindingAlloc{kMemAnimation};
    AnimationSetBindings* bindings = nullptr;
};

TEST_F(ControllerPlayableTest, TreeMirrorsLayersStateMachinesAndTheLargestBlendTree)
{
    ASSERT_TRUE(playable->IsValid());
    ASSERT_EQ(playable->GetInputCount(), 1);
    AnimationLayerMixerPlayable* layers = playable->GetLayerMixer();
    ASSERT_EQ(playable->GetInput(0), layers);
    ASSERT_EQ(layers->GetInputCount(), 2);

    struct Case
    {
        uint32_t machine;
        int32_t clipInputs; // the largest blend tree's node count
    };
    for (const Case& c : {Case{0, 3}, Case{1, 1}})
    {
        AnimationMixerPlayable* machine = MachineMixer(c.machine);
        ASSERT_NE(machine, nullptr);
        EXPECT_EQ(layers->GetInput(int32_t(c.machine)), machine);
        ASSERT_EQ(machine->GetInputCount(), 3);
        const float weights[] = {1, 0, 0};
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_EQ(Playable::GetInputWeight(machine, i), weights[i]) << c.machine;
        EXPECT_NE(dynamic_cast<AnimationPosePlayable*>(machine->GetInput(2)), nullptr);
        for (int32_t slot = 0; slot < 2; ++slot)
        {
            auto* state = dynamic_cast<AnimationMixerPlayable*>(machine->GetInput(slot));
            ASSERT_NE(state, nullptr);
            ASSERT_EQ(state->GetInputCount(), c.clipInputs + 1) << c.machine;
            for (int32_t j = 0; j < c.clipInputs; ++j)
            {
                auto* clip = dynamic_cast<AnimationClipPlayable*>(state->GetInput(j));
                ASSERT_NE(clip, nullptr);
                EXPECT_EQ(clip->GetPlayState(), kPlayStatePaused);
                EXPECT_EQ(clip->GetFlags(), 7u);
                EXPECT_EQ(Playable::GetInputWeight(state, j), 0.0f);
            }
            EXPECT_NE(dynamic_cast<AnimationPosePlayable*>(state->GetInput(c.clipInputs)), nullptr);
        }
    }
    EXPECT_EQ(playable->GetFlags(), 3u);
    EXPECT_EQ(layers->GetFlags(), 7u);
    EXPECT_TRUE(playable->CanRunInJob());
    controller->runsInJob = false;
    EXPECT_FALSE(playable->CanRunInJob());
}

TEST_F(ControllerPlayableTest, ParametersAnswerWithTheirCodes)
{
    float f = -1;
    int32_t i = -1;
    bool b = true;
    EXPECT_EQ(playable->SetFloat(kSpeed, 0.75f), kParameterDone);
    EXPECT_EQ(playable->GetFloat(kSpeed, f), kParameterDone);
    EXPECT_EQ(f, 0.75f);
    EXPECT_EQ(playable->SetInteger(kCount, 2), kParameterDone);
    EXPECT_EQ(playable->GetInteger(kCount, i), kParameterDone);
    EXPECT_EQ(i, 2);
    EXPECT_EQ(playable->SetBool(kGrounded, true), kParameterDone);
    EXPECT_EQ(playable->GetBool(kGrounded, b), kParameterDone);
    EXPECT_TRUE(b);

    // Triggers and bools are one kind for the bool calls.
    EXPECT_EQ(playable->SetTrigger(kGrounded), kParameterDone);
    EXPECT_EQ(playable->SetTrigger(kJump), kParameterDone);
    EXPECT_EQ(playable->GetBool(kJump, b), kParameterDone);
    EXPECT_TRUE(b);
    EXPECT_EQ(playable->ResetTrigger(kJump), kParameterDone);
    EXPECT_EQ(playable->GetBool(kJump, b), kParameterDone);
    EXPECT_FALSE(b);

    f = 5;
    EXPECT_EQ(playable->GetFloat(kCount, f), kParameterTypeMismatch);
    EXPECT_EQ(f, 0.0f);
    EXPECT_EQ(playable->SetInteger(kSpeed, 1), kParameterTypeMismatch);
    EXPECT_EQ(playable->SetBool(kSpeed, true), kParameterTypeMismatch);
    i = 5;
    EXPECT_EQ(playable->GetInteger(999, i), kParameterMissing);
    EXPECT_EQ(i, 0);
    EXPECT_EQ(playable->SetFloat(999, 1.0f), kParameterMissing);

    AnimatorControllerPlayable empty;
    f = 5;
    EXPECT_EQ(empty.GetFloat(kSpeed, f), kParameterNoMemory);
    EXPECT_EQ(f, 0.0f);
    EXPECT_EQ(empty.SetBool(kGrounded, true), kParameterNoMemory);
}

TEST_F(ControllerPlayableTest, CurveDrivenParameterRefusesSettersButAnswersGetters)
{
    // A clip animating the Animator's Speed: the parameter map points Speed at that curve.
    AnimationClip* driver = NewTimedClip("driver", 1.0f);
    extra.push_back(driver);
    GenericBinding binding;
    binding.path = 0;
    binding.attribute = kSpeed;
    binding.classID = 95;
    driver->GetBindingConstant().genericBindings.push_back(binding);
    driver->GetMuscleClip()->m_Clip->m_StreamedClip.curveCount = 1;
    bindings = BuildAnimationSetBindings({clips[0], driver}, 2, loco.constant->m_Values.Get(), bindingAlloc);
    controller->bindings = bindings;
    ASSERT_EQ(bindings->animationSet->parameterMap[0], 0);
    EXPECT_EQ(bindings->animationSet->parameterMap[1], -1);

    EXPECT_EQ(playable->SetFloat(kSpeed, 2.0f), kParameterCurveDriven);
    playable->GetControllerMemory()->m_Values->m_FloatValues[0] = 0.5f;
    float f = 0;
    EXPECT_EQ(playable->GetFloat(kSpeed, f), kParameterDone);
    EXPECT_EQ(f, 0.5f);
    EXPECT_EQ(playable->SetInteger(kCount, 1), kParameterDone);
}

TEST_F(ControllerPlayableTest, LayerWeightsAndTheirIndexCheck)
{
    LogRecorder log;
    EXPECT_EQ(playable->LayerCount(), 2);
    EXPECT_EQ(playable->GetLayerWeight(1), 0.5f);
    EXPECT_TRUE(playable->SetLayerWeight(0, 0.25f));
    EXPECT_TRUE(playable->SetLayerWeight(1, 0.75f));
    loco.upper->m_LayerBlendingMode = kLayerBlendingAdditive;
    Frames(1);
    // Layer 0 always weighs 1 on the layer mixer, whatever its stored weight.
    EXPECT_EQ(Playable::GetInputWeight(playable->GetLayerMixer(), 0), 1.0f);
    EXPECT_EQ(Playable::GetInputWeight(playable->GetLayerMixer(), 1), 0.75f);
    EXPECT_FALSE(playable->GetLayerMixer()->GetLayerInfo(0).additive);
    EXPECT_TRUE(playable->GetLayerMixer()->GetLayerInfo(1).additive);
    EXPECT_EQ(log.Count(kLogTypeWarning, ""), 0u);

    EXPECT_EQ(playable->GetLayerWeight(3), 0.0f);
    EXPECT_FALSE(playable->SetLayerWeight(-1, 1.0f));
    EXPECT_EQ(log.Count(kLogTypeWarning, "Invalid Layer Index '3'"), 1u);
    EXPECT_EQ(log.Count(kLogTypeWarning, "Invalid Layer Index '-1'"), 1u);

    // Without memory the defaults answer, and nothing is logged.
    log.Clear();
    AnimatorControllerPlayable empty;
    EXPECT_EQ(empty.GetLayerWeight(0), 1.0f);
    EXPECT_EQ(empty.GetLayerWeight(3), 0.0f);
    EXPECT_EQ(empty.LayerCount(), 0);
    AnimatorStateInfoRecord info;
    EXPECT_FALSE(empty.GetStateInfo(0, 0, info));
    EXPECT_EQ(log.lines.size(), 0u);
}

TEST_F(ControllerPlayableTest, ControllerWithoutConstantWarnsAndPlaysNothing)
{
    LogRecorder log;
    TestAnimatorController* broken = NewAsset<TestAnimatorController>("Broken");
    extra.push_back(broken);
    playable->SetController(broken);
    EXPECT_EQ(log.Count(kLogTypeWarning,
                        "The Animator Controller (Broken) you have used is not valid. Animations will not play"),
              1u);
    EXPECT_FALSE(playable->IsValid());
    EXPECT_EQ(playable->GetLayerMixer(), nullptr);
    EXPECT_TRUE(playable->GetInputCount() == 0 || playable->GetInput(0) == nullptr);
    float f = 1;
    EXPECT_EQ(playable->GetFloat(kSpeed, f), kParameterNoMemory);
    playable->RunStateMachines(0.1f); // nothing to run, nothing breaks

    // A constant appearing later is picked up when the memory is released.
    broken->constant = loco.constant;
    playable->ReleaseMemory();
    EXPECT_TRUE(playable->IsValid());
    EXPECT_NE(playable->GetLayerMixer(), nullptr);
}

TEST_F(ControllerPlayableTest, TransitionMovesWeightsAndSwapsTheStateMixers)
{
    Frames(1);
    AnimationMixerPlayable* first = StateMixer(0);
    AnimationMixerPlayable* second = StateMixer(1);
    EXPECT_EQ(ClipOf(first, 0), clips[0]);
    EXPECT_EQ(Playable::GetInputWeight(first, 0), 1.0f);
    AnimatorStateInfoRecord info;
    ASSERT_TRUE(playable->GetStateInfo(0, 0, info));
    EXPECT_EQ(info.shortNameHash, int32_t(kIdle));
    EXPECT_EQ(info.nameHash, int32_t(kIdle + 1));
    EXPECT_EQ(info.fullPathHash, int32_t(kIdle + 2));
    EXPECT_NEAR(info.normalizedTime, 0.1f, 1e-6f);
    EXPECT_EQ(info.length, 1.0f);
    EXPECT_FALSE(playable->GetStateInfo(0, 1, info)); // no transition yet

    EXPECT_EQ(playable->SetFloat(kSpeed, 0.5f), kParameterDone);
    Frames(1);
    ASSERT_TRUE(playable->IsInTransition(0));
    ASSERT_TRUE(playable->GetStateInfo(0, 1, info));
    EXPECT_EQ(info.shortNameHash, int32_t(kMove));
    // The next state's mixer plays Move's two leaves half and half, by leaf order.
    EXPECT_EQ(ClipOf(second, 0), clips[1]);
    EXPECT_EQ(ClipOf(second, 1), clips[2]);
    EXPECT_NEAR(Playable::GetInputWeight(second, 0), 0.5f, 1e-6f);
    EXPECT_NEAR(Playable::GetInputWeight(second, 1), 0.5f, 1e-6f);
    Frames(1);
    ASSERT_TRUE(playable->IsInTransition(0));
    const float w = Playable::GetInputWeight(MachineMixer(), 1);
    EXPECT_GT(w, 0.0f);
    EXPECT_LT(w, 1.0f);
    EXPECT_NEAR(Playable::GetInputWeight(MachineMixer(), 0), 1.0f - w, 1e-6f);

    Frames(2);
    EXPECT_FALSE(playable->IsInTransition(0));
    ASSERT_TRUE(playable->GetStateInfo(0, 0, info));
    EXPECT_EQ(info.shortNameHash, int32_t(kMove));
    // The mixers traded places; the one that played Idle dropped its clips.
    EXPECT_EQ(StateMixer(0), second);
    EXPECT_EQ(StateMixer(1), first);
    EXPECT_EQ(Playable::GetInputWeight(MachineMixer(), 0), 1.0f);
    EXPECT_EQ(Playable::GetInputWeight(MachineMixer(), 1), 0.0f);
    EXPECT_EQ(ClipOf(first, 0), nullptr);
    EXPECT_EQ(Playable::GetInputWeight(first, 0), 0.0f);
    // Clip times follow the state: seconds into each clip at the state's normalized time.
    auto* walk = static_cast<AnimationClipPlayable*>(second->GetInput(0));
    auto* run = static_cast<AnimationClipPlayable*>(second->GetInput(1));
    EXPECT_NEAR(walk->GetTime(), walk->GetStateInfo().normalizedTime * 2.0f, 1e-5f);
    EXPECT_NEAR(run->GetTime(), run->GetStateInfo().normalizedTime * 4.0f, 1e-5f);
    EXPECT_EQ(walk->GetStateInfo().shortNameHash, int32_t(kMove));
}

TEST_F(ControllerPlayableTest, TriggerIsConsumedByItsTransitionAndBoolsStay)
{
    Frames(1);
    EXPECT_EQ(playable->SetTrigger(kJump), kParameterDone);
    EXPECT_EQ(playable->SetBool(kGrounded, true), kParameterDone);
    Frames(1);
    bool value = true;
    AnimatorStateInfoRecord info; // a transition of no duration: done in its frame
    ASSERT_TRUE(playable->GetStateInfo(0, 0, info));
    EXPECT_EQ(info.shortNameHash, int32_t(kJumping));
    EXPECT_EQ(playable->GetBool(kJump, value), kParameterDone);
    EXPECT_FALSE(value);
    EXPECT_EQ(playable->GetBool(kGrounded, value), kParameterDone);
    EXPECT_TRUE(value);
}

TEST_F(ControllerPlayableTest, SaveThenRestoreGivesTheSameMemoryInPlayback)
{
    playable->SetFloat(kSpeed, 0.5f);
    Frames(2);
    const StateMachineMemory before = *playable->GetControllerMemory()->m_StateMachineMemory[0];

    memory::TorvikAllocator recorder(kMemAnimation);
    playable->SaveMemory(recorder);
    ASSERT_GT(playable->GetMemoryBlobSize(), 0u);
    const size_t size = playable->GetMemoryBlobSize();
    std::vector<uint8_t> saved(size);
    std::memcpy(saved.data(), playable->GetControllerMemory(), size);
    EXPECT_EQ(playable->GetControllerMemory()->m_StateMachineMemory[0]->m_CurrentStatePreviousTime,
              before.m_CurrentStatePreviousTime);
    float f = 0;
    EXPECT_EQ(playable->GetFloat(kSpeed, f), kParameterDone);
    EXPECT_EQ(f, 0.5f);
    playable->SaveMemory(recorder); // a blob already: nothing happens
    EXPECT_EQ(playable->GetMemoryBlobSize(), size);

    Frames(3); // the memory moves on
    playable->SetFloat(kSpeed, 0.0f);
    playable->RestoreMemory(saved.data(), size, recorder);
    const ControllerMemory& restored = *playable->GetControllerMemory();
    EXPECT_TRUE(restored.m_InPlayback);
    const StateMachineMemory& machine = *restored.m_StateMachineMemory[0];
    EXPECT_EQ(machine.m_CurrentStateIndex, before.m_CurrentStateIndex);
    EXPECT_EQ(machine.m_NextStateIndex, before.m_NextStateIndex);
    EXPECT_EQ(machine.m_InTransition, before.m_InTransition);
    EXPECT_EQ(machine.m_CurrentStatePreviousTime, before.m_CurrentStatePreviousTime);
    EXPECT_EQ(machine.m_TransitionTime, before.m_TransitionTime);
    EXPECT_EQ(playable->GetFloat(kSpeed, f), kParameterDone);
    EXPECT_EQ(f, 0.5f);

    // While the recorder plays back, the playable's own frames leave the memory alone; a forced
    // update still runs.
    Frames(2);
    EXPECT_EQ(machine.m_CurrentStatePreviousTime, before.m_CurrentStatePreviousTime);
    playable->Update(0.1f, true);
    EXPECT_NE(restored.m_StateMachineMemory[0]->m_TransitionTime, before.m_TransitionTime);

    // A larger blob than the block in place gets a new block.
    std::vector<uint8_t> larger(size + 64, 0);
    std::memcpy(larger.data(), saved.data(), size);
    playable->RestoreMemory(larger.data(), larger.size(), recorder);
    EXPECT_EQ(playable->GetMemoryBlobSize(), larger.size());
    EXPECT_EQ(playable->GetControllerMemory()->m_StateMachineMemory[0]->m_CurrentStateIndex,
              before.m_CurrentStateIndex);
    playable->SetController(nullptr); // frees the blob through the recorder's allocator
}

// Script hooks that record the calls a dispatch makes.
struct RecordedCall
{
    std::string object, method;
    int32_t layer = 0;
    uint32_t hash = 0;
    bool handle = false;
};
std::vector<RecordedCall> g_Calls;
std::vector<std::string> g_Disabled;
AnimatorControllerPlayable* g_DestroyOnCall = nullptr;
PlayableHandle g_ExpectedHandle;

bool CanReceive(Object& o)
{
    return std::find(g_Disabled.begin(), g_Disabled.end(), std::string(o.GetName())) == g_Disabled.end();
}
int32_t ParameterCount(Object& o, const char*)
{
    const std::string name = o.GetName();
    return name == "Silent" ? -1 : (name == "Wide" ? 4 : 3);
}
bool InvokeState(Object& o, const char* method, Object*, const AnimatorStateInfoRecord& info, int32_t layer,
                 const PlayableHandle* handle)
{
    g_Calls.push_back(
        {o.GetName(), method, layer, uint32_t(info.fullPathHash), handle != nullptr && *handle == g_ExpectedHandle});
    if (g_DestroyOnCall != nullptr)
        g_DestroyOnCall->SetController(nullptr);
    return true;
}
bool InvokeMachine(Object& o, const char* method, Object*, uint32_t hash, const PlayableHandle* handle)
{
    g_Calls.push_back({o.GetName(), method, 0, hash, handle != nullptr});
    return true;
}
bool IsShared(Object& o)
{
    return std::string(o.GetName()).rfind("Own", 0) != 0; // "Own" and its copies are not
}
bool IsScript(Object&)
{
    return true;
}
const StateMachineBehaviourScriptHooks kHooks = {&CanReceive,    &ParameterCount, &InvokeState,
                                                 &InvokeMachine, &IsShared,       &IsScript};

class ControllerBehaviourTest : public ControllerPlayableTest
{
protected:
    void SetUp() override
    {
        ControllerPlayableTest::SetUp();
        g_Calls.clear();
        g_Disabled.clear();
        g_DestroyOnCall = nullptr;
        SetStateMachineBehaviourScriptHooks(&kHooks);
        for (const char* name : {"Narrow", "Wide", "Silent", "Machine"})
        {
            AnimationClip* behaviour = NewLegacyClip(name);
            extra.push_back(behaviour);
            controller->behaviours.push_back(behaviour);
        }
        // Idle's full path on layer 0: Narrow, Wide, Silent; the sub-state machine: Machine.
        controller->table.entries = {{kIdle + 2, 0, 0, 3}, {kIdle + 2, 1, 3, 1}, {kSubMachine, 0, 3, 1}};
        controller->table.indices = {0, 1, 2, 3};
        ASSERT_TRUE(playable->CreateBehaviours(nullptr));
        g_ExpectedHandle = GetHandle(playable);
    }
    AnimatorStateInfoRecord Idle() const
    {
        AnimatorStateInfoRecord info;
        info.fullPathHash = int32_t(kIdle + 2);
        return info;
    }
};

TEST_F(ControllerBehaviourTest, StateMessagesReachTheBehavioursOfTheStateAndLayer)
{
    EXPECT_TRUE(SendStateMessage(playable->GetSenderRecord(), Idle(), 0, kStateMachineMessageEnter));
    ASSERT_EQ(g_Calls.size(), 2u); // Silent has no such method
    EXPECT_EQ(g_Calls[0].object, "Narrow");
    EXPECT_EQ(g_Calls[0].method, "OnStateEnter");
    EXPECT_FALSE(g_Calls[0].handle);
    EXPECT_EQ(g_Calls[1].object, "Wide");
    EXPECT_TRUE(g_Calls[1].handle); // a fourth parameter takes the playable's handle

    struct Case
    {
        int32_t id;
        const char* method;
    };
    for (const Case& c :
         {Case{kStateMachineMessageExit, "OnStateExit"}, Case{kStateMachineMessageUpdate, "OnStateUpdate"},
          Case{kStateMachineMessageMove, "OnStateMove"}, Case{kStateMachineMessageIK, "OnStateIK"}})
    {
        g_Calls.clear();
        SendStateMessage(playable->GetSenderRecord(), Idle(), 0, c.id);
        ASSERT_EQ(g_Calls.size(), 2u);
        EXPECT_EQ(g_Calls[0].method, c.method);
    }

    // The other layer's entry holds Machine alone; a hash without an entry reaches nobody.
    g_Calls.clear();
    SendStateMessage(playable->GetSenderRecord(), Idle(), 1, kStateMachineMessageEnter);
    ASSERT_EQ(g_Calls.size(), 1u);
    EXPECT_EQ(g_Calls[0].object, "Machine");
    AnimatorStateInfoRecord other;
    other.fullPathHash = 5;
    EXPECT_FALSE(SendStateMessage(playable->GetSenderRecord(), other, 0, kStateMachineMessageEnter));
}

TEST_F(ControllerBehaviourTest, UnknownMessagesDisabledBehavioursAndAnInvalidSender)
{
    {
        LogRecorder log;
        EXPECT_FALSE(SendStateMessage(playable->GetSenderRecord(), Idle(), 0, 3));
        EXPECT_TRUE(g_Calls.empty());
        EXPECT_EQ(log.Count(kLogTypeWarning, "Unknow Message ID: 3"), 3u); // once per behaviour
    }
    g_Disabled = {"Narrow"};
    SendStateMessage(playable->GetSenderRecord(), Idle(), 0, kStateMachineMessageEnter);
    ASSERT_EQ(g_Calls.size(), 1u);
    EXPECT_EQ(g_Calls[0].object, "Wide");

    // The first behaviour tears the controller away: nothing more goes out.
    g_Calls.clear();
    g_Disabled.clear();
    g_DestroyOnCall = playable;
    EXPECT_TRUE(SendStateMessage(playable->GetSenderRecord(), Idle(), 0, kStateMachineMessageEnter));
    EXPECT_EQ(g_Calls.size(), 1u);
    EXPECT_FALSE(playable->IsValid());
}

TEST_F(ControllerBehaviourTest, EnteringASubStateMachineTellsItsBehaviours)
{
    Frames(1);
    EXPECT_EQ(playable->SetInteger(kCount, 3), kParameterDone);
    Frames(1);
    ASSERT_EQ(g_Calls.size(), 1u);
    EXPECT_EQ(g_Calls[0].object, "Machine");
    EXPECT_EQ(g_Calls[0].method, "OnStateMachineEnter");
    EXPECT_EQ(g_Calls[0].hash, kSubMachine);
    AnimatorStateInfoRecord info;
    ASSERT_TRUE(playable->GetStateInfo(0, 0, info));
    EXPECT_EQ(info.shortNameHash, int32_t(kMove)); // through the entry node's transition
}

TEST_F(ControllerBehaviourTest, CreateBehavioursCopiesOwnBehavioursOnce)
{
    // Shared behaviours and references that do not resolve are listed as they are.
    AnimatorControllerPlayable second;
    AnimationClip* own = NewLegacyClip("Own");
    extra.push_back(own);
    controller->behaviours = {own, controller->behaviours[0]};
    controller->behaviours.push_back(PPtr<Object>());
    controller->behaviours.back().SetInstanceID(987654);
    second.SetController(controller);
    EXPECT_TRUE(second.CreateBehaviours(nullptr));
    const std::vector<int32_t> first = second.GetBehaviourInstances();
    ASSERT_EQ(first.size(), 3u);
    EXPECT_NE(first[0], own->GetInstanceID());
    Object* copy = Object::IDToPointer(first[0]);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetHideFlags(), 61u);
    EXPECT_EQ(first[1], controller->behaviours[1].GetInstanceID());
    EXPECT_EQ(first[2], 987654);

    EXPECT_TRUE(second.CreateBehaviours(nullptr));
    EXPECT_EQ(second.GetBehaviourInstances(), first);

    second.DestroyBehaviours();
    EXPECT_TRUE(second.GetBehaviourInstances().empty());
    EXPECT_EQ(Object::IDToPointer(first[0]), nullptr);
    EXPECT_NE(Object::IDToPointer(first[1]), nullptr); // shared: left alone
    ReleaseTree(&second);
    for (int32_t i = second.GetInputCount() - 1; i >= 0; --i)
        if (AnimationPlayable* input = second.GetAnimationInput(i))
        {
            AnimationPlayable::DisconnectInput(&second, i);
            input->DestroyTree();
        }
}

void CountMessage(MotionUserNode& node, const char* message)
{
    static_cast<std::vector<std::string>*>(node.user)->push_back(message);
}

TEST(RuntimeAnimatorController, UsersHearChangesUntilTheControllerGoes)
{
    TestAnimatorController* controller = NewAsset<TestAnimatorController>("Users");
    std::vector<std::string> heard;
    MotionUserNode a, b;
    a.notify = b.notify = &CountMessage;
    a.user = b.user = &heard;
    controller->RegisterUser(a);
    controller->RegisterUser(b);
    controller->NotifyUsers("OnDidModifyAnimatorController");
    EXPECT_EQ(heard.size(), 2u);
    b.Unlink();
    controller->NotifyUsers("OnDidModifyAnimatorController");
    EXPECT_EQ(heard.size(), 3u);
    DestroyObjectChecked(controller, true);
    EXPECT_FALSE(a.IsLinked());
}
} // namespace
