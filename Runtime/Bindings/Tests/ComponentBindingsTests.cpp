// Internal calls of QuellinEngine.Component, GameObject, Behaviour and LayerMask.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Bindings/Tests/BindingsTestClasses.h"
#include "Runtime/Core/Logging/LogEntry.h"
#include "Runtime/Scripting/CodeBehaviour.h"
#include "Runtime/Bindings/Tests/BindingsTestEnvironment.h"
#include "Runtime/Scripting/CodeManager.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "ScriptAPI/Behaviour.h"
#include "ScriptAPI/Component.h"
#include "ScriptAPI/Transform.h"
#include "scriptrt/Class.h"
#include "scriptrt/Object.h"

namespace
{
const char kNull[] = "System.NullReferenceException: ";
const char kFastPath[] = "QuellinEngine.Component::GetComponentFastPath(System.Type,System.IntPtr)";
const char kGameObjectFastPath[] = "QuellinEngine.GameObject::GetComponentFastPath(System.Type,System.IntPtr)";

template<class T>
T* Produce(const RTTI* type)
{
    return static_cast<T*>(Object::Produce(type, 0, kMemBaseObject, kCreateObjectDefault));
}

// Runs a fast path with a result slot that starts out holding `previous`; returns what the slot holds.
System::Object* FastPath(const char* text, System::Object* self, System::Object* type, System::Object* previous,
                         std::string* raised = nullptr)
{
    struct
    {
        System::Object* result;
        void* end;
    } record{previous, nullptr};
    auto* call = ResolveStub<void(System::Object*, System::Object*, intptr_t)>(text);
    const std::string r = RaisedBy([&] { call(self, type, reinterpret_cast<intptr_t>(&record.end)); });
    if (raised != nullptr)
        *raised = r;
    return record.result;
}

System::Object* TypeOf(ScriptingClassPtr klass)
{
    return Managed(ScriptingClassGetTypeObject(klass));
}

// A game object with a script behaviour bound to `scriptClass`.
struct Ship
{
    GameObject* go;
    Behaviour* behaviour;
    System::Object* script;
};
Ship MakeShip(ScriptingClassPtr scriptClass)
{
    Ship ship{&MakeGameObject("Ship"), nullptr, nullptr};
    auto* behaviour = Produce<CodeBehaviour>(ScriptBehaviourType());
    ship.behaviour = behaviour;
    ship.go->AddComponentInternal(behaviour);
    behaviour->SetScriptWithClass(scriptClass, nullptr);
    ship.script = Managed(behaviour->GetInstance());
    return ship;
}
} // namespace

TEST(ComponentBindings, AReturnedObjectGetsItsWrapperOnceAndKeepsIt)
{
    GameObject& go = MakeGameObject("Tender");
    Component* transform = go.GetTransformComponent();
    ASSERT_EQ(go.GetCachedScriptObject(), nullptr);
    auto* getGameObject = ResolveStub<System::Object*(System::Object*)>("QuellinEngine.Component::get_gameObject()");
    System::Object* first = getGameObject(WrapperOf(transform));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Engine(first), go.GetCachedScriptObject());
    EXPECT_EQ(ScriptingObjectGetCachedPtr(Engine(first)), &go);
    EXPECT_EQ(getGameObject(WrapperOf(transform)), first);
    auto* getTransform = ResolveStub<System::Object*(System::Object*)>("QuellinEngine.GameObject::get_transform()");
    EXPECT_EQ(getTransform(first), WrapperOf(transform));
    DestroyGameObject(go);
}

