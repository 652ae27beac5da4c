#include "Runtime/BaseClasses/Transform/Transform.h"

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/Tests/GameObjectTestClasses.h"
#include "Runtime/BaseClasses/Transform/RuntimeSceneManager.h"
#include "Runtime/BaseClasses/Transform/Tests/TransformTestFixtures.h"
#include "Runtime/BaseClasses/Transform/TransformHierarchy.h"
#include "Runtime/Core/Logging/Tests/LogCapture.h"
#include "Runtime/Core/Math/MathUtility.h"

namespace
{
using Lines = std::vector<std::string>;

class TransformTest : public TransformTestBase
{
protected:
    // The product of the local T·R·S matrices from the root down, computed independently.
    static Matrix4x4f ReferenceLocalToWorld(Transform* t)
    {
        Matrix4x4f m;
        m.SetTRS(t->GetLocalPosition(), t->GetLocalRotation(), t->GetLocalScale());
        for (Transform* a = t->GetParent(); a != nullptr; a = a->GetParent())
        {
            Matrix4x4f parent;
            parent.SetTRS(a->GetLocalPosition(), a->GetLocalRotation(), a->GetLocalScale());
            MultiplyMatrices4x4(parent, m, m);
        }
        return m;
    }

    // A random tree: scales per level are drawn by `scaleOf(isLeafCandidate)`.
    template<class ScaleFunction>
    std::vector<Transform*> RandomTree(std::mt19937& random, int count, ScaleFunction scaleOf)
    {
        std::uniform_real_distribution<float> coordinate(-3.0f, 3.0f);
        std::vector<Transform*> nodes;
        for (int i = 0; i < count; ++i)
        {
            Transform* parent = i == 0 ? nullptr : nodes[random() % nodes.size()];
            Transform* t = Make(("N" + std::to_string(i)).c_str(), parent);
            t->SetLocalPosition(Vector3f(coordinate(random), coordinate(random), coordinate(random)));
            t->SetLocalRotation(
                Quaternionf(coordinate(random), coordinate(random), coordinate(random), coordinate(random)));
            nodes.push_back(t);
        }
        for (Transform* t : nodes)
            t->SetLocalScale(scaleOf(random, t->GetChildrenCount() == 0));
        return nodes;
    }
};

bool MatricesNear(const Matrix4x4f& a, const Matrix4x4f& b, float tolerance)
{
    for (int i = 0; i < 16; ++i)
        if (std::fabs(a[i] - b[i]) > tolerance * (1.0f + std::fabs(b[i])))
            return false;
    return true;
}

float RandomSign(std::mt19937& random)
{
    return random() % 2 ? -1.0f : 1.0f;
}

// ---- World values --------------------------------------------------------------------------------

TEST_F(TransformTest, WorldValuesEqualTheProductOfLocalMatricesWithNonUniformAndNegativeScales)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> magnitude(0.4f, 2.0f);
    const std::vector<Transform*> nodes = RandomTree(random, 40, [&](std::mt19937& r, bool) {
        return Vector3f(magnitude(r) * RandomSign(r), magnitude(r) * RandomSign(r), magnitude(r) * RandomSign(r));
    });

    for (Transform* t : nodes)
    {
        const Matrix4x4f reference = ReferenceLocalToWorld(t);
        EXPECT_TRUE(NearlyEqual(t->GetPosition(), reference.GetPosition(), 1e-3f)) << t->GetName();
        EXPECT_TRUE(MatricesNear(t->GetLocalToWorldMatrix(), reference, 1e-4f)) << t->GetName();

        Matrix4x4f roundTrip;
        MultiplyMatrices4x4(t->GetWorldToLocalMatrix(), reference, roundTrip);
        EXPECT_TRUE(MatricesNear(roundTrip, Matrix4x4f::identity, 1e-3f)) << t->GetName();

        // The world rotation times the world scale matrix is the product's 3×3 part.
        Matrix3x3f rotation;
        QuaternionToMatrix3x3(t->GetRotation(), rotation);
        rotation.Multiply(t->GetWorldScale());
        EXPECT_TRUE(MatricesNear(Matrix4x4f(rotation), Matrix4x4f(Matrix3x3f(reference)), 1e-3f)) << t->GetName();

        const Vector3f local(0.3f, -1.2f, 2.5f);
        const Vector3f world = t->TransformPoint(local);
        EXPECT_TRUE(NearlyEqual(world, reference.MultiplyPoint3(local), 1e-3f)) << t->GetName();
        EXPECT_TRUE(NearlyEqual(t->InverseTransformPoint(world), local, 1e-3f)) << t->GetName();
        EXPECT_TRUE(NearlyEqual(t->TransformVector(local), reference.MultiplyVector3(local), 1e-3f)) << t->GetName();
        const Vector3f direction = t->TransformDirection(local);
        EXPECT_NEAR(Magnitude(direction), Magnitude(local), 1e-4f);
        EXPECT_TRUE(NearlyEqual(t->InverseTransformDirection(direction), local, 1e-4f)) << t->GetName();
    }
}

