#include "Runtime/Scripting/ScriptingApi.h"

#include <cstdlib>
#include <cstring>

#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Utilities/UnicodeConversion.h"
#include "scriptrt/Class.h"
#include "scriptrt/Embedding.h"
#include "scriptrt/Exception.h"
#include "scriptrt/GC.h"
#include "scriptrt/Invoke.h"
#include "scriptrt/Threads.h"

namespace
{
System::Object* Managed(ScriptingObjectPtr o)
{
    return reinterpret_cast<System::Object*>(o);
}
ScriptingObjectPtr Engine(System::Object* o)
{
    return reinterpret_cast<ScriptingObjectPtr>(o);
}
ScriptingObjectPtr Engine(System::Exception* e)
{
    return Engine(reinterpret_cast<System::Object*>(e));
}
const System::String* ManagedString(ScriptingStringPtr s)
{
    return reinterpret_cast<const System::String*>(s);
}

// Strings up to this many UTF-16 units convert through a stack buffer.
constexpr int32_t kStackConversionUnits = 499;
} // namespace

// ---- Classes ----
ScriptingClassPtr ScriptingClassFromName(ScriptingImagePtr image, const char* nameSpace, const char* name)
{
    return scriptrt::ClassFromName(image, nameSpace, name);
}
const char* ScriptingClassGetName(ScriptingClassPtr klass)
{
    return scriptrt::ClassGetName(klass);
}
const char* ScriptingClassGetNamespace(ScriptingClassPtr klass)
{
    return scriptrt::ClassGetNamespace(klass);
}
ScriptingClassPtr ScriptingClassGetParent(ScriptingClassPtr klass)
{
    return scriptrt::ClassGetParent(klass);
}
ScriptingClassPtr ScriptingClassGetDeclaringType(ScriptingClassPtr klass)
{
    return scriptrt::ClassGetDeclaringType(klass);
}
bool ScriptingClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr other)
{
    return scriptrt::IsSubclassOf(klass, other);
}
bool ScriptingClassHasParent(ScriptingClassPtr klass, ScriptingClassPtr other)
{
    return scriptrt::HasParent(klass, other);
}
bool ScriptingClassIsValueType(ScriptingClassPtr klass)
{
    return scriptrt::ClassIsValueType(klass);
}
bool ScriptingClassIsEnum(ScriptingClassPtr klass)
{
    return scriptrt::ClassIsEnum(klass);
}
bool ScriptingClassIsAbstract(ScriptingClassPtr klass)
{
    return scriptrt::ClassIsAbstract(klass);
}
bool ScriptingClassIsInterface(ScriptingClassPtr klass)
{
    return scriptrt::ClassIsInterface(klass);
}
bool ScriptingClassIsGeneric(ScriptingClassPtr klass)
{
    return scriptrt::ClassIsGeneric(klass);
}
bool ScriptingClassIsInflated(ScriptingClassPtr klass)
{
    return scriptrt::ClassIsInflated(klass);
}
uint32_t ScriptingClassGetFlags(ScriptingClassPtr klass)
{
    return scriptrt::ClassGetFlags(klass);
}
uint32_t ScriptingClassGetInstanceSize(ScriptingClassPtr klass)
{
    return scriptrt::ClassGetInstanceSize(klass);
}
uint32_t ScriptingClassArrayElementSize(ScriptingClassPtr klass)
{
    return scriptrt::ClassArrayElementSize(klass);
}
ScriptingTypePtr ScriptingClassGetEnumBaseType(ScriptingClassPtr klass)
{
    return scriptrt::ClassGetEnumBaseType(klass);
}
ScriptingTypePtr ScriptingClassGetType(ScriptingClassPtr klass)
{
    return scriptrt::ClassGetType(klass);
}
ScriptingTypeObjectPtr ScriptingClassGetTypeObject(ScriptingClassPtr klass)
{
    if (!klass)
        return nullptr;
    return Engine(reinterpret_cast<System::Object*>(scriptrt::ClassGetTypeObject(klass)));
}
ScriptingClassPtr ScriptingClassFromTypeObject(ScriptingTypeObjectPtr typeObject)
{
    return typeObject ? scriptrt::ClassFromTypeObject(Managed(typeObject)) : nullptr;
}
ScriptingClassPtr ScriptingClassFromType(ScriptingTypePtr type)
{
    return scriptrt::ClassFromType(type);
}
ScriptingImagePtr ScriptingClassGetImage(ScriptingClassPtr klass)
{
    return scriptrt::ClassGetImage(klass);
}
const char* ScriptingClassGetAssemblyName(ScriptingClassPtr klass)
{
    return scriptrt::ClassGetAssemblyName(klass);
}
bool ScriptingClassHasAttribute(ScriptingClassPtr klass, ScriptingClassPtr attribute)
{
    return scriptrt::ClassHasAttribute(klass, attribute);
}

