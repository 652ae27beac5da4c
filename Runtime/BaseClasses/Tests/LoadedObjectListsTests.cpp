#include "Runtime/BaseClasses/LoadedObjectLists.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/Tests/GameObjectTestClasses.h"

namespace
{
using Lines = std::vector<std::string>;

// The awake and check lines, plus the game object's awake seen through its component (a game
// object's AwakeAfterLoad refreshes the supported messages, which tells its components).
Lines Calls()
{
    Lines lines;
    for (const std::string& line : TestEventLog())
        if (line.rfind("awake", 0) == 0 || line.rfind("check", 0) == 0 || line.rfind("messages", 0) == 0)
            lines.push_back(line);
    return lines;
}

// A scripting layer that files one class under a chosen kind and orders objects by a table.
struct FakeScripting
{
    static inline const RTTI* overriddenType = nullptr;
    static inline int32_t overrideKind = kLoadKindNone;
    static inline std::map<int32_t, int32_t> orders;
    static inline int clears = 0;
    static inline Lines restored;

    static int32_t GroupOverride(const RTTI* type) { return type == overriddenType ? overrideKind : kLoadKindNone; }
    static int32_t AwakeOrder(int32_t instanceID, const RTTI*)
    {
        auto found = orders.find(instanceID);
        return found == orders.end() ? 0 : found->second;
    }
    static void* Clear()
    {
        ++clears;
        return &clears;
    }
    static void Restore(void* saved) { restored.push_back(saved == &clears ? "saved" : "other"); }
};

const LoadedObjectScriptingHooks kFakeHooks = {&FakeScripting::GroupOverride, &FakeScripting::AwakeOrder,
                                               &FakeScripting::Clear, &FakeScripting::Restore};

class LoadedObjectListsTest : public testing::Test
{
protected:
    LoadedObjectListsTest()
    {
        FakeScripting::overriddenType = nullptr;
        FakeScripting::orders.clear();
        FakeScripting::clears = 0;
        FakeScripting::restored.clear();
        LoadedObjectLists::SetScriptingHooks(&kFakeHooks);
        lists.Init(kMemTempAlloc);
    }
    ~LoadedObjectListsTest() override { LoadedObjectLists::SetScriptingHooks(nullptr); }

    AwakeRecorder* Recorder(const char* tag)
    {
        AwakeRecorder* recorder = maker.Make<AwakeRecorder>();
        recorder->tag = tag;
        return recorder;
    }

    // A game object whose awake shows as "messages <tag> 1".
    GameObject* ObservableGameObject(const char* tag, RecordingComponent** outWitness = nullptr)
    {
        GameObject* go = maker.Make<GameObject>();
        RecordingComponent* witness = maker.Make<RecordingComponent>();
        witness->tag = tag;
        witness->supportedMessages = 1;
        go->AppendComponent(witness); // the game object's mask stays 0 until its awake
        if (outWitness)
            *outWitness = witness;
        return go;
    }