TEST_F(TransformTest, WorldRotationIsTheRotationOfTheProductWhenEachLevelScalesUniformlyInMagnitude)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> magnitude(0.5f, 2.0f);
    // Inner levels: one magnitude with any signs; leaves: anything.
    const std::vector<Transform*> nodes = RandomTree(random, 30, [&](std::mt19937& r, bool leaf) {
        if (leaf)
            return Vector3f(magnitude(r) * RandomSign(r), magnitude(r) * RandomSign(r), magnitude(r) * RandomSign(r));
        const float k = magnitude(r);
        return Vector3f(k * RandomSign(r), k * RandomSign(r), k * RandomSign(r));
    });

    for (Transform* t : nodes)
    {
        // Rᵀ · M must be diagonal: the columns of M are the world rotation's axes, scaled.
        Matrix3x3f product(ReferenceLocalToWorld(t));
        Matrix3x3f rotation;
        QuaternionToMatrix3x3(t->GetRotation(), rotation);
        rotation.Transpose();
        rotation.Multiply(product);
        for (int r = 0; r < 3; ++r)
        {
            for (int c = 0; c < 3; ++c)
            {
                const float expected = r == c ? rotation.Get(r, c) : 0.0f;
                EXPECT_NEAR(rotation.Get(r, c), expected, 1e-3f) << t->GetName() << " " << r << c;
            }
        }
        EXPECT_TRUE(NearlyEqual(t->GetWorldScaleLossy(),
                                Vector3f(rotation.Get(0, 0), rotation.Get(1, 1), rotation.Get(2, 2)), 1e-3f));
    }
}

TEST_F(TransformTest, MirroredParentFlipsTheChildsRotationComponents)
{
    Transform* parent = Make("Parent");
    Transform* child = Make("Child", parent);
    const Quaternionf q = NormalizeSafe(Quaternionf(0.1f, 0.2f, 0.3f, 0.9f));
    child->SetLocalRotation(q);
    parent->SetLocalScale(Vector3f(-1, 1, 1));
    const Quaternionf world = child->GetRotation();
    EXPECT_FLOAT_EQ(world.x, q.x);
    EXPECT_FLOAT_EQ(world.y, -q.y);
    EXPECT_FLOAT_EQ(world.z, -q.z);
    EXPECT_FLOAT_EQ(world.w, q.w);
}

TEST_F(TransformTest, ZeroScaleComponentsActAsOneWhenGoingBackToLocalSpace)
{
    Transform* parent = Make("Parent");
    Transform* child = Make("Child", parent);
    parent->SetLocalScale(Vector3f(0, 2, 1));
    parent->SetLocalPosition(Vector3f(1, 1, 1));
    EXPECT_EQ(child->InverseTransformPoint(Vector3f(3, 5, 2)), Vector3f(2, 2, 1));
    EXPECT_EQ(parent->InverseTransformPoint(Vector3f(3, 5, 2)), Vector3f(2, 2, 1));
}

