#include "Runtime/Core/Memory/LowLevelAllocator.h"

#include "Runtime/Core/Logging/LogAssert.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#if defined(__SANITIZE_THREAD__)
#define QUELLIN_SANITIZER_HEAP 1
#define QUELLIN_THREAD_SANITIZER_HEAP 1
#elif defined(__SANITIZE_ADDRESS__)
#define QUELLIN_SANITIZER_HEAP 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QUELLIN_SANITIZER_HEAP 1
#define QUELLIN_THREAD_SANITIZER_HEAP 1
#elif __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define QUELLIN_SANITIZER_HEAP 1
#endif
#endif

#if defined(QUELLIN_SANITIZER_HEAP)
// The sanitizer runtime's allocator queries (GCC ships no header for them). Its ownership
// query is exact (block starts only) under AddressSanitizer and MemorySanitizer; under
// ThreadSanitizer it also claims interior pointers, so there the block's start comes from the
// runtime's address lookup.
extern "C" int __sanitizer_get_ownership(const volatile void* p);
extern "C" size_t __sanitizer_get_allocated_size(const volatile void* p);
#if defined(QUELLIN_THREAD_SANITIZER_HEAP)
extern "C" const char* __tsan_locate_address(uintptr_t address, char* name, uintptr_t nameSize,
                                             uintptr_t* regionAddress, uintptr_t* regionSize);
#endif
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

#if !defined(QUELLIN_SANITIZER_HEAP) && defined(__GLIBC__) && UINTPTR_MAX == UINT64_MAX
namespace
{
// ---- the process's mappings -----------------------------------------------------------------

struct Mapping
{
    uintptr_t start;
    uintptr_t end; // exclusive
    bool readable;
    bool brkHeap; // the "[heap]" mapping: where the main arena grows
};

bool ParseHex(const char*& text, uintptr_t* value)
{
    uintptr_t result = 0;
    int digits = 0;
    for (;; ++text, ++digits)
    {
        const char c = *text;
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0)
            break;
        if (digits == 16)
            return false;
        result = result << 4 | static_cast<uintptr_t>(digit);
    }
    *value = result;
    return digits > 0;
}

// One line of /proc/self/maps ("start-end perms offset device inode path"), cut to what the
// buffer holds; false when it does not start like one.
bool ParseMapping(const char* line, Mapping* out)
{
    if (!ParseHex(line, &out->start) || *line++ != '-' || !ParseHex(line, &out->end) || *line++ != ' ')
        return false;
    out->readable = *line == 'r';
    const char* path = std::strrchr(line, ' ');
    out->brkHeap = path && std::strcmp(path + 1, "[heap]") == 0;
    return out->start < out->end;
}

// The mapping that holds address, from the kernel's own table: the one source that says
// which memory may be read without faulting. Nothing is allocated; false when the table
// cannot be read or no mapping holds the address.
bool FindMapping(uintptr_t address, Mapping* out)
{
    const int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool found = false;
    bool done = false;
    auto consider = [&](const char* line) {
        Mapping mapping;
        if (!ParseMapping(line, &mapping))
            return;
        if (address < mapping.start)
            done = true; // the table is sorted: no later line can hold it
        else if (address < mapping.end)
        {
            *out = mapping;
            found = done = true;
        }
    };
    char buffer[1024];
    size_t filled = 0;
    bool inLongLine = false; // the rest of a line longer than the buffer, already considered
    while (!done)
    {
        const ssize_t n = read(fd, buffer + filled, sizeof(buffer) - 1 - filled);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        filled += static_cast<size_t>(n);
        size_t lineStart = 0;
        for (size_t i = 0; i < filled && !done; ++i)
        {
            if (buffer[i] != '\n')
                continue;
            buffer[i] = '\0';
            if (!inLongLine)
                consider(buffer + lineStart);
            inLongLine = false;
            lineStart = i + 1;
        }
        std::memmove(buffer, buffer + lineStart, filled - lineStart);
        filled -= lineStart;
        if (filled == sizeof(buffer) - 1 && !done)
        {
            // A line longer than the buffer (a long path): its fields are at the front.
            buffer[filled] = '\0';
            if (!inLongLine)
                consider(buffer);
            inLongLine = true;
            filled = 0;
        }
    }
    close(fd);
    return found;
}

