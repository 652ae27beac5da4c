#pragma once
// Core library classes that have C++ bodies beside Object, String and Array.
//
//   Ref<System::Type> t = scriptrt::typeof<Unit>();      // the Type object of a class
//   t->get_FullName();                                   // "Game.Unit"
#include "scriptrt/Array.h"
#include "scriptrt/Class.h"
#include "scriptrt/Object.h"

namespace System::Reflection
{
class MemberInfo;
class MethodInfo;
class FieldInfo;
class PropertyInfo;
class Assembly;
class Binder;
struct ParameterModifier;
enum class BindingFlags : int32_t;
} // namespace System::Reflection

namespace System::Globalization
{
class CultureInfo;
} // namespace System::Globalization

namespace System
{

// A type's handle, the form `typeof` takes in compiled code: the class record's address (0 for the
// default handle).
struct RuntimeTypeHandle
{ // "System.RuntimeTypeHandle"
    SCRIPT_STRUCT(RuntimeTypeHandle);
    intptr_t m_type;

    intptr_t get_Value() { return m_type; }
};

class Type : public Object
{ // "System.Type"
    SCRIPT_CLASS(Type, Object);

public:
    const scriptrt::ClassInfo* Info() const { return static_cast<const scriptrt::ClassInfo*>(impl_); }
    scriptrt::Ref<String> get_Name();
    scriptrt::Ref<String> get_Namespace();
    scriptrt::Ref<String> get_FullName();
    bool get_IsValueType();
    bool get_IsEnum();
    bool get_IsInterface();
    bool get_IsAbstract();
    scriptrt::Ref<Type> get_BaseType();
    bool IsSubclassOf(scriptrt::Ref<Type> other);
    bool IsAssignableFrom(scriptrt::Ref<Type> other);
    scriptrt::Ref<String> ToString() override;

    // ---- Reflection (bodies in Reflection.cpp) ----
    template<class T>
    using Ref = scriptrt::Ref<T>;
    template<class T>
    using RefArray = scriptrt::Ref<scriptrt::Array<scriptrt::Ref<T>>>;
    using Flags = Reflection::BindingFlags;

    // A type by name (see scriptrt::ClassFromTypeName); null when there is none.
    static Ref<Type> GetType(Ref<String> typeName);
    // As above; with `throwOnError` a missing type raises TypeLoadException.
    static Ref<Type> GetType(Ref<String> typeName, bool throwOnError);
    // "Ns.Name, Assembly, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null".
    Ref<String> get_AssemblyQualifiedName();
    // The assembly (image) that defines the type.
    Ref<Reflection::Assembly> get_Assembly();
    // The class library's fourteen primitives: Boolean, Char, the integers, IntPtr, UIntPtr, Single, Double.
    bool get_IsPrimitive();
    bool get_IsArray();
    bool get_IsClass();
    bool get_IsSealed();
    Ref<Type> GetElementType();
    // Whether `o` is an instance of this type (its class, a subclass or an implementer); null is not.
    bool IsInstanceOfType(Ref<Object> o);
    // A closed generic type or a generic definition.
    bool get_IsGenericType();
    // A closed type's arguments; a definition's parameters have no records here, so it gives none.
    RefArray<Type> GetGenericArguments();
    // Type objects are one per class, so equality is identity.
    static bool op_Equality(Ref<Type> a, Ref<Type> b) { return a.object() == b.object(); }
    static bool op_Inequality(Ref<Type> a, Ref<Type> b) { return a.object() != b.object(); }

    Ref<Reflection::MethodInfo> GetMethod(Ref<String> name); // public; AmbiguousMatchException on overloads
    Ref<Reflection::MethodInfo> GetMethod(Ref<String> name, Flags flags);
    Ref<Reflection::MethodInfo> GetMethod(Ref<String> name, RefArray<Type> types);
    // Exact parameter types (null ones raise ArgumentNullException); more than one method of those
    // types (names differing in case under IgnoreCase) raises AmbiguousMatchException. A binder is
    // given the methods of the name, flags and parameter count and picks one; `modifiers` are
    // passed on to it and otherwise ignored.
    Ref<Reflection::MethodInfo> GetMethod(Ref<String> name, Flags flags, Ref<Reflection::Binder> binder,
                                          RefArray<Type> types,
                                          Ref<scriptrt::Array<Reflection::ParameterModifier>> modifiers);
    RefArray<Reflection::MethodInfo> GetMethods();
    RefArray<Reflection::MethodInfo> GetMethods(Flags flags);
    Ref<Reflection::FieldInfo> GetField(Ref<String> name);
    Ref<Reflection::FieldInfo> GetField(Ref<String> name, Flags flags);
    RefArray<Reflection::FieldInfo> GetFields();
    RefArray<Reflection::FieldInfo> GetFields(Flags flags);
    Ref<Reflection::PropertyInfo> GetProperty(Ref<String> name);
    Ref<Reflection::PropertyInfo> GetProperty(Ref<String> name, Flags flags);
    RefArray<Reflection::PropertyInfo> GetProperties();
    RefArray<Reflection::PropertyInfo> GetProperties(Flags flags);
    // The methods, then properties, then fields named `name` (a trailing '*' matches a prefix),
    // as the single lookups above see them.
    RefArray<Reflection::MemberInfo> GetMember(Ref<String> name, Flags flags);
    RefArray<Object> GetCustomAttributes(bool inherit);
    RefArray<Object> GetCustomAttributes(Ref<Type> attributeType, bool inherit);
    bool IsDefined(Ref<Type> attributeType, bool inherit);
    // InvokeMethod picks the overload whose parameters take the arguments with the least widening;
    // GetField/SetField/GetProperty/SetProperty read or write by name; CreateInstance constructs.
    // No match raises MissingMethodException (MissingFieldException for fields).
    // CreateInstance picks a constructor the same way (none: the parameterless chain). A binder raises
    // NotSupportedException, as do named parameters (the runtime keeps no parameter names); the
    // culture is not consulted, conversions being the invariant ones. Flags that ask for no operation,
    // or for both a get and a set, raise ArgumentException.
    Ref<Object> InvokeMember(Ref<String> name, Flags flags, Ref<Reflection::Binder> binder, Ref<Object> target,
                             RefArray<Object> args);
    Ref<Object> InvokeMember(Ref<String> name, Flags flags, Ref<Reflection::Binder> binder, Ref<Object> target,
                             RefArray<Object> args, Ref<scriptrt::Array<Reflection::ParameterModifier>> modifiers,
                             Ref<Globalization::CultureInfo> culture, RefArray<String> namedParameters);
    // The type of a handle; null for the default handle or one that names no class of this runtime.
    static Ref<Type> GetTypeFromHandle(RuntimeTypeHandle handle);
    RuntimeTypeHandle get_TypeHandle();

private:
    friend Type* scriptrt::ClassGetTypeObject(const scriptrt::ClassInfo*);
    const void* impl_; // the class record
};

class Attribute : public Object
{ // "System.Attribute"
    SCRIPT_CLASS(Attribute, Object);

public:
    // Same class and every instance field equal (Equals of the values); bodies in Attributes.cpp.
    bool Equals(scriptrt::Ref<Object> other) override;
    int32_t GetHashCode() override;
};

} // namespace System

namespace scriptrt
{
template<class T>
Ref<System::Type> typeof()
{
    return Ref<System::Type>(ClassGetTypeObject(T::Class()));
}
} // namespace scriptrt
