#include "Runtime/BaseClasses/Object.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/EventManager.h"
#include "Runtime/BaseClasses/Tests/TestObjects.h"

// A class whose registration never ran.
class NeverRegisteredObject : public EditorExtension
{
    QUELLIN_OBJECT_CLASS(NeverRegisteredObject, EditorExtension)
public:
    NeverRegisteredObject(MemLabelIdentifier label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
};

IMPLEMENT_OBJECT_CLASS(NeverRegisteredObject, 355, "")

namespace
{
// Produces test objects and destroys whatever a test left behind.
class CreatedObjects
{
public:
    CreatedObjects()
    {
        TestEventLog().clear();
        ClearFreeLog();
    }

    ~CreatedObjects()
    {
        for (int32_t id : created)
            Object::Destroy(Object::IDToPointer(id));
    }

    template<class T>
    T* Make(MemLabelIdentifier label = kMemBaseObject, int32_t instanceID = 0,
            ObjectCreationMode mode = kCreateObjectDefault)
    {
        Object* object = Object::Produce(TypeOf<T>(), instanceID, label, mode);
        if (object != nullptr)
            created.push_back(object->GetInstanceID());
        return static_cast<T*>(object);
    }

private:
    std::vector<int32_t> created;
};

void LogDestroyEvent(void* userData, Object*, int32_t kind)
{
    TestEventLog().push_back("event " + std::to_string(kind) + " from " + static_cast<const char*>(userData));
}

TEST(Object, FirstRunTimeIdentifiersAreMinus12ThenMinus14)
{
    // Runs in a fresh process so that no other test has taken identifiers yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Object* first = Object::Produce(TypeOf<TestObject>(), 0, kMemBaseObject, kCreateObjectDefault);
            Object* second = Object::Produce(TypeOf<TestObject>(), 0, kMemBaseObject, kCreateObjectDefault);
            std::exit(first->GetInstanceID() == -12 && second->GetInstanceID() == -14 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(Object, IdentifiersStepDownByTwo)
{
    const int32_t a = Object::AllocateNextLowestInstanceID();
    const int32_t b = Object::AllocateNextLowestInstanceID();
    EXPECT_EQ(b, a - 2);
    EXPECT_EQ(a % 2, 0);
    EXPECT_LT(a, -10);
}

TEST(Object, PackedWordOfANewObject)
{
    TestObject object(kMemTerrain, kCreateObjectDefault);
    EXPECT_EQ(object.GetPackedBits(), static_cast<uint32_t>(kMemTerrain) | 0xFFE00000u);
    EXPECT_EQ(object.GetInstanceID(), 0);
    EXPECT_EQ(object.GetMemoryLabel(), kMemTerrain);
    EXPECT_EQ(object.GetRuntimeTypeIndex(), 0x7FFu);
    EXPECT_STREQ(object.GetClassName(), ""); // not numbered yet: no class
    EXPECT_FALSE(object.IsDerivedFrom<TestObject>());

    object.SetHideFlags(0xFFFF);
    EXPECT_EQ(object.GetHideFlags(), 0x7Fu);
    object.SetIsPersistent(true);
    EXPECT_TRUE(object.IsPersistent());
    object.SetHideFlags(61);
    EXPECT_EQ(object.GetHideFlags(), 61u);
    EXPECT_EQ(object.GetMemoryLabel(), kMemTerrain);
    EXPECT_TRUE(object.IsPersistent());
    object.SetIsPersistent(false);
    EXPECT_EQ(object.GetPackedBits(), static_cast<uint32_t>(kMemTerrain) | 0xFFE00000u | (61u << 13));
}

TEST(Object, ObjectOfANeverNumberedClassPassesForNoClass)
{
    Object* object = ProduceObjectOfClass<NeverRegisteredObject>(kMemBaseObject, kCreateObjectDefault);
    Object::AllocateAndAssignInstanceID(object);
    EXPECT_EQ(object->GetRuntimeTypeIndex(), 0x7FFu);
    EXPECT_STREQ(object->GetClassName(), "");
    EXPECT_FALSE(object->IsDerivedFrom<TestObject>());
    EXPECT_EQ(Object::IDToPointer(object->GetInstanceID()), object);
    Object::Destroy(object);
}

TEST(Object, OffsetOfInstanceIDReadsTheIdentifier)
{
    Object* object = Object::Produce(TypeOf<TestObject>(), 0, kMemBaseObject, kCreateObjectDefault);
    const size_t offset = Object::GetOffsetOfInstanceID();
    EXPECT_EQ(offset, sizeof(void*));
    int32_t read;
    std::memcpy(&read, reinterpret_cast<const char*>(object) + offset, sizeof(read));
    EXPECT_EQ(read, object->GetInstanceID());
    Object::Destroy(object);
}

TEST(Object, ProduceRegistersByMode)
{
    CreatedObjects objects;
    struct Case
    {
        int32_t instanceID;
        ObjectCreationMode mode;
        bool registered;
    };
    const Case cases[] = {
        {0, kCreateObjectDefault, true},           {0, kCreateObjectDefaultNoLock, true},
        {0, kCreateObjectFromNonMainThread, true}, {1000, kCreateObjectDefault, true},
        {1002, kCreateObjectDefaultNoLock, true},  {1004, kCreateObjectFromNonMainThread, false},
    };
    for (const Case& c : cases)
    {
        if (c.mode == kCreateObjectDefaultNoLock)
            LockObjectCreation();
        Object* object = Object::Produce(TypeOf<TestDerivedObject>(), c.instanceID, kMemBaseObject, c.mode);
        if (c.mode == kCreateObjectDefaultNoLock)
            UnlockObjectCreation();
        ASSERT_NE(object, nullptr);
        if (c.instanceID != 0)
            EXPECT_EQ(object->GetInstanceID(), c.instanceID);
        else
            EXPECT_LT(object->GetInstanceID(), -10);
        EXPECT_EQ(object->GetRuntimeTypeIndex(), TypeOf<TestDerivedObject>()->runtimeTypeIndex);
        EXPECT_STREQ(object->GetClassName(), "TestDerivedObject");
        EXPECT_EQ(Object::IDToPointer(object->GetInstanceID()) == object, c.registered)
            << c.instanceID << " mode " << c.mode;
        if (c.registered)
            Object::Destroy(object);
        else
            Object::DeleteUnregistered(object);
    }
}

TEST(Object, ProduceWithoutAFactoryGivesNull)
{
    CreatedObjects objects;
    EXPECT_EQ(Object::Produce(nullptr, 0, kMemBaseObject, kCreateObjectDefault), nullptr);
    EXPECT_EQ(Object::Produce(TypeOf<Object>(), 0, kMemBaseObject, kCreateObjectDefault), nullptr);
    EXPECT_EQ(Object::Produce(TypeOf<TestAbstractObject>(), 0, kMemBaseObject, kCreateObjectDefault), nullptr);
    EXPECT_EQ(Object::Produce(TypeOf<EditorExtension>(), 1006, kMemBaseObject, kCreateObjectDefault), nullptr);
    EXPECT_EQ(Object::IDToPointer(1006), nullptr);
}

// The destroy sequence, observed through the persistent manager, the event list, the clean-up
// hook, the scripting bridge, the destructor and the labelled free.
TEST(Object, DestroyRunsTheStepsInOrderAndFreesWithTheObjectsLabel)
{
    CreatedObjects objects;
    struct Case
    {
        bool persistent;
        bool scriptObject;
        bool viaDestroy; // else DeleteObjectLocked, which skips the persistent manager
        std::vector<std::string> expected;
    };
    const std::vector<std::string> events = {"event 2 from a", "event 2 from b", "event 2 from c",
                                             "cleanup mapped no events no"};
    auto join = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::vector<Case> cases = {
        {false, false, true, join(events, {"destructor id 0"})},
        {true, false, true, join(join({"forget mode 1"}, events), {"destructor id 0"})},
        {true, true, true,
         join(join({"forget mode 1"}, events), {"native pointer cleared", "handle free 77", "destructor id 0"})},
        {true, false, false, join(events, {"destructor id 0"})},
    };
    RecordingPersistentManager persistentManager;
    RecordingScriptingBridge bridge;
    for (const Case& c : cases)
    {
        TestObject* object = objects.Make<TestObject>(kMemTerrain);
        object->logLifecycle = true;
        object->SetIsPersistent(c.persistent);
        if (c.scriptObject)
            object->SetCachedScriptObject(reinterpret_cast<ScriptingObjectPtr>(0x1000));
        // Added c, b, a: the list calls the newest first.
        GetEventManager().AddEvent(*object, &LogDestroyEvent, const_cast<char*>("c"));
        GetEventManager().AddEvent(*object, &LogDestroyEvent, const_cast<char*>("b"));
        GetEventManager().AddEvent(*object, &LogDestroyEvent, const_cast<char*>("a"));
        const size_t nodesBefore = GetEventManager().GetLiveNodeCount();
        TestEventLog().clear();
        ClearFreeLog();
        const void* address = object;
        const int32_t id = object->GetInstanceID();

        if (c.viaDestroy)
            Object::Destroy(object);
        else
            Object::DeleteObjectLocked(object);

        EXPECT_EQ(TestEventLog(), c.expected) << "persistent " << c.persistent << " script " << c.scriptObject;
        EXPECT_EQ(LabelsFreedAt(address), std::vector<MemLabelIdentifier>{kMemTerrain});
        EXPECT_EQ(Object::IDToPointer(id), nullptr);
        EXPECT_EQ(GetEventManager().GetLiveNodeCount(), nodesBefore - 3);
    }
}

TEST(Object, DestroyNullIsIgnored)
{
    CreatedObjects objects;
    Object::Destroy(nullptr);
    Object::DeleteObjectLocked(nullptr);
    Object::DeleteImmediate(nullptr);
    Object::DeleteUnregistered(nullptr);
    Object::UnregisterAndNotifyDestroy(nullptr);
    EXPECT_TRUE(TestEventLog().empty());
}

TEST(Object, DestroyByInstanceIDForgetsKeepingTheFileEntry)
{
    CreatedObjects objects;
    RecordingPersistentManager persistentManager;
    TestObject* object = objects.Make<TestObject>();
    const int32_t id = object->GetInstanceID();
    Object::DestroyByInstanceID(id);
    EXPECT_EQ(Object::IDToPointer(id), nullptr);
    Object::DestroyByInstanceID(4242); // nothing in memory: only the persistent manager hears of it
    const std::vector<std::string> expected = {"ForgetObject " + std::to_string(id) + " 0", "ForgetObject 4242 0"};
    EXPECT_EQ(persistentManager.calls, expected);
}

TEST(Object, UnregisterThenDeleteUnregisteredUnderTheCallersLock)
{
    CreatedObjects objects;
    TestObject* object = objects.Make<TestObject>(kMemAudio);
    object->logLifecycle = true;
    const int32_t id = object->GetInstanceID();
    const void* address = object;
    LockObjectCreation();
    Object::UnregisterAndNotifyDestroy(object);
    EXPECT_EQ(Object::IDToPointer(id), nullptr);
    EXPECT_EQ(object->GetInstanceID(), 0);
    Object::DeleteUnregistered(object);
    UnlockObjectCreation();
    const std::vector<std::string> expected = {"cleanup mapped no events no", "destructor id 0"};
    EXPECT_EQ(TestEventLog(), expected);
    EXPECT_EQ(LabelsFreedAt(address), std::vector<MemLabelIdentifier>{kMemAudio});

    TestObject* other = objects.Make<TestObject>(kMemAudio);
    const int32_t otherID = other->GetInstanceID();
    LockObjectCreation();
    Object::DeleteImmediate(other);
    UnlockObjectCreation();
    EXPECT_EQ(Object::IDToPointer(otherID), nullptr);
}

TEST(Object, FindObjectsOfTypeWalksTheClassRange)
{
    CreatedObjects objects;
    std::vector<Object*> base = {objects.Make<TestObject>(), objects.Make<TestObject>()};
    std::vector<Object*> derived = {objects.Make<TestDerivedObject>(), objects.Make<TestDerivedObject>()};
    Object* other = objects.Make<TestOtherObject>();

    dynamic_array<Object*> found(kMemTest);
    FindObjectsOfType(TypeOf<TestObject>(), found, true);
    std::vector<Object*> expected = {base[0], base[1], derived[0], derived[1]};
    std::sort(expected.begin(), expected.end(),
              [](Object* a, Object* b) { return a->GetInstanceID() < b->GetInstanceID(); });
    EXPECT_EQ(std::vector<Object*>(found.begin(), found.end()), expected);

    dynamic_array<int32_t> ids(kMemTest);
    FindObjectsOfTypeIDs(TypeOf<TestDerivedObject>(), ids, true);
    std::vector<int32_t> expectedIDs = {derived[1]->GetInstanceID(), derived[0]->GetInstanceID()}; // -x ascending
    EXPECT_EQ(std::vector<int32_t>(ids.begin(), ids.end()), expectedIDs);

    dynamic_array<Object*> all(kMemTest);
    FindObjectsOfType(TypeOf<Object>(), all, false);
    EXPECT_EQ(all.size(), Object::GetInstanceIDToObjectMap()->size());
    EXPECT_NE(std::find(all.begin(), all.end(), other), all.end());

    dynamic_array<Object*> none(kMemTest);
    FindObjectsOfType(nullptr, none, true);
    EXPECT_TRUE(none.empty());
}

TEST(Object, LookupsThroughTheMapAndThePersistentManager)
{
    CreatedObjects objects;
    RecordingPersistentManager persistentManager;
    TestObject* live = objects.Make<TestObject>();
    TestObject* onDisk = objects.Make<TestObject>(kMemBaseObject, 0, kCreateObjectDefault);
    persistentManager.loadable[2000] = onDisk; // stands for an object loaded by the manager

    EXPECT_EQ(InstanceIDToObjectThreadSafe(live->GetInstanceID(), 1), live);
    EXPECT_EQ(InstanceIDToObjectThreadSafe(2000, 1), onDisk);
    EXPECT_EQ(InstanceIDToObjectThreadSafe(2002, 1), nullptr);
    EXPECT_EQ(InstanceIDToObjectThreadSafe(0, 1), nullptr);
    EXPECT_EQ(InstanceIDToObjectThreadSafe(live->GetInstanceID(), 0), live);

    EXPECT_TRUE(IsInstanceIDLoadedOrLoadable(live->GetInstanceID()));
    EXPECT_TRUE(IsInstanceIDLoadedOrLoadable(2000));
    EXPECT_FALSE(IsInstanceIDLoadedOrLoadable(2002));

    int32_t batch[] = {live->GetInstanceID(), 2000, 0, -99998};
    ClearLoadedInstanceIDs(batch, 4);
    EXPECT_EQ(batch[0], 0);
    EXPECT_EQ(batch[1], 2000); // not in the map: still to be loaded
    EXPECT_EQ(batch[3], -99998);
}

TEST(Object, CachedScriptObjectNeedsAScriptingRuntime)
{
    CreatedObjects objects;
    TestObject* object = objects.Make<TestObject>();
    testing::internal::CaptureStdout();
    object->SetCachedScriptObject(reinterpret_cast<ScriptingObjectPtr>(0x1000));
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("no scripting runtime"), std::string::npos);
    EXPECT_EQ(object->GetCachedScriptObject(), nullptr);

    RecordingScriptingBridge bridge;
    object->SetCachedScriptObject(reinterpret_cast<ScriptingObjectPtr>(0x1000));
    // Replaces: the old handle is freed once the new one exists.
    object->SetCachedScriptObject(reinterpret_cast<ScriptingObjectPtr>(0x2000));
    object->SetCachedScriptObject(nullptr);
    object->SetCachedScriptObject(nullptr); // nothing cached: nothing happens
    const std::vector<std::string> expected = {"handle new", "handle new", "handle free 77", "native pointer cleared",
                                               "handle free 77"};
    EXPECT_EQ(TestEventLog(), expected);
    EXPECT_EQ(object->GetScriptObjectHandle(), 0);
}

TEST(Object, ExecutionRestrictionsReturnThePreviousBits)
{
    EXPECT_EQ(GetExecutionRestrictions(), 0u);
    EXPECT_EQ(SetExecutionRestrictions(kDisableImmediateDestruction), 0u);
    EXPECT_EQ(SetExecutionRestrictions(kDisableImmediateDestruction | kDisableSendMessage), 1u);
    EXPECT_EQ(GetExecutionRestrictions(), 5u);
    EXPECT_EQ(SetExecutionRestrictions(0), 5u);
}

TEST(Object, ConcurrentCreationGivesUniqueRegisteredIdentifiers)
{
    constexpr int kThreads = 4;
    constexpr int kPerThread = 2000;
    std::vector<std::vector<Object*>> made(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&made, t] {
            for (int i = 0; i < kPerThread; ++i)
                made[t].push_back(Object::Produce(TypeOf<TestObject>(), 0, kMemBaseObject, kCreateObjectDefault));
        });
    for (std::thread& thread : threads)
        thread.join();
    std::set<int32_t> ids;
    for (const auto& list : made)
        for (Object* object : list)
        {
            ids.insert(object->GetInstanceID());
            EXPECT_EQ(Object::IDToPointer(object->GetInstanceID()), object);
        }
    EXPECT_EQ(ids.size(), size_t(kThreads * kPerThread));
    threads.clear();
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&made, t] {
            for (Object* object : made[t])
                Object::Destroy(object);
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int32_t id : ids)
        EXPECT_EQ(Object::IDToPointer(id), nullptr);
}
}

