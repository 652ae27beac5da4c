// The engine's scripting layer over the runtime: lookups, layouts, strings, arrays, handles, calls.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "Runtime/Scripting/ScriptingApi.h"
#include "scriptrt/Corlib.h"
#include "scriptrt/Exception.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace BridgeTest
{
using scriptrt::Ref;
using System::String;

class Vessel : public System::Object
{
    SCRIPT_CLASS(Vessel, System::Object);

public:
    int64_t cachedPtr; // stands for the native-pointer field of engine objects
    int32_t hull;
    Ref<String> label;
    void ctor() { hull = 50; }
    void Repair() {}
    void Refit(int32_t) {}
    static void Launch() {}
    int32_t Add(int32_t a, int32_t b) { return a + b + hull; }
    void Sink(Ref<String> why)
    {
        scriptrt::RaiseException("System", "InvalidOperationException", "sunk: %s", why->ToUTF8().c_str());
    }
};

class Destroyer : public Vessel
{
    SCRIPT_CLASS(Destroyer, Vessel);

public:
    float speed;
    void Patrol() {}
    static void Repair(int32_t) {}
};

class Faulty : public System::Object
{
    SCRIPT_CLASS(Faulty, System::Object);

public:
    int32_t value;
    void ctor() { scriptrt::RaiseException("System", "ArgumentException", "bad hull"); }
};
} // namespace BridgeTest

SCRIPT_REFLECT(BridgeTest::Vessel, "BridgeTest", SCRIPT_FIELD(cachedPtr), SCRIPT_FIELD(hull), SCRIPT_FIELD(label),
               SCRIPT_METHOD(Repair), SCRIPT_METHOD(Refit), SCRIPT_METHOD(Launch), SCRIPT_METHOD(Add),
               SCRIPT_METHOD(Sink));
SCRIPT_REFLECT(BridgeTest::Destroyer, "BridgeTest", SCRIPT_FIELD(speed), SCRIPT_METHOD(Patrol), SCRIPT_METHOD(Repair));
SCRIPT_REFLECT(BridgeTest::Faulty, "BridgeTest", SCRIPT_FIELD(value));

namespace
{
ScriptingImagePtr TestImage()
{
    return ScriptingClassGetImage(BridgeTest::Vessel::Class());
}
ScriptingClassPtr Vessel()
{
    return ScriptingClassFromName(TestImage(), "BridgeTest", "Vessel");
}
ScriptingClassPtr Destroyer()
{
    return ScriptingClassFromName(TestImage(), "BridgeTest", "Destroyer");
}
} // namespace

TEST(ScriptingApi, ClassLookupByImageNamespaceAndName)
{
    struct Case
    {
        ScriptingImagePtr image;
        const char* nameSpace;
        const char* name;
        bool found;
    };
    const Case cases[] = {
        {TestImage(), "BridgeTest", "Vessel", true},
        {TestImage(), "BridgeTest", "Destroyer", true},
        {TestImage(), "BridgeTest", "Missing", false},
        {TestImage(), "Other", "Vessel", false},
        {ScriptingGetCorlibImage(), "System", "String", true},
        {ScriptingGetCorlibImage(), "BridgeTest", "Vessel", false},
    };
    for (const Case& c : cases)
    {
        ScriptingClassPtr klass = ScriptingClassFromName(c.image, c.nameSpace, c.name);
        EXPECT_EQ(klass != nullptr, c.found) << c.nameSpace << "." << c.name;
        if (klass)
        {
            EXPECT_STREQ(ScriptingClassGetName(klass), c.name);
            EXPECT_STREQ(ScriptingClassGetNamespace(klass), c.nameSpace);
            EXPECT_EQ(ScriptingClassGetImage(klass), c.image);
        }
    }
    EXPECT_EQ(ScriptingClassGetParent(Destroyer()), Vessel());
    EXPECT_TRUE(ScriptingClassIsSubclassOf(Destroyer(), Vessel()));
    EXPECT_TRUE(ScriptingClassIsSubclassOf(Vessel(), Vessel()));
    EXPECT_TRUE(ScriptingClassHasParent(Destroyer(), Vessel()));
    EXPECT_FALSE(ScriptingClassHasParent(Vessel(), Vessel()));
    EXPECT_EQ(ScriptingClassGetParent(ScriptingClassGetParent(Vessel())), nullptr); // System.Object is the root
}

