// Ordering and equality: the open records of the comparer interfaces and classes, IComparable,
// and Comparer.Default over objects.
#undef SCRIPTRT_IMAGE
#define SCRIPTRT_IMAGE "mscorlib.dll"
#include "scriptrt/Comparers.h"

#include <string>

#include "scriptrt/Box.h"
#include "scriptrt/Failures.h"

SCRIPT_REFLECT(System::IComparable, "System", SCRIPT_METHOD(CompareTo));

namespace scriptrt
{

namespace
{

constinit ClassInfo g_iComparableDefinition{};
constinit ClassInfo g_iEqualityComparerDefinition{};
constinit ClassInfo g_iComparerDefinition{};
constinit ClassInfo g_equalityComparerDefinition{};
constinit ClassInfo g_comparerDefinition{};
constinit ClassInfo g_objectEqualityComparerDefinition{};
constinit ClassInfo g_objectComparerDefinition{};

void BuildInterface(ClassBuilder& b, ClassInfo* k, const char* nameSpace, const char* name)
{
    k->genericDefinition = true;
    b.Begin({name, nameSpace, "mscorlib.dll", ClassKind::Interface, 8, 8, true, false, nullptr, nullptr});
}

constexpr const char* kGeneric = "System.Collections.Generic";

Registrar g_iComparableRegistrar(
    &g_iComparableDefinition,
    +[](ClassBuilder& b) { BuildInterface(b, &g_iComparableDefinition, "System", "IComparable`1"); }, "mscorlib.dll");
Registrar g_iEqualityComparerRegistrar(
    &g_iEqualityComparerDefinition,
    +[](ClassBuilder& b) { BuildInterface(b, &g_iEqualityComparerDefinition, kGeneric, "IEqualityComparer`1"); },
    "mscorlib.dll");
Registrar g_iComparerRegistrar(
    &g_iComparerDefinition,
    +[](ClassBuilder& b) { BuildInterface(b, &g_iComparerDefinition, kGeneric, "IComparer`1"); }, "mscorlib.dll");
Registrar g_equalityComparerRegistrar(
    &g_equalityComparerDefinition,
    +[](ClassBuilder& b) {
        BuildGenericDefinition(b, &g_equalityComparerDefinition, kGeneric, "EqualityComparer`1", "mscorlib.dll",
                               &System::Object::Class);
    },
    "mscorlib.dll");
Registrar g_comparerRegistrar(
    &g_comparerDefinition,
    +[](ClassBuilder& b) {
        BuildGenericDefinition(b, &g_comparerDefinition, kGeneric, "Comparer`1", "mscorlib.dll",
                               &System::Object::Class);
    },
    "mscorlib.dll");
Registrar g_objectEqualityComparerRegistrar(
    &g_objectEqualityComparerDefinition,
    +[](ClassBuilder& b) {
        BuildGenericDefinition(b, &g_objectEqualityComparerDefinition, kGeneric, "ObjectEqualityComparer`1",
                               "mscorlib.dll", &System::Object::Class);
    },
    "mscorlib.dll");
Registrar g_objectComparerRegistrar(
    &g_objectComparerDefinition,
    +[](ClassBuilder& b) {
        BuildGenericDefinition(b, &g_objectComparerDefinition, kGeneric, "ObjectComparer`1", "mscorlib.dll",
                               &System::Object::Class);
    },
    "mscorlib.dll");

template<class T>
int32_t Order(const void* a, const void* b)
{
    T x, y;
    std::memcpy(&x, a, sizeof(T));
    std::memcpy(&y, b, sizeof(T));
    return DefaultCompare(x, y);
}

// The order of two values of the primitive type `code` (both at their addresses); false when the
// type has no order here.
bool ComparePrimitive(uint8_t code, const void* a, const void* b, int32_t& result)
{
    switch (code)
    {
        case kTypeBoolean: result = Order<bool>(a, b); return true;
        case kTypeChar: result = Order<char16_t>(a, b); return true;
        case kTypeI1: result = Order<int8_t>(a, b); return true;
        case kTypeU1: result = Order<uint8_t>(a, b); return true;
        case kTypeI2: result = Order<int16_t>(a, b); return true;
        case kTypeU2: result = Order<uint16_t>(a, b); return true;
        case kTypeI4: result = Order<int32_t>(a, b); return true;
        case kTypeU4: result = Order<uint32_t>(a, b); return true;
        case kTypeI8: result = Order<int64_t>(a, b); return true;
        case kTypeU8: result = Order<uint64_t>(a, b); return true;
        case kTypeR4: result = Order<float>(a, b); return true;
        case kTypeR8: result = Order<double>(a, b); return true;
        case kTypeI: result = Order<intptr_t>(a, b); return true;
        case kTypeU: result = Order<uintptr_t>(a, b); return true;
        default: return false;
    }
}

// A boxed number or enum compared with another object, as its CompareTo(Object) does: the
// same type compares by value, anything else raises ArgumentException.
bool CompareBox(System::Object* a, System::Object* b, int32_t& result)
{
    const ClassInfo* k = a->GetClassInfo();
    if (k->kind != ClassKind::Primitive && k->kind != ClassKind::Enum)
        return false;
    const ClassInfo* valueClass = k->IsEnum() ? (k->enumBaseType ? k->enumBaseType->klass : nullptr) : k;
    if (!valueClass)
        return false;
    if (b->GetClassInfo() != k)
        RaiseArgument((k->IsEnum() ? std::string("Object must be the same type as the enum. The type passed in was '") +
                                         b->GetClassInfo()->fullName + "'; the type of the current instance was '" +
                                         k->fullName + "'."
                                   : std::string("Object must be of type ") + k->name + ".")
                          .c_str());
    return ComparePrimitive(valueClass->typeCode, UnboxAddress(a), UnboxAddress(b), result);
}

} // namespace

const ClassInfo* IComparableDefinitionClass()
{
    return &g_iComparableDefinition;
}
const ClassInfo* IEqualityComparerDefinitionClass()
{
    return &g_iEqualityComparerDefinition;
}
const ClassInfo* IComparerDefinitionClass()
{
    return &g_iComparerDefinition;
}
const ClassInfo* EqualityComparerDefinitionClass()
{
    return &g_equalityComparerDefinition;
}
const ClassInfo* ComparerDefinitionClass()
{
    return &g_comparerDefinition;
}
const ClassInfo* ObjectEqualityComparerDefinitionClass()
{
    return &g_objectEqualityComparerDefinition;
}
const ClassInfo* ObjectComparerDefinitionClass()
{
    return &g_objectComparerDefinition;
}

void RaiseNotComparable()
{
    RaiseArgument("At least one object must implement IComparable.");
}

int32_t CompareObjects(System::Object* a, System::Object* b)
{
    if (a == b)
        return 0;
    if (!a)
        return -1;
    if (!b)
        return 1;
    const ClassInfo* string = System::String::Class();
    if (a->GetClassInfo() == string)
        return static_cast<System::String*>(a)->CompareTo(Ref<System::Object>(b));
    int32_t result = 0;
    if (CompareBox(a, b, result))
        return result;
    if (auto* comparable = dynamic_cast<System::IComparable*>(a))
        return comparable->CompareTo(Ref<System::Object>(b));
    if (b->GetClassInfo() == string)
        return -static_cast<System::String*>(b)->CompareTo(Ref<System::Object>(a));
    if (CompareBox(b, a, result))
        return -result;
    if (auto* comparable = dynamic_cast<System::IComparable*>(b))
        return -comparable->CompareTo(Ref<System::Object>(a));
    RaiseNotComparable();
}

} // namespace scriptrt
