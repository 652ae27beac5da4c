#pragma once
// Core library classes that have C++ bodies beside Object, String and Array.
//
//   Ref<System::Type> t = scriptrt::typeof<Unit>();      // the Type object of a class
//   t->get_FullName();                                   // "Game.Unit"
#include "scriptrt/Class.h"
#include "scriptrt/Object.h"

namespace System
{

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

private:
    friend Type* scriptrt::ClassGetTypeObject(const scriptrt::ClassInfo*);
    const void* impl_; // the class record
};

class Attribute : public Object
{ // "System.Attribute"
    SCRIPT_CLASS(Attribute, Object);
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
