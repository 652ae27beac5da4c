#include "Runtime/Animation/Torvik/StateMachineEvaluation.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Animation/Torvik/Tests/BlendTreeSupport.h"
#include "Runtime/Animation/Torvik/Tests/ControllerSupport.h"

namespace
{
using namespace torvik;
using torvik_test::BlendTreeBuilder;
using torvik_test::ClipList;
using torvik_test::ControllerBuilder;

enum Parameter : uint32_t
{
    kSpeed = 10,
    kGo = 13,
    kGrounded = 14,
};

// A playable tree kept as plain records: two state mixers and a pose per motion set, wired to
// the state machine mixer's three inputs.
class FakeTree final : public StateMachineTree
{
public:
    struct Input
    {
        float weight = 0;
        int32_t clip = -1;
        int32_t flags = kStateMessageNotSet;
        StateClipPlayback playback;
        StateClipTiming timing;
    };
    struct Mixer
    {
        std::vector<Input> inputs;
        float poseWeight = 0;
        int captures = 0;
    };
    enum Wiring : int
    {
        kMixerA = 0,
        kMixerB = 1,
        kPose = 2,
    };
    struct Set
    {
        Mixer mixers[2];
        int wiring[3] = {kMixerA, kMixerB, kPose};
        float weights[3] = {0, 0, 0};
        int interruptionCaptures = 0;
        int interruptionsStarted = 0;
        int finished = 0;
    };

    FakeTree(uint32_t motionSets, uint32_t clipInputs, std::vector<float> lengths) : clipLengths(std::move(lengths))
    {
        sets.resize(motionSets);
        for (Set& set : sets)
            for (Mixer& mixer : set.mixers)
                mixer.inputs.resize(clipInputs);
    }

    // The state mixer at a slot; null while the pose stands there.
    Mixer* At(uint32_t set, Slot slot)
    {
        const int wired = sets.at(set).wiring[slot];
        return wired == kPose ? nullptr : &sets.at(set).mixers[wired];
    }
    const Mixer* At(uint32_t set, Slot slot) const { return const_cast<FakeTree*>(this)->At(set, slot); }

    void SetMachineInputWeight(uint32_t set, uint32_t input, float weight) override
    {
        sets[set].weights[input] = weight;
    }
    void StartInterruption(uint32_t set) override
    {
        std::swap(sets[set].wiring[0], sets[set].wiring[2]);
        std::swap(sets[set].weights[0], sets[set].weights[2]);
        ++sets[set].interruptionsStarted;
    }
    void CaptureInterruptionPose(uint32_t set) override { ++sets[set].interruptionCaptures; }
    void FinishTransition(uint32_t set, bool interrupted) override
    {
        Set& s = sets[set];
        ++s.finished;
        if (interrupted)
        {
            const int old[3] = {s.wiring[0], s.wiring[1], s.wiring[2]};
            s.wiring[0] = old[1];
            s.wiring[1] = old[2];
            s.wiring[2] = old[0];
            return;
        }
        std::swap(s.wiring[0], s.wiring[1]);
        for (Input& input : s.mixers[s.wiring[1]].inputs)
        {
            input.weight = 0;
            input.clip = -1;
        }
    }
    bool HasActiveInput(uint32_t set, Slot slot) const override
    {
        const Mixer* mixer = At(set, slot);
        if (mixer == nullptr)
            return false; // the interruption pose is no state mixer
        if (mixer->poseWeight != 0)
            return true;
        for (const Input& input : mixer->inputs)
            if (input.weight != 0)
                return true;
        return false;
    }
    float GetClipWeight(uint32_t set, Slot slot, uint32_t j) const override
    {
        const Mixer* mixer = At(set, slot);
        return mixer != nullptr ? mixer->inputs[j].weight : 0.0f;
    }
    void SetClipWeight(uint32_t set, Slot slot, uint32_t j, float weight) override
    {
        if (Mixer* mixer = At(set, slot))
            mixer->inputs[j].weight = weight;
    }
    float GetClipLength(uint32_t set, Slot slot, uint32_t j) const override
    {
        const Mixer* mixer = At(set, slot);
        if (mixer == nullptr || mixer->inputs[j].clip < 0)
            return -1.0f;
        return clipLengths[uint32_t(mixer->inputs[j].clip)];
    }
    void AssignClip(uint32_t set, Slot slot, uint32_t j, int32_t clip) override
    {
        if (Mixer* mixer = At(set, slot))
            mixer->inputs[j].clip = clip;
    }
    int32_t GetMessageFlags(uint32_t set, Slot slot, uint32_t j) const override
    {
        const Mixer* mixer = At(set, slot);
        return mixer != nullptr ? mixer->inputs[j].flags : kStateMessageNotSet;
    }
    void SetMessageFlags(uint32_t set, Slot slot, uint32_t j, int32_t flags) override
    {
        if (Mixer* mixer = At(set, slot))
            mixer->inputs[j].flags = flags;
    }
    void SetClipPlayback(uint32_t set, Slot slot, uint32_t j, const StateClipPlayback& playback) override
    {
        if (Mixer* mixer = At(set, slot))
            mixer->inputs[j].playback = playback;
    }
    void SetClipTiming(uint32_t set, Slot slot, uint32_t j, const StateClipTiming& timing) override
    {
        if (Mixer* mixer = At(set, slot))
            mixer->inputs[j].timing = timing;
    }
    void SetPoseWeight(uint32_t set, Slot slot, float weight) override
    {
        if (Mixer* mixer = At(set, slot))
            mixer->poseWeight = weight;
    }
    void CapturePose(uint32_t set, Slot slot) override
    {
        if (Mixer* mixer = At(set, slot))
            ++mixer->captures;
    }

