#include "Runtime/Core/Memory/IphoneNewLabelAllocator.h"

#include "Runtime/Core/Memory/AddressSanitizer.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
constexpr int kRoomShift = 56; // size in the low 56 bits, log2 of the room in the top byte
constexpr uint64_t kSizeMask = (uint64_t(1) << kRoomShift) - 1;
constexpr uint64_t kSmallRoomLog2 = 4; // a block of alignment 16: the bare tag in front

// The tag's state word: a live block holds 0; a freed block in a thread's cache holds kFree.
constexpr uint64_t kLive = 0;
constexpr uint64_t kFree = 1;

struct Tag
{
    uint64_t sizeAndRoom;
    uint64_t state;
};

inline Tag* TagOf(const void* p)
{
    return reinterpret_cast<Tag*>(const_cast<char*>(static_cast<const char*>(p)) - sizeof(Tag));
}

// Bytes in front of the block: the tag, widened to the alignment.
inline size_t RoomFor(size_t alignment)
{
    return alignment > sizeof(Tag) ? alignment : sizeof(Tag);
}

inline void* Base(const void* p)
{
    const int roomLog2 = static_cast<int>(TagOf(p)->sizeAndRoom >> kRoomShift);
    return const_cast<char*>(static_cast<const char*>(p)) - (size_t(1) << roomLog2);
}

void* Stamp(void* base, size_t room, size_t size)
{
    char* p = static_cast<char*>(base) + room;
    Tag* tag = TagOf(p);
    tag->sizeAndRoom = uint64_t(size) | (uint64_t(__builtin_ctzll(room)) << kRoomShift);
    __atomic_store_n(&tag->state, kLive, __ATOMIC_RELAXED);
    return p;
}

inline bool IsSmall(size_t size)
{
    return size - 1 < IphoneNewLabelAllocator::kSmallMax;
}

inline unsigned ClassOf(size_t size)
{
    return static_cast<unsigned>((size + 15) >> 4);
}

void* SystemAllocate(size_t size, size_t alignment)
{
    if (alignment < 16)
        alignment = 16; // the index keeps 16-byte granules
    const size_t room = RoomFor(alignment);
    // A small block gets the whole of its 16-byte class, so that once freed it can serve any
    // request of the class.
    const size_t capacity = room == 16 && IsSmall(size) ? size_t(ClassOf(size)) << 4 : size;
    size_t total;
    if (size >> kRoomShift || __builtin_add_overflow(capacity, room, &total))
        return nullptr;
    void* base = nullptr;
    // The system heap already aligns every block for any fundamental type (16 bytes here);
    // only larger alignments need the aligned call.
    if (alignment <= alignof(std::max_align_t))
    {
        base = std::malloc(total);
        if (base && (reinterpret_cast<uintptr_t>(base) & (alignment - 1)) == 0)
            return Stamp(base, room, size);
        std::free(base);
    }
    if (posix_memalign(&base, alignment, total) != 0)
        return nullptr;
    return Stamp(base, room, size);
}

enum
{
    kCacheSlots = 8,     // allocators that may have thread caches at once
    kClassCapacity = 32, // freed blocks a thread keeps per class; half go back when full
};

// Guards the slot table and the hand-over between a thread that ends and an allocator that
// is destroyed (taken before an allocator's own lock).
AllocatorLock s_RegistryLock;
const void* s_SlotOwners[kCacheSlots];

// The part of a thread cache the thread's exit needs.
struct CacheRecord
{
    std::atomic<const void*> owner; // null: detached (its allocator is gone or took it back)
    void (*release)(CacheRecord*);  // returns everything to the owner; under s_RegistryLock
};

thread_local CacheRecord* t_Caches[kCacheSlots];
thread_local bool t_CachesGone;

// Gives every cache of the thread back when the thread ends; frees made later on the thread
// (by other thread-local destructors) go straight to the system heap.
struct CacheReaper
{
    ~CacheReaper()
    {
        t_CachesGone = true;
        for (CacheRecord*& record : t_Caches)
        {
            if (!record)
                continue;
            {
                AllocatorLockGuard guard(s_RegistryLock);
                if (record->owner.load(std::memory_order_relaxed))
                    record->release(record);
            }
            std::free(record);
            record = nullptr;
        }
    }
};
}

struct IphoneNewLabelAllocator::ThreadCache : CacheRecord
{
    enum
    {
        kClasses = kSmallMax / 16 + 1
    };
    ThreadCache* next;
    ThreadCache* prev;
    void* lists[kClasses]; // freed blocks, linked through their first payload word
    uint32_t counts[kClasses];
};

