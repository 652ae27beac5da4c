// QuellinEngine.Transform as script code uses it: moving and turning in either space, the
// hierarchy, path search and the child enumerator, over the engine's transforms.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/BaseClasses/Transform/RectTransform.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Bindings/Tests/BindingsTestEnvironment.h"
#include "ScriptAPI/QuellinException.h"
#include "ScriptAPI/RectTransform.h"
#include "ScriptAPI/Transform.h"
#include "scriptrt/String.h"

using QuellinEngine::Quaternion;
using QuellinEngine::Space;
using QuellinEngine::Vector3;
using scriptrt::Ref;

namespace
{
::Transform& NativeOf(GameObject& go)
{
    return *static_cast<::Transform*>(go.GetTransformComponent());
}

Ref<QuellinEngine::Transform> ScriptOf(GameObject& go)
{
    return scriptrt::Cast<QuellinEngine::Transform>(Ref<System::Object>(WrapperOf(&NativeOf(go))));
}

GameObject& Child(const char* name, GameObject& parent)
{
    GameObject& child = MakeGameObject(name);
    NativeOf(child).SetParent(&NativeOf(parent), ::Transform::kLocalPositionStays);
    return child;
}

void ExpectNear(Vector3 expected, Vector3 actual, const char* what)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-4f) << what;
    EXPECT_NEAR(expected.y, actual.y, 1e-4f) << what;
    EXPECT_NEAR(expected.z, actual.z, 1e-4f) << what;
}

// Same rotation: q and -q both count.
void ExpectSameRotation(Quaternion expected, Quaternion actual, const char* what)
{
    EXPECT_GT(std::abs(Quaternion::Dot(expected, actual)), 0.99999f) << what;
}

std::string ChildNames(Ref<QuellinEngine::Transform> parent, Ref<System::Collections::IEnumerator> walk)
{
    std::string names;
    while (walk->MoveNext())
    {
        Ref<QuellinEngine::Transform> child = scriptrt::Cast<QuellinEngine::Transform>(walk->get_Current());
        names += ManagedText(child->get_name().object()) + " ";
    }
    return names;
}
} // namespace

TEST(ScriptTransform, TranslateMovesAlongOwnAxesOrWorldAxes)
{
    GameObject& boat = MakeGameObject("Boat");
    Ref<QuellinEngine::Transform> t = ScriptOf(boat);
    t->Rotate(Vector3{0, 90, 0});

    t->Translate(Vector3{0, 0, 1});
    ExpectNear(Vector3{1, 0, 0}, t->get_position(), "Self: forward is world +x after the turn");
    t->Translate(Vector3{0, 0, 1}, Space::World);
    ExpectNear(Vector3{1, 0, 1}, t->get_position(), "World");
    t->Translate(0, 2, 0, Space::Self);
    ExpectNear(Vector3{1, 2, 1}, t->get_position(), "x, y, z form");
    DestroyGameObject(boat);
}

TEST(ScriptTransform, RotateInLocalAndWorldSpace)
{
    GameObject& a = MakeGameObject("A");
    GameObject& b = MakeGameObject("B");
    ScriptOf(a)->Rotate(Vector3{0, 90, 0});
    ScriptOf(a)->Rotate(Vector3{0, 90, 0});
    ScriptOf(b)->Rotate(0, 180, 0);
    ExpectSameRotation(ScriptOf(b)->get_localRotation(), ScriptOf(a)->get_localRotation(), "twice 90 is 180");

    // Under a tilted parent a World turn is about the world's up axis, not the parent's.
    GameObject& tilted = MakeGameObject("Tilted");
    NativeOf(tilted).SetRotation(Quaternionf(0.38268343f, 0, 0, 0.92387953f)); // 45 degrees about x
    GameObject& mast = Child("Mast", tilted);
    Ref<QuellinEngine::Transform> m = ScriptOf(mast);
    const Quaternion before = m->get_rotation();
    m->Rotate(Vector3{0, 90, 0}, Space::World);
    ExpectSameRotation(Quaternion::Euler(0, 90, 0) * before, m->get_rotation(), "World under a tilted parent");

    // The axis-angle form in its own space turns about the transformed axis.
    GameObject& c = MakeGameObject("C");
    ScriptOf(c)->Rotate(Vector3{0, 1, 0}, 90.0f);
    ExpectSameRotation(Quaternion::Euler(0, 90, 0), ScriptOf(c)->get_rotation(), "axis and angle");
    for (GameObject* go : {&a, &b, &tilted, &c})
        DestroyGameObject(*go);
}

TEST(ScriptTransform, RotateAroundAPointMovesAndTurns)
{
    GameObject& crane = MakeGameObject("Crane");
    Ref<QuellinEngine::Transform> t = ScriptOf(crane);
    const Vector3 pivot{5, 1, -2};
    t->set_position(pivot + Vector3{1, 0, 0});
    t->RotateAround(pivot, Vector3{0, 1, 0}, 90.0f);
    ExpectNear(pivot + Vector3{0, 0, -1}, t->get_position(), "position");
    ExpectSameRotation(Quaternion::Euler(0, 90, 0), t->get_rotation(), "rotation");
    DestroyGameObject(crane);
}

