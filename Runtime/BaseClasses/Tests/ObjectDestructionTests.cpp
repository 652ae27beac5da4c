// Destruction on the spot: the refusals, component removal with its dependency test, and game
// objects destroyed with their hierarchy through batch deletion.
#include "Runtime/BaseClasses/ObjectDestruction.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/EventManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PersistentManager.h"
#include "Runtime/BaseClasses/Tests/ComponentRulesTestClasses.h"
#include "Runtime/BaseClasses/Tests/GameObjectTestClasses.h"
#include "Runtime/BaseClasses/Tests/TestObjects.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Tests/Support/LogRecorder.h"

using namespace rules_test;

namespace
{
int32_t ClassID(const char* name)
{
    return TypeManager::Get().ClassNameToClassID(name);
}

Component* Add(GameObject& gameObject, const char* className)
{
    EngineString error;
    Component* component = AddComponentChecked(gameObject, ClassID(className), nullptr, &error);
    EXPECT_NE(component, nullptr) << error.c_str();
    return component;
}

Transform& TransformOf(GameObject& gameObject)
{
    return *static_cast<Transform*>(gameObject.GetTransformComponent());
}

bool Alive(int32_t instanceID)
{
    return Object::IDToPointer(instanceID) != nullptr;
}

struct CommitLog
{
    static std::vector<std::vector<std::string>>& Batches()
    {
        static std::vector<std::vector<std::string>> batches;
        return batches;
    }
    static void Record(Object* const* objects, uint32_t count)
    {
        std::vector<std::string> batch;
        for (uint32_t i = 0; i < count; ++i)
            batch.push_back(objects[i] == nullptr
                                ? "null"
                                : std::string(objects[i]->GetName()) + ":" + objects[i]->GetType()->className);
        Batches().push_back(batch);
    }
};

class ObjectDestructionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetComponentScriptHooks(&FakeScriptHooks());
        // Other fixtures install hierarchies of their own and leave none behind.
        previousAccess = GameObject::GetTransformHierarchyAccess();
        GameObject::SetTransformHierarchyAccess(&Transform::GetHierarchyAccess());
        CommitLog::Batches().clear();
        SetBatchCommitObserver(&CommitLog::Record);
    }
    void TearDown() override
    {
        SetBatchCommitObserver(nullptr);
        for (int32_t id : made)
            if (Object* object = Object::IDToPointer(id))
                if (!static_cast<GameObject*>(object)->IsBeingDestroyed())
                    DestroyGameObjectHierarchy(*static_cast<GameObject*>(object));
        FlushBatchDeleteObjects();
        SetComponentScriptHooks(nullptr);
        GameObject::SetTransformHierarchyAccess(previousAccess);
    }
    GameObject* Make(const char* name, GameObject* parent = nullptr)
    {
        GameObject* gameObject = CreateGameObjectWithTransform(name);
        if (parent != nullptr)
        {
            EXPECT_TRUE(TransformOf(*gameObject).SetParent(&TransformOf(*parent)));
        }
        made.push_back(gameObject->GetInstanceID());
        return gameObject;
    }

    std::vector<int32_t> made;
    const TransformHierarchyAccess* previousAccess = nullptr;
};
} // namespace

TEST_F(ObjectDestructionTest, AComponentOthersDependOnStaysUnlessDoubledOrForced)
{
    GameObject* sign = Make("Sign");
    Add(*sign, "TextMesh");
    Component* renderer = sign->QueryComponentByType(TypeManager::Get().ClassNameToRTTI("MeshRenderer", false));
    ASSERT_NE(renderer, nullptr);

    LogRecorder log;
    EXPECT_FALSE(DestroyObjectChecked(renderer, false));
    EXPECT_EQ(log.Count(kLogTypeError, "Can't remove MeshRenderer because TextMesh depends on it"), 1u);
    EXPECT_EQ(sign->GetComponentCount(), 3);

    // With a second renderer of the class either may go.
    Component* second = AddComponentOfClass(*sign, ClassID("MeshRenderer"));
    EngineString why("stale");
    EXPECT_TRUE(CanRemoveComponent(*renderer, &why));
    EXPECT_TRUE(why.empty());
    EXPECT_TRUE(DestroyObjectChecked(renderer, false));
    EXPECT_EQ(sign->GetComponentIndex(second), 2);

    // Forced, the last one goes too.
    const int32_t secondID = second->GetInstanceID();
    EXPECT_TRUE(DestroyObjectChecked(second, true));
    EXPECT_FALSE(Alive(secondID));
    EXPECT_EQ(sign->GetComponentCount(), 2);
}