TEST_F(TransformTest, RotationSettersNormaliseAndZeroGivesTheIdentity)
{
    Transform* t = Make("T");
    t->SetLocalRotation(Quaternionf(0, 0, 0, 0));
    EXPECT_EQ(t->GetLocalRotation(), Quaternionf::identity());
    t->SetLocalRotation(Quaternionf(0, 0, 2, 0));
    EXPECT_EQ(t->GetLocalRotation(), Quaternionf(0, 0, 1, 0));
    t->SetRotation(Quaternionf(0, 0, 0, 1e-16f));
    EXPECT_EQ(t->GetLocalRotation(), Quaternionf::identity());

    t->SetLocalEulerAngles(Vector3f(30, 45, 60));
    EXPECT_TRUE(SameRotation(t->GetLocalRotation(), EulerToQuaternion(Vector3f(30, 45, 60) * kDeg2Rad), 1e-5f));
}

TEST_F(TransformTest, WorldSettersLandOnTheRequestedWorldValues)
{
    Transform* parent = Make("Parent");
    Transform* child = Make("Child", parent);
    parent->SetLocalTRS(Vector3f(1, 2, 3), NormalizeSafe(Quaternionf(0.3f, 0.1f, 0.2f, 1)), Vector3f(2, -1, 0.5f));
    const Quaternionf target = NormalizeSafe(Quaternionf(0.5f, -0.2f, 0.1f, 0.8f));
    child->SetPositionAndRotation(Vector3f(4, 5, 6), target);
    EXPECT_TRUE(NearlyEqual(child->GetPosition(), Vector3f(4, 5, 6), 1e-4f));
    EXPECT_TRUE(SameRotation(child->GetRotation(), target, 1e-5f));
    child->SetPosition(Vector3f(-1, 0, 2));
    EXPECT_TRUE(NearlyEqual(child->GetPosition(), Vector3f(-1, 0, 2), 1e-4f));

    // Local point (0, 0, 1) of the child onto the origin.
    child->SetPositionFromLocalOffset(Vector3f(0, 0, 0), Vector3f(0, 0, 1));
    EXPECT_TRUE(NearlyEqual(child->TransformPoint(Vector3f(0, 0, 1)), Vector3f(0, 0, 0), 1e-4f));

    const Quaternionf before = child->GetRotation();
    child->RotateAround(Vector3f(0, 2, 0), kPI / 2);
    EXPECT_TRUE(SameRotation(child->GetRotation(), AxisAngleToQuaternion(Vector3f(0, 1, 0), kPI / 2) * before, 1e-4f));
    child->RotateAround(Vector3f(0, 0, 0), 1.0f);
    EXPECT_TRUE(SameRotation(child->GetRotation(), AxisAngleToQuaternion(Vector3f(0, 1, 0), kPI / 2) * before, 1e-4f));

    Matrix4x4f noScale = child->GetLocalToWorldMatrixNoScale();
    Matrix4x4f back;
    MultiplyMatrices4x4(child->GetWorldToLocalMatrixNoScale(), noScale, back);
    EXPECT_TRUE(MatricesNear(back, Matrix4x4f::identity, 1e-5f));
}

// ---- Reparenting -----------------------------------------------------------------------------------

TEST_F(TransformTest, KeepingTheWorldPoseUnderAScaledParentHalvesTheLocalScale)
{
    Transform* parent = Make("Parent");
    parent->SetLocalScale(Vector3f(2, 2, 2));
    parent->SetLocalPosition(Vector3f(10, 0, 0));
    parent->SetLocalRotation(NormalizeSafe(Quaternionf(0, 1, 0, 1)));
    Transform* child = Make("Child");
    child->SetLocalPosition(Vector3f(1, 2, 3));
    const Quaternionf rotation = NormalizeSafe(Quaternionf(0.2f, 0.1f, 0, 1));
    child->SetLocalRotation(rotation);

    ASSERT_TRUE(child->SetParent(parent, Transform::kWorldPositionStays));
    EXPECT_TRUE(NearlyEqual(child->GetLocalScale(), Vector3f(0.5f, 0.5f, 0.5f), 1e-5f));
    EXPECT_TRUE(NearlyEqual(child->GetPosition(), Vector3f(1, 2, 3), 1e-4f));
    EXPECT_TRUE(SameRotation(child->GetRotation(), rotation, 1e-5f));

    // Back out, local values kept this time.
    const Vector3f local = child->GetLocalPosition();
    ASSERT_TRUE(child->SetParent(nullptr, Transform::kLocalPositionStays));
    EXPECT_EQ(child->GetPosition(), local);
    EXPECT_TRUE(CheckHierarchyInvariants(*child->GetHierarchy()));
    EXPECT_TRUE(CheckHierarchyInvariants(*parent->GetHierarchy()));
}

