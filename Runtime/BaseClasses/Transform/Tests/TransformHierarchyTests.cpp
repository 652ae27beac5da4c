#include "Runtime/BaseClasses/Transform/TransformHierarchy.h"

#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/Transform/Tests/TransformTestFixtures.h"
#include "Runtime/BaseClasses/Transform/TransformChangeDispatch.h"

namespace
{
class TransformHierarchyTest : public TransformTestBase
{
};

TEST(TransformHierarchy, BlockOfCapacityOneIsFreeUntilItsSlotIsTaken)
{
    TransformHierarchy* h = TransformHierarchy::Create(1);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->capacity, 1u);
    EXPECT_EQ(h->firstFree, 0);
    EXPECT_EQ(h->queuePosition, -1);
    TransformHierarchy::TakeFirstSlots(*h, 1);
    EXPECT_EQ(h->firstFree, -1);
    EXPECT_EQ(h->next[0], -1);
    TransformHierarchy::Destroy(h);
}

TEST(TransformHierarchy, TransformTypeOfScale)
{
    struct Case
    {
        Vector3f scale;
        uint32_t type;
    };
    const Case cases[] = {
        {Vector3f(1, 1, 1), 0},       {Vector3f(1, 1, 1.00005f), 0}, {Vector3f(2, 2, 2), 1},
        {Vector3f(1, 2, 1), 2},       {Vector3f(-1, -1, 1), 2},      {Vector3f(-1, 1, 1), 6},
        {Vector3f(-2, -2, -2), 6},    {Vector3f(-0.0f, 1, 1), 6},    {Vector3f(0.5f, 0.50005f, 0.5f), 1},
        {Vector3f(1, 1.0002f, 1), 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComputeTransformTypeOfScale(c.scale), c.type)
            << "scale " << c.scale.x << " " << c.scale.y << " " << c.scale.z;
}

TEST_F(TransformHierarchyTest, CombinedTypeCancelsPairsOfMirrorsAndLetsNonUniformWin)
{
    Transform* a = Make("A");
    Transform* b = Make("B", a);
    Transform* c = Make("C", b);
    a->SetLocalScale(Vector3f(-1, 1, 1));
    b->SetLocalScale(Vector3f(1, -1, 1));
    TransformHierarchy& h = *c->GetHierarchy();
    EXPECT_EQ(TransformHierarchy::GetCombinedTransformType(h, static_cast<int32_t>(b->GetHierarchyIndex())), 2u);
    EXPECT_EQ(TransformHierarchy::GetCombinedTransformType(h, static_cast<int32_t>(c->GetHierarchyIndex())), 2u);

    a->SetLocalScale(Vector3f(1, 3, 1));
    b->SetLocalScale(Vector3f(1, 1, 1));
    c->SetLocalScale(Vector3f(2, 2, 2));
    EXPECT_EQ(TransformHierarchy::GetCombinedTransformType(h, static_cast<int32_t>(c->GetHierarchyIndex())), 2u);
    a->SetLocalScale(Vector3f(1, 1, 1));
    EXPECT_EQ(TransformHierarchy::GetCombinedTransformType(h, static_cast<int32_t>(c->GetHierarchyIndex())), 1u);
    a->SetLocalScale(Vector3f(-1, -1, -1));
    EXPECT_EQ(TransformHierarchy::GetCombinedTransformType(h, static_cast<int32_t>(c->GetHierarchyIndex())), 6u);
}

// Transforms linked through their children arrays and parents only, as loading leaves them.
TEST(TransformHierarchy, BuildFromAnyTransformNumbersTheWholeTreeInPreOrder)
{
    std::vector<Transform*> t;
    for (int i = 0; i < 6; ++i)
    {
        t.push_back(
            static_cast<Transform*>(Object::Produce(TypeOf<Transform>(), 0, kMemBaseObject, kCreateObjectDefault)));
        t.back()->SetStagedValues(Vector3f(float(i), 0, 0), Quaternionf::identity(), Vector3f(1, 1, float(i + 1)));
    }
    // 0 ─┬─ 1 ─── 2
    //    ├─ 3
    //    └─ 4 ─── 5
    const int parents[6] = {-1, 0, 1, 0, 0, 4};
    for (int i = 1; i < 6; ++i)
    {
        t[i]->SetParentInternal(t[parents[i]]);
        t[parents[i]]->GetChildrenInternal().push_back(t[i]);
    }

    TransformHierarchy::BuildFromRoot(*t[5]);
    TransformHierarchy* h = t[0]->GetHierarchy();
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(CheckHierarchyInvariants(*h));
    const uint32_t slots[6] = {0, 1, 2, 3, 4, 5};
    const uint32_t sizes[6] = {6, 2, 1, 1, 2, 1};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(t[i]->GetHierarchy(), h);
        EXPECT_EQ(t[i]->GetHierarchyIndex(), slots[i]);
        EXPECT_EQ(h->subtreeSize[slots[i]], sizes[i]);
        EXPECT_EQ(h->localTransforms[slots[i]].position.x, float(i));
        EXPECT_EQ(h->transformType[slots[i]], i == 0 ? 0u : 2u);
    }
    EXPECT_EQ(h->capacity, 6u);
    EXPECT_EQ(h->firstFree, -1);

    // Rebuilding from another member replaces the block and keeps the records.
    h->localTransforms[3].position = Vector3f(30, 0, 0);
    TransformHierarchy::BuildFromRoot(*t[3]);
    ASSERT_NE(t[0]->GetHierarchy(), nullptr);
    EXPECT_TRUE(CheckHierarchyInvariants(*t[0]->GetHierarchy()));
    EXPECT_EQ(t[3]->GetLocalPosition().x, 30.0f);

    TransformHierarchy::Dissolve(t[0]->GetHierarchy());
    EXPECT_EQ(t[3]->GetHierarchy(), nullptr);
    EXPECT_EQ(t[3]->GetStagedPosition().x, 30.0f);
    for (Transform* transform : t)
        transform->GetChildrenInternal().clear();
    for (Transform* transform : t)
        Object::Destroy(transform);
}