// A damaged load can leave a game object without its transform (the transform is left out and the
// game object forgets it): neither call passes another component off as the transform, and one
// whose transform is not its first component still finds it.
TEST(ComponentBindings, AGameObjectWhoseTransformWentAnswersNullForIt)
{
    auto* getTransform = ResolveStub<System::Object*(System::Object*)>("QuellinEngine.GameObject::get_transform()");
    auto* componentTransform =
        ResolveStub<System::Object*(System::Object*)>("QuellinEngine.Component::get_transform()");
    Ship lost = MakeShip(BindingsTest::Sail::Class());
    Component* transform = lost.go->GetTransformComponent();
    ASSERT_NE(transform, nullptr);
    ASSERT_TRUE(lost.go->ForgetUnloadedComponent(transform));
    ASSERT_EQ(&lost.go->GetComponentAtIndex(0), lost.behaviour);
    Ship reordered = MakeShip(BindingsTest::Sail::Class());
    Component* kept = reordered.go->GetTransformComponent();
    ASSERT_TRUE(reordered.go->ForgetUnloadedComponent(kept));
    reordered.go->AddComponentInternal(kept);
    ASSERT_EQ(&reordered.go->GetComponentAtIndex(1), kept);
    const struct
    {
        const char* name;
        Ship& ship;
        System::Object* expected;
    } cases[] = {
        {"transform gone", lost, nullptr},
        {"transform after a behaviour", reordered, WrapperOf(kept)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(getTransform(WrapperOf(c.ship.go)), c.expected);
        std::string raised;
        System::Object* answer = nullptr;
        raised = RaisedBy([&] { answer = componentTransform(WrapperOf(c.ship.behaviour)); });
        EXPECT_EQ(raised, "");
        EXPECT_EQ(answer, c.expected);
    }
    Object::Destroy(transform);
    DestroyGameObject(*lost.go);
    DestroyGameObject(*reordered.go);
}

TEST(ComponentBindings, AComponentWithoutAGameObjectHasNoTransform)
{
    auto* gadget = Produce<BindingsTestGadget>(TypeOf<BindingsTestGadget>());
    auto* getTransform = ResolveStub<System::Object*(System::Object*)>("QuellinEngine.Component::get_transform()");
    EXPECT_EQ(RaisedBy([&] { getTransform(WrapperOf(gadget)); }),
              "QuellinEngine.QuellinException: The component is not attached to any game object!");
    EXPECT_EQ(
        ResolveStub<System::Object*(System::Object*)>("QuellinEngine.Component::get_gameObject()")(WrapperOf(gadget)),
        nullptr);
    Object::Destroy(gadget);
}

// A fast-path query of a type on an object, and the component script object it must give.
namespace
{
struct FastPathCase
{
    const char* name;
    GameObject* go;
    ScriptingClassPtr type;
    System::Object* expected;
};
} // namespace

TEST(ComponentBindings, FastPathQueriesWriteTheirResultIntoTheSlot)
{
    Ship ship = MakeShip(BindingsTest::Hull::Class());
    GameObject& plain = MakeGameObject("Raft");
    System::Object* transform = WrapperOf(ship.go->GetTransformComponent());
    System::Object* stale = WrapperOf(ship.go); // whatever the slot held before is replaced
    const FastPathCase cases[] = {
        {"engine class: the first component of it", ship.go, QuellinEngine::Component::Class(), transform},
        {"engine class: a subclass", ship.go, QuellinEngine::Behaviour::Class(), ship.script},
        {"engine class missing from the object", &plain, QuellinEngine::Behaviour::Class(), nullptr},
        {"script class", ship.go, BindingsTest::Hull::Class(), ship.script},
        {"interface of a script class", ship.go, BindingsTest::IDamageable::Class(), ship.script},
        {"script class not on the object", ship.go, BindingsTest::Sail::Class(), nullptr},
    };
    for (const FastPathCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string raised;
        EXPECT_EQ(FastPath(kFastPath, WrapperOf(c.go->GetTransformComponent()), TypeOf(c.type), stale, &raised),
                  c.expected);
        EXPECT_EQ(raised, "");
        EXPECT_EQ(FastPath(kGameObjectFastPath, WrapperOf(c.go), TypeOf(c.type), stale, &raised), c.expected);
        EXPECT_EQ(raised, "");
    }

    std::string raised;
    EXPECT_EQ(FastPath(kFastPath, transform, nullptr, stale, &raised), nullptr);
    EXPECT_EQ(raised, "System.ArgumentException: Type cannot be null.");

    // Through the script API's generic query.
    auto component = scriptrt::Ref<QuellinEngine::Component>(static_cast<QuellinEngine::Component*>(transform));
    EXPECT_EQ(component->GetComponent<BindingsTest::Hull>().object(), ship.script);
    EXPECT_EQ(component->GetComponent<BindingsTest::Sail>().object(), nullptr);
    DestroyGameObject(*ship.go);
    DestroyGameObject(plain);
}

// The fast paths remember what each type stands for after its first query: whatever the order of
// objects and types, first query or later, they answer as the general query does, and a component
// found before it has its managed object gets one, the same on the next query.
TEST(ComponentBindings, FastPathsAnswerAsTheGeneralQueryOnEveryCall)
{
    Ship hull = MakeShip(BindingsTest::Hull::Class());
    Ship sail = MakeShip(BindingsTest::Sail::Class());
    GameObject& plain = MakeGameObject("Raft");
    GameObject* objects[] = {hull.go, sail.go, &plain};
    ScriptingClassPtr types[] = {QuellinEngine::Component::Class(),  QuellinEngine::Behaviour::Class(),
                                 BindingsTest::Hull::Class(),        BindingsTest::Sail::Class(),
                                 BindingsTest::IDamageable::Class(), QuellinEngine::Object::Class()};
    auto* general = ResolveStub<System::Object*(System::Object*, System::Object*)>(
        "QuellinEngine.GameObject::GetComponent(System.Type)");
    for (int round = 0; round < 2; ++round)
    {
        for (ScriptingClassPtr type : types)
        {
            for (GameObject* go : objects)
            {
                SCOPED_TRACE(std::string(go->GetName()) + " " + ScriptingClassGetName(type) + " round " +
                             std::to_string(round));
                System::Object* expected = general(WrapperOf(go), TypeOf(type));
                EXPECT_EQ(FastPath(kFastPath, WrapperOf(go->GetTransformComponent()), TypeOf(type), nullptr), expected);
                EXPECT_EQ(FastPath(kGameObjectFastPath, WrapperOf(go), TypeOf(type), nullptr), expected);
            }
        }
    }

    // A transform without its managed object yet, found through a remembered engine class.
    GameObject& fresh = MakeGameObject("Fresh");
    Component* transform = fresh.GetTransformComponent();
    System::Object* goWrapper = WrapperOf(&fresh);
    ASSERT_EQ(transform->GetCachedScriptObject(), nullptr);
    System::Object* found =
        FastPath(kGameObjectFastPath, goWrapper, TypeOf(QuellinEngine::Component::Class()), nullptr);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(Engine(found), transform->GetCachedScriptObject());
    EXPECT_EQ(FastPath(kGameObjectFastPath, goWrapper, TypeOf(QuellinEngine::Component::Class()), nullptr), found);
    for (GameObject* go : {hull.go, sail.go, &plain, &fresh})
        DestroyGameObject(*go);
}

// The first match in list order answers when several components are of the searched class, and an
// object without any component answers null; the slot is written on every path, first query and
// later ones alike.
TEST(ComponentBindings, FastPathsTakeTheFirstOfSeveralMatchesAndNullFromAnEmptyObject)
{
    Ship convoy = MakeShip(BindingsTest::Sail::Class());
    System::Object* hulls[2] = {};
    for (System::Object*& hull : hulls)
    {
        auto* behaviour = Produce<CodeBehaviour>(ScriptBehaviourType());
        convoy.go->AddComponentInternal(behaviour);
        behaviour->SetScriptWithClass(BindingsTest::Hull::Class(), nullptr);
        hull = Managed(behaviour->GetInstance());
    }
    auto* bare = Produce<GameObject>(TypeOf<GameObject>());
    ASSERT_EQ(bare->GetComponentCount(), 0);
    System::Object* stale = WrapperOf(convoy.go);
    const FastPathCase cases[] = {
        {"engine class, three behaviours", convoy.go, QuellinEngine::Behaviour::Class(), convoy.script},
        {"script class, two of it after another", convoy.go, BindingsTest::Hull::Class(), hulls[0]},
        {"interface, two behaviours with it", convoy.go, BindingsTest::IDamageable::Class(), hulls[0]},
        {"engine class, empty object", bare, QuellinEngine::Component::Class(), nullptr},
        {"script class, empty object", bare, BindingsTest::Hull::Class(), nullptr},
    };
    for (int round = 0; round < 2; ++round)
    {
        for (const FastPathCase& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + " round " + std::to_string(round));
            std::string raised;
            EXPECT_EQ(FastPath(kGameObjectFastPath, WrapperOf(c.go), TypeOf(c.type), stale, &raised), c.expected);
            EXPECT_EQ(raised, "");
            if (c.go->GetComponentCount() > 0)
            {
                EXPECT_EQ(FastPath(kFastPath, hulls[1], TypeOf(c.type), stale, &raised), c.expected);
                EXPECT_EQ(raised, "");
            }
        }
    }
    Object::Destroy(bare);
    DestroyGameObject(*convoy.go);
}