bool IphoneNewLabelAllocator::KeepsFreedBlocks()
{
#if defined(QUELLIN_ADDRESS_SANITIZER)
    return false;
#else
    return true;
#endif
}

IphoneNewLabelAllocator::IphoneNewLabelAllocator() : BaseAllocator("IOS new_delete")
{
#if !defined(QUELLIN_ADDRESS_SANITIZER)
    AllocatorLockGuard guard(s_RegistryLock);
    for (int i = 0; i < kCacheSlots; ++i)
        if (!s_SlotOwners[i])
        {
            s_SlotOwners[i] = this;
            m_CacheSlot = i;
            break;
        }
#endif
}

// Live blocks stay where they are; cached blocks go back to the system heap, and threads
// still holding caches of this allocator find them detached.
IphoneNewLabelAllocator::~IphoneNewLabelAllocator()
{
    if (m_CacheSlot < 0)
        return;
    AllocatorLockGuard registry(s_RegistryLock);
    AllocatorLockGuard guard(m_Lock);
    for (ThreadCache* cache = m_Caches; cache; cache = cache->next)
    {
        FreeCachedBlocks(cache, nullptr);
        cache->owner.store(nullptr, std::memory_order_relaxed);
    }
    m_Caches = nullptr;
    s_SlotOwners[m_CacheSlot] = nullptr;
}

inline IphoneNewLabelAllocator::ThreadCache* IphoneNewLabelAllocator::LocalCache() const
{
    if (m_CacheSlot < 0)
        return nullptr;
    CacheRecord* record = t_Caches[m_CacheSlot];
    if (record && record->owner.load(std::memory_order_relaxed) == this)
        return static_cast<ThreadCache*>(record);
    return nullptr;
}

IphoneNewLabelAllocator::ThreadCache* IphoneNewLabelAllocator::CreateLocalCache()
{
    if (m_CacheSlot < 0 || t_CachesGone)
        return nullptr;
    static thread_local CacheReaper reaper;
    (void)reaper;
    ThreadCache* cache = static_cast<ThreadCache*>(t_Caches[m_CacheSlot]);
    if (cache && cache->owner.load(std::memory_order_relaxed))
    {
        // Still attached to the allocator that had this slot before: give it back first.
        AllocatorLockGuard registry(s_RegistryLock);
        if (cache->owner.load(std::memory_order_relaxed))
            cache->release(cache);
    }
    if (!cache)
    {
        // The system heap, never the memory manager: this runs inside a global new.
        cache = static_cast<ThreadCache*>(std::malloc(sizeof(ThreadCache)));
        if (!cache)
            return nullptr;
        t_Caches[m_CacheSlot] = cache;
    }
    std::memset(static_cast<void*>(cache), 0, sizeof(ThreadCache));
    cache->release = [](CacheRecord* record) {
        ThreadCache* self = static_cast<ThreadCache*>(record);
        IphoneNewLabelAllocator* owner =
            const_cast<IphoneNewLabelAllocator*>(static_cast<const IphoneNewLabelAllocator*>(self->owner.load()));
        AllocatorLockGuard guard(owner->m_Lock);
        owner->DrainLocked(self);
    };
    AllocatorLockGuard guard(m_Lock);
    cache->next = m_Caches;
    if (m_Caches)
        m_Caches->prev = cache;
    m_Caches = cache;
    cache->owner.store(this, std::memory_order_relaxed);
    return cache;
}

// Every cached block goes back, and the cache is unlinked and detached. Under m_Lock.
void IphoneNewLabelAllocator::DrainLocked(ThreadCache* cache)
{
    FreeCachedBlocks(cache, &m_Blocks);
    if (cache->prev)
        cache->prev->next = cache->next;
    else
        m_Caches = cache->next;
    if (cache->next)
        cache->next->prev = cache->prev;
    cache->next = cache->prev = nullptr;
    cache->owner.store(nullptr, std::memory_order_relaxed);
}

// `index` null: the index is going away with its allocator and needs no update.
void IphoneNewLabelAllocator::FreeCachedBlocks(ThreadCache* cache, LiveBlockIndex* index)
{
    for (int c = 0; c < ThreadCache::kClasses; ++c)
    {
        void* block = cache->lists[c];
        while (block)
        {
            void* next = *static_cast<void**>(block);
            if (index)
                index->Remove(block);
            std::free(Base(block));
            block = next;
        }
        cache->lists[c] = nullptr;
        cache->counts[c] = 0;
    }
}