// ---- glibc's chunks -------------------------------------------------------------------------

constexpr uintptr_t kPrevInUse = 1;
constexpr uintptr_t kIsMapped = 2;
constexpr uintptr_t kNonMainArena = 4;
constexpr uintptr_t kArenaHeapSize = uintptr_t(64) << 20; // arena heaps are aligned to this

inline bool Within(const Mapping& m, uintptr_t begin, uintptr_t end)
{
    return begin >= m.start && end <= m.end && begin <= end;
}
}
#endif

// The sanitizers answer exactly. On glibc, the chunk header in front of p and the header of
// the chunk after it are read only after the kernel's mapping table says the bytes are
// readable, and the block must then satisfy every rule glibc's own free checks: size and
// alignment, the in-use bit its successor keeps, and where it may lie (the brk heap for the
// main arena, an aligned heap for the others, whole pages of its own when mapped alone).
bool IsSystemHeapBlock(const void* p)
{
    if (!p)
        return false;
#if defined(QUELLIN_THREAD_SANITIZER_HEAP)
    uintptr_t start = 0;
    uintptr_t size = 0;
    const char* kind = __tsan_locate_address(reinterpret_cast<uintptr_t>(p), nullptr, 0, &start, &size);
    return kind && std::strcmp(kind, "heap") == 0 && start == reinterpret_cast<uintptr_t>(p);
#elif defined(QUELLIN_SANITIZER_HEAP)
    return __sanitizer_get_ownership(p) != 0;
#elif defined(__GLIBC__) && UINTPTR_MAX == UINT64_MAX
    const uintptr_t address = reinterpret_cast<uintptr_t>(p);
    if ((address & 15) != 0 || address < 16)
        return false;
    const uintptr_t header = address - 16;
    Mapping mapping;
    if (!FindMapping(header, &mapping) || !mapping.readable || !Within(mapping, header, address))
        return false;
    const uintptr_t* words = reinterpret_cast<const uintptr_t*>(header);
    const uintptr_t sizeWord = words[1];
    const uintptr_t chunkSize = sizeWord & ~uintptr_t(7);
    if (chunkSize < 32 || (chunkSize & 15) != 0)
        return false;

    if (sizeWord & kIsMapped)
    {
        // Mapped on its own: the mapping starts prev-size bytes before the header and spans
        // whole pages.
        const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
        const uintptr_t offset = words[0];
        if ((sizeWord & kNonMainArena) || offset > header || ((header - offset) & (page - 1)) != 0 ||
            ((offset + chunkSize) & (page - 1)) != 0)
            return false;
        return Within(mapping, header - offset, header + chunkSize);
    }

    const uintptr_t next = header + chunkSize;
    if (next < header || !Within(mapping, next, next + 16))
        return false;
    if (sizeWord & kNonMainArena)
    {
        if (mapping.start > (header & ~(kArenaHeapSize - 1)))
            return false;
    }
    else if (!mapping.brkHeap)
    {
        return false;
    }
    const uintptr_t nextSizeWord = reinterpret_cast<const uintptr_t*>(next)[1];
    const uintptr_t nextSize = nextSizeWord & ~uintptr_t(7);
    return (nextSizeWord & kPrevInUse) != 0 && nextSize >= 16 && (nextSize & 15) == 0;
#else
    return false; // no way to tell: unknown memory is left alone
#endif
}

size_t SystemHeapBlockSize(const void* p)
{
#if defined(QUELLIN_SANITIZER_HEAP)
    return __sanitizer_get_allocated_size(p);
#else
    return malloc_usable_size(const_cast<void*>(p));
#endif
}
