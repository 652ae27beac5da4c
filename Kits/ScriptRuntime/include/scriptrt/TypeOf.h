#pragma once
// The runtime class and type of a C++ type, as fields, parameters and arrays name them.
//
//   ClassOf<int32_t>()            -> System.Int32          TypeOf<int32_t>()->code == kTypeI4
//   ClassOf<Ref<Unit>>()          -> Game.Unit             TypeOf<Ref<Unit>>()->code == kTypeClass
//   TypeOf<Ref<Array<float>>>()   -> System.Single[]       code kTypeSzArray
//   TypeOf<Vector3&>()            -> by-reference QuellinEngine.Vector3
//
// C++ `char` is refused (use char16_t for System.Char, int8_t/uint8_t for bytes).
#include <cstdint>
#include <type_traits>

#include "scriptrt/Class.h"
#include "scriptrt/Enum.h"
#include "scriptrt/Ref.h"

namespace scriptrt
{

template<class T>
class Array;
template<class T>
class Array2;
template<class T>
class Array3;

namespace detail
{
template<class T>
struct IsRef : std::false_type
{
};
template<class T>
struct IsRef<Ref<T>> : std::true_type
{
    using Target = T;
};
template<class T>
struct ArrayRank
{
    static constexpr int rank = 0;
};
template<class T>
struct ArrayRank<Array<T>>
{
    static constexpr int rank = 1;
    using Element = T;
};
template<class T>
struct ArrayRank<Array2<T>>
{
    static constexpr int rank = 2;
    using Element = T;
};
template<class T>
struct ArrayRank<Array3<T>>
{
    static constexpr int rank = 3;
    using Element = T;
};
template<class T>
concept HasScriptClass = requires
{
    {
        T::Class()
        } -> std::same_as<const ClassInfo*>;
};
template<class T>
concept IsScriptEnum = std::is_enum_v<T> && requires(T* p)
{
    {
        ScriptClassOf(p)
        } -> std::same_as<const ClassInfo*>;
};
template<class>
inline constexpr bool kAlwaysFalse = false;
} // namespace detail

template<class T>
const ClassInfo* ClassOf()
{
    using U = std::remove_cv_t<T>;
    if constexpr (std::is_same_v<U, bool>)
        return Core().boolean;
    else if constexpr (std::is_same_v<U, char>)
        static_assert(detail::kAlwaysFalse<T>, "C++ char has no script type: use char16_t, int8_t or uint8_t");
    else if constexpr (std::is_same_v<U, char16_t>)
        return Core().charClass;
    else if constexpr (std::is_same_v<U, int8_t>)
        return Core().sbyte;
    else if constexpr (std::is_same_v<U, uint8_t>)
        return Core().byte;
    else if constexpr (std::is_same_v<U, int16_t>)
        return Core().int16;
    else if constexpr (std::is_same_v<U, uint16_t>)
        return Core().uint16;
    else if constexpr (std::is_same_v<U, int32_t>)
        return Core().int32;
    else if constexpr (std::is_same_v<U, uint32_t>)
        return Core().uint32;
    else if constexpr (std::is_same_v<U, long> || std::is_same_v<U, long long>)
        return Core().int64;
    else if constexpr (std::is_same_v<U, unsigned long> || std::is_same_v<U, unsigned long long>)
        return Core().uint64;
    else if constexpr (std::is_same_v<U, float>)
        return Core().single;
    else if constexpr (std::is_same_v<U, double>)
        return Core().doubleClass;
    else if constexpr (std::is_same_v<U, void>)
        return Core().voidClass;
    else if constexpr (std::is_same_v<U, void*> || std::is_same_v<U, const void*>)
        return Core().intPtr;
    else if constexpr (detail::IsRef<U>::value)
    {
        using X = typename detail::IsRef<U>::Target;
        if constexpr (detail::ArrayRank<X>::rank > 0)
            return ArrayClassGet(ClassOf<typename detail::ArrayRank<X>::Element>(), detail::ArrayRank<X>::rank);
        else
            return X::Class();
    }
    else if constexpr (detail::IsScriptEnum<U>)
        return ScriptClassOf(static_cast<U*>(nullptr));
    else if constexpr (detail::HasScriptClass<U>)
        return U::Class();
    else
        static_assert(detail::kAlwaysFalse<T>,
                      "this C++ type has no script class (missing SCRIPT_STRUCT or SCRIPT_ENUM?)");
}

template<class T>
const TypeInfo* TypeOf()
{
    if constexpr (std::is_reference_v<T>)
        return &ClassOf<std::remove_cvref_t<T>>()->byRefType;
    else if constexpr (std::is_pointer_v<T> && !std::is_void_v<std::remove_pointer_t<T>>)
        return &ClassOf<std::remove_cv_t<std::remove_pointer_t<T>>>()->byRefType;
    else
        return &ClassOf<T>()->type;
}

} // namespace scriptrt
