#include "Runtime/BaseClasses/CloneObject.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/RemapFunctorTempRemapTable.h"
#include "Runtime/BaseClasses/Tests/CloneTestClasses.h"
#include "Runtime/BaseClasses/Transform/Tests/TransformTestFixtures.h"
#include "Runtime/BaseClasses/Transform/TransformHierarchy.h"

namespace
{
class CloneObjectTest : public CloneTestBase
{
protected:
    // A cloned root is destroyed with the test's own trees.
    Transform* Adopt(Object* copy)
    {
        GameObject* gameObject = copy->IsDerivedFrom<GameObject>() ? static_cast<GameObject*>(copy)
                                                                   : static_cast<Component*>(copy)->GetGameObjectPtr();
        m_Made.push_back(gameObject->GetInstanceID());
        return gameObject->QueryComponent<Transform>();
    }
};

// Names and shape of a subtree, parents first: "Root(Hull(Mast),Deck)".
std::string Shape(Transform& t)
{
    std::string text = t.GetGameObjectPtr()->GetName();
    if (t.GetChildrenCount() == 0)
        return text;
    text += "(";
    for (int32_t i = 0; i < t.GetChildrenCount(); ++i)
        text += (i ? "," : "") + Shape(t.GetChild(i));
    return text + ")";
}

// Every transform of the subtree, parents first.
std::vector<Transform*> Flatten(Transform& root)
{
    std::vector<Transform*> all{&root};
    for (size_t i = 0; i < all.size(); ++i)
        for (int32_t c = 0; c < all[i]->GetChildrenCount(); ++c)
            all.push_back(&all[i]->GetChild(c));
    return all;
}
}

TEST_F(CloneObjectTest, ReferencesInsideTheSubtreeNameTheCopiesAndOutsideOnesStay)
{
    Transform* outside = Make("Outside");
    Transform* root = Make("Root", outside);
    Transform* hull = Make("Hull", root);
    Transform* mast = Make("Mast", hull);
    ReferenceHolder* hullHolder = Holder(hull);
    ReferenceHolder* mastHolder = Holder(mast);
    TestAsset* asset = Asset("Cannon");
    hullHolder->m_Sibling = mastHolder;             // inside, held as a pointer
    hullHolder->m_Owned = mast->GetGameObjectPtr(); // inside
    hullHolder->m_Plain = asset;                    // an asset outside
    hullHolder->m_OwnedList = {PPtr<Object>(root), PPtr<Object>(outside)};
    hullHolder->m_Value = 9;
    hullHolder->m_Label = "hull";

    Object* copy = CloneObject(*root->GetGameObjectPtr());
    ASSERT_NE(copy, nullptr);
    Transform* copyRoot = Adopt(copy);
    ASSERT_EQ(Shape(*copyRoot), "Root(Clone)(Hull(Mast))");
    EXPECT_EQ(copyRoot->GetParent(), nullptr);
    EXPECT_EQ(root->GetGameObjectPtr()->GetName(), std::string("Root"));

    Transform* hullCopy = &copyRoot->GetChild(0);
    Transform* mastCopy = &hullCopy->GetChild(0);
    ReferenceHolder* hullHolderCopy = hullCopy->GetGameObjectPtr()->QueryComponent<ReferenceHolder>();
    ReferenceHolder* mastHolderCopy = mastCopy->GetGameObjectPtr()->QueryComponent<ReferenceHolder>();
    ASSERT_NE(hullHolderCopy, nullptr);
    ASSERT_NE(hullHolderCopy, hullHolder);
    EXPECT_EQ(hullHolderCopy->GetGameObjectPtr(), hullCopy->GetGameObjectPtr());
    EXPECT_EQ(hullHolderCopy->m_Sibling.Get(), mastHolderCopy);
    EXPECT_EQ(hullHolderCopy->m_Owned.GetInstanceID(), mastCopy->GetGameObjectPtr()->GetInstanceID());
    EXPECT_EQ(hullHolderCopy->m_Plain.GetInstanceID(), asset->GetInstanceID());
    ASSERT_EQ(hullHolderCopy->m_OwnedList.size(), 2u);
    EXPECT_EQ(hullHolderCopy->m_OwnedList[0].GetInstanceID(), copyRoot->GetInstanceID());
    EXPECT_EQ(hullHolderCopy->m_OwnedList[1].GetInstanceID(), outside->GetInstanceID());
    EXPECT_EQ(hullHolderCopy->m_Value, 9);
    EXPECT_STREQ(hullHolderCopy->m_Label.c_str(), "hull");
    // The sources are untouched.
    EXPECT_EQ(hullHolder->m_Sibling.Get(), mastHolder);
    EXPECT_EQ(hullHolder->m_OwnedList[0].GetInstanceID(), root->GetInstanceID());
    // Copies are awake once, as clones.
    EXPECT_EQ(hullHolderCopy->awakeModes, std::vector<int32_t>{kAwakeFromLoadCreatedOrCloned});

    EXPECT_TRUE(CheckHierarchyInvariants(*copyRoot->GetHierarchy()));
    EXPECT_TRUE(CheckHierarchyInvariants(*outside->GetHierarchy()));
    EXPECT_NE(copyRoot->GetHierarchy(), root->GetHierarchy());
}

