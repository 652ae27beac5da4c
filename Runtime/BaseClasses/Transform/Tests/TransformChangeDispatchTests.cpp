#include "Runtime/BaseClasses/Transform/TransformChangeDispatch.h"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/Transform/Tests/TransformTestFixtures.h"
#include "Runtime/Core/Logging/Tests/LogCapture.h"

namespace
{
using Lines = std::vector<std::string>;

// A fresh dispatch for each test: registrations here must not use up the program's 32 bits.
class TransformChangeDispatchTest : public TransformTestBase
{
protected:
    void SetUp() override
    {
        TransformChangeDispatch::Cleanup();
        TransformChangeDispatch::Initialize();
        TransformTestBase::SetUp();
    }
    void TearDown() override
    {
        TransformTestBase::TearDown();
        TransformChangeDispatch::Cleanup();
        TransformChangeDispatch::Initialize();
    }

    TransformChangeDispatch& Dispatch() { return *GetTransformChangeDispatch(); }
};

TEST_F(TransformChangeDispatchTest, HasChangedHoldsBitZeroAndTheThirtyThirdRegistrationFails)
{
    EXPECT_EQ(Dispatch().GetHasChangedSystem(), 0);
    EXPECT_EQ(Dispatch().GetNoQueueMask(), 1u);
    for (int kind = 0; kind < 3; ++kind)
        EXPECT_EQ(Dispatch().GetKindMask(kind), 1u);
    for (int32_t expected = 1; expected < 32; ++expected)
        ASSERT_EQ(Dispatch().RegisterSystem(1u << 4), expected);
    EXPECT_EQ(Dispatch().GetKindMask(4), 0xFFFFFFFEu);

    LogCapture log;
    EXPECT_EQ(Dispatch().RegisterSystem(1u), -1);
    ASSERT_EQ(log.callbacks.size(), 1u);
    EXPECT_EQ(log.callbacks[0].message, "Only up to 32 subystems are supported in TransformChangeDispatch");
    EXPECT_EQ(log.callbacks[0].type, kLogTypeError);
    EXPECT_EQ(Dispatch().GetKindMask(0), 1u);
}

TEST_F(TransformChangeDispatchTest, NewTransformsHaveChangedAndOnlyTheBuiltInSystemNeverQueues)
{
    Transform* root = Make("Root");
    Transform* child = Make("Child", root);
    EXPECT_TRUE(root->GetHasChanged());
    EXPECT_TRUE(child->GetHasChanged());
    root->SetLocalPosition(Vector3f(1, 2, 3));
    EXPECT_EQ(root->GetHierarchy()->queuePosition, -1);
    EXPECT_EQ(Dispatch().GetQueueSize(), 0u);
}

TEST_F(TransformChangeDispatchTest, ChildrenGetPositionAndThroughParentBitsUnlessTheyHadTheirOwn)
{
    Transform* root = Make("Root", nullptr, true);
    Transform* a = Make("A", root, true);
    Transform* b = Make("B", root, true);
    Transform* b1 = Make("B1", b, true);
    // B has flags of its own waiting (a rotation set without notification).
    TransformHierarchy::SetLocalRotationWithoutNotification(
        *b->GetHierarchy(), static_cast<int32_t>(b->GetHierarchyIndex()), Quaternionf(0, 0, 1, 1));
    TransformEvents().clear();

    root->SetLocalPosition(Vector3f(5, 0, 0));
    EXPECT_EQ(Events("changed"), (Lines{"changed Root 1", "changed A 11", "changed B 3", "changed B1 13"}));
    (void)a;
    (void)b1;

    TransformEvents().clear();
    root->SetLocalScale(Vector3f(2, 2, 2));
    EXPECT_EQ(Events("changed"), (Lines{"changed Root b", "changed A 1b", "changed B 1b", "changed B1 1b"}));

    // The same value again: nothing is marked or sent.
    TransformEvents().clear();
    root->SetLocalScale(Vector3f(2, 2, 2));
    root->SetLocalPosition(Vector3f(5, 0, 0));
    EXPECT_TRUE(TransformEvents().empty());
}

TEST_F(TransformChangeDispatchTest, SettersWithoutNotificationDeliverOnceWhenTheSubtreeIsQueued)
{
    Transform* root = Make("Root", nullptr, true);
    Transform* a = Make("A", root, true);
    Transform* a1 = Make("A1", a, true);
    Make("B", root, true);
    TransformEvents().clear();

    TransformHierarchy& h = *root->GetHierarchy();
    const int32_t slotA = static_cast<int32_t>(a->GetHierarchyIndex());
    TransformHierarchy::SetLocalPositionWithoutNotification(h, slotA, Vector3f(1, 0, 0));
    TransformHierarchy::SetLocalRotationWithoutNotification(h, slotA, Quaternionf(1, 0, 0, 1));
    TransformHierarchy::SetLocalScaleWithoutNotification(h, static_cast<int32_t>(a1->GetHierarchyIndex()),
                                                         Vector3f(1, 3, 1));
    a->SetPositionWithoutNotification(Vector3f(2, 0, 0));
    EXPECT_TRUE(TransformEvents().empty());
    EXPECT_EQ(h.transformType[a1->GetHierarchyIndex()], 2u);

    root->QueueChangedSubtree();
    EXPECT_EQ(TransformEvents(), (Lines{"changed A 3", "changed A1 b"}));
    TransformEvents().clear();
    root->QueueChangedSubtree();
    EXPECT_TRUE(TransformEvents().empty());
    EXPECT_EQ(a->GetLocalPosition(), Vector3f(2, 0, 0));
}

// A subtree without receivers (an animated rig's bones below a receiving root) drops its own
// waiting flags, and only its own: a receiver beside it still hears its change when its part of
// the tree is queued.
TEST_F(TransformChangeDispatchTest, QueuingASubtreeWithoutReceiversLeavesTheFlagsBesideIt)
{
    Transform* root = Make("Root", nullptr, true);
    Transform* rig = Make("Rig", root);
    Transform* bone = Make("Bone", rig);
    Transform* listener = Make("Listener", root, true);
    TransformHierarchy& h = *root->GetHierarchy();
    TransformEvents().clear();
    TransformHierarchy::SetLocalRotationWithoutNotification(h, static_cast<int32_t>(bone->GetHierarchyIndex()),
                                                            Quaternionf(0, 1, 0, 1));
    TransformHierarchy::SetLocalPositionWithoutNotification(h, static_cast<int32_t>(listener->GetHierarchyIndex()),
                                                            Vector3f(0, 4, 0));

    rig->QueueChangedSubtree();
    EXPECT_TRUE(TransformEvents().empty());
    EXPECT_EQ(h.messageFlags[bone->GetHierarchyIndex()], 0u);
    EXPECT_NE(h.messageFlags[listener->GetHierarchyIndex()], 0u);

    root->QueueChangedSubtree();
    EXPECT_EQ(TransformEvents(), (Lines{"changed Listener 1"}));
}

TEST_F(TransformChangeDispatchTest, SubtreesLargerThanTheStackBufferAreDeliveredInOrder)
{
    Transform* root = Make("Root", nullptr, true);
    std::vector<std::string> expected{"changed Root 2"};
    for (int i = 0; i < 150; ++i)
    {
        const std::string name = "C" + std::to_string(i);
        Make(name.c_str(), root, true);
        expected.push_back("changed " + name + " 13");
    }
    TransformEvents().clear();
    root->SetLocalRotation(Quaternionf(0, 1, 0, 1));
    EXPECT_EQ(Events("changed"), expected);
}

TEST_F(TransformChangeDispatchTest, QueuedSystemsSeeTheirChangedTransformsOnceParentsFirst)
{
    const int32_t facing = Dispatch().RegisterSystem(1u << TransformChangeDispatch::kKindRotation);
    ASSERT_EQ(facing, 1);
    Transform* turned = Make("Turned");
    Transform* child = Make("Child", turned);
    Transform* grandchild = Make("Grandchild", child);
    Transform* still = Make("Still");
    for (Transform* t : {turned, child, grandchild, still})
        Dispatch().SetSystemInterested(TransformAccess::Get(*t), facing, true);
    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    Dispatch().GetAndClearChangedTransforms(facing, changed);
    EXPECT_EQ(changed.size(), 4u);
    EXPECT_EQ(Dispatch().GetQueueSize(), 0u);

    // A move is not a kind this system asked for.
    turned->SetLocalPosition(Vector3f(0, 1, 0));
    EXPECT_EQ(Dispatch().GetQueueSize(), 0u);

    turned->SetLocalRotation(Quaternionf(0, 0, 1, 1));
    ASSERT_EQ(Dispatch().GetQueueSize(), 1u);
    EXPECT_EQ(Dispatch().GetQueuedHierarchy(0), turned->GetHierarchy());
    changed.clear();
    Dispatch().GetAndClearChangedTransforms(facing, changed);
    ASSERT_EQ(changed.size(), 3u);
    EXPECT_EQ(changed[0].index, static_cast<int32_t>(turned->GetHierarchyIndex()));
    EXPECT_EQ(changed[1].index, static_cast<int32_t>(child->GetHierarchyIndex()));
    EXPECT_EQ(changed[2].index, static_cast<int32_t>(grandchild->GetHierarchyIndex()));
    EXPECT_EQ(Dispatch().GetQueueSize(), 0u);
    EXPECT_EQ(turned->GetHierarchy()->queuePosition, -1);

    Matrix4x4f world[3];
    CalculateLocalToWorldMatrices(changed.data(), changed.size(), world);
    EXPECT_TRUE(world[2].CompareApproximately(grandchild->GetLocalToWorldMatrix(), 1e-6f));

    changed.clear();
    Dispatch().GetAndClearChangedTransforms(facing, changed);
    EXPECT_TRUE(changed.empty());
}

TEST_F(TransformChangeDispatchTest, ReparentingMarksMovedStorageAndChildrenChangedUpBothChains)
{
    const int32_t storage = Dispatch().RegisterSystem(1u << TransformChangeDispatch::kKindStorageMoved);
    const int32_t children = Dispatch().RegisterSystem(1u << TransformChangeDispatch::kKindChildrenChanged);
    Transform* oldRoot = Make("OldRoot");
    Transform* oldParent = Make("OldParent", oldRoot);
    Transform* moved = Make("Moved", oldParent);
    Transform* newRoot = Make("NewRoot");
    Transform* newParent = Make("NewParent", newRoot);
    for (Transform* t : {oldRoot, oldParent, moved, newRoot, newParent})
        for (int32_t system : {storage, children})
            Dispatch().SetSystemInterested(TransformAccess::Get(*t), system, true);
    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    Dispatch().GetAndClearChangedTransforms(storage, changed);
    Dispatch().GetAndClearChangedTransforms(children, changed);
    EXPECT_EQ(Dispatch().GetQueueSize(), 0u);

    moved->SetParent(newParent, Transform::kWorldPositionStays);
    auto pending = [](Transform* t, int32_t system) {
        return (t->GetHierarchy()->pendingSystems[t->GetHierarchyIndex()] >> system) & 1u;
    };
    EXPECT_EQ(pending(moved, storage), 1u);
    EXPECT_EQ(pending(newParent, storage), 0u);
    for (Transform* t : {oldRoot, oldParent, newRoot, newParent})
        EXPECT_EQ(pending(t, children), 1u) << t->GetName();
    EXPECT_EQ(pending(moved, children), 0u);
    EXPECT_EQ(Dispatch().GetQueueSize(), 2u);

    // A queued block that is destroyed leaves the queue; the other keeps a valid position.
    DestroyTree(oldRoot);
    ASSERT_EQ(Dispatch().GetQueueSize(), 1u);
    EXPECT_EQ(Dispatch().GetQueuedHierarchy(0), newRoot->GetHierarchy());
    EXPECT_EQ(newRoot->GetHierarchy()->queuePosition, 0);
}

// Children added after their parent's later siblings, and a reorder, leave the used chain out of
// slot order: marking, delivery and the changed list still follow the chain.
TEST_F(TransformChangeDispatchTest, ChainsOutOfSlotOrderAreMarkedDeliveredAndListedInChainOrder)
{
    const int32_t moves = Dispatch().RegisterSystem(1u << TransformChangeDispatch::kKindPosition);
    Transform* root = Make("Root", nullptr, true);
    Transform* a = Make("A", root, true);
    Transform* b = Make("B", root);
    Transform* a1 = Make("A1", a, true);
    Transform* b1 = Make("B1", b);
    Transform* a2 = Make("A2", a, true);
    Make("A1a", a1, true);
    Make("C", root, true);
    a2->SetAsFirstSibling();
    TransformHierarchy& h = *root->GetHierarchy();
    ASSERT_TRUE(CheckHierarchyInvariants(h));
    bool outOfOrder = false;
    for (int32_t s = 0, n = static_cast<int32_t>(h.GetUsedCount()); n > 1; --n, s = h.next[s])
        outOfOrder = outOfOrder || h.next[s] != s + 1;
    ASSERT_TRUE(outOfOrder);
    for (int32_t s = 0, n = static_cast<int32_t>(h.GetUsedCount()); n > 0; --n, s = h.next[s])
        Dispatch().SetSystemInterested(TransformAccess{&h, s}, moves, true);
    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    Dispatch().GetAndClearChangedTransforms(moves, changed);
    TransformEvents().clear();

    a->SetLocalPosition(Vector3f(0, 2, 0));
    EXPECT_EQ(Events("changed"), (Lines{"changed A 1", "changed A2 11", "changed A1 11", "changed A1a 11"}));
    changed.clear();
    Dispatch().GetAndClearChangedTransforms(moves, changed);
    std::vector<std::string> listed;
    for (const TransformAccess& access : changed)
        listed.push_back(access.hierarchy->transforms[access.index]->GetName());
    EXPECT_EQ(listed, (Lines{"A", "A2", "A1", "A1a"}));

    // A subtree without receivers sends nothing and keeps no flags behind.
    TransformEvents().clear();
    b->SetLocalPosition(Vector3f(3, 0, 0));
    EXPECT_TRUE(TransformEvents().empty());
    EXPECT_EQ(h.messageFlags[b->GetHierarchyIndex()], 0u);
    EXPECT_EQ(h.messageFlags[b1->GetHierarchyIndex()], 0u);
    root->QueueChangedSubtree();
    EXPECT_TRUE(TransformEvents().empty());

    // The whole tree: every receiver once, in chain order.
    root->SetLocalPosition(Vector3f(1, 0, 0));
    EXPECT_EQ(Events("changed"), (Lines{"changed Root 1", "changed A 11", "changed A2 11", "changed A1 11",
                                        "changed A1a 11", "changed C 11"}));
}

// Each world matrix of the batch is its parent's (computed earlier in the list, or walked when the
// parent is not listed) times the slot's T·R·S, with the products of MultiplyMatrices3x4; and it
// is the transform's world matrix.
TEST_F(TransformChangeDispatchTest, BatchWorldMatricesBuildOnTheirParents)
{
    const int32_t moves = Dispatch().RegisterSystem(1u << TransformChangeDispatch::kKindPosition);
    std::mt19937 random(31);
    std::uniform_real_distribution<float> coordinate(-2.0f, 2.0f);
    std::vector<Transform*> made;
    for (int i = 0; i < 40; ++i)
    {
        const std::string name = "T" + std::to_string(i);
        Transform* parent = made.empty() ? nullptr : made[random() % made.size()];
        Transform* t = Make(name.c_str(), parent);
        t->SetLocalPosition(Vector3f(coordinate(random), coordinate(random), coordinate(random)));
        t->SetLocalRotation(Quaternionf(coordinate(random), coordinate(random), coordinate(random), 1.5f));
        // Non-uniform, and mirrored now and then.
        t->SetLocalScale(Vector3f(i % 5 == 0 ? -1.5f : 1.25f, 0.5f + 0.1f * float(i % 7), i % 3 == 0 ? -1.0f : 1.0f));
        made.push_back(t);
    }
    TransformHierarchy& h = *made[0]->GetHierarchy();
    ASSERT_TRUE(CheckHierarchyInvariants(h));
    // Every third transform is not listed: its children find their parent by the walk.
    for (size_t i = 0; i < made.size(); ++i)
        Dispatch().SetSystemInterested(TransformAccess::Get(*made[i]), moves, i % 3 != 1);
    dynamic_array<TransformAccess> changed(kMemTempAlloc);
    Dispatch().GetAndClearChangedTransforms(moves, changed);
    made[0]->SetLocalPosition(Vector3f(4, 5, 6));
    changed.clear();
    Dispatch().GetAndClearChangedTransforms(moves, changed);
    ASSERT_EQ(changed.size(), made.size() - made.size() / 3);

    std::vector<Matrix4x4f> world(changed.size());
    CalculateLocalToWorldMatrices(changed.data(), changed.size(), world.data());
    std::vector<int32_t> listIndexOfSlot(h.capacity, -1);
    int walked = 0;
    for (size_t i = 0; i < changed.size(); ++i)
    {
        const int32_t slot = changed[i].index;
        const Transform& t = *h.transforms[slot];
        Matrix4x4f local;
        local.SetTRS(t.GetLocalPosition(), t.GetLocalRotation(), t.GetLocalScale());
        Matrix4x4f parentWorld;
        const int32_t parent = h.parentIndices[slot];
        if (parent >= 0 && listIndexOfSlot[parent] >= 0)
            parentWorld = world[listIndexOfSlot[parent]];
        else if (parent >= 0)
        {
            CalculateLocalToWorldMatrix(h, parent, parentWorld);
            ++walked;
        }
        Matrix4x4f expected = local;
        if (parent >= 0)
            MultiplyMatrices3x4(parentWorld, local, expected);
        for (int e = 0; e < 16; ++e)
            EXPECT_EQ(world[i].m_Data[e], expected.m_Data[e]) << t.GetName() << " element " << e;
        EXPECT_TRUE(world[i].CompareApproximately(t.GetLocalToWorldMatrix(), 1e-4f)) << t.GetName();
        listIndexOfSlot[slot] = static_cast<int32_t>(i);
    }
    EXPECT_GT(walked, 0);
}
}