TEST(ScriptTransform, EulerAndDirectionViews)
{
    GameObject& go = MakeGameObject("Buoy");
    Ref<QuellinEngine::Transform> t = ScriptOf(go);
    t->set_eulerAngles(Vector3{-45, 0, 0});
    ExpectNear(Vector3{315, 0, 0}, t->get_eulerAngles(), "folded into [0, 360)");
    t->set_localEulerAngles(Vector3{0, 90, 0});
    ExpectNear(Vector3{1, 0, 0}, t->get_forward(), "forward");
    ExpectNear(Vector3{0, 0, -1}, t->get_right(), "right");
    ExpectNear(Vector3{0, 1, 0}, t->get_up(), "up");
    t->set_forward(Vector3{0, 0, -1});
    ExpectNear(Vector3{0, 0, -1}, t->get_forward(), "forward set");
    DestroyGameObject(go);
}

TEST(ScriptTransform, SetParentKeepsWorldOrLocalPose)
{
    GameObject& dock = MakeGameObject("Dock");
    NativeOf(dock).SetPosition(Vector3f(10, 0, 0));
    GameObject& boat = MakeGameObject("Boat");
    GameObject& raft = MakeGameObject("Raft");
    for (GameObject* go : {&boat, &raft})
        NativeOf(*go).SetPosition(Vector3f(1, 2, 3));

    ScriptOf(boat)->SetParent(ScriptOf(dock));
    ExpectNear(Vector3{1, 2, 3}, ScriptOf(boat)->get_position(), "world pose kept");
    ScriptOf(raft)->SetParent(ScriptOf(dock), false);
    ExpectNear(Vector3{1, 2, 3}, ScriptOf(raft)->get_localPosition(), "local pose kept");
    ExpectNear(Vector3{11, 2, 3}, ScriptOf(raft)->get_position(), "so the world pose moved");

    // A descendant as the new parent is refused without a word.
    LogRecorder log;
    ScriptOf(dock)->set_parent(ScriptOf(boat));
    EXPECT_EQ(nullptr, NativeOf(dock).GetParent());
    EXPECT_EQ(0u, log.Count(""));
    DestroyGameObject(dock);
}

// Placing both at once lands where the two setters land, under a moved, turned and scaled parent,
// and carries the children along.
TEST(ScriptTransform, SetPositionAndRotationMatchesTheTwoSetters)
{
    GameObject& dock = MakeGameObject("Dock");
    NativeOf(dock).SetPosition(Vector3f(10, -2, 4));
    NativeOf(dock).SetRotation(EulerToQuaternion(Vector3f(0.3f, 1.1f, -0.4f)));
    NativeOf(dock).SetLocalScale(Vector3f(2, 0.5f, 3));
    GameObject& together = Child("Together", dock);
    GameObject& apart = Child("Apart", dock);
    GameObject& mast = Child("Mast", together);
    GameObject& apartMast = Child("Mast", apart);
    for (GameObject* go : {&mast, &apartMast})
        NativeOf(*go).SetLocalPosition(Vector3f(0, 5, 0));

    const Vector3 at{-3, 7, 12};
    const Quaternion turn = Quaternion::Euler(20, -75, 40);
    ScriptOf(together)->SetPositionAndRotation(at, turn);
    ScriptOf(apart)->set_position(at);
    ScriptOf(apart)->set_rotation(turn);

    ExpectNear(at, ScriptOf(together)->get_position(), "world position");
    ExpectSameRotation(turn, ScriptOf(together)->get_rotation(), "world rotation");
    ExpectNear(ScriptOf(apart)->get_localPosition(), ScriptOf(together)->get_localPosition(), "local position");
    ExpectSameRotation(ScriptOf(apart)->get_localRotation(), ScriptOf(together)->get_localRotation(), "local rotation");
    ExpectNear(ScriptOf(apartMast)->get_position(), ScriptOf(mast)->get_position(), "the child follows");

    // An unnormalised rotation is stored normalised, as the rotation setter stores it.
    ScriptOf(together)->SetPositionAndRotation(at, Quaternion{0, 2, 0, 2});
    ExpectSameRotation(Quaternion::Euler(0, 90, 0), ScriptOf(together)->get_rotation(), "normalised");
    DestroyGameObject(dock);
}