TEST(ScriptingApi, FieldsAreDeclaredOnlyWithOffsetsFromTheObjectStart)
{
    std::vector<ScriptingFieldPtr> fields;
    ScriptingClassGetFields(Vessel(), fields);
    ScriptingClassGetFields(Destroyer(), fields); // appends
    ASSERT_EQ(fields.size(), 4u);
    EXPECT_STREQ(ScriptingFieldGetName(fields[0]), "cachedPtr");
    EXPECT_EQ(ScriptingFieldGetOffset(fields[0]), int32_t(kScriptingObjectHeaderSize));
    EXPECT_STREQ(ScriptingFieldGetName(fields[3]), "speed");
    EXPECT_EQ(ScriptingFieldGetParent(fields[3]), Destroyer());

    // Lookup by name walks the bases, and the offset locates the value in a real object.
    ScriptingFieldPtr hull = ScriptingClassGetFieldFromName(Destroyer(), "hull");
    ASSERT_NE(hull, nullptr);
    EXPECT_EQ(ScriptingFieldGetParent(hull), Vessel());
    EXPECT_EQ(ScriptingClassGetFieldFromName(Destroyer(), "draft"), nullptr);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr ship = ScriptingObjectNewAndConstruct(Destroyer(), &exception);
    ASSERT_NE(ship, nullptr);
    int32_t value;
    std::memcpy(&value, reinterpret_cast<char*>(ship) + ScriptingFieldGetOffset(hull), sizeof(value));
    EXPECT_EQ(value, 50);
    EXPECT_EQ(ScriptingClassFromType(ScriptingFieldGetType(hull)), scriptrt::Core().int32);
}

TEST(ScriptingApi, MethodSearchFlags)
{
    struct Case
    {
        ScriptingClassPtr klass;
        const char* name;
        int count;
        int flags;
        ScriptingClassPtr owner;
    };
    const Case cases[] = {
        {Destroyer(), "Refit", -1, 0, Vessel()},      // found in the base
        {Destroyer(), "Refit", -1, 8, nullptr},       // this class only
        {Destroyer(), "Repair", -1, 0, Destroyer()},  // first declared match wins
        {Destroyer(), "Repair", -1, 1 | 4, Vessel()}, // instance without parameters
        {Destroyer(), "Repair", 1, 1, nullptr},       // no instance Repair(int) anywhere
        {Destroyer(), "Repair", -1, 2, Destroyer()},
        {Vessel(), "Launch", 0, 1, nullptr}, // static rejected
        {Vessel(), "Launch", 0, 2, Vessel()},
        {Vessel(), "Add", 1, 0, nullptr}, // wrong count
        {Vessel(), "Add", 2, 0, Vessel()},
        {Vessel(), "add", -1, 0, nullptr}, // byte-wise name
    };
    for (const Case& c : cases)
    {
        ScriptingMethodPtr m = ScriptingClassFindMethodWithFlags(c.klass, c.name, c.count, c.flags);
        EXPECT_EQ(ScriptingMethodGetClass(m), c.owner) << c.name << " flags " << c.flags;
    }
    EXPECT_EQ(ScriptingClassFindMethod(Destroyer(), "Refit", 1),
              ScriptingClassFindMethodWithFlags(Vessel(), "Refit", 1, 0));
    EXPECT_EQ(ScriptingClassFindMethodInHierarchy(nullptr, "Refit", 0), nullptr);
    EXPECT_EQ(ScriptingMethodGetClass(ScriptingClassFindMethodUpwards("Refit", Destroyer(), nullptr)), Vessel());
    EXPECT_EQ(ScriptingClassFindMethodUpwards("Refit", Destroyer(), Vessel()), nullptr);

    ScriptingMethodPtr add = ScriptingClassFindMethod(Vessel(), "Add", 2);
    EXPECT_EQ(ScriptingMethodGetParamCount(add), 2u);
    EXPECT_NE(ScriptingMethodGetParamType(add, 1), nullptr);
    EXPECT_EQ(ScriptingMethodGetParamType(add, 2), nullptr);
    EXPECT_TRUE(ScriptingMethodIsInstance(add));
    EXPECT_FALSE(ScriptingMethodIsInstance(ScriptingClassFindMethod(Vessel(), "Launch", 0)));
}