    std::vector<Set> sets;
    std::vector<float> clipLengths;
};

// Idle (clip 0, 1 s), Move (a 1D tree over clip 1 of 2 s and clip 2 of 4 s by kSpeed) and Still
// (no clip) in one state machine of one layer.
struct Locomotion
{
    Locomotion() : build(chain), clips({1.0f, 2.0f, 4.0f})
    {
        BlendTreeBuilder idle(chain);
        idle.Leaf(0);
        BlendTreeBuilder move(chain);
        move.OneD(kSpeed, {1, 2}, {0, 1});
        move.Leaf(1);
        move.Leaf(2);
        states = {build.State(100, {idle.Finish()}), build.State(200, {move.Finish()}), build.State(300, {nullptr})};
        machine = build.StateMachine(states, 1);
        constant = build.Controller({build.Layer(0, 0, 1)}, {machine},
                                    {{kSpeed, kFloatType}, {kGo, kTriggerType}, {kGrounded, kBoolType}});
        memory = CreateControllerMemory(*constant, chain);
        workspace = CreateControllerWorkspace(*constant, chain);
        tree = new FakeTree(1, W().m_MaxNodeCount, {1.0f, 2.0f, 4.0f});
        input.m_Values = memory->m_Values.Get();
        input.m_GotoStateInfo = &go;
        input.m_Clips = clips.Get();
        input.m_ClipCount = clips.Count();
        input.m_DeltaTime = 0.1f;
        input.m_FirstEval = 2;
    }
    ~Locomotion() { delete tree; }

    StateMachineMemory& M() { return *memory->m_StateMachineMemory[0]; }
    StateMachineWorkspace& W() { return *workspace->m_StateMachineWorkspace[0]; }
    StateMachineOutput& Out() { return *workspace->m_StateMachineOutput[0]; }
    ValueArray& Values() { return *memory->m_Values; }
    FakeTree::Set& Set() { return tree->sets[0]; }

    TransitionConstant* Add(uint32_t state, uint32_t destination, std::vector<ConditionConstant*> conditions)
    {
        TransitionConstant* transition = build.Transition(destination, conditions);
        lists[state].push_back(transition);
        build.SetTable(states[state]->m_TransitionConstantArray, states[state]->m_TransitionConstantCount,
                       lists[state]);
        return transition;
    }
    void Evaluate() { EvaluateStateMachine(*machine, input, Out(), M(), W(), *tree); }

