// Two-level segregated fit. Free blocks sit in lists indexed by (first level = power of two,
// second level = one of 32 linear steps inside it); two bitmaps find the smallest fitting
// list in constant time. Neighbouring free blocks are always merged.
//
// Block layout (16-byte granularity): a 16-byte header (previous physical block, valid only
// while that block is free; payload size with two flag bits), then the payload. A free
// block keeps its list links in the first 16 payload bytes. The pool ends with a
// zero-sized used sentinel block.
#include "Kits/Tlsf/tlsf.h"

#include <cstdint>
#include <cstring>

namespace
{
constexpr int kAlignLog2 = 4;
constexpr size_t kAlign = size_t(1) << kAlignLog2;
constexpr int kSlLog2 = 5;
constexpr int kSlCount = 1 << kSlLog2;
constexpr int kFlShift = kSlLog2 + kAlignLog2;
constexpr int kFlMax = 40; // blocks below 1 TiB
constexpr int kFlCount = kFlMax - kFlShift + 1;
constexpr size_t kSmallBlock = size_t(1) << kFlShift;
constexpr size_t kBlockSizeMax = size_t(1) << (kFlMax - 1);

constexpr size_t kFreeBit = 1;
constexpr size_t kPrevFreeBit = 2;
constexpr size_t kFlagMask = kFreeBit | kPrevFreeBit;
constexpr uint64_t kControlMagic = 0x7115F00DC0DE7115ull;

struct Block
{
    Block* prevPhys;
    size_t size;
    Block* nextFree;
    Block* prevFree;
};
constexpr size_t kHeader = 16;
constexpr size_t kMinBlock = 16;

static_assert(kFlCount <= 32, "first-level bitmap is 32 bits");

struct Control
{
    Block nullBlock;
    uint64_t magic;
    Block* poolStart;
    size_t poolBytes;
    uint32_t flBitmap;
    uint32_t slBitmap[kFlCount];
    Block* blocks[kFlCount][kSlCount];
};

constexpr size_t AlignUp(size_t x, size_t a)
{
    return (x + a - 1) & ~(a - 1);
}
constexpr size_t AlignDown(size_t x, size_t a)
{
    return x & ~(a - 1);
}
inline int Fls(size_t x)
{
    return x ? 63 - __builtin_clzll(x) : -1;
}
inline int Ffs(uint32_t x)
{
    return x ? __builtin_ctz(x) : -1;
}

inline size_t SizeOf(const Block* b)
{
    return b->size & ~kFlagMask;
}
inline void SetSize(Block* b, size_t size)
{
    b->size = size | (b->size & kFlagMask);
}
inline bool IsFree(const Block* b)
{
    return b->size & kFreeBit;
}
inline bool IsPrevFree(const Block* b)
{
    return b->size & kPrevFreeBit;
}
inline bool IsLast(const Block* b)
{
    return SizeOf(b) == 0;
}
inline void* Payload(const Block* b)
{
    return reinterpret_cast<char*>(const_cast<Block*>(b)) + kHeader;
}
inline Block* FromPayload(const void* p)
{
    return reinterpret_cast<Block*>(const_cast<char*>(static_cast<const char*>(p)) - kHeader);
}
inline Block* Next(const Block* b)
{
    return reinterpret_cast<Block*>(static_cast<char*>(Payload(b)) + SizeOf(b));
}

inline Block* LinkNext(Block* b)
{
    Block* next = Next(b);
    next->prevPhys = b;
    return next;
}

inline void MarkFree(Block* b)
{
    Block* next = LinkNext(b);
    next->size |= kPrevFreeBit;
    b->size |= kFreeBit;
}

inline void MarkUsed(Block* b)
{
    Next(b)->size &= ~kPrevFreeBit;
    b->size &= ~kFreeBit;
}

inline void MappingInsert(size_t size, int* fl, int* sl)
{
    if (size < kSmallBlock)
    {
        *fl = 0;
        *sl = int(size / (kSmallBlock / kSlCount));
    }
    else
    {
        const int f = Fls(size);
        *sl = int(size >> (f - kSlLog2)) ^ kSlCount;
        *fl = f - (kFlShift - 1);
    }
}

// Rounds up to the next list boundary, so every block of the chosen list is big enough.
inline void MappingSearch(size_t size, int* fl, int* sl)
{
    if (size >= kSmallBlock)
        size += (size_t(1) << (Fls(size) - kSlLog2)) - 1;
    MappingInsert(size, fl, sl);
}

inline size_t AdjustRequest(size_t size)
{
    if (size == 0 || size > kBlockSizeMax)
        return 0;
    const size_t adjusted = AlignUp(size, kAlign);
    return adjusted < kMinBlock ? kMinBlock : adjusted;
}

Control* ToControl(tlsf_t t)
{
    return static_cast<Control*>(t);
}

void RemoveFree(Control* c, Block* b, int fl, int sl)
{
    Block* prev = b->prevFree;
    Block* next = b->nextFree;
    next->prevFree = prev;
    prev->nextFree = next;
    if (c->blocks[fl][sl] == b)
    {
        c->blocks[fl][sl] = next;
        if (next == &c->nullBlock)
        {
            c->slBitmap[fl] &= ~(1u << sl);
            if (!c->slBitmap[fl])
                c->flBitmap &= ~(1u << fl);
        }
    }
}

void InsertFree(Control* c, Block* b, int fl, int sl)
{
    Block* current = c->blocks[fl][sl];
    b->nextFree = current;
    b->prevFree = &c->nullBlock;
    current->prevFree = b;
    c->blocks[fl][sl] = b;
    c->flBitmap |= 1u << fl;
    c->slBitmap[fl] |= 1u << sl;
}

void Remove(Control* c, Block* b)
{
    int fl, sl;
    MappingInsert(SizeOf(b), &fl, &sl);
    RemoveFree(c, b, fl, sl);
}

void Insert(Control* c, Block* b)
{
    int fl, sl;
    MappingInsert(SizeOf(b), &fl, &sl);
    InsertFree(c, b, fl, sl);
}

Block* SearchSuitable(Control* c, int* fl, int* sl)
{
    if (*fl >= kFlCount)
        return nullptr;
    uint32_t slMap = c->slBitmap[*fl] & (~0u << *sl);
    if (!slMap)
    {
        const uint32_t flMap = *fl + 1 >= 32 ? 0 : c->flBitmap & (~0u << (*fl + 1));
        if (!flMap)
            return nullptr;
        *fl = Ffs(flMap);
        slMap = c->slBitmap[*fl];
    }
    *sl = Ffs(slMap);
    return c->blocks[*fl][*sl];
}

bool CanSplit(const Block* b, size_t size)
{
    return SizeOf(b) >= size + kHeader + kMinBlock;
}

// Cuts b to `size` payload bytes; the rest becomes a new free block right behind it.
Block* Split(Block* b, size_t size)
{
    Block* rest = reinterpret_cast<Block*>(static_cast<char*>(Payload(b)) + size);
    rest->size = SizeOf(b) - size - kHeader;
    SetSize(b, size);
    MarkFree(rest);
    return rest;
}

// prev absorbs its physical successor b.
Block* Absorb(Block* prev, Block* b)
{
    prev->size += SizeOf(b) + kHeader;
    LinkNext(prev);
    return prev;
}

Block* MergePrev(Control* c, Block* b)
{
    if (IsPrevFree(b))
    {
        Block* prev = b->prevPhys;
        Remove(c, prev);
        b = Absorb(prev, b);
    }
    return b;
}

Block* MergeNext(Control* c, Block* b)
{
    Block* next = Next(b);
    if (IsFree(next))
    {
        Remove(c, next);
        b = Absorb(b, next);
    }
    return b;
}

void TrimFree(Control* c, Block* b, size_t size)
{
    if (CanSplit(b, size))
    {
        Block* rest = Split(b, size);
        LinkNext(b);
        rest->size |= kPrevFreeBit;
        Insert(c, rest);
    }
}

void TrimUsed(Control* c, Block* b, size_t size)
{
    if (CanSplit(b, size))
    {
        Block* rest = Split(b, size);
        rest->size &= ~kPrevFreeBit;
        rest = MergeNext(c, rest);
        Insert(c, rest);
    }
}

// Splits a leading free piece of `gap` bytes off b and returns the block behind it.
Block* TrimFreeLeading(Control* c, Block* b, size_t gap)
{
    Block* rest = b;
    if (CanSplit(b, gap - kHeader))
    {
        rest = Split(b, gap - kHeader);
        LinkNext(b);
        rest->size |= kPrevFreeBit;
        Insert(c, b);
    }
    return rest;
}

Block* LocateFree(Control* c, size_t size)
{
    if (!size)
        return nullptr;
    int fl, sl;
    MappingSearch(size, &fl, &sl);
    Block* b = SearchSuitable(c, &fl, &sl);
    if (b && b != &c->nullBlock)
    {
        RemoveFree(c, b, fl, sl);
        return b;
    }
    return nullptr;
}

void* PrepareUsed(Control* c, Block* b, size_t size)
{
    if (!b)
        return nullptr;
    TrimFree(c, b, size);
    MarkUsed(b);
    return Payload(b);
}

bool IsPowerOfTwo(size_t x)
{
    return x && !(x & (x - 1));
}
}

