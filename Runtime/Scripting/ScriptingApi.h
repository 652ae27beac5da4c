#pragma once
// The engine's only door into the script runtime: thin free functions, most forwarding one to
// one to the runtime's embedding interface. Lookups return null and never log; managed
// exceptions come back through out arguments and never unwind into the engine.
//
//     ScriptingClassPtr klass = ScriptingClassFromName(image, "QuellinEngine", "Transform");
//     ScriptingMethodPtr awake = ScriptingClassFindMethodWithFlags(klass, "Awake", 0, kScriptingSearchInstanceOnly);
//     ScriptingExceptionPtr exception = nullptr;
//     ScriptingInvokeMethod(awake, target, nullptr, 0, &exception, false);
//     EngineString name = ScriptingStringToEngineString(managedString);

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/ScriptingObjectBridge.h"
#include "Runtime/Core/Strings/EngineString.h"

namespace scriptrt
{
struct ClassInfo;
struct MethodInfo;
struct FieldInfo;
struct TypeInfo;
struct Image;
struct Domain;
struct Thread;
} // namespace scriptrt

class Object;

typedef ScriptingObjectPtr ScriptingStringPtr;
typedef ScriptingObjectPtr ScriptingArrayPtr;
typedef ScriptingObjectPtr ScriptingExceptionPtr;
typedef ScriptingObjectPtr ScriptingTypeObjectPtr; // a managed System.Type
typedef const scriptrt::ClassInfo* ScriptingClassPtr;
typedef const scriptrt::MethodInfo* ScriptingMethodPtr;
typedef const scriptrt::FieldInfo* ScriptingFieldPtr;
typedef const scriptrt::TypeInfo* ScriptingTypePtr;
typedef const scriptrt::Image* ScriptingImagePtr;
typedef scriptrt::Domain* ScriptingDomainPtr;
typedef scriptrt::Thread* ScriptingThreadPtr;

// Method search flags.
enum ScriptingMethodSearchFlags : int
{
    kScriptingSearchAny = 0,
    kScriptingSearchInstanceOnly = 1,
    kScriptingSearchStaticOnly = 2,
    kScriptingSearchNoParameters = 4,
    kScriptingSearchThisClassOnly = 8,
};

// Managed layouts the engine reads directly.
constexpr size_t kScriptingObjectHeaderSize = 16;
constexpr size_t kScriptingArrayHeaderSize = 32;

// ---- Classes ----
ScriptingClassPtr ScriptingClassFromName(ScriptingImagePtr image, const char* nameSpace, const char* name);
const char* ScriptingClassGetName(ScriptingClassPtr klass);
const char* ScriptingClassGetNamespace(ScriptingClassPtr klass);
ScriptingClassPtr ScriptingClassGetParent(ScriptingClassPtr klass);
ScriptingClassPtr ScriptingClassGetDeclaringType(ScriptingClassPtr klass);
bool ScriptingClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr other);
bool ScriptingClassHasParent(ScriptingClassPtr klass, ScriptingClassPtr other);
bool ScriptingClassIsValueType(ScriptingClassPtr klass);
bool ScriptingClassIsEnum(ScriptingClassPtr klass);
bool ScriptingClassIsAbstract(ScriptingClassPtr klass);
bool ScriptingClassIsInterface(ScriptingClassPtr klass);
bool ScriptingClassIsGeneric(ScriptingClassPtr klass);
bool ScriptingClassIsInflated(ScriptingClassPtr klass);
uint32_t ScriptingClassGetFlags(ScriptingClassPtr klass);
uint32_t ScriptingClassGetInstanceSize(ScriptingClassPtr klass);
uint32_t ScriptingClassArrayElementSize(ScriptingClassPtr klass);
ScriptingTypePtr ScriptingClassGetEnumBaseType(ScriptingClassPtr klass);
ScriptingTypePtr ScriptingClassGetType(ScriptingClassPtr klass);
ScriptingTypeObjectPtr ScriptingClassGetTypeObject(ScriptingClassPtr klass);
ScriptingClassPtr ScriptingClassFromTypeObject(ScriptingTypeObjectPtr typeObject);
ScriptingClassPtr ScriptingClassFromType(ScriptingTypePtr type);
ScriptingImagePtr ScriptingClassGetImage(ScriptingClassPtr klass);
const char* ScriptingClassGetAssemblyName(ScriptingClassPtr klass);
bool ScriptingClassHasAttribute(ScriptingClassPtr klass, ScriptingClassPtr attribute);
// Append what the class itself declares (base classes not included), in the runtime's order.
void ScriptingClassGetMethods(ScriptingClassPtr klass, std::vector<ScriptingMethodPtr>& out);
void ScriptingClassGetFields(ScriptingClassPtr klass, std::vector<ScriptingFieldPtr>& out);
void ScriptingClassGetNestedTypes(ScriptingClassPtr klass, std::vector<ScriptingClassPtr>& out);
ScriptingFieldPtr ScriptingClassGetFieldFromName(ScriptingClassPtr klass, const char* name); // through bases
ScriptingMethodPtr ScriptingClassFindMethod(ScriptingClassPtr klass, const char* name, int paramCount);
ScriptingMethodPtr ScriptingClassFindMethodWithFlags(ScriptingClassPtr klass, const char* name, int paramCount,
                                                     int flags);