// A script class query finds behaviours of the classes below it and never one of a class above
// or beside it, on the first query and on the remembered path after it.
TEST(ComponentBindings, FastPathsFindScriptClassesBelowTheOneAskedForOnly)
{
    Ship hull = MakeShip(BindingsTest::Hull::Class());
    Ship armoured = MakeShip(BindingsTest::ArmouredHull::Class());
    Ship sail = MakeShip(BindingsTest::Sail::Class());
    // Behind a behaviour of another class, the searched one is still found.
    auto* behind = Produce<CodeBehaviour>(ScriptBehaviourType());
    sail.go->AddComponentInternal(behind);
    behind->SetScriptWithClass(BindingsTest::ArmouredHull::Class(), nullptr);
    System::Object* behindScript = Managed(behind->GetInstance());
    const FastPathCase cases[] = {
        {"the class itself", hull.go, BindingsTest::Hull::Class(), hull.script},
        {"a class below it", armoured.go, BindingsTest::Hull::Class(), armoured.script},
        {"the class below, asked for", armoured.go, BindingsTest::ArmouredHull::Class(), armoured.script},
        {"the class above, not found", hull.go, BindingsTest::ArmouredHull::Class(), nullptr},
        {"a class beside it, not found", hull.go, BindingsTest::Sail::Class(), nullptr},
        {"after another behaviour", sail.go, BindingsTest::Hull::Class(), behindScript},
    };
    for (int round = 0; round < 2; ++round)
    {
        for (const FastPathCase& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + " round " + std::to_string(round));
            EXPECT_EQ(FastPath(kGameObjectFastPath, WrapperOf(c.go), TypeOf(c.type), nullptr), c.expected);
            EXPECT_EQ(FastPath(kFastPath, WrapperOf(c.go->GetTransformComponent()), TypeOf(c.type), nullptr),
                      c.expected);
        }
    }
    for (GameObject* go : {hull.go, armoured.go, sail.go})
        DestroyGameObject(*go);
}