tlsf_t tlsf_create(void* mem, size_t bytes)
{
    if (!mem)
        return nullptr;
    const uintptr_t begin = reinterpret_cast<uintptr_t>(mem);
    const uintptr_t end = begin + bytes;
    const uintptr_t controlAt = AlignUp(begin, kAlign);
    const uintptr_t poolAt = AlignUp(controlAt + sizeof(Control), kAlign);
    if (end < begin || poolAt >= end)
        return nullptr;
    const size_t poolBytes = AlignDown(end - poolAt, kAlign);
    if (poolBytes < 2 * kHeader + kMinBlock || poolBytes - 2 * kHeader > kBlockSizeMax)
        return nullptr;

    Control* c = reinterpret_cast<Control*>(controlAt);
    std::memset(c, 0, sizeof(Control));
    c->nullBlock.nextFree = &c->nullBlock;
    c->nullBlock.prevFree = &c->nullBlock;
    for (int i = 0; i < kFlCount; ++i)
        for (int j = 0; j < kSlCount; ++j)
            c->blocks[i][j] = &c->nullBlock;
    c->magic = kControlMagic;
    c->poolStart = reinterpret_cast<Block*>(poolAt);
    c->poolBytes = poolBytes;

    Block* first = c->poolStart;
    first->prevPhys = nullptr;
    first->size = poolBytes - 2 * kHeader;
    first->size |= kFreeBit;
    Insert(c, first);
    Block* sentinel = LinkNext(first);
    sentinel->size = kPrevFreeBit; // size 0, used
    return c;
}