TEST(ScriptingApi, StringConversionThroughStackAndHeapBuffers)
{
    EXPECT_EQ(ScriptingStringToEngineString(nullptr), "");
    ScriptingStringPtr empty = ScriptingStringNew("");
    EXPECT_EQ(ScriptingStringToEngineString(empty), "");

    // 499 units convert on the stack, 500 through a temporary block; both must be exact.
    for (size_t units : {1u, 498u, 499u, 500u, 2000u})
    {
        std::string text;
        for (size_t i = 0; i < units; ++i)
            text += (i % 3 == 0) ? "\xc3\xa9" : (i % 3 == 1 ? "a" : "\xe2\x82\xac"); // 2-, 1- and 3-byte forms
        ScriptingStringPtr s = ScriptingStringNew(text.c_str());
        ASSERT_EQ(ScriptingStringLength(&s), int32_t(units));
        EngineString converted = ScriptingStringToEngineString(s);
        EXPECT_EQ(std::string(converted.c_str(), converted.size()), text) << units;
        EXPECT_EQ(ScriptingStringToEngineStringPtr(&s), converted);
    }

    ScriptingStringPtr partial = ScriptingStringNewLength("abcdef", 3);
    EXPECT_EQ(ScriptingStringToEngineString(partial), "abc");
    ScriptingStringPtr none = nullptr;
    EXPECT_EQ(ScriptingStringLength(&none), 0);
    EXPECT_EQ(ScriptingStringChars(&none), nullptr);
    EXPECT_EQ(ScriptingStringChars(&partial)[2], u'c');
}

TEST(ScriptingApi, ArrayElementAddressesFollowTheLayout)
{
    ScriptingArrayPtr ints = ScriptingArrayNew(scriptrt::Core().int32, 4, 5);
    ASSERT_NE(ints, nullptr);
    EXPECT_EQ(ScriptingArrayLength(ints), 5);
    EXPECT_EQ(ScriptingArrayLengthSafe(nullptr), 0);
    char* base = reinterpret_cast<char*>(ints);
    for (int i = 0; i < 5; ++i)
    {
        void* element = ScriptingArrayElementPtr(ints, i, 4);
        EXPECT_EQ(element, base + 32 + 4 * i);
        int32_t v = 10 * i;
        std::memcpy(element, &v, sizeof(v));
    }
    ScriptingClassPtr arrayClass = ScriptingObjectGetClass(ints);
    EXPECT_EQ(arrayClass, ScriptingArrayClassGet(scriptrt::Core().int32, 1));
    EXPECT_EQ(ScriptingArrayElementSize(arrayClass), 4u);
    int32_t last;
    std::memcpy(&last, base + 32 + 16, sizeof(last));
    EXPECT_EQ(last, 40);

    ScriptingArrayPtr vessels = ScriptingArrayNew(Vessel(), 8, 3);
    ScriptingObjectPtr ship = ScriptingObjectNew(Vessel());
    ScriptingArrayStoreReference(vessels, 2, ship);
    EXPECT_EQ(ScriptingArrayLoadReference(vessels, 2), ship);
    EXPECT_EQ(ScriptingArrayLoadReference(vessels, 0), nullptr);
    ScriptingObjectPtr slot;
    std::memcpy(&slot, ScriptingArrayElementPtr(vessels, 2, 8), sizeof(slot));
    EXPECT_EQ(slot, ship);

    ScriptingArrayPtr grid = ScriptingArrayNew2D(scriptrt::Core().single, 4, 3, 4);
    EXPECT_EQ(ScriptingArrayLength(grid), 12);
    EXPECT_EQ(ScriptingObjectGetClass(grid), ScriptingArrayClassGet(scriptrt::Core().single, 2));
    EXPECT_EQ(ScriptingArrayLength(ScriptingArrayNew3D(scriptrt::Core().byte, 1, 2, 3, 4)), 24);
}

TEST(ScriptingApi, GCHandlesAndCachedPointer)
{
    EXPECT_EQ(ScriptingGCHandleNew(nullptr), kScriptingNoGCHandle);
    ScriptingGCHandleFree(kScriptingNoGCHandle);
    EXPECT_EQ(ScriptingGCHandleGetTarget(kScriptingNoGCHandle), nullptr);

    ScriptingObjectPtr ship = ScriptingObjectNew(Vessel());
    ScriptingGCHandle handle = ScriptingGCHandleNew(ship);
    ASSERT_NE(handle, kScriptingNoGCHandle);
    ScriptingGCCollect();
    EXPECT_EQ(ScriptingGCHandleGetTarget(handle), ship);
    ScriptingGCHandleFree(handle);

    Object* native = reinterpret_cast<Object*>(uintptr_t(0x1000));
    EXPECT_EQ(ScriptingObjectGetCachedPtr(ship), nullptr);
    ScriptingObjectSetCachedPtr(ship, native);
    EXPECT_EQ(ScriptingObjectGetCachedPtr(ship), native);
    EXPECT_EQ(reinterpret_cast<BridgeTest::Vessel*>(ship)->cachedPtr, 0x1000);
    EXPECT_EQ(ScriptingObjectGetCachedPtr(nullptr), nullptr);
}

