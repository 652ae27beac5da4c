#include "Runtime/BaseClasses/LoadedObjectLists.h"

#include <algorithm>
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
    static inline int objectAsks = 0; // orders asked of an object in hand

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
    static int32_t AwakeOrderOf(Object* object, const RTTI* type)
    {
        ++objectAsks;
        return AwakeOrder(object->GetInstanceID(), type);
    }
};

const LoadedObjectScriptingHooks kFakeHooks = {&FakeScripting::GroupOverride, &FakeScripting::AwakeOrder,
                                               &FakeScripting::Clear, &FakeScripting::Restore,
                                               &FakeScripting::AwakeOrderOf};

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

// ---- ActivationAwakeQueue ------------------------------------------------------------------

namespace
{
enum class Made
{
    Transform,
    Component,
    Other,
    GameObject,
    Script, // an AwakeRecorder filed with the script behaviours
};

struct QueueCase
{
    const char* name;
    std::vector<Made> objects;   // in arrival order
    std::vector<int32_t> orders; // execution order of the n-th script, 0 past the end
    bool firstDestroysTheLast = false;
};

// What one awake pass over freshly made objects logs, with the scope calls it made.
struct Pass
{
    Lines calls;
    int clears = 0;
    Lines restored;
    uint32_t restrictionsAfter = 0;
    int objectAsks = 0;
};

class ActivationAwakeQueueTest : public LoadedObjectListsTest
{
protected:
    // Makes the case's objects (their tags number them in arrival order) and hands them on.
    std::vector<Object*> MakeObjects(const QueueCase& c)
    {
        std::vector<Object*> objects;
        size_t script = 0;
        for (size_t i = 0; i < c.objects.size(); ++i)
        {
            const std::string tag = std::to_string(i);
            switch (c.objects[i])
            {
                case Made::Transform:
                {
                    TestTransform* transform = maker.Make<TestTransform>();
                    transform->tag = "transform " + tag;
                    objects.push_back(transform);
                    break;
                }
                case Made::Component:
                {
                    RecordingComponent* component = maker.Make<RecordingComponent>();
                    component->tag = "component " + tag;
                    objects.push_back(component);
                    break;
                }
                case Made::Other: objects.push_back(Recorder(("other " + tag).c_str())); break;
                case Made::GameObject: objects.push_back(ObservableGameObject(("gameobject " + tag).c_str())); break;
                case Made::Script:
                {
                    AwakeRecorder* recorder = Recorder(("script " + tag).c_str());
                    FakeScripting::orders[recorder->GetInstanceID()] = script < c.orders.size() ? c.orders[script] : 0;
                    ++script;
                    objects.push_back(recorder);
                    break;
                }
            }
        }
        if (c.firstDestroysTheLast && objects.size() > 1)
        {
            const int32_t last = objects.back()->GetInstanceID();
            auto destroyLast = [last] {
                if (Object* object = Object::IDToPointer(last))
                    Object::Destroy(object);
            };
            if (c.objects.front() == Made::Other || c.objects.front() == Made::Script)
                static_cast<AwakeRecorder*>(objects.front())->onAwake = destroyLast;
            else if (c.objects.front() == Made::Component || c.objects.front() == Made::Transform)
                static_cast<RecordingComponent*>(objects.front())->onAwake = destroyLast;
        }
        return objects;
    }

    template<class Awake>
    Pass Run(const QueueCase& c, Awake awake)
    {
        FakeScripting::clears = 0;
        FakeScripting::restored.clear();
        FakeScripting::objectAsks = 0;
        const std::vector<Object*> objects = MakeObjects(c);
        TestEventLog().clear();
        awake(objects);
        Pass pass;
        pass.calls = Calls();
        pass.clears = FakeScripting::clears;
        pass.restored = FakeScripting::restored;
        pass.restrictionsAfter = GetExecutionRestrictions();
        pass.objectAsks = FakeScripting::objectAsks;
        return pass;
    }
};

std::vector<Made> Repeat(Made kind, size_t count)
{
    return std::vector<Made>(count, kind);
}

std::vector<Made> Mixed(size_t count)
{
    const Made cycle[] = {Made::Script, Made::Component, Made::Other, Made::Transform, Made::Script, Made::GameObject};
    std::vector<Made> made;
    for (size_t i = 0; i < count; ++i)
        made.push_back(cycle[i % 6]);
    return made;
}
} // namespace

