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
#include <string>
#include <type_traits>
#include <vector>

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
// A leaf call's string is the plain one behind an 'L': the two conventions never resolve each other.
template<class R, class... A>
struct Abi<R __attribute__((ms_abi)) (A...)>
{
    static constexpr std::array<char, sizeof...(A) + 3> text{'L', AbiCode<R>(), AbiCode<A>()..., '\0'};
};
template<class R, class... A>
struct Abi<R __attribute__((ms_abi)) (A...) noexcept> : Abi<R __attribute__((ms_abi)) (A...)>
{
};

void RegisterInternalCall(const char* name, void* function, const char* abi);
// One name with both conventions: `function` for plain stubs, `leaf` for leaf stubs.
void RegisterLeafInternalCall(const char* name, void* function, const char* abi, void* leaf, const char* leafAbi);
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

// ---- Leaf calls ----
// A leaf internal call is a native function that never raises, never calls back into script code
// and never allocates managed memory (a draw from a generator, a read of a clock or a field). It is
// compiled with the Microsoft x64 convention, under which xmm6-xmm15 (and rbx, rbp, rsi, rdi,
// r12-r15) survive the call, and its stub calls it with a clobber list naming only what that
// convention lets the callee change: a running sum or a vector in a caller's loop stays in its
// register across the call instead of making a round trip through memory on every draw. (The
// compiler itself still treats such a call as clobbering every SysV caller-saved register, so the
// call is made here.) Arguments: at most four, integers, enums, booleans or pointers; results:
// void, an integer, enum, boolean, pointer, float or double.
//
//   using Draw = scriptrt::LeafFunction<float()>;
//   static Draw* fn = SCRIPT_LEAF_ICALL("QuellinEngine.Random::get_value()", float());
//   float f = scriptrt::CallLeaf(fn);
template<class Sig>
struct LeafSignature;
template<class R, class... A>
struct LeafSignature<R(A...)>
{
    using Type = R __attribute__((ms_abi)) (A...);
};
template<class Sig>
using LeafFunction = typename LeafSignature<Sig>::Type;

namespace detail
{
template<class T>
constexpr bool kLeafArgument = std::is_integral_v<T> || std::is_enum_v<T> || std::is_pointer_v<T>;
template<class T>
[[gnu::always_inline]] inline uint64_t LeafArgumentBits(T value)
{
    if constexpr (std::is_pointer_v<T>)
        return reinterpret_cast<uintptr_t>(value);
    else if constexpr (std::is_enum_v<T>)
        return static_cast<uint64_t>(static_cast<std::underlying_type_t<T>>(value));
    else
        return static_cast<uint64_t>(value); // the callee reads only the type's own bits
}
template<class R>
[[gnu::always_inline]] inline R LeafResult(uint64_t rax, double xmm0)
{
    if constexpr (std::is_void_v<R>)
        return;
    else if constexpr (std::is_same_v<R, float>)
        return __builtin_bit_cast(float, static_cast<uint32_t>(__builtin_bit_cast(uint64_t, xmm0)));
    else if constexpr (std::is_same_v<R, double>)
        return xmm0;
    else if constexpr (std::is_pointer_v<R>)
        return reinterpret_cast<R>(static_cast<uintptr_t>(rax));
    else if constexpr (std::is_same_v<R, bool>)
        return static_cast<uint8_t>(rax) != 0;
    else if constexpr (std::is_enum_v<R>)
        return static_cast<R>(static_cast<std::underlying_type_t<R>>(rax));
    else
        return static_cast<R>(rax);
}
} // namespace detail

