// Script behaviours: binding a script class, the life-cycle callbacks in the player loop and
// their edge cases, and calls by name with one argument.
#include "Runtime/Scripting/CodeBehaviour.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Scripting/CodeScript.h"
#include "Runtime/Scripting/CodeScriptCache.h"
#include "Runtime/Scripting/Coroutine.h"
#include "Runtime/Scripting/ScriptComponentRules.h"
#include "Runtime/Scripting/ScriptingLoadHooks.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "Runtime/Scripting/Tests/BehaviourTestClasses.h"
#include "Runtime/Scripting/Tests/BehaviourWorld.h"
#include "Runtime/Scripting/Tests/ScriptingTestEnvironment.h"
#include "Tests/Support/LogRecorder.h"
#include "scriptrt/Box.h"
#include "scriptrt/Class.h"
#include "scriptrt/String.h"

namespace
{
using Trace = std::vector<std::string>;

CodeScript* ScriptOf(ScriptingClassPtr klass)
{
    CodeScript* script = FindScriptForClass(klass);
    return script != nullptr ? script : CreateCodeScriptForClass(klass);
}

template<class T>
T* Produce()
{
    return static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}

BehaviourTest::Recorder& RecorderOf(CodeBehaviour& behaviour)
{
    return *reinterpret_cast<BehaviourTest::Recorder*>(behaviour.GetInstance());
}

// The behaviour whose callbacks run the faults' actions (one test at a time).
CodeBehaviour* s_Subject = nullptr;
} // namespace

using CodeBehaviourLifeCycle = BehaviourWorld;

TEST_F(CodeBehaviourLifeCycle, AwakeEnableStartThenTheFramePasses)
{
    GameObject& ship = MakeGameObject("Ship");
    CodeBehaviour* behaviour = AddScript(ship, BehaviourTest::Recorder::Class());
    ASSERT_NE(behaviour, nullptr);
    EXPECT_EQ(TakeTrace(), (Trace{"Awake", "OnEnable"}));

    const Trace everyFrame = {"FixedUpdate", "Update", "LateUpdate"};
    struct Step
    {
        const char* label;
        std::function<void()> act;
        Trace expected;
    };
    const Step steps[] = {
        // Start comes in the first delayed-call pass of the frame, before any fixed step.
        {"first frame", [&] { Frame(); }, {"Start", "FixedUpdate", "Update", "LateUpdate"}},
        {"second frame", [&] { Frame(); }, everyFrame},
        {"two fixed steps", [&] { Frame(0.04); }, {"FixedUpdate", "FixedUpdate", "Update", "LateUpdate"}},
        {"disable", [&] { behaviour->SetEnabled(false); }, {"OnDisable"}},
        {"disabled frame", [&] { Frame(); }, {}},
        {"enable: no second Awake or Start", [&] { behaviour->SetEnabled(true); }, {"OnEnable"}},
        {"enabled frame", [&] { Frame(); }, everyFrame},
        {"deactivate", [&] { ship.SetActive(false); }, {"OnDisable"}},
        {"inactive frame", [&] { Frame(); }, {}},
        {"activate", [&] { ship.SetActive(true); }, {"OnEnable"}},
        {"destroy", [&] { DestroyObjectChecked(behaviour, false); }, {"OnDisable", "OnDestroy"}},
        {"after destruction", [&] { Frame(); }, {}},
    };
    for (const Step& step : steps)
    {
        step.act();
        EXPECT_EQ(TakeTrace(), step.expected) << step.label;
    }
}

TEST_F(CodeBehaviourLifeCycle, DestroyingTheGameObjectGivesOnDisableThenOnDestroy)
{
    GameObject& ship = MakeGameObject("Ship");
    AddScript(ship, BehaviourTest::Recorder::Class());
    Frame();
    TakeTrace();
    DestroyObjectChecked(&ship, false);
    EXPECT_EQ(TakeTrace(), (Trace{"OnDisable", "OnDestroy"}));
    Frame();
    EXPECT_EQ(TakeTrace(), Trace{});
}

