#pragma once
// The embedding interface: the operations the engine's Scripting* layer forwards to, one to one
// (ScriptingClassGetName -> scriptrt::ClassGetName, ...). Lookups return null and never log;
// nothing here unwinds into the engine.
#include <cstddef>
#include <cstdint>

#include "scriptrt/Class.h"
#include "scriptrt/Threads.h"

namespace System
{
class Object;
class String;
}

namespace scriptrt
{

// ---- Classes ----
const char* ClassGetName(const ClassInfo* klass);
const char* ClassGetNamespace(const ClassInfo* klass); // "" for the global namespace
const ClassInfo* ClassGetParent(const ClassInfo* klass);
const ClassInfo* ClassGetDeclaringType(const ClassInfo* klass);
bool ClassIsValueType(const ClassInfo* klass);
bool ClassIsEnum(const ClassInfo* klass);
bool ClassIsAbstract(const ClassInfo* klass);
bool ClassIsInterface(const ClassInfo* klass);
bool ClassIsGeneric(const ClassInfo* klass);  // a generic definition
bool ClassIsInflated(const ClassInfo* klass); // a constructed generic class
uint32_t ClassGetFlags(const ClassInfo* klass);
uint32_t ClassGetInstanceSize(const ClassInfo* klass);
uint32_t ClassArrayElementSize(const ClassInfo* klass);
const TypeInfo* ClassGetEnumBaseType(const ClassInfo* klass);
const TypeInfo* ClassGetType(const ClassInfo* klass);
const ClassInfo* ClassFromType(const TypeInfo* type);
const Image* ClassGetImage(const ClassInfo* klass);
const char* ClassGetAssemblyName(const ClassInfo* klass);
// Append to `out` (count returned): declared only, in order.
uint32_t ClassGetMethods(const ClassInfo* klass, const MethodInfo** out, uint32_t capacity);
uint32_t ClassGetFields(const ClassInfo* klass, const FieldInfo** out, uint32_t capacity);
uint32_t ClassGetNestedTypes(const ClassInfo* klass, const ClassInfo** out, uint32_t capacity);
const MethodInfo* ClassFindMethod(const ClassInfo* klass, const char* name, int paramCount);
bool IsGenericListClass(const ClassInfo* klass);
bool IsGenericDictionaryClass(const ClassInfo* klass);
const FieldInfo* GetGenericListItemsField(const ClassInfo* klass);
// "Unsupported enum type '%s' used for field '%s' in class '%s'" (the caller frees with Free).
char* ReportUnsupportedEnumType(const FieldInfo* field);

// ---- Methods, fields, types ----
const char* MethodGetName(const MethodInfo* method);
const ClassInfo* MethodGetClass(const MethodInfo* method);
const TypeInfo* MethodGetReturnType(const MethodInfo* method);
uint32_t MethodGetParamCount(const MethodInfo* method);
const TypeInfo* MethodGetParamType(const MethodInfo* method, uint32_t index); // null beyond the count
bool MethodIsInstance(const MethodInfo* method);
const char* FieldGetName(const FieldInfo* field);
uint32_t FieldGetFlags(const FieldInfo* field);
const ClassInfo* FieldGetParent(const FieldInfo* field);
int32_t FieldGetOffset(const FieldInfo* field);
const TypeInfo* FieldGetType(const FieldInfo* field);
uint32_t TypeGetTypeCode(const TypeInfo* type);
// Runtime-allocated text; free with scriptrt::Free.
char* TypeGetName(const TypeInfo* type);
void Free(void* text);

// ---- Objects ----
// Allocate without running a constructor; null for a null class, an abstract class or an interface.
System::Object* ObjectNew(const ClassInfo* klass);
void ObjectRunConstructor(System::Object* object);
const ClassInfo* ObjectGetClass(const System::Object* object);
const MethodInfo* ObjectGetVirtualMethod(const System::Object* object, const MethodInfo* method);
System::Object* ValueBox(const ClassInfo* klass, const void* value);
void* ObjectUnbox(System::Object* box);

// ---- Strings ----
System::String* StringNew(const char* utf8);
System::String* StringNewLength(const char* utf8, size_t bytes);
int32_t StringLength(const System::String* s);        // 0 for null
const char16_t* StringChars(const System::String* s); // null for null

// ---- Arrays ----
System::Object* ArrayNew(const ClassInfo* elementClass, int64_t length);
System::Object* ArrayNew2D(const ClassInfo* elementClass, int64_t length0, int64_t length1);
System::Object* ArrayNew3D(const ClassInfo* elementClass, int64_t length0, int64_t length1, int64_t length2);
int64_t ArrayLength(const System::Object* array);
int64_t ArrayLengthSafe(const System::Object* array); // 0 for null
uint32_t ArrayElementSize(const ClassInfo* arrayClass);
void* ArrayElementPtr(System::Object* array, int64_t index, uint32_t elementSize); // no bounds check
void ArrayStoreReference(System::Object* array, int64_t index, System::Object* value);
System::Object* ArrayLoadReference(System::Object* array, int64_t index);

} // namespace scriptrt
