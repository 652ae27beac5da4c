#pragma once
// What every internal-call implementation does with its arguments and results. An implementation
// takes its object through a typed getter (which raises before any work when the object is null
// or destroyed), converts strings at the boundary, passes value types by address and returns
// engine objects as their managed wrappers:
//
//     static void Transform_INTERNAL_get_position(ScriptingObjectPtr self, Vector3f* out)
//     {
//         *out = GetNativeOrRaise<Transform>(self).GetPosition();   // NullReferenceException("")
//     }
//     static void Object_set_name(ScriptingObjectPtr self, ScriptingStringPtr name)
//     {
//         Object& object = GetNativeOrRaise<Object>(self);
//         object.SetName(ScriptingStringArgument(name).c_str());    // null arrives as ""
//     }
//     static ScriptingObjectPtr Component_get_gameObject(ScriptingObjectPtr self)
//     {
//         return GetOrCreateScriptingWrapper(GetNativeOrRaise<Component>(self).GetGameObjectPtr());
//     }
//
// Registration, before the runtime starts (the lists are in Runtime/Bindings/):
//
//     RegisterInternalCall("QuellinEngine.Object::set_name", &Object_set_name);

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Runtime/Core/Strings/EngineString.h"
#include "Runtime/Scripting/ScriptingApi.h"

class Object;

// ---- The object of an instance call ----
// The native object behind the managed reference in `slot`. A null reference or a null native
// pointer (destroyed or never bound) raises NullReferenceException with the empty message and
// does not return. No type test is made: the stub's class fixes the native class.
Object* ScriptingGetNativeOrRaise(const ScriptingObjectPtr* slot);
template<class T>
inline T& GetNativeOrRaise(ScriptingObjectPtr self)
{
    ScriptingObjectPtr slot = self;
    return *static_cast<T*>(ScriptingGetNativeOrRaise(&slot));
}

// ---- Object arguments ----
// An argument that may be null: ScriptingObjectGetCachedPtr (null stays null, destroyed gives null).
// An argument that must not be null: NullReferenceException "(null)" when it is, or is destroyed.
Object* ScriptingGetNativeArgumentOrRaise(ScriptingObjectPtr argument);
template<class T>
inline T& GetNativeArgumentOrRaise(ScriptingObjectPtr argument)
{
    return *static_cast<T*>(ScriptingGetNativeArgumentOrRaise(argument));
}

// ---- Script classes over a plain native record (GUI events and styles, asynchronous operations) ----
// The record's address from the object's first field; NullReferenceException "GetRef" when the
// reference or the field is null.
void* ScriptingGetRecordOrRaise(ScriptingObjectPtr self);
template<class T>
inline T& GetRecordOrRaise(ScriptingObjectPtr self)
{
    return *static_cast<T*>(ScriptingGetRecordOrRaise(self));
}

// ---- Strings ----
// A string argument as UTF-8; null gives "".
EngineString ScriptingStringArgument(ScriptingStringPtr string);

// Booleans travel as one byte, 0 or 1 (C++ bool), enumerations as 32-bit integers.

// ---- Component fast paths ----
// The fast paths receive the address just past a one-reference result slot; the result goes into
// the 8 bytes before it. Inline: the per-call queries store twice (null first, so a raise leaves a
// null result), and each store is one move.
inline void ScriptingStoreFastPathResult(intptr_t slotEnd, ScriptingObjectPtr result)
{
    std::memcpy(reinterpret_cast<void*>(slotEnd - static_cast<intptr_t>(sizeof(ScriptingObjectPtr))), &result,
                sizeof(result));
}

// ScriptingObjectGetCachedPtr without the call, for the per-frame queries: the native pointer is
// the first word past the managed object's header (null for null, null when destroyed).
inline Object* ScriptingObjectGetCachedPtrInline(ScriptingObjectPtr object)
{
    if (object == nullptr)
        return nullptr;
    Object* native;
    std::memcpy(&native, reinterpret_cast<const char*>(object) + kScriptingObjectHeaderSize, sizeof(native));
    return native;
}

