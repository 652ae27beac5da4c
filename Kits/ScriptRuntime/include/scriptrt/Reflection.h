#pragma once
// The managed reflection API: member objects over the runtime's records, binding flags, Activator.
// Member objects are made once per record and never collected, so two lookups of the same member
// give the same object and delegates can keep them.
//
//   Ref<Type> t = System::Type::GetType("Game.Turret, Assembly-CSharp"_s);
//   Ref<Reflection::MethodInfo> m = t->GetMethod("Fire"_s, BindingFlags(52), types);  // exact parameter types
//   m->Invoke(turret, args);                          // int widens to float; null gives the default
//   Ref<Object> o = System::Activator::CreateInstance(t);                          // constructors root to leaf
#include <cstdint>

#include "scriptrt/Array.h"
#include "scriptrt/Class.h"
#include "scriptrt/Corlib.h"
#include "scriptrt/Exception.h"
#include "scriptrt/Object.h"

namespace scriptrt
{
struct ReflectionAccess;
}

namespace System::Reflection
{

enum class BindingFlags : int32_t
{
    Default = 0,
    IgnoreCase = 1,
    DeclaredOnly = 2,
    Instance = 4,
    Static = 8,
    Public = 16,
    NonPublic = 32,
    FlattenHierarchy = 64,
    InvokeMethod = 256,
    CreateInstance = 512,
    GetField = 1024,
    SetField = 2048,
    GetProperty = 4096,
    SetProperty = 8192,
};
enum class MemberTypes : int32_t; // ReflectionEnums.h
inline BindingFlags operator|(BindingFlags a, BindingFlags b)
{
    return BindingFlags(int32_t(a) | int32_t(b));
}

class MemberInfo : public Object
{ // "System.Reflection.MemberInfo"
    SCRIPT_CLASS(MemberInfo, Object);

public:
    virtual scriptrt::Ref<String> get_Name();
    virtual scriptrt::Ref<Type> get_DeclaringType();
    // Every attribute of the member; with `inherit`, also those of the classes (or overridden
    // methods) above it, except a class of attribute already found lower down.
    scriptrt::Ref<scriptrt::Array<scriptrt::Ref<Object>>> GetCustomAttributes(bool inherit);
    scriptrt::Ref<scriptrt::Array<scriptrt::Ref<Object>>> GetCustomAttributes(scriptrt::Ref<Type> attributeType,
                                                                              bool inherit);
    bool IsDefined(scriptrt::Ref<Type> attributeType, bool inherit);
    // Method (Constructor for a constructor), Field or Property.
    MemberTypes get_MemberType();
    scriptrt::Ref<String> ToString() override;

protected:
    // The attribute list of this member and, for `inherit`, the next one up (null at the top).
    virtual const scriptrt::Span<scriptrt::AttributeEntry>* Attributes(int level);
};

class ParameterInfo;
class Binder;
struct ParameterModifier;

// A method or a constructor. The runtime has no class of its own for constructors: they are
// methods named "ctor" (".ctor" in the core library), made as MethodInfo objects whose MemberType
// is Constructor.
class MethodBase : public MemberInfo
{ // "System.Reflection.MethodBase"
    SCRIPT_CLASS(MethodBase, MemberInfo);

public:
    const scriptrt::MethodInfo* Record() const { return static_cast<const scriptrt::MethodInfo*>(record_); }
    scriptrt::Ref<String> get_Name() override;
    scriptrt::Ref<Type> get_DeclaringType() override;
    bool get_IsStatic();
    bool get_IsPublic();
    bool get_IsPrivate();
    bool get_IsConstructor();
    bool get_IsGenericMethodDefinition();
    // One object per parameter, made once; a new array each call. The runtime keeps no parameter
    // names, so their Name is null.
    scriptrt::Ref<scriptrt::Array<scriptrt::Ref<ParameterInfo>>> GetParameters();
    // Boxed arguments, widened as the class library does (null gives a value type's default). Too
    // few or too many raise TargetParameterCountException, an argument of another type
    // ArgumentException, a missing or foreign target of an instance method (or of a constructor,
    // which runs on that object) TargetException. The method's own exception is not wrapped.
    scriptrt::Ref<Object> Invoke(scriptrt::Ref<Object> target,
                                 scriptrt::Ref<scriptrt::Array<scriptrt::Ref<Object>>> parameters);
    bool Equals(scriptrt::Ref<Object> other) override;
    int32_t GetHashCode() override;

protected:
    const scriptrt::Span<scriptrt::AttributeEntry>* Attributes(int level) override;

private:
    friend struct scriptrt::ReflectionAccess;
    const void* record_;
};

class MethodInfo : public MethodBase
{ // "System.Reflection.MethodInfo"
    SCRIPT_CLASS(MethodInfo, MethodBase);

public:
    scriptrt::Ref<Type> get_ReturnType();
    // The parameter types, in order.
    scriptrt::Ref<scriptrt::Array<scriptrt::Ref<Type>>> GetParameterTypes();
    scriptrt::Ref<String> ToString() override;
};

// A parameter of a method: its type and position. By-reference parameters give the type they
// refer to (the runtime has no separate by-reference types).
class ParameterInfo : public Object
{ // "System.Reflection.ParameterInfo"
    SCRIPT_CLASS(ParameterInfo, Object);

public:
    scriptrt::Ref<Type> get_ParameterType();
    // Always null: the runtime's method records carry parameter types only.
    scriptrt::Ref<String> get_Name();
    int32_t get_Position();
    bool get_IsOut();
    scriptrt::Ref<MemberInfo> get_Member();
    // The parameter type's full name ("System.Int32", "System.Int32&").
    scriptrt::Ref<String> ToString() override;

private:
    friend struct scriptrt::ReflectionAccess;
    const void* method_;
    int32_t position_;
};

// Which arguments pass by reference, for binders that care; the runtime's own lookups ignore it.
struct ParameterModifier
{ // "System.Reflection.ParameterModifier"
    SCRIPT_STRUCT(ParameterModifier);
    scriptrt::Ref<scriptrt::Array<bool>> _byRef;

