// Searches by tag, through children and parents, hierarchy paths, the message to every active
// game object and the text form of objects.
#include "Runtime/BaseClasses/GameObjectQueries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Tests/ComponentRulesTestClasses.h"
#include "Runtime/BaseClasses/Transform/Tests/TransformTestFixtures.h"

using namespace rules_test;

namespace
{
int32_t ClassID(const char* name)
{
    return TypeManager::Get().ClassNameToClassID(name);
}

std::vector<std::string> Owners(const dynamic_array<Component*>& components)
{
    std::vector<std::string> names;
    for (Component* component : components)
        names.push_back(std::string(component->GetGameObject().GetName()) + ":" + component->GetType()->className);
    return names;
}

class GameObjectQueriesTest : public TransformTestBase
{
protected:
    void SetUp() override
    {
        TransformTestBase::SetUp();
        SetComponentScriptHooks(&FakeScriptHooks());
        a = Make("A", nullptr, true);
        b = Make("B", a, true);
        c = Make("C", b, true);
    }
    void TearDown() override
    {
        SetComponentScriptHooks(nullptr);
        TransformTestBase::TearDown();
    }
    GameObject& GO(Transform* transform) { return transform->GetGameObject(); }

    Transform* a = nullptr;
    Transform* b = nullptr;
    Transform* c = nullptr;
};
} // namespace

TEST_F(GameObjectQueriesTest, TagSearchesFollowTheActiveListsAndSkipInactiveObjects)
{
    GO(a).SetTag(5);
    GO(c).SetTag(5);
    GO(b).SetTag(7);
    // Tagging moves an object to the front of the tagged list.
    EXPECT_EQ(GameObject::FindGameObjectWithTag(5), &GO(c));
    dynamic_array<GameObject*> found(kMemTempAlloc);
    GameObject::FindGameObjectsWithTag(5, found);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0], &GO(c));
    EXPECT_EQ(found[1], &GO(a));

    GO(c).SetActive(false);
    EXPECT_EQ(GameObject::FindGameObjectWithTag(5), &GO(a));
    EXPECT_EQ(GameObject::FindGameObjectWithTag(99), nullptr);
}

TEST_F(GameObjectQueriesTest, ComponentsInChildrenSkipInactiveOwnersUnlessAsked)
{
    GO(b).SetActive(false);
    const RTTI* recorder = TypeOf<TransformMessageRecorder>();
    dynamic_array<Component*> active(kMemTempAlloc), all(kMemTempAlloc), byID(kMemTempAlloc);
    GameObject::GetComponentsInChildrenOfType(GO(a), false, recorder, active);
    GameObject::GetComponentsInChildrenOfType(GO(a), true, recorder, all);
    GameObject::GetComponentsInChildren(GO(a), ClassID("Transform"), byID);
    EXPECT_EQ(Owners(active), (std::vector<std::string>{"A:TransformMessageRecorder"}));
    EXPECT_EQ(Owners(all), (std::vector<std::string>{"A:TransformMessageRecorder", "B:TransformMessageRecorder",
                                                     "C:TransformMessageRecorder"}));
    EXPECT_EQ(Owners(byID), (std::vector<std::string>{"A:Transform", "B:Transform", "C:Transform"}));

    dynamic_array<Component*> none(kMemTempAlloc);
    GameObject::GetComponentsInChildren(GO(a), 99999, none);
    GameObject::GetComponentsInChildrenOfType(GO(a), true, nullptr, none);
    EXPECT_TRUE(none.empty());
}

TEST_F(GameObjectQueriesTest, ParentsAreSearchedFromTheObjectUp)
{
    Component* camera = AddComponentChecked(GO(a), ClassID("Camera"), nullptr, nullptr);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(GameObject::FindComponentInParents(GO(c), ClassID("Camera")), camera);
    EXPECT_EQ(GameObject::FindComponentInParents(GO(c), ClassID("Component")), c);
    EXPECT_EQ(GameObject::FindExactComponentInParents(GO(c), ClassID("Camera")), camera);
    EXPECT_EQ(GameObject::FindExactComponentInParents(GO(c), ClassID("Component")), nullptr);
    EXPECT_EQ(GameObject::FindComponentInParents(GO(c), ClassID("Canvas")), nullptr);
    EXPECT_EQ(GameObject::FindComponentInParents(GO(c), 99999), nullptr);
}