TEST_F(ObjectDestructionTest, TransformsAreNeverDestroyedAlone)
{
    GameObject* ship = Make("Ship");
    LogRecorder log;
    EXPECT_FALSE(DestroyObjectChecked(ship->GetTransformComponent(), false));
    EXPECT_EQ(log.Count(kLogTypeError, "Can't destroy Transform component of 'Ship'. If you want to destroy the game "
                                       "object, please call 'Destroy' on the game object instead. Destroying the "
                                       "transform component is not allowed."),
              1u);
    EXPECT_FALSE(DestroyObjectChecked(ship->GetTransformComponent(), true));
    EXPECT_EQ(log.Count(kLogTypeError, "Destroying the Transform component is not allowed."), 1u);

    GameObject* panel = Make("Panel");
    Add(*panel, "Canvas");
    EXPECT_FALSE(DestroyObjectChecked(
        panel->GetComponentAtIndex(0).IsDerivedFrom<Transform>() ? &panel->GetComponentAtIndex(0) : nullptr, true));
    EXPECT_EQ(log.Count(kLogTypeError, "Can't destroy RectTransform component of 'Panel'. If you want to destroy the "
                                       "game object, please call 'Destroy' on the game object instead. Destroying the "
                                       "RectTransform component is not allowed."),
              1u);
    EXPECT_EQ(panel->GetComponentCount(), 2);
}

TEST_F(ObjectDestructionTest, DestroyingDuringAnActivationIsRefused)
{
    GameObject* parent = Make("Parent");
    GameObject* first = Make("First", parent);
    GameObject* second = Make("Second", parent);
    RecordingComponent* probe = static_cast<RecordingComponent*>(Add(*first, "RecordingComponent"));
    LogRecorder log;
    bool selfResult = true, siblingResult = true, componentResult = true;
    probe->onDeactivate = [&] {
        selfResult = DestroyObjectChecked(first, false);
        siblingResult = DestroyObjectChecked(second, false);
        componentResult = DestroyObjectChecked(probe, false);
    };
    parent->SetActive(false);
    probe->onDeactivate = nullptr;
    EXPECT_FALSE(selfResult);
    EXPECT_FALSE(siblingResult);
    EXPECT_FALSE(componentResult);
    EXPECT_EQ(log.Count(kLogTypeError, "Cannot destroy GameObject while it is being activated or deactivated."), 1u);
    EXPECT_EQ(
        log.Count(kLogTypeError, "Cannot destroy GameObject while it's parent is being activated or deactivated."), 1u);
    EXPECT_EQ(log.Count(kLogTypeError, "Cannot destroy Component while GameObject is being activated or deactivated."),
              1u);
    EXPECT_TRUE(Alive(first->GetInstanceID()));
    EXPECT_TRUE(Alive(second->GetInstanceID()));
}

TEST_F(ObjectDestructionTest, ASecondDestructionFromADestroyCallbackIsRefused)
{
    GameObject* ship = Make("Ship");
    FakeScriptClass turret;
    turret.name = "Turret";
    FakeCodeBehaviour* behaviour = static_cast<FakeCodeBehaviour*>(AddComponentChecked(*ship, 114, &turret, nullptr));
    ASSERT_NE(behaviour, nullptr);
    static bool again = true;
    behaviour->onDestroy = [](FakeCodeBehaviour& self) { again = DestroyObjectChecked(&self, false); };
    LogRecorder log;
    EXPECT_TRUE(DestroyObjectChecked(behaviour, false));
    EXPECT_FALSE(again);
    EXPECT_EQ(log.Count(kLogTypeError,
                        "Destroying object multiple times. Don't use DestroyImmediate on the same object "
                        "in OnDisable or OnDestroy."),
              1u);
    EXPECT_EQ(ship->GetComponentCount(), 1);
}