// What the fast paths remember holds for the code manager of the moment only: with the slot
// emptied, with another manager before and after its tables are built, once that manager is
// destroyed in its slot, and with the engine's manager back, every query answers as the general
// query does, first query and later ones alike.
TEST(ComponentBindings, FastPathsAnswerForTheCodeManagerOfTheMoment)
{
    Ship hull = MakeShip(BindingsTest::Hull::Class());
    GameObject& plain = MakeGameObject("Raft");
    // The wrappers first: without a manager's tables none can be made.
    struct Target
    {
        System::Object* gameObject;
        System::Object* transform;
    };
    const Target targets[] = {{WrapperOf(hull.go), WrapperOf(hull.go->GetTransformComponent())},
                              {WrapperOf(&plain), WrapperOf(plain.GetTransformComponent())}};
    ScriptingClassPtr types[] = {QuellinEngine::Component::Class(), QuellinEngine::Transform::Class(),
                                 QuellinEngine::Behaviour::Class(), BindingsTest::Hull::Class(),
                                 BindingsTest::IDamageable::Class()};
    auto* general = ResolveStub<System::Object*(System::Object*, System::Object*)>(
        "QuellinEngine.GameObject::GetComponent(System.Type)");
    auto answerAsTheGeneralQuery = [&](const std::string& state) {
        for (int round = 0; round < 2; ++round)
            for (ScriptingClassPtr type : types)
                for (const Target& target : targets)
                {
                    SCOPED_TRACE(state + ": " + ScriptingClassGetName(type) + " round " + std::to_string(round));
                    System::Object* expected = general(target.gameObject, TypeOf(type));
                    EXPECT_EQ(FastPath(kFastPath, target.transform, TypeOf(type), nullptr), expected);
                    EXPECT_EQ(FastPath(kGameObjectFastPath, target.gameObject, TypeOf(type), nullptr), expected);
                }
    };
    System::Object* const transformType = TypeOf(QuellinEngine::Transform::Class());
    auto* engineManager = static_cast<ScriptingManager*>(GetGlobalManager(ManagerContext::kCodeManager));
    ASSERT_NE(engineManager, nullptr);
    answerAsTheGeneralQuery("the engine's manager");

    SetManagerPtrInContext(ManagerContext::kCodeManager, nullptr);
    answerAsTheGeneralQuery("no manager");
    EXPECT_EQ(FastPath(kGameObjectFastPath, targets[0].gameObject, transformType, nullptr), nullptr);

    auto* other = Produce<CodeManager>(TypeOf<CodeManager>());
    other->SetAssemblyNames(engineManager->GetAssemblyNames());
    other->LoadAssemblies();
    SetManagerPtrInContext(ManagerContext::kCodeManager, other);
    answerAsTheGeneralQuery("another manager without its tables");
    other->RebuildNativeTypeTables();
    answerAsTheGeneralQuery("another manager with its tables");
    EXPECT_EQ(FastPath(kGameObjectFastPath, targets[0].gameObject, transformType, nullptr), targets[0].transform);

    Object::Destroy(other); // leaves its slot empty
    ASSERT_EQ(GetGlobalManager(ManagerContext::kCodeManager), nullptr);
    answerAsTheGeneralQuery("the other manager destroyed");
    EXPECT_EQ(FastPath(kGameObjectFastPath, targets[0].gameObject, transformType, nullptr), nullptr);

    SetManagerPtrInContext(ManagerContext::kCodeManager, engineManager);
    SetStackTraceProvider(&LogEntryStackTraceHandler); // a scripting manager's destruction clears it
    answerAsTheGeneralQuery("the engine's manager again");
    EXPECT_EQ(FastPath(kGameObjectFastPath, targets[0].gameObject, transformType, nullptr), targets[0].transform);
    DestroyGameObject(*hull.go);
    DestroyGameObject(plain);
}

