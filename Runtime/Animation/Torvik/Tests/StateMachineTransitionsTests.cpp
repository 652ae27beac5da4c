#include "Runtime/Animation/Torvik/StateMachineTransitions.h"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Animation/Torvik/Tests/ControllerSupport.h"

namespace
{
using namespace torvik;
using torvik_test::ControllerBuilder;

enum Parameter : uint32_t
{
    kSpeed = 10,
    kCount = 12,
    kJump = 13,
    kGrounded = 14,
};

struct RecordingSender : StateMachineMessageSender
{
    bool IsValid() const override { return valid; }
    bool HasBehaviours() const override { return behaviours; }
    void SendStateMachineMessage(uint32_t hash, int32_t layer, bool enter) override
    {
        messages.push_back({hash, layer, enter});
        if (invalidAfterMessage)
            valid = false;
    }
    struct Message
    {
        uint32_t hash;
        int32_t layer;
        bool enter;
    };
    std::vector<Message> messages;
    bool valid = true;
    bool behaviours = true;
    bool invalidAfterMessage = false;
};

// A controller of one layer over one state machine; each test fills the machine's lists itself.
struct Machine
{
    Machine() : build(chain)
    {
        for (uint32_t i = 0; i < 3; ++i)
            states.push_back(build.State(100 * (i + 1), {nullptr}));
        machine = build.StateMachine(states, 1);
        constant =
            build.Controller({build.Layer(0, 0, 1)}, {machine},
                             {{kSpeed, kFloatType}, {kCount, kIntType}, {kJump, kTriggerType}, {kGrounded, kBoolType}});
        memory = CreateControllerMemory(*constant, chain);
        workspace = CreateControllerWorkspace(*constant, chain);
        input.m_Values = memory->m_Values.Get();
        input.m_GotoStateInfo = &go;
        input.m_Sender = &sender;
        input.m_LayerIndex = 2;
        input.m_DeltaTime = 0.1f;
    }

    StateMachineMemory& M() { return *memory->m_StateMachineMemory[0]; }
    StateMachineWorkspace& W() { return *workspace->m_StateMachineWorkspace[0]; }
    StateMachineOutput& Out() { return *workspace->m_StateMachineOutput[0]; }
    ValueArray& Values() { return *memory->m_Values; }
    const ValueArrayConstant* Parameters() const { return constant->m_Values.Get(); }

    TransitionConstant* Add(uint32_t state, uint32_t destination, std::vector<ConditionConstant*> conditions)
    {
        TransitionConstant* transition = build.Transition(destination, conditions);
        lists[state].push_back(transition);
        build.SetTable(states[state]->m_TransitionConstantArray, states[state]->m_TransitionConstantCount,
                       lists[state]);
        return transition;
    }
    TransitionConstant* AddAnyState(uint32_t destination, std::vector<ConditionConstant*> conditions)
    {
        TransitionConstant* transition = build.Transition(destination, conditions);
        anyState.push_back(transition);
        build.SetTable(machine->m_AnyStateTransitionConstantArray, machine->m_AnyStateTransitionConstantCount,
                       anyState);
        return transition;
    }
    // An entry (or exit) node; returns its destination code.
    uint32_t AddSelector(bool entry, uint32_t hash,
                         std::vector<std::pair<uint32_t, std::vector<ConditionConstant*>>> transitions)
    {
        SelectorStateConstant* selector = build.New<SelectorStateConstant>();
        selector->m_IsEntry = entry ? 1 : 0;
        selector->m_FullPathID = hash;
        std::vector<SelectorTransitionConstant*> records;
        for (auto& [destination, conditions] : transitions)
        {
            SelectorTransitionConstant* t = build.New<SelectorTransitionConstant>();
            t->m_Destination = destination;
            build.SetTable(t->m_ConditionConstantArray, t->m_ConditionConstantCount, conditions);
            records.push_back(t);
        }
        build.SetTable(selector->m_TransitionConstantArray, selector->m_TransitionConstantCount, records);
        selectors.push_back(selector);
        build.SetTable(machine->m_SelectorStateConstantArray, machine->m_SelectorStateConstantCount, selectors);
        return kSelectorStateBase + static_cast<uint32_t>(selectors.size() - 1);
    }
    // Runs the search with the current state's time moved from previous to current.
    TransitionSearchResult Search(float previous, float current)
    {
        M().m_CurrentStatePreviousTime = current;
        return SearchTransitions(*machine, input, Out(), M(), W(), previous, M().m_InTransition);
    }
    // Puts the machine in a transition by transition index of state source (-1: any-state).
    void Running(int32_t source, int32_t index, int32_t next)
    {
        M().m_InTransition = true;
        M().m_TransitionSourceStateIndex = source;
        M().m_TransitionIndex = index;
        M().m_NextStateIndex = next;
    }