TEST_F(ObjectDestructionTest, ProtectedObjectsAndBundlesAreRefused)
{
    LogRecorder log;
    Object* bundle = Object::Produce(TypeManager::Get().ClassNameToRTTI("AssetBundle", false), 0, kMemBaseObject,
                                     kCreateObjectDefault);
    EXPECT_FALSE(DestroyObjectChecked(bundle, false));
    EXPECT_EQ(log.Count(kLogTypeError, "Destroying AssetBundle directly is not permitted.\nUse "
                                       "AssetBundle.UnloadBundle to destroy an AssetBundle."),
              1u);
    Object::Destroy(bundle);

    GameObject* kept = Make("Kept");
    kept->SetHideFlags(64);
    EXPECT_FALSE(DestroyObjectChecked(kept, false));
    EXPECT_EQ(log.Count(kLogTypeError, "Destroying object \"Kept\" is not allowed at this time."), 1u);
    EXPECT_TRUE(Alive(kept->GetInstanceID()));
    kept->SetHideFlags(0);

    EXPECT_FALSE(DestroyObjectChecked(nullptr, false));

    // A plain object goes at once.
    Object* plain = Object::Produce(TypeOf<TestObject>(), 0, kMemBaseObject, kCreateObjectDefault);
    const int32_t plainID = plain->GetInstanceID();
    EXPECT_TRUE(DestroyObjectChecked(plain, false));
    EXPECT_FALSE(Alive(plainID));
}

TEST_F(ObjectDestructionTest, RestrictedCallbacksMayNotDestroyAtOnce)
{
    GameObject* ship = Make("Ship");
    Component* camera = Add(*ship, "Camera");
    LogRecorder log;
    const uint32_t previous = SetExecutionRestrictions(kDisableImmediateDestruction);
    EXPECT_FALSE(DestroyObjectChecked(camera, false));
    EXPECT_FALSE(DestroyObjectChecked(ship, false));
    SetExecutionRestrictions(previous);
    EXPECT_EQ(log.Count(kLogTypeError, "Destroying components immediately is not permitted"), 1u);
    EXPECT_EQ(log.Count(kLogTypeError, "Destroying GameObjects immediately is not permitted"), 1u);
    EXPECT_TRUE(DestroyObjectChecked(camera, false));
}

TEST_F(ObjectDestructionTest, AHierarchyGoesInOneBatchChildrenFirst)
{
    GameObject* root = Make("Root");
    std::vector<int32_t> ids{root->GetInstanceID()};
    for (const char* name : {"A", "B", "C"})
    {
        GameObject* child = Make(name, root);
        Add(*child, "Camera");
        ids.push_back(child->GetInstanceID());
    }
    EXPECT_TRUE(DestroyObjectChecked(root, false));
    ASSERT_EQ(CommitLog::Batches().size(), 1u);
    EXPECT_EQ(
        CommitLog::Batches()[0],
        (std::vector<std::string>{"A:Transform", "A:Camera", "A:GameObject", "B:Transform", "B:Camera", "B:GameObject",
                                  "C:Transform", "C:Camera", "C:GameObject", "Root:Transform", "Root:GameObject"}));
    // Unregistered at commit, before the deletion thread gets to them.
    for (int32_t id : ids)
        EXPECT_FALSE(Alive(id));
}

// A hierarchy larger than one batch: filling a batch unregisters child transforms while their
// parent's children are being walked, and no child may be skipped for it.
TEST_F(ObjectDestructionTest, AHierarchyLargerThanABatchGoesWhole)
{
    GameObject* root = Make("Root");
    std::vector<int32_t> ids{root->GetInstanceID()};
    for (int i = 0; i < 100; ++i)
    {
        GameObject* child = Make("Child", root);
        GameObject* leaf = Make("Leaf", child);
        ids.push_back(child->GetInstanceID());
        ids.push_back(leaf->GetInstanceID());
    }
    EXPECT_TRUE(DestroyObjectChecked(root, false));
    FlushBatchDeleteObjects();
    int alive = 0;
    for (int32_t id : ids)
        alive += Alive(id) ? 1 : 0;
    EXPECT_EQ(alive, 0);
}

