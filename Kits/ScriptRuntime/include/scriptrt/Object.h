#pragma once
// Managed objects are C++ objects: word 0 is the C++ vtable pointer, word 1 the runtime class,
// fields follow from offset 16.
//
//   // Unit.h
//   class Unit : public System::Object {
//     SCRIPT_CLASS(Unit, System::Object);
//   public:
//     int32_t hitPoints = 100;              // plain-value default initialisers are fine
//     Ref<String> name;
//     void ctor() { hitPoints = 10; }       // the managed constructor (runs root to leaf)
//     void ctor(Ref<String> n) { scriptrt::RunBaseConstructors<Unit>(this); name = n; }
//   };
//   // Unit.cpp
//   SCRIPT_REFLECT(Unit, "Game", SCRIPT_FIELD(hitPoints), SCRIPT_FIELD(name), SCRIPT_METHOD(Fire));
//
//   Ref<Unit> a = scriptrt::New<Unit>();        // allocate without constructor (fields zero)
//   Ref<Unit> b = Unit::New("Kestrel"_s);       // allocate and run ctor(args...)
//
// C++ constructors only zero the object; script objects live on the collected heap only.
// Value types use SCRIPT_STRUCT, interfaces SCRIPT_INTERFACE (data-free abstract classes that
// derive scriptrt::Interface and come after the Object-derived base in a base list).
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

#include "scriptrt/Ref.h"

namespace scriptrt
{

struct ClassInfo;
class ClassBuilder;
template<class T>
struct Reflect
{
    static void Build(ClassBuilder& builder);       // written by SCRIPT_REFLECT
    static void AutoMembers(ClassBuilder& builder); // engine callbacks and `ctor`, see Reflect.h
};

// Collected, scanned or atomic memory for an instance of `klass` of `size` bytes; registers the
// class's finaliser. Null (with a log line) when the calling thread is not attached.
void* AllocInstance(const ClassInfo* klass, size_t size);
// Runs the registered parameterless `ctor`s of the object's class chain, root to leaf, up to and
// including `upTo` (null: the object's own class).
void RunConstructors(System::Object* object, const ClassInfo* upTo = nullptr);

// Grants the runtime access to protected constructors, `klass_` and `ctor`s.
struct Access
{
    template<class T>
    static T* Construct(void* memory)
    {
        return ::new (memory) T();
    }
    static void SetClass(System::Object* o, const ClassInfo* k);
    template<class T, class... A>
    static void Ctor(T* t, A&&... a)
    {
        t->ctor(std::forward<A>(a)...);
    }
};

} // namespace scriptrt

namespace System
{

class Object
{ // "System.Object"
public:
    using Self = Object;
    static scriptrt::ClassInfo s_scriptClass;
    static const scriptrt::ClassInfo* Class() { return &s_scriptClass; }

    virtual scriptrt::Ref<String> ToString();
    virtual bool Equals(scriptrt::Ref<Object> other);
    virtual int32_t GetHashCode();
    virtual void Finalize() {}
    // Final overrider for interface bases: the object's start.
    virtual Object* q_object() { return this; }

    const scriptrt::ClassInfo* GetClassInfo() const { return klass_; }
    scriptrt::Ref<Type> GetType();

protected:
    Object() = default; // not user-provided: value-initialisation zeroes the fields
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

private:
    friend struct scriptrt::Access;
    const scriptrt::ClassInfo* klass_; // header word 1
};

} // namespace System

namespace scriptrt
{

inline void Access::SetClass(System::Object* o, const ClassInfo* k)
{
    o->klass_ = k;
}

// Base of every script interface: data free, reached through the object's class table.
class Interface
{
public:
    virtual System::Object* q_object() = 0;

protected:
    Interface() = default;
    Interface(const Interface&) = default;
};

// "Allocate without constructor": zeroed fields, default member initialisers, class set.
template<class T>
Ref<T> New()
{
    static_assert(std::is_same_v<typename T::Self, T>, "the class lacks its SCRIPT_CLASS declaration");
    static_assert(std::is_trivially_destructible_v<T>,
                  "script classes must be trivially destructible: no std:: containers or strings as fields");
    static_assert(std::is_base_of_v<System::Object, T>, "New<T> makes script classes; use Box for values");
    void* memory = AllocInstance(T::Class(), sizeof(T));
    if (!memory)
        return nullptr;
    T* t = Access::Construct<T>(memory);
    Access::SetClass(t, T::Class());
    return Ref<T>(t);
}

// New plus the managed constructor: the parameterless chain, or `ctor(args...)`.
template<class T, class... A>
Ref<T> Make(A&&... args)
{
    Ref<T> r = New<T>();
    if (!r.object())
        return r;
    if constexpr (sizeof...(A) == 0)
        RunConstructors(r.object());
    else
        Access::Ctor(r.get(), std::forward<A>(args)...);
    return r;
}

// For `ctor(args...)`: runs the parameterless constructors of T's base classes.
template<class T>
void RunBaseConstructors(T* self)
{
    RunConstructors(self, T::Base::Class());
}

} // namespace scriptrt

// The members every script class declares, with or without a class record of its own (class
// templates get theirs per closed type). Leaves access public.
#define SCRIPTRT_CLASS_MEMBERS(T, B)                        \
public:                                                     \
    using Self = T;                                         \
    using Base = B;                                         \
    template<class... A>                                    \
    static ::scriptrt::Ref<T> New(A&&... a)                 \
    {                                                       \
        return ::scriptrt::Make<T>(static_cast<A&&>(a)...); \
    }                                                       \
    ::System::Object* q_object() override                   \
    {                                                       \
        return this;                                        \
    }                                                       \
                                                            \
protected:                                                  \
    T() = default;                                          \
                                                            \
private:                                                    \
    friend struct ::scriptrt::Access;                       \
    friend struct ::scriptrt::Reflect<T>;                   \
                                                            \
public:

// Declares a script class. Place first in the class body; access afterwards is private.
#define SCRIPT_CLASS(T, B)                      \
    SCRIPTRT_CLASS_MEMBERS(T, B)                \
    static ::scriptrt::ClassInfo s_scriptClass; \
    static const ::scriptrt::ClassInfo* Class() \
    {                                           \
        return &s_scriptClass;                  \
    }                                           \
                                                \
private:                                        \
    static_assert(true)

// Declares a value type: a plain struct, copied by value, trivially copyable.
#define SCRIPT_STRUCT(T)                        \
    using Self = T;                             \
    static ::scriptrt::ClassInfo s_scriptClass; \
    static const ::scriptrt::ClassInfo* Class() \
    {                                           \
        return &s_scriptClass;                  \
    }                                           \
    friend struct ::scriptrt::Reflect<T>

// Declares a script interface (class I : public scriptrt::Interface, or another interface).
#define SCRIPT_INTERFACE(I)                     \
public:                                         \
    using Self = I;                             \
    static ::scriptrt::ClassInfo s_scriptClass; \
    static const ::scriptrt::ClassInfo* Class() \
    {                                           \
        return &s_scriptClass;                  \
    }                                           \
                                                \
private:                                        \
    friend struct ::scriptrt::Reflect<I>