TEST_F(TransformTest, ParentChangesSendTheirMessagesAndRefusalsSendNone)
{
    Transform* oldParent = Make("Old", nullptr, true);
    Transform* newParent = Make("New", nullptr, true);
    Transform* t = Make("T", oldParent, true);
    Make("Leaf", t, true);
    TransformEvents().clear();

    EXPECT_TRUE(t->SetParent(oldParent));
    EXPECT_TRUE(TransformEvents().empty());
    EXPECT_FALSE(oldParent->SetParent(t->GetChildrenCount() ? &t->GetChild(0) : nullptr));
    EXPECT_FALSE(t->SetParent(t));
    EXPECT_TRUE(TransformEvents().empty());

    EXPECT_TRUE(t->SetParent(newParent, Transform::kLocalPositionStays));
    EXPECT_EQ(TransformEvents(), (Lines{"before T", "before Leaf", "changed T 4b", "changed Leaf 5b", "parent T",
                                        "parent Leaf", "children Old", "children New"}));
}

TEST_F(TransformTest, ParentsCannotChangeWhileAGameObjectIsDeactivating)
{
    Transform* parent = Make("Parent");
    Transform* child = Make("Child", parent);
    RecordingComponent* hook = static_cast<RecordingComponent*>(
        Object::Produce(TypeOf<RecordingComponent>(), 0, kMemBaseObject, kCreateObjectDefault));
    child->GetGameObject().AddComponentInternal(hook);
    bool result = true;
    hook->onDeactivate = [&] { result = child->SetParent(nullptr); };

    LogCapture log;
    parent->GetGameObject().SetActive(false);
    EXPECT_FALSE(result);
    EXPECT_EQ(child->GetParent(), parent);
    ASSERT_EQ(log.callbacks.size(), 1u);
    EXPECT_EQ(log.callbacks[0].message,
              "Cannot change GameObject hierarchy while activating or deactivating the parent.");
    hook->onDeactivate = nullptr;
}

TEST_F(TransformTest, ActivityFollowsTheNewParent)
{
    Transform* inactive = Make("Inactive");
    inactive->GetGameObject().SetActive(false);
    Transform* t = Make("T");
    EXPECT_TRUE(t->GetGameObject().IsActiveInHierarchy());
    t->SetParent(inactive);
    EXPECT_FALSE(t->GetGameObject().IsActiveInHierarchy());
    t->SetParent(nullptr);
    EXPECT_TRUE(t->GetGameObject().IsActiveInHierarchy());
}

TEST_F(TransformTest, SiblingIndexOrdersChildrenAndTheChain)
{
    Transform* root = Make("Root", nullptr, true);
    Transform* a = Make("A", root);
    Transform* b = Make("B", root);
    Transform* c = Make("C", root);
    Make("C1", c);
    auto names = [&] {
        std::string order;
        for (int32_t i = 0; i < root->GetChildrenCount(); ++i)
            order += root->GetChild(i).GetName();
        return order;
    };
    TransformEvents().clear();

    c->SetSiblingIndex(0);
    EXPECT_EQ(names(), "CAB");
    EXPECT_EQ(Events("children"), (Lines{"children Root"}));
    a->SetSiblingIndex(-1);
    EXPECT_EQ(names(), "CBA");
    b->SetAsFirstSibling();
    EXPECT_EQ(names(), "BCA");
    b->SetAsLastSibling();
    EXPECT_EQ(names(), "CAB");
    c->SetSiblingIndex(1);
    EXPECT_EQ(names(), "ACB");
    EXPECT_EQ(c->GetSiblingIndex(), 1);
    EXPECT_TRUE(CheckHierarchyInvariants(*root->GetHierarchy()));

    TransformEvents().clear();
    c->SetSiblingIndex(1);
    EXPECT_TRUE(TransformEvents().empty());
}