TEST(ScriptTransform, ParentOfARectTransformWarnsThenReparents)
{
    auto* panel =
        static_cast<GameObject*>(Object::Produce(TypeOf<GameObject>(), 0, kMemBaseObject, kCreateObjectDefault));
    panel->SetName("Panel");
    auto* rect = static_cast<::RectTransform*>(
        Object::Produce(TypeOf<::RectTransform>(), 0, kMemBaseObject, kCreateObjectDefault));
    panel->AddComponentInternal(rect);
    GameObject& canvas = MakeGameObject("Canvas");
    Ref<QuellinEngine::Transform> script =
        scriptrt::Cast<QuellinEngine::Transform>(Ref<System::Object>(WrapperOf(rect)));
    ASSERT_EQ(QuellinEngine::RectTransform::Class(), script->GetClassInfo());

    LogRecorder log;
    script->set_parent(ScriptOf(canvas));
    EXPECT_EQ(1u, log.Count(kLogTypeWarning, "RectTransform"));
    EXPECT_EQ(&NativeOf(canvas), rect->GetParent());

    // A plain transform gets no warning.
    GameObject& boat = MakeGameObject("Boat");
    ScriptOf(boat)->set_parent(ScriptOf(canvas));
    EXPECT_EQ(1u, log.Count(kLogTypeWarning, ""));
    DestroyGameObject(canvas);
}

TEST(ScriptTransform, LookAtADestroyedTargetDoesNothing)
{
    GameObject& ship = MakeGameObject("Ship");
    GameObject& buoy = MakeGameObject("Buoy");
    NativeOf(buoy).SetPosition(Vector3f(10, 0, 0));
    Ref<QuellinEngine::Transform> target = ScriptOf(buoy);
    ScriptOf(ship)->LookAt(target);
    ExpectNear(Vector3{1, 0, 0}, ScriptOf(ship)->get_forward(), "live target");

    ScriptOf(ship)->set_rotation(Quaternion::get_identity());
    DestroyGameObject(buoy);
    ScriptOf(ship)->LookAt(target);
    ScriptOf(ship)->LookAt(Ref<QuellinEngine::Transform>());
    ExpectSameRotation(Quaternion::get_identity(), ScriptOf(ship)->get_rotation(), "destroyed or null target");
    DestroyGameObject(ship);
}

TEST(ScriptTransform, ChildEnumeratorWalksInSiblingOrderAndReadsTheCountEachStep)
{
    GameObject& dock = MakeGameObject("Dock");
    for (const char* name : {"A", "B", "C"})
        Child(name, dock);
    Ref<QuellinEngine::Transform> t = ScriptOf(dock);
    Ref<System::Collections::IEnumerator> walk = t->GetEnumerator();
    EXPECT_EQ("QuellinEngine.QuellinException: Transform child out of bounds", RaisedBy([&] { walk->get_Current(); }));
    EXPECT_EQ("A B C ", ChildNames(t, walk));
    EXPECT_EQ("QuellinEngine.QuellinException: Transform child out of bounds", RaisedBy([&] { walk->get_Current(); }));
    walk->Reset();
    EXPECT_EQ("A B C ", ChildNames(t, walk));
    EXPECT_EQ("QuellinEngine.QuellinException: Transform child out of bounds", RaisedBy([&] { t->GetChild(3); }));

    // A child added during the walk is visited.
    walk = t->GetBoxedEnumerator();
    std::string names;
    while (walk->MoveNext())
    {
        Ref<QuellinEngine::Transform> child = scriptrt::Cast<QuellinEngine::Transform>(walk->get_Current());
        names += ManagedText(child->get_name().object());
        if (names == "A")
            Child("D", dock);
    }
    EXPECT_EQ("ABCD", names);
    DestroyGameObject(dock);
}

TEST(ScriptTransform, FindFollowsPathsUpAndDown)
{
    GameObject& root = MakeGameObject("QuayRoot");
    GameObject& first = Child("A", root);
    GameObject& second = Child("A", root);
    GameObject& b = Child("B", second);
    Ref<QuellinEngine::Transform> t = ScriptOf(root);
    EXPECT_EQ(ScriptOf(b).object(), t->Find("A/B"_s).object()) << "the second A holds B";
    EXPECT_EQ(ScriptOf(first).object(), t->Find("A"_s).object());
    EXPECT_EQ(nullptr, t->Find("A/C"_s).object());
    EXPECT_EQ(ScriptOf(root).object(), ScriptOf(b)->Find(".."_s)->get_parent().object());
    EXPECT_EQ(ScriptOf(first).object(), ScriptOf(b)->Find("../../A"_s).object());
    EXPECT_EQ(ScriptOf(b).object(), ScriptOf(first)->Find("/QuayRoot/A/B"_s).object()) << "from the roots";
    EXPECT_EQ(ScriptOf(b).object(), t->FindChild("A/B"_s).object());

    // Long and deep paths give null without trouble.
    EXPECT_EQ(nullptr, t->Find(System::String::FromUTF16(std::u16string(100000, u'x'))).object());
    std::u16string deep;
    for (int i = 0; i < 2100; ++i)
        deep += u"B/../";
    EXPECT_EQ(nullptr, ScriptOf(second)->Find(System::String::FromUTF16(deep + u"B")).object());
    EXPECT_EQ(ScriptOf(b).object(),
              ScriptOf(second)->Find(System::String::FromUTF16(deep.substr(0, 5 * 100) + u"B")).object())
        << "a shallower walk still arrives";
    std::u16string slashes(100000, u'/');
    EXPECT_EQ(nullptr, t->Find(System::String::FromUTF16(slashes)).object());
    DestroyGameObject(root);
}