    HierarchyScope hierarchy;
    ObjectMaker maker;
    LoadedObjectLists lists;
};

TEST_F(LoadedObjectListsTest, KindsAreAwakenedInOrder)
{
    TestTransform* transform = maker.Make<TestTransform>();
    transform->tag = "transform";
    RecordingComponent* component = maker.Make<RecordingComponent>();
    component->tag = "component";

    lists.Add(transform);
    lists.Add(component);
    lists.Add(Recorder("other"));
    lists.Add(ObservableGameObject("gameobject"));
    EXPECT_EQ(lists.GetList(kLoadKindGameObject).size(), 1u);
    EXPECT_EQ(lists.GetList(kLoadKindTransform).size(), 1u);
    EXPECT_EQ(lists.GetList(kLoadKindOther).size(), 1u);
    EXPECT_EQ(lists.GetList(kLoadKindComponent).size(), 1u);

    TestEventLog().clear();
    lists.AwakeAll(kAwakeFromLoadCreatedOrCloned, false);
    EXPECT_EQ(Calls(), (Lines{"messages gameobject 1", "awake transform 4", "awake other 4", "awake component 4"}));
    EXPECT_EQ(FakeScripting::clears, 4);
    EXPECT_EQ(FakeScripting::restored, (Lines{"saved", "saved", "saved", "saved"}));
}

TEST_F(LoadedObjectListsTest, ObjectDestroyedByAnEarlierAwakeIsSkipped)
{
    AwakeRecorder* first = Recorder("first");
    AwakeRecorder* second = Recorder("second");
    RecordingComponent* later = maker.Make<RecordingComponent>();
    later->tag = "later";
    first->onAwake = [second, later] {
        Object::Destroy(second);
        Object::Destroy(later);
    };
    lists.Add(first);
    lists.Add(later);
    lists.Add(second);
    TestEventLog().clear();
    lists.AwakeAll(kAwakeFromLoadActivate, false);
    EXPECT_EQ(Calls(), (Lines{"awake first 8"}));
}

// The first of a class or subclass in kind order (a transform before a later-kind component), a
// destroyed one skipped, none for a class nobody has.
TEST_F(LoadedObjectListsTest, FindFirstDerivedFromSearchesInKindOrderAndSkipsDestroyedObjects)
{
    RecordingComponent* component = maker.Make<RecordingComponent>();
    TestTransform* transform = maker.Make<TestTransform>();
    AwakeRecorder* other = Recorder("other");
    GameObject* go = maker.Make<GameObject>();
    for (Object* object : std::vector<Object*>{component, other, transform, go})
        lists.Add(object);

    EXPECT_EQ(lists.FindFirstDerivedFrom(TypeOf<Component>()), transform);
    EXPECT_EQ(lists.FindFirstDerivedFrom(TypeOf<RecordingComponent>()), transform); // its subclass
    EXPECT_EQ(lists.FindFirstDerivedFrom(TypeOf<AwakeRecorder>()), other);
    EXPECT_EQ(lists.FindFirstDerivedFrom(TypeOf<GameObject>()), go);
    EXPECT_EQ(lists.FindFirstDerivedFrom(TypeOf<Object>()), go);
    Object::Destroy(transform);
    EXPECT_EQ(lists.FindFirstDerivedFrom(TypeOf<Component>()), component);
    EXPECT_EQ(lists.FindFirstDerivedFrom(TypeOf<TestTransform>()), nullptr);
    Object::Destroy(component);
    EXPECT_EQ(lists.FindFirstDerivedFrom(TypeOf<Component>()), nullptr);
    EXPECT_EQ(LoadedObjectLists().FindFirstDerivedFrom(TypeOf<Object>()), nullptr);
}

TEST_F(LoadedObjectListsTest, GroupOverrideFilesAClassWithTheTextures)
{
    FakeScripting::overriddenType = TypeOf<AwakeRecorder>();
    FakeScripting::overrideKind = kLoadKindTexture;
    TestTransform* transform = maker.Make<TestTransform>();
    transform->tag = "transform";
    lists.Add(Recorder("texture-like"));
    lists.Add(transform);
    EXPECT_EQ(lists.GetList(kLoadKindTexture).size(), 1u);
    TestEventLog().clear();
    lists.AwakeAll(kAwakeFromLoadCreatedOrCloned, false);
    EXPECT_EQ(Calls(), (Lines{"awake transform 4", "awake texture-like 4"}));
}

TEST_F(LoadedObjectListsTest, ScriptBehavioursSortByExecutionOrderThenDescendingIdentifier)
{
    FakeScripting::overriddenType = TypeOf<AwakeRecorder>();
    FakeScripting::overrideKind = kLoadKindCodeBehaviour;
    AwakeRecorder* late = Recorder("order 10");
    AwakeRecorder* early = Recorder("order -5");
    AwakeRecorder* olderZero = Recorder("older zero");
    AwakeRecorder* newerZero = Recorder("newer zero"); // run-time identifiers go down
    FakeScripting::orders[late->GetInstanceID()] = 10;
    FakeScripting::orders[early->GetInstanceID()] = -5;
    for (AwakeRecorder* recorder : {late, newerZero, early, olderZero})
        lists.Add(recorder);
    TestEventLog().clear();
    lists.AwakeAll(kAwakeFromLoadCreatedOrCloned, false);
    EXPECT_EQ(Calls(), (Lines{"awake order -5 4", "awake older zero 4", "awake newer zero 4", "awake order 10 4"}));
}

TEST_F(LoadedObjectListsTest, ConsistencyChecksRunForHierarchyKindsFirstThenBeforeEachKind)
{
    TestTransform* transform = maker.Make<TestTransform>();
    transform->tag = "transform";
    RecordingComponent* component = maker.Make<RecordingComponent>();
    component->tag = "component";
    lists.Add(component);
    lists.Add(Recorder("other"));
    lists.Add(transform);
    TestEventLog().clear();
    lists.AwakeAll(kAwakeFromLoadCreatedOrCloned, true);
    EXPECT_EQ(Calls(), (Lines{"check transform", "awake transform 4", "check other", "awake other 4", "check component",
                              "awake component 4"}));
}

TEST_F(LoadedObjectListsTest, SortedByIDAwakesAscendingAndGameObjectsUnderRestriction)
{
    AwakeRecorder* a = Recorder("a");
    AwakeRecorder* b = Recorder("b");
    AwakeRecorder* c = Recorder("c");
    lists.Add(b);
    lists.Add(a);
    lists.Add(c);
    RecordingComponent* witness = nullptr;
    lists.Add(ObservableGameObject("gameobject", &witness));
    TestEventLog().clear();
    lists.AwakeAllSortedByID(kAwakeFromLoadDidLoadFromFile);
    EXPECT_EQ(Calls(), (Lines{"messages gameobject 1", "awake c 3", "awake b 3", "awake a 3"}));
    EXPECT_EQ(witness->restrictionsAtMessages, static_cast<uint32_t>(kDisableSendMessage));
    EXPECT_EQ(GetExecutionRestrictions(), 0u);
}

TEST_F(LoadedObjectListsTest, RegisterAllRegistersObjectsMadeUnregistered)
{
    const int32_t ids[] = {2000002, 2000004};
    for (int32_t id : ids)
    {
        Object* object = Object::Produce(TypeOf<AwakeRecorder>(), id, kMemBaseObject, kCreateObjectFromNonMainThread);
        ASSERT_EQ(Object::IDToPointer(id), nullptr);
        lists.Add(object);
    }
    lists.RegisterAll();
    for (int32_t id : ids)
    {
        ASSERT_NE(Object::IDToPointer(id), nullptr);
        EXPECT_EQ(Object::IDToPointer(id)->GetRuntimeTypeIndex(), TypeOf<AwakeRecorder>()->runtimeTypeIndex);
    }
    TestEventLog().clear();
    lists.AwakeAllSortedByID(kAwakeFromLoadDidLoadFromFile);
    EXPECT_EQ(Calls(), (Lines{"awake recorder 3", "awake recorder 3"}));
    lists.Clear(true);
    EXPECT_EQ(lists.GetTotalCount(), 0u);
    for (int32_t id : ids)
        Object::Destroy(Object::IDToPointer(id));
}
}
