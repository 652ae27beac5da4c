// The core library's classes: Object, ValueType, Enum, the primitives, String, Array, Type, Attribute.
#include <cmath>
#include <cstring>

#include "CorlibReflect.h"
#include "Internal.h"
#include "scriptrt/Corlib.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/Reflection.h"
#include "scriptrt/ReflectionEnums.h"
#include "scriptrt/String.h"
#include "scriptrt/StringLibrary.h"
#include "scriptrt/SystemBasics.h"

namespace
{
namespace R = System::Reflection;
template<class T>
using Ref = scriptrt::Ref<T>;
template<class T>
using RefArray = scriptrt::Ref<scriptrt::Array<scriptrt::Ref<T>>>;
using TypeArray = RefArray<System::Type>;
using ModifierArray = scriptrt::Ref<scriptrt::Array<R::ParameterModifier>>;
} // namespace

template<>
void scriptrt::Reflect<System::String>::Build(ClassBuilder&);
template<>
void scriptrt::Reflect<System::Array>::Build(ClassBuilder&);

SCRIPTRT_REFLECT_CORE(System::Object, "System", SCRIPT_METHOD(ToString),
                      SCRIPT_METHOD_SIG(Equals, bool(scriptrt::Ref<System::Object>)), SCRIPT_METHOD(GetHashCode),
                      SCRIPT_METHOD(Finalize), SCRIPT_METHOD(GetType),
                      SCRIPTRT_STATIC_AS("Equals", &scriptrt::ObjectEqualsStatic),
                      SCRIPTRT_STATIC_AS("ReferenceEquals", &scriptrt::ObjectReferenceEquals));

SCRIPTRT_REFLECT_CORE(
    System::Type, "System", SCRIPT_PRIVATE_FIELD(impl_), SCRIPT_PROPERTY(Name), SCRIPT_PROPERTY(Namespace),
    SCRIPT_PROPERTY(FullName), SCRIPT_PROPERTY(IsValueType), SCRIPT_PROPERTY(IsEnum), SCRIPT_PROPERTY(IsInterface),
    SCRIPT_PROPERTY(IsAbstract), SCRIPT_PROPERTY(BaseType), SCRIPT_METHOD(IsSubclassOf),
    SCRIPT_METHOD(IsAssignableFrom), SCRIPT_PROPERTY(IsArray), SCRIPT_PROPERTY(IsPrimitive), SCRIPT_PROPERTY(IsClass),
    SCRIPT_PROPERTY(IsSealed), SCRIPT_PROPERTY(AssemblyQualifiedName), SCRIPT_METHOD(GetElementType),
    SCRIPT_PROPERTY(Assembly), SCRIPT_METHOD(GetMember),
    SCRIPT_METHOD_SIG(GetType, Ref<System::Type>(Ref<System::String>)),
    SCRIPT_METHOD_SIG(GetType, Ref<System::Type>(Ref<System::String>, bool)),
    SCRIPT_METHOD_SIG(GetMethod, Ref<R::MethodInfo>(Ref<System::String>)),
    SCRIPT_METHOD_SIG(GetMethod, Ref<R::MethodInfo>(Ref<System::String>, R::BindingFlags)),
    SCRIPT_METHOD_SIG(GetMethod, Ref<R::MethodInfo>(Ref<System::String>, TypeArray)),
    SCRIPT_METHOD_SIG(GetMethod, Ref<R::MethodInfo>(Ref<System::String>, R::BindingFlags, Ref<R::Binder>, TypeArray,
                                                    ModifierArray)),
    SCRIPT_METHOD_SIG(InvokeMember, Ref<System::Object>(Ref<System::String>, R::BindingFlags, Ref<R::Binder>,
                                                        Ref<System::Object>, RefArray<System::Object>)),
    SCRIPT_METHOD_SIG(InvokeMember,
                      Ref<System::Object>(Ref<System::String>, R::BindingFlags, Ref<R::Binder>, Ref<System::Object>,
                                          RefArray<System::Object>, ModifierArray,
                                          Ref<System::Globalization::CultureInfo>, RefArray<System::String>)),
    SCRIPT_METHOD(GetTypeFromHandle), SCRIPT_PROPERTY(TypeHandle),
    SCRIPT_METHOD_SIG(GetMethods, RefArray<R::MethodInfo>()),
    SCRIPT_METHOD_SIG(GetMethods, RefArray<R::MethodInfo>(R::BindingFlags)),
    SCRIPT_METHOD_SIG(GetField, Ref<R::FieldInfo>(Ref<System::String>)),
    SCRIPT_METHOD_SIG(GetField, Ref<R::FieldInfo>(Ref<System::String>, R::BindingFlags)),
    SCRIPT_METHOD_SIG(GetFields, RefArray<R::FieldInfo>()),
    SCRIPT_METHOD_SIG(GetFields, RefArray<R::FieldInfo>(R::BindingFlags)),
    SCRIPT_METHOD_SIG(GetProperty, Ref<R::PropertyInfo>(Ref<System::String>)),
    SCRIPT_METHOD_SIG(GetProperty, Ref<R::PropertyInfo>(Ref<System::String>, R::BindingFlags)),
    SCRIPT_METHOD_SIG(GetProperties, RefArray<R::PropertyInfo>()),
    SCRIPT_METHOD_SIG(GetProperties, RefArray<R::PropertyInfo>(R::BindingFlags)), SCRIPT_METHOD(IsInstanceOfType),
    SCRIPT_PROPERTY(IsGenericType), SCRIPT_METHOD(GetGenericArguments), SCRIPT_METHOD(op_Equality),
    SCRIPT_METHOD(op_Inequality));

