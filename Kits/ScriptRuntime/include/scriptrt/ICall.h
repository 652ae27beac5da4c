#pragma once
// Internal calls: native functions the engine registers by name and script stubs resolve by
// their full signature text.
//
//   // engine side, before Initialize
//   RegisterInternalCall("QuellinEngine.Transform::INTERNAL_get_position", &Transform_INTERNAL_get_position);
//   // stub side: resolved once and cached; a miss raises MissingMethodException(text) and the
//   // next call tries again
//   SCRIPT_ICALL("QuellinEngine.Transform::INTERNAL_get_position(QuellinEngine.Vector3&)",
//                void(Transform*, Vector3*))(this, &value);
//
// Lookup tries the full text, then the text before its first "(". Registering a name again
// replaces the function. Each registration and each stub carries an ABI string of its function
// type (return first): o managed reference, p pointer or value address, b bool, i 8-32 bit
// integer, l 64-bit integer, f float, d double, s value type by value, v void. A resolution whose
// ABI string does not fit the registered one is a miss, with a log line.
#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "scriptrt/Exception.h"
#include "scriptrt/TypeOf.h"

namespace scriptrt
{

namespace detail
{

template<class T>
constexpr char AbiCode()
{
    using U = std::remove_cv_t<T>;
    if constexpr (std::is_void_v<U>)
        return 'v';
    else if constexpr (IsRef<U>::value)
        return 'o';
    else if constexpr (std::is_pointer_v<U>)
    {
        using P = std::remove_cv_t<std::remove_pointer_t<U>>;
        if constexpr (std::is_base_of_v<System::Object, P> || std::is_base_of_v<Interface, P>)
            return 'o';
        else
            return 'p';
    }
    else if constexpr (std::is_reference_v<U>)
        return 'p';
    else if constexpr (std::is_same_v<U, bool>)
        return 'b';
    else if constexpr (std::is_enum_v<U>)
        return sizeof(U) == 8 ? 'l' : 'i';
    else if constexpr (std::is_integral_v<U>)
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
template<class R, class... A>
struct Abi<R(A...) noexcept> : Abi<R(A...)>
{
};

void RegisterInternalCall(const char* name, void* function, const char* abi);
// The registered function for `text`, or null (a miss).
void* ResolveInternalCall(const char* text, const char* abi);

} // namespace detail

// A stub's entry in the "scriptrt_icalls" section, which tests walk to resolve every stub.
struct InternalCallStub
{
    const char* text;
    const char* abi;
};
// Every stub linked into the program (empty when there is none).
const InternalCallStub* InternalCallStubsBegin();
const InternalCallStub* InternalCallStubsEnd();
// Resolves every stub linked into the program against the registrations (with the ABI check) and
// returns how many miss; `report`, when given, is called with each miss. Start-up checks and tests use
// it to prove every script-API stub has its native side.
int CountUnresolvedInternalCallStubs(void (*report)(const InternalCallStub&) = nullptr);

template<class F>
void RegisterInternalCall(const char* name, F* function)
{
    static_assert(std::is_function_v<F>, "register a function");
    detail::RegisterInternalCall(name, reinterpret_cast<void*>(function), detail::Abi<F>::text.data());
}

// Raises MissingMethodException carrying `text` on a miss.
template<class Sig>
Sig* ResolveInternalCall(const char* text)
{
    void* function = detail::ResolveInternalCall(text, detail::Abi<Sig>::text.data());
    if (!function)
        RaiseMissingMethod(text);
    return reinterpret_cast<Sig*>(function);
}

// Whether a name or signature text resolves (any ABI); for diagnostics.
bool HasInternalCall(const char* text);
int InternalCallCount();

} // namespace scriptrt

#define SCRIPT_ICALL(signature, Sig)                                                                 \
    ([]() -> ::std::add_pointer_t<Sig> {                                                             \
        [[gnu::used, gnu::retain,                                                                    \
          gnu::section("scriptrt_icalls")]] static const ::scriptrt::InternalCallStub scriptrt_stub{ \
            signature, ::scriptrt::detail::Abi<Sig>::text.data()};                                   \
        static const auto fn = ::scriptrt::ResolveInternalCall<Sig>(signature);                      \
        return fn;                                                                                   \
    }())
