// Internal calls of QuellinEngine.Object.
#include <gtest/gtest.h>

#include <thread>

#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Bindings/Tests/BindingsTestEnvironment.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "ScriptAPI/Object.h"

namespace
{
using Ref = scriptrt::Ref<QuellinEngine::Object>;

Ref AsScriptObject(System::Object* wrapper)
{
    return Ref(static_cast<QuellinEngine::Object*>(wrapper));
}

size_t GameObjectCount()
{
    dynamic_array<::Object*> found(kMemTempAlloc);
    FindObjectsOfType(TypeOf<GameObject>(), found, false);
    return found.size();
}

const char kNull[] = "System.NullReferenceException: ";
} // namespace

TEST(ObjectBindings, NameAndInstanceIdentifierThroughTheScriptStubs)
{
    GameObject& go = MakeGameObject("Frigate");
    Ref object = AsScriptObject(WrapperOf(&go));
    EXPECT_EQ(object->GetInstanceID(), go.GetInstanceID()); // resolved through the text before "("
    EXPECT_EQ(object->get_name()->ToUTF8(), "Frigate");
    object->set_name(System::String::FromUTF8("Corvette"));
    EXPECT_STREQ(go.GetName(), "Corvette");
    object->set_name(nullptr); // a null string arrives as ""
    EXPECT_STREQ(go.GetName(), "");
    DestroyGameObject(go);
    EXPECT_EQ(object->GetInstanceID(), 0);
    EXPECT_EQ(RaisedBy([&] { object->get_name(); }), kNull);
    EXPECT_EQ(RaisedBy([&] { object->set_name(System::String::FromUTF8("Ghost")); }), kNull);
}

TEST(ObjectBindings, CallsOnANullOrDestroyedObjectRaiseBeforeAnyWork)
{
    // (the call's text, the call on a given `self`)
    struct Case
    {
        const char* text;
        std::function<void(System::Object*)> call;
    };
    const Case cases[] = {
        {"QuellinEngine.Object::get_hideFlags()",
         [](System::Object* self) {
             ResolveStub<int32_t(System::Object*)>("QuellinEngine.Object::get_hideFlags()")(self);
         }},
        {"QuellinEngine.Object::set_hideFlags(QuellinEngine.HideFlags)",
         [](System::Object* self) {
             ResolveStub<void(System::Object*, int32_t)>(
                 "QuellinEngine.Object::set_hideFlags(QuellinEngine.HideFlags)")(self, 1);
         }},
        {"QuellinEngine.Object::Internal_CloneSingle(QuellinEngine.Object)",
         [](System::Object* self) {
             ResolveStub<System::Object*(System::Object*)>(
                 "QuellinEngine.Object::Internal_CloneSingle(QuellinEngine.Object)")(self);
         }},
        {"QuellinEngine.GameObject::SetActive(System.Boolean)",
         [](System::Object* self) {
             ResolveStub<void(System::Object*, bool)>("QuellinEngine.GameObject::SetActive(System.Boolean)")(self,
                                                                                                             false);
         }},
        {"QuellinEngine.GameObject::set_layer(System.Int32)",
         [](System::Object* self) {
             ResolveStub<void(System::Object*, int32_t)>("QuellinEngine.GameObject::set_layer(System.Int32)")(self, 4);
         }},
        {"QuellinEngine.GameObject::get_tag()",
         [](System::Object* self) {
             ResolveStub<System::Object*(System::Object*)>("QuellinEngine.GameObject::get_tag()")(self);
         }},
    };
    GameObject& doomed = MakeGameObject("Doomed");
    System::Object* destroyed = WrapperOf(&doomed);
    DestroyGameObject(doomed);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const size_t before = GameObjectCount();
        EXPECT_EQ(RaisedBy([&] { c.call(nullptr); }), kNull);
        EXPECT_EQ(RaisedBy([&] { c.call(destroyed); }), kNull);
        EXPECT_EQ(GameObjectCount(), before);
    }
}

TEST(ObjectBindings, ACopyWithAMissingParentIsNotMade)
{
    GameObject& source = MakeGameObject("Buoy");
    GameObject& doomed = MakeGameObject("Dock");
    System::Object* destroyedParent = WrapperOf(doomed.GetTransformComponent());
    DestroyGameObject(doomed);
    const Vector3f position(1, 2, 3);
    const Quaternionf rotation(0, 0, 0, 1);
    const size_t before = GameObjectCount();
    EXPECT_EQ(RaisedBy([&] {
                  ResolveStub<System::Object*(System::Object*, System::Object*, bool)>(
                      "QuellinEngine.Object::Internal_CloneSingleWithParent(QuellinEngine.Object,QuellinEngine."
                      "Transform,System.Boolean)")(WrapperOf(&source), destroyedParent, true);
              }),
              "System.NullReferenceException: (null)");
    EXPECT_EQ(RaisedBy([&] {
                  ResolveStub<System::Object*(System::Object*, System::Object*, const Vector3f*, const Quaternionf*)>(
                      "QuellinEngine.Object::INTERNAL_CALL_Internal_InstantiateSingleWithParent(QuellinEngine.Object,"
                      "QuellinEngine.Transform,QuellinEngine.Vector3&,QuellinEngine.Quaternion&)")(
                      WrapperOf(&source), nullptr, &position, &rotation);
              }),
              "System.NullReferenceException: (null)");
    EXPECT_EQ(GameObjectCount(), before);
    DestroyGameObject(source);
}