TEST(ComponentBindings, AFastPathOnAMissingObjectLeavesNullAndRaises)
{
    GameObject& go = MakeGameObject("Wreck");
    System::Object* transform = WrapperOf(go.GetTransformComponent());
    System::Object* goWrapper = WrapperOf(&go);
    auto* orphan = Produce<BindingsTestGadget>(TypeOf<BindingsTestGadget>());
    System::Object* orphanWrapper = WrapperOf(orphan);
    DestroyGameObject(go);
    System::Object* type = TypeOf(QuellinEngine::Component::Class());
    struct Case
    {
        const char* name;
        const char* text;
        System::Object* self;
    };
    const Case cases[] = {
        {"destroyed component", kFastPath, transform},
        {"component without a game object", kFastPath, orphanWrapper},
        {"null component", kFastPath, nullptr},
        {"destroyed game object", kGameObjectFastPath, goWrapper},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string raised;
        EXPECT_EQ(FastPath(c.text, c.self, type, orphanWrapper, &raised), nullptr);
        EXPECT_EQ(raised, kNull);
    }
    Object::Destroy(orphan);
}

// The generic queries keep their type object and native function after the first call; each later
// call still answers for its own object and type, from a component and from a game object, and a
// destroyed object raises.
TEST(ComponentBindings, GenericQueriesAnswerForTheirOwnObjectOnEveryCall)
{
    using QuellinEngine::Behaviour;
    using QuellinEngine::Component;
    using QuellinEngine::Transform;
    using scriptrt::Ref;
    Ship ship = MakeShip(BindingsTest::Hull::Class());
    GameObject& plain = MakeGameObject("Raft");
    struct Case
    {
        const char* name;
        GameObject* go;
        System::Object* behaviour; // the Behaviour and the Hull found, or null
    };
    const Case cases[] = {{"with a script behaviour", ship.go, ship.script},
                          {"with its transform only", &plain, nullptr},
                          {"the first again", ship.go, ship.script}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        System::Object* transform = WrapperOf(c.go->GetTransformComponent());
        Ref<Component> component(static_cast<Component*>(transform));
        Ref<QuellinEngine::GameObject> go(static_cast<QuellinEngine::GameObject*>(WrapperOf(c.go)));
        EXPECT_EQ(component->GetComponent<Transform>().object(), transform);
        EXPECT_EQ(component->GetComponent<Behaviour>().object(), c.behaviour);
        EXPECT_EQ(component->GetComponent<BindingsTest::Hull>().object(), c.behaviour);
        EXPECT_EQ(go->GetComponent<Transform>().object(), transform);
        EXPECT_EQ(go->GetComponent<Behaviour>().object(), c.behaviour);
        EXPECT_EQ(go->GetComponent<BindingsTest::Sail>().object(), nullptr);
    }

    Ref<Component> wreck(static_cast<Component*>(WrapperOf(plain.GetTransformComponent())));
    Ref<QuellinEngine::GameObject> wreckObject(static_cast<QuellinEngine::GameObject*>(WrapperOf(&plain)));
    DestroyGameObject(plain);
    EXPECT_EQ(RaisedBy([&] { wreck->GetComponent<Transform>(); }), kNull);
    EXPECT_EQ(RaisedBy([&] { wreckObject->GetComponent<Transform>(); }), kNull);
    // The surviving ship still answers, asked from its script behaviour this time.
    EXPECT_EQ(Ref<Component>(static_cast<Component*>(ship.script))->GetComponent<Transform>().object(),
              WrapperOf(ship.go->GetTransformComponent()));
    DestroyGameObject(*ship.go);
}