template<class R, class... A, class... P>
[[gnu::always_inline]] inline R CallLeaf(R __attribute__((ms_abi)) (*function)(A...), P&&... arguments)
{
    static_assert(sizeof...(A) == sizeof...(P), "a leaf call takes exactly its parameters");
    static_assert(sizeof...(A) <= 4, "a leaf call takes at most four arguments");
    static_assert((detail::kLeafArgument<A> && ...), "leaf arguments are integers, enums, booleans or pointers");
    static_assert(std::is_void_v<R> || std::is_same_v<R, float> || std::is_same_v<R, double> ||
                      detail::kLeafArgument<R>,
                  "a leaf result is void, an integer, enum, boolean, pointer, float or double");
#if defined(__x86_64__) && !defined(__AVX__)
    // Under AVX the callee's convention keeps only the low halves of xmm6-xmm15, which the compiler
    // cannot be told; there, and off x86-64, the compiler makes the call (correct, just without
    // the registers kept).
    const uint64_t bits[sizeof...(A) + 1] = {detail::LeafArgumentBits<A>(static_cast<A>(arguments))..., 0};
    register uint64_t a0 asm("rcx");
    register uint64_t a1 asm("rdx");
    register uint64_t a2 asm("r8");
    register uint64_t a3 asm("r9");
    uint64_t rax;
    double xmm0;
    void* savedStack;
    // Below the red zone (a call pushes its return address where the caller may keep data), 32
    // bytes of home space for the callee and the 16-byte alignment the convention requires.
#define SCRIPTRT_LEAF_CALL(C0, C1, C2, C3)                                                           \
    asm volatile("mov %%rsp, %[saved]\n\t"                                                           \
                 "sub $160, %%rsp\n\t"                                                               \
                 "and $-16, %%rsp\n\t"                                                               \
                 "call *%[fn]\n\t"                                                                   \
                 "mov %[saved], %%rsp"                                                               \
                 : "=a"(rax), "=Yz"(xmm0), [saved] "=&r"(savedStack), C0(a0), C1(a1), C2(a2), C3(a3) \
                 : [fn] "r"(function)                                                                \
                 : "r10", "r11", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "memory", "cc")
    constexpr size_t n = sizeof...(A);
    if constexpr (n > 0)
        a0 = bits[0];
    if constexpr (n > 1)
        a1 = bits[1];
    if constexpr (n > 2)
        a2 = bits[2];
    if constexpr (n > 3)
        a3 = bits[3];
    if constexpr (n == 0)
        SCRIPTRT_LEAF_CALL("=r", "=r", "=r", "=r");
    else if constexpr (n == 1)
        SCRIPTRT_LEAF_CALL("+r", "=r", "=r", "=r");
    else if constexpr (n == 2)
        SCRIPTRT_LEAF_CALL("+r", "+r", "=r", "=r");
    else if constexpr (n == 3)
        SCRIPTRT_LEAF_CALL("+r", "+r", "+r", "=r");
    else
        SCRIPTRT_LEAF_CALL("+r", "+r", "+r", "+r");
#undef SCRIPTRT_LEAF_CALL
    return detail::LeafResult<R>(rax, xmm0);
#else
    return function(static_cast<A>(arguments)...);
#endif
}

// Whether a name or signature text resolves (any ABI); for diagnostics.
bool HasInternalCall(const char* text);
int InternalCallCount();
// The names whose registration since the last call replaced a different function, sorted; the
// record starts empty again. Registering the same function twice is not a replacement.
std::vector<std::string> TakeReplacedInternalCalls();

} // namespace scriptrt

// The leaf form of SCRIPT_ICALL: `Sig` is the plain signature, the result a LeafFunction<Sig>*.
#define SCRIPT_LEAF_ICALL(signature, Sig) SCRIPT_ICALL(signature, ::scriptrt::LeafFunction<Sig>)

#define SCRIPT_ICALL(signature, Sig)                                                                 \
    ([]() -> ::std::add_pointer_t<Sig> {                                                             \
        [[gnu::used, gnu::retain,                                                                    \
          gnu::section("scriptrt_icalls")]] static const ::scriptrt::InternalCallStub scriptrt_stub{ \
            signature, ::scriptrt::detail::Abi<Sig>::text.data()};                                   \
        static const auto fn = ::scriptrt::ResolveInternalCall<Sig>(signature);                      \
        return fn;                                                                                   \
    }())