ScriptingMethodPtr ScriptingClassFindMethodInHierarchy(ScriptingClassPtr klass, const char* name, int flags);
ScriptingMethodPtr ScriptingClassFindMethodUpwards(const char* name, ScriptingClassPtr klass, ScriptingClassPtr stop);
ScriptingClassPtr ScriptingClassFirstNonGenericBase(ScriptingClassPtr klass, ScriptingClassPtr stop);
bool IsGenericListClass(ScriptingClassPtr klass);
bool IsGenericDictionaryClass(ScriptingClassPtr klass);
ScriptingFieldPtr GetGenericListItemsField(ScriptingClassPtr klass);
EngineString ReportUnsupportedEnumType(ScriptingFieldPtr field);

// ---- Methods, fields, types ----
const char* ScriptingMethodGetName(ScriptingMethodPtr method);
ScriptingClassPtr ScriptingMethodGetClass(ScriptingMethodPtr method);
ScriptingTypePtr ScriptingMethodGetReturnType(ScriptingMethodPtr method);
uint32_t ScriptingMethodGetParamCount(ScriptingMethodPtr method);
ScriptingTypePtr ScriptingMethodGetParamType(ScriptingMethodPtr method, uint32_t index); // null beyond the count
bool ScriptingMethodIsInstance(ScriptingMethodPtr method);
bool ScriptingMethodHasAttribute(ScriptingMethodPtr method, ScriptingClassPtr attribute);
const char* ScriptingFieldGetName(ScriptingFieldPtr field);
uint32_t ScriptingFieldGetFlags(ScriptingFieldPtr field);
ScriptingClassPtr ScriptingFieldGetParent(ScriptingFieldPtr field);
int32_t ScriptingFieldGetOffset(ScriptingFieldPtr field); // from the start of the object, header included
ScriptingTypePtr ScriptingFieldGetType(ScriptingFieldPtr field);
bool ScriptingFieldHasAttribute(ScriptingClassPtr klass, ScriptingFieldPtr field, ScriptingClassPtr attribute);
uint32_t ScriptingTypeGetTypeCode(ScriptingTypePtr type);
bool ScriptingTypeCodeIsValueTypeCode(uint32_t typeCode); // low four bits equal 6
ScriptingClassPtr ScriptingTypeGetClassOrElementClass(ScriptingTypePtr type);
bool ScriptingTypeIsByRef(ScriptingTypePtr type);  // a ref or out parameter
char* ScriptingTypeGetName(ScriptingTypePtr type); // free with ScriptingFree
void ScriptingFree(void* runtimeText);

// ---- Objects ----
ScriptingObjectPtr ScriptingObjectNew(ScriptingClassPtr klass); // no constructor; null on an exception
ScriptingObjectPtr ScriptingObjectNewOfClass(ScriptingClassPtr klass);
void ScriptingObjectRunConstructor(ScriptingObjectPtr object); // an exception propagates
void ScriptingObjectRunConstructorCatching(ScriptingObjectPtr object, ScriptingExceptionPtr* exception);
ScriptingObjectPtr ScriptingObjectNewAndConstruct(ScriptingClassPtr klass, ScriptingExceptionPtr* exception);
ScriptingClassPtr ScriptingObjectGetClass(ScriptingObjectPtr object);
ScriptingMethodPtr ScriptingObjectGetVirtualMethod(ScriptingObjectPtr object, ScriptingMethodPtr method);
ScriptingObjectPtr ScriptingValueBox(ScriptingClassPtr klass, const void* value);
void* ScriptingObjectUnbox(ScriptingObjectPtr box);
// The native-pointer field, the first field after the header of engine objects.
Object* ScriptingObjectGetCachedPtr(ScriptingObjectPtr object); // null for null
void ScriptingObjectSetCachedPtr(ScriptingObjectPtr object, Object* native);
// The same field in script classes that own a plain native record (curves, styles, ...).
void* ScriptingObjectGetRecordPtr(ScriptingObjectPtr object); // null for null
void ScriptingObjectSetRecordPtr(ScriptingObjectPtr object, void* record);
// Reference slots, as internal calls receive their arguments.
bool ScriptingObjectIsNull(const ScriptingObjectPtr* slot);
void ScriptingSlotStore(ScriptingObjectPtr* slot, ScriptingObjectPtr object);
ScriptingObjectPtr ScriptingSlotLoad(const ScriptingObjectPtr* slot);
ScriptingObjectPtr ScriptingNullOf(ScriptingClassPtr klass); // always null