void ScriptingClassGetMethods(ScriptingClassPtr klass, std::vector<ScriptingMethodPtr>& out)
{
    if (!klass)
        return;
    size_t start = out.size();
    out.resize(start + klass->methods.count);
    out.resize(start + scriptrt::ClassGetMethods(klass, out.data() + start, uint32_t(klass->methods.count)));
}
void ScriptingClassGetFields(ScriptingClassPtr klass, std::vector<ScriptingFieldPtr>& out)
{
    if (!klass)
        return;
    size_t start = out.size();
    out.resize(start + klass->fields.count);
    out.resize(start + scriptrt::ClassGetFields(klass, out.data() + start, uint32_t(klass->fields.count)));
}
void ScriptingClassGetNestedTypes(ScriptingClassPtr klass, std::vector<ScriptingClassPtr>& out)
{
    if (!klass)
        return;
    size_t start = out.size();
    out.resize(start + klass->nested.count);
    out.resize(start + scriptrt::ClassGetNestedTypes(klass, out.data() + start, uint32_t(klass->nested.count)));
}

ScriptingFieldPtr ScriptingClassGetFieldFromName(ScriptingClassPtr klass, const char* name)
{
    return scriptrt::ClassGetFieldFromName(klass, name);
}
ScriptingMethodPtr ScriptingClassFindMethod(ScriptingClassPtr klass, const char* name, int paramCount)
{
    return ScriptingClassFindMethodWithFlags(klass, name, paramCount, kScriptingSearchAny);
}
ScriptingMethodPtr ScriptingClassFindMethodWithFlags(ScriptingClassPtr klass, const char* name, int paramCount,
                                                     int flags)
{
    return scriptrt::FindMethodWithFlags(klass, name, paramCount, flags);
}
ScriptingMethodPtr ScriptingClassFindMethodInHierarchy(ScriptingClassPtr klass, const char* name, int flags)
{
    return scriptrt::FindMethodInHierarchy(klass, name, flags);
}
ScriptingMethodPtr ScriptingClassFindMethodUpwards(const char* name, ScriptingClassPtr klass, ScriptingClassPtr stop)
{
    return scriptrt::FindMethodUpwards(name, klass, stop);
}
ScriptingClassPtr ScriptingClassFirstNonGenericBase(ScriptingClassPtr klass, ScriptingClassPtr stop)
{
    return scriptrt::FirstNonGenericBase(klass, stop);
}
bool IsGenericListClass(ScriptingClassPtr klass)
{
    return scriptrt::IsGenericListClass(klass);
}
bool IsGenericDictionaryClass(ScriptingClassPtr klass)
{
    return scriptrt::IsGenericDictionaryClass(klass);
}
ScriptingFieldPtr GetGenericListItemsField(ScriptingClassPtr klass)
{
    return scriptrt::GetGenericListItemsField(klass);
}

EngineString ReportUnsupportedEnumType(ScriptingFieldPtr field)
{
    char* text = scriptrt::ReportUnsupportedEnumType(field);
    EngineString result(text ? text : "");
    scriptrt::Free(text);
    return result;
}