void IphoneNewLabelAllocator::ThreadCleanup()
{
    ThreadCache* cache = LocalCache();
    if (!cache)
        return;
    AllocatorLockGuard registry(s_RegistryLock);
    AllocatorLockGuard guard(m_Lock);
    DrainLocked(cache);
}

void* IphoneNewLabelAllocator::Allocate(size_t size, size_t alignment)
{
    if (__builtin_expect(alignment <= 16 && IsSmall(size), 1))
    {
        if (ThreadCache* cache = LocalCache())
        {
            const unsigned cls = ClassOf(size);
            if (void* p = cache->lists[cls])
            {
                cache->lists[cls] = *static_cast<void**>(p);
                --cache->counts[cls];
                Tag* tag = TagOf(p);
                tag->sizeAndRoom = uint64_t(size) | (kSmallRoomLog2 << kRoomShift);
                __atomic_store_n(&tag->state, kLive, __ATOMIC_RELEASE);
                return p;
            }
        }
        return AllocateSmallSlow(size);
    }
    return AllocateUncached(size, alignment);
}

// The thread's cache is made on the way, so the block can join it when it is freed.
void* IphoneNewLabelAllocator::AllocateSmallSlow(size_t size)
{
    if (!LocalCache())
        CreateLocalCache();
    return AllocateUncached(size, 16);
}

void* IphoneNewLabelAllocator::AllocateUncached(size_t size, size_t alignment)
{
    void* p = SystemAllocate(size, alignment);
    if (p && !m_Blocks.Insert(p))
    {
        std::free(Base(p)); // no memory left to index it: the request fails
        return nullptr;
    }
    return p;
}

// A new block, the smaller size copied, the old block freed: on failure the old block is
// untouched and still indexed.
void* IphoneNewLabelAllocator::Reallocate(void* p, size_t size, size_t alignment)
{
    if (!p)
        return Allocate(size, alignment);
    void* fresh = Allocate(size, alignment);
    if (!fresh)
        return nullptr;
    const size_t oldSize = GetPtrSize(p);
    std::memcpy(fresh, p, oldSize < size ? oldSize : size);
    Deallocate(p);
    return fresh;
}

void IphoneNewLabelAllocator::Deallocate(void* p)
{
    TryDeallocate(p);
}

// The tag's state turns free atomically, and only from live: of two frees of one block only one
// finds it live, and the other writes nothing.
bool IphoneNewLabelAllocator::TryDeallocate(void* p)
{
    if (!p)
        return true;
    if (!m_Blocks.Contains(p))
        return false;
    Tag* tag = TagOf(p);
    uint64_t expected = kLive;
    if (!__atomic_compare_exchange_n(&tag->state, &expected, kFree, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
        return false;
    const uint64_t word = tag->sizeAndRoom;
    const size_t size = static_cast<size_t>(word & kSizeMask);
    if (__builtin_expect((word >> kRoomShift) == kSmallRoomLog2 && IsSmall(size), 1))
    {
        if (ThreadCache* cache = LocalCache())
        {
            const unsigned cls = ClassOf(size);
            *static_cast<void**>(p) = cache->lists[cls];
            cache->lists[cls] = p;
            if (__builtin_expect(++cache->counts[cls] > kClassCapacity, 0))
                ReturnHalf(cache, cls);
            return true;
        }
        Keep(p, size);
        return true;
    }
    Release(p);
    return true;
}

// A small block freed on a thread without a cache yet: the cache is made for it.
void IphoneNewLabelAllocator::Keep(void* p, size_t size)
{
    ThreadCache* cache = CreateLocalCache();
    if (!cache)
        return Release(p);
    const unsigned cls = ClassOf(size);
    *static_cast<void**>(p) = cache->lists[cls];
    cache->lists[cls] = p;
    ++cache->counts[cls];
}

void IphoneNewLabelAllocator::Release(void* p)
{
    m_Blocks.Remove(p);
    std::free(Base(p));
}

void IphoneNewLabelAllocator::ReturnHalf(ThreadCache* cache, unsigned cls)
{
    while (cache->counts[cls] > kClassCapacity / 2)
    {
        void* block = cache->lists[cls];
        cache->lists[cls] = *static_cast<void**>(block);
        --cache->counts[cls];
        Release(block);
    }
}

bool IphoneNewLabelAllocator::Contains(const void* p) const
{
    return m_Blocks.Contains(p) && __atomic_load_n(&TagOf(p)->state, __ATOMIC_ACQUIRE) == kLive;
}

size_t IphoneNewLabelAllocator::GetPtrSize(const void* p) const
{
    return static_cast<size_t>(TagOf(p)->sizeAndRoom & kSizeMask);
}