// ---- Arrays ----
// A new array of `elementClass` holding the wrappers of `objects`, in order; an element whose
// object is null or has no managed counterpart stays null.
ScriptingArrayPtr ScriptingArrayFromObjects(ScriptingClassPtr elementClass, Object* const* objects, size_t count);
// A new array of value type `elementClass` filled with `count` values of `elementSize` bytes.
ScriptingArrayPtr ScriptingArrayFromValues(ScriptingClassPtr elementClass, const void* values, size_t count,
                                           size_t elementSize);

// ---- Registration ----
namespace internalcall_detail
{
// The runtime's argument classes: o managed reference, p address, b bool, i 8-32 bit integer,
// l 64-bit integer, f float, d double, s value type by value, v void.
template<class T>
constexpr char AbiCode()
{
    using U = std::remove_cv_t<T>;
    if constexpr (std::is_void_v<U>)
        return 'v';
    else if constexpr (std::is_same_v<U, ScriptingObjectPtr>)
        return 'o';
    else if constexpr (std::is_pointer_v<U> || std::is_reference_v<U>)
        return 'p';
    else if constexpr (std::is_same_v<U, bool>)
        return 'b';
    else if constexpr (std::is_enum_v<U> || std::is_integral_v<U>)
        return sizeof(U) == 8 ? 'l' : 'i';
    else if constexpr (std::is_same_v<U, float>)
        return 'f';
    else if constexpr (std::is_same_v<U, double>)
        return 'd';
    else
        return 's';
}
template<class F>
struct Abi;
template<class R, class... A>
struct Abi<R(A...)>
{
    static constexpr std::array<char, sizeof...(A) + 2> text{AbiCode<R>(), AbiCode<A>()..., '\0'};
};
void Register(const char* name, void* function, const char* abi);
void RegisterLeaf(const char* name, void* function, const char* abi, void* leaf, const char* leafAbi);
template<class F>
struct Leaf;
template<class R, class... A>
struct Leaf<R(__attribute__((ms_abi))*)(A...) noexcept>
{
    // The plain-convention entry of the same call, for stubs and callers that make an ordinary call.
    template<R(__attribute__((ms_abi)) * function)(A...) noexcept>
    static R Plain(A... arguments)
    {
        return function(arguments...);
    }
    static constexpr std::array<char, sizeof...(A) + 3> text{'L', AbiCode<R>(), AbiCode<A>()..., '\0'};
};
} // namespace internalcall_detail

// Hands one internal call to the script runtime: `name` is the namespace-qualified class, "::"
// and the method, without the parameter list. A later registration of a name replaces the
// earlier one. Main thread, before the runtime starts.
template<class R, class... A>
inline void RegisterInternalCall(const char* name, R (*function)(A...))
{
    internalcall_detail::Register(name, reinterpret_cast<void*>(function),
                                  internalcall_detail::Abi<R(A...)>::text.data());
}

// ---- Leaf calls ----
// An internal call that never raises, never calls back into script code and never allocates managed
// memory may be a leaf call: declared with QUELLIN_LEAF_ICALL and noexcept, it keeps the caller's
// vector registers across the call (scriptrt::CallLeaf in ICall.h says how), so a script loop that
// sums draws keeps its sum in a register. Its stub resolves it with SCRIPT_LEAF_ICALL; plain stubs
// and ResolveInternalCall of the plain signature still get an ordinary function for the same call.
//
//     QUELLIN_LEAF_ICALL float Random_get_value() noexcept { return NextUnit(); }
//     RegisterLeafInternalCall<&Random_get_value>("QuellinEngine.Random::get_value");
#define QUELLIN_LEAF_ICALL __attribute__((ms_abi))

template<auto function>
inline void RegisterLeafInternalCall(const char* name)
{
    using L = internalcall_detail::Leaf<decltype(function)>;
    internalcall_detail::RegisterLeaf(
        name, reinterpret_cast<void*>(&L::template Plain<function>),
        internalcall_detail::Abi<std::remove_pointer_t<decltype(&L::template Plain<function>)>>::text.data(),
        reinterpret_cast<void*>(function), L::text.data());
}
