// Persistent events against live engine objects: stored listeners by mode, the order of stored
// and runtime listeners, destroyed targets, removal, argument checks, exceptions, the stored
// form's type names, a clone round trip, and SetupCoroutine.InvokeMember.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/CloneObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Scripting/CodeBehaviour.h"
#include "Runtime/Scripting/Serialization/ScriptFieldCommandList.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTreeReadTransfer.h"
#include "ScriptAPI/Events/PersistentEvent.h"
#include "ScriptAPI/Events/Tests/EventTestClasses.h"
#include "ScriptAPI/JsonUtility.h"
#include "ScriptAPI/SetupCoroutine.h"
#include "Tests/Support/EngineTestEnvironment.h"
#include "scriptrt/Delegate.h"
#include "scriptrt/Reflection.h"
#include "scriptrt/String.h"

namespace
{
using namespace QuellinEngine::Events;
using EventTest::TakeTrace;
using scriptrt::Ref;
using Trace = std::vector<std::string>;

EngineStartupOptions Options()
{
    EngineStartupOptions options = EngineStartupOptions::ScriptingWithGameImages();
    return options;
}
const testing::Environment* const s_Engine = AddEngineTestEnvironment(Options());

Ref<System::String> S(const char* text)
{
    return System::String::FromUTF8(text);
}

class PersistentEvents : public testing::Test
{
protected:
    void SetUp() override { TakeTrace(); }
    void TearDown() override
    {
        for (int32_t id : gameObjects)
            if (Object* o = Object::IDToPointer(id))
                DestroyObjectChecked(o, true);
        TakeTrace();
    }

    // A behaviour of script class T on a new game object.
    template<class T>
    Ref<T> Make(const char* name)
    {
        GameObject* go = CreateGameObjectWithTransform(name);
        gameObjects.push_back(go->GetInstanceID());
        auto* behaviour = static_cast<CodeBehaviour*>(
            Object::Produce(TypeOf<CodeBehaviour>(), 0, kMemBaseObject, kCreateObjectDefault));
        go->AddComponentInternal(behaviour);
        behaviour->SetScriptWithClass(reinterpret_cast<ScriptingClassPtr>(T::Class()), nullptr);
        return Ref<T>(reinterpret_cast<T*>(behaviour->GetInstance()));
    }

    static Ref<SerializedListener> Stored(Ref<QuellinEngine::Object> target, const char* method,
                                          SerializedListenerMode mode,
                                          ListenerCallState state = ListenerCallState::RuntimeOnly)
    {
        auto listener = SerializedListener::New();
        listener->Set(target, S(method), mode, state);
        return listener;
    }
    static void AddStored(const Ref<PersistentEventBase>& event, const Ref<SerializedListener>& listener)
    {
        event->get_persistentListeners()->get_listeners()->Add(listener);
        event->DirtySerializedListeners();
    }

