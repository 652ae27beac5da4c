#pragma once
// Ordering and equality in the core library: the interfaces IComparable, IComparable`1 (C++
// IComparable1), IEquatable`1, IEqualityComparer`1 and IComparer`1; the default comparers
// EqualityComparer`1 and Comparer`1; and, for C++ callers, the functions behind them.
//
//   auto same = EqualityComparer<Ref<Unit>>::get_Default();   // IEquatable<T>, else Object.Equals
//   same->Equals(a, b);                                       // null equals only null
//   Comparer<Ref<String>>::get_Default()->Compare(x, y);      // strings by the collation
//   scriptrt::DefaultCompare(1.5, NAN);                       // NaN sorts first, equal to itself
//
// A class takes part by deriving the interfaces, as the class library's do:
//   class Rank : public System::Object, public System::IComparable1<Ref<Rank>> { ... CompareTo(Ref<Rank>) ... };
// A value type (a plain struct) counts as IEquatable`1 / IComparable`1 when it has the member
// `bool Equals(T) const` / `int32_t CompareTo(T) const`.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "scriptrt/GenericClass.h"
#include "scriptrt/String.h"
#include "scriptrt/SystemBasics.h"

namespace scriptrt
{
// The generic definitions of this header (Comparers.cpp; IEquatable`1's is in SystemBasics).
const ClassInfo* IComparableDefinitionClass();
const ClassInfo* IEqualityComparerDefinitionClass();
const ClassInfo* IComparerDefinitionClass();
const ClassInfo* EqualityComparerDefinitionClass();
const ClassInfo* ComparerDefinitionClass();
const ClassInfo* ObjectEqualityComparerDefinitionClass();
const ClassInfo* ObjectComparerDefinitionClass();

// Comparer.Default over objects: the same object or both null is 0, null sorts first, strings
// compare by the collation, boxed numbers and enums by value (another type raises
// ArgumentException), then the first object's IComparable, then the second's; when neither
// implements it, ArgumentException.
int32_t CompareObjects(System::Object* a, System::Object* b);
[[noreturn]] void RaiseNotComparable();
} // namespace scriptrt

namespace System
{

class IComparable : public scriptrt::Interface
{ // "System.IComparable"
    SCRIPT_INTERFACE(IComparable);

public:
    // Negative, zero or positive; an object of another type raises ArgumentException.
    virtual int32_t CompareTo(scriptrt::Ref<Object> obj) = 0;
};

template<class T>
class IComparable1 : public scriptrt::Interface
{ // "System.IComparable`1"
public:
    using Self = IComparable1;
    SCRIPT_REFLECT_INTERFACE_TEMPLATE("System", "IComparable`1", &::scriptrt::IComparableDefinitionClass, (T),
                                      SCRIPT_METHOD(CompareTo));
    friend struct ::scriptrt::Reflect<IComparable1>;

public:
    virtual int32_t CompareTo(T other) = 0;
};

template<class T>
class IEquatable : public scriptrt::Interface
{ // "System.IEquatable`1"
public:
    using Self = IEquatable;
    SCRIPT_REFLECT_INTERFACE_TEMPLATE("System", "IEquatable`1", &::scriptrt::IEquatableDefinitionClass, (T),
                                      SCRIPT_METHOD(Equals));
    friend struct ::scriptrt::Reflect<IEquatable>;

public:
    virtual bool Equals(T other) = 0;
};

} // namespace System