TEST_F(ObjectDestructionTest, DestructorsRunOnTheDeletionThread)
{
    ASSERT_TRUE(IsBatchDeleteObjectsRunning());
    DestructorProbe::Clear();
    GameObject* ship = Make("Ship");
    Add(*ship, "DestructorProbe");
    DestroyObjectChecked(ship, false);
    FlushBatchDeleteObjects();
    EXPECT_EQ(DestructorProbe::ThreadNames(), (std::vector<std::string>{"BatchDeleteObje"}));
}

// A child whose activation started the destruction of its parent stays alive, detached first.
TEST_F(ObjectDestructionTest, AnActivatingChildIsLeftAliveAndDetached)
{
    GameObject* root = Make("Root");
    GameObject* child = Make("Child", root);
    GameObject* grandchild = Make("Grandchild", child);
    RecordingComponent* probe = static_cast<RecordingComponent*>(Add(*child, "RecordingComponent"));
    const int32_t rootID = root->GetInstanceID();
    LogRecorder log;
    bool destroyed = false, once = true;
    probe->onDeactivate = [&] {
        if (once)
            destroyed = DestroyObjectChecked(root, false);
        once = false;
    };
    child->SetActive(false);
    probe->onDeactivate = nullptr;
    FlushBatchDeleteObjects();
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(Alive(rootID));
    ASSERT_TRUE(Alive(child->GetInstanceID()));
    ASSERT_TRUE(Alive(grandchild->GetInstanceID()));
    EXPECT_EQ(TransformOf(*child).GetParent(), nullptr);
    EXPECT_EQ(TransformOf(*grandchild).GetParent(), &TransformOf(*child));
    EXPECT_FALSE(child->IsBeingDestroyed());
    // Its children survive with it, and it can be destroyed on its own afterwards.
    const int32_t grandchildID = grandchild->GetInstanceID();
    EXPECT_TRUE(DestroyObjectChecked(child, false));
    FlushBatchDeleteObjects();
    EXPECT_FALSE(Alive(grandchildID));
    EXPECT_GE(log.Count(kLogTypeError, "Cannot destroy GameObject while it is being activated or deactivated."), 1u);
}

// ---- Batch deletion by identifier ----------------------------------------------------------------

namespace
{
class ForgetRecorder : public PersistentManager
{
public:
    Object* LoadObject(int32_t) override { return nullptr; }
    Object* LoadObjectLocked(int32_t) override { return nullptr; }
    void InstanceIDToLocalIdentifier(int32_t, int32_t& outFileID, int64_t& outPathID) override
    {
        outFileID = 0;
        outPathID = 0;
    }
    void LocalIdentifierToInstanceID(int32_t, int64_t, int32_t& outInstanceID) override { outInstanceID = 0; }
    Object* FindLoadedObjectLocked(int32_t) override { return nullptr; }
    bool InstanceIDExistsOnDisk(int32_t) override { return false; }
    void ForgetObject(int32_t instanceID, int32_t mode) override
    {
        forgotten.push_back({instanceID, mode, Object::IDToPointer(instanceID) != nullptr});
        if (Object* object = Object::IDToPointer(instanceID))
            object->SetIsPersistent(false);
    }
    struct Entry
    {
        int32_t id;
        int32_t mode;
        bool registered;
    };
    std::vector<Entry> forgotten;
};
// Deletes the objects one by one through a batch begun for 10 (the rest go in full batches).
void DeleteThroughBatchesFrom10(const std::vector<Object*>& objects)
{
    BatchDelete batch;
    BeginBatch(batch, 10);
    for (Object* object : objects)
        AddToBatch(object, batch);
    CommitBatch(batch);
}

} // namespace

