// Transform's stored form, its after-load step, the repair of loaded data and destruction.

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/Tests/TestObjects.h"
#include "Runtime/BaseClasses/Transform/RuntimeSceneManager.h"
#include "Runtime/BaseClasses/Transform/Tests/TransformTestFixtures.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/BaseClasses/Transform/TransformHierarchy.h"
#include "Runtime/Core/Logging/Tests/LogCapture.h"
#include "Runtime/Persistence/TransferUtility.h"

namespace
{
using Lines = std::vector<std::string>;

class TransformSerializationTest : public TransformTestBase
{
protected:
    // A transform as loading produces it: no storage, not registered in any tree.
    Transform* Loaded()
    {
        Transform* t =
            static_cast<Transform*>(Object::Produce(TypeOf<Transform>(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Loose.push_back(t->GetInstanceID());
        return t;
    }
    void TearDown() override
    {
        for (int32_t id : m_Loose)
            if (Transform* t = static_cast<Transform*>(Object::IDToPointer(id)))
            {
                t->GetChildrenInternal().clear();
                t->SetParentInternal(nullptr);
            }
        for (int32_t id : m_Loose)
            Object::Destroy(Object::IDToPointer(id));
        TransformTestBase::TearDown();
    }

    std::vector<int32_t> m_Loose;
};

void AppendInt32(std::vector<uint8_t>& bytes, int32_t v)
{
    uint8_t b[4];
    std::memcpy(b, &v, 4);
    bytes.insert(bytes.end(), b, b + 4);
}

void AppendFloat(std::vector<uint8_t>& bytes, float v)
{
    int32_t i;
    std::memcpy(&i, &v, 4);
    AppendInt32(bytes, i);
}

void AppendReference(std::vector<uint8_t>& bytes, int32_t instanceID)
{
    AppendInt32(bytes, instanceID); // file id = instance id outside serialized files
    AppendInt32(bytes, 0);          // path id, 64-bit
    AppendInt32(bytes, 0);
}

std::vector<uint8_t> Bytes(const dynamic_array<uint8_t>& buffer)
{
    return std::vector<uint8_t>(buffer.begin(), buffer.end());
}

// ---- Stored form -----------------------------------------------------------------------------------

TEST_F(TransformSerializationTest, WritesTheSlotValuesThenChildrenAndParent)
{
    Transform* parent = Make("Parent");
    Transform* t = Make("T", parent);
    Transform* child = Make("Child", t);
    // Only the slot holds these; the staged values are stale.
    t->SetLocalTRS(Vector3f(1, 2, 3), Quaternionf(0, 0, 1, 0), Vector3f(4, 5, 6));

    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*t, buffer, 0));
    std::vector<uint8_t> expected;
    AppendReference(expected, t->GetGameObjectInstanceID());
    for (float v : {0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f})
        AppendFloat(expected, v);
    AppendInt32(expected, 1);
    AppendReference(expected, child->GetInstanceID());
    AppendReference(expected, parent->GetInstanceID());
    EXPECT_EQ(Bytes(buffer), expected);

    // Read into a transform without storage: staged values and links, nothing else.
    Transform* copy = Loaded();
    ASSERT_TRUE(ReadObjectFromMemory(*copy, buffer, 0));
    EXPECT_EQ(copy->GetHierarchy(), nullptr);
    EXPECT_EQ(copy->GetStagedPosition(), Vector3f(1, 2, 3));
    EXPECT_EQ(copy->GetStagedRotation(), Quaternionf(0, 0, 1, 0));
    EXPECT_EQ(copy->GetStagedScale(), Vector3f(4, 5, 6));
    EXPECT_EQ(copy->GetParent(), parent);
    ASSERT_EQ(copy->GetChildrenCount(), 1);
    EXPECT_EQ(&copy->GetChild(0), child);
    EXPECT_EQ(copy->GetGameObjectPtr(), t->GetGameObjectPtr());
    copy->SetGameObjectInternal(nullptr);
}

TEST_F(TransformSerializationTest, TheHierarchyLinkFlagLeavesLinksOutAndUntouched)
{
    Transform* source = Make("Source");
    source->SetLocalPosition(Vector3f(7, 8, 9));
    dynamic_array<uint8_t> buffer(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*source, buffer, kIgnoreHierarchyLinks));
    EXPECT_EQ(buffer.size(), 40u); // the ten floats alone