// ---- Methods, fields, types ----
const char* ScriptingMethodGetName(ScriptingMethodPtr method)
{
    return scriptrt::MethodGetName(method);
}
ScriptingClassPtr ScriptingMethodGetClass(ScriptingMethodPtr method)
{
    return scriptrt::MethodGetClass(method);
}
ScriptingTypePtr ScriptingMethodGetReturnType(ScriptingMethodPtr method)
{
    return scriptrt::MethodGetReturnType(method);
}
uint32_t ScriptingMethodGetParamCount(ScriptingMethodPtr method)
{
    return scriptrt::MethodGetParamCount(method);
}
ScriptingTypePtr ScriptingMethodGetParamType(ScriptingMethodPtr method, uint32_t index)
{
    return scriptrt::MethodGetParamType(method, index);
}
bool ScriptingMethodIsInstance(ScriptingMethodPtr method)
{
    return scriptrt::MethodIsInstance(method);
}
bool ScriptingMethodHasAttribute(ScriptingMethodPtr method, ScriptingClassPtr attribute)
{
    return scriptrt::MethodHasAttribute(method, attribute);
}
const char* ScriptingFieldGetName(ScriptingFieldPtr field)
{
    return scriptrt::FieldGetName(field);
}
uint32_t ScriptingFieldGetFlags(ScriptingFieldPtr field)
{
    return scriptrt::FieldGetFlags(field);
}
ScriptingClassPtr ScriptingFieldGetParent(ScriptingFieldPtr field)
{
    return scriptrt::FieldGetParent(field);
}
int32_t ScriptingFieldGetOffset(ScriptingFieldPtr field)
{
    return scriptrt::FieldGetOffset(field);
}
ScriptingTypePtr ScriptingFieldGetType(ScriptingFieldPtr field)
{
    return scriptrt::FieldGetType(field);
}
bool ScriptingFieldHasAttribute(ScriptingClassPtr, ScriptingFieldPtr field, ScriptingClassPtr attribute)
{
    return scriptrt::FieldHasAttribute(field, attribute);
}
uint32_t ScriptingTypeGetTypeCode(ScriptingTypePtr type)
{
    return scriptrt::TypeGetTypeCode(type);
}
bool ScriptingTypeCodeIsValueTypeCode(uint32_t typeCode)
{
    return (typeCode & 0xF) == 6;
}
ScriptingClassPtr ScriptingTypeGetClassOrElementClass(ScriptingTypePtr type)
{
    return scriptrt::TypeGetClassOrElementClass(type);
}
bool ScriptingTypeIsByRef(ScriptingTypePtr type)
{
    return type != nullptr && type->byRef;
}
char* ScriptingTypeGetName(ScriptingTypePtr type)
{
    return scriptrt::TypeGetName(type);
}
void ScriptingFree(void* runtimeText)
{
    scriptrt::Free(runtimeText);
}

// ---- Objects ----
ScriptingObjectPtr ScriptingObjectNew(ScriptingClassPtr klass)
{
    try
    {
        return Engine(scriptrt::ObjectNew(klass));
    }
    catch (const scriptrt::ThrownBase&)
    {
        return nullptr;
    }
}
ScriptingObjectPtr ScriptingObjectNewOfClass(ScriptingClassPtr klass)
{
    return klass ? ScriptingObjectNew(klass) : nullptr;
}
void ScriptingObjectRunConstructor(ScriptingObjectPtr object)
{
    scriptrt::ObjectRunConstructor(Managed(object));
}

void ScriptingObjectRunConstructorCatching(ScriptingObjectPtr object, ScriptingExceptionPtr* exception)
{
    *exception = nullptr;
    try
    {
        scriptrt::ObjectRunConstructor(Managed(object));
    }
    catch (const scriptrt::ThrownBase& thrown)
    {
        *exception = Engine(thrown.exception());
    }
}
ScriptingObjectPtr ScriptingObjectNewAndConstruct(ScriptingClassPtr klass, ScriptingExceptionPtr* exception)
{
    *exception = nullptr;
    ScriptingObjectPtr object = ScriptingObjectNew(klass);
    if (object)
        ScriptingObjectRunConstructorCatching(object, exception);
    return object;
}
ScriptingClassPtr ScriptingObjectGetClass(ScriptingObjectPtr object)
{
    return scriptrt::ObjectGetClass(Managed(object));
}
ScriptingMethodPtr ScriptingObjectGetVirtualMethod(ScriptingObjectPtr object, ScriptingMethodPtr method)
{
    return scriptrt::ObjectGetVirtualMethod(Managed(object), method);
}
ScriptingObjectPtr ScriptingValueBox(ScriptingClassPtr klass, const void* value)
{
    return Engine(scriptrt::ValueBox(klass, value));
}
void* ScriptingObjectUnbox(ScriptingObjectPtr box)
{
    return scriptrt::ObjectUnbox(Managed(box));
}

