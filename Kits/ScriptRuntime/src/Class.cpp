// Metadata queries: subclass tests, member searches, attributes, array classes, names.
#include <cstring>
#include <string>

#include "Internal.h"
#include "scriptrt/Corlib.h"
#include "scriptrt/GC.h"

namespace scriptrt
{

bool IsSubclassOf(const ClassInfo* klass, const ClassInfo* other)
{
    if (!klass || !other)
        return false;
    if (klass == other)
        return true;
    if (other->IsInterface())
    {
        for (const InterfaceEntry& e : klass->interfaces)
            if (e.iface == other)
                return true;
        return false;
    }
    return other->depth <= klass->depth && klass->ancestors.count > other->depth &&
           klass->ancestors[other->depth] == other;
}

bool HasParent(const ClassInfo* klass, const ClassInfo* other)
{
    if (!klass || !other || klass == other)
        return false;
    return other->depth < klass->depth && klass->ancestors[other->depth] == other;
}

const ClassInfo* FirstNonGenericBase(const ClassInfo* klass, const ClassInfo* stop)
{
    while (klass && klass->genericDefinition && klass != stop)
        klass = klass->parent;
    return klass;
}

namespace
{

System::Object* Instance(AttributeEntry& e)
{
    std::lock_guard lock(internal::MetadataMutex());
    if (!e.instance && e.make)
    {
        e.instance = e.make();
        GCHandleNew(e.instance); // kept for the life of the program
    }
    return e.instance;
}

System::Object* FindAttribute(Span<AttributeEntry> list, const ClassInfo* attribute)
{
    for (AttributeEntry& e : list)
        if (e.klass && IsSubclassOf(e.klass(), attribute))
            return Instance(e);
    return nullptr;
}

bool HasAttribute(Span<AttributeEntry> list, const ClassInfo* attribute)
{
    for (AttributeEntry& e : list)
        if (e.klass && IsSubclassOf(e.klass(), attribute))
            return true;
    return false;
}

} // namespace

System::Object* internal::AttributeInstance(AttributeEntry& entry)
{
    return Instance(entry);
}

bool ClassHasAttribute(const ClassInfo* klass, const ClassInfo* attribute)
{
    return klass && HasAttribute(klass->attributes, attribute);
}
System::Object* ClassGetAttribute(const ClassInfo* klass, const ClassInfo* attribute)
{
    return klass ? FindAttribute(klass->attributes, attribute) : nullptr;
}
static uint32_t CollectAttributes(Span<AttributeEntry> list, const ClassInfo* attribute, System::Object** out,
                                  uint32_t capacity)
{
    uint32_t count = 0;
    for (AttributeEntry& e : list)
        if (e.klass && IsSubclassOf(e.klass(), attribute))
        {
            if (count < capacity)
                out[count] = Instance(e);
            ++count;
        }
    return count;
}
uint32_t ClassGetAttributes(const ClassInfo* klass, const ClassInfo* attribute, System::Object** out, uint32_t capacity)
{
    return klass ? CollectAttributes(klass->attributes, attribute, out, capacity) : 0;
}
uint32_t FieldGetAttributes(const FieldInfo* field, const ClassInfo* attribute, System::Object** out, uint32_t capacity)
{
    return field ? CollectAttributes(field->attributes, attribute, out, capacity) : 0;
}
bool FieldHasAttribute(const FieldInfo* field, const ClassInfo* attribute)
{
    return field && HasAttribute(field->attributes, attribute);
}
System::Object* FieldGetAttribute(const FieldInfo* field, const ClassInfo* attribute)
{
    return field ? FindAttribute(field->attributes, attribute) : nullptr;
}
bool MethodHasAttribute(const MethodInfo* method, const ClassInfo* attribute)
{
    return method && HasAttribute(method->attributes, attribute);
}

const FieldInfo* ClassGetFieldFromName(const ClassInfo* klass, const char* name)
{
    if (!name)
        return nullptr;
    for (; klass; klass = klass->parent)
        for (const FieldInfo& f : klass->fields)
            if (strcmp(f.name, name) == 0)
                return &f;
    return nullptr;
}

const PropertyInfo* ClassGetProperty(const ClassInfo* klass, const char* name)
{
    if (!name)
        return nullptr;
    for (; klass; klass = klass->parent)
        for (const PropertyInfo& p : klass->properties)
            if (strcmp(p.name, name) == 0)
                return &p;
    return nullptr;
}

const MethodInfo* FindMethodWithFlags(const ClassInfo* klass, const char* name, int paramCount, int flags)
{
    if (!name)
        return nullptr;
    const bool filtered = flags & (kSearchInstanceOnly | kSearchStaticOnly | kSearchNoParameters);
    for (; klass; klass = klass->parent)
    {
        for (const MethodInfo& m : klass->methods)
        {
            if (strcmp(m.name, name) != 0)
                continue;
            if (paramCount != -1 && int(m.ParamCount()) != paramCount)
                continue;
            if (m.genericDefinition)
                continue;
            if (!filtered)
                return &m;
            if ((flags & kSearchStaticOnly) && !m.IsStatic())
                continue;
            if ((flags & kSearchInstanceOnly) && m.IsStatic())
                continue;
            if ((flags & kSearchNoParameters) && m.ParamCount() > 0)
                continue;
            return &m;
        }
        if (flags & kSearchThisClassOnly)
            return nullptr;
    }
    return nullptr;
}

const MethodInfo* FindMethodInHierarchy(const ClassInfo* klass, const char* name, int flags)
{
    if (!klass)
        return nullptr;
    return FindMethodWithFlags(klass, name, -1, flags);
}

const MethodInfo* FindMethodUpwards(const char* name, const ClassInfo* klass, const ClassInfo* stop)
{
    for (; klass && klass != stop; klass = klass->parent)
        if (const MethodInfo* m = FindMethodWithFlags(klass, name, -1, kSearchThisClassOnly))
            return m;
    return nullptr;
}

const ClassInfo* ArrayClassGet(const ClassInfo* element, int rank)
{
    if (!element || rank < 1 || rank > 3)
        return nullptr;
    if (const ClassInfo* cached = __atomic_load_n(&element->arrayClasses[rank - 1], __ATOMIC_ACQUIRE))
        return cached;
    std::lock_guard lock(internal::MetadataMutex());
    if (const ClassInfo* cached = element->arrayClasses[rank - 1])
        return cached;
    auto* k = new ClassInfo;
    static const char* const suffix[] = {"[]", "[,]", "[,,]"};
    const std::string name = std::string(element->name) + suffix[rank - 1];
    const std::string full = std::string(element->fullName ? element->fullName : element->name) + suffix[rank - 1];
    k->name = strdup(name.c_str());
    k->fullName = strdup(full.c_str());
    k->nameSpace = element->nameSpace;
    k->image = element->image;
    k->parent = Core().array;
    k->kind = ClassKind::Array;
    k->rank = uint8_t(rank);
    k->elementClass = element;
    // An array is a reference: stored in another array it takes a pointer, whatever its own
    // elements' size (that size is its element class's).
    k->elementSize = sizeof(void*);
    k->instanceSize = 32;
    k->flags = kTypePublic | kTypeSealed | kTypeSerializable;
    k->pointerFree = element->IsValueType() && element->pointerFree;
    k->built = true;
    k->typeCode = rank == 1 ? kTypeSzArray : kTypeArray;
    k->type = {k, k->typeCode, false};
    k->byRefType = {k, k->typeCode, true};
    k->rawConstruct = Core().array->rawConstruct;
    k->interfaces = Core().array->interfaces;
    // The supertype display: Array's, then this class.
    const ClassInfo* base = Core().array;
    k->depth = base->depth + 1;
    k->ancestors.data = static_cast<const ClassInfo**>(malloc(sizeof(ClassInfo*) * (k->depth + 1)));
    for (uint32_t i = 0; i <= base->depth; ++i)
        k->ancestors.data[i] = base->ancestors[i];
    k->ancestors.data[k->depth] = k;
    k->ancestors.count = k->depth + 1;
    __atomic_store_n(&element->arrayClasses[rank - 1], k, __ATOMIC_RELEASE);
    return k;
}

const ClassInfo* TypeGetClassOrElementClass(const TypeInfo* type)
{
    if (!type || !type->klass)
        return nullptr;
    return type->klass->IsArray() ? type->klass->elementClass : type->klass;
}

const char* ClassGetFullName(const ClassInfo* klass)
{
    if (!klass)
        return "";
    return klass->fullName ? klass->fullName : klass->name ? klass->name : "";
}

const char* EnumNameOf(const ClassInfo* enumClass, int64_t value)
{
    if (!enumClass)
        return nullptr;
    for (const EnumValue& v : enumClass->enumValues)
        if (v.value == value)
            return v.name;
    return nullptr;
}

} // namespace scriptrt