TEST(ComponentBindings, TagsByName)
{
    GameObject& go = MakeGameObject("Flagship");
    System::Object* self = WrapperOf(&go);
    System::Object* transform = WrapperOf(go.GetTransformComponent());
    auto* setTag =
        ResolveStub<void(System::Object*, System::Object*)>("QuellinEngine.GameObject::set_tag(System.String)");
    auto* getTag = ResolveStub<System::Object*(System::Object*)>("QuellinEngine.GameObject::get_tag()");
    auto* compare =
        ResolveStub<bool(System::Object*, System::Object*)>("QuellinEngine.Component::CompareTag(System.String)");
    auto text = [](const char* s) { return Managed(ScriptingStringNew(s)); };

    setTag(self, text("Player"));
    EXPECT_EQ(ManagedText(getTag(self)), "Player");
    EXPECT_TRUE(compare(transform, text("Player")));
    EXPECT_FALSE(compare(transform, text("Untagged")));
    {
        // Refused names are logged against the game object and change nothing.
        LogRecorder log;
        setTag(self, nullptr);
        setTag(self, text("Mainmast"));
        EXPECT_EQ(log.Count("Tag: tag name is null."), 1u);
        EXPECT_EQ(log.Count("Tag: Mainmast is not defined."), 1u);
        EXPECT_EQ(ManagedText(getTag(self)), "Player");
    }
    EXPECT_EQ(RaisedBy([&] { compare(transform, nullptr); }), "System.NullReferenceException: Tag: tag name is null.");
    EXPECT_EQ(RaisedBy([&] { compare(transform, text("Mainmast")); }),
              "QuellinEngine.QuellinException: Tag: Mainmast is not defined.");
    go.SetTag(17); // a number without a name
    EXPECT_EQ(RaisedBy([&] { getTag(self); }), "QuellinEngine.QuellinException: GameObject has undefined tag!");
    DestroyGameObject(go);
}