namespace scriptrt
{

// The class library's hash codes (System.Int32.GetHashCode and friends); null is 0.
template<class T>
int32_t HashOf(const T& v)
{
    if constexpr (detail::IsRefT<T>::value)
    {
        return v.object() ? v.object()->GetHashCode() : 0;
    }
    else if constexpr (std::is_enum_v<T>)
    {
        return HashOf(static_cast<std::underlying_type_t<T>>(v));
    }
    else if constexpr (std::is_same_v<T, bool>)
    {
        return v ? 1 : 0;
    }
    else if constexpr (std::is_same_v<T, char16_t> || std::is_same_v<T, uint16_t>)
    {
        return int32_t(uint32_t(v) | (uint32_t(v) << 16));
    }
    else if constexpr (std::is_same_v<T, int16_t>)
    {
        return int32_t(uint32_t(uint16_t(v)) | (uint32_t(int32_t(v)) << 16));
    }
    else if constexpr (std::is_same_v<T, int8_t>)
    {
        return int32_t(v) ^ (int32_t(v) << 8);
    }
    else if constexpr (std::is_integral_v<T> && sizeof(T) <= 4)
    {
        return int32_t(v);
    }
    else if constexpr (std::is_integral_v<T>)
    {
        return int32_t(uint64_t(v)) ^ int32_t(uint64_t(v) >> 32);
    }
    else if constexpr (std::is_same_v<T, float>)
    {
        if (v == 0)
            return 0;
        int32_t bits;
        std::memcpy(&bits, &v, 4);
        return bits;
    }
    else if constexpr (std::is_same_v<T, double>)
    {
        if (v == 0)
            return 0;
        int64_t bits;
        std::memcpy(&bits, &v, 8);
        return int32_t(bits) ^ int32_t(bits >> 32);
    }
    else
    {
        const ClassInfo* k = ClassOf<T>();
        if (k->valueOps.hash)
            return k->valueOps.hash(k, &v);
        uint32_t h = 2166136261u; // FNV-1a over the bytes of a plain struct
        const auto* p = reinterpret_cast<const unsigned char*>(&v);
        for (size_t i = 0; i < sizeof(T); ++i)
            h = (h ^ p[i]) * 16777619u;
        return int32_t(h);
    }
}

// The class library's default equality (Object.Equals, ordinal strings, NaN equal to NaN).
template<class T>
bool EqualsOf(const T& a, const T& b)
{
    if constexpr (detail::IsRefT<T>::value)
    {
        if (a.object() == b.object())
            return true;
        if (!a.object() || !b.object())
            return false;
        return a.object()->Equals(Ref<System::Object>(b.object()));
    }
    else if constexpr (std::is_floating_point_v<T>)
    {
        return a == b || (std::isnan(a) && std::isnan(b));
    }
    else if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>)
    {
        return a == b;
    }
    else
    {
        const ClassInfo* k = ClassOf<T>();
        if (k->valueOps.equals)
            return k->valueOps.equals(k, &a, &b);
        return std::memcmp(&a, &b, sizeof(T)) == 0;
    }
}

// EqualityComparer<T>.Default.Equals: IEquatable<T> when T implements it, else Object.Equals
// (value types: their own equality); null equals null and nothing else.
template<class T>
bool DefaultEquals(const T& a, const T& b)
{
    if constexpr (detail::IsRefT<T>::value)
    {
        using X = typename T::element_type;
        if (!a.object())
            return !b.object();
        if (!b.object())
            return false;
        if constexpr (std::is_base_of_v<System::IEquatable<T>, X>)
            return static_cast<System::IEquatable<T>*>(a.get())->Equals(b);
        else
            return a.object()->Equals(Ref<System::Object>(b.object()));
    }
    else if constexpr (std::is_class_v<T> && requires(const T& x) {
                           {
                               x.Equals(x)
                               } -> std::convertible_to<bool>;
                       })
    {
        return a.Equals(b);
    }
    else
    {
        return EqualsOf(a, b);
    }
}

// EqualityComparer<T>.Default.GetHashCode: null is 0.
template<class T>
int32_t DefaultHash(const T& v)
{
    return HashOf(v);
}

// Comparer<T>.Default.Compare: numbers by value (NaN first and equal to NaN), strings by the
// collation, IComparable<T> when T implements it (null first), else CompareObjects. A value type
// without CompareTo raises ArgumentException, as one without IComparable does there.
template<class T>
int32_t DefaultCompare(const T& a, const T& b)
{
    if constexpr (std::is_enum_v<T>)
    {
        return DefaultCompare(static_cast<std::underlying_type_t<T>>(a), static_cast<std::underlying_type_t<T>>(b));
    }
    else if constexpr (std::is_floating_point_v<T>)
    {
        if (a < b)
            return -1;
        if (a > b)
            return 1;
        if (a == b)
            return 0;
        if (std::isnan(a))
            return std::isnan(b) ? 0 : -1;
        return 1;
    }
    else if constexpr (std::is_arithmetic_v<T>)
    {
        return a < b ? -1 : b < a ? 1 : 0;
    }
    else if constexpr (std::is_same_v<T, Ref<System::String>>)
    {
        return System::String::Compare(a, b);
    }
    else if constexpr (detail::IsRefT<T>::value)
    {
        using X = typename T::element_type;
        if constexpr (std::is_base_of_v<System::IComparable1<T>, X>)
        {
            if (!a.object())
                return b.object() ? -1 : 0;
            if (!b.object())
                return 1;
            return static_cast<System::IComparable1<T>*>(a.get())->CompareTo(b);
        }
        else
        {
            return CompareObjects(a.object(), b.object());
        }
    }
    else if constexpr (requires(const T& x) {
                           {
                               x.CompareTo(x)
                               } -> std::convertible_to<int32_t>;
                       })
    {
        return a.CompareTo(b);
    }
    else
    {
        RaiseNotComparable();
    }
}

} // namespace scriptrt