// The queue of an activation awakens exactly what the fourteen lists awaken, in the same order
// and under the same scopes: kinds in order, arrival order within a kind, script behaviours by
// execution order and then descending identifier; past its inline records and past the sort
// it does on the stack too.
TEST_F(ActivationAwakeQueueTest, AwakensAsTheListsDo)
{
    FakeScripting::overriddenType = TypeOf<AwakeRecorder>();
    FakeScripting::overrideKind = kLoadKindCodeBehaviour;
    // With the override every recorder is filed with the scripts: "Other" ones sort at order 0.
    const QueueCase cases[] = {
        {"nothing", {}, {}},
        {"one script", {Made::Script}, {5}},
        {"a pooled object", {Made::Transform, Made::Component, Made::Script, Made::Script}, {0, 0}},
        {"kinds out of order", {Made::Script, Made::Component, Made::GameObject, Made::Transform}, {}},
        {"orders and ties", Repeat(Made::Script, 6), {3, -2, 0, 3, -2, 0}},
        {"sixteen scripts", Repeat(Made::Script, 16), {1, 0, -1, 1, 0, -1, 1, 0, -1, 1, 0, -1, 1, 0, -1, 1}},
        {"seventeen scripts", Repeat(Made::Script, 17), {2, 0, -1, 2, 0, -1, 2, 0, -1, 2, 0, -1, 2, 0, -1, 2, 0}},
        {"forty scripts", Repeat(Made::Script, 40), {4, 1, 1, -3, 0, 2, 4, 1, -3, 0, 0, 2}},
        {"mixed beyond the inline records", Mixed(23), {1, 0, -1, 0, 2, 0, 1}},
        {"many components", Repeat(Made::Component, 33), {}},
        {"a component destroys a later one", {Made::Component, Made::Transform, Made::Component}, {}, true},
        {"a script destroys a later one",
         {Made::Script, Made::Component, Made::Script, Made::Script},
         {-9, 0, 0},
         true},
    };
    for (const QueueCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Pass expected = Run(c, [](const std::vector<Object*>& objects) {
            LoadedObjectLists reference;
            reference.Init(kMemTempAlloc);
            for (Object* object : objects)
                reference.Add(object);
            reference.AwakeAll(kAwakeFromLoadActivate, false);
        });
        const Pass actual = Run(c, [](const std::vector<Object*>& objects) {
            ActivationAwakeQueue queue;
            for (Object* object : objects)
                queue.Add(object);
            EXPECT_EQ(queue.GetCount(), objects.size());
            queue.AwakeAll(kAwakeFromLoadActivate);
        });
        EXPECT_EQ(actual.calls, expected.calls);
        EXPECT_EQ(actual.clears, expected.clears);
        EXPECT_EQ(actual.restored, expected.restored);
        EXPECT_EQ(actual.restrictionsAfter, 0u);
        EXPECT_EQ(expected.calls.size(), c.objects.size() - (c.firstDestroysTheLast ? 1 : 0));
        // The queue's objects are all alive when it sorts them: each order is asked of the object
        // itself; the lists find theirs again by identifier.
        const auto filedWithScripts = std::count_if(c.objects.begin(), c.objects.end(),
                                                    [](Made m) { return m == Made::Script || m == Made::Other; });
        EXPECT_EQ(actual.objectAsks, filedWithScripts);
        EXPECT_EQ(expected.objectAsks, 0);
    }
}

// A game object in the queue wakes under the send-message restriction, as in the lists.
TEST_F(ActivationAwakeQueueTest, GameObjectsWakeUnderTheRestriction)
{
    RecordingComponent* witness = nullptr;
    ActivationAwakeQueue queue;
    queue.Add(ObservableGameObject("gameobject", &witness));
    queue.Add(nullptr); // ignored, as the lists ignore it
    EXPECT_EQ(queue.GetCount(), 1u);
    TestEventLog().clear();
    queue.AwakeAll(kAwakeFromLoadActivate);
    EXPECT_EQ(Calls(), (Lines{"messages gameobject 1"}));
    EXPECT_EQ(witness->restrictionsAtMessages, static_cast<uint32_t>(kDisableSendMessage));
    EXPECT_EQ(GetExecutionRestrictions(), 0u);
}