// A tag name's number is kept per string object: the answers must stay those of a look-up by
// name for the same string asked again, for other strings of the same text, when more names are
// asked than are kept, when the string's text is not what it was, and when the names change.
TEST(ComponentBindings, TagsComparedAgainAnswerAsALookUpByName)
{
    TagManager* tags = GetTagManager();
    ASSERT_NE(tags, nullptr);
    const std::string longName(40, 'K'); // longer than a kept name
    tags->RegisterDefaultTag(20001, "Buoy");
    tags->RegisterDefaultTag(20002, longName);
    GameObject& go = MakeGameObject("Picket");
    System::Object* self = WrapperOf(&go);
    System::Object* transform = WrapperOf(go.GetTransformComponent());
    auto* compareOnObject =
        ResolveStub<bool(System::Object*, System::Object*)>("QuellinEngine.GameObject::CompareTag(System.String)");
    auto* compareOnComponent =
        ResolveStub<bool(System::Object*, System::Object*)>("QuellinEngine.Component::CompareTag(System.String)");
    auto text = [](const std::string& s) { return Managed(ScriptingStringNew(s.c_str())); };
    const std::string names[] = {"Untagged",   "Player", "Respawn", "Finish",        "EditorOnly",
                                 "MainCamera", "Buoy",   longName,  "GameController"};
    System::Object* kept[std::size(names)];
    for (size_t i = 0; i < std::size(names); ++i)
        kept[i] = text(names[i]);

    for (int round = 0; round < 3; ++round)
        for (size_t held = 0; held < std::size(names); ++held)
        {
            go.SetTag(static_cast<uint16_t>(tags->StringToTag(names[held])));
            for (size_t i = 0; i < std::size(names); ++i)
            {
                SCOPED_TRACE(names[held] + " asked with " + names[i]);
                const bool same = i == held;
                EXPECT_EQ(compareOnObject(self, kept[i]), same);
                EXPECT_EQ(compareOnComponent(transform, kept[i]), same);
                EXPECT_EQ(compareOnObject(self, text(names[i])), same);
            }
        }

    // The same string object with other text (as a collected string's address may come back).
    System::Object* reused = text("Player");
    go.SetTag(static_cast<uint16_t>(tags->StringToTag("Player")));
    EXPECT_TRUE(compareOnObject(self, reused));
    ScriptingStringPtr reusedString = reinterpret_cast<ScriptingStringPtr>(reused);
    char16_t* chars = const_cast<char16_t*>(ScriptingStringChars(&reusedString));
    const char16_t finish[] = u"Finish"; // as long as "Player"
    std::copy(finish, finish + 6, chars);
    EXPECT_FALSE(compareOnObject(self, reused));
    go.SetTag(static_cast<uint16_t>(tags->StringToTag("Finish")));
    EXPECT_TRUE(compareOnObject(self, reused));

    // Undefined names raise every time, also once they were asked before.
    System::Object* mooring = text("Mooring");
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(RaisedBy([&] { compareOnObject(self, mooring); }),
                  "QuellinEngine.QuellinException: Tag: Mooring is not defined.");
    // Names defined after they were asked, and names gone after they were kept.
    tags->RegisterDefaultTag(20003, "Mooring");
    go.SetTag(20003);
    EXPECT_TRUE(compareOnObject(self, mooring));
    EXPECT_FALSE(compareOnObject(self, kept[0]));
    go.SetTag(20001);
    EXPECT_TRUE(compareOnObject(self, kept[6]));
    tags->ResetToDefaults();
    EXPECT_EQ(RaisedBy([&] { compareOnObject(self, kept[6]); }),
              "QuellinEngine.QuellinException: Tag: Buoy is not defined.");
    EXPECT_EQ(RaisedBy([&] { compareOnComponent(transform, mooring); }),
              "QuellinEngine.QuellinException: Tag: Mooring is not defined.");
    go.SetTag(0);
    EXPECT_TRUE(compareOnObject(self, kept[0]));
    DestroyGameObject(go);
}