    // ArgumentException for a count of 0 or less.
    void ctor(int32_t parameterCount);
    bool get_Item(int32_t index);
    void set_Item(int32_t index, bool value);
};

// A choice among overloads, supplied by the caller. Type.GetMethod hands a binder the methods of
// the name, binding flags and parameter count asked for, and returns what SelectMethod picks.
// Type.InvokeMember takes no binder (NotSupportedException): its own overload choice is the
// class library's default one.
class Binder : public Object
{ // "System.Reflection.Binder"
    SCRIPT_CLASS(Binder, Object);

public:
    virtual scriptrt::Ref<MethodBase> SelectMethod(BindingFlags bindingAttr,
                                                   scriptrt::Ref<scriptrt::Array<scriptrt::Ref<MethodBase>>> match,
                                                   scriptrt::Ref<scriptrt::Array<scriptrt::Ref<Type>>> types,
                                                   scriptrt::Ref<scriptrt::Array<ParameterModifier>> modifiers) = 0;
};

class FieldInfo : public MemberInfo
{ // "System.Reflection.FieldInfo"
    SCRIPT_CLASS(FieldInfo, MemberInfo);

public:
    const scriptrt::FieldInfo* Record() const { return static_cast<const scriptrt::FieldInfo*>(record_); }
    scriptrt::Ref<String> get_Name() override;
    scriptrt::Ref<Type> get_DeclaringType() override;
    scriptrt::Ref<Type> get_FieldType();
    bool get_IsStatic();
    bool get_IsPublic();
    bool get_IsPrivate();
    bool get_IsNotSerialized();
    // Value types come boxed; `target` is ignored for static fields.
    scriptrt::Ref<Object> GetValue(scriptrt::Ref<Object> target);
    // Null stores the default; a box widens; a value of another type raises ArgumentException.
    void SetValue(scriptrt::Ref<Object> target, scriptrt::Ref<Object> value);

protected:
    const scriptrt::Span<scriptrt::AttributeEntry>* Attributes(int level) override;

private:
    friend struct scriptrt::ReflectionAccess;
    const void* record_;
};

class PropertyInfo : public MemberInfo
{ // "System.Reflection.PropertyInfo"
    SCRIPT_CLASS(PropertyInfo, MemberInfo);

public:
    const scriptrt::PropertyInfo* Record() const { return static_cast<const scriptrt::PropertyInfo*>(record_); }
    scriptrt::Ref<String> get_Name() override;
    scriptrt::Ref<Type> get_DeclaringType() override;
    scriptrt::Ref<Type> get_PropertyType();
    bool get_CanRead();
    bool get_CanWrite();
    scriptrt::Ref<MethodInfo> GetGetMethod();
    scriptrt::Ref<MethodInfo> GetSetMethod();
    scriptrt::Ref<Object> GetValue(scriptrt::Ref<Object> target,
                                   scriptrt::Ref<scriptrt::Array<scriptrt::Ref<Object>>> index);
    void SetValue(scriptrt::Ref<Object> target, scriptrt::Ref<Object> value,
                  scriptrt::Ref<scriptrt::Array<scriptrt::Ref<Object>>> index);

private:
    friend struct scriptrt::ReflectionAccess;
    const void* record_;
};

class AssemblyName : public Object
{ // "System.Reflection.AssemblyName"
    SCRIPT_CLASS(AssemblyName, Object);

public:
    // The simple name ("mscorlib", "Assembly-CSharp").
    scriptrt::Ref<String> get_Name();
    // "Name, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null".
    scriptrt::Ref<String> get_FullName();
    scriptrt::Ref<String> ToString() override;

private:
    friend struct scriptrt::ReflectionAccess;
    const void* record_; // the image
};

// One object per image, never collected, so assemblies compare by identity.
class Assembly : public Object
{ // "System.Reflection.Assembly"
    SCRIPT_CLASS(Assembly, Object);

public:
    const scriptrt::Image* Record() const { return static_cast<const scriptrt::Image*>(record_); }
    scriptrt::Ref<String> get_FullName();
    // A new name object each call, as the class library hands out.
    scriptrt::Ref<AssemblyName> GetName();
    using Object::GetType;
    // A type of this assembly by full name ("Ns.Outer+Inner"); null when there is none.
    scriptrt::Ref<Type> GetType(scriptrt::Ref<String> name);
    // As above; with `throwOnError` a missing type raises TypeLoadException.
    scriptrt::Ref<Type> GetType(scriptrt::Ref<String> name, bool throwOnError);
    // Every type the assembly defines (nested ones included, constructed generics and arrays
    // not), in registration order.
    scriptrt::Ref<scriptrt::Array<scriptrt::Ref<Type>>> GetTypes();
    scriptrt::Ref<String> ToString() override;

private:
    friend struct scriptrt::ReflectionAccess;
    const void* record_; // the image
};

SCRIPTRT_SYSTEM_EXCEPTION(AmbiguousMatchException, SystemException);
SCRIPTRT_SYSTEM_EXCEPTION(TargetParameterCountException, SystemException);
SCRIPTRT_SYSTEM_EXCEPTION(TargetException, SystemException);

} // namespace System::Reflection