TEST(ObjectBindings, CopiesComeBackAsTheirWrappers)
{
    GameObject& source = MakeGameObject("Buoy");
    GameObject& dock = MakeGameObject("Dock");
    auto* clone = ResolveStub<System::Object*(System::Object*)>(
        "QuellinEngine.Object::Internal_CloneSingle(QuellinEngine.Object)");
    auto* instantiate =
        ResolveStub<System::Object*(System::Object*, System::Object*, const Vector3f*, const Quaternionf*)>(
            "QuellinEngine.Object::INTERNAL_CALL_Internal_InstantiateSingleWithParent(QuellinEngine.Object,"
            "QuellinEngine.Transform,QuellinEngine.Vector3&,QuellinEngine.Quaternion&)");

    System::Object* copy = clone(WrapperOf(&source));
    auto* copied = static_cast<GameObject*>(ScriptingObjectGetCachedPtr(Engine(copy)));
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, &source);
    EXPECT_STREQ(copied->GetName(), "Buoy(Clone)");
    EXPECT_EQ(WrapperOf(copied), copy);

    const Vector3f position(4, 5, 6);
    const Quaternionf rotation(0, 0, 0, 1);
    System::Object* placed =
        instantiate(WrapperOf(&source), WrapperOf(dock.GetTransformComponent()), &position, &rotation);
    auto* placedObject = static_cast<GameObject*>(ScriptingObjectGetCachedPtr(Engine(placed)));
    ASSERT_NE(placedObject, nullptr);
    auto* placedTransform = static_cast<Transform*>(placedObject->GetTransformComponent());
    EXPECT_EQ(placedTransform->GetParent(), dock.GetTransformComponent());
    EXPECT_EQ(placedTransform->GetPosition().x, 4);
    EXPECT_EQ(placedTransform->GetPosition().z, 6);
    DestroyGameObject(*copied);
    DestroyGameObject(*placedObject);
    DestroyGameObject(dock);
    DestroyGameObject(source);
}

TEST(ObjectBindings, ExistenceByInstanceIdentifier)
{
    auto* exists = ResolveStub<bool(int32_t)>("QuellinEngine.Object::DoesObjectWithInstanceIDExist(System.Int32)");
    GameObject& go = MakeGameObject("Probe");
    const int32_t id = go.GetInstanceID();
    EXPECT_FALSE(exists(0));
    EXPECT_TRUE(exists(id));
    DestroyGameObject(go);
    EXPECT_FALSE(exists(id));
}

TEST(ObjectBindings, HideFlagsRoundTrip)
{
    GameObject& go = MakeGameObject("Hidden");
    System::Object* self = WrapperOf(&go);
    ResolveStub<void(System::Object*, int32_t)>("QuellinEngine.Object::set_hideFlags(QuellinEngine.HideFlags)")(self,
                                                                                                                0x3D);
    EXPECT_EQ(go.GetHideFlags(), 0x3Du);
    EXPECT_EQ(ResolveStub<int32_t(System::Object*)>("QuellinEngine.Object::get_hideFlags()")(self), 0x3D);

    // The script property, by the enumeration's names; a destroyed object raises.
    Ref object = AsScriptObject(self);
    object->set_hideFlags(QuellinEngine::HideFlags::DontSave);
    EXPECT_EQ(go.GetHideFlags(), 52u);
    EXPECT_EQ(object->get_hideFlags(), QuellinEngine::HideFlags::DontSave);
    object->set_hideFlags(QuellinEngine::HideFlags::None);
    EXPECT_EQ(go.GetHideFlags(), 0u);
    DestroyGameObject(go);
    EXPECT_EQ(RaisedBy([&] { object->get_hideFlags(); }), kNull);
    EXPECT_EQ(RaisedBy([&] { object->set_hideFlags(QuellinEngine::HideFlags::HideInHierarchy); }), kNull);
}

TEST(ObjectBindings, EnsureRunningOnMainThreadRaisesOnOtherThreads)
{
    auto* ensure = ResolveStub<void()>("QuellinEngine.Object::EnsureRunningOnMainThread()");
    EXPECT_EQ(RaisedBy([&] { ensure(); }), "");
    std::string raised;
    std::thread worker([&] {
        ScriptingThreadAttachScope attached;
        if (attached.IsAttached())
            raised = RaisedBy([&] { ensure(); });
    });
    worker.join();
    EXPECT_EQ(raised,
              "QuellinEngine.QuellinException: EnsureRunningOnMainThread can only be called from the main thread");
}