void* ScriptingObjectGetRecordPtr(ScriptingObjectPtr object)
{
    if (!object)
        return nullptr;
    void* record;
    std::memcpy(&record, reinterpret_cast<const char*>(object) + kScriptingObjectHeaderSize, sizeof(record));
    return record;
}
void ScriptingObjectSetRecordPtr(ScriptingObjectPtr object, void* record)
{
    if (object)
        std::memcpy(reinterpret_cast<char*>(object) + kScriptingObjectHeaderSize, &record, sizeof(record));
}
Object* ScriptingObjectGetCachedPtr(ScriptingObjectPtr object)
{
    return static_cast<Object*>(ScriptingObjectGetRecordPtr(object));
}
void ScriptingObjectSetCachedPtr(ScriptingObjectPtr object, Object* native)
{
    ScriptingObjectSetRecordPtr(object, native);
}
bool ScriptingObjectIsNull(const ScriptingObjectPtr* slot)
{
    return !slot || !*slot;
}
void ScriptingSlotStore(ScriptingObjectPtr* slot, ScriptingObjectPtr object)
{
    *slot = object;
}
ScriptingObjectPtr ScriptingSlotLoad(const ScriptingObjectPtr* slot)
{
    return slot ? *slot : nullptr;
}
ScriptingObjectPtr ScriptingNullOf(ScriptingClassPtr)
{
    return nullptr;
}

// ---- Strings ----
ScriptingStringPtr ScriptingStringNew(const char* utf8)
{
    return Engine(reinterpret_cast<System::Object*>(scriptrt::StringNew(utf8)));
}
ScriptingStringPtr ScriptingStringNewLength(const char* utf8, size_t bytes)
{
    return Engine(reinterpret_cast<System::Object*>(scriptrt::StringNewLength(utf8, bytes)));
}

EngineString ScriptingStringToEngineString(ScriptingStringPtr string)
{
    int32_t count = scriptrt::StringLength(ManagedString(string));
    if (count <= 0)
        return EngineString();
    const char16_t* units = scriptrt::StringChars(ManagedString(string));
    int32_t capacity = 4 * count;
    char stackBuffer[4 * kStackConversionUnits];
    char* buffer = count <= kStackConversionUnits
                       ? stackBuffer
                       : static_cast<char*>(LabeledMalloc(size_t(capacity), 16, kMemTempAlloc, 0, __FILE__, __LINE__));
    int32_t length = 0;
    ConvertUTF16ToUTF8(units, count, buffer, capacity, &length);
    EngineString result(buffer, size_t(length));
    if (buffer != stackBuffer)
        LabeledFree(buffer, kMemTempAlloc);
    return result;
}
EngineString ScriptingStringToEngineStringPtr(const ScriptingStringPtr* slot)
{
    return ScriptingStringToEngineString(slot ? *slot : nullptr);
}
int32_t ScriptingStringLength(const ScriptingStringPtr* slot)
{
    return slot ? scriptrt::StringLength(ManagedString(*slot)) : 0;
}
const char16_t* ScriptingStringChars(const ScriptingStringPtr* slot)
{
    return slot ? scriptrt::StringChars(ManagedString(*slot)) : nullptr;
}