void tlsf_destroy(tlsf_t tlsf)
{
    if (tlsf)
        ToControl(tlsf)->magic = 0;
}

pool_t tlsf_get_pool(tlsf_t tlsf)
{
    return tlsf ? ToControl(tlsf)->poolStart : nullptr;
}

void* tlsf_malloc(tlsf_t tlsf, size_t size)
{
    Control* c = ToControl(tlsf);
    const size_t adjusted = AdjustRequest(size ? size : 1);
    return PrepareUsed(c, LocateFree(c, adjusted), adjusted);
}

void* tlsf_memalign(tlsf_t tlsf, size_t align, size_t size)
{
    Control* c = ToControl(tlsf);
    if (align <= kAlign)
        return tlsf_malloc(tlsf, size);
    if (!IsPowerOfTwo(align) || align > kBlockSizeMax)
        return nullptr;
    const size_t adjusted = AdjustRequest(size ? size : 1);
    if (!adjusted)
        return nullptr;
    // Room for a leading free block when the payload has to move forward.
    const size_t gapMinimum = kHeader + kMinBlock;
    const size_t withGap = AdjustRequest(adjusted + align + gapMinimum);
    if (!withGap)
        return nullptr;
    Block* b = LocateFree(c, withGap);
    if (!b)
        return nullptr;

    const uintptr_t ptr = reinterpret_cast<uintptr_t>(Payload(b));
    uintptr_t aligned = AlignUp(ptr, align);
    size_t gap = aligned - ptr;
    if (gap && gap < gapMinimum)
    {
        const size_t remain = gapMinimum - gap;
        const size_t offset = remain > align ? remain : align;
        aligned = AlignUp(aligned + offset, align);
        gap = aligned - ptr;
    }
    if (gap)
        b = TrimFreeLeading(c, b, gap);
    return PrepareUsed(c, b, adjusted);
}

void tlsf_free(tlsf_t tlsf, void* ptr)
{
    if (!ptr)
        return;
    Control* c = ToControl(tlsf);
    Block* b = FromPayload(ptr);
    MarkFree(b);
    b = MergePrev(c, b);
    b = MergeNext(c, b);
    Insert(c, b);
}

