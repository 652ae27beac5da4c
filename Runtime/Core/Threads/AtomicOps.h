#pragma once
// Word-sized atomics, memory barriers and the spin-wait hint shared by the threading and
// job code. Every read-modify-write here is sequentially consistent (a full barrier).
//
//     static volatile int32_t s_Pending = 0;
//     if (AtomicDecrement(&s_Pending) == 0)   // returns the new value
//         ... // the last one out
//     while (!AtomicCompareExchange(&s_Flag, 1, 0))
//         YieldProcessor();
//
// The 128-bit primitive lives in AtomicTaggedPair.h.

#include <cstdint>

// Spin-wait hint: tells the processor the caller is busy-waiting.
inline void YieldProcessor()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    __asm__ __volatile__("yield");
#endif
}

#if defined(__SANITIZE_THREAD__)
#define QUELLIN_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QUELLIN_THREAD_SANITIZER 1
#endif
#endif

// Full two-way barrier. Prefer a sequentially consistent operation on the shared word
// itself (every operation below is one): it says what is being published, and it is what
// ThreadSanitizer sees. A stand-alone fence is invisible to ThreadSanitizer, which would
// then report the accesses it orders as races. Its builds make the barrier a sequentially
// consistent read-modify-write of one process-wide word, which it understands; that orders
// every pair of barriers, more than fences do, so it may hide a race but never invents one.
#if defined(QUELLIN_THREAD_SANITIZER)
inline void AtomicMemoryBarrier()
{
    static int32_t s_BarrierWord = 0;
    __atomic_fetch_add(&s_BarrierWord, 0, __ATOMIC_SEQ_CST);
}
#else
inline void AtomicMemoryBarrier()
{
    __atomic_thread_fence(__ATOMIC_SEQ_CST);
}
#endif

// --- 32-bit -------------------------------------------------------------------------------

// Adds and returns the new value.
inline int32_t AtomicAdd(volatile int32_t* value, int32_t amount)
{
    return __atomic_add_fetch(value, amount, __ATOMIC_SEQ_CST);
}
inline int32_t AtomicSub(volatile int32_t* value, int32_t amount)
{
    return __atomic_sub_fetch(value, amount, __ATOMIC_SEQ_CST);
}
inline int32_t AtomicIncrement(volatile int32_t* value)
{
    return AtomicAdd(value, 1);
}
inline int32_t AtomicDecrement(volatile int32_t* value)
{
    return AtomicSub(value, 1);
}
// Stores and returns the previous value.
inline int32_t AtomicExchange(volatile int32_t* value, int32_t newValue)
{
    return __atomic_exchange_n(value, newValue, __ATOMIC_SEQ_CST);
}
// Replaces expected with newValue; true when it did.
inline bool AtomicCompareExchange(volatile int32_t* value, int32_t newValue, int32_t expected)
{
    return __atomic_compare_exchange_n(value, &expected, newValue, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
}
inline int32_t AtomicLoad(const volatile int32_t* value)
{
    return __atomic_load_n(value, __ATOMIC_SEQ_CST);
}
inline void AtomicStore(volatile int32_t* value, int32_t newValue)
{
    __atomic_store_n(value, newValue, __ATOMIC_SEQ_CST);
}

// --- 64-bit -------------------------------------------------------------------------------

inline int64_t AtomicAdd(volatile int64_t* value, int64_t amount)
{
    return __atomic_add_fetch(value, amount, __ATOMIC_SEQ_CST);
}
inline int64_t AtomicSub(volatile int64_t* value, int64_t amount)
{
    return __atomic_sub_fetch(value, amount, __ATOMIC_SEQ_CST);
}
inline int64_t AtomicIncrement(volatile int64_t* value)
{
    return AtomicAdd(value, int64_t(1));
}
inline int64_t AtomicDecrement(volatile int64_t* value)
{
    return AtomicSub(value, int64_t(1));
}
inline int64_t AtomicExchange(volatile int64_t* value, int64_t newValue)
{
    return __atomic_exchange_n(value, newValue, __ATOMIC_SEQ_CST);
}
inline bool AtomicCompareExchange(volatile int64_t* value, int64_t newValue, int64_t expected)
{
    return __atomic_compare_exchange_n(value, &expected, newValue, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
}
inline int64_t AtomicLoad(const volatile int64_t* value)
{
    return __atomic_load_n(value, __ATOMIC_SEQ_CST);
}
inline void AtomicStore(volatile int64_t* value, int64_t newValue)
{
    __atomic_store_n(value, newValue, __ATOMIC_SEQ_CST);
}

// --- pointers -----------------------------------------------------------------------------

inline void* AtomicExchangePointer(void* volatile* value, void* newValue)
{
    return __atomic_exchange_n(value, newValue, __ATOMIC_SEQ_CST);
}
inline bool AtomicCompareExchangePointer(void* volatile* value, void* newValue, void* expected)
{
    return __atomic_compare_exchange_n(value, &expected, newValue, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
}
inline void* AtomicLoadPointer(void* const volatile* value)
{
    return __atomic_load_n(value, __ATOMIC_SEQ_CST);
}
inline void AtomicStorePointer(void* volatile* value, void* newValue)
{
    __atomic_store_n(value, newValue, __ATOMIC_SEQ_CST);
}