TEST_F(ObjectDestructionTest, IdentifiersAreDeletedInBatchesOf256)
{
    std::vector<int32_t> ids;
    for (int i = 0; i < 599; ++i)
        ids.push_back(Object::Produce(TypeOf<TestObject>(), 0, kMemBaseObject, kCreateObjectDefault)->GetInstanceID());
    Object* persistent = Object::IDToPointer(ids[5]);
    persistent->SetIsPersistent(true);
    ids.push_back(123456789); // never registered: the 600th identifier leaves a null slot
    ForgetRecorder recorder;
    SetPersistentManager(&recorder);
    BatchDeleteByInstanceIDs(ids.data(), static_cast<uint32_t>(ids.size()));
    SetPersistentManager(nullptr);
    FlushBatchDeleteObjects();

    ASSERT_EQ(CommitLog::Batches().size(), 3u);
    EXPECT_EQ(CommitLog::Batches()[0].size(), 256u);
    EXPECT_EQ(CommitLog::Batches()[1].size(), 256u);
    EXPECT_EQ(CommitLog::Batches()[2].size(), 88u);
    EXPECT_EQ(CommitLog::Batches()[2].back(), "null");
    for (int32_t id : ids)
        EXPECT_FALSE(Alive(id));
    ASSERT_EQ(recorder.forgotten.size(), 1u);
    EXPECT_EQ(recorder.forgotten[0].id, ids[5]);
    EXPECT_EQ(recorder.forgotten[0].mode, 1);
    EXPECT_TRUE(recorder.forgotten[0].registered) << "forgotten before it is unregistered";

    BatchDeleteByInstanceIDs(nullptr, 3);
    int32_t twice[] = {Object::Produce(TypeOf<TestObject>(), 0, kMemBaseObject, kCreateObjectDefault)->GetInstanceID(),
                       0};
    twice[1] = twice[0];
    BatchDeleteByInstanceIDs(twice, 2); // one object named twice is freed once
    FlushBatchDeleteObjects();
    EXPECT_FALSE(Alive(twice[0]));
}

TEST_F(ObjectDestructionTest, AFullBatchIsCommittedAndANewOneBegun)
{
    std::vector<Object*> objects;
    for (int i = 0; i < 300; ++i)
        objects.push_back(Object::Produce(TypeOf<TestObject>(), 0, kMemBaseObject, kCreateObjectDefault));
    DeleteThroughBatchesFrom10(objects);
    FlushBatchDeleteObjects();
    ASSERT_EQ(CommitLog::Batches().size(), 3u);
    EXPECT_EQ(CommitLog::Batches()[0].size(), 10u);
    EXPECT_EQ(CommitLog::Batches()[1].size(), 256u);
    EXPECT_EQ(CommitLog::Batches()[2].size(), 256u);
    EXPECT_EQ(CommitLog::Batches()[2][34], "null");
}

// A clean-up late in a long deletion may reach an object of an earlier batch (a transform tells its
// parent's game object it lost a child), so no batch is freed before every object is unregistered:
// the last object's destroy event waits for the deletion thread and must find nothing freed yet.
TEST_F(ObjectDestructionTest, NoObjectOfADeletionIsFreedBeforeAllAreUnregistered)
{
    for (const bool byIdentifier : {true, false})
    {
        DestructorProbe::Clear();
        std::vector<Object*> objects{
            Object::Produce(TypeOf<DestructorProbe>(), 0, kMemBaseObject, kCreateObjectDefault)};
        for (int i = 0; i < 600; ++i)
            objects.push_back(Object::Produce(TypeOf<TestObject>(), 0, kMemBaseObject, kCreateObjectDefault));
        size_t freedWhenLastWentAway = ~size_t(0);
        EventCallback* waitThenCount = [](void* userData, Object*, int32_t kind) {
            if (kind != kWillDestroyEvent)
                return;
            FlushBatchDeleteObjects();
            *static_cast<size_t*>(userData) = DestructorProbe::ThreadNames().size();
        };
        GetEventManager().AddEvent(*objects.back(), waitThenCount, &freedWhenLastWentAway);
        if (byIdentifier)
        {
            std::vector<int32_t> ids;
            for (Object* object : objects)
                ids.push_back(object->GetInstanceID());
            BatchDeleteByInstanceIDs(ids.data(), static_cast<uint32_t>(ids.size()));
        }
        else
        {
            DeleteThroughBatchesFrom10(objects);
        }
        FlushBatchDeleteObjects();
        EXPECT_EQ(freedWhenLastWentAway, 0u) << (byIdentifier ? "by identifier" : "added one by one");
        EXPECT_EQ(DestructorProbe::ThreadNames().size(), 1u);
        EXPECT_EQ(CommitLog::Batches().size(), byIdentifier ? 3u : 4u);
        CommitLog::Batches().clear();
    }
}
