#include "Runtime/BaseClasses/GameObject.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/Tests/GameObjectTestClasses.h"
#include "Runtime/Core/Logging/Tests/LogCapture.h"

namespace
{
using Lines = std::vector<std::string>;

// Lines of the event log that start with `prefix`.
Lines Events(const std::string& prefix)
{
    Lines lines;
    for (const std::string& line : TestEventLog())
        if (line.compare(0, prefix.size(), prefix) == 0)
            lines.push_back(line);
    return lines;
}

bool LoggedOnce(const LogCapture& log, const std::string& message)
{
    int count = 0;
    for (const LogCapture::Callback& entry : log.callbacks)
        count += entry.message == message ? 1 : 0;
    return count == 1;
}

// Members of one active list, front first.
std::vector<GameObject*> ListMembers(const GameObjectListNode& head)
{
    std::vector<GameObject*> members;
    for (const GameObjectListNode* node = head.next; node != &head; node = node->next)
        members.push_back(node->owner);
    return members;
}

class GameObjectTest : public testing::Test
{
protected:
    HierarchyScope hierarchy;
    ObjectMaker maker;
};

// ---- Component list ---------------------------------------------------------------------

TEST_F(GameObjectTest, QueriesScanInListOrderByClassRange)
{
    GameObject* go = maker.MakeGameObject("Ship");
    PlainComponent* plain = maker.AddComponent<PlainComponent>(go, "plain");
    RecordingDerivedComponent* derived = maker.AddComponent<RecordingDerivedComponent>(go, "derived");
    RecordingComponent* base = maker.AddComponent<RecordingComponent>(go, "base");
    Component* transform = go->GetTransformComponent();

    struct Case
    {
        const char* what;
        Component* got;
        Component* expected;
    };
    const Case cases[] = {
        // TestTransform derives RecordingComponent, so it is the first of that range.
        {"by type, transform first", go->QueryComponentByType(TypeOf<RecordingComponent>()), transform},
        {"by type, subclass", go->QueryComponentByType(TypeOf<RecordingDerivedComponent>()), derived},
        {"by type, base of all", go->QueryComponentByType(TypeOf<Component>()), transform},
        {"by type, other class", go->QueryComponentByType(TypeOf<PlainComponent>()), plain},
        {"by type, none", go->QueryComponentByType(TypeOf<TestObject>()), nullptr},
        {"exact, skips subclasses", go->QueryComponentByExactType(TypeOf<RecordingComponent>()), base},
        {"exact, none", go->QueryComponentByExactType(TypeOf<Component>()), nullptr},
        {"template", go->QueryComponent<RecordingDerivedComponent>(), derived},
        {"of types, class itself", go->FindComponentOfTypes(341), derived},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.what;

    EXPECT_EQ(go->CountDerivedComponents(340), 3); // transform, derived, base
    EXPECT_EQ(go->CountDerivedComponents(2), 4);
    EXPECT_EQ(go->CountDerivedComponents(9999), 0);
    EXPECT_EQ(go->GetComponentIndex(base), 3);
    EXPECT_EQ(go->GetComponentIndex(nullptr), -1);
}

void MapToPlainOrRecording(int32_t, dynamic_array<int32_t>& out)
{
    out.push_back(342); // PlainComponent
    out.push_back(340); // RecordingComponent and its subclasses
}

TEST_F(GameObjectTest, FindComponentOfTypesReturnsFirstComponentMatchingAnyListedClass)
{
    GameObject* go = maker.Make<GameObject>();
    RecordingDerivedComponent* derived = maker.AddComponent<RecordingDerivedComponent>(go, "derived");
    maker.AddComponent<PlainComponent>(go, "plain");
    GameObject::SetComponentTypeMap(&MapToPlainOrRecording);
    // Components are visited in list order; a subclass of a listed class matches.
    EXPECT_EQ(go->FindComponentOfTypes(12345), derived);
    GameObject::SetComponentTypeMap(nullptr);
}

TEST_F(GameObjectTest, AddComponentInternalAttachesAndAwakesByActivity)
{
    GameObject* active = maker.MakeGameObject("Active");
    active->SetHideFlags(5);
    GameObject* inactive = maker.MakeGameObject("Inactive");
    inactive->SetActive(false);
    TestEventLog().clear();

    RecordingComponent* a = maker.AddComponent<RecordingComponent>(active, "a");
    RecordingComponent* b = maker.AddComponent<RecordingComponent>(inactive, "b");

    EXPECT_EQ(a->GetGameObjectPtr(), active);
    EXPECT_EQ(a->GetHideFlags(), 5u);
    EXPECT_EQ(b->GetGameObjectPtr(), inactive);
    EXPECT_EQ(Events("awake"), (Lines{"awake a 8", "awake b 0"}));
}

TEST_F(GameObjectTest, SupportedMessagesAreTheUnionAndChangesAreAnnounced)
{
    GameObject* go = maker.MakeGameObject("Ship");
    RecordingComponent* a = maker.Make<RecordingComponent>();
    a->tag = "a";
    a->supportedMessages = 1;
    go->AddComponentInternal(a);
    RecordingComponent* b = maker.Make<RecordingComponent>();
    b->tag = "b";
    b->supportedMessages = 4;
    go->AddComponentInternal(b);
    EXPECT_EQ(go->GetSupportedMessages(), 5u);
    EXPECT_EQ(Events("messages a"), (Lines{"messages a 1", "messages a 5"}));

    TestEventLog().clear();
    go->UpdateSupportedMessages(); // unchanged: nobody is told
    EXPECT_TRUE(Events("messages").empty());

    go->MarkBeingDestroyed();
    go->UpdateSupportedMessages();
    EXPECT_EQ(go->GetSupportedMessages(), 0u);
    EXPECT_EQ(Events("will destroy"), (Lines{"will destroy Ship.transform", "will destroy a", "will destroy b"}));
}

TEST_F(GameObjectTest, RemoveComponentAtIndexShiftsLaterEntriesAndDetaches)
{
    GameObject* go = maker.MakeGameObject("Ship");
    RecordingComponent* a = maker.AddComponent<RecordingComponent>(go, "a");
    RecordingComponent* b = maker.AddComponent<RecordingComponent>(go, "b");
    go->RemoveComponentAtIndex(1);
    EXPECT_EQ(a->GetGameObjectPtr(), nullptr);
    ASSERT_EQ(go->GetComponentCount(), 2);
    EXPECT_EQ(&go->GetComponentAtIndex(1), b);
    EXPECT_EQ(go->GetComponentTypeIndexAtIndex(1), TypeOf<RecordingComponent>()->runtimeTypeIndex);

    LogCapture log;
    go->RemoveComponentAtIndex(7);
    EXPECT_EQ(go->GetComponentCount(), 2);
    EXPECT_EQ(log.callbacks.size(), 1u);
}

// ---- Activation -------------------------------------------------------------------------

TEST_F(GameObjectTest, DeactivatingAParentDeactivatesDeepestComponentsFirst)
{
    TestTransform *rootT, *childT, *grandT, *siblingT;
    GameObject* root = maker.MakeGameObject("root", &rootT);
    GameObject* child = maker.MakeGameObject("child", &childT);
    GameObject* grand = maker.MakeGameObject("grand", &grandT);
    GameObject* sibling = maker.MakeGameObject("sibling", &siblingT);
    childT->SetParent(rootT);
    grandT->SetParent(childT);
    siblingT->SetParent(rootT);
    maker.AddComponent<RecordingComponent>(root, "root.c");
    maker.AddComponent<RecordingComponent>(grand, "grand.c");
    TestEventLog().clear();

    root->Deactivate(3);
    EXPECT_EQ(Events("deactivate"),
              (Lines{"deactivate grand.transform 3", "deactivate grand.c 3", "deactivate child.transform 3",
                     "deactivate sibling.transform 3", "deactivate root.transform 3", "deactivate root.c 3"}));
    EXPECT_FALSE(grand->IsActiveInHierarchy());
    EXPECT_TRUE(grand->IsActive());
    EXPECT_FALSE(child->IsActiveInHierarchy());
    EXPECT_FALSE(sibling->IsActiveInHierarchy());

    // Activating again queues every component and awakes the transforms before the others.
    TestEventLog().clear();
    root->Activate();
    EXPECT_EQ(Events("awake"), (Lines{"awake grand.transform 8", "awake child.transform 8", "awake sibling.transform 8",
                                      "awake root.transform 8", "awake grand.c 8", "awake root.c 8"}));
    EXPECT_TRUE(grand->IsActiveInHierarchy());
}

TEST_F(GameObjectTest, ActivatingUnderAnInactiveParentOnlySetsTheFlag)
{
    TestTransform *parentT, *childT;
    GameObject* parent = maker.MakeGameObject("parent", &parentT);
    GameObject* child = maker.MakeGameObject("child", &childT);
    child->SetActive(false);
    childT->SetParent(parentT);
    parent->SetActive(false);
    TestEventLog().clear();

    child->Activate();
    EXPECT_TRUE(child->IsActive());
    EXPECT_FALSE(child->IsActiveInHierarchy());
    EXPECT_TRUE(Events("awake").empty());

    parent->Activate();
    EXPECT_TRUE(child->IsActiveInHierarchy());
    EXPECT_EQ(Events("awake child"), (Lines{"awake child.transform 8"}));
}

TEST_F(GameObjectTest, ReparentingRefreshesActivity)
{
    TestTransform *parentT, *childT;
    GameObject* parent = maker.MakeGameObject("parent", &parentT);
    GameObject* child = maker.MakeGameObject("child", &childT);
    parent->SetActive(false);
    TestEventLog().clear();

    childT->SetParent(parentT);
    child->RefreshActivationAfterParentChange();
    EXPECT_FALSE(child->IsActiveInHierarchy());
    EXPECT_EQ(Events("deactivate"), (Lines{"deactivate child.transform 0"}));
}

TEST_F(GameObjectTest, ActivateDuringOwnDeactivationPassLogsAndDoesNotRecurse)
{
    GameObject* go = maker.MakeGameObject("Ship");
    RecordingComponent* c = maker.AddComponent<RecordingComponent>(go, "c");
    c->onDeactivate = [go] { go->Activate(); };
    TestEventLog().clear();
    LogCapture log;

    go->SetActive(false);
    EXPECT_TRUE(go->IsActive()); // the flag was set by the nested call
    EXPECT_TRUE(LoggedOnce(log, "GameObject is already being activated or deactivated."));
    EXPECT_EQ(Events("deactivate"), (Lines{"deactivate Ship.transform 0", "deactivate c 0"}));
    EXPECT_TRUE(Events("awake").empty());
    EXPECT_EQ(go->GetActivationState(), 0);
}

TEST_F(GameObjectTest, PersistentGameObjectIsNeverActiveInHierarchy)
{
    GameObject* go = maker.Make<GameObject>();
    go->SetIsPersistent(true);
    go->SetActiveFlagInternal(true);
    go->AwakeAfterLoad(kAwakeFromLoadDidLoadFromFile);
    EXPECT_FALSE(go->IsActiveInHierarchy());
    go->Activate();
    EXPECT_FALSE(go->IsActiveInHierarchy());
    go->SetIsPersistent(false); // Destroy would ask the persistent manager to forget it
}

TEST_F(GameObjectTest, BeingDestroyedRefusesActivation)
{
    GameObject* go = maker.MakeGameObject("Ship");
    go->SetActive(false);
    go->MarkBeingDestroyed();
    LogCapture log;
    go->Activate();
    EXPECT_FALSE(go->IsActive());
    EXPECT_TRUE(LoggedOnce(log, "GameObjects can not be made active when they are being destroyed."));
}

// ---- Layers, tags and active lists ------------------------------------------------------

TEST_F(GameObjectTest, SetLayerRefusesLayersAbove31)
{
    GameObject* go = maker.MakeGameObject("Ship");
    go->SetLayer(31);
    EXPECT_EQ(go->GetLayer(), 31u);
    LogCapture log;
    go->SetLayer(32);
    EXPECT_EQ(go->GetLayer(), 31u);
    EXPECT_TRUE(LoggedOnce(log, "A game object can only be in one layer. The layer needs to be in the range [0...31]"));
}

TEST_F(GameObjectTest, TagChangeMovesObjectToFrontOfTaggedList)
{
    ActiveGameObjectLists* lists = GetActiveGameObjectList();
    ASSERT_NE(lists, nullptr);
    GameObject* first = maker.MakeGameObject("first");
    first->SetTag(5);
    GameObject* go = maker.MakeGameObject("go");
    ASSERT_EQ(ListMembers(lists->untagged).front(), go);

    go->SetTag(5);
    EXPECT_EQ(ListMembers(lists->tagged), (std::vector<GameObject*>{go, first}));
    for (GameObject* member : ListMembers(lists->untagged))
        EXPECT_NE(member, go);

    go->SetActive(false);
    EXPECT_EQ(ListMembers(lists->tagged), (std::vector<GameObject*>{first}));
    go->SetTag(0); // inactive objects stay out of both lists
    EXPECT_FALSE(go->GetActiveListNode().IsInList());

    Object::Destroy(first); // destruction unlinks
    EXPECT_TRUE(ListMembers(lists->tagged).empty());
}

TEST_F(GameObjectTest, CopyBasicFieldsSharesNameAndForgetsCachedActivity)
{
    GameObject* source = maker.MakeGameObject("Original Name Long Enough");
    source->SetLayer(9);
    source->SetTag(3);
    GameObject* target = maker.Make<GameObject>();
    source->CopyBasicFields(*target);
    EXPECT_EQ(target->GetLayer(), 9u);
    EXPECT_EQ(target->GetTag(), 3);
    EXPECT_TRUE(target->IsActive());
    EXPECT_STREQ(target->GetName(), "Original Name Long Enough");
    EXPECT_EQ(target->GetNameString().c_str(), source->GetNameString().c_str());
    EXPECT_TRUE(target->IsActiveInHierarchy());
}

// ---- Creation and serialization ---------------------------------------------------------

TEST_F(GameObjectTest, CreateGameObjectWithTransformNamesActivatesAndAddsTheTransform)
{
    GameObject* go = CreateGameObjectWithTransform(nullptr);
    ASSERT_NE(go, nullptr);
    maker.made.push_back(go->GetInstanceID());
    maker.made.push_back(go->GetComponentAtIndex(0).GetInstanceID());
    EXPECT_STREQ(go->GetName(), "New Game Object");
    EXPECT_TRUE(go->IsActiveInHierarchy());
    ASSERT_EQ(go->GetComponentCount(), 1);
    EXPECT_EQ(go->GetTransformComponent(), &go->GetComponentAtIndex(0));
    EXPECT_EQ(Events("awake"), (Lines{"awake component 8", "awake component 4"}));
}

TEST(GameObject, CreateGameObjectWithTransformNeedsATransformClass)
{
    // A transform class that cannot be made.
    static RTTI unmakeable = {};
    static const TransformHierarchyAccess access = {&unmakeable, nullptr, nullptr, nullptr};
    const TransformHierarchyAccess* previous = GameObject::GetTransformHierarchyAccess();
    GameObject::SetTransformHierarchyAccess(&access);
    LogCapture log;
    EXPECT_EQ(CreateGameObjectWithTransform("x"), nullptr);
    EXPECT_EQ(log.callbacks.size(), 1u);
    GameObject::SetTransformHierarchyAccess(previous);
}

TEST_F(GameObjectTest, TransferVisitsFieldsInOrderAndSkipsLinksWhenAsked)
{
    GameObject* go = maker.MakeGameObject("Ship");
    RecordingTransfer write;
    go->Transfer(write);
    EXPECT_EQ(write.version, 5);
    EXPECT_EQ(write.fields, (Lines{"m_Component flags 65", "m_Layer flags 0", "m_Name flags 0", "m_Tag flags 0",
                                   "m_IsActive flags 0"}));

    RecordingTransfer skip;
    skip.flags = Component::kTransferSkipHierarchyLinks;
    go->Transfer(skip);
    EXPECT_EQ(skip.fields.front(), "m_Layer flags 0");
}

TEST_F(GameObjectTest, OldStoredFormsConvertComponentListAndActivity)
{
    GameObject* go = maker.Make<GameObject>();
    RecordingComponent* a = maker.Make<RecordingComponent>();
    RecordingComponent* b = maker.Make<RecordingComponent>();

    RecordingTransfer read;
    read.reading = true;
    read.storedVersion = 3;
    LegacyComponentPair pairs[3];
    pairs[0] = {340, PPtr<Component>(a)};
    pairs[1] = {340, PPtr<Component>(0)}; // a missing component is dropped
    pairs[2] = {340, PPtr<Component>(b)};
    read.legacyComponents.assign(pairs, pairs + 3);

    go->SetIsPersistent(true);
    go->Transfer(read);
    EXPECT_TRUE(go->IsActive()); // version 3 or lower: persistent objects are active
    go->SetIsPersistent(false);
    ASSERT_EQ(go->GetComponentCount(), 2);
    EXPECT_EQ(&go->GetComponentAtIndex(0), a);
    EXPECT_EQ(&go->GetComponentAtIndex(1), b);
    EXPECT_EQ(go->GetComponentTypeIndexAtIndex(1), TypeOf<RecordingComponent>()->runtimeTypeIndex);
}
}