    memory::ChainedAllocator chain;
    ControllerBuilder build;
    ClipList clips;
    std::vector<StateConstant*> states;
    std::vector<TransitionConstant*> lists[3];
    StateMachineConstant* machine;
    ControllerConstant* constant;
    ControllerMemory* memory;
    ControllerWorkspace* workspace;
    FakeTree* tree;
    GotoStateInfo go;
    StateMachineInput input;
};

TEST(StateMachineEvaluation, IdleStatePlaysItsClipAndAdvances)
{
    Locomotion l;
    l.input.m_FirstEval = 1;
    l.Evaluate();
    const FakeTree::Mixer& current = *l.tree->At(0, StateMachineTree::kCurrent);
    EXPECT_EQ(current.inputs[0].clip, 0);
    EXPECT_EQ(current.inputs[1].clip, -1);
    EXPECT_EQ(current.inputs[0].weight, 1.0f);
    EXPECT_EQ(current.inputs[0].flags, kStateMessagesOnEnter); // the first evaluation
    EXPECT_EQ(l.Out().m_CurrentStateMessageFlags, kStateMessagesOnEnter);
    EXPECT_EQ(l.Out().m_ClipsReassigned, 1);
    EXPECT_NEAR(l.M().m_CurrentStatePreviousTime, 0.1f, 1e-6f);
    EXPECT_EQ(l.M().m_CurrentStateDuration, 1.0f);
    EXPECT_NEAR(current.inputs[0].timing.time, 0.1f, 1e-6f);
    EXPECT_EQ(current.inputs[0].timing.memory, &l.M());
    EXPECT_EQ(current.poseWeight, 0.0f);
    EXPECT_EQ(l.Set().weights[0], 1.0f);
    EXPECT_EQ(l.Set().weights[1], 0.0f);
    EXPECT_EQ(l.M().m_MotionSetAutoWeightArray[0], 1.0f);

    l.input.m_FirstEval = 2;
    l.Evaluate();
    EXPECT_EQ(current.inputs[0].flags, kStateMessagesOnUpdate);
    EXPECT_EQ(l.Out().m_ClipsReassigned, 0); // the clips stay once playing
    EXPECT_NEAR(l.M().m_CurrentStatePreviousTime, 0.2f, 1e-6f);
}

TEST(StateMachineEvaluation, ExitTimeStartsATransitionAdvancedByItsOvershoot)
{
    Locomotion l;
    TransitionConstant* toMove = l.Add(0, 1, {});
    toMove->m_HasExitTime = 1;
    toMove->m_ExitTime = 0.9f;
    toMove->m_TransitionDuration = 0.25f;
    l.Values().m_FloatValues[0] = 0.5f;
    l.Evaluate(); // assigns the clips, time 0.1
    l.M().m_CurrentStatePreviousTime = 1.85f;
    l.Evaluate(); // 1.85 -> 1.95 crosses 0.9 of the second loop

    ASSERT_TRUE(l.M().m_InTransition);
    EXPECT_EQ(l.M().m_NextStateIndex, 1);
    EXPECT_NEAR(l.M().m_TransitionTime, 0.05f / 0.25f, 1e-5f);
    EXPECT_NEAR(l.Set().weights[0], 0.8f, 1e-5f);
    EXPECT_NEAR(l.Set().weights[1], 0.2f, 1e-5f);
    const FakeTree::Mixer& next = *l.tree->At(0, StateMachineTree::kNext);
    EXPECT_EQ(next.inputs[0].clip, 1);
    EXPECT_EQ(next.inputs[1].clip, 2);
    EXPECT_NEAR(next.inputs[0].weight, 0.5f, 1e-6f);
    EXPECT_EQ(next.inputs[0].flags, kStateMessagesOnEnter);
    EXPECT_EQ(l.Out().m_NextStateMessageFlags, kStateMessagesOnEnter);
    // The goto record carries the overshoot in seconds into the next state's start.
    EXPECT_NEAR(l.M().m_NextStatePreviousTime, 0.05f / 3.0f, 1e-5f); // 0.05 s of Move's 3 s
    EXPECT_NEAR(l.M().m_NextStateDuration, 3.0f, 1e-5f);

    // Frames of 0.1 s in a 1 s state advance it by 0.4: it ends after two or three (rounding).
    int frames = 0;
    while (l.M().m_InTransition && frames < 5)
    {
        l.Evaluate();
        ++frames;
    }
    EXPECT_GE(frames, 2);
    EXPECT_LE(frames, 3);
    EXPECT_EQ(l.M().m_TransitionTime, 0.0f);
    EXPECT_FALSE(l.M().m_InTransition);
    EXPECT_TRUE(l.M().m_CleanAfterTransition);
    EXPECT_EQ(l.M().m_CurrentStateIndex, 1);
    EXPECT_EQ(l.M().m_ExitStateIndex, 0);
    EXPECT_EQ(l.Out().m_CurrentStateMessageFlags, kStateMessagesOnExit);

    // The next evaluation swaps the mixers: Move's mixer plays as the current state.
    l.Evaluate();
    EXPECT_EQ(l.Set().finished, 1);
    EXPECT_FALSE(l.M().m_CleanAfterTransition);
    const FakeTree::Mixer& current = *l.tree->At(0, StateMachineTree::kCurrent);
    EXPECT_EQ(current.inputs[0].clip, 1);
    EXPECT_EQ(l.tree->At(0, StateMachineTree::kNext)->inputs[0].clip, -1);
    EXPECT_EQ(l.Set().weights[0], 1.0f);
    EXPECT_EQ(l.Set().weights[1], 0.0f);
}

TEST(StateMachineEvaluation, StateWithoutClipsHoldsItsPoseUnlessItWritesDefaults)
{
    for (bool writeDefaults : {false, true})
    {
        Locomotion l;
        l.states[2]->m_WriteDefaultValues = writeDefaults ? 1 : 0;
        l.M().m_CurrentStateIndex = 2;
        l.Evaluate();
        const FakeTree::Mixer& current = *l.tree->At(0, StateMachineTree::kCurrent);
        EXPECT_EQ(current.poseWeight, writeDefaults ? 0.0f : 1.0f) << writeDefaults;
        EXPECT_EQ(current.captures, writeDefaults ? 0 : 1) << writeDefaults;
        EXPECT_EQ(l.Out().m_PoseHeld, writeDefaults ? 0 : 1) << writeDefaults;
        EXPECT_EQ(l.M().m_MotionSetAutoWeightArray[0], writeDefaults ? 0.0f : 1.0f) << writeDefaults;
    }
}

TEST(StateMachineEvaluation, InterruptionCapturesThePoseAndLetsTheDestinationInterrupt)
{
    Locomotion l;
    // Idle -> Move by kGo, interruptible by source then destination; Move -> Still when grounded.
    TransitionConstant* toMove = l.Add(0, 1, {l.build.Condition(kConditionIf, kGo, 0)});
    toMove->m_TransitionDuration = 0.5f;
    toMove->m_InterruptionSource = kInterruptionSourceThenDestination;
    l.Add(1, 2, {l.build.Condition(kConditionIf, kGrounded, 0)})->m_TransitionDuration = 0.5f;
    l.Evaluate();
    l.Values().m_BoolValues[0] = true;
    l.Evaluate();
    ASSERT_TRUE(l.M().m_InTransition);
    EXPECT_EQ(l.W().m_TriggerConsumed[0], 1);
    EXPECT_EQ(l.Set().interruptionsStarted, 0);
    l.Values().m_BoolValues[0] = false; // the playable resets consumed triggers

    l.Values().m_BoolValues[1] = true;
    l.Evaluate();
    EXPECT_EQ(l.Out().m_Interrupted, 1);
    EXPECT_TRUE(l.M().m_InInterruptedTransition);
    EXPECT_EQ(l.M().m_NextStateIndex, 2);
    EXPECT_EQ(l.M().m_TransitionSourceStateIndex, 1);
    EXPECT_EQ(l.Set().interruptionsStarted, 1);
    EXPECT_EQ(l.Set().interruptionCaptures, 1);
    EXPECT_EQ(l.Set().wiring[0], FakeTree::kPose);
    EXPECT_EQ(l.M().m_MotionSetAutoWeightArray[0], 1.0f); // the pose plays for the current state

    // The interrupted transition runs from the pose to Still (0.2 a frame), then the inputs rotate.
    int frames = 0;
    for (; frames < 20 && l.M().m_InTransition; ++frames)
    {
        l.Evaluate();
        EXPECT_EQ(l.Out().m_Interrupted, 0);
    }
    EXPECT_GE(frames, 4);
    EXPECT_LE(frames, 5);
    EXPECT_EQ(l.Set().interruptionCaptures, 1);
    EXPECT_FALSE(l.M().m_InTransition);
    EXPECT_EQ(l.M().m_CurrentStateIndex, 2);
    l.Evaluate();
    EXPECT_FALSE(l.M().m_InInterruptedTransition);
    EXPECT_EQ(l.Set().wiring[2], FakeTree::kPose);
    EXPECT_EQ(l.Set().interruptionsStarted, 1);
}

TEST(StateMachineEvaluation, GotoStartsADynamicTransition)
{
    Locomotion l;
    l.Evaluate();
    l.go.m_StateID = 300; // Still, by its name hash
    l.go.m_TransitionDuration = 0.5f;
    l.go.m_NormalizedTime = 0.25f;
    l.go.m_TransitionTime = 0.1f;
    l.M().m_ActiveGotoState = true;
    l.Evaluate();
    EXPECT_FALSE(l.M().m_ActiveGotoState);
    EXPECT_TRUE(l.M().m_InTransition);
    EXPECT_TRUE(l.M().m_InDynamicTransition);
    EXPECT_EQ(l.M().m_NextStateIndex, 2);
    EXPECT_EQ(l.M().m_TransitionIndex, -1);
    EXPECT_EQ(l.M().m_TransitionDuration, 0.5f);
    // Not started by the search, so it advances by the frame: 0.1 + 0.1 s / 1 s of 0.5.
    EXPECT_NEAR(l.M().m_TransitionTime, 0.1f + 0.2f, 1e-5f);

    // A target that names no state waits.
    Locomotion other;
    other.go.m_StateID = 999;
    other.M().m_ActiveGotoState = true;
    other.Evaluate();
    EXPECT_TRUE(other.M().m_ActiveGotoState);
    EXPECT_FALSE(other.M().m_InTransition);
}

TEST(StateMachineEvaluation, BlendTreeEntriesSetEachClipsPlayback)
{
    Locomotion l;
    l.states[1]->m_Speed = 2.0f;
    l.states[1]->m_Mirror = 1;
    l.states[1]->m_CycleOffset = 0.1f;
    l.states[1]->m_SpeedParamID = kSpeed;
    l.M().m_CurrentStateIndex = 1;
    l.Values().m_FloatValues[0] = 0.25f;
    l.Evaluate();
    const FakeTree::Mixer& current = *l.tree->At(0, StateMachineTree::kCurrent);
    EXPECT_NEAR(current.inputs[0].weight, 0.75f, 1e-6f);
    EXPECT_NEAR(current.inputs[1].weight, 0.25f, 1e-6f);
    EXPECT_EQ(current.inputs[0].playback.speed, 2.0f);
    EXPECT_TRUE(current.inputs[0].playback.mirror);
    EXPECT_NEAR(current.inputs[0].playback.cycleOffset, 0.6f, 1e-6f); // mirrored: half a cycle on
    EXPECT_EQ(current.inputs[0].playback.nameHash, 200u);
    // Duration: 0.75 * 2 s + 0.25 * 4 s = 2.5 s, at speed 2 * 0.25.
    EXPECT_NEAR(l.M().m_CurrentStateDuration, 2.5f / 0.5f, 1e-5f);
    EXPECT_EQ(l.M().m_CurrentStateSpeedModifier, 0.25f);
    EXPECT_NEAR(l.M().m_CurrentStatePreviousTime, 0.5f * 0.1f / 2.5f, 1e-6f);

    // A speed of 0 stops the state: no length, no advance.
    l.Values().m_FloatValues[0] = 0.0f;
    const float before = l.M().m_CurrentStatePreviousTime;
    l.Evaluate();
    EXPECT_TRUE(std::isinf(l.M().m_CurrentStateDuration));
    EXPECT_EQ(l.M().m_CurrentStatePreviousTime, before);
}

TEST(StateMachineEvaluation, MachineWithoutMotionSetsTouchesNoMixer)
{
    Locomotion l;
    l.machine->m_MotionSetCount = 0;
    FakeTree none(0, 0, {});
    EXPECT_NO_THROW(EvaluateStateMachine(*l.machine, l.input, l.Out(), l.M(), l.W(), none));
    EXPECT_NEAR(l.M().m_CurrentStatePreviousTime, 0.1f, 1e-6f); // the state still advances
}

TEST(StateMachineEvaluation, MachineWithoutStatesPlaysNothing)
{
    memory::ChainedAllocator chain;
    ControllerBuilder build(chain);
    StateMachineConstant* machine = build.StateMachine({}, 1);
    ControllerConstant* constant = build.Controller({build.Layer(0, 0, 1)}, {machine}, {});
    ControllerMemory* memory = CreateControllerMemory(*constant, chain);
    ControllerWorkspace* workspace = CreateControllerWorkspace(*constant, chain);
    StateMachineMemory& M = *memory->m_StateMachineMemory[0];
    M.m_MotionSetAutoWeightArray[0] = 1.0f;
    FakeTree tree(1, 0, {});
    StateMachineInput input;
    EvaluateStateMachine(*machine, input, *workspace->m_StateMachineOutput[0], M,
                         *workspace->m_StateMachineWorkspace[0], tree);
    EXPECT_EQ(M.m_MotionSetAutoWeightArray[0], 0.0f);
    EXPECT_EQ(tree.sets[0].weights[0], 0.0f);
}
} // namespace
