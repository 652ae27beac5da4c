#pragma once
// Script enums: a C++ enum plus SCRIPT_ENUM after it, at namespace scope, in the header.
//
//   enum class Stance : int32_t { Idle, Attack = 4 };
//   SCRIPT_ENUM(Stance, "Game", Idle, Attack);          // managed "Game.Stance"
//   SCRIPT_NESTED_ENUM(Fleet, Order, Hold, Advance);     // enum Order declared inside class Fleet
//
// The enum's class is built on first use (or at start-up) and found by ScriptClassOf(X*).
#include <cstdint>
#include <type_traits>

#include "scriptrt/Class.h"

#ifndef SCRIPTRT_IMAGE
#define SCRIPTRT_IMAGE "Assembly-CSharp.dll"
#endif

namespace scriptrt
{

using TypeGetter = const TypeInfo* (*)();
using ClassGetter = const ClassInfo* (*)();
template<class T>
const TypeInfo* TypeOf();

namespace detail
{
const ClassInfo* BuildEnum(ClassInfo* storage, const char* nameSpace, const char* name, const char* enumerators,
                           const int64_t* values, int count, TypeGetter underlying, ClassGetter declaring,
                           const char* image);
struct EnumRegistrar
{
    EnumRegistrar(const ClassInfo* (*get)());
    const ClassInfo* (*get)();
    EnumRegistrar* next;
};

} // namespace detail
} // namespace scriptrt

// Registers enum X (an `enum class X : int32_t` or other integer). At namespace scope after the enum,
// in the header; SCRIPT_NESTED_ENUM(Outer, X, ...) for an enum declared inside class Outer.
#define SCRIPTRT_ENUM_IMPL(X, REG, NS, DECL, ...)                                            \
    inline const ::scriptrt::ClassInfo* ScriptClassOf(X*)                                    \
    {                                                                                        \
        static const ::scriptrt::ClassInfo* klass = [] {                                     \
            using enum X;                                                                    \
            static constinit ::scriptrt::ClassInfo storage{};                                \
            static constexpr X values[] = {__VA_ARGS__};                                     \
            int64_t wide[sizeof values / sizeof values[0]];                                  \
            for (size_t i = 0; i < sizeof values / sizeof values[0]; ++i)                    \
                wide[i] = int64_t(values[i]);                                                \
            return ::scriptrt::detail::BuildEnum(                                            \
                &storage, NS, #X, #__VA_ARGS__, wide, int(sizeof values / sizeof values[0]), \
                &::scriptrt::TypeOf<std::underlying_type_t<X>>, DECL, SCRIPTRT_IMAGE);       \
        }();                                                                                 \
        return klass;                                                                        \
    }                                                                                        \
    inline ::scriptrt::detail::EnumRegistrar REG                                             \
    {                                                                                        \
        +[]() { return ScriptClassOf(static_cast<X*>(nullptr)); }                            \
    }
#define SCRIPT_ENUM(X, NS, ...) SCRIPTRT_ENUM_IMPL(X, scriptrt_enum_##X, NS, nullptr, __VA_ARGS__)
#define SCRIPT_NESTED_ENUM(Outer, X, ...) \
    SCRIPTRT_ENUM_IMPL(Outer::X, scriptrt_enum_##Outer##_##X, nullptr, &Outer::Class, __VA_ARGS__)