TEST_F(TransformHierarchyTest, ReallocationToTheSameCapacityChangesNothingAndGrowthDoubles)
{
    Transform* root = Make("Root");
    TransformHierarchy* h = root->GetHierarchy();
    TransformHierarchy::Reallocate(*root, h->capacity);
    EXPECT_EQ(root->GetHierarchy(), h);

    // A subtree of three joining a full block of one: need 4, reallocated to 8.
    Transform* a = Make("A");
    Make("A1", a);
    Make("A2", a);
    a->SetParent(root, Transform::kLocalPositionStays);
    EXPECT_EQ(root->GetHierarchy()->capacity, 8u);
    EXPECT_TRUE(CheckHierarchyInvariants(*root->GetHierarchy()));
    EXPECT_EQ(root->GetHierarchy()->subtreeSize[0], 4u);
}

// Random reparenting, sibling moves and destruction, within one block and across blocks; after
// every step every block obeys its rules and the kept world positions hold.
TEST_F(TransformHierarchyTest, RandomEditsKeepEveryBlockSound)
{
    std::mt19937 random(12345);
    std::vector<Transform*> live;
    int made = 0;
    auto make = [&]() {
        char name[16];
        std::snprintf(name, sizeof(name), "T%d", made++);
        Transform* t = Make(name);
        std::uniform_real_distribution<float> coordinate(-5.0f, 5.0f);
        t->SetLocalPosition(Vector3f(coordinate(random), coordinate(random), coordinate(random)));
        t->SetLocalRotation(
            NormalizeSafe(Quaternionf(coordinate(random), coordinate(random), coordinate(random), 3.0f)));
        live.push_back(t);
    };
    for (int i = 0; i < 24; ++i)
        make();

    auto checkAll = [&](int step) {
        for (Transform* t : live)
        {
            ASSERT_NE(t->GetHierarchy(), nullptr) << "step " << step;
            if (t->GetParent() == nullptr)
            {
                ASSERT_TRUE(CheckHierarchyInvariants(*t->GetHierarchy())) << "step " << step;
            }
            ASSERT_EQ(t->GetRoot().GetHierarchy(), t->GetHierarchy()) << "step " << step;
        }
    };

    int withinBlock = 0, acrossBlocks = 0, destroyed = 0;
    for (int step = 0; step < 1500; ++step)
    {
        const int action = static_cast<int>(random() % 10);
        Transform* t = live[random() % live.size()];
        if (action < 6)
        {
            Transform* parent = (random() % 5 == 0) ? nullptr : live[random() % live.size()];
            const bool keepWorld = random() % 2 == 0;
            const Vector3f before = t->GetPosition();
            const bool cycle = parent != nullptr && parent->IsChildOf(*t);
            const bool sameBlock =
                parent != nullptr && t->GetParent() != nullptr && parent->GetHierarchy() == t->GetHierarchy();
            const bool changed =
                t->SetParent(parent, keepWorld ? Transform::kWorldPositionStays : Transform::kLocalPositionStays);
            EXPECT_EQ(changed, !cycle) << "step " << step;
            if (changed && keepWorld)
            {
                EXPECT_TRUE(NearlyEqual(t->GetPosition(), before, 1e-2f)) << "step " << step;
            }
            if (changed)
            {
                EXPECT_EQ(t->GetParent(), parent);
                ++(sameBlock ? withinBlock : acrossBlocks);
            }
        }
        else if (action < 8)
        {
            t->SetSiblingIndex(static_cast<int32_t>(random() % 6) - 1);
        }
        else if (action == 8 && live.size() > 8)
        {
            std::vector<Transform*> doomed;
            std::vector<Transform*> stack{t};
            while (!stack.empty())
            {
                Transform* d = stack.back();
                stack.pop_back();
                doomed.push_back(d);
                for (int32_t c = 0; c < d->GetChildrenCount(); ++c)
                    stack.push_back(&d->GetChild(c));
            }
            DestroyTree(t);
            for (Transform* d : doomed)
                live.erase(std::find(live.begin(), live.end(), d));
            ++destroyed;
        }
        else
        {
            make();
        }
        checkAll(step);
        if (HasFatalFailure())
            return;
    }
    EXPECT_GT(withinBlock, 50) << acrossBlocks << " " << destroyed;
    EXPECT_GT(acrossBlocks, 50);
    EXPECT_GT(destroyed, 10);
}
}

