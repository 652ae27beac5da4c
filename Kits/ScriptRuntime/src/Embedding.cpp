// The embedding interface: thin forwards over the metadata, objects, strings and arrays.
#include "scriptrt/Embedding.h"

#include <cstdlib>
#include <atomic>
#include <cstring>
#include <string>

#include "Internal.h"
#include "scriptrt/Array.h"
#include "scriptrt/Box.h"
#include "scriptrt/Log.h"
#include "scriptrt/String.h"

namespace scriptrt
{

const char* ClassGetName(const ClassInfo* k)
{
    return k ? k->name : nullptr;
}
const char* ClassGetNamespace(const ClassInfo* k)
{
    return k ? k->nameSpace : nullptr;
}
const ClassInfo* ClassGetParent(const ClassInfo* k)
{
    return k ? k->parent : nullptr;
}
const ClassInfo* ClassGetDeclaringType(const ClassInfo* k)
{
    return k ? k->declaringType : nullptr;
}
bool ClassIsValueType(const ClassInfo* k)
{
    return k && k->IsValueType();
}
bool ClassIsEnum(const ClassInfo* k)
{
    return k && k->IsEnum();
}
bool ClassIsAbstract(const ClassInfo* k)
{
    return k && (k->flags & kTypeAbstract);
}
bool ClassIsInterface(const ClassInfo* k)
{
    return k && k->IsInterface();
}
bool ClassIsGeneric(const ClassInfo* k)
{
    return k && k->genericDefinition;
}
bool ClassIsInflated(const ClassInfo* k)
{
    return k && k->inflated;
}
uint32_t ClassGetFlags(const ClassInfo* k)
{
    return k ? k->flags : 0;
}
uint32_t ClassGetInstanceSize(const ClassInfo* k)
{
    return k ? k->instanceSize : 0;
}
uint32_t ClassArrayElementSize(const ClassInfo* k)
{
    return k ? k->elementSize : 0;
}
const TypeInfo* ClassGetEnumBaseType(const ClassInfo* k)
{
    return k ? k->enumBaseType : nullptr;
}
const TypeInfo* ClassGetType(const ClassInfo* k)
{
    return k ? &k->type : nullptr;
}
const ClassInfo* ClassFromType(const TypeInfo* t)
{
    return t ? t->klass : nullptr;
}
const Image* ClassGetImage(const ClassInfo* k)
{
    return k ? k->image : nullptr;
}
const char* ClassGetAssemblyName(const ClassInfo* k)
{
    return k && k->image ? k->image->assemblyName : nullptr;
}

uint32_t ClassGetMethods(const ClassInfo* k, const MethodInfo** out, uint32_t capacity)
{
    uint32_t n = 0;
    if (k)
        for (const MethodInfo& m : k->methods)
            if (n < capacity)
                out[n++] = &m;
    return n;
}
uint32_t ClassGetFields(const ClassInfo* k, const FieldInfo** out, uint32_t capacity)
{
    uint32_t n = 0;
    if (k)
        for (const FieldInfo& f : k->fields)
            if (n < capacity)
                out[n++] = &f;
    return n;
}
uint32_t ClassGetNestedTypes(const ClassInfo* k, const ClassInfo** out, uint32_t capacity)
{
    uint32_t n = 0;
    if (k)
        for (const ClassInfo* c : k->nested)
            if (n < capacity)
                out[n++] = c;
    return n;
}

const MethodInfo* ClassFindMethod(const ClassInfo* k, const char* name, int paramCount)
{
    return FindMethodWithFlags(k, name, paramCount, 0);
}

bool IsGenericListClass(const ClassInfo* k)
{
    // Asked on every component query that fills a list: the list class last found answers
    // without the name comparison.
    static std::atomic<const ClassInfo*> s_LastFound{nullptr};
    if (k == nullptr)
        return false;
    if (k == s_LastFound.load(std::memory_order_relaxed))
        return true;
    if (k->image != GetCorlibImage() || strcmp(k->name, "List`1") != 0)
        return false;
    s_LastFound.store(k, std::memory_order_relaxed);
    return true;
}
bool IsGenericDictionaryClass(const ClassInfo* k)
{
    return k && k->image == GetCorlibImage() && strcmp(k->name, "Dictionary`2") == 0;
}
const FieldInfo* GetGenericListItemsField(const ClassInfo* k)
{
    if (!IsGenericListClass(k) || k->fields.count < 2)
        return nullptr;
    return &k->fields[1];
}

char* ReportUnsupportedEnumType(const FieldInfo* field)
{
    if (!field)
        return nullptr;
    const ClassInfo* e = field->type ? field->type->klass : nullptr;
    const char* base = e && e->enumBaseType ? e->enumBaseType->klass->name : "";
    std::string text = std::string("Unsupported enum type '") + base + "' used for field '" + field->name +
                       "' in class '" + (field->parent ? field->parent->name : "") + "'";
    return strdup(text.c_str());
}

const char* MethodGetName(const MethodInfo* m)
{
    return m ? m->name : nullptr;
}
const ClassInfo* MethodGetClass(const MethodInfo* m)
{
    return m ? m->klass : nullptr;
}
const TypeInfo* MethodGetReturnType(const MethodInfo* m)
{
    return m ? m->returnType : nullptr;
}
uint32_t MethodGetParamCount(const MethodInfo* m)
{
    return m ? m->ParamCount() : 0;
}
const TypeInfo* MethodGetParamType(const MethodInfo* m, uint32_t i)
{
    return m && i < m->ParamCount() ? m->parameters[i] : nullptr;
}
bool MethodIsInstance(const MethodInfo* m)
{
    return m && !m->IsStatic();
}
const char* FieldGetName(const FieldInfo* f)
{
    return f ? f->name : nullptr;
}
uint32_t FieldGetFlags(const FieldInfo* f)
{
    return f ? f->flags : 0;
}
const ClassInfo* FieldGetParent(const FieldInfo* f)
{
    return f ? f->parent : nullptr;
}
int32_t FieldGetOffset(const FieldInfo* f)
{
    return f ? f->offset : 0;
}
const TypeInfo* FieldGetType(const FieldInfo* f)
{
    return f ? f->type : nullptr;
}
uint32_t TypeGetTypeCode(const TypeInfo* t)
{
    return t ? t->code : 0;
}

char* TypeGetName(const TypeInfo* t)
{
    if (!t || !t->klass)
        return nullptr;
    std::string name = ClassGetFullName(t->klass);
    if (t->byRef)
        name += '&';
    return strdup(name.c_str());
}
void Free(void* text)
{
    free(text);
}

System::Object* ObjectNew(const ClassInfo* k)
{
    if (!k || !k->built)
        return nullptr;
    if (!k->rawConstruct || (k->flags & kTypeAbstract) || k->IsArray() || k == Core().string)
    {
        if (k->IsValueType())
            return BoxValue(k, nullptr); // a zeroed box of the value type
        Log(LogLevel::Error, "Cannot create an instance of %s", ClassGetFullName(k));
        return nullptr;
    }
    void* memory = AllocInstance(k, k->instanceSize);
    if (!memory)
        return nullptr;
    k->rawConstruct(memory);
    auto* o = static_cast<System::Object*>(memory);
    Access::SetClass(o, k);
    return o;
}

void ObjectRunConstructor(System::Object* object)
{
    RunConstructors(object);
}
const ClassInfo* ObjectGetClass(const System::Object* o)
{
    return o ? o->GetClassInfo() : nullptr;
}

const MethodInfo* ObjectGetVirtualMethod(const System::Object* o, const MethodInfo* m)
{
    // C++ virtual dispatch already reaches the override; the method stands when the object has it.
    if (!o || !m)
        return nullptr;
    return IsSubclassOf(o->GetClassInfo(), m->klass) ? m : nullptr;
}

System::Object* ValueBox(const ClassInfo* k, const void* value)
{
    return BoxValue(k, value);
}
void* ObjectUnbox(System::Object* box)
{
    return box ? UnboxAddress(box) : nullptr;
}

System::String* StringNew(const char* utf8)
{
    return utf8 ? String::FromUTF8(utf8).get() : nullptr;
}
System::String* StringNewLength(const char* utf8, size_t bytes)
{
    return String::FromUTF8(std::string_view(utf8, bytes)).get();
}
int32_t StringLength(const System::String* s)
{
    return s ? s->get_Length() : 0;
}
const char16_t* StringChars(const System::String* s)
{
    return s ? s->Chars() : nullptr;
}

System::Object* ArrayNew(const ClassInfo* e, int64_t n)
{
    return NewArray(e, n);
}
System::Object* ArrayNew2D(const ClassInfo* e, int64_t n0, int64_t n1)
{
    return NewArray2(e, n0, n1);
}
System::Object* ArrayNew3D(const ClassInfo* e, int64_t n0, int64_t n1, int64_t n2)
{
    return NewArray3(e, n0, n1, n2);
}
int64_t ArrayLength(const System::Object* a)
{
    return static_cast<const System::Array*>(a)->get_LongLength();
}
int64_t ArrayLengthSafe(const System::Object* a)
{
    return a ? ArrayLength(a) : 0;
}
uint32_t ArrayElementSize(const ClassInfo* arrayClass)
{
    return arrayClass && arrayClass->elementClass ? arrayClass->elementClass->elementSize : 0;
}
void* ArrayElementPtr(System::Object* a, int64_t index, uint32_t elementSize)
{
    return reinterpret_cast<char*>(a) + 32 + index * int64_t(elementSize);
}
void ArrayStoreReference(System::Object* a, int64_t index, System::Object* value)
{
    static_cast<System::Object**>(ArrayElementPtr(a, index, sizeof(void*)))[0] = value;
}
System::Object* ArrayLoadReference(System::Object* a, int64_t index)
{
    return static_cast<System::Object**>(ArrayElementPtr(a, index, sizeof(void*)))[0];
}

} // namespace scriptrt
