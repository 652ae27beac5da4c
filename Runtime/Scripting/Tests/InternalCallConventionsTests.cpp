// The conventions every internal call follows: object getters, strings, result slots, arrays and
// registration by name.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Runtime/Scripting/InternalCallConventions.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "Runtime/Scripting/Tests/ScriptingTestEnvironment.h"
#include "ScriptAPI/Component.h"
#include "scriptrt/Class.h"
#include "scriptrt/Exception.h"
#include "scriptrt/ICall.h"
#include "scriptrt/String.h"

namespace
{
template<class T>
T* Make()
{
    return static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}

// "Class: message" of what `f` raises, "" when nothing.
std::string Raised(const std::function<void()>& f)
{
    try
    {
        f();
    }
    catch (scriptrt::Catch<System::Exception> e)
    {
        return std::string(scriptrt::ClassGetFullName(e->GetClassInfo())) + ": " +
               (e->_message ? e->_message->ToUTF8() : std::string("<none>"));
    }
    return "";
}

// A managed object of an engine class that no native object is bound to.
ScriptingObjectPtr UnboundComponent()
{
    return ScriptingObjectNew(QuellinEngine::Component::Class());
}

int32_t s_Calls = 0;
int32_t CountCall(int32_t value)
{
    ++s_Calls;
    return value * 2;
}
} // namespace