TEST(ComponentBindings, ActivityAndLayers)
{
    GameObject& parent = MakeGameObject("Fleet");
    GameObject& child = MakeGameObject("Boat");
    static_cast<Transform*>(child.GetTransformComponent())
        ->SetParent(static_cast<Transform*>(parent.GetTransformComponent()));
    auto* setActive = ResolveStub<void(System::Object*, bool)>("QuellinEngine.GameObject::SetActive(System.Boolean)");
    auto* activeSelf = ResolveStub<bool(System::Object*)>("QuellinEngine.GameObject::get_activeSelf()");
    auto* inHierarchy = ResolveStub<bool(System::Object*)>("QuellinEngine.GameObject::get_activeInHierarchy()");
    auto* active = ResolveStub<bool(System::Object*)>("QuellinEngine.GameObject::get_active()");
    setActive(WrapperOf(&parent), false);
    EXPECT_FALSE(parent.IsActive());
    EXPECT_TRUE(activeSelf(WrapperOf(&child)));
    EXPECT_FALSE(inHierarchy(WrapperOf(&child)));
    EXPECT_FALSE(active(WrapperOf(&child)));
    setActive(WrapperOf(&parent), true);
    EXPECT_TRUE(inHierarchy(WrapperOf(&child)));

    auto* setLayer = ResolveStub<void(System::Object*, int32_t)>("QuellinEngine.GameObject::set_layer(System.Int32)");
    auto* getLayer = ResolveStub<int32_t(System::Object*)>("QuellinEngine.GameObject::get_layer()");
    setLayer(WrapperOf(&child), 4);
    EXPECT_EQ(getLayer(WrapperOf(&child)), 4);
    {
        LogRecorder log;
        setLayer(WrapperOf(&child), 32);
        EXPECT_EQ(log.lines.size(), 1u);
    }
    EXPECT_EQ(getLayer(WrapperOf(&child)), 4);

    auto* layerToName = ResolveStub<System::Object*(int32_t)>("QuellinEngine.LayerMask::LayerToName(System.Int32)");
    auto* nameToLayer = ResolveStub<int32_t(System::Object*)>("QuellinEngine.LayerMask::NameToLayer(System.String)");
    EXPECT_EQ(ManagedText(layerToName(4)), "Water");
    EXPECT_EQ(nameToLayer(Managed(ScriptingStringNew("Water"))), 4);
    EXPECT_EQ(nameToLayer(nullptr), -1);
    {
        LogRecorder log;
        EXPECT_EQ(ManagedText(layerToName(40)), "");
        EXPECT_EQ(log.Count("Layer index out of bounds"), 1u);
    }
    DestroyGameObject(parent);
}

TEST(ComponentBindings, BehaviourEnabledState)
{
    Ship ship = MakeShip(BindingsTest::Sail::Class());
    auto* getEnabled = ResolveStub<bool(System::Object*)>("QuellinEngine.Behaviour::get_enabled()");
    auto* setEnabled = ResolveStub<void(System::Object*, bool)>("QuellinEngine.Behaviour::set_enabled(System.Boolean)");
    auto* activeAndEnabled = ResolveStub<bool(System::Object*)>("QuellinEngine.Behaviour::get_isActiveAndEnabled()");
    setEnabled(ship.script, true);
    EXPECT_TRUE(getEnabled(ship.script));
    EXPECT_TRUE(activeAndEnabled(ship.script));
    ship.go->SetActive(false);
    EXPECT_TRUE(getEnabled(ship.script));
    EXPECT_FALSE(activeAndEnabled(ship.script));
    ship.go->SetActive(true);
    setEnabled(ship.script, false);
    EXPECT_FALSE(ship.behaviour->GetEnabled());
    EXPECT_FALSE(activeAndEnabled(ship.script));
    DestroyGameObject(*ship.go);
}

TEST(ComponentBindings, ScriptCreatedGameObjectsAreBoundToTheirScriptObject)
{
    auto* create = ResolveStub<void(System::Object*, System::Object*)>(
        "QuellinEngine.GameObject::Internal_CreateGameObject(QuellinEngine.GameObject,System.String)");
    struct Case
    {
        const char* name;
        const char* expected;
    };
    for (const Case c : {Case{"Lighthouse", "Lighthouse"}, Case{nullptr, "New Game Object"}})
    {
        SCOPED_TRACE(c.expected);
        System::Object* managed = Managed(ScriptingObjectNew(QuellinEngine::Object::Class()));
        create(managed, c.name ? Managed(ScriptingStringNew(c.name)) : nullptr);
        auto* go = static_cast<GameObject*>(ScriptingObjectGetCachedPtr(Engine(managed)));
        ASSERT_NE(go, nullptr);
        EXPECT_EQ(go->GetCachedScriptObject(), Engine(managed));
        EXPECT_STREQ(go->GetName(), c.expected);
        EXPECT_NE(go->GetTransformComponent(), nullptr);
        DestroyGameObject(*go);
    }
}