TEST_F(CloneObjectTest, CloningAComponentCopiesItsGameObjectsSubtreeAndReturnsTheComponentsCopy)
{
    Transform* root = Make("Root");
    Transform* hull = Make("Hull", root);
    Make("Mast", hull);
    ReferenceHolder* holder = Holder(hull);
    holder->m_Value = 3;

    Object* copy = CloneObject(*holder);
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(copy->IsDerivedFrom<ReferenceHolder>());
    EXPECT_NE(copy, holder);
    EXPECT_EQ(static_cast<ReferenceHolder*>(copy)->m_Value, 3);
    Transform* copyRoot = Adopt(copy);
    EXPECT_EQ(Shape(*copyRoot), "Hull(Clone)(Mast)");
    EXPECT_EQ(root->GetChildrenCount(), 1);
    EXPECT_TRUE(CheckHierarchyInvariants(*copyRoot->GetHierarchy()));
}

TEST_F(CloneObjectTest, ObjectWithoutGameObjectIsCopiedAlone)
{
    TestAsset* other = Asset("Other");
    TestAsset* source = Asset("Sail");
    source->m_Owned = other;
    source->m_Value = 2.5f;

    Object* copy = CloneObject(*source);
    ASSERT_NE(copy, nullptr);
    m_Loose.push_back(copy->GetInstanceID());
    ASSERT_TRUE(copy->IsDerivedFrom<TestAsset>());
    TestAsset* asset = static_cast<TestAsset*>(copy);
    EXPECT_STREQ(asset->GetName(), "Sail(Clone)");
    EXPECT_EQ(asset->m_Value, 2.5f);
    EXPECT_EQ(asset->m_Owned.GetInstanceID(), other->GetInstanceID()); // outside the copied set
    EXPECT_STREQ(source->GetName(), "Sail");
}