TEST(InternalCallConventions, TheObjectGetterRaisesForNullUnboundAndDestroyedObjects)
{
    TestNativeGadget* live = Make<TestNativeGadget>();
    ScriptingObjectPtr liveWrapper = GetOrCreateScriptingWrapper(live);
    TestNativeGadget* doomed = Make<TestNativeGadget>();
    ScriptingObjectPtr destroyedWrapper = GetOrCreateScriptingWrapper(doomed);
    Object::Destroy(doomed);

    struct Case
    {
        const char* name;
        ScriptingObjectPtr object;
        std::string expected;
    };
    const Case cases[] = {
        {"null reference", nullptr, "System.NullReferenceException: "},
        {"never bound", UnboundComponent(), "System.NullReferenceException: "},
        {"destroyed", destroyedWrapper, "System.NullReferenceException: "},
        {"live", liveWrapper, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Object* got = nullptr;
        EXPECT_EQ(Raised([&] { got = &GetNativeOrRaise<TestNativeGadget>(c.object); }), c.expected);
        EXPECT_EQ(got, c.expected.empty() ? live : nullptr);
    }
    Object::Destroy(live);
}

TEST(InternalCallConventions, ArgumentAndRecordGettersUseTheirOwnMessages)
{
    TestNativeGadget* live = Make<TestNativeGadget>();
    ScriptingObjectPtr wrapper = GetOrCreateScriptingWrapper(live);
    EXPECT_EQ(Raised([] { GetNativeArgumentOrRaise<Object>(nullptr); }), "System.NullReferenceException: (null)");
    EXPECT_EQ(Raised([] { GetNativeArgumentOrRaise<Object>(UnboundComponent()); }),
              "System.NullReferenceException: (null)");
    EXPECT_EQ(&GetNativeArgumentOrRaise<TestNativeGadget>(wrapper), live);
    // A script class over a plain native record: the record's address in the first field.
    EXPECT_EQ(Raised([] { ScriptingGetRecordOrRaise(nullptr); }), "System.NullReferenceException: GetRef");
    EXPECT_EQ(Raised([] { ScriptingGetRecordOrRaise(UnboundComponent()); }), "System.NullReferenceException: GetRef");
    EXPECT_EQ(ScriptingGetRecordOrRaise(wrapper), static_cast<void*>(live));
    Object::Destroy(live);
}

TEST(InternalCallConventions, StringArgumentsArriveAsUtf8AndNullAsEmpty)
{
    EXPECT_STREQ(ScriptingStringArgument(nullptr).c_str(), "");
    ScriptingStringPtr text = ScriptingStringNew("Flottille \xC3\xA9t\xC3\xA9");
    EXPECT_STREQ(ScriptingStringArgument(text).c_str(), "Flottille \xC3\xA9t\xC3\xA9");
}

TEST(InternalCallConventions, TheFastPathResultGoesIntoTheSlotBeforeTheAddress)
{
    TestNativeGadget* gadget = Make<TestNativeGadget>();
    ScriptingObjectPtr wrapper = GetOrCreateScriptingWrapper(gadget);
    struct
    {
        uint64_t before;
        ScriptingObjectPtr result;
        void* end;
    } record{0x1111, nullptr, reinterpret_cast<void*>(0x2222)};
    ScriptingStoreFastPathResult(reinterpret_cast<intptr_t>(&record.end), wrapper);
    EXPECT_EQ(record.result, wrapper);
    EXPECT_EQ(record.before, 0x1111u);
    EXPECT_EQ(record.end, reinterpret_cast<void*>(0x2222));
    ScriptingStoreFastPathResult(reinterpret_cast<intptr_t>(&record.end), nullptr);
    EXPECT_EQ(record.result, nullptr);
    Object::Destroy(gadget);
}

TEST(InternalCallConventions, ObjectArraysHoldWrappersAndNullWhereNoneCanBeMade)
{
    TestNativeGadget* first = Make<TestNativeGadget>();
    TestNativeGadget* second = Make<TestNativeGadget>();
    Object* objects[] = {first, nullptr, second};
    ScriptingArrayPtr array = ScriptingArrayFromObjects(QuellinEngine::Component::Class(), objects, 3);
    ASSERT_EQ(ScriptingArrayLength(array), 3);
    EXPECT_EQ(ScriptingArrayLoadReference(array, 0), GetOrCreateScriptingWrapper(first));
    EXPECT_EQ(ScriptingArrayLoadReference(array, 1), nullptr);
    EXPECT_EQ(ScriptingArrayLoadReference(array, 2), GetOrCreateScriptingWrapper(second));
    EXPECT_EQ(ScriptingArrayLength(ScriptingArrayFromObjects(QuellinEngine::Component::Class(), nullptr, 0)), 0);
    Object::Destroy(first);
    Object::Destroy(second);
}

TEST(InternalCallConventions, ValueArraysAreCopiedElementByElement)
{
    const float values[] = {1.5f, -2.0f, 8.25f};
    ScriptingArrayPtr array =
        ScriptingArrayFromValues(TestCodeManager().GetCoreClasses().single, values, 3, sizeof(float));
    ASSERT_EQ(ScriptingArrayLength(array), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(*static_cast<float*>(ScriptingArrayElementPtr(array, i, sizeof(float))), values[i]);
}

TEST(InternalCallConventions, StubsResolveByFullTextThenByTheTextBeforeTheParenthesis)
{
    RegisterInternalCall("ConventionTest.Counter::Double", &CountCall);
    RegisterInternalCall("ConventionTest.Counter::Twice(System.Int32)", &CountCall);
    struct Case
    {
        const char* text;
        bool resolves;
    };
    const Case cases[] = {
        {"ConventionTest.Counter::Double(System.Int32)", true}, // through the part before "("
        {"ConventionTest.Counter::Double", true},
        {"ConventionTest.Counter::Twice(System.Int32)", true},  // the whole text
        {"ConventionTest.Counter::Twice(System.Int64)", false}, // "Twice" alone was never registered
        {"ConventionTest.Counter::Triple(System.Int32)", false},
        {"ConventionTest.Counter::Missing", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const int32_t before = s_Calls;
        const std::string raised =
            Raised([&] { EXPECT_EQ(scriptrt::ResolveInternalCall<int32_t(int32_t)>(c.text)(21), 42); });
        if (c.resolves)
        {
            EXPECT_EQ(raised, "");
            EXPECT_EQ(s_Calls, before + 1);
        }
        else
        {
            // The missing-method error carries the text the stub asked for.
            EXPECT_NE(raised.find("System.MissingMethodException"), std::string::npos) << raised;
            EXPECT_NE(raised.find(c.text), std::string::npos) << raised;
        }
    }
}

namespace
{
int32_t s_LeafCalls = 0;
QUELLIN_LEAF_ICALL int64_t ScaleLeaf(ScriptingObjectPtr self, int32_t factor) noexcept
{
    ++s_LeafCalls;
    return (self != nullptr ? 1000 : 0) + int64_t(factor) * 3;
}
} // namespace

TEST(InternalCallConventions, ALeafRegistrationServesLeafAndPlainStubsWithTheSameCall)
{
    // Stubs name the script class where the engine takes ScriptingObjectPtr.
    RegisterLeafInternalCall<&ScaleLeaf>("ConventionTest.Counter::Scale");
    auto* object = reinterpret_cast<System::Object*>(UnboundComponent());
    const char* text = "ConventionTest.Counter::Scale(System.Int32)";
    auto* leaf = scriptrt::ResolveInternalCall<scriptrt::LeafFunction<int64_t(System::Object*, int32_t)>>(text);
    auto* plain = scriptrt::ResolveInternalCall<int64_t(System::Object*, int32_t)>(text);
    EXPECT_EQ(reinterpret_cast<void*>(leaf), reinterpret_cast<void*>(&ScaleLeaf));
    EXPECT_NE(reinterpret_cast<void*>(plain), reinterpret_cast<void*>(&ScaleLeaf));
    const int32_t before = s_LeafCalls;
    for (const int32_t factor : {0, -7, 1 << 20})
    {
        EXPECT_EQ(scriptrt::CallLeaf(leaf, object, factor), 1000 + int64_t(factor) * 3);
        EXPECT_EQ(plain(object, factor), 1000 + int64_t(factor) * 3);
        EXPECT_EQ(plain(nullptr, factor), int64_t(factor) * 3);
    }
    EXPECT_EQ(s_LeafCalls, before + 9);
    // The ABI of either convention is checked.
    EXPECT_NE(Raised([&] {
                  scriptrt::ResolveInternalCall<scriptrt::LeafFunction<int64_t(System::Object*)>>(text);
              }).find("System.MissingMethodException"),
              std::string::npos);
    EXPECT_NE(Raised([&] {
                  scriptrt::ResolveInternalCall<float(System::Object*, int32_t)>(text);
              }).find("System.MissingMethodException"),
              std::string::npos);
}

TEST(InternalCallConventions, ALaterRegistrationOfANameWins)
{
    static int32_t (*const kFirst)(int32_t) = [](int32_t v) { return v + 1; };
    static int32_t (*const kSecond)(int32_t) = [](int32_t v) { return v + 2; };
    RegisterInternalCall("ConventionTest.Counter::Replaced", kFirst);
    RegisterInternalCall("ConventionTest.Counter::Replaced", kSecond);
    EXPECT_EQ(scriptrt::ResolveInternalCall<int32_t(int32_t)>("ConventionTest.Counter::Replaced(System.Int32)")(1), 3);
}

TEST(InternalCallConventions, EngineReferencesMatchTheStubsScriptClassPointers)
{
    // The native side takes ScriptingObjectPtr where the stub passes its script class pointer.
    static ScriptingObjectPtr (*const kEcho)(ScriptingObjectPtr, bool) = [](ScriptingObjectPtr self, bool keep) {
        return keep ? self : nullptr;
    };
    RegisterInternalCall("ConventionTest.Counter::Echo", kEcho);
    auto* stub = scriptrt::ResolveInternalCall<QuellinEngine::Component*(QuellinEngine::Component*, bool)>(
        "ConventionTest.Counter::Echo(QuellinEngine.Component,System.Boolean)");
    auto* component = reinterpret_cast<QuellinEngine::Component*>(UnboundComponent());
    EXPECT_EQ(stub(component, true), component);
    EXPECT_EQ(stub(component, false), nullptr);
}