    Transform* target = Loaded();
    Transform* keptParent = Loaded();
    Transform* keptChild = Loaded();
    target->SetParentInternal(keptParent);
    target->GetChildrenInternal().push_back(keptChild);
    ASSERT_TRUE(ReadObjectFromMemory(*target, buffer, kIgnoreHierarchyLinks));
    EXPECT_EQ(target->GetStagedPosition(), Vector3f(7, 8, 9));
    EXPECT_EQ(target->GetParent(), keptParent);
    ASSERT_EQ(target->GetChildrenCount(), 1);
    EXPECT_EQ(&target->GetChild(0), keptChild);
}

// ---- Repair of loaded data -------------------------------------------------------------------------

TEST_F(TransformSerializationTest, ConsistencyRepairsValuesSilently)
{
    Transform* t = Loaded();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    t->SetStagedValues(Vector3f(nan, 2, -inf), Quaternionf(0, 0, 0, 0), Vector3f(1, inf, 3));
    LogCapture log;
    t->CheckConsistency();
    EXPECT_EQ(t->GetStagedPosition(), Vector3f(0, 2, 0));
    EXPECT_EQ(t->GetStagedRotation(), Quaternionf::identity());
    EXPECT_EQ(t->GetStagedScale(), Vector3f(1, 0, 3));

    t->SetStagedValues(Vector3f(0, 0, 0), Quaternionf(0, 0, 2, nan), Vector3f(1, 1, 1));
    t->CheckConsistency();
    EXPECT_EQ(t->GetStagedRotation(), Quaternionf(0, 0, 1, 0));
    t->SetStagedValues(Vector3f(0, 0, 0), Quaternionf(0, 0, 4e-6f, 0), Vector3f(1, 1, 1));
    t->CheckConsistency();
    EXPECT_EQ(t->GetStagedRotation(), Quaternionf::identity());
    EXPECT_TRUE(log.callbacks.empty());
}

TEST_F(TransformSerializationTest, ConsistencyDropsBadChildLinksAndAddsMissingBackLinks)
{
    Transform* t = Loaded();
    Transform* kept = Loaded();
    Transform* foreign = Loaded();
    Transform* elsewhere = Loaded();
    Transform* parent = Loaded();
    kept->SetParentInternal(t);
    foreign->SetParentInternal(elsewhere);
    t->SetParentInternal(parent);
    Transform::TransformList& children = t->GetChildrenInternal();
    for (Transform* entry : {kept, static_cast<Transform*>(nullptr), kept, foreign, kept})
        children.push_back(entry);

    LogCapture log;
    t->CheckConsistency();
    ASSERT_EQ(t->GetChildrenCount(), 1);
    EXPECT_EQ(&t->GetChild(0), kept);
    ASSERT_EQ(parent->GetChildrenCount(), 1);
    EXPECT_EQ(&parent->GetChild(0), t);
    std::vector<std::string> messages;
    for (const LogCapture::Callback& entry : log.callbacks)
        messages.push_back(entry.message);
    // The first entry's duplicates go first (one message for two), then the entries after it.
    EXPECT_EQ(messages,
              (Lines{"CheckConsistency: Transform child is linked multiple times to parent; removed extraneous "
                     "links from parent",
                     "CheckConsistency: Transform child can't be loaded",
                     "CheckConsistency: Transform child has another parent"}));
    for (const LogCapture::Callback& entry : log.callbacks)
        EXPECT_EQ(entry.type, kLogTypeError);
}

// ---- After load ------------------------------------------------------------------------------------

TEST_F(TransformSerializationTest, AwakeBuildsStorageFromStagedValuesAndJoinsTheNewestScene)
{
    // The scene being activated wins over the active one.
    QuellinScene* first = GetRuntimeSceneManager()->CreateScene("First");
    QuellinScene* newest = GetRuntimeSceneManager()->CreateScene("Newest");
    first->SetState(QuellinScene::kLoaded);
    GetRuntimeSceneManager()->SetActiveScene(first);
    GetRuntimeSceneManager()->PushActivatingScene(newest);

    GameObject* gameObject = MakeGameObject("Loaded");
    Transform* t = Loaded();
    gameObject->AddComponentInternal(static_cast<Component*>(
        Object::Produce(TypeOf<TransformMessageRecorder>(), 0, kMemBaseObject, kCreateObjectDefault)));
    gameObject->AppendComponent(t);
    t->SetStagedValues(Vector3f(1, 2, 3), Quaternionf::identity(), Vector3f(2, 2, 2));
    TransformEvents().clear();

    t->AwakeAfterLoad(kAwakeFromLoadDefault);
    ASSERT_NE(t->GetHierarchy(), nullptr);
    EXPECT_EQ(t->GetLocalPosition(), Vector3f(1, 2, 3));
    EXPECT_EQ(t->GetHierarchy()->transformType[0], 1u);
    EXPECT_EQ(TransformEvents(), (Lines{"changed Loaded 8b"}));
    EXPECT_EQ(t->GetScene(), newest);
    EXPECT_TRUE(t->GetRootLinkInternal().IsInUse());

    // Other modes leave the slot alone.
    t->SetStagedValues(Vector3f(9, 9, 9), Quaternionf::identity(), Vector3f(1, 1, 1));
    TransformEvents().clear();
    t->AwakeAfterLoad(kAwakeFromLoadDidLoadFromFile);
    EXPECT_EQ(t->GetLocalPosition(), Vector3f(1, 2, 3));
    EXPECT_TRUE(TransformEvents().empty());
    m_Loose.erase(m_Loose.begin());
}

TEST_F(TransformSerializationTest, PersistentRootsJoinNoScene)
{
    GetRuntimeSceneManager()->PushActivatingScene(GetRuntimeSceneManager()->CreateScene("Scene"));
    Transform* t = Loaded();
    t->SetIsPersistent(true);
    t->AwakeAfterLoad(kAwakeFromLoadDefault);
    EXPECT_EQ(t->GetScene(), nullptr);
    EXPECT_FALSE(t->GetRootLinkInternal().IsInUse());
    t->SetIsPersistent(false);
}

// Stored parent links that loop would keep the walk to the root going for ever: the transform
// where the walk from the awoken one enters the loop becomes the root, with one error, and every
// other link stays.
TEST_F(TransformSerializationTest, StoredParentLoopsAreCutWhereTheWalkEntersThem)
{
    struct Case
    {
        const char* name;
        std::vector<int> fathers; // index of each transform's father, -1 for none; 0 is awoken
        int root;                 // the transform that ends up the root
    };
    const Case cases[] = {
        {"own parent", {0}, 0},
        {"two in a loop", {1, 0}, 0},
        {"tail into a loop of three", {1, 2, 3, 1}, 1},
        {"long tail into a loop of two", {1, 2, 3, 4, 5, 4}, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<Transform*> ts;
        for (size_t i = 0; i < c.fathers.size(); ++i)
        {
            ts.push_back(Loaded());
            ts.back()->SetIsPersistent(true); // keeps scenes out of it
        }
        for (size_t i = 0; i < c.fathers.size(); ++i)
        {
            Transform* father = ts[static_cast<size_t>(c.fathers[i])];
            ts[i]->SetParentInternal(father);
            father->GetChildrenInternal().push_back(ts[i]);
        }

        LogCapture log;
        ts[0]->AwakeAfterLoad(kAwakeFromLoadDidLoadFromFile);
        ASSERT_EQ(log.callbacks.size(), 1u);
        EXPECT_EQ(log.callbacks[0].message, "A transform's parent links form a loop; the transform is made a root");
        Transform* root = ts[static_cast<size_t>(c.root)];
        EXPECT_EQ(root->GetParent(), nullptr);
        ASSERT_NE(root->GetHierarchy(), nullptr);
        EXPECT_EQ(root->GetHierarchy()->GetUsedCount(), c.fathers.size());
        for (size_t i = 0; i < ts.size(); ++i)
        {
            EXPECT_EQ(ts[i]->GetHierarchy(), root->GetHierarchy()) << i;
            if (ts[i] != root)
            {
                EXPECT_EQ(ts[i]->GetParent(), ts[static_cast<size_t>(c.fathers[i])]) << i;
            }
        }
        // The fixture unlinks loose transforms by hand, which an attached tree does not survive.
        TransformHierarchy::Dissolve(root->GetHierarchy());
        for (Transform* t : ts)
            t->SetIsPersistent(false);
    }
}

// ---- Destruction -----------------------------------------------------------------------------------

TEST_F(TransformSerializationTest, DestroyingARootFreesItsBlockAndLeavesTheRestStaged)
{
    QuellinScene* scene = GetRuntimeSceneManager()->CreateScene("Scene");
    GetRuntimeSceneManager()->PushActivatingScene(scene);
    Transform* root = Loaded();
    Transform* child = Loaded();
    child->SetParentInternal(root);
    root->GetChildrenInternal().push_back(child);
    child->SetStagedValues(Vector3f(0, 1, 0), Quaternionf::identity(), Vector3f(1, 1, 1));
    root->AwakeAfterLoad(kAwakeFromLoadDefault);
    child->AwakeAfterLoad(kAwakeFromLoadDefault);
    child->SetLocalPosition(Vector3f(0, 5, 0));
    EXPECT_EQ(scene->GetRootCount(), 1);

    ClearFreeLog();
    TransformHierarchy* block = root->GetHierarchy();
    Object::Destroy(root);
    m_Loose.erase(m_Loose.begin());
    EXPECT_EQ(LabelsFreedAt(block), std::vector<MemLabelIdentifier>{kMemDefault});
    EXPECT_EQ(scene->GetRootCount(), 0);
    EXPECT_EQ(child->GetHierarchy(), nullptr);
    EXPECT_EQ(child->GetParent(), nullptr);
    EXPECT_EQ(child->GetStagedPosition(), Vector3f(0, 5, 0));
}

TEST_F(TransformSerializationTest, DestroyingAnAttachedChildDirectlyKeepsTheParentsBlockSound)
{
    Transform* root = Make("Root");
    Transform* a = Make("A", root);
    Make("A1", a);
    Transform* b = Make("B", root);
    GameObject* owner = a->GetGameObjectPtr();
    owner->RemoveComponentAtIndex(0);
    Object::Destroy(a);
    EXPECT_EQ(root->GetChildrenCount(), 1);
    EXPECT_EQ(&root->GetChild(0), b);
    EXPECT_TRUE(CheckHierarchyInvariants(*root->GetHierarchy()));
    EXPECT_EQ(root->GetHierarchy()->subtreeSize[0], 2u);
}
}