// IDToPointer answers the same as the map for every kind of identifier: run-time ones (kept
// densely beside the map), chosen negative and positive ones, odd ones, identifiers far
// beyond the dense range, and after re-registration and destruction.
TEST(Object, IDToPointerAgreesWithTheMapForEveryKindOfIdentifier)
{
    CreatedObjects objects;
    std::vector<int32_t> ids;
    for (int i = 0; i < 3000; ++i) // crosses several chunks of the dense table
        ids.push_back(objects.Make<TestObject>()->GetInstanceID());
    for (int32_t chosen : {-400000000, -1999999998, -3, -7, 5, 8, 1 << 30})
    {
        Object* made = objects.Make<TestObject>(kMemBaseObject, chosen);
        ASSERT_NE(made, nullptr);
        ids.push_back(chosen);
    }
    for (int32_t id : ids)
    {
        Object* object = Object::IDToPointer(id);
        ASSERT_NE(object, nullptr) << id;
        EXPECT_EQ(object, Object::IDToPointerInMap(id)) << id;
        EXPECT_EQ(object->GetInstanceID(), id);
    }
    // Destroyed objects are gone from both; a re-registered identifier points at its new object.
    for (size_t i = 0; i < ids.size(); i += 3)
        Object::Destroy(Object::IDToPointer(ids[i]));
    for (size_t i = 0; i < ids.size(); ++i)
    {
        EXPECT_EQ(Object::IDToPointer(ids[i]), Object::IDToPointerInMap(ids[i])) << ids[i];
        EXPECT_EQ(Object::IDToPointer(ids[i]) == nullptr, i % 3 == 0) << ids[i];
    }
    Object* again = objects.Make<TestObject>(kMemBaseObject, ids[3]);
    EXPECT_EQ(Object::IDToPointer(ids[3]), again);
    for (int32_t never : {0, -1, -2, -4, 2, 1 << 29})
        EXPECT_EQ(Object::IDToPointer(never), nullptr) << never;
}
