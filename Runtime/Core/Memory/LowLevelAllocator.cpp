#include "Runtime/Core/Memory/LowLevelAllocator.h"

#include "Runtime/Core/Logging/LogAssert.h"

#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's allocator queries (GCC ships no header for them).
extern "C" int __sanitizer_get_ownership(const volatile void* p);
extern "C" size_t __sanitizer_get_allocated_size(const volatile void* p);
#endif

void* LowLevelCalloc(size_t count, size_t size)
{
    size_t total;
    if (__builtin_mul_overflow(count, size, &total))
    {
        LogMessage("Overflow in memory allocator.", 0, "", __LINE__, kLogModeError, 0);
        return nullptr;
    }
    return std::calloc(count, size ? size : 1);
}

bool IsSystemHeapBlock(const void* p)
{
    if (!p)
        return false;
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_ownership(p) != 0;
#else
    // glibc: a 16-byte aligned payload behind a chunk header of two words (previous size,
    // size | flags). Only those two words are read.
    const uintptr_t address = reinterpret_cast<uintptr_t>(p);
    if (address & 15)
        return false;
    const size_t* header = static_cast<const size_t*>(p) - 2;
    const size_t sizeWord = header[1];
    const size_t chunkSize = sizeWord & ~size_t(7);
    if (chunkSize < 32 || (chunkSize & 15))
        return false;
    if (sizeWord & 2) // mapped on its own: the mapping must be whole pages
    {
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        const size_t offset = header[0];
        const uintptr_t mapping = reinterpret_cast<uintptr_t>(header) - offset;
        return ((mapping | (offset + chunkSize)) & (page - 1)) == 0 && (sizeWord & 4) == 0;
    }
    return true;
#endif
}

size_t SystemHeapBlockSize(const void* p)
{
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_allocated_size(p);
#else
    return malloc_usable_size(const_cast<void*>(p));
#endif
}
