#pragma once
// Ref<T>: the one reference type of script-side code.
//
//   Ref<Unit> unit = Unit::New();          // managed object, collected when unreachable
//   if (unit) unit->Fire();                 // a null dereference raises the null-reference error
//   Ref<IDamageable> d = unit;              // interface references hold the object's start
//   if (auto ship = As<Ship>(unit)) ...     // Is<T>, As<T>, Cast<T>
//
// A Ref always holds the start of the object (never an interface subobject), so fields and
// the engine see what the runtime expects. Comparisons follow the script language's static
// types: Ref<String> compares contents, classes that declare `static bool ScriptIsAlive(const T*)`
// (the engine's object base) count a destroyed object as null, everything else compares identity.
#include <concepts>
#include <cstddef>
#include <type_traits>

namespace System
{
class Object;
class String;
class Type;
} // namespace System

namespace scriptrt
{

struct ClassInfo;

// The failure calls of script-side code. They do not return.
[[noreturn]] void RaiseNullReference();
[[noreturn]] void RaiseInvalidCast(const System::Object* object, const ClassInfo* target);

bool IsInstanceOf(const System::Object* object, const ClassInfo* klass);
// Address of the interface subobject `iface` of `object`, or null when the object does not implement it.
void* InterfaceSubobject(System::Object* object, const ClassInfo* iface);
bool StringEquals(const System::String* a, const System::String* b);

template<class T>
concept EngineNullable = requires(const T* t)
{
    {
        T::ScriptIsAlive(t)
        } -> std::same_as<bool>;
};

template<class T>
class Ref
{
public:
    using element_type = T;

    constexpr Ref() noexcept = default;
    constexpr Ref(std::nullptr_t) noexcept {}
    template<class U>
    requires std::is_convertible_v<U*, T*> Ref(U* u)
    noexcept : p_(ToObject(u)) {}
    // Every reference, interfaces included, converts to Ref<Object>.
    template<class U>
    requires(std::is_convertible_v<U*, T*> || std::is_same_v<T, System::Object>) Ref(const Ref<U>& other)
    noexcept : p_(other.object()) {}

    // The object start, whatever T is.
    System::Object* object() const noexcept { return p_; }

    T* get() const noexcept
    {
        if constexpr (std::is_base_of_v<System::Object, T>)
            return static_cast<T*>(p_);
        else
            return p_ ? static_cast<T*>(InterfaceSubobject(p_, T::Class())) : nullptr;
    }
    T* operator->() const
    {
        if (!p_)
            RaiseNullReference();
        return get();
    }
    T& operator*() const { return *operator->(); }

    // Element access for array references: arr[i] checks the index.
    template<class I>
    decltype(auto) operator[](I index) const requires requires(T& t)
    {
        t[index];
    }
    {
        return (*operator->())[index];
    }

    explicit operator bool() const noexcept
    {
        if constexpr (EngineNullable<T>)
            return p_ && T::ScriptIsAlive(get());
        else
            return p_ != nullptr;
    }

    // Identity, whatever the static type (object.ReferenceEquals).
    friend bool ReferenceEquals(const Ref& a, const Ref& b) noexcept { return a.p_ == b.p_; }

private:
    template<class U>
    static System::Object* ToObject(U* u) noexcept
    {
        if (!u)
            return nullptr;
        if constexpr (std::is_base_of_v<System::Object, U>)
            return static_cast<System::Object*>(const_cast<std::remove_cv_t<U>*>(u));
        else
            return u->q_object();
    }
    System::Object* p_ = nullptr;
};

template<class A, class B>
bool operator==(const Ref<A>& a, const Ref<B>& b)
{
    if constexpr (std::is_same_v<A, System::String> && std::is_same_v<B, System::String>)
    {
        return StringEquals(a.get(), b.get());
    }
    else if constexpr (EngineNullable<A> || EngineNullable<B>)
    {
        const bool aNull = !a, bNull = !b;
        if (aNull || bNull)
            return aNull && bNull;
        return a.object() == b.object();
    }
    else
    {
        return a.object() == b.object();
    }
}
template<class A>
bool operator==(const Ref<A>& a, std::nullptr_t)
{
    return !a;
}

// A Ref<T> over an object already known to be a T (no check).
template<class T>
Ref<T> FromObject(System::Object* object)
{
    if constexpr (std::is_base_of_v<System::Object, T>)
        return Ref<T>(static_cast<T*>(object));
    else
        return Ref<T>(object ? static_cast<T*>(InterfaceSubobject(object, T::Class())) : nullptr);
}

// Casts by runtime class.
template<class T, class U>
bool Is(const Ref<U>& r)
{
    return r.object() && IsInstanceOf(r.object(), T::Class());
}
template<class T, class U>
Ref<T> As(const Ref<U>& r)
{
    Ref<T> out;
    if (Is<T>(r))
        out = FromObject<T>(r.object());
    return out;
}
template<class T, class U>
Ref<T> Cast(const Ref<U>& r)
{
    if (r.object() && !IsInstanceOf(r.object(), T::Class()))
        RaiseInvalidCast(r.object(), T::Class());
    return FromObject<T>(r.object());
}

} // namespace scriptrt