TEST_F(CodeBehaviourLifeCycle, EdgeCases)
{
    struct Case
    {
        const char* label;
        ScriptingClassPtr klass;
        std::function<void()> faults;
        Trace atAddition;
        Trace firstFrame;
        bool enabledAfter;
    };
    const Case cases[] = {
        {"Start alone comes through the delayed start", BehaviourTest::Starter::Class(), [] {}, {}, {"Start"}, true},
        // Awake has run, so leaving the managers gives OnDisable.
        {"disabled in its own Awake: no OnEnable, no frame callbacks",
         BehaviourTest::Recorder::Class(),
         [] { BehaviourTest::GetFaults().inAwake = [] { s_Subject->SetEnabled(false); }; },
         {"Awake", "OnDisable"},
         {},
         false},
        {"an exception in Awake disables the behaviour",
         BehaviourTest::Recorder::Class(),
         [] { BehaviourTest::GetFaults().throwInAwake = true; },
         {"Awake", "OnDisable"},
         {},
         false},
        {"a callback that destroys its game object ends the sequence",
         BehaviourTest::Recorder::Class(),
         [] {
             BehaviourTest::GetFaults().inAwake = [] { DestroyObjectChecked(s_Subject->GetGameObjectPtr(), false); };
         },
         {"Awake", "OnDisable", "OnDestroy"},
         {},
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        BehaviourTest::ResetFaults();
        c.faults();
        GameObject& ship = MakeGameObject("Ship");
        const int32_t shipID = ship.GetInstanceID();
        // The behaviour is known before its script runs: produced, then bound and added.
        CodeBehaviour* behaviour = Produce<CodeBehaviour>();
        s_Subject = behaviour;
        const int32_t id = behaviour->GetInstanceID();
        behaviour->SetEnabled(false);
        ship.AddComponentInternal(behaviour);
        behaviour->SetScriptWithClass(c.klass, nullptr);
        behaviour->SetEnabled(true);
        EXPECT_EQ(TakeTrace(), c.atAddition);
        Frame();
        EXPECT_EQ(TakeTrace(), c.firstFrame);
        if (Object::IDToPointer(id) != nullptr)
        {
            EXPECT_EQ(behaviour->GetEnabled(), c.enabledAfter);
        }
        if (Object* left = Object::IDToPointer(shipID))
            DestroyObjectChecked(left, false);
        TakeTrace();
    }
    s_Subject = nullptr;
}

TEST_F(CodeBehaviourLifeCycle, ADisabledBehaviourLoadedOnAnActiveObjectGetsAwakeOnly)
{
    GameObject& ship = MakeGameObject("Ship");
    CodeBehaviour* behaviour = Produce<CodeBehaviour>();
    behaviour->SetEnabled(false);
    ship.AddComponentInternal(behaviour);
    behaviour->SetScriptWithClass(BehaviourTest::Recorder::Class(), nullptr);
    behaviour->AwakeAfterLoad(kAwakeFromLoadDefault);
    EXPECT_EQ(TakeTrace(), Trace{"Awake"});
    Frame();
    EXPECT_EQ(TakeTrace(), Trace{});
    EXPECT_FALSE(behaviour->IsAddedToManager());
}

TEST_F(CodeBehaviourLifeCycle, AnExceptionInUpdateIsLoggedAgainstTheBehaviourAndUpdateRunsAgain)
{
    GameObject& ship = MakeGameObject("Ship");
    CodeBehaviour* behaviour = AddScript(ship, BehaviourTest::Recorder::Class());
    BehaviourTest::GetFaults().throwInUpdate = true;
    LogRecorder log;
    Frame();
    Frame();
    EXPECT_EQ(RecorderOf(*behaviour).updates, 2);
    EXPECT_EQ(log.Count(kLogTypeException, "update failed"), 2u);
}

TEST_F(CodeBehaviourLifeCycle, DestroyingFromInsideItsOwnDestructionIsRefused)
{
    GameObject& ship = MakeGameObject("Ship");
    s_Subject = AddScript(ship, BehaviourTest::Recorder::Class());
    BehaviourTest::GetFaults().inOnDestroy = [] { DestroyObjectChecked(s_Subject, false); };
    LogRecorder log;
    s_Subject->WillDestroy();
    s_Subject->WillDestroy();
    EXPECT_EQ(
        log.Count(kLogTypeError,
                  "DestroyImmediate should not be called on the same game object when destroying a CodeBehaviour"),
        1u);
    s_Subject = nullptr;
}

// ---- Binding ------------------------------------------------------------------------------

using CodeBehaviourBinding = BehaviourWorld;

TEST_F(CodeBehaviourBinding, AbstractClassesGiveNoInstance)
{
    GameObject& ship = MakeGameObject("Ship");
    CodeBehaviour* behaviour = Produce<CodeBehaviour>();
    ship.AddComponentInternal(behaviour);
    LogRecorder log;
    behaviour->SetScript(PPtr<CodeScript>(ScriptOf(BehaviourTest::AbstractTurret::Class())), nullptr);
    EXPECT_FALSE(behaviour->HasInstance());
    EXPECT_EQ(
        log.Count(kLogTypeWarning,
                  "The class named 'BehaviourTest.AbstractTurret' is abstract. The script class can't be abstract!"),
        1u);
}

TEST_F(CodeBehaviourBinding, TheSameScriptAgainKeepsTheInstance)
{
    GameObject& ship = MakeGameObject("Ship");
    CodeBehaviour* behaviour = AddScript(ship, BehaviourTest::Recorder::Class());
    ScriptingObjectPtr first = behaviour->GetInstance();
    ASSERT_NE(first, nullptr);
    behaviour->SetScript(behaviour->GetScript(), nullptr);
    EXPECT_EQ(behaviour->GetInstance(), first);
    EXPECT_EQ(TakeTrace(), (Trace{"Awake", "OnEnable"})); // nothing was rebuilt
}

TEST_F(CodeBehaviourBinding, BehavioursAndScriptableObjectsKeepToTheirKind)
{
    GameObject& ship = MakeGameObject("Ship");
    CodeBehaviour* attached = Produce<CodeBehaviour>();
    ship.AddComponentInternal(attached);
    attached->SetScript(PPtr<CodeScript>(ScriptOf(BehaviourTest::Settings::Class())), nullptr);
    EXPECT_FALSE(attached->HasInstance());
    EXPECT_TRUE(attached->GetScript().IsNull());

    CodeBehaviour* free = Produce<CodeBehaviour>();
    free->SetScript(PPtr<CodeScript>(ScriptOf(BehaviourTest::Settings::Class())), nullptr);
    ASSERT_TRUE(free->HasInstance());
    EXPECT_TRUE(free->IsScriptableObjectKind());
    const ScriptingObjectPtr settings = free->GetInstance();
    free->SetScript(PPtr<CodeScript>(ScriptOf(BehaviourTest::Recorder::Class())), nullptr);
    EXPECT_TRUE(free->GetScript().IsNull()); // refused: it keeps no script
    EXPECT_NE(free->GetInstance(), settings);
    Object::Destroy(free);
}

TEST_F(CodeBehaviourBinding, AThrowingConstructorIsLoggedAndTheBindingStays)
{
    GameObject& ship = MakeGameObject("Ship");
    CodeBehaviour* behaviour = Produce<CodeBehaviour>();
    ship.AddComponentInternal(behaviour);
    LogRecorder log;
    behaviour->SetScript(PPtr<CodeScript>(ScriptOf(BehaviourTest::FaultyConstructor::Class())), nullptr);
    ASSERT_TRUE(behaviour->HasInstance());
    EXPECT_EQ(ScriptingObjectGetCachedPtr(behaviour->GetInstance()), behaviour);
    EXPECT_EQ(reinterpret_cast<BehaviourTest::FaultyConstructor*>(behaviour->GetInstance())->value, 9);
    EXPECT_EQ(log.Count(kLogTypeException, "constructor failed"), 1u);
}

TEST_F(CodeBehaviourBinding, MissingScriptsAndClassesGiveNoInstance)
{
    GameObject& ship = MakeGameObject("Ship");
    CodeBehaviour* behaviour = Produce<CodeBehaviour>();
    ship.AddComponentInternal(behaviour);
    LogRecorder log;
    behaviour->SetScript(PPtr<CodeScript>(987654), nullptr); // names nothing
    EXPECT_FALSE(behaviour->HasInstance());
    behaviour->SetScript(PPtr<CodeScript>(987654), nullptr); // the same again: the missing-script warning
    EXPECT_EQ(log.Count(kLogTypeWarning, "The referenced script on this Behaviour (Game Object 'Ship') is missing!"),
              1u);

    CodeScript* ghost = Produce<CodeScript>();
    ghost->Init(EngineString(), "Ghost", "Game", kTestAssembly, false);
    ghost->RebindClass();
    behaviour->SetScript(PPtr<CodeScript>(ghost), nullptr);
    EXPECT_FALSE(behaviour->HasInstance());
    EXPECT_EQ(behaviour->GetScriptType(), kScriptTypeClassNotFound);
    behaviour->SetScript(PPtr<CodeScript>(), nullptr);
    Object::Destroy(ghost);
}

// ---- Calls by name ------------------------------------------------------------------------

using CodeBehaviourInvoke = BehaviourWorld;

TEST_F(CodeBehaviourInvoke, OneArgumentIsConvertedToTheParameter)
{
    GameObject& ship = MakeGameObject("Ship");
    CodeBehaviour* target = AddScript(ship, BehaviourTest::Target::Class());
    ASSERT_NE(target, nullptr);
    ScriptingClassPtr klass = target->GetClass();
    ScriptingObjectPtr self = target->GetInstance();
    const double d = 7.9;
    const float f = -2.5f;
    const int32_t i = 3;
    auto klassOf = [](ScriptingClassPtr info) { return info; };
    ScriptingObjectPtr boxedDouble = ScriptingValueBox(klassOf(scriptrt::Core().doubleClass), &d);
    ScriptingObjectPtr boxedFloat = ScriptingValueBox(klassOf(scriptrt::Core().single), &f);
    ScriptingObjectPtr boxedInt = ScriptingValueBox(klassOf(scriptrt::Core().int32), &i);
    ScriptingObjectPtr text = ScriptingStringNew("hello");
    struct Case
    {
        const char* method;
        ScriptingObjectPtr argument;
        std::string expected; // trace entry, or empty for no call
    };
    const Case cases[] = {
        {"TakeInt", boxedDouble, "int:7"}, // truncated toward zero
        {"TakeInt", boxedFloat, "int:-2"},
        {"TakeInt", boxedInt, "int:3"},
        {"TakeFloat", boxedDouble, "float:7.900000"},
        {"TakeFloat", boxedInt, "float:3.000000"},
        {"TakeDouble", boxedFloat, "double:-2.500000"},
        {"TakeLong", boxedInt, "long:3"}, // through SetupCoroutine.InvokeMember
        {"TakeString", text, "string:hello"},
        {"TakeObject", boxedInt, "object:set"},
        {"TakeTarget", self, "target:set"},
        {"NoArguments", boxedInt, "none"}, // the argument is dropped
    };
    for (const Case& c : cases)
    {
        ScriptingExceptionPtr exception = nullptr;
        InvokeMethodWithArgument(*target, ScriptingClassFindMethod(klass, c.method, -1), c.argument, &exception);
        EXPECT_EQ(exception, nullptr) << c.method;
        EXPECT_EQ(TakeTrace(), (Trace{c.expected})) << c.method;
    }
    TakeTrace();

    LogRecorder log;
    ScriptingExceptionPtr exception = nullptr;
    EXPECT_EQ(InvokeMethodWithArgument(*target, ScriptingClassFindMethod(klass, "TakeInt", -1), nullptr, &exception),
              nullptr);
    EXPECT_EQ(InvokeMethodWithArgument(*target, ScriptingClassFindMethod(klass, "TakeTwo", -1), boxedInt, &exception),
              nullptr);
    EXPECT_EQ(TakeTrace(), Trace{});
    EXPECT_EQ(log.Count(kLogTypeError, "Failed to call function TakeInt of class Target\nCalling function TakeInt with "
                                       "no parameters but the function requires 1."),
              1u);
    EXPECT_EQ(log.Count(kLogTypeError, "Failed to call function TakeTwo of class Target\nCalling function TakeTwo with "
                                       "1 parameter but the function requires 2."),
              1u);
}

TEST_F(CodeBehaviourInvoke, AMethodReturningAnEnumeratorStartsACoroutine)
{
    GameObject& ship = MakeGameObject("Ship");
    CodeBehaviour* target = AddScript(ship, BehaviourTest::Target::Class());
    ScriptingMethodPtr ticks = ScriptingClassFindMethod(target->GetClass(), "Ticks", -1);
    Coroutine* coroutine = InvokeMethodAndStartCoroutine(*target, ticks, nullptr);
    ASSERT_NE(coroutine, nullptr);
    EXPECT_EQ(TakeTrace(), Trace{"tick:0"});
    Frame();
    EXPECT_EQ(TakeTrace(), Trace{"tick:1"});
    EXPECT_EQ(InvokeMethodAndStartCoroutine(*target, ScriptingClassFindMethod(target->GetClass(), "NoArguments", -1),
                                            nullptr),
              nullptr);
    EXPECT_EQ(TakeTrace(), Trace{"none"});
}

TEST_F(CodeBehaviourInvoke, EngineMessagesReachTheScript)
{
    GameObject& ship = MakeGameObject("Ship");
    CodeBehaviour* target = AddScript(ship, BehaviourTest::Target::Class());
    GameObject& other = MakeGameObject("Other");
    CodeBehaviour* recorder = AddScript(other, BehaviourTest::Recorder::Class());
    const int32_t hit = GetMessageHandler().MessageNameToID("OnControllerColliderHit");
    const int32_t jointBreak = GetMessageHandler().MessageNameToID("OnJointBreak");
    ASSERT_GE(hit, 0);
    ASSERT_GE(jointBreak, 0);
    EXPECT_TRUE(target->WillHandleMessage(hit));
    EXPECT_FALSE(recorder->WillHandleMessage(hit));
    TakeTrace();

    MessageData object;
    object.scriptObject = target->GetInstance();
    target->HandleMessage(hit, object);
    EXPECT_EQ(TakeTrace(), Trace{"hit:set"});

    LogRecorder log;
    object.scriptObject = recorder->GetInstance();
    target->HandleMessage(hit, object);
    EXPECT_EQ(TakeTrace(), Trace{});
    EXPECT_EQ(log.Count(kLogTypeError, "OnControllerColliderHit couldn't be called because the expected parameter "
                                       "Target doesn't match Recorder."),
              1u);

    MessageData force;
    force.SetFloat(12.0f);
    target->HandleMessage(jointBreak, force);
    EXPECT_EQ(TakeTrace(), Trace{"break:12"});
    // Through the game object, as the engine sends it: the start-up resolved the handlers.
    force.SetFloat(7.0f);
    ship.SendMessageAny(kOnJointBreak, force);
    EXPECT_EQ(TakeTrace(), Trace{"break:7"});
    Frame(); // the recorder's callbacks and, in the update pass's delayed calls, both coroutines
    EXPECT_EQ(TakeTrace(), (Trace{"Start", "FixedUpdate", "Update", "break:done", "break:done", "LateUpdate"}));
}

namespace
{
// The supported-message bits worked out from the behaviour's message methods one by one.
uint32_t BitsFromMessages(const CodeBehaviour& behaviour)
{
    auto has = [&](const MessageIdentifier& message) {
        return message.messageID >= 0 && behaviour.WillHandleMessage(message.messageID);
    };
    uint32_t bits = 0;
    bits |= has(kOnCollisionStay) ? 1u : 0u;
    bits |= has(kOnCollisionEnter) || has(kOnCollisionExit) ? 2u : 0u;
    bits |= has(kOnWillRenderObject) ? 16u : 0u;
    bits |= has(kOnAnimatorMove) ? 64u : 0u;
    bits |= has(kOnAnimatorIK) ? 128u : 0u;
    bits |= has(kOnCollisionEnter2D) || has(kOnCollisionExit2D) || has(kOnCollisionStay2D) ? 256u : 0u;
    bits |= has(kOnTriggerStay) ? 512u : 0u;
    return bits;
}

// What a game object's components answer now, asked one by one.
uint32_t AskedAfresh(GameObject& gameObject)
{
    uint32_t mask = 0;
    for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
        mask |= gameObject.GetComponentAtIndex(i).GetSupportedMessages();
    return mask;
}
} // namespace

// A behaviour's supported messages are its class's, asked again and again (every activation),
// and follow the behaviour to another class and back; the game object's mask follows too.
TEST_F(CodeBehaviourInvoke, SupportedMessagesAreTheBoundClasss)
{
    struct Case
    {
        const char* label;
        ScriptingClassPtr klass;
        uint32_t bits;
    };
    const Case cases[] = {
        {"Recorder", BehaviourTest::Recorder::Class(), 0u},
        {"Bumper", BehaviourTest::Bumper::Class(), 2u | 512u},
        {"Grinder", BehaviourTest::Grinder::Class(), 1u | 16u | 128u},
        {"Skimmer", BehaviourTest::Skimmer::Class(), 2u | 64u | 256u},
        {"Recorder again", BehaviourTest::Recorder::Class(), 0u},
        {"Bumper again", BehaviourTest::Bumper::Class(), 2u | 512u},
    };
    GameObject& rebound = MakeGameObject("Rebound");
    CodeBehaviour* moving = Produce<CodeBehaviour>();
    rebound.AddComponentInternal(moving);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        GameObject& ship = MakeGameObject("Ship");
        CodeBehaviour* behaviour = AddScript(ship, c.klass);
        ASSERT_NE(behaviour, nullptr);
        EXPECT_EQ(BitsFromMessages(*behaviour), c.bits);
        EXPECT_EQ(behaviour->GetSupportedMessages(), c.bits);
        EXPECT_EQ(behaviour->GetSupportedMessages(), c.bits);
        EXPECT_EQ(ship.GetSupportedMessages() & ~8u, c.bits);
        ship.SetActive(false);
        ship.SetActive(true);
        EXPECT_EQ(ship.GetSupportedMessages() & ~8u, c.bits);

        // One behaviour bound to each class in turn; the game object's kept mask follows it, as
        // the components asked afresh answer.
        moving->SetScriptWithClass(c.klass, nullptr);
        EXPECT_EQ(moving->GetSupportedMessages(), c.bits);
        rebound.UpdateSupportedMessages();
        EXPECT_EQ(rebound.GetSupportedMessages() & ~8u, c.bits);
        EXPECT_EQ(rebound.GetSupportedMessages(), AskedAfresh(rebound));
        // Switched off and on, a behaviour's messages stay; so does the mask a wake-up keeps.
        moving->SetEnabled(false);
        rebound.UpdateSupportedMessages();
        EXPECT_EQ(rebound.GetSupportedMessages() & ~8u, c.bits);
        moving->SetEnabled(true);
        rebound.SetActive(false);
        rebound.SetActive(true);
        EXPECT_EQ(rebound.GetSupportedMessages() & ~8u, c.bits);
        EXPECT_EQ(rebound.GetSupportedMessages(), AskedAfresh(rebound));
    }
    // Without its instance a behaviour supports nothing, whatever it answered before.
    moving->ReleaseScriptInstance();
    EXPECT_EQ(moving->GetSupportedMessages(), 0u);
    rebound.UpdateSupportedMessages();
    EXPECT_EQ(rebound.GetSupportedMessages() & ~8u, 0u);
    EXPECT_EQ(rebound.GetSupportedMessages(), AskedAfresh(rebound));

    // A behaviour taken off its game object no longer counts.
    GameObject& carrier = MakeGameObject("Carrier");
    CodeBehaviour* bumper = AddScript(carrier, BehaviourTest::Bumper::Class());
    ASSERT_NE(bumper, nullptr);
    EXPECT_EQ(carrier.GetSupportedMessages() & ~8u, 2u | 512u);
    carrier.RemoveComponentAtIndex(carrier.GetComponentIndex(bumper));
    EXPECT_EQ(carrier.GetSupportedMessages() & ~8u, 0u);
    EXPECT_EQ(carrier.GetSupportedMessages(), AskedAfresh(carrier));
    TakeTrace();
}