void* tlsf_realloc(tlsf_t tlsf, void* ptr, size_t align, size_t size)
{
    if (ptr && size == 0)
    {
        tlsf_free(tlsf, ptr);
        return nullptr;
    }
    if (!ptr)
        return tlsf_memalign(tlsf, align, size);

    Control* c = ToControl(tlsf);
    Block* b = FromPayload(ptr);
    const size_t current = SizeOf(b);
    const size_t adjusted = AdjustRequest(size);
    if (!adjusted)
        return nullptr;
    const bool aligned = align <= kAlign || (reinterpret_cast<uintptr_t>(ptr) & (align - 1)) == 0;
    Block* next = Next(b);
    const size_t combined = current + SizeOf(next) + kHeader;

    if (!aligned || (adjusted > current && (!IsFree(next) || adjusted > combined)))
    {
        void* fresh = tlsf_memalign(tlsf, align, size);
        if (fresh)
        {
            std::memcpy(fresh, ptr, current < size ? current : size);
            tlsf_free(tlsf, ptr);
        }
        return fresh;
    }
    if (adjusted > current)
    {
        MergeNext(c, b);
        MarkUsed(b);
    }
    TrimUsed(c, b, adjusted);
    return ptr;
}

size_t tlsf_block_size(void* ptr)
{
    return ptr ? SizeOf(FromPayload(ptr)) : 0;
}

int tlsf_check(tlsf_t tlsf)
{
    Control* c = ToControl(tlsf);
    int faults = 0;
    auto fault = [&faults](bool bad) { faults += bad ? 1 : 0; };
    if (!c || c->magic != kControlMagic)
        return -1;

    size_t listed = 0;
    for (int i = 0; i < kFlCount; ++i)
    {
        const bool flBit = c->flBitmap & (1u << i);
        fault(flBit != (c->slBitmap[i] != 0));
        for (int j = 0; j < kSlCount; ++j)
        {
            const bool slBit = c->slBitmap[i] & (1u << j);
            Block* b = c->blocks[i][j];
            fault(slBit != (b != &c->nullBlock));
            for (; b != &c->nullBlock; b = b->nextFree)
            {
                ++listed;
                fault(!IsFree(b));
                fault(IsPrevFree(b)); // free neighbours are always merged
                fault(IsFree(Next(b)));
                fault(!IsPrevFree(Next(b)));
                fault(SizeOf(b) < kMinBlock);
                int fl, sl;
                MappingInsert(SizeOf(b), &fl, &sl);
                fault(fl != i || sl != j);
                if (faults > 64 || listed > c->poolBytes / kHeader)
                    return -faults - 1; // a cycle or a wild list: stop walking
            }
        }
    }

    // Physical walk: sizes must tile the pool exactly and the flags must agree.
    const char* end = reinterpret_cast<const char*>(c->poolStart) + c->poolBytes;
    size_t freeBlocks = 0;
    bool prevFree = false;
    Block* prev = nullptr;
    for (Block* b = c->poolStart;; b = Next(b))
    {
        if (reinterpret_cast<const char*>(b) + kHeader > end)
        {
            fault(true);
            break;
        }
        fault(IsPrevFree(b) != prevFree);
        if (prevFree)
            fault(b->prevPhys != prev);
        if (IsLast(b))
        {
            fault(reinterpret_cast<const char*>(b) + kHeader != end);
            fault(IsFree(b));
            break;
        }
        fault(SizeOf(b) % kAlign != 0);
        if (IsFree(b))
        {
            ++freeBlocks;
            fault(prevFree);
        }
        prevFree = IsFree(b);
        prev = b;
    }
    fault(freeBlocks != listed);
    return -faults;
}

void tlsf_walk_pool(pool_t pool, tlsf_walker walker, void* user)
{
    if (!pool)
        return;
    for (Block* b = static_cast<Block*>(pool); !IsLast(b); b = Next(b))
        if (walker)
            walker(Payload(b), SizeOf(b), !IsFree(b), user);
}

size_t tlsf_overhead()
{
    return AlignUp(sizeof(Control), kAlign) + kAlign + 2 * kHeader;
}

size_t tlsf_alloc_overhead()
{
    return kHeader;
}

size_t tlsf_block_size_max()
{
    return kBlockSizeMax;
}
