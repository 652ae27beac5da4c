#include "Runtime/BaseClasses/Transform/TransformChangeDispatch.h"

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
}
