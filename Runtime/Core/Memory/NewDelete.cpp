// The global operator new and delete in every form: all of them go through the memory
// manager with kMemNewDelete, so every path allocates and frees alike.
#include "Runtime/Core/Memory/MemoryManager.h"

#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define QUELLIN_NEW_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUELLIN_NEW_ASAN 1
#endif
#endif

#if defined(QUELLIN_NEW_ASAN)
extern "C" void __asan_unpoison_memory_region(const volatile void* addr, size_t size);
#endif

namespace
{
inline size_t NewAlignment(std::align_val_t alignment)
{
    const size_t a = static_cast<size_t>(alignment);
    return a < 16 ? 16 : a;
}

inline void* NewBlock(size_t size, size_t alignment, const char* file)
{
    void* p = GetMemoryManager().Allocate(size ? size : 4, alignment, kMemNewDelete, kAllocateOptionNone, file, 0);
    if (!p)
        throw std::bad_alloc(); // the caller would construct into null otherwise
    return p;
}

inline void* NewBlockNoThrow(size_t size, size_t alignment, const char* file) noexcept
{
    return GetMemoryManager().Allocate(size, alignment, kMemNewDelete, kAllocateOptionNone, file, 0);
}

inline void DeleteBlock(void* p) noexcept
{
    if (p)
        GetMemoryManager().Deallocate(p, kMemNewDelete);
}

// AddressSanitizer poisons the element count that new[] keeps ahead of an array. Our pools are
// not its heap, so nothing clears that poison on delete[]: the allocator's own bookkeeping, or
// the block's next owner, would then write into "poisoned" bytes. The count sits in the first
// max(16, alignment) bytes.
inline void DeleteArrayBlock(void* p, size_t alignment = 16) noexcept
{
#if defined(QUELLIN_NEW_ASAN)
    if (p)
        __asan_unpoison_memory_region(p, alignment < 16 ? 16 : alignment);
#else
    (void)alignment;
#endif
    DeleteBlock(p);
}
}

void QuellinLinkGlobalNewDelete()
{
}

void* operator new(size_t size)
{
    return NewBlock(size, 16, "Overloaded New");
}
void* operator new[](size_t size)
{
    return NewBlock(size, 16, "Overloaded New[]");
}
void* operator new(size_t size, std::align_val_t alignment)
{
    return NewBlock(size, NewAlignment(alignment), "Overloaded New");
}
void* operator new[](size_t size, std::align_val_t alignment)
{
    return NewBlock(size, NewAlignment(alignment), "Overloaded New[]");
}

void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return NewBlockNoThrow(size, 16, "Overloaded New");
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return NewBlockNoThrow(size, 16, "Overloaded New[]");
}
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return NewBlockNoThrow(size, NewAlignment(alignment), "Overloaded New");
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return NewBlockNoThrow(size, NewAlignment(alignment), "Overloaded New[]");
}

void operator delete(void* p) noexcept
{
    DeleteBlock(p);
}
void operator delete[](void* p) noexcept
{
    DeleteArrayBlock(p);
}
void operator delete(void* p, size_t) noexcept
{
    DeleteBlock(p);
}
void operator delete[](void* p, size_t) noexcept
{
    DeleteArrayBlock(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    DeleteBlock(p);
}
void operator delete[](void* p, std::align_val_t a) noexcept
{
    DeleteArrayBlock(p, NewAlignment(a));
}
void operator delete(void* p, size_t, std::align_val_t) noexcept
{
    DeleteBlock(p);
}
void operator delete[](void* p, size_t, std::align_val_t a) noexcept
{
    DeleteArrayBlock(p, NewAlignment(a));
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    DeleteBlock(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    DeleteArrayBlock(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    DeleteBlock(p);
}
void operator delete[](void* p, std::align_val_t a, const std::nothrow_t&) noexcept
{
    DeleteArrayBlock(p, NewAlignment(a));
}