namespace System
{

class Activator : public Object
{ // "System.Activator"
    SCRIPT_CLASS(Activator, Object);

public:
    // A new instance with its parameterless constructors run root to leaf; value types give their
    // default. An interface, abstract class, array or class without a constructor raises
    // MissingMethodException.
    static scriptrt::Ref<Object> CreateInstance(scriptrt::Ref<Type> type);
};

// The class library's static enum operations. System.Enum itself is the runtime's record; this
// C++ class only carries its static methods.
class Enum
{
public:
    // "A, B" ORs the named values; a leading digit, '-' or '+' reads a number of the underlying
    // type (OverflowException beyond its range); an unknown, empty or blank part raises
    // ArgumentException.
    static scriptrt::Ref<Object> Parse(scriptrt::Ref<Type> enumType, scriptrt::Ref<String> value);
    static scriptrt::Ref<Object> Parse(scriptrt::Ref<Type> enumType, scriptrt::Ref<String> value, bool ignoreCase);
    // In value order (unsigned), as an array of the enum type.
    static scriptrt::Ref<Array> GetValues(scriptrt::Ref<Type> enumType);
    static scriptrt::Ref<scriptrt::Array<scriptrt::Ref<String>>> GetNames(scriptrt::Ref<Type> enumType);
    static scriptrt::Ref<String> GetName(scriptrt::Ref<Type> enumType, scriptrt::Ref<Object> value);
    // A name (string) or a number (box of the enum or an integer type).
    static bool IsDefined(scriptrt::Ref<Type> enumType, scriptrt::Ref<Object> value);
    static scriptrt::Ref<Object> ToObject(scriptrt::Ref<Type> enumType, int64_t value);
    static scriptrt::Ref<Type> GetUnderlyingType(scriptrt::Ref<Type> enumType);
};

} // namespace System