// ---- Arrays ----
ScriptingArrayPtr ScriptingArrayNew(ScriptingClassPtr elementClass, uint32_t, int64_t length)
{
    return Engine(scriptrt::ArrayNew(elementClass, length));
}
ScriptingArrayPtr ScriptingArrayNew2D(ScriptingClassPtr elementClass, uint32_t, int64_t length0, int64_t length1)
{
    return Engine(scriptrt::ArrayNew2D(elementClass, length0, length1));
}
ScriptingArrayPtr ScriptingArrayNew3D(ScriptingClassPtr elementClass, uint32_t, int64_t length0, int64_t length1,
                                      int64_t length2)
{
    return Engine(scriptrt::ArrayNew3D(elementClass, length0, length1, length2));
}
ScriptingClassPtr ScriptingArrayClassGet(ScriptingClassPtr elementClass, int rank)
{
    return scriptrt::ArrayClassGet(elementClass, rank);
}
int64_t ScriptingArrayLength(ScriptingArrayPtr array)
{
    return scriptrt::ArrayLength(Managed(array));
}
int64_t ScriptingArrayLengthSafe(ScriptingArrayPtr array)
{
    return scriptrt::ArrayLengthSafe(Managed(array));
}
uint32_t ScriptingArrayElementSize(ScriptingClassPtr arrayClass)
{
    return scriptrt::ArrayElementSize(arrayClass);
}
void* ScriptingArrayElementPtr(ScriptingArrayPtr array, int64_t index, uint32_t elementSize)
{
    return scriptrt::ArrayElementPtr(Managed(array), index, elementSize);
}
void ScriptingArrayStoreReference(ScriptingArrayPtr array, int64_t index, ScriptingObjectPtr value)
{
    scriptrt::ArrayStoreReference(Managed(array), index, Managed(value));
}
ScriptingObjectPtr ScriptingArrayLoadReference(ScriptingArrayPtr array, int64_t index)
{
    return Engine(scriptrt::ArrayLoadReference(Managed(array), index));
}

// ---- Runtime services ----
ScriptingGCHandle ScriptingGCHandleNew(ScriptingObjectPtr object)
{
    return object ? scriptrt::GCHandleNew(Managed(object)) : kScriptingNoGCHandle;
}
void ScriptingGCHandleFree(ScriptingGCHandle handle)
{
    if (handle != kScriptingNoGCHandle)
        scriptrt::GCHandleFree(handle);
}
ScriptingObjectPtr ScriptingGCHandleGetTarget(ScriptingGCHandle handle)
{
    return handle == kScriptingNoGCHandle ? nullptr : Engine(scriptrt::GCHandleGetTarget(handle));
}
void ScriptingGCCollect()
{
    scriptrt::GCCollect();
}
ScriptingImagePtr ScriptingGetCorlibImage()
{
    return scriptrt::GetCorlibImage();
}
ScriptingImagePtr ScriptingAssemblyOpen(ScriptingDomainPtr, const char* name)
{
    return name ? scriptrt::ImageFromName(name) : nullptr;
}
const char* ScriptingImageGetName(ScriptingImagePtr image)
{
    return image ? image->name : nullptr;
}
ScriptingDomainPtr ScriptingDomainGet()
{
    return scriptrt::DomainGet();
}
ScriptingThreadPtr ScriptingThreadCurrent()
{
    return scriptrt::ThreadCurrent();
}
ScriptingThreadPtr ScriptingThreadAttach(ScriptingDomainPtr)
{
    return scriptrt::AttachCurrentThread();
}
void ScriptingThreadDetach(ScriptingThreadPtr thread)
{
    if (thread)
        scriptrt::ThreadDetach(thread);
}

ScriptingObjectPtr ScriptingInvokeMethod(ScriptingMethodPtr method, ScriptingObjectPtr target, void** arguments,
                                         int argumentCount, ScriptingExceptionPtr* exception, bool convert)
{
    (void)argumentCount; // the runtime reads the count from the method's signature
    System::Object* thrown = nullptr;
    System::Object* result = convert
                                 ? scriptrt::RuntimeInvokeBoxed(method, Managed(target),
                                                                reinterpret_cast<System::Object**>(arguments), &thrown)
                                 : scriptrt::RuntimeInvoke(method, Managed(target), arguments, &thrown);
    if (exception)
        *exception = Engine(thrown);
    return thrown ? nullptr : Engine(result);
}
