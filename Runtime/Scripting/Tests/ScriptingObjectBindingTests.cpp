// Binding native objects to their script objects.
#include <gtest/gtest.h>

#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "Runtime/Scripting/Tests/BridgeTestClasses.h"
#include "Runtime/Scripting/Tests/ScriptingTestEnvironment.h"
#include "ScriptAPI/Object.h"
#include "ScriptAPI/ScriptableObject.h"
#include "scriptrt/GC.h"

namespace
{
template<class T>
T* Make()
{
    return static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}
scriptrt::Ref<QuellinEngine::Object> AsEngineObject(ScriptingObjectPtr managed)
{
    return scriptrt::Ref<QuellinEngine::Object>(reinterpret_cast<QuellinEngine::Object*>(managed));
}
} // namespace

TEST(ScriptingObjectBinding, WrapperIsMadeOnceAndCutWhenTheNativeObjectDies)
{
    TestNativeGadget* gadget = Make<TestNativeGadget>();
    const uint32_t handlesBefore = scriptrt::GCHandleCount();
    ScriptingObjectPtr wrapper = GetOrCreateScriptingWrapper(gadget);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(GetOrCreateScriptingWrapper(gadget), wrapper);
    EXPECT_EQ(ScriptingObjectGetClass(wrapper), QuellinEngine::Component::Class()); // nearest ancestor's class
    EXPECT_EQ(ScriptingObjectGetCachedPtr(wrapper), gadget);
    EXPECT_NE(gadget->GetScriptObjectHandle(), 0u);
    EXPECT_EQ(scriptrt::GCHandleCount(), handlesBefore + 1);
    EXPECT_EQ(ScriptingObjectToInstanceID(wrapper), gadget->GetInstanceID());
    EXPECT_EQ(ScriptingObjectFromInstanceID(gadget->GetInstanceID()), wrapper);
    EXPECT_FALSE(AsEngineObject(wrapper) == nullptr);

    ScriptingGCCollect();
    EXPECT_EQ(ScriptingObjectGetCachedPtr(GetOrCreateScriptingWrapper(gadget)), gadget); // kept alive by the handle

    Object::Destroy(gadget);
    EXPECT_EQ(ScriptingObjectGetCachedPtr(wrapper), nullptr);
    EXPECT_EQ(ScriptingObjectToInstanceID(wrapper), 0);
    EXPECT_TRUE(AsEngineObject(wrapper) == nullptr); // a destroyed object compares equal to null
    EXPECT_FALSE(static_cast<bool>(AsEngineObject(wrapper)));
    EXPECT_NE(AsEngineObject(wrapper).object(), nullptr); // while the reference itself is set
    EXPECT_EQ(scriptrt::GCHandleCount(), handlesBefore);
}

TEST(ScriptingObjectBinding, WhoGetsAWrapper)
{
    struct Case
    {
        Object* native;
        ScriptingClassPtr expected;
    };
    ::CodeBehaviour* exact = Make<::CodeBehaviour>();
    TestDerivedCodeBehaviour* derived = Make<TestDerivedCodeBehaviour>();
    const Case cases[] = {
        {nullptr, nullptr},
        {exact, nullptr}, // a script behaviour makes its own script object
        {derived, QuellinEngine::CodeBehaviour::Class()},
    };
    for (const Case& c : cases)
    {
        ScriptingObjectPtr wrapper = GetOrCreateScriptingWrapper(c.native);
        EXPECT_EQ(wrapper ? ScriptingObjectGetClass(wrapper) : nullptr, c.expected);
    }
    EXPECT_EQ(exact->GetCachedScriptObject(), nullptr);
    EXPECT_EQ(ScriptingObjectFromInstanceID(0), nullptr);
    EXPECT_EQ(GetScriptingClassForNativeType(TypeOf<TestNativeGadget>()), QuellinEngine::Component::Class());
    Object::Destroy(exact);
    Object::Destroy(derived);
}

TEST(ScriptingObjectBinding, BindingAnAlreadyBoundObjectKeepsTheFirst)
{
    TestNativeGadget* gadget = Make<TestNativeGadget>();
    ScriptingObjectPtr first = ScriptingObjectNewBound(QuellinEngine::Component::Class(), gadget);
    ScriptingObjectPtr second = ScriptingObjectNew(QuellinEngine::Component::Class());
    EXPECT_EQ(BindScriptingObject(second, gadget), first);
    EXPECT_EQ(ScriptingObjectGetCachedPtr(second), nullptr); // stays unbound, behaves as destroyed
    EXPECT_TRUE(AsEngineObject(second) == nullptr);
    EXPECT_EQ(gadget->GetCachedScriptObject(), first);
    Object::Destroy(gadget);
    EXPECT_EQ(ScriptingObjectGetCachedPtr(first), nullptr);
}

TEST(ScriptingObjectBinding, ScriptClassesNameTheirNativeClass)
{
    struct Case
    {
        ScriptingClassPtr klass;
        const RTTI* expected;
    };
    const Case cases[] = {
        {QuellinEngine::Component::Class(), TypeOf<Component>()},
        {QuellinEngine::Object::Class(), TypeOf<Object>()},
        {BridgeTest::Component::Class(), TypeOf<::CodeBehaviour>()}, // a script class named like an engine class
        {BridgeTest::Turret::Class(), TypeOf<::CodeBehaviour>()},
        {QuellinEngine::ScriptableObject::Class(), TypeOf<::CodeBehaviour>()},
        {System::String::Class(), nullptr}, // outside the engine's Object
        {BridgeTest::CallProbe::Class(), nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScriptingClassToNativeClass(c.klass), c.expected) << ScriptingClassGetName(c.klass);
}

TEST(ScriptingObjectBinding, HandleRecordsKeepOneWrapper)
{
    EXPECT_EQ(ScriptingObjectFromHandleOrNew(nullptr, QuellinEngine::Component::Class()), nullptr);
    ScriptingGCHandle record = 0;
    ScriptingObjectPtr wrapper = ScriptingObjectFromHandleOrNew(&record, QuellinEngine::Component::Class());
    ASSERT_NE(wrapper, nullptr);
    EXPECT_NE(record, 0u);
    EXPECT_EQ(ScriptingObjectGetCachedPtr(wrapper), reinterpret_cast<Object*>(&record));
    ScriptingGCCollect();
    EXPECT_EQ(ScriptingObjectFromHandleOrNew(&record, QuellinEngine::Component::Class()), wrapper);
    ScriptingGCHandleFree(record);
}