SCRIPTRT_REFLECT_CORE(System::Attribute, "System", SCRIPT_METHOD(Equals), SCRIPT_METHOD(GetHashCode));

namespace scriptrt
{

namespace
{

constinit ClassInfo g_valueType, g_enum, g_void, g_boolean, g_char, g_sbyte, g_byte, g_int16, g_uint16, g_int32,
    g_uint32, g_int64, g_uint64, g_single, g_double, g_intPtr, g_uintPtr;

constinit CoreClasses g_core = {&System::Object::s_scriptClass,
                                &g_valueType,
                                &g_enum,
                                &System::String::s_scriptClass,
                                &System::Array::s_scriptClass,
                                &System::Type::s_scriptClass,
                                &System::Attribute::s_scriptClass,
                                &g_void,
                                &g_boolean,
                                &g_char,
                                &g_sbyte,
                                &g_byte,
                                &g_int16,
                                &g_uint16,
                                &g_int32,
                                &g_uint32,
                                &g_int64,
                                &g_uint64,
                                &g_single,
                                &g_double,
                                &g_intPtr,
                                &g_uintPtr};

template<class T>
T Load(const void* p)
{
    T v;
    memcpy(&v, p, sizeof v);
    return v;
}

System::String* PrimitiveToString(const ClassInfo* k, const void* v)
{
    Ref<String> s;
    switch (k->typeCode)
    {
        case kTypeBoolean: s = ToStringOf(Load<bool>(v)); break;
        case kTypeChar: s = ToStringOf(Load<char16_t>(v)); break;
        case kTypeI1: s = FormatInt(Load<int8_t>(v)); break;
        case kTypeU1: s = FormatUInt(Load<uint8_t>(v)); break;
        case kTypeI2: s = FormatInt(Load<int16_t>(v)); break;
        case kTypeU2: s = FormatUInt(Load<uint16_t>(v)); break;
        case kTypeI4: s = FormatInt(Load<int32_t>(v)); break;
        case kTypeU4: s = FormatUInt(Load<uint32_t>(v)); break;
        case kTypeI8:
        case kTypeI: s = FormatInt(Load<int64_t>(v)); break;
        case kTypeU8:
        case kTypeU: s = FormatUInt(Load<uint64_t>(v)); break;
        case kTypeR4: s = FormatDouble(Load<float>(v), {}, true); break;
        case kTypeR8: s = FormatDouble(Load<double>(v)); break;
        default: s = String::FromUTF8(k->fullName); break;
    }
    return s.get();
}

bool PrimitiveEquals(const ClassInfo* k, const void* a, const void* b)
{
    if (k->typeCode == kTypeR4)
    {
        float x = Load<float>(a), y = Load<float>(b);
        return x == y || (std::isnan(x) && std::isnan(y));
    }
    if (k->typeCode == kTypeR8)
    {
        double x = Load<double>(a), y = Load<double>(b);
        return x == y || (std::isnan(x) && std::isnan(y));
    }
    return memcmp(a, b, k->valueSize) == 0;
}

int32_t PrimitiveHash(const ClassInfo* k, const void* v)
{
    switch (k->typeCode)
    {
        case kTypeBoolean: return Load<bool>(v) ? 1 : 0;
        case kTypeChar:
        {
            uint32_t c = Load<char16_t>(v);
            return int32_t(c | (c << 16));
        }
        case kTypeI1: return Load<int8_t>(v);
        case kTypeU1: return Load<uint8_t>(v);
        case kTypeI2: return Load<int16_t>(v);
        case kTypeU2: return Load<uint16_t>(v);
        case kTypeI4:
        case kTypeU4: return Load<int32_t>(v);
        case kTypeR4: return Load<int32_t>(v); // the raw bits: -0 and 0 hash apart
        case kTypeR8:
        {
            double d = Load<double>(v);
            if (d == 0)
                return 0;
            uint64_t u = Load<uint64_t>(&d);
            return int32_t(uint32_t(u) ^ uint32_t(u >> 32));
        }
        default:
        {
            uint64_t u = Load<uint64_t>(v);
            return int32_t(uint32_t(u) ^ uint32_t(u >> 32));
        }
    }
}

struct PrimitiveDecl
{
    ClassInfo* storage;
    const char* name;
    uint8_t code;
    uint32_t size;
};

const PrimitiveDecl* g_primitive = nullptr; // the primitive BuildPrimitive describes

void BuildPrimitive(ClassBuilder& b)
{
    b.Begin({g_primitive->name, "System", "mscorlib.dll", ClassKind::Primitive, g_primitive->size,
             g_primitive->size ? g_primitive->size : 1, false, true, nullptr, nullptr});
    if (g_primitive->size)
        b.AddField("m_value", kFieldPrivate, 16, g_primitive->size, nullptr, nullptr, nullptr, 0);
    b.SetValueOps({&PrimitiveToString, &PrimitiveEquals, &PrimitiveHash});
    internal::AddPrimitiveMembers(b, g_primitive->code);
    if (g_primitive->storage == &g_intPtr)
        AddIntPtrMembers(b);
}

} // namespace

const CoreClasses& Core()
{
    return g_core;
}

void internal::BuildCoreClasses()
{
    std::lock_guard lock(MetadataMutex());
    if (g_int32.built)
        return;
    internal::BuildWith(&System::Object::s_scriptClass, "mscorlib.dll", &Reflect<System::Object>::Build);
    internal::BuildWith(&g_valueType, "mscorlib.dll", [](ClassBuilder& b) {
        b.Begin({"ValueType", "System", "mscorlib.dll", ClassKind::Class, 16, 8, true, false, &System::Object::Class,
                 nullptr});
    });
    internal::BuildWith(&g_enum, "mscorlib.dll", [](ClassBuilder& b) {
        b.Begin({"Enum", "System", "mscorlib.dll", ClassKind::Class, 16, 8, true, false,
                 [] { return Core().valueType; }, nullptr});
        internal::AddEnumMembers(b);
    });
    static const PrimitiveDecl decls[] = {
        {&g_void, "Void", kTypeVoid, 0},    {&g_boolean, "Boolean", kTypeBoolean, 1},
        {&g_char, "Char", kTypeChar, 2},    {&g_sbyte, "SByte", kTypeI1, 1},
        {&g_byte, "Byte", kTypeU1, 1},      {&g_int16, "Int16", kTypeI2, 2},
        {&g_uint16, "UInt16", kTypeU2, 2},  {&g_int32, "Int32", kTypeI4, 4},
        {&g_uint32, "UInt32", kTypeU4, 4},  {&g_int64, "Int64", kTypeI8, 8},
        {&g_uint64, "UInt64", kTypeU8, 8},  {&g_single, "Single", kTypeR4, 4},
        {&g_double, "Double", kTypeR8, 8},  {&g_intPtr, "IntPtr", kTypeI, 8},
        {&g_uintPtr, "UIntPtr", kTypeU, 8},
    };
    for (const PrimitiveDecl& s : decls)
    {
        s.storage->typeCode = s.code;
        g_primitive = &s;
        internal::BuildWith(s.storage, "mscorlib.dll", &BuildPrimitive);
    }
    g_primitive = nullptr;
    internal::BuildWith(&System::String::s_scriptClass, "mscorlib.dll", &Reflect<System::String>::Build);
    internal::BuildWith(&System::Array::s_scriptClass, "mscorlib.dll", &Reflect<System::Array>::Build);
    internal::BuildWith(&System::Type::s_scriptClass, "mscorlib.dll", &Reflect<System::Type>::Build);
    internal::BuildWith(&System::Attribute::s_scriptClass, "mscorlib.dll", &Reflect<System::Attribute>::Build);
    const_cast<ClassInfo&>(*Core().string).kind = ClassKind::String;
}

} // namespace scriptrt