    std::vector<int32_t> gameObjects;
};

TEST_F(PersistentEvents, StoredIntListenerRunsBeforeTheRuntimeOneAndTheArgumentArrayIsReused)
{
    auto turret = Make<Game::Turret>("Turret");
    auto listener = Game::Listener::New();
    auto event = PersistentEvent1<int32_t>::New();
    auto stored = Stored(turret, "Fire", SerializedListenerMode::Int);
    stored->get_arguments()->set_intArgument(5);
    AddStored(event, stored);
    event->AddListener(scriptrt::Bind<&Game::Listener::Hear>(listener));

    event->Invoke(7);
    EXPECT_EQ(TakeTrace(), (Trace{"Fire(5)", "Hear(7)"}));

    // One argument array for every invocation, holding the latest value.
    auto field = System::Type::GetType(S("QuellinEngine.Events.PersistentEvent`1"));
    auto arrayField = event->GetType()->GetField(S("m_InvokeArray"), System::Reflection::BindingFlags(36));
    ASSERT_TRUE(arrayField);
    auto first = arrayField->GetValue(event);
    event->Invoke(9);
    EXPECT_EQ(TakeTrace(), (Trace{"Fire(5)", "Hear(9)"}));
    EXPECT_EQ(arrayField->GetValue(event).object(), first.object());
    auto array = scriptrt::Cast<scriptrt::Array<Ref<System::Object>>>(first);
    EXPECT_EQ(scriptrt::Unbox<int32_t>((*array)[0]), 9);
    (void)field;
}

TEST_F(PersistentEvents, StoredListenersByModeAndMethod)
{
    auto turret = Make<Game::Turret>("Turret");
    auto other = Make<Game::Turret>("Other");
    auto alarm = Make<Game::Alarm>("Alarm");
    struct Case
    {
        const char* method;
        int32_t mode;
        std::string expected; // empty: skipped
        ListenerCallState state = ListenerCallState::RuntimeOnly;
    };
    const Case cases[] = {
        {"Fire", 0, "Fire(7)"},      // the event's own argument
        {"Fire", 3, "Fire(3)"},      // the stored int
        {"Aim", 4, "Aim(2.500000)"}, // the stored float
        {"Say", 5, "Say(hi)"},       // the stored string
        {"Arm", 6, "Arm(true)"},     // the stored bool
        {"Reload", 1, "Reload"},     // declared on the base class
        {"Prime", 1, "Prime"},       // a base's private method, found on that base
        {"Salute", 1, ""},           // static: never
        {"OnlyInt", 1, ""},          // Void mode, only an int overload
        {"OnlyFloat", 3, ""},        // Int mode, only a float overload
        {"Missing", 1, ""},          // no such method
        {"", 1, ""},                 // no name
        {"Fire", 3, "", ListenerCallState::Off},
        {"Fire", 3, "Fire(3)", ListenerCallState::Always},
        {"Fire", 7, ""}, // modes outside 0..6 are inert
        {"Fire", -1, ""},
    };
    for (const Case& c : cases)
    {
        auto event = PersistentEvent1<int32_t>::New();
        auto stored = Stored(turret, c.method, SerializedListenerMode(c.mode), c.state);
        stored->get_arguments()->set_intArgument(3);
        stored->get_arguments()->set_floatArgument(2.5f);
        stored->get_arguments()->set_stringArgument(S("hi"));
        stored->get_arguments()->set_boolArgument(true);
        AddStored(event, stored);
        event->Invoke(7);
        Trace expected;
        if (!c.expected.empty())
            expected.push_back(c.expected);
        EXPECT_EQ(TakeTrace(), expected) << c.method << " mode " << c.mode;
    }

    // Object mode: the stored object when it is of the stored type, else null.
    struct ObjectCase
    {
        Ref<QuellinEngine::Object> argument;
        const char* typeName;
        std::string expected;
    };
    const ObjectCase objectCases[] = {
        {other, "Game.Turret, Assembly-CSharp", "Equip(part)"},
        {other, "Game.Turret, Assembly-CSharp, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null", "Equip(part)"},
        {alarm, "Game.Turret, Assembly-CSharp", "Equip(null)"}, // wrong class: null
        {nullptr, "Game.Turret, Assembly-CSharp", "Equip(null)"},
        {other, "Game.NoSuchType, Assembly-CSharp", ""}, // falls back to QuellinEngine.Object: no Equip(Object)
    };
    for (const ObjectCase& c : objectCases)
    {
        auto event = PersistentEvent::New();
        auto stored = Stored(turret, "Equip", SerializedListenerMode::Object);
        stored->get_arguments()->SetObjectArgument(c.argument, S(c.typeName));
        AddStored(event, stored);
        event->Invoke();
        Trace expected;
        if (!c.expected.empty())
            expected.push_back(c.expected);
        EXPECT_EQ(TakeTrace(), expected) << c.typeName;
    }
}

TEST_F(PersistentEvents, ADestroyedTargetIsSkippedSilently)
{
    auto turret = Make<Game::Turret>("Turret");
    auto alarm = Make<Game::Alarm>("Alarm");
    auto event = PersistentEvent::New();
    AddStored(event, Stored(turret, "Reload", SerializedListenerMode::Void));
    AddStored(event, Stored(alarm, "Ring", SerializedListenerMode::Void));
    event->Invoke();
    EXPECT_EQ(TakeTrace(), (Trace{"Reload", "Ring"}));

    DestroyObjectChecked(Object::IDToPointer(gameObjects[0]), true);
    ASSERT_TRUE(turret == nullptr) << "the destroyed behaviour's script object counts as null";
    event->Invoke(); // built calls: skipped by the target test
    EXPECT_EQ(TakeTrace(), (Trace{"Ring"}));
    event->DirtySerializedListeners();
    event->Invoke(); // rebuilt: the listener is no longer valid
    EXPECT_EQ(TakeTrace(), (Trace{"Ring"}));
}

TEST_F(PersistentEvents, TypedEventsSkipDestroyedTargetsAndFeedOtherCallsTheCurrentValue)
{
    auto turret = Make<Game::Turret>("Turret");
    auto listener = Game::Listener::New();
    auto event = PersistentEvent1<int32_t>::New();
    AddStored(event, Stored(turret, "Fire", SerializedListenerMode::EventDefined));
    event->AddListener(scriptrt::Bind<&Game::Turret::Fire>(turret));
    event->AddListener(scriptrt::Bind<&Game::Listener::Hear>(listener));
    event->Invoke(3);
    EXPECT_EQ(TakeTrace(), (Trace{"Fire(3)", "Fire(3)", "Hear(3)"}));

    // The same built calls once the behaviour is gone: both of its calls are skipped each time.
    DestroyObjectChecked(Object::IDToPointer(gameObjects[0]), true);
    for (int32_t value : {4, 5})
    {
        event->Invoke(value);
        EXPECT_EQ(TakeTrace(), (Trace{"Hear(" + std::to_string(value) + ")"}));
    }

    // A call of a class of its own between typed ones gets the value of this invocation, boxed in
    // the event's argument array.
    auto mixed = PersistentEvent1<int32_t>::New();
    auto other = Game::Listener::New();
    auto stored = Stored(Make<Game::Turret>("Second"), "Fire", SerializedListenerMode::Int);
    stored->get_arguments()->set_intArgument(8);
    AddStored(mixed, stored);
    mixed->AddListener(scriptrt::Bind<&Game::Listener::Hear>(other));
    auto arrayField = mixed->GetType()->GetField(S("m_InvokeArray"), System::Reflection::BindingFlags(36));
    ASSERT_TRUE(arrayField);
    for (int32_t value : {1, 2})
    {
        mixed->Invoke(value);
        EXPECT_EQ(TakeTrace(), (Trace{"Fire(8)", "Hear(" + std::to_string(value) + ")"}));
        auto array = scriptrt::Cast<scriptrt::Array<Ref<System::Object>>>(arrayField->GetValue(mixed));
        EXPECT_EQ(scriptrt::Unbox<int32_t>((*array)[0]), value);
    }
}

TEST_F(PersistentEvents, RemovingListeners)
{
    auto listener = Game::Listener::New();
    auto event = PersistentEvent1<int32_t>::New();
    Ref<EventAction1<int32_t>> hear = scriptrt::Bind<&Game::Listener::Hear>(listener);
    event->AddListener(hear);
    event->AddListener(hear);
    event->Invoke(1);
    EXPECT_EQ(TakeTrace(), (Trace{"Hear(1)", "Hear(1)"}));
    event->RemoveListener(hear); // both entries
    event->Invoke(2);
    EXPECT_EQ(TakeTrace(), Trace{});

    // A listener that removes itself: the current walk goes on, the next one skips it.
    listener->source = event;
    auto other = Game::Listener::New();
    event->AddListener(scriptrt::Bind<&Game::Listener::Hear>(listener));
    event->AddListener(scriptrt::Bind<&Game::Listener::Hear>(other));
    event->Invoke(3);
    EXPECT_EQ(TakeTrace(), (Trace{"Hear(3)", "Hear(3)"}));
    event->Invoke(4);
    EXPECT_EQ(TakeTrace(), (Trace{"Hear(4)"}));

    // An invocation from inside a listener that added another: the nested one rebuilds the list,
    // and the outer walk goes on by index over the rebuilt list; both walks share the event's one
    // argument array, so the outer one passes the nested call's value from then on.
    auto nestEvent = PersistentEvent1<int32_t>::New();
    auto nester = Game::Listener::New();
    auto second = Game::Listener::New();
    auto added = Game::Listener::New();
    nester->nestIn = nestEvent;
    nester->other = added;
    nestEvent->AddListener(scriptrt::Bind<&Game::Listener::Nest>(nester));
    nestEvent->AddListener(scriptrt::Bind<&Game::Listener::Hear>(second));
    nestEvent->Invoke(1);
    EXPECT_EQ(TakeTrace(), (Trace{"Nest(1)", "Nest(2)", "Hear(2)", "Hear(2)", "Hear(2)", "Hear(2)"}));

    // By target and method: a delegate built from the MethodInfo finds the bound one.
    auto method = scriptrt::typeof<Game::Listener>()->GetMethod(S("Hear"));
    event->RemoveListener(Ref<System::Object>(other), method);
    event->Invoke(5);
    EXPECT_EQ(TakeTrace(), Trace{});
}

TEST_F(PersistentEvents, ArgumentChecksAndExceptions)
{
    using Call = ListenerCall1<int32_t>;
    auto listener = Game::Listener::New();
    Ref<Call> call = Call::New(Ref<EventAction1<int32_t>>(scriptrt::Bind<&Game::Listener::Hear>(listener)));
    auto args = [](std::initializer_list<Ref<System::Object>> items) {
        auto a = scriptrt::Array<Ref<System::Object>>::New(int64_t(items.size()));
        int64_t i = 0;
        for (const Ref<System::Object>& item : items)
            (*a)[i++] = item;
        return a;
    };
    EXPECT_THROW(call->Invoke(args({})), scriptrt::Thrown<System::ArgumentException>);
    EXPECT_THROW(call->Invoke(args({scriptrt::Box(1), scriptrt::Box(2)})), scriptrt::Thrown<System::ArgumentException>);
    try
    {
        call->Invoke(args({S("seven")}));
        ADD_FAILURE() << "a string passed for an int";
    }
    catch (scriptrt::Catch<System::ArgumentException> e)
    {
        const std::string message = e->get_Message()->ToUTF8();
        EXPECT_NE(message.find("System.String"), std::string::npos) << message;
        EXPECT_NE(message.find("System.Int32"), std::string::npos) << message;
    }
    EXPECT_EQ(TakeTrace(), Trace{}); // the checks run before any call
    call->Invoke(args({scriptrt::Box(int32_t(8))}));
    EXPECT_EQ(TakeTrace(), (Trace{"Hear(8)"}));

    EXPECT_NO_THROW(BaseListenerCall::ThrowOnInvalidArg<Ref<Game::Turret>>(nullptr));
    EXPECT_THROW(BaseListenerCall::ThrowOnInvalidArg<Ref<Game::Turret>>(S("text")),
                 scriptrt::Thrown<System::ArgumentException>);
    EXPECT_NO_THROW(BaseListenerCall::ThrowOnInvalidArg<Ref<System::Object>>(S("text")));

    // An exception leaves Invoke; the next invocation starts again from the first listener.
    auto turret = Make<Game::Turret>("Turret");
    auto event = PersistentEvent::New();
    AddStored(event, Stored(turret, "Reload", SerializedListenerMode::Void));
    AddStored(event, Stored(turret, "Boom", SerializedListenerMode::Void));
    event->AddListener(scriptrt::Bind<&Game::Listener::HearNothing>(listener));
    EXPECT_THROW(event->Invoke(), scriptrt::Thrown<System::InvalidOperationException>);
    EXPECT_EQ(TakeTrace(), (Trace{"Reload", "Boom"}));
    EXPECT_THROW(event->Invoke(), scriptrt::Thrown<System::InvalidOperationException>);
    EXPECT_EQ(TakeTrace(), (Trace{"Reload", "Boom"}));
}

TEST_F(PersistentEvents, StoredTypeNamesAndBadNames)
{
    auto arguments = ListenerArguments::New();
    struct Case
    {
        const char* stored;
        const char* tidied;
    };
    const Case cases[] = {
        {"QuellinEngine.Material, QuellinEngine, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null",
         "QuellinEngine.Material, QuellinEngine"},
        {"Game.Turret, Assembly-CSharp, Culture=neutral", "Game.Turret, Assembly-CSharp"},
        {"Game.Turret, Assembly-CSharp, PublicKeyToken=null, Version=1.0", "Game.Turret, Assembly-CSharp"},
        {"Game.Turret, Assembly-CSharp", "Game.Turret, Assembly-CSharp"},
        {"Game.Turret", "Game.Turret"},
    };
    for (const Case& c : cases)
    {
        arguments->SetObjectArgument(nullptr, S(c.stored));
        arguments->OnBeforeSerialize();
        EXPECT_EQ(arguments->get_objectArgumentAssemblyTypeName()->ToUTF8(), c.tidied);
    }

    // Names that resolve to nothing fall back to QuellinEngine.Object, never crash.
    const std::string huge(100 * 1024, 'A');
    const std::string bad[] = {
        "", ",", ",,,", "Game.Turret,", ", Assembly-CSharp", "Game.Turret, NoSuchAssembly", huge, huge + ", " + huge};
    for (const std::string& name : bad)
        EXPECT_EQ(ResolveArgumentType(System::String::FromUTF8(name))->Info(), QuellinEngine::Object::Class())
            << name.substr(0, 40);
    EXPECT_EQ(ResolveArgumentType(S("Game.Turret, Assembly-CSharp"))->Info(), Game::Turret::Class());
    EXPECT_EQ(ResolveArgumentType(S("QuellinEngine.CodeBehaviour"))->Info(), QuellinEngine::CodeBehaviour::Class());
}

TEST_F(PersistentEvents, RegisteredUnderTheManagedNames)
{
    EXPECT_EQ(PersistentEvent1<int32_t>::Class()->name, std::string("PersistentEvent`1"));
    EXPECT_EQ((EventAction2<int32_t, float>::Class()->name), std::string("EventAction`2"));
    EXPECT_EQ(CachedListenerCall<int32_t>::Class()->name, std::string("CachedListenerCall`1"));
    EXPECT_EQ(System::Type::GetType(S("QuellinEngine.Events.PersistentEvent, QuellinEngine"))->Info(),
              PersistentEvent::Class());
    auto event = PersistentEvent2<int32_t, Ref<System::String>>::New();
    int32_t seen = 0;
    event->AddListener(scriptrt::Lambda([&seen](int32_t n, Ref<System::String> s) { seen = n + s->get_Length(); }));
    event->Invoke(4, S("abc"));
    EXPECT_EQ(seen, 7);
    EXPECT_NE(event->ToString()->ToUTF8().find("PersistentEvent`2"), std::string::npos);
}

// The closed generic base is made while its subclass links at start-up; it must be complete before
// the subclass takes its fields, interfaces and scanning from it.
TEST_F(PersistentEvents, ASubclassOfAClosedGenericEventLinksAfterItsBase)
{
    const scriptrt::ClassInfo* event = Game::IntEvent::Class();
    const scriptrt::ClassInfo* base = PersistentEvent1<int32_t>::Class();
    EXPECT_EQ(event->layoutProblem, nullptr) << event->layoutProblem;
    EXPECT_EQ(base->layoutProblem, nullptr) << base->layoutProblem;
    EXPECT_FALSE(event->pointerFree) << "its listener lists must be scanned";
    EXPECT_TRUE(scriptrt::IsSubclassOf(event, QuellinEngine::ISerializationCallbackReceiver::Class()))
        << "the stored listeners are rebuilt after a load through the base's interface";
    EXPECT_EQ(event->depth, base->depth + 1);
    EXPECT_EQ(event->hasFinalizer, base->hasFinalizer);
}

TEST_F(PersistentEvents, FireButtonCallsStoredListenersThenItsOwn)
{
    auto turret = Make<Game::Turret>("Turret");
    auto alarm = Make<Game::Alarm>("Alarm");
    auto button = Make<Game::FireButton>("Button");
    button->onFire = PersistentEvent1<int32_t>::New();
    auto fire = Stored(turret, "Fire", SerializedListenerMode::Int);
    fire->get_arguments()->set_intArgument(3);
    AddStored(button->onFire, fire);
    AddStored(button->onFire, Stored(alarm, "Ring", SerializedListenerMode::Void));
    button->Awake(); // the runtime listener, as the engine's Awake adds it
    button->onFire->Invoke(7);
    EXPECT_EQ(TakeTrace(), (Trace{"Fire(3)", "Ring", "Logged(7)"}));

    // After the turret is destroyed the next Invoke skips it.
    DestroyObjectChecked(Object::IDToPointer(gameObjects[0]), true);
    button->onFire->Invoke(7);
    EXPECT_EQ(TakeTrace(), (Trace{"Ring", "Logged(7)"}));

    // Deserialization throws the built calls away; they are rebuilt at the next Invoke, and the
    // runtime listener stays.
    button->onFire->OnAfterDeserialize();
    button->onFire->Invoke(2);
    EXPECT_EQ(TakeTrace(), (Trace{"Ring", "Logged(2)"}));
}

TEST_F(PersistentEvents, ACloneKeepsTheStoredListeners)
{
    auto turret = Make<Game::Turret>("Turret");
    auto alarm = Make<Game::Alarm>("Alarm");
    auto button = Make<Game::FireButton>("Button");
    button->onRing = PersistentEvent::New();
    AddStored(button->onRing, Stored(turret, "Reload", SerializedListenerMode::Void));
    button->onCount = Game::IntEvent::New(); // a subclass of a closed generic event
    auto count = Stored(turret, "Fire", SerializedListenerMode::EventDefined);
    AddStored(button->onCount, count);
    auto fire = Stored(alarm, "Ring", SerializedListenerMode::Void, ListenerCallState::Always);
    AddStored(button->onRing, fire);
    button->onRing->Invoke();
    EXPECT_EQ(TakeTrace(), (Trace{"Reload", "Ring"}));

    auto* clone = static_cast<GameObject*>(CloneObject(*Object::IDToPointer(gameObjects[2])));
    ASSERT_NE(clone, nullptr);
    gameObjects.push_back(clone->GetInstanceID());
    CodeBehaviour* cloned = nullptr;
    for (int32_t i = 0; i < clone->GetComponentCount(); ++i)
        if (CodeBehaviour* b = AsCodeBehaviour(&clone->GetComponentAtIndex(i)))
            cloned = b;
    ASSERT_NE(cloned, nullptr);
    Ref<Game::FireButton> copy(reinterpret_cast<Game::FireButton*>(cloned->GetInstance()));
    ASSERT_TRUE(copy->onRing.object());
    EXPECT_NE(copy->onRing.object(), button->onRing.object());
    auto listeners = copy->onRing->get_persistentListeners()->get_listeners();
    ASSERT_EQ(listeners->get_Count(), 2);
    EXPECT_EQ((*listeners)[1]->get_methodName()->ToUTF8(), "Ring");
    EXPECT_EQ((*listeners)[1]->get_callState(), ListenerCallState::Always);
    EXPECT_EQ((*listeners)[1]->get_target().object(), alarm.object()); // outside the clone: the same object
    TakeTrace();
    copy->onRing->Invoke(); // rebuilt from the copied listeners
    EXPECT_EQ(TakeTrace(), (Trace{"Reload", "Ring"}));
    ASSERT_TRUE(copy->onCount.object());
    copy->onCount->Invoke(6);
    EXPECT_EQ(TakeTrace(), (Trace{"Fire(6)"}));
}

// Writes `source` (of script class `sourceClass`) with its type tree and reads it by name into
// `target` (of `targetClass`), as data of an older layout is read.
void ReadThroughTypeTree(System::Object* source, const scriptrt::ClassInfo* sourceClass, System::Object* target,
                         const scriptrt::ClassInfo* targetClass)
{
    auto* sourceObject = reinterpret_cast<ScriptingObjectPtr>(source);
    auto* sourceKlass = reinterpret_cast<ScriptingClassPtr>(sourceClass);
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    {
        MemoryCacheWriter sink(buffer);
        BinaryWriteTransfer transfer;
        transfer.SetupWrite(sink, 0, kTargetPlatformInMemory);
        TransferScriptInstance(transfer, sourceObject, sourceKlass, nullptr);
        transfer.CompleteWriting();
    }
    TypeTree tree;
    {
        TypeTreeBuildTransfer transfer(tree, 0);
        transfer.BeginTransfer("Base", "Event", nullptr, 0);
        TransferScriptInstance(transfer, sourceObject, sourceKlass, nullptr);
        transfer.EndTransfer();
    }
    MemoryCacheReader reader(buffer.data(), buffer.size());
    TypeTreeReadTransfer transfer;
    ASSERT_TRUE(transfer.SetupRead(reader, tree.Root(), 0, buffer.size(), 0, kMemTempAlloc));
    ASSERT_GT(transfer.BeginTransfer("Base", "Event", nullptr, 1), 0);
    TransferScriptInstance(transfer, reinterpret_cast<ScriptingObjectPtr>(target),
                           reinterpret_cast<ScriptingClassPtr>(targetClass), nullptr);
    transfer.EndTransfer();
    transfer.End();
}

// Writes `source` in the binary form and reads it into `target`, both of script class `klass`.
void BinaryRoundTrip(System::Object* source, const scriptrt::ClassInfo* klass, System::Object* target)
{
    auto* scriptClass = reinterpret_cast<ScriptingClassPtr>(klass);
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    {
        MemoryCacheWriter sink(buffer);
        BinaryWriteTransfer transfer;
        transfer.SetupWrite(sink, 0, kTargetPlatformInMemory);
        TransferScriptInstance(transfer, reinterpret_cast<ScriptingObjectPtr>(source), scriptClass, nullptr);
        transfer.CompleteWriting();
    }
    MemoryCacheReader reader(buffer.data(), buffer.size());
    BinaryReadTransfer<false> transfer;
    transfer.SetupRead(reader, 0, buffer.size(), 0, kMemTempAlloc);
    TransferScriptInstance(transfer, reinterpret_cast<ScriptingObjectPtr>(target), scriptClass, nullptr);
    transfer.End();
}

// A field whose declared type is the closed generic event itself ("PersistentEvent`1"), alone and
// as list elements, keeps its stored listeners through every form, and the field after it reads
// from the right place.
TEST_F(PersistentEvents, AClosedGenericEventFieldKeepsItsListenersInEveryForm)
{
    auto turret = Make<Game::Turret>("Turret");
    auto source = Game::EventHolder::New();
    source->onFire = PersistentEvent1<int32_t>::New();
    auto fire = Stored(nullptr, "Fire", SerializedListenerMode::Int, ListenerCallState::Always);
    fire->get_arguments()->set_intArgument(3);
    AddStored(source->onFire, fire);
    auto aim = Stored(nullptr, "Aim", SerializedListenerMode::Float);
    aim->get_arguments()->set_floatArgument(2.5f);
    AddStored(source->onFire, aim);
    source->more = System::Collections::Generic::List<Ref<PersistentEvent1<int32_t>>>::New();
    auto second = PersistentEvent1<int32_t>::New();
    AddStored(second, Stored(nullptr, "Reload", SerializedListenerMode::Void));
    source->more->Add(second);
    source->after = 42;

    auto retarget = [&](const Ref<PersistentEvent1<int32_t>>& event) {
        auto listeners = event->get_persistentListeners()->get_listeners();
        for (int32_t i = 0; i < listeners->get_Count(); ++i)
            (*listeners)[i]->Set(turret, (*listeners)[i]->get_methodName(), (*listeners)[i]->get_mode(),
                                 (*listeners)[i]->get_callState());
        event->DirtySerializedListeners();
    };
    auto expectSame = [&](const Ref<Game::EventHolder>& read, const char* form) {
        ASSERT_TRUE(read->onFire.object()) << form;
        EXPECT_EQ(read->after, 42) << form;
        auto listeners = read->onFire->get_persistentListeners()->get_listeners();
        ASSERT_EQ(listeners->get_Count(), 2) << form;
        EXPECT_EQ((*listeners)[0]->get_methodName()->ToUTF8(), "Fire") << form;
        EXPECT_EQ((*listeners)[0]->get_mode(), SerializedListenerMode::Int) << form;
        EXPECT_EQ((*listeners)[0]->get_callState(), ListenerCallState::Always) << form;
        EXPECT_EQ((*listeners)[0]->get_arguments()->get_intArgument(), 3) << form;
        EXPECT_EQ((*listeners)[1]->get_methodName()->ToUTF8(), "Aim") << form;
        EXPECT_EQ((*listeners)[1]->get_arguments()->get_floatArgument(), 2.5f) << form;
        ASSERT_TRUE(read->more.object()) << form;
        ASSERT_EQ(read->more->get_Count(), 1) << form;
        auto inList = (*read->more)[0]->get_persistentListeners()->get_listeners();
        ASSERT_EQ(inList->get_Count(), 1) << form;
        EXPECT_EQ((*inList)[0]->get_methodName()->ToUTF8(), "Reload") << form;
        retarget(read->onFire);
        retarget((*read->more)[0]);
        read->onFire->Invoke(9);
        (*read->more)[0]->Invoke(9);
        EXPECT_EQ(TakeTrace(), (Trace{"Fire(3)", "Aim(2.500000)", "Reload"})) << form;
    };

    auto binary = Game::EventHolder::New();
    BinaryRoundTrip(source.object(), Game::EventHolder::Class(), binary.object());
    expectSame(binary, "binary");

    auto byTree = Game::EventHolder::New();
    ReadThroughTypeTree(source.object(), Game::EventHolder::Class(), byTree.object(), Game::EventHolder::Class());
    expectSame(byTree, "type tree");

    Ref<System::String> json = QuellinEngine::JsonUtility::ToJson(source);
    ASSERT_TRUE(json);
    EXPECT_NE(json->ToUTF8().find("Reload"), std::string::npos) << json->ToUTF8();
    auto fromJson = scriptrt::Cast<Game::EventHolder>(
        QuellinEngine::JsonUtility::FromJson(json, scriptrt::typeof<Game::EventHolder>()));
    ASSERT_TRUE(fromJson);
    expectSame(fromJson, "JSON");
}

// Every former name of a field is read, not only its first: the call state stored as
// "m_Enabled" (its second former name) comes back as it was stored.
TEST_F(PersistentEvents, EveryFormerNameOfAFieldIsRead)
{
    auto turret = Make<Game::Turret>("Turret");
    const struct
    {
        int32_t stored;
        ListenerCallState expected;
        Trace calls;
    } cases[] = {
        {0, ListenerCallState::Off, Trace{}},
        {1, ListenerCallState::Always, Trace{"Reload"}},
    };
    for (const auto& c : cases)
    {
        auto old = Former::EnabledEvent::New();
        old->m_PersistentListeners = Former::EnabledGroup::New();
        old->m_PersistentListeners->m_Listeners =
            System::Collections::Generic::List<Ref<Former::EnabledListener>>::New();
        auto listener = Former::EnabledListener::New();
        listener->instance = turret;
        listener->methodName = S("Reload");
        listener->mode = 1;
        listener->m_Enabled = c.stored;
        old->m_PersistentListeners->m_Listeners->Add(listener);

        auto event = PersistentEvent::New();
        ReadThroughTypeTree(old.object(), Former::EnabledEvent::Class(), event.object(), PersistentEvent::Class());
        auto listeners = event->get_persistentListeners()->get_listeners();
        ASSERT_EQ(listeners->get_Count(), 1);
        EXPECT_EQ((*listeners)[0]->get_callState(), c.expected) << c.stored;
        EXPECT_EQ((*listeners)[0]->get_mode(), SerializedListenerMode::Void);
        event->Invoke();
        EXPECT_EQ(TakeTrace(), c.calls) << c.stored;
    }
}

// Data stored under the former field names, read by name through a type tree.
TEST_F(PersistentEvents, FormerNamesAreReadThroughATypeTree)
{
    auto turret = Make<Game::Turret>("Turret");
    auto other = Make<Game::Turret>("Other");
    auto old = Former::Event::New();
    old->m_PersistentListeners = Former::Group::New();
    old->m_PersistentListeners->m_Listeners = System::Collections::Generic::List<Ref<Former::Listener>>::New();
    auto listener = Former::Listener::New();
    listener->instance = turret;
    listener->methodName = S("Fire");
    listener->mode = 3;
    listener->enabled = 1;
    listener->arguments = Former::Arguments::New();
    listener->arguments->objectArgument = other;
    listener->arguments->intArgument = 11;
    listener->arguments->floatArgument = 0.5f;
    listener->arguments->stringArgument = S("eleven");
    listener->arguments->objectArgumentAssemblyTypeName =
        S("Game.Turret, Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null");
    old->m_PersistentListeners->m_Listeners->Add(listener);

    auto event = PersistentEvent1<int32_t>::New();
    ReadThroughTypeTree(old.object(), Former::Event::Class(), event.object(), PersistentEvent1<int32_t>::Class());
    auto listeners = event->get_persistentListeners()->get_listeners();
    ASSERT_EQ(listeners->get_Count(), 1);
    Ref<SerializedListener> read = (*listeners)[0];
    EXPECT_EQ(read->get_target().object(), turret.object());
    EXPECT_EQ(read->get_methodName()->ToUTF8(), "Fire");
    EXPECT_EQ(read->get_mode(), SerializedListenerMode::Int);
    EXPECT_EQ(read->get_callState(), ListenerCallState::Always);
    ASSERT_TRUE(read->get_arguments());
    EXPECT_EQ(read->get_arguments()->get_objectArgument().object(), other.object());
    EXPECT_EQ(read->get_arguments()->get_intArgument(), 11);
    EXPECT_EQ(read->get_arguments()->get_floatArgument(), 0.5f);
    EXPECT_EQ(read->get_arguments()->get_stringArgument()->ToUTF8(), "eleven");
    // Tidied after the read: the version part is gone.
    EXPECT_EQ(read->get_arguments()->get_objectArgumentAssemblyTypeName()->ToUTF8(), "Game.Turret, Assembly-CSharp");
    event->Invoke(1); // built from what was read
    EXPECT_EQ(TakeTrace(), (Trace{"Fire(11)"}));
}

// A typed event's stored listeners through the binary form and through JSON; the calls are
// rebuilt from them at the next Invoke. (Target references are the reference transfers' business;
// these listeners name theirs again after the read.)
TEST_F(PersistentEvents, BinaryAndJsonRoundTripsKeepTheStoredListeners)
{
    auto turret = Make<Game::Turret>("Turret");
    auto source = Game::IntEvent::New();
    auto fire = Stored(nullptr, "Fire", SerializedListenerMode::Int, ListenerCallState::Always);
    fire->get_arguments()->set_intArgument(4);
    AddStored(source, fire);
    AddStored(source, Stored(nullptr, "Aim", SerializedListenerMode::Float));
    (*source->get_persistentListeners()->get_listeners())[1]->get_arguments()->set_floatArgument(1.5f);

    auto expectSame = [&](const Ref<Game::IntEvent>& read, const char* form) {
        auto listeners = read->get_persistentListeners()->get_listeners();
        ASSERT_EQ(listeners->get_Count(), 2) << form;
        EXPECT_EQ((*listeners)[0]->get_methodName()->ToUTF8(), "Fire") << form;
        EXPECT_EQ((*listeners)[0]->get_mode(), SerializedListenerMode::Int) << form;
        EXPECT_EQ((*listeners)[0]->get_callState(), ListenerCallState::Always) << form;
        EXPECT_EQ((*listeners)[0]->get_arguments()->get_intArgument(), 4) << form;
        EXPECT_EQ((*listeners)[1]->get_mode(), SerializedListenerMode::Float) << form;
        EXPECT_EQ((*listeners)[1]->get_arguments()->get_floatArgument(), 1.5f) << form;
        for (int32_t i = 0; i < listeners->get_Count(); ++i)
            (*listeners)[i]->Set(turret, (*listeners)[i]->get_methodName(), (*listeners)[i]->get_mode(),
                                 (*listeners)[i]->get_callState());
        read->Invoke(9);
        EXPECT_EQ(TakeTrace(), (Trace{"Fire(4)", "Aim(1.500000)"})) << form;
    };

    auto* klass = reinterpret_cast<ScriptingClassPtr>(Game::IntEvent::Class());
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    {
        MemoryCacheWriter sink(buffer);
        BinaryWriteTransfer transfer;
        transfer.SetupWrite(sink, 0, kTargetPlatformInMemory);
        TransferScriptInstance(transfer, reinterpret_cast<ScriptingObjectPtr>(source.object()), klass, nullptr);
        transfer.CompleteWriting();
    }
    auto binary = Game::IntEvent::New();
    {
        MemoryCacheReader reader(buffer.data(), buffer.size());
        BinaryReadTransfer<false> transfer;
        transfer.SetupRead(reader, 0, buffer.size(), 0, kMemTempAlloc);
        TransferScriptInstance(transfer, reinterpret_cast<ScriptingObjectPtr>(binary.object()), klass, nullptr);
        transfer.End();
    }
    expectSame(binary, "binary");

    Ref<System::String> json = QuellinEngine::JsonUtility::ToJson(source);
    ASSERT_TRUE(json);
    EXPECT_NE(json->ToUTF8().find("Fire"), std::string::npos) << json->ToUTF8();
    auto fromJson =
        scriptrt::Cast<Game::IntEvent>(QuellinEngine::JsonUtility::FromJson(json, scriptrt::typeof<Game::IntEvent>()));
    ASSERT_TRUE(fromJson);
    expectSame(fromJson, "JSON");
}

TEST_F(PersistentEvents, SetupCoroutineInvokeMemberGoesThroughReflection)
{
    auto listener = Game::Listener::New();
    QuellinEngine::SetupCoroutine::InvokeMember(listener, S("Ping"), nullptr);
    QuellinEngine::SetupCoroutine::InvokeMember(listener, S("Ping"), scriptrt::Box(int32_t(2)));
    EXPECT_EQ(TakeTrace(), (Trace{"Ping()", "Ping(2.000000)"}));
    EXPECT_THROW(QuellinEngine::SetupCoroutine::InvokeMember(listener, S("Nothing"), nullptr),
                 scriptrt::Thrown<System::MissingMethodException>);
    EXPECT_THROW(QuellinEngine::SetupCoroutine::InvokeMember(listener, S("Ping"), S("text")),
                 scriptrt::Thrown<System::MissingMethodException>);
}

} // namespace
