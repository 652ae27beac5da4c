// GameObject::CheckConsistency and the transform repair (GameObjectRepair.cpp).

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Tests/GameObjectTestClasses.h"
#include "Runtime/BaseClasses/Transform/RectTransform.h"
#include "Runtime/BaseClasses/Transform/Tests/TransformTestFixtures.h"
#include "Runtime/Core/Logging/Tests/LogCapture.h"

namespace
{
using Lines = std::vector<std::string>;

const char* const kMerged = "GameObject has multiple Transform components! Merged into single one.";
const char* const kPrefab = "Prefab has multiple Transform components! Removing them automatically would not be safe.";
const char* const kAdded = "Transform component could not be found on game object. Adding one!";

class GameObjectRepairTest : public TransformTestBase
{
protected:
    // A component as loading leaves it: made, not awake, no storage.
    template<class T>
    T* Loaded(GameObject* owner)
    {
        T* component = static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
        if (owner != nullptr)
            owner->AppendComponent(component);
        return component;
    }

    static Lines Messages(const LogCapture& log)
    {
        Lines messages;
        for (const LogCapture::Callback& entry : log.callbacks)
            messages.push_back(entry.message);
        return messages;
    }
};

TEST_F(GameObjectRepairTest, ATransformAfterOtherComponentsMovesToTheFrontQuietly)
{
    GameObject* go = MakeGameObject("Ship");
    PlainComponent* renderer = Loaded<PlainComponent>(go);
    Transform* transform = Loaded<Transform>(go);
    LogCapture log;
    go->CheckConsistency();
    EXPECT_TRUE(log.callbacks.empty());
    ASSERT_EQ(go->GetComponentCount(), 2);
    EXPECT_EQ(&go->GetComponentAtIndex(0), transform);
    EXPECT_EQ(&go->GetComponentAtIndex(1), renderer);
}

TEST_F(GameObjectRepairTest, ATransformAndARectTransformMergeIntoTheRectTransform)
{
    Transform* parent = Make("Parent");
    GameObject* go = MakeGameObject("Panel");
    Transform* plain = Loaded<Transform>(go);
    RectTransform* rect = Loaded<RectTransform>(go);
    Transform* child = Make("Child");
    child->SetParent(plain, Transform::kLocalPositionStays);
    plain->SetParent(parent, Transform::kLocalPositionStays);
    plain->SetLocalTRS(Vector3f(1, 2, 3), NormalizeSafe(Quaternionf(0, 0, 1, 1)), Vector3f(2, 2, 2));
    const int32_t plainID = plain->GetInstanceID();

    LogCapture log;
    go->CheckConsistency();
    EXPECT_EQ(Messages(log), Lines{kMerged});
    EXPECT_EQ(Object::IDToPointer(plainID), nullptr);
    ASSERT_EQ(go->GetComponentCount(), 1);
    EXPECT_EQ(&go->GetComponentAtIndex(0), rect);

    // The rect transform took the transform's place, children and pose.
    EXPECT_EQ(rect->GetParent(), parent);
    ASSERT_EQ(parent->GetChildrenCount(), 1);
    EXPECT_EQ(&parent->GetChild(0), rect);
    EXPECT_EQ(child->GetParent(), rect);
    ASSERT_EQ(rect->GetChildrenCount(), 1);
    EXPECT_TRUE(CheckHierarchyInvariants(*parent->GetHierarchy()));
    EXPECT_EQ(rect->GetLocalPosition(), Vector3f(1, 2, 3));
    EXPECT_EQ(rect->GetLocalScale(), Vector3f(2, 2, 2));
    EXPECT_EQ(rect->GetAnchoredPosition(), Vector2f(1, 2));
    EXPECT_TRUE(rect->IsRectDirty());
    rect->GetRect(); // the layout reproduces the position it took over
    EXPECT_EQ(rect->GetLocalPosition(), Vector3f(1, 2, 3));
}

TEST_F(GameObjectRepairTest, APersistentObjectKeepsBothTransforms)
{
    GameObject* go = MakeGameObject("Prefab");
    Loaded<Transform>(go);
    Loaded<RectTransform>(go);
    go->SetIsPersistent(true);
    LogCapture log;
    go->CheckConsistency();
    go->SetIsPersistent(false);
    EXPECT_EQ(Messages(log), Lines{kPrefab});
    EXPECT_EQ(go->GetComponentCount(), 2);

    // The add-component path allows it, and a later Transform wins there.
    go->SetIsPersistent(true);
    EXPECT_FALSE(go->RepairTransforms(true, true));
    go->SetIsPersistent(false);
    ASSERT_EQ(go->GetComponentCount(), 1);
    EXPECT_EQ(go->GetComponentAtIndex(0).GetType(), TypeOf<RectTransform>());
}

TEST_F(GameObjectRepairTest, AMissingTransformIsAddedFirst)
{
    GameObject* go = MakeGameObject("Bare");
    PlainComponent* other = Loaded<PlainComponent>(go);
    LogCapture log;
    go->CheckConsistency();
    EXPECT_EQ(Messages(log), Lines{kAdded});
    ASSERT_EQ(go->GetComponentCount(), 2);
    EXPECT_EQ(go->GetComponentAtIndex(0).GetType(), TypeOf<Transform>());
    EXPECT_EQ(&go->GetComponentAtIndex(1), other);
    EXPECT_NE(static_cast<Transform&>(go->GetComponentAtIndex(0)).GetHierarchy(), nullptr);
}

TEST_F(GameObjectRepairTest, DuplicateEntriesLeaveOne)
{
    GameObject* go = MakeGameObject("Twice");
    Loaded<Transform>(go);
    PlainComponent* twice = Loaded<PlainComponent>(go);
    go->AppendComponent(twice);
    LogCapture log;
    go->CheckConsistency();
    EXPECT_EQ(Messages(log), Lines{"Object GameObject (named 'Twice') has multiple entries of the same PlainComponent "
                                   "component. Removing it!"});
    EXPECT_EQ(go->GetComponentCount(), 2);
}

// Components that name another game object, or none.
TEST_F(GameObjectRepairTest, ForeignComponentsLeaveAndBrokenOwnersAreFixed)
{
    GameObject* other = MakeGameObject("Other");
    GameObject* go = MakeGameObject("Loaded");
    Transform* foreignTransform = Loaded<Transform>(go);
    PlainComponent* foreign = Loaded<PlainComponent>(go);
    PlainComponent* orphan = Loaded<PlainComponent>(go);
    foreignTransform->SetGameObjectInternal(other);
    foreign->SetGameObjectInternal(other);
    orphan->SetGameObjectInternal(nullptr);

    LogCapture log;
    go->CheckConsistency();
    EXPECT_EQ(Messages(log), (Lines{"Failed to load component (Transform)! Removing it!",
                                    "Failed to load component (PlainComponent)! Removing it!",
                                    "Component (PlainComponent) has a broken GameObject reference. Fixing!", kAdded}));
    EXPECT_EQ(foreignTransform->GetHideFlags(), 61u);
    EXPECT_EQ(foreign->GetHideFlags(), 61u);
    EXPECT_EQ(foreign->GetGameObjectPtr(), other);
    ASSERT_EQ(go->GetComponentCount(), 2);
    EXPECT_EQ(go->GetComponentAtIndex(0).GetType(), TypeOf<Transform>());
    EXPECT_EQ(&go->GetComponentAtIndex(1), orphan);
    EXPECT_EQ(orphan->GetGameObjectPtr(), go);

    // Listed nowhere now: destroyed here.
    Object::Destroy(foreignTransform);
    Object::Destroy(foreign);
}
}
