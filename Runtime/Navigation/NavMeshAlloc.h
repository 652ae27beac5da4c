#pragma once
// Every allocation of the navigation core goes through five process-wide hooks. The owner of the
// navigation data installs them once and clears them at shut-down:
//
//     dtInstallEngineAllocHooks();   // engine allocator, navigation label, 16-byte alignment
//     ...
//     dtSetAllocHooks(nullptr, nullptr, nullptr, nullptr, nullptr);
//
// While no hooks are installed the C heap serves the calls, so tools that bake or inspect tiles
// need no set-up.

#include <cstddef>

typedef void* (*dtAllocFunc)(size_t size);
typedef void (*dtFreeFunc)(void* ptr);
typedef void* (*dtReallocFunc)(void* ptr, size_t size);

void dtSetAllocHooks(dtAllocFunc allocate, dtFreeFunc free, dtAllocFunc allocateTemp, dtFreeFunc freeTemp,
                     dtReallocFunc reallocate);

void* dtAllocate(size_t size);
void dtDeallocate(void* ptr);
void* dtAllocateTemp(size_t size);
void dtDeallocateTemp(void* ptr);
// Like realloc: on failure answers null and leaves the block as it was.
void* dtReallocate(void* ptr, size_t size);

// Installs the engine allocator: persistent blocks under the navigation label (kMemAI) at 16-byte
// alignment, temporary blocks under the temporary label. Allocations may fail (null), which the
// core reports as kNavOutOfMemory.
void dtInstallEngineAllocHooks();