namespace System::Collections::Generic
{

using scriptrt::Ref;

template<class T>
class IEqualityComparer : public scriptrt::Interface
{ // "IEqualityComparer`1"
public:
    using Self = IEqualityComparer;
    SCRIPT_REFLECT_INTERFACE_TEMPLATE("System.Collections.Generic", "IEqualityComparer`1",
                                      &::scriptrt::IEqualityComparerDefinitionClass, (T), SCRIPT_METHOD(Equals),
                                      SCRIPT_METHOD(GetHashCode));
    friend struct ::scriptrt::Reflect<IEqualityComparer>;

public:
    virtual bool Equals(T x, T y) = 0;
    virtual int32_t GetHashCode(T obj) = 0;
};

template<class T>
class IComparer : public scriptrt::Interface
{ // "IComparer`1"
public:
    using Self = IComparer;
    SCRIPT_REFLECT_INTERFACE_TEMPLATE("System.Collections.Generic", "IComparer`1",
                                      &::scriptrt::IComparerDefinitionClass, (T), SCRIPT_METHOD(Compare));
    friend struct ::scriptrt::Reflect<IComparer>;

public:
    virtual int32_t Compare(T x, T y) = 0;
};

// The base of equality comparers; get_Default is the one DefaultEquals and DefaultHash describe.
template<class T>
class EqualityComparer : public System::Object, public IEqualityComparer<T>
{
    SCRIPT_CLASS_TEMPLATE(EqualityComparer, System::Object);
    SCRIPT_REFLECT_TEMPLATE("System.Collections.Generic", "EqualityComparer`1",
                            &::scriptrt::EqualityComparerDefinitionClass, (T), SCRIPT_PROPERTY(Default),
                            SCRIPT_METHOD_SIG(Equals, bool(T, T)), SCRIPT_METHOD_SIG(GetHashCode, int32_t(T)),
                            SCRIPT_IMPLEMENTS(IEqualityComparer<T>));

public:
    static Ref<EqualityComparer> get_Default();
    bool Equals(T x, T y) override = 0;
    int32_t GetHashCode(T obj) override = 0;
};

template<class T>
class ObjectEqualityComparer final : public EqualityComparer<T>
{
    SCRIPT_CLASS_TEMPLATE(ObjectEqualityComparer, EqualityComparer<T>);
    SCRIPT_REFLECT_TEMPLATE("System.Collections.Generic", "ObjectEqualityComparer`1",
                            &::scriptrt::ObjectEqualityComparerDefinitionClass, (T),
                            SCRIPT_METHOD_SIG(Equals, bool(T, T)), SCRIPT_METHOD_SIG(GetHashCode, int32_t(T)));

public:
    bool Equals(T x, T y) override { return scriptrt::DefaultEquals(x, y); }
    int32_t GetHashCode(T obj) override { return scriptrt::DefaultHash(obj); }
};

template<class T>
Ref<EqualityComparer<T>> EqualityComparer<T>::get_Default()
{
    // One per closed type, held by this static (which the collector scans).
    static const Ref<EqualityComparer<T>> instance = scriptrt::New<ObjectEqualityComparer<T>>();
    return instance;
}

// The base of comparers; get_Default is the one DefaultCompare describes.
template<class T>
class Comparer : public System::Object, public IComparer<T>
{
    SCRIPT_CLASS_TEMPLATE(Comparer, System::Object);
    SCRIPT_REFLECT_TEMPLATE("System.Collections.Generic", "Comparer`1", &::scriptrt::ComparerDefinitionClass, (T),
                            SCRIPT_PROPERTY(Default), SCRIPT_METHOD(Compare), SCRIPT_IMPLEMENTS(IComparer<T>));

public:
    static Ref<Comparer> get_Default();
    int32_t Compare(T x, T y) override = 0;
};

template<class T>
class ObjectComparer final : public Comparer<T>
{
    SCRIPT_CLASS_TEMPLATE(ObjectComparer, Comparer<T>);
    SCRIPT_REFLECT_TEMPLATE("System.Collections.Generic", "ObjectComparer`1",
                            &::scriptrt::ObjectComparerDefinitionClass, (T), SCRIPT_METHOD(Compare));

public:
    int32_t Compare(T x, T y) override { return scriptrt::DefaultCompare(x, y); }
};

template<class T>
Ref<Comparer<T>> Comparer<T>::get_Default()
{
    static const Ref<Comparer<T>> instance = scriptrt::New<ObjectComparer<T>>();
    return instance;
}

} // namespace System::Collections::Generic