TEST_F(GameObjectQueriesTest, PathsAndTransformsOfObjects)
{
    EXPECT_STREQ(GetHierarchyPath(&GO(c)).c_str(), "A/B/C");
    EXPECT_STREQ(GetHierarchyPath(c).c_str(), "A/B/C");
    EXPECT_STREQ(DescribeScenePath(c).c_str(), "Scene hierarchy path \"A/B/C\"");
    EXPECT_STREQ(GetHierarchyPath(&GO(a)).c_str(), "A");

    Object* material = Object::Produce(TypeOf<Material>(), 0, kMemBaseObject, kCreateObjectDefault);
    EXPECT_STREQ(GetHierarchyPath(material).c_str(), "");
    EXPECT_STREQ(DescribeScenePath(material).c_str(), "");
    EXPECT_STREQ(DescribeScenePath(nullptr).c_str(), "");
    EXPECT_EQ(GetTransformOf(&GO(b)), b);
    EXPECT_EQ(GetTransformOf(c), c);
    EXPECT_EQ(GetTransformOf(material), nullptr);
    EXPECT_EQ(GetTransformOf(nullptr), nullptr);
    Object::Destroy(material);
}

TEST_F(GameObjectQueriesTest, TextFormsOfObjects)
{
    EXPECT_STREQ(Object::ToString(nullptr).c_str(), "null");
    Object* material = Object::Produce(TypeOf<Material>(), 0, kMemBaseObject, kCreateObjectDefault);
    material->SetName("Cube");
    EXPECT_STREQ(Object::ToString(material).c_str(), "Cube (QuellinEngine.Material)");
    Object::Destroy(material);
    EXPECT_STREQ(Object::ToString(c).c_str(), "C (QuellinEngine.Transform)");

    FakeScriptClass turret;
    turret.name = "Turret";
    turret.nameSpace = "Game";
    Component* behaviour = AddComponentChecked(GO(a), 114, &turret, nullptr);
    ASSERT_NE(behaviour, nullptr);
    EXPECT_STREQ(Object::ToString(behaviour).c_str(), "A (Game.Turret)");
}

TEST_F(GameObjectQueriesTest, ComponentsOfAClassOrOfAScript)
{
    FakeScriptClass weapon;
    weapon.name = "Weapon";
    FakeScriptClass laser;
    laser.name = "Laser";
    laser.base = &weapon;
    FakeScriptClass shield;
    shield.name = "Shield";
    Component* shieldBehaviour = AddComponentChecked(GO(a), 114, &shield, nullptr);
    Component* laserBehaviour = AddComponentChecked(GO(a), 114, &laser, nullptr);
    EXPECT_EQ(GetComponentOfClassID(GO(a), 114, &weapon), laserBehaviour);
    EXPECT_EQ(GetComponentOfClassID(GO(a), 114, &shield), shieldBehaviour);
    EXPECT_EQ(GetComponentOfClassID(GO(a), 114, nullptr), nullptr);
    EXPECT_EQ(GetComponentOfClassID(GO(a), ClassID("Transform"), nullptr), a);
    EXPECT_EQ(GetComponentOfClassID(GO(a), 99999, nullptr), nullptr);
}

TEST_F(GameObjectQueriesTest, AMessageReachesActiveGameObjectsOnly)
{
    GO(b).SetActive(false);
    Make("D", nullptr, true);
    TransformEvents().clear();
    MessageData data;
    SendMessageToAllActiveGameObjects(kOnTransformParentChanged, data);
    std::vector<std::string> events = Events("parent");
    std::sort(events.begin(), events.end());
    EXPECT_EQ(events, (std::vector<std::string>{"parent A", "parent D"}));
}
