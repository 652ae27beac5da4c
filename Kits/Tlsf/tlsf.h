#pragma once
// Two-level segregated-fit pool: constant-time allocate and free inside one memory region
// that the caller owns. Blocks are 16-byte aligned; larger powers of two are honoured.
//
//     static char memory[1 << 20];
//     tlsf_t pool = tlsf_create(memory, sizeof(memory));
//     void* p = tlsf_memalign(pool, 16, 100);
//     p = tlsf_realloc(pool, p, 16, 400);
//     tlsf_free(pool, p);
//     tlsf_destroy(pool);
//
// A pool is not thread-safe: the caller locks. A null result means the pool cannot
// satisfy the request.

#include <cstddef>

typedef void* tlsf_t; // control structure, placed at the start of the region
typedef void* pool_t; // the block area behind it

// Lays out the control structure and one pool in [mem, mem + bytes). Null when the region
// is too small for both, or too large for the block size limit.
tlsf_t tlsf_create(void* mem, size_t bytes);
void tlsf_destroy(tlsf_t tlsf);
pool_t tlsf_get_pool(tlsf_t tlsf);

void* tlsf_malloc(tlsf_t tlsf, size_t size);
// align: a power of two; anything up to 16 gives 16.
void* tlsf_memalign(tlsf_t tlsf, size_t align, size_t size);
// Null pointer: allocates. Size 0: frees and returns null. On failure the old block stays.
void* tlsf_realloc(tlsf_t tlsf, void* ptr, size_t align, size_t size);
void tlsf_free(tlsf_t tlsf, void* ptr);

// Usable bytes of a live block (the request rounded up to the block granularity).
size_t tlsf_block_size(void* ptr);

// 0 when every list, bitmap and physical neighbour agrees; otherwise minus the number of
// faults found.
int tlsf_check(tlsf_t tlsf);

typedef void (*tlsf_walker)(void* ptr, size_t size, int used, void* user);
// Visits every block of the pool in address order.
void tlsf_walk_pool(pool_t pool, tlsf_walker walker, void* user);

// Bytes a region needs beyond its blocks: control structure plus pool bookkeeping.
size_t tlsf_overhead();
// Bytes of bookkeeping in front of every block.
size_t tlsf_alloc_overhead();
// Largest request a pool can ever serve.
size_t tlsf_block_size_max();