// 600 transforms: beyond what the inline bookkeeping holds, for the source and for the target.
TEST_F(CloneObjectTest, LargeHierarchyClonesLikeASmallOne)
{
    Transform* root = Make("Root");
    std::vector<Transform*> all{root};
    for (int i = 1; i < 600; ++i)
    {
        // Alternate between deepening a chain and fanning out from earlier nodes.
        Transform* parent = (i % 3 == 0) ? all[i / 2] : all.back();
        Transform* t = Make(("N" + std::to_string(i)).c_str(), parent);
        t->SetLocalPosition(Vector3f(static_cast<float>(i), 0.0f, 1.0f));
        all.push_back(t);
    }
    ASSERT_EQ(root->GetHierarchy()->subtreeSize[0], 600u);

    struct Case
    {
        const char* name;
        bool withParent;
    };
    for (const Case& c : {Case{"as a new root", false}, Case{"under a parent", true}})
    {
        SCOPED_TRACE(c.name);
        Transform* top = Make("Top");
        Transform* parent = Make("Dock", top);
        Object* copy = c.withParent ? CloneObjectWithParent(*root->GetGameObjectPtr(), *parent, false)
                                    : CloneObject(*root->GetGameObjectPtr());
        ASSERT_NE(copy, nullptr);
        Transform* copyRoot = static_cast<GameObject*>(copy)->QueryComponent<Transform>();
        if (!c.withParent)
            Adopt(copy);
        EXPECT_EQ(copyRoot->GetParent(), c.withParent ? parent : nullptr);

        std::string expectedShape = Shape(*root);
        expectedShape.replace(0, 4, "Root(Clone)");
        EXPECT_EQ(Shape(*copyRoot), expectedShape);
        const std::vector<Transform*> sources = Flatten(*root);
        const std::vector<Transform*> copies = Flatten(*copyRoot);
        ASSERT_EQ(copies.size(), sources.size());
        for (size_t i = 0; i < copies.size(); ++i)
        {
            ASSERT_NE(copies[i], sources[i]);
            ASSERT_TRUE(NearlyEqual(copies[i]->GetLocalPosition(), sources[i]->GetLocalPosition(), 0.0f)) << i;
        }
        EXPECT_TRUE(CheckHierarchyInvariants(*copyRoot->GetHierarchy()));
        if (c.withParent)
        {
            const TransformHierarchy& h = *top->GetHierarchy();
            EXPECT_EQ(h.subtreeSize[parent->GetHierarchyIndex()], 601u);
            EXPECT_EQ(h.subtreeSize[0], 602u);
        }
        EXPECT_TRUE(CheckHierarchyInvariants(*root->GetHierarchy()));
    }
}

// The usual "another one beside it": the parent's block also holds the source and must grow.
TEST_F(CloneObjectTest, CloneUnderTheSourcesOwnParentSharesAndGrowsTheBlock)
{
    Transform* fleet = Make("Fleet");
    Transform* ship = Make("Ship", fleet);
    Make("Hull", ship);
    Make("Mast", ship);
    for (int round = 0; round < 4; ++round)
    {
        Object* copy = CloneObjectWithParent(*ship->GetGameObjectPtr(), *fleet, false);
        ASSERT_NE(copy, nullptr);
        ASSERT_TRUE(CheckHierarchyInvariants(*fleet->GetHierarchy()));
    }
    EXPECT_EQ(fleet->GetChildrenCount(), 5);
    EXPECT_EQ(Shape(*fleet),
              "Fleet(Ship(Hull,Mast),Ship(Clone)(Hull,Mast),Ship(Clone)(Hull,Mast),Ship(Clone)(Hull,Mast),"
              "Ship(Clone)(Hull,Mast))");
    EXPECT_EQ(fleet->GetHierarchy()->subtreeSize[0], 16u);
}

TEST_F(CloneObjectTest, WorldPositionStaysUnderARotatedNonUniformlyScaledParent)
{
    Transform* source = Make("Source");
    source->SetPosition(Vector3f(3, -2, 5));
    source->SetRotation(Quaternionf(0.1825742f, 0.3651484f, 0.5477226f, 0.7302967f));
    Transform* parent = Make("Parent", nullptr, true);
    parent->SetPosition(Vector3f(-1, 4, 2));
    parent->SetRotation(Quaternionf(0.0f, 0.3826834f, 0.0f, 0.9238795f));
    parent->SetLocalScale(Vector3f(2, 0.5f, 3));
    TransformEvents().clear();

    Object* copy = CloneObjectWithParent(*source->GetGameObjectPtr(), *parent, true);
    ASSERT_NE(copy, nullptr);
    Transform* copyTransform = static_cast<GameObject*>(copy)->QueryComponent<Transform>();
    EXPECT_EQ(copyTransform->GetParent(), parent);
    EXPECT_TRUE(NearlyEqual(copyTransform->GetPosition(), source->GetPosition(), 1e-4f));
    EXPECT_TRUE(SameRotation(copyTransform->GetRotation(), source->GetRotation(), 1e-4f));
    EXPECT_EQ(Events("children"), std::vector<std::string>{"children Parent"});

    // Without it the local values are the source's.
    Object* local = CloneObjectWithParent(*source->GetGameObjectPtr(), *parent, false);
    Transform* localTransform = static_cast<GameObject*>(local)->QueryComponent<Transform>();
    EXPECT_TRUE(NearlyEqual(localTransform->GetLocalPosition(), source->GetLocalPosition(), 0.0f));
}