TEST_F(TransformTest, TreeQueries)
{
    Transform* root = Make("Root");
    Transform* a = Make("A", root);
    Transform* a1 = Make("A1", a);
    Transform* other = Make("Other");
    EXPECT_EQ(&a1->GetRoot(), root);
    EXPECT_TRUE(a1->IsChildOf(*root));
    EXPECT_TRUE(a1->IsChildOf(*a1));
    EXPECT_FALSE(root->IsChildOf(*a1));
    EXPECT_FALSE(a1->IsChildOf(*other));
    EXPECT_EQ(a1->CountParents(), 2);
    EXPECT_EQ(CalculateTransformPath(*a1, nullptr), "Root/A/A1");
    EXPECT_EQ(CalculateTransformPath(*a1, root), "A/A1");
    EXPECT_EQ(CalculateTransformPath(*a1, a1), "");
    EXPECT_EQ(CalculateTransformPath(*a1, other), "Root/A/A1");
}

// ---- Scenes ----------------------------------------------------------------------------------------

TEST_F(TransformTest, RootsJoinAndLeaveTheirSceneAsTheyChangeParent)
{
    QuellinScene* scene = GetRuntimeSceneManager()->CreateScene("Harbour");
    GetRuntimeSceneManager()->PushActivatingScene(scene);
    Transform* root = Make("Root");
    Transform* t = Make("T");
    EXPECT_EQ(scene->GetRootCount(), 2);
    EXPECT_EQ(t->GetScene(), scene);

    t->SetParent(root);
    EXPECT_EQ(scene->GetRootCount(), 1);
    EXPECT_FALSE(t->GetRootLinkInternal().IsInUse());
    EXPECT_EQ(t->GetScene(), scene);

    // A root leaving a parent joins the scene of the tree it left, at the end.
    QuellinScene* later = GetRuntimeSceneManager()->CreateScene("Later");
    GetRuntimeSceneManager()->PushActivatingScene(later);
    t->SetParent(nullptr);
    EXPECT_EQ(t->GetScene(), scene);
    EXPECT_EQ(scene->GetRootCount(), 2);
    EXPECT_EQ(scene->FirstRoot()->next->owner, t);

    DestroyTree(root);
    EXPECT_EQ(scene->GetRootCount(), 1);
}

// ---- Find ------------------------------------------------------------------------------------------

TEST_F(TransformTest, FindFollowsNamesParentsAndRoots)
{
    Transform* root = Make("Root");
    Transform* child = Make("Child", root);
    Transform* x = Make("X", root);
    Transform* deep = Make("Deep", child);
    Transform* dup = Make("Child", root);
    Transform* dupDeep = Make("Other", dup);
    Transform* cube = Make("Cube");
    Transform* two = Make("2", cube);
    Transform* nested = Make("Root", cube);

    struct Case
    {
        Transform* from;
        const char* path;
        Transform* expected;
    };
    const Case cases[] = {
        {child, "..", root},
        {child, "../X", x},
        {deep, "../../X", x},
        {root, "Child/Deep", deep},
        {root, "Child/Other", dupDeep}, // the second "Child" after the first fails
        {root, "Chil", nullptr},
        {root, "Child/Missing", nullptr},
        {root, "/Root/Child", child},
        {x, "/Root", root},
        {cube, "/Root", root},     // searched from the roots, not from here
        {root, "/Child", nullptr}, // not a root
        {root, "..", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.from->Find(c.path, false), c.expected) << c.path;

    EXPECT_EQ(GameObject::Find("Cube2"), two); // "Cube" matched as a prefix, then "2" below it
    EXPECT_EQ(GameObject::Find("Root/X"), x);
    EXPECT_EQ(GameObject::Find("/Cube/Root"), nested);
    EXPECT_EQ(GameObject::Find("/"), nullptr);
    EXPECT_EQ(GameObject::Find("Nothing"), nullptr);

    x->GetGameObject().SetActive(false);
    EXPECT_EQ(root->Find("X", true), nullptr);
    EXPECT_EQ(root->Find("X", false), x);
    EXPECT_EQ(GameObject::Find("Root/X"), nullptr);
}
}