// Whether an object is a script behaviour (asked for each one an activation sorts) comes from a
// class record found once per registry state: it agrees with the class map asked afresh, also
// after another registry changed the generation.
TEST_F(CodeBehaviourInvoke, ScriptBehaviourTestAgreesWithTheClassMap)
{
    GameObject& ship = MakeGameObject("Ship");
    CodeBehaviour* behaviour = AddScript(ship, BehaviourTest::Recorder::Class());
    ASSERT_NE(behaviour, nullptr);
    Object* objects[] = {behaviour, &ship, ship.GetTransformComponent()};
    auto afresh = [](Object* object) {
        const RTTI* type = TypeManager::Get().ClassIDToRTTI(114);
        return type != nullptr && RTTI::IsDerivedFrom(object->GetType(), type);
    };
    for (int32_t round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        for (Object* object : objects)
            EXPECT_EQ(IsCodeBehaviourObject(object), afresh(object)) << object->GetClassName();
        TypeManager other;
        other.InitializeAllTypes();
    }
    EXPECT_TRUE(IsCodeBehaviourObject(behaviour));
    EXPECT_FALSE(IsCodeBehaviourObject(&ship));
    EXPECT_FALSE(IsCodeBehaviourObject(nullptr));
    TakeTrace();
}

// ---- Loading, unloading and reset ---------------------------------------------------------