// ---- Strings ----
ScriptingStringPtr ScriptingStringNew(const char* utf8);
ScriptingStringPtr ScriptingStringNewLength(const char* utf8, size_t bytes);
EngineString ScriptingStringToEngineString(ScriptingStringPtr string); // "" for null
EngineString ScriptingStringToEngineStringPtr(const ScriptingStringPtr* slot);
int32_t ScriptingStringLength(const ScriptingStringPtr* slot);        // 0 for null
const char16_t* ScriptingStringChars(const ScriptingStringPtr* slot); // null for null
// Whether `units` UTF-16 units at `a` and `b` are the same, a word at a time: the names scripts
// pass (messages, tags, methods) are short, and a library call per comparison costs more.
inline bool ScriptingStringUnitsEqual(const char16_t* a, const char16_t* b, int32_t units)
{
    const size_t bytes = sizeof(char16_t) * size_t(units);
    const char* x = reinterpret_cast<const char*>(a);
    const char* y = reinterpret_cast<const char*>(b);
    size_t i = 0;
    for (; i + sizeof(uint64_t) <= bytes; i += sizeof(uint64_t))
    {
        uint64_t u, v;
        std::memcpy(&u, x + i, sizeof(u));
        std::memcpy(&v, y + i, sizeof(v));
        if (u != v)
            return false;
    }
    for (; i < bytes; i += sizeof(char16_t))
    {
        char16_t u, v;
        std::memcpy(&u, x + i, sizeof(u));
        std::memcpy(&v, y + i, sizeof(v));
        if (u != v)
            return false;
    }
    return true;
}

// ---- Arrays ----
// The element size is derived from the class; the argument is kept for the callers' shape.
ScriptingArrayPtr ScriptingArrayNew(ScriptingClassPtr elementClass, uint32_t elementSize, int64_t length);
ScriptingArrayPtr ScriptingArrayNew2D(ScriptingClassPtr elementClass, uint32_t elementSize, int64_t length0,
                                      int64_t length1);
ScriptingArrayPtr ScriptingArrayNew3D(ScriptingClassPtr elementClass, uint32_t elementSize, int64_t length0,
                                      int64_t length1, int64_t length2);
ScriptingClassPtr ScriptingArrayClassGet(ScriptingClassPtr elementClass, int rank);
int64_t ScriptingArrayLength(ScriptingArrayPtr array);
int64_t ScriptingArrayLengthSafe(ScriptingArrayPtr array); // 0 for null
uint32_t ScriptingArrayElementSize(ScriptingClassPtr arrayClass);
void* ScriptingArrayElementPtr(ScriptingArrayPtr array, int64_t index, uint32_t elementSize); // no bounds check
void ScriptingArrayStoreReference(ScriptingArrayPtr array, int64_t index, ScriptingObjectPtr value);
ScriptingObjectPtr ScriptingArrayLoadReference(ScriptingArrayPtr array, int64_t index);

// ---- Runtime services ----
ScriptingGCHandle ScriptingGCHandleNew(ScriptingObjectPtr object); // strong, pinned; null gives none
void ScriptingGCHandleFree(ScriptingGCHandle handle);              // none is ignored
ScriptingObjectPtr ScriptingGCHandleGetTarget(ScriptingGCHandle handle);
void ScriptingGCCollect();
ScriptingImagePtr ScriptingGetCorlibImage();
// Opens an assembly by name in the domain ("QuellinEngine" also finds "QuellinEngine.dll"); null
// when there is none.
ScriptingImagePtr ScriptingAssemblyOpen(ScriptingDomainPtr domain, const char* name);
const char* ScriptingImageGetName(ScriptingImagePtr image); // "QuellinEngine.dll"; null for null
ScriptingDomainPtr ScriptingDomainGet();
ScriptingThreadPtr ScriptingThreadCurrent(); // null when not attached
ScriptingThreadPtr ScriptingThreadAttach(ScriptingDomainPtr domain);
void ScriptingThreadDetach(ScriptingThreadPtr thread);
// Raw: `arguments` holds values by address and references as themselves. Converting: it holds
// boxed arguments the runtime converts to the parameter types. A thrown exception lands in
// `exception` and the result is null.
ScriptingObjectPtr ScriptingInvokeMethod(ScriptingMethodPtr method, ScriptingObjectPtr target, void** arguments,
                                         int argumentCount, ScriptingExceptionPtr* exception, bool convert);