namespace
{
// What cloning does after copying records: new transforms take the copied slots and get their
// links from the source tree.
TEST_F(TransformHierarchyTest, RebuiltLinksMirrorTheSourceTree)
{
    Transform* s = Make("S");
    Transform* a = Make("A", s);
    Make("A1", a);
    Make("B", s);
    a->SetSiblingIndex(-1); // the source chain is no longer in slot order: S, B, A, A1
    const TransformHierarchy& source = *s->GetHierarchy();

    TransformHierarchy* copy = TransformHierarchy::Create(4);
    const uint32_t hasChanged = GetTransformChangeDispatch()->GetHasChangedMask();
    TransformHierarchy::CopySubtreeToNew(source, 0, *copy, hasChanged, true);
    std::vector<int32_t> remap(source.capacity, -1);
    Transform* sources[4];
    Transform* clones[4];
    int32_t from = 0;
    for (int32_t d = 0; d < 4; ++d, from = source.next[from])
    {
        remap[from] = d;
        sources[d] = source.transforms[from];
        clones[d] =
            static_cast<Transform*>(Object::Produce(TypeOf<Transform>(), 0, kMemBaseObject, kCreateObjectDefault));
        copy->transforms[d] = clones[d];
    }
    from = 0;
    for (int32_t d = 0; d < 4; ++d, from = source.next[from])
        copy->parentIndices[d] = source.parentIndices[from] < 0 ? -1 : remap[source.parentIndices[from]];

    TransformHierarchy::RebuildTransformLinks(*copy, sources, remap.data(), 0);
    EXPECT_TRUE(CheckHierarchyInvariants(*copy));
    EXPECT_EQ(clones[0]->GetChildrenCount(), 2);
    EXPECT_EQ(&clones[0]->GetChild(0), clones[1]); // B
    EXPECT_EQ(&clones[0]->GetChild(1), clones[2]); // A
    EXPECT_EQ(clones[3]->GetParent(), clones[2]);
    EXPECT_EQ(copy->pendingSystems[3], hasChanged);

    TransformHierarchy::Dissolve(copy);
    for (Transform* clone : clones)
    {
        clone->GetChildrenInternal().clear();
        clone->SetParentInternal(nullptr);
    }
    for (Transform* clone : clones)
        Object::Destroy(clone);
}
}
