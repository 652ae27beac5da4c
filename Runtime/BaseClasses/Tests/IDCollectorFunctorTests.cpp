#include "Runtime/Persistence/IDCollectorFunctor.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Tests/CloneTestClasses.h"
#include "Runtime/BaseClasses/Tests/TestObjects.h"
#include "Runtime/BaseClasses/Transform/Tests/TransformTestFixtures.h"

namespace
{
class IDCollectorFunctorTest : public CloneTestBase
{
protected:
    static std::set<int32_t> IDs(std::initializer_list<const Object*> objects)
    {
        std::set<int32_t> ids;
        for (const Object* object : objects)
            ids.insert(object->GetInstanceID());
        return ids;
    }
};
}

TEST_F(IDCollectorFunctorTest, GathersTheHierarchyBelowAndOwnedAssetsButNotPlainReferencesOrTheParent)
{
    Transform* above = Make("Above");
    Transform* root = Make("Root", above);
    Transform* child = Make("Child", root);
    Transform* grandchild = Make("Grandchild", child);
    ReferenceHolder* holder = Holder(child);
    TestAsset* owned = Asset("Owned");
    TestAsset* ownedByOwned = Asset("OwnedByOwned");
    TestAsset* plain = Asset("Plain");
    TestAsset* listed = Asset("Listed");
    holder->m_Owned = owned;
    owned->m_Owned = ownedByOwned;
    holder->m_Plain = plain;
    holder->m_Sibling = above; // a pointer reference, not owning
    holder->m_OwnedList = {PPtr<Object>(listed), PPtr<Object>()};

    std::set<int32_t> ids;
    CollectObjectIDs(*root->GetGameObjectPtr(), ids);

    const std::set<int32_t> expected = IDs({root->GetGameObjectPtr(), root, child->GetGameObjectPtr(), child, holder,
                                            grandchild->GetGameObjectPtr(), grandchild, owned, ownedByOwned, listed});
    EXPECT_EQ(ids, expected);
}

TEST_F(IDCollectorFunctorTest, OwningReferenceCycleEndsWithEachObjectOnce)
{
    TestAsset* a = Asset("A");
    TestAsset* b = Asset("B");
    a->m_Owned = b;
    b->m_Owned = a;
    std::set<int32_t> ids;
    CollectObjectIDs(*a, ids);
    EXPECT_EQ(ids, IDs({a, b}));

    // Objects already in the caller's set count as visited: nothing beyond them is walked.
    TestAsset* c = Asset("C");
    b->m_Owned = c;
    std::set<int32_t> seeded = IDs({b});
    CollectObjectIDs(*a, seeded);
    EXPECT_EQ(seeded, IDs({a, b}));
}

TEST_F(IDCollectorFunctorTest, LoadsObjectsNotInMemoryAndSkipsIdentifiersThatCannotBeLoaded)
{
    RecordingPersistentManager manager;
    // An object of a file, not yet in memory: the manager hands it over when asked.
    TestAsset* onDisk = static_cast<TestAsset*>(
        Object::Produce(TypeOf<TestAsset>(), 1001, kMemBaseObject, kCreateObjectFromNonMainThread));
    TestAsset* next = Asset("Next");
    onDisk->m_Owned = next;
    manager.loadable[1001] = onDisk;
    TestAsset* start = Asset("Start");
    start->m_Owned.SetInstanceID(1001);
    TestAsset* missing = Asset("Missing");
    missing->m_Owned.SetInstanceID(2002);

    std::set<int32_t> ids;
    CollectObjectIDs(*start, ids);
    CollectObjectIDs(*missing, ids);
    EXPECT_EQ(ids, (std::set<int32_t>{start->GetInstanceID(), 1001, next->GetInstanceID(), missing->GetInstanceID()}));
    EXPECT_EQ(manager.calls, (std::vector<std::string>{"LoadObject 1001", "LoadObject 2002"}));
    Object::DeleteUnregistered(onDisk);
}

// A chain far deeper than a recursive walk could take on the stack.
TEST_F(IDCollectorFunctorTest, DeepChainIsCollectedWhole)
{
    const int kDepth = 3000;
    TestAsset* first = Asset("First");
    TestAsset* previous = first;
    for (int i = 1; i < kDepth; ++i)
    {
        TestAsset* asset = Asset("Link");
        previous->m_Owned = asset;
        previous = asset;
    }
    std::set<int32_t> ids;
    CollectObjectIDs(*first, ids);
    EXPECT_EQ(ids.size(), static_cast<size_t>(kDepth));
}