namespace
{
// A behaviour without game object, as scriptable objects and state machine behaviours are.
CodeBehaviour* Loose(ScriptingClassPtr klass, bool enabled = true, bool persistent = false)
{
    CodeBehaviour* behaviour = Produce<CodeBehaviour>();
    behaviour->SetEnabled(enabled);
    behaviour->SetScript(PPtr<CodeScript>(ScriptOf(klass)), nullptr);
    behaviour->SetIsPersistent(persistent);
    return behaviour;
}

void Drop(CodeBehaviour* behaviour)
{
    behaviour->SetIsPersistent(false);
    Object::Destroy(behaviour);
}
} // namespace

using CodeBehaviourLoading = BehaviourWorld;

TEST_F(CodeBehaviourLoading, AfterLoadScriptableObjectsAndStateMachineBehavioursWakeByTheirCase)
{
    using BehaviourTest::Journal;
    using BehaviourTest::JournalCopy;
    using BehaviourTest::Machine;
    using BehaviourTest::Recorder;
    using BehaviourTest::SharedMachine;
    struct Case
    {
        const char* label;
        ScriptingClassPtr klass;
        bool enabled;
        bool persistent;
        Trace expected;
    };
    const Case cases[] = {
        {"scriptable object", Journal::Class(), true, false, {"journal:Awake", "journal:OnEnable"}},
        {"scriptable object stored disabled", Journal::Class(), false, false, {"journal:Awake", "journal:OnEnable"}},
        {"machine made at run time", Machine::Class(), true, false, {"machine:Awake", "machine:OnEnable"}},
        {"machine made at run time, disabled", Machine::Class(), false, false, {}},
        {"machine of a file", Machine::Class(), true, true, {}},
        {"shared machine of a file", SharedMachine::Class(), true, true, {"machine:Awake", "machine:OnEnable"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        CodeBehaviour* behaviour = Loose(c.klass, c.enabled, c.persistent);
        ASSERT_TRUE(behaviour->HasInstance());
        TakeTrace();
        behaviour->AwakeAfterLoad(kAwakeFromLoadDefault);
        EXPECT_EQ(TakeTrace(), c.expected);
        behaviour->AwakeAfterLoad(kAwakeFromLoadDefault); // Awake once only
        EXPECT_EQ(TakeTrace(), Trace{});
        Drop(behaviour);
        TakeTrace();
    }
}

TEST_F(CodeBehaviourLoading, PrepareForUnloadDisablesScriptableObjectsAndSharedOrMadeMachines)
{
    using BehaviourTest::Journal;
    using BehaviourTest::JournalCopy;
    using BehaviourTest::Machine;
    using BehaviourTest::Recorder;
    using BehaviourTest::SharedMachine;
    GameObject& ship = MakeGameObject("Ship");
    CodeBehaviour* attached = AddScript(ship, Recorder::Class());
    TakeTrace();
    EXPECT_TRUE(attached->PrepareForUnload());
    EXPECT_EQ(TakeTrace(), Trace{}) << "a behaviour of a game object";

    CodeBehaviour* empty = Produce<CodeBehaviour>();
    EXPECT_TRUE(empty->PrepareForUnload()) << "no script";
    Object::Destroy(empty);

    struct Case
    {
        const char* label;
        ScriptingClassPtr klass;
        bool persistent;
        Trace expected;
    };
    const Case cases[] = {
        {"scriptable object", Journal::Class(), false, {"journal:OnDisable"}},
        {"machine made at run time", Machine::Class(), false, {"machine:OnDisable"}},
        {"machine of a file", Machine::Class(), true, {}},
        {"shared machine of a file", SharedMachine::Class(), true, {"machine:OnDisable"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        CodeBehaviour* behaviour = Loose(c.klass, true, c.persistent);
        TakeTrace();
        EXPECT_TRUE(behaviour->PrepareForUnload());
        EXPECT_EQ(TakeTrace(), c.expected);
        Drop(behaviour);
        TakeTrace();
    }

    // A script that destroys its object in OnDisable: the answer says the instance is gone.
    s_Subject = Loose(Journal::Class());
    const int32_t id = s_Subject->GetInstanceID();
    Journal::s_InOnDisable = [] {
        Journal::s_InOnDisable = nullptr;
        Object::Destroy(s_Subject);
    };
    EXPECT_FALSE(s_Subject->PrepareForUnload());
    EXPECT_EQ(Object::IDToPointer(id), nullptr);
    Journal::s_InOnDisable = nullptr;
    s_Subject = nullptr;
}

TEST_F(CodeBehaviourLoading, CallByNameFindsParameterlessMethodsThroughTheBases)
{
    using BehaviourTest::Journal;
    using BehaviourTest::JournalCopy;
    using BehaviourTest::Machine;
    using BehaviourTest::Recorder;
    using BehaviourTest::SharedMachine;
    CodeBehaviour* copy = Loose(JournalCopy::Class());
    TakeTrace();
    // The player always plays: Reset is for the editing world only.
    copy->ResetWithScripts();
    EXPECT_EQ(TakeTrace(), Trace{});

    struct Case
    {
        const char* name;
        bool found;
        Trace expected;
    };
    const Case cases[] = {
        {"Reset", true, {"journal:Reset"}}, // declared by the base class
        {"Note", false, {}},                // takes a parameter
        {"Missing", false, {}},
        {nullptr, false, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name != nullptr ? c.name : "(null)");
        EXPECT_EQ(copy->CallByName(c.name), c.found);
        EXPECT_EQ(TakeTrace(), c.expected);
    }
    Drop(copy);
}