namespace System::Diagnostics
{

class StackFrame : public Object
{ // "System.Diagnostics.StackFrame"
    SCRIPT_CLASS(StackFrame, Object);

public:
    // Null for an exception's throw site, which is native code rather than a script method.
    scriptrt::Ref<Reflection::MethodInfo> GetMethod();
    // Script method frames carry no source position (null and 0, as a build without symbols); a
    // throw site has the file and line of the throw when file information was asked for.
    scriptrt::Ref<String> GetFileName() { return file_; }
    int32_t GetFileLineNumber() { return line_; }
    scriptrt::Ref<String> ToString() override;

private:
    friend class StackTrace;
    const void* method_;
    intptr_t function_; // the throw site's function text (a static string), else 0
    scriptrt::Ref<String> file_;
    int32_t line_;
};

class StackTrace : public Object
{ // "System.Diagnostics.StackTrace"
    SCRIPT_CLASS(StackTrace, Object);

public:
    // The calling thread's script frames (entries from native code into script methods), innermost
    // first; `skipFrames` leaves out that many of the innermost.
    void ctor() { ctor(0); }
    void ctor(int32_t skipFrames);
    // Live frames carry their methods only: there is no file information to ask for.
    void ctor(int32_t skipFrames, bool /*needFileInfo*/) { ctor(skipFrames); }
    // The frames recorded when `e` was thrown: its throw site, then the script frames that were
    // active, innermost first. An exception never thrown has no frames; a null one raises
    // ArgumentNullException.
    void ctor(scriptrt::Ref<Exception> e) { ctor(e, 0, false); }
    void ctor(scriptrt::Ref<Exception> e, bool needFileInfo) { ctor(e, 0, needFileInfo); }
    void ctor(scriptrt::Ref<Exception> e, int32_t skipFrames, bool needFileInfo);
    int32_t get_FrameCount();
    scriptrt::Ref<StackFrame> GetFrame(int32_t index); // null out of range
    scriptrt::Ref<scriptrt::Array<scriptrt::Ref<StackFrame>>> GetFrames();
    // One "  at Ns.Class.Method (Types)" line per frame.
    scriptrt::Ref<String> ToString() override;

private:
    scriptrt::Ref<scriptrt::Array<scriptrt::Ref<StackFrame>>> frames_;
};

} // namespace System::Diagnostics

namespace scriptrt
{

// The single member objects of the records (null for null).
Ref<System::Reflection::MethodInfo> MethodObject(const MethodInfo* method);
Ref<System::Reflection::FieldInfo> FieldObject(const FieldInfo* field);
Ref<System::Reflection::PropertyInfo> PropertyObject(const PropertyInfo* property);
Ref<System::Reflection::Assembly> AssemblyObject(const Image* image);

// A class by type name: "Ns.Name" (nested classes with '+' or '/'), optionally followed by
// ", Assembly" and any of ", Version=...", ", Culture=...", ", PublicKeyToken=...". Without an
// assembly every image is searched, the core library first. Null for a malformed or unknown name.
const ClassInfo* ClassFromTypeName(const char* text, size_t length);

// Method search with managed binding flags (Instance 4, Static 8, Public 16, NonPublic 32,
// DeclaredOnly 2, FlattenHierarchy 64): the class's own methods first, then each base's, where a
// base's private methods and (without FlattenHierarchy) static methods are not visible. With
// `types` the parameter types must match exactly; `typeCount` -1 accepts any parameters.
const MethodInfo* FindMethodByBinding(const ClassInfo* klass, const char* name, int32_t bindingFlags,
                                      const ClassInfo* const* types, int32_t typeCount);

} // namespace scriptrt