TEST_F(CloneObjectTest, AtPosePlacesTheCopyInWorldSpace)
{
    Transform* source = Make("Buoy");
    Make("Light", source);
    Transform* parent = Make("Harbour", nullptr, true);
    parent->SetPosition(Vector3f(10, 0, 0));
    parent->SetLocalScale(Vector3f(2, 2, 2));
    const Vector3f position(1, 2, 3);
    const Quaternionf rotation(0.0f, 0.7071068f, 0.0f, 0.7071068f);
    TransformEvents().clear();

    struct Case
    {
        const char* name;
        Transform* parent;
    };
    for (const Case& c : {Case{"no parent", nullptr}, Case{"with parent", parent}})
    {
        SCOPED_TRACE(c.name);
        Object* copy = c.parent
                           ? CloneObjectAtPoseWithParent(*source->GetGameObjectPtr(), *c.parent, position, rotation)
                           : CloneObjectAtPose(*source->GetGameObjectPtr(), position, rotation);
        ASSERT_NE(copy, nullptr);
        Transform* t = static_cast<GameObject*>(copy)->QueryComponent<Transform>();
        if (c.parent == nullptr)
            Adopt(copy);
        EXPECT_EQ(t->GetParent(), c.parent);
        EXPECT_STREQ(copy->GetName(), "Buoy(Clone)");
        EXPECT_TRUE(NearlyEqual(t->GetPosition(), position, 1e-5f));
        EXPECT_TRUE(SameRotation(t->GetRotation(), rotation, 1e-5f));
        EXPECT_EQ(t->GetChildrenCount(), 1);
    }
    EXPECT_EQ(Events("children"), std::vector<std::string>{"children Harbour"});
}

TEST_F(CloneObjectTest, RectTransformWithWorldPositionStaysKeepsItsRectSize)
{
    RectTransform* canvas = MakeRect("Canvas");
    canvas->SetSizeDelta(Vector2f(400, 300));
    RectTransform* panel = MakeRect("Panel", canvas);
    panel->SetSizeDelta(Vector2f(120, 80));
    panel->SetAnchoredPosition(Vector2f(15, -25));
    RectTransform* holder = MakeRect("Holder");
    holder->SetSizeDelta(Vector2f(50, 50));
    holder->SetRotation(Quaternionf(0.0f, 0.0f, 0.3826834f, 0.9238795f));

    Vector2f size;
    Vector3f world;
    panel->GetSizeAndWorldPosition(size, world);
    Object* copy = CloneObjectWithParent(*panel->GetGameObjectPtr(), *holder, true);
    ASSERT_NE(copy, nullptr);
    RectTransform* rect = static_cast<GameObject*>(copy)->QueryComponent<RectTransform>();
    ASSERT_NE(rect, nullptr);
    Vector2f copySize;
    Vector3f copyWorld;
    rect->GetSizeAndWorldPosition(copySize, copyWorld);
    EXPECT_NEAR(copySize.x, size.x, 1e-3f);
    EXPECT_NEAR(copySize.y, size.y, 1e-3f);
    EXPECT_TRUE(NearlyEqual(copyWorld, world, 1e-3f));
}

TEST(RemapFunctorTempRemapTable, AnswersCopiesOfRecordedSourcesAndLeavesOthers)
{
    RemapFunctorTempRemapTable table(kMemTempAlloc);
    table.Add(-10, -20);
    table.Add(5, 6);
    table.Add(-30, -40);
    table.Sort();
    EXPECT_EQ(table.GetPairs()[0].source, -30);
    const int32_t cases[][2] = {{-10, -20}, {5, 6}, {-30, -40}, {0, 0}, {7, 7}, {-11, -11}};
    for (const auto& c : cases)
        EXPECT_EQ(table.GenerateInstanceID(c[0], 0), c[1]) << c[0];
}