    memory::ChainedAllocator chain;
    ControllerBuilder build;
    std::vector<StateConstant*> states;
    std::vector<TransitionConstant*> lists[3];
    std::vector<TransitionConstant*> anyState;
    std::vector<SelectorStateConstant*> selectors;
    StateMachineConstant* machine;
    ControllerConstant* constant;
    ControllerMemory* memory;
    ControllerWorkspace* workspace;
    GotoStateInfo go;
    RecordingSender sender;
    StateMachineInput input;
};

TEST(StateMachineTransitions, ConditionsOnEachParameterType)
{
    Machine m;
    m.Values().m_FloatValues[0] = 1.5f;
    m.Values().m_IntValues[0] = 3;
    m.Values().m_BoolValues[0] = true;  // the trigger
    m.Values().m_BoolValues[1] = false; // the bool
    struct Case
    {
        uint32_t mode, parameter;
        float threshold;
        bool holds;
    };
    const Case cases[] = {
        {kConditionEquals, kCount, 3.0f, true},
        {kConditionNotEqual, kCount, 3.0f, false},
        {kConditionGreater, kCount, 2.5f, true},
        {kConditionLess, kCount, 2.5f, false},
        {kConditionGreater, kSpeed, 1.0f, true},
        {kConditionLess, kSpeed, 1.0f, false},
        {kConditionEquals, kSpeed, 1.5f, false},
        {kConditionIf, kJump, 0, true},
        {kConditionIfNot, kJump, 0, false},
        {kConditionIf, kGrounded, 0, false},
        {kConditionIfNot, kGrounded, 0, true},
        {kConditionIf, kSpeed, 0, false},
        {kConditionGreater, kGrounded, -1, false},
        {kConditionIf, 99, 0, false},
        {5, kCount, 3.0f, false},
    };
    for (const Case& c : cases)
    {
        ConditionConstant condition{c.mode, c.parameter, c.threshold};
        EXPECT_EQ(EvaluateCondition(condition, m.Parameters(), &m.Values()), c.holds)
            << "mode " << c.mode << " on " << c.parameter;
    }
    m.Values().m_FloatValues[0] = std::numeric_limits<float>::quiet_NaN();
    ConditionConstant less{kConditionLess, kSpeed, 1.0f};
    EXPECT_FALSE(EvaluateCondition(less, m.Parameters(), &m.Values()));
}

TEST(StateMachineTransitions, ExitTimeFiresWhereTheTimePassesIt)
{
    Machine m;
    TransitionConstant exit;
    exit.m_HasExitTime = 1;
    struct Case
    {
        float exitTime, previous, current;
        bool holds;
        float overshoot;
    };
    const Case cases[] = {
        {0.9f, 1.85f, 1.95f, true, 0.05f}, // in a later loop
        {0.9f, 0.85f, 0.95f, true, 0.05f}, {0.9f, 0.8f, 1.0f, true, 0.1f},
        {0.9f, 0.95f, 1.05f, false, 0},    {0.9f, 0.95f, 1.92f, true, 0.02f}, // in the loop the current time is in
        {0.9f, 0.9f, 0.95f, false, 0},     {2.5f, 2.4f, 2.6f, true, 0.1f},    // past 1: once only
        {2.5f, 3.4f, 3.6f, false, 0},      {2.5f, 1.4f, 1.6f, false, 0},
    };
    for (const Case& c : cases)
    {
        exit.m_ExitTime = c.exitTime;
        float overshoot = -1.0f;
        EXPECT_EQ(CheckTransition(exit, m.Parameters(), &m.Values(), c.current, c.previous, overshoot), c.holds)
            << c.exitTime << " from " << c.previous << " to " << c.current;
        EXPECT_NEAR(overshoot, c.overshoot, 1e-5f) << c.exitTime << " from " << c.previous;
    }

    // Without exit time and conditions nothing holds; with both, the conditions must hold too.
    TransitionConstant* bare = m.Add(0, 1, {});
    float overshoot = 0;
    EXPECT_FALSE(CheckTransition(*bare, m.Parameters(), &m.Values(), 0.5f, 0.4f, overshoot));
    TransitionConstant* guarded = m.Add(0, 1, {m.build.Condition(kConditionIf, kGrounded, 0)});
    guarded->m_HasExitTime = 1;
    guarded->m_ExitTime = 0.5f;
    EXPECT_FALSE(CheckTransition(*guarded, m.Parameters(), &m.Values(), 0.6f, 0.4f, overshoot));
    m.Values().m_BoolValues[1] = true;
    EXPECT_TRUE(CheckTransition(*guarded, m.Parameters(), &m.Values(), 0.6f, 0.4f, overshoot));
    EXPECT_NEAR(overshoot, 0.1f, 1e-6f);
}

TEST(StateMachineTransitions, TakingATransitionConsumesItsTriggersOnly)
{
    Machine m;
    TransitionConstant* jump =
        m.Add(0, 2, {m.build.Condition(kConditionIf, kJump, 0), m.build.Condition(kConditionIf, kGrounded, 0)});
    jump->m_TransitionDuration = 0.25f;
    jump->m_TransitionOffset = 0.1f;
    jump->m_HasExitTime = 1;
    jump->m_ExitTime = 0.5f;
    jump->m_HasFixedDuration = 1;
    m.Values().m_BoolValues[0] = true;
    m.Values().m_BoolValues[1] = true;
    m.M().m_CurrentStateDuration = 2.0f;

    const TransitionSearchResult result = m.Search(0.4f, 0.6f);
    EXPECT_TRUE(result.started);
    EXPECT_NEAR(result.overshoot, 0.1f, 1e-6f);
    EXPECT_EQ(m.W().m_TriggerConsumed[0], 1); // the trigger
    EXPECT_EQ(m.W().m_TriggerConsumed[1], 0); // the bool stays
    const StateMachineMemory& M = m.M();
    EXPECT_TRUE(M.m_InTransition);
    EXPECT_EQ(M.m_NextStateIndex, 2);
    EXPECT_EQ(M.m_TransitionIndex, 0);
    EXPECT_EQ(M.m_TransitionSourceStateIndex, 0);
    EXPECT_EQ(M.m_TransitionDuration, 0.25f);
    EXPECT_EQ(M.m_TransitionOffset, 0.1f);
    EXPECT_EQ(M.m_TransitionStartTime, 0.5f); // its exit time
    EXPECT_TRUE(M.m_ActiveGotoState);
    EXPECT_TRUE(M.m_FixedTransition);
    EXPECT_EQ(m.go.m_StateID, 0u);
    EXPECT_EQ(m.go.m_NormalizedTime, 0.1f);
    EXPECT_NEAR(m.go.m_TimeOffset, 0.2f, 1e-6f); // the overshoot in seconds
    EXPECT_EQ(m.Out().m_NextStateMessageFlags, kStateMessagesOnEnter);
    EXPECT_EQ(m.Out().m_Interrupted, 0);
}

TEST(StateMachineTransitions, ReturningToThePlayingStateNeedsLeave)
{
    Machine m;
    TransitionConstant* self = m.Add(0, 0, {m.build.Condition(kConditionIf, kGrounded, 0)});
    m.Values().m_BoolValues[1] = true;
    EXPECT_FALSE(m.Search(0.1f, 0.2f).started);
    self->m_CanTransitionToSelf = 1;
    EXPECT_TRUE(m.Search(0.2f, 0.3f).started);
    EXPECT_EQ(m.M().m_NextStateIndex, 0);
}

TEST(StateMachineTransitions, AnyStateTransitionsComeFirst)
{
    Machine m;
    m.Add(0, 1, {m.build.Condition(kConditionIf, kGrounded, 0)});
    m.AddAnyState(2, {m.build.Condition(kConditionIf, kJump, 0)});
    m.Values().m_BoolValues[0] = true;
    m.Values().m_BoolValues[1] = true;
    EXPECT_TRUE(m.Search(0.1f, 0.2f).started);
    EXPECT_EQ(m.M().m_NextStateIndex, 2);
    EXPECT_EQ(m.M().m_TransitionSourceStateIndex, -1);
    EXPECT_EQ(m.M().m_TransitionIndex, 0);
}

TEST(StateMachineTransitions, InterruptionSourcesDecideWhoMayInterrupt)
{
    // State 0 runs a transition to 1; state 0 has a second transition to 2 and state 1 one to 2.
    struct Case
    {
        uint32_t source;
        bool sourceHolds, destinationHolds;
        bool started;
        int32_t from; // the state whose transition interrupted
        const char* label;
    };
    const Case cases[] = {
        {kInterruptionNone, true, true, false, 0, "no interruption"},
        {kInterruptionSource, false, true, false, 0, "source only, destination ready"},
        {kInterruptionSource, true, false, true, 0, "source only"},
        {kInterruptionDestination, true, false, false, 0, "destination only, source ready"},
        {kInterruptionDestination, false, true, true, 1, "destination only"},
        {kInterruptionSourceThenDestination, true, true, true, 0, "source first"},
        {kInterruptionSourceThenDestination, false, true, true, 1, "then destination"},
        {kInterruptionDestinationThenSource, true, true, true, 1, "destination first"},
        {kInterruptionDestinationThenSource, true, false, true, 0, "then source"},
    };
    for (const Case& c : cases)
    {
        Machine m;
        TransitionConstant* running = m.Add(0, 1, {m.build.Condition(kConditionIf, kGrounded, 0)});
        running->m_InterruptionSource = c.source;
        m.Add(0, 2, {m.build.Condition(kConditionGreater, kSpeed, 0)});
        m.Add(1, 2, {m.build.Condition(kConditionGreater, kCount, 0)});
        m.Running(0, 0, 1);
        m.Values().m_FloatValues[0] = c.sourceHolds ? 1.0f : 0.0f;
        m.Values().m_IntValues[0] = c.destinationHolds ? 1 : 0;
        const TransitionSearchResult result = m.Search(0.1f, 0.2f);
        EXPECT_EQ(result.started, c.started) << c.label;
        if (!c.started)
            continue;
        EXPECT_EQ(m.M().m_TransitionSourceStateIndex, c.from) << c.label;
        EXPECT_EQ(m.M().m_NextStateIndex, 2) << c.label;
        EXPECT_EQ(m.Out().m_Interrupted, 1) << c.label;
    }
}

TEST(StateMachineTransitions, OrderedInterruptionLeavesOnlyEarlierTransitions)
{
    // The running transition is the second of state 0; the first and third could interrupt.
    struct Case
    {
        bool ordered;
        bool firstHolds, thirdHolds;
        bool started;
        int32_t index;
    };
    const Case cases[] = {
        {true, false, true, false, 0},
        {true, true, true, true, 0},
        {false, false, true, true, 2},
    };
    for (const Case& c : cases)
    {
        Machine m;
        m.Add(0, 2, {m.build.Condition(kConditionGreater, kSpeed, 0)});
        TransitionConstant* running = m.Add(0, 1, {m.build.Condition(kConditionIf, kJump, 0)});
        running->m_InterruptionSource = kInterruptionSourceThenDestination;
        running->m_OrderedInterruption = c.ordered ? 1 : 0;
        m.Add(0, 2, {m.build.Condition(kConditionGreater, kCount, 0)});
        m.Add(1, 2, {m.build.Condition(kConditionIf, kGrounded, 0)}); // after the limit: never checked
        m.Running(0, 1, 1);
        m.Values().m_FloatValues[0] = c.firstHolds ? 1.0f : 0.0f;
        m.Values().m_IntValues[0] = c.thirdHolds ? 1 : 0;
        m.Values().m_BoolValues[1] = c.ordered;
        const TransitionSearchResult result = m.Search(0.1f, 0.2f);
        EXPECT_EQ(result.started, c.started) << c.ordered << c.firstHolds << c.thirdHolds;
        if (c.started)
        {
            EXPECT_EQ(m.M().m_TransitionIndex, c.index);
        }
    }
}

TEST(StateMachineTransitions, OvershootBelongsToTheTransitionTaken)
{
    Machine m;
    // Crosses its exit time but its condition fails; the one after it holds without exit time.
    TransitionConstant* timed = m.Add(0, 1, {m.build.Condition(kConditionIf, kJump, 0)});
    timed->m_HasExitTime = 1;
    timed->m_ExitTime = 0.5f;
    m.Add(0, 2, {m.build.Condition(kConditionIf, kGrounded, 0)});
    m.Values().m_BoolValues[1] = true;
    TransitionSearchResult result = m.Search(0.4f, 0.7f);
    EXPECT_TRUE(result.started);
    EXPECT_EQ(m.M().m_NextStateIndex, 2);
    EXPECT_EQ(result.overshoot, 0.0f);

    Machine none;
    TransitionConstant* failing = none.Add(0, 1, {none.build.Condition(kConditionIf, kJump, 0)});
    failing->m_HasExitTime = 1;
    failing->m_ExitTime = 0.5f;
    result = none.Search(0.4f, 0.7f);
    EXPECT_FALSE(result.started);
    EXPECT_EQ(result.overshoot, 0.0f);
}

TEST(StateMachineTransitions, EntryAndExitNodesResolveAndTellTheBehaviours)
{
    Machine m;
    // Entry: to state 1 when grounded, else to the exit node, which leads to state 2.
    const uint32_t exit = m.AddSelector(false, 0xE0, {{2, {}}});
    const uint32_t entry =
        m.AddSelector(true, 0xE1, {{1, {m.build.Condition(kConditionIf, kGrounded, 0)}}, {exit, {}}});
    m.Values().m_BoolValues[1] = true;
    EXPECT_EQ(ResolveDestination(*m.machine, entry, m.input, m.M(), m.W()), 1u);
    ASSERT_EQ(m.sender.messages.size(), 1u);
    EXPECT_EQ(m.sender.messages[0].hash, 0xE1u);
    EXPECT_EQ(m.sender.messages[0].layer, 2);
    EXPECT_TRUE(m.sender.messages[0].enter);
    EXPECT_EQ(m.M().m_TransitionType & 2, 2);

    m.Values().m_BoolValues[1] = false;
    m.sender.messages.clear();
    EXPECT_EQ(ResolveDestination(*m.machine, entry, m.input, m.M(), m.W()), 2u);
    ASSERT_EQ(m.sender.messages.size(), 2u);
    EXPECT_FALSE(m.sender.messages[1].enter);
    EXPECT_EQ(m.sender.messages[1].hash, 0xE0u);
    EXPECT_EQ(m.M().m_TransitionType & 4, 4);

    struct Case
    {
        uint32_t destination;
        uint32_t state;
        const char* label;
    };
    const uint32_t dead = m.AddSelector(true, 0xE2, {{1, {m.build.Condition(kConditionIf, kJump, 0)}}});
    const uint32_t loop = kSelectorStateBase + static_cast<uint32_t>(m.selectors.size());
    m.AddSelector(true, 0xE3, {{loop, {}}});
    const Case cases[] = {
        {0xffffffffu, 0, "no destination"},
        {dead, 0, "no transition holds"},
        {loop, 0, "a node leading to itself"},
        {kSelectorStateBase + 40, 0, "no such node"},
        {2, 2, "a state"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolveDestination(*m.machine, c.destination, m.input, m.M(), m.W()), c.state) << c.label;

    // Without behaviours nothing is sent; a sender that turns invalid gives state 0.
    m.sender.messages.clear();
    m.sender.behaviours = false;
    m.Values().m_BoolValues[1] = true;
    EXPECT_EQ(ResolveDestination(*m.machine, entry, m.input, m.M(), m.W()), 1u);
    EXPECT_TRUE(m.sender.messages.empty());
    m.sender.behaviours = true;
    m.sender.invalidAfterMessage = true;
    EXPECT_EQ(ResolveDestination(*m.machine, entry, m.input, m.M(), m.W()), 0u);
}

TEST(StateMachineTransitions, SearchStopsWhenTheSenderTurnsInvalid)
{
    Machine m;
    const uint32_t entry = m.AddSelector(true, 0xE1, {{1, {}}});
    m.Add(0, entry, {m.build.Condition(kConditionIf, kGrounded, 0)});
    m.Values().m_BoolValues[1] = true;
    m.sender.invalidAfterMessage = true;
    const TransitionSearchResult result = m.Search(0.1f, 0.2f);
    EXPECT_TRUE(result.stopped);
    EXPECT_FALSE(result.started);
    EXPECT_EQ(m.M().m_NextStateIndex, 0);
}
} // namespace