TEST(ScriptingApi, InvokeReturnsAThrownExceptionThroughTheOutArgument)
{
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr ship = ScriptingObjectNewAndConstruct(Vessel(), &exception);
    ASSERT_EQ(exception, nullptr);

    int32_t a = 3, b = 4;
    void* raw[] = {&a, &b};
    ScriptingObjectPtr sum =
        ScriptingInvokeMethod(ScriptingClassFindMethod(Vessel(), "Add", 2), ship, raw, 2, &exception, false);
    ASSERT_EQ(exception, nullptr);
    EXPECT_EQ(*static_cast<int32_t*>(ScriptingObjectUnbox(sum)), 57);

    void* boxed[] = {ScriptingValueBox(scriptrt::Core().int32, &a), ScriptingValueBox(scriptrt::Core().int32, &b)};
    sum = ScriptingInvokeMethod(ScriptingClassFindMethod(Vessel(), "Add", 2), ship, boxed, 2, &exception, true);
    ASSERT_EQ(exception, nullptr);
    EXPECT_EQ(*static_cast<int32_t*>(ScriptingObjectUnbox(sum)), 57);

    void* why[] = {ScriptingStringNew("reef")};
    EXPECT_EQ(ScriptingInvokeMethod(ScriptingClassFindMethod(Vessel(), "Sink", 1), ship, why, 1, &exception, false),
              nullptr);
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(ScriptingClassGetName(ScriptingObjectGetClass(exception)), "InvalidOperationException");
    EXPECT_EQ(reinterpret_cast<System::Exception*>(exception)->get_Message()->ToUTF8(), "sunk: reef");

    // A throwing constructor: the object is still returned, the exception comes back.
    ScriptingObjectPtr faulty = ScriptingObjectNewAndConstruct(BridgeTest::Faulty::Class(), &exception);
    EXPECT_NE(faulty, nullptr);
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(ScriptingClassGetName(ScriptingObjectGetClass(exception)), "ArgumentException");
    ScriptingObjectRunConstructorCatching(ship, &exception);
    EXPECT_EQ(exception, nullptr);
}

TEST(ScriptingApi, ThreadsAttachAndDetach)
{
    EXPECT_NE(ScriptingThreadCurrent(), nullptr);
    bool before = true, during = false, after = true;
    std::thread worker([&] {
        before = ScriptingThreadCurrent() != nullptr;
        ScriptingThreadPtr thread = ScriptingThreadAttach(ScriptingDomainGet());
        during = thread != nullptr && ScriptingThreadCurrent() == thread;
        ScriptingThreadDetach(thread);
        after = ScriptingThreadCurrent() != nullptr;
    });
    worker.join();
    EXPECT_FALSE(before);
    EXPECT_TRUE(during);
    EXPECT_FALSE(after);
}

TEST(ScriptingApi, TypeCodeTestAndEnumReport)
{
    EXPECT_TRUE(ScriptingTypeCodeIsValueTypeCode(0x06));
    EXPECT_TRUE(ScriptingTypeCodeIsValueTypeCode(0x16));
    EXPECT_FALSE(ScriptingTypeCodeIsValueTypeCode(0x08));
    EXPECT_EQ(ScriptingObjectNewOfClass(nullptr), nullptr);
    EXPECT_EQ(ScriptingNullOf(Vessel()), nullptr);
    EXPECT_EQ(ReportUnsupportedEnumType(nullptr), "");
    char* name = ScriptingTypeGetName(ScriptingClassGetType(Vessel()));
    EXPECT_STREQ(name, "BridgeTest.Vessel");
    ScriptingFree(name);
}

TEST(ScriptingApi, DeclaredMethodsNestedTypesAndTypeObjects)
{
    std::vector<ScriptingMethodPtr> methods{nullptr}; // appends after what is there
    ScriptingClassGetMethods(Destroyer(), methods);
    ASSERT_GE(methods.size(), 3u);
    EXPECT_EQ(methods[0], nullptr);
    for (size_t i = 1; i < methods.size(); ++i)
        EXPECT_EQ(ScriptingMethodGetClass(methods[i]), Destroyer()) << ScriptingMethodGetName(methods[i]);

    std::vector<ScriptingClassPtr> nested;
    ScriptingClassGetNestedTypes(Vessel(), nested);
    EXPECT_TRUE(nested.empty());
    ScriptingClassGetNestedTypes(nullptr, nested);
    EXPECT_TRUE(nested.empty());

    ScriptingTypeObjectPtr type = ScriptingClassGetTypeObject(Destroyer());
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(ScriptingClassFromTypeObject(type), Destroyer());
    EXPECT_EQ(ScriptingClassGetTypeObject(nullptr), nullptr);
    EXPECT_EQ(ScriptingClassFromTypeObject(nullptr), nullptr);
    EXPECT_FALSE(IsGenericListClass(Vessel()));
    EXPECT_EQ(GetGenericListItemsField(Vessel()), nullptr);
}
