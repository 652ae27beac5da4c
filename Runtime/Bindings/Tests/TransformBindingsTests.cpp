// Internal calls of QuellinEngine.Transform.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Bindings/Tests/BindingsTestEnvironment.h"

namespace
{
Transform& TransformOf(GameObject& go)
{
    return *static_cast<Transform*>(go.GetTransformComponent());
}
} // namespace

TEST(TransformBindings, PosesTravelByAddressInWorldAndLocalSpace)
{
    GameObject& dock = MakeGameObject("Dock");
    GameObject& boat = MakeGameObject("Boat");
    TransformOf(dock).SetPosition(Vector3f(10, 0, 0));
    TransformOf(boat).SetParent(&TransformOf(dock), Transform::kLocalPositionStays);
    System::Object* self = WrapperOf(&TransformOf(boat));

    const Vector3f local(1, 2, 3);
    ResolveStub<void(System::Object*, const Vector3f*)>(
        "QuellinEngine.Transform::INTERNAL_set_localPosition(QuellinEngine.Vector3&)")(self, &local);
    Vector3f out(0, 0, 0);
    ResolveStub<void(System::Object*, Vector3f*)>(
        "QuellinEngine.Transform::INTERNAL_get_position(QuellinEngine.Vector3&)")(self, &out);
    EXPECT_EQ(out.x, 11);
    EXPECT_EQ(out.y, 2);
    EXPECT_EQ(out.z, 3);

    const Vector3f world(0, 0, 0);
    ResolveStub<void(System::Object*, const Vector3f*)>(
        "QuellinEngine.Transform::INTERNAL_set_position(QuellinEngine.Vector3&)")(self, &world);
    EXPECT_EQ(TransformOf(boat).GetLocalPosition().x, -10);

    const Vector3f point(1, 0, 0);
    ResolveStub<void(System::Object*, const Vector3f*, Vector3f*)>(
        "QuellinEngine.Transform::INTERNAL_CALL_TransformPoint(QuellinEngine.Transform,QuellinEngine.Vector3&,"
        "QuellinEngine.Vector3&)")(self, &point, &out);
    EXPECT_EQ(out.x, 1);
    DestroyGameObject(dock);
}

TEST(TransformBindings, HierarchyQueriesAndTheirErrors)
{
    GameObject& dock = MakeGameObject("Dock");
    GameObject& boat = MakeGameObject("Boat");
    System::Object* dockWrapper = WrapperOf(&TransformOf(dock));
    System::Object* boatWrapper = WrapperOf(&TransformOf(boat));
    ResolveStub<void(System::Object*, System::Object*, bool)>(
        "QuellinEngine.Transform::SetParent(QuellinEngine.Transform,System.Boolean)")(boatWrapper, dockWrapper, true);
    EXPECT_EQ(TransformOf(boat).GetParent(), &TransformOf(dock));
    EXPECT_EQ(
        ResolveStub<System::Object*(System::Object*)>("QuellinEngine.Transform::get_parentInternal()")(boatWrapper),
        dockWrapper);
    EXPECT_EQ(ResolveStub<int32_t(System::Object*)>("QuellinEngine.Transform::get_childCount()")(dockWrapper), 1);

    auto* getChild =
        ResolveStub<System::Object*(System::Object*, int32_t)>("QuellinEngine.Transform::GetChild(System.Int32)");
    EXPECT_EQ(getChild(dockWrapper, 0), boatWrapper);
    for (int32_t index : {-1, 1})
        EXPECT_EQ(RaisedBy([&] { getChild(dockWrapper, index); }),
                  "QuellinEngine.QuellinException: Transform child out of bounds");

    auto* find =
        ResolveStub<System::Object*(System::Object*, System::Object*)>("QuellinEngine.Transform::Find(System.String)");
    EXPECT_EQ(find(dockWrapper, Managed(ScriptingStringNew("Boat"))), boatWrapper);
    EXPECT_EQ(find(dockWrapper, Managed(ScriptingStringNew("Mast"))), nullptr);

    auto* isChildOf = ResolveStub<bool(System::Object*, System::Object*)>(
        "QuellinEngine.Transform::IsChildOf(QuellinEngine.Transform)");
    EXPECT_TRUE(isChildOf(boatWrapper, dockWrapper));
    EXPECT_FALSE(isChildOf(dockWrapper, boatWrapper));
    EXPECT_EQ(RaisedBy([&] { isChildOf(boatWrapper, nullptr); }), "System.NullReferenceException: (null)");

    // A null parent makes the transform a root.
    ResolveStub<void(System::Object*, System::Object*)>(
        "QuellinEngine.Transform::set_parentInternal(QuellinEngine.Transform)")(boatWrapper, nullptr);
    EXPECT_EQ(TransformOf(boat).GetParent(), nullptr);
    EXPECT_EQ(ResolveStub<System::Object*(System::Object*)>("QuellinEngine.Transform::get_root()")(boatWrapper),
              boatWrapper);
    DestroyGameObject(dock);
    DestroyGameObject(boat);
}
